// 10,000 interval timers (one-second ticks, spread over the second) advanced for one frame on
// their timer manager, against a loop adding the frame time to 10,000 floats.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "core/timer_mgr.h"

namespace {

constexpr int kTimers = 10000;
constexpr float kDt = 1.0f / 60.0f;

// The count comes at run time, as a list's length does: the loop adds one float at a time.
void BM_AddToFloats(benchmark::State& state) {
    std::vector<float> elapsed(size_t(state.range(0)), 0.0f);
    for (auto _ : state) {
        for (float& e : elapsed) e += kDt;
        benchmark::DoNotOptimize(elapsed.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AddToFloats)->Arg(kTimers)->Unit(benchmark::kMicrosecond);

void BM_IntervalTimers(benchmark::State& state) {
    GameBase::TimerMgr timers;
    int ticks = 0;
    // Running until stopped, each ticking once a second from its own start in the first second.
    for (int i = 0; i < kTimers; ++i) timers.Wait(float(i % 60) * kDt, -1.0f, 1.0f, [&ticks] { ++ticks; });
    for (int i = 0; i < 60; ++i) timers.OnUpdate(kDt);  // all started
    for (auto _ : state) timers.OnUpdate(kDt);
    benchmark::DoNotOptimize(ticks);
    if (timers.size() != size_t(kTimers)) state.SkipWithError("timers ended");
}
BENCHMARK(BM_IntervalTimers)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_AddToFloats/10000", "BM_IntervalTimers", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d interval timers, one frame: timer manager / adding to floats = %.2f (goal: 3 or less)\n",
                      kTimers, ratio);
        return std::string(line);
    });
}
