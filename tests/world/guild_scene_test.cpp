// The guild hub and the home: tap reports (farthest in the guild, nearest at home), points of
// interest, players and their random walks, the home player, its shadow and the room's colliders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "engine/assets/template.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "tests/world/camera_fixture.h"
#include "tests/world/doll_fixture.h"
#include "ui/bubble_info.h"
#include "ui/delay_lua_fun.h"
#include "world/guild_scene.h"
#include "world/player_move_controller.h"
#include "world/world_types.h"

namespace {

using testing_support::ExpectNear;

// Records the shadow casters the controllers hand to the battle.
struct ShadowBattle : doll_test::RecordingBattle {
    // The suffix appears only when both hideOld and reset are true, so one string comparison in a
    // test checks the caster's name and both flags together.
    bool AddShadowCasterList(engine::GameObject* root, bool hideOld, bool reset) override {
        Note("shadow " + root->name() + (hideOld && reset ? " fresh" : ""));
        return true;
    }
    void RemoveAllShadowCasterList() override { Note("shadows off"); }
};

// Common ground for the guild and home tests: the doll fixture, a battle that writes shadow calls
// into the same journal as the dolls, and one main camera for the tap rays.
class HubScenesTest : public doll_test::DollFixture {
protected:
    void SetUp() override {
        DollFixture::SetUp();
        auto shadows = std::make_unique<ShadowBattle>();
        // Set before the move into Install, because the local pointer is empty afterwards.
        shadows->journal = &journal;
        BattleServices::Install(std::move(shadows));
        // The throttle's time is static and outlives a test, so a tap at the end of one test could
        // otherwise swallow the first tap of the next.
        ClientFramework::DelayLuaFun::ClearTime();
        auto* camGo = engine::GameObject::Create("Main Camera");
        // The camera keeps its default pose, so a box at (0, 0, z) lies on the ray through the
        // middle of the screen.
        camGo->SetTag("MainCamera");
        camGo->AddComponent<engine::Camera>();
    }
    // A collider straight ahead of the camera at depth z.
    engine::GameObject* Box(const std::string& name, float z) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition({0, 0, z});
        go->AddComponent<engine::BoxCollider>();
        return go;
    }
    // A tap after the click throttle's 0.2 s have passed.
    void TapCentre() {
        Step(1, 0.25f);
        auto& input = engine::InputQueue::Get();
        // Half of 1334 x 750, the centre of the screen. Beginning and ending at the same point
        // keeps this a tap and not a drag.
        input.BeginTouch(0, {667, 375});
        Step(1, 0.05f);
        input.EndTouch(0, {667, 375});
        Step(1, 0.05f);
    }
};

class GuildTest : public HubScenesTest {
protected:
    void SetUp() override {
        HubScenesTest::SetUp();
        Floor(30);
        auto* go = engine::GameObject::Create("GuildCtrl");
        // The object stays inactive while the controller is added and wired, so whatever runs on
        // activation already finds m_OtherHeroRoot set.
        go->SetActive(false);
        guild = go->AddComponent<GameGuildSceneControl>();
        guild->m_OtherHeroRoot = engine::GameObject::Create("Players")->transform();
        go->SetActive(true);
    }
    // Not owned: the component belongs to the GuildCtrl object made in SetUp.
    GameGuildSceneControl* guild = nullptr;
};

TEST_F(GuildTest, ATapReportsTheFarthestHitAndAnEmptyReportKeepsTheName) {
    EXPECT_EQ(GameGuildSceneControl::GetInst(), guild);
    // Both boxes lie on the same ray, at depths 5 and 12. The guild must answer with the one at
    // 12.
    Box("Bench", 5);
    Box("Floor", 12);
    Step();
    std::vector<std::string> names;
    guild->GetClickObjFun = [&](const std::string& n) { names.push_back(n); };
    TapCentre();
    auto& input = engine::InputQueue::Get();
    // Sent by hand because TapCentre would first wait 0.25 s and so let the throttle expire.
    input.BeginTouch(0, {667, 375});
    Step(1, 0.05f);
    input.EndTouch(0, {667, 375});
    Step(1, 0.05f);  // 0.1 s after the first: inside the click throttle, dropped
    EXPECT_EQ(names, std::vector<std::string>{"Floor"});
    // An empty name repeats the stored ClickObjParam: the callback hears "Floor" again and the
    // stored name is not overwritten.
    guild->OnClickObjFunc({});
    EXPECT_EQ(names, (std::vector<std::string>{"Floor", "Floor"}));
    EXPECT_EQ(guild->ClickObjParam, "Floor");
}

