// The follow camera with its presets, the tactics orbit camera and the map camera.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/maths.h"
#include "engine/physics/physics.h"
#include "tests/world/camera_fixture.h"
#include "world/bezier_curve.h"
#include "world/head_look_camera.h"
#include "world/map_camera.h"
#include "world/touch_camera.h"

namespace {

using engine::Quaternions;
using testing_support::CameraFixture;
using testing_support::ExpectNear;

// Creates a new object with a box collider and returns the collider; its object and transform are
// reached through it. The size is the collider's own, so the transform's scale stays untouched.
engine::BoxCollider* Box(const std::string& name, glm::vec3 at, glm::vec3 size, const std::string& tag = "Untagged") {
    auto* go = engine::GameObject::Create(name);
    go->SetTag(tag);
    go->transform()->SetPosition(at);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetSize(size);
    return box;
}

// Puts a preset carrier and a follow camera on one rig object, with a separate player at the
// origin. After SetUp the camera has run one frame but follows nobody: a test has to call Restart,
// or set a target itself, before it can expect movement.
class FollowTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        cam = MakeCamera("Cam");
        auto* rig = engine::GameObject::Create("Rig");
        // The carrier is added before the follow camera on the same object, which is where the
        // follow camera finds its preset; the first test checks that link through playerCarrier().
        carrier = rig->AddComponent<HeadLookCameraConfigObj>();
        follow = rig->AddComponent<HeadLookCamera>();
        player = engine::GameObject::Create("Player")->transform();
        Step();
    }
    // Targets the player without a preset of its own, then runs the animation state on and off.
    // The on call can't be dropped: giving the camera back while the module is still enabled
    // starts nothing, so the transition speed would stay at 0.
    void Restart() {
        follow->SetTarget(player, nullptr, false);
        follow->CameraAniState(true, false);
        follow->CameraAniState(false, false);
    }
    // Turns a zoom percentage into a point on the carrier's path: 50 becomes the curve parameter
    // 0.5. The direction GetPointAt also returns is not needed here. The result can be compared
    // directly with the module's position.
    glm::vec3 PathPoint(float pect) {
        glm::vec3 dir;
        return carrier->curve()->GetPointAt(pect / 100.0f, dir);
    }

    engine::Camera* cam = nullptr;
    HeadLookCameraConfigObj* carrier = nullptr;
    HeadLookCamera* follow = nullptr;
    engine::Transform* player = nullptr;
};

