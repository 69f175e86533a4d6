// The overlay camera, the render-texture cameras and preview, and the lerp move.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/maths.h"
#include "engine/ui/image.h"
#include "tests/world/camera_fixture.h"
#include "world/lerp_move_camera.h"
#include "world/rt_camera.h"

namespace {

using testing_support::CameraFixture;
using testing_support::ExpectNear;
using testing_support::Layer;

class CameraToolsTest : public CameraFixture {};

// Follows the culling masks through hidden, shown and hidden again. A moved layer is drawn by one
// camera at a time: showing takes its bit from the main camera and hiding gives it back.
TEST_F(CameraToolsTest, TheOverlayTakesItsLayersFromTheMainCameraWhileShown) {
    engine::Camera* main = MakeCamera("Main");
    main->SetCullingMask(~0);
    main->SetDepth(3);
    Step();
    module->CreateBlackCamera();
    engine::GameObject* black = engine::GameObject::Find("Main/BlackCamera");
    EXPECT_EQ(black, nullptr);  // made hidden
    SubCamera* sub = SubCamera::CreateSubCamera("Overlay");
    engine::Camera* overlay = sub->Sub_Camera();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->transform()->parent(), main->transform());
    EXPECT_EQ(overlay->transform()->localPosition(), glm::vec3(0.0f));
    // One above the main camera's depth of 3, so the overlay is drawn after it; with nothing
    // cleared, its picture goes on top of the main one.
    EXPECT_EQ(overlay->depth(), 4.0f);
    EXPECT_EQ(overlay->clearFlags(), engine::CameraClearFlags::Nothing);
    EXPECT_EQ(overlay->cullingMask(), 0);
    EXPECT_FALSE(overlay->gameObject()->activeSelf());

    // The default layers of the shipped settings move, "Character" among them; twice changes
    // nothing more.
    const int moved = (1 << Layer("Character")) | (1 << Layer("EffectSkill")) | (1 << Layer("Bubble3DUI")) | (1 << Layer("ShadowCaster"));
    for (int i = 0; i < 2; ++i) {
        sub->ShowSubCamera(true);
        EXPECT_EQ(main->cullingMask(), ~moved);
        EXPECT_EQ(overlay->cullingMask(), moved);
        EXPECT_TRUE(overlay->gameObject()->activeSelf());
    }
    sub->ShowSubCamera(false);
    EXPECT_EQ(main->cullingMask(), ~0);
    EXPECT_EQ(overlay->cullingMask(), 0);

    SubCamera* mine = SubCamera::CreateSubCamera("Own", {"UIRT"});
    mine->ShowSubCamera(true);
    EXPECT_EQ(mine->Sub_Camera()->cullingMask(), 1 << Layer("UIRT"));
    // An empty list falls back to the four default layers and does not mean an overlay without
    // layers.
    EXPECT_EQ(SubCamera::CreateSubCamera("Empty", {})->m_kSubLayerNames.size(), 4u);

    // The main camera's pose at once, through the module and on the camera itself.
    sub->SetMainCameraPos({1, 2, 3});
    ExpectNear(main->transform()->position(), {1, 2, 3});
    ExpectNear(module->Pos(), {1, 2, 3});
    sub->SetMainCameraRot({0, 45, 0});
    EXPECT_TRUE(engine::Quaternions::Approximately(main->transform()->rotation(), engine::Quaternions::Euler({0, 45, 0})));
}

// Slots lie side by side at x = 10 times the slot number, at y -200. Asking for an unknown id
// creates its camera, while a known id returns the same one.
TEST_F(CameraToolsTest, RenderTextureCamerasTakeSlotsThatAreNeverReusedWhileAnyIsRegistered) {
    engine::Camera* first = RTCameraCtrl::GetRTCamrea(101);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RTCameraCtrl::GetRTCamreaObj(102)->transform()->localPosition(), glm::vec3(20, -200, 0));
    EXPECT_EQ(first->transform()->localPosition(), glm::vec3(10, -200, 0));
    EXPECT_EQ(first->transform()->parent()->gameObject(), RTCameraCtrl::Root());
    EXPECT_EQ(RTCameraCtrl::Root()->scene(), world->keptScene());
    EXPECT_EQ(first->cullingMask(), 1 << Layer("UIRT"));
    EXPECT_EQ(first->farClipPlane(), 10.0f);
    EXPECT_EQ(first->fieldOfView(), 45.0f);
    EXPECT_EQ(first->clearFlags(), engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(first->backgroundColor().a, 0.0f);
    EXPECT_EQ(RTCameraCtrl::GetRTCamrea(101), first);

    RTCameraCtrl::DeleteRTCameraObj(101);
    // Slot 1 is free again, yet the new camera gets slot 3 at x 30, since 102 is still registered.
    EXPECT_EQ(RTCameraCtrl::GetRTCamreaObj(103)->transform()->localPosition(), glm::vec3(30, -200, 0));
    // Hiding keeps the registration: the next lookup returns the same object, still inactive.
    RTCameraCtrl::HideRTCameraObj(103);
    EXPECT_FALSE(RTCameraCtrl::GetRTCamreaObj(103)->activeSelf());
    RTCameraCtrl::DeleteRTCameraObj(102);
    RTCameraCtrl::DeleteRTCameraObj(103);
    RTCameraCtrl::DeleteRTCameraObj(999);  // unknown: nothing
    // Read when a camera is created, so it shows on the next one. With no ids left the numbering
    // also starts over, at x 10.
    RTCameraCtrl::CamFov = 30;
    engine::Camera* again = RTCameraCtrl::GetRTCamrea(104);
    EXPECT_EQ(again->transform()->localPosition(), glm::vec3(10, -200, 0));
    EXPECT_EQ(again->fieldOfView(), 30.0f);
}

