/*
 * Drives GameManager frame by frame and checks how it turns frame time into fixed steps for its
 * modules. Each frame feeds an unscaled and a scaled clock, and the steps taken from them reach
 * the registered modules in a set order. Other tests cover pause and resume, the Lua start and the
 * reset coroutine, with ClientHooks callbacks recording what the manager asks for. The last two
 * tests call the timeline and timer modules directly with chosen step numbers.
 */
#include <gtest/gtest.h>

#include "core/client_hooks.h"
#include "core/game_manager.h"
#include "core/script_timer.h"
#include "core/timeline_module.h"
#include "tests/support/child_process.h"
#include "tests/support/world_fixture.h"

using ClientFramework::GameManager;
using ClientFramework::GameModule;

namespace {

// Turns each callback into a short word, so one list shows both order and step number: "u2" is
// unscaled step 2 and "s2" is scaled step 2.
struct StepRecorder : GameModule {
    std::vector<std::string> calls;
    void OnStart() override { calls.push_back("start"); }
    void OnUnscaledFixedUpdate(uint64_t s) override { calls.push_back("u" + std::to_string(s)); }
    void OnScaledFixedUpdate(uint64_t s) override { calls.push_back("s" + std::to_string(s)); }
    void OnUpdate() override { calls.push_back("update"); }
};

class GameManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        recorder = std::make_shared<StepRecorder>();
        // The maker list is class-level and supplies the manager's modules, so it is filled before
        // the component is created. Recorder goes first, which ReplacingAModuleKeepsItsPlace
        // relies on. Its maker returns the fixture's own object, so the test reads the very
        // instance the manager runs.
        auto& makers = GameManager::ModuleMakers();
        makers.clear();
        makers.emplace_back("Recorder", [this] { return recorder; });
        makers.emplace_back("ScalableScriptTimer", [] { return std::make_shared<ScalableScriptTimer>(); });
        makers.emplace_back("NormalScriptTimer", [] { return std::make_shared<NormalScriptTimer>(); });
        gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
        Step();  // Start: modules get OnStart
        // The start frame already took step 1 on both clocks. Its calls are dropped, but the step
        // numbers go on from there.
        recorder->calls.clear();
    }
    // The hooks and makers hold lambdas that refer to test locals or to this fixture. They are
    // cleared before the world goes down, so nothing later can call into objects that are gone.
    void TearDown() override {
        ClientHooks::Get() = ClientHooks{};
        GameManager::ModuleMakers().clear();
        ScriptTimer::RegisterOnTimeCallback(nullptr);
        WorldFixture::TearDown();
    }
    std::shared_ptr<StepRecorder> recorder;
    GameManager* gm = nullptr;
};

// These values are static and would otherwise carry over. Each one is moved off its default first,
// so the checks after NextWorld prove a reset.
TEST_F(GameManagerTest, ClassLevelValuesStartAgainWithTheNextWorld) {
    GameManager::ExecuteFrameTime = 0.02f;
    GameManager::LoicFrameTime = 0.1f;
    gm->SetTimeScale(2);
    GameManager::initialize = GameManager::isAppPaused = GameManager::IsPrivacyOk = true;
    TimelineModule::PrevFrame = 40;
    NextWorld();
    EXPECT_EQ(GameManager::ExecuteFrameTime, 0.016666668f);
    EXPECT_EQ(GameManager::LoicFrameTime, 0.05f);
    EXPECT_EQ(GameManager::m_fTimeScale, 1.0f);
    EXPECT_FALSE(GameManager::initialize || GameManager::isAppPaused || GameManager::IsPrivacyOk);
    EXPECT_EQ(TimelineModule::PrevFrame, 0u);
}

// Pins step counts that depend on float rounding. Six steps of 0.016666668 add up to slightly more
// than 0.1, yet six are expected: with every subtraction rounded to float, the remainder after
// five is just above one step. For 0.05 the rounding goes the other way and the third step is not
// reached.
TEST_F(GameManagerTest, StepArithmeticInFloat32) {
    struct Case {
        float dt;
        float scale;
        uint64_t unscaled, scaled;
    } cases[] = {
        {0.016666668f, 1, 1, 1},
        {0.1f, 1, 6, 6},
        {0.05f, 1, 2, 2},  // two subtractions leave just under one step
        {0.1f, 0, 6, 0},
        {0.1f, 2, 6, 12},
    };
    for (const auto& c : cases) {
        // Counters and leftover time are zeroed, so no case inherits a fraction of a step from the
        // one before.
        gm->CurUnscaledFrame = gm->CurScaledFrame = 0;
        gm->UnscaledElsp = gm->ScaledElsp = 0;
        world->time().timeScale = c.scale;
        world->time().maximumDeltaTime = 1.0f;
        float scaledBefore = gm->ScaledElsp;
        Step(1, c.dt);
        EXPECT_EQ(gm->CurUnscaledFrame, c.unscaled) << c.dt << " x" << c.scale;
        EXPECT_EQ(gm->CurScaledFrame, c.scaled) << c.dt << " x" << c.scale;
        // With the scale at 0 the leftover must not move either, or time would build up while the
        // game stands still.
        if (c.scale == 0) {
            EXPECT_EQ(gm->ScaledElsp, scaledBefore);
        }
    }
}

