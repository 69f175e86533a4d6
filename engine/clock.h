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

// A clock that moves only when told. The wall clock can be set back or forward on its own,
// as a user changing the phone's date would; the monotonic clock only advances.
class VirtualClock final : public ClockSource {
public:
    explicit VirtualClock(int64_t utcMillis = 1767225600000, int64_t localOffsetMillis = 8 * 3600 * 1000)
        : m_utc(utcMillis), m_offset(localOffsetMillis) {}
    int64_t UtcMillis() const override { return m_utc; }
    int64_t LocalOffsetMillis() const override { return m_offset; }
    int64_t MonotonicMillis() const override { return m_mono; }

    void Advance(int64_t millis) {
        m_utc += millis;
        m_mono += millis;
    }
    void AdvanceSeconds(double seconds) { Advance(int64_t(seconds * 1000.0 + 0.5)); }
    void SetUtc(int64_t utcMillis) { m_utc = utcMillis; }
    void SetLocalOffset(int64_t millis) { m_offset = millis; }

private:
    int64_t m_utc;
    int64_t m_offset;
    int64_t m_mono = 0;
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
