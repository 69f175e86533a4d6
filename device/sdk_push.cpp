/*
 * Forwards the scripts' notification requests to the host and hands the host's registration token
 * to Lua. Start runs Setup, which looks up this package's row in the channel table and registers
 * with its keys. Outgoing calls share one gate, veltcalljava, which drops them in the editor and
 * while GetAJO finds no configured push class or no host. The way back is ReceiveMessage.
 * Scheduling and cancelling also write to the push log, and they do so even when the gate dropped
 * the call.
 */
#include "device/sdk_push.h"

#include <filesystem>
#include <fstream>

#include "core/lua_manager.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/text/datetime.h"
#include "engine/text/format.h"
#include "login/server_time.h"
#include "resources/json_manager.h"
#include "resources/resource_manager.h"

namespace {
// The initialiser runs for its side effect, the registration under the class name; the bool only
// gives it a place to run.
const bool kPushTypes = [] {
    engine::ComponentTypes::Register<SDKPushXG>("SDKPushXG");
    return true;
}();

// The token's first four characters: enough to tell two apart in a log.
std::string MaskedToken(const std::string& token) { return token.substr(0, std::min<size_t>(4, token.size())) + "***"; }
}  // namespace

std::string SDKPushXG::LogPath() { return engine::Application::persistentDataPath() + "/push_log.txt"; }

// Asked of the application once and then kept; while the identifier is empty, the next call asks
// again.
const std::string& SDKPushXG::packageName() {
    if (_packageName.empty()) _packageName = engine::Application::identifier();
    return _packageName;
}

void SDKPushXG::Start() {
    Setup();
    std::error_code ec;
    // Entries of the previous run go at each start. The error_code overload keeps a missing file
    // from raising.
    std::filesystem::remove(LogPath(), ec);
}

// Drops only the cached answer, so a later push call checks the setting and the host again.
void SDKPushXG::OnDestroy() { _ajo = false; }

// The first row with this package name wins and ends the search, so a duplicate further down has
// no effect.
void SDKPushXG::Setup() {
    auto bytes = ClientFramework::ResourceManager::LoadMultiVersionConfigBytes("normal/XGPushChannel");
    if (bytes) {
        try {
            for (ClientFramework::ConfigRow& row : ClientFramework::JsonManager::ParseConfigRows(std::move(*bytes))) {
                // A row without the column compares as an empty text and is passed over like a
                // foreign package.
                if (row.Get<std::string_view>("package_name").value_or("") != packageName()) continue;
                auto text = [&](const char* column) { return std::string(row.Get<std::string_view>(column).value_or("")); };
                const auto id = row["xg_app_id"];
                // The table may hold the id as an integer or as a real; a real is cut to a whole
                // number, so 12.0 is sent as 12.
                const int64_t appId = id.Kind() == ClientFramework::ConfigValueKind::Integer ? id.AsInteger() : int64_t(id.AsReal());
                engine::HostValue args[] = {appId, text("xg_app_key"), text("xg_channel_id"), text("xg_channel_key")};
                veltcalljava("VoskPushSetup", args);
                return;
            }
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("[SDKPushXG] normal/XGPushChannel unreadable: ") + e.what());
        }
    }
    // Reached without config bytes, without a matching row, and after the error line of an
    // unreadable table.
    engine::Log::Info("xg push not register,no config");
}

// Only success is remembered. A setting or host that arrives after a failed check is picked up by
// the next call.
bool SDKPushXG::GetAJO() {
    if (_ajo) return true;
    if (engine::Settings::Instance().GetString(PushClassKey).empty()) {
        engine::Log::Info("xg push not register,no activity");
        return false;
    }
    _ajo = engine::HostBridge::host() != nullptr;
    return _ajo;
}