TEST_F(GuildTest, DragsReportTheirStartOnEveryMoveBeyondOnePixel) {
    std::vector<glm::vec2> starts;
    guild->SetPanLeftCallbackFunc([&](glm::vec2 p) { starts.push_back(p); });
    Step(1, 0.25f);  // past the click throttle
    auto& input = engine::InputQueue::Get();
    input.BeginTouch(0, {100, 100});
    Step();
    EXPECT_TRUE(guild->beginTouch());
    // Half a pixel from the start stays under the threshold, so nothing is reported yet.
    input.MoveTouch(0, {100.5f, 100});
    Step();
    EXPECT_TRUE(starts.empty());
    // 10 and then 30 pixels from the start. Each move gives one report, and both carry the
    // starting point (100, 100), not the finger's current position.
    input.MoveTouch(0, {110, 100});
    Step();
    input.MoveTouch(0, {130, 100});
    Step();
    EXPECT_EQ(starts, (std::vector<glm::vec2>{{100, 100}, {100, 100}}));
    input.EndTouch(0, {130, 100});
    Step();
    EXPECT_FALSE(guild->beginTouch());
}

TEST_F(GuildTest, PointsOfInterestKeepTheirFirstObject) {
    auto* a = engine::GameObject::Create("A");
    a->transform()->SetPosition({1, 0, 2});
    auto* b = engine::GameObject::Create("B");
    guild->SetSceneObjPos(4, a);
    // The same key again with another object: the entry for A stays, so the lookup below gives (1,
    // 0, 2).
    guild->SetSceneObjPos(4, b);
    glm::vec3 p{9};
    EXPECT_TRUE(guild->GetSceneObjPos(4, p));
    EXPECT_EQ(p, glm::vec3(1, 0, 2));
    // p still holds A's position here, so the zero on the next line shows that a failed lookup
    // also writes its out parameter.
    EXPECT_FALSE(guild->GetSceneObjPos(5, p));
    EXPECT_EQ(p, glm::vec3(0));
}

