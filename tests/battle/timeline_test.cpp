/*
 * Plays timelines by name through VeltBattleEngine and steps the battle module by hand with
 * Action, then compares the journal written by the recording commands with the expected lines. A
 * template is registered first under its name, Play starts an instance for the fixture's owner,
 * and each Action moves a running timeline on by one frame. A journal line such as "c0 stop 30"
 * gives the command, what happened to it and the frame. Several tests also check that an ended
 * timeline is back in its pool and no longer registered with the module.
 */
#include <gtest/gtest.h>

#include "battle/velt_actor_ctrl.h"
#include "tests/battle/battle_fixture.h"

namespace {

using battle_test::BattleFixture;
using battle_test::FailingCommand;
using battle_test::RecordingCommand;
using engine::GameObject;
using Journal = std::vector<std::string>;

class TimelineTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        owner = GameObject::Create("Owner");
        owner->AddComponent<VeltActorCtrl>();
    }
    VeltCmtTimeLineCtrl* Play(const std::string& name, PlayTimeLineMode mode = PlayTimeLineMode::DEFAULT_MODE, bool fromLoopStart = false,
                              CameraAnimMode camera = CameraAnimMode::PLAY) {
        return VeltBattleEngine::PlayTimeLine(name, owner, nullptr, mode, fromLoopStart, camera);
    }
    // Actions until the timeline stops (at most n).
    int RunToEnd(VeltCmtTimeLineCtrl* t, int n = 200) {
        // The cap keeps a timeline that loops or never ends from hanging the test. A result equal
        // to n can therefore mean that the play is still running.
        int actions = 0;
        while (t->IsPlaying() && actions < n) {
            Action();
            ++actions;
        }
        return actions;
    }
    GameObject* owner = nullptr;
};

TEST_F(TimelineTest, FrameNumbersRoundHalvesToEven) {
    struct Case {
        float seconds;
        // At 30 frames a second the first three cases fall on halves: 1.5 gives 2, 4.5 gives 4 and
        // 7.5 gives 8. The 4.5 case tells the rules apart, since rounding halves up would give 5.
        int frame;
    } cases[] = {{0.05f, 2}, {0.15f, 4}, {0.25f, 8}, {1.0f, 30}, {0.5f, 15}};
    GameObject* go = GameObject::Create("cmd");
    auto* command = go->AddComponent<RecordingCommand>();
    for (const Case& c : cases) {
        command->Start = c.seconds;
        EXPECT_EQ(command->StartFrame(), c.frame) << c.seconds;
    }
}

TEST_F(TimelineTest, ACommandStartsInInitializeAndStopsAtTheEndBeforeTheTimeline) {
    TimelineTemplate("T", 30, {{0, 1}});
    VeltCmtTimeLineCtrl* t = Play("T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(journal, Journal{"c0 play 0"});
    // Frame 0 was processed inside Play, so the counter already stands at 1 and the 30 actions
    // below cover frames 1 to 30.
    EXPECT_EQ(t->GetCurrentFrame(), 1);
    int completed = 0;
    // The callback goes on after Play returns, so it misses whatever happens during the start. It
    // journals its own frame to show that the command's stop comes before the completion.
    t->CompleteCallFunc = [&] {
        ++completed;
        journal.push_back("complete " + std::to_string(t->GetCurrentFrame()));
    };
    EXPECT_EQ(RunToEnd(t), 30);
    EXPECT_EQ(journal, (Journal{"c0 play 0", "c0 stop 30", "complete 30"}));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t->gameObject()->activeSelf());  // back in its pool
    EXPECT_EQ(Timelines().Count(), 0u);
    Action(3);
    EXPECT_EQ(completed, 1);
    // An ended timeline must leave the stop and pause events too, or a later StopAllTimeLine or
    // Pause would still reach the pooled instance.
    EXPECT_EQ(VeltBattleEngine::OnStop.Count(), 0u);
    EXPECT_EQ(VeltBattleEngine::OnPause.Count(), 0u);
}

