#include "core/timer_mgr.h"

#include <cstddef>
#include <new>

#include "engine/log.h"

namespace GameBase {

namespace {

constexpr float kSlack = 0.0001f;

constexpr size_t kBlock = 64;
constexpr size_t kBlocksPerChunk = 512;

// Chunks are never given back: blocks are reused through the free list, and a timer that outlives
// everything else at process end still has its block.
struct TimerSlab {
    std::vector<void*> free;
    void* Take() {
        if (free.empty()) {
            auto* chunk = static_cast<std::byte*>(::operator new(kBlock * kBlocksPerChunk, std::align_val_t(kBlock)));
            for (size_t i = kBlocksPerChunk; i-- > 0;) free.push_back(chunk + i * kBlock);
        }
        void* block = free.back();
        free.pop_back();
        return block;
    }
};

TimerSlab& Slab() {
    static auto* slab = new TimerSlab();
    return *slab;
}

}  // namespace

namespace detail {

void* AllocateTimerBlock(size_t bytes) { return bytes <= kBlock ? Slab().Take() : ::operator new(bytes); }

void FreeTimerBlock(void* block, size_t bytes) {
    if (bytes <= kBlock)
        Slab().free.push_back(block);
    else
        ::operator delete(block);
}

}  // namespace detail

Timer::Timer(float trigger, float hold, float interval) { Restart(trigger, hold, interval); }

void Timer::Restart(float trigger, float hold, float interval) {
    m_flags = kTricking;
    m_bInit = m_bEnd = false;
    m_fIntervalTime = interval;
    m_fCurIntervalTime = interval;  // the first action comes with the trigger
    ResetTriggerTime(trigger);
    ResetHoldTime(hold);
}

void Timer::ResetTriggerTime(float seconds) {
    m_fTriggerTime = seconds;
    m_fCurTriggerTime = 0;
    m_flags &= uint8_t(~kPastTrigger);
}

void Timer::ResetHoldTime(float seconds) {
    m_fHoldTime = seconds;
    m_fCurHoldTime = 0;
    bool forever = m_fHoldTime + kSlack < 0 && m_fIntervalTime > kSlack;
    m_flags = uint8_t(forever ? m_flags | kForeverInterval : m_flags & ~kForeverInterval);
}

bool Timer::WaitForTrigger(float dt) {
    if (double(m_fCurTriggerTime) + 0.00001 < double(m_fTriggerTime)) {
        m_fCurTriggerTime += dt;
        return true;
    }
    m_flags |= kPastTrigger;  // time only grows (Update clears it otherwise)
    return false;
}

Timer::EventSet& Timer::Events() {
    if (!m_events) m_events = std::make_unique<EventSet>();
    return *m_events;
}

void Timer::Advance(float dt) {
    if (m_fHoldTime + kSlack >= 0) {
        if (m_fCurHoldTime + kSlack >= m_fHoldTime) {
            m_flags &= uint8_t(~kTricking);
            m_fCurIntervalTime -= m_fCurHoldTime - m_fHoldTime;
        }
        m_fCurHoldTime += dt;
    }
    if (m_fIntervalTime > kSlack) {
        while (m_fCurIntervalTime + kSlack >= m_fIntervalTime) {
            m_fCurIntervalTime -= m_fIntervalTime;
            Do(m_fIntervalTime);
        }
        m_fCurIntervalTime += dt;
    } else {
        Do(dt);
    }
    m_fCurTriggerTime += dt;
}

void Timer::Do(float dt) {
    if (!m_bInit) {
        m_bInit = true;
        OnInit();
        if (m_events) m_events->init();
    }
    OnUpdate(dt);
    if (m_events) {
        m_events->update();
        m_events->updatePara(m_events->para.get());
    }
    if (!m_bEnd && IsFinish()) {
        m_bEnd = true;
        OnEnd();
        if (m_events) m_events->end();
    }
}

TimerMgr::TimerPtr TimerMgr::Wait(float trigger, float hold, float interval, Event event) {
    auto timer = Make(trigger, hold, interval);
    timer->EventUpdate() += std::move(event);
    m_kTimers.push_back(timer);
    return timer;
}

TimerMgr::TimerPtr TimerMgr::Wait(float trigger, float hold, float interval, engine::GameObject* para, ParaEvent event) {
    auto timer = Make(trigger, hold, interval);
    timer->SetParaObject(para);
    timer->EventUpdatePara() += std::move(event);
    m_kTimers.push_back(timer);
    return timer;
}

void TimerMgr::OnUpdate(float dt) {
    ++m_passes;
    UpdateTimer(dt, m_kTimers);
    if (--m_passes == 0) m_removed.clear();
}

void TimerMgr::Forget(std::vector<TimerPtr>::iterator first, std::vector<TimerPtr>::iterator last) {
    if (m_passes > 0) m_removed.insert(m_removed.end(), std::make_move_iterator(first), std::make_move_iterator(last));
    m_kTimers.erase(first, last);
}

void TimerMgr::AddTimer(TimerPtr timer) {
    if (timer) m_kTimers.push_back(std::move(timer));
}

bool TimerMgr::UpdateTimer(float dt, std::vector<TimerPtr>& list) {
    size_t i = 0;
    while (i < list.size()) {
        // Timers that only add up time run nothing else: the list cannot change under this loop.
        if (dt >= 0) {
            const TimerPtr* entries = list.data();
            const size_t n = list.size();
            while (i < n && entries[i] && entries[i]->QuickUpdate(dt)) ++i;
            if (i == n) break;
        }
        // Events may run from here on, and add or remove timers.
        Timer* timer = list[i].get();
        if (!timer) {
            engine::Log::Error("Update kTimer == null");
            ++i;
        } else if (!timer->IsFinish()) {
            timer->Update(dt);
            ++i;
        } else {
            list.erase(list.begin() + ptrdiff_t(i));
        }
    }
    return list.empty();
}

void TimerMgr::Clear(const Timer* timer) {
    for (auto it = m_kTimers.begin(); it != m_kTimers.end(); ++it)
        if (it->get() == timer) {
            Forget(it, it + 1);
            return;
        }
}

void TimerMgr::Clear(float seconds) {
    for (size_t i = m_kTimers.size(); i-- > 0;) {
        Timer* timer = m_kTimers[i].get();
        if (timer && timer->GetTriggerReleaseTime() >= seconds) {
            timer->Stop();
            Forget(m_kTimers.begin() + ptrdiff_t(i), m_kTimers.begin() + ptrdiff_t(i) + 1);
        }
    }
}

void TimerMgr::Foreach(const ForeachFunc& fn) {
    if (!fn) return;
    for (size_t i = 0; i < m_kTimers.size(); ++i)
        if (TimerPtr timer = m_kTimers[i]) fn(*timer);
}

void TimerMgr::ForceExecuteNow() {
    Foreach([](Timer& timer) { timer.Do(9999.0f); });
}

}  // namespace GameBase
