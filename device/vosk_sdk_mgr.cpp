/*
 * Packs game data into attribute maps and sends them to the host as JSON text through named calls.
 * VoskBaseData is the carrier both ways: SetData fills it and DataToString sends it, while
 * StringToData reads a text back in. Failed host calls and unreadable JSON are raised to the
 * caller; only SdkTextForLog catches, since it must always yield something to log.
 */
#include "device/vosk_sdk_mgr.h"

#include <charconv>
#include <stdexcept>

#include "engine/log.h"

using ClientFramework::Json;

int32_t VoskSDKMgr::VoskBaseData::ins_key_count = 0;

namespace {
// Makes a new process world number its maps from 0 again, as a real process start would.
const bool kCounterReset = engine::World::AddProcessReset([] { VoskSDKMgr::VoskBaseData::ins_key_count = 0; });

// Strings are returned without the quotes that dump would add; other values keep their JSON form,
// so 12 gives "12" and true gives "true".
std::string TextOf(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

// The whole text must be the number. "12" gives 12; "12a", " 12", "+12", an empty text and
// 2147483648, one above the range, give nothing.
std::optional<int32_t> ParseInt32(std::string_view text) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}
}  // namespace

// Set in the constructor so that it precedes every other member. The first map of a run gets "0",
// the next "1".
VoskSDKMgr::VoskBaseData::VoskBaseData() { m_map["data_ins_key"] = std::to_string(ins_key_count++); }

void VoskSDKMgr::VoskBaseData::SetData(std::string_view name, std::string value) { m_map[std::string(name)] = std::move(value); }

std::string VoskSDKMgr::VoskBaseData::GetData(std::string_view name) const {
    auto it = m_map.find(name);
    return it == m_map.end() ? std::string() : TextOf(*it);
}

// There is no fallback value: an absent or null attribute reads as empty text and raises too.
// GetBool rests on this, so a JSON true raises there, while 1 or "1" counts as true.
int32_t VoskSDKMgr::VoskBaseData::GetInt(std::string_view name) const {
    std::string text = GetData(name);
    if (auto value = ParseInt32(text)) return *value;
    throw std::invalid_argument("\"" + std::string(name) + "\" is no 32-bit integer: \"" + text + "\"");
}

std::string VoskSDKMgr::VoskBaseData::DataToString() const { return ClientFramework::JsonManager::Serialize(m_map); }

void VoskSDKMgr::VoskBaseData::StringToData(std::string_view text) {
    // Cleared before parsing, so text that raises leaves an empty map and no stale members. The
    // map's own "data_ins_key" goes as well; after copyData it carries the source's key.
    m_map = Json::object();
    Json parsed = ClientFramework::JsonManager::Serializer().Read(text.empty() ? std::string_view("{}") : text);
    if (parsed.is_object()) m_map = std::move(parsed);
}

std::string_view VoskSDKMgr::EventTypeName(VoskEventType type) {
    switch (type) {
        case VoskEventType::Init: return "Init";
        case VoskEventType::Login: return "Login";
        case VoskEventType::Logout: return "Logout";
        case VoskEventType::Relogin: return "Relogin";
        case VoskEventType::VipInfo: return "VipInfo";
        case VoskEventType::ExitGame: return "ExitGame";
        case VoskEventType::Pay: return "Pay";
    }
    // Reached by a number cast to the enum that matches no enumerator.
    return "Unknown";
}

VoskSDKMgr& VoskSDKMgr::Inst() {
    static VoskSDKMgr instance;
    return instance;
}

engine::HostValue VoskSDKMgr::Call(std::string_view method, std::span<const engine::HostValue> args) {
    return engine::HostBridge::Call(method, args);
}

void VoskSDKMgr::Init() { Call("InitSDK"); }
void VoskSDKMgr::Login() { Call("Login"); }
void VoskSDKMgr::Logout() { Call("Logout"); }
void VoskSDKMgr::SwitchAccount() { Call("SwitchAccount"); }
void VoskSDKMgr::ShowToolBar(bool visible) { engine::HostBridge::CallWith("ShowToolBar", visible); }
void VoskSDKMgr::ExitGame() { Call("ExitGame"); }

