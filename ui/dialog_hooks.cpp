/*
 * Fills the callback slots of lower-level modules with lambdas that reach the dialog managers, so
 * those modules can open and close dialogs without depending on them. The managers are looked up
 * inside the lambdas, at call time, so installing the hooks creates no dialog. InstallHooks
 * registers the component types first, because panels loaded through these hooks need them.
 */
#include "ui/dialog_hooks.h"

#include <mutex>

#include "core/client_hooks.h"
#include "core/lua_helper.h"
#include "engine/tween/tween.h"
#include "resources/asset_bundle_module.h"
#include "resources/download_manager.h"
#include "resources/resource_manager.h"
#include "ui/fade_in_out.h"
#include "ui/loading_manager.h"
#include "ui/message_box.h"
#include "ui/panel_manager.h"
#include "ui/waiting_panel.h"

namespace UIDialogs {

namespace {

// The download manager's overlay and retry box.
class DownloadUi : public ClientFramework::IDownloadUi {
public:
    // The kind of overlay crosses the interface as a plain integer and is cast back without a
    // range check, so callers must pass valid FloatType values.
    void RequestWaiting(int32_t floatType) override { UI_Waiting_Panel_Manager::GetInstance()->ShowUI(FloatType(floatType)); }
    void ReleaseWaiting(int32_t floatType) override { UI_Waiting_Panel_Manager::GetInstance()->HideUI(FloatType(floatType)); }
    bool ShowRetryBox(const std::string& text, std::function<void()> onOk, std::function<void()> onCancel) override {
        return UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel("", text, std::move(onOk), std::move(onCancel), {}, {}, true,
                                                                        "", "", true, true, true);
    }
    void CloseBox() override {
        // Existing may give null, in which case there is no box to close and nothing is done.
        if (UI_MessageBox_Manager* boxes = UI_MessageBox_Manager::Existing()) boxes->CloseUI();
    }
};

}  // namespace

void RegisterTypes() {
    static std::once_flag once;
    // InstallHooks also comes through here, so the once flag keeps a second call from registering
    // the types again.
    std::call_once(once, [] {
        using engine::ComponentTypes;
        // The string is the lookup key and is separate from the C++ name: if the class is renamed,
        // the key must stay as the templates have it.
        ComponentTypes::Register<UI_MessageBox_Update>("UI_MessageBox_Update");
        ComponentTypes::Register<FloatDelayCtrl>("FloatDelayCtrl");
        ComponentTypes::Register<UI_FadeInOut_Update>("UI_FadeInOut_Update");
        ComponentTypes::Register<UI_Loading_Update>("UI_Loading_Update");
    });
}

void InstallHooks() {
    RegisterTypes();
    auto& h = ClientHooks::Get();
    // The returned pointer is dropped on purpose: the call matters only because it brings the
    // manager into being.
    h.createWaitingOverlay = [] { UI_Waiting_Panel_Manager::GetInstance(); };
    h.setWaitingOverlayForceSilent = [](bool on) { UI_Waiting_Panel_Manager::GetInstance()->SetForceSilentMode(on); };
    h.closeFadeIfExists = [] {
        // GetInst would create a manager and request its panel just to close it, hence the test
        // first.
        if (UI_FadeInOut_Manager::IsExist()) UI_FadeInOut_Manager::GetInst()->CloseUI();
    };
    // Tweens of destroyed objects stop quietly; linear unless told otherwise.
    h.setTweenDefaults = [] {
        engine::TweenDefaults& d = engine::Tweens::defaults();
        d.useSafeMode = true;
        d.defaultEase = engine::Ease::Linear;
    };
    auto& helper = ClientFramework::LuaHelperTargets::Get();
    helper.panelManager = [] { return ClientFramework::PanelManager::GetInst(); };
    helper.resManager = [] { return ClientFramework::ResourceManager::GetInst(); };
    helper.fadeControl = [] { return UI_FadeInOut_Manager::GetInst(); };
    helper.netConnectingControl = [] { return UI_Waiting_Panel_Manager::GetInstance(); };
    helper.setReconnectSilent = [](bool on) { UI_Waiting_Panel_Manager::GetInstance()->SetSilentMode(on); };

    auto& bundles = AssetBundleModule::Hooks();
    bundles.showMessageBoxOK = [](const std::string& text, std::function<void()> onOk) {
        UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("", text, std::move(onOk), "", "", true, true, true);
    };
    bundles.closeMessageBox = [] {
        if (UI_MessageBox_Manager* boxes = UI_MessageBox_Manager::Existing()) boxes->CloseUI();
    };
    // Static because the download manager is given its bare address, which must stay valid after
    // this function returns.
    static DownloadUi downloadUi;
    ClientFramework::DownloadManager::Ui() = &downloadUi;
}

}  // namespace UIDialogs
