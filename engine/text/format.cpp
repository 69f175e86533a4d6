/*
 * Turns a composite format and a list of arguments into text, either in one go or from a format
 * parsed beforehand. Walk is the one parser: it reads the format from left to right and hands what
 * it finds to a sink. The Direct sink writes the result at once, while the Recorder in
 * PreparedFormat's constructor stores pieces that TryApply replays for each argument list. Both
 * routes end in AppendItem and AppendValue and share IndexOutOfRange, which keeps their texts and
 * errors alike. Errors travel as a false or empty result plus an optional message; FormatArgs
 * turns them into a log entry.
 */
#include "engine/text/format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "engine/log.h"
#include "engine/text/numeric.h"
#include "engine/text/utf16.h"

namespace engine::text {

namespace {

// Walk stops reading digits once the value reaches this cap, so an index stays below ten million
// and cannot overflow. A digit left over fits no part of an item, so the item is refused:
// "{12345678}" reads 1234567 and stops before the 8.
constexpr size_t kMaxIndex = 1'000'000;
// The same cap for an alignment, which also bounds the padding one item can ask for.
constexpr size_t kMaxWidth = 1'000'000;

// An integer's default text: its decimal digits, '-' first when negative.
template <std::integral T>
bool AppendDecimal(std::string& out, T v) {
    // The longest 64-bit values take 20 characters, sign included, so the conversion cannot run
    // out of room and its error code needs no check.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    return true;
}

// Appends one value without padding, and gives false when the format does not suit it. On false
// the callers drop the whole output, so nothing has to be rolled back here.
bool AppendValue(std::string& out, const FormatArg& arg, std::string_view format) {
    switch (arg.type()) {
        case FormatArg::Type::Int:
            if (format.empty()) return AppendDecimal(out, arg.AsInt());
            // The value arrives widened to 64 bits, so the width of its own type is passed along.
            return detail::FormatSigned(out, arg.AsInt(), arg.bits(), format);
        case FormatArg::Type::UInt:
            if (format.empty()) return AppendDecimal(out, arg.AsUInt());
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
    // Reached only by a type value outside the enum.
    return false;
}

// Gives false in each case, so a caller can report and leave in one return statement. The error
// pointer may be null; the position is a byte offset into the format.
bool Fail(std::string* error, std::string_view why, size_t at) {
    if (error) *error = std::string(why) + " at " + std::to_string(at);
    return false;
}

bool IndexOutOfRange(std::string* error, size_t index, size_t itemStart) {
    return Fail(error, "argument index " + std::to_string(index) + " out of range", itemStart);
}

// One item's value, padded to its width.
bool AppendItem(std::string& out, const FormatArg& arg, size_t index, size_t itemStart, bool left, size_t width,
                std::string_view itemFormat, std::string* error) {
    // The output already holds earlier text, so the value's start is remembered both to measure it
    // alone and to insert padding before it.
    const size_t valueStart = out.size();
    if (!AppendValue(out, arg, itemFormat))
        return Fail(error, "format \"" + std::string(itemFormat) + "\" does not suit argument " + std::to_string(index), itemStart);
    // Zero means no alignment. A value longer than its width is left uncut: 42 in "{0,5}" gets
    // three spaces before it, in "{0,-5}" three after it, and in "{0,1}" none.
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
    return true;
}

// Walks a composite format, handing its literal runs and items to the sink in order:
//   void Literal(std::string_view run)           text and unescaped braces
//   bool Index(size_t index, size_t itemStart)   an item's index, as soon as it is read
//   bool Item(size_t index, size_t itemStart, bool left, size_t width, std::string_view itemFormat)
// False at the first fault, with `error` saying why (unless the sink refused, having said it).
template <class Sink>
bool Walk(std::string_view f, Sink& sink, std::string* error) {
    const size_t len = f.size();
    size_t pos = 0;
    std::string unescaped;
    for (;;) {
        // Literal text up to the next item.
        while (pos < len) {
            const char ch = f[pos];
            if (ch == '}') {
                if (pos + 1 < len && f[pos + 1] == '}') {
                    // One of the two braces is passed on as a view into the format, and the
                    // position skips both.
                    sink.Literal(f.substr(pos, 1));
                    pos += 2;
                    continue;
                }
                return Fail(error, "unmatched '}'", pos);
            }
            if (ch == '{') {
                if (pos + 1 < len && f[pos + 1] == '{') {
                    sink.Literal(f.substr(pos, 1));
                    pos += 2;
                    continue;
                }
                break;
            }
            // The current character is known not to be a brace, so the run has at least one
            // character and the loop moves forward.
            size_t stop = pos + 1;
            while (stop < len && f[stop] != '{' && f[stop] != '}') ++stop;
            sink.Literal(f.substr(pos, stop - pos));
            pos = stop;
        }
        // The only successful way out: the text ended outside an item.
        if (pos == len) return true;
        const size_t itemStart = pos;
        ++pos;  // past '{'
        // The index must touch the brace, so "{ 0}" and "{}" fail here, although spaces are
        // accepted after the index.
        if (pos == len || f[pos] < '0' || f[pos] > '9') return Fail(error, "expected an argument index", pos);
        size_t index = 0;
        while (pos < len && f[pos] >= '0' && f[pos] <= '9' && index < kMaxIndex) index = index * 10 + (f[pos++] - '0');
        // Checked before the sink sees the index, so "{5" is reported as unclosed even when
        // argument 5 does not exist.
        if (pos == len) return Fail(error, "unclosed '{'", itemStart);
        // Told before the rest of the item is read, so a bad index wins over a later fault in the
        // same item.
        if (!sink.Index(index, itemStart)) return false;
        while (pos < len && f[pos] == ' ') ++pos;
        bool left = false;
        size_t width = 0;
        if (pos < len && f[pos] == ',') {
            ++pos;
            while (pos < len && f[pos] == ' ') ++pos;
            // The minus sign must directly precede the digits; spaces may stand before it but not
            // after it.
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
                    // A doubled brace is taken as an escape even where the first could have closed
                    // the item. "{0:D2}}}" therefore has the format "D2}", and "{0:D2}}" ends up
                    // unclosed.
                    if (pos < len && f[pos] == '}') {
                        ++pos, escaped = true;
                    } else {
                        // Steps back onto the closing brace, so that the format's length leaves it
                        // out and the check after this block finds it.
                        --pos;
                        break;
                    }
                }
            }
            itemFormat = f.substr(itemFormatStart, pos - itemFormatStart);
            if (escaped) {
                // Rare: "{{" / "}}" inside a format stand for one brace.
                unescaped.clear();
                // Braces stand in pairs here, since the loop above refused or stopped at single
                // ones. Copying the first and skipping its twin is enough.
                for (size_t i = 0; i < itemFormat.size(); ++i) {
                    unescaped.push_back(itemFormat[i]);
                    if (itemFormat[i] == '{' || itemFormat[i] == '}') ++i;
                }
                // The view now points into a buffer that the next escaped format overwrites, so a
                // sink must use or copy it before Item returns.
                itemFormat = unescaped;
            }
        }
        // Also catches stray characters, as in "{0x}", not just the end of the text.
        if (pos == len || f[pos] != '}') return Fail(error, "unclosed '{'", itemStart);
        ++pos;
        if (!sink.Item(index, itemStart, left, width, itemFormat)) return false;
    }
}

// Formats as it walks.
struct Direct {
    std::string& out;
    std::span<const FormatArg> args;
    std::string* error;