TEST_F(FollowTest, TheRigBuildsTheDefaultPathAndAPresetCopyKeepsOnlyTheView) {
    EXPECT_EQ(follow->playerCarrier(), carrier);
    EXPECT_EQ(HeadLookCamera::Patch_DistancePect, 50.0f);
    ASSERT_TRUE(carrier->HasCurve());
    BezierCurve* path = carrier->curve();
    ASSERT_EQ(path->pointCount(), 3);
    EXPECT_EQ(path->gameObject()->name(), "CurveRoot");
    EXPECT_EQ(path->transform()->GetSiblingIndex(), 0);
    ExpectNear((*path)[1]->localPosition(), {0, -3, -18});
    ExpectNear((*path)[2]->handle1(), {0, -2, 0});
    EXPECT_EQ(path->drawColor.r, 1.0f);
    EXPECT_EQ(path->drawColor.g, 0.0f);
    EXPECT_EQ(carrier->config()->m_Name, "Rig");

    // Each field gets a value that differs from its default, so a field copied by mistake would
    // show: the minimum is 70 here but 20 in the copy. The distance of 8 is the one value expected
    // to survive.
    HeadLookCameraConfig source;
    source.m_Name = "Door";
    source.m_ChangeSpeed = 4;
    source.m_DistancePectMin = 70;
    source.m_DistancePect = 30;
    source.m_Distance = 8;
    source.CurvePoints = {{0, 0, 0}, {0, 1, 0}};
    HeadLookCameraConfig copy(source);
    EXPECT_EQ(copy.m_Name, "");
    EXPECT_EQ(copy.m_ChangeSpeed, 1.0f);
    EXPECT_EQ(copy.m_DistancePectMin, 20.0f);
    EXPECT_EQ(copy.m_DistancePect, 100.0f);
    EXPECT_TRUE(copy.CurvePoints.empty());
    EXPECT_EQ(copy.m_Distance, 8.0f);

    // Dropping the curve also removes its CurveRoot child at once, without waiting for a frame.
    // Loading points afterwards must end in a logged error, not in a use of the null curve.
    carrier->SetHasCurve(false);
    EXPECT_EQ(carrier->curve(), nullptr);
    EXPECT_EQ(carrier->transform()->Find("CurveRoot"), nullptr);
    carrier->LoadToCurve({{0, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "m_HasCurve[False],m_Curve == null"));
}

TEST_F(FollowTest, APausedFrameChangesNothingAndNothingMovesBeforeFollowingRestarts) {
    // A target alone is not enough to move the camera. The preset is already in place, though,
    // which the check on NowConfig() after the ten frames confirms.
    follow->SetTarget(player, nullptr, false);
    glm::vec3 before = module->Pos();
    Step(10);
    ExpectNear(module->Pos(), before);  // the transition speed is still 0
    ASSERT_NE(follow->NowConfig(), nullptr);

    Restart();
    Step(30);
    // Position, zoom and yaw are sampled in the middle of the transition, while they could still
    // change. Had the camera already settled, an unchanged pose would prove nothing about the
    // pause.
    glm::vec3 moving = module->Pos();
    float zoom = HeadLookCamera::Patch_DistancePect;
    float yaw = follow->NowConfig()->m_YawAngle;
    engine::Time::SetTimeScale(0);
    Step(10);
    ExpectNear(module->Pos(), moving);
    EXPECT_EQ(HeadLookCamera::Patch_DistancePect, zoom);
    EXPECT_EQ(follow->NowConfig()->m_YawAngle, yaw);
}

// The ramp is linear, 1 + 9t with t in seconds, at 60 frames a second. One frame gives 1 + 9/60 =
// 1.15, and 30 frames give 5.5.
TEST_F(FollowTest, TheHandBackRaisesTheSpeedFromOneToTenInASecond) {
    Restart();
    Step();
    EXPECT_TRUE(follow->leavingCameraAnimation());
    EXPECT_NEAR(follow->tempCameraChangeSpeed(), 1.0f + 9.0f / 60.0f, 0.05f);
    Step(29);
    EXPECT_NEAR(follow->tempCameraChangeSpeed(), 5.5f, 0.2f);
    // This brings the count to 61 frames, one past the full second, so that rounding in the summed
    // frame times can't leave the ramp unfinished.
    Step(31);
    EXPECT_FALSE(follow->leavingCameraAnimation());
    // Once the ramp has ended, the next frame replaces its value with the preset's own camera
    // speed.
    Step();
    EXPECT_FLOAT_EQ(follow->tempCameraChangeSpeed(), follow->NowConfig()->m_CameraSpeed);

    // Taking the camera back while the module is enabled starts nothing.
    follow->CameraAniState(false, false);
    Step();
    EXPECT_FALSE(follow->leavingCameraAnimation());
    EXPECT_TRUE(module->Enable);
}

TEST_F(FollowTest, TheCameraSettlesOnThePathAtTheZoomLookingAtTheTarget) {
    player->SetPosition({3, 0, 4});
    Restart();
    // Ten seconds of frames let the smoothed movement close the gap to within the 0.01 tolerance
    // below.
    Step(600);
    glm::vec3 look = player->position() + follow->NowConfig()->m_CameraLookOffset;
    glm::vec3 expected = PathPoint(HeadLookCamera::Patch_DistancePect);
    // The camera is kept from sinking below the point it looks at, so a path point lower than that
    // is raised to the look height. Leaving this out would make the expected position wrong for
    // the low parts of the path.
    expected.y = std::max(expected.y, look.y);
    ExpectNear(module->Pos(), expected, 1e-2f);
    ExpectNear(cam->transform()->position(), expected, 1e-2f);
    glm::vec3 forward = cam->transform()->forward();
    ExpectNear(forward, engine::Vectors::Normalize(look - expected), 1e-2f);
    EXPECT_FLOAT_EQ(cam->fieldOfView(), 45.0f);

    // A snap places the camera on the destination at the next step.
    player->SetPosition({-20, 0, 0});
    // The request lasts for one use: the step that places the camera also clears the flag, as the
    // last check shows. The path is sampled again after the step because it has moved along with
    // the player.
    follow->SetChangeCameraImmediately(true);
    Step();
    look = player->position() + follow->NowConfig()->m_CameraLookOffset;
    glm::vec3 snapped = PathPoint(HeadLookCamera::Patch_DistancePect);
    ExpectNear(module->Pos(), glm::vec3(snapped.x, std::max(snapped.y, look.y), snapped.z), 1e-3f);
    EXPECT_FALSE(follow->ChangeCameraImmediately());
}

// With a preset passed to SetTarget, the camera leaves the path and is placed by yaw, pitch and
// distance around the target.
TEST_F(FollowTest, APointViewSitsAtThePresetsDistanceAndTheViewBlendsBack) {
    Restart();
    Step(120);
    auto* poi = HeadLookCameraConfig::New();
    poi->m_YawAngle = 0;
    poi->m_PitchAngle = 0;
    // The distance is scaled by the zoom percentage: 10 at 50 percent gives 5. With yaw and pitch
    // at 0 the camera looks along +z, so it sits 5 units behind the statue at {0, 2, 0}, that is
    // at {0, 2, -5}.
    poi->m_Distance = 10;
    poi->m_DistancePect = 50;
    auto* statue = engine::GameObject::Create("Statue")->transform();
    statue->SetPosition({0, 2, 0});
    follow->SetTarget(statue, poi, false);
    Step(900);
    ExpectNear(module->Pos(), {0, 2, -5}, 0.05f);
    // Back to the player: the preset is copied at once, the camera returns smoothly.
    follow->SetTarget(player, nullptr, false);
    Step();
    EXPECT_EQ(follow->NowConfig()->m_Distance, carrier->config()->m_Distance);
    // After a single frame the camera must still be more than a unit away from its place on the
    // path; a jump would have closed that gap already.
    EXPECT_GT(glm::distance(module->Pos(), PathPoint(HeadLookCamera::Patch_DistancePect)), 1.0f);
}

TEST_F(FollowTest, ZoomInputIsClampedToTheFullPathAndThePresetsMinimum) {
    struct Case {
        bool preset;
        float offset, expected;
    } cases[] = {{true, 10000, 100}, {true, -10000, 20}, {false, 10000, 100}, {false, -1000, 30}};
    // The upper limit is 100 in both situations. The lower one is the preset's minimum of 20, or
    // 30 when the object carries no preset.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << (c.preset ? " with" : " without") << " preset");
        auto* go = engine::GameObject::Create("Zoom");
        if (c.preset) go->AddComponent<HeadLookCameraConfigObj>();
        auto* other = go->AddComponent<HeadLookCamera>();
        other->SetTarget(player, nullptr, false);
        // The zoom is static and shared between follow cameras, so each case has to put it back to
        // 50; otherwise it would start from the limit the previous case ended on.
        HeadLookCamera::Patch_DistancePect = 50;
        other->ChangeCameraDistanceByOffset(c.offset);
        EXPECT_FLOAT_EQ(HeadLookCamera::Patch_DistancePect, c.expected);
        // Destroyed at once, so that this extra camera doesn't act on the shared zoom in the
        // frames stepped below.
        engine::DestroyImmediate(go);
    }
    // With the shared zoom at 0 (a map scene), it eases up to the preset's minimum.
    HeadLookCamera::Patch_DistancePect = 0;
    Restart();
    Step();
    // The first frame covers a sixtieth of the gap from 0 to 20, which is 0.333. Closing the gap
    // at that rate leaves about 0.001 after 600 more frames, well inside the tolerance of the last
    // check.
    EXPECT_NEAR(HeadLookCamera::Patch_DistancePect, 20.0f / 60.0f, 1e-3f);
    Step(600);
    EXPECT_NEAR(HeadLookCamera::Patch_DistancePect, 20.0f, 0.01f);
}

