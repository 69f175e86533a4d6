// The recycling lists as the scripts drive them: item callbacks after the native one with the
// self table first, stop and page callbacks, delegates assigned as functions or typed pairs with
// pointer events as tables, and script functions let go when replaced or destroyed.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/selectable.h"
#include "tests/bindings/script_host_fixture.h"
#include "tests/widgets/list_fixture.h"
#include "widgets/re_scroll_rect.h"
#include "widgets/ui_diff_size_warp_content.h"
#include "widgets/ui_ring_wrap_content.h"
#include "widgets/ui_warp_content.h"

namespace {

using engine::GameObject;

// `held` has weak values: a function stored there does not stay alive on that account. Once the
// collector has run, an entry reads nil unless something else, such as a native callback, still
// holds the function.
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
held = setmetatable({}, { __mode = 'v' })
)";

// As the scripts are closed first in TearDown, the lists release their script functions with the
// script state already shut down and must cope with that.
class WidgetListBindings : public testing_support::ScriptHostOn<widgets_testing::ListFixture> {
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
    // A vertical list of 60 x 40 rows, one per line, 4 lines held, named "List" for the scripts.
    UIWarpContent* MakeList() {
        // The list is wired up but not initialised. Each test sets its callbacks first and then
        // calls Init from the script, since Init already reports the first rows.
        engine::ScrollRect* scroll = MakeView("List");
        scroll->horizontal = false;
        auto* list = scroll->gameObject()->AddComponent<UIWarpContent>();
        list->arrangement = UIWarpContent::Arrangement::Vertical;
        list->cellWidth = 60;
        list->cellHeight = 40;
        list->viewCount = 4;
        list->scrollRect = scroll;
        list->content = scroll->content();
        list->goItemPrefab = MakeItem("Row", {60, 40});
        return list;
    }
    // Unlike a log that empties on reading, this one keeps its entries, so it returns everything
    // noted since SetUp.
    std::string Calls() { return Eval("table.concat(calls, ', ')"); }
};

TEST_F(WidgetListBindings, NestedEnumsSitUnderTheirClasses) {
    // Each link indexes a nested table, so a missing enum raises an error and a missing value
    // gives false; either way the result is not "true".
    EXPECT_EQ(Eval("tostring(UIWarpContent.Arrangement.Vertical ~= nil and UIWarpContent.LerpType.Grid ~= nil and "
                   "UIGroupWarpContent.LerpType.Grid ~= nil and UIDiffSizeWarpContent.Alignment.Top ~= nil and "
                   "UIRingWrapContent.ShowType.Loop ~= nil)"),
              "true");
}

TEST_F(WidgetListBindings, ItemCallbacksRunNativeFirstThenTheScriptWithItsTableFirst) {
    UIWarpContent* list = MakeList();
    // The native callback writes to the same Lua log, which makes its order against the script's
    // callback visible.
    list->onInitializeItem = [this](GameObject* go, int32_t i) { manager->DoString("note('native', '" + go->name() + "', " + std::to_string(i) + ")"); };
    manager->DoString(R"(
      list = GameObject.Find('List'):GetComponent('UIWarpContent')
      list.onInitializeItemLua = function(...) note('lua', ...) end
      list:AddInitFunction(owner)
      list:Init(10)
    )");
    // Ten items are announced, but four lines are held, so just rows 0 to 3 are filled. For each
    // row the native call comes directly before the script's.
    EXPECT_EQ(Calls(), "native Row0 0, lua owner Row0 0, native Row1 1, lua owner Row1 1, native Row2 2, lua owner Row2 2, "
                       "native Row3 3, lua owner Row3 3");
    // Scripts read this one as a field, without calling it, while getLocalPositionByIndex is a
    // method.
    EXPECT_EQ(Eval("list.GetCurrentScrollPerLineIndex"), "0");
    // Rows are 40 high and run downwards, so index 3 lies at 3 x 40 = 120 below the start, which
    // is -120.
    EXPECT_EQ(Eval("list:getLocalPositionByIndex(3).y"), "-120");
}

TEST_F(WidgetListBindings, AScriptHearsThePressAndTheBarValueAtRest) {
    UIWarpContent* list = MakeList();
    GameObject* barGo = MakeRect("Bar", list->transform());
    auto* bar = barGo->AddComponent<engine::Scrollbar>();
    list->scrollRect->SetVerticalScrollbar(bar);
    // The press handler logs how many arguments it receives, which must be none. The stop value is
    // rounded to two places, so small scrolling errors do not matter.
    manager->DoString(R"(
      list = GameObject.Find('List'):GetComponent('UIWarpContent')
      list.onBeginDragLua = function(...) note('press', select('#', ...)) end
      list.onStopLua = function(v) note('stop', string.format('%.2f', v)) end
      list:Init(40)
    )");
    Step();
    input().BeginTouch(0, {5, 5});
    Step(3);
    // The list moves while the finger is still down, and that alone must not report a stop.
    list->scrollRect->SetVerticalNormalizedPosition(0.25f);
    Step();
    input().EndTouch(0, {5, 5});
    // Gives the list time to come to rest after the release. The log then holds a single stop with
    // the bar's value, not one for each frame.
    Step(4);
    EXPECT_EQ(Calls(), "press 0, stop 0.25");
}

