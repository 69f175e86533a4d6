/*
 * Turns integers and floating-point values into text, following either a format letter with an
 * optional precision or a custom digit pattern. The four functions at the end feed one worker for
 * integers and one for floats, which parse the format first and then choose a path. Apart from
 * plain, padded and hex integers, NaN and infinity, a value becomes decimal digits plus a scale,
 * which are rounded and passed to a writer. Where RoundNumber is used, it must run before the
 * minus sign is written, since it can turn a negative number into plain zero.
 */
#include "engine/text/numeric.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace engine::text::detail {

namespace {

// Fifteen digits hide binary noise: 0.1 + 0.2, stored as 0.30000000000000004, shows as 0.3 even in
// a pattern with twenty # decimals.
constexpr int kDoubleDigits = 15;  // significant digits kept for fixed and custom formats
constexpr int kFloatDigits = 7;

// A number as significant decimal digits: value = 0.d1d2d3... x 10^scale.
struct Number {
    // Has no initialiser, so whoever fills a Number must terminate it, even for zero. The longest
    // fill is 99 digits, for G99.
    char digits[128];  // NUL-terminated, no trailing zeros; empty for zero
    // Place of the decimal point counted from the first digit: 1234.5 is "12345" with scale 4,
    // 0.00123 is "123" with scale -2.
    int scale = 0;
    bool negative = false;
};

// The scale counts from the front, so it survives the cut: 1200 becomes "12", still with scale 4.
void StripTrailingZeros(Number& n) {
    size_t len = std::char_traits<char>::length(n.digits);
    while (len > 0 && n.digits[len - 1] == '0') --len;
    n.digits[len] = 0;
    if (len == 0) n.scale = 0;
}

Number FromMagnitude(uint64_t magnitude, bool negative) {
    Number n;
    n.negative = negative;
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude);
    const int len = magnitude == 0 ? 0 : static_cast<int>(end - buf);
    std::copy(buf, buf + len, n.digits);
    n.digits[len] = 0;
    n.scale = len;
    StripTrailingZeros(n);
    return n;
}

// Reads the digits and exponent of a to_chars scientific text ("1.2345e+03", "5e-324").
void FromScientific(Number& n, const char* text, const char* end) {
    int len = 0;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') n.digits[len++] = *p;
    n.digits[len] = 0;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
    // Scientific text has one digit before its point and a Number has none, hence the extra one:
    // 1.2345e+03 becomes "12345" with scale 4.
    n.scale = exponent + 1;
    StripTrailingZeros(n);
}

// Correctly rounded to `precision` significant digits, or the shortest round-trip digits when
// precision is 0.
template <typename F>
Number FromFloating(F value, int precision) {
    Number n;
    // signbit also catches negative zero, so -0.0 prints as -0 under G and R, while the other
    // formats drop the sign later.
    n.negative = std::signbit(value);
    value = std::fabs(value);
    if (value == 0) {
        n.digits[0] = 0;
        return n;
    }
    char buf[160];
    // The shortest form needs the overload for F itself: a float 0.1 gives 0.1, but widened to
    // double it would give 0.10000000149011612.
    std::to_chars_result r = precision > 0
                                 ? std::to_chars(buf, buf + sizeof buf, double(value), std::chars_format::scientific,
                                                 precision - 1)
                                 : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    FromScientific(n, buf, r.ptr);
    return n;
}

// Keeps `pos` digits, rounding half away from zero; a number rounded to zero loses its sign.
void RoundNumber(Number& n, int pos) {
    char* dig = n.digits;
    // pos can be zero or negative for small values. At zero the first digit still decides, so 0.5
    // under F0 becomes 1; below zero the result is 0.
    int i = 0;
    while (i < pos && dig[i] != 0) ++i;
    // Nines are dropped as the carry passes them: "1996" kept to 3 digits becomes "2" with the
    // same scale, 2000.
    if (i == pos && dig[i] >= '5') {
        while (i > 0 && dig[i - 1] == '9') --i;
        if (i > 0) {
            dig[i - 1]++;
        } else {
            // The carry ran past the first digit: 9.96 kept to two digits goes from "996" with
            // scale 1 to "1" with scale 2, which is 10.
            n.scale++;
            dig[0] = '1';
            i = 1;
        }
    } else {
        while (i > 0 && dig[i - 1] == '0') --i;
    }
    if (i == 0) {
        n.scale = 0;
        n.negative = false;
    }
    dig[i] = 0;
}

