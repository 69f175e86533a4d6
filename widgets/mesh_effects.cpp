/*
 * These effects rework UI meshes at the point where the engine builds them. Gradient recolours the
 * vertices it is handed, UIImageMirror squeezes a four-vertex image and adds reflected vertices,
 * and ShrinkText generates its own quads again at smaller sizes. TextAlphaAdapter works one step
 * earlier: it edits the text string, so the mesh built from it already carries the new tag alpha.
 * The mesh effects depend on vertex order, so anything that reorders or merges vertices before
 * them changes their result.
 */
#include "widgets/mesh_effects.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/text/utf16.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "widgets/href_markup.h"

using engine::Color;
using engine::Color32;
using engine::UIVertex;

namespace {

Color32 Tint(Color32 c, const Color& by) {
    Color v = c.ToColor();
    return Color32::From({v.r * by.r, v.g * by.g, v.b * by.b, v.a * by.a});
}

Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The tolerance is below one step of an 8-bit channel (1/255, about 0.0039), so it absorbs
// conversion noise.
bool Near(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 0.003f && std::abs(a.g - b.g) < 0.003f && std::abs(a.b - b.b) < 0.003f && std::abs(a.a - b.a) < 0.003f;
}

}  // namespace

// ---- Gradient ----

void Gradient::Deserialize(const nlohmann::json& f) {
    BaseMeshEffect::Deserialize(f);
    // Numbers outside the enum are pulled to its nearest end, so a mode of 7 becomes Local; an
    // absent field keeps the current value.
    gradientMode = GradientMode(std::clamp(f.value("gradientMode", int(gradientMode)), 0, 1));
    gradientDir = GradientDir(std::clamp(f.value("gradientDir", int(gradientDir)), 0, 3));
    overwriteAllColor = f.value("overwriteAllColor", overwriteAllColor);
    if (f.contains("vertex1")) vertex1 = engine::ReadColorField(f["vertex1"], vertex1);
    if (f.contains("vertex2")) vertex2 = engine::ReadColorField(f["vertex2"], vertex2);
}

void Gradient::Start() { m_targetGraphic = engine::Ref<engine::Graphic>(GetComponent<engine::Graphic>()); }

// Multiplies vertex colours by the gradient, so the graphic's own colour still shows through.
// Without a target graphic, which Start looks up, the mesh stays as it is.
void Gradient::ModifyMesh(engine::VertexHelper& vh) {
    const int n = vh.currentVertCount();
    if (n == 0 || !IsActive() || !m_targetGraphic) return;
    vh.GetUIVertexStream(m_vertexList);
    if (m_vertexList.empty()) return;
    const Color own = m_targetGraphic->color();
    const bool global = gradientMode == GradientMode::Global;
    // Unless overwriteAllColor is set, only vertices that still have the graphic's own colour are
    // tinted. Characters coloured by rich text tags therefore keep their colour.
    auto tinted = [&](const UIVertex& v) {
        if (overwriteAllColor) return true;
        return global ? v.color.ToColor() == own : Near(v.color.ToColor(), own);
    };
    UIVertex v;
    if (global) {
        // One axis drives the whole-mesh blend, so a diagonal falls back to Vertical. The field
        // itself is changed, and a later switch to Local finds Vertical too.
        if (gradientDir == GradientDir::DiagonalLeftToRight || gradientDir == GradientDir::DiagonalRightToLeft)
            gradientDir = GradientDir::Vertical;
        const int axis = gradientDir == GradientDir::Vertical ? 1 : 0;
        // The first and last vertices of the stream set the ends of the blend: vertex1 at the
        // first, vertex2 at the last. With start 10 and end -10, a vertex at 5 gets t = 15 / 20 =
        // 0.75, three quarters vertex1. Vertices beyond either end are clamped to that end's
        // colour.
        const float end = m_vertexList.back().position[axis], start = m_vertexList.front().position[axis];
        for (int i = 0; i < n; ++i) {
            vh.PopulateUIVertex(v, i);
            if (!tinted(v)) continue;
            // A mesh without extent on the axis (one line) takes the first colour throughout.
            float t = start == end ? 1.0f : std::clamp((v.position[axis] - end) / (start - end), 0.0f, 1.0f);
            v.color = Tint(v.color, Lerp(vertex2, vertex1, t));
            vh.SetUIVertex(v, i);
        }
        return;
    }
    const Color half = Lerp(vertex2, vertex1, 0.5f);
    for (int i = 0; i < n; ++i) {
        vh.PopulateUIVertex(v, i);
        if (!tinted(v)) continue;
        // Every four consecutive vertices count as one quad, so k is the corner. Corners 0 and 1
        // share the edge coloured first in Vertical, 0 and 3 the one in Horizontal; a diagonal
        // gives the two corners off its line the halfway colour.
        const int k = i % 4;
        const Color* c = &vertex2;
        switch (gradientDir) {
        case GradientDir::Vertical: c = k <= 1 ? &vertex1 : &vertex2; break;
        case GradientDir::Horizontal: c = k == 0 || k == 3 ? &vertex1 : &vertex2; break;
        case GradientDir::DiagonalLeftToRight: c = k == 0 ? &vertex1 : k == 2 ? &vertex2 : &half; break;
        case GradientDir::DiagonalRightToLeft: c = k == 1 ? &vertex1 : k == 3 ? &vertex2 : &half; break;
        }
        v.color = Tint(v.color, *c);
        vh.SetUIVertex(v, i);
    }
}

