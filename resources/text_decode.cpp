/*
 * Turns raw bytes into UTF-8 text. DecodeText looks at the leading bytes: a UTF-16 or UTF-32 mark
 * sends the rest through a decoder that builds the text in the caller's storage, and anything else
 * is taken as UTF-8 and, where possible, returned as a view of the input without copying. It falls
 * back to SanitizeUtf8 only when validation was asked for and failed. Ill-formed input raises no
 * error; it shows up as U+FFFD in the result.
 */
#include "resources/text_decode.h"

#include <simdjson.h>

#include "engine/text/utf16.h"

namespace ClientFramework {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

using engine::text::AppendUtf8;

std::string DecodeUtf16(std::span<const uint8_t> b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    auto unit = [&](size_t i) -> uint32_t {
        return bigEndian ? (uint32_t(b[i]) << 8) | b[i + 1] : (uint32_t(b[i + 1]) << 8) | b[i];
    };
    size_t i = 0;
    while (i + 1 < b.size()) {
        uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < b.size()) {
                uint32_t low = unit(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                    // 0x200 = U+1F600.
                    AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            // Only the lone high surrogate is consumed, so the unit after it is decoded in its own
            // right: D800 0041 gives U+FFFD, then "A".
            AppendUtf8(out, kReplacement);
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    // An odd byte left at the end is half a unit and becomes one replacement.
    if (i < b.size()) AppendUtf8(out, kReplacement);
    return out;
}

std::string DecodeUtf32(std::span<const uint8_t> b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    size_t i = 0;
    for (; i + 3 < b.size(); i += 4) {
        uint32_t cp = bigEndian ? (uint32_t(b[i]) << 24) | (uint32_t(b[i + 1]) << 16) | (uint32_t(b[i + 2]) << 8) | b[i + 3]
                                : (uint32_t(b[i + 3]) << 24) | (uint32_t(b[i + 2]) << 16) | (uint32_t(b[i + 1]) << 8) | b[i];
        AppendUtf8(out, cp);  // surrogates and values past U+10FFFF come out as U+FFFD
    }
    if (i < b.size()) AppendUtf8(out, kReplacement);
    return out;
}

}  // namespace

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        uint8_t c = s[i];
        if (c < 0x80) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        size_t need;
        // The narrowed ranges below shut out overlong forms (E0, F0), surrogates (ED) and values
        // past U+10FFFF (F4).
        uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) need = 1;
        else if (c == 0xE0) need = 2, lo = 0xA0;
        else if (c == 0xED) need = 2, hi = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) need = 2;
        else if (c == 0xF0) need = 3, lo = 0x90;
        else if (c == 0xF4) need = 3, hi = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) need = 3;
        else {
            AppendUtf8(out, kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (size_t k = 0; k < need; ++k, ++j) {
            uint8_t first = k == 0 ? lo : 0x80, last = k == 0 ? hi : 0xBF;
            // On a mismatch j stays on the offending byte, which the outer loop reads again as a
            // possible start: E2 82 41 gives one U+FFFD, then "A".
            if (j >= n || s[j] < first || s[j] > last) {
                ok = false;
                break;
            }
        }
        if (ok) out.append(text.substr(i, j - i));
        else AppendUtf8(out, kReplacement);  // the maximal subpart [i, j) becomes one replacement
        i = j;
    }
    return out;
}

std::string_view DecodeText(std::span<const uint8_t> b, std::string& storage, bool validate) {
    size_t n = b.size();
    // Must come before the UTF-16 test, because FF FE 00 00 also begins with the UTF-16 mark FF
    // FE.
    if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) return storage = DecodeUtf32(b.subspan(4), false);
    if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return storage = DecodeUtf32(b.subspan(4), true);
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return storage = DecodeUtf16(b.subspan(2), false);
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return storage = DecodeUtf16(b.subspan(2), true);
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) b = b.subspan(3);
    std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
    // This view points into the caller's bytes, not into storage, so those bytes must outlive it.
    if (!validate || simdjson::validate_utf8(text.data(), text.size())) return text;
    return storage = SanitizeUtf8(text);
}

}  // namespace ClientFramework
