/*
 * Checks DateTime and TimeSpan by tables of values and expected text, ticks or fields. Both types
 * count ticks of 100 ns, a DateTime from 0001-01-01 and a TimeSpan as a signed length. Operations
 * that can fail, such as Make, Parse, FromTicks, Add and ToString with a pattern, return an
 * optional, so the tests check for a value before they use it or expect its absence. The current
 * time and the local offset come from the engine clock, which one test replaces.
 */
#include "engine/text/datetime.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/clock.h"

namespace {

using engine::text::DateTime;
using engine::text::DateTimeKind;
using engine::text::DayOfWeek;
using engine::text::TimeSpan;

// Builds a date the test knows to be valid. A refused one is recorded as a failure and replaced by
// the default value, because a gtest ASSERT cannot be used in a function that returns something.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0,
            DateTimeKind kind = DateTimeKind::Unspecified) {
    auto dt = DateTime::Make(y, mo, d, h, mi, s, ms, kind);
    EXPECT_TRUE(dt.has_value()) << y << "-" << mo << "-" << d;
    return dt.value_or(DateTime());
}

TEST(DateTime, CustomPatterns) {
    const DateTime afternoon = At(2026, 1, 5, 14, 7, 9, 45);  // a Monday
    const DateTime midnight = At(2026, 1, 5, 0, 0, 0);
    const DateTime noon = At(2026, 1, 5, 12, 0, 0);
    const DateTime lastMoment = At(2026, 12, 31, 23, 59, 59, 999);
    const DateTime yearOne = At(1, 1, 1);
    struct Case {
        DateTime value;
        const char* pattern;
        const char* expected;
    };
    // A single letter is a standard format and a longer pattern a custom one, so "d" gives the
    // short date while "%d" gives just the day. Lower-case f keeps its digits and cuts without
    // rounding: 45 ms is "04" under ff. Upper-case F drops trailing zeros, and with no digits left
    // the point before it goes too, as midnight shows. K writes Z for UTC and nothing for an
    // unspecified kind.
    const std::vector<Case> cases = {
        {afternoon, "yyyy-MM-dd", "2026-01-05"},
        {afternoon, "yyyyMMdd-HHmmss", "20260105-140709"},
        // The client's download stamp: "mm" is minutes, "hh" the 12-hour hour.
        {afternoon, "yyyymmddhhmmss", "20260705020709"},
        {afternoon, "yyyy-MM-dd HH:mm:ss", "2026-01-05 14:07:09"},
        {afternoon, "yy/M/d H:m:s", "26/1/5 14:7:9"},
        {afternoon, "hh:mm tt", "02:07 PM"},
        {afternoon, "h:mm t", "2:07 P"},
        {afternoon, "ss.fff", "09.045"},
        {afternoon, "ss.ff", "09.04"},
        {afternoon, "ss.ffff", "09.0450"},
        {afternoon, "ss.FFFF", "09.045"},
        {afternoon, "HH:mm:ss.FFF", "14:07:09.045"},
        {afternoon, "dddd, MMMM d", "Monday, January 5"},
        {afternoon, "ddd dd MMM", "Mon 05 Jan"},
        {afternoon, "'Day' d 'of' MMMM", "Day 5 of January"},
        {afternoon, "\"at\" HH\\h", "at 14h"},
        {afternoon, "%d", "5"},
        {afternoon, "%M", "1"},
        {afternoon, "yyyyy", "02026"},
        {afternoon, "d", "01/05/2026"},
        {afternoon, "s", "2026-01-05T14:07:09"},
        {afternoon, "T", "14:07:09"},
        {afternoon, "G", "01/05/2026 14:07:09"},
        {afternoon, "u", "2026-01-05 14:07:09Z"},
        {midnight, "hh:mm tt", "12:00 AM"},
        {midnight, "HH:mm", "00:00"},
        {midnight, "%h", "12"},
        {midnight, "HH:mm:ss.FFF", "00:00:00"},
        {noon, "hh:mm tt", "12:00 PM"},
        {noon, "%h %H", "12 12"},
        {lastMoment, "hh:mm:ss.fff tt", "11:59:59.999 PM"},
        {yearOne, "yyyy yy %y", "0001 01 1"},
        {At(2026, 3, 2, 1, 0, 0, 0, DateTimeKind::Utc), "HH:mmK zzz", "01:00Z +00:00"},
        {At(2026, 3, 2, 1, 0, 0, 0, DateTimeKind::Unspecified), "HH:mmK", "01:00"},
    };
    for (const Case& c : cases) {
        auto text = c.value.ToString(c.pattern);
        // ASSERT rather than EXPECT, since reading an empty optional on the next line would be
        // undefined.
        ASSERT_TRUE(text.has_value()) << c.pattern;
        EXPECT_EQ(*text, c.expected) << c.pattern;
    }
}

