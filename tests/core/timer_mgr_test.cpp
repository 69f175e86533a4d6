#include "core/timer_mgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace {

using GameBase::Timer;
using GameBase::TimerMgr;

// What each advance raised: "I" init, "U<dt>" an action with its time, "E" end.
struct Trace {
    std::vector<std::string> advances;
    void Note(const std::string& what) {
        std::string& now = advances.back();
        now += (now.empty() ? "" : " ") + what;
    }
};

void Listen(Timer& timer, Trace& trace) {
    timer.EventInit() += [&trace] { trace.Note("I"); };
    timer.EventEnd() += [&trace] { trace.Note("E"); };
}

// Records the action's time through the subclass hook.
class TracedTimer : public Timer {
public:
    TracedTimer(float trigger, float hold, float interval, Trace& trace) : Timer(trigger, hold, interval), m_trace(trace) {}

protected:
    void OnUpdate(float dt) override {
        char text[16];
        std::snprintf(text, sizeof text, "U%g", double(dt));
        m_trace.Note(text);
    }

private:
    Trace& m_trace;
};

TEST(TimerTest, EdgeCasesOfTriggerHoldAndInterval) {
    struct Case {
        const char* name;
        float trigger, hold, interval;
        int advances;
        // Advance number (from 1) to what it raised; advances not listed raise nothing.
        std::vector<std::pair<int, std::string>> raised;
        size_t leftAfter;  // timers still listed after the advances
    };
    const Case cases[] = {
        {"waits 1 s: the eleventh advance acts once", 1.0f, 0, -1, 12, {{11, "I U0.1 E"}}, 0},
        {"no trigger: all on the first advance", 0, 0, -1, 2, {{1, "I U0.1 E"}}, 0},
        {"trigger 0.2, hold 0.3: four actions", 0.2f, 0.3f, -1, 7, {{3, "I U0.1"}, {4, "U0.1"}, {5, "U0.1"}, {6, "U0.1 E"}}, 0},
        {"hold 1.0 on a 0.5 interval", 0, 1.0f, 0.5f, 12, {{1, "I U0.5"}, {6, "U0.5"}, {11, "U0.5 E"}}, 0},
        // The hold runs out on the eleventh advance, whose overshoot leaves no interval action:
        // no end events, and the next pass takes it out.
        {"hold 1.0 on a 0.3 interval", 0, 1.0f, 0.3f, 12, {{1, "I U0.3"}, {4, "U0.3"}, {7, "U0.3"}, {10, "U0.3"}}, 0},
        {"hold 0.2 on a 0.05 interval: the last advance acts twice, ending after the first", 0, 0.2f, 0.05f, 4,
         {{1, "I U0.05"}, {2, "U0.05 U0.05"}, {3, "U0.05 E U0.05"}}, 0},
        {"a negative hold acts until stopped", 0.1f, -1.0f, -1, 5, {{2, "I U0.1"}, {3, "U0.1"}, {4, "U0.1"}, {5, "U0.1"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trace trace;
        TimerMgr timers;
        auto timer = TimerMgr::Make<TracedTimer>(c.trigger, c.hold, c.interval, trace);
        Listen(*timer, trace);
        timers.AddTimer(timer);
        for (int i = 0; i < c.advances; ++i) {
            trace.advances.emplace_back();
            timers.OnUpdate(0.1f);
        }
        std::vector<std::string> expected(size_t(c.advances));
        for (auto& [at, what] : c.raised) expected[size_t(at - 1)] = what;
        EXPECT_EQ(trace.advances, expected);
        EXPECT_EQ(timers.size(), c.leftAfter);
    }
}

TEST(TimerTest, StoppedInsideAnActionEndsThereStoppedOutsideEndsSilently) {
    Trace trace;
    TimerMgr timers;
    int actions = 0;
    std::shared_ptr<Timer> inside;
    inside = timers.Wait(0, -1.0f, [&] {
        trace.Note("in");
        if (++actions == 2) inside->Stop();
    });
    auto outside = timers.Wait(0, -1.0f, [&] { trace.Note("out"); });
    Listen(*inside, trace);
    Listen(*outside, trace);
    for (int i = 0; i < 3; ++i) {
        trace.advances.emplace_back();
        timers.OnUpdate(0.1f);
        if (i == 1) outside->Stop();
    }
    EXPECT_EQ(trace.advances, (std::vector<std::string>{"I in I out", "in E out", ""}));
    EXPECT_TRUE(timers.empty());
}

TEST(TimerManagerTest, ForceExecuteNowAndClearBySecondsLeft) {
    Trace trace;
    TimerMgr timers;
    auto waiting = TimerMgr::Make<TracedTimer>(2.0f, 0, -1, trace);
    auto stopped = TimerMgr::Make<TracedTimer>(0, 0, -1, trace);
    Listen(*waiting, trace);
    Listen(*stopped, trace);
    timers.AddTimer(waiting);
    timers.AddTimer(stopped);
    timers.AddTimer(nullptr);  // refused
    trace.advances.emplace_back();
    stopped->Stop();
    timers.ForceExecuteNow();
    // Init first where it is due; end only on the timer that has stopped; nothing leaves.
    EXPECT_EQ(trace.advances.back(), "I U9999 I U9999 E");
    EXPECT_EQ(timers.size(), 2u);

    TimerMgr clear;
    auto exactlyDue = clear.Wait(0.5f, [] {});
    auto acting = clear.Wait(0, -1.0f, [] {});
    auto far = clear.Wait(3.0f, [] {});
    for (int i = 0; i < 5; ++i) clear.OnUpdate(0.1f);  // 0.5 s: exactlyDue has 0 left
    EXPECT_FLOAT_EQ(exactlyDue->GetTriggerReleaseTime(), 0.0f);
    clear.Clear(0.0f);
    EXPECT_EQ(clear.size(), 1u);
    EXPECT_EQ(clear.timers().front(), acting);
    EXPECT_TRUE(far->IsFinish());
    EXPECT_TRUE(exactlyDue->IsFinish());
}

TEST(TimerManagerTest, TheListMayChangeDuringAPass) {
    TimerMgr timers;
    std::vector<std::string> order;
    std::shared_ptr<Timer> added;
    timers.Wait(0, [&] {
        order.push_back("first");
        added = timers.Wait(0, [&] { order.push_back("added"); });  // advanced in the same pass
    });
    timers.OnUpdate(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "added"}));

    // A callback that clears its own manager: the running timer finishes its action (its end
    // events included) and nothing after it runs.
    order.clear();
    auto clearing = timers.Wait(0, [&] {
        order.push_back("clears");
        timers.Clear();
    });
    clearing->EventEnd() += [&] { order.push_back("end"); };
    timers.Wait(0, [&] { order.push_back("never"); });
    timers.OnUpdate(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"clears", "end"}));
    EXPECT_TRUE(timers.empty());

    engine::LogCapture log;
    timers.timers().push_back(nullptr);
    timers.OnUpdate(0.1f);
    timers.OnUpdate(0.1f);
    EXPECT_EQ(timers.size(), 1u);  // logged on every pass, never taken out
    EXPECT_EQ(log.Count("Update kTimer == null"), 2u);
}