    void Literal(std::string_view run) { out.append(run); }
    // Item indexes the arguments unchecked and relies on this test having passed first.
    bool Index(size_t index, size_t itemStart) { return index < args.size() || IndexOutOfRange(error, index, itemStart); }
    bool Item(size_t index, size_t itemStart, bool left, size_t width, std::string_view itemFormat) {
        return AppendItem(out, args[index], index, itemStart, left, width, itemFormat, error);
    }
};

}  // namespace

std::optional<std::string> TryFormatArgs(std::string_view format, std::span<const FormatArg> args,
                                         std::string* error) {
    std::string out;
    out.reserve(format.size());  // short results stay in the string's own buffer
    Direct sink{out, args, error};
    // Text written before a fault is dropped with the local string.
    if (!Walk(format, sink, error)) return std::nullopt;
    return out;
}

// Parses without arguments, so index ranges and the fit of formats are left to TryApply. A
// malformed format does not fail here: the fault becomes the last piece, and problems with earlier
// items still surface first.
PreparedFormat::PreparedFormat(std::string_view format) : m_formatSize(format.size()) {
    struct Recorder {
        PreparedFormat& p;
        Piece pending{Piece::Kind::Fault};  // the item being read

        // Returns an offset, not a view, because the text buffer may move as it grows.
        size_t Keep(std::string_view text) {
            p.m_text.append(text);
            return p.m_text.size() - text.size();
        }
        void Literal(std::string_view run) {
            // Escapes split a literal into several calls: "a{{b" arrives as "a", "{" and "b" and
            // becomes one piece of size 3.
            if (!p.m_pieces.empty() && p.m_pieces.back().kind == Piece::Kind::Literal)
                p.m_pieces.back().size += run.size();  // runs are kept one after another
            else
                p.m_pieces.push_back({.kind = Piece::Kind::Literal, .at = p.m_text.size(), .size = run.size()});
            p.m_text.append(run);
        }
        bool Index(size_t index, size_t itemStart) {
            // Until the item is complete, a fault belongs to this index, and TryApply must check
            // the index's range before reporting it.
            pending = {.kind = Piece::Kind::Fault, .indexed = true, .index = index, .itemStart = itemStart};
            return true;
        }
        bool Item(size_t index, size_t itemStart, bool left, size_t width, std::string_view itemFormat) {
            p.m_pieces.push_back({.kind = Piece::Kind::Item, .left = left, .at = Keep(itemFormat), .size = itemFormat.size(),
                                  .index = index, .itemStart = itemStart, .width = width});
            // The item is complete, so a later fault, such as a stray '}', must not be tied to its
            // index.
            pending = {Piece::Kind::Fault};
            return true;
        }
    } recorder{*this};
    std::string error;
    const bool whole = Walk(format, recorder, &error);
    for (const Piece& piece : m_pieces)
        if (piece.kind == Piece::Kind::Item && (piece.width > 0 || piece.size > 0)) m_plain = false;
    if (whole) return;
    // Keeps TryApplyShort away from fault pieces, which it does not handle.
    m_plain = false;
    Piece fault = recorder.pending;
    fault.at = recorder.Keep(error);
    fault.size = error.size();
    m_pieces.push_back(fault);
}

