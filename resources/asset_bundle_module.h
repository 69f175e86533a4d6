#pragma once
// The bundle manager: bundle names and variants, the manifest, loaded bundles held by keys with
// release types and delayed release, the download, bundle-load and asset-load queues advanced
// once per frame, and the start-up preload of the resident bundles.
//
// Folders above resources plug in through AssetBundleModule::Hooks() (device memory tier,
// scene-switch state, battle roots, timeline preload, pools, message boxes, launcher texts,
// downloaded switches) and IResourceUpdateModule (the update component of the launch flow).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/net_request.h"
#include "engine/object.h"
#include "engine/task.h"

namespace AssetBundles {
class Utility {
public:
    // "OSX", "Windows", "iOS", "Android", "WebGL"; empty (none) for any other platform.
    static std::string GetPlatformForAssetBundles(engine::RuntimePlatform platform);
    static std::string GetPlatformName();
};
}  // namespace AssetBundles

enum class LoadedABType : int32_t { NONE = 0, RESIDENT = 1, RELEASE_ROOT_ON_CHANGE_SCENE = 2, UNLOAD_BY_DEPENDENCES = 3 };
enum class AssetBundleReleaseMode : int32_t { IMMEDIATELY = 0, DELAY = 1 };

class LoadedAB;
class AssetLoad;
using AssetBundleLoadCallBack = std::function<void(LoadedAB*)>;
using AssetLoadCallBack = std::function<void(engine::Object*)>;
using DownloadCallBack = std::function<void(const std::string&, const std::string&, LoadedABType, AssetBundleLoadCallBack)>;

// A download the update flow asked for ahead of its turn: its answer once `done`.
struct EarlyDownload {
    bool done = false;
    bool stopped = true;  // its task went before the answer
    std::string error;
    std::vector<uint8_t> bytes;
};

// What the bundle manager needs of the update component (launch flow).
class IResourceUpdateModule {
public:
    virtual ~IResourceUpdateModule() = default;
    virtual std::string GetDataReadPath(const std::string& bundleName) = 0;
    // False (logged) when the bytes could not be stored.
    virtual bool SaveBytesToFile(const std::string& bundleName, const std::vector<uint8_t>& bytes) = 0;
    // The file name saved under, or empty when the server's manifest is not newer.
    virtual std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>& bytes) = 0;
    virtual engine::AssetBundleManifest* GetMainBundleManifest() = 0;
    // Empty when the downloaded bytes of the bundle may be stored; else why not (a failed try).
    // `md5` is the bytes' digest when the transfer already worked it out, else empty.
    virtual std::string VerifyDownload(const std::string& bundleName, const std::vector<uint8_t>& bytes, const std::string& md5) {
        return "";
    }
    // The size the file list gives the bundle, or -1 when it gives none: a download stops there.
    virtual int64_t ExpectedDownloadSize(const std::string& bundleName) { return -1; }
    // Where a bundle's transfer stores it off the frame loop (empty, or when that store fails:
    // the bytes come back in memory to SaveBytesToFile).
    virtual std::string DownloadStorePath(const std::string& bundleName) { return ""; }
    // Takes over a checked bundle its transfer stored at the path; false (logged) when it
    // cannot be kept.
    virtual bool SaveDownloadedFile(const std::string& bundleName, const std::string& path, int64_t size, const std::string& md5) {
        return false;
    }
    // The bundle's download asked for early, taken over by its download (none when there is none).
    virtual std::shared_ptr<const EarlyDownload> TakeEarlyDownload(const std::string& bundleName) { return nullptr; }
    virtual void PausePlayLoadingImage() {}
    virtual void StartPlayLoadingImage(bool immediately) {}
};

class LoadedAB {
public:
    LoadedAB(std::shared_ptr<engine::AssetBundle> bundle, const std::string& key, LoadedABType type);

    void AddDependenciesBy(const std::string& key);
    void RemoveDependenciesBy(const std::string& key);
    void RemoveRootReference();
    bool IsNoDependenciesBy() const { return m_kDependenciesBy.empty(); }

    engine::Object* GetAsset(const std::string& assetName, const engine::AssetType* type = nullptr);
    void CacheAsset(const std::string& assetName, engine::Object* object);
    // A load to queue, or none when the asset was cached (the callback has run).
    std::unique_ptr<AssetLoad> GetAssetAsync(const std::string& assetName, AssetLoadCallBack callback,
                                             const engine::AssetType* type = nullptr);
    void LoadAllAssets();
    void Unload(bool ignoreDependencies);

