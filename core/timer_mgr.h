#pragma once
// Timers for delayed and repeated work in seconds, advanced by their owner's frame time: a timer
// waits its trigger time, then acts on every advance (or every interval) until its hold time has
// passed (a negative hold: until stopped), raising its init, action and end events on the way.
// A TimerMgr is a plain list of timers that its owner advances; nothing runs by itself.
//
// Times accumulate in 32-bit floats; the trigger test allows 0.00001 s (in double precision),
// the hold and interval tests 0.0001 s.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/object.h"

namespace GameBase {

// Callbacks called in the order added; a callback may add more while the event is raised.
template <class... A>
class TimerEvent {
public:
    using Fn = std::function<void(A...)>;
    TimerEvent& operator+=(Fn fn) {
        if (!fn) return *this;
        std::unique_ptr<Node>* tail = &m_head;
        while (*tail) tail = &(*tail)->next;
        *tail = std::make_unique<Node>(Node{std::move(fn), nullptr});
        return *this;
    }
    void Clear() { m_head.reset(); }
    bool empty() const { return !m_head; }
    void operator()(A... args) const {
        // Nodes stay where they are when more are added, so a callback may add to the event.
        for (const Node* n = m_head.get(); n; n = n->next.get()) n->fn(args...);
    }

private:
    struct Node {
        Fn fn;
        std::unique_ptr<Node> next;
    };
    std::unique_ptr<Node> m_head;  // one pointer while unused: timers stay small
};

namespace detail {
// Timers made by a timer manager come from 64-byte blocks of one process-wide slab (main thread
// only), so a manager's timers lie side by side in memory and an advance touches one cache line
// per timer. Anything larger goes to the heap.
void* AllocateTimerBlock(size_t bytes);
void FreeTimerBlock(void* block, size_t bytes);
template <class T>
struct TimerAllocator {
    using value_type = T;
    TimerAllocator() = default;
    template <class U>
    TimerAllocator(const TimerAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateTimerBlock(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreeTimerBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TimerAllocator<U>&) const { return true; }
};
}  // namespace detail

class Timer {
public:
    using EventHandler = TimerEvent<>;
    using EventHandlerPara = TimerEvent<engine::GameObject*>;

    Timer(float trigger, float hold) : Timer(trigger, hold, -1.0f) {}
    Timer(float trigger, float hold, float interval);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    virtual ~Timer() = default;

    // As the three-value constructor; the events stay attached.
    void Restart(float trigger, float hold, float interval);
    // One advance by the owner's frame time.
    void Update(float dt) {
        if (dt < 0) m_flags &= uint8_t(~kPastTrigger);  // time went back: test the trigger again
        if (!QuickUpdate(dt) && !IsFinish()) Advance(dt);
    }
    // The advance of a running timer while it only adds up time (acting for ever on an interval
    // with no action due, or waiting for its trigger), for a frame time of 0 or more: true when
    // done; false, with nothing changed, when the full advance is needed or the timer is stopped.
    bool QuickUpdate(float dt) {
        if (m_flags == kIdleForever) [[likely]] {
            if (m_fCurIntervalTime + 0.0001f < m_fIntervalTime) [[likely]] {
                AddIdle(dt);
                return true;
            }
            return false;
        }
        return !IsFinish() && WaitForTrigger(dt);
    }
    // Acting for ever on an interval with no action due.
    bool Idle() const { return m_flags == kIdleForever && m_fCurIntervalTime + 0.0001f < m_fIntervalTime; }
    void AddIdle(float dt) {
        m_fCurIntervalTime += dt;
        m_fCurTriggerTime += dt;
    }
    // One action.
    void Do(float dt);
    bool IsFinish() const { return !(m_flags & kTricking); }
    // Not running from now on; stopped inside one of its own actions, the end events follow at
    // the end of that action, otherwise none are raised.
    virtual void Stop() { m_flags &= uint8_t(~kTricking); }

    void ResetTriggerTime(float seconds);
    float GetTriggerReleaseTime() const { return m_fTriggerTime - m_fCurTriggerTime; }
    float GetTriggerTime() const { return m_fTriggerTime; }
    void ResetHoldTime(float seconds);
    float GetHoldReleaseTime() const { return m_fHoldTime - m_fCurHoldTime; }

