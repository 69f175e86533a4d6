#include <gtest/gtest.h>

#include <stdexcept>

#include "core/util.h"
#include "engine/world.h"
#include "tests/world/scheduler_fixture.h"

namespace {

using testing_support::SchedulerFixture;
using Type = ISceneLoadingScreen::Type;
using S = SceneSchedulerNative;

// Town {Scenes_A, Scenes_Shared}, map {Scenes_B, Scenes_Shared}, a preload set {Scenes_P}.
class SchedulerTest : public SchedulerFixture {
protected:
    void SetUp() override {
        SchedulerFixture::SetUp();
        DefineScene("Scenes_A", {"RootA", "UICanvas", "GameManager"}, true);
        DefineScene("Scenes_B", {"RootB"});
        DefineScene("Scenes_Shared", {"Shared"});
        DefineScene("Scenes_P", {"Pre"});
        S::AddScene(1, "Scenes_A");
        S::AddScene(1, "Scenes_Shared");
        S::AddScene(1, "Scenes_A");  // kept once
        S::SetMainScene(1, "Scenes_A");
        S::AddScene(2, "Scenes_B");
        S::AddScene(2, "Scenes_Shared");
        S::SetMainScene(2, "Scenes_B");
        S::AddScene(3, "Scenes_P");
        S::SetMainScene(3, "Scenes_P");
        S::SetPreloadScene(3);
    }
    std::vector<std::string> seen;  // outlives the world's objects: their last hooks may note
};

TEST_F(SchedulerTest, FirstSwitchLoadsTheUnionOneAtATimeHiddenThenShowsTheTarget) {
    EXPECT_FLOAT_EQ(S::GetLoadProgress(), 1.0f);  // nothing to load yet
    bool startSeen = false;
    S::Goto(1, [&] { startSeen = S::IsInLoading(); }, nullptr, nullptr, 0);
    EXPECT_TRUE(S::IsBusy());
    StepUntilIdle();
    // Target first (current set empty), then the preload set, each scene once.
    EXPECT_EQ(buildOrder, (std::vector<std::string>{"Scenes_A", "Scenes_Shared", "Scenes_P"}));
    EXPECT_TRUE(startSeen);
    EXPECT_EQ(loading.made, std::vector<Type>{Type::Scene});
    EXPECT_EQ(loading.started, 1);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Scenes_A");
    EXPECT_TRUE(Visible("RootA"));
    EXPECT_TRUE(Visible("Shared"));
    EXPECT_FALSE(Visible("Pre"));  // loaded and hidden
    EXPECT_NE(S::Find("Pre"), nullptr);
    // The scene's own UI root and host object went when it loaded.
    Step();
    auto roots = engine::SceneManager::GetSceneByName("Scenes_A")->GetRootGameObjects();
    EXPECT_EQ(roots.size(), 1u);
    EXPECT_FALSE(S::IsInLoading());
    EXPECT_FLOAT_EQ(S::GetLoadProgress(), 1.0f);
    Step(2);
    EXPECT_EQ(loading.completed, 1);
}

TEST_F(SchedulerTest, SwitchingBetweenLoadedSetsLoadsNothingAndSharesTheirScenes) {
    Goto(1);
    StepUntilIdle();
    Goto(2);
    StepUntilIdle();
    EXPECT_EQ(builds["Scenes_Shared"], 1);
    EXPECT_EQ(builds["Scenes_B"], 1);
    EXPECT_FALSE(Visible("RootA"));
    EXPECT_TRUE(Visible("RootB"));
    EXPECT_TRUE(Visible("Shared"));
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Scenes_B");

    // Back to a loaded set: a fade at most, and with KeepLoading off no presentation at all.
    loading = {};
    Goto(1);
    EXPECT_EQ(StepUntilIdle(), 0);  // the whole switch runs inside the call
    EXPECT_EQ(loading.made, std::vector<Type>{Type::Fade});
    EXPECT_EQ(loading.started, 0);
    EXPECT_EQ(builds["Scenes_A"], 1);
    EXPECT_TRUE(Visible("RootA"));
    EXPECT_FALSE(Visible("RootB"));

    S::SetNeedLoading(true, true);
    loading = {};
    Goto(2);
    StepUntilIdle();
    EXPECT_EQ(loading.made, std::vector<Type>{Type::Fade});
    EXPECT_EQ(loading.started, 1);
}

// Notes its object's enable and disable hooks.
class Watcher : public engine::Behaviour {
public:
    std::vector<std::string>* seen = nullptr;
    void OnEnable() override { Note(" on"); }
    void OnDisable() override { Note(" off"); }

private:
    void Note(const char* what) {
        if (seen) seen->push_back(gameObject()->name() + what);
    }
};

TEST_F(SchedulerTest, ASwitchHidesWhatItLoadsAndInTheEndOnlyWhatTheTargetLacks) {
    Goto(1);
    StepUntilIdle();
    for (const char* root : {"RootA", "Shared", "Pre"}) S::Find(root)->AddComponent<Watcher>()->seen = &seen;
    // The start callback shows the old set's scenes again, as a script may: the end hides the
    // one the target lacks and leaves the shared one alone.
    S::Goto(
        2,
        [&] {
            seen.push_back("start");
            S::Find("RootA")->SetActive(true);
            S::Find("Shared")->SetActive(true);
        },
        [&] { seen.push_back("complete"); }, nullptr, 0);
    StepUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"RootA off", "Shared off", "start", "RootA on", "Shared on", "RootA off", "complete"}));
    EXPECT_TRUE(Visible("RootB"));
    EXPECT_TRUE(Visible("Shared"));

    // Back to a loaded set: the shared scene goes off with the rest and comes back with its set.
    seen.clear();
    S::Goto(1, [&] { seen.push_back("start"); }, nullptr, nullptr, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Shared off", "start", "RootA on", "Shared on"}));
}

