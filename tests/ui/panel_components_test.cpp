// Tip placement, the joystick and the small panel components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/object_store.h"
#include "engine/render/material.h"
#include "engine/render/particles.h"
#include "engine/tween/ui_tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/mask.h"
#include "engine/ui/scroll_rect.h"
#include "tests/ui/tools_fixture.h"
#include "ui/joystick.h"
#include "ui/screen_adapter.h"
#include "ui/small_components.h"

namespace {

using engine::GameObject;
using engine::RectTransform;

// Builds the nodes by hand instead of loading panels, so sizes and positions in the tests are
// exact and the expected numbers can be worked out from them.
class PanelComponentsTest : public testing_support::ToolsFixture {
protected:
    // A particle system under the node, with the material its template would give it.
    static GameObject* Sparks(engine::Transform* parent) {
        GameObject* go = GameObject::Create("Sparks");
        go->transform()->SetParent(parent, false);
        go->AddComponent<engine::ParticleSystem>()->renderer()->SetSharedMaterial(
            engine::New<engine::Material>(engine::Shader::Find("Particles/Additive")));
        return go;
    }
    // A null parent leaves the node at the top level. Size and position are set after the
    // parenting, so they are measured against the final parent. The cast holds because CreateWith
    // made the node with a RectTransform.
    static RectTransform* Rect(const std::string& name, engine::Transform* parent, glm::vec2 size, glm::vec2 at = {0, 0}) {
        auto* go = GameObject::CreateWith<RectTransform>(name);
        if (parent) go->transform()->SetParent(parent, false);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(at);
        return rt;
    }
};

// ---------------- tips ----------------

TEST_F(PanelComponentsTest, TipsGoRightLeftAboveAndSlideToStayOnScreen) {
    // A full-screen overlay canvas with the reference scaler: the 667 x 375 screen is 1334 x 750 units
    // from (-666, -374), the halves taken in whole pixels.
    RectTransform* root = Rect("TipCanvas", nullptr, {0, 0});
    root->gameObject()->AddComponent<engine::Canvas>();
    auto* scaler = root->gameObject()->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1334, 750};
    // Matches the height alone: 375 / 750 gives a scale of 0.5, and 667 / 0.5 gives the width of
    // 1334 units.
    scaler->matchWidthOrHeight = 1;
    // All positions are centres. On the right, a tip starts at the reference's right edge with the
    // tops level: for the first case x = -500 + 50 + 100 = -350 and y = 25 - 150 = -125.
    struct Case {
        const char* what;
        glm::vec2 referAt, tipSize, placed;
    };
    // The second case would sit at y = -425 with its bottom at -575, which is 201 below the edge
    // at -374, so it moves up to -224. In the third, the right side would reach 600 + 200 = 800,
    // so the tip goes left: 500 - 100 = 400.
    const Case cases[] = {
        {"right of a reference near the left edge", {-500, 0}, {200, 300}, {-350, -125}},
        {"slid up by the bottom overflow", {-500, -300}, {200, 300}, {-350, -224}},
        {"left of a reference near the right edge", {550, 0}, {200, 300}, {400, -125}},
        {"above a reference, slid sideways", {300, 0}, {1000, 100}, {167, 75}},
        {"touching the right edge fits", {417, 0}, {200, 300}, {567, -125}},
    };
    // The 1000 wide tip fits on neither side, so it goes above, y = 25 + 50 = 75, and slides until
    // its right edge is at 167 + 500 = 667. The last case ends at 467 + 200 = 667 as well and
    // stays on the right, so an exact touch is no overflow.
    for (const Case& c : cases) {
        RectTransform* refer = Rect("Refer", root, {100, 50}, c.referAt);
        RectTransform* tip = Rect("Tip", root, c.tipSize);
        auto* adapter = tip->gameObject()->AddComponent<UIScreenAdapter>();
        adapter->AdaptScreen(refer->gameObject());
        EXPECT_EQ(adapter->LocalRect(), engine::Rect(-666, -374, 1334, 750));
        EXPECT_NEAR(tip->anchoredPosition().x, c.placed.x, 1e-3f) << c.what;
        EXPECT_NEAR(tip->anchoredPosition().y, c.placed.y, 1e-3f) << c.what;
        // Removed at once, so the next case starts without this pair under the root.
        engine::DestroyImmediate(refer->gameObject());
        engine::DestroyImmediate(tip->gameObject());
    }
    // A node with no parent has no canvas above it. The adapter must report that in the log rather
    // than place the tip.
    RectTransform* lone = Rect("Lone", nullptr, {10, 10});
    lone->gameObject()->AddComponent<UIScreenAdapter>()->AdaptScreen(root->gameObject());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "root is null"));
}

