#include "widgets/href_markup.h"

#include <cctype>

#include "engine/text/utf16.h"

namespace Widgets {

namespace {

constexpr std::string_view kOpen = "<a href=";
constexpr std::string_view kClose = "</a>";

bool TargetChar(char c) { return c != '>' && !std::isspace(static_cast<unsigned char>(c)); }

}  // namespace

std::string ReduceHrefs(std::string_view text, std::vector<HrefInfo>& out) {
    out.clear();
    std::string built;
    built.reserve(text.size());
    size_t units = 0;  // UTF-16 length of `built`
    size_t cursor = 0;
    for (size_t at = text.find(kOpen); at != std::string_view::npos; at = text.find(kOpen, at + 1)) {
        if (at < cursor) continue;
        size_t t = at + kOpen.size(), te = t;
        while (te < text.size() && TargetChar(text[te])) ++te;
        if (te == t || te >= text.size() || text[te] != '>') continue;
        size_t close = text.find(kClose, te + 1);
        if (close == std::string_view::npos) continue;
        std::string_view before = text.substr(cursor, at - cursor);
        std::string_view label = text.substr(te + 1, close - te - 1);
        built += before;
        units += engine::text::Utf16Length(before);
        size_t labelUnits = engine::text::Utf16Length(label);
        out.push_back({int(4 * units), int(4 * (units + labelUnits)) - 1, std::string(text.substr(t, te - t)), {}});
        built += label;
        units += labelUnits;
        cursor = close + kClose.size();
        at = cursor - 1;
    }
    built += text.substr(cursor);
    return built;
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
