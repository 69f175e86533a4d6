/*
 * Brings the bundles up in one coroutine, Initialize, which waits in turn for the file list, the
 * manifest, the patch and the preloads. TryDownLoadPatchAB only starts the downloads and lists
 * them in m_ABDownloading. DownloadingUpdate, called each frame from LateUpdate, takes finished
 * ones off that list and so raises the count Initialize waits for; without these frames the patch
 * would not end. The lists and counts are static, the byte sums belong to the instance, and
 * ResetDownload clears both before and after a patch.
 */
#include "launch/bundle_load_manager.h"

#include <cmath>

#include "core/debug_log.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/world.h"
#include "launch/resource_update_module.h"
#include "resources/asset_bundle_module.h"

using engine::Log;

// Set at the end of a completed start-up. ResetDownload leaves it alone, so it can still be true
// while a later start-up runs.
bool BundleLoadManager::m_IsBundleInitOk = false;
float BundleLoadManager::m_DownLoadPatchStartTime = 0;
// Maps each patch bundle to whether its arrival has been counted.
std::map<std::string, bool> BundleLoadManager::NeedDownLoadPatchAB_Dic;
int32_t BundleLoadManager::m_AllABFileCount = 0;
std::vector<std::string> BundleLoadManager::m_patchABPaths;
int32_t BundleLoadManager::m_iDownLoadedPatchABNum = 0;
float BundleLoadManager::m_fLoadedProcess = 0;
std::vector<BundleLoadManager::DownLoadingInfo> BundleLoadManager::m_ABDownloading;
int32_t BundleLoadManager::m_iLoadedLuaABNum = 0;
int32_t BundleLoadManager::m_iLoadedOtherABNum = 0;

namespace {

// The reference turns empty when the component is destroyed, and GetInst then makes a new one.
engine::Ref<BundleLoadManager> g_instance;

float Now() { return engine::Time::realtimeSinceStartup(); }

bool ServerNew(ClientVersionNewType type) {
    return type == ClientVersionNewType::ServerNew_SPath || type == ClientVersionNewType::ServerNew_DPath;
}

}  // namespace

// The instance is set by Awake, not here, so the return relies on AddComponent having run it. A
// given root is used only when there is no instance yet, and it is not marked to survive scene
// loads.
BundleLoadManager* BundleLoadManager::GetInst(engine::GameObject* root) {
    if (!g_instance) {
        engine::GameObject* host = root ? root : engine::GameObject::Create("_BundleLoadManager");
        if (!root) engine::DontDestroyOnLoad(host);
        host->AddComponent<BundleLoadManager>();
    }
    return g_instance.get();
}

void BundleLoadManager::Awake() { g_instance = this; }

void BundleLoadManager::OnDestroy() {
    // The check keeps an older component's destruction from clearing a newer instance.
    if (g_instance.get() == this) g_instance.reset();
}

void BundleLoadManager::ABLoadMgrInit(std::function<void()> callback) { StartCoroutine(Initialize(std::move(callback))); }