TEST_F(GameManagerTest, OneVeryLongFrameTakesABoundedNumberOfSteps) {
    // Frames of an hour, of 10^6 s (where a float accumulator stops shrinking by one step) and
    // a step length set to 0: each frame ends after a bounded number of steps on both clocks,
    // and the next ordinary frame steps as usual. A frame within the bound is made up in full.
    struct Case {
        float dt;
        float stepLength;
        // An hour would owe about 216,000 steps, so 600 is the cap, equal to 10 s of play. Two
        // seconds owe about 120 steps, and rounding may leave the last one for the next frame,
        // hence 119 or 120.
        uint64_t minSteps, maxSteps;
    } cases[] = {
        {3600.0f, 0.016666668f, 600, 600},
        {1.0e6f, 0.016666668f, 600, 600},
        {0.1f, 0.0f, 600, 600},
        {2.0f, 0.016666668f, 119, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dt) + " s, step " + std::to_string(c.stepLength));
        auto run = [&] {
            world->time().maximumDeltaTime = 1.0e7f;  // the scaled clock sees the whole frame too
            GameManager::ExecuteFrameTime = c.stepLength;
            // Steps are counted as differences, because the set-up frame has already moved both
            // counters.
            uint64_t unscaled = gm->CurUnscaledFrame, scaled = gm->CurScaledFrame;
            Step(1, c.dt);
            EXPECT_GE(gm->CurUnscaledFrame - unscaled, c.minSteps);
            EXPECT_LE(gm->CurUnscaledFrame - unscaled, c.maxSteps);
            EXPECT_GE(gm->CurScaledFrame - scaled, c.minSteps);
            EXPECT_LE(gm->CurScaledFrame - scaled, c.maxSteps);
            GameManager::ExecuteFrameTime = 0.016666668f;
            unscaled = gm->CurUnscaledFrame;
            Step(1, 0.016666668f);
            // One step is due and leftover time may add another. More would mean that the time cut
            // off by the cap had been carried into this frame.
            EXPECT_LE(gm->CurUnscaledFrame - unscaled, 2u);
        };
        EXPECT_IN_CHILD(run(), 20);
    }
}

// 0.034 s holds two steps. Both unscaled steps run before the first scaled one, not in pairs, and
// OnUpdate closes the frame.
TEST_F(GameManagerTest, UnscaledStepsComeBeforeScaledThenUpdate) {
    Step(1, 0.034f);
    // The set-up frame took step 1 already.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"u2", "u3", "s2", "s3", "update"}));
}

