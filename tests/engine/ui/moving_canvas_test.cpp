#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/render/render_pipeline.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/mask.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

// A nested canvas with its own sorting moves one pixel a frame, as a name bubble over a walking
// character does. Whatever else changes inside it in such a frame must show at once, and still
// the frame after, in what is hit, what is drawn and where corners lie.
//
// In the bubble's own units (pixels; origin its lower-left corner): A red at [0, 10) x [0, 10);
// B green at [5, 15) x [0, 10), over A, inside Holder at [0, 8) x [0, 20); an empty node E at
// [20, 25) x [0, 5); an empty white Label text at [16, 40) x [10, 30).
class MovingCanvas : public ui_testing::UIFixture {
protected:
    void Customize(DeviceProfile& p) override {
        p.screenWidth = 64;
        p.screenHeight = 48;
    }

    struct Scene {
        Canvas* root;
        GameObject *bubble, *a, *holder, *b, *e;
        Text* label;
        EventSystem* es;
        int frame = 0;
        glm::vec2 origin() const { return {4.0f + float(frame), 10.0f}; }
        GameObject* Hit(float x, float y) const { return es->ObjectUnderScreenPoint(origin() + glm::vec2(x + 0.5f, y + 0.5f)); }
        Color32 Pixel(int x, int y) const {
            RenderTexture& s = RenderPipeline::Get().screen();
            const glm::vec2 o = origin();
            return s.colorBuffer()[size_t(int(o.y) + y) * size_t(s.width()) + size_t(int(o.x) + x)];
        }
        bool LabelInked() const {
            for (int y = 10; y < 30; ++y)
                for (int x = 16; x < 40; ++x)
                    if (Pixel(x, y).r > 100) return true;
            return false;
        }
    };

    Scene Make() {
        Scene s;
        s.root = MakeCanvas("Root");
        s.bubble = MakeRect("Bubble", s.root->transform());
        s.bubble->AddComponent<Canvas>()->SetOverrideSorting(true);
        s.bubble->AddComponent<GraphicRaycaster>();
        Place(s.bubble, -28, -14, 30, 20);
        s.a = Box("A", s.bubble->transform(), 0, 0, 10, 10);
        s.a->AddComponent<Image>()->SetColor(Color::red());
        s.holder = Box("Holder", s.bubble->transform(), 0, 0, 8, 20);
        s.b = Box("B", s.holder->transform(), 5, 0, 10, 10);
        s.b->AddComponent<Image>()->SetColor(Color::green());
        s.e = Box("E", s.bubble->transform(), 20, 0, 5, 5);
        s.label = Box("Label", s.bubble->transform(), 16, 10, 24, 20)->AddComponent<Text>();
        s.label->SetFont(Font::GetDefault());
        s.label->SetFontSize(10);
        s.label->SetColor(Color::white());
        s.es = MakeEventSystem();
        return s;
    }

    // The bubble moves, then (at the change's frame) the change is made, then the frame runs.
    void Frame(Scene& s, const std::function<void(Scene&)>& change = {}) {
        ++s.frame;
        s.bubble->transform()->SetPosition(glm::vec3(s.origin(), 0));
        if (change) change(s);
        Step();
    }

    // A blue nested canvas of its own over A's left edge, at [0, 4) x [0, 10).
    static GameObject* MakeOver(Scene& s, int order) {
        GameObject* over = Box("Over", s.bubble->transform(), 0, 0, 4, 10);
        auto* c = over->AddComponent<Canvas>();
        c->SetOverrideSorting(true);
        c->SetSortingOrder(order);
        over->AddComponent<GraphicRaycaster>();
        over->AddComponent<Image>()->SetColor(Color::blue());
        return over;
    }

    static GameObject* Box(const char* name, Transform* parent, float x, float y, float w, float h) {
        GameObject* go = MakeRect(name, parent);
        Place(go, x, y, w, h);
        return go;
    }
};

bool IsRed(Color32 c) { return c.r > 200 && c.g < 50 && c.b < 50; }
bool IsGreen(Color32 c) { return c.g > 200 && c.r < 50 && c.b < 50; }
bool IsBlack(Color32 c) { return c.r < 50 && c.g < 50 && c.b < 50; }