TEST_F(CameraToolsTest, APreviewRendersItsCameraIntoATextureItsImageShows) {
    auto* camGo = engine::GameObject::Create("Shot");
    auto* cam = camGo->AddComponent<engine::Camera>();
    auto* go = engine::GameObject::Create("Preview");
    auto* image = go->AddComponent<engine::RawImage>();
    auto* preview = go->AddComponent<CameraPreview>();
    // A null camera must be accepted before a real one is set.
    preview->SetCamera(nullptr);
    preview->SetCamera(cam);  // before the first frame: the texture follows
    EXPECT_EQ(cam->targetTexture(), nullptr);
    Step();
    engine::RenderTexture* rt = preview->renderTexture.get();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->width(), 1920);
    EXPECT_EQ(rt->height(), 1080);
    EXPECT_EQ(rt->depth(), 0);
    EXPECT_EQ(cam->targetTexture(), rt);
    EXPECT_EQ(image->texture(), rt);
}

// Each frame covers 1% of the remaining way, so the distance shrinks by a factor of 0.99 until the
// camera is close.
TEST_F(CameraToolsTest, TheLerpMoveSpeedsUpNearTheTargetAndReportsTheArrivalOnce) {
    MakeCamera("Cam");
    Step();
    auto* mover = engine::GameObject::Create("Mover")->AddComponent<LerpMoveCamera>();
    ASSERT_EQ(mover->cameraModule(), module);
    int arrived = 0;
    mover->OnMoveFinished = [&] { ++arrived; };
    module->SetPos({0, 0, 10});
    mover->MoveTo({0, 0, 0}, engine::Quaternions::Identity());
    Step();
    ExpectNear(module->Pos(), {0, 0, 9.9f});  // 1% of the way
    int frames = 1;
    // From 10 units, 1% a frame gets below 0.005 after some 757 frames. The limit of 2000 only
    // keeps a move that never arrives from hanging the test.
    while (mover->moving() && frames < 2000) {
        float before = module->Pos().z;
        Step();
        ++frames;
        // Below 0.1 the move is faster than 1% a frame, so the plain factor is checked only above
        // that.
        if (before > 0.1f) {
            EXPECT_NEAR(module->Pos().z, before * 0.99f, 1e-4f);
        }
    }
    EXPECT_EQ(arrived, 1);
    EXPECT_LE(module->Pos().z, 0.005f);
    Step(3);
    EXPECT_EQ(arrived, 1);

    // Already there: arrived in the first late phase.
    mover->MoveTo(module->Pos(), module->Rot());
    Step();
    EXPECT_EQ(arrived, 2);

    // A jump stops the move without an arrival.
    auto* target = engine::GameObject::Create("Spot")->transform();
    target->SetPosition({5, 5, 5});
    mover->MoveTo({50, 0, 0}, engine::Quaternions::Identity());
    Step();
    // SetTarget places the camera on the spot and drops the running move. The further frames would
    // show any late arrival report or drift towards x 50.
    mover->SetTarget(target);
    Step(5);
    EXPECT_EQ(arrived, 2);
    EXPECT_FALSE(mover->moving());
    ExpectNear(module->Pos(), {5, 5, 5});
}

TEST_F(CameraToolsTest, AFinishedPanIsReportedWithItsMovement) {
    auto* mover = engine::GameObject::Create("Mover")->AddComponent<LerpMoveCamera>();
    // Starts at a value the pan can't produce, so a callback that never runs fails the check.
    glm::vec3 reported{-1.0f};
    mover->OnPanFinished = [&](glm::vec3 v) { reported = v; };
    auto& input = engine::InputQueue::Get();
    input.BeginTouch(0, {100, 100});
    Step();
    for (int i = 1; i <= 5; ++i) {
        input.MoveTouch(0, {100.0f + 20.0f * float(i), 100});
        Step();
    }
    // Released at the last moved point. The report covers the whole way from the press, 200 - 100
    // = 100, not just the last step of 20.
    input.EndTouch(0, {200, 100});
    Step(2);
    ExpectNear(reported, {100, 0, 0});
}

}  // namespace
