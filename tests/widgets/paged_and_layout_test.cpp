// The paged scroll (bands from above their minimum up to their maximum, glides, page buttons)
// and the small layout helpers: the wheel bend, the front carousel's scale and height, the grid
// cells.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/application.h"
#include "engine/lua/binding.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "tests/widgets/list_fixture.h"
#include "widgets/layout_helpers.h"
#include "widgets/page_scroll_tool.h"

namespace {

using engine::GameObject;

// Joins a view, its scrollbar and the page tool. The tests set a position through the bar and
// release through the view, then read the target the tool picked.
class PagedScroll : public widgets_testing::ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        scroll = MakeView<ReScrollRect>("Pages");
        scroll->vertical = false;
        // Three pages of the view's default width of 300, scrolled sideways only.
        RT(scroll->content()->gameObject())->SetSizeDelta({900, 400});
        GameObject* barGo = MakeRect("Bar", scroll->transform());
        bar = barGo->AddComponent<engine::Scrollbar>();
        scroll->SetHorizontalScrollbar(bar);
        tool = scroll->gameObject()->AddComponent<PageScrollTool>();
        Step();
    }
    // The Lua state goes last: the tool's callbacks hold references into it, so it has to outlive
    // the base teardown.
    void TearDown() override {
        tool = nullptr;
        ListFixture::TearDown();
        lua.reset();
    }
    // The target a release at v glides to, the previous target being `previous`.
    float ReleaseAt(float v, float previous) {
        tool->mTargetValue = previous;
        bar->SetValue(v);
        scroll->OnPointerUp();
        return tool->mTargetValue;
    }
    // Turns a Lua function expression into a callback. The chunk is pasted behind an assignment,
    // so it must be an expression, and the pop keeps the stack level. The state is created on
    // first use and shared by later calls.
    engine::lua::LuaFunction Script(const char* chunk) {
        if (!lua) lua = std::make_unique<engine::lua::LuaState>();
        lua->DoString(std::string("fn = ") + chunk, "test");
        lua_getglobal(lua->L(), "fn");
        auto fn = engine::lua::LuaFunction::FromStack(lua->L(), -1);
        lua_pop(lua->L(), 1);
        return fn;
    }
    // Evaluates a Lua expression and returns it as text, with "<nil>" for a value that has no
    // string form. Script must have run before, since the state is not created here. The text is
    // copied before the pop, while Lua still keeps it alive.
    std::string Global(const char* chunk) {
        lua->DoString(std::string("result = ") + chunk, "test");
        lua_getglobal(lua->L(), "result");
        std::string s = lua_tostring(lua->L(), -1) ? lua_tostring(lua->L(), -1) : "<nil>";
        lua_pop(lua->L(), 1);
        return s;
    }

    ReScrollRect* scroll = nullptr;
    engine::Scrollbar* bar = nullptr;
    PageScrollTool* tool = nullptr;
    std::unique_ptr<engine::lua::LuaState> lua;
};

// Three pages meet halfway between their targets, at 0.25 and 0.75, and a boundary belongs to the
// lower page: 0.25 glides to 0 and 0.3 to 0.5, 0.75 glides to 0.5 and 0.76 to 1.
TEST_F(PagedScroll, AReleaseGlidesToThePageWhoseBandHoldsIt) {
    tool->InitPages(3);
    EXPECT_EQ(tool->targetValues, (std::vector<float>{0, 0.5f, 1}));
    struct Case {
        float release, previous, target;
    };
    // Exactly 0 (where the bar also rests past the first end) matches no band: the view glides
    // back to the previous target.
    for (Case c : {Case{0.3f, 0, 0.5f}, Case{0.25f, 1, 0}, Case{0, 1, 1}, Case{0, 0.5f, 0.5f}, Case{-0.1f, 1, 1},
                   Case{0.75f, 0, 0.5f}, Case{0.76f, 0, 1}, Case{1, 0, 1}})
        EXPECT_FLOAT_EQ(ReleaseAt(c.release, c.previous), c.target) << "release at " << c.release;
}

TEST_F(PagedScroll, OnePageHasTargetZeroAndTheWholeRange) {
    tool->InitPages(1);
    EXPECT_EQ(tool->targetValues, (std::vector<float>{0}));
    // Unlike with several pages, a release at exactly 0 is matched here: the result is 0 although
    // the previous target was 0.5.
    for (float v : {0.0f, 0.6f, 1.0f}) EXPECT_FLOAT_EQ(ReleaseAt(v, 0.5f), 0) << v;
    // Cleared so that the check below sees only what the two clicks do.
    tool->mNeedMove = false;
    tool->OnLeftClick();
    tool->OnRightClick();
    EXPECT_FALSE(tool->mNeedMove);
}