engine::Task BundleLoadManager::Initialize(std::function<void()> callback) {
    // Each start-up keeps its own number. If a second one raises m_startUp from 1 to 2, the first
    // still holds 1 and ends at its next check.
    const uint64_t run = ++m_startUp;
    engine::Ref<ResourceUpdateModule> update(ResourceUpdateModule::GetInst());
    // the run ends when a newer start-up began or the update component is gone; during the
    // patch also when the update is resetting (the flag stays set until the next patch diff)
    auto ended = [this, run, update, hadUpdate = bool(update)] { return run != m_startUp || (hadUpdate && !update); };
    auto endedOrReset = [&] { return ended() || (update && update->IsResetting); };
    const bool mini = update && ResourceUpdateModule::IsMiniClient();
    std::string base = update && !update->Url.empty() ? update->Url : ResourceUpdateModule::SPath_Url();
    AssetBundleModule::SetSourceAssetBundleURL(base);

    if (update && (ServerNew(update->ClientVersionType()) || mini)) {
        update->TryDownloadFileTxt(true);
        // ended() comes first so that update is not dereferenced after the component is gone. The
        // same order holds in the waits below.
        auto listChecked = [&] { return ended() || update->CheckFileTxtMD5Ok(); };
        co_await engine::WaitUntil(listChecked);
        if (ended()) co_return;
    }
    AssetBundleModule::Initialize();
    auto manifestRead = [&] {
        // Looked up again at each poll, so the wait also covers the time before the instance
        // exists.
        auto* bundles = AssetBundleModule::GetInst();
        return ended() || (bundles && bundles->AssetBundleManifestObject());
    };
    co_await engine::WaitUntil(manifestRead);
    if (ended()) co_return;
    const bool loose = ResourceUpdateModule::DataLoadMode == ResourceUpdateModule::DataLoadModeEnum::SPathABMode;
    if (update && loose) update->CheckLocalPathABFileList();
    co_await engine::WaitForEndOfFrame();
    if (ended()) co_return;

    // A patch is due when the server is newer, when a loose-file installation lacks bundles, or
    // for the mini client. Otherwise the start-up goes straight on to loading.
    if (update && (ServerNew(update->ClientVersionType()) || (loose && !update->CannotFindABFileList().empty()) || mini)) {
        update->ChangeUIState(UIResUpdateStateEnum::ResUpdating);
        update->CheckPatchABFileDiff();
        auto mayContinue = [&] { return endedOrReset() || update->IsContinueDownloadABFile(); };
        co_await engine::WaitUntil(mayContinue);
        if (endedOrReset()) co_return;
        m_DownLoadPatchStartTime = Now();
        co_await TryDownLoadPatchAB();
        // TryDownLoadPatchAB returns with downloads still running, so the count is awaited
        // separately. An empty patch passes at once, as 0 >= 0.
        auto allFinished = [&] { return endedOrReset() || m_iDownLoadedPatchABNum >= m_AllABFileCount; };
        co_await engine::WaitUntil(allFinished);
        if (endedOrReset()) {
            // a reset: the start-up ends here and never calls back
            if (update) update->SetUIText(ResourceUpdateModule::LauncherText(104), "", "");
            co_return;
        }
    }
    // the patch takes effect as one, before anything of it is read
    bool configurationReplaced = false;
    if (update) {
        update->ChangeUIState(UIResUpdateStateEnum::LoadResource);
        update->SetUIText(ResourceUpdateModule::LauncherText(205), "", "");
        if (loose) update->SetPatchFileListToDPath();
        configurationReplaced = ResourceUpdateModule::RefreshDPathManifestFileAndClientJson();
        // the verified list names only cache files that match the list (never the list itself),
        // and is written once
        if (update->ClientVersionType() != ClientVersionNewType::SPathNew)
            update->WriteCheckedFilesTextVerify();
        else
            update->FlushFileTxtVerify();
        ResourceUpdateModule::SetIsMiniClient(false);
    }
    ResetDownload();
    bool preloaded = false;
    // The preload may call back before or after its task returns, hence the flag and the second
    // wait. The captured reference points into this coroutine's frame.
    auto onPreloaded = [&preloaded] { preloaded = true; };
    co_await AssetBundleModule::GetInst()->PreloadOnStart(onPreloaded);
    auto isPreloaded = [&preloaded] { return preloaded; };
    if (!preloaded) co_await engine::WaitUntil(isPreloaded);
    // From here only a newer start-up ends the run. Losing the update component no longer does, as
    // it is not needed any more.
    if (run != m_startUp) co_return;
    // The callback runs before m_IsBundleInitOk is set, so on a first start-up it still sees the
    // flag as false.
    if (callback) callback();
    // a cached configuration is taken again only when this run replaced it
    if (configurationReplaced) ResourceUpdateModule::ReadCacheClientJsonIntoClient();
    m_IsBundleInitOk = true;
}