    std::string name;
    std::map<std::string, engine::Ref<engine::Object>> m_kObjects;
    std::vector<std::string> m_kDependenciesBy;
    int32_t m_iRootReferenceCount = 0;
    LoadedABType Type;
    std::shared_ptr<engine::AssetBundle> m_kBundle;
    float DelayRemoveTime = 0;
    bool UnloadMode = true;
};

class AssetBundleDownload {
public:
    AssetBundleDownload(const std::string& bundleName, DownloadCallBack callback, AssetBundleLoadCallBack loadCallback);
    void AddCallBack(DownloadCallBack callback, AssetBundleLoadCallBack loadCallback);
    bool IsDone();
    bool OnFinish();
    void Clear();
    float GetProgress() const;
    // The transfer's error, or the check's; empty for a good download.
    std::string Error() const;

    std::shared_ptr<engine::WebRequest> m_download;
    // the early answer taken as the first try; a failed one leaves the tries to m_download
    std::shared_ptr<const EarlyDownload> m_early;
    std::string m_verifyError;  // a finished transfer whose bytes failed the update flow's check
    std::string name;
    int32_t m_iRetryCount = 0;
    DownloadCallBack m_kCallBack;
    AssetBundleLoadCallBack m_kLoadCallBack;

private:
    void Start();
    const std::vector<uint8_t>& Body() const { return m_early ? m_early->bytes : m_download->data(); }
};

class AssetBundleLoad {
public:
    AssetBundleLoad(const std::string& bundleName, const std::string& key, LoadedABType type, AssetBundleLoadCallBack callback);
    void AddCallBack(AssetBundleLoadCallBack callback);
    bool IsDone() const { return !m_Operation || m_Operation->isDone(); }
    // The callback to call and the new loaded bundle (none when the file did not open).
    std::pair<AssetBundleLoadCallBack, std::unique_ptr<LoadedAB>> OnFinish();

    std::string name;
    std::shared_ptr<engine::AssetBundleCreateRequest> m_Operation;
    std::string m_sDependenciesBy;
    std::vector<std::string> Dependeccies;
    AssetBundleLoadCallBack m_kCallBack;
    LoadedABType m_eType;
};

class AssetLoad {
public:
    AssetLoad(const std::string& assetName, std::shared_ptr<engine::AssetBundle> bundle, const engine::AssetType* type,
              AssetLoadCallBack callback);
    void AddCallBack(AssetLoadCallBack callback);
    bool IsDone() const { return !m_kAssetBundleRequest || m_kAssetBundleRequest->isDone(); }
    void OnFinish();

    std::shared_ptr<engine::AssetBundleRequest> m_kAssetBundleRequest;
    std::string name;
    AssetLoadCallBack m_kCallBack;
    std::shared_ptr<engine::AssetBundle> m_kBundle;
};

// A table keyed by name that keeps the order entries were added in.
template <class T>
class OrderedTable {
public:
    T* Find(const std::string& key) {
        auto it = m_items.find(key);
        return it == m_items.end() ? nullptr : it->second.get();
    }
    bool Contains(const std::string& key) const { return m_items.contains(key); }
    void Add(const std::string& key, std::unique_ptr<T> item) {
        if (!m_items.contains(key)) m_order.push_back(key);
        m_items[key] = std::move(item);
    }
    std::unique_ptr<T> Take(const std::string& key) {
        auto it = m_items.find(key);
        if (it == m_items.end()) return nullptr;
        auto item = std::move(it->second);
        m_items.erase(it);
        std::erase(m_order, key);
        return item;
    }
    const std::vector<std::string>& Keys() const { return m_order; }
    bool Empty() const { return m_items.empty(); }
    size_t Size() const { return m_items.size(); }
    void Clear() {
        m_items.clear();
        m_order.clear();
    }

private:
    std::unordered_map<std::string, std::unique_ptr<T>> m_items;
    std::vector<std::string> m_order;
};

// A log of bundle events that keeps nothing: the manager's debugging seam, switched off.
class AssetBundleLog {
public:
    static std::vector<std::string> logList;
    static void add(const std::string&) {}
    static void write() {}
};

