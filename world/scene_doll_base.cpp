#include "world/scene_doll_base.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/world.h"

void SceneDollBase::ReleaseAll() { m_kTimerMgr.Clear(); }

void SceneDollBase::SetDelayTimeCallback(float delay, Callback callback) { m_kTimerMgr.Wait(delay, 0, -1, std::move(callback)); }

std::shared_ptr<SceneTimer> SceneDollBase::SetCDTimeCallback(float period, Callback callback) {
    return m_kTimerMgr.Wait(0, -1, period, std::move(callback));
}

void SceneDollBase::SetCDTimeCallbackWithDelay(float delay, float period, Callback callback) {
    m_kTimerMgr.Wait(delay, -1, period, std::move(callback));
}

void SceneDollBase::Update() { m_kTimerMgr.OnUpdate(engine::Time::deltaTime()); }

void SceneDollBase::OnDestroy() { ReleaseAll(); }

void SceneCharCtrl::Clear() { ReleaseAll(); }

void SceneCharCtrl::Deserialize(const nlohmann::json& f) {
    if (auto it = f.find("BubbleUIOffset"); it != f.end()) BubbleUIOffset = engine::ReadVec3(*it, BubbleUIOffset);
}