// Blocking is off unless IsUseCameraBlock is set. The camera first settles without walls, which
// gives the line on which the walls are then placed.
TEST_F(FollowTest, OnlyTheNearestBlockerKeepsTheCameraInFrontAndFreezesItsTurn) {
    follow->IsUseCameraBlock = true;
    Restart();
    Step(300);
    glm::vec3 free = module->Pos();
    glm::vec3 look = player->position() + follow->NowConfig()->m_CameraLookOffset;
    glm::vec3 along = engine::Vectors::Normalize(free - look);
    // Three walls across the line from the player: an untagged one first, then two blockers.
    float d = glm::distance(player->position(), free);
    // Places a thin wall at the given fraction of the way from the player to the unblocked camera.
    // Turning it along that line makes its 0.2 thickness lie in the viewing direction, and the
    // size handed to Box is replaced to suit. The returned centre is therefore within 0.1 of
    // either face.
    auto wall = [&](const char* name, float at, const char* tag) {
        glm::vec3 centre = player->position() + along * (d * at);
        engine::BoxCollider* box = Box(name, centre, {6, 6, 6}, tag);
        box->transform()->SetRotation(Quaternions::LookRotation(along));
        box->SetSize({8, 8, 0.2f});
        return centre;
    };
    // The untagged wall stands nearest to the player, so a search that took the first hit without
    // looking at its tag would stop at 0.3 instead of 0.6.
    wall("Glass", 0.3f, "Untagged");
    glm::vec3 near = wall("Near", 0.6f, "Block_01");
    wall("Far", 0.8f, "Block_01");
    // Taken before the walls have had any effect: the rotation has to be the same after the first
    // blocked frame.
    glm::quat turned = module->Rot();
    Step();
    EXPECT_TRUE(follow->isBlocked());
    EXPECT_TRUE(Quaternions::Approximately(module->Rot(), turned));
    Step(300);
    // The camera must end up at the wall at 0.6. Resting at the far one would leave it a fifth of
    // the whole distance away.
    EXPECT_LT(glm::distance(module->Pos(), near), 0.2f);
}