class AssetBundleModule : public engine::Behaviour {
public:
    static constexpr const char* RootReference = "_VeltRoot";
    static constexpr float DelayRemoveTime = 15.0f;

    // Services of the folders above, installed at start-up; a missing one answers as noted.
    struct HookSet {
        std::function<bool()> isHighMemoryDevice;        // DeviceTool.MemoryLevel is High; false
        std::function<bool()> isGCInThisLoading;         // SceneSchedulerNative; false
        std::function<engine::GameObject*()> actorRoot;  // VeltBattleEngine roots; none
        std::function<engine::GameObject*()> skillRoot;
        std::function<void(engine::GameObject*)> preloadTimeline;  // VeltCmtTimeLineCtrl.PreloadSync when present
        // PoolModule.CreatePool (name, parent, initialize function) -> pool or none
        std::function<engine::Object*(const std::string&, engine::Transform*, std::function<void(engine::GameObject*)>)> createPool;
        // UIManager.GetUIConfig (table type, id) -> (bundle name, asset name)
        std::function<std::optional<std::pair<std::string, std::string>>(int32_t, int32_t)> getUIConfig;
        std::function<void(const std::string&, std::function<void()>)> showMessageBoxOK;  // text, OK action
        std::function<void()> closeMessageBox;
        std::function<std::string(int32_t)> launcherText;  // StringConst.GetText
        std::function<std::string()> nowLanguage;          // StringConst.GetNowLanguage
        std::function<std::string()> configType;           // DebugConfig.GetConfigType; empty
        std::function<std::string()> defaultUIConfigType;  // DebugConfig.GetDefaultUIConfigType; empty
        std::function<void()> luaWarningTraceback;         // when the Lua host exists
        std::function<IResourceUpdateModule*()> updateModule;  // ResourceUpdateModule.GetInst
    };
    static HookSet& Hooks();

    // ---- start, state, reset ----
    static void Initialize();
    static AssetBundleModule* GetInst();
    engine::AssetBundleManifest* AssetBundleManifestObject() const { return m_manifest.get(); }
    void SetAssetBundleManifestObject(engine::AssetBundleManifest* manifest);
    static void SetSourceAssetBundleURL(std::string base);
    static const std::string& BaseDownloadingURL();
    // Development: the download base from the packaged text resource "AssetBundleServerURL".
    static void SetDevelopmentAssetBundleServer();
    static AssetBundleReleaseMode ReleaseMode;
    void AssetBundleModuleReset();

    // ---- names and variants ----
    std::string RemapVariantName(const std::string& assetBundleName);
    const std::string& ConfigVariantName() const { return m_ActiveVariants[0]; }
    void SetConfigVariantName(std::string v) { m_ActiveVariants[0] = std::move(v); }
    const std::string& LanguageVariantName() const { return m_ActiveVariants[1]; }
    void SetLanguageVariantName(std::string v) { m_ActiveVariants[1] = std::move(v); }
    const std::string& DefaultConfigVariantName() const { return m_DefaultVariants[0]; }
    void SetDefaultConfigVariantName(std::string v) { m_DefaultVariants[0] = std::move(v); }
    const std::string& DefaultLanguageVariantName() const { return m_DefaultVariants[1]; }
    void SetDefaultLanguageVariantName(std::string v) { m_DefaultVariants[1] = std::move(v); }
    void GetLanguageGameSetting();
    static std::optional<std::string> GetSavedLanguageName();
    engine::TextAsset* GetTextAsset(const std::string& path, const std::string& extension);
    static std::string GetABFileName(const std::string& folder, const std::string& name, const std::string& extension) {
        return name;
    }

    // ---- loaded bundles and release ----
    LoadedAB* GetLoadedAssetBundle(const std::string& bundleName, const std::string& key);
    void ReleaseResource(const std::string& bundleName, const std::string& key);
    void ReleaseDependenceOnChangeScene();
    void CheckDelayRemoveAB();
    void RemoveAssetBundle(const std::string& bundleName);
    void DelayRemoveAssetBundle(LoadedAB* bundle);
    bool CheckInDelayRemoveList(const LoadedAB* bundle) const;
    size_t LoadedCount() const { return m_LoadedAssetBundles.size(); }
    size_t DelayRemoveCount() const { return m_DelayRemoveList.size(); }

