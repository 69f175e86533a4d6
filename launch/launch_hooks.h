#pragma once
// What the launch flow calls in the folders above it (device, net, login) and in UI parts that
// are not built yet (message boxes, panels, the logo panel). The client installs them at
// start-up; each default answers as noted, logging where something would have been shown.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class GameObject;
}

struct LaunchHooks {
    static LaunchHooks& Get();

    // Device and SDK.
    std::function<void()> initSDK;                // SDKManager.InitSDK; nothing
    std::function<int32_t()> versionCode;         // AndroidNativeCode.GetVersionCode; the device profile's
    std::function<int32_t()> groupChannel;        // SDKManager.GetGroupChannel; 0
    std::function<std::string()> sdkChannelId;    // SDKManager.ChannelId; empty
    // Net.
    std::function<void()> netClose;               // Net.Close; nothing
    // Notices: whether one of the type is published; showing one answers whether it showed.
    std::function<bool(int32_t type)> checkNoticeExist;  // none published
    std::function<bool(int32_t type, std::function<void()> onConfirm, const std::string& buttonText,
                       const std::string& address, bool manual)>
        showNoticeUI;                              // nothing shown
    std::function<void()> clearNoticeVersion;     // deletes the setting "NoticePrefsKey"
    // Message boxes (empty title, default button texts, OK icon, unique and pushed).
    std::function<void(const std::string& text, std::function<void()> onOk, std::function<void()> onCancel)>
        showMessageBoxOKCancel;                   // logged
    std::function<void(const std::string& text, std::function<void()> onBackground)> showMessageBoxTips;  // logged
    std::function<void()> clearAllMessageBoxes;   // nothing
    // Panels: opens a panel template from the local resources and calls back with its object.
    std::function<void(const std::string& path, std::function<void(engine::GameObject*)> done)> openLocalPanel;  // logged
    std::function<void()> closeLogoPanel;         // UI_Logo_Panel.CloseUI (installed by the logo panel's file)
    // Device: DeviceTool.ApplyGraphicLevel; logged.
    std::function<void(int32_t level)> applyGraphicLevel;
    // Notices: NoticeConfig.Load of the group's file; true (nothing published).
    std::function<bool(const std::string& path)> loadNotices;
    // NoticeConfig.CloseNoticeUI; nothing.
    std::function<void()> closeNoticeUI;
    // The login scene controller's object group of the scene type, when it exists; nothing.
    std::function<void(int32_t loginSceneType)> showLoginSceneGroup;
    // The login manager: whether it exists yet, and its ShowLoginPanel. None; nothing.
    std::function<bool()> loginManagerExists;
    std::function<void()> showLoginPanel;
    // The platform call that opens an address in the browser or store; logged.
    std::function<void(const std::string& address)> openUrl;
};

// The calls with their defaults. The OK box goes to the bundle manager's box stand-in
// (AssetBundleModule::Hooks().showMessageBoxOK / closeMessageBox) so both share one box manager.
namespace LaunchUi {
void ShowOK(const std::string& text, std::function<void()> onOk);
void ShowOKCancel(const std::string& text, std::function<void()> onOk, std::function<void()> onCancel);
void ShowTips(const std::string& text, std::function<void()> onBackground);
void CloseBox();
void ClearAllBoxes();
// Opens an "https:" address or one of the store scheme (setting "LaunchUi.StoreScheme",
// default "market"); any other is logged and refused. Empty: nothing.
void OpenUrl(const std::string& address);
inline constexpr const char* kStoreSchemeKey = "LaunchUi.StoreScheme";
inline constexpr const char* kStoreSchemeDefault = "market";
}  // namespace LaunchUi
