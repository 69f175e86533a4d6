/*
 * Runs callbacks after a delay, either on each update or at a fixed interval, until their hold
 * time is used up. SceneTimerMgr passes the frame time to its timers and then drops those that
 * have ended.
 */
#include "world/scene_timers.h"

#include <algorithm>
#include <exception>

#include "engine/log.h"

// The accumulator starts full, so the first call comes as soon as the delay is over.
SceneTimer::SceneTimer(float trigger, float hold, float interval, Handler handler)
    : m_trigger(trigger), m_hold(hold), m_interval(interval), m_handler(std::move(handler)), m_intervalAcc(interval) {}

void SceneTimer::Act(float time) {
    m_acted += time;
    // A hold of 0 ends after one call; a negative hold sets no limit.
    if (m_hold >= 0 && m_acted + 0.0001f >= m_hold) m_ended = true;
    if (!m_handler) return;
    try {
        m_handler();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[SceneTimer] a timer callback failed: ") + e.what());
    }
}

void SceneTimer::Update(float dt) {
    if (m_ended) return;
    if (!m_due) {
        if (m_waited + 0.00001f < m_trigger) {
            m_waited += dt;
            return;
        }
        m_due = true;
    }
    if (m_interval <= 0.0001f) {
        Act(dt);
        return;
    }
    // Catches up after a long frame: with interval 1 and 2.5 accumulated, it calls twice and keeps
    // 0.5.
    while (!m_ended && m_intervalAcc + 0.0001f >= m_interval) {
        m_intervalAcc -= m_interval;
        Act(m_interval);
    }
    m_intervalAcc += dt;
}

std::shared_ptr<SceneTimer> SceneTimerMgr::Wait(float trigger, SceneTimer::Handler handler) {
    // Hold 0 and a negative interval make a one-shot timer.
    return Wait(trigger, 0, -1, std::move(handler));
}

std::shared_ptr<SceneTimer> SceneTimerMgr::Wait(float trigger, float hold, float interval, SceneTimer::Handler handler) {
    auto timer = std::make_shared<SceneTimer>(trigger, hold, interval, std::move(handler));
    m_timers.push_back(timer);
    return timer;
}

void SceneTimerMgr::AddTimer(std::shared_ptr<SceneTimer> timer) {
    if (timer) m_timers.push_back(std::move(timer));
}

void SceneTimerMgr::Clear() {
    // Stopped as well: a pass of OnUpdate running now must not act on them.
    for (auto& t : m_timers) t->Stop();
    m_timers.clear();
}

void SceneTimerMgr::Clear(const SceneTimer* timer) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [timer](const auto& t) { return t.get() == timer; });
    if (it == m_timers.end()) return;
    (*it)->Stop();
    m_timers.erase(it);
}

void SceneTimerMgr::OnUpdate(float dt) {
    if (m_timers.empty()) return;
    // The copy also keeps a timer alive if its handler removes it.
    auto pass = m_timers;  // handlers may change the list
    for (auto& t : pass) t->Update(dt);
    std::erase_if(m_timers, [](const auto& t) { return t->ended(); });
}
