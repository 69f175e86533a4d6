/*
 * Turns UTF-8 text and its settings into vertices, cursor positions and line records. Populate
 * keeps the stored result while its inputs are unchanged and otherwise calls Generate, which makes
 * one Unit per UTF-16 code unit, has ApplyRichText mark tags and set size, style and colour, has
 * Arrange measure the units and break lines, then writes the quads. These steps share the unit
 * vector, whose index is also the index into the text and m_chars and, times four, into m_verts.
 * Best fit repeats the middle two steps for each size tried.
 */
#include "engine/ui/text_generator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/log.h"
#include "engine/text/utf16.h"

namespace engine {

namespace {

enum class Kind : uint8_t { Glyph, Tag, Quad, Newline, Trail };

struct Unit {
    char16_t u = 0;
    char32_t cp = 0;     // the code point drawn at this unit (0: nothing)
    Kind kind = Kind::Glyph;
    int size = 0;        // pixels
    int style = 0;
    Color32 color;
    glm::vec2 quad{0.0f};  // quad width and height
    glm::vec4 quadUv{0, 0, 1, 1};
    CharacterInfo glyph;
    bool hasGlyph = false;
    // Pen movement in pixels. Arrange sets it afresh on each pass; tags, line breaks and units
    // without a glyph keep 0, so they never widen a line.
    float advance = 0;
};

const std::pair<const char*, Color> kNamedColors[] = {
    {"aqua", {0, 1, 1, 1}},       {"black", {0, 0, 0, 1}},       {"blue", {0, 0, 1, 1}},     {"brown", {0.647f, 0.165f, 0.165f, 1}},
    {"cyan", {0, 1, 1, 1}},       {"darkblue", {0, 0, 0.627f, 1}}, {"fuchsia", {1, 0, 1, 1}}, {"green", {0, 0.5f, 0, 1}},
    {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"lightblue", {0.678f, 0.847f, 0.902f, 1}}, {"lime", {0, 1, 0, 1}},
    {"magenta", {1, 0, 1, 1}},    {"maroon", {0.5f, 0, 0, 1}},   {"navy", {0, 0, 0.5f, 1}},  {"olive", {0.5f, 0.5f, 0, 1}},
    {"orange", {1, 0.647f, 0, 1}}, {"purple", {0.5f, 0, 0.5f, 1}}, {"red", {1, 0, 0, 1}},     {"silver", {0.753f, 0.753f, 0.753f, 1}},
    {"teal", {0, 0.5f, 0.5f, 1}}, {"white", {1, 1, 1, 1}},       {"yellow", {1, 1, 0, 1}},
};

// A leading quote strips the first and last characters, so a quoted name reads like a bare one.
// Hex needs 6 or 8 digits: #ff8000 gives 255, 128, 0 with alpha 255. Names match in lower case
// only. No value means the tag stays visible as plain text.
std::optional<Color32> ParseColor(std::u16string_view v) {
    std::string s(v.begin(), v.end());
    if (!s.empty() && (s.front() == '"' || s.front() == '\'')) s = s.substr(1, s.size() >= 2 ? s.size() - 2 : 0);
    if (!s.empty() && s[0] == '#') {
        std::string hex = s.substr(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        for (char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        // Every digit was checked above, so stoi cannot throw here.
        auto byte = [&](size_t i) { return uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)); };
        return Color32{byte(0), byte(2), byte(4), hex.size() == 8 ? byte(6) : uint8_t(255)};
    }
    for (auto& [name, c] : kNamedColors)
        if (s == name) return Color32::From(c);
    return std::nullopt;
}

// The whole value must be a number: "1.5" parses, while "20px" leaves end short of the string's
// end and gives nothing.
std::optional<float> ParseNumber(std::u16string_view v) {
    std::string s(v.begin(), v.end());
    if (!s.empty() && (s.front() == '"' || s.front() == '\'')) s = s.substr(1, s.size() >= 2 ? s.size() - 2 : 0);
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    float f = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size()) return std::nullopt;
    return f;
}

// attribute=value pairs of a tag body ("quad size=20 width=1").
std::vector<std::pair<std::u16string_view, std::u16string_view>> Attributes(std::u16string_view body) {
    // The pairs are views into the body, so they live only as long as the text behind it. A part
    // without '=' gets an empty value, which ParseNumber then rejects.
    std::vector<std::pair<std::u16string_view, std::u16string_view>> out;
    size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && body[i] == u' ') ++i;
        size_t start = i;
        while (i < body.size() && body[i] != u' ') ++i;
        std::u16string_view part = body.substr(start, i - start);
        size_t eq = part.find(u'=');
        if (!part.empty()) out.emplace_back(part.substr(0, eq), eq == std::u16string_view::npos ? std::u16string_view{} : part.substr(eq + 1));
    }
    return out;
}

