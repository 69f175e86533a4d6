// The UI framework's script-facing classes: the panel manager, the sorting layers, the view
// behaviour with its binding forms and the shared click throttle, the UI tools, bubbles, message
// items, delays and count-downs, the masked screen switch, blurred shots, tips, the tutorial's
// pieces and the card row.
#include <memory>
#include <string>
#include <vector>

#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "engine/lua/render_values.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "ui/blur_shot.h"
#include "ui/bubble_info.h"
#include "ui/delay_components.h"
#include "ui/message_items.h"
#include "ui/screen_adapter.h"
#include "ui/screen_switch.h"
#include "ui/small_components.h"
#include "ui/tutorial.h"
#include "ui/tutorial_nav.h"
#include "ui/delay_lua_fun.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/sorting_layer_controller.h"
#include "ui/ui_tools.h"

namespace Bindings {

namespace lua = engine::lua;
using ClientFramework::DelayLuaFun;
using ClientFramework::LuaBehaviour;
using ClientFramework::PanelManager;

namespace {

// A script function set as the AfterTrigger hook, so reading the hook gives it back.
struct ScriptHook {
    // Held by value so that target<ScriptHook>() can find it again inside a std::function. A
    // lambda capturing the function would call it just as well, but its type could not be named
    // when the hook is read back.
    lua::LuaFunction fn;
    void operator()(engine::GameObject* go) const { fn.Call(go); }
};

// The panel manager's operations are class-level; a script may still call them on the
// instance (with ':'), which passes the manager first.
int FirstArgument(lua_State* L) { return lua::Stack<PanelManager>::Is(L, 1) ? 2 : 1; }

// Reads path, function and self table from three neighbouring slots, starting where FirstArgument
// says: slots 1, 2, 3 for a call with '.', and 2, 3, 4 when the manager comes first. Returning 0
// tells Lua that nothing was pushed as a result.
int CreatePanel(lua_State* L) {
    return lua::Guard(L, [L] {
        // The later slots are counted from this index, so a new argument must be read relative to
        // it too. A fixed slot number would be right for one call style and off by one for the
        // other.
        int at = FirstArgument(L);
        std::string path = lua::Stack<std::string>::Get(L, at);
        lua::LuaFunction fn = lua::Stack<lua::LuaFunction>::Get(L, at + 1);
        lua::LuaTable self = lua::Stack<lua::LuaTable>::Get(L, at + 2);
        PanelManager::CreatePanel(path, fn, self);
        return 0;
    });
}

// Uses the same shift as CreatePanel: the panel object is in slot 1 for a call with '.', and in
// slot 2 when the manager was passed ahead of it.
int ClosePanelUI(lua_State* L) {
    return lua::Guard(L, [L] {
        PanelManager::ClosePanelUI(lua::Stack<engine::GameObject*>::Get(L, FirstArgument(L)));
        return 0;
    });
}

// AddClick (object, function [, self [, data]] [, throttle]).
int AddClick(lua_State* L) {
    // The argument reads and the BindingError below must stay inside the lambda handed to Guard,
    // so that an exception leaves through Guard and not straight into Lua's C frames.
    return lua::Guard(L, [L] {
        LuaBehaviour& self = lua::Stack<LuaBehaviour>::Get(L, 1);
        // Index of the last argument not yet interpreted. It counts the behaviour in slot 1, so
        // object and function alone give 3, a self table makes it 4 and a data value 5.
        int last = lua_gettop(L);
        bool throttle = true;
        // A boolean in last place is taken as the throttle and dropped from the count; without one
        // the throttle stays on. For (go, fn, false) the top is 4, slot 4 is a boolean, so
        // throttle becomes false and last falls to 3, the plain form. The bound of 4 keeps slot 3,
        // the function, from being consumed. The post-decrement matters: the value is read at the
        // old index before last shrinks.
        if (last >= 4 && lua_type(L, last) == LUA_TBOOLEAN) throttle = lua_toboolean(L, last--) != 0;
        engine::GameObject* go = lua::Stack<engine::GameObject*>::Get(L, 2);
        lua::LuaFunction fn = lua::Stack<lua::LuaFunction>::Get(L, 3);
        // Chooses by what is left once the throttle is gone: (go, fn, self, data, true) has a top
        // of 6 and lands in case 5. An explicit nil at the end still counts for lua_gettop, so it
        // selects the longer form, not the shorter one.
        switch (last) {
            case 3: self.AddClick(go, fn, throttle); break;
            case 4: self.AddClick(go, fn, lua::Stack<lua::LuaTable>::Get(L, 4), throttle); break;
            case 5: self.AddClick(go, fn, lua::Stack<lua::LuaTable>::Get(L, 4), lua::Stack<lua::LuaTable>::Get(L, 5), throttle); break;
            // Reports the count as the script wrote it, without the behaviour but with the
            // throttle, because it asks lua_gettop again and does not use the reduced last. Slots
            // 2 and 3 are read earlier, so a problem with those arguments surfaces before this
            // count check.
            default: throw lua::BindingError("no AddClick form takes " + std::to_string(lua_gettop(L) - 1) + " arguments");
        }
        return 0;
    });
}

// AddLongClick: the forms differ by count, a number third argument (the repeat interval) and
// a boolean last one (the short press's throttle).
int AddLongClick(lua_State* L) {
    // Works out the form from n, the type in slot 4 and the type in slot 8, then reads the slots
    // that form needs. Object and delay are common to the forms and are read first.
    return lua::Guard(L, [L] {
        LuaBehaviour& self = lua::Stack<LuaBehaviour>::Get(L, 1);
        // Unlike last in AddClick, this leaves out the behaviour, so argument k of the script call
        // sits in stack slot k + 1. The third argument is therefore slot 4 and the seventh is slot
        // 8.
        int n = lua_gettop(L) - 1;
        engine::GameObject* go = lua::Stack<engine::GameObject*>::Get(L, 2);
        float delay = lua::Stack<float>::Get(L, 3);
        // Tests the actual Lua type, so a numeric string does not count as an interval. With n of
        // 3, slot 4 can only be the function, which is why the test starts at four arguments.
        bool interval = n >= 4 && lua_type(L, 4) == LUA_TNUMBER;
        // Two readers for the trailing slots: fn demands a script function, while value takes a
        // reference to whatever Lua value is there, which suits the free-form last argument.
        auto fn = [L](int idx) { return lua::Stack<lua::LuaFunction>::Get(L, idx); };
        auto value = [L](int idx) { return lua::LuaRef::FromStack(L, idx); };
        // Counts 3 and 6 each have a single form, so the interval flag is not consulted there and
        // slot 4 is read as a function. Count 4 is accepted just with a number in slot 4; without
        // one it ends in the throw, as does count 5.
        if (n == 3) {
            self.AddLongClick(go, delay, fn(4));
        } else if (n == 4 && interval) {
            self.AddLongClick(go, delay, lua::Stack<float>::Get(L, 4), fn(5));
        } else if (n == 6) {
            // Three functions and a value, with no interval: (go, delay, f1, f2, f3, data) puts
            // the functions in slots 4 to 6 and the value in slot 7.
            self.AddLongClick(go, delay, fn(4), fn(5), fn(6), value(7));
        } else if (n == 7 && interval) {
            // Seven arguments have three readings, and the order of these tests decides between
            // them. The interval comes first, so here slot 8 is passed on as the value even when
            // it is a boolean.
            self.AddLongClick(go, delay, lua::Stack<float>::Get(L, 4), fn(5), fn(6), fn(7), value(8));
        } else if (n == 7 && lua_type(L, 8) == LUA_TBOOLEAN) {
            // Without an interval, a boolean in slot 8 is the throttle. It has to be tested before
            // the general seven-argument form below, which would otherwise take it as the value; a
            // script therefore cannot pass a bare boolean as the value after four functions.
            self.AddLongClick(go, delay, fn(4), fn(5), fn(6), fn(7), lua_toboolean(L, 8) != 0);
        } else if (n == 7) {
            self.AddLongClick(go, delay, fn(4), fn(5), fn(6), fn(7), value(8));
        } else {
            throw lua::BindingError("no AddLongClick form takes " + std::to_string(n) + " arguments");
        }
        return 0;
    });
}

// Script-made holders (outside the pool) live until the end of the run.
std::vector<std::unique_ptr<DelayLuaFun>>& ScriptHolders() {
    // Created on first use, so the list exists whenever it is asked for, whatever the order of
    // static initialisation. Holding unique_ptr keeps the objects at fixed addresses when the
    // vector grows, so pointers already given to scripts stay valid.
    static std::vector<std::unique_ptr<DelayLuaFun>> holders;
    return holders;
}
// The variable exists to make the registration happen during static initialisation; its value is
// not read. The reset destroys the holders, so a pointer obtained from New before it must not be
// used afterwards.
[[maybe_unused]] const bool g_holdersReset = engine::World::AddProcessReset([] { ScriptHolders().clear(); });

// Binds static helpers through lambdas that fix one C++ signature per script form. This lets
// overloaded functions, and functions with default arguments, be told apart without casts.
void RegisterUITools(lua_State* L) {
    using engine::GameObject;
    using engine::Image;
    // Forms of one name may differ in more than arguments: SetImageSprite with a sprite returns a
    // result to the script, while its id forms return nothing. LoadSpriteAsync without the unload
    // flag leaves the choice to the C++ default, so changing that default changes the short script
    // form too. EnableUIEvent reads as false whatever was last assigned, so a script must keep the
    // state itself; IsPassedEvent is bound to the variable and reads its current value.
    lua::Class<UITools, engine::Behaviour>(L, "UITools")
        .Static("SetImageSpriteWithCallback",
                [](Image* image, int32_t type, int32_t id, std::function<void()> cb) { UITools::SetImageSpriteWithCallback(image, type, id, cb); })
        .StaticOverload(
            "SetImageSprite", [](Image* image, engine::Sprite* sprite) { return UITools::SetImageSprite(image, sprite); },
            [](Image* image, int32_t type, int32_t id) { UITools::SetImageSprite(image, type, id); },
            [](Image* image, int32_t type, int32_t id, int32_t index) { UITools::SetImageSprite(image, type, id, index); })
        .StaticOverload(
            "SetImageSpriteGo", [](GameObject* go, int32_t type, int32_t id, int32_t index) { UITools::SetImageSpriteGo(go, type, id, index, ""); },
            [](GameObject* go, int32_t type, int32_t id, int32_t index, std::string sub) { UITools::SetImageSpriteGo(go, type, id, index, sub); })
        .StaticOverload(
            "LoadSpriteAsync",
            [](int32_t type, int32_t id, std::function<void(engine::Sprite*)> cb) { UITools::LoadSpriteAsync(type, id, cb); },
            [](int32_t type, int32_t id, std::function<void(engine::Sprite*)> cb, bool unload) { UITools::LoadSpriteAsync(type, id, cb, unload); })
        .Static("SetButtonSpriteState", [](GameObject* go, int32_t type, int32_t id, int32_t state) { UITools::SetButtonSpriteState(go, type, id, state); })
        .Static("SetGrayImageType", [](Image* image, bool gray) { return UITools::SetGrayImageType(image, gray); })
        .StaticOverload(
            "SetGrayImageGo", [](GameObject* go, bool gray) { UITools::SetGrayImageGo(go, gray, ""); },
            [](GameObject* go, bool gray, std::string sub) { UITools::SetGrayImageGo(go, gray, sub); })
        .Static("SetButtonGray", [](GameObject* go, bool gray) { UITools::SetButtonGray(go, gray); })
        .StaticOverload(
            "GetObjByFindChild", [](GameObject* node, std::string path) { return UITools::GetObjByFindChild(node, path); },
            [](GameObject* node, std::string path, bool active) { return UITools::GetObjByFindChild(node, path, active); })
        .Static("GetComponentByFindChild",
                [](GameObject* node, std::string path, std::string type) { return UITools::GetComponentByFindChild(node, path, type); })
        .Static("GetComponentInChildren", [](GameObject* go, std::string type) { return UITools::GetComponentInChildren(go, type); })
        .Static("SetImagesColorInChildren",
                [](GameObject* go, float r, float g, float b, float a) { UITools::SetImagesColorInChildren(go, r, g, b, a); })
        .Static("SetRectSize", [](GameObject* go, float w, float h) { UITools::SetRectSize(go, w, h); })
        .StaticOverload(
            "CaptureScreen", [](engine::Rect rect) { return UITools::CaptureScreen(rect); },
            [](engine::Camera* camera, engine::Rect rect) { return UITools::CaptureScreen(camera, rect); })
        .Static("HideAllUI", [](bool hide) { UITools::HideAllUI(hide); })
        .StaticVar<&UITools::IsPassedEvent>("IsPassedEvent")
        .StaticProperty(
            "EnableUIEvent", [] { return false; }, [](bool on) { UITools::SetEnableUIEvent(on); });
}

// Binds the bubble component and its type enum. Script callbacks are wrapped in ScriptHook on the
// way in, and the property getter unwraps them on the way out.
void RegisterBubbles(lua_State* L) {
    using engine::GameObject;
    lua::Class<BubbleInfo, engine::Behaviour>(L, "BubbleInfo")
        .Static("SetUICanvas3DObjShow", [](bool show) { BubbleInfo::SetUICanvas3DObjShow(show); })
        .Static("ReleaseAllSubNode", [] { BubbleInfo::ReleaseAllSubNode(); })
        .Method("Create3DUIByCustomPrefab",
                [](BubbleInfo& b, std::string node, std::string prefab, bool overlay, lua::LuaFunction fn) {
                    // An invalid script function becomes an empty action, not a hook around
                    // nothing, so native code can test the action before calling it.
                    b.Create3DUIByCustomPrefab(node, prefab, overlay, fn.valid() ? BubbleInfo::ObjAction(ScriptHook{fn}) : nullptr);
                })
        .Method("SetCustomTrans", [](BubbleInfo& b, engine::Transform* t) { b.SetCustomTrans(t); })
        .Method("SetText", [](BubbleInfo& b, std::string title, std::string message) { b.SetText(title, message); })
        .Method("SetTextID", [](BubbleInfo& b, int32_t title, int32_t message) { b.SetTextID(title, message); })
        .Method("Release3DUI", [](BubbleInfo& b, bool delay) { b.Release3DUI(delay); })
        .Method("Set3DUIShowState", [](BubbleInfo& b, bool show) { b.Set3DUIShowState(show); })
        .Method("SetTitleGray", [](BubbleInfo& b, bool gray) { b.SetTitleGray(gray); })
        .Method("SetTransToHeadMarkPos", [](BubbleInfo& b, bool on) { b.SetTransToHeadMarkPos(on); })
        .Method("RunUIObjLoadCompleteCallback", [](BubbleInfo& b) { b.RunUIObjLoadCompleteCallback(); })
        .Method("CheckMainCameraCanView", [](BubbleInfo& b) { b.CheckMainCameraCanView(); })
        .Field<&BubbleInfo::RotateSameCamera>("RotateSameCamera")
        .Field<&BubbleInfo::IsAutoSize>("IsAutoSize")
        .Field<&BubbleInfo::UIOffset>("UIOffset")
        .Field<&BubbleInfo::UIRotation>("UIRotation")
        .Field<&BubbleInfo::UIScale>("UIScale")
        .Property(
            "LoadUIObjCompleteCall",
            [](BubbleInfo& b) {
                // target yields null when the action is empty or holds some other callable, such
                // as one set by native code. Both cases then read as an empty script function.
                const ScriptHook* hook = b.LoadUIObjCompleteCall.target<ScriptHook>();
                return hook ? hook->fn : lua::LuaFunction();
            },
            [](BubbleInfo& b, lua::LuaFunction fn) { b.LoadUIObjCompleteCall = fn.valid() ? BubbleInfo::ObjAction(ScriptHook{fn}) : nullptr; })
        .Field<&BubbleInfo::CheckCameraCanViewLength>("CheckCameraCanViewLength")
        .Field<&BubbleInfo::CheckCameraCanViewBound>("CheckCameraCanViewBound")
        .Field<&BubbleInfo::isShowDebugLine>("isShowDebugLine")
        .Field<&BubbleInfo::TitleType>("TitleType")
        .Property(
            "TextTitle", [](BubbleInfo& b) { return b.TextTitle(); }, [](BubbleInfo& b, engine::Text* t) { b.SetTextTitle(t); })
        .Field<&BubbleInfo::ImageBG>("ImageBG")
        .Field<&BubbleInfo::ImageBGGray>("ImageBGGray")
        .Property("UIRootObj", [](BubbleInfo& b) { return b.UIRootObj(); })
        .Property(
            "IsLoadOk", [](BubbleInfo& b) { return b.IsLoadOk(); }, [](BubbleInfo& b, bool ok) { b.SetIsLoadOk(ok); });
    // Scripts look these values up by the strings given here, so the strings must keep their exact
    // spelling, the triple b of the enum's name included. Num is exposed as an ordinary entry
    // beside the others.
    lua::Enum<BubbleInfo::BubbbleTypeEnum>(L, "BubbleInfo.BubbbleTypeEnum",
                                          {{"BUBBLE_INFO", BubbleInfo::BubbbleTypeEnum::BUBBLE_INFO},
                                           {"BUBBLE_PLAYERNAME", BubbleInfo::BubbbleTypeEnum::BUBBLE_PLAYERNAME},
                                           {"BUBBLE_WORD", BubbleInfo::BubbbleTypeEnum::BUBBLE_WORD},
                                           {"BUBBLE_TAVRINTITLE", BubbleInfo::BubbbleTypeEnum::BUBBLE_TAVRINTITLE},
                                           {"BUBBLE_CUSTOM", BubbleInfo::BubbbleTypeEnum::BUBBLE_CUSTOM},
                                           {"BUBBLE_DRAWCARD", BubbleInfo::BubbbleTypeEnum::BUBBLE_DRAWCARD},
                                           {"Num", BubbleInfo::BubbbleTypeEnum::Num}});
}

// Script functions kept as native actions, read back as they were set.
struct ScriptThunk {
    // The counterpart of ScriptHook for actions without an argument. It is a type of its own
    // because target matches the stored type exactly.
    lua::LuaFunction fn;
    void operator()() const { fn.Call(); }
};
// Wraps a script function for native code that knows nothing of Lua. An invalid one gives an empty
// std::function, which is how a script clears a callback. The move is sound because the condition
// is evaluated before the chosen branch runs.
std::function<void()> ScriptCall(lua::LuaFunction fn) { return fn.valid() ? std::function<void()>(ScriptThunk{std::move(fn)}) : nullptr; }
// Does the same for actions that receive a game object, storing a ScriptHook so that the matching
// ScriptFunctionOf can recover the function.
std::function<void(engine::GameObject*)> ScriptAction(lua::LuaFunction fn) {
    return fn.valid() ? std::function<void(engine::GameObject*)>(ScriptHook{std::move(fn)}) : nullptr;
}
// Undoes ScriptCall: after a script assigns f, the action holds ScriptThunk{f} and this returns f.
// The stored type must stay the one ScriptCall puts in; wrapping the thunk in another callable
// would make the property read as empty.
lua::LuaFunction ScriptFunctionOf(const std::function<void()>& f) {
    const ScriptThunk* t = f.target<ScriptThunk>();
    return t ? t->fn : lua::LuaFunction();
}
// Undoes ScriptAction. The compiler picks between the two overloads by the action's signature, so
// the property getters below need not say which wrapper they expect.
lua::LuaFunction ScriptFunctionOf(const std::function<void(engine::GameObject*)>& f) {
    const ScriptHook* t = f.target<ScriptHook>();
    return t ? t->fn : lua::LuaFunction();
}

// Binds components that call back into scripts. Some take the lua::LuaFunction as it is, others
// hold a std::function and go through ScriptCall or ScriptAction, so a new binding must follow the
// type the component uses.
void RegisterTimedComponents(lua_State* L) {
    using engine::GameObject;
    // The keys are part of the script interface as spelled, "Destory" included; correcting one
    // here would break scripts that use it.
    lua::Enum<CompleteEventTypeEnum>(L, "CompleteEventTypeEnum",
                                     {{"None", CompleteEventTypeEnum::None}, {"Hide", CompleteEventTypeEnum::Hide}, {"Destory", CompleteEventTypeEnum::Destory}});
    // SetMessageButton and SetCompleteFunc pass the script function on unwrapped, so this class
    // needs none of the conversion helpers.
    lua::Class<UI_MessageInfo_Update, engine::Behaviour>(L, "UI_MessageInfo_Update")
        .Method("SetMessageInfoText", [](UI_MessageInfo_Update& m, std::string text) { m.SetMessageInfoText(text); })
        .Method("SetMessageInfoIcon", [](UI_MessageInfo_Update& m, int32_t type, int32_t id) { m.SetMessageInfoIcon(type, id); })
        .Method("SetMessageTaskIcon", [](UI_MessageInfo_Update& m, int32_t type, int32_t id) { m.SetMessageTaskIcon(type, id); })
        .Method("SetMessageHeadIcon", [](UI_MessageInfo_Update& m, int32_t id) { m.SetMessageHeadIcon(id); })
        .Method("SetMessageButton", [](UI_MessageInfo_Update& m, int32_t id, lua::LuaFunction fn) { m.SetMessageButton(id, fn); })
        .Method("SetCompleteFunc", [](UI_MessageInfo_Update& m, lua::LuaFunction fn) { m.SetCompleteFunc(fn); })
        .Method("FinishEvent", [](UI_MessageInfo_Update& m) { m.FinishEvent(); })
        .Field<&UI_MessageInfo_Update::m_Image_BG>("m_Image_BG")
        .Field<&UI_MessageInfo_Update::m_Text>("m_Text")
        .Field<&UI_MessageInfo_Update::m_ImageIcon>("m_ImageIcon")
        .Field<&UI_MessageInfo_Update::m_ImageTask>("m_ImageTask")
        .Field<&UI_MessageInfo_Update::m_ImageHead>("m_ImageHead")
        .Field<&UI_MessageInfo_Update::m_Button>("m_Button")
        .Field<&UI_MessageInfo_Update::m_CompleteType>("m_CompleteType")
        .Field<&UI_MessageInfo_Update::m_luaFunc>("m_luaFunc");
    // OnShowNext and OnHide carry a game object, which ScriptHook forwards as the single argument
    // of the script function. Assigning an invalid function empties the action again.
    lua::Class<UIReplaceDisplayItem, engine::Behaviour>(L, "UIReplaceDisplayItem")
        .Method("AddOne", [](UIReplaceDisplayItem& q) { q.AddOne(); })
        .Method("ForceHide", [](UIReplaceDisplayItem& q, GameObject* item) { q.ForceHide(item); })
        .Field<&UIReplaceDisplayItem::MaxCount>("MaxCount")
        .Field<&UIReplaceDisplayItem::RemainSeconds>("RemainSeconds")
        .Field<&UIReplaceDisplayItem::MinSeconds>("MinSeconds")
        .Field<&UIReplaceDisplayItem::Prefab>("Prefab")
        .Property(
            "OnShowNext", [](UIReplaceDisplayItem& q) { return ScriptFunctionOf(q.OnShowNext); },
            [](UIReplaceDisplayItem& q, lua::LuaFunction fn) { q.OnShowNext = ScriptAction(fn); })
        .Property(
            "OnHide", [](UIReplaceDisplayItem& q) { return ScriptFunctionOf(q.OnHide); },
            [](UIReplaceDisplayItem& q, lua::LuaFunction fn) { q.OnHide = ScriptAction(fn); });
    // Both delay methods and the Func setter convert with ScriptCall, so the callback gets no
    // arguments. Func read from a script returns its function if it came through ScriptCall, and
    // an empty one otherwise.
    lua::Class<DelayTimeRemove, engine::Behaviour>(L, "DelayTimeRemove")
        .Method("SetDelayCallBack", [](DelayTimeRemove& d, float s, lua::LuaFunction fn) { d.SetDelayCallBack(s, ScriptCall(fn)); })
        .Method("SetDelayCallBackById",
                [](DelayTimeRemove& d, float s, lua::LuaFunction fn, int32_t id) { d.SetDelayCallBackById(s, ScriptCall(fn), id); })
        .Property(
            "Func", [](DelayTimeRemove& d) { return ScriptFunctionOf(d.Func); }, [](DelayTimeRemove& d, lua::LuaFunction fn) { d.Func = ScriptCall(fn); });
    // The table given to SetSelf travels separately from the two handler fields, so a script sets
    // them in separate steps.
    lua::Class<CountDownTimer, engine::Behaviour>(L, "CountDownTimer")
        .Method("StartTimer", [](CountDownTimer& c, int32_t t, int32_t p) { c.StartTimer(t, p); })
        .Method("SetTime", [](CountDownTimer& c, int32_t t) { c.SetTime(t); })
        .Method("GetSavedTime", [](CountDownTimer& c) { return c.GetSavedTime(); })
        .Method("PauseTimer", [](CountDownTimer& c) { c.PauseTimer(); })
        .Method("SetSelf", [](CountDownTimer& c, lua::LuaTable t) { c.SetSelf(t); })
        .Field<&CountDownTimer::OnTimerFinished>("OnTimerFinished")
        .Field<&CountDownTimer::OnTimerProgressUpdated>("OnTimerProgressUpdated");
    // Step goes through its getter and setter, not a field, so each assignment from a script runs
    // SetStep. TryPlay with an invalid function receives an empty callback.
    lua::Class<UI_MaskScreenSwitch_Update, engine::Behaviour>(L, "UI_MaskScreenSwitch_Update")
        .Property(
            "Step", [](UI_MaskScreenSwitch_Update& m) { return m.Step(); }, [](UI_MaskScreenSwitch_Update& m, float v) { m.SetStep(v); })
        .Method("TryPlay", [](UI_MaskScreenSwitch_Update& m, lua::LuaFunction fn) { m.TryPlay(ScriptCall(fn)); })
        .Method("MakeTextureTransparent", [](UI_MaskScreenSwitch_Update& m) { m.MakeTextureTransparent(); })
        .Field<&UI_MaskScreenSwitch_Update::m_ImageMask>("m_ImageMask");
    // The three numbers of Snapshot are brace-initialised into one settings argument in the order
    // down, spread, iterations; reordering that type's members would silently change their meaning
    // or fail to compile. The Lua_ statics offer the same operations without an instance in hand,
    // except that Lua_Remove has no flag form.
    lua::Class<BlurShotManager>(L, "BlurShotManager")
        .StaticProperty("Instance", [] { return BlurShotManager::Instance(); })
        .Overload(
            "Snapshot", [](BlurShotManager& b) { b.Snapshot(); },
            [](BlurShotManager& b, int32_t down, float spread, int32_t iterations) { b.Snapshot({down, spread, iterations}); })
        .Method("Mount", [](BlurShotManager& b, GameObject* target, float z) { b.Mount(target, z); })
        .Overload(
            "Remove", [](BlurShotManager& b) { b.Remove(); }, [](BlurShotManager& b, bool all) { b.Remove(all); })
        .StaticOverload(
            "Lua_Snapshot", [] { BlurShotManager::Lua_Snapshot(); },
            [](int32_t down, float spread, int32_t iterations) { BlurShotManager::Lua_Snapshot(down, spread, iterations); })
        .Static("Lua_Mount", [](GameObject* target, float z) { BlurShotManager::Lua_Mount(target, z); })
        .Static("Lua_Remove", [] { BlurShotManager::Lua_Remove(); });
}

// Binds the screen adapter, the tutorial classes and the sorting helper. Names are registered
// exactly as the C++ members spell them, CoypBatch among them.
void RegisterGuidance(lua_State* L) {
    using engine::GameObject;
    lua::Class<UIScreenAdapter, engine::Behaviour>(L, "UIScreenAdapter")
        .Method("AdaptScreen", [](UIScreenAdapter& a, GameObject* refer) { a.AdaptScreen(refer); });
    lua::Enum<ElementSide>(L, "ElementSide",
                           {{"Top", ElementSide::Top}, {"RightTop", ElementSide::RightTop}, {"Right", ElementSide::Right},
                            {"RightBottom", ElementSide::RightBottom}, {"Bottom", ElementSide::Bottom}, {"LeftBottom", ElementSide::LeftBottom},
                            {"Left", ElementSide::Left}, {"LeftTop", ElementSide::LeftTop}});
    // The helper's three action members are bound as plain fields, with no ScriptHook or
    // ScriptCall conversion between the script and the member.
    lua::Class<TutorialHelper, engine::Behaviour>(L, "TutorialHelper")
        .Method("FindGameObject",
                [](TutorialHelper& h, std::string path, float wait, float timeOut, bool ignoreActive) { h.FindGameObject(path, wait, timeOut, ignoreActive); })
        .Method("SetTarget", [](TutorialHelper& h, engine::RectTransform* t, bool hollow) { h.SetTarget(t, hollow); })
        .Method("ArrowFollow", [](TutorialHelper& h, ElementSide side) { h.ArrowFollow(side); })
        .Method("ReleaseFollow", [](TutorialHelper& h) { h.ReleaseFollow(); })
        .Method("ForwardEvent", [](TutorialHelper& h, GameObject* go) { h.ForwardEvent(go); })
        .Method("Wait", [](TutorialHelper& h, float s, lua::LuaFunction fn) { h.Wait(s, fn); })
        .Method("CoypBatch",
                [](TutorialHelper& h, std::optional<std::vector<std::string>> paths, engine::Transform* parent) {
                    // A missing list becomes a null pointer, while an empty table's list would be
                    // a valid pointer to an empty vector, so the two stay distinguishable. The
                    // pointer refers to this lambda's own parameter and dies when the call
                    // returns; CoypBatch must copy whatever it wants to keep.
                    h.CoypBatch(paths ? &*paths : nullptr, parent);
                })
        .Field<&TutorialHelper::FindAction>("FindAction")
        .Field<&TutorialHelper::AnyClickAction>("AnyClickAction")
        .Field<&TutorialHelper::EventAction>("EventAction");
    lua::Class<HollowOutMask, engine::MaskableGraphic>(L, "HollowOutMask")
        .Method("SetTarget", [](HollowOutMask& m, engine::RectTransform* t) { m.SetTarget(t); })
        .Field<&HollowOutMask::IsHollowEvent>("IsHollowEvent");
    lua::Class<TutorialLookAt, engine::Behaviour>(L, "TutorialLookAt")
        .Method("LookAt", [](TutorialLookAt& l, std::string path) { l.LookAt(path); })
        .Method("StopLookAt", [](TutorialLookAt& l) { l.StopLookAt(); })
        .Method("ResetTransform", [](TutorialLookAt& l) { l.ResetTransform(); })
        .Field<&TutorialLookAt::Target>("Target");
    lua::Class<HighLightHelper, engine::Behaviour>(L, "HighLightHelper").Field<&HighLightHelper::highlight_obj>("highlight_obj");
    // Both SetTarget forms take two arguments, so the count cannot separate them: the type of the
    // second does, a string for a path and a Transform for a direct target.
    lua::Class<TutorialNav, engine::Behaviour>(L, "TutorialNav")
        .StaticProperty("Instance", [] { return TutorialNav::Instance(); })
        .Overload(
            "SetTarget", [](TutorialNav& n, std::string prefab, std::string path) { n.SetTarget(prefab, path); },
            [](TutorialNav& n, std::string prefab, engine::Transform* t) { n.SetTarget(prefab, t); })
        .Method("Hide", [](TutorialNav& n) { n.Hide(); })
        .Field<&TutorialNav::Distance>("Distance")
        .Field<&TutorialNav::ArrowHeight>("ArrowHeight")
        .Field<&TutorialNav::_target>("_target");
    lua::Class<SmoothTranslateSortObj, engine::Behaviour>(L, "SmoothTranslateSortObj")
        .Method("SmoothTranslateSort", [](SmoothTranslateSortObj& s, bool immediate) { s.SmoothTranslateSort(immediate); });
}

}  // namespace

// The entry point for this group of bindings. It runs the four helpers above on the given state,
// then registers the panel manager, layer controller, view behaviour and delay holder itself.
void RegisterUI(lua_State* L) {
    RegisterUITools(L);
    RegisterBubbles(L);
    RegisterTimedComponents(L);
    RegisterGuidance(L);
    // CreatePanel and ClosePanelUI are registered twice with the same function, once as static and
    // once as instance method. FirstArgument makes this work, so both registrations and that shift
    // belong together.
    lua::Class<PanelManager, Manager>(L, "ClientFramework.PanelManager")
        .StaticOverload(
            "GetInst", [] { return PanelManager::GetInst(); }, [](engine::GameObject* root) { return PanelManager::GetInst(root); })
        .RawStatic("CreatePanel", &CreatePanel)
        .RawStatic("ClosePanelUI", &ClosePanelUI)
        .Raw("CreatePanel", &CreatePanel)
        .Raw("ClosePanelUI", &ClosePanelUI);

    lua::Class<SortingLayerController, engine::Behaviour>(L, "SortingLayerController")
        .Method("SetLayerSelf", [](SortingLayerController& c) { c.SetLayerSelf(); });

    // AddClick and AddLongClick are bound raw because their forms depend on argument types and on
    // an optional trailing boolean, which they sort out on the stack themselves. The other methods
    // have one fixed form.
    lua::Class<LuaBehaviour, View>(L, "ClientFramework.LuaBehaviour")
        .Raw("AddClick", &AddClick)
        .Raw("AddLongClick", &AddLongClick)
        .Method("AddValueChange", [](LuaBehaviour& b, engine::GameObject* go, lua::LuaFunction fn) { b.AddValueChange(go, fn); })
        .Method("RemoveClick", [](LuaBehaviour& b, engine::GameObject* go) { b.RemoveClick(go); })
        .Method("RemoveValueChange", [](LuaBehaviour& b, engine::GameObject* go) { b.RemoveValueChange(go); })
        .Method("ClearClick", [](LuaBehaviour& b) { b.ClearClick(); })
        .Property(
            "AfterTrigger",
            [](LuaBehaviour& b) {
                // Recovers the function stored by the setter below; a hook installed by native
                // code is another type and reads as an empty function.
                const ScriptHook* hook = b.AfterTrigger.target<ScriptHook>();
                return hook ? hook->fn : lua::LuaFunction();
            },
            [](LuaBehaviour& b, lua::LuaFunction fn) {
                // Assigning an invalid function installs an empty Action, which removes the hook.
                b.AfterTrigger = fn.valid() ? LuaBehaviour::Action(ScriptHook{std::move(fn)}) : LuaBehaviour::Action();
            });

    // New hands out holders, while SetNow, ClearTime and IsInCountDown act on the class, so a
    // script can use the shared throttle without creating one.
    lua::Class<DelayLuaFun>(L, "ClientFramework.DelayLuaFun")
        .Static("New",
                [] {
                    // The list owns the holder and the script receives a plain pointer. Nothing in
                    // these bindings releases a single holder, so every call to New adds one that
                    // stays until the reset clears the list; scripts should reuse holders instead
                    // of making one per click.
                    ScriptHolders().push_back(std::make_unique<DelayLuaFun>());
                    return ScriptHolders().back().get();
                })
        .Static("SetNow", [] { DelayLuaFun::SetNow(); })
        .Static("ClearTime", [] { DelayLuaFun::ClearTime(); })
        .Static("IsInCountDown", [] { return DelayLuaFun::IsInCountDown(); });
}

}  // namespace Bindings
