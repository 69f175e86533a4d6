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

    RatioReporter(std::string baseline, std::string measured, Line line)
        : m_baseline(std::move(baseline)), m_measured(std::move(measured)), m_line(std::move(line)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = m_times.find(m_baseline);
        auto ours = m_times.find(m_measured);
        if (base != m_times.end() && ours != m_times.end() && base->second > 0)
            GetOutputStream() << m_line(ours->second / base->second) << std::flush;
    }

private:
    std::string m_baseline, m_measured;
    Line m_line;
    std::map<std::string, double> m_times;
};

// The body of a benchmark main that ends with the ratio line; warnings and errors only in the log.
inline int RunWithRatio(int argc, char** argv, std::string baseline, std::string measured, RatioReporter::Line line) {
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(baseline), std::move(measured), std::move(line));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
