/*
 * Converts dates and time spans between tick counts, calendar fields and text. A date is a count
 * of ticks from 0001-01-01, and two day-number routines turn it into year, month and day and back.
 * Formatting takes either a one-letter standard form or a custom pattern, which is walked letter
 * run by letter run; standard date forms are themselves expanded to custom patterns. Parsing reads
 * the fields, has Make check their ranges and then adds the fraction. Bad patterns, text or fields
 * give an empty optional, and the clock is read only for the current time and the local offset.
 */
#include "engine/text/datetime.h"

#include <cmath>
#include <limits>

#include "engine/clock.h"

namespace engine::text {

namespace {

constexpr int64_t kDaysTo1970 = 719'162;  // days from 0001-01-01 to 1970-01-01
// Indexed by a number of digits, up to the seven a second's ticks have: AppendFraction divides by
// the digits left out, Parse multiplies by the digits not given.
constexpr int64_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthAbbrev[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first because these tables are indexed by the number DateTime::DayOfWeek gives.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kDayAbbrev[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day is the last day of its year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The adjustment for negative years makes the division
    // round down, so `yoe` stays in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0; (153 * m + 2) / 5 gives the days before each month. For
    // 1970-01-01 the year is 1969, yoe 369 and doy 306, so doe is 135080 and 4 * 146097 + 135080 -
    // 719468 gives 0.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

// The inverse of DaysFromCivil. Day 0 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10,
// which is day 1 of month 1, and the last line moves the year from 1969 on to 1970.
Civil CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365; the last term keeps the final day of an era
    // in year 399 instead of starting year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// The division drops the time of day; the subtraction moves the day count from 0001-01-01 to the
// 1970 base the calendar routines use.
Civil CivilOf(int64_t ticks) { return CivilFromDays(ticks / kTicksPerDay - kDaysTo1970); }

// Pads with zeros but does not cut a longer value. The sign is not counted in `minDigits`: -5 with
// 2 gives "-05". Digits come out lowest first, so they are buffered and written in reverse; the do
// loop makes zero print as "0".
void AppendDigits(std::string& out, int64_t value, int minDigits) {
    char buf[24];
    int n = 0;
    uint64_t v = static_cast<uint64_t>(value < 0 ? -value : value);
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0) out.push_back('-');
    for (int i = n; i < minDigits; ++i) out.push_back('0');
    while (n) out.push_back(buf[--n]);
}

// Length of the run of `c` starting at `i`.
size_t RunLength(std::string_view f, size_t i) {
    size_t n = 1;
    while (i + n < f.size() && f[i + n] == f[i]) ++n;
    return n;
}

// Copies a quoted literal starting at the quote at `i`; false when it never closes.
bool AppendQuoted(std::string& out, std::string_view f, size_t& i) {
    // `i` is moved past the closing quote, so callers must not advance it again. A backslash
    // inside takes the next character as it is, even a quote. Text copied before a failure stays
    // in `out`, and the callers then give up the whole result.
    const char quote = f[i++];
    while (i < f.size()) {
        const char c = f[i++];
        if (c == quote) return true;
        if (c == '\\') {
            if (i >= f.size()) return false;
            out.push_back(f[i++]);
        } else {
            out.push_back(c);
        }
    }
    return false;
}

// The first `digits` (1..7) digits of a second's fraction: 'f' writes them all, 'F' drops
// trailing zeros and writes nothing for zero. False when nothing was written.
bool AppendFraction(std::string& out, int64_t subSecondTicks, char c, size_t digits) {
    // Digits beyond the requested ones are cut, not rounded. For 1,200,000 ticks (0.12 s) and
    // three digits this is 120: 'f' writes "120", while 'F' strips one zero and writes "12".
    int64_t fraction = subSecondTicks / kPow10[7 - digits];
    int n = static_cast<int>(digits);
    if (c == 'F') {
        if (fraction == 0) return false;
        while (fraction % 10 == 0) fraction /= 10, --n;
    }
    // Padding to `n` keeps the leading zeros: 50,000 ticks (5 ms) with "fff" is 5 and prints
    // "005".
    AppendDigits(out, fraction, n);
    return true;
}

void AppendOffset(std::string& out, int64_t offsetTicks, size_t tokenLen) {
    // The sign is written on its own because the hours alone would lose it for an offset such as
    // minus thirty minutes. An offset of five and a half hours gives "+5", "+05" or "+05:30" for
    // token lengths 1, 2 and 3 or more.
    out.push_back(offsetTicks < 0 ? '-' : '+');
    const int64_t a = offsetTicks < 0 ? -offsetTicks : offsetTicks;
    const int64_t hours = a / kTicksPerHour;
    const int64_t minutes = a / kTicksPerMinute % 60;
    if (tokenLen <= 1) {
        AppendDigits(out, hours, 1);
    } else {
        AppendDigits(out, hours, 2);
        if (tokenLen >= 3) {
            out.push_back(':');
            AppendDigits(out, minutes, 2);
        }
    }
}

int64_t LocalOffsetTicks() { return engine::Clock::Source().LocalOffsetMillis() * kTicksPerMillisecond; }

// Standard one-letter forms of the invariant culture.
std::string_view StandardDatePattern(char c) {
    // The results are literals, so the returned view stays valid. Quoted parts are copied as they
    // stand; without its quotes the M of "GMT" would be read as a month. An unknown letter gives
    // an empty view, which ToString turns into no result.
    switch (c) {
        case 'd': return "MM/dd/yyyy";
        case 'D': return "dddd, dd MMMM yyyy";
        case 'f': return "dddd, dd MMMM yyyy HH:mm";
        case 'F': return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'g': return "MM/dd/yyyy HH:mm";
        case 'G': return "MM/dd/yyyy HH:mm:ss";
        case 'm':
        case 'M': return "MMMM dd";
        case 'o':
        case 'O': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        case 'r':
        case 'R': return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 't': return "HH:mm";
        case 'T': return "HH:mm:ss";
        case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'U': return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'y':
        case 'Y': return "yyyy MMMM";
        default: return {};
    }
}

// Appends to `out` and returns false for a malformed pattern, when part of the text may already be
// written. The length of a letter's run chooses its form, and unknown characters are copied
// unchanged.
bool FormatDateCustom(std::string& out, const DateTime& dt, std::string_view f) {
    const int64_t ticks = dt.Ticks();
    Civil civil{0, 0, 0};
    bool haveCivil = false;
    // The calendar date is worked out at its first use and kept, so "HH:mm" does no date
    // arithmetic and a pattern with day, month and year does it once.
    auto date = [&]() -> const Civil& {
        if (!haveCivil) civil = CivilOf(ticks), haveCivil = true;
        return civil;
    };
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        size_t n = 1;
        switch (c) {
            case 'h': {
                n = RunLength(f, i);
                // Midnight and noon both give 0 here and are shown as 12; hour 13 is shown as 1.
                int h = dt.Hour() % 12;
                AppendDigits(out, h == 0 ? 12 : h, n >= 2 ? 2 : 1);
                break;
            }
            case 'H':
                n = RunLength(f, i);
                AppendDigits(out, dt.Hour(), n >= 2 ? 2 : 1);
                break;
            case 'm':
                n = RunLength(f, i);
                AppendDigits(out, dt.Minute(), n >= 2 ? 2 : 1);
                break;
            case 's':
                n = RunLength(f, i);
                AppendDigits(out, dt.Second(), n >= 2 ? 2 : 1);
                break;
            case 'f':
            case 'F': {
                n = RunLength(f, i);
                // A tick is the seventh decimal place of a second, so a longer run has no digits
                // to show; it would also index kPow10 below 0.
                if (n > 7) return false;
                if (!AppendFraction(out, ticks % kTicksPerSecond, c, n) && !out.empty() && out.back() == '.')
                    out.pop_back();  // "ss.FFF" of a whole second drops the point too
                break;
            }
            case 't': {
                n = RunLength(f, i);
                const char* designator = dt.Hour() < 12 ? "AM" : "PM";
                if (n == 1)
                    out.push_back(designator[0]);
                else
                    out.append(designator);
                break;
            }
            // One or two letters give the day of the month, three the short weekday name, four or
            // more the full one.
            case 'd':
                n = RunLength(f, i);
                if (n <= 2)
                    AppendDigits(out, date().day, static_cast<int>(n));
                else
                    out.append((n == 3 ? kDayAbbrev : kDayNames)[static_cast<int>(dt.DayOfWeek())]);
                break;
            case 'M':
                n = RunLength(f, i);
                if (n <= 2)
                    AppendDigits(out, date().month, static_cast<int>(n));
                else
                    out.append((n == 3 ? kMonthAbbrev : kMonthNames)[date().month - 1]);
                break;
            // Up to two letters keep the last two digits of the year: 2005 is "5" or "05". Longer
            // runs pad the whole year, so year 33 with "yyyy" is "0033".
            case 'y':
                n = RunLength(f, i);
                if (n <= 2)
                    AppendDigits(out, date().year % 100, static_cast<int>(n));
                else
                    AppendDigits(out, date().year, static_cast<int>(n));
                break;
            case 'g':
                n = RunLength(f, i);
                out.append("A.D.");
                break;
            // An Unspecified time is given the local offset here, whereas 'K' below writes nothing
            // for it.
            case 'z':
                n = RunLength(f, i);
                AppendOffset(out, dt.Kind() == DateTimeKind::Utc ? 0 : LocalOffsetTicks(), n);
                break;
            case 'K':
                if (dt.Kind() == DateTimeKind::Utc)
                    out.push_back('Z');
                else if (dt.Kind() == DateTimeKind::Local)
                    AppendOffset(out, LocalOffsetTicks(), 3);
                break;
            case '\'':
            case '"':
                if (!AppendQuoted(out, f, i)) return false;
                // AppendQuoted has already moved `i`, so the step at the foot of the loop must be
                // skipped.
                continue;
            case '%':
                // "%d" is the one-letter custom pattern "d".
                if (i + 1 >= f.size() || f[i + 1] == '%') return false;
                // Only the one character after '%' is passed on, and a second '%' was refused
                // above, so this goes no deeper than one level.
                if (!FormatDateCustom(out, dt, f.substr(i + 1, 1))) return false;
                n = 2;
                break;
            case '\\':
                if (i + 1 >= f.size()) return false;
                out.push_back(f[i + 1]);
                n = 2;
                break;
            default:
                out.push_back(c);  // ':' and '/' are the invariant separators themselves
                break;
        }
        i += n;
    }
    return true;
}

// Limits a tick count to just inside the int64_t range (about 9.22e18), since llround has no
// defined result outside it. Infinities are limited too, but NaN fails both comparisons and passes
// through, so SpanOf must deal with it first.
double Clamp(double v) {
    constexpr double lim = 9.2e18;
    return v > lim ? lim : v < -lim ? -lim : v;
}

TimeSpan SpanOf(double value, double ticksPerUnit) {
    if (std::isnan(value)) return TimeSpan();
    return TimeSpan(static_cast<int64_t>(std::llround(Clamp(value * ticksPerUnit))));
}

bool FormatSpanCustom(std::string& out, TimeSpan span, std::string_view f) {
    const int64_t t = span.Ticks();
    // The magnitude is taken in unsigned arithmetic because the lowest int64_t has no positive
    // counterpart. Custom patterns write no sign, so a span and its negative print alike.
    const uint64_t a = t < 0 ? 0 - static_cast<uint64_t>(t) : static_cast<uint64_t>(t);
    const int64_t days = static_cast<int64_t>(a / kTicksPerDay);
    const int64_t rest = static_cast<int64_t>(a % kTicksPerDay);
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        size_t n = 1;
        switch (c) {
            case 'd':
                n = RunLength(f, i);
                if (n > 8) return false;
                AppendDigits(out, days, static_cast<int>(n));
                break;
            case 'h':
            case 'm':
            case 's': {
                n = RunLength(f, i);
                if (n > 2) return false;
                // Whole days were removed above, so hours stay in 0..23: a span of 26 hours prints
                // "1" for 'd' and "02" for "hh".
                const int64_t v = c == 'h' ? rest / kTicksPerHour : c == 'm' ? rest / kTicksPerMinute % 60
                                                                             : rest / kTicksPerSecond % 60;
                AppendDigits(out, v, static_cast<int>(n));
                break;
            }
            case 'f':
            case 'F': {
                n = RunLength(f, i);
                if (n > 7) return false;
                // Unlike in date patterns, an 'F' that writes nothing leaves a point before it in
                // place.
                AppendFraction(out, rest % kTicksPerSecond, c, n);
                break;
            }
            case '\'':
            case '"':
                if (!AppendQuoted(out, f, i)) return false;
                continue;
            case '%':
                if (i + 1 >= f.size() || f[i + 1] == '%') return false;
                if (!FormatSpanCustom(out, span, f.substr(i + 1, 1))) return false;
                n = 2;
                break;
            case '\\':
                if (i + 1 >= f.size()) return false;
                out.push_back(f[i + 1]);
                n = 2;
                break;
            default:
                // Span patterns take no bare literals: ':' must be quoted or escaped.
                return false;
        }
        i += n;
    }
    return true;
}

}  // namespace

