#pragma once
// Wall and monotonic clocks behind one swappable source, so tests can run on a virtual clock.
#include <cstdint>

namespace engine {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual int64_t UtcMillis() const = 0;
    // Offset of the local time zone from UTC, in milliseconds.
    virtual int64_t LocalOffsetMillis() const = 0;
    // Milliseconds on a clock that never goes back (unrelated to the date).
    virtual int64_t MonotonicMillis() const = 0;
};

// The operating system's clocks.
class SystemClock final : public ClockSource {
public:
    int64_t UtcMillis() const override;
    int64_t LocalOffsetMillis() const override;
    int64_t MonotonicMillis() const override;
};

// A clock that moves only when told, kept in nanoseconds so that frame times add up exactly
// (milliseconds read back are whole ones, rounded down). The wall clock can be set back or
// forward on its own, as a user changing the phone's date would; the monotonic clock only
// advances.
class VirtualClock final : public ClockSource {
public:
    explicit VirtualClock(int64_t utcMillis = 1767225600000, int64_t localOffsetMillis = 8 * 3600 * 1000)
        : m_utcNanos(utcMillis * kNanosPerMilli), m_offset(localOffsetMillis) {}
    int64_t UtcMillis() const override { return FloorMillis(m_utcNanos); }
    int64_t LocalOffsetMillis() const override { return m_offset; }
    int64_t MonotonicMillis() const override { return FloorMillis(m_monoNanos); }

    void Advance(int64_t millis) { AdvanceNanos(millis * kNanosPerMilli); }
    // Negative and non-finite times are ignored.
    void AdvanceSeconds(double seconds) {
        if (seconds > 0 && seconds < 1e9) AdvanceNanos(int64_t(seconds * 1e9 + 0.5));
    }
    void SetUtc(int64_t utcMillis) { m_utcNanos = utcMillis * kNanosPerMilli; }
    void SetLocalOffset(int64_t millis) { m_offset = millis; }

private:
    static constexpr int64_t kNanosPerMilli = 1000000;
    static int64_t FloorMillis(int64_t nanos) {
        return nanos >= 0 ? nanos / kNanosPerMilli : -((-nanos + kNanosPerMilli - 1) / kNanosPerMilli);
    }
    void AdvanceNanos(int64_t nanos) {
        m_utcNanos += nanos;
        m_monoNanos += nanos;
    }
    int64_t m_utcNanos;
    int64_t m_offset;
    int64_t m_monoNanos = 0;
};

class Clock {
public:
    // The source in force; the system clock unless a test installed another.
    static const ClockSource& Source();
    static void SetSource(const ClockSource* source);  // nullptr restores the system clock

    static int64_t UtcNowMillis() { return Source().UtcMillis(); }
    static int64_t LocalNowMillis() { return Source().UtcMillis() + Source().LocalOffsetMillis(); }
    static int64_t MonotonicMillis() { return Source().MonotonicMillis(); }
};

// Installs a clock source for a scope.
class ScopedClock {
public:
    explicit ScopedClock(const ClockSource& source) : m_previous(&Clock::Source()) { Clock::SetSource(&source); }
    ~ScopedClock() { Clock::SetSource(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const ClockSource* m_previous;
};

}  // namespace engine