engine::Task BundleLoadManager::TryDownLoadPatchAB() {
    // Clears the previous patch before the new names are entered. Each name has to be in the map
    // before it is polled, as CheckNeedDownLoadPatchAB reports an unknown one as an error.
    ResetDownload();
    engine::Ref<ResourceUpdateModule> update(ResourceUpdateModule::GetInst());
    if (!update) co_return;
    m_patchABPaths = update->PatchABFileDiffList();
    for (const std::string& name : m_patchABPaths) NeedDownLoadPatchAB_Dic[name] = false;
    m_AllABFileCount = int32_t(m_patchABPaths.size());
    // A local copy, because ResetDownload can clear the static list while this task waits. The
    // emptied list is then the sign to stop at the next name.
    const std::vector<std::string> names = m_patchABPaths;
    engine::Ref<BundleLoadManager> self(this);
    // Also true when the update component is gone or resetting, so that the wait ends and the
    // check at the top of the loop can leave.
    auto roomToStart = [this, update] { return int32_t(m_ABDownloading.size()) < m_MaxDownloadNum || !update || update->IsResetting; };
    for (const std::string& name : names) {
        if (!update || update->IsResetting || m_patchABPaths.empty()) co_return;
        AssetBundleModule* bundles = AssetBundleModule::GetInst();
        if (!bundles) co_return;
        // The download may finish after this component is destroyed, so the callback holds a
        // checked reference and not this.
        bundles->DownLoadAssetBundle(name, [self, name](LoadedAB*) {
            if (self) Log::Info(engine::text::Format("LoadedAB ABName:{0},{1}", self->gameObject()->name(), Now()));
        });
        m_ABDownloading.push_back({name, false, Now()});
        // Waits after each start once the limit is reached. With 25 names and a limit of 10, the
        // eleventh starts only when one of the first ten has left the list.
        if (!roomToStart()) co_await engine::WaitUntil(roomToStart);
    }
}

bool BundleLoadManager::CheckNeedDownLoadPatchAB(const std::string& name) {
    if (name.empty()) return true;
    auto it = NeedDownLoadPatchAB_Dic.find(name);
    if (it == NeedDownLoadPatchAB_Dic.end()) {
        Log::Error(engine::text::Format("CheckNeedDownLoadPatchAB Error: {0} is not exist!", name));
        return false;
    }
    // A counted bundle answers true without being counted again, so repeated polls do not raise
    // m_iDownLoadedPatchABNum past the real number. An empty name answers true and counts nothing.
    if (it->second) return true;
    AssetBundleModule* bundles = AssetBundleModule::GetInst();
    if (!bundles || !bundles->IsInDownLoadList(name)) return false;
    it->second = true;
    ++m_iDownLoadedPatchABNum;
    FileLogDebug::WriteLog(FLTEnum::SysLog, ">>>CheckNeedLoadOtherAB {0} Loaded finished!", name);
    return true;
}

// Looks in the update component's current diff, not in m_patchABPaths, so the answer does not
// depend on a download having been started.
bool BundleLoadManager::CheckIsDownloadPatchABFile(const std::string& name) const {
    auto* update = ResourceUpdateModule::GetInst();
    if (!update) return false;
    const auto& diff = update->PatchABFileDiffList();
    return std::find(diff.begin(), diff.end(), name) != diff.end();
}

std::string BundleLoadManager::SpeedText(float speed) {
    // The limits are exclusive: 1024 is still shown as "1024 B/s", 1536 as "1.50 K/s" and 1048576
    // as "1024.00 K/s".
    if (speed > 1048576.0f) return engine::text::Format("{0:0.00} M/s", speed / 1048576.0f);
    if (speed > 1024.0f) return engine::text::Format("{0:0.00} K/s", speed / 1024.0f);
    return engine::text::Format("{0:0} B/s", speed);
}

