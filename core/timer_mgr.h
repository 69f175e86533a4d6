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

class Timer;

namespace detail {
// Timers made by a timer manager come from 64-byte blocks of one process-wide slab (main thread
// only), so a manager's timers lie side by side in memory. Anything larger goes to the heap.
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

// Running (m_bTricking), past the trigger test, acting for ever (a negative hold) on an interval:
// one byte, so the common advance tests once.
constexpr uint8_t kTricking = 1, kPastTrigger = 2, kForeverInterval = 4;
constexpr uint8_t kIdleForever = kTricking | kPastTrigger | kForeverInterval;

// The part of the timers' state that every advance reads, one array per value, so that a frame of
// timers that only add up time walks a few floats per timer and leaves the timers' objects alone.
// A timer manager keeps here the state of the timers it owns, in the order of its list; the
// timers in no manager keep theirs in one process-wide set (main thread only, as the slab). A
// timer finds its state through an id that stays while places move.
struct TimerLanes {
    static constexpr uint32_t kNoId = UINT32_MAX;
    explicit TimerLanes(bool ordered) : ordered(ordered) {}
    TimerLanes(const TimerLanes&) = delete;
    TimerLanes& operator=(const TimerLanes&) = delete;

    size_t size() const { return flags.size(); }
    // A place at the end for this timer's state; its id.
    uint32_t Add(Timer* owner, uint8_t flag, float curTrigger, float trigger, float curInterval, float interval);
    // A place at the end with no state (a manager's entry whose timer keeps it elsewhere).
    void AddEmpty();
    // The state of this id leaves: a manager's place stays, empty, until erased.
    void Release(uint32_t id);
    // Takes out places left empty (their timers moved first), keeping the order of the rest.
    void Erase(size_t first, size_t last);
    void Clear();
    // The advance of the timer at this place while it only adds up time (acting for ever on an
    // interval with no action due, or waiting for its trigger), for a frame time of 0 or more:
    // true when done; false, with nothing changed but the trigger test's passing noted, when the
    // full advance is needed, the timer is stopped or the place is empty.
    bool AddUp(size_t place, float dt) {
        const uint8_t flag = flags[place];
        if (flag == kIdleForever) [[likely]] {
            if (curInterval[place] + 0.0001f < interval[place]) [[likely]] {
                curInterval[place] += dt;
                curTrigger[place] += dt;
                return true;
            }
            return false;
        }
        if (!(flag & kTricking)) return false;
        if (double(curTrigger[place]) + 0.00001 < double(trigger[place])) {
            curTrigger[place] += dt;
            return true;
        }
        flags[place] = flag | kPastTrigger;  // time only grows (Timer::Update clears it otherwise)
        return false;
    }
    // AddUp from this place on while it is done; the first place that needs more, or size().
    size_t AddUpFrom(size_t place, float dt);

    // By place.
    std::vector<uint8_t> flags;  // 0 for an empty place
    std::vector<float> curTrigger, trigger, curInterval, interval;
    std::vector<uint32_t> ids;  // kNoId for an empty place
    // By id.
    std::vector<uint32_t> places;
    std::vector<Timer*> owners;  // null for a free id
    std::vector<uint32_t> freeIds;
    const bool ordered;  // a manager's: its places follow its list and leave only by Erase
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
    virtual ~Timer();

    // As the three-value constructor; the events stay attached.
    void Restart(float trigger, float hold, float interval);
    // One advance by the owner's frame time.
    void Update(float dt) { UpdateAt(Place(), dt); }
    // One action.
    void Do(float dt);
    bool IsFinish() const { return !(Flags() & detail::kTricking); }
    // Not running from now on; stopped inside one of its own actions, the end events follow at
    // the end of that action, otherwise none are raised.
    virtual void Stop() { Flags() &= uint8_t(~detail::kTricking); }

