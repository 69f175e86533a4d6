/*
 * Scans text byte by byte to measure JSON nesting and to shorten quotes for the log, without
 * parsing anything.
 */
#include "launch/launch_json.h"

namespace LaunchJson {

bool TextWithinDepth(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // An escaped character is skipped, so the quote in \" does not end the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > limit) return false;
            break;
        case ']':
        case '}': --depth; break;
        default: break;
        }
    }
    return true;
}

std::string Excerpt(std::string_view text) {
    if (text.size() <= kExcerptLength) return std::string(text);
    // If a three-byte character starts at byte 79, byte 80 continues it, so cut moves back to 79.
    size_t cut = kExcerptLength;
    // not inside a UTF-8 sequence
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

}  // namespace LaunchJson
