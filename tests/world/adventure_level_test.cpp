/*
 * Drives the level's camera follow and its touch input. StartFollowing creates a player, selects
 * module mode and places the camera; from then on PlayerAt moves the player and steps a frame, in
 * which the camera reacts. Taps and pans go through the engine's input queue, one touch phase per
 * frame, and share a click throttle whose stamp outlives a case, so the fixture clears it before
 * and after. Delayed calls are checked at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/maths.h"
#include "engine/physics/physics.h"
#include "tests/world/camera_fixture.h"
#include "ui/delay_lua_fun.h"
#include "world/adventure_level.h"
#include "world/camera_module.h"

namespace {

using testing_support::ExpectNear;

class AdventureLevelTest : public testing_support::CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        ClientFramework::DelayLuaFun::ClearTime();
        cam = MakeCamera("Main Camera");
        level = engine::GameObject::Create("Level")->AddComponent<AdventureLevelCtrl>();
        level->PlayerRoot = engine::GameObject::Create("PlayerRoot");
        Step(15);  // past the first 0.2 s of the click throttle
    }
    void TearDown() override {
        ClientFramework::DelayLuaFun::ClearTime();
        CameraFixture::TearDown();
    }
    // An own player without a model (nothing to load) at the origin.
    void MakePlayer() {
        level->CreateOwnPlayer("", 100, 1, "me", {0, 0, 0}, 0, false, false);
        player = level->PlayerMoveObj.get();
        ASSERT_NE(player, nullptr);
    }
    // The level in module mode with the camera placed for a player at the origin.
    void StartFollowing() {
        // The player must exist before the camera is placed, because the follow measures its
        // offset between the two.
        MakePlayer();
        level->SetUseSubCamera(false);
        level->ResetCameraPos({0, 0, 0});
        Step();
    }
    void PlayerAt(glm::vec3 p) {
        player->transform()->SetPosition(p);
        Step();
    }
    // Projects with the camera as it stands now, so move the camera and step a frame before asking
    // for a point.
    glm::vec2 ScreenOf(glm::vec3 world) {
        glm::vec3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Each phase gets its own frame. Equal points send no move and make a tap of two frames;
    // different points make a pan of three.
    void Touch(glm::vec2 from, glm::vec2 to) {
        auto& input = engine::InputQueue::Get();
        input.BeginTouch(0, from);
        Step();
        if (to != from) {
            input.MoveTouch(0, to);
            Step();
        }
        input.EndTouch(0, to);
        Step();
    }
    engine::BoxCollider* Box(const std::string& name, glm::vec3 at) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        return go->AddComponent<engine::BoxCollider>();
    }

    engine::Camera* cam = nullptr;
    AdventureLevelCtrl* level = nullptr;
    engine::GameObject* player = nullptr;
};

TEST_F(AdventureLevelTest, ResetPlacesTheCameraAndTheFollowKeepsItsDepth) {
    StartFollowing();
    ExpectNear(module->Pos(), {2, 5.1f, -17.88f});
    ExpectNear(engine::Quaternions::ToEuler(module->Rot()), {10, 0, 0}, 1e-3f);
    // Player minus camera: (0, 0, 0) - (2, 5.1, -17.88).
    ExpectNear(level->m_CameraAndPlayerOffset, {-2, -5.1f, 17.88f});
    // The camera goes to x = 5 + 2 and y = 1 + 5.1. Following in depth would give z = 30 - 17.88 =
    // 12.12, but z keeps its value from the reset.
    PlayerAt({5, 1, 30});  // no markers: the clamp gives the candidate; z stays
    ExpectNear(module->Pos(), {7, 6.1f, -17.88f});
    ExpectNear(cam->transform()->position(), {7, 6.1f, -17.88f});

    // With updates off, the player's move to x = 9 would otherwise bring the camera to 11.
    level->SetUpdateCameraPosState(false);
    PlayerAt({9, 1, 0});
    ExpectNear(module->Pos(), {7, 6.1f, -17.88f});
}

TEST_F(AdventureLevelTest, AMarkerInViewHoldsTheCameraUntilItLeaves) {
    StartFollowing();
    auto* marker = engine::GameObject::Create("LeftLimit");
    marker->transform()->SetPosition({-30, 0, 0});
    level->SetCameraPosLimit({-1000, 0, 0}, {1000, 0, 0});  // stored only: never clamps
    PlayerAt({-10, 0, 0});
    ExpectNear(module->Pos(), {-8, 5.1f, -17.88f});
    level->SetCameraPosLeftLimitObj(marker);
    PlayerAt({-16, 0, 0});  // from x = -14 the marker would come into view
    ExpectNear(module->Pos(), {-14, 5.1f, -17.88f});
    // Following would give (-23, 7.1); the hold stops y as well as x.
    PlayerAt({-25, 2, 0});  // held at the first position that saw it
    ExpectNear(module->Pos(), {-14, 5.1f, -17.88f});
    PlayerAt({-5, 0, 0});  // out of view again: follows, the hold is forgotten
    ExpectNear(module->Pos(), {-3, 5.1f, -17.88f});
    // The camera gets to -18, past the earlier hold at -14, so a new hold starts from the new
    // position.
    PlayerAt({-20, 0, 0});
    ExpectNear(module->Pos(), {-18, 5.1f, -17.88f});

    // A null marker lifts the limit, and x = -40 + 2 is reached.
    level->SetCameraPosLeftLimitObj(nullptr);
    PlayerAt({-40, 0, 0});
    ExpectNear(module->Pos(), {-38, 5.1f, -17.88f});
}

TEST_F(AdventureLevelTest, OverlayModeTakesTheLayersOnAnOverlayCamera) {
    const int character = engine::LayerMask::Bit(engine::LayerMask::NameToLayer("Character"));
    // A missing layer would give an empty mask, and the check on the main camera below would pass
    // without proving anything.
    ASSERT_NE(character, 0);
    level->AddCameraLayerNames("Character");
    level->AddCameraLayerNames("Character");
    EXPECT_EQ(level->cameraLayerNames().size(), 1u);
    cam->transform()->SetPosition({1, 2, 3});
    EXPECT_EQ(level->GetSubCamera(), nullptr);
    level->SetUseSubCamera(true);
    ASSERT_NE(level->subCamera(), nullptr);
    EXPECT_EQ(level->subCamera()->gameObject()->name(), "PlayerCamera");
    // The main camera's position is remembered when the overlay is switched on.
    ExpectNear(level->m_MainCameraOrginPos, {1, 2, 3});
    EXPECT_EQ(level->GetSubCamera(), level->subCamera()->Sub_Camera());
    // The layer moves from the main camera to the overlay: the overlay draws nothing else, and the
    // main camera no longer draws it.
    EXPECT_EQ(level->GetSubCamera()->cullingMask(), character);
    EXPECT_EQ(cam->cullingMask() & character, 0);

    MakePlayer();
    level->ResetCameraPos({0, 0, 0});  // through the overlay: the main camera moves at once
    ExpectNear(cam->transform()->position(), {2, 5.1f, -17.88f});

    level->SetUseSubCamera(false);  // module mode, the overlay stays shown
    EXPECT_TRUE(level->subCamera()->Sub_Camera()->gameObject()->activeSelf());
    EXPECT_EQ(level->GetSubCamera(), module->GetCamera());
}

TEST_F(AdventureLevelTest, TapsReportEveryObjectUnderThePointNearestFirst) {
    module->SetPos({0, 0, -20});
    Step();
    // Created out of order, so the expected list can only come from sorting by distance from the
    // camera at z = -20.
    Box("Far", {0, 0, 6});
    Box("Near", {0, 0, 0});
    Box("Middle", {0, 0, 3});
    std::vector<std::string> tapped;
    level->SetTapCallbackFunc([&](engine::GameObject* go) { tapped.push_back(go ? go->name() : "none"); });
    glm::vec2 at = ScreenOf({0, 0, 0});
    Touch(at, at);
    EXPECT_EQ(tapped, (std::vector<std::string>{"Near", "Middle", "Far"}));

    tapped.clear();
    // Lets the throttle run out; otherwise the next tap would be dropped for that reason and prove
    // nothing about the empty spot.
    Step(15);
    // A miss makes no call at all; a call with null would have added "none".
    Touch(ScreenOf({0, 50, 0}), ScreenOf({0, 50, 0}));  // nothing there
    EXPECT_TRUE(tapped.empty());
    Step(15);
    level->CanClick = false;
    Touch(at, at);
    EXPECT_TRUE(tapped.empty());
}

TEST_F(AdventureLevelTest, ThrottledTapsDoNotRestampButPanningTapsDo) {
    module->SetPos({0, 0, -20});
    Step();
    Box("Chest", {0, 0, 0});
    int taps = 0;
    level->SetTapCallbackFunc([&](engine::GameObject*) { ++taps; });
    glm::vec2 at = ScreenOf({0, 0, 0});

    ClientFramework::DelayLuaFun::SetNow();  // a click elsewhere
    Step(3);
    Touch(at, at);  // dropped, and the throttle keeps its stamp
    EXPECT_EQ(taps, 0);
    // Counted from the stamp, the dropped tap ends on frame 5 and the next on frame 12. Had the
    // dropped tap stamped anew, only 7 frames would lie between them and the second tap would be
    // lost too.
    Step(5);  // 0.2 s after the click elsewhere
    Touch(at, at);
    EXPECT_EQ(taps, 1);

    Step(15);
    Touch(at, at + glm::vec2(10, 0));  // a tap whose touch panned: dropped, but stamped
    EXPECT_EQ(taps, 1);
    // Comes right after the pan and is dropped, which shows that the pan left a stamp.
    Touch(at, at);
    EXPECT_EQ(taps, 1);
    Step(15);
    Touch(at, at);
    EXPECT_EQ(taps, 2);
}

TEST_F(AdventureLevelTest, PansReportTheirStartOnEveryMove) {
    std::vector<glm::vec2> pans;
    level->SetPanLeftCallbackFunc([&](glm::vec2 start) { pans.push_back(start); });
    auto& input = engine::InputQueue::Get();
    level->CanClick = false;
    input.BeginTouch(0, {100, 100});
    Step();
    input.MoveTouch(0, {150, 100});  // not tracked while taps and pans are off
    Step();
    level->CanClick = true;
    // The first move seen with input on becomes the start of the pan, not the touch-down point at
    // x = 100.
    input.MoveTouch(0, {150.5f, 100});  // tracking starts here
    Step();
    input.MoveTouch(0, {200, 100});
    Step();
    input.MoveTouch(0, {260, 120});
    Step();
    input.EndTouch(0, {260, 120});
    Step();
    // The move that starts tracking reports nothing; the moves to 200 and 260 each report, and
    // both give the start, not the current point.
    ASSERT_EQ(pans.size(), 2u);
    ExpectNear(glm::vec3(pans[0], 0), {150.5f, 100, 0});
    ExpectNear(glm::vec3(pans[1], 0), {150.5f, 100, 0});
}

TEST_F(AdventureLevelTest, ResetAllEndsTouchInputUntilTheNextEnable) {
    EXPECT_TRUE(level->hasRecognizers());
    level->ResetAll();
    EXPECT_FALSE(level->hasRecognizers());
    // Recognizers are created when the component is enabled, so switching the object off and on
    // brings them back after a reset.
    level->gameObject()->SetActive(false);
    level->gameObject()->SetActive(true);
    EXPECT_TRUE(level->hasRecognizers());
}

TEST_F(AdventureLevelTest, DelayedCallsRunOnceOnScaledTime) {
    int calls = 0;
    level->DelayCallLuaFunction(0.5f, [&] { ++calls; });
    // An empty function is accepted and must not disturb the call that is already waiting.
    level->DelayCallLuaFunction(0.1f, nullptr);
    Step(20);
    EXPECT_EQ(calls, 0);
    Step(20);
    EXPECT_EQ(calls, 1);
    // More than the whole delay passes again, so a repeating call would show.
    Step(60);
    EXPECT_EQ(calls, 1);
}

}  // namespace