// Marks tag units and gives every unit its size, style and colour.
void ApplyRichText(std::vector<Unit>& units, const std::u16string& text, const TextGenerationSettings& s, int baseSize) {
    // The bottom entries are the base colour and size. Closing tags pop only while more than one
    // entry is left, so back() always has something to return.
    std::vector<Color32> colors{Color32::From(s.color)};
    std::vector<int> sizes{baseSize};
    int bold = 0, italic = 0;
    int baseStyle = int(s.fontStyle);
    // Kinds are never set back to Glyph. Repeated best-fit passes still agree, because which tags
    // are recognised depends on the text and settings, not on baseSize.
    for (size_t i = 0; i < units.size(); ++i) {
        Unit& u = units[i];
        if (s.richText && text[i] == u'<') {
            // The tag ends at the nearest '>'. For "<color=red>" the body splits at '=' into the
            // tag "color" and the value "red". Without a '>', or with an unknown tag, the '<'
            // falls through and is drawn like any other character.
            size_t close = text.find(u'>', i);
            if (close != std::u16string::npos) {
                std::u16string_view body(text.data() + i + 1, close - i - 1);
                bool closing = !body.empty() && body[0] == u'/';
                std::u16string_view name = closing ? body.substr(1) : body;
                size_t eq = name.find_first_of(u"= ");
                std::u16string_view tag = name.substr(0, eq);
                std::u16string_view value = eq == std::u16string_view::npos ? std::u16string_view{} : name.substr(eq + 1);
                bool known = false;
                bool isQuad = false;
                // A closing tag counts only if its kind is open; otherwise it is drawn as text.
                // Each kind has its own counter or stack, so tags may overlap without nesting
                // properly.
                if (closing) {
                    if (tag == u"b" && bold > 0) known = true, --bold;
                    else if (tag == u"i" && italic > 0) known = true, --italic;
                    else if (tag == u"color" && colors.size() > 1) known = true, colors.pop_back();
                    else if (tag == u"size" && sizes.size() > 1) known = true, sizes.pop_back();
                    else if (tag == u"material") known = true;
                } else if (tag == u"b" && value.empty()) {
                    known = true, ++bold;
                } else if (tag == u"i" && value.empty()) {
                    known = true, ++italic;
                } else if (tag == u"color") {
                    if (auto c = ParseColor(value)) known = true, colors.push_back(*c);
                } else if (tag == u"size") {
                    // Sizes in tags are in unscaled units like fontSize: 20 at a scaleFactor of
                    // 1.5 pushes 30 pixels.
                    if (auto n = ParseNumber(value)) known = true, sizes.push_back(int(std::lround(*n * s.scaleFactor)));
                } else if (tag == u"material") {
                    // The tag is hidden when its value is a number, but it changes nothing else in
                    // the layout.
                    known = ParseNumber(value).has_value();
                } else if (tag == u"quad") {
                    known = isQuad = true;
                    float size = float(sizes.back()), w = 1, h = 1;
                    glm::vec4 uv{0, 0, 1, 1};
                    std::u16string_view attrs = name.substr(4);
                    // Drops the slash of a self-closing tag, which would otherwise stick to the
                    // last value and make it fail to parse.
                    if (!attrs.empty() && attrs.back() == u'/') attrs.remove_suffix(1);
                    for (auto& [k, v] : Attributes(attrs)) {
                        auto n = ParseNumber(v);
                        if (!n) continue;
                        // Width and height serve twice, as the quad's aspect and as the extent of
                        // its uv rectangle. With a scale of 1, size=20 width=2 height=1 gives a
                        // quad 40 wide and 20 high.
                        if (k == u"size") size = *n * s.scaleFactor;
                        else if (k == u"width") w = *n, uv.z = *n;
                        else if (k == u"height") h = *n, uv.w = *n;
                        else if (k == u"x") uv.x = *n;
                        else if (k == u"y") uv.y = *n;
                    }
                    u.quad = {h > 0 ? size * w / h : size, size};
                    u.quadUv = uv;
                }
                if (known) {
                    // The stacks have already changed, so the tag's units carry the size in force
                    // after it. Arrange counts that size too: an opening size tag can raise the
                    // line it stands on even if no character follows it there.
                    for (size_t k = i; k <= close; ++k) {
                        units[k].kind = Kind::Tag;
                        units[k].size = sizes.back();
                        units[k].color = colors.back();
                    }
                    if (isQuad) units[i].kind = Kind::Quad;
                    // The loop's own increment then steps past the '>'.
                    i = close;
                    continue;
                }
            }
        }
        u.size = sizes.back();
        u.color = colors.back();
        u.style = baseStyle | (bold ? int(FontStyle::Bold) : 0) | (italic ? int(FontStyle::Italic) : 0);
    }
}

