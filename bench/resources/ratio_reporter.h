#pragma once
// Console output of a benchmark run plus one closing line comparing a measured benchmark with
// its baseline from the same run.
#include <benchmark/benchmark.h>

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
    // The closing line for measured / baseline (real time per iteration).
    using Line = std::function<std::string(double ratio)>;
    struct Comparison {
        std::string baseline, measured;
        Line line;
    };

    RatioReporter(std::string baseline, std::string measured, Line line)
        : m_comparisons{{std::move(baseline), std::move(measured), std::move(line)}} {}
    explicit RatioReporter(std::vector<Comparison> comparisons) : m_comparisons(std::move(comparisons)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& c : m_comparisons) {
            auto base = m_times.find(c.baseline);
            auto ours = m_times.find(c.measured);
            if (base != m_times.end() && ours != m_times.end() && base->second > 0)
                GetOutputStream() << c.line(ours->second / base->second) << std::flush;
        }
    }

private:
    std::vector<Comparison> m_comparisons;
    std::map<std::string, double> m_times;
};

// The body of a benchmark main that ends with the ratio lines; warnings and errors only in the log.
inline int RunWithRatios(int argc, char** argv, std::vector<RatioReporter::Comparison> comparisons) {
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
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
