// Area effects, the leapfrogging background, the spinner, and the isle helpers.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/assets/object_store.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "tests/support/world_fixture.h"
#include "tests/world/camera_fixture.h"
#include "world/isle_helpers.h"
#include "world/scene_props.h"

namespace {

using testing_support::ExpectNear;

// Tests that build small object graphs by hand and drive the props either by calling their methods
// directly or by advancing the fixture's world with Step. Where a component sets itself up on
// activation, its object is created inactive, filled in and only then switched on. The effect
// helper serves the area effect test alone, and the other tests share nothing but the fixture.
class ScenePropsTest : public testing_support::WorldFixture {
protected:
    // States "Default" and "Playing"; Start leads to Playing, Stop back to Default.
    engine::Animator* MakeEffectAnimator(const std::string& name) {
        auto* controller = engine::New<engine::AnimatorController>();
        for (const char* p : {"Start", "Stop"}) controller->parameters.push_back({p});
        engine::AnimatorControllerLayer layer;
        layer.states.resize(2);
        layer.states[0].name = "Default";
        layer.states[1].name = "Playing";
        layer.states[1].loop = true;
        // The first two numbers are indices into layer.states, so the order of the states above
        // must match: 0 is "Default", 1 is "Playing".
        layer.transitions.push_back({0, 1, {{engine::AnimatorConditionMode::If, "Start"}}});
        layer.transitions.push_back({1, 0, {{engine::AnimatorConditionMode::If, "Stop"}}});
        controller->layers.push_back(layer);
        auto* animator = engine::GameObject::Create(name)->AddComponent<engine::Animator>();
        animator->SetRuntimeAnimatorController(controller);
        return animator;
    }
};

TEST_F(ScenePropsTest, AreaEffectsAreNamedAfterTheirObjectAndSwitchThroughTheirFlags) {
    auto* go = engine::GameObject::Create("Area_Fountain");
    // Kept inactive until the three configs are filled in; the names checked below are expected
    // once it is activated, each built from the object's name, an underscore and the config's
    // index.
    go->SetActive(false);
    auto* holder = go->AddComponent<AreaEffectConfigObj>();
    holder->m_Configs.resize(3);
    engine::Animator* full = MakeEffectAnimator("Full");
    engine::Animator* startOnly = MakeEffectAnimator("StartOnly");
    holder->m_Configs[0].m_EffectAnimator = full;
    holder->m_Configs[1].m_EffectAnimator = startOnly;
    holder->m_Configs[1].m_StopParam = "";
    go->SetActive(true);
    EXPECT_EQ(holder->m_Configs[0].m_Name, "Area_Fountain_0");
    EXPECT_EQ(holder->m_Configs[1].m_Name, "Area_Fountain_1");
    EXPECT_EQ(holder->m_Configs[2].m_Name, "Area_Fountain_2");

    for (auto& c : holder->m_Configs) c.StartEffect();  // the third has no animator
    Step(2);
    EXPECT_TRUE(full->GetBool("Start"));
    EXPECT_TRUE(full->GetCurrentAnimatorStateInfo(0).IsName("Playing"));
    EXPECT_TRUE(startOnly->GetBool("Start"));

    // No step separates this loop from the four checks after it: the flags must change inside the
    // call itself, while the animator's state is only looked at after further steps.
    for (auto& c : holder->m_Configs) c.StopEffect();
    EXPECT_FALSE(full->GetBool("Start"));
    EXPECT_TRUE(full->GetBool("Stop"));
    EXPECT_FALSE(startOnly->GetBool("Start"));
    EXPECT_FALSE(startOnly->GetBool("Stop"));  // stopped through Start alone
    // The stop flag stays until the animator is back in "Default", then clears.
    Step(3);
    EXPECT_TRUE(full->GetCurrentAnimatorStateInfo(0).IsName("Default"));
    EXPECT_FALSE(full->GetBool("Stop"));
}

TEST_F(ScenePropsTest, ThePlayerEnteringOnePlanesTriggerMovesTheOtherPlaneAhead) {
    auto* ground = engine::GameObject::Create("Ground");
    // The tag doubles as the object's name, so planes can be checked by either. The trigger child
    // gets no collider, because the test calls OnTriggerEnter itself.
    auto makePlane = [&](const char* tag, glm::vec3 at) {
        auto* plane = engine::GameObject::Create(tag);
        plane->SetTag(tag);
        plane->transform()->SetParent(ground->transform(), false);
        plane->transform()->SetLocalPosition(at);
        auto* trigger = engine::GameObject::Create("Trigger");
        trigger->transform()->SetParent(plane->transform(), false);
        return trigger->AddComponent<BgTrigger>();
    };
    BgTrigger* first = makePlane("Plane_1", {0, 0, 0});
    BgTrigger* second = makePlane("Plane_2", {0, 0, 100});
    auto* player = engine::GameObject::Create("Hero");
    player->SetTag("Player");
    auto* playerCollider = player->AddComponent<engine::BoxCollider>();
    auto* stone = engine::GameObject::Create("Stone")->AddComponent<engine::BoxCollider>();

    // The stone lacks the "Player" tag, so the call must leave bg unset and plane 2 where it was.
    first->OnTriggerEnter(stone);
    EXPECT_FALSE(first->bg);
    EXPECT_EQ(engine::GameObject::FindWithTag("Plane_2")->transform()->localPosition(), glm::vec3(0, 0, 100));

    second->OnTriggerEnter(playerCollider);  // on plane 2: plane 1 goes to 200
    EXPECT_EQ(second->bg->name(), "Plane_1");
    EXPECT_EQ(second->bg->transform()->localPosition(), glm::vec3(0, 0, 200));
    // Plane 1 now stands at 200, so plane 2 moves from 100 to 300, again ending 100 ahead of the
    // plane that was entered. The result depends on the earlier call having come first.
    first->OnTriggerEnter(playerCollider);
    EXPECT_EQ(first->bg->transform()->localPosition(), glm::vec3(0, 0, 300));
}

TEST_F(ScenePropsTest, RotateTurnsAHundredDegreesASecondAboutTheVertical) {
    auto* go = engine::GameObject::Create("Spinner");
    go->transform()->SetEulerAngles({10, 20, 0});
    go->AddComponent<Rotate>();
    // 30 steps of 0.01 s make 0.3 s, which at 100 degrees a second is 30 degrees: y goes from 20
    // to 50. The starting tilt of 10 about x matters, since a turn about the object's own tilted
    // axis would disturb x and z too.
    Step(30, 0.01f);
    glm::vec3 e = go->transform()->eulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3f);
    EXPECT_NEAR(e.y, 20 + 30, 1e-2f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
}

TEST_F(ScenePropsTest, TheNearPlaneCarriesOnlyPointsShortOfItForward) {
    auto* camGo = engine::GameObject::Create("Cam");
    camGo->transform()->SetPosition({1, 2, 3});
    camGo->transform()->SetEulerAngles({0, 90, 0});  // looking along +x
    auto* cam = camGo->AddComponent<engine::Camera>();
    // Set before the plane is built from the camera: the center lies 0.5 along +x from the
    // camera's x of 1, at 1.5.
    cam->SetNearClipPlane(0.5f);
    CameraNearPlane plane(*cam);
    ExpectNear(plane.Forward, {1, 0, 0});
    ExpectNear(plane.Center, {1.5f, 2, 3});

    // Starts at a nonzero value so that the refused call can be seen to reset it to zero.
    glm::vec3 out{9};
    EXPECT_FALSE(plane.ProjectPoint({2.5f, 2, 3}, out));  // one unit beyond the near plane
    EXPECT_EQ(out, glm::vec3(0));
    EXPECT_TRUE(plane.ProjectPoint({1, 2, 3}, out));  // the camera's own position
    ExpectNear(out, plane.Center);
    // The point is 5.5 short of the plane and moves along the forward direction only: x goes from
    // -4 to 1.5, while y and z stay.
    EXPECT_TRUE(plane.ProjectPoint({-4, 7, 3}, out));  // behind the camera
    ExpectNear(out, {1.5f, 7, 3});
    CameraNearPlane empty;
    EXPECT_FALSE(empty.ProjectPoint({0, 0, 0}, out));
}

TEST_F(ScenePropsTest, TheIsleScreenPoolsItsPointersAndReportsScrolling) {
    auto* screen = engine::GameObject::Create("UIIsle");
    screen->SetActive(false);
    auto* parent = engine::GameObject::Create("Pointers");
    auto* prefab = engine::GameObject::Create("Ui_Arrow");
    // An unusual scale, so that the check for a scale of 1 further down proves GetPointer resets
    // it instead of keeping the prefab's.
    prefab->transform()->SetLocalScale({3, 3, 3});
    auto* scroll = engine::GameObject::Create("Cells")->AddComponent<engine::ScrollRect>();
    auto* isle = screen->AddComponent<UIIsleCtrl>();
    isle->_pointerParent = parent->transform();
    isle->_pointerPrefab = prefab;
    isle->_cellScroll = scroll;
    screen->SetActive(true);
    ASSERT_NE(isle->pointerPool(), nullptr);
    // Activation alone fills the pool: two pointers exist under the parent before any is
    // requested.
    EXPECT_EQ(isle->pointerPool()->GetAvailableCount(), 2);
    EXPECT_EQ(parent->transform()->childCount(), 2);

    scroll->onValueChanged.Invoke({0, 0.5f});  // no action set: nothing happens
    int scrolled = 0;
    isle->CellScrolledAction = [&] { ++scrolled; };
    scroll->onValueChanged.Invoke({0, 0.4f});
    EXPECT_EQ(scrolled, 1);

    engine::GameObject* a = isle->GetPointer();
    engine::GameObject* b = isle->GetPointer();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(a->transform()->position(), glm::vec3(0));
    EXPECT_EQ(a->transform()->localScale(), glm::vec3(1));
    isle->ReleasePointer(a);
    isle->ReleasePointer(b);
    EXPECT_EQ(isle->pointerPool()->GetAvailableCount(), 2);
    engine::GameObject* c = isle->GetPointer();
    engine::GameObject* d = isle->GetPointer();
    // Either order is accepted, as the test fixes only that the same two objects come back. The
    // total of 2 below confirms that no third pointer was created.
    EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
    EXPECT_EQ(isle->pointerPool()->GetAllCount(), 2);
}

}  // namespace
