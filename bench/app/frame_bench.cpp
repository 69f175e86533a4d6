// One frame of the loop: 1,000 objects, 300 behaviours and the seven game modules, against the
// same number of plain virtual calls.
#include <benchmark/benchmark.h>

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

struct Plain {
    virtual ~Plain() = default;
    virtual void Update(float dt) = 0;
};
struct PlainSpinner final : Plain {
    float angle = 0;
    void Update(float dt) override { angle += dt; }
};

constexpr int kObjects = 1000;
constexpr int kBehaviours = 300;
constexpr int kModules = 7;

void BM_Frame(benchmark::State& state) {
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
        for (auto _ : state) world.Step(1.0f / 60);
        state.counters["calls_per_frame"] = kBehaviours + kModules * 3;
    }
    AppFacade::Shutdown();
    engine::Log::SetMinLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_Frame);

// Baseline: the same behaviour and module calls as plain virtual calls.
void BM_PlainVirtualCalls(benchmark::State& state) {
    std::vector<std::unique_ptr<Plain>> items;
    for (int i = 0; i < kBehaviours + kModules * 3; ++i) items.push_back(std::make_unique<PlainSpinner>());
    for (auto _ : state) {
        for (auto& item : items) item->Update(1.0f / 60);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualCalls);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Collect : benchmark::ConsoleReporter {
        double frame = 0, plain = 0;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (auto& r : runs) {
                if (r.benchmark_name() == "BM_Frame") frame = r.GetAdjustedRealTime();
                if (r.benchmark_name() == "BM_PlainVirtualCalls") plain = r.GetAdjustedRealTime();
            }
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.plain > 0) std::printf("frame / plain virtual calls: %.1fx\n", reporter.frame / reporter.plain);
    return 0;
}