TEST_F(FollowTest, CarriersReshapeTheirPathAndPlayTheirSound) {
    // The list holds two vectors for each point, its local position and its first handle. Four
    // vectors therefore make two points, and the second handle mirrors the first: {0, 1, 1} gives
    // {0, -1, -1}.
    std::vector<glm::vec3> shape = {{0, 0, 0}, {0, 1, 1}, {0, 0, -10}, {0, 1, 0}};
    carrier->LoadToCurve({{0, 0, 0}});  // odd: ignored
    EXPECT_EQ(carrier->curve()->pointCount(), 3);
    carrier->LoadToCurve(shape);
    Step();  // the replaced points go at the end of the frame
    BezierCurve* path = carrier->curve();
    ASSERT_EQ(path->pointCount(), 2);
    ExpectNear((*path)[1]->localPosition(), {0, 0, -10});
    ExpectNear((*path)[0]->handle2(), {0, -1, -1});
    // Blends from the current shape, not from the default one: halfway between z -10 and z -20 is
    // -15.
    carrier->LerpToNewCurve({{0, 0, 0}, {0, 1, 1}, {0, 0, -20}, {0, 1, 0}}, 0.5f);
    ExpectNear((*path)[1]->localPosition(), {0, 0, -15});
    // Two vectors describe a single point while the path has two. Even a full blend factor of 1
    // must leave the path as it is.
    carrier->LerpToNewCurve({{0, 0, 0}, {0, 1, 1}}, 1.0f);  // another point count: ignored
    ExpectNear((*path)[1]->localPosition(), {0, 0, -15});

    int played = 0, stopped = 0;
    // Returns a real audio source, because the carrier uses it to tell that its sound is already
    // playing. That is why the second PlaySound below doesn't reach the hook.
    WorldHooks::Get().playSoundAt = [&](int32_t id, const glm::vec3&, float maxDistance) -> engine::AudioSource* {
        ++played;
        EXPECT_EQ(id, 7);
        EXPECT_EQ(maxDistance, 12.0f);
        return engine::GameObject::Create("Sound")->AddComponent<engine::AudioSource>();
    };
    WorldHooks::Get().stopSound = [&](engine::AudioSource*) { ++stopped; };
    carrier->PlaySound();  // no sound id
    EXPECT_EQ(played, 0);
    carrier->config()->m_AudioID = 7;
    carrier->config()->m_MaxDis = 12;
    carrier->PlaySound();
    carrier->PlaySound();
    EXPECT_EQ(played, 1);
    carrier->StopSound();
    // The first stop makes the carrier forget its source, so this second one has nothing to stop
    // and the count stays at 1.
    carrier->StopSound();
    EXPECT_EQ(stopped, 1);
}

