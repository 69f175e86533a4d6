#pragma once
// The update component of the launch flow: the parts the bundle manager relies on (read folder
// of each bundle, storing downloads, the downloaded manifest, the newest local manifest). The
// launch downloads, version decision and file checks build on it.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/object.h"
#include "resources/asset_bundle_module.h"

class ResourceUpdateModule : public engine::Behaviour, public IResourceUpdateModule {
public:
    // The component of the launch flow, or none before it exists.
    static ResourceUpdateModule* GetInst();
    // The data folder: persistent data folder + "/reded/".
    static std::string DataPath();
    // The packaged folder: the streaming-assets folder + "/".
    static std::string PackagePath();

    // Zipped packaged bundles: everything is read from the data folder once unzipped.
    bool zipMode = false;
    // A downloaded or cached manifest is newer than the packaged one.
    bool cacheManifestNewest = false;
    // Where patch bundles are downloaded from (the server list's patch address); empty until the
    // launch downloads have read it.
    std::string patchBaseUrl;
    // The MD5 that files.txt gives the manifest; checked when a downloaded manifest is stored.
    std::string expectedManifestMd5;
    // A good copy of the bundle is in the data folder (downloaded or verified).
    void MarkLocalBundle(const std::string& bundleName) { m_localBundles.insert(bundleName); }
    bool manifestPendingReplace() const { return m_manifestPendingReplace; }
    // Real time of the last stored download of a bundle, seconds since start-up.
    const std::map<std::string, double>& downloadTimes() const { return m_downloadTimes; }

    std::string GetDataReadPath(const std::string& bundleName) override;
    bool SaveBytesToFile(const std::string& bundleName, const std::vector<uint8_t>& bytes) override;
    std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>& bytes) override;
    engine::AssetBundleManifest* GetMainBundleManifest() override;

    void Awake() override;
    void OnDestroy() override;

private:
    std::set<std::string> m_localBundles;
    std::map<std::string, double> m_downloadTimes;
    std::unique_ptr<engine::AssetBundleManifest> m_mainManifest;
    bool m_manifestPendingReplace = false;
};