struct Line {
    // Lines follow each other without gaps, and a line break belongs to the line it ends.
    size_t start, end;  // units [start, end)
    float width = 0;
    float minX = 0;     // left edge of the first glyph (align by geometry)
    int maxSize = 0;
    float height = 0;
    float ascent = 0;
};

struct Layout {
    std::vector<Line> lines;
    float width = 0, height = 0;
    size_t visibleEnd = 0;
    bool fits = true;
};

// Measures every unit, breaks the lines, computes their metrics, then drops the lines that do not
// fit in height. It overwrites advance and hasGlyph, so it can run again after ApplyRichText has
// set other sizes.
Layout Arrange(std::vector<Unit>& units, Font& font, const TextGenerationSettings& s, glm::vec2 extents) {
    Layout out;
    bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap && extents.x > 0;
    for (Unit& u : units) {
        u.advance = 0;
        u.hasGlyph = false;
        if (u.kind == Kind::Quad) u.advance = u.quad.x;
        if (u.kind != Kind::Glyph || u.cp == 0 || u.cp == U'\n') continue;
        if (font.GetCharacterInfo(u.cp, u.glyph, u.size, FontStyle(u.style))) {
            u.hasGlyph = true;
            u.advance = float(u.glyph.advance);
        }
    }
    size_t n = units.size();
    size_t lineStart = 0;
    float x = 0;
    constexpr size_t kNoSpace = SIZE_MAX;
    size_t lastSpace = kNoSpace;  // the line's last space, where a wrap may break
    auto pushLine = [&](size_t start, size_t end) { out.lines.push_back({start, end}); };
    for (size_t i = 0; i < n; ++i) {
        const Unit& u = units[i];
        if (u.kind == Kind::Glyph && u.u == u'\n') {
            pushLine(lineStart, i + 1);
            lineStart = i + 1;
            x = 0;
            lastSpace = kNoSpace;
            continue;
        }
        // Only units with width can cause a break, and a line always keeps at least one unit, so a
        // character wider than the rectangle cannot stall the loop. The small tolerance absorbs
        // float rounding.
        if (wrap && u.advance > 0 && x + u.advance > extents.x + 0.001f && i > lineStart) {
            // Breaks after the last space, or right before this unit if the line has none. With a
            // width of 50 and advances of 10, "abc defg" overflows at 'e' (index 5): the space is
            // at 3, so the first line is [0, 4).
            size_t next = lastSpace != kNoSpace && lastSpace >= lineStart ? lastSpace + 1 : i;
            if (next == lineStart) next = i;
            pushLine(lineStart, next);
            lineStart = next;
            x = 0;
            // The units between the break and this one were already passed and now open the new
            // line, so their widths are counted again. In the example 'd' makes x 10 before 'e' is
            // added.
            for (size_t k = next; k < i; ++k) x += units[k].advance;
            lastSpace = kNoSpace;
        }
        if (u.kind == Kind::Glyph && u.u == u' ') lastSpace = i;
        x += u.advance;
    }
    // The last line is pushed even when empty, so an empty text has one line and a text ending in
    // a line break has an empty line after it.
    pushLine(lineStart, n);
    for (Line& line : out.lines) {
        // Trimming stops at a tag, so spaces just before a closing tag still count towards the
        // width.
        size_t end = line.end;
        // Trailing spaces and the line break take no width.
        while (end > line.start && units[end - 1].kind == Kind::Glyph && (units[end - 1].u == u' ' || units[end - 1].u == u'\n')) --end;
        bool first = true;
        for (size_t k = line.start; k < line.end; ++k) {
            line.maxSize = std::max(line.maxSize, units[k].size);
            if (k >= end) continue;
            line.width += units[k].advance;
            if (first && (units[k].hasGlyph || units[k].kind == Kind::Quad)) {
                line.minX = units[k].hasGlyph ? float(units[k].glyph.minX) : 0.0f;
                first = false;
            }
        }
        if (s.alignByGeometry) line.width -= line.minX;
        // A line without units has no size of its own and takes the scaled font size of the
        // settings.
        if (line.maxSize <= 0) line.maxSize = std::max(1, int(std::lround(float(s.fontSize) * s.scaleFactor)));
        line.ascent = float(font.Ascent(line.maxSize));
        line.height = float(font.LineHeight(line.maxSize)) * s.lineSpacing;
        // A placeholder taller than the font's ascent lowers the baseline to make room above it;
        // the line's height stays as it is.
        for (size_t k = line.start; k < line.end; ++k)
            if (units[k].kind == Kind::Quad) line.ascent = std::max(line.ascent, units[k].quad.y);
        out.width = std::max(out.width, line.width);
    }
    out.visibleEnd = n;
    bool truncate = s.verticalOverflow == VerticalWrapMode::Truncate && extents.y > 0;
    float h = 0;
    size_t kept = 0;
    for (const Line& line : out.lines) {
        // Lines are kept whole or not at all. With a height of 50 and lines of 20, two are kept,
        // since a third would reach 60.
        if (truncate && h + line.height > extents.y + 0.001f) break;
        h += line.height;
        ++kept;
    }
    if (kept < out.lines.size()) {
        out.fits = false;
        out.visibleEnd = kept ? out.lines[kept - 1].end : 0;
        out.lines.resize(kept);
    }
    out.height = h;
    // Without wrapping, too great a width also counts as not fitting, which makes best fit try a
    // smaller size.
    if (!wrap && extents.x > 0 && out.width > extents.x + 0.001f) out.fits = false;
    return out;
}

}  // namespace

