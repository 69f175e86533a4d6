/*
 * Plays camera commands from real pooled timelines and checks what they leave on the camera module
 * and the battle camera. A test builds a template timeline with one command, pools it under a
 * name, sets the camera's starting pose, plays the pooled instance and steps frames by hand. The
 * starting pose has to be set before the play, because the command saves it and the closing checks
 * compare against it. The recurring rule is a handover: a command takes the camera from the battle
 * camera while it runs and gives it back, with the saved values, when it ends, pauses or is
 * stopped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/velt_cmt_camera.h"
#include "engine/maths.h"
#include "tests/battle/battle_camera_fixture.h"

namespace {

using battle_test::BattleCameraFixture;
using battle_test::ExpectNear;
using engine::GameObject;
using engine::Quaternions;

class CameraCommandTest : public BattleCameraFixture {
protected:
    void SetUp() override {
        BattleCameraFixture::SetUp();
        // The target stands 8 units straight ahead of the owner on +z. The expected positions
        // below, such as (0, 0, 8) and the orbit's (-8, 0, 8), are worked out from this layout.
        owner = Actor("Owner", glm::vec3(0, 0, 0), 0);
        target = Actor("Target", glm::vec3(0, 0, 8), 1);
        clipHolder = std::make_unique<engine::AnimationClip>();
        clipHolder->SetName("Cam_Clip");
        clipHolder->length = 2;
        clip = clipHolder.get();
    }
    // A timeline template of length frames with one command of type T over [start, end).
    template <class T>
    T* Timeline(const std::string& name, int length, float start, float end, const std::function<void(T&)>& configure = nullptr) {
        GameObject* go = Template(name);
        auto* timeline = go->AddComponent<VeltCmtTimeLineCtrl>();
        // Length counts frames at 30 a second, while Start and End are seconds. A Length of 30
        // with an End of 0.5 therefore leaves half a second in which the command is over but its
        // timeline still plays.
        timeline->Length = length;
        GameObject* child = GameObject::Create("cmd");
        child->transform()->SetParent(go->transform(), false);
        T* command = child->AddComponent<T>();
        command->Start = start;
        command->End = end;
        // The settings go in before the pool is created, so that the instances made from the
        // template carry them. The pointer returned is the template's command; changing it after
        // this point is not a way to reach the playing one, which Play hands out.
        if (configure) configure(*command);
        timeline->TimeLines.emplace_back(command);
        Pools().CreatePool(name, go, 1, false, VeltBattleEngine::GetSkillRoot()->transform());
        return command;
    }
    // The instance's own command (the clone of the template's).
    template <class T>
    VeltCmtTimeLineCtrl* Play(const std::string& name, T*& command, PlayTimeLineMode mode = PlayTimeLineMode::DEFAULT_MODE,
                              CameraAnimMode camera = CameraAnimMode::PLAY) {
        VeltCmtTimeLineCtrl* t = VeltBattleEngine::PlayTimeLine(name, owner->gameObject(), target->gameObject(), mode, false, camera);
        // The lookup by type is unambiguous because Timeline puts a single command under the
        // template. That also lets a caller pass a VeltCmtBase pointer and get whichever command
        // the timeline holds. The command is null when no timeline was played.
        command = t ? t->gameObject()->GetComponentInChildren<T>() : nullptr;
        return t;
    }
    void RunToEnd(VeltCmtTimeLineCtrl* t) {
        // The cap of 400 rounds keeps a timeline that never ends from hanging the run. Reaching it
        // is silent, so the failure shows in the caller's checks of the restored state.
        for (int i = 0; i < 400 && t->IsPlaying(); ++i) Action();
    }

    VeltActorCtrl* owner = nullptr;
    VeltActorCtrl* target = nullptr;
    // Owns the clip for the length of the test; the commands are given only the raw pointer below.
    std::unique_ptr<engine::AnimationClip> clipHolder;
    engine::AnimationClip* clip = nullptr;
};

TEST_F(CameraCommandTest, FocusWithoutEaseInWritesNothingInTheFirstFrameThenHoldsAndRestores) {
    Timeline<VeltCmtCameraFocus>("Focus", 30, 0, 0.5f, [](VeltCmtCameraFocus& c) {
        c.TargetPos = VeltCmtCameraFocus::CameraTargetPos::TARGET;
        c.ThirdTime = 0.2f;
    });
    module->SetParentPos(glm::vec3(1, 2, 3));
    VeltCmtCameraFocus* focus = nullptr;
    VeltCmtTimeLineCtrl* t = Play("Focus", focus);
    ASSERT_TRUE(focus && focus->IsPlaying());
    EXPECT_FALSE(battleCamera->enabled());
    // The first frame must leave the parent at (1, 2, 3) even though there is no ease-in; the jump
    // to the target comes with the second.
    Step();
    EXPECT_EQ(module->ParentPos(), glm::vec3(1, 2, 3));
    Step();
    EXPECT_EQ(module->ParentPos(), glm::vec3(0, 0, 8));
    // With an End of 0.5 and a ThirdTime of 0.2 the way back starts at 0.3 s. These frames bring
    // the total to 22, about 0.37 s at 60 a second, so z is somewhere between the target's 8 and
    // the saved 3.
    Step(20);  // past D - L: easing back
    const glm::vec3 easing = module->ParentPos();
    EXPECT_GT(easing.z, 3.0f);
    EXPECT_LT(easing.z, 8.0f);
    RunToEnd(t);
    EXPECT_EQ(module->ParentPos(), glm::vec3(1, 2, 3));
    EXPECT_TRUE(battleCamera->enabled());
}

// The camera parent is mirrored only when three things hold together: the owner is of force 1, the
// mode is not the dungeon's and MirrorCamera is on. The first case meets them all, and each of the
// others breaks one. Mirroring flips the sign of the x scale and turns the yaw from -90 to 90.
TEST_F(CameraCommandTest, CameraAnimationFacesAndMirrorsByForceAndMode) {
    struct Case {
        const char* what;
        int32_t actorForce;
        PlayTimeLineMode mode;
        bool mirror;
        float scaleX, yaw;
    } cases[] = {
        {"other force", 1, PlayTimeLineMode::DEFAULT_MODE, true, -2, 90},
        {"player side", 0, PlayTimeLineMode::DEFAULT_MODE, true, 2, -90},
        {"other force in a dungeon", 1, PlayTimeLineMode::DUNGEON_MODE, true, 2, -90},
        {"other force, mirror off", 1, PlayTimeLineMode::DEFAULT_MODE, false, 2, -90},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A name of its own gives each case its own template and pool, so no case plays an
        // instance with the MirrorCamera of an earlier one.
        const std::string name = "Anim" + std::to_string(n++);
        Timeline<VeltCmtCameraAnim>(name, 30, 0, 0.5f, [&](VeltCmtCameraAnim& a) {
            a.m_kAnimClip = clip;
            a.MirrorCamera = c.mirror;
        });
        owner->ForceID = c.actorForce;
        // A scale other than 1 shows that the parent takes the owner's size: the mirrored case
        // expects (-2, 2, 2), not (-1, 1, 1).
        owner->transform()->SetLocalScale(glm::vec3(2));
        target->transform()->SetPosition(glm::vec3(0, 0, 3));  // straight ahead: no turn towards it
        VeltCmtCameraAnim* anim = nullptr;
        VeltCmtTimeLineCtrl* t = Play(name, anim, c.mode);
        // In dungeon mode the command is expected to be playing only after one more round.
        if (c.mode == PlayTimeLineMode::DUNGEON_MODE) Action();
        ASSERT_TRUE(anim->IsPlaying());
        EXPECT_FALSE(module->Enable);
        EXPECT_FALSE(battleCamera->enabled());
        ExpectNear(module->ParentScale(), glm::vec3(c.scaleX, 2, 2));
        EXPECT_LT(Quaternions::Angle(module->ParentRot(), Quaternions::AngleAxis(c.yaw, glm::vec3(0, 1, 0))), 0.01f);
        EXPECT_TRUE(cameraObject->GetComponent<engine::Animation>()->IsPlaying("CameraAnim"));
        RunToEnd(t);
        EXPECT_EQ(module->ParentScale(), glm::vec3(1));
        EXPECT_TRUE(module->Enable);
        EXPECT_TRUE(battleCamera->enabled());
        // The clip is called Cam_Clip but plays under the fixed state name CameraAnim. The state
        // must be gone afterwards, not merely stopped.
        EXPECT_EQ(cameraObject->GetComponent<engine::Animation>()->GetState("CameraAnim"), nullptr);
    }
}

TEST_F(CameraCommandTest, CameraAnimationSkipsTakesNothingAndAHiddenActorCountsAtItsPlace) {
    Timeline<VeltCmtCameraAnim>("Anim", 30, 0, 0.5f, [&](VeltCmtCameraAnim& a) { a.m_kAnimClip = clip; });
    VeltCmtCameraAnim* anim = nullptr;
    // SKIP still plays the timeline; only the camera command stays out. An animation id of 0 means
    // that no command holds the camera.
    VeltCmtTimeLineCtrl* t = Play("Anim", anim, PlayTimeLineMode::DEFAULT_MODE, CameraAnimMode::SKIP);
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(module->CameraAnimID(), 0);
    EXPECT_TRUE(module->Enable);
    RunToEnd(t);
    EXPECT_EQ(module->ParentPos(), glm::vec3(0));

    owner->transform()->SetPosition(glm::vec3(4, 0, 0));
    owner->Show(false);
    // Hiding moves the actor down to y = -1000. The camera must use the place where the actor
    // would stand, y = 0, or it would follow it underground.
    ASSERT_EQ(owner->transform()->position(), glm::vec3(4, -1000, 0));
    Play("Anim", anim);
    ExpectNear(module->ParentPos(), glm::vec3(4, 0, 0));
}

TEST_F(CameraCommandTest, ASecondCameraAnimationRestoresTheFirstBeforeSavingItsOwn) {
    Timeline<VeltCmtCameraAnim>("A", 60, 0, 1.5f, [&](VeltCmtCameraAnim& a) {
        a.m_kAnimClip = clip;
        a.StartPos = VeltCmtCameraAnim::CameraStartPos::SELF_NO_ROTATE;  // no glide
    });
    Timeline<VeltCmtCameraAnim>("B", 30, 0, 0.5f, [&](VeltCmtCameraAnim& a) {
        a.m_kAnimClip = clip;
        a.StartPos = VeltCmtCameraAnim::CameraStartPos::TARGET;
    });
    module->SetParentPos(glm::vec3(9, 9, 9));
    owner->transform()->SetPosition(glm::vec3(1, 0, 0));
    VeltCmtCameraAnim *a = nullptr, *b = nullptr;
    VeltCmtTimeLineCtrl* ta = Play("A", a);
    ExpectNear(module->ParentPos(), glm::vec3(1, 0, 0));
    // B starts while A still holds the camera. A has to put back (9, 9, 9) before B saves,
    // otherwise B would save A's (1, 0, 0) and leave the camera there at its end.
    VeltCmtTimeLineCtrl* tb = Play("B", b);
    // The id names the command that holds the camera now. A finds another id than its own when it
    // ends, which is why its end changes nothing.
    EXPECT_EQ(module->CameraAnimID(), b->GetInstanceID());
    ExpectNear(module->ParentPos(), glm::vec3(0, 0, 8));
    RunToEnd(tb);
    ExpectNear(module->ParentPos(), glm::vec3(9, 9, 9));  // what the first saved, through the second
    RunToEnd(ta);  // no longer the owner: restores nothing
    ExpectNear(module->ParentPos(), glm::vec3(9, 9, 9));
}

TEST_F(CameraCommandTest, APauseHandsTheCameraToTheBattleCameraAndBack) {
    Timeline<VeltCmtCameraFocus>("Focus", 60, 0, 1.5f);
    Timeline<VeltCmtCameraNearFar>("NearFar", 60, 0, 1.5f, [](VeltCmtCameraNearFar& c) { c.Distance = 2; });
    Timeline<VeltCmtCameraRotate>("Rotate", 60, 0, 1.5f, [](VeltCmtCameraRotate& c) { c.m_kRotate = glm::vec3(0, 45, 0); });
    for (const char* name : {"Focus", "NearFar", "Rotate"}) {
        SCOPED_TRACE(name);
        VeltCmtBase* command = nullptr;
        VeltCmtTimeLineCtrl* t = Play(name, command);
        EXPECT_FALSE(battleCamera->enabled());
        VeltBattleEngine::Pause(true);
        EXPECT_TRUE(battleCamera->enabled());
        VeltBattleEngine::Pause(false);
        EXPECT_FALSE(battleCamera->enabled());
        // The forced stop gives the camera back before the next name is played, so each round
        // begins with the battle camera enabled.
        t->Stop(true);
        EXPECT_TRUE(battleCamera->enabled());
    }
}

TEST_F(CameraCommandTest, PoseCommandsThatNeverStartedRestoreNothing) {
    // Start = End: never played, still stopped on its end frame.
    Timeline<VeltCmtCameraFocus>("Focus", 30, 0.5f, 0.5f);
    Timeline<VeltCmtCameraNearFar>("NearFar", 30, 0.5f, 0.5f);
    Timeline<VeltCmtCameraRotate>("Rotate", 30, 0.5f, 0.5f);
    Timeline<VeltCmtCameraFollow>("Follow", 30, 0.5f, 0.5f);
    VeltBattleEngine::CameraLookAtPos(1);
    for (const char* name : {"Focus", "NearFar", "Rotate", "Follow"}) {
        SCOPED_TRACE(name);
        // The battle camera is switched off and the poses are set to unusual values on purpose: a
        // restore by a command that saved nothing would enable the camera or overwrite a 5 or a 6.
        battleCamera->SetEnabled(false);
        module->SetParentPos(glm::vec3(5, 5, 5));
        Step();  // the parent node written: the camera's world pose is read through it
        module->SetPos(glm::vec3(6, 6, 6));
        module->SetRot(Quaternions::AngleAxis(30, glm::vec3(0, 1, 0)));
        VeltCmtBase* command = nullptr;
        VeltCmtTimeLineCtrl* t = Play(name, command);
        RunToEnd(t);
        EXPECT_EQ(module->ParentPos(), glm::vec3(5, 5, 5));
        ExpectNear(module->Pos(), glm::vec3(6, 6, 6));
        EXPECT_LT(Quaternions::Angle(module->Rot(), Quaternions::AngleAxis(30, glm::vec3(0, 1, 0))), 0.01f);
        EXPECT_FALSE(battleCamera->enabled());
        battleCamera->SetEnabled(true);
        EXPECT_EQ(battleCamera->_target.get(), looks[0]->transform());
    }
}

TEST_F(CameraCommandTest, NearFarMovesBetweenTheActorsInTheCameraFrameAndBack) {
    owner->transform()->SetPosition(glm::vec3(-2, 0, 10));
    target->transform()->SetPosition(glm::vec3(6, 0, 10));
    Timeline<VeltCmtCameraNearFar>("NearFar", 60, 0, 1.0f, [](VeltCmtCameraNearFar& c) {
        c.OffsetY = 1;
        c.Distance = 3;
        c.FirstTime = 0.5f;
    });
    module->SetPos(glm::vec3(0, 0, 0));
    VeltCmtCameraNearFar* command = nullptr;
    VeltCmtTimeLineCtrl* t = Play("NearFar", command);
    Step(45);
    // x is the middle of the actors' -2 and 6, y is OffsetY, and z is the Distance of 3 rather
    // than the actors' depth of 10. Frame 45 is 0.75 s, after the FirstTime of 0.5 and before the
    // End of 1.
    ExpectNear(module->Pos(), glm::vec3(2, 1, 3));
    RunToEnd(t);
    ExpectNear(module->Pos(), glm::vec3(0, 0, 0));
}

TEST_F(CameraCommandTest, RotateWithoutEaseOutHoldsAtTheEdgeAndSnapsBackAfterIt) {
    Timeline<VeltCmtCameraRotate>("Rotate", 60, 0, 1.0f, [](VeltCmtCameraRotate& c) {
        c.m_kRotate = glm::vec3(0, 90, 0);
        c.FirstTime = 0.5f;
    });
    const glm::quat org = Quaternions::AngleAxis(10, glm::vec3(0, 1, 0));
    module->SetRot(org);
    VeltCmtCameraRotate* rotate = nullptr;
    VeltCmtTimeLineCtrl* t = Play("Rotate", rotate);
    const glm::quat end = Quaternions::Euler(glm::vec3(0, 90, 0));
    struct Case {
        float t;
        glm::quat expected;
    } cases[] = {{0.25f, Quaternions::Lerp(org, end, 0.5f)}, {0.75f, end}, {1.0f, end}, {1.0001f, org}};
    for (const Case& c : cases) {
        glm::quat r = rotate->RotationAt(c.t);
        EXPECT_FALSE(std::isnan(r.w)) << c.t;
        EXPECT_LT(Quaternions::Angle(r, c.expected), 0.01f) << c.t;
    }
    RunToEnd(t);
    EXPECT_LT(Quaternions::Angle(module->Rot(), org), 0.01f);
}

TEST_F(CameraCommandTest, RotateOrbitsAnActorNodeKeepingItsDistance) {
    Timeline<VeltCmtCameraRotate>("Orbit", 60, 0, 1.0f, [](VeltCmtCameraRotate& c) {
        c.m_kRotate = glm::vec3(0, 90, 0);
        c.m_eRotationAxis = VeltCmtCameraRotate::RotationAxisType::Target;
    });
    // Seen from the target the camera is at (0, 0, -8). A yaw of 90 turns that offset into (-8, 0,
    // 0), and adding the target's (0, 0, 8) gives the position expected below.
    module->SetPos(glm::vec3(0, 0, 0));
    VeltCmtCameraRotate* rotate = nullptr;
    Play("Orbit", rotate);
    Step(2);
    // Rotated to yaw 90 about the target at (0, 0, 8), 8 away: west of it, looking east.
    ExpectNear(module->Pos(), glm::vec3(-8, 0, 8));
    EXPECT_LT(Quaternions::Angle(module->Rot(), Quaternions::Euler(glm::vec3(0, 90, 0))), 0.01f);
}

TEST_F(CameraCommandTest, ScaleWithBothDurationsZeroZoomsInThenBackToTheSavedFieldOfView) {
    Timeline<VeltCmtCameraScale>("Scale", 60, 0, 1.0f, [](VeltCmtCameraScale& c) { c.Fov = 30; });
    module->SetFov(60);
    Step();  // written to the camera: the zoom in saves the camera's own
    VeltCmtCameraScale* scale = nullptr;
    VeltCmtTimeLineCtrl* t = Play("Scale", scale);
    Step(30);
    EXPECT_NEAR(module->Fov(), 30, 1.5f);
    // Frame 70 is about 1.17 s, past the End of 1 while the 2 s timeline still runs. The field of
    // view comes back through the command's own timer, not through the timeline ending.
    Step(40);
    EXPECT_NEAR(module->Fov(), 60, 0.01f);
    EXPECT_TRUE(scale->Timers().empty());
    RunToEnd(t);
}

TEST_F(CameraCommandTest, AForcedStopOrADisabledObjectEndsPendingTimersAtTheirEndState) {
    Timeline<VeltCmtCameraScale>("Scale", 90, 0, 2.0f, [](VeltCmtCameraScale& c) {
        c.Fov = 20;
        c.FirstMotionDuration = 1;
        c.LastMotionDuration = 1;
    });
    Timeline<VeltCmtCameraShake>("Shake", 30, 0, 3.0f, [](VeltCmtCameraShake& c) {
        c.Amplitude = 2;
        c.Frequency = 0.3f;
    });
    module->SetFov(60);
    Step();

    VeltCmtCameraScale* scale = nullptr;
    VeltCmtTimeLineCtrl* ts = Play("Scale", scale);
    Step(30);
    ASSERT_LT(module->Fov(), 50.0f);
    // The stop comes half a second into the 1 s zoom from 60 to 20. The pending timers must jump
    // to their end state, giving exactly 60, instead of freezing the view partway.
    ts->Stop(true);
    EXPECT_EQ(module->Fov(), 60);
    EXPECT_TRUE(scale->Timers().empty());
    Play("Scale", scale);  // a new play starts from its own timers only
    EXPECT_EQ(scale->Timers().size(), 2u);

    // The shake outlives its timeline (1 s); the timeline going back to its pool ends it.
    VeltCmtCameraShake* shake = nullptr;
    // The second zoom is still playing here. It does not disturb the shake's checks, because they
    // read the offsets, which are kept apart from the base position and field of view.
    VeltCmtTimeLineCtrl* tk = Play("Shake", shake);
    Step(20);
    ASSERT_GT(glm::length(module->ParentPosOffset()), 0.1f);
    RunToEnd(tk);
    EXPECT_EQ(module->ParentPosOffset(), glm::vec3(0));
    EXPECT_EQ(module->FovOffset(), 0);
    EXPECT_TRUE(shake->Timers().empty());
}

}  // namespace
