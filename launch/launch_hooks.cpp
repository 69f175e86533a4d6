/*
 * Routes the launch flow's boxes, tips and browser calls to installed callbacks, and logs or does
 * nothing where a slot is empty.
 */
#include "launch/launch_hooks.h"

#include "engine/log.h"
#include "engine/settings.h"
#include "engine/url.h"
#include "resources/asset_bundle_module.h"

LaunchHooks& LaunchHooks::Get() {
    static LaunchHooks hooks;
    return hooks;
}

namespace LaunchUi {

void ShowOK(const std::string& text, std::function<void()> onOk) {
    // An empty std::function tests false, so without an installed box only the log line appears
    // and onOk is dropped without being called.
    if (auto& show = AssetBundleModule::Hooks().showMessageBoxOK) return show(text, std::move(onOk));
    engine::Log::Warning("[LaunchUi]no message box to show:" + text);
}

void ShowOKCancel(const std::string& text, std::function<void()> onOk, std::function<void()> onCancel) {
    if (auto& show = LaunchHooks::Get().showMessageBoxOKCancel) return show(text, std::move(onOk), std::move(onCancel));
    engine::Log::Warning("[LaunchUi]no message box to ask:" + text);
}

void ShowTips(const std::string& text, std::function<void()> onBackground) {
    if (auto& show = LaunchHooks::Get().showMessageBoxTips) return show(text, std::move(onBackground));
    engine::Log::Warning("[LaunchUi]no tip box to show:" + text);
}

void CloseBox() {
    if (auto& close = AssetBundleModule::Hooks().closeMessageBox) close();
}

void ClearAllBoxes() {
    if (auto& clear = LaunchHooks::Get().clearAllMessageBoxes) clear();
}

void OpenUrl(const std::string& address) {
    if (address.empty()) return;
    std::string store = engine::Settings::Instance().GetString(kStoreSchemeKey, kStoreSchemeDefault);
    // With the default store scheme, https: and market: addresses pass and http: is refused. An
    // empty store setting leaves only https; without the empty() test, an empty scheme could match
    // it.
    if (!engine::IsHttpsUrl(address) && (store.empty() || engine::UrlScheme(address) != store)) {
        engine::Log::Warning("[LaunchUi]refused to open an address that is neither https nor the store's: " + address);
        return;
    }
    if (auto& open = LaunchHooks::Get().openUrl) return open(address);
    engine::Log::Info("[LaunchUi]open " + address + " (no browser on this host)");
}

}  // namespace LaunchUi
