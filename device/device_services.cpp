/*
 * Fills the hook tables of the script helper, the game loop, the launch flow, the login flow and
 * the click sounds with forwarders to the SDK manager, the audio manager and the device tool.
 * Installing only stores callables and one pointer, so the SDK is not touched until a hook runs.
 * Hooks that ask for state read SDKManager's static members at that moment; hooks that act go
 * through Instance(), which also creates the message receiver once a world exists.
 */
#include "device/device_services.h"

#include "core/client_hooks.h"
#include "core/facade.h"
#include "core/lua_helper.h"
#include "device/audio_manager.h"
#include "device/device_tool.h"
#include "device/sdk_manager.h"
#include "device/share_manager.h"
#include "device/vosk_sdk_mgr.h"
#include "engine/application.h"
#include "engine/log.h"
#include "launch/launch_hooks.h"
#include "login/login_hooks.h"
#include "ui/button_sound.h"

namespace DeviceServices {

namespace {
// Looked up again for each call; callers test the result, so a missing manager means silence, not
// a crash.
AudioManager* Audio() { return AppFacade::Instance().GetManager<AudioManager>(ManagerName::AudioMgr); }

// What the scripts' LuaHelper asks of the SDK layer.
class SdkServices : public ClientFramework::ISdkServices {
public:
    void Pay(const std::string& itemJson, std::function<void(int32_t)> callback) override {
        SDKManager::Instance().Pay(itemJson, std::move(callback));
    }
    void LogEvents(const std::string& eventId, const std::string& content) override { VoskSDKMgr::Inst().LogEvents(eventId, content); }
    void ShowToolBar(bool personalCentre) override { VoskSDKMgr::Inst().ShowToolBar(personalCentre); }
    void OnTutorialComplete() override { SDKManager::Instance().OnTutorialComplete(); }
    // Read at call time because the flag moves during a session: OnSDKLoginGame can clear it and
    // the sdkSetSupportThirdPay hook sets it.
    bool SupportThirdPay() override { return SDKManager::SupportThirdPay; }
    bool SupportWebActivity() override { return SDKManager::SupportWebActivity; }
};

}  // namespace

void Install() {
    // The view behaviour's click sounds.
    ButtonSound& sound = ButtonSound::Get();
    sound.soundIdOf = [](engine::GameObject* go) -> std::optional<int32_t> {
        auto* id = go ? go->GetComponent<SoundID>() : nullptr;
        return id ? std::optional<int32_t>(id->soundID) : std::nullopt;
    };
    sound.hasAudioManager = [] { return Audio() != nullptr; };
    sound.playSE = [](int32_t id) {
        if (AudioManager* audio = Audio()) audio->Play(SoundType::SE, id);
    };

    // Static because the helper keeps a bare pointer to it after Install returns; a plain local
    // would dangle.
    static SdkServices sdk;
    auto& helper = ClientFramework::LuaHelperTargets::Get();
    helper.sdk = &sdk;
    helper.shareManager = [] { return AppFacade::Instance().AddManager<VoskShareManager>(ManagerName::VoskShareManager); };

    auto& core = ClientHooks::Get();
    core.sdkLogoutSucc = [] { return SDKManager::isLogoutSucc; };
    core.sdkInitialize = [] { SDKManager::Instance().Initialize(); };
    // A successful Relogin callback raises this flag and reading does not lower it. Whoever acts
    // on it has to call sdkClearSwitchAcc, or the next poll sees the same switch again.
    core.sdkSwitchAcc = [] { return SDKManager::isSwitchAcc; };
    core.sdkClearSwitchAcc = [] { SDKManager::isSwitchAcc = false; };
    core.keepResolution = [] { DeviceTool::KeepResolution(); };

    auto& launch = LaunchHooks::Get();
    launch.initSDK = [] { SDKManager::Instance().InitSDK(); };
    launch.versionCode = [] {
        try {
            // Text that std::stoi cannot parse throws just as a failed host call does, and both
            // end in the fallback below.
            return AndroidNativeCode::GetVersionCode();
        } catch (const std::exception& e) {
            // Without the host's answer the packaged build's own code stands.
            engine::Log::Error(std::string("[AndroidNativeCode] no version code from the host: ") + e.what());
            return int32_t(engine::Application::profile().versionCode);
        }
    };
    launch.groupChannel = [] { return SDKManager::GetGroupChannel(); };
    launch.sdkChannelId = [] { return std::to_string(SDKManager::ChannelId()); };

    auto& login = LoginHooks::Get();
    login.sdkLoginGame = [](const std::string& id, const std::string& name, const std::string& token) {
        // Has to come before the role hooks if their uploads are to name the account: Upload sends
        // empty user fields while no account is stored.
        SDKManager::Instance().OnSDKLoginGame(id, name, token);
    };
    login.sdkRoleCreate = [](uint64_t id, const std::string& name, uint64_t createTime) {
        SDKManager::Instance().OnRoleCreate(id, name, createTime);
    };
    login.sdkRoleLogin = [] { SDKManager::Instance().OnRoleLogin(); };
    // OnRoleLogin carries over the creation time stored here, so a call made after sdkRoleLogin
    // comes too late for that upload.
    login.sdkPlayerLogin = [](uint64_t createTime) { SDKManager::Instance().OnPlyerLogin(createTime); };
    login.sdkValueChanged = [](uint32_t key, int64_t change, int32_t source) { SDKManager::Instance().OnValueChanged(key, change, source); };
    login.sdkLogout = [] { SDKManager::Instance().Logout(); };
    // The answer to this logout runs Initialize and leaves isLogoutSucc false, so a poll of
    // sdkLogoutSucc does not notice it.
    login.sdkLogoutDoNotNeedRep = [] { SDKManager::Instance().LogoutDoNotNeedRep(); };
    login.sdkExitGame = [] { SDKManager::Instance().ExitGame(); };
    login.sdkPlatformConfig = [](const std::string& attribute) { return SDKManager::platformConfig.GetData(attribute); };
    login.sdkSetSupportThirdPay = [](bool on) { SDKManager::SupportThirdPay = on; };
    login.sdkHasCallSDKLogin = [] { return SDKManager::hasCallSDKLogin; };
    login.sdkSetHasCallSDKLogin = [](bool on) { SDKManager::hasCallSDKLogin = on; };
    login.sdkIsShouldRelogin = [] { return SDKManager::isShouldRelogin; };
    login.sdkHasReceiveRelogin = [] { return SDKManager::hasReceiveRelogin; };
    login.sdkHasCallInitialize = [] { return SDKManager::hasCallInitialize; };
    // Initialize raises the flag and leaves it up; the login side acknowledges it here.
    login.sdkClearHasCallInitialize = [] { SDKManager::hasCallInitialize = false; };
    // Empty until a Login callback succeeds, and empty again after a Logout callback, Initialize
    // or OnSDKLoginGame.
    login.sdkLoginResult = [] { return SDKManager::loginSDKCBInfo; };
    login.sdkLogin = [](std::function<void()> onSuccess) { SDKManager::Instance().Login(std::move(onSuccess)); };
    login.sdkSetLoginFailedListener = [](std::function<void()> onFailed) {
        SDKManager::Instance().SetLoginFailedListener(std::move(onFailed));
    };
    login.playSound = [](int32_t id, int32_t type) {
        // The argument order turns round: the hook passes id, then type, while Play takes type
        // first. A type of 1 becomes SoundType::SE.
        if (AudioManager* audio = Audio()) audio->Play(SoundType(type), id);
    };
}

}  // namespace DeviceServices
