// The conquest isle: doll walks along paths, pans within the bounds, taps, listeners.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/maths.h"
#include "engine/render/camera.h"
#include "tests/world/camera_fixture.h"
#include "tests/world/doll_fixture.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_manager.h"
#include "world/head_look_camera.h"
#include "world/isle_scene.h"

namespace {

using testing_support::ExpectNear;

class IsleTest : public doll_test::DollFixture {
protected:
    void SetUp() override {
        DollFixture::SetUp();
        auto* camGo = engine::GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        cam = camGo->AddComponent<engine::Camera>();
        auto* go = engine::GameObject::Create("IsleCtrl");
        // Kept inactive until the camera config and the doll root are in place, so activation
        // finds both.
        go->SetActive(false);
        carrier = go->AddComponent<HeadLookCameraConfigObj>();
        // The pan test measures from this offset and expects it back after CameraFollowTarget.
        carrier->config()->m_CameraLookOffset = {0, 1, 0};
        isle = go->AddComponent<IsleOfConquestSceneControl>();
        isle->m_dollRoot = engine::GameObject::Create("DollRoot")->transform();
        go->SetActive(true);
    }
    // Returns a doll whose model is loaded. _GetDoll already finds the doll right after
    // CreatePlayer, but the model arrives some frames later.
    DollControl* MakePlayer(const std::string& id) {
        isle->CreatePlayer(id, "Hero", 1.0f, nullptr);
        DollControl* doll = isle->_GetDoll(id);
        StepUntilLoaded(doll);
        return doll;
    }
    engine::Camera* cam = nullptr;
    HeadLookCameraConfigObj* carrier = nullptr;
    IsleOfConquestSceneControl* isle = nullptr;
};

TEST_F(IsleTest, AWalkTakesItsTriplesAtEightUnitsASecondAndTurnsOnlyOnLongSegments) {
    EXPECT_EQ(IsleOfConquestSceneControl::Instance, isle);
    engine::GameObject* given = nullptr;
    isle->CreatePlayer("7", "Hero", 1.5f, [&](engine::GameObject* actor) { given = actor; });
    DollControl* doll = isle->_GetDoll("7");
    ASSERT_NE(doll, nullptr);
    StepUntilLoaded(doll);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(doll->transform()->localScale(), glm::vec3(1.5f));
    EXPECT_TRUE(doll->IsCustomCtrlModel);
    // Drops the entries from loading, so front() below is the animation that starts the walk.
    journal.clear();

    int finished = 0;
    // Seven values: two points, the seventh ignored. 1 unit along -x (0.125 s), then 1.6 along -z (0.2 s).
    isle->MovePlayer("7", {-1, 0, 0, -1, 0, -1.6f, 5}, [&] { ++finished; });
    EXPECT_TRUE(isle->IsWalking("7"));
    EXPECT_EQ(journal.front(), "anim 3 0.12");
    engine::Transform* node = doll->transform();
    // Steps of 1/64 s are exact in binary, so eight of them end precisely on the first point
    // without rounding drift.
    Step(8, 1.0f / 64);  // 0.125 s
    ExpectNear(node->position(), {-1, 0, 0});
    EXPECT_TRUE(engine::Quaternions::Approximately(node->rotation(), glm::quat(1, 0, 0, 0)));  // kept its heading
    // More than the 0.2 s the second segment needs, so the walk has also ended and called back.
    Step(16, 1.0f / 64);  // 0.25 s more
    ExpectNear(node->position(), {-1, 0, -1.6f});
    // Facing along -z is a yaw of 180 degrees.
    EXPECT_NEAR(glm::abs(node->eulerAngles().y - 180.0f), 0.0f, 0.1f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(isle->IsWalking("7"));
    // Animation 3 plays during the walk, and 38 takes over once it ends.
    EXPECT_EQ(journal.back(), "anim 38 0.12");
    EXPECT_TRUE(doll->IsCustomCtrlModel);
}

TEST_F(IsleTest, ASecondWalkStopsTheFirstWhereTheFigureStands) {
    DollControl* doll = MakePlayer("3");
    engine::Transform* node = doll->transform();
    int first = 0, second = 0;
    isle->MovePlayer("3", {8, 0, 0}, [&] { ++first; });  // 1 s
    // A quarter of a second at 8 units a second, so about 2 units along x.
    Step(16, 1.0f / 64);
    // Where the figure stands: the model, which takes the node's pose once a frame.
    float stoodAt = doll->ModelObj()->transform()->position().x;
    EXPECT_NEAR(stoodAt, 2.0f, 0.2f);
    // Starts with the x at which the model stands and goes 4 units along z, which takes 0.5 s. Any
    // later change in x can then come only from the first walk.
    isle->MovePlayer("3", {stoodAt, 0, 4}, [&] { ++second; });
    // Checked before another step: MovePlayer itself puts the node where the model stands.
    EXPECT_NEAR(node->position().x, stoodAt, 1e-4f);
    Step(24, 1.0f / 64);
    // The first walk's tween no longer pulls along x.
    EXPECT_NEAR(node->position().x, stoodAt, 1e-4f);
    // After 24 / 64 = 0.375 s the figure should be about 3 units along, so 1 is a loose lower
    // limit.
    EXPECT_GT(node->position().z, 1.0f);
    Step(40, 1.0f / 64);
    ExpectNear(node->position(), {stoodAt, 0, 4});
    // A walk that is replaced does not call its callback; only the one that arrives does.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(IsleTest, WalksOfMissingDollsFinishAtOnceAndClearStopsRunningWalks) {
    int finished = 0;
    // With no such doll the callback runs inside the call, before any step, so a caller waiting
    // for the end of the walk is not left hanging.
    isle->MovePlayer("404", {1, 0, 0}, [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(log.Contains("【冒险岛】找不到PlayerDoll：404"));
    EXPECT_FALSE(isle->IsWalking("404"));

    // The id is a number here, whereas MovePlayer takes it as a string.
    isle->PlayPlayerAnime(404, 3);
    EXPECT_TRUE(log.Contains("Can't find player Doll for id=404"));

    DollControl* doll = MakePlayer("5");
    engine::Ref<engine::GameObject> node(doll->gameObject());
    isle->MovePlayer("5", {0, 0, 8}, [&] { ++finished; });
    Step(4);
    isle->Clear();
    EXPECT_FALSE(isle->IsWalking("5"));
    Step(80);
    // Still the one call from the missing doll: Clear ends the walk of "5" without calling back.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(isle->_GetDoll("5"), nullptr);
}

TEST_F(IsleTest, PansStayWithinTheBoundsAndMoveAtMostATenthPerReport) {
    // Bound corners in any order give the same bounds; the camera is not turned.
    isle->InitSceneBound({20, -20, -20, 20, 0, 5});
    ExpectNear(isle->leftTop(), {-20, 0, 20});
    ExpectNear(isle->rightBottom(), {20, 0, -20});
    isle->InitSceneBound({-20, 20, 0, 5, 20, -20});
    ExpectNear(isle->leftTop(), {-20, 0, 20});
    ExpectNear(isle->rightBottom(), {20, 0, -20});

    std::vector<glm::vec2> pans, ends;
    isle->RegisterGestureEventHandlers(nullptr, [&](float x, float z) { pans.push_back({x, z}); },
                                       [&](float x, float y) { ends.push_back({x, y}); });
    auto& input = engine::InputQueue::Get();
    input.BeginTouch(0, {100, 100});
    Step();
    input.MoveTouch(0, {1100, 100});  // 1000 px: 8 units at the default drag speed
    Step();
    input.EndTouch(0, {1100, 100});
    Step(2);
    // One move gives one pan. The release reports its position to the end listener and adds no
    // further pan.
    ASSERT_EQ(pans.size(), 1u);
    // The bounds are 40 wide, so the 8 units asked for are cut to 4. The sign is negative because
    // the camera moves against the finger.
    EXPECT_NEAR(pans[0].x, -4.0f, 1e-4f);  // a tenth of 40
    EXPECT_NEAR(pans[0].y, 0.0f, 1e-4f);
    // A pan shifts the look offset itself: x goes from 0 to -4 and the height of 1 stays.
    ExpectNear(carrier->config()->m_CameraLookOffset, {-4, 1, 0});
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], glm::vec2(1100, 100));

    // Following a target undoes the pans.
    isle->CameraFollowTarget(isle->transform());
    ExpectNear(carrier->config()->m_CameraLookOffset, {0, 1, 0});
}

TEST_F(IsleTest, ListenersOfASecondRegistrationAreTheOnesCleared) {
    std::vector<std::string> taps;
    isle->RegisterGestureEventHandlers([&](engine::GameObject* o) { taps.push_back(o ? o->name() : "nil"); }, nullptr, nullptr);
    // Registering again adds to the tap listeners instead of replacing them, so one tap reaches
    // both, in order of registration.
    isle->RegisterGestureEventHandlers([&](engine::GameObject* o) { taps.push_back(o ? "2:" + o->name() : "2:nil"); }, nullptr,
                                       nullptr);
    EXPECT_EQ(isle->TapListenerCount(), 2u);
    auto& input = engine::InputQueue::Get();
    input.BeginTouch(0, {10, 10});
    Step();
    input.EndTouch(0, {10, 10});
    Step(2);
    // A tap that hits nothing is still reported, with a null object.
    EXPECT_EQ(taps, (std::vector<std::string>{"nil", "2:nil"}));  // empty space
    // Takes off the listener of the latest registration only, so the count goes from 2 to 1.
    // Calling it again finds nothing more to remove, and the first listener stays.
    isle->ClearGestureEventHandlers();
    EXPECT_EQ(isle->TapListenerCount(), 1u);
    isle->ClearGestureEventHandlers();
    EXPECT_EQ(isle->TapListenerCount(), 1u);
}

TEST_F(IsleTest, HeightsFrustumAndPointers) {
    // An empty list gives 0. With a single entry the random choice has one possible result, so it
    // can be compared exactly.
    EXPECT_EQ(isle->GetRandomHeight(), 0.0f);
    isle->RandomHeightList = {2.5f};
    EXPECT_EQ(isle->GetRandomHeight(), 2.5f);

    auto* ahead = engine::GameObject::Create("Ahead")->transform();
    ahead->SetPosition({0, 0, 10});
    auto* aside = engine::GameObject::Create("Aside")->transform();
    // At depth 10, an offset of 100 to the side is far outside the view.
    aside->SetPosition({100, 0, 10});
    EXPECT_TRUE(isle->IsInFrustum(ahead));
    EXPECT_FALSE(isle->IsInFrustum(aside));
}

TEST_F(IsleTest, ATargetBehindTheCameraGetsItsPointerOnTheSideWhereItLies) {
    // Called for its effect, with the result dropped: the UI has to exist before UiCamera() is
    // asked for.
    UIManager::GetInst();
    ASSERT_NE(isle->UiCamera(), nullptr);
    auto* pointer = static_cast<engine::RectTransform*>(engine::GameObject::CreateWith<engine::RectTransform>("Pointer")->transform());
    auto* arrow = engine::GameObject::CreateWith<engine::RectTransform>("Arrow")->transform();
    // The rotation is read from this child, so the arrow has to be parented before SetPointerRot
    // runs.
    arrow->SetParent(pointer, false);
    struct Case {
        glm::vec3 target;
        // From pointing down, -90 turns the arrow to the left and 90 to the right. (-5, 0, -10)
        // lies behind and to the left, so -90; (0, -40, 10) lies ahead and below, so 0.
        float angle;  // about z, the arrow drawn pointing down
    } cases[] = {{{-5, 0, -10}, -90}, {{5, 0, -10}, 90}, {{-40, 0, 10}, -90}, {{0, -40, 10}, 0}};
    for (const Case& c : cases) {
        auto* target = engine::GameObject::Create("Target")->transform();
        target->SetPosition(c.target);
        isle->SetPointerRot(target, pointer);
        // DeltaAngle compares modulo 360, so an Euler angle read back as 270 still matches -90.
        EXPECT_NEAR(engine::Mathf::DeltaAngle(arrow->localEulerAngles().z, c.angle), 0.0f, 0.5f)
            << c.target.x << ", " << c.target.y << ", " << c.target.z;
    }
}

}  // namespace

namespace {

// The content's isle scene builds with its controller wired to its rig and doll root.
class IsleContentTest : public doll_test::DollFixture {};

TEST_F(IsleContentTest, TheContentSceneWiresItsControllerToItsRigAndDollRoot) {
    ASSERT_TRUE(testing_support::BuildContentScene("bundles/scenes_isle/Scenes_Isle.scene"));
    Step();
    IsleOfConquestSceneControl* isle = IsleOfConquestSceneControl::Instance;
    ASSERT_NE(isle, nullptr);
    // Compares identity, so a reference resolved to some other transform would fail as well.
    EXPECT_EQ(isle->m_dollRoot.get(), engine::GameObject::Find("DollRoot")->transform());
    EXPECT_EQ(isle->RandomHeightList.size(), 3u);
    EXPECT_EQ(isle->CurrentCamera(), engine::Camera::main());
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[Template]"));
    int done = 0;
    isle->CreatePlayer("1", "Hero", 1.0f, nullptr);
    StepUntilLoaded(isle->_GetDoll("1"));
    // Two units at 8 a second take 0.25 s, and the steps below leave time for the walk to end and
    // call back once.
    isle->MovePlayer("1", {2, 0, 0}, [&] { ++done; });
    Step(30);
    EXPECT_EQ(done, 1);
}

}  // namespace