// Builds the hierarchy the orbit camera expects: the centre and the camera's node are siblings
// under BattleCamera. The centre is looked up by name, so these names are part of the setup. It
// lies at the origin, which makes the camera's distance simply the length of its position.
class TacticsTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        auto* rig = engine::GameObject::Create("BattleCamera");
        centre = engine::GameObject::Create("Node5_BattleTactics");
        centre->transform()->SetParent(rig->transform(), false);
        auto* node = engine::GameObject::Create("CameraNode");
        node->transform()->SetParent(rig->transform(), false);
        cam = MakeCamera("Camera");
        cam->transform()->SetParent(node->transform(), false);
        touch = cam->gameObject()->AddComponent<TouchCamera>();
        Step();
    }
    // Feeds one frame of touches and steps once. A point's place in the list is its finger number,
    // so a finger must keep its place between calls. Fingers that are left out stay down where
    // they were.
    void Touches(std::initializer_list<glm::vec2> points, bool begin = false) {
        int finger = 0;
        for (glm::vec2 p : points) {
            if (begin) engine::InputQueue::Get().BeginTouch(finger, p);
            else engine::InputQueue::Get().MoveTouch(finger, p);
            ++finger;
        }
        Step();
    }
    engine::GameObject* centre = nullptr;
    engine::Camera* cam = nullptr;
    TouchCamera* touch = nullptr;
};

// Activation reads distance, pitch and yaw from the current pose and holds them to 8 to 20 units
// and 15 to 65 degrees. A camera 40 away pitched at 80 gives 20 and 65; one 3 away at 5 gives 8
// and 15. The pose itself waits for the first gesture.
TEST_F(TacticsTest, ActivationTakesTheOrbitFromThePoseWithinTheLimits) {
    struct Case {
        glm::vec3 pos;
        glm::vec3 euler;
        float distance, pitch;
    } cases[] = {{{0, 0, -40}, {80, 30, 0}, 20, 65}, {{0, 0, -3}, {5, 30, 0}, 8, 15}, {{0, 0, -12}, {40, 30, 0}, 12, 40}};
    for (const auto& c : cases) {
        module->SetPos(c.pos);
        module->SetRot(Quaternions::Euler(c.euler));
        touch->Active(true);
        EXPECT_NEAR(touch->distance(), c.distance, 1e-3f);
        EXPECT_NEAR(touch->pitch(), c.pitch, 1e-3f);
        EXPECT_NEAR(touch->yaw(), 30.0f, 1e-3f);
        ExpectNear(module->Pos(), c.pos);  // not moved
    }
}