TEST_F(SchedulerTest, RefusedRequestsLogAndLeaveTheRunningSwitchItsCallbacks) {
    int firstDone = 0, refusedStart = 0, refusedDone = 0;
    S::Goto(1, nullptr, [&] { ++firstDone; }, nullptr, 0);
    S::Goto(2, [&] { ++refusedStart; }, [&] { ++refusedDone; }, nullptr, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning,
                             "[SceneLoad] Scene(0) is loading... you can NOT go to the specified scene(2)"));
    StepUntilIdle();
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(refusedStart + refusedDone, 0);

    S::Goto(1, [&] { ++refusedStart; }, nullptr, nullptr, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[SceneLoad] Scene(1) is the current scene."));
    EXPECT_FALSE(S::IsBusy());
    EXPECT_EQ(refusedStart, 0);

    // Undefined sets end the request after an error and leave the scheduler free.
    Goto(9);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[SceneLoad] to-scene(9) is undefined"));
    EXPECT_FALSE(S::IsBusy());
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Scenes_A");
}

TEST_F(SchedulerTest, AGotoFromTheCompleteCallbackIsRefusedAndAFailingCallbackIsLogged) {
    bool inner = false;
    S::Goto(1, [] { throw std::runtime_error("start broke"); }, [&] { S::Goto(2, nullptr, [&] { inner = true; }, nullptr, 0); },
            [] () -> bool { throw std::runtime_error("contributor broke"); }, 0.5f);
    StepUntilIdle();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[SceneLoad] the start callback failed: start broke"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[SceneLoad] the progress contributor failed: contributor broke"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "you can NOT go to the specified scene(2)"));
    EXPECT_FALSE(S::IsBusy());
    Step(3);
    EXPECT_FALSE(inner);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Scenes_A");
}