// The order of the module list decides the order of calls, so a replacement must take over the old
// entry and not go to the end. An unknown name gives null and an error naming it.
TEST_F(GameManagerTest, ReplacingAModuleKeepsItsPlace) {
    auto replacement = std::make_shared<StepRecorder>();
    gm->RegisterGameModule("Recorder", replacement);
    EXPECT_EQ(gm->GameModuleList().front().first, "Recorder");
    EXPECT_EQ(gm->GetGameModule("Recorder"), replacement.get());
    EXPECT_EQ(gm->GetGameModule("Nope"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Nope"));
}

TEST_F(GameManagerTest, ResumeAfterTenMinutesOutsideTheLauncherReturnsToTheUpdateCheck) {
    int jumps = 0;
    ClientHooks::Get().jumpToCheckUpdate = [&] { ++jumps; };
    // The limit is inclusive: 599 s does nothing and 600 s jumps, so one jump is expected from the
    // two rounds.
    for (int seconds : {599, 600}) {
        gm->OnApplicationPause(true);
        clock.Advance(int64_t(seconds) * 1000);
        gm->OnApplicationPause(false);
    }
    EXPECT_EQ(jumps, 1);
    EXPECT_TRUE(log.Contains("==========> delta 600, scene.name Untitled"));
    engine::SceneManager::Register("Scenes_Launcher", nullptr);
    // In the launcher scene even 700 s away causes no jump, so the count stays at 1.
    engine::SceneManager::LoadScene("Scenes_Launcher");
    gm->OnApplicationPause(true);
    clock.Advance(700000);
    gm->OnApplicationPause(false);
    EXPECT_EQ(jumps, 1);
    engine::SceneManager::ClearRegistry();
}

// Without a pause time to measure from, the creation time is used. The first resume sees no time
// passed, and the second sees 600 s.
TEST_F(GameManagerTest, AResumeWithoutAPauseCountsFromTheCreation) {
    int jumps = 0;
    ClientHooks::Get().jumpToCheckUpdate = [&] { ++jumps; };
    gm->OnApplicationPause(false);
    EXPECT_EQ(jumps, 0);
    clock.Advance(600000);
    gm->OnApplicationPause(false);
    EXPECT_EQ(jumps, 1);
}

TEST_F(GameManagerTest, APauseOverFramesLastsTheirExactTime) {
    // 35,400 frames of 1/60 s are 590 s: no return to the update check (a clock rounding each
    // frame to whole milliseconds would make them 601.8 s).
    int jumps = 0;
    ClientHooks::Get().jumpToCheckUpdate = [&] { ++jumps; };
    gm->OnApplicationPause(true);
    Step(35400);
    gm->OnApplicationPause(false);
    EXPECT_EQ(jumps, 0);
    EXPECT_TRUE(log.Contains("==========> delta 590, scene.name Untitled"));
}

// The switch stays pending during a frame that runs while paused. After the resume, the next frame
// clears it and logs out once.
TEST_F(GameManagerTest, SdkSwitchIsHandledOnTheFirstFrameAfterResume) {
    bool switched = true;
    int logouts = 0;
    ClientHooks::Get().sdkSwitchAcc = [&] { return switched; };
    ClientHooks::Get().sdkClearSwitchAcc = [&] { switched = false; };
    ClientHooks::Get().isInGame = [] { return true; };
    ClientHooks::Get().logout = [&] { ++logouts; };
    gm->OnApplicationPause(true);
    Step();
    EXPECT_TRUE(switched);
    gm->OnApplicationPause(false);
    Step();
    EXPECT_FALSE(switched);
    EXPECT_EQ(logouts, 1);
}

// The first call fails in PreLoad. The exception must not leave OnInitialize, and the flag stays
// false. The second call therefore starts over from Main and completes, and the third finds the
// flag set and adds nothing.
TEST_F(GameManagerTest, LuaStartRunsOnceAndStaysArmedAfterAScriptError) {
    std::vector<std::string> ran;
    bool failPreLoad = true;
    auto& h = ClientHooks::Get();
    h.luaInitStart = [&] { ran.push_back("Main"); };
    h.luaDoFile = [&](const std::string& f) {
        if (f == "PreLoad" && failPreLoad) throw std::runtime_error("PreLoad.lua:1: boom");
        ran.push_back(f);
    };
    h.callMethod = [&](const std::string& t, const std::string& fn) { ran.push_back(t + "." + fn); };
    gm->OnInitialize();
    EXPECT_FALSE(GameManager::initialize);
    failPreLoad = false;
    ran.clear();
    gm->OnInitialize();
    gm->OnInitialize();
    EXPECT_EQ(ran, (std::vector<std::string>{"Main", "PreLoad", "Base/Game_C", "Game.OnInitOK", "Base/EventManager"}));
    EXPECT_TRUE(GameManager::initialize);
}

TEST_F(GameManagerTest, ResetWaitsForLoadsThenTakesFourFramesAndKeepsClocks) {
    std::vector<std::string> stages;
    bool loading = true;
    auto& h = ClientHooks::Get();
    h.isLoadingAB = [&] { return loading; };
    // Every stage is recorded with the frame it ran in, so the list checks the spacing as well as
    // the order.
    h.callMethod = [&](const std::string& t, const std::string& fn) { stages.push_back(t + "." + fn + "@" + std::to_string(engine::Time::frameCount())); };
    h.clearPanels = [&] { stages.push_back("panels@" + std::to_string(engine::Time::frameCount())); };
    h.luaAlive = [] { return true; };
    h.luaClose = [&] { stages.push_back("close@" + std::to_string(engine::Time::frameCount())); };
    h.forgetLauncherLanguage = [&] { stages.push_back("end@" + std::to_string(engine::Time::frameCount())); };
    GameManager::initialize = true;
    auto* timer = gm->GetGameModule<NormalScriptTimer>("NormalScriptTimer");
    // A point far ahead that cannot fire during the test, so a count of 0 afterwards comes from
    // the reset.
    timer->Register(1000);
    Step(30);
    int32_t frameBefore = gm->GetLogicFrame();

    struct Runner : engine::Behaviour {};
    auto* runner = engine::GameObject::Create("runner")->AddComponent<Runner>();
    bool done = false;
    // The lambda is a coroutine that reads its captures from the closure object, so it has to stay
    // a named local until the coroutine has ended.
    auto nested = [&]() -> engine::Task {
        co_await gm->Reset();
        done = true;
    };
    unsigned start = engine::Time::frameCount();
    runner->StartCoroutine(nested());
    // Two frames pass with a load pending and nothing may happen. The next frame is start + 3,
    // where the first stage runs. Closing follows two frames later and the end one after that,
    // four frames in all.
    Step(2);
    EXPECT_TRUE(stages.empty());
    loading = false;
    Step(4);
    unsigned f = start + 3;  // the first frame with no load pending
    EXPECT_EQ(stages, (std::vector<std::string>{"Game.Clear@" + std::to_string(f), "panels@" + std::to_string(f),
                                                "close@" + std::to_string(f + 2), "end@" + std::to_string(f + 3)}));
    EXPECT_TRUE(done);
    EXPECT_FALSE(GameManager::initialize);
    EXPECT_EQ(timer->Count(), 0u);
    Step(3);
    // A logic frame is three steps, so the 2 + 4 + 3 frames since frameBefore was read make three
    // logic frames.
    EXPECT_EQ(gm->GetLogicFrame(), frameBefore + 3);  // nine more steps: the clock went on through the reset
}

// An action is identified by its shared pointer and may be registered more than once. Removing
// itself during a run must not make the next action be skipped, and one added during a run waits
// for the next run.
TEST(TimelineModuleTest, DeferredRemovalAndRegistrationDuringARun) {
    TimelineModule t;
    std::vector<std::string> ran;
    TimelineModule::Action self, added, twice;
    twice = std::make_shared<std::function<void()>>([&] { ran.push_back("twice"); });
    added = std::make_shared<std::function<void()>>([&] { ran.push_back("added"); });
    self = std::make_shared<std::function<void()>>([&] {
        ran.push_back("self");
        t.UnRegisterUpdate(self);
        t.RegisterUpdate(added);
    });
    t.RegisterUpdate(self);
    t.RegisterUpdate(twice);
    t.RegisterUpdate(twice);
    t.OnScaledFixedUpdate(1);  // not yet: runs every second step
    EXPECT_TRUE(ran.empty());
    t.OnScaledFixedUpdate(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"self", "twice", "twice"}));
    ran.clear();
    // Takes away one of the two registrations, so "twice" appears once in the next run.
    t.UnRegisterUpdate(twice);
    t.OnScaledFixedUpdate(3);
    t.OnScaledFixedUpdate(4);
    EXPECT_EQ(ran, (std::vector<std::string>{"twice", "added"}));
    // After a stall it catches up one run per step.
    ran.clear();
    t.OnScaledFixedUpdate(10);
    t.OnScaledFixedUpdate(11);
    t.OnScaledFixedUpdate(12);
    // Three steps with one run of two actions each give 6. Making up the backlog at step 10 would
    // give 8, and dropping it would give 4.
    EXPECT_EQ(ran.size(), 6u);
}

