/*
 * Checks the battle engine's static calls and the formation grid through what a caller can see:
 * return values, scene objects, logged errors. The engine tests run on a fixture that supplies
 * pools and steps frames, so an effect is made from a template, handed out by the pool of its name
 * and stepped until it returns there. The formation tests need no world; they fill numbered slots
 * and read back ids, averages and exceptions. Both subjects keep static state between calls, so
 * the size, slots, handlers and pause flag set by one statement still hold for the next.
 */
#include <gtest/gtest.h>

#include "battle/velt_battle_formation.h"
#include "engine/render/particles.h"
#include "tests/battle/battle_fixture.h"

namespace {

using battle_test::BattleFixture;
using engine::GameObject;

class BattleEngineTest : public BattleFixture {};

// The actor root is fetched before the first load and compared after it, which proves the same
// object is kept and not remade. The skill root takes two forms: one found in a loaded scene, used
// while that scene lives, and one the engine makes itself once the scene is gone.
TEST_F(BattleEngineTest, RootsSurviveLoadsAndASceneRootServesUntilItsSceneGoes) {
    GameObject* actors = VeltBattleEngine::GetActorRoot();
    engine::SceneManager::Register("Town", [](engine::Scene&) {});
    engine::SceneManager::Register("Battle", [](engine::Scene&) { GameObject::Create("SkillRoot"); });
    engine::SceneManager::LoadScene("Town");
    Step();
    EXPECT_EQ(VeltBattleEngine::GetActorRoot(), actors);

    engine::Scene* battle = engine::SceneManager::LoadScene("Battle", engine::LoadSceneMode::Additive);
    GameObject* sceneRoot = VeltBattleEngine::GetSkillRoot();
    ASSERT_NE(sceneRoot, nullptr);
    EXPECT_EQ(sceneRoot->scene(), battle);
    EXPECT_EQ(VeltBattleEngine::GetSkillRoot(), sceneRoot);

    engine::SceneManager::UnloadSceneAsync(battle);
    // Unloading is asynchronous, so a few frames must pass before the scene's root is gone; asked
    // for too early, GetSkillRoot could still give the old object.
    Step(3);
    GameObject* persistent = VeltBattleEngine::GetSkillRoot();
    ASSERT_NE(persistent, nullptr);
    EXPECT_NE(persistent->scene(), battle);
    engine::SceneManager::LoadScene("Town");
    Step();
    EXPECT_EQ(VeltBattleEngine::GetSkillRoot(), persistent);  // made to survive scene loads
    EXPECT_NE(VeltBattleEngine::GetPSRoot(), nullptr);
    EXPECT_EQ(VeltBattleEngine::GetPSRoot()->name(), "ParticleSystemRoot");
}

TEST_F(BattleEngineTest, EffectReleaseCountsFrameTimeAndSkipsPausedTimeOnlyWhenPausable) {
    GameObject* effect = Template("Hit");
    GameObject* sparks = GameObject::Create("Sparks");
    sparks->transform()->SetParent(effect->transform(), false);
    // With playOnAwake off, activating the instance does not start the particles, so the isPlaying
    // check below shows that CreateEffect plays systems on child objects itself.
    sparks->AddComponent<engine::ParticleSystem>()->playOnAwake = false;
    struct Case {
        float release;
        bool allowPause;
        float pausedSeconds;
        float backAfter;  // seconds of frame time until it is back in its pool; 0: never
    } cases[] = {
        {15, false, 0, 15},
        {15, true, 0, 15},
        {15, true, 5, 20},   // the paused 5 s do not count
        {15, false, 5, 15},  // not pausable: the pause changes nothing
        {0, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::string label = std::to_string(c.release) + (c.allowPause ? " pausable" : "") + " paused " + std::to_string(c.pausedSeconds);
        // The first pass creates the pool "Hit" from the template. Later passes find it by name
        // and get the same instance, because each case ends with the effect given back.
        GameBase::PoolCtrl* ctrl = VeltBattleEngine::CreateEffect("Hit", nullptr, false, c.release, c.allowPause, effect);
        ASSERT_NE(ctrl, nullptr) << label;
        EXPECT_EQ(ctrl->transform()->parent(), VeltBattleEngine::GetPSRoot()->transform());
        EXPECT_TRUE(ctrl->gameObject()->GetComponentInChildren<engine::ParticleSystem>()->isPlaying()) << label;
        engine::Ref<GameObject> instance(ctrl->gameObject());
        if (c.pausedSeconds > 0) {
            VeltBattleEngine::Pause(true);
            Step(int(c.pausedSeconds * 10), 0.1f);
            VeltBattleEngine::Pause(false);
        }
        // A release time of 0 means no automatic return; that case is watched for 31 s of frames
        // and then released by hand.
        float limit = c.backAfter > 0 ? c.backAfter : 30.0f;
        // Frames stepped during the pause count as elapsed. With 5 s paused, the pausable effect
        // starts here at 5 and needs its full 15 s, ending at 20; the other has already used 5 of
        // its 15 s and ends at 15.
        float elapsed = c.pausedSeconds;
        while (instance->activeSelf() && elapsed < limit + 1) {
            Step(1, 0.1f);
            elapsed += 0.1f;
        }
        if (c.backAfter > 0) {
            EXPECT_FALSE(instance->activeSelf()) << label;
            // The tolerance is one and a half 0.1 s steps, enough for the frame on which the
            // release falls and for float error in the running sum.
            EXPECT_NEAR(elapsed, c.backAfter, 0.15f) << label;
        } else {
            EXPECT_TRUE(instance->activeSelf()) << label;
            ctrl->Release();
            EXPECT_FALSE(instance->activeSelf());
        }
    }
    EXPECT_EQ(Pools().GetPool("Hit")->GetAllCount(), 1);  // one instance served every case
}

TEST_F(BattleEngineTest, EffectAtAPositionAndAFollowingEffectUnderItsNode) {
    GameObject* effect = Template("Hit");
    // This call takes a name and no template, so it depends on a pool of that name. It fails here
    // and succeeds further down, after CreateEffect has been given the template for "Hit".
    GameBase::PoolCtrl* placed = VeltBattleEngine::PlayEffectOnPosition("Hit", 1, 2, 3, 15);
    EXPECT_EQ(placed, nullptr);  // no template loadable by name yet
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CreateEffect:kPool == null"));

    GameObject* node = GameObject::Create("Hand");
    node->transform()->SetPosition({4, 5, 6});
    GameBase::PoolCtrl* follow = VeltBattleEngine::CreateEffect("HitFollow", node, true, 0, false, effect);
    ASSERT_NE(follow, nullptr);
    EXPECT_EQ(follow->transform()->parent(), node->transform());
    EXPECT_EQ(follow->transform()->position(), glm::vec3(4, 5, 6));

    VeltBattleEngine::CreateEffect("Hit", nullptr, false, 0, false, effect);
    placed = VeltBattleEngine::PlayEffectOnPosition("Hit", 1, 2, 3, 15);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->transform()->position(), glm::vec3(1, 2, 3));
}

TEST_F(BattleEngineTest, ARaiseCallsTheHandlersSubscribedWhenItBegan) {
    std::vector<std::string> calls;
    VeltBattleEngine::StopEvent::Id second = 0, late = 0;
    VeltBattleEngine::OnStop.Add([&] {
        calls.push_back("first");
        VeltBattleEngine::OnStop.Remove(second);  // still called in this raise
        late = VeltBattleEngine::OnStop.Add([&] { calls.push_back("late"); });
    });
    // The first handler captures this id by reference, since it is only known after that handler
    // is registered. During the raise it removes this one and adds another, yet the raise runs
    // exactly the handlers present at its start.
    second = VeltBattleEngine::OnStop.Add([&] { calls.push_back("second"); });
    VeltBattleEngine::StopAllTimeLine();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // The handlers hold references to locals of this test while the event is static, so they must
    // be gone before the test returns.
    VeltBattleEngine::OnStop.Clear();

    std::vector<bool> pauses;
    VeltBattleEngine::OnPause.Add([&](bool p) { pauses.push_back(p); });
    VeltBattleEngine::Pause(true);
    // Setting the same state again still raises the event: handlers hear each call, not each
    // change.
    VeltBattleEngine::Pause(true);
    EXPECT_EQ(pauses, (std::vector<bool>{true, true}));
    EXPECT_TRUE(VeltBattleEngine::IsPause);
    VeltBattleEngine::Clear();  // keeps the pause flag
    EXPECT_TRUE(VeltBattleEngine::IsPause);
}

// ---------------- formation ----------------

class FormationTest : public ::testing::Test {
protected:
    // The grid is static, so a size or slot from one test would otherwise show up in the next
    // one's averages.
    void SetUp() override { VeltBattleFormation::Reset(); }
    void TearDown() override { VeltBattleFormation::Reset(); }
};

TEST_F(FormationTest, IdsRowsAndColumns) {
    struct Case {
        int rows, columns, id;
        int row, column;
        std::vector<int32_t> sameRow, sameCol;
    } cases[] = {
        {2, 2, 1, 1, 1, {1, 2}, {1, 3}},
        {2, 2, 3, 2, 1, {3, 4}, {1, 3}},
        {2, 2, 4, 2, 2, {3, 4}, {2, 4}},
        {3, 3, 5, 2, 2, {4, 5, 6}, {2, 5, 8}},
        {2, 3, 3, 1, 3, {1, 2, 3}, {3, 6}},
        {2, 3, 4, 2, 1, {4, 5, 6}, {1, 4}},
        {2, 3, 6, 2, 3, {4, 5, 6}, {3, 6}},
    };
    for (const Case& c : cases) {
        VeltBattleFormation::SetFormationSize(c.rows, c.columns, 0);
        // Ids start at 1 and run along a row first. With 2 rows of 3 columns, id 4 gives row (4 -
        // 1) / 3 + 1 = 2 and column (4 - 1) % 3 + 1 = 1; back again it is (2 - 1) * 3 + 1 = 4.
        auto rc = VeltBattleFormation::FormationIDToRC(c.id);
        EXPECT_EQ(rc.Row, c.row) << c.id;
        EXPECT_EQ(rc.Column, c.column) << c.id;
        EXPECT_EQ(VeltBattleFormation::RCToFormationID(rc), c.id);
        EXPECT_EQ(VeltBattleFormation::GetSameRowIds(c.id), c.sameRow) << c.id;
        EXPECT_EQ(VeltBattleFormation::GetSameColIds(c.id), c.sameCol) << c.id;
    }
    // The returned reference is to one shared list that the next call refills, so a caller who
    // needs two rows at once must copy the first.
    const auto* shared = &VeltBattleFormation::GetSameRowIds(1);
    EXPECT_EQ(&VeltBattleFormation::GetSameRowIds(4), shared);
    EXPECT_EQ(*shared, (std::vector<int32_t>{4, 5, 6}));
}

TEST_F(FormationTest, CentresAndFrontPositions) {
    VeltBattleFormation::SetFormationSize(2, 2, 7.5f);
    EXPECT_EQ(VeltBattleFormation::DefaultDis(), 7.5f);
    VeltBattleFormation::SetFormationPos(1, 1, 0, 0, 0);
    VeltBattleFormation::SetFormationPos(1, 4, 2, 0, 4);
    EXPECT_EQ(VeltBattleFormation::GetFormationCenterPos(1), glm::vec3(1, 0, 2));
    EXPECT_EQ(VeltBattleFormation::GetFormationCenterPos(9), glm::vec3(0));

    VeltBattleFormation::SetFormationSize(2, 3, 0);
    VeltBattleFormation::SetFormationPos(2, 1, 1, 0, 0);
    VeltBattleFormation::SetFormationPos(2, 2, 2, 0, 0);
    VeltBattleFormation::SetFormationPos(2, 4, 9, 0, 3);
    // The front is column 1 of the id's own row: id 3 lies in row 1 and gives slot 1, id 6 in row
    // 2 gives slot 4. Slots 3 and 6 need not be stored themselves.
    EXPECT_EQ(VeltBattleFormation::GetColumnFrontPos(2, 3), glm::vec3(1, 0, 0));
    EXPECT_EQ(VeltBattleFormation::GetColumnFrontPos(2, 6), glm::vec3(9, 0, 3));
    // Columns 1 and 2 stored out of 3: the sum is divided by the configured 3.
    EXPECT_EQ(VeltBattleFormation::GetRowCenter(2, 2), glm::vec3(1, 0, 0));
    // Column 2 has no row 2.
    EXPECT_THROW(VeltBattleFormation::GetRowCenter(2, 4), std::out_of_range);
    // A group with no slots makes this lookup throw, whereas GetFormationCenterPos above answers
    // with zero.
    EXPECT_THROW(VeltBattleFormation::GetColumnFrontPos(3, 1), std::out_of_range);
}

TEST_F(FormationTest, ANewSizeKeepsEveryStoredSlotAndALaterBattleOverwritesSlotBySlot) {
    VeltBattleFormation::SetFormationSize(2, 3, 0);
    for (int id = 1; id <= 6; ++id) VeltBattleFormation::SetFormationPos(1, id, float(id), 0, 0);
    // A new default distance alone: the slots stay where they were.
    VeltBattleFormation::SetFormationSize(2, 3, 4);
    EXPECT_EQ(VeltBattleFormation::GetColumnFrontPos(1, 5), glm::vec3(4, 0, 0));
    EXPECT_EQ(VeltBattleFormation::GetFormationCenterPos(1), glm::vec3(3.5f, 0, 0));
    // A later battle that sets slots 1 to 3 only: 4 to 6 keep their old places and still count.
    for (int id = 1; id <= 3; ++id) VeltBattleFormation::SetFormationPos(1, id, 0, 0, float(id));
    // The mean runs over all six slots: x is (0 + 0 + 0 + 4 + 5 + 6) / 6 = 2.5 and z is (1 + 2 +
    // 3) / 6 = 1.
    EXPECT_EQ(VeltBattleFormation::GetFormationCenterPos(1), glm::vec3(2.5f, 0, 1));

    VeltBattleFormation::SetFormationSize(0, 3, 1);  // refused: ids would divide by zero
    EXPECT_EQ(VeltBattleFormation::Rows(), 2);
    // The refusal covers the whole call, so the distance of 1 passed along with the bad row count
    // is dropped too.
    EXPECT_EQ(VeltBattleFormation::DefaultDis(), 4);
}

}  // namespace