// A zero or negative minDigits adds no padding, so an absent precision of -1 can be passed
// straight in.
void AppendPadded(std::string& out, uint64_t v, int minDigits) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    for (int k = static_cast<int>(end - buf); k < minDigits; ++k) out.push_back('0');
    out.append(buf, end);
}

void AppendExponent(std::string& out, int value, char expChar, int minDigits, bool positiveSign) {
    out.push_back(expChar);
    if (value < 0) {
        out.push_back('-');
        value = -value;
    } else if (positiveSign) {
        out.push_back('+');
    }
    AppendPadded(out, static_cast<uint64_t>(value), minDigits);
}

// Chooses plain or scientific notation by the scale. With maxDigits 15, 1E+14 (scale 15) is
// written out and 1E+15 (scale 16) is not; at the small end 0.0001 (scale -3) stays plain and
// 0.00001 becomes 1E-05. The caller writes the minus sign.
void AppendGeneral(std::string& out, const Number& n, int maxDigits, char expChar) {
    int digPos = n.scale;
    bool scientific = false;
    if (digPos > maxDigits || digPos < -3) {
        digPos = 1;
        scientific = true;
    }
    const char* dig = n.digits;
    if (digPos > 0) {
        do {
            out.push_back(*dig ? *dig++ : '0');
        } while (--digPos > 0);
    } else {
        out.push_back('0');
    }
    if (*dig || digPos < 0) {
        out.push_back('.');
        for (; digPos < 0; ++digPos) out.push_back('0');
        while (*dig) out.push_back(*dig++);
    }
    if (scientific) AppendExponent(out, n.scale - 1, expChar, 2, true);
}

// Expects digits already rounded to the wanted decimals, because surplus digits are cut off here.
void AppendFixed(std::string& out, const Number& n, int decimals, bool grouped) {
    int digPos = n.scale;
    const char* dig = n.digits;
    if (digPos > 0) {
        for (int k = digPos; k > 0; --k) {
            out.push_back(*dig ? *dig++ : '0');
            // k counts the integer digits left, this one included, so 1234567 gets commas at k = 7
            // and k = 4.
            if (grouped && k > 1 && (k - 1) % 3 == 0) out.push_back(',');
        }
    } else {
        out.push_back('0');
    }
    if (decimals > 0) {
        out.push_back('.');
        if (digPos < 0) {
            const int zeros = std::min(-digPos, decimals);
            out.append(static_cast<size_t>(zeros), '0');
            decimals -= zeros;
        }
        for (; decimals > 0; --decimals) out.push_back(*dig ? *dig++ : '0');
    }
}

void AppendScientific(std::string& out, const Number& n, int digits, char expChar) {
    const char* dig = n.digits;
    out.push_back(*dig ? *dig++ : '0');
    if (digits != 1) out.push_back('.');
    while (--digits > 0) out.push_back(*dig ? *dig++ : '0');
    // Zero has scale 0, for which the usual scale - 1 would show an exponent of -1.
    AppendExponent(out, n.digits[0] == 0 ? 0 : n.scale - 1, expChar, 3, true);
}