// The anchors run in rows of three from the top: value 5 gives column 2 and row 1, so (1.0, 0.5),
// where y = 1 is the top.
glm::vec2 TextGenerator::TextAnchorPivot(TextAnchor anchor) {
    int a = int(anchor);
    return {float(a % 3) * 0.5f, 1.0f - float(a / 3) * 0.5f};
}

bool TextGenerator::PopulateWithErrors(std::string_view text, const TextGenerationSettings& settings, const GameObject* context) {
    bool ok = Populate(text, settings);
    if (!ok && settings.font == nullptr)
        Log::Warning("Font not set on text" + (context ? " " + context->name() : std::string()));
    return ok;
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
    // The font's texture generation is part of the key, because the stored vertices hold uvs into
    // that texture. Without a font the result is never valid, so every call runs Generate again.
    if (m_valid && settings == m_settings && text == m_text && settings.font &&
        settings.font->textureGeneration() == m_fontGeneration)
        return true;
    m_text.assign(text);
    m_settings = settings;
    m_valid = Generate(text, settings);
    if (settings.font) m_fontGeneration = settings.font->textureGeneration();
    return m_valid;
}

bool TextGenerator::Generate(std::string_view text, const TextGenerationSettings& s) {
    // Cleared before the font check, so a failed run leaves no vertices, characters or lines of an
    // earlier text.
    m_verts.clear();
    m_chars.clear();
    m_lines.clear();
    m_visible = 0;
    m_extents = {};
    if (!s.font) return false;
    Font& font = *s.font;
    std::u16string u16 = text::Utf8ToUtf16(text);
    std::vector<Unit> units(u16.size());
    for (size_t i = 0; i < u16.size(); ++i) {
        char16_t c = u16[i];
        units[i].u = c;
        // The first half of a pair carries the whole code point: D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = 0x1F600. The second half keeps a unit of its own so that indices still match
        // the text.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u16.size() && u16[i + 1] >= 0xDC00 && u16[i + 1] <= 0xDFFF)
            units[i].cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u16[i + 1]) - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            units[i].cp = 0;  // the second half of a pair, or a lone half: nothing is drawn
        else
            units[i].cp = c;
    }
    glm::vec2 extents = s.generationExtents * s.scaleFactor;
    int baseSize = std::max(1, int(std::lround(float(s.fontSize) * s.scaleFactor)));
    m_bestFitSize = s.fontSize;
    Layout layout;
    if (s.resizeTextForBestFit && extents.x > 0 && extents.y > 0) {
        // Raising the upper bound to at least the minimum makes the loop run at least once, so
        // layout is always filled. Sizes are tried from large to small; if none fits, the smallest
        // one's layout is used.
        int hi = std::max(s.resizeTextMaxSize, s.resizeTextMinSize), lo = s.resizeTextMinSize;
        for (int size = hi; size >= lo; --size) {
            baseSize = std::max(1, int(std::lround(float(size) * s.scaleFactor)));
            ApplyRichText(units, u16, s, baseSize);
            layout = Arrange(units, font, s, extents);
            m_bestFitSize = size;
            if (layout.fits) break;
        }
    } else {
        ApplyRichText(units, u16, s, baseSize);
        layout = Arrange(units, font, s, extents);
    }

    glm::vec2 anchor = TextAnchorPivot(s.textAnchor);
    // Positions are relative to the pivot, with y upwards. A 200 by 100 rectangle with a centred
    // pivot has left -100 and top 50; a layout 40 high with a middle anchor then starts at 50 - 60
    // * 0.5 = 20.
    float rectLeft = -s.pivot.x * extents.x, rectTop = (1.0f - s.pivot.y) * extents.y;
    float top = std::round(rectTop - (extents.y - layout.height) * (1.0f - anchor.y));
    m_extents = Rect(rectLeft + (extents.x - layout.width) * anchor.x, top - layout.height, layout.width, layout.height);
    // One entry more than there are units, for the cursor after the last character. Entries of
    // units cut off by truncation keep their defaults.
    m_chars.resize(units.size() + 1);
    m_visible = int(layout.visibleEnd);
    // The exact final count: one quad per visible unit and the closing one, so the vector does not
    // grow while it is filled.
    m_verts.reserve((layout.visibleEnd + 1) * 4);
    // Each vertex is written where it stays: a vertex built on the stack and copied in was read
    // back in wide loads right after its narrow stores, a stall per corner.
    auto corner = [this](float x, float y, float u, float v, Color32 c) {
        UIVertex& out = m_verts.emplace_back();
        out.position = {x, y, 0};
        out.color = c;
        out.uv0 = {u, v};
    };
    auto quad = [&](float x0, float y0, float x1, float y1, glm::vec2 uv0, glm::vec2 uv1, Color32 c) {
        corner(x0, y1, uv0.x, uv1.y, c);
        corner(x1, y1, uv1.x, uv1.y, c);
        corner(x1, y0, uv1.x, uv0.y, c);
        corner(x0, y0, uv0.x, uv0.y, c);
    };
    float lineTop = top;
    float penX = 0, baseline = top;
    for (const Line& line : layout.lines) {
        // Each line starts on a whole pixel. Aligning by geometry moves the pen back by the first
        // glyph's left bearing, which Arrange also took off the width.
        float left = std::round(rectLeft + (extents.x - line.width) * anchor.x - (s.alignByGeometry ? line.minX : 0.0f));
        baseline = lineTop - line.ascent;
        // The last value is the space that lineSpacing adds: a font line height of 20 at 1.5 gives
        // 30 - 20 = 10.
        m_lines.push_back({int(line.start), int(std::lround(line.height)), lineTop, line.height - float(font.LineHeight(line.maxSize))});
        penX = left;
        for (size_t k = line.start; k < line.end; ++k) {
            const Unit& u = units[k];
            m_chars[k] = {{penX, lineTop}, u.advance};
            if (u.hasGlyph) {
                const CharacterInfo& g = u.glyph;
                // An emoji keeps its own colours; the text's alpha still fades it.
                const Color32 c = g.colored ? Color32{255, 255, 255, u.color.a} : u.color;
                quad(penX + float(g.minX), baseline + float(g.minY), penX + float(g.maxX), baseline + float(g.maxY), g.uvBottomLeft,
                     g.uvTopRight, c);
            } else if (u.kind == Kind::Quad) {
                // A placeholder stands on the baseline.
                quad(penX, baseline, penX + u.quad.x, baseline + u.quad.y, {u.quadUv.x, u.quadUv.y},
                     {u.quadUv.x + u.quadUv.z, u.quadUv.y + u.quadUv.w}, u.color);
            } else {
                // Units that draw nothing still get four vertices at the pen, so unit k keeps its
                // quad at vertex 4 * k.
                quad(penX, baseline, penX, baseline, {0, 0}, {0, 0}, u.color);
            }
            penX += u.advance;
        }
        lineTop -= line.height;
    }
    // The extra quad after the last visible character.
    m_chars[units.size()] = {{penX, lineTop}, 0};
    quad(penX, baseline, penX, baseline, {0, 0}, {0, 0}, Color32::From(s.color));
    // Truncation may have dropped every line; callers still find one, with the height of an empty
    // line.
    if (m_lines.empty()) m_lines.push_back({0, font.LineHeight(baseSize), top, 0});
    return true;
}

// The result is in scaled pixels. This replaces the stored vertices with an unwrapped layout, so
// call Populate with the real settings before drawing from them.
float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.updateBounds = true;
    Populate(text, s);
    return m_extents.width;
}

// Wrapping stays as given, so the height depends on the width in generationExtents. It replaces
// the stored result as well.
float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
    TextGenerationSettings s = settings;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.updateBounds = true;
    Populate(text, s);
    return m_extents.height;
}

}  // namespace engine
