/*
 * Answers the scripts' host calls by finding a target at the moment of the call and forwarding to
 * it. Managers come from the application facade's registry by name; much of the rest comes through
 * the pointers and functions in one shared LuaHelperTargets, or through ClientHooks. No target is
 * cached here, so one installed or replaced later takes effect on the next call. A missing target
 * mostly yields null, false, an empty ScriptObject or no action, while the time point calls throw
 * when the game manager or its timer is absent.
 */
#include "core/lua_helper.h"

#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/client_hooks.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/input_manager.h"
#include "core/lua_manager.h"
#include "core/script_timer.h"
#include "core/string_const.h"
#include "engine/application.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/lua/stack.h"
#include "engine/world.h"

namespace ClientFramework {

// Leaves exactly one value on the stack. Of sets m_push only for a non-null object, so testing the
// function covers both a default-made wrapper and one made from null.
void ScriptObject::Push(lua_State* L) const {
    if (m_push)
        m_push(L, m_object);
    else
        lua_pushnil(L);
}

// The static is built on the first call, so start-up code may install targets whatever the order
// of static initialisation. The fields themselves have no lock.
LuaHelperTargets& LuaHelperTargets::Get() {
    static LuaHelperTargets targets;
    return targets;
}

namespace {

LuaHelperTargets& T() { return LuaHelperTargets::Get(); }

engine::Object* Registered(const char* name) { return AppFacade::Instance().GetManagerObject(name); }

// Calling an empty std::function throws std::bad_function_call, so a maker that is not installed
// is answered with null.
engine::Object* Made(const std::function<engine::Object*()>& make) { return make ? make() : nullptr; }

// The script timers of the game manager, and its clock for them.
template <class Timer>
uint64_t RegisterTimePoint(const char* module, int32_t delay, int32_t (GameManager::*frame)() const) {
    GameManager* game = LuaHelper::GetGameManager();
    if (!game) throw std::runtime_error("no GameManager is registered");
    auto* timer = game->GetGameModule<Timer>(module);
    if (!timer) throw std::runtime_error(std::string("no game module ") + module);
    // Both operands are widened before the addition. Frame 100 with delay -150 gives -50 and
    // registers 0; frame 2147483647 with delay 1 gives 2147483648 instead of overflowing.
    int64_t sum = int64_t((game->*frame)()) + int64_t(delay);
    return timer->Register(uint64_t(sum < 0 ? 0 : sum));
}

// The payload calls: (buffer or text, function or nil). The function runs in the script's own
// call, so an error it raises goes on to the calling script as it was raised, with no native
// frame left to unwind. Returns the payload's length.
size_t CallWithPayload(lua_State* L) {
    // Testing the exact type turns numbers away, which lua_isstring would accept and lua_objlen
    // would convert in place. The length counts bytes, embedded zeros included.
    if (lua_type(L, 1) != LUA_TSTRING) luaL_typerror(L, 1, "string");
    size_t length = lua_objlen(L, 1);
    if (lua_isfunction(L, 2)) {
        // lua_call wants the function below its argument. Copies are pushed, so the call consumes
        // those and the originals stay in slots 1 and 2.
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 1);
        lua_call(L, 1, 0);
    } else if (!lua_isnoneornil(L, 2)) {
        luaL_typerror(L, 2, "function or nil");
    }
    return length;
}

}  // namespace

// ---------------- managers and singletons ----------------

GameManager* LuaHelper::GetGameManager() { return dynamic_cast<GameManager*>(Registered(ManagerName::Game)); }
// The cast gives null both when the name is unregistered and when the registered object is of
// another class, so callers have one test to make.
LuaManager* LuaHelper::GetLuaManager() { return dynamic_cast<LuaManager*>(Registered(ManagerName::Lua)); }
engine::Object* LuaHelper::GetAudioManager() { return Registered(ManagerName::AudioMgr); }
engine::Object* LuaHelper::GetPushManager() { return Registered(ManagerName::PushMgr); }
engine::Object* LuaHelper::GetLoginManager() { return Registered(ManagerName::LoginManager); }
engine::Object* LuaHelper::GetDownloadManager() { return Registered(ManagerName::DownloadManager); }
InputManager* LuaHelper::GetInputManager() { return dynamic_cast<InputManager*>(Registered(ManagerName::UserInput)); }

