#pragma once
// What the bubbles, the tutorial and the count-down read of the folders above this one (world
// scenes, dolls, the camera module, the server clock). Each is installed at start-up by the
// folder that owns it; one that is not installed answers "none" (no camera, no actor, no agent,
// no scene switch running) and the server clock falls back to the device's clock.
#include <cstdint>
#include <functional>

namespace engine {
class Camera;
class Component;
class GameObject;
class NavMeshAgent;
}  // namespace engine

struct UIWorldReads {
    static UIWorldReads& Get();

    // CameraModule.GetCamera: the camera the camera module owns.
    std::function<engine::Camera*()> cameraModuleCamera;
    // The head mark of a doll's actor (DollControl.ActorCtrl: the given doll component, else the
    // one on the node): its "RootBuff" node, else its "Name_01" node.
    std::function<engine::GameObject*(engine::Component* doll, engine::GameObject* node)> dollHeadMark;
    // SceneSchedulerNative.IsInLoading.
    std::function<bool()> isInLoading;
    // The town's own player's navigation agent, when the town has an own player whose model has
    // arrived and whose doll has an agent.
    std::function<engine::NavMeshAgent*()> townPlayerAgent;
    // LuaHelper.GetCurTime (server seconds) and LuaHelper.GetTickCount (server milliseconds).
    std::function<uint64_t()> serverMillis;

    // The answers, with the fallbacks.
    static engine::Camera* CameraModuleCamera();
    static engine::GameObject* DollHeadMark(engine::Component* doll, engine::GameObject* node);
    static bool IsInLoading();
    static engine::NavMeshAgent* TownPlayerAgent();
    static uint64_t ServerSeconds() { return ServerMillis() / 1000; }
    static uint64_t ServerMillis();
};
