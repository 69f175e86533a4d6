/*
 * Walks scene subtrees, renders durations and dates, reads files and posts forms, keeping no state
 * apart from the constant epoch. The duration texts share Dhms, which splits a second count once
 * for all of them. Date and period parsing build on the integer parser of ClientFramework::Util,
 * and ReadAllBytes decodes what ReadAllBytes2 delivers. Failures take one of two routes, so check
 * each method before relying on it: some log and return a fallback, others raise to the caller.
 */
#include "core/utility_help.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "core/util.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/text/format.h"
#include "engine/text/utf16.h"

using engine::text::DateTime;
using engine::text::Format;

// Set during static initialisation, so an initialiser of a static object in another source file
// must not depend on it.
const DateTime UtilityHelp::dt_origin = *DateTime::Make(1970, 1, 1, 0, 0, 0, 0, engine::text::DateTimeKind::Utc);

namespace {

// Splits a second count into days, hours, minutes and seconds: 93784 gives 1, 2, 3 and 4. Division
// truncates toward zero, so a negative count gives parts that are zero or negative.
struct Dhms {
    int32_t d, h, m, s;
    explicit Dhms(int32_t seconds) {
        d = seconds / 86400;
        int32_t r = seconds % 86400;
        h = r / 3600;
        m = r % 3600 / 60;
        s = r % 3600 % 60;
    }
};

}  // namespace

engine::Transform* UtilityHelp::FindInChildren(engine::Transform* node, std::string_view name) {
    return ClientFramework::Util::FindInChildren(node, name);
}

engine::GameObject* UtilityHelp::FindObjectInChildren(engine::Transform* node, std::string_view name) {
    return ClientFramework::Util::FindObjectInChildren(node, name);
}

// Visits go itself first and then its descendants, depth first. A null object is logged and ends
// that branch instead of raising.
void UtilityHelp::ForeachChildDo(engine::GameObject* go, const EventHandler& handler) {
    if (!go) {
        engine::Log::Error("ForeachChildDo");
        return;
    }
    if (handler) handler(go);
    // The list is copied after the handler has run on go, so children the handler adds are
    // visited, while later changes to the parent's list do not disturb this loop.
    std::vector<engine::Transform*> children = go->transform()->children();
    for (engine::Transform* child : children) ForeachChildDo(child->gameObject(), handler);
}

// Sets the flag on go and on each descendant, not just on the root. Descendants that had a
// different flag of their own lose it, so switching off and on again does not restore a mixed
// subtree.
void UtilityHelp::SetChildrenActive(engine::GameObject* go, bool active) {
    if (!go) {
        engine::Log::Error("SetChildrenActive");
        return;
    }
    go->SetActive(active);
    for (engine::Transform* child : go->transform()->children()) SetChildrenActive(child->gameObject(), active);
}

void UtilityHelp::Assert(bool condition) {
    if (!condition) throw std::logic_error("");
}

// When hashing raises, the error is logged and the input text comes back unchanged, so a result is
// not guaranteed to be 32 hexadecimal characters.
std::string UtilityHelp::GetMd5Hash(std::string_view text) {
    try {
        return ClientFramework::Util::md5(text);
    } catch (const std::exception& e) {
        engine::Log::Info(std::string("GetMd5Hash Error:") + e.what());
        return std::string(text);
    }
}

// Maps 0 to 255 onto 0 to 1 with full alpha. Nothing is clamped: 51 gives 0.2, while 510 gives
// 2.0.
glm::vec4 UtilityHelp::RGBColor(int32_t r, int32_t g, int32_t b) {
    return glm::vec4(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1.0f);
}

std::string UtilityHelp::RGB16Str(int32_t r, int32_t g, int32_t b) { return Format("{0:X}{1:X}{2:X}", r, g, b); }

DateTime UtilityHelp::GetLocalDTBySec(double seconds) {
    auto utc = dt_origin.Add(engine::text::TimeSpan::FromSeconds(seconds));
    if (!utc) throw std::out_of_range("The added or subtracted value results in an un-representable DateTime.");
    // The offset arrives in milliseconds and DateTime counts ticks, hence the conversion before
    // the two are added.
    const int64_t offset = engine::Clock::Source().LocalOffsetMillis() * engine::text::kTicksPerMillisecond;
    auto local = DateTime::FromTicks(utc->Ticks() + offset, engine::text::DateTimeKind::Local);
    // If the offset pushes a time near the end of the range out of it, the unshifted ticks are
    // returned, still marked Local.
    return local ? *local : *DateTime::FromTicks(utc->Ticks(), engine::text::DateTimeKind::Local);
}

