// A 200-bundle patch from the loopback file server (list download and check, manifest, diff,
// ten downloads at a time with MD5 checks, staged writes and the verified list, preloads),
// frames stepped back to back, against plain GETs of the same files, ten at a time, each
// written to a file (ratio in one run; goal at most 1.3).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <chrono>
#include <random>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/net_request.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "launch/bundle_load_manager.h"
#include "launch/resource_update_module.h"
#include "resources/asset_bundle_module.h"
#include "resources/resource_manager.h"
#include "tools/bundlepack/pack.h"
#include "tools/devserver/file_server.h"

namespace {

namespace fs = std::filesystem;
constexpr int kBundles = 200;
constexpr size_t kSerial = 4;

void Put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

struct Setup {
    fs::path root = fs::temp_directory_path() / ("patch-bench-" + std::to_string(::getpid()));
    std::unique_ptr<devserver::FileServer> server;
    std::vector<std::string> files;  // what the patch fetches, as server paths
    std::unique_ptr<engine::World> world;
    Setup() {
        engine::DeviceProfile p;
        p.persistentDataPath = (root / "device").string();
        p.streamingAssetsPath = (root / "sa").string();
        p.dataPath = root.string();
        engine::Application::SetProfile(p);
        // the package's language list, which the update's texts read
        fs::create_directories(root / "Resources");
        std::ofstream(root / "Resources" / "CSLangType.txt") << "Chinese;English;ChineseTraditional;Korean";
        fs::create_directories(root);
        engine::Settings::Instance().Open((root / "prefs.db").string());
        // the package: the sample content's configs and the bundles the start preloads (shaders,
        // sound effects), this client's identity and one script; the server: the same plus 200
        // bundles. The start reads what a real package holds, so it takes no missing-bundle path.
        const fs::path sample = fs::path(CLIENT_SOURCE_DIR) / "content";
        auto content = [&](const fs::path& dir, const std::string& version, int bundles) {
            fs::create_directories(dir / "bundles");
            fs::copy(sample / "config", dir / "config", fs::copy_options::recursive);
            for (const char* bundle : {"shaders", "audiose"}) fs::copy(sample / "bundles" / bundle, dir / "bundles" / bundle);
            Put(dir / "config" / "client" / "client.json", R"({"id": [1], "version": [")" + version + R"("]})");
            Put(dir / "lua" / "Main.lua", "-- main");
            std::mt19937 random(3);
            for (int i = 0; i < bundles; ++i) {
                std::string bytes(20000, '\0');
                for (char& c : bytes) c = char(random());
                Put(dir / "bundles" / ("b" + std::to_string(i)) / "a.bin", bytes);
            }
        };
        content(root / "old", "1.0.0", 0);
        content(root / "new", "1.0.1", kBundles);
        for (auto [from, to] : {std::pair{root / "old", root / "sa"}, std::pair{root / "new", root / "server"}}) {
            bundlepack::Options o;
            o.contentDir = from.string();
            o.outDir = to.string();
            bundlepack::Pack(o);
        }
        for (const char* f : {"lua_config_client", "files.txt", "files.md5", "Android"}) files.push_back(std::string("/Android/") + f);
        for (int i = 0; i < kBundles; ++i) files.push_back("/Android/b" + std::to_string(i));
        files.push_back("/Android/lua_config_client");
        server = std::make_unique<devserver::FileServer>((root / "server").string());
        std::string error;
        server->Start("127.0.0.1", 0, error);
        world = std::make_unique<engine::World>();
        engine::SceneManager::Register("Scenes_Login", [](engine::Scene&) {});
        ClientFramework::ResourceManager::BundleStartUp() = [](std::function<void()> done) {
            BundleLoadManager::GetInst()->ABLoadMgrInit(std::move(done));
        };
    }
    ~Setup() {
        server->Stop();
        world.reset();
        engine::Settings::Instance().Close();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Step() { world->Step(1.0f / 60.0f); }
};

// Made on first use and dropped before the process's static objects go (the engine's own).
std::unique_ptr<Setup> g_setup;
Setup& S() {
    if (!g_setup) g_setup = std::make_unique<Setup>();
    return *g_setup;
}

void BM_PlainGetAndWrite(benchmark::State& state) {
    Setup& s = S();
    fs::path out = s.root / "plain";
    for (auto _ : state) {
        fs::create_directories(out);
        size_t next = 0, written = 0, steps = 0;
        std::vector<std::pair<std::shared_ptr<engine::WebRequest>, std::string>> running;
        while (written < s.files.size()) {
            // the configuration, the two lists and the manifest one after another, as the
            // patch needs them; then the bundles ten at a time
            size_t most = next < kSerial ? 1 : 10;
            while (running.size() < most && next < s.files.size() && (next >= kSerial || written == next)) {
                running.emplace_back(engine::WebRequest::Get(s.server->BaseUrl() + s.files[next])->Send(), s.files[next]);
                ++next;
            }
            s.Step();
            ++steps;
            for (size_t i = 0; i < running.size();) {
                if (!running[i].first->isDone()) {
                    ++i;
                    continue;
                }
                const auto& data = running[i].first->data();
                std::ofstream(out / fs::path(running[i].second).filename(), std::ios::binary)
                    .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
                ++written;
                running.erase(running.begin() + long(i));
            }
        }
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        state.counters["frames"] = double(steps);
    }
}

void BM_Patch200Bundles(benchmark::State& state) {
    Setup& s = S();
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // each run starts from the packaged content, as a freshly installed client, with the
        // bundles of the run before released as the launch-cycle reset does
        if (auto* old = ResourceUpdateModule::GetInst()) engine::DestroyImmediate(old->gameObject());
        if (auto* bundles = AssetBundleModule::GetInst()) bundles->AssetBundleModuleReset();
        fs::remove_all(ResourceUpdateModule::DataPath());
        engine::Settings::Instance().DeleteAll();
        ResourceUpdateModule::m_ABNameAndMD5List_Verify.clear();
        ResourceUpdateModule::m_ABNameAndFileSizeList_Verify.clear();
        auto* resources = ClientFramework::ResourceManager::GetInst();
        resources->m_bIsResourceLoadOk = resources->m_bIsResourceLoading = false;
        auto* update = engine::GameObject::Create("ResourceUpdate")->AddComponent<ResourceUpdateModule>();
        s.Step();
        update->Url = s.server->BaseUrl();
        state.ResumeTiming();
        update->TryDownloadClientVersionFile();
        frames = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto pending = [&] { return std::chrono::steady_clock::now() < deadline; };
        while (!update->isClientFileDown && pending()) s.Step(), ++frames;
        update->StartCheckABFile();
        while (!update->isDown && pending()) s.Step(), ++frames;
        if (!update->isDown) {
            state.SkipWithError(("the patch did not complete: " + std::to_string(BundleLoadManager::m_iDownLoadedPatchABNum) +
                                 " bundles after " + std::to_string(frames) + " frames").c_str());
            break;
        }
    }
    state.counters["frames"] = frames;
}

BENCHMARK(BM_PlainGetAndWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Patch200Bundles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    int rc = bench::RunWithRatio(argc, argv, "BM_PlainGetAndWrite", "BM_Patch200Bundles", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d bundles; patch / plain GET and write = %.3f (goal <= 1.3)\n", kBundles, ratio);
        return std::string(line);
    });
    g_setup.reset();
    return rc;
}