    void ResetTriggerTime(float seconds);
    float GetTriggerReleaseTime() const { return TriggerTime() - CurTriggerTime(); }
    float GetTriggerTime() const { return TriggerTime(); }
    void ResetHoldTime(float seconds);
    float GetHoldReleaseTime() const { return m_fHoldTime - m_fCurHoldTime; }

    // The events and the parameter object; made on first use, so a timer that nobody listens to
    // stays small.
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
    friend class TimerMgr;
    struct EventSet {
        EventHandler init, end, update;
        EventHandlerPara updatePara;
        engine::Ref<engine::GameObject> para;
    };
    EventSet& Events();
    // The advance of a running timer while it only adds up time (detail::TimerLanes::AddUp).
    bool QuickUpdate(float dt) { return m_lanes->AddUp(Place(), dt); }
    // Update, the state being at this place of its lanes.
    void UpdateAt(size_t place, float dt) {
        detail::TimerLanes& lanes = *m_lanes;
        if (dt < 0) lanes.flags[place] &= uint8_t(~detail::kPastTrigger);  // time went back: test the trigger again
        if (!lanes.AddUp(place, dt) && (lanes.flags[place] & detail::kTricking)) Advance(place, dt);
    }
    // The advance of a running timer past its trigger: the hold, then the actions.
    void Advance(size_t place, float dt);
    // Hands the state to other lanes (a manager taking the timer, or the set of timers in none).
    void MoveTo(detail::TimerLanes& lanes);

    // The state in the lanes, found anew on every use: an action may add timers to the lanes
    // (moving their arrays) or take this one out of them.
    size_t Place() const { return m_lanes->places[m_id]; }
    uint8_t& Flags() const { return m_lanes->flags[Place()]; }
    float& CurTriggerTime() const { return m_lanes->curTrigger[Place()]; }
    float& TriggerTime() const { return m_lanes->trigger[Place()]; }
    float& CurIntervalTime() const { return m_lanes->curInterval[Place()]; }
    float& IntervalTime() const { return m_lanes->interval[Place()]; }

    detail::TimerLanes* m_lanes;
    uint32_t m_id;
    bool m_bInit = false;
    bool m_bEnd = false;
    float m_fHoldTime = 0;
    float m_fCurHoldTime = 0;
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

    TimerMgr() = default;
    // A copy lists the same timers (components are cloned by copy); the first manager keeps the
    // state of those it owns.
    TimerMgr(const TimerMgr& other);
    TimerMgr& operator=(const TimerMgr& other);
    // The timers it owned keep their state and carry on outside it.
    ~TimerMgr();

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

    // A null timer is ignored. A timer may be listed more than once, and by several managers: the
    // first to take it keeps its state, and every entry advances it.
    void AddTimer(TimerPtr timer);
    // Advances the list: running timers update, stopped ones leave (timers added during the pass
    // are advanced in it); timers that its callbacks clear away live to the end of the pass.
    void OnUpdate(float dt);
    // Forgets every timer (none is stopped, none raises anything more).
    void Clear() {
        Sync();
        Forget(0, m_kTimers.size());
    }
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
    // The list itself: entries may be added or taken out through it (the manager catches up at
    // its next call), not replaced in place.
    std::vector<TimerPtr>& timers() { return m_kTimers; }

private:
    // Lays the lanes out again after the list was changed through timers().
    void Sync();
    // Hands the state of the timers it owns back to them and empties the lanes.
    void Disown();
    // The lanes' place for a new last entry.
    void Place(Timer* timer);
    // Takes the entries out, keeping them alive to the end of the pass when one runs.
    void Forget(size_t first, size_t last);
    // Takes the entries out; they keep their state.
    void Erase(size_t first, size_t last);
    std::vector<TimerPtr> m_kTimers;
    detail::TimerLanes m_lanes{true};  // by place: the entries of m_kTimers
    std::vector<TimerPtr> m_removed;   // cleared during a pass, freed after it
    int m_passes = 0;
};

}  // namespace GameBase
