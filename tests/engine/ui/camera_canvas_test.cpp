#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/image.h"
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
// the canvases, a canvas above disabled, enabled, added and destroyed. Sorting inherits along, and
// the canvas update drives the rect of a canvas only while it is a root.
TEST_F(CameraCanvas, ANestedCanvasFollowsItsParentCanvasThroughHierarchyChanges) {
    auto drivenAsRoot = [](Canvas* c) {
        c->rectTransform()->SetSizeDelta({7, 7});
        Canvas::ForceUpdateCanvases();
        return c->rectTransform()->sizeDelta() != glm::vec2(7, 7);
    };
    Canvas* outer = MakeCanvas("Outer");
    outer->SetSortingOrder(5);
    GameObject* holder = GameObject::Create("Holder");  // a plain transform
    holder->transform()->SetParent(outer->transform(), false);
    Canvas* inner = MakeRect("Inner", holder->transform())->AddComponent<Canvas>();
    EXPECT_EQ(inner->parentCanvas(), outer);
    EXPECT_EQ(inner->sortingOrder(), 5);
    EXPECT_TRUE(drivenAsRoot(outer));
    EXPECT_FALSE(drivenAsRoot(inner));

    holder->transform()->SetParent(nullptr, false);
    EXPECT_TRUE(inner->isRootCanvas());
    EXPECT_TRUE(drivenAsRoot(inner));
    holder->transform()->SetParent(outer->transform(), false);
    EXPECT_EQ(inner->rootCanvas(), outer);
    EXPECT_FALSE(drivenAsRoot(inner));

    outer->SetEnabled(false);
    EXPECT_EQ(inner->parentCanvas(), nullptr);
    EXPECT_TRUE(drivenAsRoot(inner));
    outer->SetEnabled(true);
    EXPECT_EQ(inner->parentCanvas(), outer);
    EXPECT_FALSE(drivenAsRoot(inner));

    auto* between = holder->AddComponent<Canvas>();
    EXPECT_EQ(inner->parentCanvas(), between);
    EXPECT_EQ(between->parentCanvas(), outer);
    DestroyImmediate(between);
    EXPECT_EQ(inner->parentCanvas(), outer);
    EXPECT_EQ(inner->sortingOrder(), 5);
    EXPECT_FALSE(drivenAsRoot(inner));

    // A canvas toggled or deactivated reaches the canvases two levels below it too.
    Canvas* deep = MakeRect("Deep", MakeRect("Plain", inner->transform())->transform())->AddComponent<Canvas>();
    EXPECT_EQ(deep->rootCanvas(), outer);
    inner->SetEnabled(false);
    EXPECT_EQ(deep->parentCanvas(), outer);
    inner->SetEnabled(true);
    EXPECT_EQ(deep->parentCanvas(), inner);
    outer->gameObject()->SetActive(false);
    EXPECT_EQ(inner->parentCanvas(), nullptr);
    EXPECT_EQ(deep->rootCanvas(), deep);
    outer->gameObject()->SetActive(true);
    EXPECT_EQ(deep->rootCanvas(), outer);
}

// Reads the drawing order from a disable hook: whether the watched canvas still has its group.
class OrderProbe : public Behaviour {
public:
    Canvas* watched = nullptr;
    bool sawWatched = true;
    void OnDisable() override {
        Canvas::ForceUpdateCanvases();
        const auto& groups = CanvasRegistry::Get().drawOrder();
        sawWatched = std::any_of(groups.begin(), groups.end(), [&](const auto& g) { return g.canvas == watched; });
    }
};