// ---- TimeSpan ----

TimeSpan TimeSpan::FromDays(double v) { return SpanOf(v, double(kTicksPerDay)); }
TimeSpan TimeSpan::FromHours(double v) { return SpanOf(v, double(kTicksPerHour)); }
TimeSpan TimeSpan::FromMinutes(double v) { return SpanOf(v, double(kTicksPerMinute)); }
TimeSpan TimeSpan::FromSeconds(double v) { return SpanOf(v, double(kTicksPerSecond)); }
TimeSpan TimeSpan::FromMilliseconds(double v) { return SpanOf(v, double(kTicksPerMillisecond)); }

std::string TimeSpan::ToString() const { return *ToString("c"); }

// A single character is a standard form and anything longer a custom pattern, so a lone "h" gives
// nothing and hours alone are asked for with "%h". An empty format means "c", which has a result
// for every span; the parameterless ToString relies on that.
std::optional<std::string> TimeSpan::ToString(std::string_view format) const {
    std::string out;
    if (format.size() > 1 || format.empty()) {
        if (format.empty()) return ToString("c");
        if (!FormatSpanCustom(out, *this, format)) return std::nullopt;
        return out;
    }
    const uint64_t a = m_ticks < 0 ? 0 - static_cast<uint64_t>(m_ticks) : static_cast<uint64_t>(m_ticks);
    const int64_t days = static_cast<int64_t>(a / kTicksPerDay);
    const int64_t rest = static_cast<int64_t>(a % kTicksPerDay);
    const int64_t hours = rest / kTicksPerHour, minutes = rest / kTicksPerMinute % 60,
                  seconds = rest / kTicksPerSecond % 60, fraction = rest % kTicksPerSecond;
    // The parts below come from the magnitude, so the sign is written once, in front of them all.
    if (m_ticks < 0) out.push_back('-');
    switch (format[0]) {
        case 'c':
        case 't':
        case 'T':
            // Days appear only when there are some, and the fraction is then all seven digits or
            // absent: 26 hours is "1.02:00:00", and half a second is "00:00:00.5000000".
            if (days) AppendDigits(out, days, 1), out.push_back('.');
            AppendDigits(out, hours, 2);
            out.push_back(':');
            AppendDigits(out, minutes, 2);
            out.push_back(':');
            AppendDigits(out, seconds, 2);
            if (fraction) out.push_back('.'), AppendDigits(out, fraction, 7);
            return out;
        case 'g':
        case 'G':
            // For one day, two hours and three minutes 'g' gives "1:2:03:00" and 'G' gives
            // "1:02:03:00.0000000"; 'G' writes the days even when they are 0.
            if (days || format[0] == 'G') AppendDigits(out, days, 1), out.push_back(':');
            AppendDigits(out, hours, format[0] == 'G' ? 2 : 1);
            out.push_back(':');
            AppendDigits(out, minutes, 2);
            out.push_back(':');
            AppendDigits(out, seconds, 2);
            if (format[0] == 'G') {
                out.push_back('.'), AppendDigits(out, fraction, 7);
            } else if (fraction) {
                int64_t f = fraction;
                // Each zero dropped also lowers the width, which keeps the leading ones: 500,000
                // ticks become 5 with two digits, printed ".05". The loop ends because the
                // fraction is not 0.
                int digits = 7;
                while (f % 10 == 0) f /= 10, --digits;
                out.push_back('.'), AppendDigits(out, f, digits);
            }
            return out;
        default:
            return std::nullopt;
    }
}

