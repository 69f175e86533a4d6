#pragma once
// Reading the JSON that arrives from the file server (launch files, notices, switches). The
// nesting is measured on the text before anything is parsed, so no later walk, copy or print of
// the document can run out of stack; what an error message quotes of such a file is cut short.
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/json_read.h"

namespace LaunchJson {

// At most this many characters of outside text go into a log line.
inline constexpr size_t kExcerptLength = 80;

// True when no array or object of the text lies deeper than `limit` levels (the root is level
// 1). Brackets inside strings do not count; a text that is no JSON at all may pass, the parser
// refuses it then.
bool TextWithinDepth(std::string_view text, int limit = engine::kMaxJsonDepth);

// The text cut to kExcerptLength characters (at a UTF-8 boundary), "..." marking the cut.
std::string Excerpt(std::string_view text);

// The document of the text; raises std::exception (nlohmann's parse_error, or length_error for
// a text nested deeper than the limit). The messages quote at most an excerpt.
template <class Json>
Json Parse(std::string_view text) {
    if (!TextWithinDepth(text))
        throw std::length_error("nested deeper than " + std::to_string(engine::kMaxJsonDepth) + " levels");
    try {
        return Json::parse(text);
    } catch (const typename Json::exception& e) {
        throw std::invalid_argument(Excerpt(e.what()));
    }
}

// A value of a parsed document as a short text for a log line.
template <class Json>
std::string ExcerptOf(const Json& value) {
    return Excerpt(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace LaunchJson