std::optional<std::string_view> PreparedFormat::TryApplyShort(std::span<const FormatArg> args, std::span<char> buffer) const {
    if (!m_plain) return std::nullopt;
    char* at = buffer.data();
    char* const end = at + buffer.size();
    auto put = [&](const char* text, size_t size) {
        // Refuses before writing, so the buffer is not overrun.
        if (size_t(end - at) < size) return false;
        // An empty text may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (size) std::memcpy(at, text, size);
        at += size;
        return true;
    };
    for (const Piece& piece : m_pieces) {
        bool fits = false;
        if (piece.kind == Piece::Kind::Literal) {
            fits = put(m_text.data() + piece.at, piece.size);
        } else if (piece.index < args.size()) {
            const FormatArg& arg = args[piece.index];
            // Starts out as a failure, so argument types without a case below end in an empty
            // result.
            std::to_chars_result r{at, std::errc::value_too_large};
            switch (arg.type()) {
                case FormatArg::Type::Int:
                    // The 32-bit conversion is the quicker one; most numbers in texts fit it.
                    if (const int64_t v = arg.AsInt(); v >= INT32_MIN && v <= INT32_MAX) r = std::to_chars(at, end, int32_t(v));
                    else r = std::to_chars(at, end, v);
                    break;
                case FormatArg::Type::UInt: r = std::to_chars(at, end, arg.AsUInt()); break;
                case FormatArg::Type::Text: {
                    const std::string_view text = arg.AsText();
                    // The helper has already moved the write position; storing it in the result
                    // makes the shared assignment below harmless.
                    if (put(text.data(), text.size())) r = {at, std::errc()};
                    break;
                }
                default: break;
            }
            fits = r.ec == std::errc();
            at = r.ptr;
        }
        // Covers an index past the arguments too; TryApply then produces the proper error.
        if (!fits) return std::nullopt;
    }
    return std::string_view(buffer.data(), size_t(at - buffer.data()));
}

std::optional<std::string> PreparedFormat::TryApply(std::span<const FormatArg> args, std::string* error) const {
    if (m_plain) {
        // A short text of integers and texts is put together on the stack and made a string
        // once; anything else (or too long) takes the general path below.
        char buf[64];
        if (std::optional<std::string_view> text = TryApplyShort(args, buf)) return std::string(*text);
    }
    std::string out;
    out.reserve(m_formatSize);
    for (const Piece& piece : m_pieces) {
        const std::string_view text(m_text.data() + piece.at, piece.size);
        if (piece.kind == Piece::Kind::Literal) {
            out.append(text);
            continue;
        }
        // Keeps Walk's order of checks. "{3,x}" with one argument gives "argument index 3 out of
        // range at 0"; with four it gives "expected an alignment at 3".
        if ((piece.kind == Piece::Kind::Item || piece.indexed) && piece.index >= args.size()) {
            IndexOutOfRange(error, piece.index, piece.itemStart);
            return std::nullopt;
        }
        if (piece.kind == Piece::Kind::Fault) {
            if (error) *error = text;
            return std::nullopt;
        }
        if (!AppendItem(out, args[piece.index], piece.index, piece.itemStart, piece.left, piece.width, text, error)) return std::nullopt;
    }
    return out;
}

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args) {
    std::string error;
    if (auto text = TryFormatArgs(format, args, &error)) return std::move(*text);
    engine::Log::Error("Format: bad format \"" + std::string(format) + "\": " + error);
    // The caller gets the raw format, braces included, so a bad format shows up in the output
    // instead of stopping the caller.
    return std::string(format);
}

std::optional<std::string> TryToString(const FormatArg& value, std::string_view format) {
    std::string out;
    if (!AppendValue(out, value, format)) return std::nullopt;
    return out;
}

std::string ToString(const FormatArg& value) {
    std::string out;
    // The result is ignored, as an empty format asks for the default text.
    AppendValue(out, value, {});
    return out;
}

}  // namespace engine::text