// Eight timers a..h act for ever every 0.5 s from their first advance, advanced by 0.25 s (exact
// in binary): all act in the odd frames and only add up time in the even ones. In the first
// frame one action changes the list or a timer; each case gives the names acting in frames 1 to
// 4, then every timer's trigger time left, which shows how often its entry was advanced.
TEST(TimerManagerTest, ActionsChangingTimersMidFrame) {
    using Timers = std::map<char, std::shared_ptr<Timer>>;
    struct Case {
        const char* name;
        char actor;
        std::function<void(TimerMgr&, Timers&, std::string& acted)> change;
        std::vector<std::string> frames;
        std::string left;
    };
    const Case cases[] = {
        {"a clears a later one", 'a', [](TimerMgr& m, Timers& t, std::string&) { m.Clear(t['c'].get()); },
         {"abdefgh", "", "abdefgh", ""}, "a-1 b-1 c0 d-1 e-1 f-1 g-1 h-1"},
        // The list closes up under the pass, which goes on from the next place: d waits a frame.
        // a, cleared in its own frame, finishes that advance.
        {"c clears an earlier one", 'c', [](TimerMgr& m, Timers& t, std::string&) { m.Clear(t['a'].get()); },
         {"abcefgh", "d", "bcefgh", "d"}, "a-0.25 b-1 c-1 d-0.75 e-1 f-1 g-1 h-1"},
        {"h clears itself", 'h', [](TimerMgr& m, Timers& t, std::string&) { m.Clear(t['h'].get()); },
         {"abcdefgh", "", "abcdefg", ""}, "a-1 b-1 c-1 d-1 e-1 f-1 g-1 h-0.25"},
        {"a stops a later one", 'a', [](TimerMgr&, Timers& t, std::string&) { t['d']->Stop(); },
         {"abcefgh", "", "abcefgh", ""}, "a-1 b-1 c-1 d0 e-1 f-1 g-1 h-1"},
        {"a adds one acting once", 'a',
         [](TimerMgr& m, Timers&, std::string& acted) { m.Wait(0, [&acted] { acted += 'i'; }); },
         {"abcdefghi", "", "abcdefgh", ""}, "a-1 b-1 c-1 d-1 e-1 f-1 g-1 h-1"},
        // b waits 0.5 s again from its action: its interval time stands still meanwhile.
        {"b gives itself a trigger", 'b', [](TimerMgr&, Timers& t, std::string&) { t['b']->ResetTriggerTime(0.5f); },
         {"abcdefgh", "", "acdefgh", "b"}, "a-1 b-0.5 c-1 d-1 e-1 f-1 g-1 h-1"},
        {"a gives a later one a trigger", 'a', [](TimerMgr&, Timers& t, std::string&) { t['f']->ResetTriggerTime(1.0f); },
         {"abcdegh", "", "abcdegh", ""}, "a-1 b-1 c-1 d-1 e-1 f0 g-1 h-1"},
        {"a restarts a later one on a 0.25 s interval", 'a',
         [](TimerMgr&, Timers& t, std::string&) { t['e']->Restart(0, -1.0f, 0.25f); },
         {"abcdefgh", "e", "abcdefgh", "e"}, "a-1 b-1 c-1 d-1 e-1 f-1 g-1 h-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerMgr timers;
        Timers byName;
        std::string acted;
        bool changed = false;
        for (char name = 'a'; name <= 'h'; ++name)
            byName[name] = timers.Wait(0, -1.0f, 0.5f, [&, name] {
                acted += name;
                if (name == c.actor && !std::exchange(changed, true)) c.change(timers, byName, acted);
            });
        std::vector<std::string> frames;
        for (int frame = 0; frame < 4; ++frame) {
            acted.clear();
            timers.OnUpdate(0.25f);
            frames.push_back(acted);
        }
        EXPECT_EQ(frames, c.frames);
        std::string left;
        for (auto& [name, timer] : byName) {
            char text[16];
            std::snprintf(text, sizeof text, "%s%c%g", left.empty() ? "" : " ", name, double(timer->GetTriggerReleaseTime()));
            left += text;
        }
        EXPECT_EQ(left, c.left);
    }
}

// With a frame time that is not exact in binary, a timer advanced among many keeps to the float
// of the one advanced alone and to the frame times added up one by one.
TEST(TimerManagerTest, TimersAdvancedTogetherKeepTheTimesOfOneAlone) {
    constexpr float kDt = 1.0f / 60.0f;
    TimerMgr many, one;
    std::vector<int> actedMany, actedOne;
    int frame = 0;
    for (int i = 0; i < 11; ++i) many.Wait(0, -1.0f, 0.7f, [&, i] { if (i == 6) actedMany.push_back(frame); });
    auto alone = one.Wait(0, -1.0f, 0.7f, [&] { actedOne.push_back(frame); });
    float elapsed = 0;
    for (frame = 1; frame <= 400; ++frame) {
        many.OnUpdate(kDt);
        one.OnUpdate(kDt);
        elapsed += kDt;
    }
    EXPECT_EQ(actedMany, actedOne);
    EXPECT_EQ(actedOne.size(), 10u);
    EXPECT_EQ(alone->GetTriggerReleaseTime(), -elapsed);
    float left = 1;
    many.Foreach([&](Timer& timer) { left = timer.GetTriggerReleaseTime(); });
    EXPECT_EQ(left, -elapsed);
}

// A timer listed by two managers is advanced by both; the one that keeps its state may drop it.
TEST(TimerManagerTest, ATimerInTwoManagers) {
    TimerMgr first, second;
    int acted = 0;
    auto shared = first.Wait(0, -1.0f, 0.5f, [&] { ++acted; });
    second.AddTimer(shared);
    TimerMgr copy = second;  // lists it too
    for (int i = 0; i < 2; ++i) {
        first.OnUpdate(0.25f);
        second.OnUpdate(0.25f);
    }
    EXPECT_EQ(acted, 2);  // four advances of 0.25 s
    EXPECT_EQ(shared->GetTriggerReleaseTime(), -1.0f);
    first.Clear(shared.get());
    second.OnUpdate(0.25f);
    copy.OnUpdate(0.25f);
    EXPECT_EQ(acted, 3);
    EXPECT_EQ(shared->GetTriggerReleaseTime(), -1.5f);
    shared->Stop();
    second.OnUpdate(0.25f);
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(copy.size(), 1u);
}

}  // namespace
