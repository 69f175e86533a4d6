#pragma once
// The push manager "PushMgr": registers the device with the host's push layer, schedules,
// repeats and cancels local notifications for the scripts, passes the registration token to the
// scripts and keeps "/push_log.txt" of what it scheduled and cancelled. The host's push object
// is named by a client setting (empty: none, so push calls only log).
#include <cstdint>
#include <span>
#include <string>

#include "core/base.h"
#include "engine/host/host_bridge.h"

class SDKPushXG : public Manager, public engine::MessageReceiver {
public:
    // The host's push class; empty by default.
    static constexpr const char* PushClassKey = "SDKPushXG.PushClass";

    void Start() override;
    void OnDestroy() override;
    bool ReceiveMessage(std::string_view method, const std::string& argument) override;

    void DisableDebug(bool disable) { no_log = disable; }
    void ShowNotifyDelay(int32_t uid, int64_t second, int32_t accept_from, int32_t accept_to, const std::string& title,
                         const std::string& content);
    void CancelNotify(int32_t uid);
    void ShowNotifyWhenRepeat(int32_t uid, const std::string& name, int64_t start_time, int64_t interval_time);
    void ToggleOnBootUpAuto();
    void TogglePushSets(int32_t key, bool value);
    static int64_t GetTimeStamp();
    void CallbackXG_SUC(const std::string& token);
    void CallbackXG_FAIL(const std::string&) {}

    const std::string& packageName();
    static std::string LogPath();
    bool no_log = false;

private:
    void Setup();
    bool GetAJO();
    void veltcalljava(const char* method, std::span<const engine::HostValue> args = {});
    void WriteLog(const std::string& message);

    std::string _packageName;
    bool _ajo = false;  // the host's push object was found
};
