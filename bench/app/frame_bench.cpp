// One frame of the loop (1,000 objects, 300 behaviours, the seven game modules) against the same
// number of plain virtual calls doing the same work, in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/wiring.h"
#include "bench/resources/ratio_reporter.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/world.h"

namespace {

// Both sides' update bodies start a cache line: where the linker happened to put the plain one
// moved the baseline by a fifth from build to build.
struct Spinner : engine::Behaviour {
    float angle = 0;
    [[gnu::aligned(64)]] void Update() override { angle += engine::Time::deltaTime(); }
};

// The baseline's calls stay real calls: inlined into the loop they would cost next to nothing,
// and how much next to nothing depends on the build.
struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};
struct PlainSpinner final : Plain {
    float angle = 0;
    [[gnu::noinline, gnu::aligned(64)]] void Update() override { angle += engine::Time::deltaTime(); }
};

constexpr int kObjects = 1000;
constexpr int kBehaviours = 300;
constexpr int kModules = 7;
// One call per behaviour update and per module update, late update and fixed update.
constexpr int kCalls = kBehaviours + kModules * 3;

struct Host {
    engine::World world;
    std::vector<std::unique_ptr<Plain>> plain;

    Host() {
        ClientWiring::Install();
        std::vector<engine::GameObject*> objects;
        for (int i = 0; i < kObjects; ++i) objects.push_back(engine::GameObject::Create("o" + std::to_string(i)));
        for (int i = 0; i < kBehaviours; ++i) objects[size_t(i) * 3]->AddComponent<Spinner>();
        engine::GameObject::Create("GameManager")->AddComponent<ClientFramework::GameManager>();
        world.Step(1.0f / 60);
        for (int i = 0; i < kCalls; ++i) plain.push_back(std::make_unique<PlainSpinner>());
    }
};

Host& TheHost() {
    static Host* host = [] {
        engine::DeviceProfile profile;
        profile.persistentDataPath = std::filesystem::temp_directory_path() / "frame-bench";
        std::filesystem::create_directories(profile.persistentDataPath);
        engine::Application::SetProfile(profile);
        return new Host;  // lives as long as the process: the modules outlast the last benchmark
    }();
    return *host;
}

// Each side's loop starts a cache line too, for the same reason (the baseline read 505 or 608 ns
// by where it fell).
[[gnu::aligned(64)]] void BM_HostFrame(benchmark::State& state) {
    Host& h = TheHost();
    for (auto _ : state) h.world.Step(1.0f / 60);
}

[[gnu::aligned(64)]] void BM_PlainCalls(benchmark::State& state) {
    Host& h = TheHost();
    for (auto _ : state) {
        for (auto& p : h.plain) p->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HostFrame);
BENCHMARK(BM_PlainCalls);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_PlainCalls", "BM_HostFrame", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "frame: a host frame takes %.2f x %d plain virtual calls (goal <= 2)\n", ratio, kCalls);
        return std::string(line);
    });
}
