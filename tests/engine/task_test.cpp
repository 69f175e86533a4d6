/*
 * Checks coroutines and timed calls by stepping the world a known number of frames and comparing a
 * trace of what ran and in which frame. A coroutine belongs to a behaviour and runs at once up to
 * its first wait; later parts run inside Step. Timed calls, tracked operations and posted work
 * belong to the world, and a timed call may name an owner whose destruction drops it. Frame
 * numbers in the trace are Time::frameCount, which is 0 before the first Step.
 */
#include <gtest/gtest.h>

#include "engine/task.h"
#include "engine/world.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

// An empty behaviour, there to own coroutines and timed calls.
class Host : public Behaviour {};

class TaskTest : public testing_support::WorldFixture {
protected:
    Host* host = nullptr;
    std::vector<std::string> trace;
    void SetUp() override {
        WorldFixture::SetUp();
        host = GameObject::Create("host")->AddComponent<Host>();
    }
    // The name is taken by value because a coroutine copies its parameters into its frame; a
    // reference to a temporary would dangle after the first wait.
    Task Inner(std::string name, int frames) {
        trace.push_back(name + ".begin");
        for (int i = 0; i < frames; ++i) co_await NextFrame();
        trace.push_back(name + ".end@" + std::to_string(Time::frameCount()));
    }
    // Waits half a second of game or real time, then notes the frame.
    Task HalfSecondWait(std::string name, bool realtime) {
        if (realtime)
            co_await WaitForSecondsRealtime(0.5);
        else
            co_await WaitForSeconds(0.5);
        trace.push_back(name + "@" + std::to_string(Time::frameCount()));
    }
};

TEST_F(TaskTest, RunsUntilFirstWaitInsideStart) {
    // The lambda stays in a local variable because its coroutine reads the captured this through
    // the lambda object, which has to exist whenever the coroutine resumes.
    auto body = [this]() -> Task {
        trace.push_back("a");
        co_await NextFrame();
        trace.push_back("b@" + std::to_string(Time::frameCount()));
    };
    host->StartCoroutine(body());
    EXPECT_EQ(trace, (std::vector<std::string>{"a"}));
    Step();
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b@1"}));
}

TEST_F(TaskTest, NestedTaskResumesCallerInTheFrameItEnds) {
    auto outer = [this]() -> Task {
        co_await Inner("inner", 2);
        trace.push_back("outer@" + std::to_string(Time::frameCount()));
    };
    host->StartCoroutine(outer());
    Step(2);
    // The caller goes on in frame 2, the very frame in which the inner task ends; a nested task
    // costs no extra frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"inner.begin", "inner.end@2", "outer@2"}));
}

TEST_F(TaskTest, SecondsScaledAndRealtime) {
    auto scaled = [this]() -> Task {
        co_await WaitForSeconds(1.0);
        trace.push_back("scaled@" + std::to_string(Time::frameCount()));
    };
    auto real = [this]() -> Task {
        co_await WaitForSecondsRealtime(1.0);
        trace.push_back("real@" + std::to_string(Time::frameCount()));
    };
    world->time().timeScale = 0.5f;
    host->StartCoroutine(scaled());
    host->StartCoroutine(real());
    Step(10, 0.1f);
    // Ten frames of 0.1 s make one real second but half a scaled one at time scale 0.5, so the
    // scaled wait needs twenty frames.
    EXPECT_EQ(trace, (std::vector<std::string>{"real@10"}));
    Step(10, 0.1f);
    EXPECT_EQ(trace, (std::vector<std::string>{"real@10", "scaled@20"}));
}

TEST_F(TaskTest, ConditionAndEndOfFrame) {
    bool flag = false;
    auto cond = [&]() -> Task {
        auto raised = [&] { return flag; };
        co_await WaitUntil(raised);
        trace.push_back("cond");
        co_await WaitForEndOfFrame();
        trace.push_back("eof");
    };
    host->StartCoroutine(cond());
    Step(3);
    EXPECT_TRUE(trace.empty());
    flag = true;
    Step();
    // The condition is checked again in later frames, and the end of the frame comes after that
    // check, so both entries appear within one Step.
    EXPECT_EQ(trace, (std::vector<std::string>{"cond", "eof"}));
}

TEST_F(TaskTest, DeactivationStopsTasksButDisablingTheBehaviourDoesNot) {
    auto loop = [this]() -> Task {
        for (;;) {
            co_await NextFrame();
            trace.push_back("tick");
        }
    };
    host->StartCoroutine(loop());
    // Disabling the behaviour leaves the task running, hence one tick.
    host->SetEnabled(false);
    Step();
    EXPECT_EQ(trace.size(), 1u);
    host->gameObject()->SetActive(false);
    // Activating the object again does not bring the stopped task back: three more frames add no
    // tick.
    host->gameObject()->SetActive(true);
    Step(3);
    EXPECT_EQ(trace.size(), 1u);
}