TEST(DateTime, LocalOffsetComesFromTheEngineClock) {
    engine::VirtualClock clock(1767225600000, 8 * 3600 * 1000);  // 2026-01-01 00:00 UTC, UTC+8
    // Puts the virtual clock in place for this scope. It is declared after the clock and so is
    // destroyed before it.
    engine::ScopedClock scoped(clock);
    const DateTime now = DateTime::Now();
    EXPECT_EQ(now.Kind(), DateTimeKind::Local);
    // 00:00 UTC plus 8 hours. Now carries the offset in its fields, and K prints it because the
    // kind is Local.
    EXPECT_EQ(*now.ToString("yyyy-MM-dd HH:mm K"), "2026-01-01 08:00 +08:00");
    EXPECT_EQ(*now.ToString("%z zz"), "+8 +08");
    EXPECT_EQ(*DateTime::UtcNow().ToString("yyyy-MM-dd HH:mm K"), "2026-01-01 00:00 Z");
    // 5 h 30 min west is -19800000 ms. The sign is printed once, and hours and minutes are both
    // taken from the absolute value.
    clock.SetLocalOffset(-(5 * 3600 + 30 * 60) * 1000);
    EXPECT_EQ(*DateTime::Now().ToString("zzz"), "-05:30");
}

TEST(DateTime, MalformedPatterns) {
    const DateTime dt = At(2026, 1, 5);
    // In turn: an unknown standard letter, a percent sign with nothing or another percent sign
    // after it, eight f where a tick has seven decimals, an open quote, a backslash at the end,
    // and an open double quote.
    for (const char* pattern : {"q", "%", "%%", "ffffffff", "'open", "yyyy\\", "\"x"})
        EXPECT_FALSE(dt.ToString(pattern).has_value()) << pattern;
}

TEST(DateTime, TicksOfKnownDates) {
    struct Case {
        DateTime value;
        int64_t ticks;
    };
    // A day is 864000000000 ticks and a millisecond 10000. For 2026-01-05 14:07:09.045, take
    // 2026-01-01, add 4 days or 3456000000000, then 50829.045 s or 508290450000, which gives
    // 639032188290450000.
    const std::vector<Case> cases = {
        {At(1, 1, 1), 0},
        {At(1970, 1, 1), 621355968000000000},
        {At(2025, 1, 1), 638712864000000000},
        {At(2026, 1, 1), 639028224000000000},
        {At(2000, 2, 29), 630873792000000000},
        {At(2026, 1, 5, 14, 7, 9, 45), 639032188290450000},
        {At(9999, 12, 31, 23, 59, 59, 999), 3155378975999990000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Ticks(), c.ticks) << *c.value.ToString("yyyy-MM-dd");
        auto back = DateTime::FromTicks(c.ticks);
        ASSERT_TRUE(back.has_value());
        // Compared as text down to the millisecond, which loses nothing here because the tabled
        // tick counts are multiples of 10000.
        EXPECT_EQ(*back->ToString("yyyy-MM-dd HH:mm:ss.fff"), *c.value.ToString("yyyy-MM-dd HH:mm:ss.fff"));
    }
    EXPECT_FALSE(DateTime::FromTicks(-1).has_value());
    // The limit is inclusive: the last tick is accepted and the one after it refused, like the
    // tick before zero.
    EXPECT_FALSE(DateTime::FromTicks(engine::text::kMaxDateTimeTicks + 1).has_value());
    EXPECT_TRUE(DateTime::FromTicks(engine::text::kMaxDateTimeTicks).has_value());
}