// Changes that mark no canvas still reorder the groups at the next update: a camera's depth, a
// camera destroyed, and an object deactivated under a hook that asks for the order before the
// canvas's own disable hook ran.
TEST_F(CameraCanvas, TheDrawingOrderFollowsChangesThatMarkNoCanvas) {
    auto worldCanvas = [&](const char* name, float depth) {
        auto* cam = GameObject::Create(std::string(name) + " camera")->AddComponent<Camera>();
        cam->SetDepth(depth);
        Canvas* c = MakeCanvas(name);
        c->SetRenderMode(RenderMode::WorldSpace);
        c->SetWorldCamera(cam);
        return std::pair(c, cam);
    };
    auto [a, first] = worldCanvas("A", 0);
    auto [b, second] = worldCanvas("B", 1);
    (void)second;
    Canvas::ForceUpdateCanvases();
    Canvas::ForceUpdateCanvases();
    EXPECT_LT(a->renderOrder(), b->renderOrder());
    first->SetDepth(2);
    Canvas::ForceUpdateCanvases();
    EXPECT_GT(a->renderOrder(), b->renderOrder());
    DestroyImmediate(first->gameObject());  // A's key takes depth 0 without its camera
    Canvas::ForceUpdateCanvases();
    EXPECT_LT(a->renderOrder(), b->renderOrder());

    GameObject* holder = MakeRect("Holder");
    auto* probe = holder->AddComponent<OrderProbe>();
    probe->watched = MakeRect("Watched", holder->transform())->AddComponent<Canvas>();
    probe->watched->SetRenderMode(RenderMode::WorldSpace);
    Canvas::ForceUpdateCanvases();
    Canvas::ForceUpdateCanvases();
    holder->SetActive(false);
    EXPECT_FALSE(probe->sawWatched);
}

// A world canvas is drawn by each camera that sees its layer, within that camera's view volume
// only: not behind it and not past its far plane, as a mesh there would not be. A square of 2 x 2
// world units on the layer 8 faces a camera at the origin looking along +z.
class WorldCanvasDraw : public ui_testing::UIFixture {
protected:
    void Customize(DeviceProfile& p) override {
        p.screenWidth = 64;
        p.screenHeight = 48;
    }
    static bool Lit(int x, int y) {
        RenderTexture& s = RenderPipeline::Get().screen();
        return s.colorBuffer()[size_t(y) * size_t(s.width()) + size_t(x)].r > 200;
    }
};

TEST_F(WorldCanvasDraw, OnlyWhatLiesInTheCamerasViewVolumeIsDrawn) {
    struct Case {
        const char* what;
        bool orthographic;
        glm::vec3 position;
        float yaw;         // degrees about y
        bool left, right;  // lit 1.5 pixels left and right of the screen's centre
    };
    const Case cases[] = {
        {"perspective, in front", false, {0, 0, 5}, 0, true, true},
        {"perspective, behind", false, {0, 0, -5}, 0, false, false},
        {"perspective, past the far plane", false, {0, 0, 25}, 0, false, false},
        {"orthographic, in front", true, {0, 0, 5}, 0, true, true},
        {"orthographic, past the far plane", true, {0, 0, 21}, 0, false, false},
        // Turned so that its right half lies before the far plane and its left half past it.
        {"orthographic, across the far plane", true, {0, 0, 20}, 60, false, true},
    };
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    cam->SetClearFlags(CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(Color::black());
    cam->SetCullingMask(1 << 8);
    cam->SetFarClipPlane(20);
    cam->SetOrthographicSize(3);
    Canvas* canvas = MakeCanvas();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->gameObject()->SetLayer(8);
    RT(canvas->gameObject())->SetSizeDelta({100, 100});
    canvas->transform()->SetLocalScale(glm::vec3(0.02f));
    GameObject* square = MakeRect("Square", canvas->transform());
    RT(square)->SetAnchorMin({0, 0});
    RT(square)->SetAnchorMax({1, 1});
    RT(square)->SetSizeDelta({0, 0});
    square->AddComponent<Image>()->SetColor(Color::red());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cam->SetOrthographic(c.orthographic);
        canvas->transform()->SetPosition(c.position);
        canvas->transform()->SetRotation(glm::angleAxis(glm::radians(c.yaw), glm::vec3(0, 1, 0)));
        Step();
        EXPECT_EQ(Lit(30, 24), c.left);
        EXPECT_EQ(Lit(34, 24), c.right);
    }
}

}  // namespace
