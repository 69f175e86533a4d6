#include "engine/text/format.h"

#include "engine/log.h"
#include "engine/text/numeric.h"
#include "engine/text/utf16.h"

namespace engine::text {

namespace {

constexpr size_t kMaxIndex = 1'000'000;
constexpr size_t kMaxWidth = 1'000'000;

bool AppendValue(std::string& out, const FormatArg& arg, std::string_view format) {
    switch (arg.type()) {
        case FormatArg::Type::Int:
            return detail::FormatSigned(out, arg.AsInt(), arg.bits(), format);
        case FormatArg::Type::UInt:
            return detail::FormatUnsigned(out, arg.AsUInt(), arg.bits(), format);
        case FormatArg::Type::Double:
            return detail::FormatDouble(out, arg.AsDouble(), format);
        case FormatArg::Type::Float:
            return detail::FormatFloat(out, arg.AsFloat(), format);
        case FormatArg::Type::Bool:
            // Flags and texts take no format: whatever follows ':' is ignored.
            out.append(arg.AsBool() ? "True" : "False");
            return true;
        case FormatArg::Type::Text:
            out.append(arg.AsText());
            return true;
        case FormatArg::Type::DateTime: {
            auto text = arg.AsDateTime().ToString(format);
            if (!text) return false;
            out.append(*text);
            return true;
        }
        case FormatArg::Type::TimeSpan: {
            auto text = arg.AsTimeSpan().ToString(format);
            if (!text) return false;
            out.append(*text);
            return true;
        }
    }
    return false;
}

bool Fail(std::string* error, std::string_view why, size_t at) {
    if (error) *error = std::string(why) + " at " + std::to_string(at);
    return false;
}

bool FormatInto(std::string& out, std::string_view f, std::span<const FormatArg> args, std::string* error) {
    const size_t len = f.size();
    size_t pos = 0;
    std::string unescaped;
    for (;;) {
        // Literal text up to the next item.
        while (pos < len) {
            const char ch = f[pos];
            if (ch == '}') {
                if (pos + 1 < len && f[pos + 1] == '}') {
                    out.push_back('}');
                    pos += 2;
                    continue;
                }
                return Fail(error, "unmatched '}'", pos);
            }
            if (ch == '{') {
                if (pos + 1 < len && f[pos + 1] == '{') {
                    out.push_back('{');
                    pos += 2;
                    continue;
                }
                break;
            }
            size_t stop = pos + 1;
            while (stop < len && f[stop] != '{' && f[stop] != '}') ++stop;
            out.append(f.substr(pos, stop - pos));
            pos = stop;
        }
        if (pos == len) return true;
        const size_t itemStart = pos;
        ++pos;  // past '{'
        if (pos == len || f[pos] < '0' || f[pos] > '9') return Fail(error, "expected an argument index", pos);
        size_t index = 0;
        while (pos < len && f[pos] >= '0' && f[pos] <= '9' && index < kMaxIndex) index = index * 10 + (f[pos++] - '0');
        if (pos == len) return Fail(error, "unclosed '{'", itemStart);
        if (index >= args.size()) return Fail(error, "argument index " + std::to_string(index) + " out of range", itemStart);
        while (pos < len && f[pos] == ' ') ++pos;
        bool left = false;
        size_t width = 0;
        if (pos < len && f[pos] == ',') {
            ++pos;
            while (pos < len && f[pos] == ' ') ++pos;
            if (pos < len && f[pos] == '-') left = true, ++pos;
            if (pos == len || f[pos] < '0' || f[pos] > '9') return Fail(error, "expected an alignment", pos);
            while (pos < len && f[pos] >= '0' && f[pos] <= '9' && width < kMaxWidth) width = width * 10 + (f[pos++] - '0');
            while (pos < len && f[pos] == ' ') ++pos;
        }
        std::string_view itemFormat;
        if (pos < len && f[pos] == ':') {
            ++pos;
            const size_t itemFormatStart = pos;
            bool escaped = false;
            for (;;) {
                if (pos == len) return Fail(error, "unclosed '{'", itemStart);
                const char ch = f[pos++];
                if (ch == '{') {
                    if (pos < len && f[pos] == '{')
                        ++pos, escaped = true;
                    else
                        return Fail(error, "unexpected '{' in a format", pos - 1);
                } else if (ch == '}') {
                    if (pos < len && f[pos] == '}') {
                        ++pos, escaped = true;
                    } else {
                        --pos;
                        break;
                    }
                }
            }
            itemFormat = f.substr(itemFormatStart, pos - itemFormatStart);
            if (escaped) {
                // Rare: "{{" / "}}" inside a format stand for one brace.
                unescaped.clear();
                for (size_t i = 0; i < itemFormat.size(); ++i) {
                    unescaped.push_back(itemFormat[i]);
                    if (itemFormat[i] == '{' || itemFormat[i] == '}') ++i;
                }
                itemFormat = unescaped;
            }
        }
        if (pos == len || f[pos] != '}') return Fail(error, "unclosed '{'", itemStart);
        ++pos;

        const size_t valueStart = out.size();
        if (!AppendValue(out, args[index], itemFormat))
            return Fail(error, "format \"" + std::string(itemFormat) + "\" does not suit argument " + std::to_string(index),
                        itemStart);
        if (width > 0) {
            // Widths count UTF-16 units, as the original strings did.
            const size_t units = Utf16Length(std::string_view(out).substr(valueStart));
            if (units < width) {
                const size_t pad = width - units;
                if (left)
                    out.append(pad, ' ');
                else
                    out.insert(valueStart, pad, ' ');
            }
        }
    }
}

}  // namespace

std::optional<std::string> TryFormatArgs(std::string_view format, std::span<const FormatArg> args,
                                         std::string* error) {
    std::string out;
    out.reserve(format.size());  // short results stay in the string's own buffer
    if (!FormatInto(out, format, args, error)) return std::nullopt;
    return out;
}

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args) {
    std::string error;
    if (auto text = TryFormatArgs(format, args, &error)) return std::move(*text);
    engine::Log::Error("Format: bad format \"" + std::string(format) + "\": " + error);
    return std::string(format);
}

std::optional<std::string> TryToString(const FormatArg& value, std::string_view format) {
    std::string out;
    if (!AppendValue(out, value, format)) return std::nullopt;
    return out;
}

std::string ToString(const FormatArg& value) {
    std::string out;
    AppendValue(out, value, {});
    return out;
}

}  // namespace engine::text
