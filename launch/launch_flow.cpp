#include "launch/launch_flow.h"

#include <memory>
#include <mutex>

#include "launch/http_downloader.h"
#include "launch/launch_hooks.h"
#include "launch/logo_manager.h"
#include "resources/download_manager.h"
#include "ui/panel_manager.h"

namespace LaunchFlow {

void Install() {
    static std::once_flag once;
    std::call_once(once, [] { engine::ComponentTypes::Register<UI_Logo_Panel>("UI_Logo_Panel"); });
    LogoManager::RegisterScenes();
    ClientFramework::DownloadManager::Downloaders() = [](std::vector<std::string> mirrors) -> std::unique_ptr<ClientFramework::IHttpDownloader> {
        return std::make_unique<VoskGame::Network::HttpDownloader>(mirrors);
    };
    auto& hooks = LaunchHooks::Get();
    hooks.openLocalPanel = [](const std::string& path, std::function<void(engine::GameObject*)> done) {
        ClientFramework::PanelManager::CreatePanel(path, std::move(done), true);
    };
    hooks.closeLogoPanel = [] {
        if (UI_Logo_Panel* logo = UI_Logo_Panel::GetInst()) logo->CloseUI();
    };
}

}  // namespace LaunchFlow