// ---- UIImageMirror ----

void UIImageMirror::Deserialize(const nlohmann::json& f) {
    BaseMeshEffect::Deserialize(f);
    _direction = MirrorDir(std::clamp(f.value("_direction", int(_direction)), 0, 2));
}

// Sizes the object for the whole mirrored picture: a 100 by 40 sprite at one pixel per unit
// becomes 200 by 40 for Horizontal and 200 by 80 for Quater.
void UIImageMirror::SetNativeSize() {
    auto* image = GetComponent<engine::Image>();
    if (!image || !image->overrideSprite()) return;
    engine::Sprite* s = image->overrideSprite();
    glm::vec2 size = glm::vec2(s->rect.width, s->rect.height) / image->pixelsPerUnit();
    if (_direction != MirrorDir::Vertical) size.x *= 2;
    if (_direction != MirrorDir::Horizontal) size.y *= 2;
    engine::RectTransform* rt = image->rectTransform();
    // With both anchors at one point the size delta is the actual size, not an addition to a
    // stretched parent area.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(size);
    image->SetAllDirty();
}

void UIImageMirror::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive()) return;
    auto* image = dynamic_cast<engine::Image*>(graphic());
    // The triangles below use fixed indices, which hold only for a plain image of exactly four
    // vertices.
    if (!image || image->type() != engine::Image::Type::Simple || vh.currentVertCount() != 4) return;
    const engine::Rect r = image->GetPixelAdjustedRect();
    const glm::vec2 centre = r.center();
    const bool h = _direction != MirrorDir::Vertical, v = _direction != MirrorDir::Horizontal;
    UIVertex vert;
    for (int i = 0; i < 4; ++i) {
        vh.PopulateUIVertex(vert, i);
        // Halves the distance to the rect's minimum edge. With x from -50 to 50, the corner at 50
        // moves to 0, the centre, and the one at -50 stays.
        if (h) vert.position.x = (vert.position.x + r.x) * 0.5f;
        if (v) vert.position.y = (vert.position.y + r.y) * 0.5f;
        vh.SetUIVertex(vert, i);
    }
    // Appends a copy of a vertex reflected about the centre line, so -50 about 0 gives 50. The
    // copy keeps the source's texture coordinates, which is what makes the picture appear
    // mirrored.
    auto mirror = [&](int source, int axis) {
        vh.PopulateUIVertex(vert, source);
        vert.position[axis] = 2 * centre[axis] - vert.position[axis];
        vh.AddVert(vert);
    };
    // Vertices 2 and 3 lie on the centre line and are shared by both halves, so only 0 and 1 need
    // copies; these become 4 and 5.
    if (h) {
        mirror(0, AxisX);
        mirror(1, AxisX);
        vh.AddTriangle(2, 4, 3);
        vh.AddTriangle(2, 5, 4);
    }
    if (_direction == MirrorDir::Vertical) {
        mirror(0, AxisY);
        mirror(3, AxisY);
        vh.AddTriangle(2, 1, 4);
        vh.AddTriangle(2, 4, 5);
    } else if (_direction == MirrorDir::Quater) {
        // This case follows the horizontal step, so 4 and 5 exist already. The new vertices are 6,
        // 7 and 8, nine in all, and 7 is the corner shared by the four added triangles. Changing
        // the order of the mirror calls would break these indices.
        mirror(0, AxisY);
        mirror(3, AxisY);
        mirror(4, AxisY);
        vh.AddTriangle(7, 1, 6);
        vh.AddTriangle(7, 2, 1);
        vh.AddTriangle(7, 5, 2);
        vh.AddTriangle(7, 8, 5);
    }
}

