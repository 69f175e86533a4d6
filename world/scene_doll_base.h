#pragma once
// The base of the scene controllers that show characters: one timer list advanced every frame
// with the scaled frame time, through which the controller and the scripts schedule one-shot,
// repeating and delayed repeating callbacks. The dolls of the scene join it with the doll node.
#include <glm/glm.hpp>

#include <functional>
#include <memory>

#include "core/timer_mgr.h"
#include "engine/object.h"

// A controller's timer as the scripts hold it: they may stop it.
class SceneTimer : public GameBase::Timer, public engine::Object {
public:
    using GameBase::Timer::Timer;
};

class SceneDollBase : public engine::Behaviour {
public:
    using Callback = std::function<void()>;

    // Drops every timer (pending callbacks never run).
    void ReleaseAll();
    // Once, delay seconds from now.
    void SetDelayTimeCallback(float delay, Callback callback);
    // At the next advance, then every period, until the timers are cleared.
    std::shared_ptr<SceneTimer> SetCDTimeCallback(float period, Callback callback);
    // As SetCDTimeCallback, the first run delay seconds from now.
    void SetCDTimeCallbackWithDelay(float delay, float period, Callback callback);
    GameBase::TimerMgr& timers() { return m_kTimerMgr; }

    // The per-frame and destruction steps; controllers that override them call these.
    void Update() override;
    void OnDestroy() override;

protected:
    SceneDollBase() = default;
    SceneDollBase(const SceneDollBase& other) : engine::Behaviour(other) {}

    GameBase::TimerMgr m_kTimerMgr;

private:
    std::shared_ptr<SceneTimer> Schedule(float trigger, float hold, float interval, Callback callback);
};

// The base of the controllers whose dolls carry chat bubbles.
class SceneCharCtrl : public SceneDollBase {
public:
    SceneCharCtrl() = default;
    SceneCharCtrl(const SceneCharCtrl& other) : SceneDollBase(other), BubbleUIOffset(other.BubbleUIOffset) {}

    glm::vec3 BubbleUIOffset{0, 2, 0};
    // Back to an empty controller that stays alive.
    virtual void Clear();
    void Deserialize(const nlohmann::json& fields) override;
};
