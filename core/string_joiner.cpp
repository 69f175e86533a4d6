/*
 * Edits text held as UTF-8 while callers count in UTF-16 units. Character replacements are encoded
 * and handed to the text versions. Both text versions end in one scan over byte offsets, which the
 * ranged one first derives from its unit indices.
 */
#include "core/string_joiner.h"

#include <stdexcept>

#include "engine/text/utf16.h"

namespace {

std::string Utf8Of(char32_t c) {
    std::string s;
    engine::text::AppendUtf8(s, c);
    return s;
}

void ReplaceAll(std::string& text, size_t from, size_t to, std::string_view oldText, std::string_view newText) {
    if (oldText.empty()) throw std::invalid_argument("String cannot be of zero length.");
    std::string out = text.substr(0, from);
    size_t pos = from;
    while (pos < to) {
        size_t at = text.find(oldText, pos);
        // A match that would run past the end of the range stops the scan: with "abab" and a range
        // ending at byte 3, only the first "ab" is replaced.
        if (at == std::string::npos || at + oldText.size() > to) break;
        out.append(text, pos, at - pos);
        out += newText;
        // The search goes on behind the match in the source, so inserted text is not searched
        // again: "aa" to "a" turns "aaaa" into "aa".
        pos = at + oldText.size();
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

}  // namespace

int32_t StringJoiner::Length() const { return int32_t(engine::text::Utf16Length(Builder)); }

StringJoiner& StringJoiner::Replace(char32_t oldChar, char32_t newChar) {
    return Replace(Utf8Of(oldChar), Utf8Of(newChar));
}

StringJoiner& StringJoiner::Replace(std::string_view oldText, std::string_view newText) {
    ReplaceAll(Builder, 0, Builder.size(), oldText, newText);
    return *this;
}

StringJoiner& StringJoiner::Replace(std::string_view oldText, std::string_view newText, int32_t start, int32_t count) {
    // The sum is taken in 64 bits so that two large values cannot wrap round and pass.
    if (start < 0 || count < 0 || int64_t(start) + count > Length())
        throw std::out_of_range("Index was out of range. Must be non-negative and less than the size of the collection.");
    size_t from = engine::text::Utf16IndexToByteOffset(Builder, size_t(start));
    size_t to = engine::text::Utf16IndexToByteOffset(Builder, size_t(start) + size_t(count));
    ReplaceAll(Builder, from, to, oldText, newText);
    return *this;
}

StringJoiner& StringJoiner::Replace(char32_t oldChar, char32_t newChar, int32_t start, int32_t count) {
    return Replace(Utf8Of(oldChar), Utf8Of(newChar), start, count);
}

StringJoiner StringJoiner::ToLower() const { return StringJoiner(engine::text::ToLowerAscii(Builder)); }