    // The events and the parameter object; made on first use, so a timer that nobody listens to
    // stays within one cache line.
    EventHandler& EventInit() { return Events().init; }
    EventHandler& EventEnd() { return Events().end; }
    EventHandler& EventUpdate() { return Events().update; }
    EventHandlerPara& EventUpdatePara() { return Events().updatePara; }
    engine::GameObject* ParaObject() const { return m_events ? m_events->para.get() : nullptr; }
    void SetParaObject(engine::GameObject* go) { Events().para = go; }

protected:
    virtual void OnInit() {}
    virtual void OnEnd() {}
    virtual void OnUpdate(float dt) { (void)dt; }

private:
    // QuickUpdate before the trigger test has passed.
    bool WaitForTrigger(float dt);
    struct EventSet {
        EventHandler init, end, update;
        EventHandlerPara updatePara;
        engine::Ref<engine::GameObject> para;
    };
    EventSet& Events();
    // The advance of a running timer past its trigger: the hold, then the actions.
    void Advance(float dt);

    // Running (m_bTricking), past the trigger test, acting for ever (a negative hold) on an
    // interval: one byte, so the common advance tests once.
    static constexpr uint8_t kTricking = 1, kPastTrigger = 2, kForeverInterval = 4;
    static constexpr uint8_t kIdleForever = kTricking | kPastTrigger | kForeverInterval;
    uint8_t m_flags = kTricking;
    bool m_bInit = false;
    bool m_bEnd = false;
    float m_fCurTriggerTime = 0;
    float m_fTriggerTime = 0;
    float m_fHoldTime = 0;
    float m_fCurHoldTime = 0;
    float m_fIntervalTime = -1;
    float m_fCurIntervalTime = -1;
    std::unique_ptr<EventSet> m_events;
};

class TimerMgr {
public:
    using TimerPtr = std::shared_ptr<Timer>;
    // A timer in the slab of the timer managers (any class derived from Timer).
    template <class T = Timer, class... Args>
    static std::shared_ptr<T> Make(Args&&... args) {
        return std::allocate_shared<T>(detail::TimerAllocator<T>(), std::forward<Args>(args)...);
    }
    using ForeachFunc = std::function<void(Timer&)>;
    using Event = std::function<void()>;
    using ParaEvent = std::function<void(engine::GameObject*)>;

    // A new timer acting through the event, added and returned: hold 0 and interval -1 act once.
    TimerPtr Wait(float trigger, Event event) { return Wait(trigger, 0.0f, -1.0f, std::move(event)); }
    TimerPtr Wait(float trigger, float hold, Event event) { return Wait(trigger, hold, -1.0f, std::move(event)); }
    TimerPtr Wait(float trigger, float hold, float interval, Event event);
    // The same with a parameter object handed to the event.
    TimerPtr Wait(float trigger, engine::GameObject* para, ParaEvent event) { return Wait(trigger, 0.0f, -1.0f, para, std::move(event)); }
    TimerPtr Wait(float trigger, float hold, engine::GameObject* para, ParaEvent event) {
        return Wait(trigger, hold, -1.0f, para, std::move(event));
    }
    TimerPtr Wait(float trigger, float hold, float interval, engine::GameObject* para, ParaEvent event);

    // A null timer is ignored.
    void AddTimer(TimerPtr timer);
    // UpdateTimer on the manager's list; timers that its callbacks clear away live to the end of
    // the pass.
    void OnUpdate(float dt);
    // Advances the list: running timers update, stopped ones leave (timers added during the pass
    // are advanced in it); true when the list is empty afterwards.
    static bool UpdateTimer(float dt, std::vector<TimerPtr>& list);
    // Forgets every timer (none is stopped, none raises anything more).
    void Clear() { Forget(m_kTimers.begin(), m_kTimers.end()); }
    // Forgets the first entry that is this timer.
    void Clear(const Timer* timer);
    // Stops and forgets, from the last to the first, every timer with at least this much of its
    // trigger time left.
    void Clear(float seconds);
    void Foreach(const ForeachFunc& fn);
    // One action of 9999 s on every timer; nothing stops or leaves.
    void ForceExecuteNow();

    bool empty() const { return m_kTimers.empty(); }
    size_t size() const { return m_kTimers.size(); }
    std::vector<TimerPtr>& timers() { return m_kTimers; }

private:
    void Forget(std::vector<TimerPtr>::iterator first, std::vector<TimerPtr>::iterator last);
    std::vector<TimerPtr> m_kTimers;
    std::vector<TimerPtr> m_removed;  // cleared during a pass, freed after it
    int m_passes = 0;
};

}  // namespace GameBase
