// The update component's copies of the client configuration: parsing one row of "client.json",
// the packaged, cached and server copies, and which one wins.
#include <filesystem>
#include <fstream>

#include "core/util.h"
#include "engine/assets/asset_bundle.h"
#include "engine/log.h"
#include "launch/client.h"
#include "launch/launch_config.h"
#include "launch/launch_hooks.h"
#include "launch/resource_update_module.h"
#include "launch/update_state.h"
#include "resources/download_manager.h"
#include "resources/json_manager.h"
#include "resources/resource_manager.h"

using engine::Log;
namespace fs = std::filesystem;

namespace {

std::optional<std::string> TextCell(const ClientFramework::ConfigRow& row, std::string_view column) {
    auto cell = row.Get<ClientFramework::ConfigValue>(column);
    if (!cell) return std::nullopt;
    // a value that is not text reads as none
    return cell->Kind() == ClientFramework::ConfigValueKind::Text ? std::string(cell->AsText()) : std::string();
}

std::optional<std::string> ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The configuration bundle at the path, read as text, then unloaded: kept open for the
// configuration preload, which opens the same bundle again.
bool LoadClientConfigFromBundle(const std::string& path, bool unloadObjects, ResourceUpdateModule::ClientValues& out) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    auto bundle = engine::AssetBundle::LoadFromFile(path);
    if (!bundle) return false;
    std::string text;
    if (!ResourceUpdateModule::ReadClientJsonFromABFile_String(*bundle, text)) Log::Error("ReadClientJsonFromABFile_String Error 2");
    bundle->UnloadKeepingOpen(path, unloadObjects);
    return ResourceUpdateModule::ParseClientConfigFile(text, out);
}

}  // namespace

bool ResourceUpdateModule::ParseClientConfigFile(const std::string& text, ClientValues& out) {
    out = ClientValues{};
    if (text.empty()) return false;
    // the table comes with the content: any fault in it (a short column, a number no field
    // holds) makes the copy unreadable, never the process end
    try {
        auto table = ClientFramework::JsonManager::Parse2Table(std::string_view(text));
        if (!table || table->Count() < ClientFramework::Util::ClientCode) return false;
        const ClientFramework::ConfigRow& row = table->UseRowByIndex(ClientFramework::Util::ClientCode - 1);
        if (auto v = TextCell(row, "version")) out.version = *v;
        if (auto v = TextCell(row, "urls")) out.fileServerUrl = *v;
        if (auto v = TextCell(row, "tdappid")) out.analyticsAppId = *v;
        if (row.Contains("sdkid")) out.sdkId = row.GetInt("sdkid");
        if (auto v = TextCell(row, "gameid")) out.gameId = *v;
        if (row.Contains("loading_group_id")) out.loadingGroupId = row.GetInt("loading_group_id");
        if (row.Contains("logo_id")) out.logoId = row.GetInt("logo_id");
        return true;
    } catch (const std::exception& ex) {
        Log::Error(std::string("[ParseClientConfigFile]") + ex.what());
        out = ClientValues{};
        return false;
    }
}

bool ResourceUpdateModule::ReadClientJsonFromABFile_String(engine::AssetBundle& bundle, std::string& text) {
    auto* asset = bundle.LoadAsset<engine::TextAsset>(m_ClientJsonName);
    text = asset ? asset->text() : std::string();
    return asset != nullptr;
}

bool ResourceUpdateModule::ReadClientJsonFromABFile(engine::AssetBundle& bundle, std::vector<uint8_t>& bytes) {
    auto* asset = bundle.LoadAsset<engine::TextAsset>(m_ClientJsonName);
    bytes = asset ? asset->bytes() : std::vector<uint8_t>();
    return asset != nullptr;
}

bool ResourceUpdateModule::LoadVersionFileFromLocalABFile(ClientValues& out) {
    return LoadClientConfigFromBundle(PackagedPlatformFolder() + "/lua_config_client", false, out);
}

bool ResourceUpdateModule::LoadVersionFileFromCacheJsonFile(ClientValues& out) {
    std::error_code ec;
    if (!fs::is_directory(m_DPath_Url_WithPlatformName, ec)) {
        fs::create_directories(m_DPath_Url_WithPlatformName, ec);
        return false;
    }
    auto text = ReadTextFile(m_DPath_Url_WithPlatformNameWithBackSlant + "client.json");
    return text && ParseClientConfigFile(*text, out);
}

bool ResourceUpdateModule::LoadVersionFileFromCacheABFile(ClientValues& out) {
    return LoadClientConfigFromBundle(m_DPath_Url_WithPlatformNameWithBackSlant + "lua_config_client", true, out);
}

void ResourceUpdateModule::SetClientValues(const ClientValues& v) {
    Client::SetClientVersionAndFileServerUrl(v.version, v.fileServerUrl, v.analyticsAppId, v.sdkId, v.gameId, v.loadingGroupId, v.logoId);
}

bool ResourceUpdateModule::ReadCacheClientJsonIntoClient() {
    ClientValues cached;
    if (!LoadVersionFileFromCacheJsonFile(cached)) return false;
    Client::SetClientVersionAndFileServerUrl(cached.version, cached.fileServerUrl, cached.analyticsAppId, cached.sdkId, cached.gameId,
                                             cached.loadingGroupId, cached.logoId);
    return true;
}

