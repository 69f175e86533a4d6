#pragma once
// Asset bundles: zip files of named assets (see asset_types.h for the file forms). A bundle is
// named by its ".bundle" entry ({"name": ...}), else by its file name; two bundles of one name
// cannot be loaded at once. Asynchronous opens and asset loads complete in the task phase of
// the frame loop (World::Track).
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/assets/template.h"
#include "engine/task.h"

namespace engine {

class AssetBundle;

class AssetBundleCreateRequest : public AsyncOperation {
public:
    // The opened bundle, or nothing when the open failed.
    std::shared_ptr<AssetBundle> assetBundle;
};

class AssetBundleRequest : public AsyncOperation {
public:
    Object* asset() const { return allAssets.empty() ? nullptr : allAssets.front().get(); }
    std::vector<Ref<Object>> allAssets;
};

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    // Setting: the most bytes one entry of a bundle may declare or hold (default
    // kZipEntryLimitDefault, 128 MiB); a bundle with a larger entry does not open.
    static constexpr std::string_view MAX_ENTRY_BYTES_SETTING = "AssetBundleMaxEntryBytes";

    // Nothing (logged) when the file is missing, not a zip, holds unsafe names or an entry over
    // the size limit, or a bundle of that name is loaded. A failure while reading fails only
    // this open.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::span<const uint8_t> bytes);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<uint8_t> bytes);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;
    ~AssetBundle();

    const std::string& name() const { return m_name; }
    // True when the bundle holds scenes.
    bool isStreamedSceneAssetBundle() const { return m_sceneBundle; }
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    bool Contains(std::string_view assetName) const;

    // The first asset of that name (file name, or without its last extension; any case) that
    // matches the type; nothing when absent.
    Object* LoadAsset(std::string_view assetName, const AssetType* type = nullptr);
    template <class T>
    T* LoadAsset(std::string_view assetName) {
        return static_cast<T*>(LoadAsset(assetName, AssetType::Of<T>()));
    }
    std::vector<Object*> LoadAllAssets(const AssetType* type = nullptr);
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string assetName, const AssetType* type = nullptr);
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(const AssetType* type = nullptr);

    // Releases the bundle; with true every object loaded from it is destroyed as well, with
    // false those objects live on.
    void Unload(bool unloadAllLoadedObjects);
    // For a caller done with a bundle that is opened again soon after: the bundle stays open,
    // out of the loaded list, and the next LoadFromFile of the same unchanged file takes it as it
    // is. Any other open of its name, keeping another, or CloseKept unloads it as asked. The
    // caller lets go of it.
    void UnloadKeepingOpen(const std::string& path, bool unloadAllLoadedObjects);
    static void CloseKept();
    bool isUnloaded() const { return m_unloaded; }

private:
    struct Entry {
        std::string path;       // as stored
        std::string lowerPath;  // lower case
        std::string lowerFile;  // file name, lower case
        std::string lowerStem;  // without its last extension
        AssetKind kind;
        std::vector<uint8_t> data;
        std::vector<Ref<Object>> objects;
        bool loaded = false;
    };
    AssetBundle() = default;
    static std::shared_ptr<AssetBundle> Open(std::optional<std::vector<struct ZipEntry>> entries, const std::string& fallbackName,
                                             const std::string& what, const std::string& error);
    const std::vector<Ref<Object>>& Materialize(Entry& entry);
    Object* Find(std::string_view assetName, const AssetType* type);

    std::string m_name;
    bool m_sceneBundle = false;
    bool m_unloaded = false;
    std::vector<Entry> m_entries;
    AssetStore m_store;
};

}  // namespace engine
