#pragma once
// A small chainable text builder: converts from and to text, appends with +, replaces in place.
// Lengths and indices count UTF-16 units, as the client's texts do.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text/format.h"

class StringJoiner {
public:
    StringJoiner() = default;
    StringJoiner(std::string_view text) : Builder(text) {}
    StringJoiner(const std::string& text) : Builder(text) {}
    StringJoiner(const char* text) : Builder(text ? text : "") {}

    operator std::string() const { return Builder; }
    const std::string& ToString() const { return Builder; }
    int32_t Length() const;

    StringJoiner& Append(std::string_view text) {
        Builder += text;
        return *this;
    }

    StringJoiner& Replace(char32_t oldChar, char32_t newChar);
    StringJoiner& Replace(std::string_view oldText, std::string_view newText);
    // Only occurrences lying inside [start, start + count); a range outside the text raises
    // std::out_of_range.
    StringJoiner& Replace(std::string_view oldText, std::string_view newText, int32_t start, int32_t count);
    StringJoiner& Replace(char32_t oldChar, char32_t newChar, int32_t start, int32_t count);
    // A new joiner; the receiver stays as it is.
    StringJoiner ToLower() const;

    std::string Builder;
};

// Appends to the left operand and returns it.
inline StringJoiner& operator+(StringJoiner& joiner, std::string_view text) { return joiner.Append(text); }
inline StringJoiner& operator+(StringJoiner& joiner, const char* text) { return joiner.Append(text ? text : ""); }
inline StringJoiner& operator+(StringJoiner& joiner, const std::string& text) { return joiner.Append(text); }
template <class T>
    requires(!std::is_convertible_v<T, std::string_view>)
StringJoiner& operator+(StringJoiner& joiner, const T& value) {
    return joiner.Append(engine::text::ToString(engine::text::FormatArg(value)));
}