// Days and hours appear when they are not zero; minutes and seconds are written in any case,
// padded to two digits. 93784 gives "1:02:03:04", or "1d02h03m04s" with word set, and 59 gives
// "00:59".
std::string UtilityHelp::GetDetailTimeSringWithDHMS_colon(int32_t seconds, bool word) {
    Dhms t(seconds);
    std::string out;
    if (t.d != 0) out += Format("{0}{1}", t.d, word ? "d" : ":");
    if (t.h != 0) out += Format("{0:00}{1}", t.h, word ? "h" : ":");
    out += Format("{0:00}{1}", t.m, word ? "m" : ":");
    out += Format("{0:00}{1}", t.s, word ? "s" : "");
    return out;
}

// Like the padded variant but without leading zeros, and always with unit letters: 3661 gives
// "1h1m1s" and 0 gives "0m0s".
std::string UtilityHelp::GetDetailTimeSringWithDHMS(int32_t seconds) {
    Dhms t(seconds);
    std::string out;
    if (t.d != 0) out += std::to_string(t.d) + "d";
    if (t.h != 0) out += std::to_string(t.h) + "h";
    out += std::to_string(t.m) + "m";
    out += std::to_string(t.s) + "s";
    return out;
}

// Leaves out each part that is zero, so 3600 gives "1h" and 0 gives an empty text. Callers that
// need something visible have to handle 0 themselves.
std::string UtilityHelp::GetDetailTimeSringWithChineseDHMS(int32_t seconds) {
    Dhms t(seconds);
    std::string out;
    if (t.d != 0) out += std::to_string(t.d) + "d";
    if (t.h != 0) out += std::to_string(t.h) + "h";
    if (seconds % 86400 % 3600 >= 60) out += std::to_string(t.m) + "m";
    if (t.s > 0) out += std::to_string(t.s) + "s";
    return out;
}

// Shows at most the two leading units. With word set, 93784 gives "1d2h", 3661 gives "1h1m", 61
// gives "1m1s" and 5 gives "5s"; an exact day gives just "1d". Zero and negative counts give "0".
std::string UtilityHelp::GetDetailTimeSringWithHMS(int32_t seconds, bool word) {
    Dhms t(seconds);
    std::string day = t.d != 0 ? std::to_string(t.d) + (word ? "d" : "") : "";
    std::string hour = t.h != 0 ? std::to_string(t.h) + (word ? "h" : "") : "";
    std::string minute = std::to_string(t.m) + "m";
    std::string second = std::to_string(t.s) + (word ? "s" : "");
    if (seconds >= 86400) return day + hour;
    if (seconds >= 3600) return hour + minute;
    if (seconds >= 60) return minute + second;
    if (seconds >= 1) return second;
    return "0";
}

DateTime UtilityHelp::ConvertDateTime(std::string_view date, std::string_view time) {
    auto d = ClientFramework::SplitText(date, '-');
    auto t = ClientFramework::SplitText(time, ':');
    std::vector<int32_t> dn, tn;
    // The pieces are parsed before they are counted, so a piece that is not a number raises even
    // when the count is wrong too.
    for (auto p : d) dn.push_back(ClientFramework::Util::ParseInt32(p));
    for (auto p : t) tn.push_back(ClientFramework::Util::ParseInt32(p));
    if (dn.size() == 3 && tn.size() == 3) {
        auto made = DateTime::Make(dn[0], dn[1], dn[2], tn[0], tn[1], tn[2]);
        if (!made) throw std::out_of_range("Year, Month, and Day parameters describe an un-representable DateTime.");
        return *made;
    }
    engine::Log::Error("ConvertDateTime : " + std::string(date) + "  " + std::string(time));
    return DateTime::UtcNow();
}

// Replaces the time of day: only year, month and day are taken from the given value. A wrong
// number of time pieces is logged and returns day with its own time untouched.
DateTime UtilityHelp::ConvertDateTime(const DateTime& day, std::string_view time) {
    auto t = ClientFramework::SplitText(time, ':');
    std::vector<int32_t> tn;
    for (auto p : t) tn.push_back(ClientFramework::Util::ParseInt32(p));
    if (tn.size() != 3) {
        engine::Log::Error("ConvertDateTime : " + std::string(time));
        return day;
    }
    auto made = DateTime::Make(day.Year(), day.Month(), day.Day(), tn[0], tn[1], tn[2]);
    if (!made) throw std::out_of_range("Hour, Minute, and Second parameters describe an un-representable DateTime.");
    return *made;
}

// Null and empty lists are logged and give 0, which is also a possible maximum; a caller that must
// tell them apart has to check first.
int32_t UtilityHelp::GetMaxValueFromList(const std::vector<int32_t>* values) {
    if (!values || values->empty()) {
        engine::Log::Error("GetMaxValueFromList Error: valueList == null or valueList.Count == 0");
        return 0;
    }
    return *std::max_element(values->begin(), values->end());
}

// Despite the name this is no byte count: a character of three UTF-8 bytes counts as 1, and an
// emoji outside the basic plane as 2.
int32_t UtilityHelp::GetStringByteLen(std::string_view text) { return int32_t(engine::text::Utf16Length(text)); }