// ---------------- joystick ----------------

class JoystickTest : public PanelComponentsTest {
protected:
    void SetUp() override {
        PanelComponentsTest::SetUp();
        area = Rect("Joystick", UIManager::GUIRoot()->transform(), {400, 400});
        RectTransform* bg = Rect("Bg", area, {200, 200});
        RectTransform* fg = Rect("Fg", bg, {60, 60});
        RectTransform* point = Rect("Point", bg, {10, 8});
        bgImage = bg->gameObject()->AddComponent<engine::Image>();
        auto* fgImage = fg->gameObject()->AddComponent<engine::Image>();
        auto* pointImage = point->gameObject()->AddComponent<engine::Image>();
        // The area is off while the stick is added and wired, so the stick first becomes active
        // with its three images in place.
        area->gameObject()->SetActive(false);
        stick = area->gameObject()->AddComponent<UI_Joystick_Ctrl>();
        stick->Image_Bg = bgImage;
        stick->Image_Fg = fgImage;
        stick->Image_Point = pointImage;
        area->gameObject()->SetActive(true);
        Step();
    }
    // The screen pixel of a point in the joystick area's units.
    glm::vec2 Screen(glm::vec2 local) {
        return glm::vec2(UIManager::UICamera()->WorldToScreenPoint(area->TransformPoint(glm::vec3(local, 0))));
    }
    // Queues one finger event and runs a frame to have it handled. The finger is always number 0,
    // so a test starts with begin set and the later calls move that same touch.
    void Touch(glm::vec2 local, bool begin = false) {
        if (begin)
            input().BeginTouch(0, Screen(local));
        else
            input().MoveTouch(0, Screen(local));
        Step();
    }
    engine::InputQueue& input() { return engine::InputQueue::Get(); }
    glm::vec3 Bg() const { return bgImage->transform()->localPosition(); }
    // Measured from the ring's centre, as the knob is a child of the ring, while Bg is measured
    // from the centre of the area. A finger at 140 is thus a ring at 60 plus a knob at 80.
    glm::vec3 Knob() const { return stick->Image_Fg->transform()->localPosition(); }

    RectTransform* area = nullptr;
    engine::Image* bgImage = nullptr;
    UI_Joystick_Ctrl* stick = nullptr;
};

TEST_F(JoystickTest, FollowTrailsTheFingerAtTheRadius) {
    std::vector<float> powers;
    stick->OnJoystickMoveFunc = [&](glm::vec3, float p) { powers.push_back(p); };
    Touch({0, 0}, true);
    Touch({40, 0});  // the pan begins: the ring jumps under the finger
    ASSERT_TRUE(stick->panning());
    EXPECT_NEAR(Bg().x, 40, 0.5f);
    Touch({140, 0});  // 100 from the centre: the ring follows by 20, the knob stops at 80
    EXPECT_NEAR(Bg().x, 60, 0.5f);
    EXPECT_NEAR(Knob().x, 80, 0.5f);
    EXPECT_NEAR(stick->Power(), 100, 0.5f);
    EXPECT_NEAR(stick->Direction().x, 1, 1e-4f);
    EXPECT_FALSE(stick->Image_Point->gameObject()->activeSelf());  // straight along x
    // From the ring's centre at 60 this is (30, 30), about 42 away and inside the radius of 80.
    // The ring therefore stays, and the slanted direction brings the point back.
    Touch({90, 30});
    EXPECT_TRUE(stick->Image_Point->gameObject()->activeSelf());
    Touch({100, 0});  // 40 from the centre
    // Power is the knob's share of the radius in percent: 40 / 80 gives 50, and the 80 of the
    // earlier move gave 100.
    EXPECT_NEAR(stick->Power(), 50, 0.5f);
    input().EndTouch(0, Screen({100, 0}));
    Step(2);
    EXPECT_FALSE(stick->panning());
    // Letting go clears the direction but not the power, so a power above zero does not mean that
    // a finger is down.
    EXPECT_EQ(stick->Direction(), glm::vec3(0));
    EXPECT_NEAR(stick->Power(), 50, 0.5f);  // kept
    EXPECT_EQ(Knob(), glm::vec3(0));
    EXPECT_FALSE(powers.empty());
}