TEST_F(SchedulerTest, ProgressWeighsTheScenesAgainstTheContributor) {
    // C after 1, 30 and 90 counted frames; the scenes' share stays 1 once they are loaded.
    struct Case {
        float ratio;
        int frames;
        float expected;
    } cases[] = {
        {1.0f, 1, 1.0f - 30.0f / 31.0f}, {1.0f, 30, 0.5f}, {1.0f, 90, 0.75f}, {0.0f, 30, 1.0f}, {0.5f, 30, 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << " after " << c.frames);
        S::ClearScene();
        S::AddScene(4, "Scenes_B");
        S::SetMainScene(4, "Scenes_B");
        int calls = 0;
        bool done = false;
        float seen = -1;
        Goto(4, [&] {
            ++calls;
            if (calls == 1) return false;  // the cached test before the presentation
            if (calls - 1 == c.frames) seen = S::GetLoadProgress();
            return done;
        }, c.ratio);
        for (int i = 0; i < 200 && seen < 0; ++i) Step();
        EXPECT_NEAR(seen, c.expected, 1e-5f);
        done = true;
        StepUntilIdle();
        EXPECT_FALSE(S::IsBusy());
    }
}

TEST_F(SchedulerTest, SceneProgressIsTheMeanOfTheLoadingScenes) {
    Goto(1);
    std::vector<float> seen;
    while (S::IsBusy()) {
        seen.push_back(S::GetLoadProgress());
        Step();
    }
    ASSERT_GT(seen.size(), 3u);
    EXPECT_FLOAT_EQ(seen.front(), 0.0f);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_FLOAT_EQ(S::GetLoadProgress(), 1.0f);
}

TEST_F(SchedulerTest, FindLooksInTheScheduledScenesFirst) {
    Goto(1);
    StepUntilIdle();
    engine::GameObject* root = S::Find("RootA");
    ASSERT_NE(root, nullptr);
    auto* child = engine::GameObject::Create("Child");
    child->transform()->SetParent(root->transform());
    EXPECT_EQ(S::Find("/RootA/Child"), child);
    EXPECT_EQ(S::Find("RootA/Child"), child);
    EXPECT_EQ(S::Find("/RootA"), root);
    // A hidden scene answers too; a missing child is an error and the search goes on.
    EXPECT_NE(S::Find("Pre"), nullptr);
    EXPECT_EQ(S::Find("RootA/Nope"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[SceneSchedulerNative.Find]no this gameObject:RootA/Nope"));
    // Outside the scheduled scenes: the engine's lookup of active objects.
    EXPECT_EQ(S::Find("GameManager"), host);
}

TEST_F(SchedulerTest, ClearingUnloadsEverythingEvenDuringASwitch) {
    Goto(1);
    Step();
    ASSERT_TRUE(S::IsInLoading());
    S::ClearScene();
    EXPECT_FALSE(S::IsBusy());
    EXPECT_FALSE(S::IsInLoading());
    EXPECT_FALSE(S::IsGCInThisLoading());
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "_TEMPSCENE_");
    Step(5);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("Scenes_A"), nullptr);

    // Sets are gone; defined again, a switch loads them anew and removes the placeholder.
    S::AddScene(1, "Scenes_A");
    S::SetMainScene(1, "Scenes_A");
    Goto(1);
    StepUntilIdle();
    EXPECT_EQ(engine::SceneManager::GetSceneByName("_TEMPSCENE_"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Scenes_A");
    EXPECT_TRUE(Visible("RootA"));

    // Clearing one set unloads its scenes; the next switch to it loads them again.
    S::AddScene(2, "Scenes_B");
    S::SetMainScene(2, "Scenes_B");
    Goto(2);
    StepUntilIdle();
    S::ClearScene(1);
    Goto(1);
    StepUntilIdle();
    EXPECT_EQ(builds["Scenes_A"], 3);
    EXPECT_TRUE(Visible("RootA"));
}

TEST_F(SchedulerTest, DefinitionsAreCheckedAndAMissingMainSceneKeepsTheActiveScene) {
    for (const char* bad : {"", "../Scenes_X", "/abs", "a\\b"}) {
        S::AddScene(5, bad);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                                 std::string("[SceneLoad] Invalid argument to add scene. alias=5, sceneName=") + bad));
    }
    S::AddScene(0, "Scenes_B");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "alias=0, sceneName=Scenes_B"));
    EXPECT_EQ(SceneSchedulerNative::Instance()->scheduler().FindBundle(5), nullptr);

    S::AddScene(6, "Scenes_B");  // no main scene
    S::SetMainScene(6, "Scenes_A");  // not one of its scenes: ignored
    engine::Scene* before = engine::SceneManager::GetActiveScene();
    Goto(6);
    StepUntilIdle();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the target set has no loaded main scene"));
    EXPECT_EQ(engine::SceneManager::GetActiveScene(), before);
    EXPECT_TRUE(Visible("RootB"));
}