// The standard formats shared by every number type: F, N, P, E.
bool AppendStandard(std::string& out, Number& n, char letter, int precision) {
    switch (letter) {
        case 'F':
        case 'f':
        case 'N':
        case 'n': {
            if (precision < 0) precision = 2;
            // Keeps the integer digits plus the decimals: 1234.567 under F2 has scale 4 and keeps
            // 6. A double arrives already rounded to 15 digits, so 1.005, stored slightly lower,
            // still gives 1.01.
            RoundNumber(n, n.scale + precision);
            if (n.negative) out.push_back('-');
            AppendFixed(out, n, precision, letter == 'N' || letter == 'n');
            return true;
        }
        case 'P':
        case 'p': {
            if (precision < 0) precision = 2;
            // Multiplies by 100 without touching the digits, so 0.1234 becomes 12.34%. It must
            // precede the rounding, which would otherwise drop two digits too many.
            if (n.digits[0]) n.scale += 2;
            RoundNumber(n, n.scale + precision);
            if (n.negative) out.push_back('-');
            AppendFixed(out, n, precision, true);
            out.push_back('%');
            return true;
        }
        case 'E':
        case 'e': {
            if (precision < 0) precision = 6;
            // The precision of E leaves out the digit before the point: 1234.5 under E2 keeps
            // "123" and reads 1.23E+003.
            RoundNumber(n, precision + 1);
            if (n.negative) out.push_back('-');
            AppendScientific(out, n, precision + 1, letter);
            return true;
        }
        default:
            return false;
    }
}

bool IsPerMille(std::string_view f, size_t at) { return f.substr(at, 3) == "\xE2\x80\xB0"; }

// Start of the format's section (0 positive, 1 negative, 2 zero); 0 when it is absent or empty.
size_t FindSection(std::string_view f, int section) {
    if (section == 0) return 0;
    size_t src = 0;
    while (src < f.size()) {
        const char ch = f[src++];
        switch (ch) {
            case '\'':
            case '"':
                // A semicolon inside quotes or after a backslash does not split the pattern; an
                // unclosed quote swallows the rest.
                while (src < f.size() && f[src++] != ch) {
                }
                break;
            case '\\':
                if (src < f.size()) src++;
                break;
            case ';':
                if (--section != 0) break;
                // In "0;;zero" the negative section is empty, so negatives fall back to offset 0,
                // where AppendCustom adds the minus itself.
                if (src < f.size() && f[src] != ';') return src;
                return 0;
            default:
                break;
        }
    }
    return 0;
}

