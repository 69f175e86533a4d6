/*
 * Turns a string and its style settings into quads for the canvas, and measures the same string
 * for layout. Setters drop unchanged values and otherwise mark both mesh and layout dirty; the
 * later mesh rebuild runs the generator and converts its pixel positions to canvas units. While
 * enabled, the component also listens to its font, so that a rebuilt font texture triggers new
 * vertices.
 */
#include "engine/ui/text.h"

#include <nlohmann/json.hpp>

#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// Copies the settings only. The generators, the listened font and the listener id keep their
// defaults, so the copy subscribes in its own OnEnable. Sharing the id would let one object remove
// the other's listener.
Text::Text(const Text& o)
    : MaskableGraphic(o),
      m_text(o.m_text),
      m_font(o.m_font),
      m_fontSize(o.m_fontSize),
      m_fontStyle(o.m_fontStyle),
      m_lineSpacing(o.m_lineSpacing),
      m_richText(o.m_richText),
      m_alignment(o.m_alignment),
      m_alignByGeometry(o.m_alignByGeometry),
      m_hOverflow(o.m_hOverflow),
      m_vOverflow(o.m_vOverflow),
      m_bestFit(o.m_bestFit),
      m_minSize(o.m_minSize),
      m_maxSize(o.m_maxSize) {}

// OnDisable clears both fields, so this acts only when the object dies while still subscribed. The
// callback captures this and must not outlive it.
Text::~Text() {
    if (m_listenedFont && m_fontListener) {
        // The font may already be gone with its world.
        if (World::TryCurrent()) m_listenedFont->textureRebuilt.RemoveListener(m_fontListener);
    }
}

// The fallback is looked up on each call and never stored in m_font. The result can still be null,
// which callers check.
Font* Text::font() const { return m_font ? m_font.get() : Font::GetDefault(); }

void Text::SetText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    Changed();
}

void Text::SetFont(Font* f) {
    // Compares with the font that was set, not with font(): explicitly setting the default font on
    // a text that had none counts as a change.
    if (m_font.get() == f) return;
    m_font = Ref<Font>(f);
    Changed();
}

// Each use below expands to a setter that returns early on an equal value, which spares a mesh and
// layout rebuild.
#define TEXT_SETTER(Name, field, Type) \
    void Text::Name(Type v) {          \
        if (field == v) return;        \
        field = v;                     \
        Changed();                     \
    }
TEXT_SETTER(SetFontSize, m_fontSize, int)
TEXT_SETTER(SetFontStyle, m_fontStyle, FontStyle)
TEXT_SETTER(SetLineSpacing, m_lineSpacing, float)
TEXT_SETTER(SetSupportRichText, m_richText, bool)
TEXT_SETTER(SetAlignment, m_alignment, TextAnchor)
TEXT_SETTER(SetAlignByGeometry, m_alignByGeometry, bool)
TEXT_SETTER(SetHorizontalOverflow, m_hOverflow, HorizontalWrapMode)
TEXT_SETTER(SetVerticalOverflow, m_vOverflow, VerticalWrapMode)
TEXT_SETTER(SetResizeTextForBestFit, m_bestFit, bool)
TEXT_SETTER(SetResizeTextMinSize, m_minSize, int)
TEXT_SETTER(SetResizeTextMaxSize, m_maxSize, int)
#undef TEXT_SETTER

float Text::pixelsPerUnit() const {
    Canvas* c = canvas();
    // Without a canvas, one unit counts as one pixel.
    return c ? c->scaleFactor() : 1.0f;
}

// Extents stay in canvas units; the scale travels separately in scaleFactor, which is why
// generated positions and sizes come back in pixels.
TextGenerationSettings Text::GetGenerationSettings(glm::vec2 extents) const {
    TextGenerationSettings s;
    s.generationExtents = extents;
    s.font = font();
    s.fontSize = m_fontSize;
    s.resizeTextMinSize = m_minSize;
    s.resizeTextMaxSize = m_maxSize;
    s.resizeTextForBestFit = m_bestFit;
    s.textAnchor = m_alignment;
    s.alignByGeometry = m_alignByGeometry;
    s.scaleFactor = pixelsPerUnit();
    s.color = m_color;
    s.pivot = rectTransform() ? rectTransform()->pivot() : glm::vec2(0.5f);
    s.richText = m_richText;
    s.lineSpacing = m_lineSpacing;
    s.fontStyle = m_fontStyle;
    s.horizontalOverflow = m_hOverflow;
    s.verticalOverflow = m_vOverflow;
    s.updateBounds = false;
    return s;
}

const Texture2D* Text::mainTexture() const {
    Font* f = font();
    return f ? f->texture() : nullptr;
}

