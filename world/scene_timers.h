#pragma once
// The timers of a scene controller: each waits its trigger time, then acts on every advance or
// once per whole interval until its hold time has passed (a negative hold: until stopped). The
// owner advances the list with its frame time. An advance first acts on the time accumulated
// by the earlier advances and only then adds its own, so a long frame is acted on in the next.
#include <functional>
#include <memory>
#include <vector>

#include "engine/object.h"

class SceneTimer : public engine::Object {
public:
    using Handler = std::function<void()>;
    // interval <= 0.0001: act on every advance; hold < 0: until stopped.
    SceneTimer(float trigger, float hold, float interval, Handler handler);

    void Stop() { m_ended = true; }
    bool ended() const { return m_ended; }
    void Update(float dt);

private:
    void Act(float time);

    float m_trigger, m_hold, m_interval;
    Handler m_handler;
    float m_waited = 0;
    float m_acted = 0;
    float m_intervalAcc;  // starts full: the first due advance acts
    bool m_due = false;
    bool m_ended = false;
};

class SceneTimerMgr {
public:
    // Runs the handler once, trigger seconds from now.
    std::shared_ptr<SceneTimer> Wait(float trigger, SceneTimer::Handler handler);
    std::shared_ptr<SceneTimer> Wait(float trigger, float hold, float interval, SceneTimer::Handler handler);
    void AddTimer(std::shared_ptr<SceneTimer> timer);
    // Drops every timer (pending handlers never run).
    void Clear();
    void Clear(const SceneTimer* timer);
    // Advances every timer in list order and drops the ended ones; handlers may add, clear
    // and stop timers meanwhile.
    void OnUpdate(float dt);
    size_t size() const { return m_timers.size(); }

private:
    std::vector<std::shared_ptr<SceneTimer>> m_timers;
};