// Custom numeric patterns: 0 # . , % per-mille E0 E+0 'literal' "literal" \c and up to three
// ';'-separated sections (positive; negative; zero).
void AppendCustom(std::string& out, Number& number, std::string_view format) {
    // Reads the chosen section twice: first to count placeholders and scaling marks, then, once
    // the number is rounded to fit, to write the text. Both readings must skip the same quotes,
    // escapes and exponent zeros, or digits land in the wrong places.
    int digitCount, decimalPos, firstDigit, lastDigit, thousandPos, thousandCount = 0, scaleAdjust;
    bool scientific, thousandSeps;
    size_t section = FindSection(format, number.digits[0] == 0 ? 2 : number.negative ? 1 : 0);
    // Repeats only when rounding leaves zero and another section takes over. The digits are empty
    // by then, so the scaling is not applied twice.
    for (;;) {
        digitCount = 0;
        decimalPos = -1;
        firstDigit = 0x7FFFFFFF;
        lastDigit = 0;
        scientific = false;
        thousandPos = -1;
        thousandSeps = false;
        scaleAdjust = 0;
        size_t src = section;
        while (src < format.size()) {
            const char ch = format[src++];
            if (ch == ';') break;
            switch (ch) {
                case '#':
                    digitCount++;
                    break;
                case '0':
                    // firstDigit and lastDigit enclose the 0 placeholders: "#0.0#" gives
                    // firstDigit 1, lastDigit 3, decimalPos 2 and digitCount 4.
                    if (firstDigit == 0x7FFFFFFF) firstDigit = digitCount;
                    digitCount++;
                    lastDigit = digitCount;
                    break;
                case '.':
                    if (decimalPos < 0) decimalPos = digitCount;
                    break;
                case ',':
                    // Commas between digits group; commas right before the point divide by 1000.
                    if (digitCount > 0 && decimalPos < 0) {
                        // A comma after further placeholders shows that the earlier one was a
                        // group mark, and the count restarts. In "0,," the count reaches 2, so
                        // 1234567 is written as 1.
                        if (thousandPos >= 0) {
                            if (thousandPos == digitCount) {
                                thousandCount++;
                                break;
                            }
                            thousandSeps = true;
                        }
                        thousandPos = digitCount;
                        thousandCount = 1;
                    }
                    break;
                case '%':
                    scaleAdjust += 2;
                    break;
                case '\'':
                case '"':
                    while (src < format.size() && format[src++] != ch) {
                    }
                    break;
                case '\\':
                    if (src < format.size()) src++;
                    break;
                case 'E':
                case 'e':
                    // An E without a zero after it or its sign is ordinary text. The exponent's
                    // zeros are consumed here so that they do not count as digit placeholders.
                    if ((src < format.size() && format[src] == '0') ||
                        (src + 1 < format.size() && (format[src] == '+' || format[src] == '-') &&
                         format[src + 1] == '0')) {
                        while (++src < format.size() && format[src] == '0') {
                        }
                        scientific = true;
                    }
                    break;
                default:
                    if (IsPerMille(format, src - 1)) {
                        scaleAdjust += 3;
                        src += 2;
                    }
                    break;
            }
        }
        if (decimalPos < 0) decimalPos = digitCount;
        if (thousandPos >= 0) {
            if (thousandPos == decimalPos)
                scaleAdjust -= thousandCount * 3;
            else
                thousandSeps = true;
        }
        if (number.digits[0] != 0) {
            number.scale += scaleAdjust;
            // A scientific pattern keeps one digit per placeholder. Otherwise 2.345 under "0.00",
            // with scale 1, keeps 1 + 3 - 1 = 3 digits.
            RoundNumber(number, scientific ? digitCount : number.scale + digitCount - decimalPos);
            if (number.digits[0] == 0) {
                // Rounded to zero: the zero section (or the first) applies after all.
                const size_t zero = FindSection(format, 2);
                // -0.004 under "0.00;(0.00);nil" starts in the second section, rounds to zero and
                // ends up as nil.
                if (zero != section) {
                    section = zero;
                    continue;
                }
            }
        } else {
            number.negative = false;
            number.scale = 0;
        }
        break;
    }

    // Both become positions relative to the point, where 1 is the units place and 0 the first
    // decimal. For "#0.0#" they turn into 2 - 1 = 1 and 2 - 3 = -1.
    firstDigit = firstDigit < decimalPos ? decimalPos - firstDigit : 0;
    lastDigit = lastDigit > decimalPos ? decimalPos - lastDigit : 0;
    int digPos, adjust;
    if (scientific) {
        digPos = decimalPos;
        adjust = 0;
    } else {
        digPos = number.scale > decimalPos ? number.scale : decimalPos;
        // Positive when integer digits outnumber their placeholders, negative when leading places
        // stay unfilled: 12345 under "0" gives 4, 7 under "000" gives -2.
        adjust = number.scale - decimalPos;
    }
    // Digits written before the point; a group separator follows every third from the right.
    const int intDigits = thousandSeps ? std::max(firstDigit, digPos + (adjust < 0 ? adjust : 0)) : 0;
    auto separatorAfter = [&](int pos) { return thousandSeps && pos > 1 && (pos - 1) % 3 == 0 && pos - 1 < intDigits; };

    // A separate negative section brings its own sign or brackets, so the minus belongs to the
    // first section alone.
    if (number.negative && section == 0) out.push_back('-');
    bool decimalWritten = false;
    const char* cur = number.digits;
    size_t src = section;
    while (src < format.size()) {
        const char ch = format[src++];
        if (ch == ';') break;
        if (adjust > 0 && (ch == '#' || ch == '0' || ch == '.')) {
            // More integer digits than placeholders: they all go before the first one.
            while (adjust > 0) {
                // 12345 under "0" writes 1234 here and leaves the 5 for the placeholder itself.
                out.push_back(*cur ? *cur++ : '0');
                if (separatorAfter(digPos)) out.push_back(',');
                digPos--;
                adjust--;
            }
        }
        switch (ch) {
            case '#':
            case '0': {
                char c;
                // This place lies ahead of the number's first digit. It shows 0 from the first 0
                // placeholder on and nothing before it, so 7 under "#00" gives 07.
                if (adjust < 0) {
                    adjust++;
                    c = digPos <= firstDigit ? '0' : 0;
                } else {
                    c = *cur ? *cur++ : digPos > lastDigit ? '0' : 0;
                }
                if (c) {
                    out.push_back(c);
                    if (separatorAfter(digPos)) out.push_back(',');
                }
                digPos--;
                break;
            }
            case '.':
                if (digPos != 0 || decimalWritten) break;
                // The point is left out when no decimal would follow, so 5 under "0.##" stays 5.
                if (lastDigit < 0 || (decimalPos < digitCount && *cur)) {
                    out.push_back('.');
                    decimalWritten = true;
                }
                break;
            case ',':
                break;
            case '\'':
            case '"':
                while (src < format.size() && format[src] != ch) out.push_back(format[src++]);
                if (src < format.size()) src++;
                break;
            case '\\':
                if (src < format.size()) out.push_back(format[src++]);
                break;
            case 'E':
            case 'e': {
                bool positiveSign = false;
                int expDigits = 0;
                if (scientific) {
                    if (src < format.size() && format[src] == '0') {
                        expDigits++;
                    } else if (src + 1 < format.size() && format[src] == '+' && format[src + 1] == '0') {
                        positiveSign = true;
                    } else if (!(src + 1 < format.size() && format[src] == '-' && format[src + 1] == '0')) {
                        out.push_back(ch);
                        break;
                    }
                    while (++src < format.size() && format[src] == '0') expDigits++;
                    if (expDigits > 10) expDigits = 10;
                    // The exponent allows for the pattern's integer places: 1234.5 under
                    // "0.00E+00" has scale 4 and one such place, giving 1.23E+03.
                    AppendExponent(out, number.digits[0] == 0 ? 0 : number.scale - decimalPos, ch, expDigits,
                                   positiveSign);
                    // A later E is copied as text with its sign and zeros, which the first reading
                    // did not count either.
                    scientific = false;
                } else {
                    out.push_back(ch);
                    if (src < format.size()) {
                        if (format[src] == '+' || format[src] == '-') out.push_back(format[src++]);
                        while (src < format.size() && format[src] == '0') out.push_back(format[src++]);
                    }
                }
                break;
            }
            default:
                out.push_back(ch);  // '%', per-mille bytes and any other text
                break;
        }
    }
}