// An installed shareManager has the last word: if it returns null, the registry is not tried.
engine::Object* LuaHelper::GetVoskShareManager() {
    if (T().shareManager) return T().shareManager();
    return Registered(ManagerName::VoskShareManager);
}

engine::Object* LuaHelper::GetPanelManager() { return Made(T().panelManager); }
engine::Object* LuaHelper::GetResManager() { return Made(T().resManager); }
engine::Object* LuaHelper::GetFadeInOutControl() { return Made(T().fadeControl); }
engine::Object* LuaHelper::GetNetConnectingControl() { return Made(T().netConnectingControl); }

ScriptObject LuaHelper::GetDialogueMgr() { return T().presenters ? T().presenters->GetDialogueMgr() : ScriptObject(); }
ScriptObject LuaHelper::GetShowUIModel() { return T().presenters ? T().presenters->GetShowUIModel() : ScriptObject(); }
ScriptObject LuaHelper::GetShowCharacterModel() { return T().presenters ? T().presenters->GetShowCharacterModel() : ScriptObject(); }
engine::Object* LuaHelper::GetGameTownSceneControl() { return T().scenes ? T().scenes->GetGameTownSceneControl() : nullptr; }
engine::Object* LuaHelper::GetGameTownShaderControl() { return T().scenes ? T().scenes->GetGameTownShaderControl() : nullptr; }
engine::Object* LuaHelper::GetHomeSceneControl() { return T().scenes ? T().scenes->GetHomeSceneControl() : nullptr; }
engine::Object* LuaHelper::GetGuildSceneControl() { return T().scenes ? T().scenes->GetGuildSceneControl() : nullptr; }
ScriptObject LuaHelper::GetMe() { return T().session ? T().session->GetMe() : ScriptObject(); }
ScriptObject LuaHelper::GetMyGuild() { return T().session ? T().session->GetMyGuild() : ScriptObject(); }

// ---------------- server list, switch file and clock ----------------

std::string LuaHelper::GetServerNameByID(int32_t id) { return T().launchFiles ? T().launchFiles->GetServerNameByID(id) : "Error"; }

// A missing target, a path that raises and an unreadable file all end in the one catch. An empty
// file also gives the empty text, so only the log entry tells the two apart.
std::string LuaHelper::GetServerDebugFileContent() {
    try {
        if (!T().launchFiles) throw std::runtime_error(kLaunchFilesMissing);
        std::string path = T().launchFiles->DebugFilePath();
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return "";
    }
}

uint64_t LuaHelper::GetTickCount() {
    if (T().serverClock) return T().serverClock->GetCurTime();
    // A device clock set before 1970 is negative; clamping gives 0, where a plain cast would turn
    // -1 into 18446744073709551615.
    int64_t now = engine::Clock::UtcNowMillis();
    return uint64_t(now < 0 ? 0 : now);
}

uint64_t LuaHelper::GetCurTime() { return GetTickCount() / 1000; }

// Both sources count milliseconds, so both are divided here; 1999 becomes 1.
uint64_t LuaHelper::GetCurLocalTime() {
    if (T().serverClock) return T().serverClock->GetCurLocalTime() / 1000;
    int64_t now = engine::Clock::LocalNowMillis();
    return uint64_t(now < 0 ? 0 : now) / 1000;
}

// ---------------- script time points ----------------

uint64_t LuaHelper::RegisterNormalTimePoint(int32_t time_delay) {
    return RegisterTimePoint<NormalScriptTimer>("NormalScriptTimer", time_delay, &GameManager::GetLogicFrame);
}

uint64_t LuaHelper::RegisterScalableTimePoint(int32_t time_delay) {
    return RegisterTimePoint<ScalableScriptTimer>("ScalableScriptTimer", time_delay, &GameManager::GetBattleLogicFrame);
}

