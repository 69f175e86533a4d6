/*
 * Loads asset bundles with their dependencies, shares them among named holders and unloads them
 * when the last holder leaves. A request is remapped to a variant, queues its dependencies, waits
 * in a list of pending loads and becomes a LoadedAB once Update finds its file open and its
 * dependencies in. Unless a bundle is resident, its holder keys decide how long it stays: requests
 * add a key, ReleaseResource removes it, and the last removal unloads the bundle at once or puts
 * it on a delayed list. Initialize comes first, because bundles and requests find the manager
 * through GetInst.
 */
#include "resources/asset_bundle_module.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

#include "core/util.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "engine/log.h"
#include "engine/path.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "resources/json_manager.h"

using engine::Log;

namespace {

engine::Ref<AssetBundleModule>& Instance() {
    static engine::Ref<AssetBundleModule> instance;
    return instance;
}

std::string& BaseUrl() {
    static std::string url;
    return url;
}

std::optional<std::string>& SavedLanguage() {
    static std::optional<std::string> name;
    return name;
}

// Joins two callbacks into one that runs a and then b; if either is empty the other is returned
// unchanged. The arguments go to both as lvalues, because forwarding them would let the first
// callback move out a value that the second still needs.
template <class F>
F Combine(F a, F b) {
    if (!a) return b;
    if (!b) return a;
    return [a = std::move(a), b = std::move(b)](auto&&... args) {
        a(args...);
        b(args...);
    };
}

std::string BaseOf(const std::string& name) {
    size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

float RealTime() { return engine::Time::realtimeSinceStartup(); }

// The update component of the launch flow, when one is installed and exists.
IResourceUpdateModule* UpdateModule() {
    auto& hook = AssetBundleModule::Hooks().updateModule;
    return hook ? hook() : nullptr;
}

}  // namespace

// ---------------- platform folder ----------------

namespace AssetBundles {
// The result is both a folder name and the name of the manifest bundle. A platform that is not
// listed gives an empty string.
std::string Utility::GetPlatformForAssetBundles(engine::RuntimePlatform platform) {
    switch (platform) {
    case engine::RuntimePlatform::OSXPlayer: return "OSX";
    case engine::RuntimePlatform::WindowsPlayer: return "Windows";
    case engine::RuntimePlatform::IPhonePlayer: return "iOS";
    case engine::RuntimePlatform::Android: return "Android";
    case engine::RuntimePlatform::WebGLPlayer: return "WebGL";
    default: return "";
    }
}
std::string Utility::GetPlatformName() { return GetPlatformForAssetBundles(engine::Application::platform()); }
}  // namespace AssetBundles

AssetBundleReleaseMode AssetBundleModule::ReleaseMode = AssetBundleReleaseMode::IMMEDIATELY;

AssetBundleModule::HookSet& AssetBundleModule::Hooks() {
    static HookSet hooks;
    return hooks;
}

// ---------------- LoadedAB ----------------

LoadedAB::LoadedAB(std::shared_ptr<engine::AssetBundle> bundle, const std::string& key, LoadedABType type)
    : name(bundle ? bundle->name() : std::string()), Type(type), m_kBundle(std::move(bundle)) {
    // AddDependenciesBy reads Type, so it can run only after the initialiser list has set it. A
    // bundle of the change-scene type gets the root key beside its own holder, which holds it
    // until ReleaseDependenceOnChangeScene.
    AddDependenciesBy(key);
    if (Type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE && key != AssetBundleModule::RootReference)
        AddDependenciesBy(AssetBundleModule::RootReference);
}

// Records a holder; resident bundles record none. The root key stands in the list once, however
// many requests use it, and the requests are counted beside it: two root requests give one entry
// and a count of 2. For the change-scene type root requests are not counted.
void LoadedAB::AddDependenciesBy(const std::string& key) {
    if (Type == LoadedABType::RESIDENT) return;
    if (key == AssetBundleModule::RootReference) {
        if (std::find(m_kDependenciesBy.begin(), m_kDependenciesBy.end(), key) == m_kDependenciesBy.end())
            m_kDependenciesBy.push_back(key);
        if (Type != LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE) ++m_iRootReferenceCount;
        return;
    }
    if (key.empty()) {
        Log::Error("[AddDependenciesBy]_sDependenciesBy is empty:" + name);
        return;
    }
    // A repeated key is logged but still stored, so it takes as many removals as there were
    // additions before the holder is gone.
    if (std::find(m_kDependenciesBy.begin(), m_kDependenciesBy.end(), key) != m_kDependenciesBy.end())
        Log::Error("[AddDependenciesBy]already have this dependencies by, bundle:" + name + ", dependencies by:" + key);
    m_kDependenciesBy.push_back(key);
}

// Removes one hold and, when no holder is left, starts the release. The object may be destroyed by
// the time this returns, because RemoveAssetBundle erases the map entry that owns it; a caller
// must not use the pointer afterwards without looking it up again.
void LoadedAB::RemoveDependenciesBy(const std::string& key) {
    if (Type == LoadedABType::RESIDENT) return;
    if (key == AssetBundleModule::RootReference) {
        if (Type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE) return;
        // The count stops at 0: below it, a release without its request would let a later
        // holder's own release drop the root key while another request still holds the bundle.
        if (m_iRootReferenceCount > 0)
            --m_iRootReferenceCount;
        else
            Log::Warning("[RemoveDependenciesBy]root release without a request, bundle:" + name);
        // With two root requests the first release leaves 1 and stops here; the second leaves 0
        // and takes the key out.
        if (m_iRootReferenceCount > 0) return;
        if (auto it = std::find(m_kDependenciesBy.begin(), m_kDependenciesBy.end(), key); it != m_kDependenciesBy.end())
            m_kDependenciesBy.erase(it);
    } else {
        auto it = std::find(m_kDependenciesBy.begin(), m_kDependenciesBy.end(), key);
        if (it != m_kDependenciesBy.end())
            m_kDependenciesBy.erase(it);
        else
            Log::Error("[RemoveDependecciesBy]no this dependencies by, bundle:" + name + ", dependencies by:" + key);
    }
    if (!m_kDependenciesBy.empty()) return;
    AssetBundleModule* m = AssetBundleModule::GetInst();
    if (!m) return;
    // A streamed scene bundle skips the delay and is removed at once. The direct return matters,
    // since this object may no longer exist.
    if (m_kBundle && m_kBundle->isStreamedSceneAssetBundle()) {
        m->RemoveAssetBundle(name);
        return;
    }
    auto& hooks = AssetBundleModule::Hooks();
    bool gc = hooks.isGCInThisLoading && hooks.isGCInThisLoading();
    // The bundle waits on the delayed list in DELAY mode, and also when the garbage collection
    // hook is not installed or reports false. The deadline is the present time plus the module's
    // DelayRemoveTime, and CheckDelayRemoveAB acts on it.
    if (AssetBundleModule::ReleaseMode == AssetBundleReleaseMode::DELAY || !gc) {
        DelayRemoveTime = RealTime() + AssetBundleModule::DelayRemoveTime;
        m->DelayRemoveAssetBundle(this);
    } else if (m->CheckInDelayRemoveList(this)) {
        // It is on the list already, so it is left there with a deadline of 0, which makes the
        // next CheckDelayRemoveAB treat it as expired.
        DelayRemoveTime = 0;
    } else {
        m->RemoveAssetBundle(name);
    }
}

void LoadedAB::RemoveRootReference() {
    if (Type != LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE)
        Log::Error("[RemoveRootReference]this LoadedAB is not RELEASE_ROOT_ON_CHANGE_SCENE type,name:" + name);
    // The type has to change before the removal, which ignores the root key for the change-scene
    // type. If other holders remain, the bundle then lives on under the ordinary rules.
    Type = LoadedABType::UNLOAD_BY_DEPENDENCES;
    RemoveDependenciesBy(AssetBundleModule::RootReference);
}

engine::Object* LoadedAB::GetAsset(const std::string& assetName, const engine::AssetType* type) {
    std::string lower = engine::ToLowerAscii(assetName);
    if (auto it = m_kObjects.find(lower); it != m_kObjects.end() && it->second) return it->second.get();
    if (!m_kBundle) return nullptr;
    engine::Object* o = m_kBundle->LoadAsset(lower, type);
    if (o) m_kObjects[lower] = engine::Ref<engine::Object>(o);
    return o;
}

void LoadedAB::CacheAsset(const std::string& assetName, engine::Object* object) {
    m_kObjects.emplace(engine::ToLowerAscii(assetName), engine::Ref<engine::Object>(object));
}

// Serves a cached asset by calling the callback before returning, and then returns null because
// there is nothing to wait for. Otherwise the caller owns the returned request and must keep it
// until it is done and then call OnFinish, as the manager does through m_AssetLoadList.
std::unique_ptr<AssetLoad> LoadedAB::GetAssetAsync(const std::string& assetName, AssetLoadCallBack callback,
                                                   const engine::AssetType* type) {
    std::string lower = engine::ToLowerAscii(assetName);
    if (auto it = m_kObjects.find(lower); it != m_kObjects.end() && it->second) {
        if (callback) callback(it->second.get());
        return nullptr;
    }
    // The bundle can be unloaded while the request runs, so the callback carries its name and
    // looks it up again instead of capturing this object. If the bundle is gone, the asset is
    // delivered without being cached.
    std::string bundleName = name;
    auto cache = [bundleName, lower, callback](engine::Object* o) {
        if (o)
            if (AssetBundleModule* m = AssetBundleModule::GetInst())
                if (LoadedAB* ab = m->GetLoadedAssetBundle(bundleName, "")) ab->CacheAsset(lower, o);
        if (callback) callback(o);
    };
    return std::make_unique<AssetLoad>(lower, m_kBundle, type, cache);
}

void LoadedAB::LoadAllAssets() {
    if (!m_kBundle) return;
    for (engine::Object* o : m_kBundle->LoadAllAssets()) m_kObjects.emplace(engine::ToLowerAscii(o->name()), engine::Ref<engine::Object>(o));
    // assets also answer by their file names
    for (const std::string& file : m_kBundle->GetAllAssetNames())
        if (!m_kObjects.contains(file))
            if (engine::Object* o = m_kBundle->LoadAsset(file)) m_kObjects.emplace(file, engine::Ref<engine::Object>(o));
}

// Gives up the bundle's hold on its direct dependencies, which can start their release in turn.
// The names are remapped as in LoadDependencies, where the same holds were taken. A full reset
// passes true, because the loaded bundles all go together and no holder needs to be counted down.
void LoadedAB::Unload(bool ignoreDependencies) {
    AssetBundleModule* m = AssetBundleModule::GetInst();
    if (!ignoreDependencies && m && m->AssetBundleManifestObject()) {
        for (const std::string& dep : m->AssetBundleManifestObject()->GetDirectDependencies(name)) {
            std::string remapped = m->RemapVariantName(dep);
            if (LoadedAB* d = m->GetLoadedAssetBundle(remapped, "")) d->RemoveDependenciesBy(name);
        }
    }
    m_kObjects.clear();
    m_kDependenciesBy.clear();
    if (m_kBundle) m_kBundle->Unload(UnloadMode);
}

// ---------------- requests ----------------

AssetBundleDownload::AssetBundleDownload(const std::string& bundleName, DownloadCallBack callback, AssetBundleLoadCallBack loadCallback)
    : name(bundleName), m_kCallBack(std::move(callback)), m_kLoadCallBack(std::move(loadCallback)) {
    IResourceUpdateModule* update = UpdateModule();
    m_early = update ? update->TakeEarlyDownload(name) : nullptr;
    if (!m_early) Start();
}

void AssetBundleDownload::Start() {
    m_download = engine::WebRequest::Get(AssetBundleModule::BaseDownloadingURL() + name);
    // the check below compares the request's MD5 of the body: made on the worker as a long body
    // arrives, and as the request completes for one of up to 256 KiB
    m_download->hashBody = true;
    if (IResourceUpdateModule* update = UpdateModule()) {
        if (int64_t size = update->ExpectedDownloadSize(name); size >= 0) m_download->maxBytes = uint64_t(std::max<int64_t>(size, 1));
        m_download->storeTo = update->DownloadStorePath(name);
    }
    m_download->Send();
}

void AssetBundleDownload::AddCallBack(DownloadCallBack callback, AssetBundleLoadCallBack loadCallback) {
    // DownLoadAssetBundle passes no download callback when it joins a request, so the next step
    // still runs once, with the load callbacks of the waiters combined.
    m_kCallBack = Combine(std::move(m_kCallBack), std::move(callback));
    m_kLoadCallBack = Combine(std::move(m_kLoadCallBack), std::move(loadCallback));
}

// This is not a plain query: it checks the finished body and starts the next attempt itself. It
// returns true for a good body and also when the attempts are used up, so OnFinish has to look at
// Error to tell them apart.
bool AssetBundleDownload::IsDone() {
    if (m_early) {
        if (!m_early->done) return false;
        if (!m_early->stopped && m_early->error.empty()) {
            IResourceUpdateModule* update = UpdateModule();
            m_verifyError = update ? update->VerifyDownload(name, m_early->bytes, "") : std::string();
            if (m_verifyError.empty()) return true;
        }
        Log::Warning("[AssetBundleLoad]the early download of " + name + " is not taken: " +
                     (m_early->stopped ? std::string("stopped") : m_early->error.empty() ? m_verifyError : m_early->error));
        m_early.reset();
        m_verifyError.clear();
        Start();
        return false;
    }
    if (!m_download || !m_download->isDone()) return false;
    m_verifyError.clear();
    if (m_download->error().empty()) {
        IResourceUpdateModule* update = UpdateModule();
        m_verifyError = update ? update->VerifyDownload(name, m_download->data(), m_download->bodyMd5()) : std::string();
        if (m_verifyError.empty()) return true;
    }
    Log::Warning("[AssetBundleLoad]" + Error() + ",retry:" + std::to_string(m_iRetryCount));
    // The count goes from 0 to 5, so the first request may be followed by five more; the sixth
    // failure ends the polling with true.
    if (m_iRetryCount > 4) return true;
    m_download->Dispose();
    Start();
    ++m_iRetryCount;
    return false;
}

std::string AssetBundleDownload::Error() const {
    if (m_download && !m_download->error().empty()) return m_download->error();
    return m_verifyError.empty() ? std::string() : name + ": " + m_verifyError;
}

bool AssetBundleDownload::OnFinish() {
    if (!Error().empty()) {
        Log::Warning("[AssetBundleLoad]" + Error());
        // With the count at 0 and the request still in the manager's list, the next IsDone starts
        // a new round of attempts.
        m_iRetryCount = 0;
        return false;
    }
    IResourceUpdateModule* update = UpdateModule();
    // The bundle named after the platform is the manifest. It is saved under the file name the
    // update module returns and is then passed on to be loaded as resident; the empty key is
    // allowed there because resident bundles record no holders.
    if (name == AssetBundles::Utility::GetPlatformName()) {
        std::string fileName = update ? update->SaveNetAssetBundleManifestToCache(Body()) : std::string();
        if (fileName.empty()) {
            // nothing newer was stored: the manifest in use stays, and the waiter hears of it
            Log::Warning("[AssetBundleLoad]the downloaded manifest is not newer than the local one; nothing to load:" + name);
            if (m_kLoadCallBack) m_kLoadCallBack(nullptr);
            return true;
        }
        if (m_kCallBack) m_kCallBack(fileName, "", LoadedABType::RESIDENT, m_kLoadCallBack);
        return true;
    }
    std::string stored = m_early ? std::string() : m_download->TakeStoredFile();
    bool kept = update && (stored.empty() ? update->SaveBytesToFile(name, Body())
                                          : update->SaveDownloadedFile(name, stored, int64_t(m_download->downloadedBytes()), m_download->bodyMd5()));
    if (!kept) {
        Log::Error("[AssetBundleLoad]cannot store the download:" + name);
        m_iRetryCount = 0;
        return false;
    }
    return true;
}

void AssetBundleDownload::Clear() {
    if (m_download) m_download->Dispose();
    m_download.reset();
    m_early.reset();
}

float AssetBundleDownload::GetProgress() const { return m_download ? m_download->downloadProgress() : 0.0f; }

// Records the dependencies under their remapped names, the same names LoadDependencies queues them
// by, and opens the file. An open file is not enough to finish the load; UpdateAssetBundleLoad
// also waits for these dependencies.
AssetBundleLoad::AssetBundleLoad(const std::string& bundleName, const std::string& key, LoadedABType type, AssetBundleLoadCallBack callback)
    : name(bundleName), m_sDependenciesBy(key), m_kCallBack(std::move(callback)), m_eType(type) {
    AssetBundleModule* m = AssetBundleModule::GetInst();
    std::string platform = AssetBundles::Utility::GetPlatformName();
    if (m && m->AssetBundleManifestObject()) {
        for (const std::string& dep : m->AssetBundleManifestObject()->GetDirectDependencies(name))
            Dependeccies.push_back(m->RemapVariantName(dep));
    } else if (name != platform && name != platform + "New") {
        Log::Error("[AssetBundleLoad]no AssetBundleManifestObject,name:" + name);
    }
    std::string readFolder;
    if (IResourceUpdateModule* update = UpdateModule())
        readFolder = update->GetDataReadPath(name);
    else
        readFolder = engine::Application::streamingAssetsPath() + "/";
    auto path = engine::SafeJoin(readFolder + platform, name);
    if (!path) {
        Log::Error("[AssetBundleLoad]refused bundle name:" + name);
        return;  // no open request: done at once, with nothing
    }
    m_Operation = engine::AssetBundle::LoadFromFileAsync(*path);
}

void AssetBundleLoad::AddCallBack(AssetBundleLoadCallBack callback) { m_kCallBack = Combine(std::move(m_kCallBack), std::move(callback)); }

// Hands the callback and the bundle back instead of calling it, so that the manager can register
// the bundle before the callback runs. A resident bundle loads its assets here, so later
// synchronous reads are served from the cache.
std::pair<AssetBundleLoadCallBack, std::unique_ptr<LoadedAB>> AssetBundleLoad::OnFinish() {
    std::unique_ptr<LoadedAB> loaded;
    if (m_Operation && m_Operation->assetBundle) {
        loaded = std::make_unique<LoadedAB>(m_Operation->assetBundle, m_sDependenciesBy, m_eType);
        if (m_eType == LoadedABType::RESIDENT) loaded->LoadAllAssets();
    }
    return {std::move(m_kCallBack), std::move(loaded)};
}

AssetLoad::AssetLoad(const std::string& assetName, std::shared_ptr<engine::AssetBundle> bundle, const engine::AssetType* type,
                     AssetLoadCallBack callback)
    : name(engine::ToLowerAscii(assetName)), m_kCallBack(std::move(callback)), m_kBundle(std::move(bundle)) {
    if (m_kBundle) m_kAssetBundleRequest = m_kBundle->LoadAssetAsync(name, type);
}

void AssetLoad::AddCallBack(AssetLoadCallBack callback) { m_kCallBack = Combine(std::move(m_kCallBack), std::move(callback)); }

void AssetLoad::OnFinish() {
    engine::Object* asset = m_kAssetBundleRequest ? m_kAssetBundleRequest->asset() : nullptr;
    auto cb = std::move(m_kCallBack);
    m_kAssetBundleRequest.reset();
    m_kBundle.reset();
    if (cb) cb(asset);
}

// ---------------- manager: start and reset ----------------

void AssetBundleModule::Initialize() {
    auto& hooks = Hooks();
    engine::GameObject* go = engine::GameObject::Find("AssetBundleModule");
    AssetBundleModule* m = go ? go->GetComponent<AssetBundleModule>() : nullptr;
    if (!m) {
        go = engine::GameObject::Create("AssetBundleModule");
        m = go->AddComponent<AssetBundleModule>();
        engine::DontDestroyOnLoad(go);
        Log::Info("[AssetBundleModule.Initialize]Initialize instance");
    }
    // The instance is set before anything is loaded, because LoadedAB and the requests reach the
    // manager through GetInst. The reset comes before the manifest and the variant names are set,
    // as it would clear the variant data again.
    Instance() = engine::Ref<AssetBundleModule>(m);
    m->AssetBundleModuleReset();
    if (IResourceUpdateModule* update = UpdateModule())
        m->SetAssetBundleManifestObject(update->GetMainBundleManifest());
    std::string configType = hooks.configType ? hooks.configType() : std::string();
    if (configType.empty()) Log::Warning("[AssetBundleModule.Initialize]config type is empty");
    m->SetConfigVariantName(configType);
    std::string uiType = hooks.defaultUIConfigType ? hooks.defaultUIConfigType() : std::string();
    if (!uiType.empty()) {
        m->SetDefaultConfigVariantName(uiType);
        Log::Info("[GetDefaultUIConfigType]:" + uiType);
    }
    ReleaseMode = hooks.isHighMemoryDevice && hooks.isHighMemoryDevice() ? AssetBundleReleaseMode::DELAY : AssetBundleReleaseMode::IMMEDIATELY;
    // With no manifest yet, the platform's manifest bundle is downloaded and its callback installs
    // the manifest; until then names are only lower-cased and no dependencies are found.
    if (!m->m_manifest) m->DownLoadAssetBundle(AssetBundles::Utility::GetPlatformName(), [m](LoadedAB* ab) { m->OnLoadManifestAsset(ab); });
}

AssetBundleModule* AssetBundleModule::GetInst() { return Instance().get(); }

void AssetBundleModule::SetAssetBundleManifestObject(engine::AssetBundleManifest* manifest) {
    if (!manifest) {
        m_manifest.reset();
        return;
    }
    // Copies the entries, so the manager's manifest does not depend on the asset it was read from.
    auto copy = std::make_unique<engine::AssetBundleManifest>();
    copy->SetEntries(manifest->entries());
    m_manifest = std::move(copy);
    m_kbundlesWithVariant = m_manifest->GetAllAssetBundlesWithVariant();
}

void AssetBundleModule::OnLoadManifestAsset(LoadedAB* bundle) {
    if (!bundle) return;
    if (auto* manifest = dynamic_cast<engine::AssetBundleManifest*>(bundle->GetAsset("AssetBundleManifest")))
        SetAssetBundleManifestObject(manifest);
    else
        Log::Error("[AssetBundleLoad]no AssetBundleManifest in " + bundle->name);
}

void AssetBundleModule::SetSourceAssetBundleURL(std::string base) {
    if (base.starts_with("/")) base = "file://" + base;
    if (!base.ends_with("/")) base += "/";
    BaseUrl() = base + AssetBundles::Utility::GetPlatformName() + "/";
}

const std::string& AssetBundleModule::BaseDownloadingURL() { return BaseUrl(); }

std::vector<std::string> AssetBundleLog::logList;

void AssetBundleModule::SetDevelopmentAssetBundleServer() {
    auto* file = engine::Resources::Load<engine::TextAsset>("AssetBundleServerURL");
    const std::string text = file ? file->text() : std::string();
    std::string url(ClientFramework::TrimBlanks(text));
    if (url.empty()) {
        Log::Error("Development Server URL could not be found.");
        return;
    }
    SetSourceAssetBundleURL(std::move(url));
}

void AssetBundleModule::AssetBundleModuleReset() {
    for (const std::string& key : m_kDownLoadList.Keys())
        if (auto* d = m_kDownLoadList.Find(key)) d->Clear();
    m_kDownLoadList.Clear();
    m_AssetBundleLoadList.Clear();
    // The map is emptied before the bundles are unloaded, and the delayed list is cleared while
    // its raw pointers are still valid; the bundles themselves are destroyed when the local map
    // goes out of scope.
    auto loaded = std::move(m_LoadedAssetBundles);
    m_LoadedAssetBundles.clear();
    m_DelayRemoveList.clear();
    for (auto& [name, ab] : loaded) ab->Unload(true);
    m_AssetLoadList.Clear();
    m_ActiveVariants[0] = m_ActiveVariants[1] = "";
    m_DefaultVariants[0] = "main";
    m_DefaultVariants[1] = "";
    m_kbundlesWithVariant.reset();
    SavedLanguage().reset();
}

void AssetBundleModule::OnDestroy() {
    // the world that owns the manager is going: nothing of this cycle may outlive it
    AssetBundleModuleReset();
    if (Instance().get() == this) Instance().reset();
}

// ---------------- names and variants ----------------

int AssetBundleModule::RankCandidates(const std::vector<std::string>& candidates, const std::string* variants) {
    // Returns the index of the candidate whose variant stands earliest in the two-entry variants
    // array, or -1. With variants "hd" and "en", "a.en" ranks 1 and "a.hd" ranks 0, so "a.hd" wins
    // in either order; on a tie the first candidate stays.
    m_iBestFit = INT32_MAX;
    m_iBestFitIndex = -1;
    for (m_iIndexPos = 0; m_iIndexPos < int32_t(candidates.size()); ++m_iIndexPos) {
        const std::string& c = candidates[size_t(m_iIndexPos)];
        // Without a dot, find returns npos and npos + 1 wraps to 0, so the whole name counts as
        // the variant.
        std::string variant = c.substr(c.find('.') + 1);
        m_iFound = -1;
        for (int i = 0; i < 2; ++i)
            if (!variants[i].empty() && variants[i] == variant) {
                m_iFound = i;
                break;
            }
        if (m_iFound >= 0 && m_iFound < m_iBestFit) {
            m_iBestFit = m_iFound;
            m_iBestFitIndex = m_iIndexPos;
        }
    }
    return m_iBestFitIndex;
}

// Turns a requested name into the bundle to load. A variant in the request does not bind the
// choice: "ui_main.en" is reduced to "ui_main" and the active variants choose among the bundles
// with that base. With no such bundle the lower-cased name comes back as it is, and with no
// matching variant the first candidate is used.
std::string AssetBundleModule::RemapVariantName(const std::string& assetBundleName) {
    std::string lower = engine::ToLowerAscii(assetBundleName);
    if (!m_kbundlesWithVariant) return lower;
    m_sBaseName = BaseOf(lower);
    std::vector<std::string> candidates;
    for (const std::string& b : *m_kbundlesWithVariant)
        if (BaseOf(b) == m_sBaseName) candidates.push_back(b);
    if (candidates.empty()) return lower;
    int best = RankCandidates(candidates, m_ActiveVariants);
    // Only names that contain "ui" get a second chance with the default variants.
    if (best < 0 && m_sBaseName.find("ui") != std::string::npos) best = RankCandidates(candidates, m_DefaultVariants);
    if (best < 0) {
        Log::Error("[RemapVariantName]Ambigious asset bundle variant chosen because there was no matching active variant: " +
                   candidates.front());
        return candidates.front();
    }
    return candidates[size_t(best)];
}

std::optional<std::string> AssetBundleModule::GetSavedLanguageName() {
    auto& saved = SavedLanguage();
    if ((!saved || saved->empty()) && engine::Settings::Instance().HasKey("GameSetting")) {
        try {
            // the setting holds the JSON text of a text (PlayerPrefsX form), whose content is the object
            auto stored = nlohmann::json::parse(engine::Settings::Instance().GetString("GameSetting"));
            auto obj = stored.is_string() ? nlohmann::json::parse(stored.get<std::string>()) : stored;
            if (obj.is_object() && obj.contains("LanguageType") && obj["LanguageType"].is_string())
                saved = obj["LanguageType"].get<std::string>();
        } catch (const std::exception& ex) {
            Log::Warning(std::string("[GetSavedLanguageName]unreadable GameSetting: ") + ex.what());
        }
    }
    return saved;
}

// Picks the language variant from the LanguageType table. The row for the current language wins;
// otherwise the variant of the first row is used. The table lies in the lua_config_ui bundle,
// which must be loaded by then, because the read is synchronous.
void AssetBundleModule::GetLanguageGameSetting() {
    auto& hooks = Hooks();
    std::string language = hooks.nowLanguage ? hooks.nowLanguage() : std::string("Chinese");
    std::string result, fallback;
    bool first = true, matched = false;
    if (auto bytes = LoadConfigBytes("ui/LanguageType", ".json")) {
        if (auto table = ClientFramework::JsonManager::Parse2Table(std::span<const uint8_t>(*bytes), "ui/LanguageType")) {
            try {
                for (auto& row : table->Iterate()) {
                    auto variant = row.Get<std::string>("variant_name");
                    if (first && variant) fallback = *variant;
                    first = false;
                    if (row.Get<std::string>("language_name") == language) {
                        result = variant.value_or("");
                        matched = true;
                        break;
                    }
                }
            } catch (const std::exception& ex) {
                Log::Error(std::string("[GetLanguageGameSetting]") + ex.what());
            }
        }
    }
    if (!matched) result = fallback;
    if (result.empty()) {
        Log::Error("Can't find language Variant");
        return;
    }
    SetLanguageVariantName(result);
}

// Derives bundle and file from the path: "Config/ui/LanguageType" with ".json" gives bundle
// "Lua_Config_ui" and file "LanguageType.json.bytes". The bundle name is lower-cased later, by
// RemapVariantName. A path without a folder is looked up in bundle "Lua". The bundle has to be
// loaded already.
engine::TextAsset* AssetBundleModule::GetTextAsset(const std::string& path, const std::string& extension) {
    size_t p = path.rfind('/');
    std::string bundle, file;
    if (p != std::string::npos && p > 0) {
        bundle = "Lua_" + path.substr(0, p);
        std::replace(bundle.begin(), bundle.end(), '/', '_');
        file = path.substr(p + 1);
    } else {
        bundle = "Lua";
        file = path;
    }
    if (!file.ends_with(extension)) file += extension;
    file += ".bytes";
    return dynamic_cast<engine::TextAsset*>(LoadAssetBundleSync(bundle, file, ""));
}

// ---------------- loaded bundles and release ----------------

LoadedAB* AssetBundleModule::GetLoadedAssetBundle(const std::string& bundleName, const std::string& key) {
    // Hands a bundle out only when its dependencies, direct and indirect, are loaded as well;
    // otherwise the result is null, as if it were missing. An empty key makes this a plain lookup
    // that adds no holder.
    auto it = m_LoadedAssetBundles.find(bundleName);
    if (it == m_LoadedAssetBundles.end()) return nullptr;
    if (m_manifest)
        for (const std::string& dep : m_manifest->GetAllDependencies(bundleName))
            if (!m_LoadedAssetBundles.contains(RemapVariantName(dep))) return nullptr;
    // The holder joins only a bundle that is handed out: a caller that gets nothing never gives
    // its key back, so the bundle would stay loaded for good.
    if (!key.empty()) it->second->AddDependenciesBy(key);
    return it->second.get();
}

// An empty key releases the root hold, matching the default holder of LoadAssetBundleAsync. The
// name is remapped anew, so the active variants must still be those of the request.
void AssetBundleModule::ReleaseResource(const std::string& bundleName, const std::string& key) {
    std::string name = engine::ToLowerAscii(RemapVariantName(bundleName));
    if (LoadedAB* ab = GetLoadedAssetBundle(name, "")) ab->RemoveDependenciesBy(key.empty() ? RootReference : key);
}

void AssetBundleModule::ReleaseDependenceOnChangeScene() {
    // Releasing one bundle can remove others from the map, so the names are copied first and each
    // is looked up again.
    std::vector<std::string> names;
    for (auto& [n, ab] : m_LoadedAssetBundles) names.push_back(n);
    for (const std::string& n : names) {
        auto it = m_LoadedAssetBundles.find(n);
        if (it != m_LoadedAssetBundles.end() && it->second->Type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE)
            it->second->RemoveRootReference();
    }
}

void AssetBundleModule::CheckDelayRemoveAB() {
    float now = RealTime();
    size_t count = m_DelayRemoveList.size();
    // Runs backwards with a bounds check, because RemoveAssetBundle can take further entries off
    // the list. The entry is erased before its bundle is removed. A bundle that gained a holder
    // while it waited leaves the list but stays loaded.
    for (size_t i = count; i-- > 0;) {
        if (i >= m_DelayRemoveList.size()) continue;
        LoadedAB* ab = m_DelayRemoveList[i];
        if (ab->DelayRemoveTime > now) continue;
        m_DelayRemoveList.erase(m_DelayRemoveList.begin() + long(i));
        if (ab->IsNoDependenciesBy()) RemoveAssetBundle(ab->name);
    }
}

void AssetBundleModule::RemoveAssetBundle(const std::string& bundleName) {
    // bundleName can be a reference to the bundle's own name, so it must not be read once the
    // entry is erased.
    auto it = m_LoadedAssetBundles.find(bundleName);
    if (it == m_LoadedAssetBundles.end()) {
        Log::Error("[RemoveAssetBundleBundle]no this loaded bundle:" + bundleName);
        return;
    }
    LoadedAB* ab = it->second.get();
    // The delayed list holds raw pointers, so the bundle must leave it before it is destroyed.
    std::erase(m_DelayRemoveList, ab);
    ab->Unload(false);
    // Unload can remove dependencies from the same map, so the entry is looked up afresh before it
    // is erased.
    it = m_LoadedAssetBundles.find(bundleName);
    if (it != m_LoadedAssetBundles.end() && it->second.get() == ab) m_LoadedAssetBundles.erase(it);
}

void AssetBundleModule::DelayRemoveAssetBundle(LoadedAB* bundle) {
    if (!CheckInDelayRemoveList(bundle)) m_DelayRemoveList.push_back(bundle);
}

bool AssetBundleModule::CheckInDelayRemoveList(const LoadedAB* bundle) const {
    return std::find(m_DelayRemoveList.begin(), m_DelayRemoveList.end(), bundle) != m_DelayRemoveList.end();
}

// ---------------- queues ----------------

void AssetBundleModule::DownLoadAssetBundle(const std::string& bundleName, AssetBundleLoadCallBack loadCallback) {
    if (AssetBundleDownload* d = m_kDownLoadList.Find(bundleName)) {
        d->AddCallBack(nullptr, std::move(loadCallback));
        return;
    }
    DownloadCallBack next = [this](const std::string& n, const std::string& key, LoadedABType type, AssetBundleLoadCallBack cb) {
        LoadAssetBundle(n, key, type, std::move(cb));
    };
    m_kDownLoadList.Add(bundleName, std::make_unique<AssetBundleDownload>(bundleName, next, std::move(loadCallback)));
}

bool AssetBundleModule::IsInDownLoadList(const std::string& bundleName) const { return !m_kDownLoadList.Contains(bundleName); }

float AssetBundleModule::GetDownLoadFileInfo(const std::string& bundleName) {
    AssetBundleModule* m = GetInst();
    AssetBundleDownload* d = m ? m->m_kDownLoadList.Find(bundleName) : nullptr;
    return d ? d->GetProgress() : 0.0f;
}

void AssetBundleModule::LoadAssetBundle(const std::string& bundleName, const std::string& key, LoadedABType type,
                                        AssetBundleLoadCallBack callback) {
    // A request is joined to a pending load, answered at once or queued. While a load is pending
    // there is no LoadedAB to hold, so a later holder is added in its callback; the first holder
    // is added by the LoadedAB constructor.
    if (AssetBundleLoad* pending = m_AssetBundleLoadList.Find(bundleName)) {
        pending->AddCallBack([key, callback](LoadedAB* ab) {
            if (ab) ab->AddDependenciesBy(key);
            if (callback) callback(ab);
        });
        return;
    }
    if (auto it = m_LoadedAssetBundles.find(bundleName); it != m_LoadedAssetBundles.end()) {
        LoadedAB* ab = it->second.get();
        // Set before the holder is added, so that a root key is not counted for the change-scene
        // type.
        if (type == LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE) ab->Type = type;
        ab->AddDependenciesBy(key);
        // For a loaded bundle the callback runs before this call returns, so callers must have
        // their state ready beforehand.
        if (callback) callback(ab);
        return;
    }
    // The dependencies are queued first, and by recursion theirs before them. The bundle is not
    // yet on the list at this point, so the dependency graph must have no cycle.
    LoadDependencies(bundleName);
    m_AssetBundleLoadList.Add(bundleName, std::make_unique<AssetBundleLoad>(bundleName, key, type, std::move(callback)));
}

void AssetBundleModule::LoadDependencies(const std::string& bundleName) {
    if (!m_manifest) return;
    for (const std::string& dep : m_manifest->GetDirectDependencies(bundleName)) {
        std::string remapped = RemapVariantName(dep);
        if (remapped.empty()) {
            Log::Error("[LoadDependencies] there is an empty dependence:" + bundleName);
            continue;
        }
        // The dependent bundle's name is the holder key; Unload removes the same key from each
        // direct dependency.
        LoadAssetBundle(remapped, bundleName, LoadedABType::UNLOAD_BY_DEPENDENCES, nullptr);
    }
}

bool AssetBundleModule::IsLoadingAB() const { return !m_AssetBundleLoadList.Empty() || !m_AssetLoadList.Empty(); }

// Returns false when nothing is loading, and the action is then not kept, so the caller has to go
// on by itself. There is one slot: a later call replaces the action of an earlier one.
bool AssetBundleModule::CheckAndListenLoadFinish(std::function<void()> action) {
    if (!IsLoadingAB()) return false;
    m_resLoadFinishAction = std::move(action);
    return true;
}

void AssetBundleModule::OnResLoadFinish() {
    if (!m_resLoadFinishAction || IsLoadingAB()) return;
    auto action = m_resLoadFinishAction;
    action();
    m_resLoadFinishAction = nullptr;
}

void AssetBundleModule::Update() {
    // The order lets work pass down within one frame: a finished manifest download queues a bundle
    // load, and a finished bundle queues asset loads, before the step that polls them.
    UpdateDownLoad();
    UpdateAssetBundleLoad();
    UpdateAssetLoad();
}

void AssetBundleModule::UpdateDownLoad() {
    if (m_kDownLoadList.Empty()) return;
    auto& hooks = Hooks();
    if (m_bIsError) {
        if (IResourceUpdateModule* update = UpdateModule()) update->PausePlayLoadingImage();
        std::string text = hooks.launcherText ? hooks.launcherText(108) : std::string("Can't update, try again please?");
        if (hooks.showMessageBoxOK) {
            engine::Ref<AssetBundleModule> self(this);
            hooks.showMessageBoxOK(text, [self] {
                auto& h = AssetBundleModule::Hooks();
                if (h.closeMessageBox) h.closeMessageBox();
                if (IResourceUpdateModule* u = UpdateModule()) u->StartPlayLoadingImage(false);
                if (self) self->m_bIsError = false;
            });
        }
        return;
    }
    m_kdelList.clear();
    for (const std::string& key : std::vector<std::string>(m_kDownLoadList.Keys())) {
        AssetBundleDownload* d = m_kDownLoadList.Find(key);
        if (!d || !d->IsDone()) continue;
        bool ok = false;
        try {
            ok = d->OnFinish();
        } catch (const std::exception& ex) {
            Log::Error(std::string("[UpdateDownLoad]") + ex.what());
            Log::Error("[UpdateDownLoad] while finishing the download of " + key);
        }
        if (!ok) {
            // The failed download stays on the list to be tried again after the message. The pass
            // stops here, while those finished before it are still removed below.
            m_bIsError = true;
            break;
        }
        m_kdelList.push_back(key);
    }
    for (const std::string& key : m_kdelList) m_kDownLoadList.Take(key);
}

// Removes a failed load, reports null to its waiters and then fails the pending loads that name it
// as a dependency. If a needs b and b needs c, a failure of c ends b and then a. The load is taken
// off the list first, so a second call for the same name returns at once.
void AssetBundleModule::FailBundleLoad(const std::string& bundleName) {
    auto load = m_AssetBundleLoadList.Take(bundleName);
    if (!load) return;
    Log::Error("[AssetBundleLoad]cannot open bundle:" + bundleName);
    AssetBundleLoadCallBack cb = std::move(load->m_kCallBack);
    try {
        if (cb) cb(nullptr);
    } catch (const std::exception& ex) {
        Log::Error("[UpdateAssetBundleLoad] asset:" + gameObject()->name() + ",error:" + ex.what());
        Log::Error("[UpdateAssetBundleLoad] in the failure callback of " + bundleName);
    }
    // loads waiting for it would wait for ever
    std::vector<std::string> dependants;
    for (const std::string& key : m_AssetBundleLoadList.Keys())
        if (AssetBundleLoad* other = m_AssetBundleLoadList.Find(key))
            if (std::find(other->Dependeccies.begin(), other->Dependeccies.end(), bundleName) != other->Dependeccies.end())
                dependants.push_back(key);
    for (const std::string& d : dependants) FailBundleLoad(d);
}

void AssetBundleModule::UpdateAssetBundleLoad() {
    if (m_AssetBundleLoadList.Empty()) return;
    m_LoadAssetBundleOkList.clear();
    for (const std::string& key : m_AssetBundleLoadList.Keys())
        if (AssetBundleLoad* l = m_AssetBundleLoadList.Find(key); l && l->IsDone()) m_LoadAssetBundleOkList.push_back(key);
    for (const std::string& key : std::vector<std::string>(m_LoadAssetBundleOkList)) {
        AssetBundleLoad* l = m_AssetBundleLoadList.Find(key);
        if (!l) continue;
        if (!l->m_Operation || !l->m_Operation->assetBundle) {
            FailBundleLoad(key);
            continue;
        }
        m_bIsLoadOK = true;
        // The file is open, but the bundle stays pending until its dependencies are registered.
        // One that is polled before its dependency in the same pass waits for the next update.
        for (const std::string& dep : l->Dependeccies)
            if (!m_LoadedAssetBundles.contains(dep)) {
                m_bIsLoadOK = false;
                break;
            }
        if (!m_bIsLoadOK) continue;
        auto load = m_AssetBundleLoadList.Take(key);
        auto [cb, loaded] = load->OnFinish();
        LoadedAB* ab = loaded.get();
        std::string name = ab->name;
        if (m_LoadedAssetBundles.contains(name)) {
            Log::Error("[AssetBundleLoad]bundle loaded twice:" + name);
            continue;
        }
        // Registered before the callback, which may look the bundle up or release it. ab is not
        // used after the callback, as it may be gone by then.
        m_LoadedAssetBundles.emplace(name, std::move(loaded));
        try {
            if (cb) cb(ab);
        } catch (const std::exception& ex) {
            Log::Error("[UpdateAssetBundleLoad] asset:" + gameObject()->name() + ",error:" + ex.what());
            Log::Error("[UpdateAssetBundleLoad] in the load callback of " + name);
        }
    }
    OnResLoadFinish();
}

void AssetBundleModule::UpdateAssetLoad() {
    if (m_AssetLoadList.Empty()) return;
    for (const std::string& key : std::vector<std::string>(m_AssetLoadList.Keys())) {
        AssetLoad* l = m_AssetLoadList.Find(key);
        if (!l || !l->IsDone()) continue;
        // Taken off the list first, so a request for the same asset from inside the callback does
        // not join this finished load.
        auto load = m_AssetLoadList.Take(key);
        try {
            load->OnFinish();
        } catch (const std::exception& ex) {
            Log::Error(std::string("[UpdateAssetLoad]") + ex.what());
            Log::Error("[UpdateAssetLoad] while finishing " + key);
        }
    }
    OnResLoadFinish();
}

// ---------------- operations ----------------

void AssetBundleModule::LoadAssetBundleAsync(const std::string& bundleName, const std::string& assetName, LoadedABType type,
                                             AssetLoadCallBack callback, const std::string& key, const engine::AssetType* assetType,
                                             bool unloadMode) {
    // Loads a bundle and then one asset in it. The callback gets null when either fails, and also
    // when assetName is empty, where it only says that the bundle load has ended. Without a
    // callback no asset is loaded.
    std::string remapped = RemapVariantName(bundleName);
    std::string holder = key.empty() ? std::string(RootReference) : key;
    engine::Ref<AssetBundleModule> self(this);
    LoadAssetBundle(remapped, holder, type, [self, remapped, assetName, callback, assetType, unloadMode](LoadedAB* ab) {
        // Only switched off here: a later request with unloadMode true does not turn it on again.
        if (ab && !unloadMode) ab->UnloadMode = false;
        if (!callback) return;
        if (assetName.empty() || !ab || !self) {
            callback(nullptr);
            return;
        }
        std::string loadKey = remapped + "." + assetName;
        if (AssetLoad* pending = self->m_AssetLoadList.Find(loadKey)) {
            pending->AddCallBack(callback);
            return;
        }
        // A null result means the asset was cached and the callback has already run.
        if (auto load = ab->GetAssetAsync(assetName, callback, assetType)) self->m_AssetLoadList.Add(loadKey, std::move(load));
    });
}

engine::Object* AssetBundleModule::LoadAssetBundleSync(const std::string& bundleName, const std::string& assetName,
                                                       const std::string& key) {
    std::string remapped = RemapVariantName(bundleName);
    // The bundle must be loaded, with its dependencies. A non-empty key adds a holder even if the
    // asset is not found; an empty key adds none, so such a call must not be paired with
    // ReleaseResource.
    if (LoadedAB* ab = GetLoadedAssetBundle(remapped, key)) return ab->GetAsset(assetName);
    Log::Error("[LoadAssetBundleSync]must preload before use this method:" + remapped + "," + assetName);
    if (Hooks().luaWarningTraceback) Hooks().luaWarningTraceback();
    return nullptr;
}

void AssetBundleModule::LoadPrefabAsync(const std::string& name, std::function<void(engine::GameObject*)> callback,
                                        const std::string& key) {
    // The bundle carries the prefab's name in lower case: "Hero" is asset "Hero" in bundle "hero".
    // An object of another type arrives as null.
    LoadAssetBundleAsync(engine::ToLowerAscii(name), name, LoadedABType::UNLOAD_BY_DEPENDENCES,
                         [callback](engine::Object* o) {
                             if (callback) callback(dynamic_cast<engine::GameObject*>(o));
                         },
                         key);
}

engine::GameObject* AssetBundleModule::LoadPrefabSync(const std::string& name, const std::string& key) {
    return dynamic_cast<engine::GameObject*>(LoadAssetBundleSync(engine::ToLowerAscii(name), name, key));
}

void AssetBundleModule::LoadSprite(int32_t tableType, int32_t id, std::function<void(engine::Sprite*)> callback, bool unloadMode) {
    auto& hooks = Hooks();
    auto entry = hooks.getUIConfig ? hooks.getUIConfig(tableType, id) : std::nullopt;
    if (!entry) return;
    std::string bundle = engine::ToLowerAscii(entry->first), asset = entry->second;
    // The change-scene type holds the bundle through the root key until
    // ReleaseDependenceOnChangeScene, so sprite users need not release it.
    LoadAssetBundleAsync(bundle, asset, LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE,
                         [bundle, asset, callback](engine::Object* o) {
                             auto* sprite = dynamic_cast<engine::Sprite*>(o);
                             if (!sprite) Log::Error("[LoadSprite] sprite load error:" + bundle + "," + asset);
                             if (callback) callback(sprite);
                         },
                         "", engine::AssetType::Of<engine::Sprite>(), unloadMode);
}

engine::AudioClip* AssetBundleModule::LoadSE(const std::string& clipName) {
    return dynamic_cast<engine::AudioClip*>(LoadAssetBundleSync("audiose", clipName, ""));
}

void AssetBundleModule::LoadBGM(const std::string& clipName, std::function<void(engine::AudioClip*)> callback) {
    // Each call counts one root request, so a clip requested twice needs two ReleaseResource calls
    // with an empty key.
    LoadAssetBundleAsync(engine::ToLowerAscii(clipName), clipName, LoadedABType::UNLOAD_BY_DEPENDENCES, [callback](engine::Object* o) {
        if (callback) callback(dynamic_cast<engine::AudioClip*>(o));
    });
}

void AssetBundleModule::LoadSceneAsync(const std::string& sceneName, std::function<void()> callback) {
    // The empty asset name stops after the bundle. The callback gives no result and runs after a
    // failed load as well.
    LoadAssetBundleAsync(engine::ToLowerAscii(sceneName), "", LoadedABType::UNLOAD_BY_DEPENDENCES, [callback](engine::Object*) {
        if (callback) callback();
    });
}

namespace {
std::optional<std::vector<uint8_t>> BytesOf(engine::TextAsset* t) {
    if (!t) return std::nullopt;
    return t->bytes();
}
std::optional<std::string> TextOf(engine::TextAsset* t) {
    if (!t) return std::nullopt;
    return t->text();
}
}  // namespace

std::optional<std::vector<uint8_t>> AssetBundleModule::LoadConfig(const std::string& path, const std::string& extension) {
    return LoadConfigBytes(path, extension);
}
std::optional<std::vector<uint8_t>> AssetBundleModule::LoadConfigBytes(const std::string& path, const std::string& extension) {
    return BytesOf(GetTextAsset(engine::JoinPath("Config", path), extension));
}
std::optional<std::string> AssetBundleModule::LoadConfigString(const std::string& path, const std::string& extension) {
    return TextOf(GetTextAsset(engine::JoinPath("Config", path), extension));
}
std::optional<std::vector<uint8_t>> AssetBundleModule::LoadConfigFile(const std::string& path, const std::string& extension) {
    return BytesOf(GetTextAsset(path, extension));
}
std::optional<std::string> AssetBundleModule::LoadStringFromConfigFile(const std::string& path, const std::string& extension) {
    return TextOf(GetTextAsset(path, extension));
}
std::optional<std::vector<uint8_t>> AssetBundleModule::LoadLua(const std::string& path) { return BytesOf(GetTextAsset(path, ".lua")); }

engine::Object* AssetBundleModule::PreloadPrefabSync(const std::string& name, int32_t rootType, engine::Object*) {
    auto& hooks = Hooks();
    engine::GameObject* parent = rootType == 0 ? (hooks.actorRoot ? hooks.actorRoot() : nullptr)
                                               : (hooks.skillRoot ? hooks.skillRoot() : nullptr);
    if (!hooks.createPool) {
        Log::Error("[PreloadPrefabSync]no pool module:" + name);
        return nullptr;
    }
    return hooks.createPool(name, parent ? parent->transform() : nullptr, &AssetBundleModule::InitializeTimeLineSync);
}

void AssetBundleModule::InitializeTimeLineSync(engine::GameObject* object) {
    if (object && Hooks().preloadTimeline) Hooks().preloadTimeline(object);
}

// ---------------- preload at launch ----------------

engine::Task AssetBundleModule::PreloadOnStart(std::function<void()> callback) {
    // Each of the four preloads reports once and 4 is the number waited for, so a preload added
    // here needs the figure raised. A bundle that fails still reports, because its callback runs
    // with null; the launch goes on without it. The counter is shared, as reports can come in
    // later frames.
    auto reported = std::make_shared<int>(0);
    auto report = [reported] { ++*reported; };
    StartCoroutine(PreloadLua(report));
    PreloadShader(report);
    StartCoroutine(PreloadConfig(report));
    PreloadSE(report);
    auto allReported = [reported] { return *reported >= 4; };
    if (!allReported()) co_await engine::WaitUntil(allReported);
    if (callback) callback();
}

engine::Task AssetBundleModule::PreloadLua(std::function<void()> callback) {
    auto counts = std::make_shared<std::pair<int, int>>(0, 0);  // requests, completions
    std::vector<std::string> names = m_manifest ? m_manifest->GetAllAssetBundles() : std::vector<std::string>{};
    for (const std::string& n : names) {
        // Script bundles only: "lua_battle" is taken, while "lua_config_ui" is left to
        // PreloadConfig.
        if (n.find("lua") == std::string::npos || n.find("lua_config") != std::string::npos) continue;
        ++counts->first;
        LoadAssetBundleAsync(n, "", LoadedABType::RESIDENT, [counts](engine::Object*) { ++counts->second; });
    }
    // Tested only after the loop has made its requests, so completions that arrive during it
    // cannot end the wait early. Without a manifest both counts are 0 and it ends at once.
    auto allLoaded = [counts] { return counts->second >= counts->first; };
    if (!allLoaded()) co_await engine::WaitUntil(allLoaded);
    if (callback) callback();
}

namespace {
constexpr std::array<const char*, 5> kConfigBundles = {"lua_config_client", "lua_config_normal", "lua_config_proto", "lua_config_ui",
                                                       "lua_config_string"};

// Requests the configuration bundle at `index` and, from its load callback, the next one: each is
// still requested only once the one before it is in, without a frame lost to resuming a task.
void RequestConfigBundle(engine::Ref<AssetBundleModule> bundles, size_t index, std::shared_ptr<bool> finished) {
    if (!bundles) return;
    if (index == kConfigBundles.size()) {
        *finished = true;
        return;
    }
    // the string bundle's variant follows the language the ui bundle names
    if (std::string_view(kConfigBundles[index]) == "lua_config_string") bundles->GetLanguageGameSetting();
    // The callback ignores its argument, so a bundle that fails does not stop the chain. For
    // bundles already loaded the calls nest, one level for each bundle.
    bundles->LoadAssetBundleAsync(kConfigBundles[index], "", LoadedABType::RESIDENT,
                                  [bundles, index, finished](engine::Object*) { RequestConfigBundle(bundles, index + 1, finished); });
}
}  // namespace

engine::Task AssetBundleModule::PreloadConfig(std::function<void()> callback) {
    auto finished = std::make_shared<bool>(false);
    RequestConfigBundle(engine::Ref<AssetBundleModule>(this), 0, finished);
    auto isFinished = [finished] { return *finished; };
    if (!isFinished()) co_await engine::WaitUntil(isFinished);
    // a configuration bundle the launcher kept open and this start did not take
    engine::AssetBundle::CloseKept();
    if (callback) callback();
}

void AssetBundleModule::PreloadShader(std::function<void()> callback) {
    LoadAssetBundleAsync("shaders", "", LoadedABType::RESIDENT, [callback](engine::Object*) {
        if (callback) callback();
    });
}

void AssetBundleModule::PreloadSE(std::function<void()> callback) {
    // Resident bundles load their assets on finishing, so LoadSE finds its clips in the cache.
    LoadAssetBundleAsync("audiose", "", LoadedABType::RESIDENT, [callback](engine::Object*) {
        if (callback) callback();
    });
}
