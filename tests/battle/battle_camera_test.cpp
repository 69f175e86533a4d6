/*
 * Checks how the battle camera picks its target, offsets and smoothing, and how the camera then
 * moves frame by frame. Tests give orders through the VeltBattleEngine facade, advance time with
 * Step, and compare the target and settings on the component or the pose on the camera module.
 * Each test starts from a fresh rig, and the last one rebuilds it for every broken variant.
 */
#include <gtest/gtest.h>

#include "battle/velt_battle_engine.h"
#include "engine/maths.h"
#include "tests/battle/battle_camera_fixture.h"

namespace {

using battle_test::BattleCameraFixture;
using battle_test::ExpectNear;
using engine::Quaternions;

class BattleCameraTest : public BattleCameraFixture {};

TEST_F(BattleCameraTest, ALookNodeViewSettlesBehindAndAboveTheNodeAlongItsAxesAndTurnsSlowly) {
    engine::Transform* look = looks[1]->transform();
    look->SetPosition(glm::vec3(3, 1, -4));
    look->SetLocalEulerAngles(glm::vec3(0, 90, 0));  // facing +x: "behind" is -x
    // A known starting pose, far from the goal in both position and rotation, makes the first
    // frame's small turn measurable.
    module->SetPos(glm::vec3(0, 0, 0));
    module->SetRot(Quaternions::Identity());
    VeltBattleEngine::CameraLookAtPos(2);
    EXPECT_EQ(battleCamera->cameraPositionSmoothing, 0.6f);
    EXPECT_EQ(battleCamera->cameraRotationSmoothing, 8.0f);

    Step();
    // The goal rotation is taken from the settled view point, not from where the camera is now.
    // With the node at (3, 1, -4) facing +x, that point is (-3, 3, -4), which gives the direction
    // (6, -2, 0).
    const glm::quat look1 = Quaternions::LookRotation(look->position() - glm::vec3(-3, 3, -4));
    // One frame closes dt / 8 of the rotation gap.
    EXPECT_LT(Quaternions::Angle(module->Rot(), Quaternions::Lerp(Quaternions::Identity(), look1, 1.0f / 480)), 0.01f);
    // The bound above would be less telling if the camera had not turned at all, so this one
    // demands visible movement.
    EXPECT_GT(Quaternions::Angle(module->Rot(), Quaternions::Identity()), 0.1f);

    Step(600);  // 10 s: the position has settled (smooth time 0.6)
    ExpectNear(module->Pos(), glm::vec3(3 - 6, 1 + 2, -4));
    // At 1/480 of the remaining gap per frame, 600 frames leave about (479/480)^600, or 0.29 of
    // it.
    EXPECT_GT(Quaternions::Angle(module->Rot(), look1), 1.0f);  // still turning after 10 s
}

TEST_F(BattleCameraTest, ViewChoiceEvolutionOverCamCfgOverDefaultAndAZeroDivisorSnaps) {
    // The values are offset, rotation, position smoothing and rotation divisor. Every set differs,
    // so a mix-up between sources fails on the numbers.
    battleCamera->ZorblinDefaultOffset_ = {glm::vec3(1, 1, 1), glm::vec3(0, 10, 0), 0.3f, 4};
    battleCamera->ZorblinEvolutionOffset_ = {glm::vec3(2, 2, 2), glm::vec3(0, 20, 0), 0.2f, 0};
    battleCamera->PlayerTargetOffset = glm::vec3(0, 1.5f, 0);
    VeltActorCtrl* plain = Actor("Plain", glm::vec3(0, 0, 10));
    VeltActorCtrl* framed = Actor("Framed", glm::vec3(0, 0, 10));
    auto* cfg = framed->gameObject()->AddComponent<CamCfg>();
    cfg->offset_config = glm::vec3(0, 0, 5);
    // A zero divisor is stored as 0.01, as the expected values below show, which keeps dt /
    // divisor finite.
    cfg->rotationSmooth = 0;

    struct Case {
        VeltActorCtrl* actor;
        bool evolution;
        glm::vec3 offset, rot, pos;
        float smooth, divisor;
    } cases[] = {
        {plain, false, {1, 1, 1}, {0, 10, 0}, {0, 1.5f, 0}, 0.3f, 4},
        {framed, false, {0, 0, 5}, {0, 0, 0}, {0, 0, 0}, 0.6f, 0.01f},
        {framed, true, {2, 2, 2}, {0, 20, 0}, {0, 1.5f, 0}, 0.2f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actor->name() + (c.evolution ? " evolution" : ""));
        VeltBattleEngine::CameraLookAtActor(c.actor, c.evolution);
        EXPECT_EQ(battleCamera->_target.get(), c.actor->transform());
        ExpectNear(battleCamera->camera_cfg, c.offset);
        ExpectNear(battleCamera->_rotOffset, c.rot);
        ExpectNear(battleCamera->_posOffset, c.pos);
        EXPECT_EQ(battleCamera->cameraPositionSmoothing, c.smooth);
        EXPECT_EQ(battleCamera->cameraRotationSmoothing, c.divisor);
    }

    // The divisor 0.01 snaps the rotation onto the look direction in one frame.
    VeltBattleEngine::CameraLookAtActor(framed, false);
    // One frame is 1/60 s, and 1/60 / 0.01 is about 1.67, more than the whole gap, so the turn
    // completes at once.
    Step();
    const glm::vec3 point = framed->transform()->position() - glm::vec3(0, 0, 5);
    EXPECT_LT(Quaternions::Angle(module->Rot(), Quaternions::LookRotation(framed->transform()->position() - point)), 0.01f);
}

TEST_F(BattleCameraTest, AnImmediateLookLandsInTheSameFrameAndDoesNotDrift) {
    looks[0]->transform()->SetPosition(glm::vec3(5, 0, 5));
    VeltBattleEngine::CameraLookAtPos(1, true);
    // The node at (5, 0, 5) is unrotated, so subtracting (0, -2, 6) gives (5, 2, -1).
    const glm::vec3 expected(5, 2, -1);
    // Written to the camera at once, before any frame.
    ExpectNear(cameraObject->transform()->position(), expected);
    // Leftover velocity would carry the smoothing past the goal in the following frames, hence the
    // 30-frame check with a tighter tolerance.
    EXPECT_EQ(battleCamera->cameraVelocity, glm::vec3(0.0f));
    for (int i = 0; i < 30; ++i) {
        Step();
        ExpectNear(module->Pos(), expected, 1e-4f);
    }
}

TEST_F(BattleCameraTest, LookIdsOutsideOneToFiveAndMissingNodesChangeNothing) {
    VeltBattleEngine::CameraLookAtPos(2);
    // These are the nearest ids outside the range on either side. The log is cleared for each, so
    // both must report their own error, and the target must stay on view 2.
    for (int id : {0, 6}) {
        log.Clear();
        VeltBattleEngine::CameraLookAtPos(id);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[CameraLookAtPos]pos is out of range")) << id;
        EXPECT_EQ(battleCamera->_target.get(), looks[1]->transform());
    }
    // Id 4 is in range but its node is gone, which takes a different error path and must also keep
    // the old target.
    engine::DestroyImmediate(looks[3]);
    VeltBattleEngine::CameraLookAtPos(4);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[GetBattleCamera]no target pos:4"));
    EXPECT_EQ(battleCamera->_target.get(), looks[1]->transform());
}

TEST_F(BattleCameraTest, LookingAtAnActorIsIgnoredWhileTheBattleCameraIsDisabledWhichLeavesThePoseAlone) {
    VeltActorCtrl* actor = Actor("A", glm::vec3(0, 0, 20));
    VeltBattleEngine::CameraLookAtPos(2, true);
    VeltBattleEngine::ActiveBattleCamera(false);
    VeltBattleEngine::CameraLookAtActor(actor, false);
    EXPECT_EQ(battleCamera->_target.get(), looks[1]->transform());
    // A pose the camera would not choose itself: if the disabled component still wrote to the
    // module, ten frames would pull it away from here.
    module->SetPos(glm::vec3(7, 7, 7));
    Step(10);
    EXPECT_EQ(module->Pos(), glm::vec3(7, 7, 7));
    VeltBattleEngine::ActiveBattleCamera(true);
    // The same call that was ignored above now takes effect, so it was the disabled state that
    // blocked it and not the actor.
    VeltBattleEngine::CameraLookAtActor(actor, false);
    EXPECT_EQ(battleCamera->_target.get(), actor->transform());
}

TEST_F(BattleCameraTest, TheTouchCameraIsSwitchedThroughTheFacade) {
    VeltBattleEngine::ActiveTouchCamera(true);
    EXPECT_TRUE(VeltBattleEngine::GetTouchCamera()->isActive());
    VeltBattleEngine::ActiveTouchCamera(false);
    EXPECT_FALSE(VeltBattleEngine::GetTouchCamera()->isActive());
}

TEST_F(BattleCameraTest, FindingTheCameraLogsEachMissingPieceAndFindsItAgainInANewScene) {
    struct Case {
        const char* what;
        // The lambdas read the fixture's members when they are called, so they act on the rig that
        // the loop has just rebuilt.
        std::function<void()> breakRig;
        const char* error;
        bool rootFound;
    } cases[] = {
        {"no root", [&] { engine::DestroyImmediate(root); }, "[GetBattleCameraRoot]no BattleCamera node in this scene", false},
        {"no camera node", [&] { engine::DestroyImmediate(cameraObject); },
         "[GetBattleCamera]no BattleCamera/CameraNode/Camera node in this scene", true},
        {"no battle camera", [&] { engine::DestroyImmediate(battleCamera); }, "[GetBattleCamera]no BattleCamera component on camera node",
         true},
        {"no touch camera", [&] { engine::DestroyImmediate(cameraObject->GetComponent<TouchCamera>()); },
         "[GetBattleCamera]no TouchCamera component on camera node", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        // Keeps SetUp from looking the rig up, so the first lookup in the new scene happens after
        // the piece has been removed.
        findCamera = false;
        SetUp();
        c.breakRig();
        log.Clear();
        // The lookup itself logs the errors, so it has to come after the clear. Only a missing
        // root yields null; with another piece missing the root is still returned.
        EXPECT_EQ(VeltBattleEngine::GetBattleCameraRoot() != nullptr, c.rootFound);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error));
    }
}

}  // namespace
