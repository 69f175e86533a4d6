/*
 * Advances lists of timers that wait for a trigger, then act at intervals or on every update until
 * a hold time is used up. The times that change most lie in parallel arrays, one row per entry of
 * a manager's list, so runs of idle timers advance without touching the objects. A timer finds its
 * row through an id that stays the same while rows shift; timers in no manager keep theirs in a
 * shared loose set. Row i must stand for list entry i, and a pass checks the sizes again on each
 * turn because actions may change the list.
 */
#include "core/timer_mgr.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/log.h"

namespace GameBase {

namespace {

// Added before comparisons so that a time which rounding left just short of its mark still counts
// as reached.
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

// The size must be the one given to AllocateTimerBlock: it alone decides whether the block returns
// to the slab or to the heap.
void FreeTimerBlock(void* block, size_t bytes) {
    if (bytes <= kBlock)
        Slab().free.push_back(block);
    else
        ::operator delete(block);
}

}  // namespace detail

// TimerLanes

namespace detail {

namespace {

TimerLanes& Loose() {
    static auto* lanes = new TimerLanes(false);  // timers may outlive everything else at process end
    return *lanes;
}

}  // namespace

// A freed id is used again before a new one is made. The row number is read before the pushes
// below make the arrays longer.
uint32_t TimerLanes::Add(Timer* owner, uint8_t flag, float curTriggerTime, float triggerTime, float curIntervalTime, float intervalTime) {
    uint32_t id;
    if (freeIds.empty()) {
        id = uint32_t(places.size());
        places.push_back(0);
        owners.push_back(nullptr);
    } else {
        id = freeIds.back();
        freeIds.pop_back();
    }
    places[id] = uint32_t(size());
    owners[id] = owner;
    flags.push_back(flag);
    curTrigger.push_back(curTriggerTime);
    trigger.push_back(triggerTime);
    curInterval.push_back(curIntervalTime);
    interval.push_back(intervalTime);
    ids.push_back(id);
    return id;
}

void TimerLanes::AddEmpty() {
    flags.push_back(0);
    curTrigger.push_back(0);
    trigger.push_back(0);
    curInterval.push_back(0);
    interval.push_back(0);
    ids.push_back(kNoId);
}

// In an ordered set the row stays as an empty one, because the rows must keep matching the
// manager's list until Erase cuts both.
void TimerLanes::Release(uint32_t id) {
    const size_t place = places[id];
    owners[id] = nullptr;
    freeIds.push_back(id);
    if (ordered) {
        flags[place] = 0;
        ids[place] = kNoId;
        return;
    }
    // The set of timers in no manager has no order: the last place fills the hole.
    const size_t last = size() - 1;
    if (place != last) {
        flags[place] = flags[last];
        curTrigger[place] = curTrigger[last];
        trigger[place] = trigger[last];
        curInterval[place] = curInterval[last];
        interval[place] = interval[last];
        ids[place] = ids[last];
        places[ids[place]] = uint32_t(place);
    }
    flags.pop_back();
    curTrigger.pop_back();
    trigger.pop_back();
    curInterval.pop_back();
    interval.pop_back();
    ids.pop_back();
}

// Cuts the same rows from each array, then renumbers the rows that slid down. The ids in the cut
// rows must have been released before, as TimerMgr::Erase does by moving their timers out.
void TimerLanes::Erase(size_t first, size_t last) {
    if (first == last) return;
    auto cut = [first, last](auto& lane) { lane.erase(lane.begin() + ptrdiff_t(first), lane.begin() + ptrdiff_t(last)); };
    cut(flags);
    cut(curTrigger);
    cut(trigger);
    cut(curInterval);
    cut(interval);
    cut(ids);
    for (size_t place = first; place < size(); ++place)
        if (ids[place] != kNoId) places[ids[place]] = uint32_t(place);
}

void TimerLanes::Clear() {
    flags.clear();
    curTrigger.clear();
    trigger.clear();
    curInterval.clear();
    interval.clear();
    ids.clear();
    places.clear();
    owners.clear();
    freeIds.clear();
}

namespace {

using Floats = float __attribute__((vector_size(16)));
using Halves = int64_t __attribute__((vector_size(16)));

Floats Load(const float* at) {
    Floats v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void Store(float* at, Floats v) { std::memcpy(at, &v, sizeof v); }

}  // namespace

// Adds dt to the rows from place on and returns the first row that needs more than that, or the
// row count when none does.
size_t TimerLanes::AddUpFrom(size_t place, float dt) {
    // Eight timers at a time while all eight act for ever with no action due, as in most frames
    // of a long list: the same single-precision additions and tests as one at a time.
    constexpr uint64_t kEightIdle = kIdleForever * 0x0101010101010101u;
    const size_t n = size();
    // Plain pointers: stores through the arrays could otherwise change the vectors' own.
    const uint8_t* const flag = flags.data();
    float* const sinceAction = curInterval.data();
    const float* const every = interval.data();
    float* const sinceStart = curTrigger.data();
    while (place < n) {
        for (; place + 8 <= n; place += 8) {
            uint64_t eight;
            std::memcpy(&eight, flag + place, sizeof eight);
            // The multiplication repeats the flag byte eight times, so one compare tells whether
            // all eight timers have exactly these flags.
            if (eight != kEightIdle) break;
            const Floats a = Load(sinceAction + place), b = Load(sinceAction + place + 4);
            const Halves due = Halves((a + 0.0001f < Load(every + place)) & (b + 0.0001f < Load(every + place + 4)));
            if ((due[0] & due[1]) != -1) break;  // all ones: no action due
            Store(sinceAction + place, a + dt);
            Store(sinceAction + place + 4, b + dt);
            Store(sinceStart + place, Load(sinceStart + place) + dt);
            Store(sinceStart + place + 4, Load(sinceStart + place + 4) + dt);
        }
        // A block that fails the test goes through one row at a time; after up to eight rows the
        // fast loop is tried again.
        for (const size_t end = std::min(n, place + 8); place < end; ++place)
            if (!AddUp(place, dt)) return place;
    }
    return n;
}

}  // namespace detail

// Timer

Timer::Timer(float trigger, float hold, float interval)
    : m_lanes(&detail::Loose()), m_id(m_lanes->Add(this, detail::kTricking, 0, 0, -1, -1)) {
    Restart(trigger, hold, interval);
}

Timer::~Timer() { m_lanes->Release(m_id); }

void Timer::Restart(float trigger, float hold, float interval) {
    Flags() = detail::kTricking;
    m_bInit = m_bEnd = false;
    // The interval is set before ResetHoldTime, which reads it to decide whether the timer acts
    // for ever.
    IntervalTime() = interval;
    CurIntervalTime() = interval;  // the first action comes with the trigger
    ResetTriggerTime(trigger);
    ResetHoldTime(hold);
}

void Timer::ResetTriggerTime(float seconds) {
    TriggerTime() = seconds;
    CurTriggerTime() = 0;
    Flags() &= uint8_t(~detail::kPastTrigger);
}

void Timer::ResetHoldTime(float seconds) {
    m_fHoldTime = seconds;
    m_fCurHoldTime = 0;
    // A hold of -1 with an interval of 0.5 acts for ever; a hold of 0, or an interval of 0, does
    // not set the flag.
    bool forever = m_fHoldTime + kSlack < 0 && IntervalTime() > kSlack;
    uint8_t& flags = Flags();
    flags = uint8_t(forever ? flags | detail::kForeverInterval : flags & ~detail::kForeverInterval);
}

// The new row is made from the old one's values before that is released, since releasing may
// overwrite it with the last row.
void Timer::MoveTo(detail::TimerLanes& lanes) {
    detail::TimerLanes& from = *m_lanes;
    const size_t place = Place();
    const uint32_t id =
        lanes.Add(this, from.flags[place], from.curTrigger[place], from.trigger[place], from.curInterval[place], from.interval[place]);
    from.Release(m_id);
    m_lanes = &lanes;
    m_id = id;
}

Timer::EventSet& Timer::Events() {
    if (!m_events) m_events = std::make_unique<EventSet>();
    return *m_events;
}

void Timer::Advance(size_t place, float dt) {
    detail::TimerLanes* lanes = m_lanes;
    if (m_fHoldTime + kSlack >= 0) {
        // The hold ends here, yet an action due by then still runs below. Time past the hold is
        // taken back: with hold 1, interval 0.5 and steps of 0.4, the fourth call finds 1.2 held,
        // cuts 0.7 to 0.5 and so runs the third and last action.
        if (m_fCurHoldTime + kSlack >= m_fHoldTime) {
            lanes->flags[place] &= uint8_t(~detail::kTricking);
            lanes->curInterval[place] -= m_fCurHoldTime - m_fHoldTime;
        }
        m_fCurHoldTime += dt;
    }
    // After every action the state is looked up again: the action may have moved it.
    if (lanes->interval[place] > kSlack) {
        // One long step can owe several actions: 1.2 built up at interval 0.5 runs two and leaves
        // 0.2.
        while (lanes->curInterval[place] + kSlack >= lanes->interval[place]) {
            const float interval = lanes->interval[place];
            lanes->curInterval[place] -= interval;
            Do(interval);
            lanes = m_lanes;
            place = Place();
        }
        lanes->curInterval[place] += dt;
    } else {
        Do(dt);
        lanes = m_lanes;
        place = Place();
    }
    lanes->curTrigger[place] += dt;
}

// Init comes once before the first update, and end once after the update that finds the timer
// finished, until Restart clears both marks. In each pair the virtual method runs before the
// event.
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

// TimerMgr

TimerMgr::TimerMgr(const TimerMgr& other) : m_kTimers(other.m_kTimers), m_removed(other.m_removed), m_passes(other.m_passes) {
    // The copy shares the timers. Those whose times lie in another manager's rows stay there and
    // get an empty row here.
    for (const TimerPtr& timer : m_kTimers) Place(timer.get());
}

TimerMgr& TimerMgr::operator=(const TimerMgr& other) {
    if (this == &other) return *this;
    // Done before the list is replaced, so that timers present in both lists are loose again
    // before Place looks at them.
    Disown();
    m_kTimers = other.m_kTimers;
    m_removed = other.m_removed;
    m_passes = other.m_passes;
    for (const TimerPtr& timer : m_kTimers) Place(timer.get());
    return *this;
}

// Timers held elsewhere outlive the manager and must not keep pointing at its arrays.
TimerMgr::~TimerMgr() { Disown(); }

void TimerMgr::Disown() {
    for (Timer* owner : m_lanes.owners)
        if (owner) owner->MoveTo(detail::Loose());
    m_lanes.Clear();
}

TimerMgr::TimerPtr TimerMgr::Wait(float trigger, float hold, float interval, Event event) {
    auto timer = Make(trigger, hold, interval);
    timer->EventUpdate() += std::move(event);
    AddTimer(timer);
    return timer;
}

TimerMgr::TimerPtr TimerMgr::Wait(float trigger, float hold, float interval, engine::GameObject* para, ParaEvent event) {
    auto timer = Make(trigger, hold, interval);
    timer->SetParaObject(para);
    timer->EventUpdatePara() += std::move(event);
    AddTimer(timer);
    return timer;
}

void TimerMgr::AddTimer(TimerPtr timer) {
    if (!timer) return;
    Sync();
    Timer* added = timer.get();
    m_kTimers.push_back(std::move(timer));
    Place(added);
}

void TimerMgr::Place(Timer* timer) {
    if (timer && timer->m_lanes == &detail::Loose())
        timer->MoveTo(m_lanes);
    else
        m_lanes.AddEmpty();  // null, or kept by its first manager
}

// A different count is the only sign that the list was changed past AddTimer and Erase. All rows
// are then rebuilt in list order, with the times carried through the loose set.
void TimerMgr::Sync() {
    if (m_lanes.size() == m_kTimers.size()) return;
    Disown();
    for (const TimerPtr& timer : m_kTimers) Place(timer.get());
}

void TimerMgr::OnUpdate(float dt) {
    // Counts nested passes, as an action may update this manager again; removed timers are let go
    // when the outermost one ends.
    ++m_passes;
    size_t i = 0;
    for (;;) {
        Sync();
        if (i >= m_kTimers.size()) break;
        // Timers that only add up time run nothing else: the list cannot change under this.
        if (dt >= 0) {
            i = m_lanes.AddUpFrom(i, dt);
            if (i == m_kTimers.size()) break;
        }
        // Events may run from here on, and add or remove timers.
        Timer* timer = m_kTimers[i].get();
        if (m_lanes.flags[i] & detail::kTricking) {
            timer->UpdateAt(i, dt);  // running, with its state here
            ++i;
        } else if (!timer) {
            engine::Log::Error("Update kTimer == null");
            ++i;
        } else if (dt >= 0 && m_lanes.ids[i] == detail::TimerLanes::kNoId && timer->QuickUpdate(dt)) {
            ++i;  // its state is kept elsewhere
        } else if (!timer->IsFinish()) {
            timer->Update(dt);
            ++i;
        } else {
            // i stays: the next entry has moved into this place.
            Erase(i, i + 1);
        }
    }
    if (--m_passes == 0) m_removed.clear();
}

// Timers move to the loose set first, taking their times along, so one that is held elsewhere
// keeps a valid row and one that dies here releases a loose one.
void TimerMgr::Erase(size_t first, size_t last) {
    for (size_t place = first; place < last; ++place)
        if (m_lanes.ids[place] != detail::TimerLanes::kNoId) m_lanes.owners[m_lanes.ids[place]]->MoveTo(detail::Loose());
    m_lanes.Erase(first, last);
    m_kTimers.erase(m_kTimers.begin() + ptrdiff_t(first), m_kTimers.begin() + ptrdiff_t(last));
}

// During a pass the removed timers are kept alive, because an action may remove the very timer
// whose method is still on the stack.
void TimerMgr::Forget(size_t first, size_t last) {
    if (m_passes > 0)
        m_removed.insert(m_removed.end(), m_kTimers.begin() + ptrdiff_t(first), m_kTimers.begin() + ptrdiff_t(last));
    Erase(first, last);
}

void TimerMgr::Clear(const Timer* timer) {
    Sync();
    for (size_t i = 0; i < m_kTimers.size(); ++i)
        if (m_kTimers[i].get() == timer) {
            Forget(i, i + 1);
            return;
        }
}

void TimerMgr::Clear(float seconds) {
    Sync();
    // From the back, so that a removal shifts only entries already seen.
    for (size_t i = m_kTimers.size(); i-- > 0;) {
        Timer* timer = m_kTimers[i].get();
        if (timer && timer->GetTriggerReleaseTime() >= seconds) {
            timer->Stop();
            Forget(i, i + 1);
        }
    }
}

void TimerMgr::Foreach(const ForeachFunc& fn) {
    if (!fn) return;
    // The size is read on each turn, so timers added by fn are visited too; the pointer copy keeps
    // a timer alive if fn removes it.
    for (size_t i = 0; i < m_kTimers.size(); ++i)
        if (TimerPtr timer = m_kTimers[i]) fn(*timer);
}

void TimerMgr::ForceExecuteNow() {
    // Do is called directly, so the action runs whatever the timer still waits for, and Do itself
    // leaves the trigger, interval and hold times as they are.
    Foreach([](Timer& timer) { timer.Do(9999.0f); });
}

}  // namespace GameBase