TEST_F(TimelineTest, DungeonModeStartsNothingUntilTheModuleActs) {
    TimelineTemplate("T", 30, {{0, 1}});
    VeltCmtTimeLineCtrl* t = Play("T", PlayTimeLineMode::DUNGEON_MODE);
    EXPECT_TRUE(journal.empty());
    // In this mode frame 0 is left to the first Action, so the counter is still 0 after Play,
    // where the default mode shows 1.
    EXPECT_EQ(t->GetCurrentFrame(), 0);
    Action();
    EXPECT_EQ(journal, Journal{"c0 play 0"});
}

TEST_F(TimelineTest, AnEmptyIntervalNeverPlaysButIsStoppedOnItsEndFrame) {
    // Start and end both fall on frame 15, so there is no frame on which the command could play,
    // yet its stop is still delivered.
    TimelineTemplate("T", 30, {{0.5f, 0.5f}});
    VeltCmtTimeLineCtrl* t = Play("T");
    RunToEnd(t);
    EXPECT_EQ(journal, Journal{"c0 stop 15"});
}

TEST_F(TimelineTest, LoopRangeRepeatsUntilStopLoop) {
    TimelineTemplate("T", 30, {{12 / 30.0f, 15 / 30.0f}}, [](VeltCmtTimeLineCtrl& t) {
        t.IsLoop = true;
        t.LoopStart = 10;
        t.LoopEnd = 20;
    });
    VeltCmtTimeLineCtrl* t = Play("T");
    std::vector<int> processed{0};  // frame 0 ran inside Initialize
    for (int i = 0; i < 40; ++i) {
        // The counter is read before the Action because it names the frame that this Action will
        // process.
        processed.push_back(t->GetCurrentFrame());
        Action();
    }
    // 0..20, then 10..20 again and again.
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(processed[size_t(i)], i);
    // One lap from 10 to 20 is 11 frames. Entry 21 is frame 10, entry 31 is frame 20 and entry 32
    // is frame 10 again.
    for (int i = 21; i <= 40; ++i) EXPECT_EQ(processed[size_t(i)], 10 + (i - 21) % 11) << i;
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "c0 play 12"), 3);  // processed at 12, 23 and 34
    EXPECT_TRUE(t->IsPlaying());
    // The last processed frame was 18, so the counter is at 19 here. One lap of 11 actions is
    // enough to reach 20 from anywhere in the loop.
    for (int i = 0; i < 11 && t->GetCurrentFrame() != 20; ++i) Action();
    ASSERT_EQ(t->GetCurrentFrame(), 20);
    // The loop is stopped while its last frame is still to be processed, so the next Action goes
    // on to 21 and not back to 10.
    t->StopLoop();
    EXPECT_TRUE(t->IsStopLoop());
    Action();
    EXPECT_EQ(t->GetCurrentFrame(), 21);
    EXPECT_EQ(RunToEnd(t), 10);  // frames 21..30
}

TEST_F(TimelineTest, PlayFromLoopStartHidesWhatTheFirstStepStarted) {
    TimelineTemplate("T", 30, {{0, 1}});
    Play("T", PlayTimeLineMode::DEFAULT_MODE, true);
    // The command is started on frame 0 as usual and hidden once the counter has reached 1, so the
    // first step is still carried out in full.
    EXPECT_EQ(journal, (Journal{"c0 play 0", "c0 hide 1"}));
}

TEST_F(TimelineTest, RandomCameraModeRunsOnADrawOf20AndSkipsOn21) {
    TimelineTemplate("T", 30, {});
    for (auto [draw, mode] : {std::pair{20, CameraAnimMode::RANDOM}, std::pair{21, CameraAnimMode::SKIP}}) {
        // Replacing the draw makes the random mode predictable: 20 is the last value that keeps
        // the camera running. The init-capture copies the draw, since C++17 does not allow a
        // structured binding to be captured directly.
        VeltCmtTimeLineCtrl::CameraDraw = [d = draw] { return d; };
        VeltCmtTimeLineCtrl* t = Play("T", PlayTimeLineMode::DUNGEON_MODE, false, CameraAnimMode::RANDOM);
        EXPECT_EQ(t->CameraMode(), mode) << draw;
        t->Stop();
    }
}

