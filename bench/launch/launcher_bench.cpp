// The launcher to the host object on the file-check path (logo, launch files from the loopback
// file server, version decision, the bundle start-up over the packaged content), frames stepped
// back to back, against fetching the same launch files with plain libcurl GETs and parsing them,
// reading the file list, unzipping the config and preloaded bundles the start opens from the
// package with libzip and parsing the configs it reads from them (ratio in one run; goal at most
// 2). On this path the launcher fetches no file list: it reads the device's verified one, a copy
// of the package's.
// The screen is 160 x 90 pixels, so the software renderer's cost per frame stays small beside
// the flow's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/wiring.h"
#include "bench/resources/ratio_reporter.h"
#include "core/base.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "device/desktop_host.h"
#include "engine/application.h"
#include "engine/host/host_bridge.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "launch/bundle_load_manager.h"
#include "launch/client.h"
#include "launch/debug_config.h"
#include "launch/launch_manager.h"
#include "launch/logo_manager.h"
#include "launch/resource_update_module.h"
#include "resources/resource_manager.h"
#include "tools/bundlepack/pack.h"
#include "tools/devserver/file_server.h"

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Setup {
    fs::path root = fs::temp_directory_path() / ("launcher-bench-" + std::to_string(::getpid()));
    std::unique_ptr<devserver::FileServer> server;
    std::vector<std::string> files;  // what the launcher fetches, as server paths
    // What the start reads from the package beyond its manifest, identity and scripts: plain
    // files, the bundles it opens, every entry of which it reads, and the configs it parses out
    // of them.
    std::vector<fs::path> packageFiles;
    std::vector<fs::path> bundles;
    std::vector<std::string> configs;  // entry names in their bundle
    std::unique_ptr<engine::World> world;
    Setup() {
        engine::DeviceProfile p;
        p.persistentDataPath = (root / "device").string();
        p.streamingAssetsPath = (root / "package" / "StreamingAssets").string();
        p.dataPath = (root / "package").string();
        // A small screen: the software renderer draws every frame, and the launcher is measured.
        p.screenWidth = 160;
        p.screenHeight = 90;
        engine::Application::SetProfile(p);
        fs::create_directories(root / "device");
        engine::Settings::Instance().Open((root / "prefs.db").string());
        fs::create_directories(root / "server");
        server = std::make_unique<devserver::FileServer>((root / "server").string());
        std::string error;
        if (!server->Start("127.0.0.1", 0, error)) std::fprintf(stderr, "file server: %s\n", error.c_str());
        std::string url = server->BaseUrl() + "/";
        // The package and the group's assets hold the same content, the newest of the window: the
        // sample content's configs and the bundles the start preloads (shaders, sound effects),
        // this client's identity, a script and twenty bundles of its own.
        fs::path content = root / "content";
        const fs::path sample = fs::path(CLIENT_SOURCE_DIR) / "content";
        fs::create_directories(content / "bundles");
        fs::copy(sample / "config", content / "config", fs::copy_options::recursive);
        for (const char* bundle : {"shaders", "audiose"}) fs::copy(sample / "bundles" / bundle, content / "bundles" / bundle);
        for (const char* name : {"LanguageType", "ABFileConfigHead", "ABFileConfigIcon", "ABFileConfigSkill", "ABFileConfigUI"})
            configs.push_back(std::string(name) + ".json.bytes");
        Put(content / "config" / "client" / "client.json", R"({"id": [1], "version": ["1.0.1"], "urls": [")" + url + R"("]})");
        Put(content / "lua" / "Main.lua", "function Main() end");
        for (int i = 0; i < 20; ++i) Put(content / "bundles" / ("b" + std::to_string(i)) / "a.txt", std::string(4000, char('a' + i)));
        for (const fs::path& out : {root / "package" / "StreamingAssets", root / "server" / "g1" / "assets"}) {
            bundlepack::Options o;
            o.contentDir = content.string();
            o.outDir = out.string();
            bundlepack::Pack(o);
        }
        fs::path srv = root / "server";
        Put(srv / "package.json", R"([{"id": 0, "packages": ["com.standin.client"]}])");
        Put(srv / "group.json", R"([{"id": 1, "version": "1.0", "group": "g1", "channels": [{"id": 50000, "urls": ["https://s/"]}]}])");
        Put(srv / "g1" / "server_list.json", R"({"id": 1, "name": null, "version_min": "1.0.0", "version_max": "1.0.1",
            "servers": [{"id": 1, "name": "Dev", "state": 1, "urls_login": ["127.0.0.1:1"], "urls_game": ["127.0.0.1:2"]}]})");
        Put(srv / "g1" / "notice.json", "[]");
        Put(srv / "g1" / "debug.json", R"({"login_scene_type": 1})");
        files = {"/package.json", "/group.json", "/g1/server_list.json", "/g1/notice.json", "/g1/debug.json"};
        // The update screen without its looks: the run is what is measured. The languages list
        // the start reads comes from the sample package.
        Put(root / "package" / "Resources" / "UIPrefab" / "UI_ResUpdate_Panel.prefab",
            R"({"name": "UI_ResUpdate_Panel", "components": [{"type": "UI_ResUpdate_Panel_Update"}]})");
        fs::copy(sample / "package" / "Resources" / "CSLangType.txt", root / "package" / "Resources" / "CSLangType.txt");
        packageFiles.push_back(root / "package" / "Resources" / "CSLangType.txt");
        packageFiles.push_back(root / "package" / "StreamingAssets" / "Android" / "files.txt");
        for (const char* bundle : {"lua_config_normal", "lua_config_proto", "lua_config_ui", "lua_config_string.cn", "shaders", "audiose"})
            bundles.push_back(root / "package" / "StreamingAssets" / "Android" / bundle);
    }
    ~Setup() {
        world.reset();
        server->Stop();
        engine::Settings::Instance().Close();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Step() { world->Step(1.0f / 60.0f); }
};

bool HostObjectMade() {
    engine::GameObject* host = engine::GameObject::Find("GameManager");
    return host && host->GetComponent<Main>();
}

std::unique_ptr<Setup> g_setup;
Setup& S() {
    if (!g_setup) g_setup = std::make_unique<Setup>();
    return *g_setup;
}

void BM_FetchAndParseLaunchFiles(benchmark::State& state) {
    Setup& s = S();
    size_t parsed = 0;
    // plain blocking GETs with libcurl, one after another as the launcher needs them
    CURL* handle = curl_easy_init();
    std::string body;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* user) {
        static_cast<std::string*>(user)->append(data, size * n);
        return size * n;
    });
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        for (const std::string& file : s.files) {
            body.clear();
            curl_easy_setopt(handle, CURLOPT_URL, (s.server->BaseUrl() + file).c_str());
            long status = 0;
            CURLcode code = curl_easy_perform(handle);
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            if (code != CURLE_OK || status != 200) {
                state.SkipWithError(("fetch failed: " + file).c_str());
                break;
            }
            if (file.ends_with(".json"))
                parsed += nlohmann::json::parse(body).size();
            else
                parsed += body.size();
        }
        for (const fs::path& file : s.packageFiles) {
            std::string bytes = Read(file);
            if (bytes.empty()) {
                state.SkipWithError(("no package file " + file.string()).c_str());
                break;
            }
            parsed += bytes.size();
        }
        // Each bundle's entries read out with libzip, the configs parsed as they come.
        for (const fs::path& file : s.bundles) {
            int err = 0;
            zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &err);
            if (!za) {
                state.SkipWithError(("no bundle " + file.string()).c_str());
                break;
            }
            for (zip_int64_t i = 0, n = zip_get_num_entries(za, 0); i < n; ++i) {
                zip_stat_t st;
                zip_file_t* entry = zip_stat_index(za, i, 0, &st) == 0 ? zip_fopen_index(za, i, 0) : nullptr;
                if (!entry) continue;
                body.resize(size_t(st.size));
                parsed += size_t(zip_fread(entry, body.data(), st.size));
                zip_fclose(entry);
                if (std::find(s.configs.begin(), s.configs.end(), st.name) != s.configs.end())
                    parsed += nlohmann::json::parse(body).size();
            }
            zip_discard(za);
        }
    }
    curl_easy_cleanup(handle);
    benchmark::DoNotOptimize(parsed);
}

