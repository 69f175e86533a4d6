/*
 * Runs the channel SDK's session: initialisation, login, logout, account switch, role reports and
 * payment. Requests go to VoskSDKMgr inside Host, which turns exceptions into log lines. Answers
 * arrive as messages to a receiver object: SDKEventController maps the method name to an event
 * type, and Apply parses the text, updates the static flags that other layers poll and runs the
 * stored callbacks. Account and role are kept from the login events and copied into uploads and
 * pay requests, so those events have to come first.
 */
#include "device/sdk_manager.h"

#include <charconv>
#include <mutex>
#include <stdexcept>

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/text/format.h"
#include "engine/world.h"
#include "launch/client.h"

using ClientFramework::Json;
using Attr = VoskSDKMgr::AttrName;

VoskSDKMgr::VoskBaseData SDKManager::platformConfig;
// Raised by the login side through its hook; cleared here by Initialize, OnSDKLoginGame and
// ResetState.
bool SDKManager::hasCallSDKLogin = false;
std::optional<std::string> SDKManager::loginSDKCBInfo;
// True while a Login call waits for initialisation; it tells the Init callback to finish that
// login or report its failure.
bool SDKManager::isInitRetry = false;
bool SDKManager::isInitSucc = false;
bool SDKManager::isLogoutSucc = false;
bool SDKManager::isSwitchAcc = false;
bool SDKManager::isShouldRelogin = false;
bool SDKManager::hasReceiveRelogin = false;
bool SDKManager::logoutDoNotNeedRep = false;
bool SDKManager::hasCallInitialize = false;
std::function<void(int32_t)> SDKManager::payCallback;
// Neither Initialize nor the Logout callback clears the account or the role, so both outlast a
// logout until they are replaced or ResetState runs.
std::optional<SDKManager::UserAttribute> SDKManager::userAttr;
std::optional<SDKManager::RoleAttribute> SDKManager::roleAttr;
bool SDKManager::SupportThirdPay = false;
bool SDKManager::SupportWebActivity = false;
int32_t SDKManager::_channelId = -1;
std::optional<std::string> SDKManager::_channelName;
std::function<void()> SDKManager::_loginCallback;
std::function<void()> SDKManager::_loginFailCallback;
engine::Ref<engine::GameObject> SDKManager::_container;

