#pragma once
// A host object with the game manager and its camera module, and cameras to adopt.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/assets/template.h"
#include "engine/render/camera.h"
#include "tests/support/world_fixture.h"
#include "world/camera_module.h"
#include "world/world_hooks.h"
#include "world/world_types.h"

namespace testing_support {

class CameraFixture : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        auto& makers = ClientFramework::GameManager::ModuleMakers();
        makers.clear();
        makers.emplace_back("CameraModule", [] { return std::make_shared<CameraModule>(); });
        host = engine::GameObject::Create("GameManager");
        gm = host->AddComponent<ClientFramework::GameManager>();
        AppFacade::Instance().AddManager(ManagerName::Game, gm);
        module = gm->GetGameModule<CameraModule>("CameraModule");
        WorldHooks::Get().setAudioListenerPos = [this](const glm::vec3& p) { listener.push_back(p); };
    }
    void TearDown() override {
        WorldHooks::Get() = {};
        ClientFramework::GameManager::ModuleMakers().clear();
        WorldFixture::TearDown();
    }
    // A main camera, under a new parent node when parentName is given.
    engine::Camera* MakeCamera(const std::string& name, const std::string& parentName = "") {
        auto* go = engine::GameObject::Create(name);
        go->SetTag("MainCamera");
        if (!parentName.empty()) go->transform()->SetParent(engine::GameObject::Create(parentName)->transform(), false);
        return go->AddComponent<engine::Camera>();
    }

    engine::GameObject* host = nullptr;
    ClientFramework::GameManager* gm = nullptr;
    CameraModule* module = nullptr;
    std::vector<glm::vec3> listener;
};

// Builds a scene file of the sample content (its path under content/) into the active scene.
inline bool BuildContentScene(const std::string& path) {
    std::ifstream file(std::string(CLIENT_SOURCE_DIR) + "/content/" + path);
    if (!file) return false;
    RegisterWorldTypes();
    engine::SceneDescription scene;
    scene.roots = nlohmann::json::parse(file)["roots"];
    scene.BuildInto();
    return true;
}

inline void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace testing_support