void BM_LauncherToHostObject(benchmark::State& state) {
    Setup& s = S();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // a new process each time (the device keeps its verified files), after the logo
        s.world = std::make_unique<engine::World>();
        AppFacade::Shutdown();
        ResourceUpdateModule::isFirst = true;
        ResourceUpdateModule::DataLoadMode = ResourceUpdateModule::DataLoadModeEnum::None;
        BundleLoadManager::m_IsBundleInitOk = false;
        ClientFramework::ResourceManager::Reset();
        Client::m_ClientConfig = ClientConfig();
        LaunchManager::Instance() = LaunchManager();
        ClientWiring::Install();
        LogoManager::isFirst = false;
        engine::HostBridge::SetHost(std::make_shared<DesktopHost>());  // as the client pairs the wiring with it
        state.ResumeTiming();
        engine::SceneManager::LoadScene("Scenes_Launcher");
        frames = 0;
        // looked up by its name: a walk of every object's components each frame would be the
        // bench's own cost
        while (!HostObjectMade() && frames < 100000) {
            s.Step();
            ++frames;
        }
        if (frames >= 100000) {
            state.SkipWithError("no host object");
            break;
        }
        state.PauseTiming();
        s.world.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
}

BENCHMARK(BM_FetchAndParseLaunchFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LauncherToHostObject)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    int rc = bench::RunWithRatio(argc, argv, "BM_FetchAndParseLaunchFiles", "BM_LauncherToHostObject", [](double ratio) {
        char line[200];
        std::snprintf(line, sizeof line, "launcher to host object (file check) / fetching and parsing the same files = %.3f (goal <= 2)\n",
                      ratio);
        return std::string(line);
    });
    g_setup.reset();
    return rc;
}
