// The battle camera half of the facade: finding the scene's battle camera and pointing it.
#include <array>

#include "battle/battle_camera.h"
#include "battle/velt_actor_ctrl.h"
#include "battle/velt_battle_engine.h"
#include "engine/log.h"
#include "engine/world.h"
#include "world/touch_camera.h"

namespace {

// The root and the components are cached and checked separately, so one can be found again while
// the other is kept.
engine::Ref<engine::GameObject> g_cameraRoot;
engine::Ref<BattleCamera> g_battleCamera;
engine::Ref<TouchCamera> g_touchCamera;

[[maybe_unused]] const bool g_cameraReset = engine::World::AddProcessReset([] {
    g_cameraRoot = nullptr;
    g_battleCamera = nullptr;
    g_touchCamera = nullptr;
});

// A component whose object is being destroyed counts as gone, even while the reference to it still
// resolves.
template <class T>
bool Alive(const engine::Ref<T>& ref) {
    return ref && !ref->gameObject()->IsDestroying();
}

void FindCameraComponents() {
    // The battle camera stands for both components: while it is alive the node is not searched
    // again, and the touch camera stays as the last search left it.
    if (Alive(g_battleCamera)) return;
    engine::GameObject* node = engine::GameObject::Find("BattleCamera/CameraNode/Camera");
    if (!node) {
        engine::Log::Error("[GetBattleCamera]no BattleCamera/CameraNode/Camera node in this scene");
        return;
    }
    g_battleCamera = node->GetComponent<BattleCamera>();
    if (!g_battleCamera) {
        engine::Log::Error("[GetBattleCamera]no BattleCamera component on camera node");
        return;
    }
    g_touchCamera = node->GetComponent<TouchCamera>();
    if (!g_touchCamera) engine::Log::Error("[GetBattleCamera]no TouchCamera component on camera node");
}

}  // namespace

engine::GameObject* VeltBattleEngine::GetBattleCameraRoot() {
    if (!g_cameraRoot || g_cameraRoot->IsDestroying()) {
        g_cameraRoot = engine::GameObject::Find("BattleCamera");
        if (!g_cameraRoot) {
            engine::Log::Error("[GetBattleCameraRoot]no BattleCamera node in this scene");
            return nullptr;
        }
    }
    // Runs even when the root came from the cache, so a replaced camera node under the same root
    // is picked up. Missing components are logged but do not stop the root from being returned.
    FindCameraComponents();
    return g_cameraRoot.get();
}

// Reads the cache without searching, so GetBattleCameraRoot has to run first in a new scene.
BattleCamera* VeltBattleEngine::GetBattleCamera() { return Alive(g_battleCamera) ? g_battleCamera.get() : nullptr; }
TouchCamera* VeltBattleEngine::GetTouchCamera() { return Alive(g_touchCamera) ? g_touchCamera.get() : nullptr; }

void VeltBattleEngine::ActiveTouchCamera(bool active) {
    if (TouchCamera* touch = GetTouchCamera()) touch->Active(active);
}

void VeltBattleEngine::ActiveBattleCamera(bool active) {
    if (BattleCamera* camera = GetBattleCamera()) camera->SetEnabled(active);
}

// Positions count from 1 while the array counts from 0: pos 3 reads index 2,
// Node3_SelfRangeAttack. Any value outside 1 to 5 is logged and leaves the camera as it was.
void VeltBattleEngine::CameraLookAtPos(int32_t pos, bool immediate) {
    static constexpr std::array<const char*, 5> kNodes{
        "BattleCamera/Node1_EnemyFront", "BattleCamera/Node2_Default", "BattleCamera/Node3_SelfRangeAttack",
        "BattleCamera/Node4_WinSelfFront", "BattleCamera/Node5_BattleTactics"};
    if (pos < 1 || pos > int32_t(kNodes.size())) {
        engine::Log::Error("[CameraLookAtPos]pos is out of range");
        return;
    }
    engine::GameObject* node = engine::GameObject::Find(kNodes[size_t(pos - 1)]);
    if (!node) {
        engine::Log::Error("[GetBattleCamera]no target pos:" + std::to_string(pos));
        return;
    }
    // A missing node is logged above, but a missing camera is passed over silently.
    if (BattleCamera* camera = GetBattleCamera()) camera->CameraLook(node->transform(), false, immediate);
}

void VeltBattleEngine::CameraLookAtActor(VeltActorCtrl* actor, bool evolution) {
    BattleCamera* camera = GetBattleCamera();
    // The enabled check leaves the view alone after ActiveBattleCamera(false). CameraLookAtPos has
    // no such check.
    if (!camera || !camera->enabled() || !actor) return;
    camera->CameraLook(actor->transform(), evolution, false);
}