TEST_F(TacticsTest, OneFingerOrbitsAndTwoPinchWithinTheLimits) {
    // The orbit starts at distance 10 with pitch 30 and yaw 0; the numbers below build on these.
    module->SetPos({0, 0, -10});
    module->SetRot(Quaternions::Euler({30, 0, 0}));
    Touches({{100, 100}}, true);  // made while inactive: forgotten
    touch->Active(true);
    Touches({{110, 100}});  // the first frame only records
    EXPECT_NEAR(touch->yaw(), 0.0f, 1e-4f);
    // 100 pixels to the right turn the yaw by 10 degrees, a tenth of a degree for each pixel.
    Touches({{210, 100}});
    EXPECT_NEAR(touch->yaw(), 10.0f, 1e-4f);
    // 1000 pixels would add 100 degrees to the pitch of 30, so the result is held at 65.
    Touches({{210, -900}});  // far down: pitch up to the limit
    EXPECT_NEAR(touch->pitch(), 65.0f, 1e-4f);
    // The camera sits behind the centre along its own view direction: the offset {0, 0, -distance}
    // is turned by pitch and yaw.
    glm::vec3 expected = Quaternions::Euler({65, 10, 0}) * glm::vec3(0, 0, -10);
    ExpectNear(module->Pos(), expected, 1e-3f);

    engine::InputQueue::Get().BeginTouch(1, {300, -900});
    Step();  // the pinch starts: recorded only
    EXPECT_NEAR(touch->distance(), 10.0f, 1e-4f);
    Touches({{210, -900}, {303, -900}});  // spread 3 pixels: 3 units closer
    EXPECT_NEAR(touch->distance(), 8.0f, 1e-4f);  // 7, held at the limit
    // The spread shrinks from 93 to 40 pixels, which would move the camera from 8 out to 61; it is
    // held at 20.
    Touches({{210, -900}, {250, -900}});
    EXPECT_NEAR(touch->distance(), 20.0f, 1e-4f);
}

// The rock spans z -6.5 to -5.5 and reaches up to y 2. At the lowest pitch of 15 degrees the line
// from the centre is about 1.47 high where it meets the near face, so it does hit the rock, about
// 5.7 units out.
TEST_F(TacticsTest, AnObstacleStopsTheCamera) {
    Box("Rock", {0, 0, -6}, {4, 4, 1})->gameObject()->SetLayer(engine::LayerMask::NameToLayer("SceneObstacle"));
    module->SetPos({0, 0, -12});
    module->SetRot(Quaternions::Identity());
    touch->Active(true);
    EXPECT_NEAR(touch->pitch(), 15.0f, 1e-4f);
    // Activation leaves the camera where it was, beyond the rock. A gesture is needed before the
    // orbit is applied and the obstacle is looked for.
    engine::InputQueue::Get().BeginTouch(0, {0, 0});
    engine::InputQueue::Get().BeginTouch(1, {10, 0});
    Step();
    Touches({{0, 0}, {9, 0}});  // a pinch out by one unit
    // Both checks are needed: the camera must be closer than the rock's middle and also on the
    // centre's side of it.
    glm::vec3 p = module->Pos();
    EXPECT_LT(glm::distance(p, glm::vec3(0)), 6.0f);
    EXPECT_GT(p.z, -6.0f);
}

// The shipped tactics scene: orbiting down to the lowest pitch, the camera stops in front of the
// scene's obstacle (z -9.5 to -8.5), which lies on the layer the project settings name.
class TacticsSceneTest : public CameraFixture {};

