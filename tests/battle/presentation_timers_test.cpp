/*
 * Drives the camera zoom, camera shake, flight and material timers by hand through a TimerMgr and
 * checks the values they write. Each test adds timers and calls Run, which updates by a fixed
 * time, mostly 0.25 s, so expected values can be worked out exactly. Camera results are read from
 * the CameraModule and the others from the object's transform or the renderer's material. A
 * timer's first action falls at its time zero, so a change of one second needs five updates, not
 * four.
 */
#include <gtest/gtest.h>

#include "battle/presentation_timers.h"
#include "engine/assets/object_store.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "tests/battle/battle_fixture.h"
#include "world/camera_module.h"

namespace {

using battle_test::BattleFixture;
using engine::GameObject;

// Owns the timers and a tagged main camera whose field of view starts at 60, the value the zoom
// tests count from. The module has to find that camera before SetFov is called.
class PresentationTimerTest : public BattleFixture {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp, so the flag is already in place when that runs.
        withCameraModule = true;
        BattleFixture::SetUp();
        camera = GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
        module = CameraModule::FromGameManager();
        ASSERT_NE(module, nullptr);
        ASSERT_NE(module->GetCamera(), nullptr);  // adopted, as the late phase does
        module->SetFov(60);
    }
    // One action per update, as a command's list advances.
    void Run(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) timers.OnUpdate(dt);
    }
    GameBase::TimerMgr timers;
    GameObject* camera = nullptr;
    CameraModule* module = nullptr;
};

TEST_F(PresentationTimerTest, AZoomMovesLinearlyWritesItsEndOnceAndTheReturnGoesBack) {
    auto zoom = GameBase::TimerMgr::Make<GameBase::CameraScaleTimer>(0.0f, 30.0f, 1.0f);
    timers.AddTimer(zoom);
    std::vector<float> fovs;
    for (int i = 0; i < 5; ++i) {
        Run(1);
        fovs.push_back(module->Fov());
    }
    // The first update writes the start value, and each later one moves a quarter of the way from
    // 60 to 30, or 7.5. The fifth lands on 30 exactly.
    EXPECT_EQ(fovs, (std::vector<float>{60, 52.5f, 45, 37.5f, 30}));
    EXPECT_TRUE(zoom->IsFinish());
    // Moves the field of view away from the end value. If the finished zoom still wrote, the next
    // update would pull it back to 30.
    module->SetFov(50);
    Run(1);
    EXPECT_EQ(module->Fov(), 50);  // written once

    module->SetFov(30);
    // Without a target value the timer goes back to the remembered one. Over 0.5 s it needs three
    // updates, at 0, 0.25 and 0.5 s.
    timers.AddTimer(GameBase::TimerMgr::Make<GameBase::CameraScaleTimer>(0.0f, 0.5f));
    Run(3);
    EXPECT_EQ(module->Fov(), 60);  // the field of view the zoom in remembered

    auto instant = GameBase::TimerMgr::Make<GameBase::CameraScaleTimer>(0.0f, 40.0f, 0.0f);
    timers.AddTimer(instant);
    Run(1);
    EXPECT_EQ(module->Fov(), 40);
    EXPECT_TRUE(instant->IsFinish());
}

TEST_F(PresentationTimerTest, ANegativeShakeStartsInOppositePhaseAndDiesAtZero) {
    auto shake = GameBase::TimerMgr::Make<GameBase::CameraShakeTimer>(0.0f, 10.0f, GameBase::eShakeType::UpAndDown, -1.0f, 1.0f, 2.0f);
    timers.AddTimer(shake);
    Run(2, 0.125f);  // at 0.125 s: sin(45 degrees) times an amplitude of -1 + 2 x 0.25
    EXPECT_NEAR(module->ParentPosOffset().y, -0.5f * std::sin(0.125f * 6.2831855f), 1e-5f);
    // The amplitude rises by 0.25 an update and reaches zero at the fourth. These are updates
    // three to six, so the check also shows that it does not run on to positive values.
    Run(4, 0.125f);
    EXPECT_EQ(shake->Amplitude(), 0.0f);
    Run(8, 0.125f);
    EXPECT_EQ(shake->Amplitude(), 0.0f);
    EXPECT_EQ(module->ParentPosOffset(), glm::vec3(0.0f));
    shake->Stop();
    EXPECT_EQ(module->ParentPosOffset(), glm::vec3(0.0f));
}

TEST_F(PresentationTimerTest, AZoomShakeMovesOnlyTheFieldOfViewOffset) {
    // A parent offset that is not zero, so any write by the zoom shake, even of zero, would be
    // noticed.
    module->SetParentPosOffset({0, 0.5f, 0});
    timers.AddTimer(GameBase::TimerMgr::Make<GameBase::CameraShakeTimer>(0.0f, 1.0f, GameBase::eShakeType::ZoomInAndOut, 0.1f, 1.0f, 0.0f));
    // The first action is at time zero, where the sine is zero. The second, at 0.25 s, gives an
    // offset that can be seen.
    Run(2);
    EXPECT_NE(module->FovOffset(), 0.0f);
    EXPECT_EQ(module->ParentPosOffset(), glm::vec3(0, 0.5f, 0));
}

