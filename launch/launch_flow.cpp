/*
 * Wires the launch code into the client by registering component types and scenes and filling
 * callback slots; the stored lambdas run later, when another module calls them.
 */
#include "launch/launch_flow.h"

#include <memory>
#include <mutex>

#include "core/lua_manager.h"
#include "launch/debug_config.h"
#include "launch/http_downloader.h"
#include "launch/launch_hooks.h"
#include "launch/logo_manager.h"
#include "launch/res_update_panel.h"
#include "resources/asset_bundle_module.h"
#include "resources/download_manager.h"
#include "ui/panel_manager.h"

namespace LaunchFlow {

void Install() {
    static std::once_flag once;
    // The guard keeps a repeated Install from registering the logo type twice; the slot
    // assignments below merely overwrite.
    std::call_once(once, [] { engine::ComponentTypes::Register<UI_Logo_Panel>("UI_Logo_Panel"); });
    UI_ResUpdate_Panel_Update::RegisterComponentType();
    LogoManager::RegisterScenes();
    ClientFramework::DownloadManager::Downloaders() = [](std::vector<std::string> mirrors) -> std::unique_ptr<ClientFramework::IHttpDownloader> {
        return std::make_unique<VoskGame::Network::HttpDownloader>(mirrors);
    };
    auto& hooks = LaunchHooks::Get();
    hooks.openLocalPanel = [](const std::string& path, std::function<void(engine::GameObject*)> done) {
        ClientFramework::PanelManager::CreatePanel(path, std::move(done), true);
    };
    hooks.closeLogoPanel = [] {
        // Null before the panel's Start and after its OnDestroy, so closing then does nothing.
        if (UI_Logo_Panel* logo = UI_Logo_Panel::GetInst()) logo->CloseUI();
    };
    auto& bundles = AssetBundleModule::Hooks();
    // Looked up at call time, so switches that Connect loads after Install can still count.
    bundles.configType = [] { return DebugConfig::Instance().GetConfigType(); };
    bundles.defaultUIConfigType = [] { return DebugConfig::Instance().GetDefaultUIConfigType(); };
    auto& lua = ClientFramework::LuaManager::StartSetup();
    lua.gmViewFlag = [] { return DebugConfig::Instance().GMViewFlag(); };
    lua.internalPay = [] { return DebugConfig::Instance().IsOpenInternalPay() ? 1 : 0; };
}

}  // namespace LaunchFlow
