#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

class CameraCanvas : public ui_testing::UIFixture {};

class Box : public MaskableGraphic {};

// A canvas 10 units in front of a camera at the origin: whatever the projection, screen
// pixels map onto the canvas's own units one to one (scale factor 1 on the 1334 x 750 screen).
TEST_F(CameraCanvas, ScreenPointsMapToLocalPointsThroughTheCamera) {
    struct Case {
        const char* what;
        bool orthographic;
        glm::vec2 screen, local;
    };
    const Case cases[] = {
        {"ortho centre", true, {767, 425}, {0, 0}},
        {"ortho corner", true, {817, 450}, {50, 25}},
        {"perspective centre", false, {767, 425}, {0, 0}},
        {"perspective corner", false, {667 + 100 - 90, 375 + 50 - 40}, {-90, -40}},
    };
    auto* cam = GameObject::Create("UICamera")->AddComponent<Camera>();
    cam->SetOrthographicSize(3.75f);
    cam->transform()->SetPosition({0, 0, -10});
    Canvas* canvas = MakeCanvas();
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    canvas->SetPlaneDistance(10);
    auto* es = MakeEventSystem();
    GameObject* child = MakeRect("Child", canvas->transform());
    RT(child)->SetSizeDelta({200, 100});
    RT(child)->SetAnchoredPosition({100, 50});
    child->AddComponent<Box>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cam->SetOrthographic(c.orthographic);
        Step();
        EXPECT_NEAR(canvas->transform()->position().z, 0, 1e-4);
        glm::vec2 local;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(RT(child), c.screen, cam, local));
        EXPECT_NEAR(local.x, c.local.x, 1e-2);
        EXPECT_NEAR(local.y, c.local.y, 1e-2);
        glm::vec2 back = RectTransformUtility::WorldToScreenPoint(cam, child->transform()->TransformPoint(glm::vec3(c.local, 0)));
        EXPECT_NEAR(back.x, c.screen.x, 1e-2);
        EXPECT_EQ(es->ObjectUnderScreenPoint(c.screen), child);
        EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(RT(child), c.screen, cam));
    }
    EXPECT_EQ(es->ObjectUnderScreenPoint({10, 10}), nullptr);
}

}  // namespace

namespace {

// The parent canvas follows every change that can move it: a plain transform reparented between
// the canvases, a canvas above disabled, enabled, added and destroyed. Sorting inherits along.
TEST_F(CameraCanvas, ANestedCanvasFollowsItsParentCanvasThroughHierarchyChanges) {
    Canvas* outer = MakeCanvas("Outer");
    outer->SetSortingOrder(5);
    GameObject* holder = GameObject::Create("Holder");  // a plain transform
    holder->transform()->SetParent(outer->transform(), false);
    Canvas* inner = MakeRect("Inner", holder->transform())->AddComponent<Canvas>();
    EXPECT_EQ(inner->parentCanvas(), outer);
    EXPECT_EQ(inner->sortingOrder(), 5);

    holder->transform()->SetParent(nullptr, false);
    EXPECT_TRUE(inner->isRootCanvas());
    holder->transform()->SetParent(outer->transform(), false);
    EXPECT_EQ(inner->rootCanvas(), outer);

    outer->SetEnabled(false);
    EXPECT_EQ(inner->parentCanvas(), nullptr);
    outer->SetEnabled(true);
    EXPECT_EQ(inner->parentCanvas(), outer);

    auto* between = holder->AddComponent<Canvas>();
    EXPECT_EQ(inner->parentCanvas(), between);
    EXPECT_EQ(between->parentCanvas(), outer);
    DestroyImmediate(between);
    EXPECT_EQ(inner->parentCanvas(), outer);
    EXPECT_EQ(inner->sortingOrder(), 5);
}

}  // namespace
