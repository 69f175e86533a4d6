/*
 * Reads the system's clocks and holds the process-wide source that Clock goes through. SetSource
 * stores only a pointer, so an installed source must outlive its use.
 */
#include "engine/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace engine {

int64_t SystemClock::UtcMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::LocalOffsetMillis() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds, daylight saving included: 28800 gives 28800000.
    return int64_t(local.tm_gmtoff) * 1000;
}

int64_t SystemClock::MonotonicMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
const SystemClock g_system;
std::atomic<const ClockSource*> g_source{&g_system};
}  // namespace

// Acquire pairs with the release in SetSource, so a thread that sees a new source also sees it
// fully built.
const ClockSource& Clock::Source() { return *g_source.load(std::memory_order_acquire); }

void Clock::SetSource(const ClockSource* source) { g_source.store(source ? source : &g_system, std::memory_order_release); }

}  // namespace engine
