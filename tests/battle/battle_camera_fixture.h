/*
 * Builds a small camera rig in a battle scene so that tests can drive the camera through
 * VeltBattleEngine and read the result from the module or the component. SetUp runs the base
 * fixture first, registers the component types, builds the node tree and then checks that the
 * camera module has a camera. Unless a test turns findCamera off, SetUp also makes the facade look
 * the rig up. Tests share the rig through the protected pointers.
 */
#pragma once
// A battle scene's camera rig: "BattleCamera" with the five look nodes and
// "BattleCamera/CameraNode/Camera" (the main camera, carrying BattleCamera and TouchCamera),
// over the battle fixture with the camera module.
#include "battle/battle_camera.h"
#include "battle/velt_actor_ctrl.h"
#include "engine/render/camera.h"
#include "tests/battle/battle_fixture.h"
#include "world/camera_module.h"
#include "world/touch_camera.h"

namespace battle_test {

class BattleCameraFixture : public BattleFixture {
protected:
    void SetUp() override {
        // Set before the base SetUp runs, because the module fetched further down depends on it.
        withCameraModule = true;
        BattleFixture::SetUp();
        RegisterBattleCameraTypes();
        root = engine::GameObject::Create("BattleCamera");
        node = Child(root, "CameraNode");
        cameraObject = Child(node, "Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->AddComponent<engine::Camera>();
        battleCamera = cameraObject->AddComponent<BattleCamera>();
        cameraObject->AddComponent<TouchCamera>();
        const char* names[5] = {"Node1_EnemyFront", "Node2_Default", "Node3_SelfRangeAttack", "Node4_WinSelfFront",
                                "Node5_BattleTactics"};
        for (int i = 0; i < 5; ++i) {
            looks[i] = Child(root, names[i]);
            // Nodes stand 10 apart on x, from 0 to 40, so a view of the wrong node shows up as a
            // wrong position.
            looks[i]->transform()->SetPosition(glm::vec3(float(i) * 10, 0, 0));
            // The view point is the node's position minus this offset turned by the node's axes: 2
            // above and 6 behind.
            looks[i]->AddComponent<CamCfg>()->offset_config = glm::vec3(0, -2, 6);
        }
        module = CameraModule::FromGameManager();
        // A fatal failure here ends SetUp, and the test body is then not run against a half-built
        // rig.
        ASSERT_NE(module, nullptr);
        ASSERT_NE(module->GetCamera(), nullptr);
        if (findCamera) {
            ASSERT_EQ(VeltBattleEngine::GetBattleCameraRoot(), root);
        }
        // Messages logged while building the rig are dropped, so a test's log checks see only what
        // it caused itself.
        log.Clear();
    }
    static engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        return go;
    }
    // An actor of the force at a position, facing +z.
    VeltActorCtrl* Actor(const std::string& name, glm::vec3 at, int32_t force = 0) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        Child(go, "Root");
        auto* actor = go->AddComponent<VeltActorCtrl>();
        actor->ForceID = force;
        return actor;
    }

    bool findCamera = true;  // the facade finds the rig in SetUp
    engine::GameObject* root = nullptr;
    engine::GameObject* node = nullptr;
    engine::GameObject* cameraObject = nullptr;
    // Index i holds the view with id i + 1, so CameraLookAtPos(2) uses looks[1].
    engine::GameObject* looks[5] = {};
    BattleCamera* battleCamera = nullptr;
    CameraModule* module = nullptr;
};

// Compares axis by axis. A failure is reported at these lines rather than the caller's, so a
// caller that loops needs a SCOPED_TRACE to tell its cases apart.
inline void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace battle_test
