/*
 * Drives the characters of an adventure level on a walkable floor: event nodes kept by index, the
 * own player and its pet. Load and Player start a character and step a few frames so that its
 * model is there when the case looks. The level's callbacks fill arrivals, while the fixture's
 * journal of clips and its counts of model uses and live actors show what was played and what was
 * released.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug_log.h"
#include "engine/application.h"
#include "engine/maths.h"
#include "tests/world/camera_fixture.h"
#include "tests/world/doll_fixture.h"
#include "world/adventure_level.h"

namespace {

using doll_test::DollFixture;

// A level on a floor of 40 x 40 with its two roots; the battle services record the clips.
class AdventureCharactersTest : public DollFixture {
protected:
    void SetUp() override {
        DollFixture::SetUp();
        DebugLog::SetEnableState(true, false);  // the level reports through the logging helper
        // The argument is half the side length, so the floor reaches from -20 to 20 on x and z.
        floor = Floor(20);
        level = engine::GameObject::Create("Level")->AddComponent<AdventureLevelCtrl>();
        level->PlayerRoot = engine::GameObject::Create("PlayerRoot");
        level->EventRoot = engine::GameObject::Create("EventRoot");
        placement = engine::GameObject::Create("NodePos")->transform();
        // Shared by the nodes that Load creates; the distances from (5, 0, 5) in the cases below
        // rest on it.
        placement->SetPosition({5, 0, 5});
    }
    void TearDown() override {
        DebugLog::ResetState();
        DollFixture::TearDown();
    }
    // Without canRun the node gets no navigation agent and therefore stays where it was placed.
    void Load(int32_t index, const std::string& model, bool canRun = true) {
        level->LoadNode(model, 100, placement, index, true, canRun, [this](int32_t i, engine::GameObject* m, engine::GameObject* n) {
            // One line per finished load, index, model and node, as in "1 Slime... Node_1_doll"; a
            // null object reads "none".
            arrivals.push_back(std::to_string(i) + " " + (m ? m->name() : "none") + " " + (n ? n->name() : "none"));
        });
        Step(3);
    }
    void Player(const std::string& model = "Hero") {
        level->CreateOwnPlayer(model, 100, 7, "me", {0, 0, 0}, 0, false, false);
        Step(3);
    }

    engine::NavMeshSurface* floor = nullptr;
    AdventureLevelCtrl* level = nullptr;
    engine::Transform* placement = nullptr;
    std::vector<std::string> arrivals;
};

TEST_F(AdventureCharactersTest, LoadNodeOnAUsedIndexReplacesTheNode) {
    Load(1, "Slime");
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_TRUE(arrivals[0].starts_with("1 Slime")) << arrivals[0];
    EXPECT_TRUE(arrivals[0].ends_with(" Node_1_doll")) << arrivals[0];
    // The reference turns false once the object is destroyed, which a raw pointer could not show
    // after the replacement.
    engine::Ref<engine::GameObject> first(level->GetNodeObj(1));
    ASSERT_TRUE(first);
    glm::vec3 at = first->transform()->position();
    EXPECT_NEAR(at.x, 5, 1e-4f);
    EXPECT_EQ(Uses("Slime"), 1);

    // Index 1 is taken, so the old node and its use of the Slime model must go before the new one
    // counts; the node count stays at 1.
    Load(1, "Imp");
    EXPECT_FALSE(first) << "the old doll node is gone";
    EXPECT_EQ(Uses("Slime"), 0);
    EXPECT_EQ(level->nodeCount(), 1u);
    ASSERT_NE(level->GetNodeModelObj(1), nullptr);
    EXPECT_TRUE(level->GetNodeModelObj(1)->name().starts_with("Imp"));
    EXPECT_EQ(level->node(1)->PlayerID, 1);
    EXPECT_EQ(level->node(1)->StoppingDistance(), 1.5f);
}

TEST_F(AdventureCharactersTest, ANodeThatCannotRunHasNoAgentAndGoesNowhere) {
    Player();
    Load(2, "Orc", false);
    engine::GameObject* node = level->GetNodeObj(2);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetComponent<engine::NavMeshAgent>(), nullptr);
    // Starts as true so that the check below proves the call writes false even when it fails.
    bool inRange = true;
    EXPECT_FALSE(level->NodeMonsterMoveToPlayer(2, inRange));
    EXPECT_FALSE(inRange);
    level->LetNpcRandomWalk(2, {5, 0, 5}, 6);
    // Enough frames for a wrongly started walk to move the node off x = 5.
    Step(30);
    EXPECT_NEAR(node->transform()->position().x, 5, 1e-4f);

    // An index with no node also returns false, but unlike a node that cannot run it is logged as
    // an error.
    EXPECT_FALSE(level->NodeMonsterMoveToPlayer(9, inRange));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "NodeMonsterMoveToPlayer can't find 9"));
}

TEST_F(AdventureCharactersTest, NodesWanderAndMonstersComeToThePlayer) {
    Player();
    Load(1, "Ghost");
    Load(2, "Orc");
    // The destination: within the range of the event position, more than 2 units from the node;
    // the node walks there until within its stopping distance.
    level->LetNpcRandomWalk(1, {5, 0, 5}, 6);
    // The destination is drawn at random, so only its bounds can be checked. The node stands on
    // the event position, so both distances are measured from the same point.
    glm::vec3 target = level->node(1)->NavAgent()->destination();
    EXPECT_GT(glm::distance(target, glm::vec3(5, 0, 5)), 2.0f);
    EXPECT_LT(glm::distance(target, glm::vec3(5, 0, 5)), 6.0f);
    Step(120);
    glm::vec3 moved = level->GetNodeObj(1)->transform()->position();
    // The agent halts within its stopping distance of 1.5, so the node need not reach the target
    // itself.
    EXPECT_LE(glm::distance(moved, target), 1.5f + 1e-3f);

    std::vector<std::string> entered;
    level->SetEventRangeFunc([&](engine::GameObject* go) { entered.push_back(go->name()); }, nullptr, nullptr);
    // Arms the event without reporting it; the range callback fires later, when the walk started
    // below brings the monster to the player.
    level->LetNodeStartMonsterEvent(2);
    bool inRange = false;
    EXPECT_TRUE(level->NodeMonsterMoveToPlayer(2, inRange));
    // Ends at the first report; the 300 frames only bound the wait if none comes.
    for (int i = 0; i < 300 && entered.empty(); ++i) Step();
    ASSERT_EQ(entered, std::vector<std::string>{"Collider"}) << "the monster model's first collider";
    // The player stands at the origin, so the length of the position is the distance to the
    // player.
    EXPECT_LT(glm::length(level->GetNodeObj(2)->transform()->position()), 3.0f);

    level->CallNodeStartMonsterEvent(2);  // at once
    // The count goes from 1 to 2 without a frame in between, so this call does not wait for the
    // monster to arrive.
    EXPECT_EQ(entered.size(), 2u);
    level->LetNodeStopMove(2);
    // Stopping a node this way also removes its stop function, the one the next case calls
    // directly.
    EXPECT_FALSE(level->node(2)->StopMoveFunc);
}

TEST_F(AdventureCharactersTest, StoppedNodesShowTheSecondIdleForLowDraws) {
    Load(1, "Slime");
    PlayerMoveController* c = level->node(1);
    ASSERT_TRUE(c->StopMoveFunc);
    // The generator is seeded twice with the same value: the first draw predicts the choice, the
    // second is left for the stop function. This holds only while the function's first draw is the
    // same Range(0, 20). A draw of 9 expects both clips, a draw of 10 only the first idle.
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        engine::Random::InitState(seed);
        bool second = engine::Random::Range(0, 20) <= 9;
        engine::Random::InitState(seed);
        journal.clear();
        c->StopMoveFunc(c, {}, nullptr);
        std::vector<std::string> expected{"anim 0 0.12"};
        // The second idle is requested before the plain one, so it goes to the front of the
        // expected order.
        if (second) expected.insert(expected.begin(), "anim 31 0.12");
        EXPECT_EQ(journal, expected) << seed;
    }
    journal.clear();
    PlayerMoveController* stranger = engine::GameObject::Create("Stranger")->AddComponent<PlayerMoveController>();
    c->StopMoveFunc(stranger, {}, nullptr);  // not an event node: nothing
    EXPECT_TRUE(journal.empty());
}

TEST_F(AdventureCharactersTest, NodeDieCallsBackAfterTheEntryIsGone) {
    Load(3, "Wisp");
    engine::Ref<engine::GameObject> node(level->GetNodeObj(3));
    bool called = false;
    // The callback runs inside NodeDie, before any frame passes, and finds the index already free.
    level->NodeDie(3, false, [&](int32_t index) {
        called = true;
        EXPECT_EQ(index, 3);
        EXPECT_EQ(level->node(3), nullptr);
        EXPECT_EQ(level->GetNodeObj(3), nullptr);
    });
    EXPECT_TRUE(called);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "die BCommon_Die_01"), journal.end());
    Step();
    EXPECT_FALSE(node) << "the dying doll destroys its node";
    // With the entry gone, a second call must not reach its callback.
    level->NodeDie(3, false, [&](int32_t) { FAIL() << "no node any more"; });
}

TEST_F(AdventureCharactersTest, WithoutTheMeshThePetStandsUnsampledAndRandomPointGivesTheCentre) {
    // Switching the floor off takes the walkable mesh away, so positions can no longer be sampled
    // onto it.
    floor->gameObject()->SetActive(false);
    Step();
    // A value unlike the centre, so the check shows that the result was really written.
    glm::vec3 result{1, 2, 3};
    EXPECT_TRUE(level->RandomPoint({30, 0, 30}, 4, result));
    testing_support::ExpectNear(result, {30, 0, 30});

    Player();
    level->CreatePet("Slime", 100, 7, {0, 0, 0}, false);
    Step(3);
    glm::vec3 pet = level->PlayerPetMoveObj->transform()->position();
    EXPECT_NEAR(glm::length(pet), 3.0f, 1e-3f);  // OffsetOfPetAndMaster from the born position
    // Behind the player (facing +x after the 90 degree turn), turned 70 to 90 degrees aside.
    float angle = engine::Vectors::Angle(glm::vec3(-1, 0, 0), pet);
    EXPECT_GE(angle, 69.9f);
    EXPECT_LE(angle, 90.1f);
    // Player and pet must refer to each other, whichever was created first.
    EXPECT_EQ(level->ownPlayer()->PetMoveCtrl(), level->ownPet());
    EXPECT_EQ(level->ownPet()->PetTarget(), level->ownPlayer()->transform());
}

TEST_F(AdventureCharactersTest, ASecondOwnPlayerReusesTheNodeAndStillWalks) {
    Player();
    engine::GameObject* node = level->PlayerMoveObj.get();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name(), "OwnPlayer_doll");
    ASSERT_NE(level->PlayerModelObj.get(), nullptr);
    testing_support::ExpectNear(node->transform()->forward(), {1, 0, 0}, 1e-4f);
    EXPECT_EQ(Uses("Hero"), 1);

    Player();  // the base hands back the existing node: no new model, the set-up applied again
    EXPECT_EQ(level->PlayerMoveObj.get(), node);
    EXPECT_EQ(Uses("Hero"), 1);
    PlayerMoveController* c = level->ownPlayer();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->PlayerDoll(), nullptr) << "the released controller took its doll again";
    bool inRange = false;
    // A walk needs both the doll and a working agent, so it shows that the repeated set-up left
    // the controller usable.
    EXPECT_TRUE(c->GotoTarget({8, 0, 0}, false, inRange));
    Step(120);
    // Starting from x = 0 towards 8, passing 5 proves the walk while leaving room for the stopping
    // distance.
    EXPECT_GT(node->transform()->position().x, 5.0f);
}

TEST_F(AdventureCharactersTest, StopDistanceIsKeptOnlyWithAnEnabledAgent) {
    Player();
    level->SetOwePlayerStopDistance(2.5f);
    EXPECT_EQ(level->OffsetOfDesAndMaster, 2.5f);
    EXPECT_EQ(level->ownPlayer()->StoppingDistance(), 2.5f);
    // With the agent disabled the new distance of 4 is dropped and the stored 2.5 stays, so the
    // field and the agent do not drift apart.
    level->PlayerMoveObj->GetComponent<engine::NavMeshAgent>()->SetEnabled(false);
    level->SetOwePlayerStopDistance(4);
    EXPECT_EQ(level->OffsetOfDesAndMaster, 2.5f);
}

TEST_F(AdventureCharactersTest, ResetAllReleasesEveryCharacter) {
    Player();
    level->CreatePet("Slime", 100, 7, {0, 0, 0}, false);
    Load(1, "Ghost");
    Step(3);
    // The player, the pet and one node.
    EXPECT_EQ(LiveActors(), 3);
    level->ResetAll();
    // A frame passes before the count, as destroyed objects go at the end of a frame.
    Step();
    EXPECT_EQ(LiveActors(), 0);
    EXPECT_EQ(level->nodeCount(), 0u);
    EXPECT_EQ(level->ownPlayer(), nullptr);
    EXPECT_FALSE(level->hasRecognizers());
    EXPECT_TRUE(level->Dolls().empty());
}

}  // namespace