// Points are logic frames, and three steps make one: step 24 ends frame 8, step 27 ends frame 9.
// Points already past, such as 7 and 5, fire in the next pass, in slot order and not by value.
// Point 10 is registered three times, once from inside the callback, and still fires once.
TEST(ScriptTimerTest, DuePointsFireOnceInSlotOrder) {
    NormalScriptTimer timer;
    std::vector<uint64_t> fired;
    ScriptTimer::RegisterOnTimeCallback([&](uint64_t p, bool scalable) {
        EXPECT_FALSE(scalable);
        fired.push_back(p);
        if (p == 9) timer.Register(10);  // next frame, not this pass
    });
    timer.Register(10);
    timer.Register(10);
    for (uint64_t step = 1; step <= 24; ++step) timer.OnUnscaledFixedUpdate(step);  // logic frame 8
    fired.clear();
    timer.Register(7);
    timer.Register(5);
    timer.Register(9);
    for (uint64_t step = 25; step <= 27; ++step) timer.OnUnscaledFixedUpdate(step);  // logic frame 9
    EXPECT_EQ(fired, (std::vector<uint64_t>{7, 5, 9}));
    fired.clear();
    for (uint64_t step = 28; step <= 30; ++step) timer.OnUnscaledFixedUpdate(step);  // logic frame 10
    EXPECT_EQ(fired, (std::vector<uint64_t>{10}));
    EXPECT_EQ(timer.GetLogicFrame(), 10);
    // The callback is class-level and refers to the local timer and list, so it must go before
    // they do.
    ScriptTimer::RegisterOnTimeCallback(nullptr);
}

}  // namespace
