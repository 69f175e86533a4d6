// The scripts' entry points of the core: LuaHelper and the world taps.
#include "bindings/bindings.h"
#include "core/game_manager.h"
#include "core/input_manager.h"
#include "core/lua_helper.h"
#include "core/lua_manager.h"
#include "engine/lua/binding.h"

namespace engine::lua {
// A native object made where its class is known: pushed as that class, or nil.
template <>
struct Stack<ClientFramework::ScriptObject> {
    // The object's own Push chooses the class, so a bound function can return a ScriptObject
    // without its lambda knowing which class that is. The specialization has Push but no Get: such
    // an object can leave native code as a result, while code reading one through
    // Stack<ScriptObject>::Get would not compile. It has to stand ahead of the registrations
    // below, because a specialization must be declared before the first use that would instantiate
    // the template.
    static void Push(lua_State* L, const ClientFramework::ScriptObject& v) { v.Push(L); }
};
}  // namespace engine::lua

namespace Bindings {

namespace lua = engine::lua;
using ClientFramework::LuaHelper;

namespace {

// GetType (full class name): the class table, or nil for a name no class carries.
int GetType(lua_State* L) {
    size_t length = 0;
    // A missing argument or a table raises a Lua error here, so the lines below can rely on a
    // string; a number is accepted and converted to its text. The pointer belongs to the Lua
    // string and stays valid because argument 1 remains on the stack for the whole call. The
    // length travels with it, so a name containing a zero byte is compared whole.
    const char* name = luaL_checklstring(L, 1, &length);
    // On success the class table is already on top of the stack. On failure nil takes that place,
    // so one value is returned either way and a script can test it directly: if GetType(name) then
    // ... end.
    if (!lua::PushClassTable(L, std::string_view(name, length))) lua_pushnil(L);
    return 1;
}

}  // namespace

// Scripts find these functions by the quoted names, so a changed string breaks callers even where
// the C++ name stays, and odd spellings such as RegesiterTimerCallBack are part of the interface.
// A Static entry wraps its call in a lambda whose parameter and result types state what has to be
// converted. A RawStatic entry is a plain Lua C function: it reads its own arguments from the
// stack and returns the number of results it pushed.
void RegisterEntryPoints(lua_State* L) {
    // A double holds whole numbers exactly up to 9007199254740992 (2^53), so clock values below
    // that reach scripts unchanged, and above it neighbouring values can merge. The two delays are
    // int32_t, which bounds them to 2147483647. For FilterWord the mask is a number and not a
    // string: FilterWord(text, 35) masks with "#", and 42 is the same "*" that the one-argument
    // form uses.
    lua::Class<LuaHelper>(L, "ClientFramework.LuaHelper")
        .Static("GetGameManager", [] { return LuaHelper::GetGameManager(); })
        .Static("GetLuaManager", [] { return LuaHelper::GetLuaManager(); })
        .Static("GetAudioManager", [] { return LuaHelper::GetAudioManager(); })
        .Static("GetPushManager", [] { return LuaHelper::GetPushManager(); })
        .Static("GetLoginManager", [] { return LuaHelper::GetLoginManager(); })
        .Static("GetDownloadManager", [] { return LuaHelper::GetDownloadManager(); })
        .Static("GetInputManager", [] { return LuaHelper::GetInputManager(); })
        .Static("GetVoskShareManager", [] { return LuaHelper::GetVoskShareManager(); })
        .Static("GetPanelManager", [] { return LuaHelper::GetPanelManager(); })
        .Static("GetResManager", [] { return LuaHelper::GetResManager(); })
        .Static("GetFadeInOutControl", [] { return LuaHelper::GetFadeInOutControl(); })
        .Static("GetNetConnectingControl", [] { return LuaHelper::GetNetConnectingControl(); })
        .Static("GetDialogueMgr", [] { return LuaHelper::GetDialogueMgr(); })
        .Static("GetShowUIModel", [] { return LuaHelper::GetShowUIModel(); })
        .Static("GetShowCharacterModel", [] { return LuaHelper::GetShowCharacterModel(); })
        .Static("GetGameTownSceneControl", [] { return LuaHelper::GetGameTownSceneControl(); })
        .Static("GetGameTownShaderControl", [] { return LuaHelper::GetGameTownShaderControl(); })
        .Static("GetHomeSceneControl", [] { return LuaHelper::GetHomeSceneControl(); })
        .Static("GetGuildSceneControl", [] { return LuaHelper::GetGuildSceneControl(); })
        .Static("GetMe", [] { return LuaHelper::GetMe(); })
        .Static("GetMyGuild", [] { return LuaHelper::GetMyGuild(); })
        .Static("GetServerNameByID", [](int32_t id) { return LuaHelper::GetServerNameByID(id); })
        .Static("GetServerDebugFileContent", [] { return LuaHelper::GetServerDebugFileContent(); })
        // The unsigned 64-bit clock values and time points reach the scripts as numbers.
        .Static("GetTickCount", [] { return double(LuaHelper::GetTickCount()); })
        .Static("GetCurTime", [] { return double(LuaHelper::GetCurTime()); })
        .Static("GetCurLocalTime", [] { return double(LuaHelper::GetCurLocalTime()); })
        .Static("RegisterNormalTimePoint", [](int32_t delay) { return double(LuaHelper::RegisterNormalTimePoint(delay)); })
        .Static("RegisterScalableTimePoint", [](int32_t delay) { return double(LuaHelper::RegisterScalableTimePoint(delay)); })
        .Static("RegesiterTimerCallBack", [](lua::LuaFunction fn) { LuaHelper::RegesiterTimerCallBack(fn); })
        .RawStatic("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
        .RawStatic("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc)
        .Static("SetReconnectSilentModel", [](bool silent) { LuaHelper::SetReconnectSilentModel(silent); })
        .Static("SetReconnectForceSilentModel", [](bool silent) { LuaHelper::SetReconnectForceSilentModel(silent); })
        .Static("PayItem", [](std::string item, std::function<void(int32_t)> fn) { LuaHelper::PayItem(item, std::move(fn)); })
        .Static("SetAutoDefineEvent", [](std::string id, std::string content) { LuaHelper::SetAutoDefineEvent(id, content); })
        .Static("ShowPersonalCenter", [] { LuaHelper::ShowPersonalCenter(); })
        .Static("ShowCustomService", [] { LuaHelper::ShowCustomService(); })
        .Static("CompleteTutorial", [] { LuaHelper::CompleteTutorial(); })
        .Static("IsSupporThirdPay", [] { return LuaHelper::IsSupporThirdPay(); })
        .Static("IsSupportWebActivity", [] { return LuaHelper::IsSupportWebActivity(); })
        .Static("IsIOSSPMode", [] { return LuaHelper::IsIOSSPMode(); })
        .Static("GetPlatformFlag", [] { return LuaHelper::GetPlatformFlag(); })
        .Static("SetGameData", [](std::string name, int32_t state, std::string reason) { LuaHelper::SetGameData(name, state, reason); })
        .Static("SetEconomy", [](std::string item, int32_t count, float price) { LuaHelper::SetEconomy(item, count, price); })
        .Static("HasFilterWord", [](std::string text) { return LuaHelper::HasFilterWord(text); })
        // The mask comes as a character code; "*" when only the text is given.
        .StaticOverload(
            "FilterWord", [](std::string text) { return LuaHelper::FilterWord(text); },
            [](std::string text, uint32_t mask) { return LuaHelper::FilterWord(text, char32_t(mask)); })
        .Static("IsValidName", [](std::string text) { return LuaHelper::IsValidName(text); })
        .Static("GetSystemLanguageName", [] { return LuaHelper::GetSystemLanguageName(); })
        .Static("GetNowCSLanguage", [] { return LuaHelper::GetNowCSLanguage(); })
        .Static("GetCSLangTypeList", [] { return LuaHelper::GetCSLangTypeList(); })
        .RawStatic("GetType", &GetType)
        .Static("ShowLogForGM", [] { LuaHelper::ShowLogForGM(); });

    // No members are listed because Manager, given as the base class, supplies what scripts can
    // call. The entry still gives the type a class name of its own. A function that exists just on
    // InputManager would have to be chained here.
    lua::Class<ClientFramework::InputManager, Manager>(L, "ClientFramework.InputManager");
    // The name is the handle of a tap: RemoveClick is given no function, so a script has to remove
    // with the same name it passed to AddClick.
    lua::Class<WorldTapForLua>(L, "WorldTapForLua")
        .Static("AddClick", [](std::string name, lua::LuaFunction fn) { WorldTapForLua::AddClick(name, fn); })
        .Static("RemoveClick", [](std::string name) { WorldTapForLua::RemoveClick(name); })
        .Static("SetMainCamera", [](engine::GameObject* go) { WorldTapForLua::SetMainCamera(go); });
}

}  // namespace Bindings