TEST_F(JoystickTest, FixedRingStaysAndADisabledStickLetsGoOfItsRecognizer) {
    // Set before the first touch, so the ring must not jump under the finger when the pan begins
    // either.
    stick->m_eMode = JoystickModeEnum::JME_Fix;
    Touch({0, 0}, true);
    Touch({40, 0});
    Touch({150, 0});
    EXPECT_EQ(Bg(), glm::vec3(0));
    // The finger is 150 from the centre, and the knob still stops at the radius of 80.
    EXPECT_NEAR(Knob().x, 80, 0.5f);
    input().EndTouch(0, Screen({150, 0}));
    Step(2);
    engine::PanRecognizer* pan = stick->Recognizer();
    ASSERT_NE(pan, nullptr);
    EXPECT_TRUE(engine::Gestures::Contains(pan));
    stick->SetEnabled(false);
    EXPECT_EQ(stick->Recognizer(), nullptr);
    // The position test does not depend on the recognizer: a disabled stick still accepts its own
    // centre.
    EXPECT_TRUE(stick->CheckValid(area->position().x, area->position().y, 99));
}

// ---------------- small components ----------------

TEST_F(PanelComponentsTest, RowOfCardsTakesOnlyActiveChildren) {
    RectTransform* row = Rect("Row", nullptr, {1000, 200});
    auto* sort = row->gameObject()->AddComponent<SmoothTranslateSortObj>();
    RectTransform* a = Rect("A", row, {100, 100});
    RectTransform* b = Rect("B", row, {100, 100});
    RectTransform* c = Rect("C", row, {100, 100});
    b->gameObject()->SetActive(false);
    // With true the cards are in place at once, which is why no frame runs before the checks.
    sort->SmoothTranslateSort(true);
    EXPECT_EQ(a->localPosition(), glm::vec3(-640, 0, 0));
    // Slots are 148 apart from -640 on. The inactive B takes none, so C gets the second: -640 +
    // 148 = -492. B itself is left where it was.
    EXPECT_EQ(c->localPosition(), glm::vec3(-492, 0, 0));
    EXPECT_EQ(b->localPosition(), glm::vec3(0, 0, 0));
    b->gameObject()->SetActive(true);
    // With false the cards glide. B now takes the second slot and C moves on to -492 + 148 = -344,
    // while A already stands in its slot and gets no tween.
    sort->SmoothTranslateSort(false);
    EXPECT_EQ(a->gameObject()->GetComponent<engine::UITweenPosition>(), nullptr);  // in place
    ASSERT_NE(b->gameObject()->GetComponent<engine::UITweenPosition>(), nullptr);
    StepSeconds(0.2f);
    EXPECT_NEAR(b->localPosition().x, -492, 1e-3f);
    EXPECT_NEAR(c->localPosition().x, -344, 1e-3f);
}

TEST_F(PanelComponentsTest, EffectMaskScalesOnceAndUndoes) {
    struct Case {
        float width;
        float scaled;
    };
    // A width of 260 scales the particles by 2. A width of 0 must leave them at 1, since a scale
    // of 0 could not be undone by dividing.
    for (Case k : {Case{260, 2}, Case{0, 1}}) {
        RectTransform* holder = Rect("Holder", nullptr, {300, 300});
        RectTransform* fx = Rect("Fx", holder, {k.width, 100});
        GameObject* ps = Sparks(fx);
        auto* graphic = Rect("Glow", fx, {10, 10})->gameObject()->AddComponent<engine::Image>();
        // Clipping is switched on beforehand, so the check below can see the mask component take
        // it off where no mask is above.
        graphic->EnableRectClipping(engine::Rect(0, 0, 1, 1));
        auto* mask = fx->gameObject()->AddComponent<EffectMask>();
        // More than one frame, to catch a scale applied again and again: 2 would have become 4 or
        // 8.
        Step(3);
        EXPECT_FLOAT_EQ(ps->transform()->localScale().x, k.scaled) << k.width;
        engine::Material* m = ps->GetComponent<engine::ParticleSystem>()->renderer()->material();
        EXPECT_EQ(m->GetFloat("_StencilComp"), 8.0f);  // no mask above: always
        EXPECT_EQ(m->GetFloat("_Stencil"), 0.0f);
        EXPECT_FALSE(graphic->hasRectClipping());
        mask->SetEnabled(false);
        EXPECT_FLOAT_EQ(ps->transform()->localScale().x, 1.0f) << k.width;
        EXPECT_TRUE(std::isfinite(ps->transform()->localScale().y));
    }
    // Under a rectangular mask: the stencil codes 4 and 2, clipping on, the mask material.
    RectTransform* clip = Rect("Clip", nullptr, {300, 300});
    clip->gameObject()->AddComponent<engine::RectMask2D>();
    RectTransform* fx = Rect("Fx", clip, {130, 100});
    GameObject* ps = Sparks(fx);
    auto* graphic = Rect("Glow", fx, {10, 10})->gameObject()->AddComponent<engine::Image>();
    fx->gameObject()->AddComponent<EffectMask>();
    Step();
    EXPECT_EQ(ps->GetComponent<engine::ParticleSystem>()->renderer()->material()->GetFloat("_StencilComp"), 4.0f);
    EXPECT_TRUE(graphic->hasRectClipping());
    // The test gave this node no Image, so the one found here was added along with the masks. As a
    // raycast target it would take touches meant for what lies below.
    auto* maskImage = clip->gameObject()->GetComponent<engine::Image>();
    ASSERT_NE(maskImage, nullptr);
    EXPECT_FALSE(maskImage->raycastTarget());
}