float Text::preferredWidth() const {
    // The division turns pixels back into canvas units: 200 pixels at scale 2 are 100 units.
    return m_layoutGenerator.GetPreferredWidth(m_text, GetGenerationSettings(glm::vec2(0.0f))) / pixelsPerUnit();
}

float Text::preferredHeight() const {
    // The height depends on the current width, since wrapping decides the number of lines. The
    // width has to be settled before this is asked.
    float width = rectTransform() ? rectTransform()->rect().width : 0.0f;
    return m_layoutGenerator.GetPreferredHeight(m_text, GetGenerationSettings({width, 0.0f})) / pixelsPerUnit();
}

void Text::OnEnable() {
    MaskableGraphic::OnEnable();
    Font* f = font();
    // Enabling again with the same font must not add a second listener; a different font replaces
    // the old subscription.
    if (f && f != m_listenedFont) {
        if (m_listenedFont) m_listenedFont->textureRebuilt.RemoveListener(m_fontListener);
        m_listenedFont = f;
        // A rebuilt texture can move glyphs, so the texture coordinates in the mesh go stale. Text
        // sizes are unaffected, hence no layout pass.
        m_fontListener = f->textureRebuilt.AddListener([this] { SetVerticesDirty(); });
    }
}

void Text::OnDisable() {
    if (m_listenedFont) m_listenedFont->textureRebuilt.RemoveListener(m_fontListener);
    // Back to null so that the next OnEnable sees a different font and subscribes again.
    m_listenedFont = nullptr;
    m_fontListener = 0;
    MaskableGraphic::OnDisable();
}

void Text::AddGeneratedQuads(VertexHelper& vh, const std::vector<UIVertex>& verts) {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    glm::vec2 anchor = GetTextAnchorPivot(m_alignment);
    glm::vec2 ref(r.xMin() + r.width * anchor.x, r.yMin() + r.height * anchor.y);
    // The shift that puts the alignment point on the pixel grid. If 10.3 is adjusted to 10, every
    // vertex moves by -0.3, so the spacing between characters is kept.
    glm::vec2 rounding = PixelAdjustPoint(ref) - ref;
    float unitsPerPixel = 1.0f / pixelsPerUnit();
    // Sizes are unsigned, so fewer than 4 vertices must give 0 rather than wrap around. With 12
    // vertices the count is 8: two quads.
    size_t count = verts.size() >= 4 ? verts.size() - 4 : 0;
    std::array<UIVertex, 4> quad;
    for (size_t i = 0; i < count; ++i) {
        // The corner within the quad, i modulo 4. The same array is refilled each time and handed
        // over at corner 3.
        size_t t = i & 3;
        quad[t] = verts[i];
        quad[t].position *= unitsPerPixel;
        quad[t].position.x += rounding.x;
        quad[t].position.y += rounding.y;
        if (t == 3) vh.AddUIVertexQuad(quad);
    }
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    // Cleared before the font check, so a text without a font ends up empty instead of keeping its
    // old quads.
    vh.Clear();
    if (!font()) return;
    RectTransform* rt = rectTransform();
    TextGenerationSettings s = GetGenerationSettings(rt ? rt->rect().size() : glm::vec2(0.0f));
    m_generator.PopulateWithErrors(m_text, s, gameObject());
    AddGeneratedQuads(vh, m_generator.verts());
}

void Text::Deserialize(const nlohmann::json& f) {
    MaskableGraphic::Deserialize(f);
    // A missing key keeps the current value, while a value of the wrong type makes the JSON
    // library throw. Enum numbers are clamped into range before the cast: an alignment of 12
    // becomes 8.
    m_text = f.value("text", m_text);
    m_fontSize = f.value("fontSize", m_fontSize);
    m_fontStyle = FontStyle(std::clamp(f.value("fontStyle", int(m_fontStyle)), 0, 3));
    m_lineSpacing = f.value("lineSpacing", m_lineSpacing);
    m_richText = f.value("supportRichText", m_richText);
    m_alignment = TextAnchor(std::clamp(f.value("alignment", int(m_alignment)), 0, 8));
    m_alignByGeometry = f.value("alignByGeometry", m_alignByGeometry);
    m_hOverflow = HorizontalWrapMode(std::clamp(f.value("horizontalOverflow", int(m_hOverflow)), 0, 1));
    m_vOverflow = VerticalWrapMode(std::clamp(f.value("verticalOverflow", int(m_vOverflow)), 0, 1));
    m_bestFit = f.value("resizeTextForBestFit", m_bestFit);
    m_minSize = f.value("resizeTextMinSize", m_minSize);
    m_maxSize = f.value("resizeTextMaxSize", m_maxSize);
}

}  // namespace engine
