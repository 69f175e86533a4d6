#include "device/desktop_host.h"

#include "device/sdk_push.h"
#include "device/vosk_sdk_mgr.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "resources/json_manager.h"

namespace {
std::string Setting(const char* key, const char* fallback) { return engine::Settings::Instance().GetString(key, fallback); }

void Answer(const char* method, const ClientFramework::Json& body) {
    engine::HostBridge::SendMessage(VoskSDKMgr::SDK_RECEIVER, method, ClientFramework::JsonManager::Serialize(body));
}

std::string FirstText(std::span<const engine::HostValue> args) {
    return args.empty() ? std::string() : engine::HostValueText(args.front());
}
}  // namespace

std::vector<std::string> DesktopHost::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

engine::HostValue DesktopHost::Call(std::string_view method, std::span<const engine::HostValue> args) {
    {
        std::lock_guard lock(m_mutex);
        m_calls.emplace_back(method);
    }
    using Json = ClientFramework::Json;
    const int32_t success = VoskSDKMgr::ErrorCode::SUCCESS;
    if (method == "InitSDK") {
        Answer("NotifyInitFinish", Json{{"result_code", success},
                                        {"app_id", Setting(Keys::AppId, Defaults::AppId)},
                                        {"channel_id", Setting(Keys::ChannelId, Defaults::ChannelId)},
                                        {"extra_params", Setting(Keys::ThirdPayUrl, Defaults::ThirdPayUrl)}});
        return {};
    }
    if (method == "Login") {
        engine::Log::Info("[DesktopHost] channel login as " + Setting(Keys::UserId, Defaults::UserId));
        Answer("NotifyLogin", Json{{"result_code", success},
                                   {"user_id", Setting(Keys::UserId, Defaults::UserId)},
                                   {"user_name", Setting(Keys::UserName, Defaults::UserName)},
                                   {"session_id", Setting(Keys::SessionId, Defaults::SessionId)}});
        return {};
    }
    if (method == "Logout") {
        Answer("NotifyLogout", Json{{"result_code", success}});
        return {};
    }
    if (method == "GetChannel") return Setting(Keys::Channel, Defaults::Channel);
    if (method == "GetVersion") return Setting(Keys::Version, Defaults::Version);
    if (method == "SubmitGameData") {
        engine::Log::Info("[DesktopHost] SubmitGameData " + SdkTextForLog(FirstText(args)));
        return {};
    }
    if (method == "PayItem") {
        engine::Log::Info("[DesktopHost] PayItem " + SdkTextForLog(FirstText(args)));
        Answer("NotifyPayResult", Json{{"result_code", engine::Settings::Instance().GetInt(Keys::PayResult, Defaults::PayResult)}});
        return {};
    }
    if (method == "SDK_INT") return engine::Settings::Instance().GetInt(Keys::SdkInt, Defaults::SdkInt);
    if (method == "GetVersionCode") return int32_t(engine::Application::profile().versionCode);
    if (method == "VoskPushSetup") {
        // Registration succeeds at once when the build names a push class.
        if (!engine::Settings::Instance().GetString(SDKPushXG::PushClassKey).empty())
            engine::HostBridge::SendMessage("GameManager", "CallbackXG_SUC", Setting(Keys::PushToken, Defaults::PushToken));
        return {};
    }
    static constexpr std::string_view kQuiet[] = {"ShowToolBar",      "SwitchAccount", "ExitGame",          "CallAnyFunction",
                                                  "ShowNotifyDelay",  "CancelNotify",  "ShowNotifyWhenRepeat", "ToggleOnBootUpAuto",
                                                  "TogglePushSets",   "CreateShareSupport"};
    for (std::string_view quiet : kQuiet)
        if (method == quiet) {
            engine::Log::Info("[DesktopHost] " + std::string(method));
            return {};
        }
    throw engine::HostCallError("the desktop host has no method " + std::string(method));
}
