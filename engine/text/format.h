#pragma once
// Composite formatting as the client's code was written for it: "{index[,alignment][:format]}"
// items, "{{" / "}}" escapes, standard numeric formats (D X F N P E G R), custom numeric
// patterns ("0.00", "#,0", "00;(00)"), date-time and time-span patterns. Numbers use the
// invariant culture ("." decimal point, "," groups of three).
//
// Default texts: doubles and floats in their shortest round-trip form ("0.1", "1E+20",
// "0.016666668"), bools "True" / "False". Fixed and custom numeric formats round half away
// from zero on the value's first 15 significant digits (7 for a float), so 2.675 with "0.00"
// reads "2.68".
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/datetime.h"

namespace engine::text {

// One argument of a composite format: a number, a flag, a text, a date-time or a time span.
// Texts are viewed, not copied: an argument lives only as long as the call it is passed to.
// A plain char is a one-character text; signed and unsigned char are small integers.
class FormatArg {
public:
    enum class Type : uint8_t { Int, UInt, Float, Double, Bool, Text, DateTime, TimeSpan };

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
                 !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
    FormatArg(T v) : m_bits(static_cast<uint8_t>(sizeof(T) * 8)) {
        if constexpr (std::is_signed_v<T>) {
            m_type = Type::Int;
            m_int = v;
        } else {
            m_type = Type::UInt;
            m_uint = v;
        }
    }
    FormatArg(bool v) : m_type(Type::Bool), m_bool(v) {}
    FormatArg(float v) : m_type(Type::Float), m_float(v) {}
    FormatArg(double v) : m_type(Type::Double), m_double(v) {}
    FormatArg(std::string_view v) : m_type(Type::Text), m_text(v) {}
    FormatArg(const std::string& v) : m_type(Type::Text), m_text(v) {}
    FormatArg(const char* v) : m_type(Type::Text), m_text(v ? std::string_view(v) : std::string_view()) {}
    FormatArg(const char& v) : m_type(Type::Text), m_text(&v, 1) {}
    FormatArg(const DateTime& v) : m_type(Type::DateTime), m_kind(v.Kind()), m_int(v.Ticks()) {}
    FormatArg(TimeSpan v) : m_type(Type::TimeSpan), m_int(v.Ticks()) {}

    Type type() const { return m_type; }
    int bits() const { return m_bits; }  // width of an integer argument's type
    int64_t AsInt() const { return m_int; }
    uint64_t AsUInt() const { return m_uint; }
    float AsFloat() const { return m_float; }
    double AsDouble() const { return m_double; }
    bool AsBool() const { return m_bool; }
    std::string_view AsText() const { return m_text; }
    DateTime AsDateTime() const { return *DateTime::FromTicks(m_int, m_kind); }
    TimeSpan AsTimeSpan() const { return TimeSpan(m_int); }

private:
    Type m_type;
    uint8_t m_bits = 0;
    DateTimeKind m_kind = DateTimeKind::Unspecified;
    union {
        int64_t m_int;
        uint64_t m_uint;
        float m_float;
        double m_double;
        bool m_bool;
    };
    std::string_view m_text;
};

// The formatted text, or nothing when the format is malformed (unbalanced braces, an index
// past the arguments, a format that does not suit its argument); `error` then says why.
std::optional<std::string> TryFormatArgs(std::string_view format, std::span<const FormatArg> args,
                                         std::string* error = nullptr);

// A composite format taken apart once (its literal runs and items) and applied to many argument
// lists: each TryApply gives what TryFormatArgs gives on the same format, error text included.
class PreparedFormat {
public:
    explicit PreparedFormat(std::string_view format);
    std::optional<std::string> TryApply(std::span<const FormatArg> args, std::string* error = nullptr) const;
    // The usual short text written into the buffer, when the format has only literal runs and
    // plain items, every item's argument is an integer or a text and the whole fits; nothing
    // otherwise (TryApply then gives the text or the error). Where given, it is TryApply's text.
    std::optional<std::string_view> TryApplyShort(std::span<const FormatArg> args, std::span<char> buffer) const;

private:
    struct Piece {
        enum class Kind : uint8_t { Literal, Item, Fault };
        Kind kind;
        bool left = false;
        bool indexed = false;  // a fault after an item's index was read: that index's range is checked first
        size_t at = 0, size = 0;  // in m_text: the literal run, the item's format or the fault's text
        size_t index = 0, itemStart = 0, width = 0;
    };
    std::string m_text;
    std::vector<Piece> m_pieces;
    size_t m_formatSize;
    bool m_plain = true;  // only literal runs and items without width or format
};

// As TryFormatArgs, but a malformed format logs an error and gives the format text unchanged.
std::string FormatArgs(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
std::optional<std::string> TryFormat(std::string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return TryFormatArgs(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    return FormatArgs(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

// One value with an item's format ("X2", "0.00", "yyyy-MM-dd"; empty for the default text).
// Nothing when the format does not suit the value.
std::optional<std::string> TryToString(const FormatArg& value, std::string_view format);
// The default text of a value; never fails.
std::string ToString(const FormatArg& value);

}  // namespace engine::text