TEST_F(TacticsSceneTest, OrbitingDownStopsInFrontOfTheObstacle) {
    ASSERT_TRUE(testing_support::BuildContentScene("bundles/scenes_tactics/Scenes_Tactics.scene"));
    Step();
    auto* touch = engine::GameObject::Find("BattleCamera/CameraNode/Camera")->GetComponent<TouchCamera>();
    ASSERT_NE(touch, nullptr);
    touch->Active(true);
    // The first frame of a touch is only recorded, so the drag has to begin with a step of its
    // own.
    engine::InputQueue::Get().BeginTouch(0, {0, 0});
    Step();
    // Moving up lowers the pitch by 30 degrees in each step. The 90 degrees in all are more than
    // the range from 65 down to 15, so the lower limit is reached from whatever pitch the scene
    // starts with.
    for (float y : {300.0f, 600.0f, 900.0f}) {
        engine::InputQueue::Get().MoveTouch(0, {0, y});
        Step();
    }
    EXPECT_NEAR(touch->pitch(), 15.0f, 1e-4f);
    EXPECT_GT(module->Pos().z, -8.5f);
}

class LoneTouchCamera : public CameraFixture {};

// A missing centre is reported on activation, and the drag that follows must be ignored. With a
// centre, 300 pixels each way would have turned the orbit by 30 degrees.
TEST_F(LoneTouchCamera, WithoutTheCentreItLogsAndLeavesTheCamera) {
    engine::Camera* cam = MakeCamera("Camera");
    auto* touch = cam->gameObject()->AddComponent<TouchCamera>();
    Step();
    module->SetPos({1, 2, 3});
    touch->Active(true);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[TouchCamera]no this node:BattleCamera\\Node5_BattleTactics"));
    engine::InputQueue::Get().BeginTouch(0, {0, 0});
    Step();
    engine::InputQueue::Get().MoveTouch(0, {300, 300});
    Step();
    ExpectNear(module->Pos(), {1, 2, 3});
}

// The camera looks straight down from a height of 10, so points on the ground can be tapped
// through WorldToScreenPoint. The zoom is set to 40 before the map is enabled, as enabling
// replaces it with 0 and disabling has to bring the 40 back.
class MapTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        cam = MakeCamera("Cam");
        cam->transform()->SetPosition({0, 10, 0});
        cam->transform()->SetRotation(Quaternions::Euler({90, 0, 0}));
        auto* rig = engine::GameObject::Create("Rig");
        carrier = rig->AddComponent<HeadLookCameraConfigObj>();
        follow = rig->AddComponent<HeadLookCamera>();
        HeadLookCamera::Patch_DistancePect = 40;
        auto* sceneRoot = engine::GameObject::Create("Map");
        // Kept inactive while it is put together: the controller must already know the follow
        // camera and the event layer when activation enables it.
        sceneRoot->SetActive(false);
        ctrl = sceneRoot->AddComponent<GenericMapSceneCtrl>();
        ctrl->CameraCtrl()->SetFollow(carrier, follow);
        // The event layer is a bit mask, so this matches objects on layer 20.
        ctrl->CameraCtrl()->EventLayer = 1 << 20;
        sceneRoot->SetActive(true);
        Step();
    }
    // Presses and releases at the same point with a frame between, so that it counts as a tap and
    // not a pan. The two frames after the release leave time for the report.
    void Tap(glm::vec2 at) {
        engine::InputQueue::Get().BeginTouch(0, at);
        Step();
        engine::InputQueue::Get().EndTouch(0, at);
        Step(2);
    }
    engine::Camera* cam = nullptr;
    HeadLookCameraConfigObj* carrier = nullptr;
    HeadLookCamera* follow = nullptr;
    GenericMapSceneCtrl* ctrl = nullptr;
};

