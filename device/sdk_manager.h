#pragma once
// The game's state of the host SDK layer: initialisation, the channel account login and its
// result, the logout and account-switch flags the game loop polls, the channel's platform
// configuration, the user and role records behind role-data reports and pay orders, and the
// script callback of the running payment. One process-wide state; the host's callbacks reach
// it through SDKEventController on "sdk_receiver".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "device/vosk_sdk_mgr.h"
#include "engine/host/host_bridge.h"
#include "engine/object.h"

class SDKManager {
public:
    struct UserAttribute {
        UserAttribute(std::string id, std::string name, std::string token)
            : userId(std::move(id)), userName(std::move(name)), userToken(std::move(token)) {}
        std::string userId, userName, userToken;
    };
    struct RoleAttribute {
        RoleAttribute() = default;
        RoleAttribute(uint64_t id, int64_t level, std::string name, std::string createTime, std::string levelUpTime = {})
            : roleId(id), roleLevel(level), roleName(std::move(name)), roleCT(std::move(createTime)), roleLUT(std::move(levelUpTime)) {}
        uint64_t roleId = 0;
        int64_t roleLevel = 0;
        std::string roleName;
        std::string roleCT;
        std::string roleLUT;
        std::string ToString() const;
    };
    enum class UploadType : int32_t { CreateRole = 0, EnterGame = 1, RoleLevelUp = 2, ExitGame = 3, CompleteTutorial = 4 };

    // The downloaded switches the SDK layer reads (the debug switch file's). Until a switch
    // source is installed, downloaded switches are not admitted: the two options below come
    // from client settings of the same names (integer, on at 1, default off).
    struct Switches {
        std::function<bool()> isThirdPayOpen;     // "treltechpay"
        std::function<bool()> isWebActivityOpen;  // "trel_web_activity"
        // Whether the pay switches below may come from a download at all.
        std::function<bool()> admitted;
        std::function<bool()> payDebugFlag;                // "pay_debug_flag" is 1
        std::function<std::string()> payDebugValue;        // "pay_debug_flag_value"
        std::function<std::string()> payCallbackUrl;       // the channel entry's "pay_callback_url"
    };
    static Switches& switches();
    // The login flow as the SDK layer reaches it, installed at start-up: the exit confirmation,
    // the third-pay query, the player's id, name, values and guild, and the server's clock.
    // Until installed there is no player (zeros and empty texts), neither call does anything
    // and the clock is the device's.
    struct LoginSide {
        std::function<void()> exitGame;                                      // LoginManager.ExitGame
        std::function<void(const std::string& userId)> checkIsSupportThirdPay;  // LoginManager's query
        std::function<uint64_t()> playerId;
        std::function<std::string()> playerName;
        std::function<int64_t(uint32_t key)> playerValue;
        std::function<std::string()> guildName;  // empty without a guild
        std::function<uint64_t()> serverMillis;  // ServerTime.GetCurTime
    };
    static LoginSide& login();
    // The client setting that gives "cp_callback_url" while downloaded switches are not admitted.
    static constexpr const char* PayCallbackUrlKey = "SDKManager.PayCallbackUrl";

    // Creates the receiver object "sdk_receiver" (kept across loads) on first use.
    static SDKManager& Instance();

    static int32_t ChannelId() { return _channelId == -1 ? 0 : _channelId; }
    static const std::string& ChannelName();
    static int32_t GetGroupChannel() { return ChannelId() + 50000; }

    // Host operations. A host call that cannot be made is logged here.
    void InitSDK();
    void Init() { InitSDK(); }
    void Login(std::function<void()> action = {});
    void Logout();
    void LogoutDoNotNeedRep();
    void ExitGame();
    void OnExitGame() {}
    void Initialize();
    void SetLoginFailedListener(std::function<void()> action) { _loginFailCallback = std::move(action); }
    void InvokeLoginFailCallback();

    // Reports of the login flow.
    void OnSDKLoginGame(const std::string& userId, const std::string& userName, const std::string& userToken);
    void OnPlyerLogin(uint64_t createTime);
    void OnRoleCreate(uint64_t roleId, const std::string& name, uint64_t createTime);
    void OnRoleLogin();
    void OnValueChanged(uint32_t key, int64_t change, int32_t source);
    void OnTutorialComplete();

    // A pay order from the scripts; the result reaches callback as 0 (paid), 2 (cancelled) or
    // 1 (failed). Raises (to the script) for an item text that is not JSON or lacks a member.
    void Pay(const std::string& itemJson, std::function<void(int32_t)> callback);
    void PayItem(const std::string& itemJson, std::function<void(int32_t)> callback) { Pay(itemJson, std::move(callback)); }

    // Applies one host callback (VoskSDKMgr::OnVoskSDKEvent).
    void Apply(VoskSDKMgr::VoskEventType type, const std::string& text);

    static VoskSDKMgr::VoskBaseData platformConfig;
    static bool hasCallSDKLogin;
    static std::optional<std::string> loginSDKCBInfo;
    static bool isInitRetry;
    static bool isInitSucc;
    static bool isLogoutSucc;
    static bool isSwitchAcc;
    static bool isShouldRelogin;
    static bool hasReceiveRelogin;
    static bool logoutDoNotNeedRep;
    static bool hasCallInitialize;
    static std::function<void(int32_t)> payCallback;
    static std::optional<UserAttribute> userAttr;
    static std::optional<RoleAttribute> roleAttr;
    static bool SupportThirdPay;
    static bool SupportWebActivity;

    // Back to the state of a process start (the process world's end).
    static void ResetState();

private:
    void RealLogout();
    void Upload(UploadType type);
    // Runs a host call; a failure is logged and reported as false.
    static bool Host(const char* what, const std::function<void()>& call);

    static int32_t _channelId;
    static std::optional<std::string> _channelName;
    static std::function<void()> _loginCallback;
    static std::function<void()> _loginFailCallback;
    static engine::Ref<engine::GameObject> _container;
};

// The host's seven callback methods on "sdk_receiver".
class SDKEventController : public engine::Behaviour, public engine::MessageReceiver {
public:
    bool ReceiveMessage(std::string_view method, const std::string& argument) override;
};
