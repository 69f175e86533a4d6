/*
 * Fills the callback slots of lower layers with lambdas that reach the UI classes when called, so
 * installing them does not itself create the UI root.
 */
#include "ui/ui_hooks.h"

#include "core/client_hooks.h"
#include "core/service_hooks.h"
#include "engine/render/camera.h"
#include "resources/asset_bundle_module.h"
#include "resources/resource_manager.h"
#include "ui/panel_manager.h"
#include "ui/screen_switch.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

namespace UIFramework {

void InstallHooks() {
    RegisterUIFrameworkTypes();
    CoreServiceHooks::Get().getUICamera = []() -> engine::Component* {
        // Called for its effect: it finds or builds the root, so the camera read next can be there
        // on first use.
        UIManager::GetInst();
        return UIManager::UICamera();
    };
    ClientFramework::ResourceManager::LoadUIConfig() = [] {
        if (UIManager* ui = UIManager::GetInst()) ui->LoadUIConfig();
    };
    ClientHooks::Get().clearPanels = [] { ClientFramework::PanelManager::Clear(); };
    ClientHooks::Get().releaseSwitchScreen = [] { UI_SwitchScreen_Update::ReleaseAll(); };
    AssetBundleModule::Hooks().getUIConfig = [](int32_t type, int32_t id) -> std::optional<std::pair<std::string, std::string>> {
        UIManager* ui = UIManager::GetInst();
        UIManager::Row row = ui ? ui->GetUIConfig(type, id) : nullptr;
        // Without a manager or a matching row the caller gets an empty optional; otherwise it gets
        // the bundle name first, then the asset name.
        if (!row) return std::nullopt;
        return std::make_pair(row->ABName(), row->AssetName());
    };
}

}  // namespace UIFramework