TEST_F(TaskTest, DestroyFreesNestedFramesWithoutResuming) {
    // Counts destructor runs, which shows that the locals of a suspended coroutine are released.
    struct Guard {
        int* count;
        ~Guard() { ++*count; }
    };
    int destroyed = 0;
    auto inner = [&]() -> Task {
        Guard g{&destroyed};
        for (;;) co_await NextFrame();
    };
    auto outer = [&]() -> Task {
        Guard g{&destroyed};
        co_await inner();
        trace.push_back("never");
    };
    host->StartCoroutine(outer());
    Step();
    Destroy(host->gameObject());
    Step();
    // One guard from the outer frame and one from the inner frame that it was waiting on. Both are
    // destroyed where they stand, so the line after the co_await does not run.
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(trace.empty());
}

TEST_F(TaskTest, TimedCallsSurviveDeactivationAndCanBeCancelled) {
    int fired = 0;
    // The third argument selects real time and the fourth names the owner. Deactivating the owner
    // does not drop the call; destroying it does, as the next test shows.
    world->CallLater(0.5, [&] { ++fired; }, false, host);
    auto cancelled = world->CallLater(0.5, [&] { fired += 10; });
    cancelled->cancelled = true;
    host->gameObject()->SetActive(false);
    Step(40);
    // The cancelled call would have made this 11.
    EXPECT_EQ(fired, 1);
}

TEST_F(TaskTest, ATimedCallWhoseOwnerIsDestroyedNeverRuns) {
    std::vector<std::string> ran;
    auto* early = GameObject::Create("early")->AddComponent<Host>();
    auto* late = GameObject::Create("late")->AddComponent<Host>();
    // Due in one batch: the first destroys the owner of the third.
    world->CallLater(0.25, [&] {
        ran.push_back("first");
        DestroyImmediate(late->gameObject());
    });
    world->CallLater(0.25, [&] { ran.push_back("no owner"); });
    world->CallLater(0.25, [&] { ran.push_back("owned by late"); }, false, late);
    world->CallLater(0.5, [&] { ran.push_back("owned by early"); }, false, early);
    // Takes effect at the end of the first frame, well before the call owned by early falls due in
    // the second.
    Destroy(early->gameObject());
    Step(4, 0.25f);
    // "owned by late" was due in the same batch as "first", so the owner has to be looked at just
    // before each call and not when the batch is collected.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "no owner"}));
}

TEST_F(TaskTest, WaitsAndTimedCallsAreDueInTheFrameThatReachesThemExactly) {
    // Binary fractions: the accumulated times equal the durations exactly.
    host->StartCoroutine(HalfSecondWait("scaled", false));
    host->StartCoroutine(HalfSecondWait("real", true));
    world->CallLater(0.75, [&] { trace.push_back("call@" + std::to_string(Time::frameCount())); });
    world->CallLater(0.75, [&] { trace.push_back("realcall@" + std::to_string(Time::frameCount())); }, true);
    Step(3, 0.25f);
    // A wait is over when the elapsed time equals its length, not one frame later: 2 * 0.25 = 0.5
    // and 3 * 0.25 = 0.75.
    EXPECT_EQ(trace, (std::vector<std::string>{"scaled@2", "real@2", "call@3", "realcall@3"}));
}

TEST_F(TaskTest, AtTimeScaleZeroRealTimeCallsAndWaitsGoOnAndScaledOnesWait) {
    Time::SetTimeScale(0);
    host->StartCoroutine(HalfSecondWait("scaled wait", false));
    host->StartCoroutine(HalfSecondWait("real wait", true));
    world->CallLater(0.5, [&] { trace.push_back("scaled call@" + std::to_string(Time::frameCount())); });
    world->CallLater(0.5, [&] { trace.push_back("real call@" + std::to_string(Time::frameCount())); }, true);
    Step(8, 0.25f);
    // Within a frame timed calls run before waiting tasks resume, so the call comes first although
    // the wait was started earlier.
    EXPECT_EQ(trace, (std::vector<std::string>{"real call@2", "real wait@2"}));
    Time::SetTimeScale(1);
    Step(2, 0.25f);
    // The eight frames at scale zero added nothing to the scaled ones, which need their full 0.5 s
    // from here: frames 9 and 10.
    EXPECT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace[2], "scaled call@10");
    EXPECT_EQ(trace[3], "scaled wait@10");
}

TEST_F(TaskTest, AsyncOperationsCompleteInTheTaskPhase) {
    auto op = std::make_shared<AsyncOperation>();
    bool ready = false;
    // The world asks this function whether the operation has finished; nobody marks op as done by
    // hand.
    world->Track(op, [&] { return ready; });
    auto wait = [&]() -> Task {
        co_await WaitFor(op);
        trace.push_back("done@" + std::to_string(Time::frameCount()));
    };
    host->StartCoroutine(wait());
    Step(2);
    ready = true;
    Step();
    // The operation completes and its waiter resumes in one frame, the first after ready was set.
    EXPECT_EQ(trace, (std::vector<std::string>{"done@3"}));
}

TEST_F(TaskTest, PostedWorkRunsOnTheNextFrame) {
    int ran = 0;
    std::thread t([&] { world->Post([&] { ++ran; }); });
    t.join();
    // Post merely queues the work: it has returned by the time of the join, and nothing has run
    // yet on either thread.
    EXPECT_EQ(ran, 0);
    Step();
    EXPECT_EQ(ran, 1);
}

}  // namespace