TEST(DateTime, UnixMillisRoundTrip) {
    // The negative values lie before 1970; -86400001 is one millisecond more than a full day
    // before it.
    for (int64_t ms : {int64_t(0), int64_t(1767225600000), int64_t(1767225600123), int64_t(-1), int64_t(-86400001)}) {
        const DateTime dt = DateTime::FromUnixMillis(ms);
        EXPECT_EQ(dt.ToUnixMillis(), ms);
        EXPECT_EQ(dt.Kind(), DateTimeKind::Utc);
    }
    const DateTime before = DateTime::FromUnixMillis(-1);
    // One millisecond before the epoch belongs to the previous day, so the fields have to be
    // rounded down and not towards zero.
    EXPECT_EQ(*before.ToString("yyyy-MM-dd HH:mm:ss.fff"), "1969-12-31 23:59:59.999");
    EXPECT_EQ(*DateTime::FromUnixMillis(1767225600123).ToString("yyyy-MM-dd HH:mm:ss.fff"), "2026-01-01 00:00:00.123");
    // Far outside the calendar a clock value is held at its end rather than wrapping.
    EXPECT_EQ(DateTime::FromUnixMillis(INT64_MAX).Year(), 9999);
    // Multiplying such a value by 10000 to get ticks would overflow 64 bits, so it has to be
    // limited first; the low end is tick 0.
    EXPECT_EQ(DateTime::FromUnixMillis(INT64_MIN).Ticks(), 0);
}

TEST(DateTime, FieldsDayOfYearAndWeek) {
    struct Case {
        DateTime value;
        int dayOfYear;
        DayOfWeek dayOfWeek;
    };
    // Day 60 is 29 February in a leap year (31 + 29) and 1 March in a common one (31 + 28 + 1).
    // The first day of the calendar is a Monday, from which the weekdays can be counted.
    const std::vector<Case> cases = {
        {At(1, 1, 1), 1, DayOfWeek::Monday},
        {At(2000, 2, 29), 60, DayOfWeek::Tuesday},
        {At(2024, 12, 31, 23, 59), 366, DayOfWeek::Tuesday},
        {At(2026, 1, 1), 1, DayOfWeek::Thursday},
        {At(2026, 3, 1), 60, DayOfWeek::Sunday},
        {At(2026, 12, 31), 365, DayOfWeek::Thursday},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.DayOfYear(), c.dayOfYear) << *c.value.ToString("yyyy-MM-dd");
        EXPECT_EQ(c.value.DayOfWeek(), c.dayOfWeek) << *c.value.ToString("yyyy-MM-dd");
    }
    const DateTime dt = At(2026, 7, 15, 18, 30, 5, 250, DateTimeKind::Local);
    EXPECT_EQ(dt.Year(), 2026);
    EXPECT_EQ(dt.Month(), 7);
    EXPECT_EQ(dt.Day(), 15);
    EXPECT_EQ(dt.Hour(), 18);
    EXPECT_EQ(dt.Minute(), 30);
    EXPECT_EQ(dt.Second(), 5);
    EXPECT_EQ(dt.Millisecond(), 250);
    // The right side has an unspecified kind and the left a local one, so equality compares the
    // time and ignores the kind. The next line shows that Date keeps it.
    EXPECT_EQ(dt.Date(), At(2026, 7, 15));
    EXPECT_EQ(dt.Date().Kind(), DateTimeKind::Local);
    EXPECT_EQ(dt.TimeOfDay(), TimeSpan(0, 18, 30, 5, 250));
    EXPECT_EQ((dt - At(2026, 7, 14, 18, 30, 5, 250)).TotalDays(), 1.0);
    EXPECT_EQ(dt.Add(TimeSpan(1, 0, 0, 0))->Day(), 16);
    // A sum past the end of year 9999 gives an empty optional, unlike FromUnixMillis, which stops
    // at the limit.
    EXPECT_FALSE(At(9999, 12, 31).Add(TimeSpan(1, 0, 0, 0)).has_value());
}

