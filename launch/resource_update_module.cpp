// The update component's life cycle, folders, bundle mode, manifests, the bundle manager's side
// and the pass-throughs to the update screen.
#include "launch/resource_update_module.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

#include "core/debug_log.h"
#include "core/string_const.h"
#include "core/util.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/path.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "launch/bundle_load_manager.h"
#include "launch/client.h"
#include "launch/crash_reporter.h"
#include "launch/launch_hooks.h"
#include "launch/update_state.h"
#include "resources/resource_manager.h"

using engine::Log;
namespace fs = std::filesystem;

// Filled on first use by PlatformName(). It names both the platform's folder and the manifest
// bundle inside it.
std::string ResourceUpdateModule::m_PlatformName;
std::string ResourceUpdateModule::m_DPath_Url_WithPlatformName;
std::string ResourceUpdateModule::m_DPath_Url_WithPlatformNameWithBackSlant;
ResourceUpdateModule::DataLoadModeEnum ResourceUpdateModule::DataLoadMode = ResourceUpdateModule::DataLoadModeEnum::None;
bool ResourceUpdateModule::IsIOSSPMode = false;
// Static, so it outlives the component: the first launch cycle of the process loads the login
// scene asynchronously, later ones load it directly.
bool ResourceUpdateModule::isFirst = true;
std::string ResourceUpdateModule::m_ClientJsonName = "client.json.bytes";
int32_t ResourceUpdateModule::unzipFileCnt = 0;
// Raised when a server manifest has been saved and lowered by
// RefreshDPathManifestFileAndClientJson, which replaces the manifest and client.json only while it
// is set.
bool ResourceUpdateModule::m_NeedRefreshDPathBundleManifestFile = false;
// File name to md5 as files.txt lists it. Downloads and files left staged by an earlier launch are
// accepted only when they match this table.
std::map<std::string, std::string> ResourceUpdateModule::m_ABNameAndMD5List;
std::map<std::string, int64_t> ResourceUpdateModule::m_ABNameAndFileSizeList_Verify;
std::map<std::string, std::string> ResourceUpdateModule::m_ABNameAndMD5List_Verify;
// Size and md5 of the bundles that wait under their staged names.
// RefreshDPathManifestFileAndClientJson moves each entry without looking for its file, so a name
// may stand here only while that file is on disk.
std::map<std::string, ResourceUpdateModule::CheckedFile> ResourceUpdateModule::m_stagedBundles;
std::map<std::string, std::pair<int64_t, std::string>> ResourceUpdateModule::m_pendingVerified;
bool ResourceUpdateModule::m_listsStaged = false;

namespace launch_detail {
ReadState& Read() {
    static ReadState state;
    return state;
}
}  // namespace launch_detail

using launch_detail::Read;

namespace {

// Set in Awake and cleared in OnDestroy, so GetInst returns null outside that span and callers
// have to test it.
engine::Ref<ResourceUpdateModule>& Instance() {
    static engine::Ref<ResourceUpdateModule> instance;
    return instance;
}

const std::string& PlatformName() {
    if (ResourceUpdateModule::m_PlatformName.empty()) ResourceUpdateModule::m_PlatformName = AssetBundles::Utility::GetPlatformName();
    return ResourceUpdateModule::m_PlatformName;
}

// The bundle manager's view: process-wide, so reads keep their folders after the release.
class BundleSideImpl : public IResourceUpdateModule {
public:
    std::string GetDataReadPath(const std::string& name) override { return ResourceUpdateModule::GetDataReadPath(name); }
    // every bundle the bundle manager downloads belongs to a patch: it waits under its staged name
    bool SaveBytesToFile(const std::string& name, const std::vector<uint8_t>& bytes) override {
        return ResourceUpdateModule::StageBundle(name, bytes);
    }
    // the manifest comes back in memory (it is read at once), a bundle is stored by its transfer
    std::string DownloadStorePath(const std::string& name) override {
        if (name == PlatformName()) return "";
        auto staged = ResourceUpdateModule::CacheFile(name + ResourceUpdateModule::StagedSuffix);
        if (!staged) return "";
        std::error_code ec;
        fs::create_directories(fs::path(*staged).parent_path(), ec);
        // A transfer writes under a third name, so an unfinished file is not taken for a staged
        // bundle; SaveDownloadedFile renames it once it is complete. The folder is created
        // beforehand because bundle names may contain subfolders.
        return *staged + ".download";
    }
    bool SaveDownloadedFile(const std::string& name, const std::string& path, int64_t size, const std::string& md5) override {
        return ResourceUpdateModule::StageDownloadedFile(name, path, size, md5);
    }
    std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>& bytes) override {
        return ResourceUpdateModule::SaveNetAssetBundleManifestToCache(bytes);
    }
    engine::AssetBundleManifest* GetMainBundleManifest() override {
        auto* inst = ResourceUpdateModule::GetInst();
        return inst ? inst->GetMainBundleManifest() : nullptr;
    }
    std::string VerifyDownload(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& md5) override {
        return ResourceUpdateModule::VerifyDownloadedBundle(name, bytes, md5);
    }
    int64_t ExpectedDownloadSize(const std::string& name) override {
        auto* inst = ResourceUpdateModule::GetInst();
        // -1 stands for an unknown size, either because there is no module or because the bundle
        // is not in the size list.
        if (!inst) return -1;
        auto it = inst->ABNameAndFileSizeList().find(name);
        return it == inst->ABNameAndFileSizeList().end() ? -1 : it->second;
    }
    std::shared_ptr<const EarlyDownload> TakeEarlyDownload(const std::string& name) override {
        auto* inst = ResourceUpdateModule::GetInst();
        return inst ? inst->TakeEarlyDownload(name) : nullptr;
    }
    void PausePlayLoadingImage() override {
        if (auto* inst = ResourceUpdateModule::GetInst()) inst->PausePlayLoadingImage();
    }
    void StartPlayLoadingImage(bool immediately) override {
        if (auto* inst = ResourceUpdateModule::GetInst()) inst->StartPlayLoadingImage(immediately);
    }
};

