#pragma once
// Markup shared by the rich texts. Link markup "<a href=TARGET>LABEL</a>" is reduced to its
// label, the label's glyph vertices become tap boxes (one per line it covers), and taps are tested
// against them; positions count UTF-16 units of the output text. The texts come from content,
// scripts and the server, so every scan here runs in linear time without recursion.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/types.h"
#include "engine/ui/graphic.h"

namespace Widgets {

struct HrefInfo {
    int startIndex = 0;  // 4 x the label's first character
    int endIndex = 0;    // 4 x the label's end - 1
    std::string name;    // the target as written
    std::vector<engine::Rect> boxes;
};

// The text with every link reduced to its label; the links go to `out` in text order.
std::string ReduceHrefs(std::string_view text, std::vector<HrefInfo>& out);

// Rebuilds every link's boxes from the mesh. `charVertex` maps a character of the output text
// to its first vertex in the mesh (one entry per character and one past the last); without it
// character c starts at vertex 4c.
void BuildHrefBoxes(std::vector<HrefInfo>& links, const engine::VertexHelper& vh, const std::vector<int>* charVertex = nullptr);

// The first link with a box holding the point, or none.
const HrefInfo* HitHref(const std::vector<HrefInfo>& links, glm::vec2 point, const engine::Rect** box = nullptr);

// A quad tag "<quad name=NAME size=SIZE width=WIDTH />": NAME is the shortest run of at least one
// character (any, line breaks too) that lets the rest follow; SIZE and WIDTH are numbers of the
// form "12", "1.5", ".5", optionally with "%". Tags are found left to right without overlapping.
struct QuadTag {
    size_t pos = 0, len = 0;  // bytes of the text
    std::string_view name, size, width;
};
std::vector<QuadTag> FindQuadTags(std::string_view text);

// Colour tags "color=#" with 6 to 8 hexadecimal figures (as many as follow, up to 8), any case;
// each is (byte position, length), left to right without overlapping.
std::vector<std::pair<size_t, size_t>> FindColorTags(std::string_view text);

// Player-written text shown as typed: link, colour, size and quad markup no longer parses (a
// zero-width space follows every "<"); emoji tags stay.
std::string NeutraliseMarkup(std::string_view text);

}  // namespace Widgets
