#include "world/scene_scheduler.h"

namespace {
engine::Ref<SceneSchedulerNative> g_scheduler;
}

SceneSchedulerNative* SceneSchedulerNative::Instance() { return g_scheduler.get(); }
void SceneSchedulerNative::Awake() { g_scheduler = this; }
void SceneSchedulerNative::OnDestroy() {
    if (g_scheduler.get() == this) g_scheduler.reset();
}

bool SceneSchedulerNative::IsInLoading() { return g_scheduler && g_scheduler->m_loading; }
bool SceneSchedulerNative::IsGCInThisLoading() {
    return g_scheduler && g_scheduler->m_loading && g_scheduler->m_gcInThisLoading;
}

// The camera rigs arrive with the world scenes; until then there is no camera to own.
void CameraModule::OnStart() {}
void CameraModule::OnLateUpdate() {}
