// The recycling lists for scripts: the scroll view with drag events and its delegate types, the
// fixed-cell, grouped, variable-size and ring lists, and the grid filler. Pointer events reach
// scripts as tables ({position =, delta =, pressPosition =, pointerId =, button =}) that stay
// valid after the event, and scripts may call the handlers with such a table (or nothing).
#include <lua.hpp>

#include "engine/lua/binding.h"
#include "engine/ui/event_system.h"
#include "widgets/prefab_helper.h"
#include "widgets/re_scroll_rect.h"
#include "widgets/ui_diff_size_warp_content.h"
#include "widgets/ui_group_warp_content.h"
#include "widgets/ui_ring_wrap_content.h"
#include "widgets/ui_warp_content.h"

namespace Bindings {

namespace lua = engine::lua;
using engine::PointerEventData;
using lua::LuaFunction;
using lua::LuaRef;
using lua::LuaTable;

namespace {

// ---- pointer events as tables ----

void PushEvent(lua_State* L, const PointerEventData& e) {
    // Leaves one new table on top of the stack and nothing else, as each setfield pops the value
    // it stores. The table holds copies, so a script that changes it doesn't change e.
    lua_createtable(L, 0, 5);
    lua::Stack<glm::vec2>::Push(L, e.position);
    lua_setfield(L, -2, "position");
    lua::Stack<glm::vec2>::Push(L, e.delta);
    lua_setfield(L, -2, "delta");
    lua::Stack<glm::vec2>::Push(L, e.pressPosition);
    lua_setfield(L, -2, "pressPosition");
    lua_pushinteger(L, e.pointerId);
    lua_setfield(L, -2, "pointerId");
    lua_pushinteger(L, int(e.button));
    lua_setfield(L, -2, "button");
}

// An event of the current event system, filled from the table at idx when there is one, as if
// pressed on the target: its canvas's raycaster (and so its camera) reads the positions.
PointerEventData EventFrom(lua_State* L, int idx, engine::Component& target) {
    PointerEventData e(engine::EventSystem::current());
    // Without a raycaster on the target's object or above it, both raycasts keep their defaults.
    // With one, the press and the current raycast name the same module and object.
    if (auto* raycaster = target.gameObject()->GetComponentInParent<engine::GraphicRaycaster>()) {
        e.pointerPressRaycast.module = engine::Ref<engine::BaseRaycaster>(raycaster);
        e.pointerPressRaycast.gameObject = engine::Ref<engine::GameObject>(target.gameObject());
        e.pointerCurrentRaycast = e.pointerPressRaycast;
    }
    // With nil, another type or no argument at all, the event is returned with nothing read from
    // the script.
    if (!lua_istable(L, idx)) return e;
    // Reads one vector. A missing key leaves the event's own value, so {position = p} changes the
    // position alone.
    auto vec = [&](const char* key, glm::vec2& out) {
        lua_getfield(L, idx, key);
        if (!lua_isnil(L, -1)) out = lua::Stack<glm::vec2>::Get(L, -1);
        lua_pop(L, 1);
    };
    vec("position", e.position);
    vec("delta", e.delta);
    vec("pressPosition", e.pressPosition);
    // This value is still on the stack while button is read, and one pop takes both. idx therefore
    // has to count from the bottom, like the 2 the callers pass; a negative index would name
    // another slot by then.
    lua_getfield(L, idx, "pointerId");
    if (lua_isnumber(L, -1)) e.pointerId = int(lua_tointeger(L, -1));
    lua_getfield(L, idx, "button");
    // Clamped before the cast so the event holds a button value from 0 to 2: 7 becomes 2 and -1
    // becomes 0. A missing or non-numeric button skips this and keeps the default.
    if (lua_isnumber(L, -1)) e.button = PointerEventData::InputButton(std::clamp(int(lua_tointeger(L, -1)), 0, 2));
    lua_pop(L, 2);
    return e;
}

// ---- delegates ----

// A script assigns a function, or the {function, self} pair a delegate type makes.
std::pair<LuaFunction, LuaTable> DelegateValue(lua_State* L, int idx) {
    // Any table is read as a pair, slot 1 the function and slot 2 the self. Every other value is
    // converted as a bare function with an empty self.
    if (lua_istable(L, idx)) {
        lua_rawgeti(L, idx, 1);
        lua_rawgeti(L, idx, 2);
        // Both slots are converted while still on the stack; after the pop, -2 and -1 would name
        // other values.
        std::pair<LuaFunction, LuaTable> out{lua::Stack<LuaFunction>::Get(L, -2), lua::Stack<LuaTable>::Get(L, -1)};
        lua_pop(L, 2);
        return out;
    }
    return {lua::Stack<LuaFunction>::Get(L, idx), LuaTable()};
}

// DelegateType(fn [, self]): the pair a delegate field takes.
int MakeDelegate(lua_State* L) {
    return lua::Guard(L, [L] {
        // The converted values are dropped; the two calls just run the argument conversions before
        // the table is built.
        lua::Stack<LuaFunction>::Get(L, 1);
        lua::Stack<LuaTable>::Get(L, 2);
        lua_createtable(L, 2, 0);
        lua_pushvalue(L, 1);
        lua_rawseti(L, -2, 1);
        lua_pushvalue(L, 2);
        lua_rawseti(L, -2, 2);
        return 1;
    });
}

// Returns the function alone. After a pair was assigned, reading the field gives no self, so a
// script that copies the value to another field has to make a new pair to keep it.
template <class D, D ReScrollRect::*Field>
int GetDelegate(lua_State* L) {
    return lua::Guard(L, [L] {
        lua::Stack<LuaFunction>::Push(L, (lua::Stack<ReScrollRect>::Get(L, 1).*Field).script());
        return 1;
    });
}

// For delegates without arguments. The script function and its self are all the delegate needs, so
// no wrapper is built as in SetWithParam.
template <Widgets::Delegate<> ReScrollRect::*Field>
int SetPlain(lua_State* L) {
    return lua::Guard(L, [L] {
        auto [fn, self] = DelegateValue(L, 2);
        (lua::Stack<ReScrollRect>::Get(L, 1).*Field).Assign(fn, self);
        return 0;
    });
}

// For delegates that pass an event. The script gets a table instead of the C++ reference, so the
// delegate is also given call, which makes a new table at each firing and then runs the function.
template <Widgets::Delegate<PointerEventData&> ReScrollRect::*Field>
int SetWithParam(lua_State* L) {
    return lua::Guard(L, [L] {
        auto [fn, self] = DelegateValue(L, 2);
        // Captures copies of the function and self, because the callback runs after this setter
        // has returned. L is not kept; the state is taken from the function when the event comes.
        auto call = [fn, self](PointerEventData& e) {
            lua_State* S = fn.state();
            // No state means there is no function to run. The test has to come first, as PushEvent
            // needs a state to push to.
            if (!S) return;
            PushEvent(S, e);
            // The reference keeps the table alive once it is popped, and popping before the call
            // leaves the stack as it was found.
            LuaRef event = LuaRef::FromStack(S, -1);
            lua_pop(S, 1);
            Widgets::CallScript(fn, self, event);
        };
        (lua::Stack<ReScrollRect>::Get(L, 1).*Field).AssignWith(fn, self, call);
        return 0;
    });
}

// Turns a member function of the scroll view into a Lua function, one instance per handler. The
// event is a local built from the script's table, so changes the handler makes to it don't get
// back to that table.
template <void (ReScrollRect::*Handler)(PointerEventData&)>
int CallHandler(lua_State* L) {
    return lua::Guard(L, [L] {
        ReScrollRect& s = lua::Stack<ReScrollRect>::Get(L, 1);
        // Argument 1 is the scroll view and argument 2 the optional table. Passing s ties the
        // event to the canvas this view is on.
        PointerEventData e = EventFrom(L, 2, s);
        (s.*Handler)(e);
        return 0;
    });
}

// Both kinds of delegate share the getter, while the caller names the setter and has to give it
// the same Field. Two different fields of one type would compile, and scripts would then write one
// and read the other.
template <class D, D ReScrollRect::*Field, int (*Setter)(lua_State*)>
void DelegateField(lua_State* L, const char* name) {
    lua::SetMember(L, &lua::InfoOf<ReScrollRect>(), lua::Member::Getter, name, &GetDelegate<D, Field>);
    lua::SetMember(L, &lua::InfoOf<ReScrollRect>(), lua::Member::Setter, name, Setter);
}

void RegisterReScrollRect(lua_State* L) {
    using Plain = Widgets::Delegate<>;
    using WithParam = Widgets::Delegate<PointerEventData&>;
    lua::Class<ReScrollRect, engine::ScrollRect>(L, "ReScrollRect")
        .Raw("OnBeginDrag", &CallHandler<&ReScrollRect::OnBeginDrag>)
        .Raw("OnDrag", &CallHandler<&ReScrollRect::OnDrag>)
        .Raw("OnEndDrag", &CallHandler<&ReScrollRect::OnEndDrag>)
        .Raw("OnPointerExit", &CallHandler<&ReScrollRect::OnPointerExit>);
    // The plain and WithParam versions are separate fields under separate names, so setting one
    // leaves the other in place.
    DelegateField<Plain, &ReScrollRect::OnPointerDown, &SetPlain<&ReScrollRect::OnPointerDown>>(L, "OnPointerDown");
    DelegateField<WithParam, &ReScrollRect::OnPointerDownWithParam, &SetWithParam<&ReScrollRect::OnPointerDownWithParam>>(
        L, "OnPointerDownWithParam");
    DelegateField<Plain, &ReScrollRect::OnPointerUp, &SetPlain<&ReScrollRect::OnPointerUp>>(L, "OnPointerUp");
    DelegateField<WithParam, &ReScrollRect::OnPointerUpWithParam, &SetWithParam<&ReScrollRect::OnPointerUpWithParam>>(
        L, "OnPointerUpWithParam");
    DelegateField<Plain, &ReScrollRect::OnPointerDrag, &SetPlain<&ReScrollRect::OnPointerDrag>>(L, "OnPointerDrag");
    DelegateField<WithParam, &ReScrollRect::OnPointerDragWithParam, &SetWithParam<&ReScrollRect::OnPointerDragWithParam>>(
        L, "OnPointerDragWithParam");
    DelegateField<Plain, &ReScrollRect::OnExit, &SetPlain<&ReScrollRect::OnExit>>(L, "OnExit");
    DelegateField<WithParam, &ReScrollRect::OnExitWithParam, &SetWithParam<&ReScrollRect::OnExitWithParam>>(L, "OnExitWithParam");
    // All eight delegate types share one constructor and the pair carries no type, so a pair made
    // by OnScrollDrag can be assigned to an exit or pointer field just as well.
    for (const char* type : {"OnScrollBeginDrag", "OnScrollBeginDragWithParam", "OnScrollDrag", "OnScrollDragWithParam",
                             "OnScrollEndDrag", "OnScrollEndDragWithParam", "OnScrollExit", "OnScrollExitWithParam"}) {
        lua_pushcfunction(L, &MakeDelegate);
        lua::SetClassValue(L, &lua::InfoOf<ReScrollRect>(), type);
    }
}

// ---- lists ----

// The shared members of the fixed-cell and grouped lists (those of their common base).
template <class List>
void MotionMembers(lua::Class<List, engine::Behaviour>& c) {
    // The lambdas are written on List, while a pointer such as &List::content would have the type
    // of the base that declares it. The content setter wraps the incoming pointer in a Ref before
    // storing it.
    c.Property("onBeginDragLua", [](List& l) { return l.onBeginDragLua; }, [](List& l, LuaFunction fn) { l.onBeginDragLua = fn; })
        .Property("onStopLua", [](List& l) { return l.onStopLua; }, [](List& l, LuaFunction fn) { l.onStopLua = fn; })
        .Property("content", [](List& l) { return l.content; },
                  [](List& l, engine::RectTransform* rt) { l.content = engine::Ref<engine::RectTransform>(rt); })
        .Method("AddInitFunction", [](List& l, LuaTable self) { l.AddInitFunction(self); });
}

void RegisterWarpContent(lua_State* L) {
    using W = UIWarpContent;
    auto c = lua::Class<W, engine::Behaviour>(L, "UIWarpContent");
    // c has to be a named handle, as MotionMembers takes it by non-const reference; the base's
    // members and those below go into the same class.
    MotionMembers(c);
    // GetCurrentScrollPerLineIndex is registered as a property, so scripts read it like a field,
    // without parentheses, although it is a function in C++.
    c.Field<&W::onInitializeItemLua>("onInitializeItemLua")
        .Field<&W::maxPerLine>("maxPerLine")
        .Field<&W::cellWidth>("cellWidth")
        .Field<&W::cellHeight>("cellHeight")
        .Field<&W::cellWidthSpace>("cellWidthSpace")
        .Field<&W::cellHeightSpace>("cellHeightSpace")
        .Field<&W::viewCount>("viewCount")
        .Field<&W::FixMaxCount>("FixMaxCount")
        .Property<&W::GetCurrentScrollPerLineIndex>("GetCurrentScrollPerLineIndex")
        .Method<&W::Init>("Init")
        .Method<&W::UpdateItem>("UpdateItem")
        .Method<&W::Refresh>("Refresh")
        .Method<&W::setUpdateRectItem>("setUpdateRectItem")
        .Method<&W::AddItem>("AddItem")
        .Method<&W::DelItem>("DelItem")
        .Method<&W::ClearItems>("ClearItems")
        .Method<&W::getLocalPositionByIndex>("getLocalPositionByIndex")
        .Method<&W::ResetPos>("ResetPos")
        .Method<&W::AimAtFirstPos>("AimAtFirstPos")
        .Method<&W::AimAtEndPos>("AimAtEndPos")
        .Method<&W::AimAtCenterPos>("AimAtCenterPos")
        .Method<&W::AimAtLastPos>("AimAtLastPos")
        .Method<&W::SetItemInView>("SetItemInView");
    // Nested types go under the class table once it exists.
    lua::Enum<W::Arrangement>(L, "UIWarpContent.Arrangement",
                              {{"Horizontal", W::Arrangement::Horizontal}, {"Vertical", W::Arrangement::Vertical}, {"Ignore", W::Arrangement::Ignore}});
    // This enum comes from Widgets and is also registered under UIGroupWarpContent, so Grid from
    // either table stands for the same C++ value.
    lua::Enum<Widgets::LerpType>(L, "UIWarpContent.LerpType",
                                 {{"Horizontal", Widgets::LerpType::Horizontal}, {"Vertical", Widgets::LerpType::Vertical}, {"Grid", Widgets::LerpType::Grid}});
}

void RegisterGroupWarpContent(lua_State* L) {
    using G = UIGroupWarpContent;
    auto c = lua::Class<G, engine::Behaviour>(L, "UIGroupWarpContent");
    MotionMembers(c);
    c.Field<&G::onInitializeItemLua>("onInitializeItemLua")
        .Field<&G::cellHeight>("cellHeight")
        .Field<&G::headerHeight>("headerHeight")
        .Method<&G::Init>("Init")
        .Method<&G::GetItemIndexInGroup>("GetItemIndexInGroup")
        .Method<&G::GetItemGroupId>("GetItemGroupId")
        .Method<&G::SetGroupOpen>("SetGroupOpen")
        .Method<&G::GetGroupCount>("GetGroupCount")
        .Method<&G::AddHeader>("AddHeader")
        .Method<&G::AddItem>("AddItem")
        .Method<&G::DelItem>("DelItem")
        .Method<&G::ResetPos>("ResetPos")
        .Method<&G::ClickHeader>("ClickHeader")
        .Method<&G::RefreshHeader>("RefreshHeader")
        .Method<&G::RefreshGroup>("RefreshGroup")
        .Method<&G::RefreshAll>("RefreshAll");
    // Nested types go under the class table once it exists.
    lua::Enum<Widgets::LerpType>(L, "UIGroupWarpContent.LerpType",
                                 {{"Horizontal", Widgets::LerpType::Horizontal}, {"Vertical", Widgets::LerpType::Vertical}, {"Grid", Widgets::LerpType::Grid}});
}

// Items as the scripts read them: {index =, itemSize = Vector2}, in order.
int PushItems(lua_State* L, const std::vector<ListItemData>& items) {
    // Leaves the list on top and returns 1, the number of Lua results, so GetItems can return the
    // call directly. items[0] goes to [1], while each entry's own index is passed on unchanged.
    lua_createtable(L, int(items.size()), 0);
    for (size_t i = 0; i < items.size(); ++i) {
        lua_createtable(L, 0, 2);
        lua_pushinteger(L, items[i].index);
        lua_setfield(L, -2, "index");
        lua::Stack<glm::vec2>::Push(L, items[i].itemSize);
        lua_setfield(L, -2, "itemSize");
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

// One getter for both item lists. Scripts get a copy: adding to the returned table adds nothing to
// the widget, which takes new items through AddItem.
template <std::vector<ListItemData> UIDiffSizeWarpContent::*Field>
int GetItems(lua_State* L) {
    return lua::Guard(L, [L] { return PushItems(L, lua::Stack<UIDiffSizeWarpContent>::Get(L, 1).*Field); });
}

// CallHandler is tied to ReScrollRect, so this list has its own version of the same steps: build
// the event from argument 2, then call the handler.
int DiffSizeClick(lua_State* L) {
    return lua::Guard(L, [L] {
        UIDiffSizeWarpContent& list = lua::Stack<UIDiffSizeWarpContent>::Get(L, 1);
        PointerEventData e = EventFrom(L, 2, list);
        list.OnPointerClick(e);
        return 0;
    });
}

void RegisterDiffSizeWarpContent(lua_State* L) {
    using D = UIDiffSizeWarpContent;
    // AddItem has two forms; without a type, the C++ call is made without one as well.
    // OnPointerClick takes an event table, while OnClick takes an item index directly.
    lua::Class<D, engine::Behaviour>(L, "UIDiffSizeWarpContent")
        .Field<&D::layout>("layout")
        .Field<&D::spacing>("spacing")
        .Field<&D::needMoveTop>("needMoveTop")
        .Field<&D::itemPrefab>("itemPrefab")
        .Field<&D::alignment>("alignment")
        .Field<&D::onInitializeItemLua>("onInitializeItemLua")
        .Field<&D::onLoadHistoryItemLua>("onLoadHistoryItemLua")
        .Field<&D::onHistoryAddLua>("onHistoryAddLua")
        .Field<&D::onLoadNewItemLua>("onLoadNewItemLua")
        .Field<&D::onNewItemAddLua>("onNewItemAddLua")
        .Property("_ScrollRect", [](D& d) { return d._ScrollRect(); })
        .Property("_Content", [](D& d) { return d._Content(); })
        .Method("SetSelf", [](D& d, LuaTable self) { d.SetSelf(self); })
        .Overload(
            "AddItem", [](D& d, int32_t index, glm::vec2 size) { d.AddItem(index, size); },
            [](D& d, int32_t index, glm::vec2 size, int32_t type) { d.AddItem(index, size, type); })
        .Method<&D::Refresh>("Refresh")
        .Method<&D::ClearItems>("ClearItems")
        .Raw("OnPointerClick", &DiffSizeClick)
        .Method("OnClick", [](D& d, int32_t index) { d.OnClick(index); })
        .Method("OnProgress", [](D& d, float progress) { d.OnProgress(progress); });
    lua::SetMember(L, &lua::InfoOf<D>(), lua::Member::Getter, "lstData", &GetItems<&D::lstData>);
    lua::SetMember(L, &lua::InfoOf<D>(), lua::Member::Getter, "lstTopData", &GetItems<&D::lstTopData>);
    // Nested types go under the class table once it exists.
    lua::Enum<D::Layout>(L, "UIDiffSizeWarpContent.Layout", {{"Vertical", D::Layout::Vertical}, {"Horizontal", D::Layout::Horizontal}});
    lua::Enum<D::Alignment>(L, "UIDiffSizeWarpContent.Alignment",
                            {{"Left", D::Alignment::Left}, {"Mid", D::Alignment::Mid}, {"Right", D::Alignment::Right},
                             {"Top", D::Alignment::Top}, {"Bottom", D::Alignment::Bottom}});
}

void RegisterRingWrapContent(lua_State* L) {
    using R = UIRingWrapContent;
    // Scripts see the m_ fields without their prefix. The strings are what scripts use, letter for
    // letter, so a C++ member can be renamed while its string has to stay. UpdateItemData passes a
    // function on when the script gives one and otherwise calls with the number alone.
    lua::Class<R, engine::Behaviour>(L, "UIRingWrapContent")
        .Field<&R::onInitializeItemLua>("onInitializeItemLua")
        .Field<&R::onInitializeItemLuaSelf>("onInitializeItemLuaSelf")
        .Field<&R::m_Radius>("Radius")
        .Field<&R::m_ItemRadius>("ItemRadius")
        .Field<&R::m_StartAngle>("StartAngle")
        .Field<&R::m_StartOffsetAngle>("StartOffsetAngle")
        .Field<&R::m_EndOffsetAngle>("EndOffsetAngle")
        .Field<&R::m_OneItemAngle>("OneItemAngle")
        .Field<&R::m_ItemOffsetAngle>("ItemOffsetAngle")
        .Field<&R::m_ViewItemNum>("ViewItemNum")
        .Property("viewRect", [](R& r) { return r.viewRect(); })
        .Method<&R::InitItem>("InitItem")
        .Method<&R::ReCreateAll>("ReCreateAll")
        .Method<&R::AddItem>("AddItem")
        .Method<&R::DelItem>("DelItem")
        .Method<&R::RemoveItem>("RemoveItem")
        .Method<&R::ClearItems>("ClearItems")
        .Overload(
            "UpdateItemData", [](R& r, int32_t number) { r.UpdateItemData(number); },
            [](R& r, int32_t number, LuaFunction fn) { r.UpdateItemData(number, fn); })
        .Method<&R::UpdateItemPostion>("UpdateItemPostion")
        .Method<&R::SetDirection>("SetDirection")
        .Method<&R::SetShowType>("SetShowType");
    // Nested types go under the class table once it exists.
    lua::Enum<R::Direction>(L, "UIRingWrapContent.Direction", {{"clockwise", R::Direction::clockwise}, {"contraclockwise", R::Direction::contraclockwise}});
    lua::Enum<R::ShowType>(L, "UIRingWrapContent.ShowType", {{"Normal", R::ShowType::Normal}, {"Loop", R::ShowType::Loop}});
}

void RegisterPrefabHelper(lua_State* L) {
    using P = PrefabHelper;
    // Grid is given a getter and no setter, and each read calls the C++ function.
    lua::Class<P, engine::Behaviour>(L, "PrefabHelper")
        .Field<&P::onInitializeItemLua>("onInitializeItemLua")
        .Field<&P::hasGrid>("hasGrid")
        .Property("Grid", [](P& p) { return p.Grid(); })
        .Method("SetSelf", [](P& p, LuaTable self) { p.SetSelf(self); })
        .Method<&P::CheckAndCreateObjs>("CheckAndCreateObjs")
        .Method<&P::UpdateItem>("UpdateItem")
        .Method<&P::ResetObjPos>("ResetObjPos");
}

}  // namespace

// Each function finishes its own class, nested enums included, before the next one starts, so a
// further list takes one function and one call here.
void RegisterWidgetLists(lua_State* L) {
    RegisterReScrollRect(L);
    RegisterWarpContent(L);
    RegisterGroupWarpContent(L);
    RegisterDiffSizeWarpContent(L);
    RegisterRingWrapContent(L);
    RegisterPrefabHelper(L);
}

}  // namespace Bindings
