#pragma once
// Console output of a benchmark run plus one closing line comparing a measured benchmark with
// its baseline from the same run. Unless told otherwise, each benchmark runs five times, the
// repetitions of all of them shuffled together, and the ratio compares the medians: on a shared
// machine a single run of either side can be off by half.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The closing line for measured / baseline (real time per iteration; the medians when the
    // benchmarks were repeated).
    using Line = std::function<std::string(double ratio)>;
    struct Comparison {
        std::string baseline, measured;
        Line line;
    };

    RatioReporter(std::string baseline, std::string measured, Line line)
        : m_comparisons{{std::move(baseline), std::move(measured), std::move(line)}} {}
    explicit RatioReporter(std::vector<Comparison> comparisons) : m_comparisons(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Iteration) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") m_medians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto time = [this](const std::string& name) {
            auto median = m_medians.find(name);
            if (median != m_medians.end()) return median->second;
            auto single = m_times.find(name);
            return single != m_times.end() ? single->second : 0.0;
        };
        for (const auto& c : m_comparisons) {
            double base = time(c.baseline), ours = time(c.measured);
            if (base > 0 && ours > 0) GetOutputStream() << c.line(ours / base) << std::flush;
        }
    }

private:
    std::vector<Comparison> m_comparisons;
    std::map<std::string, double> m_times, m_medians;
};

// benchmark::Initialize with five shuffled repetitions, showing their aggregates, unless the
// command line sets the repetitions itself.
inline void Initialize(int* argc, char** argv) {
    static std::vector<char*> args;
    args.assign(argv, argv + *argc);
    bool repetitions = false;
    for (int i = 1; i < *argc; ++i) repetitions = repetitions || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char reps[] = "--benchmark_repetitions=5", shuffle[] = "--benchmark_enable_random_interleaving=true",
                aggregates[] = "--benchmark_display_aggregates_only=true";
    if (!repetitions) args.insert(args.begin() + 1, {reps, shuffle, aggregates});
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // What the library did not take stays for the caller to report.
    *argc = 0;
    for (int i = 0; i < count; ++i) argv[(*argc)++] = args[size_t(i)];
}

// The body of a benchmark main that ends with the ratio lines; warnings and errors only in the log.
inline int RunWithRatios(int argc, char** argv, std::vector<RatioReporter::Comparison> comparisons) {
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
    Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(comparisons));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

inline int RunWithRatio(int argc, char** argv, std::string baseline, std::string measured, RatioReporter::Line line) {
    return RunWithRatios(argc, argv, {{std::move(baseline), std::move(measured), std::move(line)}});
}

}  // namespace bench