namespace {
// Guards the creation of the receiver in Instance.
std::mutex g_syncRoot;
const bool kSdkReset = engine::World::AddProcessReset([] { SDKManager::ResetState(); });

std::string ItemText(const Json& v) {
    // A JSON string loses its quotes and other values keep their JSON form, so "6" and 6 both give
    // the text 6; null becomes empty text.
    if (v.is_null()) return {};
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// The member's text; raises to the script when the item lacks it.
std::string Member(const Json& item, const char* key) {
    auto it = item.find(key);
    // Only an absent key throws; a member that is present but null passes as empty text.
    if (it == item.end()) throw std::invalid_argument(std::string("the pay item has no \"") + key + "\"");
    return ItemText(*it);
}

std::optional<float> ParseFloat(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be consumed: "0.99" passes, while "0.99 x" and blank text give
    // nullopt. from_chars ignores the locale, so the decimal separator is a point on any device.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The shortest text that reads back as the same 32-bit float ("6", "0.99").
std::string FloatText(float value) {
    // The shortest form of a float fits well within 32 characters, so the error code needs no
    // check.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

// On as the integer 1, or the text "1" a client option sets.
bool SwitchSetting(const char* key) {
    const engine::Settings& settings = engine::Settings::Instance();
    return settings.GetInt(key, 0) == 1 || settings.GetString(key) == "1";
}

// This reader and the two below fall back to zero or empty text while the login side has not
// installed its hook, so uploads still go out.
int64_t PlayerValue(uint32_t key) {
    auto& read = SDKManager::login().playerValue;
    return read ? read(key) : 0;
}
uint64_t PlayerId() {
    auto& read = SDKManager::login().playerId;
    return read ? read() : 0;
}
std::string PlayerName() {
    auto& read = SDKManager::login().playerName;
    return read ? read() : std::string();
}
}  // namespace

SDKManager::Switches& SDKManager::switches() {
    static Switches s;
    return s;
}

// A function-local static exists from its first use, whatever the order of static initialisation.
// ResetState does not touch this table or switches(), so installed hooks survive a reset.
SDKManager::LoginSide& SDKManager::login() {
    static LoginSide side;
    return side;
}

void SDKManager::ResetState() {
    VoskSDKMgr::VoskBaseData::ins_key_count = 0;
    platformConfig = VoskSDKMgr::VoskBaseData();
    hasCallSDKLogin = isInitRetry = isInitSucc = isLogoutSucc = isSwitchAcc = false;
    isShouldRelogin = hasReceiveRelogin = logoutDoNotNeedRep = hasCallInitialize = false;
    SupportThirdPay = SupportWebActivity = false;
    loginSDKCBInfo.reset();
    payCallback = nullptr;
    userAttr.reset();
    roleAttr.reset();
    _channelId = -1;
    _channelName.reset();
    _loginCallback = nullptr;
    _loginFailCallback = nullptr;
    // With the reference dropped, the next Instance() call that finds a world creates a new
    // receiver.
    _container = {};
}

std::string SDKManager::RoleAttribute::ToString() const {
    return engine::text::Format("roleId:{0}roleLevel:{1}roleName:{2}roleCT:{3}roleLUT:{4}", roleId, roleLevel, roleName, roleCT,
                                roleLUT);
}

SDKManager& SDKManager::Instance() {
    static SDKManager instance;
    std::lock_guard lock(g_syncRoot);
    // Checked on each call, not just the first: a call made before a world exists skips the
    // receiver and a later one creates it.
    if (!_container && engine::World::TryCurrent()) {
        engine::GameObject* receiver = engine::GameObject::Create(VoskSDKMgr::SDK_RECEIVER);
        receiver->AddComponent<SDKEventController>();
        // SDK answers can arrive after a scene change, so the receiver has to outlive the scene it
        // was created in.
        engine::DontDestroyOnLoad(receiver);
        _container = receiver;
    }
    return instance;
}

const std::string& SDKManager::ChannelName() {
    if (!_channelName) _channelName = "Trel";
    return *_channelName;
}

// Keeps SDK exceptions away from the callers: they are logged under the given name and become
// false. Functions that start a request ignore the result; Apply uses it to abandon a login whose
// data cannot be converted.
bool SDKManager::Host(const char* what, const std::function<void()>& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[SDKManager] ") + what + " failed: " + e.what());
        return false;
    }
}

void SDKManager::InitSDK() {
    Host("InitSDK", [] { VoskSDKMgr::Inst().Init(); });
}

void SDKManager::Login(std::function<void()> action) {
    engine::Log::Info("Login--->");
    hasReceiveRelogin = false;
    isShouldRelogin = false;
    // An empty action keeps the stored callback. The Init callback relies on this when it resumes
    // a waiting login with a bare Login().
    if (action) _loginCallback = std::move(action);
    if (isInitSucc) {
        isInitRetry = false;
        Host("Login", [] { VoskSDKMgr::Inst().Login(); });
    } else {
        // Without a successful Init the login becomes an Init request. Apply then calls Login
        // again, this time with isInitSucc true, or runs the failure listener. The flag goes up
        // before the request so that an answer arriving during the call already sees it.
        isInitRetry = true;
        Host("InitSDK", [] { VoskSDKMgr::Inst().Init(); });
    }
}

void SDKManager::Logout() {
    // Lowered before the request, so that a true left from an earlier logout is not taken for this
    // one's success.
    isLogoutSucc = false;
    logoutDoNotNeedRep = false;
    RealLogout();
}

void SDKManager::LogoutDoNotNeedRep() {
    // Set ahead of the request because Apply reads it when the answer arrives, which could be
    // during the call itself.
    logoutDoNotNeedRep = true;
    RealLogout();
}

void SDKManager::RealLogout() {
    Host("Logout", [] { VoskSDKMgr::Inst().Logout(); });
}

void SDKManager::ExitGame() {
    engine::Log::Info("ExitGame--->");
    // Makes no SDK call; without the hook only the log line remains.
    if (auto& exit = login().exitGame) exit();
}

// Clears one login session but keeps isInitSucc and the failure listener, so the next login needs
// no second Init. It also drops the login callback, so the next Login has to bring its own.
void SDKManager::Initialize() {
    hasCallSDKLogin = false;
    loginSDKCBInfo.reset();
    isLogoutSucc = isSwitchAcc = isShouldRelogin = hasReceiveRelogin = false;
    _loginCallback = nullptr;
    logoutDoNotNeedRep = false;
    hasCallInitialize = true;
}

void SDKManager::InvokeLoginFailCallback() {
    if (!_loginFailCallback) return;
    // Moved out and cleared before the call, so a listener fires once, and a new one registered
    // while it runs is not wiped afterwards.
    auto action = std::move(_loginFailCallback);
    _loginFailCallback = nullptr;
    action();
}

void SDKManager::OnSDKLoginGame(const std::string& userId, const std::string& userName, const std::string& userToken) {
    userAttr.emplace(userId, userName, userToken);
    hasCallSDKLogin = hasReceiveRelogin = isShouldRelogin = false;
    loginSDKCBInfo.reset();
    auto& s = switches();
    // An installed switch hook takes precedence over the local setting. When the switch is on,
    // SupportThirdPay keeps its value here and the login side's check is asked with the user id;
    // when it is off, the flag is forced to false.
    if (s.isThirdPayOpen ? s.isThirdPayOpen() : SwitchSetting("treltechpay")) {
        if (auto& check = login().checkIsSupportThirdPay) check(userId);
    } else {
        SupportThirdPay = false;
    }
    SupportWebActivity = s.isWebActivityOpen ? s.isWebActivityOpen() : SwitchSetting("trel_web_activity");
}

void SDKManager::OnPlyerLogin(uint64_t createTime) {
    // The creation time may arrive before any role is known, so an empty role is made to hold it.
    if (!roleAttr) roleAttr.emplace();
    roleAttr->roleCT = std::to_string(createTime);
    engine::Log::Info("OnPlyerLogin-->" + roleAttr->ToString());
}

void SDKManager::OnRoleCreate(uint64_t roleId, const std::string& name, uint64_t createTime) {
    roleAttr.emplace(roleId, 1, name, std::to_string(createTime));
    Upload(UploadType::CreateRole);
    engine::Log::Info("OnRoleCreate-->" + roleAttr->ToString());
}

void SDKManager::OnRoleLogin() {
    // Copied out first, because emplace destroys the old role together with its creation time.
    std::string createTime = roleAttr ? roleAttr->roleCT : std::string();
    roleAttr.emplace(PlayerId(), PlayerValue(5), PlayerName(), std::move(createTime));
    Upload(UploadType::EnterGame);
    engine::Log::Info("OnRoleLogin-->" + roleAttr->ToString());
}

void SDKManager::OnValueChanged(uint32_t key, int64_t change, int32_t source) {
    if (key != 5) return;
    const int64_t level = PlayerValue(5);
    // A change as large as the level itself is a rise from zero, such as 10 at level 10, and is
    // not reported as a level-up; a change of 1 at level 10 is.
    if (change <= 0 || change >= level || !roleAttr) return;
    auto& clock = login().serverMillis;
    // The server's clock is preferred and the device's UTC time stands in without it. Both are in
    // milliseconds and the upload takes seconds: 1700000000500 becomes 1700000000.
    const uint64_t now = clock ? clock() : uint64_t(engine::Clock::UtcNowMillis());
    roleAttr.emplace(PlayerId(), level, PlayerName(), roleAttr->roleCT, std::to_string(now / 1000));
    Upload(UploadType::RoleLevelUp);
}

void SDKManager::OnTutorialComplete() {
    if (roleAttr) Upload(UploadType::CompleteTutorial);
}

void SDKManager::Upload(UploadType type) {
    // Indexed by the enum's value, so the order has to follow UploadType's declaration.
    static constexpr const char* kDataType[] = {VoskSDKMgr::CREATE_ROLE, VoskSDKMgr::ENTER_GAME, VoskSDKMgr::ROLE_LEVEL_UP,
                                                VoskSDKMgr::EXIT_GAME, VoskSDKMgr::COMPLETE_TUTORIAL};
    VoskSDKMgr::VoskBaseData data;
    data.SetData(Attr::DATA_TYPE, kDataType[size_t(type)]);
    data.SetData(Attr::USER_ID, userAttr ? userAttr->userId : std::string());
    data.SetData(Attr::USER_NAME, userAttr ? userAttr->userName : std::string());
    data.SetData(Attr::SESSION_ID, userAttr ? userAttr->userToken : std::string());
    data.SetData(Attr::SERVER_ID, Client::Zone);
    data.SetData(Attr::SERVER_NAME, Client::ZoneName);
    // A missing role is sent as a default one, not skipped.
    const RoleAttribute role = roleAttr.value_or(RoleAttribute());
    data.SetData(Attr::ROLE_ID, std::to_string(role.roleId));
    data.SetData(Attr::ROLE_NAME, role.roleName);
    data.SetData(Attr::ROLE_LEVEL, std::to_string(role.roleLevel));
    data.SetData(Attr::ROLE_LEVELUP_TIME, role.roleLUT);
    data.SetData(Attr::ROLE_CREATE_TIME, role.roleCT);
    data.SetData(Attr::ROLE_POWER, std::to_string(PlayerValue(6)));
    data.SetData(Attr::VIP_LEVEL, std::to_string(PlayerValue(17)));
    auto& guild = login().guildName;
    data.SetData(Attr::PARTY_NAME, guild ? guild() : std::string());
    data.SetData(Attr::SAVED_BALANCE, std::to_string(PlayerValue(1)));
    Host("SubmitGameData", [&] { VoskSDKMgr::Inst().UploadGameInfo(data); });
}

void SDKManager::Pay(const std::string& itemJson, std::function<void(int32_t)> callback) {
    // There is one slot: a new payment replaces the callback of an earlier one. It is stored
    // before the item is read.
    payCallback = std::move(callback);
    Json item = ClientFramework::JsonManager::Serializer().Read(itemJson);
    // A null item ends the call without a request and without running the callback. Other values
    // that are not objects, and missing required members, throw to the caller.
    if (item.is_null()) return;
    if (!item.is_object()) throw std::invalid_argument("the pay item is no JSON object");

    VoskSDKMgr::VoskBaseData data;
    const std::string payType = Member(item, "pay_type");
    data.SetData(Attr::PAY_TYPE, payType);
    data.SetData(Attr::SERVER_ID, Client::Zone);
    data.SetData(Attr::SERVER_NAME, Client::ZoneName);
    data.SetData(Attr::USER_ID, userAttr ? userAttr->userId : std::string());
    data.SetData(Attr::ROLE_ID, roleAttr ? std::to_string(roleAttr->roleId) : std::string());
    data.SetData(Attr::ROLE_NAME, roleAttr ? roleAttr->roleName : std::string());
    data.SetData(Attr::ROLE_LEVEL, roleAttr ? std::to_string(roleAttr->roleLevel) : std::string());
    data.SetData(Attr::SAVED_BALANCE, std::to_string(PlayerValue(1)));
    // These two pay types are sent without item details, so the request leaves before id, price
    // and count are demanded.
    if (payType == VoskSDKMgr::EXTRA || payType == VoskSDKMgr::EXTRA2) {
        Host("PayItem", [&] { VoskSDKMgr::Inst().PayItem(data); });
        return;
    }
    data.SetData(Attr::ITEM_ID, Member(item, "id"));
    data.SetData(Attr::ITEM_LOCAL_ID, Member(item, "item_local_id"));

    // The debug price and the callback address are downloaded switches: taken only where the
    // switch source admits them.
    const Switches& s = switches();
    // A missing hook counts as not admitted. The price then comes from the item's amount and the
    // callback address from the local setting.
    const bool admitted = s.admitted && s.admitted();
    const bool debugPrice = admitted && s.payDebugFlag && s.payDebugFlag();
    std::optional<float> price;
    std::string failure;
    if (debugPrice) {
        // With the debug flag on but no value hook, the price is 1.
        std::string value = s.payDebugValue ? s.payDebugValue() : std::string("1");
        price = ParseFloat(value);
        if (!price) failure = "the debug price is no number: " + value;
    } else if (auto amount = item.find("amount"); amount == item.end()) {
        failure = "the item has no \"amount\"";
    } else if (!(price = ParseFloat(ItemText(*amount)))) {
        failure = "\"amount\" is no number: " + ItemText(*amount);
    }
    // Any failure to get a price stops here: no request is sent and the callback is not run.
    if (!price) {
        engine::Log::Error("商品价格获取失败，无法支付：" + failure);
        return;
    }
    // The trip through float evens out the spelling, so "6.0", " 6 " and 6 are all sent as 6.
    data.SetData(Attr::REAL_PRICE, FloatText(*price));
    data.SetData(Attr::ITEM_DESC, Member(item, "desc"));
    data.SetData(Attr::RATIO, Member(item, "ratio"));
    const std::string count = Member(item, "count");
    const std::string type = Member(item, "type");
    // For type "1" the count is a quantity and also leads the name: count 60 and name Gold give
    // ITEM_COUNT 60 and ITEM_NAME 60Gold. Other types send a count of 1 and the bare name.
    // COIN_NUM carries the item's count in both cases.
    const bool byCount = type == "1";
    data.SetData(Attr::ITEM_COUNT, byCount ? count : std::string("1"));
    data.SetData(Attr::COIN_NUM, count);
    data.SetData(Attr::ITEM_NAME, byCount ? count + Member(item, "name") : Member(item, "name"));
    data.SetData(Attr::BILL_NUMBER, Member(item, "cp_order"));
    std::string callbackUrl = admitted ? (s.payCallbackUrl ? s.payCallbackUrl() : std::string())
                                       : engine::Settings::Instance().GetString(PayCallbackUrlKey);
    data.SetData(Attr::CP_CALLBACK_URL, std::move(callbackUrl));
    data.SetData(Attr::GIFT_ID, std::string());
    Host("PayItem", [&] { VoskSDKMgr::Inst().PayItem(data); });
}

void SDKManager::Apply(VoskSDKMgr::VoskEventType type, const std::string& text) {
    using E = VoskSDKMgr::VoskEventType;
    engine::Log::Info("OnVoskSDKEvent--->eventType:" + std::string(VoskSDKMgr::EventTypeName(type)) + "eventStr:" + SdkTextForLog(text));
    VoskSDKMgr::VoskBaseData data;
    int32_t result = 0;
    // If parsing throws, the event is dropped before any flag or callback is touched.
    try {
        data.StringToData(text);
        result = data.GetInt(Attr::RESULT_CODE);
    } catch (const std::exception& e) {
        engine::Log::Error("[SDKManager] callback " + std::string(VoskSDKMgr::EventTypeName(type)) + " dropped: " + e.what());
        return;
    }
    const bool success = result == VoskSDKMgr::ErrorCode::SUCCESS;
    switch (type) {
        case E::Init:
            // Stored before the retry below, because Login() branches on it and would otherwise
            // ask for Init again.
            isInitSucc = success;
            for (const char* key : {Attr::APP_ID, Attr::CHANNEL_ID, Attr::EXTRA_PARAMS}) platformConfig.SetData(key, data.GetData(key));
            if (isInitRetry) {
                // Cleared before either branch, since the failure listener may start a new login
                // that raises it again.
                isInitRetry = false;
                if (success)
                    Login();
                else
                    InvokeLoginFailCallback();
            }
            break;
        case E::Login:
            if (!success) {
                InvokeLoginFailCallback();
                break;
            }
            // The data has to be in place before the callback runs, so that the callback can read
            // it. If the conversion fails, neither the success callback nor the failure listener
            // is called.
            if (!Host("the login result", [&] { loginSDKCBInfo = VoskSDKMgr::Inst().ConvertToLoginData(data); })) break;
            if (_loginCallback) {
                // The copy keeps the function alive if it calls Login or Initialize, which replace
                // or clear the stored one while it runs.
                auto action = _loginCallback;  // stays stored
                action();
            }
            break;
        case E::Logout:
            loginSDKCBInfo.reset();
            // Initialize also lowers logoutDoNotNeedRep, so the choice holds for one logout and
            // the next ordinary one reports through isLogoutSucc.
            if (logoutDoNotNeedRep)
                Initialize();
            else
                isLogoutSucc = success;
            break;
        case E::Relogin:
            // Two flags, so that a failed switch can be told from no answer yet: hasReceiveRelogin
            // marks the arrival and isSwitchAcc the outcome.
            isSwitchAcc = success;
            hasReceiveRelogin = true;
            break;
        case E::Pay:
            if (payCallback) {
                auto callback = payCallback;  // stays stored
                // The callback receives 0 for success, 2 for a cancelled payment and 1 for any
                // other result code.
                callback(success ? 0 : result == VoskSDKMgr::ErrorCode::PAY_CANCEL ? 2 : 1);
            }
            break;
        // VipInfo and ExitGame events reach this point and have no effect beyond the log line.
        default: break;
    }
}

void VoskSDKMgr::OnVoskSDKEvent(VoskEventType type, const std::string& text) { SDKManager::Instance().Apply(type, text); }

// The name has to match a table entry exactly; an unlisted one returns false and changes nothing.
bool SDKEventController::ReceiveMessage(std::string_view method, const std::string& argument) {
    using E = VoskSDKMgr::VoskEventType;
    static constexpr std::pair<std::string_view, E> kMethods[] = {
        {"NotifyInitFinish", E::Init},     {"NotifyLogin", E::Login},     {"NotifyRelogin", E::Relogin}, {"NotifyLogout", E::Logout},
        {"NotifyPayResult", E::Pay},       {"NotifyVipInfo", E::VipInfo}, {"NotifyExitGame", E::ExitGame}};
    for (const auto& [name, type] : kMethods)
        if (name == method) {
            VoskSDKMgr::Inst().OnVoskSDKEvent(type, argument);
            return true;
        }
    return false;
}
