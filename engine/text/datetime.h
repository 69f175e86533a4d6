#pragma once
// Calendar date-times and time spans counted in 100 ns ticks, with the text forms the
// client's code was written against (custom patterns such as "yyyy-MM-dd HH:mm:ss").
// Texts use the invariant culture: English names, "AM"/"PM", "/" and ":" separators.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::text {

inline constexpr int64_t kTicksPerMillisecond = 10'000;
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
// Ticks of 1970-01-01 00:00:00.
inline constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
// Ticks of 9999-12-31 23:59:59.9999999, the last moment of the calendar.
inline constexpr int64_t kMaxDateTimeTicks = 3'155'378'975'999'999'999;

class TimeSpan {
public:
    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : m_ticks(ticks) {}
    constexpr TimeSpan(int hours, int minutes, int seconds)
        : m_ticks(hours * kTicksPerHour + minutes * kTicksPerMinute + seconds * kTicksPerSecond) {}
    constexpr TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0)
        : m_ticks(days * kTicksPerDay + hours * kTicksPerHour + minutes * kTicksPerMinute +
                  seconds * kTicksPerSecond + milliseconds * kTicksPerMillisecond) {}

    static constexpr TimeSpan FromTicks(int64_t ticks) { return TimeSpan(ticks); }
    // Rounded to the nearest tick; values beyond the range saturate.
    static TimeSpan FromDays(double days);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    constexpr int64_t Ticks() const { return m_ticks; }
    // Components; all carry the span's sign.
    constexpr int Days() const { return static_cast<int>(m_ticks / kTicksPerDay); }
    constexpr int Hours() const { return static_cast<int>(m_ticks / kTicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(m_ticks / kTicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(m_ticks / kTicksPerSecond % 60); }
    constexpr int Milliseconds() const { return static_cast<int>(m_ticks / kTicksPerMillisecond % 1000); }

    constexpr double TotalDays() const { return double(m_ticks) / double(kTicksPerDay); }
    constexpr double TotalHours() const { return double(m_ticks) / double(kTicksPerHour); }
    constexpr double TotalMinutes() const { return double(m_ticks) / double(kTicksPerMinute); }
    constexpr double TotalSeconds() const { return double(m_ticks) / double(kTicksPerSecond); }
    constexpr double TotalMilliseconds() const { return double(m_ticks) / double(kTicksPerMillisecond); }

    constexpr TimeSpan operator-() const { return TimeSpan(-m_ticks); }
    constexpr TimeSpan operator+(TimeSpan o) const { return TimeSpan(m_ticks + o.m_ticks); }
    constexpr TimeSpan operator-(TimeSpan o) const { return TimeSpan(m_ticks - o.m_ticks); }
    constexpr auto operator<=>(const TimeSpan&) const = default;

    // "[-][d.]hh:mm:ss[.fffffff]".
    std::string ToString() const;
    // Standard "c" (same as above), "g" ("[-][d:]h:mm:ss[.FFFFFFF]"), "G"
    // ("[-]d:hh:mm:ss.fffffff"), or a custom pattern of d, h, m, s, f, F with literals quoted
    // or escaped by '\'. Nothing for a malformed pattern.
    std::optional<std::string> ToString(std::string_view format) const;

private:
    int64_t m_ticks = 0;
};

enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

enum class DayOfWeek : uint8_t { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
public:
    // 0001-01-01 00:00:00, unspecified kind.
    constexpr DateTime() = default;

    // Nothing when a field is out of range (month 13, February 30, hour 24...).
    static std::optional<DateTime> Make(int year, int month, int day, int hour = 0, int minute = 0,
                                        int second = 0, int millisecond = 0,
                                        DateTimeKind kind = DateTimeKind::Unspecified);
    // Nothing outside 0001-01-01 .. 9999-12-31.
    static std::optional<DateTime> FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // Milliseconds since 1970-01-01 on the clock of the given kind (a local reading for Local).
    // Clocks never leave the calendar; a value that would is held at its nearer end.
    static DateTime FromUnixMillis(int64_t millis, DateTimeKind kind = DateTimeKind::Utc);
    // The engine clock's current moment (engine::Clock, so tests can drive it).
    static DateTime UtcNow();
    static DateTime Now();
    // Reads "yyyy-M-d" or "yyyy/M/d", optionally followed by ' ' or 'T' and "H:m[:s[.fff...]]"
    // and a trailing 'Z' (which makes it UTC). Nothing for any other text or an invalid date.
    static std::optional<DateTime> Parse(std::string_view text);
    static constexpr bool IsValidTicks(int64_t ticks) { return ticks >= 0 && ticks <= kMaxDateTimeTicks; }

    constexpr int64_t Ticks() const { return m_ticks; }
    constexpr DateTimeKind Kind() const { return m_kind; }
    int64_t ToUnixMillis() const;  // rounded down to the millisecond

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(m_ticks / kTicksPerHour % 24); }
    int Minute() const { return static_cast<int>(m_ticks / kTicksPerMinute % 60); }
    int Second() const { return static_cast<int>(m_ticks / kTicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(m_ticks / kTicksPerMillisecond % 1000); }
    int DayOfYear() const;  // 1..366
    engine::text::DayOfWeek DayOfWeek() const;
    DateTime Date() const { return DateTime(m_ticks - m_ticks % kTicksPerDay, m_kind); }
    TimeSpan TimeOfDay() const { return TimeSpan(m_ticks % kTicksPerDay); }

    // Nothing when the result leaves the calendar.
    std::optional<DateTime> Add(TimeSpan span) const { return FromTicks(m_ticks + span.Ticks(), m_kind); }
    TimeSpan operator-(const DateTime& o) const { return TimeSpan(m_ticks - o.m_ticks); }
    // Moments compare by ticks alone, whatever their kind.
    bool operator==(const DateTime& o) const { return m_ticks == o.m_ticks; }
    std::strong_ordering operator<=>(const DateTime& o) const { return m_ticks <=> o.m_ticks; }

    // "MM/dd/yyyy HH:mm:ss".
    std::string ToString() const;
    // A custom pattern ("yyyy-MM-dd HH:mm:ss.fff", "yyyymmddhhmmss", quoted literals...) or a
    // one-letter standard form (d D f F g G M O R s t T u U Y). Nothing for a malformed one.
    std::optional<std::string> ToString(std::string_view format) const;

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

private:
    constexpr DateTime(int64_t ticks, DateTimeKind kind) : m_ticks(ticks), m_kind(kind) {}
    int64_t m_ticks = 0;
    DateTimeKind m_kind = DateTimeKind::Unspecified;
};

}  // namespace engine::text