// "X2" -> ('X', 2); "" -> ('G', -1); false for a custom pattern.
bool ParseStandard(std::string_view f, char& letter, int& precision) {
    if (f.empty()) {
        letter = 'G';
        precision = -1;
        return true;
    }
    const char c = f[0];
    // The length limit keeps the precision within 0 to 99; longer text is a custom pattern. On a
    // false return precision may already have changed and must not be used.
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) || f.size() > 3) return false;
    precision = -1;
    if (f.size() > 1) {
        precision = 0;
        for (char d : f.substr(1)) {
            if (d < '0' || d > '9') return false;
            precision = precision * 10 + (d - '0');
        }
    }
    letter = c;
    return true;
}

bool FormatInteger(std::string& out, uint64_t magnitude, bool negative, uint64_t rawBits, int bits,
                   std::string_view format) {
    char letter;
    int precision;
    if (!ParseStandard(format, letter, precision)) {
        Number n = FromMagnitude(magnitude, negative);
        AppendCustom(out, n, format);
        return true;
    }
    switch (letter) {
        case 'G':
        case 'g': {
            // Only a precision below the digit count needs the digits taken apart ("{0}" never does).
            if (precision > 0)
                if (Number n = FromMagnitude(magnitude, negative); precision < n.scale) {
                    // 12345 under G2 becomes "12" with scale 5, above the limit of 2, and so reads
                    // 1.2E+04.
                    RoundNumber(n, precision);
                    if (n.negative) out.push_back('-');
                    AppendGeneral(out, n, precision, letter == 'G' ? 'E' : 'e');
                    return true;
                }
            if (negative) out.push_back('-');
            AppendPadded(out, magnitude, 1);
            return true;
        }
        case 'D':
        case 'd':
            if (negative) out.push_back('-');
            AppendPadded(out, magnitude, precision);
            return true;
        case 'X':
        case 'x': {
            // A negative value arrives sign-extended to 64 bits, so the mask cuts it to its own
            // width: -1 with 8 bits gives FF. Shifting by 64 would be undefined, hence the
            // separate case.
            const uint64_t v = bits >= 64 ? rawBits : rawBits & ((uint64_t(1) << bits) - 1);
            char buf[20];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
            if (letter == 'X')
                for (char* p = buf; p < end; ++p)
                    if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
            for (int k = static_cast<int>(end - buf); k < precision; ++k) out.push_back('0');
            out.append(buf, end);
            return true;
        }
        default: {
            Number n = FromMagnitude(magnitude, negative);
            return AppendStandard(out, n, letter, precision);
        }
    }
}