void ResourceUpdateModule::ReadLocalVersinFile() {
    std::error_code ec;
    fs::create_directories(m_DPath_Url_WithPlatformName, ec);
    ClientValues packaged;
    if (!LoadVersionFileFromLocalABFile(packaged)) {
        LaunchUi::ShowTips("<color=red>SPath lua_config_client.velt3d can't find</color>", [] { LaunchUi::CloseBox(); });
        return;
    }
    ClientValues cached;
    if (LoadVersionFileFromCacheJsonFile(cached)) {
        bool notOlder = false;
        try {
            notOlder = ClientFramework::Util::VersionCompare(packaged.version, cached.version, 3) <= 0;
        } catch (const std::exception& ex) {
            Log::Warning(std::string("[ReadLocalVersinFile]cached version not comparable: ") + ex.what());
        }
        if (notOlder) {
            TryCheckFileTxt();
            if (m_CheckFileTxtMD5Ok) {
                ReadFileTxt();
                if (CheckAssetBundleManifestFileMD5()) {
                    SetClientValues(cached);
                    SetClientVersionType(ClientVersionNewType::DPathNew);
                }
            }
        }
    }
    if (ClientVersionType() == ClientVersionNewType::None) {
        SetClientValues(packaged);
        SetClientVersionType(ClientVersionNewType::SPathNew);
    }
}

bool ResourceUpdateModule::LoadABClientCofig(ClientValues& out) {
    std::optional<std::string> text = ClientFramework::ResourceManager::LoadConfig("client/client");
    return text && ParseClientConfigFile(*text, out);
}

void ResourceUpdateModule::ReadSPathVersinFile() {
    ClientValues packaged;
    if (!LoadVersionFileFromLocalABFile(packaged)) {
        LaunchUi::ShowTips("<color=red>SPath lua_config_client can't find</color>", [] { LaunchUi::CloseBox(); });
        return;
    }
    SetClientValues(packaged);
}

std::shared_ptr<engine::AssetBundle> ResourceUpdateModule::LoadAbFromPath(const std::string& path) {
    return engine::AssetBundle::LoadFromFile(path);
}

bool ResourceUpdateModule::ReadABFile(const std::string& path, std::string& text) {
    text.clear();
    auto bundle = LoadAbFromPath(path);
    if (!bundle) return false;
    if (!ReadClientJsonFromABFile_String(*bundle, text)) Log::Error("ReadClientJsonFromABFile_String Error");
    bundle->Unload(false);
    return true;
}

std::string ResourceUpdateModule::GetUrlFromUrls(const std::vector<std::string>& urls) {
    return urls.size() > 1 ? urls[1] : std::string();
}

void ResourceUpdateModule::ReadDPathVersinFile() {
    ClientValues cached;
    if (!LoadVersionFileFromCacheABFile(cached)) return;
    TryCheckFileTxt();
    if (!m_CheckFileTxtMD5Ok) return;
    ReadFileTxt();
    if (!CheckAssetBundleManifestFileMD5()) return;
    SetClientValues(cached);
    SetClientVersionType(ClientVersionNewType::DPathNew);
}

void ResourceUpdateModule::TryDownloadClientVersionFile() {
    if (ClientVersionType() == ClientVersionNewType::DPathNew) SetClientVersionType(ClientVersionNewType::ServerNew_DPath);
    else if (ClientVersionType() == ClientVersionNewType::SPathNew) SetClientVersionType(ClientVersionNewType::ServerNew_SPath);
    _downloader = MakeDownloader();
    PrefetchLists();
    engine::Ref<ResourceUpdateModule> self(this);
    StartCoroutine([](engine::Ref<ResourceUpdateModule> self) -> engine::Task {
        std::string file = "/" + m_PlatformName + "/lua_config_client";
        const int32_t boxes = self->m_retryBoxes;
        std::vector<uint8_t> accepted;
        for (;;) {
            std::string refused;
            auto store = [&refused, &accepted](const std::vector<uint8_t>& bytes) {
                auto bundle = engine::AssetBundle::LoadFromMemory(bytes);
                if (!bundle) {
                    refused = "not a bundle";
                    return;
                }
                std::vector<uint8_t> json;
                ClientValues values;
                if (ReadClientJsonFromABFile(*bundle, json) && (!ParseClientConfigFile(std::string(json.begin(), json.end()), values) ||
                                                                !LaunchVersions::Compare(values.version, values.version, 3))) {
                    refused = "its client.json does not read";
                } else {
                    launch_detail::Read().clientBundleMd5 =
                        ClientFramework::Util::md5(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                    if (!json.empty()) SaveClientVersionFileToDPathCache(json);
                    accepted = bytes;
                }
                bundle->Unload(true);
            };
            co_await self->DownloadAndWriteToFile(file, store);
            if (!self) co_return;
            if (refused.empty()) break;
            // a refused configuration is a failed download: the same retry box, fetched anew
            Log::Error(engine::text::Format("[DownloadAndWriteToFile]{0},{1}", file, refused));
            co_await self->RetryBox(file);
            if (!self) co_return;
        }
        // the lists asked for with a configuration that took a retry may be of an older release
        if (self->m_retryBoxes != boxes) self->PrefetchLists();
        // a patch that lists this bundle takes these bytes, checked like any download, instead of
        // fetching it again
        if (!accepted.empty()) {
            auto kept = std::make_shared<Prefetch>();
            kept->done = true;
            kept->stopped = false;
            kept->bytes = std::move(accepted);
            self->m_prefetches[file] = std::move(kept);
        }
        self->isClientFileDown = true;
    }(self));
}

void ResourceUpdateModule::SaveClientVersionFileToDPathCache(const std::vector<uint8_t>& bytes) {
    auto path = CacheFile("client.jsonNew");
    if (!path) return;
    std::error_code ec;
    fs::create_directories(fs::path(*path).parent_path(), ec);
    if (fs::exists(*path, ec) && !fs::remove(*path, ec) && ec) {
        Log::Error("Cannot delete file:" + *path);
        return;
    }
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out.flush()) Log::Error("[SaveClientVersionFileToDPathCache]cannot write " + *path);
}
