#pragma once
// UTF-8 text measured and cut in UTF-16 code units, the unit the client's scripts count
// characters in (lengths, caret positions, cut points).
//
// Invalid UTF-8 reads as one U+FFFD per bad byte (one unit); outputs are always valid UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::text {

inline constexpr size_t kUtf16End = static_cast<size_t>(-1);

// Number of UTF-16 code units the text takes (characters outside the BMP count 2).
size_t Utf16Length(std::string_view utf8);

// The characters from UTF-16 index `start`, `length` units long (clipped to the text).
// A cut inside a surrogate pair drops that half of the pair, never the neighbours.
std::string Utf16Substring(std::string_view utf8, size_t start, size_t length = kUtf16End);

// Byte offset of the character at a UTF-16 index. An index inside a pair maps to the start
// of that character; an index past the end maps to the text's size.
size_t Utf16IndexToByteOffset(std::string_view utf8, size_t index);

// UTF-16 index of the character at a byte offset. An offset inside a character maps to that
// character's index; an offset past the end maps to the text's length.
size_t ByteOffsetToUtf16Index(std::string_view utf8, size_t offset);

// Case mapping of A-Z / a-z only; every other byte passes unchanged.
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

// Conversions; unpaired surrogates and invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Appends a code point as UTF-8 (surrogates and values past U+10FFFF become U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);

// Decodes one character at `pos`: returns its code point (U+FFFD for a bad byte) and sets
// `size` to the bytes it takes (1 for a bad byte). `pos` must be below the text's size.
char32_t DecodeUtf8(std::string_view utf8, size_t pos, size_t& size);

}  // namespace engine::text
