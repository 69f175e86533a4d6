/*
 * Measures, cuts and converts UTF-8 text by walking it one character at a time and counting the
 * UTF-16 units each would take. DecodeUtf8 drives the walks: it returns a code point and the bytes
 * to advance, at least one even for bad input, so the loops always move on. AppendUtf8 is the
 * matching encoder. Positions are found by scanning from the start, so their cost grows with the
 * distance walked, and no state is kept between calls.
 */
#include "engine/text/utf16.h"

namespace engine::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

inline size_t UnitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

}  // namespace

char32_t DecodeUtf8(std::string_view s, size_t pos, size_t& size) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
    const size_t left = s.size() - pos;
    const unsigned char c = p[0];
    // Set before any check, so each failing return consumes one byte. A three-byte character cut
    // after two bytes therefore reads as two U+FFFD.
    size = 1;
    if (c < 0x80) return c;
    size_t need;
    char32_t cp;
    char32_t min;
    // C0 and C1 could only begin overlong forms, and bytes above F4 only values past U+10FFFF, so
    // they fail here along with stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        need = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return kReplacement;
    }
    // Must come before the loop, which reads need - 1 bytes beyond the first.
    if (left < need) return kReplacement;
    for (size_t i = 1; i < need; ++i) {
        if (!IsContinuation(p[i])) return kReplacement;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past the Unicode range are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    size = need;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

size_t Utf16Length(std::string_view s) {
    size_t units = 0;
    size_t pos = 0;
    while (pos < s.size()) {
        // ASCII shortcut: one byte is one unit, with no decoding needed.
        if (static_cast<unsigned char>(s[pos]) < 0x80) {
            ++units;
            ++pos;
            continue;
        }
        size_t size;
        units += UnitsOf(DecodeUtf8(s, pos, size));
        pos += size;
    }
    return units;
}

std::string Utf16Substring(std::string_view s, size_t start, size_t length) {
    std::string out;
    // start + length could wrap around, above all with the default length, so the sum is capped at
    // kUtf16End.
    const size_t end = length > kUtf16End - start ? kUtf16End : start + length;
    size_t index = 0;
    size_t pos = 0;
    while (pos < s.size() && index < end) {
        size_t size;
        const char32_t cp = DecodeUtf8(s, pos, size);
        const size_t units = UnitsOf(cp);
        // Only characters lying wholly inside [start, end) are kept: half a pair is dropped.
        if (index >= start && index + units <= end) {
            // A genuine U+FFFD takes three bytes, so size 1 marks a bad byte. Copying that byte
            // would make the output invalid UTF-8.
            if (cp == kReplacement && size == 1)
                AppendUtf8(out, kReplacement);
            else
                out.append(s.substr(pos, size));
        }
        index += units;
        pos += size;
    }
    return out;
}

size_t Utf16IndexToByteOffset(std::string_view s, size_t index) {
    size_t at = 0;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t size;
        const size_t units = UnitsOf(DecodeUtf8(s, pos, size));
        // With an emoji after "a", index 2 falls inside its pair: 1 + 2 > 2, so the result is byte
        // 1, where the emoji starts.
        if (at + units > index) return pos;
        at += units;
        pos += size;
    }
    return s.size();
}

size_t ByteOffsetToUtf16Index(std::string_view s, size_t offset) {
    size_t index = 0;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t size;
        const size_t units = UnitsOf(DecodeUtf8(s, pos, size));
        // The same test in bytes: offset 3 lies inside an emoji that spans bytes 1 to 4, so the
        // index is 1.
        if (pos + size > offset) return index;
        index += units;
        pos += size;
    }
    return index;
}

std::string ToUpperAscii(std::string_view text) {
    std::string out(text);
    // Bytes of multi-byte characters lie outside the ASCII letters, so they stay intact and byte
    // offsets remain valid.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input, since a character never takes more units than bytes.
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        size_t size;
        const char32_t cp = DecodeUtf8(s, pos, size);
        if (cp >= 0x10000) {
            // The 20 bits left after the subtraction are split in half: U+1F600 gives 0xF600, then
            // D83D and DE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        pos += size;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char32_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            // The low half is already used; without this step it would be read again as a lone
            // surrogate.
            ++i;
        } else {
            AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
        }
    }
    return out;
}

}  // namespace engine::text
