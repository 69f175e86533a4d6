/*
 * Checks the text formatter with tables whose rows pair a format and its arguments with the exact
 * text wanted. One helper sends those rows through TryFormatArgs, another table lists formats that
 * must be refused with an error, and a cross of formats and argument lists holds PreparedFormat to
 * the one-shot results. The closing tests cover the convenience calls: Format logs and hands back
 * its format on failure, while the Try calls return an empty optional.
 */
#include "engine/text/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/log.h"

namespace {

using engine::text::DateTime;
using engine::text::FormatArg;
using engine::text::TimeSpan;
using engine::text::TryFormatArgs;

struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

// A refused format ends the table at that row, since ASSERT_TRUE returns from this function, and
// so keeps the dereference below off an empty optional. A wrong text is only recorded and later
// rows still run.
void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::string error;
        auto text = TryFormatArgs(c.format, c.args, &error);
        ASSERT_TRUE(text.has_value()) << "format \"" << c.format << "\": " << error;
        EXPECT_EQ(*text, c.expected) << "format \"" << c.format << "\"";
    }
}

// {{{0}}} is a literal brace, the item and a literal brace, hence {5}. In {{0}} }} no item is
// left, and the unused 5 is no error. A width is a minimum, so 12345 in two columns stays whole.
// The format applies before the padding: 7 with -4:00 becomes 07, then gains two spaces.
TEST(Format, ItemsEscapesAndAlignment) {
    Check({
        {"{0}", {42}, "42"},
        {"no items", {}, "no items"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{2}-{0}-{1}", {1, 2, 3}, "3-1-2"},
        {"{{{0}}}", {5}, "{5}"},
        {"{{0}} }}", {5}, "{0} }"},
        {"{0:0'}}'}", {5}, "5}"},  // doubled braces inside a format stand for one
        {"[{0,5}]", {42}, "[   42]"},
        {"[{0,-5}]", {42}, "[42   ]"},
        {"[{0,2}]", {12345}, "[12345]"},
        {"[{0 , -4:00}]", {7}, "[07  ]"},
        {"[{6,8}]", {0, 0, 0, 0, 0, 0, "x"}, "[       x]"},
        // Widths count UTF-16 units: CJK one each, an emoji two.
        {"[{0,4}]", {"日本"}, "[  日本]"},
        {"[{0,3}]", {"😀"}, "[ 😀]"},
        {"{0}|{1}|{2}", {std::string("s"), std::string_view("v"), 'c'}, "s|v|c"},
        {"{0}", {static_cast<const char*>(nullptr)}, ""},
        {"{0}/{1}", {true, false}, "True/False"},
        {"{0:X}", {true}, "True"},  // flags and texts ignore a format
    });
}

// Hexadecimal of a negative value depends on the argument's type: -1 gives eight F as int but four
// as int16_t, so that width must survive in FormatArg. A comma between digit places groups, while
// each one after the last place divides by 1000: 1234567890 with two is 1234.56789, shown as
// 1,235. The section for negative values prints no sign of its own, so -5 gives (05).
TEST(Format, Integers) {
    Check({
        {"{0}", {-17}, "-17"},
        {"{0}", {std::numeric_limits<int64_t>::max()}, "9223372036854775807"},
        {"{0}", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
        {"{0}", {std::numeric_limits<uint64_t>::max()}, "18446744073709551615"},
        {"{0}", {uint8_t(200)}, "200"},
        {"{0:00}", {5}, "05"},
        {"{0:00}", {123}, "123"},
        {"{0:00}", {-5}, "-05"},
        {"{0:000}", {7}, "007"},
        {"{0:0}", {0}, "0"},
        {"{0:#}", {0}, ""},
        {"{0:X}", {255}, "FF"},
        {"{0:x}", {255}, "ff"},
        {"{0:X2}", {10}, "0A"},
        {"{0:X4}", {0xABC}, "0ABC"},
        {"{0:X}{1:X}{2:X}", {255, 8, 16}, "FF810"},
        {"{0:X}", {-1}, "FFFFFFFF"},
        {"{0:X}", {int64_t(-1)}, "FFFFFFFFFFFFFFFF"},
        {"{0:X}", {int16_t(-1)}, "FFFF"},
        {"{0:x}", {uint8_t(200)}, "c8"},
        {"{0:D3}", {7}, "007"},
        {"{0:D3}", {-7}, "-007"},
        {"{0:D}", {1234}, "1234"},
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:N0}", {std::numeric_limits<uint64_t>::max()}, "18,446,744,073,709,551,615"},
        {"{0:N2}", {-1000}, "-1,000.00"},
        {"{0:F2}", {5}, "5.00"},
        {"{0:#,0}", {1234567}, "1,234,567"},
        {"{0:#,0}", {12}, "12"},
        {"{0:#,0}", {-1234}, "-1,234"},
        {"{0:0,}", {12345}, "12"},
        {"{0:0,,}", {123456789}, "123"},
        {"{0:#,##0,,}", {1234567890}, "1,235"},
        {"{0:00;(00);zero}", {5}, "05"},
        {"{0:00;(00);zero}", {-5}, "(05)"},
        {"{0:00;(00);zero}", {0}, "zero"},
        {"{0:'#'0}", {3}, "#3"},
        {"{0:\\#0}", {3}, "#3"},
        {"{0:G3}", {12345}, "1.23E+04"},
    });
}

// A float is shortened at its own precision: 0.1f prints 0.1, with no trace of its longer value as
// a double. Size alone does not call for an exponent, as 16777216 stays plain while the smaller
// 1e7f becomes 1E+07.
TEST(Format, DefaultTextOfRealsIsShortestRoundTrip) {
    Check({
        {"{0}", {0.1}, "0.1"},
        {"{0}", {1e20}, "1E+20"},
        {"{0}", {12.5}, "12.5"},
        {"{0}", {1234.5678}, "1234.5678"},
        {"{0}", {-2.5}, "-2.5"},
        {"{0}", {0.0}, "0"},
        {"{0}", {100.0}, "100"},
        {"{0}", {1e14}, "100000000000000"},
        {"{0}", {1e15}, "1E+15"},
        {"{0}", {0.0001}, "0.0001"},
        {"{0}", {0.00001}, "1E-05"},
        {"{0}", {1.0 / 3.0}, "0.3333333333333333"},
        {"{0}", {123456789012345678.0}, "1.2345678901234568E+17"},
        {"{0}", {5e-324}, "5E-324"},
        {"{0}", {std::nan("")}, "NaN"},
        {"{0}", {std::numeric_limits<double>::infinity()}, "Infinity"},
        {"{0}", {-std::numeric_limits<double>::infinity()}, "-Infinity"},
        {"{0:R}", {0.1}, "0.1"},
        {"{0}", {0.016666668f}, "0.016666668"},
        {"{0}", {0.1f}, "0.1"},
        {"{0}", {1234567.0f}, "1234567"},
        {"{0}", {16777216.0f}, "16777216"},
        {"{0}", {1e7f}, "1E+07"},
        {"{0}", {-0.5f}, "-0.5"},
    });
}

// The double nearest 2.675 lies slightly below it; at 15 digits it reads 2.67500000000000, and
// that half rounds up to 2.68. A negative value that rounds to zero loses its sign. A percent sign
// inside the format multiplies by 100, so 0.256 gives 26%, but after the closing brace it is plain
// text. Custom exponents take their width from the zeros written, E+00 giving E+04, while the
// standard E2 gives E+004.
TEST(Format, RealsWithFormats) {
    Check({
        {"{0:0.00}", {3.14159}, "3.14"},
        // Rounding is half away from zero on 15 significant digits, not on the binary value.
        {"{0:0.00}", {2.675}, "2.68"},
        {"{0:0.00}", {1.005}, "1.01"},
        {"{0:0.00}", {0.125}, "0.13"},
        {"{0:0.00}", {-0.125}, "-0.13"},
        {"{0:0.00}", {-0.001}, "0.00"},
        {"{0:0.00}", {1234567.891}, "1234567.89"},
        {"{0:0.00}MB", {12.0 / 1048576.0 * 1048576.0}, "12.00MB"},
        {"{0:0}", {0.5}, "1"},
        {"{0:0}", {2.5}, "3"},
        {"{0:0}", {-0.5}, "-1"},
        {"{0:00.00}", {5.5}, "05.50"},
        {"{0:#.##}", {1.0}, "1"},
        {"{0:#.##}", {0.5}, ".5"},
        {"{0:#.##}", {1.234}, "1.23"},
        {"{0:#.##}", {0.0}, ""},
        {"{0:0.##}", {2.1}, "2.1"},
        {"{0:#,##0.00}", {1234.5}, "1,234.50"},
        {"{0:#,0}", {1234567.6}, "1,234,568"},
        {"{0:0%}", {0.256}, "26%"},
        {"{0:0.0%}", {0.1234}, "12.3%"},
        {"{0:0.00E+00}", {12345.0}, "1.23E+04"},
        {"{0:0.0e0}", {0.00012}, "1.2e-4"},
        {"{0:0.00;minus 0.00}", {-1.5}, "minus 1.50"},
        {"{0:0.0000000}", {0.016666668f}, "0.0166667"},  // a float keeps 7 digits
        {"{0:F2}", {12.345}, "12.35"},
        {"{0:F2}%", {37.5}, "37.50%"},
        {"{0:F0}", {1.5}, "2"},
        {"{0:F0}", {2.5}, "3"},
        {"{0:F0}", {-2.5}, "-3"},
        {"{0:F}", {1.0}, "1.00"},
        {"{0:F3}", {-0.0}, "0.000"},
        {"{0:N0}", {1234567.891}, "1,234,568"},
        {"{0:N2}", {1234.5}, "1,234.50"},
        {"{0:N2}", {-0.001}, "0.00"},
        {"{0:N0}", {999.0}, "999"},
        {"{0:N1}", {0.05}, "0.1"},
        {"{0:P}", {0.1234}, "12.34%"},
        {"{0:P1}", {0.5}, "50.0%"},
        {"{0:E2}", {12345.0}, "1.23E+004"},
        {"{0:e}", {0.0}, "0.000000e+000"},
        {"{0:G3}", {1234.5678}, "1.23E+03"},
        {"{0:G3}", {12.345}, "12.3"},
        {"{0:0.00}", {std::nan("")}, "NaN"},
    });
}

TEST(Format, DatesAndSpans) {
    const DateTime dt = *DateTime::Make(2026, 1, 5, 14, 7, 9, 45);
    // Only the first colon of an item opens its format: {0,12:HH:mm} uses HH:mm, whose five
    // characters get seven spaces in front.
    Check({
        {"{0:yyyy-MM-dd}", {dt}, "2026-01-05"},
        {"{0:yyyy-MM-dd HH:mm:ss.ffff}", {dt}, "2026-01-05 14:07:09.0450"},
        {"[{0,12:HH:mm}]", {dt}, "[       14:07]"},
        {"{0}", {dt}, "01/05/2026 14:07:09"},
        {"{0}", {TimeSpan(1, 2, 3)}, "01:02:03"},
        {"{0:g}", {TimeSpan(0, 0, 5, 30, 250)}, "0:05:30.25"},
        {"{0:hh\\:mm}", {TimeSpan(1, 2, 3)}, "01:02"},
    });
}

TEST(Format, MalformedFormatsAreRefused) {
    // A refusal can hang on the argument: D takes the integer 1234 in an earlier table but not 1.5
    // here. Spaces may follow an index, as in {0 , -4:00}, but not precede it.
    const std::vector<std::pair<const char*, std::vector<FormatArg>>> bad = {
        {"{", {1}},
        {"}", {1}},
        {"a } b", {1}},
        {"{0", {1}},
        {"{0:00", {1}},
        {"{1}", {1}},
        {"{0}{1}", {}},
        {"{a}", {1}},
        {"{-1}", {1}},
        {"{ 0}", {1}},
        {"{0,}", {1}},
        {"{0,x}", {1}},
        {"{0:a{b}", {1}},
        {"{0:D}", {1.5}},  // decimal digits need an integer
        {"{0:X}", {1.5f}},
        {"{0:Q}", {1}},  // no such standard format
        {"{0:q}", {*DateTime::Make(2026, 1, 1)}},
        {"{0:ffffffff}", {*DateTime::Make(2026, 1, 1)}},
        {"{0:h:mm}", {TimeSpan(1, 2, 3)}},  // span literals must be quoted
    };
    for (const auto& [format, args] : bad) {
        std::string error;
        EXPECT_FALSE(TryFormatArgs(format, args, &error).has_value()) << "format \"" << format << "\"";
        EXPECT_FALSE(error.empty()) << "format \"" << format << "\"";
    }
}

// A format taken apart once gives, for every argument list, what the one-shot form gives:
// the same text, or the same refusal with the same error.
TEST(Format, APreparedFormatAppliesAsTheOneShotFormDoes) {
    const DateTime day = *DateTime::Make(2026, 1, 1);
    const std::string longText(100, 'w');  // longer than a short result's buffer
    const std::vector<std::vector<FormatArg>> argLists = {{},
                                                          {9},
                                                          {9, 16},
                                                          {-7, "Server 9"},
                                                          {INT64_MIN, UINT64_MAX},
                                                          {longText, longText},
                                                          {1.5, true, "x"},
                                                          {day},
                                                          {TimeSpan(1, 2, 3)}};
    // {5,x} has both an index beyond these lists and a broken width, so the two forms must also
    // agree on which fault they report. In the format beginning with ok the stray brace comes
    // after other text, none of which may be returned.
    const char* formats[] = {
        "{0}-{1}区", "{0}区 {1}", "排队中，前面还有 {0} 人", "no items", "", "{1}{0}{1}", "{{{0}}}", "{{0}} }}", "{0:0'}}'}",
        "[{0,5}]", "[{0,-5}]", "[{0 , -4:00}]", "{0:X4}", "{0:0.00}M/{1:0.00}M", "{0:D3}", "{0:yyyy-MM-dd}", "{0:hh\\:mm}",
        "{1}", "{2}-{0}", "{0}{1}{2}",                                      // missing arguments
        "{", "}", "a } b", "{0", "{0:00", "{a}", "{-1}", "{ 0}", "{0,}", "{0,x}", "{0:a{b}", "{0:Q}",  // bad formats
        "{5,x}", "{5", "{1:a{b}", "ok {0} then }", "{0:D}",
    };
    for (const char* format : formats) {
        // Made once for all nine lists, so a result that depended on an earlier application could
        // show. Malformed formats can be constructed too; the refusal comes from TryApply.
        const engine::text::PreparedFormat prepared(format);
        for (const auto& args : argLists) {
            std::string oneShotError, preparedError;
            const auto oneShot = TryFormatArgs(format, args, &oneShotError);
            EXPECT_EQ(prepared.TryApply(args, &preparedError), oneShot) << "format \"" << format << "\", " << args.size() << " arguments";
            EXPECT_EQ(preparedError, oneShotError) << "format \"" << format << "\", " << args.size() << " arguments";
            // The short path, where it gives a text, gives that one; a buffer too small gives none.
            char buffer[64];
            // Getting no text is accepted here. Where there is one, the comparison with the
            // optional also fails if the one-shot form refused.
            if (const auto shortText = prepared.TryApplyShort(args, buffer)) {
                EXPECT_EQ(std::optional<std::string>(*shortText), oneShot) << "format \"" << format << "\", " << args.size() << " arguments";
            }
            // An empty text is skipped because its size minus one would wrap round to a huge
            // length, and one over 64 bytes because the span could run past the buffer. For 9-16区,
            // seven bytes in UTF-8, the span offered is six.
            if (oneShot && !oneShot->empty() && oneShot->size() <= sizeof buffer) {
                EXPECT_FALSE(prepared.TryApplyShort(args, std::span<char>(buffer, oneShot->size() - 1))) << "format \"" << format << "\"";
            }
        }
    }
    // Literal results, because the comparisons above would also hold if both forms were wrong in
    // the same way.
    EXPECT_EQ(engine::text::PreparedFormat("{0}-{1}区").TryApply(std::vector<FormatArg>{9, 16}), "9-16区");
    char buffer[64];
    EXPECT_EQ(engine::text::PreparedFormat("{0}区 {1}").TryApplyShort(std::vector<FormatArg>{-7, "Server 9"}, buffer), "-7区 Server 9");
}

TEST(Format, FormatLogsAndReturnsTheFormatWhenMalformed) {
    engine::LogCapture log;
    // One argument leaves index 1 without a value. The whole format comes back, with {0} unfilled
    // too, not the part that could be built.
    EXPECT_EQ(engine::text::Format("{0} and {1}", 7), "{0} and {1}");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "{0} and {1}"));
    EXPECT_TRUE(log.Contains("out of range"));

    log.Clear();
    EXPECT_EQ(engine::text::Format("{0:0.00}M/{1:0.00}M", 1.5, 2.25), "1.50M/2.25M");
    EXPECT_EQ(*engine::text::TryFormat("{0}:{1}", "a", 2), "a:2");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(Format, SingleValues) {
    EXPECT_EQ(engine::text::ToString(0.016666668f), "0.016666668");
    EXPECT_EQ(engine::text::ToString(-3), "-3");
    EXPECT_EQ(engine::text::TryToString(255, "X4"), "00FF");
    EXPECT_EQ(engine::text::TryToString(2.5, "D"), std::nullopt);
}

}  // namespace