TEST_F(MovingCanvas, ChangesInsideAMovingCanvasShowAtOnce) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        std::function<void(const Scene&)> check;
        std::function<void(Scene&)> prepare = {};
    };
    const Case cases[] = {
        {"a child moved", [](Scene& s) { Place(s.a, 40, 0, 10, 10); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(41, 1), s.a);
             EXPECT_EQ(s.Hit(1, 1), nullptr);
             EXPECT_TRUE(IsRed(s.Pixel(41, 1)));
             EXPECT_EQ(glm::vec2(RT(s.a)->GetWorldCorners()[0]), s.origin() + glm::vec2(40, 0));
         }},
        {"a child sized", [](Scene& s) { RT(s.a)->SetSizeDelta({10, 18}); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(1, 15), s.a);
             EXPECT_TRUE(IsRed(s.Pixel(1, 15)));
             EXPECT_EQ(glm::vec2(RT(s.a)->GetWorldCorners()[2]), s.origin() + glm::vec2(10, 18));
         }},
        {"a graphic disabled", [](Scene& s) { s.a->GetComponent<Image>()->SetEnabled(false); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(1, 1), nullptr);
             EXPECT_TRUE(IsBlack(s.Pixel(1, 1)));
         }},
        {"a node deactivated", [](Scene& s) { s.holder->SetActive(false); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(7, 1), s.a);
             EXPECT_TRUE(IsRed(s.Pixel(7, 1)));
         }},
        {"a graphic added", [](Scene& s) { s.e->AddComponent<Image>(); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(21, 1), s.e);
             EXPECT_GT(s.Pixel(21, 1).r, 200);
         }},
        {"a graphic removed", [](Scene& s) { DestroyImmediate(s.b->GetComponent<Image>()); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(7, 1), s.a);
             EXPECT_EQ(s.Hit(12, 1), nullptr);
         }},
        {"a colour changed", [](Scene& s) { s.a->GetComponent<Image>()->SetColor(Color::blue()); },
         [](const Scene& s) { EXPECT_GT(s.Pixel(1, 1).b, 200); }},
        {"a text set", [](Scene& s) { s.label->SetText("WW"); }, [](const Scene& s) { EXPECT_TRUE(s.LabelInked()); }},
        {"siblings reordered", [](Scene& s) { s.holder->transform()->SetAsFirstSibling(); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(7, 1), s.a);
             EXPECT_TRUE(IsRed(s.Pixel(7, 1)));
         }},
        // Out of the holder into the bubble, keeping its anchored position: now at [16, 26).
        {"a parent changed", [](Scene& s) { s.b->transform()->SetParent(s.bubble->transform(), false); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(7, 1), s.a);
             EXPECT_EQ(s.Hit(17, 1), s.b);
             EXPECT_TRUE(IsGreen(s.Pixel(17, 1)));
         }},
        {"a raycast target turned off", [](Scene& s) { s.b->GetComponent<Image>()->SetRaycastTarget(false); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(7, 1), s.a);
             EXPECT_TRUE(IsGreen(s.Pixel(7, 1)));
         }},
        {"a canvas group made clear", [](Scene& s) { s.bubble->AddComponent<CanvasGroup>()->SetAlpha(0); },
         [](const Scene& s) {
             EXPECT_TRUE(IsBlack(s.Pixel(1, 1)));
             EXPECT_EQ(s.Hit(1, 1), s.a);
         }},
        // Clipped to the holder: B shows only left of 8, and the clip moves along with the bubble.
        {"a clip rect added", [](Scene& s) { s.holder->AddComponent<RectMask2D>(); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(8, 1), s.a);
             EXPECT_EQ(s.Hit(7, 1), s.b);
             EXPECT_TRUE(IsRed(s.Pixel(8, 1)));
             EXPECT_TRUE(IsGreen(s.Pixel(7, 1)));
         }},
        // A nested canvas of its own over A's left edge, sorted above the bubble, then below.
        {"a sorting order changed", [](Scene& s) { s.bubble->transform()->Find("Over")->gameObject()->GetComponent<Canvas>()->SetSortingOrder(-1); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(1, 1), s.a);
             EXPECT_TRUE(IsRed(s.Pixel(1, 1)));
         },
         [](Scene& s) { MakeOver(s, 1); }},
        // A nested canvas sorted below the bubble: switched off, its image draws in the bubble's
        // own order, after A; switched on again, below A.
        {"a nested canvas switched off", [](Scene& s) { s.bubble->transform()->Find("Over")->gameObject()->GetComponent<Canvas>()->SetEnabled(false); },
         [](const Scene& s) {
             const GameObject* hit = s.Hit(1, 1);
             EXPECT_TRUE(hit && hit->name() == "Over");
             EXPECT_GT(s.Pixel(1, 1).b, 200);
         },
         [](Scene& s) { MakeOver(s, -1); }},
        {"a nested canvas switched on", [](Scene& s) { s.bubble->transform()->Find("Over")->gameObject()->GetComponent<Canvas>()->SetEnabled(true); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(1, 1), s.a);
             EXPECT_TRUE(IsRed(s.Pixel(1, 1)));
         },
         [](Scene& s) { MakeOver(s, -1)->GetComponent<Canvas>()->SetEnabled(false); }},
        {"the bubble deactivated", [](Scene& s) { s.bubble->SetActive(false); },
         [](const Scene& s) {
             EXPECT_EQ(s.Hit(1, 1), nullptr);
             EXPECT_TRUE(IsBlack(s.Pixel(1, 1)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s = Make();
        if (c.prepare) c.prepare(s);
        for (int i = 0; i < 3; ++i) Frame(s);
        EXPECT_EQ(s.Hit(7, 1), s.b);
        EXPECT_TRUE(IsGreen(s.Pixel(7, 1)));
        Frame(s, c.change);
        c.check(s);
        Frame(s);
        c.check(s);
        // Put away, not destroyed: the next scene's objects are new ones, not made where these were.
        s.root->gameObject()->SetActive(false);
        s.es->gameObject()->SetActive(false);
    }
}

}  // namespace

// What the walk keeps of each sorting group: its canvas, its graphics in order with their depths
// and alphas, and the nodes leading to them.
struct GroupShape {
    const Canvas* canvas;
    std::vector<const Graphic*> graphics;
    std::vector<int> depths;
    std::vector<float> alphas;
    std::vector<std::pair<const Transform*, uint32_t>> nodes;
    std::vector<uint32_t> graphicNodes;
    bool operator==(const GroupShape&) const = default;
};

std::vector<GroupShape> Shapes() {
    Canvas::ForceUpdateCanvases();
    std::vector<GroupShape> out;
    for (const auto& g : CanvasRegistry::Get().drawOrder()) {
        GroupShape s{g.canvas, {g.graphics.begin(), g.graphics.end()}, {}, {}, {}, g.graphicNodes};
        for (const Graphic* gr : g.graphics) {
            s.depths.push_back(gr->drawState().depth);
            s.alphas.push_back(gr->drawState().alpha);
        }
        for (const auto& n : g.nodes) s.nodes.emplace_back(n.transform, n.parent);
        out.push_back(std::move(s));
    }
    return out;
}

// A change stopped at an object with a canvas leaves the group above as it was only when that
// group neither drew nor draws anything of the object's part of the tree. After each change the
// groups must be what walking every group again finds.
TEST_F(MovingCanvas, TheGroupAboveAChangedCanvasIsWhatAFullWalkFinds) {
    Canvas* root = MakeCanvas("Root");
    Image* direct = Box("Direct", root->transform(), 0, 0, 5, 5)->AddComponent<Image>();
    GameObject* holder = Box("Holder", root->transform(), 0, 0, 20, 20);
    GameObject* sorted = Box("Sorted", holder->transform(), 0, 0, 10, 10);
    Canvas* sortedCanvas = sorted->AddComponent<Canvas>();
    sortedCanvas->SetOverrideSorting(true);
    Box("SortedImage", sorted->transform(), 1, 1, 4, 4)->AddComponent<Image>();
    GameObject* nested = Box("Nested", root->transform(), 10, 0, 10, 10);
    nested->AddComponent<Canvas>();
    Image* nestedImage = Box("NestedImage", nested->transform(), 1, 1, 4, 4)->AddComponent<Image>();
    GameObject* empty = Box("Empty", root->transform(), 20, 0, 5, 5);
    empty->AddComponent<Canvas>()->SetOverrideSorting(true);
    Box("Later", root->transform(), 30, 0, 5, 5)->AddComponent<Image>();

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a sorted canvas's object deactivated", [&] { sorted->SetActive(false); }},
        {"and activated again", [&] { sorted->SetActive(true); }},
        {"its canvas disabled, its image joins the root's group", [&] { sortedCanvas->SetEnabled(false); }},
        {"its object deactivated while the canvas is off", [&] { sorted->SetActive(false); }},
        {"and activated again", [&] { sorted->SetActive(true); }},
        {"its canvas enabled again", [&] { sortedCanvas->SetEnabled(true); }},
        {"its own sorting turned off", [&] { sortedCanvas->SetOverrideSorting(false); }},
        {"and on", [&] { sortedCanvas->SetOverrideSorting(true); }},
        {"the object above it deactivated", [&] { holder->SetActive(false); }},
        {"and activated", [&] { holder->SetActive(true); }},
        {"a nested canvas's object deactivated", [&] { nested->SetActive(false); }},
        {"and activated", [&] { nested->SetActive(true); }},
        {"an image below a nested canvas recoloured", [&] { nestedImage->SetColor(Color::blue()); }},
        {"an empty sorted canvas's object deactivated and activated", [&] {
             empty->SetActive(false);
             Canvas::ForceUpdateCanvases();
             empty->SetActive(true);
         }},
        {"the sorted canvas's object destroyed at once", [&] { DestroyImmediate(sorted); }},
        {"an image straight below the root disabled", [&] { direct->SetEnabled(false); }},
    };
    Shapes();
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        const std::vector<GroupShape> kept = Shapes();
        CanvasRegistry::MarkDirty();
        EXPECT_EQ(kept, Shapes());
    }
}

