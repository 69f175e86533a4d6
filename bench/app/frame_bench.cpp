// One frame of the loop (1,000 objects, 300 behaviours, the seven game modules) against the same
// number of plain virtual calls doing the same work, timed alternately in one run; the counter
// "ratio" is frame / plain calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/wiring.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/world.h"

namespace {

struct Spinner : engine::Behaviour {
    float angle = 0;
    void Update() override { angle += engine::Time::deltaTime(); }
};

// The baseline's calls stay real calls: inlined into the loop they would cost next to nothing,
// and how much next to nothing depends on the build.
struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};
struct PlainSpinner final : Plain {
    float angle = 0;
    [[gnu::noinline]] void Update() override { angle += engine::Time::deltaTime(); }
};

constexpr int kObjects = 1000;
constexpr int kBehaviours = 300;
constexpr int kModules = 7;
constexpr int kBatch = 8;

void BM_FrameVersusPlainCalls(benchmark::State& state) {
    engine::DeviceProfile profile;
    profile.persistentDataPath = std::filesystem::temp_directory_path() / "frame-bench";
    std::filesystem::create_directories(profile.persistentDataPath);
    engine::Application::SetProfile(profile);
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    {
        engine::World world;
        ClientWiring::Install();
        std::vector<engine::GameObject*> objects;
        for (int i = 0; i < kObjects; ++i) objects.push_back(engine::GameObject::Create("o" + std::to_string(i)));
        for (int i = 0; i < kBehaviours; ++i) objects[size_t(i) * 3]->AddComponent<Spinner>();
        auto* host = engine::GameObject::Create("GameManager");
        host->AddComponent<ClientFramework::GameManager>();
        world.Step(1.0f / 60);

        // One call per behaviour update and per module update, late update and fixed update.
        std::vector<std::unique_ptr<Plain>> plain;
        for (int i = 0; i < kBehaviours + kModules * 3; ++i) plain.push_back(std::make_unique<PlainSpinner>());

        double frameNs = 0, plainNs = 0;
        for (auto _ : state) {
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kBatch; ++i) world.Step(1.0f / 60);
            auto t1 = std::chrono::steady_clock::now();
            for (int i = 0; i < kBatch; ++i) {
                for (auto& p : plain) p->Update();
                benchmark::ClobberMemory();
            }
            auto t2 = std::chrono::steady_clock::now();
            frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        }
        double frames = double(state.iterations()) * kBatch;
        state.counters["frame_ns"] = frameNs / frames;
        state.counters["plain_ns"] = plainNs / frames;
        state.counters["ratio"] = plainNs > 0 ? frameNs / plainNs : 0;
        state.counters["calls_per_frame"] = kBehaviours + kModules * 3;
    }
    engine::Log::SetMinLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_FrameVersusPlainCalls);

}  // namespace

BENCHMARK_MAIN();