// ---- DateTime ----

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returns 0 for a month outside 1..12, before the table is indexed.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

std::optional<DateTime> DateTime::Make(int year, int month, int day, int hour, int minute, int second,
                                       int millisecond, DateTimeKind kind) {
    // The month is tested before DaysInMonth is asked about the day. Second 60 is refused, so leap
    // seconds cannot be represented.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return std::nullopt;
    // The base moves from 1970 back to 0001-01-01: 1970-01-01 is 0 + 719162 days.
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDaysTo1970;
    return DateTime(days * kTicksPerDay + hour * kTicksPerHour + minute * kTicksPerMinute +
                        second * kTicksPerSecond + millisecond * kTicksPerMillisecond,
                    kind);
}

std::optional<DateTime> DateTime::FromTicks(int64_t ticks, DateTimeKind kind) {
    if (!IsValidTicks(ticks)) return std::nullopt;
    return DateTime(ticks, kind);
}

DateTime DateTime::FromUnixMillis(int64_t millis, DateTimeKind kind) {
    constexpr int64_t minMillis = -kUnixEpochTicks / kTicksPerMillisecond;
    constexpr int64_t maxMillis = (kMaxDateTimeTicks - kUnixEpochTicks) / kTicksPerMillisecond;
    // Limiting the milliseconds before they are multiplied avoids overflow and pins out-of-range
    // moments to the first or last representable millisecond.
    if (millis < minMillis) millis = minMillis;
    if (millis > maxMillis) millis = maxMillis;
    return DateTime(kUnixEpochTicks + millis * kTicksPerMillisecond, kind);
}