    // ---- queues ----
    void DownLoadAssetBundle(const std::string& bundleName, AssetBundleLoadCallBack loadCallback);
    bool IsInDownLoadList(const std::string& bundleName) const;  // true when NO download is pending
    static float GetDownLoadFileInfo(const std::string& bundleName);
    void LoadAssetBundle(const std::string& bundleName, const std::string& key, LoadedABType type,
                         AssetBundleLoadCallBack callback);
    void LoadDependencies(const std::string& bundleName);
    bool IsLoadingAB() const;
    void PrintLog() {}
    bool CheckAndListenLoadFinish(std::function<void()> action);
    void OnResLoadFinish();
    bool IsDownloadError() const { return m_bIsError; }

    // ---- operations ----
    void LoadAssetBundleAsync(const std::string& bundleName, const std::string& assetName, LoadedABType type,
                              AssetLoadCallBack callback, const std::string& key = "", const engine::AssetType* assetType = nullptr,
                              bool unloadMode = true);
    engine::Object* LoadAssetBundleSync(const std::string& bundleName, const std::string& assetName, const std::string& key);
    void LoadPrefabAsync(const std::string& name, std::function<void(engine::GameObject*)> callback, const std::string& key = "");
    engine::GameObject* LoadPrefabSync(const std::string& name, const std::string& key = "");
    void LoadSprite(int32_t tableType, int32_t id, std::function<void(engine::Sprite*)> callback, bool unloadMode = true);
    engine::AudioClip* LoadSE(const std::string& clipName);
    void LoadBGM(const std::string& clipName, std::function<void(engine::AudioClip*)> callback);
    void LoadSceneAsync(const std::string& sceneName, std::function<void()> callback);
    std::optional<std::vector<uint8_t>> LoadConfig(const std::string& path, const std::string& extension);
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& path, const std::string& extension);
    std::optional<std::string> LoadConfigString(const std::string& path, const std::string& extension);
    std::optional<std::vector<uint8_t>> LoadConfigFile(const std::string& path, const std::string& extension);
    std::optional<std::string> LoadStringFromConfigFile(const std::string& path, const std::string& extension);
    std::optional<std::vector<uint8_t>> LoadLua(const std::string& path);
    engine::Object* PreloadPrefabSync(const std::string& name, int32_t rootType, engine::Object* unused = nullptr);
    static void InitializeTimeLineSync(engine::GameObject* object);

    engine::Task PreloadOnStart(std::function<void()> callback);
    engine::Task PreloadLua(std::function<void()> callback);
    engine::Task PreloadConfig(std::function<void()> callback);
    void PreloadShader(std::function<void()> callback);
    void PreloadSE(std::function<void()> callback);

    void Update() override;
    void OnDestroy() override;

private:
    friend class LoadedAB;
    void OnLoadManifestAsset(LoadedAB* bundle);
    void UpdateDownLoad();
    void UpdateAssetBundleLoad();
    void UpdateAssetLoad();
    void FailBundleLoad(const std::string& bundleName);
    std::string FilePath(const std::string& bundleName);
    int RankCandidates(const std::vector<std::string>& candidates, const std::string* variants);

    std::string m_ActiveVariants[2] = {"", ""};
    std::string m_DefaultVariants[2] = {"main", ""};
    std::optional<std::vector<std::string>> m_kbundlesWithVariant;
    std::string m_sBaseName;
    int32_t m_iBestFit = 0, m_iBestFitIndex = 0, m_iIndexPos = 0, m_iFound = 0;
    std::unique_ptr<engine::AssetBundleManifest> m_manifest;

    std::map<std::string, std::unique_ptr<LoadedAB>> m_LoadedAssetBundles;
    std::vector<LoadedAB*> m_DelayRemoveList;
    OrderedTable<AssetBundleDownload> m_kDownLoadList;
    OrderedTable<AssetBundleLoad> m_AssetBundleLoadList;
    OrderedTable<AssetLoad> m_AssetLoadList;
    std::vector<std::string> m_LoadAssetBundleOkList;
    std::vector<std::string> m_kdelList;
    bool m_bIsError = false;
    bool m_bIsLoadOK = false;
    std::function<void()> m_resLoadFinishAction;
};
