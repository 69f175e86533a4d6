/*
 * Paints the elements of the last GUI pass as an overlay, in two steps called by the render
 * pipeline. The damage step fingerprints the elements, compares them by index with those of the
 * frame before and reports the boxes to redraw. The draw step then repaints the elements that
 * touch a given box. It relies on the boxes and text layouts the damage step has stored and sized,
 * so damage has to come first.
 */
#include "engine/input/gui_drawer.h"

#include <algorithm>
#include <cmath>

#include "engine/input/gui.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/font.h"

namespace engine {

namespace {

constexpr int kFontSize = 14;
constexpr float kPadding = 4;
constexpr int kOverCanvases = 1;  // the overlay layer: canvases draw on layer 0

// The element's rectangle on the screen, y up.
Rect OnScreen(const ImmediateGui::Element& e, int screenHeight) {
    // The element's bottom edge becomes the rectangle's y: at screen height 600, an element at y
    // 10 and 30 high starts at 600 - 10 - 30 = 560.
    return Rect(e.rect.x, float(screenHeight) - e.rect.y - e.rect.height, e.rect.width, e.rect.height);
}

// The pixels whose centres the rectangle covers.
PixelBox PixelsOf(const Rect& r) {
    // Rounds to the nearest pixel edge: 10.4 gives 10 and 10.6 gives 11. The clamp comes first
    // because converting a float beyond int's range is undefined.
    auto edge = [](float v) { return int(std::floor(std::clamp(v, -1e9f, 1e9f) + 0.5f)); };
    return {edge(r.xMin()), edge(r.yMin()), edge(r.xMax()), edge(r.yMax())};
}

// With depth testing and writing off, what is drawn later lies on top.
RasterState Blended(const Texture* texture) {
    RasterState s;
    s.blend = BlendMode::Alpha;
    s.depthTest = false;
    s.depthWrite = false;
    s.cull = CullMode::Off;
    s.texture = texture;
    return s;
}

void Fill(RasterTarget& t, const Rect& r, Color c) {
    const Vertex2D v[4] = {{{r.xMin(), r.yMin(), 0}, {}, c},
                           {{r.xMin(), r.yMax(), 0}, {}, c},
                           {{r.xMax(), r.yMax(), 0}, {}, c},
                           {{r.xMax(), r.yMin(), 0}, {}, c}};
    const int quad[6] = {0, 1, 2, 2, 3, 0};
    DrawTriangles2D(t, Blended(nullptr), v, quad);
}

}  // namespace

GuiDrawer::GuiDrawer(const ImmediateGui& gui) : m_gui(gui) {
    // Both callbacks hold this, so the id is kept for the destructor to unregister them.
    m_id = RenderPipeline::Get().AddOverlayDrawer(
        {[this](Camera*, RenderTexture& screen, DamageRegion& region, std::vector<PixelBox>&) { Damage(screen, region); },
         [this](Camera*, RenderTexture& screen, const PixelBox& box) { Draw(screen, box); }},
        kOverCanvases);
}

GuiDrawer::~GuiDrawer() {
    // At teardown the world or its pipeline may already be gone, so both are looked up and
    // checked.
    if (World* w = World::TryCurrent())
        if (auto* p = w->FindService<RenderPipeline>()) p->RemoveDrawer(m_id);
}

void GuiDrawer::Damage(RenderTexture& screen, DamageRegion& region) {
    const auto& elements = m_gui.elements();
    const Font* font = Font::GetDefault();
    const unsigned generation = font ? font->textureGeneration() : 0;
    if (generation != m_generation)  // the glyphs moved: every text is laid out again
        for (TextGenerator& gen : m_texts) gen.Invalidate();
    m_generation = generation;
    std::vector<Drawn> now;
    now.reserve(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) {
        const auto& e = elements[i];
        Fingerprint f;
        // Takes in what the element's pixels depend on. The screen's size counts because the y
        // flip uses its height, the generation because moved glyphs need new texture coordinates.
        f.Add(e.kind).Add(e.rect).Add(e.color).Add(screen.width()).Add(screen.height()).Add(generation).Add(e.text.size());
        f.AddBytes(e.text.data(), e.text.size());
        now.push_back({f.value(), PixelsOf(OnScreen(e, screen.height())).Intersect(region.bounds())});
        if (i < m_drawn.size() && m_drawn[i].fingerprint == now[i].fingerprint) continue;
        // A changed element damages its old box, to clear what it left there, as well as its new
        // one.
        if (i < m_drawn.size()) region.Add(m_drawn[i].box);
        region.Add(now[i].box);
    }
    // Elements past the new count are gone: with five before and three now, boxes 3 and 4 are
    // redrawn.
    for (size_t i = elements.size(); i < m_drawn.size(); ++i) region.Add(m_drawn[i].box);
    m_drawn = std::move(now);
    m_texts.resize(elements.size());
}

void GuiDrawer::Draw(RenderTexture& screen, const PixelBox& box) {
    const auto& elements = m_gui.elements();
    const RasterTarget whole = RasterTarget::Of(screen, Rect(0, 0, float(screen.width()), float(screen.height())));
    for (size_t i = 0; i < elements.size() && i < m_drawn.size(); ++i) {
        const PixelBox inside = m_drawn[i].box.Intersect(box);
        if (inside.empty()) continue;
        const auto& e = elements[i];
        const Rect r = OnScreen(e, screen.height());
        RasterTarget t = whole;
        t.depth = nullptr;
        // Clipping to the shared part matters for the translucent panels: painting again outside
        // the box would blend them twice.
        t.ClipTo(inside.x0, inside.y0, inside.x1, inside.y1);
        if (e.kind == ImmediateGui::Kind::Box) Fill(t, r, Color(0.1f, 0.1f, 0.1f, 0.7f) * e.color);
        if (e.kind == ImmediateGui::Kind::Button) Fill(t, r, Color(0.3f, 0.3f, 0.3f, 0.9f) * e.color);
        DrawText(t, i, r);
    }
}

// Labels wrap from the top-left; a box centres its text at the top, a button in the middle.
void GuiDrawer::DrawText(RasterTarget& target, size_t index, const Rect& r) {
    const auto& e = m_gui.elements()[index];
    Font* font = Font::GetDefault();
    if (e.text.empty() || !font) return;
    const bool label = e.kind == ImmediateGui::Kind::Label;
    const float pad = label ? 0.0f : kPadding;
    TextGenerationSettings s;
    s.font = font;
    s.fontSize = kFontSize;
    s.color = e.color;
    s.textAnchor = label ? TextAnchor::UpperLeft : e.kind == ImmediateGui::Kind::Box ? TextAnchor::UpperCenter : TextAnchor::MiddleCenter;
    // A rectangle narrower than its padding gets extent 0, not a negative one: a button 6 wide
    // gives 6 - 8 = -2, raised to 0.
    s.generationExtents = {std::max(0.0f, r.width - 2 * pad), std::max(0.0f, r.height - 2 * pad)};
    s.pivot = {0, 1};  // the text's rect runs right and down from its top-left corner
    s.verticalOverflow = VerticalWrapMode::Overflow;
    TextGenerator& gen = m_texts[index];
    if (!gen.Populate(e.text, s)) return;
    const glm::vec2 origin(r.xMin() + pad, r.yMax() - pad);
    m_verts.clear();
    m_indices.clear();
    const auto& verts = gen.verts();
    // Four vertices make one quad of two triangles; the second quad starts at 4 and gets the
    // indices 4, 5, 6, 6, 7, 4.
    for (size_t q = 0; q + 3 < verts.size(); q += 4) {
        const int start = int(m_verts.size());
        for (size_t k = 0; k < 4; ++k) {
            const UIVertex& v = verts[q + k];
            m_verts.push_back({{origin.x + v.position.x, origin.y + v.position.y, 0}, v.uv0, v.color.ToColor()});
        }
        for (int k : {0, 1, 2, 2, 3, 0}) m_indices.push_back(start + k);
    }
    DrawTriangles2D(target, Blended(font->texture()), m_verts, m_indices);
}

}  // namespace engine
