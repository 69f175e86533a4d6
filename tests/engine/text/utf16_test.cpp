#include "engine/text/utf16.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace engine::text;

// "a", a grinning face (outside the BMP: 4 bytes, 2 units), "日" (3 bytes, 1 unit), "b".
const std::string kMixed = "a\xF0\x9F\x98\x80\xE6\x97\xA5" "b";
const std::string kEmoji = "\xF0\x9F\x98\x80";
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(Utf16, Length) {
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"", 0},
        {"abc", 3},
        {"日本語", 3},
        {kEmoji, 2},
        {kMixed, 5},
        {"é", 1},
        {"\xFF", 1},           // a stray byte reads as one replacement character
        {"\xE6\x97", 2},       // so does each byte of a cut sequence
        {"\xC0\xAF", 2},       // overlong '/'
        {"\xED\xA0\x80", 3},   // an encoded surrogate is not a character
    };
    for (const auto& [text, units] : cases) EXPECT_EQ(Utf16Length(text), units) << text;
}

TEST(Utf16, SubstringNeverSplitsAPair) {
    struct Case {
        size_t start;
        size_t length;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0, 1, "a"},
        {1, 2, kEmoji},
        {1, 1, ""},                 // the first half of the pair alone is dropped
        {2, 2, "日"},               // starting on the second half drops it
        {0, 2, "a"},
        {0, 3, "a" + kEmoji},
        {3, kUtf16End, "日b"},
        {4, 1, "b"},
        {5, 3, ""},
        {99, 1, ""},
        {0, kUtf16End, kMixed},
        {0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16Substring(kMixed, c.start, c.length), c.expected) << c.start << "," << c.length;
    EXPECT_EQ(Utf16Substring("中文字符", 1, 2), "文字");
    EXPECT_EQ(Utf16Substring("x\xFFy", 1, 1), kReplacement);  // output stays valid UTF-8
}

TEST(Utf16, IndexAndByteOffset) {
    const std::vector<std::pair<size_t, size_t>> indexToOffset = {
        {0, 0}, {1, 1}, {2, 1}, {3, 5}, {4, 8}, {5, 9}, {99, 9}};
    for (const auto& [index, offset] : indexToOffset)
        EXPECT_EQ(Utf16IndexToByteOffset(kMixed, index), offset) << index;
    const std::vector<std::pair<size_t, size_t>> offsetToIndex = {
        {0, 0}, {1, 1}, {3, 1}, {5, 3}, {6, 3}, {8, 4}, {9, 5}, {100, 5}};
    for (const auto& [offset, index] : offsetToIndex)
        EXPECT_EQ(ByteOffsetToUtf16Index(kMixed, offset), index) << offset;
}

TEST(Utf16, AsciiCase) {
    EXPECT_EQ(ToUpperAscii("abc日z09"), "ABC日Z09");
    EXPECT_EQ(ToLowerAscii("ÀBC Déf"), "Àbc déf");
}

TEST(Utf16, Conversions) {
    const std::u16string wide = Utf8ToUtf16(kMixed);
    EXPECT_EQ(wide, (std::u16string{u'a', char16_t(0xD83D), char16_t(0xDE00), char16_t(0x65E5), u'b'}));
    EXPECT_EQ(Utf16ToUtf8(wide), kMixed);
    EXPECT_EQ(Utf16ToUtf8(u"한국어 中文"), "한국어 中文");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD800), u'x'}), kReplacement + "x");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', char16_t(0xDC00)}), "x" + kReplacement);
    EXPECT_EQ(Utf8ToUtf16("\xFF"), std::u16string(1, char16_t(0xFFFD)));
    EXPECT_EQ(Utf8ToUtf16("").size(), 0u);
}

}  // namespace
