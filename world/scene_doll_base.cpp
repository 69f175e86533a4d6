#include "world/scene_doll_base.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/world.h"

void SceneDollBase::ReleaseAll() { m_kTimerMgr.Clear(); }

std::shared_ptr<SceneTimer> SceneDollBase::Schedule(float trigger, float hold, float interval, Callback callback) {
    auto timer = GameBase::TimerMgr::Make<SceneTimer>(trigger, hold, interval);
    timer->EventUpdate() += std::move(callback);
    m_kTimerMgr.AddTimer(timer);
    return timer;
}

void SceneDollBase::SetDelayTimeCallback(float delay, Callback callback) { Schedule(delay, 0, -1, std::move(callback)); }

std::shared_ptr<SceneTimer> SceneDollBase::SetCDTimeCallback(float period, Callback callback) {
    return Schedule(0, -1, period, std::move(callback));
}

void SceneDollBase::SetCDTimeCallbackWithDelay(float delay, float period, Callback callback) {
    Schedule(delay, -1, period, std::move(callback));
}

void SceneDollBase::Update() { m_kTimerMgr.OnUpdate(engine::Time::deltaTime()); }

void SceneDollBase::OnDestroy() { ReleaseAll(); }

void SceneCharCtrl::Clear() { ReleaseAll(); }

void SceneCharCtrl::Deserialize(const nlohmann::json& f) {
    if (auto it = f.find("BubbleUIOffset"); it != f.end()) BubbleUIOffset = engine::ReadVec3(*it, BubbleUIOffset);
}
