// A patch of 20, 200 and 2,000 bundles from the loopback file server (list download and check,
// manifest, diff, ten downloads at a time with MD5 checks, each bundle stored by its transfer
// under its staged name, the patch taking effect, the verified list), frames stepped back to
// back, against plain libcurl GETs of the same files, ten at a time, each written to a file
// (ratio per size in one run; goal at most 1.3 at each). The clock stops once the patch has
// taken effect: the bundle preloads that follow are the start's, patch or not, and the launcher
// bench times them.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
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
constexpr int kSizes[] = {20, 200, 2000};
constexpr size_t kSerial = 4;

void Put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

struct Setup {
    // One file server per patch size, its content made on first use.
    struct Server {
        std::unique_ptr<devserver::FileServer> files;
        std::vector<std::string> paths;  // what the patch fetches, as server paths
    };
    fs::path root = fs::temp_directory_path() / ("patch-bench-" + std::to_string(::getpid()));
    fs::path sample = fs::path(CLIENT_SOURCE_DIR) / "content";
    std::map<int, Server> servers;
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
        engine::Settings::Instance().Open((root / "prefs.db").string());
        // the package: the sample content's configs and the bundles the start preloads (shaders,
        // sound effects), this client's identity and one script; each server: the same plus its
        // patch bundles. The start reads what a real package holds, so it takes no missing-bundle
        // path.
        Pack(Content(root / "old", "1.0.0", 0), root / "sa");
        world = std::make_unique<engine::World>();
        engine::SceneManager::Register("Scenes_Login", [](engine::Scene&) {});
        ClientFramework::ResourceManager::BundleStartUp() = [](std::function<void()> done) {
            BundleLoadManager::GetInst()->ABLoadMgrInit(std::move(done));
        };
    }
    ~Setup() {
        for (auto& [n, server] : servers) server.files->Stop();
        world.reset();
        engine::Settings::Instance().Close();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Content(const fs::path& dir, const std::string& version, int bundles) {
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
        return dir;
    }
    static void Pack(const fs::path& content, const fs::path& out) {
        bundlepack::Options o;
        o.contentDir = content.string();
        o.outDir = out.string();
        bundlepack::Pack(o);
    }
    Server& ServerOf(int bundles) {
        Server& s = servers[bundles];
        if (s.files) return s;
        const fs::path dir = root / ("server-" + std::to_string(bundles));
        Pack(Content(root / ("new-" + std::to_string(bundles)), "1.0.1", bundles), dir);
        for (const char* f : {"lua_config_client", "files.txt", "files.md5", "Android"}) s.paths.push_back(std::string("/Android/") + f);
        for (int i = 0; i < bundles; ++i) s.paths.push_back("/Android/b" + std::to_string(i));
        s.paths.push_back("/Android/lua_config_client");
        s.files = std::make_unique<devserver::FileServer>(dir.string());
        std::string error;
        if (!s.files->Start("127.0.0.1", 0, error)) std::fprintf(stderr, "file server: %s\n", error.c_str());
        return s;
    }
    void Step() { world->Step(1.0f / 60.0f); }
};

// Made on first use and dropped before the process's static objects go (the engine's own).
std::unique_ptr<Setup> g_setup;
Setup& S() {
    if (!g_setup) g_setup = std::make_unique<Setup>();
    return *g_setup;
}

// What a user would write with libcurl: one multi handle, the configuration, the two lists and
// the manifest one after another, as the patch needs them, then the bundles ten at a time, each
// body written to its file as it completes.
void BM_PlainGetAndWrite(benchmark::State& state) {
    Setup& s = S();
    Setup::Server& server = s.ServerOf(int(state.range(0)));
    const fs::path out = s.root / "plain";
    struct Transfer {
        CURL* handle = curl_easy_init();
        std::string body;
        fs::path file;
    };
    auto onBody = [](char* data, size_t size, size_t n, void* user) {
        static_cast<Transfer*>(user)->body.append(data, size * n);
        return size * n;
    };
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    for (auto _ : state) {
        fs::create_directories(out);
        size_t next = 0, written = 0, running = 0;
        while (written < server.paths.size()) {
            size_t most = next < kSerial ? 1 : 10;
            while (running < most && next < server.paths.size() && (next >= kSerial || written == next)) {
                auto* t = new Transfer{};
                t->file = out / fs::path(server.paths[next]).filename();
                curl_easy_setopt(t->handle, CURLOPT_URL, (server.files->BaseUrl() + server.paths[next]).c_str());
                curl_easy_setopt(t->handle, CURLOPT_WRITEFUNCTION, +onBody);
                curl_easy_setopt(t->handle, CURLOPT_WRITEDATA, t);
                curl_easy_setopt(t->handle, CURLOPT_PRIVATE, t);
                curl_multi_add_handle(multi, t->handle);
                ++next, ++running;
            }
            int active = 0;
            curl_multi_perform(multi, &active);
            int queued = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
                if (m->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
                long status = 0;
                curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
                if (m->data.result != CURLE_OK || status != 200) state.SkipWithError(("GET failed: " + t->file.string()).c_str());
                std::ofstream(t->file, std::ios::binary).write(t->body.data(), std::streamsize(t->body.size()));
                curl_multi_remove_handle(multi, t->handle);
                curl_easy_cleanup(t->handle);
                delete t;
                ++written, --running;
            }
            if (active) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    curl_multi_cleanup(multi);
}

void BM_Patch(benchmark::State& state) {
    Setup& s = S();
    Setup::Server& server = s.ServerOf(int(state.range(0)));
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
        update->Url = server.files->BaseUrl();
        state.ResumeTiming();
        update->TryDownloadClientVersionFile();
        frames = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        auto pending = [&] { return std::chrono::steady_clock::now() < deadline; };
        while (!update->isClientFileDown && pending()) s.Step(), ++frames;
        update->StartCheckABFile();
        // the download counters go back to zero when the patch has taken effect
        bool downloading = false;
        while (!update->isDown && pending()) {
            s.Step(), ++frames;
            downloading |= BundleLoadManager::m_AllABFileCount > 0;
            if (downloading && BundleLoadManager::m_AllABFileCount == 0) break;
        }
        state.PauseTiming();
        while (!update->isDown && pending()) s.Step();
        state.ResumeTiming();
        if (!update->isDown) {
            state.SkipWithError(("the patch did not complete: " + std::to_string(BundleLoadManager::m_iDownLoadedPatchABNum) +
                                 " bundles after " + std::to_string(frames) + " frames").c_str());
            break;
        }
    }
    state.counters["frames"] = frames;
}

BENCHMARK(BM_PlainGetAndWrite)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Patch)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<bench::RatioReporter::Comparison> comparisons;
    for (int n : kSizes) {
        std::string arg = "/" + std::to_string(n);
        comparisons.push_back({"BM_PlainGetAndWrite" + arg, "BM_Patch" + arg, [n](double ratio) {
                                   char line[160];
                                   std::snprintf(line, sizeof line, "%d bundles; patch / plain GET and write = %.3f (goal <= 1.3)\n", n, ratio);
                                   return std::string(line);
                               }});
    }
    int rc = bench::RunWithRatios(argc, argv, std::move(comparisons));
    g_setup.reset();
    return rc;
}