void BundleLoadManager::DownloadingUpdate() {
    ResourceUpdateModule* update = ResourceUpdateModule::GetInst();
    if (update && update->IsResetting) return;
    const float now = Now();
    const float elapsed = now - m_LastUpdateProgressTime;
    const bool tick = elapsed > 1.0f;
    if (tick) m_LastUpdateProgressTime = now;
    int64_t partialSum = 0;
    if (!m_ABDownloading.empty()) {
        canUpdateSpeed = true;
        // The index advances only past a bundle still loading, since erasing moves the next one
        // into the current place.
        for (size_t i = 0; i < m_ABDownloading.size();) {
            const DownLoadingInfo info = m_ABDownloading[i];
            int64_t size = 0;
            if (update)
                if (auto sized = update->ABNameAndFileSizeList().find(info.ABName); sized != update->ABNameAndFileSizeList().end())
                    size = sized->second;
            if (CheckNeedDownLoadPatchAB(info.ABName)) {
                if (update) update->AddToFileTxtVerify(info.ABName);
                allDownloaded_size += size;
                // A bundle seen partly loaded has already fed downloading_size, so adding its full
                // size would count it twice. One that was never seen partly loaded is added whole,
                // with the time from its start to its recorded finish.
                if (auto partial = m_DownLoadingFileDownLoadingSize.find(info.ABName); partial != m_DownLoadingFileDownLoadingSize.end()) {
                    m_DownLoadingFileDownLoadingSize.erase(partial);
                } else if (auto written = m_ABNameAndDownLoadTime.find(info.ABName); written != m_ABNameAndDownLoadTime.end()) {
                    downloaded_size += size;
                    downloaded_time += written->second - info.StartTime;
                    downloaded_speed = 10.0f * float(downloaded_size) / downloaded_time;
                    FileLogDebug::WriteLog(FLTEnum::SysLog, "downloaded_speed:{0},downloaded_size:{1:0.00},downloaded_time:{2}:{3}==={4}",
                                           downloaded_speed, double(downloaded_size), downloaded_time, written->second, info.StartTime);
                }
                m_ABDownloading.erase(m_ABDownloading.begin() + long(i));
                continue;
            }
            // Turns the loaded fraction into bytes and adds only the growth since the last frame.
            // For 1000 bytes at 0.2 and then 0.5, downloading_size gains 200 and then 300, while
            // partialSum holds the full 500. A name seen first starts from 0.
            int64_t partial = int64_t(float(size) * AssetBundleModule::GetDownLoadFileInfo(info.ABName));
            auto& kept = m_DownLoadingFileDownLoadingSize[info.ABName];
            downloading_size += partial - kept;
            kept = partial;
            partialSum += partial;
            ++i;
        }
    }
    // the verified list is written whole: once a second while downloading, and when the
    // running downloads are through
    if (update && (tick || m_ABDownloading.empty())) update->FlushFileTxtVerify();
    // canUpdateSpeed stays set after the list has emptied, so one more tick still shows the final
    // figures.
    if (!canUpdateSpeed || !tick) return;
    // A patch size of 0 makes the progress 0/0, which is NaN. Later ticks then stop here until
    // ResetDownload sets it back to 0.
    if (m_fLoadedProcess < 0 || std::isnan(m_fLoadedProcess)) return;
    const float speed = float(downloaded_size + downloading_size) / elapsed;
    FileLogDebug::WriteLog(FLTEnum::SysLog, "allSpeed:{0},downloaded_size:{1},downloading_size:{2}", speed, downloaded_size,
                           downloading_size);
    const std::string speedText = SpeedText(speed);
    const int64_t patchSize = update ? update->NeedDownLoadAllSize() : 0;
    const int64_t done = allDownloaded_size + partialSum;
    // The shown amount never falls and never passes the patch size. With 600 of 1000 shown, 550
    // and 1100 are ignored and 700 is taken.
    if (done > lastDownloadAllSize && done <= patchSize) lastDownloadAllSize = done;
    m_fLoadedProcess = float(lastDownloadAllSize) / float(patchSize);
    const std::string sizeText =
        engine::text::Format("{0:0.00}M/{1:0.00}M", float(lastDownloadAllSize) / 1048576.0f, float(patchSize) / 1048576.0f);
    if (update) update->SetUIText(ResourceUpdateModule::LauncherText(202, sizeText), speedText, "");
    // Only the sums behind the speed start again, so the speed covers one interval while
    // allDownloaded_size goes on growing. The kept partial sizes stay as well, or the next growth
    // would be counted from zero.
    if (!m_ABDownloading.empty() && m_fLoadedProcess < 1) {
        downloaded_size = 0;
        downloaded_time = 0;
        downloading_size = 0;
        return;
    }
    canUpdateSpeed = false;
    if (update) update->SetUIText(ResourceUpdateModule::LauncherText(205), "", "");
    downloaded_size = 0;
    downloaded_time = 0;
    downloading_size = 0;
}