TEST_F(PagedScroll, InitAgainReplacesBandsAndButtons) {
    GameObject* dots = MakeRect("Dots", canvas->transform());
    GameObject* dot = MakeItem("Dot", {10, 10});
    tool->bottomParent = engine::Ref<engine::Transform>(dots->transform());
    tool->bottomPrefab = engine::Ref<GameObject>(dot);
    tool->InitPages(3);
    // A frame between the two calls, and another after the second, let removed buttons leave the
    // parent before its children are counted.
    Step();
    tool->InitPages(4);
    Step();
    EXPECT_EQ(tool->m_ScrollArray.size(), 4u);
    EXPECT_EQ(tool->targetValues.size(), 4u);
    EXPECT_FLOAT_EQ(tool->targetValues[1], 1.0f / 3);
    EXPECT_EQ(dots->transform()->children().size(), 4u);
    EXPECT_EQ(tool->m_BtnArray.size(), 4u);
    // Four pages have targets a third apart and a boundary at 0.5, which belongs to the lower
    // page. Bands left over from three pages would send 0.5 to 0.5 instead.
    EXPECT_FLOAT_EQ(ReleaseAt(0.5f, 0), 1.0f / 3);
    EXPECT_FLOAT_EQ(ReleaseAt(0.6f, 0), 2.0f / 3);
}

TEST_F(PagedScroll, AGlideShowsThePageEveryFrameAndEndsOnTheTarget) {
    GameObject* dots = MakeRect("Dots", canvas->transform());
    tool->bottomParent = engine::Ref<engine::Transform>(dots->transform());
    tool->bottomPrefab = engine::Ref<GameObject>(MakeItem("Dot", {10, 10}));
    tool->onInitBottomItemLua = Script("function(go, i) inits = (inits or '') .. i end");
    // The callback is also told about buttons being turned off; only those turned on are recorded.
    tool->OnShowBottomItemLua = Script("function(go, i, on) if on then shown[#shown + 1] = i end end");
    // The table must exist before InitPages, which already shows page 0 and so calls the function
    // above.
    lua->DoString("shown = {}", "test");
    tool->InitPages(3);
    EXPECT_EQ(Global("inits"), "012");
    EXPECT_EQ(Global("table.concat(shown, ',')"), "0");

    lua->DoString("shown = {}", "test");
    tool->OnBottomClick(2);
    EXPECT_EQ(Global("table.concat(shown, ',')"), "2") << "shown at once";
    int frames = 0;
    // The cap ends the loop if the glide never settles; the assertion after it then fails.
    while (tool->mNeedMove && frames < 200) {
        Step();
        ++frames;
    }
    ASSERT_FALSE(tool->mNeedMove);
    // Compared exactly: the glide finishes by landing on the target, not merely close to it.
    EXPECT_EQ(bar->value(), 1.0f);
    EXPECT_EQ(tool->curPageNum, 2);
    // Once at the click, then on every frame of the glide but its last.
    EXPECT_EQ(Global("#shown"), std::to_string(frames));

    // There are pages 0 to 2 only, and an index beyond them starts nothing. The right click then
    // leads from page 2 down to page 1, whose target is 0.5.
    tool->OnBottomClick(5);
    EXPECT_FALSE(tool->mNeedMove);
    tool->OnRightClick();
    EXPECT_TRUE(tool->mNeedMove);
    EXPECT_FLOAT_EQ(tool->mTargetValue, 0.5f);
}

TEST_F(PagedScroll, ADragStopsTheGlide) {
    tool->InitPages(3);
    // From the first page it is the left click that starts a glide, so there is one to stop.
    tool->OnLeftClick();
    ASSERT_TRUE(tool->mNeedMove);
    scroll->OnPointerDown();
    EXPECT_FALSE(tool->mNeedMove);
}

class LayoutHelpers : public widgets_testing::ListFixture {};