std::string Md5Of(const std::vector<uint8_t>& bytes) {
    return ClientFramework::Util::md5(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// ---------------- instance, folders ----------------

ResourceUpdateModule* ResourceUpdateModule::GetInst() { return Instance().get(); }

// Ends with a slash, as SPath_Url does, so that callers can append a name directly.
std::string ResourceUpdateModule::DataPath() { return engine::JoinPath(engine::Application::persistentDataPath(), "reded") + "/"; }

std::string ResourceUpdateModule::SPath_Url() { return engine::Application::streamingAssetsPath() + "/"; }

// Turns a name into a path inside the platform's cache folder. Names come from manifests, lists
// and the journal, so one that SafeJoin refuses gives no path, and callers have to test the result
// before using it.
std::optional<std::string> ResourceUpdateModule::CacheFile(const std::string& name) {
    auto path = engine::SafeJoin(DPath_Url() + PlatformName(), name);
    if (!path) Log::Error("[ResourceUpdateModule]refused file name:" + name);
    return path;
}

IResourceUpdateModule& ResourceUpdateModule::BundleSide() {
    static BundleSideImpl side;
    return side;
}

ClientVersionNewType ResourceUpdateModule::ClientVersionType() const { return Read().clientVersionType; }
void ResourceUpdateModule::SetClientVersionType(ClientVersionNewType type) { Read().clientVersionType = type; }
const std::vector<std::string>& ResourceUpdateModule::LoadFromSPathABFileList() { return Read().fromSPath; }
const std::vector<std::string>& ResourceUpdateModule::LoadFromDPathABFileList() { return Read().fromDPath; }
bool ResourceUpdateModule::CheckCanLoadFromSPath(const std::string& name) { return Contains(Read().fromSPath, name); }
bool ResourceUpdateModule::CheckCanLoadFromDPath(const std::string& name) { return Contains(Read().fromDPath, name); }

// ---------------- life cycle ----------------

void ResourceUpdateModule::Awake() {
    // Registered before anything else, so that code reached from the rest of Awake, such as the
    // SDK hook, already finds this module through GetInst.
    Instance() = engine::Ref<ResourceUpdateModule>(this);
    // a new launch cycle reads its identity and lists anew; what an earlier cycle staged is
    // taken over only by a patch that still lists it
    Read() = {};
    m_stagedBundles.clear();
    m_listsStaged = false;
    m_NeedRefreshDPathBundleManifestFile = false;
    const std::string& platform = PlatformName();
    AssetBundleModule::Hooks().updateModule = [] { return &ResourceUpdateModule::BundleSide(); };
    DebugLog::SetEnableState(true, false);
    FileLogDebug::SetIsEditorState(false, true);
    // Both paths are built once here and are used later to load the cached manifest and to drop a
    // client.json that was not accepted.
    m_DPath_Url_WithPlatformName = DPath_Url() + platform;
    m_DPath_Url_WithPlatformNameWithBackSlant = m_DPath_Url_WithPlatformName + "/";

    // The reporter is configured before the SDK layer has a channel: the channel of the last
    // launch cycle (0 in the first one), as the system always did.
    CrashReporter& reporter = CrashReporter::Instance();
    reporter.SetDebugMode(false);
    reporter.SetDefaults(engine::text::Format("chan-{0}", Client::ChannelToLocateGroup), engine::Application::version(), "unknown", 0);
    reporter.Init(engine::Settings::Instance().GetString(CrashReportAppIdKey, CrashReportAppIdDefault));
    reporter.EnableExceptionHandler();

    if (auto& init = LaunchHooks::Get().initSDK) init();
}

// The order matters. A cache from another build is dropped before a journal could be resumed in
// it, and an interrupted patch is completed before the local version file is read, so that the
// version and the bundles in use belong together.
void ResourceUpdateModule::Start() {
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    CheckLocalBundleVersion();
    ResumeStagedCommit();
    ReadLocalVersinFile();
    Client::ChannelToLocateGroup = Client::Channel();
    InternalStart();
}

void ResourceUpdateModule::OnDestroy() {
    // Another module may have registered itself before this one is destroyed; its registration
    // must stay.
    if (Instance().get() == this) Instance().reset();
}

// Compares the build numbers as text, so 41 stored and 42 running means that the cache is deleted.
// The new number is not stored here but by SaveBundleIdentifierVersionToPlayerPrefs, which the
// update run calls after it has connected.
void ResourceUpdateModule::CheckLocalBundleVersion() {
    auto& hook = LaunchHooks::Get().versionCode;
    int32_t code = hook ? hook() : engine::Application::profile().versionCode;
    m_NowVersionCodeOrBuildNumber = std::to_string(code);
    if (engine::Settings::Instance().GetString(ClientFramework::AppConst::VersionCodeOrBuildNumber) != m_NowVersionCodeOrBuildNumber)
        DeleteLocalCache();
}

void ResourceUpdateModule::InternalStart() {
    // Decides for the whole launch whether bundles are read straight from the package or unpacked
    // first. The mode has to be set before LoadUIAndCntServer, because the update run and
    // GetDataReadPath branch on it.
    if (CheckIsSPathAB()) {
        DataLoadMode = DataLoadModeEnum::SPathABMode;
        LoadSPathABManifestFile();
        if (ClientVersionType() == ClientVersionNewType::SPathNew) CopyFilsTextToFilesTextVerity(false, true);
    } else {
        DataLoadMode = DataLoadModeEnum::ZipMode;
    }
    // kept before the login scene replaces the launcher scene (a later cycle loads it at once)
    engine::DontDestroyOnLoad(gameObject());
    LoadUIAndCntServer();
}

bool ResourceUpdateModule::CheckIsSPathAB() {
    const std::string platform = PlatformName();
    if (engine::Application::platform() == engine::RuntimePlatform::Android) {
        std::ifstream in(PackagedPlatformFolder() + "/zipinfo.txt", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing or empty zipinfo.txt selects zip mode. Otherwise the count decides: 0 means
        // there is nothing to unpack and the packaged bundles are used directly, while a count of
        // 3 selects zip mode.
        if (text.empty()) return false;
        return ReadZipInfoFile(text, -1).count == 0;
    }
    std::error_code ec;
    // On other platforms the presence of the packaged manifest, a file named after the platform,
    // is what tells that the bundles can be read in place.
    return fs::is_regular_file(PackagedPlatformFolder() + "/" + platform, ec);
}

void ResourceUpdateModule::LoadUIAndCntServer() {
    // With a screen already attached, neither the login scene nor the panel is loaded a second
    // time.
    if (!m_UI_Ctrl) StartCoroutine(ShowLogin());
}

engine::Task ResourceUpdateModule::ShowLogin() {
    if (isFirst) {
        isFirst = false;
        if (auto op = engine::SceneManager::LoadSceneAsync("Scenes_Login"))
            co_await engine::WaitFor(op);
        else
            Log::Error("[ShowLogin]cannot load Scenes_Login");
    } else if (!engine::SceneManager::LoadScene("Scenes_Login")) {
        Log::Error("[ShowLogin]cannot load Scenes_Login");
    }
    // The panel is opened after the scene load, and the logo is closed one frame later, so the
    // logo is still up while the update screen is being opened.
    if (withUpdateScreen) ShowUpdate();
    co_await engine::NextFrame();
    if (auto& close = LaunchHooks::Get().closeLogoPanel) close();
}

void ResourceUpdateModule::ShowUpdate() {
    auto& open = LaunchHooks::Get().openLocalPanel;
    if (!open) {
        Log::Warning("[ShowUpdate]no panel manager to open UIPrefab/UI_ResUpdate_Panel");
        return;
    }
    // The panel may be delivered after this module is gone, or not at all, so both are tested. The
    // screen is stored before the run starts, since the run reports back through the
    // pass-throughs, which need it.
    engine::Ref<ResourceUpdateModule> self(this);
    open("UIPrefab/UI_ResUpdate_Panel", [self](engine::GameObject* panel) {
        if (!self || !panel) return;
        self->m_UI_Ctrl = panel->GetComponent<ResUpdateScreen>();
        if (self->m_UI_Ctrl) self->m_UI_Ctrl->StartConnectServer();
    });
}

void ResourceUpdateModule::StartCheckABFile() {
    auto* resources = ClientFramework::ResourceManager::GetInst();
    engine::Ref<ResourceUpdateModule> self(this);
    resources->LoadResource([self] {
        // Set from the loader's callback, so it can come long after this method has returned, and
        // only if the module still exists.
        if (self) self->isDown = true;
    });
}

// ---------------- pass-throughs to the update screen ----------------

void ResourceUpdateModule::ChangeUIState(UIResUpdateStateEnum state) {
    // Without a screen the call is dropped, not queued; the same holds for the other
    // pass-throughs. A state or text sent before the panel has opened has to be sent again.
    if (m_UI_Ctrl) m_UI_Ctrl->ChangeState(state);
}
void ResourceUpdateModule::SetUIText(const std::string& text1, const std::string& text2, const std::string& buttonText) {
    if (m_UI_Ctrl) m_UI_Ctrl->SetText(text1, text2, buttonText);
}
void ResourceUpdateModule::SetUIProcessBar(float value) {
    if (m_UI_Ctrl) m_UI_Ctrl->SetProcessBar(value);
}
void ResourceUpdateModule::SetUIProcessBarShow(bool show, bool force) {
    if (m_UI_Ctrl) m_UI_Ctrl->SetProcessBarShow(show, force);
}
void ResourceUpdateModule::StartPlayLoadingImage(bool immediately) {
    if (m_UI_Ctrl) m_UI_Ctrl->StartPlayLoadingImage(immediately);
}
void ResourceUpdateModule::PausePlayLoadingImage() {
    if (m_UI_Ctrl) m_UI_Ctrl->PausePlayLoadingImage();
}
void ResourceUpdateModule::SetLoadingImageState(int32_t type, const std::string& address1, const std::string& address2, int32_t interval) {
    if (m_UI_Ctrl) m_UI_Ctrl->SetLoadingImageState(type, address1, address2, interval);
}
void ResourceUpdateModule::SetShowJumpButton(bool show) {
    if (m_UI_Ctrl) m_UI_Ctrl->SetShowJumpButton(show);
}

// The counterpart of CheckLocalBundleVersion: once the number is stored, the next start with the
// same build keeps its cache.
void ResourceUpdateModule::SaveBundleIdentifierVersionToPlayerPrefs() {
    engine::Settings& settings = engine::Settings::Instance();
    const char* key = ClientFramework::AppConst::VersionCodeOrBuildNumber;
    // Each write is a transaction on the settings file: the same text again is left out.
    if (!m_NowVersionCodeOrBuildNumber.empty() && settings.GetString(key) == m_NowVersionCodeOrBuildNumber) return;
    settings.SetString(key, m_NowVersionCodeOrBuildNumber);
}

bool ResourceUpdateModule::IsMiniClient() { return engine::Settings::Instance().GetInt(ClientFramework::AppConst::IsMiniClient) > 0; }

void ResourceUpdateModule::SetIsMiniClient(bool mini) {
    // Switching off deletes the key instead of storing 0, so IsMiniClient relies on a missing key
    // reading as 0 or less.
    if (mini)
        engine::Settings::Instance().SetInt(ClientFramework::AppConst::IsMiniClient, 1);
    else if (engine::Settings::Instance().HasKey(ClientFramework::AppConst::IsMiniClient))
        engine::Settings::Instance().DeleteKey(ClientFramework::AppConst::IsMiniClient);
}

void ResourceUpdateModule::ReleaseModule() {
    // The panel is closed while it can still be reached; after the reset the pass-throughs do
    // nothing. BundleSide() is a static object and stays usable once the component is gone.
    if (m_UI_Ctrl) m_UI_Ctrl->CloseUI();
    m_UI_Ctrl.reset();
    // the component goes with its object "ResourceUpdate"
    engine::Destroy(gameObject());
}

void ResourceUpdateModule::TryDownload() {
    // Starts the download step again but, unlike ReDownload, leaves this module's coroutines and
    // the resource manager's flags as they are.
    if (m_UI_Ctrl) m_UI_Ctrl->StartReDownload();
}

void ResourceUpdateModule::ReDownload() {
    if (auto* resources = ClientFramework::ResourceManager::GetInst()) {
        // Both flags are cleared even when there is no screen, so the resource manager does not
        // take an earlier load for finished or still under way.
        resources->m_bIsResourceLoadOk = false;
        resources->m_bIsResourceLoading = false;
    }
    if (!m_UI_Ctrl) return;
    // Ends this module's own tasks. The screen's run belongs to another component and goes on, and
    // StartReDownload adds a download step under the same run number.
    StopAllCoroutines();
    m_UI_Ctrl->StartReDownload();
}

void ResourceUpdateModule::ReConnectServerAndDownload() {
    if (!m_UI_Ctrl) return;
    // Stops the work of this module; StartConnectServer ends the screen's earlier run itself and
    // gives the new one its own number.
    StopAllCoroutines();
    m_UI_Ctrl->StartConnectServer();
}

// ---------------- where bundles are read and written ----------------

std::string ResourceUpdateModule::GetDataReadPath(const std::string& bundleName) {
    // Returns the root folder to read from, not the path of the file. In zip mode the package has
    // been unpacked, so each name is read from the cache.
    if (DataLoadMode == DataLoadModeEnum::ZipMode) return DPath_Url();
    const std::string& platform = PlatformName();
    ClientVersionNewType type = Read().clientVersionType;
    // The manifest has to be answered before the check below, since it is asked for when no
    // manifest is loaded yet. Its place follows from the version type alone: the cache for
    // DPathNew and both ServerNew types, the package for the others.
    if (bundleName == platform || bundleName == platform + "New") {
        bool cached = type == ClientVersionNewType::DPathNew || type == ClientVersionNewType::ServerNew_SPath ||
                      type == ClientVersionNewType::ServerNew_DPath;
        return cached ? DPath_Url() : SPath_Url();
    }
    AssetBundleModule* m = AssetBundleModule::GetInst();
    if (!m || !m->AssetBundleManifestObject()) {
        Log::Error("[AssetBundleLoad]not load manifest:" + bundleName);
        return "";
    }
    // The package wins. A bundle in both lists, or in neither, is read from there, and only one
    // listed solely for the cache comes from the cache.
    if (!CheckCanLoadFromSPath(bundleName) && CheckCanLoadFromDPath(bundleName)) return DPath_Url();
    return SPath_Url();
}

bool ResourceUpdateModule::CheckDPathABFileExist(const std::string& name) {
    auto path = CacheFile(name);
    std::error_code ec;
    return path && fs::is_regular_file(*path, ec);
}

bool ResourceUpdateModule::SaveBytesToFile(const std::string& name, const std::vector<uint8_t>& bytes, int* pieces) {
    // The time is recorded only while a world exists, because the clock and the bundle manager are
    // not used without one. It is recorded before the write, so a failed write leaves it behind as
    // well.
    if (engine::World::TryCurrent()) BundleLoadManager::GetInst()->SetABNameAndDownLoadTime(name, engine::Time::realtimeSinceStartup());
    return WriteCacheFile(name, bytes, pieces);
}

bool ResourceUpdateModule::WriteCacheFile(const std::string& name, const std::vector<uint8_t>& bytes, int* pieces) {
    // Stays 0 on each failure and gets the real count only after the rename, so callers can read
    // it whatever the result.
    if (pieces) *pieces = 0;
    auto target = CacheFile(name);
    if (!target) {
        Log::Error("[SaveBytesToFile]refused bundle name:" + name);
        return false;
    }
    // staged under a temporary name and renamed once whole: a failure never leaves a partial
    // file where a good one is expected, and the old file stays
    std::string temp = *target + ".tmp";
    std::error_code ec;
    auto fail = [&](const std::string& why) {
        // The caller's message, including ec.message(), is built before this body runs, which
        // matters because the clean-up below reuses the same ec.
        Log::Error("[SaveBytesToFile]" + name + ": " + why);
        if (fs::is_regular_file(temp, ec)) fs::remove(temp, ec);
        return false;
    };
    fs::create_directories(fs::path(*target).parent_path(), ec);
    if (ec) return fail("cannot create " + fs::path(*target).parent_path().string() + ": " + ec.message());
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return fail("cannot open " + temp);
    bool ok = true;
    int written = 0;
    // Writes and flushes one piece at a time, so a full disk is noticed at the piece that hits it.
    // Two full pieces and one byte more make three writes; empty input makes none and leaves an
    // empty file.
    for (size_t at = 0; at < bytes.size() && ok; at += FilePieceSize) {
        size_t n = std::min(FilePieceSize, bytes.size() - at);
        ok = std::fwrite(bytes.data() + at, 1, n, out) == n && std::fflush(out) == 0;
        ++written;
    }
    // The file is closed even after a failed write, and the close comes first in the expression
    // for that reason. Its own result counts too, since buffered data can still fail at that
    // point.
    ok = (std::fclose(out) == 0) && ok;
    if (!ok) return fail("cannot write " + temp);
    // The temporary file lies in the same folder as the target, so this is a plain rename and not
    // a copy between file systems.
    fs::rename(temp, *target, ec);
    if (ec) return fail("cannot rename " + temp + ": " + ec.message());
    if (pieces) *pieces = written;
    return true;
}

bool ResourceUpdateModule::StageBundle(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The old record goes first. If the new bytes cannot be stored, no record is left that would
    // make the next commit move a file which does not match it.
    m_stagedBundles.erase(name);
    if (!engine::IsSafeRelativeName(name) || !SaveBytesToFile(name + StagedSuffix, bytes)) return false;
    RecordStaged(name, {int64_t(bytes.size()), Md5Of(bytes)});
    return true;
}

// Takes over a finished transfer by renaming it, without reading it again. The size and md5 are
// recorded as passed in, so the caller must have worked them out from this very file. On failure
// the transferred file is removed.
bool ResourceUpdateModule::StageDownloadedFile(const std::string& name, const std::string& path, int64_t size, const std::string& md5) {
    m_stagedBundles.erase(name);
    auto staged = engine::IsSafeRelativeName(name) ? CacheFile(name + StagedSuffix) : std::nullopt;
    std::error_code ec;
    if (staged) fs::rename(path, *staged, ec);
    if (!staged || ec) {
        Log::Error("[SaveBytesToFile]" + name + ": cannot keep the download" + (ec ? ": " + ec.message() : std::string()));
        // ec still holds the rename's error up to here; the log line above has to come first
        // because remove overwrites it.
        fs::remove(path, ec);
        return false;
    }
    RecordStaged(name, {size, md5});
    return true;
}

// Call this only after the staged file is in place, because the commit moves each recorded name
// without checking again.
void ResourceUpdateModule::RecordStaged(const std::string& name, CheckedFile checked) {
    if (engine::World::TryCurrent()) BundleLoadManager::GetInst()->SetABNameAndDownLoadTime(name, engine::Time::realtimeSinceStartup());
    m_stagedBundles[name] = std::move(checked);
}

// Lets a patch reuse a bundle that an earlier launch had staged but not put into use. The file is
// hashed again, as the records of that launch are gone, and is kept only when the current list
// gives the same md5.
bool ResourceUpdateModule::TakeStagedBundle(const std::string& name) {
    auto staged = CacheFile(name + StagedSuffix);
    std::error_code ec;
    if (!staged || !fs::is_regular_file(*staged, ec)) return false;
    auto listed = m_ABNameAndMD5List.find(name);
    int64_t size = 0;
    std::string md5;
    try {
        md5 = ClientFramework::Util::md5file(*staged, size);
    } catch (const std::exception& ex) {
        // An unreadable file leaves md5 empty, so it fails the comparison below and is removed
        // like an outdated one.
        Log::Warning(std::string("[TakeStagedBundle]") + ex.what());
    }
    if (listed == m_ABNameAndMD5List.end() || md5 != listed->second) {
        fs::remove(*staged, ec);  // left by a patch that is no longer the one served
        return false;
    }
    // Written directly and not through RecordStaged, because nothing was downloaded now and no
    // download time should be noted.
    m_stagedBundles[name] = {size, md5};
    return true;
}

// Returns the reason for a refusal, and an empty text when the bundle is accepted. With a known
// md5 the bytes are not looked at. An empty list refuses each bundle, so files.txt has to be
// loaded before the downloads are checked.
std::string ResourceUpdateModule::VerifyDownloadedBundle(const std::string& name, const std::vector<uint8_t>& bytes, const std::string& knownMd5) {
    if (!engine::IsSafeRelativeName(name)) return "refused bundle name";
    if (m_ABNameAndMD5List.empty()) return "no files.txt to check against";
    auto it = m_ABNameAndMD5List.find(name);
    if (it == m_ABNameAndMD5List.end()) return "not listed in files.txt";
    std::string md5 = knownMd5.empty() ? Md5Of(bytes) : knownMd5;
    if (md5 != it->second) return "md5 " + md5 + " differs from files.txt " + it->second;
    return "";
}

// Stores the manifest beside the one in use, which stays untouched until the commit. The result is
// the name it was stored under, or an empty text when the version type is not one of the two
// server types or the write failed.
std::string ResourceUpdateModule::SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>& bytes) {
    ClientVersionNewType type = Read().clientVersionType;
    if (type != ClientVersionNewType::ServerNew_SPath && type != ClientVersionNewType::ServerNew_DPath) return "";
    std::string name = PlatformName() + "New";
    if (!SaveBytesToFile(name, bytes)) return "";
    m_NeedRefreshDPathBundleManifestFile = true;
    return name;
}

// Puts a downloaded patch into use in three steps: collect the moves from staged to final names,
// write them to a journal, then rename. A stop before the journal exists leaves the old content,
// and a stop after it is completed by ResumeStagedCommit at the next start. The result is true
// only when client.json was replaced, not whenever bundles were.
bool ResourceUpdateModule::RefreshDPathManifestFileAndClientJson() {
    const std::string platform = PlatformName();
    std::vector<std::pair<std::string, std::string>> moves;  // staged name, name in use
    auto stage = [&](const std::string& name) {
        if (CheckDPathABFileExist(name + StagedSuffix)) moves.emplace_back(name + StagedSuffix, name);
    };
    // a recorded bundle was staged by this run: no need to look for its file again
    for (const auto& entry : m_stagedBundles) moves.emplace_back(entry.first + StagedSuffix, entry.first);
    if (m_listsStaged)
        for (const char* list : {ClientFramework::AppConst::FilesMD5Name, ClientFramework::AppConst::FilesSizeName}) stage(list);
    bool replaced = false;
    if (m_NeedRefreshDPathBundleManifestFile) {
        stage(platform);
        if (CheckDPathABFileExist("client.jsonNew")) {
            // only a configuration whose bundle matches the verified list replaces the cached one
            auto listed = m_ABNameAndMD5List.find("lua_config_client");
            const std::string& md5 = Read().clientBundleMd5;
            // Both the listed md5 and the one from the client bundle have to be known and equal; a
            // missing value on either side counts as a mismatch.
            if (listed != m_ABNameAndMD5List.end() && !md5.empty() && md5 == listed->second) {
                moves.emplace_back("client.jsonNew", "client.json");
                replaced = true;
            } else {
                Log::Error("[RefreshDPathManifestFileAndClientJson]client.jsonNew does not match the verified lua_config_client; dropped");
                std::error_code ec;
                fs::remove(m_DPath_Url_WithPlatformNameWithBackSlant + "client.jsonNew", ec);
            }
        }
    }
    // The flags and records are cleared whatever happens next, so a second call does not collect
    // the same moves again. The records are kept in a local until the moves have succeeded.
    m_NeedRefreshDPathBundleManifestFile = false;
    m_listsStaged = false;
    auto staged = std::exchange(m_stagedBundles, {});
    if (moves.empty()) return false;
    std::string journal;
    // One move per line, such as "client.jsonNew|client.json". WriteCacheFile renames the journal
    // into place when it is complete, so a half-written list of moves is not found at the next
    // start.
    for (auto& [from, to] : moves) journal += from + "|" + to + "\n";
    if (!WriteCacheFile(CommitJournalName, std::vector<uint8_t>(journal.begin(), journal.end()))) {
        // nothing was replaced: the content in use stays, the next patch takes the staged files
        Log::Error("[RefreshDPathManifestFileAndClientJson]cannot write the journal; the patch waits for the next start");
        return false;
    }
    // When a move has failed, the verified lists keep their old entries and the journal stays on
    // disk.
    if (!CarryOutJournal(moves)) return false;
    // the bundles are the ones checked when they came in
    for (auto& [name, checked] : staged) {
        m_pendingVerified[name] = checked;
        m_ABNameAndFileSizeList_Verify[name] = checked.first;
        m_ABNameAndMD5List_Verify[name] = checked.second;
    }
    return replaced;
}

// Can be repeated with the same list: a move whose source is already gone counts as done. After a
// stop behind the second of five moves, the next start skips two and carries out three. A failed
// move does not hold up the ones after it.
bool ResourceUpdateModule::CarryOutJournal(const std::vector<std::pair<std::string, std::string>>& moves) {
    bool done = true;
    for (auto& [from, to] : moves) {
        auto source = CacheFile(from), target = CacheFile(to);
        std::error_code ec;
        if (!source || !target) {
            // A refused name counts as a failed move, so the journal is kept in that case too.
            done = false;
            continue;
        }
        fs::rename(*source, *target, ec);
        std::error_code gone;
        if (ec == std::errc::no_such_file_or_directory && !fs::exists(*source, gone)) continue;  // moved before a stop
        if (ec) {
            Log::Error("[RefreshDPathManifestFileAndClientJson]cannot move " + from + " to " + to + ": " + ec.message());
            done = false;
        }
    }
    // a journal that could not be carried out whole stays for the next start
    if (done)
        if (auto journal = CacheFile(CommitJournalName)) {
            std::error_code ec;
            fs::remove(*journal, ec);
        }
    return done;
}

void ResourceUpdateModule::ResumeStagedCommit() {
    auto path = CacheFile(CommitJournalName);
    std::ifstream in(path.value_or(""), std::ios::binary);
    // No journal is the normal case and means that the last patch either took effect completely or
    // never began to.
    if (!path || !in) return;
    std::vector<std::pair<std::string, std::string>> moves;
    for (std::string line; std::getline(in, line);) {
        // Splits at the first bar, the separator written by RefreshDPathManifestFileAndClientJson.
        // Lines without one are skipped.
        size_t bar = line.find('|');
        if (bar != std::string::npos) moves.emplace_back(line.substr(0, bar), line.substr(bar + 1));
    }
    Log::Warning("[ResumeStagedCommit]a patch stopped while it took effect; carrying out the rest");
    // The result is not needed: the start goes on either way, and a journal that could not be
    // finished stays for the next one.
    CarryOutJournal(moves);
}

// ---------------- manifests ----------------

std::unique_ptr<engine::AssetBundleManifest> ResourceUpdateModule::LoadLocalBundleManifestFile(const std::string& path) {
    std::error_code ec;
    // A missing file gives null without a log entry, and the callers decide whether that is an
    // error: LoadDPathABManifestFile logs it, LoadSPathABManifestFile only returns false.
    if (!fs::is_regular_file(path, ec)) return nullptr;
    auto bundle = engine::AssetBundle::LoadFromFile(path);
    if (!bundle) return nullptr;
    auto* found = bundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    if (!found) {
        Log::Error(engine::text::Format("Read local AssetBundleManifest Fail!,{0}", path));
        bundle->Unload(true);
        return nullptr;
    }
    // The entries are put into a manifest that the caller owns, so the result no longer depends on
    // the bundle, which is unloaded together with its assets.
    auto manifest = std::make_unique<engine::AssetBundleManifest>();
    manifest->SetEntries(found->entries());
    bundle->Unload(true);
    return manifest;
}

namespace {
std::map<std::string, std::string> HashTable(const engine::AssetBundleManifest& manifest) {
    std::map<std::string, std::string> table;
    // If a name occurs twice, the later entry's hash stays.
    for (const auto& e : manifest.entries()) table[e.name] = e.hash;
    return table;
}
}  // namespace

bool ResourceUpdateModule::LoadSPathABManifestFile() {
    // The new pointer replaces the old one even when loading fails, so afterwards the manifest is
    // null while the hash table keeps its earlier content.
    m_SPathABManifest = LoadLocalBundleManifestFile(PackagedPlatformFolder() + "/" + PlatformName());
    if (!m_SPathABManifest) return false;
    m_SPathABFileHashDic = HashTable(*m_SPathABManifest);
    return true;
}

// Needs the folder path that Awake builds. In zip mode the files must be unpacked first, which is
// why the update run calls this after the unzip on a first run.
bool ResourceUpdateModule::LoadDPathABManifestFile() {
    std::string path = m_DPath_Url_WithPlatformNameWithBackSlant + PlatformName();
    m_DPathABManifest = LoadLocalBundleManifestFile(path);
    if (!m_DPathABManifest) {
        Log::Error(engine::text::Format("DPath LocalManifestFile[{0}] can't find:", path));
        return false;
    }
    m_DPathABFileHashDic = HashTable(*m_DPathABManifest);
    return true;
}

// Hands out the local manifest when the local content is the newest. For the server types it
// returns null without a log entry. The module keeps ownership, so the pointer is valid until the
// manifest is loaded again or the module is destroyed.
engine::AssetBundleManifest* ResourceUpdateModule::GetMainBundleManifest() {
    ClientVersionNewType type = ClientVersionType();
    if (DataLoadMode == DataLoadModeEnum::SPathABMode && type == ClientVersionNewType::SPathNew) {
        if (!m_SPathABManifest) Log::Error("SPathNew Set AssetBundleManifestObject Error:SPathABManifest == null");
        return m_SPathABManifest.get();
    }
    if (type == ClientVersionNewType::DPathNew) {
        if (!m_DPathABManifest) Log::Error("DPathNew Set AssetBundleManifestObject Error:DPathABManifest == null");
        return m_DPathABManifest.get();
    }
    return nullptr;
}

CrashReporter& CrashReporter::Instance() {
    static CrashReporter reporter;
    return reporter;
}

// Only stores the values. The module's Awake calls this before Init, so they are in place by the
// time the reporter is marked as initialised.
void CrashReporter::SetDefaults(std::string channel, std::string version, std::string user, int32_t delay) {
    m_config.channel = std::move(channel);
    m_config.version = std::move(version);
    m_config.user = std::move(user);
    m_config.delay = delay;
}

void CrashReporter::Init(std::string appId) {
    m_config.appId = std::move(appId);
    m_config.initialised = true;
}
