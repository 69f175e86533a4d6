/*
 * Checks the camera's matrices, its conversions between world, viewport and screen, its rays, the
 * choice of main camera, and the copying of settings. Expected numbers for the conversions are
 * worked out by hand from a fixed screen size. Camera::main, the projector and the frame keep
 * their results between calls, so the tests on them first ask once, then make a change, then ask
 * again. Without that first question a stale result could not show up.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cfloat>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

// A 1000 x 500 screen keeps the hand-computed numbers exact.
class CameraTest : public testing_support::WorldFixture {
protected:
    // Half the width gives a 500 x 500 square with aspect 1, and half the height gives 1000 x 250
    // with aspect 4. Changing the size here changes the expected pixels throughout the tests.
    void Customize(DeviceProfile& p) override {
        p.screenWidth = 1000;
        p.screenHeight = 500;
    }
    // The camera gets an object of its own, and the order of these calls matters where
    // Camera::main picks the first of several.
    Camera* MakeCamera(const char* name = "cam") { return GameObject::Create(name)->AddComponent<Camera>(); }
};

// Compares by axis, so a failure shows which one is off. The default tolerance suits the short
// hand-made cases; round trips through an inverse pass a wider one.
void ExpectNear(glm::vec3 got, glm::vec3 want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

TEST_F(CameraTest, PerspectiveCameraWithAViewportRectConvertsAsComputedByHand) {
    Camera* cam = MakeCamera();
    cam->SetFieldOfView(90);
    cam->SetNearClipPlane(1);
    cam->SetFarClipPlane(101);
    cam->SetRect(Rect(0.5f, 0, 0.5f, 1));  // the right half: 500 x 500 pixels
    EXPECT_EQ(cam->pixelRect(), Rect(500, 0, 500, 500));
    EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);

    glm::mat4 p = cam->projectionMatrix();  // columns: p[col][row]
    // A field of view of 90 degrees gives 1 / tan(45) = 1 on both axes at aspect 1. The depth
    // terms are -(101 + 1) / (101 - 1) = -1.02 and -2 * 101 * 1 / 100 = -2.02, which map near to
    // -1 and far to 1.
    EXPECT_NEAR(p[0][0], 1.0f, 1e-6f);
    EXPECT_NEAR(p[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(p[2][2], -1.02f, 1e-6f);
    EXPECT_NEAR(p[3][2], -2.02f, 1e-6f);
    EXPECT_EQ(p[2][3], -1.0f);
    EXPECT_EQ(p[3][3], 0.0f);

    // (1, 1, 2): 2 in front, half way to the right and top edges at that depth.
    ExpectNear(cam->WorldToViewportPoint({1, 1, 2}), {0.75f, 0.75f, 2});
    // At depth 2 the half extent is 2, so 1 is half way from centre to edge, or 0.75 of the
    // viewport. In pixels that is 500 + 0.75 * 500 = 875 and 0.75 * 500 = 375. The third number is
    // the distance in front of the camera, not a value from the depth buffer.
    ExpectNear(cam->WorldToScreenPoint({1, 1, 2}), {875, 375, 2});
    ExpectNear(cam->ScreenToWorldPoint({875, 375, 2}), {1, 1, 2});
    ExpectNear(cam->ViewportToWorldPoint({0.75f, 0.75f, 2}), {1, 1, 2});
    // The rect's left edge is taken off first: (750 - 500) / 500 = 0.5. The depth of 7 passes
    // through unchanged.
    ExpectNear(cam->ScreenToViewportPoint({750, 250, 7}), {0.5f, 0.5f, 7});

    // Looking straight down from 10 up: world +z is the top of the picture.
    cam->transform()->SetPosition({0, 10, 0});
    cam->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
    // The point is 10 in front, 2 to the right and 3 up in the picture. With a half extent of 10
    // that is 0.6 and 0.65 of the viewport, so 500 + 300 = 800 and 325.
    ExpectNear(cam->WorldToScreenPoint({2, 0, 3}), {800, 325, 10});
    ExpectNear(cam->ScreenToWorldPoint({800, 325, 10}), {2, 0, 3});
    glm::mat4 view = cam->worldToCameraMatrix();
    ExpectNear(glm::vec3(view * glm::vec4(2, 0, 3, 1)), {2, 3, -10});  // camera space looks down -z
}

TEST_F(CameraTest, OrthographicCameraWithAViewportRectConvertsAsComputedByHand) {
    Camera* cam = MakeCamera();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(5);
    cam->SetNearClipPlane(0.3f);
    cam->SetFarClipPlane(100);
    cam->SetRect(Rect(0, 0.5f, 1, 0.5f));  // the top half: 1000 x 250, aspect 4
    cam->transform()->SetPosition({0, 0, -10});
    EXPECT_EQ(cam->pixelRect(), Rect(0, 250, 1000, 250));
    EXPECT_FLOAT_EQ(cam->aspect(), 4.0f);
    glm::mat4 p = cam->projectionMatrix();
    // The size is half the height, so 5 up and 5 * 4 = 20 sideways. Depth is linear here: -2 /
    // (100 - 0.3), with the offset -(100 + 0.3) / 99.7.
    EXPECT_NEAR(p[0][0], 1.0f / 20.0f, 1e-7f);
    EXPECT_NEAR(p[1][1], 1.0f / 5.0f, 1e-7f);
    EXPECT_NEAR(p[2][2], -2.0f / 99.7f, 1e-7f);
    EXPECT_NEAR(p[3][2], -100.3f / 99.7f, 1e-6f);
    EXPECT_EQ(p[3][3], 1.0f);

    ExpectNear(cam->WorldToViewportPoint({10, 2.5f, 0}), {0.75f, 0.75f, 10});
    // The rect starts at y 250, counted from the bottom: 250 + 0.75 * 250 = 437.5. Depth is 10
    // because the camera stands at z -10.
    ExpectNear(cam->WorldToScreenPoint({10, 2.5f, 0}), {750, 437.5f, 10});
    ExpectNear(cam->ScreenToWorldPoint({750, 437.5f, 10}), {10, 2.5f, 0});
    // The left top corner at depth 4 is 20 left, 5 up and at z -10 + 4 = -6.
    ExpectNear(cam->ViewportToWorldPoint({0, 1, 4}), {-20, 5, -6});
    // The aspect can be fixed apart from the rect, and follows it again once reset.
    cam->SetAspect(2);
    // Aspect 2 makes the half width 5 * 2 = 10, hence 1 / 10, although the rect still has the
    // shape 4 to 1.
    EXPECT_NEAR(cam->projectionMatrix()[0][0], 0.1f, 1e-7f);
    cam->ResetAspect();
    EXPECT_FLOAT_EQ(cam->aspect(), 4.0f);
}

TEST_F(CameraTest, RaysThroughTheScreenCornersStartOnTheNearPlane) {
    Camera* persp = MakeCamera("persp");
    persp->SetFieldOfView(90);
    persp->SetNearClipPlane(1);
    persp->SetRect(Rect(0.5f, 0, 0.5f, 1));
    Camera* ortho = MakeCamera("ortho");
    ortho->SetOrthographic(true);
    ortho->SetOrthographicSize(5);
    ortho->SetNearClipPlane(0.3f);
    ortho->SetRect(Rect(0, 0.5f, 1, 0.5f));
    ortho->transform()->SetPosition({0, 0, -10});
    // Perspective rays spread from the camera, so the corner (500, 0) starts at (-1, -1, 1) on the
    // near plane and points the same way. Orthographic rays are parallel: the start moves with the
    // pixel, at z -10 + 0.3 = -9.7.
    struct Case {
        Camera* cam;
        glm::vec3 screen, origin, direction;
    } cases[] = {
        {persp, {500, 0, 0}, {-1, -1, 1}, glm::normalize(glm::vec3(-1, -1, 1))},
        {persp, {1000, 500, 0}, {1, 1, 1}, glm::normalize(glm::vec3(1, 1, 1))},
        {persp, {500, 500, 0}, {-1, 1, 1}, glm::normalize(glm::vec3(-1, 1, 1))},
        {persp, {750, 250, 0}, {0, 0, 1}, {0, 0, 1}},
        {ortho, {0, 250, 0}, {-20, -5, -9.7f}, {0, 0, 1}},
        {ortho, {1000, 500, 0}, {20, 5, -9.7f}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cam->name() + " at " + std::to_string(c.screen.x) + "," + std::to_string(c.screen.y));
        Ray ray = c.cam->ScreenPointToRay(c.screen);
        ExpectNear(ray.origin, c.origin);
        ExpectNear(ray.direction, c.direction);
        Ray viaViewport = c.cam->ViewportPointToRay(c.cam->ScreenToViewportPoint(c.screen));
        ExpectNear(viaViewport.origin, ray.origin);
    }
}

TEST_F(CameraTest, ConversionsRoundTripUnderAnyPose) {
    Camera* cam = MakeCamera();
    cam->SetFieldOfView(47);
    cam->SetRect(Rect(0.1f, 0.2f, 0.6f, 0.7f));
    cam->transform()->SetPosition({3, -2, 8});
    // GLM takes w first. The four numbers have a squared length of 0.94, so they must be
    // normalized to be a pure rotation.
    cam->transform()->SetRotation(glm::normalize(glm::quat(0.8f, 0.2f, -0.5f, 0.1f)));
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(10, 4, -3), glm::vec3(-7, 2, 30)}) {
        glm::vec3 s = cam->WorldToScreenPoint(p);
        // A point at or behind the camera has no pixel to come back from. The origin is such a
        // point, about 1.5 behind this pose.
        if (s.z <= 0) continue;
        ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f);
        Ray ray = cam->ScreenPointToRay(s);
        // The dot product with the unit direction gives the distance to the spot on the ray
        // nearest to p. If the ray missed p, that spot would differ from it.
        glm::vec3 along = ray.GetPoint(glm::dot(p - ray.origin, ray.direction));
        ExpectNear(along, p, 2e-3f);  // the ray through a point's pixel passes through it
    }
}

TEST_F(CameraTest, ObliqueProjectionPutsTheClipPlaneOnTheNearPlane) {
    Camera* cam = MakeCamera();
    cam->SetFieldOfView(60);
    cam->SetNearClipPlane(0.3f);
    cam->SetFarClipPlane(100);
    // Camera space: keep what lies above the tilted plane through (0, -1, -4).
    glm::vec3 n = glm::normalize(glm::vec3(0, 1, -0.5f));
    // A plane is stored as its normal and the negated distance, so a point v gives dot(n, v) + w:
    // zero on the plane, positive on the kept side. The camera itself gives about -0.89 and lies
    // on the side cut away.
    glm::vec4 plane(n, -glm::dot(n, glm::vec3(0, -1, -4)));
    glm::mat4 standard = cam->projectionMatrix();
    glm::mat4 oblique = cam->CalculateObliqueMatrix(plane);
    for (int col = 0; col < 4; ++col) {  // only the depth row changes
        EXPECT_EQ(oblique[col][0], standard[col][0]);
        EXPECT_EQ(oblique[col][1], standard[col][1]);
        EXPECT_EQ(oblique[col][3], standard[col][3]);
    }
    // At right angles to the normal, so a step along u stays in the plane. With the step along x,
    // which n doesn't lean towards, the samples cover both directions of the plane.
    glm::vec3 u = glm::normalize(glm::cross(n, glm::vec3(1, 0, 0)));
    for (glm::vec3 onPlane : {glm::vec3(0, -1, -4), glm::vec3(2, -1, -4), glm::vec3(0, -1, -4) + u * 3.0f}) {
        glm::vec4 c = oblique * glm::vec4(onPlane, 1);
        // Depth -1 after the division by w is the near limit, so geometry on the plane sits right
        // at the edge of being clipped.
        EXPECT_NEAR(c.z / c.w, -1.0f, 1e-4f);
    }
    glm::vec4 kept = oblique * glm::vec4(glm::vec3(0, -1, -4) + n, 1);
    EXPECT_GT(kept.z / kept.w, -1.0f);
    // A set projection is used until reset; the culling matrix follows it.
    cam->SetProjectionMatrix(oblique);
    // The culling matrix is projection times view, in that order, and must use the set projection
    // instead of the one built from the field of view.
    EXPECT_EQ(cam->cullingMatrix(), oblique * cam->worldToCameraMatrix());
    cam->ResetProjectionMatrix();
    EXPECT_EQ(cam->projectionMatrix(), standard);
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledOneTaggedMainCameraAndCanBeSwapped) {
    Camera* a = MakeCamera("a");
    Camera* b = MakeCamera("b");
    EXPECT_EQ(Camera::main(), nullptr);
    b->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), b);
    a->gameObject()->SetTag("MainCamera");
    // The camera a wins although it was tagged later: it was made first, and the order of tagging
    // doesn't count.
    EXPECT_EQ(Camera::main(), a);
    a->SetEnabled(false);
    EXPECT_EQ(Camera::main(), b);
    // A disabled camera isn't counted, so only b is left. Below, an object switched off takes its
    // camera out in the same way.
    EXPECT_EQ(Camera::allCamerasCount(), 1);
    b->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    DestroyImmediate(a->gameObject());
    b->gameObject()->SetActive(true);
    EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{b});
}

// Camera::main keeps its answer between changes: each way the first tagged camera can stop (or
// start) being the answer is seen at the next call.
TEST_F(CameraTest, MainCameraIsFoundAgainAfterEveryChangeThatCanMoveIt) {
    // The change gets both cameras but may leave one alone. Cases where the first stays guard
    // against moving the answer on a change that doesn't concern it.
    struct Case {
        const char* change;
        std::function<void(Camera* first, Camera* second)> apply;
        bool firstAfter;  // the first camera is the main one afterwards (else the second)
    };
    const std::vector<Case> cases = {
        {"the first camera destroyed (still pending)", [](Camera* f, Camera*) { Destroy(f); }, false},
        {"the first's object destroyed at once", [](Camera* f, Camera*) { DestroyImmediate(f->gameObject()); }, false},
        {"the first's parent deactivated", [](Camera* f, Camera*) { f->transform()->parent()->gameObject()->SetActive(false); }, false},
        {"the first moved under an inactive object",
         [](Camera* f, Camera*) {
             // Switched off before the move, so the new parent is the only thing that makes the
             // camera inactive.
             GameObject* off = GameObject::Create("off");
             off->SetActive(false);
             f->transform()->SetParent(off->transform());
         },
         false},
        {"the first untagged", [](Camera* f, Camera*) { f->gameObject()->SetTag("Untagged"); }, false},
        {"the first disabled", [](Camera* f, Camera*) { f->SetEnabled(false); }, false},
        {"a camera added to an object tagged before it, ahead of neither", [](Camera*, Camera*) {
             // Tagged while it has no camera, so no tag change follows and adding the component is
             // itself the event to notice. Made last, it comes after the other two.
             GameObject* late = GameObject::Create("late");
             late->SetTag("MainCamera");
             late->AddComponent<Camera>();
         },
         true},
        {"the second untagged: the first stays", [](Camera*, Camera* s) { s->gameObject()->SetTag("Untagged"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Gives the first camera a parent for the case that switches the parent off.
        GameObject* holder = GameObject::Create("holder");
        Camera* first = MakeCamera("first");
        first->transform()->SetParent(holder->transform());
        Camera* second = MakeCamera("second");
        first->gameObject()->SetTag("MainCamera");
        second->gameObject()->SetTag("MainCamera");
        // This call also makes Camera::main store its answer, which the change must then drop.
        // Being an assertion, it ends the test if the starting point is wrong.
        ASSERT_EQ(Camera::main(), first);
        c.apply(first, second);
        EXPECT_EQ(Camera::main(), c.firstAfter ? first : second);
        // Back to none: the next case's cameras are found, not a kept answer.
        for (Camera* cam : Camera::allCameras()) DestroyImmediate(cam->gameObject());
        // The loop above reaches only cameras that are listed, and one that the change disabled or
        // made inactive isn't, so the holder is removed separately.
        DestroyImmediate(holder);
        EXPECT_EQ(Camera::main(), nullptr);
    }
    // A camera that comes back from disabled is the answer again at once.
    Camera* cam = MakeCamera("again");
    cam->gameObject()->SetTag("MainCamera");
    cam->SetEnabled(false);
    // Asking here makes "none" the kept answer, so enabling has to replace it as well.
    EXPECT_EQ(Camera::main(), nullptr);
    cam->SetEnabled(true);
    EXPECT_EQ(Camera::main(), cam);
}

TEST_F(CameraTest, SettingsCopyAndTheRectClampsToTheTarget) {
    Camera* src = MakeCamera("src");
    // The largest float and a mask of bits 5 and 8 (32 + 256 = 0x120) show that values are copied
    // exactly, without clamping or rounding.
    src->SetDepth(FLT_MAX);
    src->SetCullingMask(0x120);
    src->SetClearFlags(CameraClearFlags::Depth);
    src->SetBackgroundColor(Color(0.1f, 0.2f, 0.3f, 0));
    src->SetOrthographic(true);
    src->SetOrthographicSize(3.75f);
    src->SetDepthTextureMode(DepthTextureMode::Depth);
    src->SetRect(Rect(0.5f, -0.5f, 1, 1));  // clamped to (0.5, 0) .. (1, 0.5)
    EXPECT_EQ(src->rect(), Rect(0.5f, 0, 0.5f, 0.5f));
    src->transform()->SetPosition({0, 0, -1000});
    src->gameObject()->SetLayer(5);
    auto* target = new RenderTexture(320, 200, 16);
    src->SetTargetTexture(target);
    // The rect is a share of the target: half of 320 is 160 and half of 200 is 100.
    EXPECT_EQ(src->pixelRect(), Rect(160, 0, 160, 100));  // of the texture, not the screen

    Camera* copy = MakeCamera("copy");
    // The copy takes in more than camera settings: the position and the object's layer come along,
    // as checked below.
    copy->CopyFrom(*src);
    EXPECT_EQ(copy->depth(), FLT_MAX);
    EXPECT_EQ(copy->cullingMask(), 0x120);
    EXPECT_EQ(copy->clearFlags(), CameraClearFlags::Depth);
    EXPECT_EQ(copy->backgroundColor(), src->backgroundColor());
    EXPECT_TRUE(copy->orthographic());
    EXPECT_EQ(copy->orthographicSize(), 3.75f);
    EXPECT_EQ(copy->targetTexture(), target);
    EXPECT_EQ(copy->depthTextureMode(), DepthTextureMode::Depth);
    EXPECT_EQ(copy->transform()->position(), glm::vec3(0, 0, -1000));
    EXPECT_EQ(copy->gameObject()->layer(), 5);
    // The test owns the texture, and both cameras merely refer to it. After this the pixels are
    // counted on the 1000 x 500 screen again.
    delete target;
    EXPECT_EQ(copy->targetTexture(), nullptr);  // a destroyed target reads as none
    EXPECT_EQ(copy->pixelRect(), Rect(500, 0, 500, 250));
}

// The camera keeps its projector and frame between calls: each change of what they depend on
// must make them again, giving what ones made from scratch give.
TEST_F(CameraTest, ItsProjectorAndFrameFollowEveryChangeOfPoseSettingsAndTarget) {
    Transform* rig = GameObject::Create("rig")->transform();
    Transform* otherRig = GameObject::Create("other rig")->transform();
    // Placed away from the first rig, so that changing parents moves the camera. Its local pose is
    // kept (the false in SetParent); keeping the world pose would leave the probe where it was.
    otherRig->SetPosition({0.5f, 0, -1});
    Camera* cam = MakeCamera();
    cam->transform()->SetParent(rig, false);
    Camera* other = MakeCamera("other");
    // Unlike the tested camera in view angle and rect, so copying from it at the end shows in the
    // probe.
    other->SetFieldOfView(40);
    other->SetRect(Rect(0, 0, 0.5f, 1));
    auto* target = new RenderTexture(320, 200, 16);
    // The z scale of -1 turns the world's +z into the -z that camera space looks along. The probe
    // (1.5, -0.75, 6) becomes (1.75, -0.75, -6.5).
    const glm::mat4 customView = glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0, -0.5f)) * glm::scale(glm::mat4(1.0f), {1, 1, -1});
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes add up and their order counts: a reset needs its set before it, the texture must
    // be in use before it is destroyed, and the orthographic size matters only while that mode is
    // on.
    const Change changes[] = {
        {"moved", [&] { cam->transform()->SetLocalPosition({0.25f, 0, 0}); }},
        {"turned", [&] { cam->transform()->SetLocalRotation(glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 1, 0))); }},
        {"its parent moved", [&] { rig->SetPosition({0, 0.5f, 0}); }},
        {"its parent turned", [&] { rig->SetRotation(glm::angleAxis(glm::radians(-5.0f), glm::vec3(1, 0, 0))); }},
        {"put under another parent", [&] { cam->transform()->SetParent(otherRig, false); }},
        {"field of view", [&] { cam->SetFieldOfView(50); }},
        {"aspect set", [&] { cam->SetAspect(1.5f); }},
        {"aspect reset", [&] { cam->ResetAspect(); }},
        {"rect", [&] { cam->SetRect(Rect(0.25f, 0, 0.5f, 1)); }},
        {"screen size", [&] { Screen::SetResolution(800, 600, true); }},
        {"target texture", [&] { cam->SetTargetTexture(target); }},
        {"target texture destroyed", [&] { delete target; }},
        {"orthographic", [&] { cam->SetOrthographic(true); }},
        {"orthographic size", [&] { cam->SetOrthographicSize(2); }},
        {"read from fields", [&] { cam->Deserialize(nlohmann::json{{"orthographic", false}, {"fieldOfView", 35}}); }},
        {"custom view", [&] { cam->SetWorldToCameraMatrix(customView); }},
        {"custom projection", [&] { cam->SetProjectionMatrix(glm::perspective(glm::radians(70.0f), 2.0f, 0.5f, 50.0f)); }},
        {"custom view reset", [&] { cam->ResetWorldToCameraMatrix(); }},
        {"custom projection reset", [&] { cam->ResetProjectionMatrix(); }},
        {"copied from another camera", [&] { cam->CopyFrom(*other); }},
    };
    // Off the axis in x and y and in front of the camera, so turning, moving or zooming shifts its
    // pixel.
    const glm::vec3 probe(1.5f, -0.75f, 6);
    glm::vec3 before = cam->projector()(probe);
    (void)cam->frame();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        const glm::vec3 now = cam->projector()(probe);
        // Built from the current matrices and rect, without the kept projector. The comparison is
        // exact, so both ways must do the same arithmetic.
        const ScreenProjector fresh(cam, cam->worldToCameraMatrix(), cam->projectionMatrix(), cam->pixelRect());
        EXPECT_EQ(now, fresh(probe));
        EXPECT_NE(now, before);  // the change matters to the probe
        EXPECT_EQ(ScreenProjector(cam)(probe), now);
        // The next change is measured against this state, not the first one. A later change that
        // happens to lead back to the start still counts.
        before = now;
        const Transform* t = cam->transform();
        const Camera::Frame& frame = cam->frame();
        // The frame follows the transform, even while a custom view matrix is set, so it must not
        // be derived from that matrix.
        EXPECT_EQ(frame.position, t->position());
        EXPECT_EQ(frame.rotation, t->rotation());
        EXPECT_EQ(frame.forward, t->forward());
        EXPECT_EQ(frame.right, t->right());
    }
}

}  // namespace
