// 2,000 running position tweens advanced for one frame, against a loop doing the same
// interpolations straight into the same transforms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/tween/tween.h"

namespace {

using namespace engine;

// Both benchmarks create this many movers, and the tween benchmark checks its final count against
// the same constant.
constexpr int kTweens = 2000;
constexpr float kDt = 1.0f / 60.0f;

// The vector holds raw pointers and nothing here deletes the objects. Both callers construct their
// World before calling this.
std::vector<Transform*> MakeMovers() {
    std::vector<Transform*> out;
    for (int i = 0; i < kTweens; ++i) out.push_back(GameObject::Create("m")->transform());
    return out;
}

void BM_PlainInterpolations(benchmark::State& state) {
    World world;
    std::vector<Transform*> movers = MakeMovers();
    struct Lerp {
        glm::vec3 from, to;
        float elapsed = 0, duration;
    };
    std::vector<Lerp> lerps;
    // The huge duration keeps each interpolation running: after 6,000 iterations elapsed is about
    // 100 and t about 0.0001, so the clamp to 1 isn't reached.
    for (int i = 0; i < kTweens; ++i) lerps.push_back({glm::vec3(0.0f), glm::vec3(float(i), 1, 0), 0, 1e6f});
    for (auto _ : state) {
        for (int i = 0; i < kTweens; ++i) {
            Lerp& l = lerps[size_t(i)];
            l.elapsed += kDt;
            float t = EaseValue(Ease::Linear, std::min(1.0f, l.elapsed / l.duration));
            movers[size_t(i)]->SetLocalPosition(l.from + (l.to - l.from) * t);
        }
    }
}
BENCHMARK(BM_PlainInterpolations)->Unit(benchmark::kMicrosecond);

void BM_RunningTweens(benchmark::State& state) {
    World world;
    std::vector<Transform*> movers = MakeMovers();
    // The tweens are created before timing starts, so the loop pays only for advancing them.
    for (int i = 0; i < kTweens; ++i) Tweens::LocalPosition(movers[size_t(i)], glm::vec3(float(i), 1, 0), 1e6f)->SetEase(Ease::Linear);
    TweenRunner& runner = world.Service<TweenRunner>();
    // Steps the runner directly, which leaves the rest of a world step out of the measurement.
    for (auto _ : state) runner.Step(kDt, kDt);
    // A tween that finished would leave less work for later frames and flatter the ratio, so a
    // changed count fails the run.
    if (Tweens::TotalPlayingTweens() != kTweens) state.SkipWithError("tweens ended early");
}
BENCHMARK(BM_RunningTweens)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_PlainInterpolations", "BM_RunningTweens", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d tweens, one frame: tween runner / plain interpolation loop = %.2f (goal: 2 or less)\n",
                      kTweens, ratio);
        return std::string(line);
    });
}