TEST_F(PresentationTimerTest, FlightsLandOnTheirEndPoint) {
    GameObject* arrow = GameObject::Create("Arrow");
    // With no flight time the arrow is at its end on the first action; with one second it needs
    // four more.
    for (float T : {0.0f, 1.0f}) {
        arrow->transform()->SetPosition({0, 0, 0});
        timers.AddTimer(GameBase::TimerMgr::Make<GameBase::LinearMoveTimer>(0.0f, 2.0f, T, arrow, nullptr, glm::vec3(3, 0, 0), 0.0f,
                                                                           false, false, true));
        Run(1);
        if (T == 0.0f) {
            EXPECT_EQ(arrow->transform()->position(), glm::vec3(3, 0, 0));
            // Drops the finished flight before the next round moves the arrow back and adds
            // another.
            timers.Clear();
            continue;
        }
        EXPECT_EQ(arrow->transform()->position(), glm::vec3(0));  // the first action moves nothing
        std::vector<float> xs;
        for (int i = 0; i < 4; ++i) {
            Run(1);
            xs.push_back(arrow->transform()->position().x);
        }
        ASSERT_EQ(xs.size(), 4u);
        EXPECT_NEAR(xs[0], 0.75f, 1e-5f);
        EXPECT_NEAR(xs[1], 1.5f, 1e-5f);
        EXPECT_NEAR(xs[2], 2.25f, 1e-5f);
        // Compared exactly, unlike the steps before it: the flight must end on the point itself,
        // not on a rounded sum.
        EXPECT_EQ(xs[3], 3.0f);
        timers.Clear();
    }
}

TEST_F(PresentationTimerTest, ALocalOffsetKeepsItsLengthOnAScaledTargetAndAFollowerBends) {
    GameObject* target = GameObject::Create("Target");
    target->transform()->SetPosition({10, 0, 0});
    target->transform()->SetLocalScale(glm::vec3(2));
    GameObject* arrow = GameObject::Create("Arrow");
    auto flight = GameBase::TimerMgr::Make<GameBase::LinearMoveTimer>(0.0f, 2.0f, 0.0f, arrow, target, glm::vec3(0, 0, 1), 0.0f, false,
                                                                     false, true);
    timers.AddTimer(flight);
    Run(1);
    // The target is scaled by 2, yet the offset of 1 along z stays 1. Scaled with the target it
    // would have been 2.
    EXPECT_EQ(arrow->transform()->position(), glm::vec3(10, 0, 1));
    timers.Clear();

    arrow->transform()->SetPosition({0, 0, 0});
    auto follow = GameBase::TimerMgr::Make<GameBase::LinearMoveTimer>(0.0f, 2.0f, 1.0f, arrow, target, glm::vec3(0), 0.0f, true, true,
                                                                     false);
    timers.AddTimer(follow);
    Run(2);
    // The target moves when the arrow is a quarter of the way there. The three updates after it
    // complete the one second, and the flight must end at the new place.
    target->transform()->SetPosition({10, 0, 8});
    Run(3);
    EXPECT_EQ(follow->EndPos(), glm::vec3(10, 0, 8));
    EXPECT_EQ(arrow->transform()->position(), glm::vec3(10, 0, 8));
}

TEST_F(PresentationTimerTest, AMaterialTimerMovesItsRenderersOwnPropertyFromStartToEnd) {
    GameObject* body = GameObject::Create("Body");
    auto* renderer = body->AddComponent<engine::MeshRenderer>();
    auto* shared = engine::New<engine::Material>();
    renderer->SetSharedMaterial(shared);
    timers.AddTimer(GameBase::TimerMgr::Make<GameBase::MaterialTimer>(0.5f, 2.0f, 1.0f, body, "_Cutoff", 5.0f, 9.0f));
    timers.AddTimer(GameBase::TimerMgr::Make<GameBase::MaterialTimer>(0.0f, 2.0f, 1.0f, body, "_Tint", glm::vec4(0, 0, 0, 1),
                                                                      glm::vec4(1, 2, 3, 1)));
    std::vector<float> cutoffs;
    // The first two values are 0 because the property has not been written yet. The start value 5
    // is not seen: the third update is already a quarter in, at 5 + 4 x 0.25 = 6.
    for (int i = 0; i < 8; ++i) {
        Run(1);
        cutoffs.push_back(renderer->material()->GetFloat("_Cutoff"));
    }
    // Due after 0.5 s; then a quarter of the way per quarter second, held at the end.
    EXPECT_EQ(cutoffs, (std::vector<float>{0, 0, 6, 7, 8, 9, 9, 9}));
    EXPECT_EQ(renderer->material()->GetVector("_Tint"), glm::vec4(1, 2, 3, 1));
    EXPECT_FALSE(shared->HasProperty("_Cutoff"));  // the renderer's own copy, not the shared one

    // No change time: the end value on the first action.
    timers.Clear();
    // The property still holds 9 from the first timer, so reading 3 shows that this one wrote its
    // end value at once.
    timers.AddTimer(GameBase::TimerMgr::Make<GameBase::MaterialTimer>(0.0f, 1.0f, 0.0f, body, "_Cutoff", 1.0f, 3.0f));
    Run(1);
    EXPECT_EQ(renderer->material()->GetFloat("_Cutoff"), 3.0f);
}

}  // namespace
