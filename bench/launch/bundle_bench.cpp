// Loading 200 bundles with dependencies through the bundle manager, against reading and
// unzipping the same files directly, both timed alike over the repetitions; instantiating a
// 500-object template.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/zip_archive.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "launch/resource_update_module.h"
#include "resources/asset_bundle_module.h"

namespace {

namespace fs = std::filesystem;
constexpr int kBundles = 200;

// Writes a package of small bundles into a temporary directory, then starts the engine and bundle
// modules over it. The order matters: the profile is set before the World exists, and the bundles,
// manifest and zipinfo.txt are on disk before the update module's first step. The process id in
// the path keeps concurrent runs apart.
struct Setup {
    fs::path root = fs::temp_directory_path() / ("bundle-bench-" + std::to_string(::getpid()));
    fs::path dir;
    std::unique_ptr<engine::World> world;
    engine::LogCapture quiet;
    Setup() {
        engine::DeviceProfile p;
        p.persistentDataPath = (root / "device").string();
        p.streamingAssetsPath = (root / "sa").string();
        engine::Application::SetProfile(p);
        dir = root / "sa" / "Android";
        fs::create_directories(dir);
        std::vector<engine::AssetBundleManifest::Entry> entries;
        for (int i = 0; i < kBundles; ++i) {
            std::string name = "b" + std::to_string(i);
            std::vector<engine::ZipEntry> zip{{".bundle", Bytes("{\"name\":\"" + name + "\"}")}};
            for (int a = 0; a < 5; ++a) zip.push_back({"asset" + std::to_string(a) + ".txt", Bytes(std::string(2000, char('a' + a)))});
            engine::WriteZipFile((dir / name).string(), zip);
            std::vector<std::string> deps;
            // Bundles b0 to b9 have no dependencies; later ones have two, both with lower numbers,
            // so no cycle can form. For i = 25 they are b5 and b23, since 25 - 1 - 25 % 3 is 23.
            if (i >= 10) deps = {"b" + std::to_string(i % 10), "b" + std::to_string(i - 1 - (i % 3))};
            entries.push_back({name, deps, "", ""});
        }
        world = std::make_unique<engine::World>();
        // Used only to produce the manifest's JSON for the archive, and deleted once that is
        // written.
        auto* m = new engine::AssetBundleManifest();
        m->SetEntries(entries);
        engine::WriteZipFile((dir / "Android").string(), {{".bundle", Bytes("{\"name\":\"Android\"}")}, {"AssetBundleManifest.manifest", Bytes(m->ToJson())}});
        delete m;
        std::ofstream(dir / "zipinfo.txt") << "0\n0\n";  // loose bundles
        auto* update = engine::GameObject::Create("ResUpdate")->AddComponent<ResourceUpdateModule>();
        world->Step(1.0f / 60.0f);  // its start-up: bundle mode and packaged manifest
        update->SetClientVersionType(ClientVersionNewType::SPathNew);
        update->LoadSPathABManifestFile();
        AssetBundleModule::Initialize();
    }
    ~Setup() {
        // The world goes first, while the files it was started over still exist. The error_code
        // overload keeps a failed removal from throwing out of the destructor.
        world.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    static std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
};

Setup& S() {
    // Built by whichever benchmark runs first and then shared. Each benchmark calls this before
    // its timed loop, so building the package isn't measured.
    static Setup s;
    return s;
}

void BM_DirectReadAndUnzip(benchmark::State& state) {
    Setup& s = S();
    for (auto _ : state) {
        size_t bytes = 0;
        for (int i = 0; i < kBundles; ++i) {
            auto entries = engine::ReadZipFile((s.dir / ("b" + std::to_string(i))).string());
            // A failed read adds nothing. The sum gives DoNotOptimize a value that depends on each
            // read.
            bytes += entries ? entries->size() : 0;
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_BundleManagerLoad200(benchmark::State& state) {
    Setup& s = S();
    AssetBundleModule* m = AssetBundleModule::GetInst();
    int frames = 0;
    for (auto _ : state) {
        // All 200 requests are issued before the first step, so the manager has the whole set to
        // work on. No callback is passed; completion is polled below.
        for (int i = 0; i < kBundles; ++i) m->LoadAssetBundleAsync("b" + std::to_string(i), "", LoadedABType::UNLOAD_BY_DEPENDENCES, nullptr);
        frames = 0;
        // The cap ends a load that never finishes, and the count check after it then reports the
        // failure.
        while (m->IsLoadingAB() && frames < 1000) {
            s.world->Step(1.0f / 60.0f);
            ++frames;
        }
        state.PauseTiming();
        if (m->LoadedCount() != size_t(kBundles)) state.SkipWithError("not every bundle loaded");
        // Resets the module outside the timing, so that the next iteration loads the bundles again
        // instead of finding them loaded.
        m->AssetBundleModuleReset();
        state.ResumeTiming();
    }
    // Reports the frame count of the last iteration, not a total or an average.
    state.counters["frames"] = frames;
}

void BM_Instantiate500ObjectTemplate(benchmark::State& state) {
    Setup& s = S();
    nlohmann::json root = {{"name", "Root"}, {"children", nlohmann::json::array()}};
    // 499 children plus the root make the 500 objects reported in the counter.
    for (int i = 0; i < 499; ++i)
        root["children"].push_back({{"name", "n" + std::to_string(i)}, {"transform", {{"position", {i, 0, 0}}}}});
    engine::GameObject* tmpl = engine::BuildTemplate(root);
    for (auto _ : state) {
        engine::GameObject* copy = engine::Instantiate(tmpl);
        // The name, not the pointer: g++ 12 with the sanitizers garbles a pointer variable given here.
        benchmark::DoNotOptimize(copy->name());
        // Each copy is destroyed at once and untimed, so copies neither pile up across iterations
        // nor add their destruction to the result.
        state.PauseTiming();
        engine::DestroyImmediate(copy);
        state.ResumeTiming();
    }
    engine::DestroyImmediate(tmpl);
    state.counters["objects"] = 500;
    (void)s;
}

BENCHMARK(BM_DirectReadAndUnzip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BundleManagerLoad200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Instantiate500ObjectTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Only the two loading benchmarks form a ratio; the template benchmark is reported on its own.
    return bench::RunWithRatio(argc, argv, "BM_DirectReadAndUnzip", "BM_BundleManagerLoad200", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d bundles: bundle manager load / direct reads and unzips = %.2f (goal: at most 1.3)\n", kBundles, ratio);
        return std::string(line);
    });
}
