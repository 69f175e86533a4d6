// Beats fired by the looper component, and the scripts' stepwise helpers driven each frame.
#include <gtest/gtest.h>

#include "engine/lua/beat.h"
#include "engine/lua/binding.h"
#include "tests/engine/lua/lua_test_support.h"

namespace lua = engine::lua;
using testing_support::LuaFixture;

namespace {

// Drives a looper component frame by frame and checks its effects through Lua globals. The fixture
// starts the state, puts the looper on a host object and hands it the state; from then on Step
// advances the frames, registered handlers run, and Number, Bool or Text read back what they left.
// The coroutine tests add a Runner to the same host and register it, because the stepwise helpers
// pause and end with that component.
class Runner : public engine::Behaviour {};

class BeatTest : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        state->Start();
        host = engine::GameObject::Create("host");
        looper = host->AddComponent<lua::LuaLooper>();
        // The looper gets a plain pointer while the fixture's unique_ptr stays the owner, so a
        // test can close the state under a looper that is still running.
        looper->SetState(state.get());
    }
    engine::GameObject* host = nullptr;
    lua::LuaLooper* looper = nullptr;
};

}  // namespace

TEST_F(BeatTest, HandlersRunEachFrameAndCanBeRemoved) {
    Run(R"(
        counter = { frames = 0, late = 0, fixed = 0, dt = 0 }
        function counter:Tick(dt, unscaled) self.frames = self.frames + 1; self.dt = dt end
        function OnLate() counter.late = counter.late + 1 end
        function OnFixed(dt) counter.fixed = counter.fixed + 1; counter.fixedDt = dt end
        UpdateBeat:Add(counter.Tick, counter)
        LateUpdateBeat:Add(OnLate)
        FixedUpdateBeat:Add(OnFixed)
        -- a handler that removes itself while the event fires, and one that fails
        function Once() onceCalls = (onceCalls or 0) + 1; UpdateBeat:Remove(Once) end
        UpdateBeat:Add(Once)
        UpdateBeat:Add(function() error("handler failed") end)
        UpdateBeat:Add(function() afterFailure = (afterFailure or 0) + 1 end)
    )");
    Step(5, 0.021f);
    Run("frames, late, fixed, dt, fixedDt = counter.frames, counter.late, counter.fixed, counter.dt, counter.fixedDt");
    EXPECT_EQ(Number("frames"), 5);
    EXPECT_EQ(Number("late"), 5);
    EXPECT_EQ(Number("fixed"), 4);  // five 0.02 s steps; the first runs before the looper started
    EXPECT_NEAR(Number("dt"), 0.021, 1e-6);
    EXPECT_NEAR(Number("fixedDt"), 0.02, 1e-6);  // the fixed step, not the frame time
    // Once removes itself during the first frame's firing. If that made the loop skip the next
    // handler, the failing one would be logged 4 times instead of 5.
    EXPECT_EQ(Number("onceCalls"), 1);
    EXPECT_EQ(Number("afterFailure"), 5);
    EXPECT_EQ(log.Count("handler failed"), 5u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UpdateBeat: "));

    Run("UpdateBeat:Remove(counter.Tick, counter)");
    Step(2);
    Run("frames = counter.frames");
    EXPECT_EQ(Number("frames"), 5);
}

TEST_F(BeatTest, NothingFiresAfterTheStateCloses) {
    Run("UpdateBeat:Add(function() n = (n or 0) + 1 end)");
    Step(1);
    // Close ends the Lua side but leaves the LuaState object in place, so the looper's pointer
    // still has something to point at.
    state->Close();
    log.Clear();
    Step(3);
    EXPECT_TRUE(log.Lines().empty());
    engine::Destroy(host);
    Step(1);
}

TEST_F(BeatTest, StepwiseHelpersWaitForSecondsAndFrames) {
    Runner* runner = host->AddComponent<Runner>();
    lua::RegisterCoroutines(*state, runner);
    Run(R"(
        trace = {}
        coroutine.start(function(tag)
            trace[#trace + 1] = tag .. ":start"
            coroutine.step()
            trace[#trace + 1] = "stepped"
            coroutine.wait(0.09)
            trace[#trace + 1] = "waited"
            error("inside")
        end, "a")
        stopped = coroutine.start(function() coroutine.step(2); trace[#trace + 1] = "never" end)
        coroutine.stop(stopped)
        ok, err = pcall(coroutine.wait, 1)
        function Joined() return table.concat(trace, ",") end
    )");
    // The main chunk is not a coroutine started by the helpers, so wait has to raise an error
    // there instead of yielding.
    EXPECT_FALSE(Bool("ok"));
    EXPECT_NE(Text("err").find("inside coroutine.start"), std::string::npos);
    auto joined = [&] {
        Run("joined = Joined()");
        return Text("joined");
    };
    // start runs the body at once up to its first step, before any frame has passed; "a" reaches
    // it as the tag argument.
    EXPECT_EQ(joined(), "a:start");
    Step(1, 0.02f);
    EXPECT_EQ(joined(), "a:start,stepped");
    Step(4, 0.02f);  // 0.10 s: the wait began at 0.02 s
    EXPECT_EQ(joined(), "a:start,stepped");
    // The wait is due at 0.02 + 0.09 = 0.11 s, between two frames, so it ends on the first frame
    // past that.
    Step(1, 0.02f);  // 0.12 s
    EXPECT_EQ(joined(), "a:start,stepped,waited");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "inside"));
    // Nine frames have now passed. The stopped coroutine, due after two, has added no "never", and
    // the failed one is not resumed.
    Step(3);
    EXPECT_EQ(joined(), "a:start,stepped,waited");
}

TEST_F(BeatTest, StepwiseHelpersPauseWhileTheRunnerIsInactiveAndEndWithIt) {
    Runner* runner = host->AddComponent<Runner>();
    lua::RegisterCoroutines(*state, runner);
    Run("steps = 0; coroutine.start(function() while true do coroutine.step(); steps = steps + 1 end end)");
    // The cases run in order on one coroutine and the counts add up: 2 after reactivation becomes
    // 4, so the loop was paused and not ended.
    struct Case {
        const char* what;
        std::function<void()> change;
        int steps;
    } cases[] = {
        {"running", [] {}, 2},
        {"deactivated", [&] { host->SetActive(false); }, 2},
        {"reactivated", [&] { host->SetActive(true); }, 4},
        {"runner disabled only", [&] { runner->SetEnabled(false); }, 6},
        {"runner destroyed", [&] { engine::DestroyImmediate(runner); }, 6},
    };
    for (const auto& c : cases) {
        c.change();
        Step(2);
        EXPECT_EQ(Number("steps"), c.steps) << c.what;
    }
}