TEST_F(WidgetListBindings, DelegatesTakeFunctionsOrTypedPairsAndPassEventsAsTables) {
    auto* scroll = MakeView<ReScrollRect>("Scroll");
    scroll->horizontal = false;
    scroll->content()->SetSizeDelta({300, 1000});
    // A delegate field takes a plain function or a pair built by its type's constructor, which
    // puts the given table in front of the arguments. Events may be plain tables with some fields
    // left out: the first one has no pointerId. Beginning a drag raises the down callback and
    // ending it the up callback.
    manager->DoString(R"(
      scroll = GameObject.Find('Scroll'):GetComponent('ReScrollRect')
      scroll.OnPointerDown = function() note('down') end
      scroll.OnPointerUpWithParam = ReScrollRect.OnScrollEndDragWithParam(function(self, e)
        note('up', self, e.position.y, e.pointerId) end, owner)
      kept = function() end
      scroll.OnExit = kept
      scroll:OnBeginDrag({ position = Vector2.New(10, 20) })
      scroll:OnEndDrag({ position = Vector2.New(10, 90), pointerId = 3 })
    )");
    EXPECT_EQ(Calls(), "down, up owner 90 3");
    // Reading the field gives back the function that was assigned, not a wrapper around it.
    EXPECT_EQ(Eval("scroll.OnExit == kept"), "true");
    EXPECT_TRUE(scroll->OnPointerUpWithParam);
    // Nil clears the native delegate, so native code sees it as unset.
    manager->DoString("scroll.OnPointerUpWithParam = nil");
    EXPECT_FALSE(scroll->OnPointerUpWithParam);
}

// A native callback has to keep its function alive for as long as it is set and no longer.
// Replacing the callback frees the first function, while the stop function lives until the list is
// destroyed.
TEST_F(WidgetListBindings, ScriptFunctionsAreLetGoWhenReplacedAndWhenTheListGoes) {
    MakeList();
    manager->DoString(R"(
      list = GameObject.Find('List'):GetComponent('UIWarpContent')
      held.first = function() end
      list.onInitializeItemLua = held.first
      list.onInitializeItemLua = function() end
      held.stop = function() end
      list.onStopLua = held.stop
      collectgarbage('collect')
    )");
    EXPECT_EQ(Eval("held.first"), "nil");
    // Nothing in the scripts holds this function any more, so its survival proves that the list
    // does.
    EXPECT_NE(Eval("held.stop"), "nil");
    engine::Destroy(GameObject::Find("List"));
    Step();
    // Destroying the list merely gives up its hold. The weak entry turns nil when the collector
    // runs, so another collection is needed.
    manager->DoString("collectgarbage('collect')");
    EXPECT_EQ(Eval("held.stop"), "nil");
}

TEST_F(WidgetListBindings, TheVariableSizeListAsksTheScriptForAPageOnceASecond) {
    auto* scroll = MakeView<ReScrollRect>("Notice", {300, 300});
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    auto* bar = MakeRect("Bar", scroll->transform())->AddComponent<engine::Scrollbar>();
    scroll->SetVerticalScrollbar(bar);
    auto* list = scroll->gameObject()->AddComponent<UIDiffSizeWarpContent>();
    list->itemPrefab = MakeItem("Paragraph", {300, 10});
    // Three items of 100, 250 and 80 with gaps of 10 come to 450, more than the 300 of the view,
    // so the list can scroll. When asked for a page, the handler adds a 40 high item at the front.
    manager->DoString(R"(
      notice = GameObject.Find('Notice'):GetComponent('UIDiffSizeWarpContent')
      notice.spacing = Vector2.New(0, 10)
      notice.needMoveTop = false
      notice:SetSelf(owner)
      notice.onLoadHistoryItemLua = function(self)
        note('asked', self)
        notice:AddItem(0, Vector2.New(300, 40), 0)
      end
      notice.onHistoryAddLua = function(self) note('added', #notice.lstData) end
      for i, h in ipairs({100, 250, 80}) do notice:AddItem(i - 1, Vector2.New(300, h)) end
    )");
    Step();
    engine::PointerEventData e(engine::EventSystem::current());
    e.position = {100, 230};
    scroll->OnBeginDrag(e);
    e.position = {100, 200};
    scroll->OnEndDrag(e);
    // A second drag follows within the same frame, and the log must still hold one "asked".
    scroll->OnBeginDrag(e);
    scroll->OnEndDrag(e);
    Step(15);
    EXPECT_EQ(Calls(), "asked owner, added 4");
    // The new item is first in lstData and the older ones have moved back by one. Lua counts the
    // entries from 1 while `index` counts from 0, so the fourth entry carries 3.
    EXPECT_EQ(Eval("notice.lstData[1].itemSize.y"), "40");
    EXPECT_EQ(Eval("notice.lstData[4].index"), "3");
}

TEST_F(WidgetListBindings, TheRingPassesItsTableAlways) {
    GameObject* go = MakeRect("Ring", canvas->transform());
    auto* ring = go->AddComponent<UIRingWrapContent>();
    ring->m_Content = RT(MakeRect("Content", go->transform()));
    ring->m_ItemPrefab = MakeItem("Slot", {40, 40});
    ring->m_OneItemAngle = 30;
    // With one visible slot, InitItem(3) fills just Slot0. UpdateItemData(1) reports item 0 again,
    // this time with the owner, which was set in between.
    manager->DoString(R"(
      ring = GameObject.Find('Ring'):GetComponent('UIRingWrapContent')
      ring.ViewItemNum = 1
      ring.onInitializeItemLua = function(self, go, i) note(self, go, i) end
      ring:InitItem(3)
      ring.onInitializeItemLuaSelf = owner
      ring:UpdateItemData(1)
      ring:UpdateItemData(1, function(self, go, i) note('given', self, i) end)
    )");
    // Before a table is set, the script still gets nil in first place, so its parameters do not
    // shift. A function passed to UpdateItemData is called instead of the stored one and receives
    // the same table.
    EXPECT_EQ(Calls(), "nil Slot0 0, owner Slot0 0, given owner 0");
}

}  // namespace
