/*
 * Holds distinct time points in reusable slots and fires one static callback when a clock reaches
 * them. The subclasses count logic frames from fixed steps and pass the frame number to OnUpdate.
 * Both clocks share the callback, and its flag tells them apart.
 */
#include "core/script_timer.h"

ScriptTimer::Callback& ScriptTimer::_ontime_callback() {
    static Callback callback;
    return callback;
}

uint64_t ScriptTimer::Register(uint64_t time_point) {
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_used[i] && m_slots[i] == time_point) return time_point;
    size_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = m_slots.size();
        m_slots.push_back(0);
        m_used.push_back(false);
    }
    m_slots[slot] = time_point;
    m_used[slot] = true;
    ++m_count;
    return time_point;
}

void ScriptTimer::Remove(size_t slot) {
    m_used[slot] = false;
    m_free.push_back(slot);
    --m_count;
}

void ScriptTimer::Reset() {
    m_slots.clear();
    m_used.clear();
    m_free.clear();
    m_count = 0;
}

void ScriptTimer::OnUpdate(uint64_t now) {
    for (;;) {
        size_t due = m_slots.size();
        // The scan restarts at slot 0 after each callback, since the callback may add points or
        // reset the timer. Due points therefore fire in slot order, not time order.
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_used[i] && m_slots[i] <= now) {
                due = i;
                break;
            }
        if (due == m_slots.size()) return;
        uint64_t point = m_slots[due];
        if (auto& callback = _ontime_callback()) callback(point, _scalable);
        // The callback may have re-registered the point; it goes all the same.
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_used[i] && m_slots[i] == point) {
                Remove(i);
                break;
            }
    }
}

void NormalScriptTimer::OnUnscaledFixedUpdate(uint64_t step) {
    if (step - PrevFrame < INTERVAL) return;
    // Advancing by INTERVAL, not to step, keeps the lag: a jump from 0 to 7 yields one frame now
    // and another on the next call.
    PrevFrame += INTERVAL;
    ++LogicFrame;
    OnUpdate(uint64_t(int64_t(LogicFrame)));
}

void ScalableScriptTimer::OnScaledFixedUpdate(uint64_t step) {
    if (step - PrevFrame < INTERVAL) return;
    PrevFrame += INTERVAL;
    ++BattleLogicFrame;
    OnUpdate(uint64_t(int64_t(BattleLogicFrame)));
}