// ---- ShrinkText ----

void ShrinkText::OnPopulateMesh(engine::VertexHelper& vh) {
    // Without a font the mesh ends up empty and VisibleLines keeps its last value.
    vh.Clear();
    if (!font()) return;
    engine::RectTransform* rt = rectTransform();
    engine::TextGenerationSettings s = GetGenerationSettings(rt ? rt->rect().size() : glm::vec2(0.0f));
    if (!m_bestFit) {
        m_generator.PopulateWithErrors(m_text, s, gameObject());
    } else {
        const int length = int(engine::text::Utf16Length(m_text));
        // The loop picks the size itself, so the generator's own fitting must be off.
        s.resizeTextForBestFit = false;
        // Tries sizes from largest to smallest and stops at the first that shows every UTF-16
        // unit. If none does, the result for m_minSize stays. Each try is a full generation, so a
        // wide size range costs time.
        for (int size = m_maxSize; size >= m_minSize; --size) {
            s.fontSize = size;
            m_generator.PopulateWithErrors(m_text, s, gameObject());
            if (m_generator.characterCountVisible() == length) break;
        }
    }
    AddGeneratedQuads(vh, m_generator.verts());
    VisibleLines = m_generator.lineCount();
}

// ---- TextAlphaAdapter ----

void TextAlphaAdapter::Start() {
    m_text = engine::Ref<engine::Text>(GetComponent<engine::Text>());
    // Registration happens once, here; a text without rich text at this point is left alone
    // afterwards. OnEnable does nothing until this has run.
    m_registered = m_text && m_text->supportRichText();
    if (m_registered) Rewrite();
}

void TextAlphaAdapter::OnEnable() {
    if (m_registered) Rewrite();
}

// The text's vertices go dirty with every change of its text or colour; the tags follow before
// the canvas rebuilds the mesh later in the frame.
void TextAlphaAdapter::LateUpdate() {
    if (!m_registered || !m_text) return;
    if (m_text->text() != m_seenText || m_text->color().a != m_seenAlpha) Rewrite();
}

void TextAlphaAdapter::Rewrite() {
    engine::Text* text = m_text.get();
    if (!text) return;
    const std::string& src = text->text();
    const float alpha = text->color().a;
    std::string out;
    out.reserve(src.size() + 16);
    size_t last = 0;
    // The fraction is cut off: alpha 0.5 gives 127 and the suffix 7f.
    const int a = int(alpha * 255.0f);
    const std::string suffix = a <= 0 ? "00" : a >= 255 ? "ff" : fmt::format("{:02x}", a);
    const auto tags = Widgets::FindColorTags(src);
    for (auto [pos, len] : tags) {
        out.append(src, last, pos - last);
        // A span longer than 13 characters loses its last two before the suffix goes on, so
        // repeated rewrites replace the alpha and do not lengthen the tag: 13 characters grow to
        // 15, and 15 stay 15.
        out.append(src, pos, len > 13 ? len - 2 : len);
        out += suffix;
        last = pos + len;
    }
    if (!tags.empty()) {
        out.append(src, last);
        text->SetText(out);
    }
    // Storing the text as it reads after SetText keeps LateUpdate from taking this rewrite for a
    // new change.
    m_seenText = text->text();
    m_seenAlpha = alpha;
}