// An invalid function clears the callback. Otherwise the lambda holds its own copy of the
// reference, and the point goes to Lua as a double, which is exact up to 2^53.
void LuaHelper::RegesiterTimerCallBack(const engine::lua::LuaFunction& call_back) {
    if (!call_back.valid()) {
        ScriptTimer::RegisterOnTimeCallback(nullptr);
        return;
    }
    ScriptTimer::RegisterOnTimeCallback([call_back](uint64_t point, bool scalable) { call_back.Call(double(point), scalable); });
}

// ---------------- payload calls ----------------

int LuaHelper::OnCallLuaFunc(lua_State* L) {
    size_t length = CallWithPayload(L);
    engine::Log::Warning("OnCallLuaFunc length:>>" + std::to_string(length));
    return 0;
}

int LuaHelper::OnJsonCallFunc(lua_State* L) {
    CallWithPayload(L);
    return 0;
}

// ---------------- waiting overlay ----------------

void LuaHelper::SetReconnectSilentModel(bool silent) {
    if (T().setReconnectSilent) T().setReconnectSilent(silent);
    // Logged even when no switch is installed, so the line shows the request and not its effect.
    engine::Log::Info(std::string("设置重连静默模式") + (silent ? "True" : "False"));
}

void LuaHelper::SetReconnectForceSilentModel(bool silent) {
    if (auto& force = ClientHooks::Get().setWaitingOverlayForceSilent) force(silent);
}

// ---------------- host SDK layer ----------------

void LuaHelper::PayItem(const std::string& itemData, std::function<void(int32_t)> payCallback) {
    // With no SDK layer the callback is dropped without being called, so no result code reaches
    // the script.
    if (T().sdk) T().sdk->Pay(itemData, std::move(payCallback));
}

void LuaHelper::SetAutoDefineEvent(const std::string& eventId, const std::string& content) {
    if (T().sdk) T().sdk->LogEvents(eventId, content);
}

void LuaHelper::ShowPersonalCenter() {
    // ShowCustomService makes the same tool bar call; the flag true picks the personal centre.
    if (T().sdk) T().sdk->ShowToolBar(true);
}

void LuaHelper::ShowCustomService() {
    if (T().sdk) T().sdk->ShowToolBar(false);
}

void LuaHelper::CompleteTutorial() {
    if (T().sdk) T().sdk->OnTutorialComplete();
}

bool LuaHelper::IsSupporThirdPay() { return T().sdk && T().sdk->SupportThirdPay(); }
bool LuaHelper::IsSupportWebActivity() { return T().sdk && T().sdk->SupportWebActivity(); }
bool LuaHelper::IsIOSSPMode() {
    auto& mode = ClientHooks::Get().isIOSSPMode;
    return mode && mode();
}

// ---------------- words and languages ----------------

bool LuaHelper::HasFilterWord(std::string_view text) { return T().hasFilterWord && T().hasFilterWord(text); }

std::string LuaHelper::FilterWord(std::string_view text, char32_t mask) {
    return T().filterWord ? T().filterWord(text, mask) : std::string(text);
}

// The non-text check comes first and can settle the answer alone. A check that is not installed
// passes, so with neither installed any text is valid, the empty one included.
bool LuaHelper::IsValidName(std::string_view text) {
    if (T().hasNontext && T().hasNontext(text)) return false;
    return !HasFilterWord(text);
}

std::string LuaHelper::GetSystemLanguageName() { return std::string(engine::SystemLanguageName(engine::Application::systemLanguage())); }

std::string LuaHelper::GetNowCSLanguage() { return StringConst::GetNowLanguage(); }

std::optional<std::vector<std::string>> LuaHelper::GetCSLangTypeList() { return StringConst::CSLanguageTypeList(); }

// ---------------- others ----------------

void LuaHelper::ShowLogForGM() {
    if (T().showLogViewer) T().showLogViewer();
}

}  // namespace ClientFramework