std::string UtilityHelp::GetStringByteLenWithMaxLen(std::string_view text, int32_t maxLen, std::string* out) {
    // A negative maxLen becomes 0 here; converted to size_t directly it would turn into a huge
    // limit. With maxLen 10 the limit is 3, so "abcd" becomes "abc".
    const size_t limit = size_t(std::max(0, maxLen / 3));
    std::string result = engine::text::Utf16Length(text) > limit ? engine::text::Utf16Substring(text, 0, limit) : std::string(text);
    if (out) *out = result;
    return result;
}

// Turns "2h" into 7200, "90" into 90 and "--" into 0. An empty text raises, because back() needs
// at least one character; a number that cannot be parsed is logged and gives 0.
int32_t UtilityHelp::GetPeriodSeconds(std::string_view period) {
    if (period.empty()) throw std::invalid_argument("GetPeriodSeconds needs a period text");
    if (period == "--") return 0;
    int64_t factor = 1;
    std::string_view number = period;
    switch (period.back()) {
        case 'D': case 'd': factor = 86400; break;
        case 'H': case 'h': factor = 3600; break;
        case 'M': case 'm': factor = 60; break;
        default: break;
    }
    // A factor of 1 means no unit letter was recognised, so the last character still belongs to
    // the number.
    if (factor != 1) number.remove_suffix(1);
    try {
        // The product is formed in 64 bits and its low 32 bits are kept, so large periods wrap
        // instead of overflowing signed arithmetic.
        return int32_t(uint32_t(int64_t(ClientFramework::Util::ParseInt32(number)) * factor));
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("GetPeriodSeconds:") + e.what());
        return 0;
    }
}

// Returns a fraction from 0 to 1, not 0 to 100: 30 of 120 gives 0.25 and 150 of 120 gives 1. The
// test for positive values also prevents division by zero, and the casts prevent integer division.
float UtilityHelp::GetPercent(int32_t present, int32_t max) {
    if (present <= 0 || max <= 0) return 0;
    return std::min(1.0f, float(present) / float(max));
}

float UtilityHelp::GetPercent(float present, float max) {
    if (present <= 0 || max <= 0) return 0;
    return std::min(1.0f, present / max);
}

// Meant for text: the content is decoded and encoded again, which changes binary data. Use
// ReadAllBytes2 for the exact bytes.
std::vector<uint8_t> UtilityHelp::ReadAllBytes(const std::string& path) {
    std::vector<uint8_t> raw = ReadAllBytes2(path);
    std::string text;
    auto has = [&](std::initializer_list<uint8_t> bom) {
        return raw.size() >= bom.size() && std::equal(bom.begin(), bom.end(), raw.begin());
    };
    if (has({0xFF, 0xFE}) || has({0xFE, 0xFF})) {
        const bool little = raw[0] == 0xFF;
        std::u16string units;
        // Starts behind the two-byte mark. The bound i + 1 drops an odd last byte instead of
        // reading past the end.
        for (size_t i = 2; i + 1 < raw.size(); i += 2)
            units += char16_t(little ? raw[i] | raw[i + 1] << 8 : raw[i] << 8 | raw[i + 1]);
        text = engine::text::Utf16ToUtf8(units);
    } else {
        size_t skip = has({0xEF, 0xBB, 0xBF}) ? 3 : 0;
        // Invalid bytes read as U+FFFD, as a text decoder would.
        text = engine::text::Utf16ToUtf8(engine::text::Utf8ToUtf16(
            std::string_view(reinterpret_cast<const char*>(raw.data()) + skip, raw.size() - skip)));
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> UtilityHelp::ReadAllBytes2(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Could not find file '" + path + "'.");
    in.seekg(0, std::ios::end);
    const auto length = static_cast<int64_t>(in.tellg());
    if (length > std::numeric_limits<int32_t>::max()) throw std::overflow_error("Arithmetic operation resulted in an overflow.");
    in.seekg(0);
    // tellg gives -1 when the length cannot be found; that becomes an empty buffer.
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(length, 0)));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // Shrinks the buffer to what was really read, so a file that got shorter since the measurement
    // leaves no zero bytes at the end.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

// A directory gives false, and the error-code overload makes a failed query give false instead of
// raising.
bool UtilityHelp::CheckFileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The parameters are taken by value because the coroutine goes on after the caller's arguments may
// be gone. finish runs after a failed request as well, so it has to look at error() before using
// the text.
engine::Task UtilityHelp::PostWWW(std::string url, std::optional<engine::WebRequest::Form> fields, OnPostWWWFinish finish) {
    auto request = engine::WebRequest::Post(std::move(url), fields ? std::move(*fields) : engine::WebRequest::Form{});
    request->Send();
    co_await engine::WaitFor(request);
    if (!request->error().empty())
        engine::Log::Info("error is :" + request->error());
    else
        engine::Log::Info("request result :" + request->text());
    if (finish) finish(*request);
}
