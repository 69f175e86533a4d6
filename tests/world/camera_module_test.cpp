/*
 * Checks how the camera module adopts the scene's main camera, holds its pose, field of view and
 * mask, and writes them back in the late phase of a frame. A test typically changes values on the
 * module, steps a frame and then looks at the camera and its parent node. Helpers that fit the
 * view to the screen, tilt it with the device or save its pose are driven directly, without the
 * module adopting their camera.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/application.h"
#include "engine/input/input.h"
#include "engine/maths.h"
#include "tests/world/camera_fixture.h"
#include "world/camera_helpers.h"

namespace {

using engine::Quaternions;
using testing_support::CameraFixture;
using testing_support::ExpectNear;

class CameraModuleTest : public CameraFixture {};

TEST_F(CameraModuleTest, ANewMainCameraIsAdoptedAndTheOldOneGetsItsPoseAndMaskBack) {
    engine::Camera* a = MakeCamera("CamA", "RigA");
    // Holds the pose that comes back when the module leaves this camera. The local position is set
    // after the component is added and is still the one restored.
    a->gameObject()->AddComponent<ResetCameraTransform>();
    a->transform()->SetLocalPosition({0, 2, -5});
    a->SetCullingMask(0x0F);
    Step();  // the first late phase adopts A
    ASSERT_EQ(module->GetCamera(), a);
    module->SetPos({1, 1, 1});
    // Waits for the late phase, whereas SetPos works on the present parent. The camera therefore
    // ends at (1, 1, 1) + (0, 3, 0).
    module->SetParentPos({0, 3, 0});
    module->ActiveCamera(false);
    Step();
    ExpectNear(a->transform()->position(), {1, 4, 1});  // the node moved up under it
    EXPECT_EQ(a->cullingMask(), 0);

    // The scene switch hides A's scene and brings B.
    a->transform()->parent()->gameObject()->SetActive(false);
    // Adoption runs in the late phase of the Step below, so B's pose and field of view have to be
    // set before it.
    engine::Camera* b = MakeCamera("CamB");
    b->transform()->SetLocalPosition({7, 7, 7});
    b->SetFieldOfView(50);
    Step();
    ExpectNear(a->transform()->localPosition(), {0, 2, -5});
    ExpectNear(a->transform()->parent()->localPosition(), {0, 0, 0});
    EXPECT_EQ(a->cullingMask(), 0x0F);
    EXPECT_EQ(module->GetCamera(), b);
    ExpectNear(b->transform()->localPosition(), {7, 7, 7});  // captured, not written
    ExpectNear(module->Pos(), {7, 7, 7});
    EXPECT_FLOAT_EQ(module->Fov(), 50);
    module->SetPos({2, 0, 0});
    module->SetFov(40);
    Step();
    ExpectNear(b->transform()->localPosition(), {2, 0, 0});
    EXPECT_FLOAT_EQ(b->fieldOfView(), 40);
}

TEST_F(CameraModuleTest, PosIsAWorldPositionThroughTheMovingParent) {
    engine::Camera* cam = MakeCamera("Cam", "Rig");
    Step();
    module->SetPos({5, 0, 0});
    ExpectNear(module->Pos(), {5, 0, 0});
    module->SetRot(Quaternions::Euler({0, 90, 0}));
    EXPECT_TRUE(Quaternions::Approximately(module->Rot(), Quaternions::Euler({0, 90, 0})));
    // The parent moves in the late phase: the camera keeps its place relative to it.
    module->SetParentPos({0, 10, 0});
    module->SetParentRot(Quaternions::Euler({0, 90, 0}));
    Step();
    ExpectNear(cam->transform()->localPosition(), {5, 0, 0});
    // A quarter turn about the vertical axis takes the local (5, 0, 0) to (0, 0, -5), and the
    // parent adds its height of 10.
    ExpectNear(cam->transform()->position(), {0, 10, -5});
    ExpectNear(module->Pos(), {0, 10, -5});
    ExpectNear(module->ParentPos(), {0, 10, 0});

    // Offsets of a shake are added on top, and a capture clears them.
    module->SetParentPosOffset({0, 1, 0});
    module->SetFovOffset(5);
    Step();
    ExpectNear(cam->transform()->parent()->localPosition(), {0, 11, 0});
    ExpectNear(module->ParentPos(), {0, 10, 0});
    EXPECT_FLOAT_EQ(cam->fieldOfView(), module->Fov() + 5);
    // Captures anew: the node stands at 10 + 1 = 11, so the former offset becomes part of the base
    // and must be zeroed, or it would be added twice.
    module->OnStart();
    EXPECT_EQ(module->ParentPosOffset(), glm::vec3(0.0f));
    EXPECT_EQ(module->FovOffset(), 0.0f);
    ExpectNear(module->ParentPos(), {0, 11, 0});  // captured from the node as it stands
}

TEST_F(CameraModuleTest, DisabledTheModuleStillWritesTheParentAndTheListenerHearsTheWorldPosition) {
    engine::Camera* cam = MakeCamera("Cam", "Rig");
    cam->transform()->SetLocalPosition({1, 0, 0});
    Step();
    module->SetParentPos({0, 0, 10});
    Step();
    ASSERT_FALSE(listener.empty());
    ExpectNear(listener.back(), {1, 0, 10});  // the parented camera's world position
    // Stops the camera's own pose and the listener, but not the parent: of the two writes below
    // just the parent's arrives.
    module->Enable = false;
    module->SetParentPos({0, 0, 20});
    module->SetPos({4, 4, 4});
    size_t heard = listener.size();
    Step();
    ExpectNear(cam->transform()->parent()->localPosition(), {0, 0, 20});
    ExpectNear(cam->transform()->localPosition(), {1, 0, 0});
    EXPECT_EQ(listener.size(), heard);

    // Without a parent, ParentPos is ignored and reads zero.
    engine::Camera* loose = MakeCamera("Loose");
    // The old camera has to go inactive before the module turns to the loose one.
    cam->gameObject()->SetActive(false);
    Step();
    ASSERT_EQ(module->GetCamera(), loose);
    module->SetParentPos({1, 2, 3});
    EXPECT_EQ(module->ParentPos(), glm::vec3(0.0f));
    EXPECT_EQ(module->ParentScale(), glm::vec3(1.0f));
}

TEST_F(CameraModuleTest, OneCameraAnimationOwnsTheCameraAtATime) {
    std::vector<std::string> stops;
    module->StartCameraAnim(11, [&] { stops.push_back("first"); });
    // Starting an animation ends the running one, whose stop callback fires before this call
    // returns.
    module->StartCameraAnim(12, [&] { stops.push_back("second"); });
    EXPECT_EQ(stops, std::vector<std::string>{"first"});
    module->StopCameraAnim(11);  // stale
    EXPECT_EQ(stops.size(), 1u);
    module->StopCameraAnim(12);
    EXPECT_EQ(stops, (std::vector<std::string>{"first", "second"}));
    // 0 stands for no animation, so the repeated stop below matches nothing and calls nobody back.
    EXPECT_EQ(module->CameraAnimID(), 0);
    module->StopCameraAnim(12);
    EXPECT_EQ(stops.size(), 2u);
}

TEST_F(CameraModuleTest, HidingTwiceKeepsTheFirstMask) {
    engine::Camera* cam = MakeCamera("Cam");
    cam->SetCullingMask(0x33);
    Step();
    module->ActiveCamera(false);
    // The mask is already 0 here; saving it again would lose 0x33, so the module logs an error and
    // keeps the first value.
    module->ActiveCamera(false);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[ActiveCamera]MaskCache not zero"));
    EXPECT_EQ(cam->cullingMask(), 0);
    module->ActiveCamera(true);
    EXPECT_EQ(cam->cullingMask(), 0x33);
    module->ActiveCamera(true);  // nothing saved: nothing changes
    EXPECT_EQ(cam->cullingMask(), 0x33);
    module->ActiveCamera(false);
    EXPECT_EQ(module->savedCullingMask(), 0x33);
    // Drops the saved mask without writing it back, which leaves the hidden camera at 0.
    module->ResetModule();
    module->ActiveCamera(true);
    EXPECT_EQ(cam->cullingMask(), 0);  // the reset forgot it
}

TEST_F(CameraModuleTest, WithoutACameraTheStoredValuesAnswer) {
    Step();
    EXPECT_EQ(module->GetCamera(), nullptr);
    module->SetPos({1, 2, 3});
    EXPECT_EQ(module->Pos(), glm::vec3(1, 2, 3));
    module->ActiveCamera(false);
    EXPECT_EQ(module->savedCullingMask(), 0);
    // With no camera to read, the saved field of view is 0.
    module->SaveFov();
    EXPECT_EQ(module->LoadFov(), 0.0f);
}

TEST_F(CameraModuleTest, AdoptionFitsTheFieldOfViewOnceOnNarrowScreens) {
    // The fit keeps the horizontal view of 1334x750. For 1024x768 the half angle becomes
    // atan(tan(30) x 1.7787 / 1.3333), about 37.6 degrees, which doubles to 75.206. Portrait gives
    // the same since the longer side is divided by the shorter, and wider screens keep their 60.
    struct Case {
        int w, h;
        float expected;
    } cases[] = {{1024, 768, 75.206f}, {768, 1024, 75.206f}, {1334, 750, 60.0f}, {2000, 750, 60.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        engine::Screen::SetResolution(c.w, c.h, true);
        AdjustCameraFovCtrl fit;
        auto* go = engine::GameObject::Create("Fit");
        auto* cam = go->AddComponent<engine::Camera>();
        go->AddComponent<AdjustCamFovCfg>();
        cam->SetFieldOfView(60);
        fit.OnCameraChange(cam);
        EXPECT_NEAR(cam->fieldOfView(), c.expected, 0.01f);
        // A repeated notice must not widen the view again; a second fit would give about 91.5.
        fit.OnCameraChange(cam);
        EXPECT_NEAR(cam->fieldOfView(), c.expected, 0.01f);
    }
    AdjustCameraFovCtrl fit;
    fit.OnCameraChange(nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "_kCamera == null"));
}

TEST_F(CameraModuleTest, TheSplitFitNarrowsTheViewportOnWideScreens) {
    engine::Screen::SetResolution(1500, 750, true);
    auto* go = engine::GameObject::Create("Split");
    // Camera and fit are added while the object is inactive, so the fit runs on activation with
    // the camera in place.
    go->SetActive(false);
    go->AddComponent<engine::Camera>();
    go->AddComponent<AdjustSplitCamera>();
    go->SetActive(true);
    engine::Rect r = go->GetComponent<engine::Camera>()->rect();
    // The screen's ratio is 2, so the width shrinks to 1.7787 / 2 and half of the remainder goes
    // to either side.
    EXPECT_NEAR(r.width, 0.8893f, 1e-4f);
    EXPECT_NEAR(r.x, 0.0553f, 1e-4f);
    EXPECT_EQ(r.height, 1.0f);

    engine::Screen::SetResolution(1024, 768, true);
    auto* narrow = engine::GameObject::Create("Narrow");
    narrow->SetActive(false);
    narrow->AddComponent<engine::Camera>()->SetFieldOfView(60);
    narrow->AddComponent<AdjustSplitCamera>();
    narrow->SetActive(true);
    EXPECT_NEAR(narrow->GetComponent<engine::Camera>()->fieldOfView(), 75.206f, 0.01f);
    EXPECT_EQ(narrow->GetComponent<engine::Camera>()->rect().width, 1.0f);
}

TEST_F(CameraModuleTest, TheTiltFollowsQuickMovesAgainstALaggingBaseline) {
    GravityCameraCtrl tilt;
    engine::Camera* plain = MakeCamera("Plain");
    tilt.OnCameraChange(plain);
    tilt.OnLateUpdate();
    EXPECT_TRUE(Quaternions::Approximately(tilt.GetGravityRotate(), Quaternions::Identity()));

    plain->gameObject()->AddComponent<GravityCameraCfg>();
    // The controller has to be told again, because the configuration was added after the first
    // notice.
    tilt.OnCameraChange(plain);
    // A paused frame from the empty start: nothing to take, and no NaN.
    engine::Time::SetTimeScale(0);
    Step();
    tilt.OnLateUpdate();
    glm::quat q = tilt.GetGravityRotate();
    EXPECT_FALSE(std::isnan(q.w));
    EXPECT_TRUE(Quaternions::Approximately(q, Quaternions::Identity()));
    engine::Time::SetTimeScale(1);

    // The device turns: the first update takes the tilt at once, then it settles back.
    engine::InputQueue::Get().PushAcceleration({0.0f, 0.2f, -1.0f});
    Step();
    tilt.OnLateUpdate();
    float first = Quaternions::Angle(tilt.GetGravityRotate(), Quaternions::Identity());
    // An acceleration of 0.2 times a factor of 5 gives about 1 degree, while the baseline still
    // lags behind.
    EXPECT_NEAR(first, 0.2f * 5.0f, 0.05f);
    // The device stays tilted for these 240 frames; the angle fades because the baseline catches
    // up with it.
    for (int i = 0; i < 240; ++i) {
        Step();
        tilt.OnLateUpdate();
    }
    EXPECT_LT(Quaternions::Angle(tilt.GetGravityRotate(), Quaternions::Identity()), 0.05f);
}

TEST_F(CameraModuleTest, TheSaverPutsTheCameraAndItsParentBack) {
    engine::Camera* cam = MakeCamera("Cam", "Rig");
    auto* saver = cam->gameObject()->AddComponent<ResetCameraTransform>();
    cam->transform()->SetLocalPosition({1, 2, 3});
    cam->transform()->parent()->SetLocalScale({2, 2, 2});
    // Takes the camera's local pose and the parent's scale together; the changes below stand in
    // for what a scene does before Reset.
    saver->Save();
    cam->transform()->SetLocalPosition({0, 0, 0});
    cam->transform()->parent()->SetLocalScale({1, 1, 1});
    saver->Reset();
    ExpectNear(cam->transform()->localPosition(), {1, 2, 3});
    ExpectNear(cam->transform()->parent()->localScale(), {2, 2, 2});
}

}  // namespace
