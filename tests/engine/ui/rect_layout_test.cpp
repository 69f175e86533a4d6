/*
 * Checks UI layout arithmetic by building small trees of rects and comparing what they report with
 * numbers worked out by hand. Anchors, pivots and offsets are read back at once after a setter,
 * while canvas scales and layout groups are read after Step(), which lets pending work run. In the
 * group tests a child's anchored position runs from the group's top-left corner to the child's
 * middle, so y is negative and half the child's size is part of each number. Several tests keep
 * changing one tree, so later expectations build on the state that earlier steps left.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "engine/application.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

class RectLayout : public ui_testing::UIFixture {};

// EXPECT rather than ASSERT, so one bad rect reports each field that is off. A failure is reported
// at a line in here and not at the call, so a caller that loops over cases needs a SCOPED_TRACE to
// show which case failed.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

// Parent: 400 x 300 centred on its pivot, so its rect runs from (-200, -150).
TEST_F(RectLayout, AnchorsPivotsAndOffsetsGiveTheHandWorkedRects) {
    // `rect` is in the child's own space with its pivot at zero, so its corner is minus pivot
    // times size. `local` is where that pivot lies from the parent's pivot, and the offsets run
    // from the lower anchor to the child's lower-left corner and from the upper anchor to its
    // upper-right one.
    struct Case {
        const char* what;
        glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        Rect rect;
        glm::vec2 local, offsetMin, offsetMax;
    };
    // The last row in x: the anchors span the parent's 400, so the width is 400 - 100 = 300 and
    // the rect starts at -0.25 * 300 = -75. The pivot's reference point lies a quarter of the way
    // from -200 to 200, at -100, and the anchored 5 gives -95. The offsets are 5 + 0.25 * 100 = 30
    // and 5 - 0.75 * 100 = -70.
    const Case cases[] = {
        {"point at centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 20}, {-50, -25, 100, 50}, {10, 20}, {-40, -5}, {60, 45}},
        {"stretched both", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {-190, -130, 380, 260}, {0, 0}, {10, 20}, {-10, -20}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {100, 40}, {15, -5}, {0, -40, 100, 40}, {-185, 145}, {15, -45}, {115, -5}},
        {"stretched across, low pivot", {0, 0.5f}, {1, 0.5f}, {0.25f, 0}, {-100, 60}, {5, 0}, {-75, 0, 300, 60}, {-95, 0}, {30, 0}, {-70, 60}},
    };
    auto* parent = Place(MakeRect("Parent"), 0, 0, 400, 300);
    parent->SetPivot({0.5f, 0.5f});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* rt = RT(MakeRect(c.what, parent));
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchored);
        ExpectRect(rt->rect(), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        EXPECT_FLOAT_EQ(rt->localPosition().x, c.local.x);
        EXPECT_FLOAT_EQ(rt->localPosition().y, c.local.y);
        EXPECT_FLOAT_EQ(rt->offsetMin().x, c.offsetMin.x);
        EXPECT_FLOAT_EQ(rt->offsetMin().y, c.offsetMin.y);
        EXPECT_FLOAT_EQ(rt->offsetMax().x, c.offsetMax.x);
        EXPECT_FLOAT_EQ(rt->offsetMax().y, c.offsetMax.y);
        // Setting the offsets it reports changes nothing.
        rt->SetOffsetMin(rt->offsetMin());
        // An offset mixes size delta and anchored position, so each offset setter has to rewrite
        // both. Writing back the pair just read must therefore land on the same two values, with
        // no drift from the first call left after the second.
        rt->SetOffsetMax(rt->offsetMax());
        EXPECT_FLOAT_EQ(rt->anchoredPosition().x, c.anchored.x);
        EXPECT_FLOAT_EQ(rt->sizeDelta().y, c.sizeDelta.y);
    }
}

TEST_F(RectLayout, SettersFollowTheParentAndReadBack) {
    auto* parent = Place(MakeRect("Parent"), 0, 0, 400, 300);
    parent->SetPivot({0.5f, 0.5f});
    auto* rt = RT(MakeRect("Child", parent));
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});

    rt->SetOffsetMin({10, 10});
    rt->SetOffsetMax({-30, -20});
    // Size delta is upper offset minus lower: -30 - 10 = -40 and -20 - 10 = -30. The anchored
    // position is the lower offset plus pivot times size delta: 10 - 20 = -10 and 10 - 15 = -5.
    // The child's pivot is not set in this test; the numbers rely on it being (0.5, 0.5).
    EXPECT_EQ(rt->sizeDelta(), glm::vec2(-40, -30));
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(-10, -5));
    ExpectRect(rt->rect(), -180, -135, 360, 270);

    // The anchors stay stretched, so the wanted width becomes a difference from the parent's: 250
    // - 400 = -150. That stored -150, not the 250, is what the parent's resize works on below.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 250);
    EXPECT_FLOAT_EQ(rt->sizeDelta().x, -150);
    EXPECT_FLOAT_EQ(rt->rect().width, 250);

    // A stretched child follows its parent's size; its anchored position stays.
    parent->SetSizeDelta({600, 300});
    // 600 - 150 = 450. The middle of the anchors is still at 0 in the parent, so the local x stays
    // at -10 as well.
    EXPECT_FLOAT_EQ(rt->rect().width, 450);
    EXPECT_EQ(rt->anchoredPosition(), glm::vec2(-10, -5));
    EXPECT_FLOAT_EQ(rt->localPosition().x, -10);

    // Replaces the vertical stretch by a point anchor on the top edge. With the pivot in the
    // middle, the anchored y is the inset plus half the size, downwards: -(10 + 15) = -25. The
    // horizontal anchors are left for the Left call to change.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 10, 30);
    EXPECT_FLOAT_EQ(rt->anchorMin().y, 1);
    EXPECT_FLOAT_EQ(rt->anchorMax().y, 1);
    EXPECT_FLOAT_EQ(rt->anchoredPosition().y, -25);
    EXPECT_FLOAT_EQ(rt->localPosition().y + rt->rect().yMax(), 140);  // 10 below the parent's top at 150

    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 20, 100);
    EXPECT_FLOAT_EQ(rt->localPosition().x + rt->rect().xMin(), -280);  // 20 right of the parent's left at -300

    // A local position set from outside is read back as the anchored position.
    rt->SetLocalPosition({-250, 100, 7});
    EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 50);  // 50 right of the left anchor at -300
    EXPECT_FLOAT_EQ(rt->anchoredPosition3D().z, 7);

    // The parent's pivot is at the world origin with no scale or turn, so world corners equal
    // parent-space ones. The child is now 100 x 30 around (-250, 100), which puts its left edge at
    // -300 and its top at 115.
    auto corners = rt->GetWorldCorners();
    EXPECT_FLOAT_EQ(corners[0].x, -300 + 0);  // bottom-left
    EXPECT_FLOAT_EQ(corners[2].y, 115);       // top-right: 100 + 15
}

TEST_F(RectLayout, ReparentingKeepsTheAnchoredLayoutUnlessTheWorldPoseStays) {
    auto* a = Place(MakeRect("A"), 0, 0, 200, 200);
    auto* b = Place(MakeRect("B"), 500, 0, 100, 100);
    auto* child = RT(MakeRect("Child", a));
    child->SetAnchorMin({1, 1});
    child->SetAnchorMax({1, 1});
    child->SetAnchoredPosition({-10, -10});
    // The anchor is the upper right corner of A, and A's pivot is at its lower left, so x is 200 -
    // 10 = 190. Under B, which is 100 wide, the same anchored position gives 100 - 10 = 90.
    EXPECT_FLOAT_EQ(child->localPosition().x, 190);

    child->SetParent(b, false);
    EXPECT_EQ(child->anchoredPosition(), glm::vec2(-10, -10));
    EXPECT_FLOAT_EQ(child->localPosition().x, 90);

    // Taken while the child is under B, at 500 + 90 = 590. Going back with the world pose kept,
    // the anchored position has to absorb the move: A's right edge is at 200, so it becomes 390
    // instead of -10.
    glm::vec3 world = child->position();
    child->SetParent(a, true);
    EXPECT_NEAR(child->position().x, world.x, 1e-4);
    EXPECT_NEAR(child->anchoredPosition().x, world.x - 200, 1e-4);
}

// A tree made outside any canvas and then put under one: its graphics at every depth draw there.
TEST_F(RectLayout, AGraphicBelowAReparentedObjectJoinsTheNewCanvas) {
    auto* panel = MakeRect("Panel");
    auto* direct = MakeRect("Direct", panel->transform())->AddComponent<Image>();
    // The object between has no graphic of its own, so a search that stops at the first object
    // without one would miss this image.
    auto* deep = MakeRect("Deep", MakeRect("Node", panel->transform())->transform())->AddComponent<Image>();
    Canvas* canvas = MakeCanvas("Other");
    panel->transform()->SetParent(canvas->transform(), false);
    // No Step() comes between the reparenting and this read: the canvas has to know its new
    // graphics without waiting for a frame.
    const auto& drawn = canvas->graphics();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), direct), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), deep), drawn.end());
}

TEST_F(RectLayout, ScalerMatchesWidthOrHeightAgainstTheReference) {
    struct Case {
        int w, h;
        float match, scale, canvasW, canvasH;
    };
    // The match blends the two ratios on a logarithmic scale. For 2436 x 1125 they are 1.826 in
    // width and 1.5 in height; halfway is the square root of their product, 1.655, where a plain
    // average would give 1.663 and fail the 1e-3 tolerance. The canvas size is the screen divided
    // by the scale: 2436 / 1.655 = 1471.9.
    const Case cases[] = {
        {2436, 1125, 1, 1.5f, 1624, 750},
        {2436, 1125, 0.5f, 1.6550f, 1471.9f, 679.8f},
        {1024, 768, 0, 1024.0f / 1334.0f, 1334, 1000.5f},
        {2436, 1125, 2, 1.5f, 1624, 750},  // the match is held to 0 to 1
        {1334, 750, 1, 1, 1334, 750},
    };
    auto* canvas = MakeCanvas();
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1334, 750};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Screen::SetResolution(c.w, c.h, true);
        scaler->matchWidthOrHeight = c.match;
        Step();
        // Looser than EXPECT_FLOAT_EQ because some expected values in the table are rounded to a
        // few digits.
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-3);
        Rect r = canvas->rectTransform()->rect();
        EXPECT_NEAR(r.width, c.canvasW, 0.2);
        EXPECT_NEAR(r.height, c.canvasH, 0.2);
        // The scale factor is applied through the transform, and the canvas sits at the middle of
        // the screen in pixels. Together they make canvas units land on the right pixels.
        EXPECT_FLOAT_EQ(canvas->transform()->localScale().x, canvas->scaleFactor());
        EXPECT_FLOAT_EQ(canvas->transform()->position().x, float(c.w) / 2);
    }
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    scaler->scaleFactor = 2;
    Step();
    // The screen is still 1334 wide from the last case, and 1334 / 2 = 667. The reference
    // resolution happens to have the same width but plays no part in this mode.
    EXPECT_FLOAT_EQ(canvas->rectTransform()->rect().width, 667);
}

// Expand fits the whole reference inside the screen, Shrink lets the screen inside the reference.
TEST_F(RectLayout, ScalerExpandsOrShrinksToTheReference) {
    using Mode = CanvasScaler::ScreenMatchMode;
    struct Case {
        Mode mode;
        int w, h;
        float scale, canvasW, canvasH;
    };
    // Expand takes the smaller of the width and height ratios, Shrink the larger. For 1024 x 768
    // the ratios are 0.768 and 1.024: Expand gives a canvas of 1334 x 1000.5, at least the
    // reference both ways, and Shrink gives 1000 x 750, at most the reference. When the ratios
    // agree, as in the last two rows, the mode makes no difference.
    const Case cases[] = {
        {Mode::Expand, 2436, 1125, 1.5f, 1624, 750},
        {Mode::Shrink, 2436, 1125, 2436.0f / 1334.0f, 1334, 616.1f},
        {Mode::Expand, 1024, 768, 1024.0f / 1334.0f, 1334, 1000.5f},
        {Mode::Shrink, 1024, 768, 1.024f, 1000, 750},
        {Mode::Expand, 1334, 750, 1, 1334, 750},
        {Mode::Shrink, 667, 375, 0.5f, 1334, 750},
    };
    auto* canvas = MakeCanvas();
    auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1334, 750};
    scaler->matchWidthOrHeight = 0.5f;  // not looked at
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.mode == Mode::Expand ? " expand" : " shrink"));
        Screen::SetResolution(c.w, c.h, true);
        scaler->screenMatchMode = c.mode;
        Step();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-3);
        Rect r = canvas->rectTransform()->rect();
        EXPECT_NEAR(r.width, c.canvasW, 0.2);
        EXPECT_NEAR(r.height, c.canvasH, 0.2);
    }
}

// ---- layout groups ----

class LayoutGroups : public ui_testing::UIFixture {
protected:
    // Makes a new canvas on each call and overwrites `canvas` with it. A test that calls this in a
    // loop has to destroy the former canvas itself while it still has the pointer.
    RectTransform* Group(glm::vec2 size) {
        canvas = MakeCanvas();
        auto* go = MakeRect("Group", canvas->transform());
        auto* rt = RT(go);
        rt->SetSizeDelta(size);
        return rt;
    }
    // The name comes from the parent's current child count, which keeps the names apart as long as
    // children are only added. The sizes go through a LayoutElement, so they are wishes that the
    // group reads during a rebuild, not sizes set on the rect.
    RectTransform* Item(RectTransform* parent, float prefW, float prefH) {
        auto* go = MakeRect("Item" + std::to_string(parent->childCount()), parent);
        auto* le = go->AddComponent<LayoutElement>();
        le->SetPreferredWidth(prefW);
        le->SetPreferredHeight(prefH);
        return RT(go);
    }
    Canvas* canvas = nullptr;
};

TEST_F(LayoutGroups, VerticalGroupStacksPreferredSizesWithSpacingPaddingAndAlignment) {
    auto* group = Group({200, 400});
    auto* v = group->gameObject()->AddComponent<VerticalLayoutGroup>();
    v->SetSpacing(10);
    // The order is left, right, top, bottom. The left and right 5 leave 190 of the 200 units for
    // the children's width, and the top 10 is where the first child starts.
    v->SetPadding({5, 5, 10, 10});
    v->SetChildForceExpandHeight(false);
    auto* a = Item(group, -1, 50);
    auto* b = Item(group, -1, 100);
    auto* c = Item(group, -1, 30);
    Step();
    // Each y is the top padding, plus the heights and gaps above, plus half the child's own
    // height. For `b` that is 10 + 50 + 10 + 50 = 120 below the top.
    const struct {
        RectTransform* rt;
        float y, h;
    } expected[] = {{a, -35, 50}, {b, -120, 100}, {c, -195, 30}};
    for (auto& e : expected) {
        EXPECT_FLOAT_EQ(e.rt->anchoredPosition().x, 100);
        EXPECT_FLOAT_EQ(e.rt->rect().width, 190);
        EXPECT_FLOAT_EQ(e.rt->anchoredPosition().y, e.y);
        EXPECT_FLOAT_EQ(e.rt->rect().height, e.h);
    }
    // 50 + 100 + 30 for the children, two gaps of 10 and 20 of vertical padding.
    EXPECT_FLOAT_EQ(v->preferredHeight(), 220);

    v->SetChildAlignment(TextAnchor::MiddleCenter);
    Step();
    EXPECT_FLOAT_EQ(a->anchoredPosition().y, -125);  // 180 spare units, half above

    // Flexible children share the spare space.
    v->SetChildForceExpandHeight(true);
    Step();
    // The 180 spare units are split in three, 60 each, so `a` grows from 50 to 110 and `c` from 30
    // to 90. Nothing is left over for the alignment to move, and `c` ends on the bottom padding
    // with its middle 45 above that.
    EXPECT_FLOAT_EQ(a->rect().height, 110);
    EXPECT_FLOAT_EQ(c->anchoredPosition().y, -400 + 10 + 45);

    auto* fitter = group->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    Step();
    // At its preferred height the group has no spare space left, so the forced expansion has
    // nothing to hand out.
    EXPECT_FLOAT_EQ(group->rect().height, 220);
    c->gameObject()->SetActive(false);
    c->GetComponent<LayoutElement>();
    Step(2);
    // An inactive child loses both its height and its gap: 220 - 30 - 10 = 180.
    EXPECT_FLOAT_EQ(group->rect().height, 180);
}

TEST_F(LayoutGroups, HorizontalGroupWithoutChildControlKeepsChildSizes) {
    auto* group = Group({500, 100});
    auto* h = group->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->SetSpacing(20);
    h->SetChildControlWidth(false);
    h->SetChildControlHeight(false);
    // With forced expansion on, the spare width would go into the cells and pull the two children
    // apart. Off, they stay together as one 100 + 20 + 60 block that the alignment moves as a
    // whole.
    h->SetChildForceExpandWidth(false);
    h->SetChildForceExpandHeight(false);
    h->SetChildAlignment(TextAnchor::LowerRight);
    auto* a = RT(MakeRect("A", group));
    a->SetSizeDelta({100, 40});
    auto* b = RT(MakeRect("B", group));
    b->SetSizeDelta({60, 80});
    Step();
    // 180 wide in 500: starts at 320; bottom aligned in 100.
    EXPECT_FLOAT_EQ(a->anchoredPosition().x, 370);
    EXPECT_FLOAT_EQ(b->anchoredPosition().x, 470);
    // Bottom aligned, a child's middle is the group's height less half its own: 100 - 20 = 80 for
    // `a` and 100 - 40 = 60 for `b`.
    EXPECT_FLOAT_EQ(a->anchoredPosition().y, -80);
    EXPECT_FLOAT_EQ(b->anchoredPosition().y, -60);
    EXPECT_EQ(a->sizeDelta(), glm::vec2(100, 40));
}

// Between the children's min and preferred sizes the row gives each the same share of the
// way from one to the other; below the min sizes it keeps them and overflows.
TEST_F(LayoutGroups, ARowNarrowerThanPreferredLerpsFromMinToPreferred) {
    struct Case {
        float width;
        float a, b;  // widths of A (min 20, preferred 80) and B (min 40, preferred 60)
    };
    // The min widths add up to 60 and the preferred ones to 140. At 100 the row is halfway, (100 -
    // 60) / (140 - 60) = 0.5, so A gets 20 + 0.5 * 60 = 50 and B gets 40 + 0.5 * 20 = 50. At 200
    // the extra 60 stay empty, and at 40 the children stick out by 20.
    const Case cases[] = {{200, 80, 60}, {140, 80, 60}, {100, 50, 50}, {60, 20, 40}, {40, 20, 40}};
    auto* group = Group({200, 50});
    auto* h = group->gameObject()->AddComponent<HorizontalLayoutGroup>();
    h->SetChildForceExpandWidth(false);
    auto* a = RT(MakeRect("A", group));
    auto* b = RT(MakeRect("B", group));
    // The first entry spells out std::tuple so that the list's element type can be deduced; the
    // bare braces of the second entry are then converted to it.
    for (auto [item, min, preferred] : {std::tuple{a, 20.0f, 80.0f}, {b, 40.0f, 60.0f}}) {
        auto* le = item->gameObject()->AddComponent<LayoutElement>();
        le->SetMinWidth(min);
        le->SetPreferredWidth(preferred);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        group->SetSizeDelta({c.width, 50});
        Step();
        EXPECT_FLOAT_EQ(a->rect().width, c.a);
        EXPECT_FLOAT_EQ(b->rect().width, c.b);
        // There is no spacing or padding, so B starts exactly where A ends, also when the row
        // overflows.
        EXPECT_FLOAT_EQ(b->anchoredPosition().x, c.a + c.b / 2);
    }
    EXPECT_FLOAT_EQ(h->minWidth(), 60);
    EXPECT_FLOAT_EQ(h->preferredWidth(), 140);

    // A fitter to the min size gives the row its min width.
    group->gameObject()->AddComponent<ContentSizeFitter>()->SetHorizontalFit(ContentSizeFitter::FitMode::MinSize);
    Step();
    // The last case left the row 40 wide, so this also shows that the fitter widens a row that is
    // too narrow.
    EXPECT_FLOAT_EQ(group->rect().width, 60);
    EXPECT_FLOAT_EQ(a->rect().width, 20);
}

// Children whose size the group leaves alone sit in their cells by the child alignment: a
// 50 x 20 and a 50 x 40 child (20 x 50 and 40 x 50 in a column) in cells stretched to 150 x 100
// (100 x 150).
TEST_F(LayoutGroups, ChildrenOfTheirOwnSizeAreAlignedInsideTheirCells) {
    struct Case {
        bool vertical;
        TextAnchor alignment;
        glm::vec2 a, b;  // anchored positions
    };
    // In a row the second cell starts at 150. At the lower right the 50 x 40 child ends at 300 and
    // at the bottom, so its middle is at 300 - 25 = 275 and -(100 - 20) = -80. The children differ
    // in size across the group so that the edge alignments give them different positions.
    const Case cases[] = {
        {false, TextAnchor::UpperLeft, {25, -10}, {175, -20}},
        {false, TextAnchor::MiddleCenter, {75, -50}, {225, -50}},
        {false, TextAnchor::LowerRight, {125, -90}, {275, -80}},
        {true, TextAnchor::UpperLeft, {10, -25}, {20, -175}},
        {true, TextAnchor::MiddleCenter, {50, -75}, {50, -225}},
        {true, TextAnchor::LowerRight, {90, -125}, {80, -275}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.vertical ? "column, " : "row, ") << "alignment " << int(c.alignment));
        auto* group = Group(c.vertical ? glm::vec2(100, 300) : glm::vec2(300, 100));
        // The two branches have unrelated pointer types, so one is cast to the shared base to give
        // the conditional a common type.
        HorizontalOrVerticalLayoutGroup* g = c.vertical ? static_cast<HorizontalOrVerticalLayoutGroup*>(group->gameObject()->AddComponent<VerticalLayoutGroup>())
                                                        : group->gameObject()->AddComponent<HorizontalLayoutGroup>();
        g->SetChildControlWidth(false);
        g->SetChildControlHeight(false);
        g->SetChildAlignment(c.alignment);
        auto* a = RT(MakeRect("A", group));
        a->SetSizeDelta(c.vertical ? glm::vec2(20, 50) : glm::vec2(50, 20));
        auto* b = RT(MakeRect("B", group));
        b->SetSizeDelta(c.vertical ? glm::vec2(40, 50) : glm::vec2(50, 40));
        Step();
        EXPECT_EQ(a->anchoredPosition(), c.a);
        EXPECT_EQ(b->anchoredPosition(), c.b);
        EXPECT_EQ(a->sizeDelta(), c.vertical ? glm::vec2(20, 50) : glm::vec2(50, 20));
        // Each pass builds its own canvas, so the old one goes at once and takes no part in the
        // next pass's frame.
        engine::DestroyImmediate(canvas->gameObject());
    }
}

// A row inside a cell of a column: the column sizes the cell first, then the row lays out in
// it, within the same frame.
TEST_F(LayoutGroups, AGroupInsideAnotherLaysOutInTheSizeTheOuterGaveIt) {
    auto* outer = Group({200, 400});
    outer->gameObject()->AddComponent<VerticalLayoutGroup>();
    auto* cell = RT(MakeRect("Cell", outer));
    auto* row = RT(MakeRect("Row", cell));
    row->SetAnchorMin({0, 0});
    row->SetAnchorMax({1, 1});
    // Stretched anchors with no size delta make the row exactly as large as the cell, so the
    // column reaches the row's width only through the cell's size.
    row->SetSizeDelta({0, 0});
    row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    for (int i = 0; i < 2; ++i) MakeRect("Item" + std::to_string(i), row);
    Step();
    // The starting state, 200 wide with two items of 100. ASSERT ends the test here if it is
    // wrong, since the numbers after it would mean nothing.
    ASSERT_FLOAT_EQ(static_cast<RectTransform*>(row->GetChild(1))->anchoredPosition().x, 150);

    // The row asks first, the column second; the column is rebuilt first all the same.
    auto* third = RT(MakeRect("Item2", row));
    outer->SetSizeDelta({300, 400});
    Step();
    EXPECT_FLOAT_EQ(cell->rect().width, 300);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* item = static_cast<RectTransform*>(row->GetChild(i));
        // 300 / 3 = 100. A row laid out before its column would still see a width of 200 and give
        // each item about 67.
        EXPECT_FLOAT_EQ(item->rect().width, 100);
        EXPECT_FLOAT_EQ(item->anchoredPosition().x, 50 + 100 * i);
        EXPECT_FLOAT_EQ(item->rect().height, 400);
    }
    EXPECT_EQ(third->anchoredPosition().y, -200);
}

TEST_F(LayoutGroups, GridPlacesCellsFromTheStartCornerAlongTheStartAxis) {
    // `index` is the child's place in the order of creation. Corner and axis decide which cell it
    // gets: with three rows, child 3 along the vertical axis starts the second column, at x = 100
    // + 10 + 50 = 160.
    struct Case {
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        int index;
        glm::vec2 position;
    };
    // Cells 100 x 50, spacing 10 x 5, three columns, seven children: three rows.
    const Case cases[] = {
        {GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Horizontal, 0, {50, -25}},
        {GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Horizontal, 4, {160, -80}},
        {GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Horizontal, 6, {50, -135}},
        {GridLayoutGroup::Corner::UpperRight, GridLayoutGroup::Axis::Horizontal, 0, {270, -25}},
        {GridLayoutGroup::Corner::LowerLeft, GridLayoutGroup::Axis::Horizontal, 0, {50, -135}},
        {GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Vertical, 3, {160, -25}},
        {GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Vertical, 2, {50, -135}},
    };
    // Ten units wider than the three columns need (3 * 100 + 2 * 10 = 320). The upper right start
    // is mirrored inside that block and not in the group, so its first cell is centred at 270 and
    // not at 280.
    auto* group = Group({330, 400});
    auto* grid = group->gameObject()->AddComponent<GridLayoutGroup>();
    grid->SetCellSize({100, 50});
    grid->SetSpacing({10, 5});
    grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
    grid->SetConstraintCount(3);
    std::vector<RectTransform*> items;
    for (int i = 0; i < 7; ++i) items.push_back(RT(MakeRect("Cell" + std::to_string(i), group)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        grid->SetStartCorner(c.corner);
        grid->SetStartAxis(c.axis);
        Step();
        EXPECT_EQ(items[size_t(c.index)]->anchoredPosition(), c.position);
        EXPECT_EQ(items[size_t(c.index)]->sizeDelta(), glm::vec2(100, 50));
    }
    EXPECT_FLOAT_EQ(grid->preferredWidth(), 320);
    EXPECT_FLOAT_EQ(grid->minHeight(), 160);
}

TEST_F(LayoutGroups, OneChangeRebuildsOnlyItsOwnLayoutRoot) {
    canvas = MakeCanvas();
    std::vector<RectTransform*> groups;
    for (int g = 0; g < 3; ++g) {
        // Each group hangs straight from the canvas, with no layout group above it, so each is a
        // layout root of its own.
        auto* rt = RT(MakeRect("Group" + std::to_string(g), canvas->transform()));
        rt->gameObject()->AddComponent<VerticalLayoutGroup>();
        for (int i = 0; i < 4; ++i) Item(rt, 50, 20);
        groups.push_back(rt);
    }
    Step();
    auto& rebuilder = LayoutRebuilder::Get();
    // Read after the first Step(), so that the rebuilds from setting up the three groups are not
    // counted.
    unsigned before = rebuilder.rebuildCount();
    groups[1]->GetChild(2)->gameObject()->GetComponent<LayoutElement>()->SetPreferredHeight(40);
    // The request is queued by the setter itself, before a frame runs, and as one entry for the
    // group however many children it has.
    EXPECT_EQ(rebuilder.pendingCount(), 1u);
    Step();
    EXPECT_EQ(rebuilder.rebuildCount() - before, 1u);
    Step();
    EXPECT_EQ(rebuilder.pendingCount(), 0u);
}

}  // namespace
