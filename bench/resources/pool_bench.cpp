// Handing out and taking back 10,000 pooled instances against instantiating and destroying
// them fresh; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/world.h"
#include "resources/pool_module.h"

namespace {

constexpr int kInstances = 10000;
const glm::quat kNoRotation(1.0f, 0.0f, 0.0f, 0.0f);

// A character-like template: a root with a pool component and a few child nodes.
engine::GameObject* MakeTemplate() {
    auto* root = engine::GameObject::Create("Actor");
    root->AddComponent<GameBase::PoolCtrl>();
    for (const char* child : {"Body", "RootBuff", "Name_01"})
        engine::GameObject::Create(child)->transform()->SetParent(root->transform());
    root->SetActive(false);
    return root;
}

void BM_InstantiateAndDestroy(benchmark::State& state) {
    // The world is declared first so that it exists before any object is created and is destroyed
    // after the other locals.
    engine::World world;
    engine::GameObject* templ = MakeTemplate();
    std::vector<engine::GameObject*> made(kInstances);
    for (auto _ : state) {
        // All 10,000 copies exist together before the first is destroyed. The pool benchmark keeps
        // the same pattern, so both sides reach the same peak.
        for (int i = 0; i < kInstances; ++i) {
            made[i] = engine::Instantiate(templ);
            made[i]->transform()->SetPosition({float(i), 0, 0});
        }
        for (engine::GameObject* go : made) engine::DestroyImmediate(go);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_InstantiateAndDestroy)->Unit(benchmark::kMillisecond);

void BM_PoolSpawnAndUnSpawn(benchmark::State& state) {
    engine::World world;
    engine::GameObject* templ = MakeTemplate();
    auto* parent = engine::GameObject::Create("PoolRoot");
    // The pool is built outside the loop, so its construction is not timed. It is given
    // kInstances, the largest number the loop ever holds at once.
    GameBase::GameObjectPool pool("Actor", templ, kInstances, nullptr, false, parent->transform(), false);
    std::vector<engine::GameObject*> out(kInstances);
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) out[i] = pool.Spawn({float(i), 0, 0}, kNoRotation);
        for (engine::GameObject* go : out) pool.UnSpawn(go);
    }
    // A count other than 10,000 means the pool did not serve the loop from its intended stock, so
    // the timing would include instantiation. Marking the run as an error keeps it out of the
    // ratio.
    if (pool.GetAllCount() != kInstances) state.SkipWithError("the pool made new instances");
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_PoolSpawnAndUnSpawn)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Both benchmarks handle kInstances objects per iteration, so the ratio of iteration times is
    // also the ratio per object: 0.1 means a pooled round trip costs a tenth of a fresh one.
    return bench::RunWithRatio(argc, argv, "BM_InstantiateAndDestroy", "BM_PoolSpawnAndUnSpawn", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d instances; pool spawn+give back / instantiate+destroy = %.3f (goal: at most 0.2)\n", kInstances, ratio);
        return std::string(line);
    });
}
