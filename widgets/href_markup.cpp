#include "widgets/href_markup.h"

#include <algorithm>
#include <cctype>

#include "engine/text/utf16.h"

namespace Widgets {

namespace {

constexpr std::string_view kOpen = "<a href=";
constexpr std::string_view kClose = "</a>";

bool TargetChar(char c) { return c != '>' && !std::isspace(static_cast<unsigned char>(c)); }

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool NumberChar(char c) { return Digit(c) || c == '.' || c == '%'; }

// "12", "1.5", ".5", each optionally followed by "%".
bool IsNumber(std::string_view s) {
    if (!s.empty() && s.back() == '%') s.remove_suffix(1);
    size_t dot = s.find('.');
    std::string_view after = dot == std::string_view::npos ? s : s.substr(dot + 1);
    std::string_view before = dot == std::string_view::npos ? std::string_view() : s.substr(0, dot);
    auto digits = [](std::string_view d) { return std::all_of(d.begin(), d.end(), Digit); };
    return !after.empty() && digits(after) && digits(before);
}

// The number starting at `at`, when `follow` comes right after it; its end is then past `follow`.
bool NumberThen(std::string_view text, size_t at, std::string_view follow, std::string_view& number, size_t& end) {
    size_t e = at;
    while (e < text.size() && NumberChar(text[e])) ++e;
    number = text.substr(at, e - at);
    if (!IsNumber(number) || text.substr(e, follow.size()) != follow) return false;
    end = e + follow.size();
    return true;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
bool Hex(char c) { return Digit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

}  // namespace

std::string ReduceHrefs(std::string_view text, std::vector<HrefInfo>& out) {
    out.clear();
    std::string built;
    built.reserve(text.size());
    // Each label's byte range in `built`. Indices are counted on `built` itself, not piece by
    // piece: a stray lead byte before a label can join the label's first bytes into one character.
    std::vector<std::pair<size_t, size_t>> spans;
    size_t cursor = 0;
    for (size_t at = text.find(kOpen); at != std::string_view::npos; at = text.find(kOpen, at + 1)) {
        if (at < cursor) continue;
        size_t t = at + kOpen.size(), te = t;
        while (te < text.size() && TargetChar(text[te])) ++te;
        if (te == t || te >= text.size() || text[te] != '>') continue;
        size_t close = text.find(kClose, te + 1);
        if (close == std::string_view::npos) break;  // no later link can close either
        built += text.substr(cursor, at - cursor);
        const size_t labelAt = built.size();
        built += text.substr(te + 1, close - te - 1);
        spans.emplace_back(labelAt, built.size());
        out.push_back({0, 0, std::string(text.substr(t, te - t)), {}});
        cursor = close + kClose.size();
        at = cursor - 1;
    }
    built += text.substr(cursor);
    // One walk over the shown text: a byte offset counts the UTF-16 units of the characters
    // that start before it.
    size_t pos = 0, units = 0;
    auto unitsAt = [&](size_t offset) {
        while (pos < offset) {
            size_t size;
            units += engine::text::DecodeUtf8(built, pos, size) >= 0x10000 ? 2 : 1;
            pos += size;
        }
        return units;
    };
    for (size_t i = 0; i < spans.size(); ++i) {
        const size_t start = unitsAt(spans[i].first);
        out[i].startIndex = int(4 * start);
        out[i].endIndex = int(4 * std::max(start, unitsAt(spans[i].second))) - 1;
    }
    return built;
}

std::vector<QuadTag> FindQuadTags(std::string_view text) {
    constexpr std::string_view kQuad = "<quad name=", kSize = " size=", kWidth = " width=", kEnd = " />";
    // Every place where a tag's rest " size=S width=W />" stands. The numbers hold no space, so
    // each rest has one end and no two rests share a character: one pass finds them all.
    struct Rest {
        size_t at, end;
        std::string_view size, width;
    };
    std::vector<Rest> rests;
    for (size_t q = text.find(kSize); q != std::string_view::npos; q = text.find(kSize, q + 1)) {
        Rest r{q, 0, {}, {}};
        size_t widthAt = 0;
        if (NumberThen(text, q + kSize.size(), kWidth, r.size, widthAt) && NumberThen(text, widthAt, kEnd, r.width, r.end))
            rests.push_back(r);
    }
    // A tag opened at s takes the first rest that leaves its name at least one character; when
    // none is left for s, none is for any later opening either.
    std::vector<QuadTag> tags;
    size_t next = 0, from = 0;
    for (size_t s = text.find(kQuad); s != std::string_view::npos; s = text.find(kQuad, s + 1)) {
        if (s < from) continue;
        const size_t name = s + kQuad.size();
        while (next < rests.size() && rests[next].at <= name) ++next;
        if (next == rests.size()) break;
        const Rest& r = rests[next];
        tags.push_back({s, r.end - s, text.substr(name, r.at - name), r.size, r.width});
        from = r.end;
        s = from - 1;
    }
    return tags;
}

std::vector<std::pair<size_t, size_t>> FindColorTags(std::string_view text) {
    constexpr std::string_view kColor = "color=#";
    std::vector<std::pair<size_t, size_t>> tags;
    for (size_t i = 0; i + kColor.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < kColor.size() && Lower(text[i + k]) == kColor[k]) ++k;
        if (k < kColor.size()) continue;
        size_t h = i + kColor.size();
        while (h < text.size() && h - i - kColor.size() < 8 && Hex(text[h])) ++h;
        if (h - i - kColor.size() < 6) continue;
        tags.emplace_back(i, h - i);
        i = h - 1;
    }
    return tags;
}

void BuildHrefBoxes(std::vector<HrefInfo>& links, const engine::VertexHelper& vh, const std::vector<int>* charVertex) {
    const auto& verts = vh.vertices();
    int count = int(verts.size());
    auto first = [&](int ch) {
        if (!charVertex) return 4 * ch;
        return ch >= 0 && size_t(ch) < charVertex->size() ? (*charVertex)[size_t(ch)] : count;
    };
    for (HrefInfo& link : links) {
        link.boxes.clear();
        int start = first(link.startIndex / 4);
        int end = first((link.endIndex + 1) / 4) - 1;  // the label's vertices but its very last one
        if (start >= count) continue;
        glm::vec2 lo(verts[size_t(start)].position), hi = lo;
        for (int v = start; v < end && v < count; ++v) {
            glm::vec2 p(verts[size_t(v)].position);
            if (p.x < lo.x) {
                link.boxes.emplace_back(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
                lo = hi = p;
            } else {
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        }
        link.boxes.emplace_back(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    }
}

const HrefInfo* HitHref(const std::vector<HrefInfo>& links, glm::vec2 point, const engine::Rect** box) {
    for (const HrefInfo& link : links)
        for (const engine::Rect& r : link.boxes)
            if (r.Contains(point)) {
                if (box) *box = &r;
                return &link;
            }
    return nullptr;
}

std::string NeutraliseMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        out += c;
        if (c == '<') out += "\u200B";
    }
    return out;
}

}  // namespace Widgets
