// The first-run unzip of 2,000 archive entries, frames stepped back to back, against copying the
// same entries out with libzip directly (ratio in one run; goal at most 1.2).
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/assets/zip_archive.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "launch/resource_update_module.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 2000;

struct Setup {
    fs::path root = fs::temp_directory_path() / ("unzip-bench-" + std::to_string(::getpid()));
    fs::path archive, direct;
    std::unique_ptr<engine::World> world;
    ResourceUpdateModule* update = nullptr;
    // Lays out a small package on disk, then starts the engine on it. The profile is set before
    // the world and the module are made, so both find these paths from their first moment.
    Setup() {
        engine::DeviceProfile p;
        p.platform = engine::RuntimePlatform::IPhonePlayer;  // unpacked from the package in place
        p.persistentDataPath = (root / "device").string();
        p.streamingAssetsPath = (root / "sa").string();
        p.dataPath = root.string();
        engine::Application::SetProfile(p);
        // the package's language list, which the update's texts read
        fs::create_directories(root / "Resources");
        std::ofstream(root / "Resources" / "CSLangType.txt") << "Chinese;English;ChineseTraditional;Korean";
        fs::create_directories(root / "sa" / "iOS");
        std::vector<engine::ZipEntry> entries;
        for (int i = 0; i < kEntries; ++i) {
            // Sizes run from 3000 to 7200 bytes in steps of 700: entry 8 gets 3700. The contents
            // come from the indices alone, so each run packs the same bytes.
            std::vector<uint8_t> bytes(3000 + size_t(i % 7) * 700);
            for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = uint8_t((b * 31 + size_t(i)) % 251);
            entries.push_back({"folder" + std::to_string(i % 10) + "/entry" + std::to_string(i), std::move(bytes)});
        }
        archive = root / "sa" / "iOS" / "assets0.zip";
        engine::WriteZipFile(archive.string(), entries);
        // The entry count and the archive's file name are repeated here, so a change to either
        // above must be made in this text too.
        std::ofstream(root / "sa" / "iOS" / "zipinfo.txt") << kEntries << "\n0\nassets0.zip\n";
        direct = root / "direct";
        world = std::make_unique<engine::World>();
        engine::SceneManager::Register("Scenes_Login", [](engine::Scene&) {});
        update = engine::GameObject::Create("ResourceUpdate")->AddComponent<ResourceUpdateModule>();
        // S() is called ahead of the timed loops, so this first frame counts in neither benchmark.
        world->Step(1.0f / 60.0f);
    }
    ~Setup() {
        // The world goes before its folder does, so nothing in it is left to use the files. The
        // update pointer belongs to the world and is dead from here on.
        world.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Made on first use and dropped before the process's static objects go (the engine's own).
std::unique_ptr<Setup> g_setup;
Setup& S() {
    if (!g_setup) g_setup = std::make_unique<Setup>();
    return *g_setup;
}

void BM_LibzipExtract2000(benchmark::State& state) {
    Setup& s = S();
    std::vector<uint8_t> buffer(4096);
    for (auto _ : state) {
        int err = 0;
        zip_t* za = zip_open(s.archive.c_str(), ZIP_RDONLY, &err);
        zip_int64_t n = zip_get_num_entries(za, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            // Entry names carry a folder, such as folder3/entry23, so the parent has to exist
            // before the file can be opened for writing.
            fs::path target = s.direct / zip_get_name(za, zip_uint64_t(i), 0);
            fs::create_directories(target.parent_path());
            FILE* out = std::fopen(target.c_str(), "wb");
            zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
            // zip_fread gives 0 at the end of an entry and -1 on an error, and both end the loop.
            // Entry 2, with 4400 bytes, is larger than the buffer and needs more than one read.
            for (zip_int64_t got; (got = zip_fread(f, buffer.data(), buffer.size())) > 0;) std::fwrite(buffer.data(), 1, size_t(got), out);
            zip_fclose(f);
            std::fclose(out);
        }
        zip_discard(za);
        // The clean-up is left out of the time, and each iteration again has to create its folders
        // and files.
        state.PauseTiming();
        fs::remove_all(s.direct);
        state.ResumeTiming();
    }
}

void BM_FirstRunUnzip2000(benchmark::State& state) {
    Setup& s = S();
    int frames = 0;
    for (auto _ : state) {
        bool complete = false;
        frames = 0;
        s.update->StartCoroutine(s.update->UnZipABFilesToDPath(&complete));
        // The coroutine moves on as the world is stepped, with no waiting between frames. The cap
        // of 1000 frames, under 17 simulated seconds, keeps an unzip that never completes from
        // hanging the run.
        while (!complete && frames < 1000) {
            s.world->Step(1.0f / 60.0f);
            ++frames;
        }
        state.PauseTiming();
        if (!complete) state.SkipWithError("the unzip did not complete");
        // The unpacked files are removed untimed, so that the next iteration is a first run again.
        fs::remove_all(ResourceUpdateModule::DPath_Url() + "iOS");
        state.ResumeTiming();
    }
    // The count restarts in each iteration, so the counter shows the frames of the last one.
    state.counters["frames"] = frames;
}

BENCHMARK(BM_LibzipExtract2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRunUnzip2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    int rc = bench::RunWithRatio(argc, argv, "BM_LibzipExtract2000", "BM_FirstRunUnzip2000", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d entries; first-run unzip / direct libzip extraction = %.3f (goal <= 1.2)\n", kEntries, ratio);
        return std::string(line);
    });
    g_setup.reset();
    return rc;
}
