#include "engine/text/bad_words.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::text::BadWordMatcher;

BadWordMatcher Matcher(const std::vector<std::string>& words) {
    BadWordMatcher m;
    for (const auto& w : words) m.AddWord(w);
    return m;
}

TEST(BadWordMatcher, FindsAndMasksEveryCoveredCharacter) {
    BadWordMatcher m = Matcher({"bad", "badword", "cheater", "坏蛋", "", "he"});
    EXPECT_EQ(m.wordCount(), 5u);  // the empty word is skipped
    struct Case {
        std::string text;
        bool found;
        std::string masked;
    };
    const std::vector<Case> cases = {
        {"", false, ""},
        {"good", false, "good"},
        {"so bad", true, "so ***"},
        {"BadWord!", true, "*******!"},             // upper case folds onto the words
        {"abadwordz", true, "a*******z"},           // the longer word around the shorter one
        {"cheaters", true, "*******s"},             // "he" inside "cheater" stays covered once
        {"ba d", false, "ba d"},
        {"你是坏蛋吗", true, "你是**吗"},            // one mask per character, not per byte
        {"坏", false, "坏"},
        {"xhex", true, "x**x"},
        {"bbad", true, "b***"},                     // a failed start resumes inside the word
        {"\xFF" "bad\xFF", true, "\xFF***\xFF"},    // bytes that are no UTF-8 pass through
        {"坏蛋坏蛋", true, "****"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.HasBadWord(c.text), c.found) << c.text;
        EXPECT_EQ(m.Replace(c.text, U'*'), c.masked) << c.text;
    }
}

TEST(BadWordMatcher, OverlappingOccurrencesAreAllMasked) {
    BadWordMatcher m = Matcher({"abc", "cde", "ll"});
    EXPECT_EQ(m.Replace("xabcdex", U'*'), "x*****x");
    EXPECT_EQ(m.Replace("hello", U'#'), "he##o");
    EXPECT_EQ(m.Replace("llll", U'-'), "----");
}

TEST(BadWordMatcher, MaskCharacters) {
    BadWordMatcher m = Matcher({"bad"});
    EXPECT_EQ(m.Replace("a bad", char32_t(35)), "a ###");
    EXPECT_EQ(m.Replace("a bad", U'\u2605'), "a \u2605\u2605\u2605");
    EXPECT_EQ(m.Replace("bad", char32_t(0xD800)), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // a lone surrogate
}

TEST(BadWordMatcher, NoWordsFindNothingAndWordsAddedLaterCount) {
    BadWordMatcher m;
    EXPECT_FALSE(m.HasBadWord("anything"));
    EXPECT_EQ(m.Replace("anything", U'*'), "anything");
    m.AddWord("thing");
    EXPECT_TRUE(m.HasBadWord("anything"));
    m.AddWord("any");
    EXPECT_EQ(m.Replace("anything", U'*'), "********");
}

TEST(BadWordMatcher, NonTextRule) {
    struct Case {
        std::string text;
        bool nonText;
    };
    const std::vector<Case> cases = {
        {"", false},
        {"Player01", false},
        {"ÀéÿŒſɏ", false},          // Latin U+00C0..U+024F
        {"a×b", true},              // U+00D7
        {"a÷b", true},              // U+00F7
        {"ひらがなカタカナー", false},
        {"ア・イ", true},            // the katakana middle dot is punctuation
        {"漢字", false},
        {"\xE3\x90\x80", false},    // U+3400, extension A
        {"\xEF\xA4\x80", false},    // U+F900, compatibility ideograph
        {"한국어", false},
        {"a b", true},
        {"name!", true},
        {"，", true},               // full-width comma
        {"\xF0\x9F\x98\x80", true},  // emoji
        {"a\tb", true},
        {"ok\xFF", true},           // invalid UTF-8
        {"\xE6\x97", true},         // a cut sequence
        {"\xC9\x90", true},         // U+0250, past the Latin range
    };
    for (const Case& c : cases) EXPECT_EQ(BadWordMatcher::HasNonText(c.text), c.nonText) << c.text;
}

TEST(BadWordMatcher, ManyWordsSharingPrefixes) {
    BadWordMatcher m;
    for (int i = 0; i < 2000; ++i) m.AddWord("w" + std::to_string(i) + "x");
    EXPECT_TRUE(m.HasBadWord("..w1999x.."));
    EXPECT_FALSE(m.HasBadWord("w2000x w19 x"));
    EXPECT_EQ(m.Replace("aw12xw7x", U'*'), "a*******");
}

// A list large enough that most of the automaton lies past its dense rows: nodes with no, one,
// a few and many children, long failure chains. Checked against covering every occurrence of
// every word by brute force.
TEST(BadWordMatcher, LargeListsMatchEveryOccurrence) {
    std::mt19937 rng(5);
    auto word = [&rng](int minLength, int maxLength, char top) {
        std::uniform_int_distribution<int> length(minLength, maxLength), letter(0, top - 'a');
        std::string w;
        for (int i = length(rng); i > 0; --i) w += char('a' + letter(rng));
        return w;
    };
    std::vector<std::string> words;
    for (int i = 0; i < 12000; ++i) words.push_back(word(3, 9, 'z'));
    for (char c = 'a'; c <= 'z'; ++c) words.push_back(std::string("qqqq") + c);  // a deep node with 26 children
    for (int i = 0; i < 300; ++i) words.push_back(word(2, 12, 'c'));  // long shared prefixes and suffixes
    BadWordMatcher m = Matcher(words);

    std::vector<std::string> texts = {"qqqqqqqqz", "QqQqM", "abcabcabcabc"};
    for (int i = 0; i < 40; ++i) {
        std::string t;
        for (int k = 0; k < 30; ++k) t += (k % 2 ? word(1, 10, 'z') : word(1, 10, 'c')) + (k % 3 ? "" : " ");
        if (i % 4 == 0)
            for (char& ch : t) ch = char(std::toupper(uint8_t(ch)));
        texts.push_back(t);
    }
    for (const std::string& text : texts) {
        std::string lower = text, expected = text;
        for (char& ch : lower) ch = char(std::tolower(uint8_t(ch)));
        for (const std::string& w : words)
            for (size_t at = lower.find(w); at != std::string::npos; at = lower.find(w, at + 1))
                expected.replace(at, w.size(), std::string(w.size(), '*'));
        EXPECT_EQ(m.Replace(text, U'*'), expected) << text;
        EXPECT_EQ(m.HasBadWord(text), expected != text) << text;
    }
}

}  // namespace
