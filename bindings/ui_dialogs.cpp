// The UI framework's dialogs the scripts reach: the waiting overlay with its request kinds, and
// the black fades.
#include "bindings/bindings.h"
#include "engine/lua/binding.h"
#include "ui/fade_in_out.h"
#include "ui/waiting_panel.h"

namespace Bindings {

namespace lua = engine::lua;

// Gives scripts the two dialog managers. Each is reached through a static getter, GetInstance for
// one and GetInst for the other, and the remaining calls then go to that object.
void RegisterUIDialogs(lua_State* L) {
    // Scripts name a request kind by these strings, so they must stay as spelled.
    lua::Enum<FloatType>(L, "FloatType", {{"NETCONNECTING", FloatType::NETCONNECTING}, {"NORMALWAITTING", FloatType::NORMALWAITTING}});

    using Waiting = UI_Waiting_Panel_Manager;
    // The counters and flags have a getter and no setter, so scripts change them just through
    // methods such as ShowUI, HideUI and SetSilentMode; default_delay is bound as a field instead.
    // ShowUI without a delay calls the one-argument C++ form, leaving the delay to the manager.
    lua::Class<Waiting, engine::Object>(L, "UI_Waiting_Panel_Manager")
        .Static("GetInstance", [] { return Waiting::GetInstance(); })
        .Overload(
            "ShowUI", [](Waiting& m, FloatType type) { m.ShowUI(type); },
            [](Waiting& m, FloatType type, float delay) { m.ShowUI(type, delay); })
        .Method("HideUI", [](Waiting& m, FloatType type) { m.HideUI(type); })
        .Method("ShowImageBG", [](Waiting& m) { return m.ShowImageBG(); })
        .Method("SetSilentMode", [](Waiting& m, bool on) { m.SetSilentMode(on); })
        .Method("SetForceSilentMode", [](Waiting& m, bool on) { m.SetForceSilentMode(on); })
        .Method("HideFloatUI", [](Waiting& m) { m.HideFloatUI(); })
        .Method("CheckAndHideFloatUI", [](Waiting& m) { m.CheckAndHideFloatUI(); })
        .Method("ClosedUI", [](Waiting& m) { m.ClosedUI(); })
        .Property("normal_count", [](const Waiting& m) { return m.normal_count; })
        .Property("reconnect_count", [](const Waiting& m) { return m.reconnect_count; })
        .Property("isLoadComplete", [](const Waiting& m) { return m.isLoadComplete; })
        .Property("silent_mode", [](const Waiting& m) { return m.silent_mode; })
        .Property("force_slient_mode", [](const Waiting& m) { return m.force_slient_mode; })
        .Field<&Waiting::default_delay>("default_delay");

    using Fades = UI_FadeInOut_Manager;
    // IsExist is static, so a script can ask before it fetches the manager. The fade forms differ
    // by the optional function, which is passed on unwrapped; the short form calls the C++
    // overload without one.
    lua::Class<Fades, engine::Object>(L, "UI_FadeInOut_Manager")
        .Static("GetInst", [] { return Fades::GetInst(); })
        .Static("IsExist", [] { return Fades::IsExist(); })
        // (time [, function]): the script function is called when the fade time has passed.
        .Overload(
            "FadeIn", [](Fades& m, float seconds) { m.FadeIn(seconds); },
            [](Fades& m, float seconds, lua::LuaFunction fn) { m.FadeIn(seconds, fn); })
        .Overload(
            "FadeOut", [](Fades& m, float seconds) { m.FadeOut(seconds); },
            [](Fades& m, float seconds, lua::LuaFunction fn) { m.FadeOut(seconds, fn); })
        .Method("CloseUI", [](Fades& m) { m.CloseUI(); });
}

}  // namespace Bindings