TEST_F(TimelineTest, ThePauseReachesStartedCommandsOfPausableTimelinesOnly) {
    // The second command starts at 1 s, which is frame 30. It has not started when the pause
    // comes, so it must not appear in the journal.
    TimelineTemplate("A", 60, {{0, 2}, {1, 2}});
    TimelineTemplate("B", 60, {{0, 2}}, [](VeltCmtTimeLineCtrl& t) { t.IsCanPause = false; });
    VeltCmtTimeLineCtrl* a = Play("A");
    VeltCmtTimeLineCtrl* b = Play("B");
    journal.clear();
    VeltBattleEngine::Pause(true);
    // A repeated pause is passed on again and not filtered out, so commands must cope with being
    // paused twice.
    VeltBattleEngine::Pause(true);
    EXPECT_EQ(journal, (Journal{"c0 pause 1", "c0 pause 1"}));  // A's started command, twice
    Action(5);
    EXPECT_EQ(a->GetCurrentFrame(), 1);
    EXPECT_EQ(b->GetCurrentFrame(), 6);
    // Pauses are not counted: one release undoes both calls above, and A moves on from frame 1 to
    // 2.
    VeltBattleEngine::Pause(false);
    Action();
    EXPECT_EQ(a->GetCurrentFrame(), 2);
}

TEST_F(TimelineTest, StopAllStopsEveryTimelineOnceAndTheModuleDropsThemAfterItsRun) {
    TimelineTemplate("A", 60, {{0, 2}});
    TimelineTemplate("B", 60, {{0, 2}});
    TimelineTemplate("C", 60, {{0, 2}});
    int completed = 0;
    std::vector<VeltCmtTimeLineCtrl*> playing;
    for (const char* name : {"A", "B", "C"}) {
        playing.push_back(Play(name));
        playing.back()->CompleteCallFunc = [&] { ++completed; };
    }
    EXPECT_EQ(Timelines().Count(), 3u);
    VeltBattleEngine::StopAllTimeLine();
    EXPECT_EQ(completed, 3);
    for (auto* t : playing) EXPECT_FALSE(t->IsPlaying());
    EXPECT_EQ(VeltBattleEngine::OnStop.Count(), 0u);
    EXPECT_EQ(Timelines().Count(), 0u);

    // Stopped from inside a module run: unregistered once the run is over.
    VeltCmtTimeLineCtrl* a = Play("A");
    VeltCmtTimeLineCtrl* b = Play("B");
    int bSteps = 0;
    // The spy is registered with the module like a timeline, so its StopAllTimeLine call comes in
    // the middle of a run. The shared pointer is kept because the same one is needed to unregister
    // it.
    auto spy = std::make_shared<std::function<void()>>([&] {
        if (a->IsPlaying()) VeltBattleEngine::StopAllTimeLine();
        ++bSteps;
    });
    Timelines().RegisterUpdate(spy);
    Action();
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(b->IsPlaying());
    EXPECT_EQ(Timelines().Count(), 1u);  // the spy alone
    Timelines().UnRegisterUpdate(spy);
}

TEST_F(TimelineTest, TheSharedFrameRateTurnsSecondsIntoFramesButStepsStayAt30) {
    VeltCmtTimeLineCtrl::FRAME_RATE = 60;
    // At the shared rate of 60 the start of 1 s becomes frame 60, while the length of 90 frames
    // still lasts 90 / 30 = 3 s. The command therefore plays after 60 steps, later than its
    // nominal second.
    TimelineTemplate("T", 90, {{1, 1.5f}});
    VeltCmtTimeLineCtrl* t = Play("T");
    EXPECT_FLOAT_EQ(t->PersistTime(), 3.0f);
    int actions = 0;
    while (journal.empty() && actions < 100) {
        Action();
        ++actions;
    }
    EXPECT_EQ(journal, Journal{"c0 play 60"});
    EXPECT_EQ(actions, 60);  // 2 s of game time
}