TEST_F(SchedulerTest, GarbageIsCollectedWhenThePolicyAsks) {
    using Mode = S::SceneSchedulerGCMode;
    EXPECT_EQ(S::GCMode, Mode::ALWAYS);  // a Low device
    auto collectsOnSwitch = [&](int alias) {
        bool gc = false;
        S::Goto(alias, [&] { gc = S::IsGCInThisLoading(); }, nullptr, nullptr, 0);
        StepUntilIdle();
        EXPECT_FALSE(S::IsGCInThisLoading());
        return gc;
    };
    EXPECT_FALSE(collectsOnSwitch(1));
    S::SetForceGC(true);
    EXPECT_TRUE(collectsOnSwitch(2));
    S::SetForceGC(false);
    S::NextGotoGC();
    EXPECT_TRUE(collectsOnSwitch(1));
    EXPECT_FALSE(S::m_bNeedGC);

    S::GCMode = Mode::ON_CHANGE_SCENE;
    S::SetForceGC(true);
    EXPECT_FALSE(collectsOnSwitch(2));
    S::NextGotoGC();
    EXPECT_TRUE(collectsOnSwitch(1));
    EXPECT_FALSE(collectsOnSwitch(2));
}

class HighTierSchedulerTest : public SchedulerTest {
protected:
    HighTierSchedulerTest() { memoryMB = 4096; }
};

TEST_F(HighTierSchedulerTest, CollectsAtMostOnceIn600SecondsAndOnlyWhenAsked) {
    EXPECT_EQ(S::GCMode, S::SceneSchedulerGCMode::TIME_INTERVAL);
    auto collects = [&](int alias) {
        bool gc = false;
        S::Goto(alias, [&] { gc = S::IsGCInThisLoading(); }, nullptr, nullptr, 0);
        StepUntilIdle();
        return gc;
    };
    S::NextGotoGC();
    S::SetForceGC(true);
    EXPECT_FALSE(collects(1));
    EXPECT_FALSE(S::m_bNeedGC);  // the request is consumed all the same
    Step(1, 599.0f);
    S::NextGotoGC();
    EXPECT_FALSE(collects(2));
    Step(1, 2.0f);
    EXPECT_FALSE(collects(1));  // more than 600 s, but nobody asked
    S::NextGotoGC();
    EXPECT_TRUE(collects(2));
    EXPECT_TRUE(log.Contains("[SceneSchedulerGCMode.TIME_INTERVAL GC]"));
    S::NextGotoGC();
    EXPECT_FALSE(collects(1));  // the interval starts again
}

// A scene in a bundle: its bundle loads first and is released when the scene is cleared.
TEST_F(SchedulerFixture, ABundledSceneLoadsItsBundleFirstAndReleasesItWhenCleared) {
    ASSERT_TRUE(ClientFramework::AppConst::SceneBundleMode);
    Pack({{"scenes_far", {}, {{"Scenes_Far.scene", R"({"roots": [{"name": "FarRoot"}, {"name": "UICanvas"}]})"}}}});
    Start();
    S::AddScene(7, "Scenes_Far");
    S::SetMainScene(7, "Scenes_Far");
    Goto(7);
    StepUntilIdle();
    EXPECT_FALSE(S::IsBusy());
    EXPECT_NE(Loaded("scenes_far"), nullptr);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Scenes_Far");
    EXPECT_TRUE(Visible("FarRoot"));
    EXPECT_EQ(loading.made, std::vector<Type>{Type::Scene});
    auto loader = S::Instance()->scheduler().FindLoader("Scenes_Far");
    EXPECT_TRUE(loader->isAssetbundleScene);
    S::ClearScene();
    EXPECT_EQ(Loaded("scenes_far"), nullptr);
}

}  // namespace