// Callers get neither a result nor a host exception: a failed call ends as an error line, and the
// caller carries on.
void SDKPushXG::veltcalljava(const char* method, std::span<const engine::HostValue> args) {
    if (engine::Application::isEditor()) return;
    if (!GetAJO()) {
        engine::Log::Info("xg push not register,no ajo");
        return;
    }
    try {
        engine::HostBridge::Call(method, args);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[SDKPushXG] ") + method + " failed: " + e.what());
    }
}

void SDKPushXG::WriteLog(const std::string& message) {
    if (no_log) return;
    const std::string time = engine::text::DateTime::Now().ToString("yyyy-MM-dd HH:mm:ss").value_or("");
    // Opened and closed for each entry, so no handle stays open between calls. Binary mode keeps
    // the line end a single byte on every platform. An entry reads like "2024-01-05 08:30:00 :
    // ,--Remove one:uid:7".
    std::ofstream out(LogPath(), std::ios::app | std::ios::binary);
    out << time << " : ," << message << "\n";
    if (!out) engine::Log::Error("[SDKPushXG] cannot write " + LogPath());
}

void SDKPushXG::ShowNotifyDelay(int32_t uid, int64_t second, int32_t accept_from, int32_t accept_to, const std::string& title,
                                const std::string& content) {
    engine::HostValue args[] = {uid, second, accept_from, accept_to, title, content};
    veltcalljava("ShowNotifyDelay", args);
    WriteLog(engine::text::Format("++Add one:uid:{0},second:{1},accept_from:{2}, accept_to{3}, title:{4}, content:{5}", uid, second,
                                  accept_from, accept_to, title, content));
}

void SDKPushXG::CancelNotify(int32_t uid) {
    engine::HostValue args[] = {uid};
    veltcalljava("CancelNotify", args);
    WriteLog(engine::text::Format("--Remove one:uid:{0}", uid));
}

// The uid is not passed on: the host gets the name and the two times. This request leaves no entry
// in the push log.
void SDKPushXG::ShowNotifyWhenRepeat(int32_t, const std::string& name, int64_t start_time, int64_t interval_time) {
    engine::HostValue args[] = {name, start_time, interval_time};
    veltcalljava("ShowNotifyWhenRepeat", args);
}

void SDKPushXG::ToggleOnBootUpAuto() { veltcalljava("ToggleOnBootUpAuto"); }

void SDKPushXG::TogglePushSets(int32_t key, bool value) {
    engine::HostValue args[] = {key, value};
    veltcalljava("TogglePushSets", args);
}

// Server milliseconds cut to whole seconds: 1700000000999 gives 1700000000.
int64_t SDKPushXG::GetTimeStamp() { return int64_t(ServerTime::GetCurTime() / 1000); }

// Without an open Lua state, a MessagePush table or the function in it, the token is dropped
// quietly; nothing keeps it for later.
void SDKPushXG::CallbackXG_SUC(const std::string& token) {
    if (engine::Application::isEditor()) return;
    engine::Log::Info("param:" + MaskedToken(token));
    auto* lua = ClientFramework::LuaManager::Registered();
    if (!lua || !lua->IsOpen()) return;
    lua_State* L = lua->lua()->L();
    // Pushes one value even when the global is missing (nil), so both paths below must pop it to
    // leave the stack balanced.
    lua_getglobal(L, "MessagePush");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    engine::lua::LuaTable table = engine::lua::LuaTable::FromStack(L, -1);
    lua_pop(L, 1);
    if (!table.GetFunction("RequestSubmitTokenAndPhone").valid()) return;
    table.CallMethod("RequestSubmitTokenAndPhone", token, 1);
}

// True marks the method as handled. CallbackXG_FAIL is accepted and its argument ignored; other
// names give false.
bool SDKPushXG::ReceiveMessage(std::string_view method, const std::string& argument) {
    if (method == "CallbackXG_SUC") {
        CallbackXG_SUC(argument);
        return true;
    }
    if (method == "CallbackXG_FAIL") return true;
    return false;
}
