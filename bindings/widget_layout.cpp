// Tabs' drop-down helper, the invisible block, the carousels, the snap layout, the paged scroll,
// the curve helper, the hand cards and the effect player for scripts. Callback fields take a
// Lua function (nil clears them) and read back as the function set.
#include <lua.hpp>

#include "engine/lua/binding.h"
#include "widgets/effect_player.h"
#include "widgets/enhanced_scroll_view.h"
#include "widgets/enhanced_scroll_view_2d.h"
#include "widgets/hand_cards.h"
#include "widgets/layout_helpers.h"
#include "widgets/page_scroll_tool.h"
#include "widgets/scalar_curve.h"
#include "widgets/scroll_view_layout.h"
#include "widgets/tab_navigator.h"

namespace Bindings {

namespace lua = engine::lua;
using lua::LuaFunction;
using lua::LuaTable;

namespace {

// Declared without a body, so a member the specialization below can't match fails to compile. The
// specialization splits F into its owner T and delegate type D, which leaves the caller to name
// just the member, as in DelegateAccess<&V::CenterFunc>.
template <auto F>
struct DelegateAccess;
template <class T, class D, D T::*F>
struct DelegateAccess<F> {
    static LuaFunction Get(T& t) { return (t.*F).script(); }
    static void Set(T& t, LuaFunction fn) { (t.*F).Assign(std::move(fn)); }
};

// Adds one delegate as a readable and writable property. F is written out by the caller and C is
// deduced from the class handle, which has to be a named variable because it is taken by non-const
// reference. CurveField below follows the same rule.
template <auto F, class C>
void DelegateField(C& c, const char* name) {
    c.template Property<&DelegateAccess<F>::Get, &DelegateAccess<F>::Set>(name);
}

// A curve of one value read and written as a list of Vector2(time, value).
template <auto F>
struct CurveAccess;
template <class T, engine::AnimationCurve T::*F>
struct CurveAccess<F> {
    // Builds a new list on each read. Changing a key in that list leaves the curve as it was; a
    // script has to assign the list back for the change to take effect.
    static std::vector<glm::vec2> Get(T& t) { return Widgets::CurveKeys(t.*F); }
    // Replaces the whole curve: keys missing from the list are gone, not merged with the old ones.
    static void Set(T& t, std::vector<glm::vec2> keys) { t.*F = Widgets::CurveFromKeys(keys); }
};

template <auto F, class C>
void CurveField(C& c, const char* name) {
    c.template Property<&CurveAccess<F>::Get, &CurveAccess<F>::Set>(name);
}

// materialCurves: a list of {matType = int, propertyName = text, curve = a curve as above}.
int GetMaterialCurves(lua_State* L) {
    return lua::Guard(L, [L] {
        const auto& curves = lua::Stack<EnhancedScrollView>::Get(L, 1).materialCurves;
        lua_createtable(L, int(curves.size()), 0);
        for (size_t i = 0; i < curves.size(); ++i) {
            // With the entry pushed, the list sits at -2. Each value pushed next moves the entry
            // to -2, the index the setfield calls use; each call pops its value and leaves the
            // entry on top again.
            lua_createtable(L, 0, 3);
            lua_pushinteger(L, curves[i].matType);
            lua_setfield(L, -2, "matType");
            lua::Stack<std::string>::Push(L, curves[i].propertyName);
            lua_setfield(L, -2, "propertyName");
            lua::Stack<std::vector<glm::vec2>>::Push(L, Widgets::CurveKeys(curves[i].curve));
            lua_setfield(L, -2, "curve");
            // Stores the entry in the list and pops it. Lua lists start at 1, so curves[0] lands
            // at [1] and curves[2] at [3].
            lua_rawseti(L, -2, int(i + 1));
        }
        return 1;
    });
}

// Reads the list into a local vector and moves it into the view only at the end, so a wrong type
// in the third entry leaves the view with the curves it had. An empty table clears the curves,
// while nil is an error.
int SetMaterialCurves(lua_State* L) {
    return lua::Guard(L, [L] {
        EnhancedScrollView& v = lua::Stack<EnhancedScrollView>::Get(L, 1);
        luaL_checktype(L, 2, LUA_TTABLE);
        std::vector<EnhancedScrollView::MaterialCurve> curves;
        // The length is read once and the entries with raw access, so metamethods play no part. A
        // nil within that length fails the table check below instead of ending the list.
        for (int i = 1, n = int(lua_objlen(L, 2)); i <= n; ++i) {
            lua_rawgeti(L, 2, i);
            luaL_checktype(L, -1, LUA_TTABLE);
            EnhancedScrollView::MaterialCurve& m = curves.emplace_back();
            lua_getfield(L, -1, "matType");
            // A missing matType counts as 0, while a value that can't be read as a number raises a
            // Lua error.
            m.matType = int(luaL_optinteger(L, -1, 0));
            lua_getfield(L, -2, "propertyName");
            // lua_isstring also accepts numbers. Anything else, a missing field included, leaves
            // the name at its default.
            if (lua_isstring(L, -1)) m.propertyName = lua::Stack<std::string>::Get(L, -1);
            // The fields stay on the stack as they are read, so the entry moves from -1 to -2 and
            // then to -3. Reading one more field means going one deeper and raising the pop count
            // below.
            lua_getfield(L, -3, "curve");
            // An entry without a curve table is still kept, with a default curve.
            if (lua_istable(L, -1)) m.curve = Widgets::CurveFromKeys(lua::Stack<std::vector<glm::vec2>>::Get(L, -1));
            // Drops the three fields and the entry, 3 + 1 = 4, so the stack is level before the
            // next entry.
            lua_pop(L, 4);
        }
        v.materialCurves = std::move(curves);
        return 0;
    });
}

// Setter for assignments to CanSlide, with the view at 1 and the new value at 2. Lua truth
// applies: nil and false pass false, and every other value passes true, the number 0 included.
int SetCanSlide(lua_State* L) {
    return lua::Guard(L, [L] {
        lua::Stack<EnhancedScrollView>::Get(L, 1).SetCanSlide(lua_toboolean(L, 2) != 0);
        return 0;
    });
}

// InitScroll(names, defaultIndex): names is a list of strings.
int InitScroll(lua_State* L) {
    return lua::Guard(L, [L] {
        EnhancedScrollView& v = lua::Stack<EnhancedScrollView>::Get(L, 1);
        // Stays empty when the second argument is not a table; the view's InitScroll is then still
        // called, with no names.
        std::vector<std::string> names;
        if (lua_istable(L, 2))
            for (int i = 1;; ++i) {
                lua_rawgeti(L, 2, i);
                // The first nil ends the list, so {"a", nil, "c"} gives just one name. The nil is
                // popped before leaving to keep the stack level.
                if (lua_isnil(L, -1)) {
                    lua_pop(L, 1);
                    break;
                }
                names.push_back(lua::Stack<std::string>::Get(L, -1));
                lua_pop(L, 1);
            }
        // An omitted defaultIndex becomes 0. The index is passed on as given, with no shift from
        // Lua's 1-based counting.
        v.InitScroll(names, int(luaL_optinteger(L, 3, 0)));
        return 0;
    });
}

void RegisterControls(lua_State* L) {
    lua::Class<DropDownHelper, engine::Behaviour>(L, "DropDownHelper")
        .Field<&DropDownHelper::OnOptionsChanged>("OnOptionsChanged")
        .Method("AddOption", [](DropDownHelper& d, std::string title, bool first, bool last) { d.AddOption(title, first, last); })
        .Method("GetDropDownValue", [](DropDownHelper& d) { return d.GetDropDownValue(); })
        .Method("SetValue", [](DropDownHelper& d, int index) { d.SetValue(index); });
    lua::Class<NoDrawBlock, engine::MaskableGraphic>(L, "NoDrawBlock");
}

void RegisterCarousels(lua_State* L) {
    lua::Enum<SlideType>(L, "SlideType", {{"Left", SlideType::Left}, {"Right", SlideType::Right}, {"Up", SlideType::Up}, {"Down", SlideType::Down}});
    using V = EnhancedScrollView;
    // The handle is kept in a variable because the delegate and curve helpers add to the same
    // class after the chain ends.
    auto v = lua::Class<V, engine::Behaviour>(L, "EnhancedScrollView");
    v.Raw("InitScroll", &InitScroll)
        .Method("StartSliding", [](V& s, SlideType type) { s.StartSliding(type); })
        .Method("ShowColliders", [](V& s) { s.ShowColliders(); })
        .Method("HideColliders", [](V& s) { s.HideColliders(); })
        .Method("GetCenterObj", [](V& s) { return s.GetCenterObj(); })
        .Method("SetPageGrayState", [](V& s, std::string name, bool gray) { s.SetPageGrayState(name, gray); })
        .Field<&V::dragOffset>("dragOffset")
        .Field<&V::playTime>("playTime")
        .Field<&V::centerIndex>("centerIndex")
        .Field<&V::dragType>("dragType")
        .Field<&V::slideType>("slideType");
    // Delegates go through DelegateField instead of Field, since reading and writing them means
    // script() and Assign rather than a plain copy.
    DelegateField<&V::CenterFunc>(v, "CenterFunc");
    DelegateField<&V::ClickFunc>(v, "ClickFunc");
    CurveField<&V::positionCurve>(v, "positionCurve");
    CurveField<&V::rotationCurve>(v, "rotationCurve");
    CurveField<&V::scaleCurve>(v, "scaleCurve");
    // These hand-written functions read the Lua stack themselves and are entered directly as
    // getters and setters. CanSlide gets just a setter here; materialCurves gets both, under one
    // name.
    lua::SetMember(L, &lua::InfoOf<V>(), lua::Member::Setter, "CanSlide", &SetCanSlide);
    lua::SetMember(L, &lua::InfoOf<V>(), lua::Member::Getter, "materialCurves", &GetMaterialCurves);
    lua::SetMember(L, &lua::InfoOf<V>(), lua::Member::Setter, "materialCurves", &SetMaterialCurves);

    using C = EnhancedScrollView2D;
    lua::Class<C, engine::Behaviour>(L, "EnhancedScrollView2D")
        .Method("SetSelf", [](C& c, LuaTable self) { c.SetSelf(self); })
        .Method("InitItems", [](C& c, int count) { c.InitItems(count); })
        .Method("OnButtonClicked", [](C& c, int type) { c.OnButtonClicked(type); })
        .Method("OnItemClicked", [](C& c, std::string name) { c.OnItemClicked(name); })
        .Method("GetMoveFlag", [](C& c) { return c.GetMoveFlag(); })
        .Field<&C::selectIndex>("selectIndex")
        .Field<&C::onInitializeItemLua>("onInitializeItemLua")
        .Field<&C::onItemSelectedLua>("onItemSelectedLua")
        .Field<&C::shouldFilter>("shouldFilter")
        .Field<&C::m_dirType>("m_dirType");
    // Nested types go under the class table once it exists.
    lua::Enum<C::ViewMoveType>(L, "EnhancedScrollView2D.ViewMoveType", {{"Positive", C::ViewMoveType::Positive}, {"Negative", C::ViewMoveType::Negative}});
    lua::Enum<C::ScrollDirType>(L, "EnhancedScrollView2D.ScrollDirType",
                                {{"Horizontal", C::ScrollDirType::Horizontal}, {"Vertical", C::ScrollDirType::Vertical}});
}

void RegisterLayouts(lua_State* L) {
    using S = ScrollViewLayout;
    // The object properties are engine::Ref members: the getter unwraps with get() and the setter
    // builds a new Ref from the pointer. Reposition yields a coroutine, so the wrapper passes it
    // to StartCoroutine on the same component, and the script gets nothing back to wait on.
    lua::Class<S, engine::Behaviour>(L, "ScrollViewLayout")
        .Method("SetRefreshFunc", [](S& s, LuaFunction fn) { s.SetRefreshFunc(fn); })
        .Method("LerpToIndex", [](S& s, int index) { s.LerpToIndex(index); })
        .Method("getClosestIndex", [](S& s) { return s.getClosestIndex(); })
        .Method("Create", [](S& s, LuaFunction fn) { s.Create(fn); })
        .Method("CreateWithGameobject", [](S& s, engine::GameObject* prefab, LuaFunction fn) { s.CreateWithGameobject(prefab, fn); })
        .Method("Reposition", [](S& s) { s.StartCoroutine(s.Reposition()); })
        .Property("itemPrefab", [](S& s) { return s.itemPrefab.get(); }, [](S& s, engine::GameObject* go) { s.itemPrefab = engine::Ref<engine::GameObject>(go); })
        .Property("LayoutParent", [](S& s) { return s.LayoutParent.get(); },
                  [](S& s, engine::Transform* t) { s.LayoutParent = engine::Ref<engine::Transform>(t); })
        .Property("scroll", [](S& s) { return s.scroll.get(); }, [](S& s, engine::ScrollRect* r) { s.scroll = engine::Ref<engine::ScrollRect>(r); })
        .Property("anchorObject", [](S& s) { return s.anchorObject.get(); },
                  [](S& s, engine::GameObject* go) { s.anchorObject = engine::Ref<engine::GameObject>(go); })
        .Field<&S::CanLerp>("CanLerp")
        .Field<&S::lerpType>("lerpType")
        .Field<&S::anchorIndex>("anchorIndex")
        .Field<&S::currentSelectIndex>("currentSelectIndex")
        .Field<&S::startDragFunc>("startDragFunc")
        .Field<&S::onDraggingFunc>("onDraggingFunc");
    lua::Enum<S::LerpType>(L, "ScrollViewLayout.LerpType",
                           {{"Horizontal", S::LerpType::Horizontal}, {"Vertical", S::LerpType::Vertical}, {"Grid", S::LerpType::Grid}});

    using P = PageScrollTool;
    // Page numbers go through unchanged, so scripts have to count pages the way PageScrollTool
    // does.
    lua::Class<P, engine::Behaviour>(L, "PageScrollTool")
        .Method("SetSelf", [](P& p, LuaTable self) { p.SetSelf(self); })
        .Method("InitPages", [](P& p, int n) { p.InitPages(n); })
        .Method("OnLeftClick", [](P& p) { p.OnLeftClick(); })
        .Method("OnRightClick", [](P& p) { p.OnRightClick(); })
        .Method("OnBottomClick", [](P& p, int page) { p.OnBottomClick(page); })
        .Method("SetSelectPage", [](P& p, int page) { p.SetSelectPage(page); })
        .Field<&P::onInitBottomItemLua>("onInitBottomItemLua")
        .Field<&P::OnShowBottomItemLua>("OnShowBottomItemLua");

    using A = AnimationCurveHelper;
    auto a = lua::Class<A, engine::Behaviour>(L, "AnimationCurveHelper");
    a.Method("SetAnimationCurveData", [](A& h, engine::GameObject* middle) { h.SetAnimationCurveData(middle); })
        .Method("OpenDebugMode", [](A& h, bool on) { h.OpenDebugMode(on); });
    CurveField<&A::positionCurve>(a, "positionCurve");
}

void RegisterCards(lua_State* L) {
    using K = ClickHandCard;
    auto k = lua::Class<K, engine::Behaviour>(L, "ClickHandCard");
    k.Field<&K::OnPointerClickParam1>("OnPointerClickParam1")
        .Field<&K::OnPointerClickParam2>("OnPointerClickParam2")
        .Field<&K::OnPointerEnterParam1>("OnPointerEnterParam1")
        .Field<&K::OnPointerEnterParam2>("OnPointerEnterParam2")
        .Field<&K::OnPointerExitParam1>("OnPointerExitParam1")
        .Field<&K::OnPointerExitParam2>("OnPointerExitParam2")
        .Property("receivingObject", [](K& c) { return c.receivingObject.get(); },
                  [](K& c, engine::GameObject* go) { c.receivingObject = engine::Ref<engine::GameObject>(go); });
    DelegateField<&K::OnPointerClickFun>(k, "OnPointerClickFun");
    DelegateField<&K::OnPointerEnterFun>(k, "OnPointerEnterFun");
    DelegateField<&K::OnPointerExitFun>(k, "OnPointerExitFun");

    using D = DragHandCard;
    auto d = lua::Class<D, engine::Behaviour>(L, "DragHandCard");
    // m_DraggingIcon and GrandRect are given a getter and no setter, so they are there for
    // reading. GrandRect calls the C++ function on each read.
    d.Method("SetParent", [](D& c, engine::Transform* parent) { c.SetParent(parent); })
        .Property("m_DraggingIcon", [](D& c) { return c.m_DraggingIcon.get(); })
        .Property("GrandRect", [](D& c) { return c.GrandRect(); })
        .Field<&D::hasScroll>("hasScroll")
        .Field<&D::isDragX>("isDragX")
        .Field<&D::isDragY>("isDragY")
        .Field<&D::minDragOffset>("minDragOffset")
        .Field<&D::maxConstraintOffset>("maxConstraintOffset")
        .Field<&D::isSelf>("isSelf")
        .Field<&D::timeDelay>("timeDelay")
        .Field<&D::DragParam>("DragParam")
        .Field<&D::DropParam>("DropParam");
    DelegateField<&D::DragBeginFun>(d, "DragBeginFun");
    DelegateField<&D::DragEndFun>(d, "DragEndFun");
    DelegateField<&D::OnDragStay>(d, "OnDragStay");

    using R = DropHandCard;
    auto r = lua::Class<R, engine::Behaviour>(L, "DropHandCard");
    r.Field<&R::DropParam>("DropParam")
        .Field<&R::OnPointerEnterParam1>("OnPointerEnterParam1")
        .Field<&R::OnPointerEnterParam2>("OnPointerEnterParam2")
        .Field<&R::OnPointerExitParam1>("OnPointerExitParam1")
        .Field<&R::OnPointerExitParam2>("OnPointerExitParam2")
        .Property("receivingObject", [](R& c) { return c.receivingObject.get(); },
                  [](R& c, engine::GameObject* go) { c.receivingObject = engine::Ref<engine::GameObject>(go); });
    DelegateField<&R::GetDropFun>(r, "GetDropFun");
    DelegateField<&R::OnPointerEnterFun>(r, "OnPointerEnterFun");
    DelegateField<&R::OnPointerExitFun>(r, "OnPointerExitFun");

    lua::Class<EffectPlayer, engine::Behaviour>(L, "EffectPlayer")
        .Method("PlayEffect", [](EffectPlayer& e, float x, float y, float z, float playTime, float delayTime, float highTime) {
            // With six floats in a row, swapping two still compiles, so the order here has to
            // match EffectPlayer's: the three coordinates, then playTime, delayTime and highTime.
            e.PlayEffect(x, y, z, playTime, delayTime, highTime);
        });
}

}  // namespace

// Each call registers classes the others don't touch. The order that counts is inside them: a
// class comes before the enums nested in it.
void RegisterWidgetLayout(lua_State* L) {
    RegisterControls(L);
    RegisterCarousels(L);
    RegisterLayouts(L);
    RegisterCards(L);
}

}  // namespace Bindings