TEST_F(PanelComponentsTest, ScrollArrowsFollowTheBar) {
    RectTransform* view = Rect("View", nullptr, {400, 200});
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    auto* bar = Rect("Bar", view, {400, 20})->gameObject()->AddComponent<engine::Scrollbar>();
    bar->SetSize(0.5f);
    scroll->SetHorizontalScrollbar(bar);
    auto* ctrl = view->gameObject()->AddComponent<UI_ScrollerCtrl>();
    ctrl->button_L = Rect("L", view, {20, 20})->gameObject()->AddComponent<engine::Button>();
    ctrl->button_R = Rect("R", view, {20, 20})->gameObject()->AddComponent<engine::Button>();
    ctrl->obj_Content = Rect("Content", view, {800, 200})->gameObject();
    Step();
    struct Case {
        float value;
        bool left, right;
    };
    // At value 1 the left arrow alone is shown, at 0 the right one, and in between both. No frame
    // runs after SetValue, so the arrows must follow the change of value itself.
    for (Case c : {Case{1, true, false}, Case{0, false, true}, Case{0.5f, true, true}}) {
        bar->SetValue(c.value);
        EXPECT_EQ(ctrl->button_L->gameObject()->activeSelf(), c.left) << c.value;
        EXPECT_EQ(ctrl->button_R->gameObject()->activeSelf(), c.right) << c.value;
    }
    // The content starts at x = 0, and the right arrow brings it to -200 within the 0.6 s.
    ctrl->button_R->onClick.Invoke();
    StepSeconds(0.6f);
    EXPECT_NEAR(ctrl->obj_Content->transform()->localPosition().x, -200, 1e-3f);
}

TEST_F(PanelComponentsTest, ItemContainerCopiesSelectsAndDeletesItsContent) {
    RectTransform* item = Rect("Item", nullptr, {100, 100});
    RectTransform* bottom = Rect("Back", nullptr, {100, 100});
    RectTransform* mark = Rect("Sel", nullptr, {100, 100});
    auto* container = item->gameObject()->AddComponent<UI_Item_Container>();
    // Both images are given before the first frame, in which the container arranges its children.
    container->BottomImage = bottom->gameObject();
    container->TopMarkImage = mark->gameObject();
    Step();
    EXPECT_EQ(item->GetChild(0)->gameObject()->name(), "Panel");
    EXPECT_EQ(item->GetChild(1)->gameObject()->name(), "mark");
    RectTransform* icon = Rect("Icon", nullptr, {50, 50});
    icon->gameObject()->AddComponent<engine::Image>();
    container->setContent(icon->gameObject());
    // The content goes in between the two, which moves the mark to a later index, so the mark is
    // still drawn over it.
    EXPECT_EQ(item->GetChild(1)->gameObject()->name(), "content");
    container->onChoosed();
    EXPECT_TRUE(mark->gameObject()->activeSelf());
    container->unChoosed();
    EXPECT_FALSE(mark->gameObject()->activeSelf());
    container->deleteContent();
    // Leaves a frame for the destruction to take effect before the content is looked for.
    Step();
    EXPECT_EQ(item->transform()->Find("content"), nullptr);
}

}  // namespace