DateTime DateTime::UtcNow() { return FromUnixMillis(engine::Clock::UtcNowMillis(), DateTimeKind::Utc); }
DateTime DateTime::Now() { return FromUnixMillis(engine::Clock::LocalNowMillis(), DateTimeKind::Local); }

// The kind is not consulted: a Local value gives the milliseconds of its wall-clock reading, with
// no offset removed.
int64_t DateTime::ToUnixMillis() const {
    // A single tick before 1970 makes this -1, and the result is then -1 millisecond, not 0.
    const int64_t d = m_ticks - kUnixEpochTicks;
    // Floor division so moments before 1970 round down too.
    return d >= 0 ? d / kTicksPerMillisecond : -((-d + kTicksPerMillisecond - 1) / kTicksPerMillisecond);
}

int DateTime::Year() const { return CivilOf(m_ticks).year; }
int DateTime::Month() const { return CivilOf(m_ticks).month; }
int DateTime::Day() const { return CivilOf(m_ticks).day; }

int DateTime::DayOfYear() const {
    const int64_t days = m_ticks / kTicksPerDay;
    const int year = Year();
    // Both terms count days from 0001-01-01, and the 1 makes January 1 day 1: February 1 is 31 + 1
    // = 32.
    return static_cast<int>(days - (DaysFromCivil(year, 1, 1) + kDaysTo1970)) + 1;
}