std::string VoskSDKMgr::GetChannel() { return engine::HostValueText(Call("GetChannel")); }
std::string VoskSDKMgr::GetSdkVersion() { return engine::HostValueText(Call("GetVersion")); }

void VoskSDKMgr::UploadGameInfo(const VoskBaseData& role) { engine::HostBridge::CallWith("SubmitGameData", role.DataToString()); }
void VoskSDKMgr::PayItem(const VoskBaseData& pay) { engine::HostBridge::CallWith("PayItem", pay.DataToString()); }

// The host method is a general entry point: the function wanted travels as the first argument, the
// user id as the second.
void VoskSDKMgr::GetVipInfo(const std::string& userId) {
    engine::HostBridge::CallWith("CallAnyFunction", std::string("GetVipInfo"), userId);
}

void VoskSDKMgr::LogEvents(const std::string& eventId, const std::string& content) {
    // Compared as text, so only the exact digits match; "010004" is ignored.
    if (eventId != std::to_string(TYPE_RECHARGE_SUCCESS)) return;
    // Created before the content is checked, so an event dropped for lack of a price still uses up
    // one counter value.
    VoskBaseData data;
    data.SetData(AttrName::DATA_TYPE, GAME_PURCHASE);
    Json parsed = ClientFramework::JsonManager::Serializer().Read(content);
    if (!parsed.is_object() || !parsed.contains("price")) return;
    // Raises for a missing member, but one present as null passes and becomes an empty text.
    auto member = [&](const char* key) {
        if (!parsed.contains(key)) throw std::invalid_argument(std::string("the purchase event has no \"") + key + "\"");
        return TextOf(parsed[key]);
    };
    data.SetData(AttrName::REAL_PRICE, member("price"));
    data.SetData(AttrName::ITEM_NAME, member("item_name"));
    data.SetData(AttrName::BILL_NUMBER, member("game_order_id"));
    // Optional: without it the attribute is left out of the report, not sent empty.
    if (parsed.contains("pay_type")) data.SetData(AttrName::PAY_TYPE, TextOf(parsed["pay_type"]));
    UploadGameInfo(data);
}

// An id or session missing from the login map goes out as an empty text, whereas a channel or
// version for which the host returns no value becomes a JSON null. Both are asked of the host on
// each call, so a failing host call raises here.
std::string VoskSDKMgr::ConvertToLoginData(const VoskBaseData& login) {
    auto hostText = [](const engine::HostValue& v) {
        return std::holds_alternative<std::monostate>(v) ? Json(nullptr) : Json(engine::HostValueText(v));
    };
    Json result = Json::object();
    result["id"] = login.GetData(AttrName::USER_ID);
    result["token"] = login.GetData(AttrName::SESSION_ID);
    result["data"] = hostText(Call("GetChannel"));
    result["version"] = hostText(Call("GetVersion"));
    return ClientFramework::JsonManager::Serialize(result);
}

std::string SdkTextForLog(std::string_view text) {
    try {
        Json parsed = ClientFramework::JsonManager::Serializer().Read(text);
        if (!parsed.is_object()) return std::string(text);
        // Only an existing key is masked, so the log still shows whether a session came:
        // {"session_id":"abc"} becomes {"session_id":"***"}, and a text without the key gains
        // none.
        if (parsed.contains("session_id")) parsed["session_id"] = "***";
        return ClientFramework::JsonManager::Serialize(parsed);
    } catch (const std::exception&) {
        // Unreadable text is shown only when it cannot hold the session.
        if (text.find("session_id") == std::string_view::npos) return std::string(text);
        // Only the length is shown, for example "<57 bytes, not JSON>" for a login answer cut off
        // midway.
        return "<" + std::to_string(text.size()) + " bytes, not JSON>";
    }
}