// Called before a patch, after it and from PreLoadAllAb. The recorded finish times in
// m_ABNameAndDownLoadTime are kept. The zero time makes the next frame tick as soon as the process
// is over a second old.
void BundleLoadManager::ResetDownload() {
    m_LastUpdateProgressTime = 0;
    allDownloaded_size = downloaded_size = lastDownloadAllSize = downloading_size = 0;
    downloaded_time = 0;
    m_fLoadedProcess = 0;
    m_iLoadedLuaABNum = m_iLoadedOtherABNum = m_AllABFileCount = m_iDownLoadedPatchABNum = 0;
    downloaded_speed = -1;
    // no tick after the patch may show the emptied counters
    canUpdateSpeed = false;
    m_DownLoadingFileDownLoadingSize.clear();
    m_ABDownloading.clear();
    NeedDownLoadPatchAB_Dic.clear();
    m_patchABPaths.clear();
}

// Requires the manifest and then clears the download state. It requests no bundle itself.
void BundleLoadManager::PreLoadAllAb() {
    AssetBundleModule* bundles = AssetBundleModule::GetInst();
    if (!bundles || !bundles->AssetBundleManifestObject()) {
        Log::Error("AssetBundleManager.GetAllAssetBundles Error: m_abPaths = null");
        return;
    }
    ResetDownload();
}

// Drops the folders and then each occurrence of the seven-character extension, not just one at the
// end: "lua/ui.velt3d" gives "ui".
std::string BundleLoadManager::FullABNameToShortABName(std::string_view name) {
    size_t slash = name.rfind('/');
    std::string shortName(slash == std::string_view::npos ? name : name.substr(slash + 1));
    for (size_t at; (at = shortName.find(".velt3d")) != std::string::npos;) shortName.erase(at, 7);
    return shortName;
}

std::string BundleLoadManager::FullAssetNameToShortAssetName(std::string_view name) {
    size_t slash = name.rfind('/');
    size_t from = slash == std::string_view::npos ? 0 : slash + 1;
    size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder and is ignored. "ui/main.prefab" gives
    // "main", "a.b/c" gives "c", and "x.tar.gz" loses only its last part.
    size_t to = dot == std::string_view::npos || dot < from ? name.size() : dot;
    return std::string(name.substr(from, to - from));
}

engine::GameObject* BundleLoadManager::InstantiateObject(const engine::GameObject* templ, const std::string& name,
                                                         engine::Transform* parent) {
    if (!templ) return nullptr;
    engine::GameObject* copy = engine::Instantiate(templ);
    copy->SetName(name);
    // The parent is set before the local values, because keeping the world placement on attaching
    // rewrites them. The copy thus ends at the parent's origin with unit scale, whatever the
    // template had.
    if (parent) copy->transform()->SetParent(parent, true);
    copy->transform()->SetLocalScale({1, 1, 1});
    copy->transform()->SetLocalPosition({0, 0, 0});
    copy->transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    return copy;
}
