// ServerListConfig.Load of a list of 2,000 servers against a bare JSON parse of the same file
// (ratio in one run; goal at most 1.5).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "bench/resources/ratio_reporter.h"
#include "launch/launch_config.h"

namespace {

namespace fs = std::filesystem;
constexpr int kServers = 2000;

fs::path ListFile() {
    // The static local writes the file once, on the first call, and later calls return the same
    // path. The stream closes as the lambda returns, so readers find a complete file. The process
    // id in the name keeps runs side by side from sharing it.
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("server-list-bench-" + std::to_string(::getpid()) + ".json");
        std::ofstream out(p);
        out << R"({"id": 1, "name": "bench", "version_min": "1.0.0", "version_max": "1.2.3", "patch_url": "", "servers": [)";
        // For i = 7 this writes id 8, state 3 and login addresses starting 10.0.7; the modulo 250
        // keeps that part of the address within a byte.
        for (int i = 0; i < kServers; ++i)
            out << (i ? "," : "") << R"({"id": )" << i + 1 << R"(, "name": "Server )" << i + 1 << R"(", "state": )" << i % 5 + 1
                << R"(, "urls_login": ["10.0.)" << i % 250 << ".1:7001\", \"10.0." << i % 250 << R"(.2:7001"], "urls_game": ["10.1.)"
                << i % 250 << ".1:8001\"]}";
        out << "]}";
        return p;
    }();
    return path;
}

void BM_BareJsonParse(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(ListFile(), std::ios::binary);
        // Reading the file is timed along with the parse, because Load is given only a path.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}

void BM_ServerListLoad(benchmark::State& state) {
    ServerListConfig list;
    for (auto _ : state) {
        if (!list.Load(ListFile().string())) state.SkipWithError("the list did not load");
        benchmark::DoNotOptimize(list.GetServerList().data());
    }
}

BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerListLoad)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The baseline's name comes first: the ratio is the second benchmark's time over the first's.
    int rc = bench::RunWithRatio(argc, argv, "BM_BareJsonParse", "BM_ServerListLoad", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d servers; ServerListConfig.Load / bare JSON parse = %.3f (goal <= 1.5)\n", kServers, ratio);
        return std::string(line);
    });
    // With an error code, a failed removal does not throw and the benchmark's own result is still
    // returned.
    std::error_code ec;
    fs::remove(ListFile(), ec);
    return rc;
}