template <typename F>
bool FormatFloating(std::string& out, F value, std::string_view format) {
    constexpr bool isFloat = sizeof(F) == sizeof(float);
    constexpr int fixedDigits = isFloat ? kFloatDigits : kDoubleDigits;
    char letter;
    int precision;
    const bool standard = ParseStandard(format, letter, precision);
    if (standard) {
        switch (letter) {
            case 'G': case 'g': case 'R': case 'r': case 'F': case 'f':
            case 'N': case 'n': case 'P': case 'p': case 'E': case 'e':
                break;
            default:
                return false;  // D and X take integers only
        }
    }
    // Comes after the letter check, so NaN under X is still refused.
    if (std::isnan(value)) {
        out.append("NaN");
        return true;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-Infinity" : "Infinity");
        return true;
    }
    if (!standard) {
        Number n = FromFloating(value, fixedDigits);
        AppendCustom(out, n, format);
        return true;
    }
    if (letter == 'R' || letter == 'r' || ((letter == 'G' || letter == 'g') && precision <= 0)) {
        // Shortest text that reads back as the same value; plain notation up to 15 integer
        // digits (7 for a float) or as many as the digits themselves.
        const Number n = FromFloating(value, 0);
        if (n.negative) out.push_back('-');
        const int count = static_cast<int>(std::char_traits<char>::length(n.digits));
        // Shortest digits can number 17, and taking the larger count keeps 12345678901234568 in
        // plain notation.
        AppendGeneral(out, n, std::max(count, fixedDigits), letter == 'g' ? 'e' : 'E');
        return true;
    }
    if (letter == 'G' || letter == 'g') {
        Number n = FromFloating(value, precision);
        if (n.negative) out.push_back('-');
        AppendGeneral(out, n, precision, letter == 'G' ? 'E' : 'e');
        return true;
    }
    Number n = FromFloating(value, fixedDigits);
    return AppendStandard(out, n, letter, precision);
}

}  // namespace

bool FormatSigned(std::string& out, int64_t value, int bits, std::string_view format) {
    // Negating after the cast keeps the lowest int64_t well defined, as its magnitude does not fit
    // a signed value.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return FormatInteger(out, magnitude, value < 0, static_cast<uint64_t>(value), bits, format);
}

bool FormatUnsigned(std::string& out, uint64_t value, int bits, std::string_view format) {
    return FormatInteger(out, value, false, value, bits, format);
}

bool FormatDouble(std::string& out, double value, std::string_view format) {
    return FormatFloating(out, value, format);
}

// Passing the value on as a float selects the 7-digit limit and the shortest float digits.
bool FormatFloat(std::string& out, float value, std::string_view format) {
    return FormatFloating(out, value, format);
}

}  // namespace engine::text::detail