TEST_F(TimelineTest, APooledInstanceRunsOnlyItsOwnCallersCompletion) {
    TimelineTemplate("T", 3, {});
    int first = 0;
    VeltCmtTimeLineCtrl* t = Play("T");
    t->CompleteCallFunc = [&] { ++first; };
    RunToEnd(t);
    EXPECT_EQ(first, 1);
    VeltCmtTimeLineCtrl* again = Play("T");  // a walk timeline: its caller sets nothing
    // The pool hands back the same instance, so a callback left over from the first play would be
    // run by the second.
    ASSERT_EQ(again, t);
    RunToEnd(again);
    EXPECT_EQ(first, 1);

    // A completion that plays the same instance again keeps the new play's callback.
    int replays = 0;
    t = Play("T");
    std::function<void()> replay = [&] {
        // The new callback is set after the nested Play returns, while the old completion is still
        // running. Clearing the callback after that completion would wipe it and stop the chain
        // early.
        if (++replays < 3) Play("T")->CompleteCallFunc = replay;
    };
    t->CompleteCallFunc = replay;
    RunToEnd(t, 20);
    // RunToEnd watches t alone and may return between two replays, so up to ten more actions are
    // given for the remaining completions.
    for (int i = 0; i < 10 && replays < 3; ++i) Action();
    EXPECT_EQ(replays, 3);
}

TEST_F(TimelineTest, AFrameFailingThreeStepsInARowEndsThePlay) {
    TimelineTemplate("T", 30, {{0, 1}}, [](VeltCmtTimeLineCtrl& t) {
        GameObject* bad = GameObject::Create("bad");
        bad->transform()->SetParent(t.transform(), false);
        auto* failing = bad->AddComponent<FailingCommand>();
        // 0.1 s is frame 3, so frames 0 to 2 pass normally before the failures begin.
        failing->Start = 0.1f;
        t.TimeLines.emplace_back(failing);
    });
    VeltCmtTimeLineCtrl* t = Play("T");
    int completed = 0;
    t->CompleteCallFunc = [&] { ++completed; };
    Action(2);  // frames 1, 2
    EXPECT_EQ(t->GetCurrentFrame(), 3);
    // A failing step does not advance the counter, so the same frame is tried again on the next
    // Action.
    Action(2);  // frame 3 fails twice
    EXPECT_TRUE(t->IsPlaying());
    EXPECT_EQ(t->GetCurrentFrame(), 3);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[VeltCmtTimeLineCtrl]T(Clone) error"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no such slot"));
    Action();
    EXPECT_FALSE(t->IsPlaying());
    // Giving up still counts as an end for the caller, whose completion runs once as it would
    // after a normal play.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(journal.back(), "c0 stop! 3");  // ended at once, forced
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "failed 3 steps in a row"));
}

TEST_F(TimelineTest, AZeroLengthPlayEndsInsideItsStartAndStillGoesBack) {
    TimelineTemplate("T", 0, {{0, 1}});
    VeltCmtTimeLineCtrl* t = Play("T");
    // The instance is returned although its play is already over and it is back in the pool, so a
    // caller has to look at IsPlaying and not just at the pointer.
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->IsPlaying());
    EXPECT_FALSE(t->gameObject()->activeSelf());
    // The end comes before Play returns, so the way back to the pool has to be set up before the
    // first frame is processed.
    EXPECT_FALSE(log.Contains("m_kReleaseFunc == null"));
    EXPECT_EQ(Pools().GetPool("T")->GetActiveCount(), 0);
}

TEST_F(TimelineTest, FailuresOfPlayTimeLine) {
    GameObject* plain = Template("Plain");
    Pools().CreatePool("Plain", plain, 1, false, VeltBattleEngine::GetSkillRoot()->transform());
    EXPECT_EQ(Play("Plain"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[PlayTimeLine]no VeltCmtTimeLineCtrl:Plain"));
    // The instance was taken from the pool before its missing component was noticed, so the
    // failing call has to give it back.
    EXPECT_EQ(Pools().GetPool("Plain")->GetActiveCount(), 0);
    EXPECT_EQ(Play("Missing"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[PlayTimeLine]PlayTimeLine:kPool == null"));

    // Commands find the owner's actor; an owner without one is logged.
    TimelineTemplate("T", 30, {{0, 1}});
    // The message is expected without an Action in between, so the owner's actor is looked up
    // during PlayTimeLine itself, even in a mode that starts no command yet.
    VeltBattleEngine::PlayTimeLine("T", GameObject::Create("Prop"), nullptr, PlayTimeLineMode::DUNGEON_MODE);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[VeltCmtAnimation.Play]no VeltActorCtrl on OwnerActor"));
}

}  // namespace