// Bubbles of one sorting order draw in the order their canvases were switched on: one switched
// off and on again goes after the others of its order. After each change, made between frames,
// the groups, their order and each canvas's render order are what walking every group again finds.
TEST_F(MovingCanvas, BubblesSwitchedOnAndOffDrawInTheOrderTheyCameIn) {
    Canvas* root = MakeCanvas("Root");
    std::map<std::string, GameObject*> at;
    auto bubble = [&](const char* name, Transform* parent, bool ownSorting = true) {
        GameObject* go = Box(name, parent, 0, 0, 10, 10);
        go->AddComponent<Canvas>()->SetOverrideSorting(ownSorting);
        Box("Image", go->transform(), 1, 1, 4, 4)->AddComponent<Image>();
        return at[name] = go;
    };
    for (const char* name : {"B0", "B1"}) bubble(name, root->transform());
    bubble("N", at["B1"]->transform());  // nested in B1, sorting on its own
    for (const char* name : {"B2", "B3", "S"}) bubble(name, root->transform());
    at["S"]->GetComponent<Canvas>()->SetSortingOrder(1);
    bubble("P", at["B2"]->transform(), false)->GetComponent<Canvas>()->SetEnabled(false);  // sorts with B2
    auto on = [&](const char* name, bool active) { at[name]->SetActive(active); };
    auto canvas = [&](const char* name) { return at[name]->GetComponent<Canvas>(); };

    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"as made", [] {}, {"Root", "B0", "B1", "N", "B2", "B3", "S"}},
        {"a bubble switched off", [&] { on("B1", false); }, {"Root", "B0", "B2", "B3", "S"}},
        {"and on again, its nested one after it", [&] { on("B1", true); }, {"Root", "B0", "B2", "B3", "B1", "N", "S"}},
        {"one switched off and on again in one frame", [&] {
             on("B0", false);
             on("B0", true);
         },
         {"Root", "B2", "B3", "B1", "N", "B0", "S"}},
        {"two switched off in one frame", [&] {
             on("B2", false);
             on("B3", false);
         },
         {"Root", "B1", "N", "B0", "S"}},
        {"one switched on and one off in one frame", [&] {
             on("B2", true);
             on("B1", false);
         },
         {"Root", "B0", "B2", "S"}},
        {"a nested one switched off as its bubble comes on", [&] {
             on("B1", true);
             on("N", false);
         },
         {"Root", "B0", "B2", "B1", "S"}},
        {"and on again", [&] { on("N", true); }, {"Root", "B0", "B2", "B1", "N", "S"}},
        {"a canvas sorting with its bubble enabled", [&] { canvas("P")->SetEnabled(true); }, {"Root", "B0", "B2", "B1", "N", "S"}},
        {"a bubble's canvas disabled, its image joins the root's group", [&] { canvas("B0")->SetEnabled(false); },
         {"Root", "B2", "B1", "N", "S"}},
        {"and enabled again", [&] { canvas("B0")->SetEnabled(true); }, {"Root", "B2", "B1", "N", "B0", "S"}},
        {"an order changed as a bubble goes", [&] {
             canvas("S")->SetSortingOrder(-1);
             on("B2", false);
         },
         {"S", "Root", "B1", "N", "B0"}},
    };
    auto order = [] {
        std::vector<std::string> names;
        const auto& groups = CanvasRegistry::Get().drawOrder();
        for (size_t i = 0; i < groups.size(); ++i) {
            names.push_back(groups[i].canvas->gameObject()->name());
            EXPECT_EQ(groups[i].canvas->renderOrder(), int(i)) << names.back();
        }
        return names;
    };
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Step();
        EXPECT_EQ(order(), c.order);
        const std::vector<GroupShape> walked = Shapes();
        CanvasRegistry::MarkDirty();
        EXPECT_EQ(walked, Shapes());
        EXPECT_EQ(order(), c.order);
    }
}