TEST_F(MapTest, TapsReportWhatTheyHitOrNone) {
    EXPECT_EQ(HeadLookCamera::Patch_DistancePect, 0.0f);
    std::vector<engine::GameObject*> taps;
    ctrl->SetRayActions([&](engine::GameObject* go) { taps.push_back(go); }, nullptr);
    engine::BoxCollider* flag = Box("Flag", {0, 0, 0}, {2, 2, 2});
    // The tree stays on its default layer. It is hit by the same kind of tap but filtered out by
    // the event layer, so the callback still runs, with null.
    engine::BoxCollider* other = Box("Tree", {4, 0, 0}, {2, 2, 2});
    flag->gameObject()->SetLayer(20);
    glm::vec3 onFlag = cam->WorldToScreenPoint({0, 0, 0});
    glm::vec3 onTree = cam->WorldToScreenPoint(other->transform()->position());
    Tap({onFlag.x, onFlag.y});
    Tap({onTree.x, onTree.y});  // not on the event layer
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0], flag->gameObject());
    EXPECT_EQ(taps[1], nullptr);

    // Disabling the scene gives the follow cameras their zoom back.
    ctrl->gameObject()->SetActive(false);
    EXPECT_EQ(HeadLookCamera::Patch_DistancePect, 40.0f);
}

TEST_F(MapTest, BoundsComeFromAnyOrderAndPansStayInside) {
    MapCameraCtrl* map = ctrl->CameraCtrl();
    // The numbers are x, z pairs, here (5, -3) and (-5, 3). The corners are the smallest and
    // largest of each coordinate, with y at 0.
    map->InitSceneBound({5, -3, -5, 3});
    ExpectNear(map->minCorner(), {-5, 0, -3});
    ExpectNear(map->maxCorner(), {5, 0, 3});
    // The third pair (0, 9) raises only the largest z, from 3 to 9.
    map->InitSceneBound({-5, 3, 5, -3, 0, 9, 100});  // the odd last x is dropped
    ExpectNear(map->minCorner(), {-5, 0, -3});
    ExpectNear(map->maxCorner(), {5, 0, 9});

    std::vector<glm::vec2> pans;
    map->OnPanAction = [&](float x, float z) { pans.emplace_back(x, z); };
    // Drags in four equal moves with a frame after each, so the movement arrives in parts as it
    // would from a finger, then releases and waits for the end of the gesture.
    auto pan = [&](glm::vec2 from, glm::vec2 to) {
        auto& input = engine::InputQueue::Get();
        input.BeginTouch(0, from);
        Step();
        for (int i = 1; i <= 4; ++i) {
            input.MoveTouch(0, from + (to - from) * (float(i) / 4.0f));
            Step();
        }
        input.EndTouch(0, to);
        Step(2);
    };
    pan({600, 300}, {400, 300});  // before any target: reported, nothing moves
    EXPECT_FALSE(pans.empty());
    ExpectNear(carrier->config()->m_CameraLookOffset, {0, 0, 0});

    auto* target = engine::GameObject::Create("Hero")->transform();
    map->CameraFollowTarget(target);
    ExpectNear(carrier->config()->m_CameraLookOffset, {0, 1, 0});
    EXPECT_EQ(follow->tempCameraChangeSpeed(), carrier->config()->m_CameraSpeed);
    // The bounds are narrowed to one unit around the origin, so that the long drag is sure to run
    // into them.
    map->InitSceneBound({-1, -1, 1, 1});
    pan({600, 300}, {-2000, 300});  // far to the left: the look point moves right to the bound
    // The offset is relative to the target, so the sum is the look point in the world, and that is
    // what the bounds apply to.
    EXPECT_NEAR(carrier->config()->m_CameraLookOffset.x + target->position().x, 1.0f, 1e-3f);
    // The part of the drag beyond the bound must not be stored up; otherwise the drag back would
    // first have to use it up and the offset would stay where it is.
    glm::vec3 held = carrier->config()->m_CameraLookOffset;
    pan({600, 300}, {700, 300});  // back: moves again at once
    EXPECT_LT(carrier->config()->m_CameraLookOffset.x, held.x);
}

}  // namespace
