// The tabs' drop-down, carousels, paged scroll and hand cards as the scripts drive them:
// callback fields set to script functions, the self table first, enums by name, the
// carousel's write-only CanSlide, and authored curves read and replaced by scripts.
#include <gtest/gtest.h>

#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "tests/bindings/script_host_fixture.h"
#include "tests/widgets/list_fixture.h"
#include "widgets/enhanced_scroll_view.h"
#include "widgets/enhanced_scroll_view_2d.h"
#include "widgets/hand_cards.h"
#include "widgets/layout_helpers.h"
#include "widgets/page_scroll_tool.h"
#include "widgets/tab_navigator.h"

namespace {

using engine::GameObject;

// `note` joins its arguments into one entry, showing a table by its id and an object by its name.
// It counts them with select('#'), so a nil is logged as well and does not cut the list short.
const char* kScripts = R"(
calls = {}
function note(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    if type(v) == 'table' then v = v.id or 'table' elseif type(v) == 'userdata' then v = v.name end
    parts[#parts + 1] = tostring(v)
  end
  calls[#calls + 1] = table.concat(parts, ' ')
end
owner = { id = 'owner' }
)";

// The scripts start after the list world is up and are closed before it is torn down, so no
// callback outlives the widgets it was set on.
class WidgetLayoutBindings : public testing_support::ScriptHostOn<widgets_testing::ListFixture> {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartSampleScripts());
        manager->DoString(kScripts);
    }
    void TearDown() override {
        CloseScripts();
        ListFixture::TearDown();
    }
    // Reading also empties the log, so a second call in the same test sees just the newer entries.
    std::string Calls() {
        std::string s = Eval("table.concat(calls, ', ')");
        manager->DoString("calls = {}");
        return s;
    }
};

TEST_F(WidgetLayoutBindings, DropDownOptionsAndTheChangeCallback) {
    GameObject* go = MakeRect("Pick", canvas->transform());
    auto* dropdown = go->AddComponent<engine::Dropdown>();
    go->AddComponent<DropDownHelper>();
    Step();
    // Setting the same value twice logs one change, and adding the options logs none. Values count
    // from zero, so 2 is option 'c'.
    manager->DoString(R"(
      pick = GameObject.Find('Pick'):GetComponent('DropDownHelper')
      pick.OnOptionsChanged = function(i) note('changed', i) end
      pick:AddOption('a', true, false) pick:AddOption('b', false, false) pick:AddOption('c', false, true)
      pick:SetValue(2) pick:SetValue(2)
      note('value', pick:GetDropDownValue())
    )");
    EXPECT_EQ(dropdown->options().size(), 3u);
    EXPECT_EQ(Calls(), "changed 2, value 2");
}

// SetSelf is called before InitItems, so even the first callbacks carry the owner table in front
// of their own arguments.
TEST_F(WidgetLayoutBindings, CarouselCallbacksTakeTheSelfTableFirst) {
    GameObject* root = MakeRect("Carousel", canvas->transform());
    for (int i = 0; i < 7; ++i) MakeRect("Slot" + std::to_string(i), root->transform());
    root->AddComponent<EnhancedScrollView2D>();
    manager->DoString(R"(
      c = GameObject.Find('Carousel'):GetComponent('EnhancedScrollView2D')
      c:SetSelf(owner)
      c.onInitializeItemLua = function(...) note('init', ...) end
      c.onItemSelectedLua = function(...) note('sel', ...) end
      c.m_dirType = EnhancedScrollView2D.ScrollDirType.Horizontal
      c:InitItems(8)
      c:OnButtonClicked(EnhancedScrollView2D.ViewMoveType.Positive)
      note('moving', c:GetMoveFlag())
    )");
    // Of the seven slots, five are filled at first, with item numbers falling as slot numbers
    // rise: Slot1 shows 4 and Slot5 shows 0. Slot5 is reported as selected with true. The positive
    // move then fills Slot0 with item 5 and reports Slot5 again with false. No frame runs after
    // the click, so the move is still under way and its flag reads true.
    EXPECT_EQ(Calls(), "init owner Slot1 4, init owner Slot2 3, init owner Slot3 2, init owner Slot4 1, init owner Slot5 0, "
                       "sel owner Slot5 0 true, init owner Slot0 5, sel owner Slot5 0 false, moving true");
}

TEST_F(WidgetLayoutBindings, CardCallbacksAndTheCarouselsWriteOnlyFlag) {
    GameObject* card = MakeRect("Card", canvas->transform());
    auto* drag = card->AddComponent<DragHandCard>();
    GameObject* target = MakeRect("Target", canvas->transform());
    auto* drop = target->AddComponent<DropHandCard>();
    GameObject* ring = GameObject::Create("Ring");
    auto* view = ring->AddComponent<EnhancedScrollView>();
    // CanSlide is only written here, and its effect is checked on the native field. Reading
    // GetDropFun twice has to give equal functions, not a new wrapper each time.
    manager->DoString(R"(
      drag = GameObject.Find('Card'):GetComponent('DragHandCard')
      drag.DragParam = 4
      drag.DragEndFun = function(a, b) note('end', a, b) end
      drop = GameObject.Find('Target'):GetComponent('DropHandCard')
      drop.GetDropFun = function(a, b) note('drop', a, b) end
      ring = GameObject.Find('Ring'):GetComponent('EnhancedScrollView')
      ring.CanSlide = true
      ring.CenterFunc = function(go, ended, i) note('centre', ended, i) end
      note('same', drop.GetDropFun == drop.GetDropFun, SlideType.Right)
    )");
    EXPECT_EQ(drag->DragParam, 4);
    // Called from the native side, so the log shows the arguments crossing over into the script
    // functions. These entries come after "same", which the script logged earlier.
    drag->DragEndFun(4, 0);
    drop->GetDropFun(4, 0);
    EXPECT_TRUE(view->canSlide);
    // CenterFunc is checked for being set but is not called, so the log has no "centre" entry.
    EXPECT_TRUE(bool(view->CenterFunc));
    EXPECT_EQ(Calls(), "same true 1, end 4 0, drop 4 0");
    // Assigning nil must empty the native function, since native code tests it before calling; a
    // wrapper around nil would still count as set.
    manager->DoString("drop.GetDropFun = nil");
    EXPECT_FALSE(bool(drop->GetDropFun));
}

// A script curve is a list of Vector2 keys, with the time in x and the value in y. Reading one
// gives back a list of the same shape.
TEST_F(WidgetLayoutBindings, CurvesAndAuthoredSettingsAreTheScriptsToReadAndReplace) {
    auto* helper = MakeRect("Wheel", canvas->transform())->AddComponent<AnimationCurveHelper>();
    auto* ring = MakeRect("Ring", canvas->transform())->AddComponent<EnhancedScrollView>();
    Step();
    manager->DoString(R"(
      local helper = GameObject.Find('Wheel'):GetComponent('AnimationCurveHelper')
      helper.positionCurve = { Vector2.New(0, 0), Vector2.New(1, 2) }
      local ring = GameObject.Find('Ring'):GetComponent('EnhancedScrollView')
      ring.scaleCurve = { Vector2.New(0.5, 0.8), Vector2.New(0, 1) }
      ring.dragType = 2
      ring.slideType = SlideType.Right
      ring.materialCurves = { { matType = 1, propertyName = '_EmissionColor', curve = { Vector2.New(0, 0), Vector2.New(1, 1) } } }
      local keys, scale, m = helper.positionCurve, ring.scaleCurve, ring.materialCurves[1]
      note(#keys, keys[2].x, keys[2].y, scale[1].x, #ring.positionCurve, #ring.rotationCurve, m.matType, m.propertyName, m.curve[2].y)
    )");
    // In order: two position keys, the second being (1, 2); the first scale key now at time 0,
    // although it was written second; two curves that were not set and read as empty lists; then
    // the material entry's type, its name and the value of its last key.
    EXPECT_EQ(Calls(), "2 1 2 0 0 0 1 _EmissionColor 1");
    // Values run straight between keys: a quarter of the way from 0 to 2 is 0.5. The scale curve
    // falls from 1 at time 0 to 0.8 at time 0.5, so halfway, at 0.25, it gives 0.9.
    EXPECT_FLOAT_EQ(helper->positionCurve.Evaluate(0.25f).x, 0.5f);
    EXPECT_FLOAT_EQ(ring->scaleCurve.Evaluate(0.25f).x, 0.9f);  // keys in time order
    EXPECT_EQ(ring->dragType, 2);
    EXPECT_EQ(ring->slideType, SlideType::Right);
    // An assertion rather than an expectation, because the next line indexes the first element.
    ASSERT_EQ(ring->materialCurves.size(), 1u);
    EXPECT_FLOAT_EQ(ring->materialCurves[0].curve.Evaluate(0.5f).x, 0.5f);
}

}  // namespace