TEST(DateTime, InvalidFieldsAreRefused) {
    EXPECT_FALSE(DateTime::Make(2026, 2, 29).has_value());
    EXPECT_TRUE(DateTime::Make(2024, 2, 29).has_value());
    // 1900 divides by 100 but not by 400 and is no leap year; 2000 divides by 400 and is one.
    EXPECT_FALSE(DateTime::Make(1900, 2, 29).has_value());
    EXPECT_TRUE(DateTime::Make(2000, 2, 29).has_value());
    EXPECT_FALSE(DateTime::Make(2026, 0, 1).has_value());
    EXPECT_FALSE(DateTime::Make(2026, 13, 1).has_value());
    EXPECT_FALSE(DateTime::Make(2026, 4, 31).has_value());
    // Hours end at 23, so 24:00 is not taken as the start of the next day.
    EXPECT_FALSE(DateTime::Make(2026, 1, 1, 24).has_value());
    EXPECT_FALSE(DateTime::Make(2026, 1, 1, 0, 60).has_value());
    EXPECT_FALSE(DateTime::Make(0, 1, 1).has_value());
    EXPECT_FALSE(DateTime::Make(10000, 1, 1).has_value());
}

TEST(DateTime, Parse) {
    struct Case {
        const char* text;
        const char* expected;  // "yyyy-MM-dd HH:mm:ss.fff" or nullptr when refused
    };
    // Leading zeros, the time and its seconds may be left out, and spaces around the text are
    // skipped. Both separators must be the same, and anything left over after the date is refused.
    // Numbers in the right form still have to make a real date, so 30 February fails.
    const std::vector<Case> cases = {
        {"2026-01-05", "2026-01-05 00:00:00.000"},
        {"2026-1-5", "2026-01-05 00:00:00.000"},
        {"2026/1/5 14:07:09", "2026-01-05 14:07:09.000"},
        {"2026-01-05T14:07:09.045Z", "2026-01-05 14:07:09.045"},
        {" 2026-01-05 8:30 ", "2026-01-05 08:30:00.000"},
        {"2026-02-30", nullptr},
        {"2026-01-05 25:00", nullptr},
        {"2026-01/05", nullptr},
        {"20260105", nullptr},
        {"abc", nullptr},
        {"", nullptr},
        {"2026-01-05x", nullptr},
    };
    for (const Case& c : cases) {
        auto dt = DateTime::Parse(c.text);
        if (!c.expected) {
            EXPECT_FALSE(dt.has_value()) << c.text;
            // A refused text has nothing to compare, and going on would dereference the empty
            // optional.
            continue;
        }
        ASSERT_TRUE(dt.has_value()) << c.text;
        EXPECT_EQ(*dt->ToString("yyyy-MM-dd HH:mm:ss.fff"), c.expected) << c.text;
    }
    // A trailing Z sets the kind to UTC without moving the time; text without it stays
    // unspecified.
    EXPECT_EQ(DateTime::Parse("2026-01-05T00:00:00Z")->Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::Parse("2026-01-05")->Kind(), DateTimeKind::Unspecified);
}