TEST_F(GuildTest, RobotsWanderOnTheirOwnTimerAndTheOwnPlayerSteersByJoystick) {
    auto* fountain = engine::GameObject::Create("Fountain");
    fountain->transform()->SetPosition({10, 0, 10});
    guild->SetSceneObjPos(1, fountain);
    // The second argument is a percentage, so the 150 given to the Orc becomes a scale of 1.5. The
    // last one marks the own player: true puts 42 in joystick mode, false leaves 7 as a robot.
    guild->CreateOtherPlayer("Hero", 100, 42, "Me", {0, 0, 0}, true, 120, true);
    guild->CreateOtherPlayer("Orc", 150, 7, "Robot", {-5, 0, -5}, true, 120, false);
    PlayerMoveController* me = guild->Player(42);
    PlayerMoveController* robot = guild->Player(7);
    // Stops the test here if either player is missing, since the lines below dereference both.
    ASSERT_TRUE(me && robot);
    EXPECT_EQ(me->gameObject()->name(), "OtherPlayer_42_doll");
    EXPECT_EQ(robot->transform()->localScale(), glm::vec3(1.5f));
    EXPECT_TRUE(me->IsOwePlayer());
    EXPECT_TRUE(me->IsJoyStickMode());
    EXPECT_FALSE(robot->IsOwePlayer());
    EXPECT_NEAR(me->transform()->eulerAngles().y, 0.0f, 1e-3f);
    EXPECT_EQ(me->MoveSpeed(), 8.0f);
    EXPECT_EQ(robot->MoveAcceleration(), 100.0f);

    Step(10, 0.09f);  // 0.9 s: before the earliest first walk
    EXPECT_FALSE(robot->IsStartMoving());
    // Taken after the first 0.9 s, so a shift while the figure settles does not count as walking.
    glm::vec3 myStart = me->transform()->position();
    bool walked = false;
    // The robot's start time is not fixed, so this polls for up to 100 steps of 0.1 s, or 10 s,
    // and ends at the first step that finds it moving.
    for (int i = 0; i < 100 && !walked; ++i) {
        Step(1, 0.1f);
        walked = robot->IsStartMoving();
    }
    EXPECT_TRUE(walked);
    // Ten more seconds, with no joystick input, in which the own player has to stay where it was.
    Step(100, 0.1f);
    ExpectNear(me->transform()->position(), myStart);  // never walks by itself

    guild->RemoveAllPlayer();
    EXPECT_EQ(guild->PlayerCount(), 0u);
    // Cleared after the removal, so the check below covers only what the leftover timers write.
    // The 12 s that follow are longer than the 10 s allowed for a first walk.
    log.Clear();
    Step(120, 0.1f);  // pending robot timers find no player
    for (auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

class HomeTest : public HubScenesTest {
protected:
    void SetUp() override {
        HubScenesTest::SetUp();
        auto* go = engine::GameObject::Create("HomeCtrl");
        go->SetActive(false);
        home = go->AddComponent<GameHomeSceneControl>();
        auto* spot = engine::GameObject::Create("Spot");
        // Deliberately unlike the positions the tests pass to CreateHomePlayer, so a check can
        // tell which of the two was used.
        spot->transform()->SetPosition({3, 0, 4});
        home->m_OwnHeroRoot = spot->transform();
        auto* objs = engine::GameObject::Create("Objs");
        room = engine::GameObject::Create("Room");
        // Room hangs below m_SceneObjsRoot, so colliders parented to it fall under
        // SetCanHideObjShowState.
        room->transform()->SetParent(objs->transform(), false);
        home->m_SceneObjsRoot = objs->transform();
        go->SetActive(true);
    }
    GameHomeSceneControl* home = nullptr;
    engine::GameObject* room = nullptr;
};

TEST_F(HomeTest, OneOwnPlayerStandsAtTheSpotWithItsBoxColliderOffAndAShadow) {
    EXPECT_EQ(GameHomeSceneControl::GetInst(), home);
    home->CreateHomePlayer("Hero", 100, 9, "Name", {50, 0, 50});
    PlayerMoveController* first = home->OwnPlayer();
    ASSERT_NE(first, nullptr);
    // A Ref reads as null once its object is destroyed, so it can show that the second
    // CreateHomePlayer removed the first player, where the raw pointer could not.
    engine::Ref<engine::GameObject> firstNode(first->gameObject());
    home->CreateHomePlayer("Hero", 100, 9, "Name", {60, 0, 60});
    PlayerMoveController* own = home->OwnPlayer();
    ASSERT_NE(own, nullptr);
    StepUntilLoaded(own->PlayerDoll());
    Step(2);
    EXPECT_FALSE(firstNode);
    EXPECT_EQ(own->gameObject()->name(), "OwnPlayer_doll");
    EXPECT_EQ(own->PlayerID, 9);
    EXPECT_TRUE(own->IsOwePlayer());
    // Neither (50, 0, 50) nor (60, 0, 60) counts: the player stands at m_OwnHeroRoot.
    ExpectNear(own->transform()->position(), {3, 0, 4});
    engine::GameObject* model = own->PlayerDoll()->ModelObj();
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->transform()->Find("Collider")->gameObject()->activeSelf());
    // The shadow call must be the last journal entry, made with both flags set.
    EXPECT_EQ(journal.back(), "shadow " + model->name() + " fresh");
}

TEST_F(HomeTest, TapsReportTheNearestHitAndHidingLeavesThePlayerUnlessAsked) {
    Box("Chair", 5);
    Box("Floor", 12);
    engine::GameObject* sofa = Box("Sofa", 40);
    // The true keeps the world position, so the sofa stays at depth 40 on the tap ray while it
    // becomes part of the room. Chair and Floor remain outside it.
    sofa->transform()->SetParent(room->transform(), true);
    Step();
    std::vector<std::string> names;
    home->GetClickObjFun = [&](const std::string& n) { names.push_back(n); };
    TapCentre();
    EXPECT_EQ(names, std::vector<std::string>{"Chair"});

    home->CreateHomePlayer("Hero", 100, 9, "", {});
    StepUntilLoaded(home->OwnPlayer()->PlayerDoll());
    engine::GameObject* model = home->OwnPlayer()->PlayerDoll()->ModelObj();
    // The first argument is the state to show, the second says whether the player is included.
    // With false, false the sofa's collider goes off and the model stays visible.
    home->SetCanHideObjShowState(false, false);
    EXPECT_FALSE(sofa->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_TRUE(model->activeSelf());
    home->SetCanHideObjShowState(false, true);
    EXPECT_FALSE(model->activeSelf());
    home->SetCanHideObjShowState(true, true);
    EXPECT_TRUE(model->activeSelf());
    EXPECT_TRUE(sofa->GetComponent<engine::BoxCollider>()->enabled());

    home->ReleaseObj();
    EXPECT_EQ(home->OwnPlayer(), nullptr);
    home->ReleaseObj();  // nothing left to release
}

}  // namespace

namespace {

// The content's guild and home scenes build with their controllers wired.
class HubContentTest : public HubScenesTest {
protected:
    void Build(const std::string& bundle, const std::string& scene) {
        // Comes before BuildInto, so the scene's world components are known by the time the
        // description is built.
        RegisterWorldTypes();
        std::ifstream file(std::string(CLIENT_SOURCE_DIR) + "/content/bundles/" + bundle + "/" + scene);
        // A failed ASSERT leaves only this helper, not the test that called it. The callers
        // therefore check GetInst() for null themselves.
        ASSERT_TRUE(file);
        engine::SceneDescription description;
        description.roots = nlohmann::json::parse(file)["roots"];
        description.BuildInto();
        Step();
        EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[Template]"));
    }
};

TEST_F(HubContentTest, TheGuildSceneLetsRobotsWalkOnItsGround) {
    Build("scenes_guild", "Scenes_Guild.scene");
    GameGuildSceneControl* guild = GameGuildSceneControl::GetInst();
    ASSERT_NE(guild, nullptr);
    // The reference stored in the scene data must resolve to the very object that was built, not
    // just to something non-null.
    EXPECT_EQ(guild->m_OtherHeroRoot.get(), engine::GameObject::Find("OtherHeroRoot")->transform());
    guild->SetSceneObjPos(1, engine::GameObject::Find("Points/Point_2"));
    guild->CreateOtherPlayer("Orc", 100, 5, "Robot", {0, 0, 0}, false, 100, false);
    // The doll loads over several frames, so the walk is asked for only once it is there.
    StepUntilLoaded(guild->Player(5)->PlayerDoll());
    EXPECT_TRUE(guild->OnePlayerGoto(5, {6, 0, 6}));
}

TEST_F(HubContentTest, TheHomeSceneStandsThePlayerAtItsSpot) {
    Build("scenes_home", "Scenes_Home.scene");
    GameHomeSceneControl* home = GameHomeSceneControl::GetInst();
    ASSERT_NE(home, nullptr);
    home->CreateHomePlayer("Hero", 100, 1, "", {});
    StepUntilLoaded(home->OwnPlayer()->PlayerDoll());
    // The empty position passed above plays no part: (0, 0, 1) is where the content puts its spot.
    ExpectNear(home->OwnPlayer()->transform()->position(), {0, 0, 1});
    home->SetCanHideObjShowState(false, false);
    // The chair sits two levels below SceneObjs, so this also shows that the switch reaches nested
    // objects.
    EXPECT_FALSE(engine::GameObject::Find("SceneObjs/Furniture/Chair")->GetComponent<engine::BoxCollider>()->enabled());
}

}  // namespace
