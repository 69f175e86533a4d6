/*
 * Drives a PlayerMoveController frame by frame on a flat floor: by joystick, by keyboard, on an
 * automatic walk and as a pet, and checks its event areas, head bubbles and release. Walker()
 * yields a character whose model has arrived; the tests then give an order, step some frames and
 * compare positions, callbacks or the journal of clips and timelines. At full push a steered
 * character covers 3.5 * 0.018 = 0.063 units a frame. StartScripts() must run before Events() can
 * count anything.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "engine/input/input.h"
#include "tests/world/doll_fixture.h"
#include "ui/joystick.h"
#include "world/player_move_controller.h"

namespace doll_test {
namespace {

class PlayerMoveTest : public DollFixture {
protected:
    void SetUp() override {
        DollFixture::SetUp();
        Floor(50);
    }
    void TearDown() override {
        // Only a test that called StartScripts() has a manager to close. The script folder and the
        // start setup outlive the test, and the setup's lambda captures this fixture, so both are
        // reset before it dies.
        if (lua) lua->Close();
        ClientFramework::LuaLoader::SetLooseScriptsFolder("");
        ClientFramework::LuaManager::StartSetup() = {};
        DollFixture::TearDown();
    }
    // A walking character whose model has arrived, standing at pos.
    PlayerMoveController* Walker(const std::string& model, bool own, glm::vec3 pos = glm::vec3(0.0f)) {
        // The own flag sets both the doll's type and the controller's mode, so the two can't
        // disagree. The caller gets the controller one frame after the model has arrived.
        DollControl* doll = MakeDoll(model, nullptr, 100, own ? DollTypeEnum::Player : DollTypeEnum::Npc, glm::vec3(0.0f), true);
        doll->SetBornPos(pos, 0);
        auto* mover = doll->gameObject()->AddComponent<PlayerMoveController>();
        mover->SetIsOwePlayer(own);
        StepUntilLoaded(doll);
        Step();
        return mover;
    }
    // Scripts whose EventManager counts the global events by name.
    void StartScripts() {
        auto dir = root / "scripts";
        std::filesystem::create_directories(dir);
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before InitStart() can load it.
        std::ofstream(dir / "Main.lua") << "events = {}\n"
                                           "EventManager = {}\n"
                                           "function EventManager.OnGlobalEvent(name) events[name] = (events[name] or 0) + 1 end\n"
                                           "function Main() end\n";
        ClientFramework::LuaLoader::SetLooseScriptsFolder(dir.string());
        ClientFramework::LuaManager::StartSetup() = {};
        ClientFramework::LuaManager::StartSetup().dataPath = [this] { return root.string() + "/"; };
        lua = engine::GameObject::Create("GameManager")->AddComponent<ClientFramework::LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, lua.get());
        lua->InitStart();
    }
    // Lua's load compiles the text into a function, which is then called for the count. An event
    // not seen yet gives 0 through the "or", while -1 means that the lookup itself failed. The
    // name is pasted between single quotes, so it must hold none.
    int Events(const std::string& name) {
        auto out = lua->CallFunction("load", "return events['" + name + "'] or 0");
        if (out.empty() || !out[0].AsRef()) return -1;
        auto got = engine::lua::LuaFunction(*out[0].AsRef()).CallValues();
        return got.empty() ? -1 : int(got[0].AsNumber());
    }
    static glm::vec2 Flat(glm::vec3 v) { return {v.x, v.z}; }

    engine::Ref<ClientFramework::LuaManager> lua;
};

TEST_F(PlayerMoveTest, JoystickStepsTheOwnPlayerPastItsDeadZoneAndAnnouncesEachEpisodeOnce) {
    StartScripts();
    PlayerMoveController* player = Walker("Hero", true);
    player->SetIsJoyStickMode(true);
    auto* stick = engine::GameObject::Create("Joystick")->AddComponent<UI_Joystick_Ctrl>();
    engine::Transform* node = player->transform();
    struct Case {
        float push;  // knob distance of a radius of 80
        float moved;  // after 10 frames
    };
    // Pushes of 8, 80 and 40 are 0.1, 1 and 0.5 of the radius: the first lies in the dead zone,
    // the others scale the step, giving 10 * 0.063 = 0.63 and 0.315 units.
    for (const Case& c : {Case{8, 0.0f}, Case{80, 10 * 3.5f * 0.018f}, Case{40, 10 * 0.5f * 3.5f * 0.018f}}) {
        glm::vec3 before = node->position();
        stick->OnMove(1, 0, c.push);
        Step(10);
        EXPECT_NEAR(glm::distance(Flat(before), Flat(node->position())), c.moved, 1e-3f) << c.push;
    }
    EXPECT_EQ(Events("OnJoystickModeBegin"), 1);  // 80 then 40 is one episode
    // NowDir() holds the step of the last frame at half push, 0.0315, and not a unit vector.
    EXPECT_NEAR(player->NowDir().x, 0.5f * 3.5f * 0.018f, 1e-5f);
    EXPECT_TRUE(player->IsWalkingAniPlay());

    // Released: the player stops where it is; the next push is a new episode.
    stick->OnMove(0, 0, 0);
    Step(30);
    EXPECT_FALSE(player->IsWalkingAniPlay());
    stick->OnMove(0, 1, 80);
    Step();
    EXPECT_EQ(Events("OnJoystickModeBegin"), 2);

    // Blocked joystick does nothing.
    player->SetIsJoyStickStop(true);
    glm::vec3 before = node->position();
    // The knob is still pushed to 80 here, so only the flag keeps the player in place.
    Step(10);
    EXPECT_NEAR(glm::distance(Flat(before), Flat(node->position())), 0.0f, 1e-4f);
}

TEST_F(PlayerMoveTest, TheKeyboardAxesSteerWithoutAnOnScreenJoystick) {
    PlayerMoveController* player = Walker("Hero", true);
    player->SetIsJoyStickMode(true);
    engine::InputQueue::Get().PushKey(engine::KeyCode::D, true);
    Step();  // the key is held from this frame
    glm::vec3 before = player->transform()->position();
    Step(4);
    EXPECT_NEAR(player->transform()->position().x - before.x, 4 * 3.5f * 0.018f, 1e-3f);
    EXPECT_EQ(journal.front(), "anim 3 0.12");
}

TEST_F(PlayerMoveTest, AnAutomaticWalkHoldsTheJoystickUntilItEnds) {
    // With holds set, the stick pushed towards +z is ignored while the agent walks on to x = 20.
    // Without it the stick takes over from the first frame and ends the walk.
    for (bool holds : {true, false}) {
        PlayerMoveController* player = Walker(holds ? "Hero" : "Slime", true);
        player->SetIsJoyStickMode(true);
        player->SetIsCanJoyStickUntilAutoGoto(holds);
        bool inRange = false;
        ASSERT_TRUE(player->GotoTarget({20, 0, 0}, false, inRange));
        Step(20);  // the walk is under way
        auto* stick = engine::GameObject::Create("Joystick")->AddComponent<UI_Joystick_Ctrl>();
        stick->OnMove(0, 1, 80);  // push towards +z
        glm::vec3 before = player->transform()->position();
        Step(10);
        glm::vec3 after = player->transform()->position();
        if (holds) {
            EXPECT_GT(after.x - before.x, 0.5f) << "the agent walks on";
            EXPECT_NEAR(after.z, before.z, 1e-3f);
        } else {
            EXPECT_NEAR(after.z - before.z, 10 * 3.5f * 0.018f, 1e-3f);
            // Released: stands where it is.
            stick->OnMove(0, 0, 0);
            Step(60);
            glm::vec3 rest = player->transform()->position();
            // The first 60 frames let the stop settle; these 60 would show a walk to x = 20 being
            // taken up again.
            Step(60);
            EXPECT_NEAR(glm::distance(rest, player->transform()->position()), 0.0f, 1e-3f);
        }
        // The next pass makes its own stick and player, so neither of these may live on to steer
        // or be steered.
        engine::DestroyImmediate(stick->gameObject());
        engine::DestroyImmediate(player->gameObject());
    }
}

TEST_F(PlayerMoveTest, GotoTargetWithinReachReportsTheStopAtOnce) {
    PlayerMoveController* player = Walker("Hero", true, {0, 0, 0});
    int starts = 0, stops = 0;
    player->StartMoveFunc = [&](PlayerMoveController*, glm::vec3, engine::GameObject*) { ++starts; };
    player->StopMoveFunc = [&](PlayerMoveController*, glm::vec3, engine::GameObject*) { ++stops; };
    struct Case {
        float x;
        bool started, inRange;
    };
    // The reach lies between 3.4 and 3.6. A target inside it returns false with inRange true and
    // reports a stop without any walk; one outside it starts walking.
    for (const Case& c : {Case{3.4f, false, true}, Case{3.6f, true, false}}) {
        // Starts as the opposite of the expected value, so the call must write it to pass.
        bool inRange = !c.inRange;
        EXPECT_EQ(player->GotoTarget({c.x, 0, 0}, false, inRange), c.started) << c.x;
        EXPECT_EQ(inRange, c.inRange) << c.x;
    }
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(player->IsStartMoving());
    EXPECT_NEAR(player->transform()->forward().x, 1.0f, 1e-4f);

    // The walk: start reported once with the walk clip and timeline, stop once at the end.
    Step(120);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 2);
    EXPECT_FALSE(player->IsStartMoving());
    EXPECT_FALSE(player->IsWalkingAniPlay());
    // The journal is compared whole, so the target at 3.4 must have added nothing to it.
    std::vector<std::string> expected{"anim 3 0.12", "walk SSS_BHeroAudio_Move", "anim 38 -1"};
    EXPECT_EQ(journal, expected);

    // Without a walk timeline to load, walks go on without one; it is asked for once.
    PlayerMoveController* other = Walker("Slime", true, {-10, 0, 0});
    other->HeroMoveTimeLineName = "SSS_Missing";
    journal.clear();
    // Two walks, one to each side of -10, add only two clip entries each; the timeline's load
    // count stays at 1 through both.
    for (float x : {-20.0f, -5.0f}) {
        bool reached = false;
        ASSERT_TRUE(other->GotoTarget({x, 0, 0}, false, reached));
        Step(240);
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"anim 3 0.12", "anim 38 -1", "anim 3 0.12", "anim 38 -1"}));
    EXPECT_EQ(ClientFramework::ResourceManager::PreloadDict().at("SSS_Missing").count, 1);

    // Without an agent nothing walks.
    player->NavAgent()->SetEnabled(false);
    bool inRange = true;
    EXPECT_FALSE(player->GotoTarget({20, 0, 0}, false, inRange));
    EXPECT_FALSE(inRange);
}

TEST_F(PlayerMoveTest, APetFollowsItsOwner) {
    PlayerMoveController* owner = Walker("Hero", true, {0, 0, 0});
    PlayerMoveController* pet = Walker("Slime", false, {10, 0, 0});
    pet->SetPetTarget(owner->transform());
    pet->SetIsJoyStickMode(true);
    glm::vec3 before = pet->transform()->position();
    Step();
    EXPECT_NEAR(before.x - pet->transform()->position().x, 3.5f * 0.018f, 1e-3f);
    // Within the stopping distance it stands.
    pet->transform()->SetPosition({2, 0, 0});
    pet->NavAgent()->Warp({2, 0, 0});
    before = pet->transform()->position();
    Step(5);
    EXPECT_NEAR(glm::distance(before, pet->transform()->position()), 0.0f, 1e-3f);

    // An owner off the mesh: the pet is warped to the mesh point nearest to it, within 10.
    pet->SetIsJoyStickMode(false);
    owner->NavAgent()->SetEnabled(false);
    // The owner's agent is off because 54 is past the floor's edge at 50; the nearest mesh point
    // is still within the 10 allowed. A single frame takes the pet from 2 to beyond 48.5, which
    // walking can't do.
    owner->transform()->SetPosition({54, 0, 0});
    Step();
    EXPECT_GT(pet->transform()->position().x, 48.5f);  // the floor's edge, inset by the agents' radius
}

TEST_F(PlayerMoveTest, EventAreasReportEachSideOfTheirConeOnce) {
    PlayerMoveController* player = Walker("Hero", true, {0, 0, 0});
    std::vector<std::string> seen;
    player->EnterAreaFunc = [&](engine::Collider* c) { seen.push_back("enter " + c->name()); };
    player->ExitAreaFunc = [&](engine::Collider* c) { seen.push_back("exit " + c->name()); };
    player->StayAreaFunc = [&](engine::Collider*, bool in) { seen.push_back(in ? "in" : "out"); };
    engine::GameObject* events = engine::GameObject::Create("EventRootNode");
    engine::GameObject* area = engine::GameObject::Create("Area");
    area->transform()->SetParent(events->transform(), false);
    area->transform()->SetPosition({10, 0, 0});
    area->transform()->SetEulerAngles({0, -90, 0});  // facing -x, towards the start
    auto* box = area->AddComponent<engine::BoxCollider>();
    // Centred on x = 10, the box spans 7 to 13, and the area faces -x: 8, 9 and 8.5 are in front,
    // 12 is inside but behind, 30 is outside. The side is reported when it changes, and again
    // after each new entry.
    box->SetSize({6, 4, 6});
    box->SetIsTrigger(true);

    auto moveTo = [&](glm::vec3 p) {
        player->NavAgent()->Warp(p);
        Step(3);
    };
    moveTo({8, 0, 0});    // in front: inside the cone
    moveTo({9, 0, 0});    // still in front: nothing new
    moveTo({12, 0, 0});   // behind the area's centre
    moveTo({8.5f, 0, 0});  // in front again
    moveTo({30, 0, 0});   // out
    moveTo({8, 0, 0});    // back in: reported again
    std::vector<std::string> expected{"enter Area", "in", "out", "in", "exit Area", "enter Area", "in"};
    EXPECT_EQ(seen, expected);

    // The own model's colliders are never areas.
    seen.clear();
    engine::Transform* own = player->PlayerDoll()->ModelObj()->transform()->Find("Collider");
    // As an enabled trigger this could pass for an area; it must be told apart as part of the
    // player's own model. The player also still stands in Area at x = 8, which must bring no
    // repeats.
    own->GetComponent<engine::BoxCollider>()->SetEnabled(true);
    own->GetComponent<engine::BoxCollider>()->SetIsTrigger(true);
    Step(3);
    EXPECT_EQ(seen, std::vector<std::string>{});
}

TEST_F(PlayerMoveTest, AWordBubbleGoesWithItsLastHideTime) {
    PlayerMoveController* player = Walker("Hero", true);
    player->SetPlayerHeadWord("hi", 5, true, true, 30, 0.1f);
    BubbleInfo* bubble = player->BubbleHeadWord();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->UIOffset, glm::vec3(0, 0, 0));  // scale 1 x 100 % lowered by 1 for an NPC
    EXPECT_EQ(bubble->EBubbleType, BubbleInfo::BubbbleTypeEnum::BUBBLE_WORD);
    engine::Ref<BubbleInfo> ref(bubble);
    // Two seconds at 60 frames each. The second word restarts the 5 s: at 6.5 s the first hide
    // time is past and the bubble still stands, and it is gone 40 frames later, about 5.2 s after
    // the second word.
    Step(120);
    player->SetPlayerHeadWord("again", 5, true, true, 30, 0.1f);
    EXPECT_EQ(player->BubbleHeadWord(), bubble);
    EXPECT_EQ(bubble->Title(), "again");
    Step(60 * 4 + 30);  // 6.5 s after the first
    EXPECT_TRUE(ref);
    Step(40);
    EXPECT_FALSE(ref);
    EXPECT_EQ(player->BubbleHeadWord(), nullptr);

    // Without a hide time the word stays in the same bubble.
    player->SetPlayerHeadWord("stay", 0, true, true, 30, 0.1f);
    engine::Ref<BubbleInfo> staying(player->BubbleHeadWord());
    ASSERT_TRUE(staying);
    // A hide time of 0 starts no timer, so nothing is left that could take the bubble down in the
    // 10 s that follow.
    EXPECT_EQ(player->Timers().size(), 0u);
    Step(600);
    ASSERT_TRUE(staying);
    EXPECT_EQ(player->BubbleHeadWord(), staying.get());
    EXPECT_EQ(staying->Title(), "stay");

    player->SetPlayerName("Ann", false, 30, 0.1f);
    player->SetPlayerName("Bea", false, 30, 0.1f);
    ASSERT_NE(player->BubblePlayerName(), nullptr);
    EXPECT_EQ(player->BubblePlayerName()->Title(), "Bea");
    EXPECT_EQ(player->BubblePlayerName()->UIOffset, glm::vec3(0, 1, 0));
}

TEST_F(PlayerMoveTest, AReleasedControllerTakesItsDollAgain) {
    PlayerMoveController* player = Walker("Hero", true);
    DollControl* doll = player->PlayerDoll();
    player->Release(false);
    bool inRange = false;
    // The order is given while there is no doll. It isn't lost: after Reinit() the player walks
    // without a second call.
    player->GotoTarget({20, 0, 0}, false, inRange);
    Step(30);
    EXPECT_FALSE(player->IsWalkingAniPlay());  // no doll: no walking
    player->Reinit();
    EXPECT_EQ(player->PlayerDoll(), doll);
    Step(2);
    EXPECT_TRUE(player->IsWalkingAniPlay());
}

}  // namespace
}  // namespace doll_test