TEST(TimeSpan, StandardAndCustomText) {
    struct Case {
        TimeSpan span;
        const char* format;
        const char* expected;
    };
    const TimeSpan full(1, 2, 3, 4, 500);
    // The number of constructor arguments picks the meaning: one is ticks, three are hours,
    // minutes and seconds, four put days in front, and five add milliseconds. The empty format and
    // "c" write days and fraction when they are not zero, the fraction with seven digits. "g"
    // shortens it to what is needed, and "G" writes days and fraction in full.
    const std::vector<Case> cases = {
        {TimeSpan(), "", "00:00:00"},
        {TimeSpan(1, 2, 3), "", "01:02:03"},
        {full, "", "1.02:03:04.5000000"},
        {-TimeSpan(0, 1, 30), "", "-00:01:30"},
        {TimeSpan(1), "", "00:00:00.0000001"},
        {TimeSpan(40, 0, 0, 0), "c", "40.00:00:00"},
        {full, "g", "1:2:03:04.5"},
        {TimeSpan(0, 0, 5), "g", "0:00:05"},
        {full, "G", "1:02:03:04.5000000"},
        {-full, "g", "-1:2:03:04.5"},
        {full, "hh\\:mm\\:ss", "02:03:04"},
        {full, "mm':'ss'.'fff", "03:04.500"},
        {full, "d'd 'h'h'", "1d 2h"},
        {full, "%d", "1"},
        {full, "ss\\.FFF", "04.5"},
        {-full, "hh\\:mm", "02:03"},  // custom span patterns never show the sign
    };
    for (const Case& c : cases) {
        auto text = c.span.ToString(c.format);
        ASSERT_TRUE(text.has_value()) << c.format;
        EXPECT_EQ(*text, c.expected) << c.format;
    }
    EXPECT_EQ(full.ToString(), "1.02:03:04.5000000");
    // In a span pattern a separator has to be escaped or quoted, so "h:mm" fails here although a
    // DateTime accepts it. The others repeat a letter too often, are an unknown single letter or
    // leave a quote open.
    for (const char* bad : {"h:mm", "hhh", "x", "ddddddddd", "ffffffff", "'open"})
        EXPECT_FALSE(full.ToString(bad).has_value()) << bad;
}

TEST(TimeSpan, ComponentsAndTotals) {
    const TimeSpan span(0, 1, 30, 0);
    EXPECT_EQ(span.TotalMinutes(), 90.0);
    EXPECT_EQ(span.TotalSeconds(), 5400.0);
    EXPECT_EQ(span.TotalHours(), 1.5);
    EXPECT_EQ(span.TotalMilliseconds(), 5400000.0);
    EXPECT_EQ(TimeSpan(2, 12, 0, 0).TotalDays(), 2.5);
    EXPECT_EQ(TimeSpan::FromSeconds(1.5).Ticks(), 15000000);
    // Fractions of a millisecond are kept: half of 10000 ticks.
    EXPECT_EQ(TimeSpan::FromMilliseconds(0.5).Ticks(), 5000);
    EXPECT_EQ(TimeSpan::FromMinutes(-2).TotalSeconds(), -120.0);
    // A third of an hour is 1200 s, or 12000000000 ticks, and comes out exact although 1/3 has no
    // exact binary form.
    EXPECT_EQ(TimeSpan::FromHours(1.0 / 3.0).Ticks(), 12000000000);
    // Both are far outside 64 bits, where converting a double to an integer is undefined, so the
    // value has to be limited before the conversion.
    EXPECT_EQ(TimeSpan::FromDays(1e300).Ticks(), TimeSpan::FromDays(1e301).Ticks());  // saturates
    const TimeSpan negative = -TimeSpan(1, 2, 3, 4, 5);
    // Each part carries the sign of the whole, so the parts of a negative span still add up to it.
    EXPECT_EQ(negative.Days(), -1);
    EXPECT_EQ(negative.Hours(), -2);
    EXPECT_EQ(negative.Minutes(), -3);
    EXPECT_EQ(negative.Seconds(), -4);
    EXPECT_EQ(negative.Milliseconds(), -5);
    EXPECT_LT(negative, TimeSpan());
}

}  // namespace
