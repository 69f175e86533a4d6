// Cache deletion, its confirmation and the reset of the update that follows it.
#include "core/client_hooks.h"
#include "core/facade.h"
#include "core/util.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "launch/bundle_load_manager.h"
#include "launch/launch_hooks.h"
#include "launch/resource_update_module.h"
#include "resources/resource_manager.h"

using ClientFramework::AppConst;

void ResourceUpdateModule::DeleteLocalCache() {
    // works without a component: the login screen deletes the cache after the release
    std::string folder = m_DPath_Url_WithPlatformName.empty() ? DPath_Url() + AssetBundles::Utility::GetPlatformName()
                                                              : m_DPath_Url_WithPlatformName;
    ClientFramework::Util::CheckAndDeleteAllFilesInDir(folder);
    // what the verified list vouched for went with it
    m_ABNameAndFileSizeList_Verify.clear();
    m_ABNameAndMD5List_Verify.clear();
    // a staged patch went with the files
    m_stagedBundles.clear();
    m_pendingVerified.clear();
    m_listsStaged = false;
    m_NeedRefreshDPathBundleManifestFile = false;
    if (auto& clear = LaunchHooks::Get().clearNoticeVersion)
        clear();
    else
        engine::Settings::Instance().DeleteKey(NoticePrefsKey);
    auto& settings = engine::Settings::Instance();
    settings.DeleteKey(AppConst::VersionCodeOrBuildNumber);
    settings.DeleteKey(AppConst::IsMiniClient);
    settings.DeleteKey(AppConst::DecryptKey);
}

void ResourceUpdateModule::DeleteLocalCacheDialog(bool fromLogin) {
    PausePlayLoadingImage();
    engine::Ref<ResourceUpdateModule> self(this);
    LaunchUi::ShowOKCancel(
        LauncherText(110),
        [self, fromLogin] {
            LaunchUi::CloseBox();
            if (fromLogin) {
                DeleteLocalCache();
                if (auto& jump = ClientHooks::Get().jumpToCheckUpdate) jump();
            } else if (self) {
                self->IsResetting = true;
                self->m_IsContinueDownloadABFile = false;
                self->StopAllCoroutines();
                LaunchUi::ClearAllBoxes();
                self->StartCoroutine(self->Reset());
                DeleteLocalCache();
            }
            ClientFramework::Util::ClearMemory();
        },
        [self] {
            if (self) self->StartPlayLoadingImage(false);
            LaunchUi::CloseBox();
        });
}

engine::Task ResourceUpdateModule::Reset() {
    if (AppFacade::Instance().IsRegistered(ManagerName::Game)) {
        // With the host object the game manager's reset would take the update screen with the
        // other panels and leave the resources marked loaded: nothing would start again. The
        // login manager's return to the update check tears down and reloads the launcher, whose
        // new update component runs from the start.
        auto& jump = ClientHooks::Get().jumpToCheckUpdate;
        if (!jump) {
            engine::Log::Error("[ResourceUpdateModule.Reset]no return to the update check is installed");
            co_return;
        }
        jump();
        engine::Destroy(gameObject());
        co_return;
    }
    while (AssetBundleModule::GetInst() && AssetBundleModule::GetInst()->IsLoadingAB()) co_await engine::NextFrame();
    if (auto* resources = ClientFramework::ResourceManager::GetInst()) {
        resources->m_bIsResourceLoadOk = false;
        resources->m_bIsResourceLoading = false;
    }
    if (AssetBundleModule* bundles = AssetBundleModule::GetInst()) {
        BundleLoadManager::GetInst()->ResetDownload();
        bundles->AssetBundleModuleReset();
    }
    if (auto& close = LaunchHooks::Get().netClose) close();
    ClientFramework::ResourceManager::Reset();
    SetUIText(LauncherText(104), "", "");
    if (m_UI_Ctrl) m_UI_Ctrl->StartConnectServer();
}