// Neighbours lie 0.5 plus the step apart, and the step is smaller on the 4:3 screen. For 5 entries
// on 1334 x 750 with the middle at 30, entry 0 sits at 30 + 1.5 - 0.05 = 31.45 and entry 1 at 30 +
// 1 - 0.2 - 0.05 = 30.75.
TEST_F(LayoutHelpers, CurveHelperStacksAroundTheMiddleAndBends) {
    struct Case {
        int width, height, count, a;
        float step;
    };
    for (Case c : {Case{1334, 750, 5, 3, 0.2f}, Case{1334, 750, 8, 4, 0.2f}, Case{1024, 768, 8, 3, 0.15f}, Case{1334, 750, 2, 1, 0.2f}}) {
        // Set before the helper is built, because both the stacking and the sideways shift depend
        // on the screen's shape.
        engine::Screen::SetResolution(c.width, c.height, true);
        // Outside any canvas, so that only the helper places them.
        GameObject* list = MakeRect("List");
        GameObject* middle = MakeRect("Middle");
        middle->transform()->SetPosition({0, 30, 0});
        for (int i = 0; i < c.count; ++i) RT(MakeRect("E" + std::to_string(i), list->transform()))->SetSizeDelta({100, 50});
        // An inactive child must not take a place in the stack; the size check on GoList below
        // would count it.
        MakeRect("Hidden", list->transform())->SetActive(false);
        auto* helper = list->AddComponent<AnimationCurveHelper>();
        // Two keys, x 0 at time 0 and x 10 at time 0.5, so the sideways offset tells which time
        // was read.
        helper->positionCurve.times = {0, 0.5f};
        helper->positionCurve.values = {glm::vec4(0), glm::vec4(10, 0, 0, 0)};
        helper->SetAnimationCurveData(middle);
        ASSERT_EQ(helper->GoList.size(), size_t(c.count));
        for (int i = 0; i < c.count; ++i)
            EXPECT_NEAR(helper->originalGoPos[size_t(i)].y, 30 + float(c.a - i) * 0.5f - c.step * float(i) - 0.05f, 1e-4f)
                << c.count << " entries on " << c.width << "x" << c.height << ", entry " << i;

        // Level with the middle the curve is read at 0.5; 5 or more away at 0.
        engine::Transform* e0 = helper->GoList[0]->transform();
        e0->SetPosition({e0->position().x, 30, 0});
        engine::Transform* e1 = helper->GoList[1]->transform();
        // 10 above the middle, beyond the reach of 5, so this entry gets no offset from the curve,
        // only the fixed shift.
        e1->SetPosition({e1->position().x, 40, 0});
        Step();
        const float shift = c.step == 0.15f ? 1.5f : 1.7f;
        EXPECT_NEAR(e0->position().x, 10 + helper->originalGoPos[0].x - shift, 1e-4f);
        EXPECT_NEAR(e1->position().x, helper->originalGoPos[1].x - shift, 1e-4f);
        engine::DestroyImmediate(list);
        engine::DestroyImmediate(middle);
    }
}

TEST_F(LayoutHelpers, FrontCarouselScalesAndLowersByDistanceAlsoForLaterChildren) {
    engine::ScrollRect* view = MakeView("Front");
    Step();  // the canvas laid out
    GameObject* anchor = MakeRect("Anchor");  // outside the canvas: stays where it is put
    anchor->transform()->SetPosition({0, 5, 3});
    GameObject* a = MakeRect("A", view->content());
    // Five below the anchor but only one to its side. The scale of 0.75 and the drop of 0.1 below
    // the anchor's height come from that one unit; the difference in height does not count.
    a->transform()->SetPosition({1, 0, 3});
    auto* layout = view->gameObject()->AddComponent<BottomScrollViewLayout>();
    layout->scrollRect = engine::Ref<engine::ScrollRect>(view);
    layout->anchorObject = engine::Ref<GameObject>(anchor);
    Step();
    EXPECT_FLOAT_EQ(a->transform()->localScale().x, 0.75f);
    EXPECT_NEAR(a->transform()->position().y, 4.9f, 1e-4f);
    EXPECT_NEAR(a->transform()->position().z, 3.0f, 1e-4f);

    // Added after the first frame: keeps its own z, and stays at full size on the anchor.
    GameObject* b = MakeRect("B", view->content());
    b->transform()->SetPosition({0, 0, 7});
    Step();
    Step();
    EXPECT_FLOAT_EQ(b->transform()->localScale().x, 0.5f);  // 4 units away
    EXPECT_NEAR(b->transform()->position().z, 7.0f, 1e-4f);
    // Moves the entry off its depth on purpose: the layout must put back the 7 it had when first
    // seen.
    b->transform()->SetPosition({0, 0, 0});
    Step();
    EXPECT_NEAR(b->transform()->position().z, 7.0f, 1e-4f);
}

TEST_F(LayoutHelpers, GridCellsFillTheRect) {
    GameObject* go = MakeRect("Grid", canvas->transform());
    RT(go)->SetSizeDelta({300, 200});
    auto* grid = go->AddComponent<engine::GridLayoutGroup>();
    auto* view = go->AddComponent<AutoLayoutGridView>();
    // Three columns in a width of 300 give cells 100 wide, and four rows in a height of 200 give
    // cells 50 high.
    view->col = 3;
    view->row = 4;
    Step();
    EXPECT_EQ(grid->cellSize(), glm::vec2(100, 50));
}

}  // namespace
