#include "launch/resource_update_module.h"

#include "core/debug_log.h"
#include "core/util.h"

#include <filesystem>
#include <fstream>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/path.h"
#include "engine/world.h"

using engine::Log;
namespace fs = std::filesystem;

namespace {
engine::Ref<ResourceUpdateModule>& Instance() {
    static engine::Ref<ResourceUpdateModule> instance;
    return instance;
}

std::string Md5Of(const std::vector<uint8_t>& bytes) {
    return ClientFramework::Util::md5(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
}  // namespace

ResourceUpdateModule* ResourceUpdateModule::GetInst() { return Instance().get(); }

std::string ResourceUpdateModule::DataPath() { return engine::JoinPath(engine::Application::persistentDataPath(), "reded") + "/"; }

std::string ResourceUpdateModule::PackagePath() { return engine::Application::streamingAssetsPath() + "/"; }

void ResourceUpdateModule::Awake() {
    // The launch flow logs through the helper from here on, as the entry component does.
    DebugLog::SetEnableState(true, false);
    FileLogDebug::SetIsEditorState(false, true);
    Instance() = engine::Ref<ResourceUpdateModule>(this);
    AssetBundleModule::Hooks().updateModule = [] { return static_cast<IResourceUpdateModule*>(ResourceUpdateModule::GetInst()); };
}

void ResourceUpdateModule::OnDestroy() {
    if (Instance().get() == this) Instance().reset();
}

std::string ResourceUpdateModule::GetDataReadPath(const std::string& bundleName) {
    std::string data = DataPath() + "assets/";
    if (zipMode) return data;
    std::string platform = AssetBundles::Utility::GetPlatformName();
    if (bundleName == platform || bundleName == platform + "New") return cacheManifestNewest ? data : PackagePath();
    AssetBundleModule* m = AssetBundleModule::GetInst();
    if (!m || !m->AssetBundleManifestObject()) {
        Log::Error("[AssetBundleLoad]not load manifest:" + bundleName);
        return "";
    }
    return m_localBundles.contains(bundleName) ? data : PackagePath();
}

bool ResourceUpdateModule::SaveBytesToFile(const std::string& bundleName, const std::vector<uint8_t>& bytes) {
    std::string folder = DataPath() + "assets/" + AssetBundles::Utility::GetPlatformName();
    auto target = engine::SafeJoin(folder, bundleName);
    if (!target) {
        Log::Error("[SaveBytesToFile]refused bundle name:" + bundleName);
        return false;
    }
    // written under a temporary name and renamed once complete: a failure never leaves a
    // half-written file where a good one is expected
    std::string temp = *target + ".tmp";
    std::error_code ec;
    try {
        fs::create_directories(fs::path(*target).parent_path(), ec);
        if (ec) throw std::runtime_error("cannot create " + fs::path(*target).parent_path().string() + ": " + ec.message());
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("cannot open " + temp);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            out.flush();
            if (!out) throw std::runtime_error("cannot write " + temp);
            out.close();
            if (out.fail()) throw std::runtime_error("cannot close " + temp);
        }
        fs::rename(temp, *target, ec);
        if (ec) throw std::runtime_error("cannot rename " + temp + ": " + ec.message());
    } catch (const std::exception& ex) {
        Log::Error(std::string("[SaveBytesToFile]") + bundleName + ": " + ex.what());
        if (fs::is_regular_file(temp, ec)) fs::remove(temp, ec);
        return false;
    }
    m_downloadTimes[bundleName] = engine::World::TryCurrent() ? engine::Time::realtimeSinceStartup() : 0.0;
    MarkLocalBundle(bundleName);
    return true;
}

std::string ResourceUpdateModule::SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>& bytes) {
    std::string platform = AssetBundles::Utility::GetPlatformName();
    std::string current = GetDataReadPath(platform) + platform + "/" + platform;
    std::ifstream in(current, std::ios::binary);
    std::vector<uint8_t> local((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string md5 = Md5Of(bytes);
    if (in && Md5Of(local) == md5) return "";  // the local manifest is as new
    if (!expectedManifestMd5.empty() && md5 != expectedManifestMd5) {
        Log::Error("[SaveNetAssetBundleManifestToCache]md5 mismatch:" + md5 + " expected:" + expectedManifestMd5);
        return "";
    }
    std::string name = platform + "New";
    if (!SaveBytesToFile(name, bytes)) return "";
    cacheManifestNewest = true;
    m_manifestPendingReplace = true;
    return name;
}

engine::AssetBundleManifest* ResourceUpdateModule::GetMainBundleManifest() {
    std::string platform = AssetBundles::Utility::GetPlatformName();
    std::string path = GetDataReadPath(platform) + platform + "/" + platform;
    if (!fs::exists(path)) {
        Log::Error("[GetMainBundleManifest]no manifest at " + path);
        return nullptr;
    }
    auto bundle = engine::AssetBundle::LoadFromFile(path);
    auto* manifest = bundle ? bundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest") : nullptr;
    if (!manifest) {
        Log::Error("[GetMainBundleManifest]unreadable manifest at " + path);
        if (bundle) bundle->Unload(true);
        return nullptr;
    }
    m_mainManifest = std::make_unique<engine::AssetBundleManifest>();
    m_mainManifest->SetEntries(manifest->entries());
    bundle->Unload(true);
    return m_mainManifest.get();
}
