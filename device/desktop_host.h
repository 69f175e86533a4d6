#pragma once
// The host application of the desktop client: it answers the SDK layer's calls as a channel
// SDK would, by callbacks on "sdk_receiver" in a later frame, and the device queries (API level,
// version code). Its answers are client settings, so a run can pair it with the dev server:
// the login gives the user id and session token the dev server expects, the initialisation the
// dev server's third-pay address. Nothing it logs carries the session token.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/host/host_bridge.h"

class DesktopHost : public engine::Host {
public:
    struct Keys {
        static constexpr const char* UserId = "DesktopHost.UserId";
        static constexpr const char* UserName = "DesktopHost.UserName";
        static constexpr const char* SessionId = "DesktopHost.SessionId";
        static constexpr const char* AppId = "DesktopHost.AppId";
        static constexpr const char* ChannelId = "DesktopHost.ChannelId";
        static constexpr const char* ThirdPayUrl = "DesktopHost.ThirdPayUrl";
        static constexpr const char* Channel = "DesktopHost.Channel";
        static constexpr const char* Version = "DesktopHost.Version";
        static constexpr const char* PayResult = "DesktopHost.PayResult";
        static constexpr const char* SdkInt = "DesktopHost.SdkInt";
        static constexpr const char* PushToken = "DesktopHost.PushToken";
    };
    struct Defaults {
        static constexpr const char* UserId = "10001";
        static constexpr const char* UserName = "desktop";
        static constexpr const char* SessionId = "desktop-session";
        static constexpr const char* AppId = "1";
        static constexpr const char* ChannelId = "0";
        static constexpr const char* ThirdPayUrl = "http://127.0.0.1:18080/thirdpay";
        static constexpr const char* Channel = "desktop";
        static constexpr const char* Version = "1.0.0";
        static constexpr int32_t PayResult = 100;
        static constexpr int32_t SdkInt = 28;
        static constexpr const char* PushToken = "desktop-push-token";
    };

    engine::HostValue Call(std::string_view method, std::span<const engine::HostValue> args) override;
    // The methods called so far, in order (for the log and for tests).
    std::vector<std::string> calls() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};