// Sunday is 0. For 1970-01-01, (719162 + 1) % 7 is 4, a Thursday. The enum needs its full name
// because this method hides it inside the class.
DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<engine::text::DayOfWeek>((m_ticks / kTicksPerDay + 1) % 7);
}

std::string DateTime::ToString() const { return *ToString("G"); }

// Accepts a year-first date, then optionally a time after a space or 'T', seconds, a fraction and
// a final 'Z'. Only 'Z' sets a kind; numeric offsets are refused because the whole text must be
// used up.
std::optional<DateTime> DateTime::Parse(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    size_t i = 0;
    // Fails when another digit follows the longest allowed run, so a month of "123" is refused
    // rather than read as 12. `i` has moved even on failure, which is harmless because each caller
    // then returns.
    auto number = [&](size_t minDigits, size_t maxDigits, int& value) {
        size_t n = 0;
        value = 0;
        while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0'), ++n;
        return n >= minDigits && !(i < s.size() && s[i] >= '0' && s[i] <= '9');
    };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    int64_t fractionTicks = 0;
    if (!number(1, 4, y) || i >= s.size() || (s[i] != '-' && s[i] != '/')) return std::nullopt;
    // The same separator must follow the month: "2024-01/05" is refused.
    const char sep = s[i++];
    if (!number(1, 2, mo) || i >= s.size() || s[i++] != sep || !number(1, 2, d)) return std::nullopt;
    DateTimeKind kind = DateTimeKind::Unspecified;
    if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
        ++i;
        while (i < s.size() && s[i] == ' ') ++i;
        if (!number(1, 2, h) || i >= s.size() || s[i++] != ':' || !number(1, 2, mi)) return std::nullopt;
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!number(1, 2, sec)) return std::nullopt;
            if (i < s.size() && s[i] == '.') {
                ++i;
                size_t n = 0;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    // Digits after the seventh are read over and ignored, so the fraction is cut
                    // rather than rounded.
                    if (n < 7) fractionTicks = fractionTicks * 10 + (s[i] - '0'), ++n;
                    ++i;
                }
                if (n == 0) return std::nullopt;
                // Scales a short fraction up to ticks: ".5" has n = 1, and 5 * 1,000,000 is half a
                // second.
                fractionTicks *= kPow10[7 - n];
            }
        }
    }
    if (i < s.size() && s[i] == 'Z') ++i, kind = DateTimeKind::Utc;
    if (i != s.size()) return std::nullopt;
    auto dt = Make(y, mo, d, h, mi, sec, 0, kind);
    if (!dt) return std::nullopt;
    // The fraction is finer than Make's milliseconds, so it is added here. It stays below one
    // second and cannot carry into the next.
    return DateTime(dt->m_ticks + fractionTicks, kind);
}

std::optional<std::string> DateTime::ToString(std::string_view format) const {
    std::string out;
    if (format.empty()) format = "G";
    // One character is looked up as a standard form, so "d" is the whole short date while "%d",
    // being two characters, reaches the custom path and gives only the day.
    if (format.size() == 1) {
        const std::string_view pattern = StandardDatePattern(format[0]);
        if (pattern.empty()) return std::nullopt;
        // "r" and "u" label the moment as universal time; like the original, they do not convert it.
        if (!FormatDateCustom(out, *this, pattern)) return std::nullopt;
        return out;
    }
    if (!FormatDateCustom(out, *this, format)) return std::nullopt;
    return out;
}

}  // namespace engine::text
