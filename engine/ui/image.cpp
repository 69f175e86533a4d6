/*
 * Generates the geometry for sprite and raw texture elements. OnPopulateMesh picks a builder by
 * the image's type: one quad, nine slices, repeated tiles or a partly filled shape, and the
 * builders fall back on each other when the sprite lacks what they need. Setters compare first and
 * then mark only what has to be redone. Sizes in sprite pixels are divided by pixelsPerUnit to get
 * rect units, while texture coordinates use the unscaled pixels. The optional alpha hit test maps
 * the point back through the same drawing rect the simple quad uses.
 */
#include "engine/ui/image.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/assets/template.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Image::SetSprite(Sprite* s) {
    if (m_sprite.get() == s) return;
    m_sprite = Ref<Sprite>(s);
    // A sprite can change the preferred size, the texture coordinates and the texture, so layout,
    // vertices and material are all marked.
    SetAllDirty();
}

void Image::SetOverrideSprite(Sprite* s) {
    if (m_override.get() == s) return;
    m_override = Ref<Sprite>(s);
    SetAllDirty();
}

// Each generated setter ignores an equal value and otherwise asks for a new mesh only.
#define IMAGE_SETTER(Name, field, Type) \
    void Image::Name(Type v) {          \
        if (field == v) return;         \
        field = v;                      \
        SetVerticesDirty();             \
    }
IMAGE_SETTER(SetType, m_type, Type)
IMAGE_SETTER(SetPreserveAspect, m_preserveAspect, bool)
IMAGE_SETTER(SetFillCenter, m_fillCenter, bool)
IMAGE_SETTER(SetFillMethod, m_fillMethod, FillMethod)
IMAGE_SETTER(SetFillOrigin, m_fillOrigin, int)
IMAGE_SETTER(SetFillClockwise, m_fillClockwise, bool)
#undef IMAGE_SETTER

void Image::SetFillAmount(float a) {
    // Clamped before the comparison, so setting 1.5 on an image that is already full changes
    // nothing.
    a = std::clamp(a, 0.0f, 1.0f);
    if (m_fillAmount == a) return;
    m_fillAmount = a;
    SetVerticesDirty();
}

// Sprite pixels per rect unit: a sprite at 200 on a canvas with reference 100 gives 2, so 64
// pixels span 32 units. Both sides default to 100 when there is no sprite or canvas.
float Image::pixelsPerUnit() const {
    float spritePpu = overrideSprite() ? overrideSprite()->pixelsPerUnit : 100.0f;
    float reference = canvas() ? canvas()->referencePixelsPerUnit() : 100.0f;
    return spritePpu / reference;
}

bool Image::hasBorder() const {
    Sprite* s = overrideSprite();
    return s && glm::dot(s->border, s->border) > 0;
}

const Texture2D* Image::mainTexture() const {
    Sprite* s = overrideSprite();
    return s ? s->texture.get() : nullptr;
}

float Image::preferredWidth() const {
    Sprite* s = overrideSprite();
    if (!s) return 0;
    // Sliced and tiled middles can shrink to nothing, so only the borders ask for room: borders of
    // 10 and 12 pixels at ratio 2 need 11 units.
    if (m_type == Type::Sliced || m_type == Type::Tiled) return (s->border.x + s->border.z) / pixelsPerUnit();
    return s->rect.width / pixelsPerUnit();
}

float Image::preferredHeight() const {
    Sprite* s = overrideSprite();
    if (!s) return 0;
    if (m_type == Type::Sliced || m_type == Type::Tiled) return (s->border.y + s->border.w) / pixelsPerUnit();
    return s->rect.height / pixelsPerUnit();
}

void Image::SetNativeSize() {
    Sprite* s = overrideSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    // Both anchors are brought together first, so the size delta alone gives the size instead of
    // adding to a stretched span.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(glm::vec2(s->rect.width, s->rect.height) / pixelsPerUnit());
    SetAllDirty();
}

bool Image::IsRaycastLocationValid(glm::vec2 sp, const Camera* cam) const {
    // A threshold of zero or less switches the test off and the whole rect accepts hits, without
    // reading the texture.
    if (alphaHitTestMinimumThreshold <= 0) return true;
    Sprite* s = overrideSprite();
    if (!s || !s->texture) return true;
    glm::vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), sp, cam, local)) return false;
    Rect r = DrawingRect();
    // Position as a fraction of the drawing rect; the tiny minimum avoids dividing by zero on an
    // empty rect.
    glm::vec2 t = (local - glm::vec2(r.x, r.y)) / glm::max(r.size(), glm::vec2(1e-6f));
    // Halfway across a sprite at x 64 and 32 wide is pixel 80, which in a texture 256 wide samples
    // at 0.3125.
    glm::vec2 px = glm::vec2(s->rect.x, s->rect.y) + t * s->rect.size();
    const Texture2D& tex = *s->texture;
    return tex.GetPixelBilinear(px.x / float(tex.width()), px.y / float(tex.height())).a >= alphaHitTestMinimumThreshold;
}

// The rect drawn in: the pixel-adjusted rect, narrowed to the sprite's aspect when asked.
Rect Image::DrawingRect() const {
    Rect r = GetPixelAdjustedRect();
    Sprite* s = overrideSprite();
    // The height checks guard the two ratio divisions below.
    if (!m_preserveAspect || !s || s->rect.height <= 0 || r.height <= 0) return r;
    float spriteRatio = s->rect.width / s->rect.height, rectRatio = r.width / r.height;
    glm::vec2 pivot = rectTransform()->pivot();
    // A 200 by 100 sprite in a 100 by 100 rect has ratio 2 against 1, so the height becomes 50 and
    // the spare 50 is split by the pivot: at pivot 0.5 the rect moves up by 25.
    if (spriteRatio > rectRatio) {
        float h = r.width / spriteRatio;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        float w = r.height * spriteRatio;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

namespace {
// Corners run clockwise from the bottom left. Indices start at the current vertex count, so calls
// can be chained into one mesh.
void Quad(VertexHelper& vh, glm::vec2 lo, glm::vec2 hi, glm::vec2 uvLo, glm::vec2 uvHi, Color32 c) {
    int start = vh.currentVertCount();
    vh.AddVert({lo.x, lo.y, 0}, c, {uvLo.x, uvLo.y});
    vh.AddVert({lo.x, hi.y, 0}, c, {uvLo.x, uvHi.y});
    vh.AddVert({hi.x, hi.y, 0}, c, {uvHi.x, uvHi.y});
    vh.AddVert({hi.x, lo.y, 0}, c, {uvHi.x, uvLo.y});
    vh.AddTriangle(start, start + 1, start + 2);
    vh.AddTriangle(start + 2, start + 3, start);
}

glm::vec4 SpriteUv(const Sprite* s) { return s ? s->uv() : glm::vec4(0, 0, 1, 1); }

// The nine cells' edges over the rect and in the texture; the borders shrink together along an
// axis the rect is too small to hold both on.
struct NineSlice {
    // Four edges bound three cells per axis: cell x spans xs[x] to xs[x + 1] and samples us[x] to
    // us[x + 1].
    float xs[4], ys[4], us[4], vs[4];
    NineSlice(const Sprite& s, const Rect& r, float ppu) {
        glm::vec4 border = s.border / ppu;
        const glm::vec2 total(border.x + border.z, border.y + border.w);
        for (int axis = 0; axis < 2; ++axis)
            if (total[axis] > r.size()[axis] && total[axis] > 0) {
                // Borders of 30 and 30 on a rect 40 wide give k = 2/3, so each becomes 20 and the
                // middle has no width. The texture edges below keep the full border, so corners
                // are squeezed, not cropped.
                const float k = r.size()[axis] / total[axis];
                border[axis] *= k;
                border[axis + 2] *= k;
            }
        const Texture2D* tex = s.texture.get();
        // Without a texture the sprite's own size is the divisor.
        const glm::vec2 texSize = tex ? glm::vec2(float(tex->width()), float(tex->height())) : glm::vec2(s.rect.width, s.rect.height);
        const glm::vec4 uv = s.uv();
        xs[0] = r.xMin(), xs[1] = r.xMin() + border.x, xs[2] = r.xMax() - border.z, xs[3] = r.xMax();
        ys[0] = r.yMin(), ys[1] = r.yMin() + border.y, ys[2] = r.yMax() - border.w, ys[3] = r.yMax();
        us[0] = uv.x, us[1] = uv.x + s.border.x / texSize.x, us[2] = uv.z - s.border.z / texSize.x, us[3] = uv.z;
        vs[0] = uv.y, vs[1] = uv.y + s.border.y / texSize.y, vs[2] = uv.w - s.border.w / texSize.y, vs[3] = uv.w;
    }
    // Also true for edges that crossed, so no flipped quads are made and the tiling loops get a
    // positive step.
    bool Empty(int x, int y) const { return xs[x + 1] <= xs[x] || ys[y + 1] <= ys[y]; }
};
}  // namespace

void Image::Simple(VertexHelper& vh) const {
    Rect r = DrawingRect();
    glm::vec4 uv = SpriteUv(overrideSprite());
    Quad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, {uv.x, uv.y}, {uv.z, uv.w}, Color32::From(m_color));
}

void Image::Sliced(VertexHelper& vh) const {
    // A border implies a sprite, which is what makes the dereference below valid.
    if (!hasBorder()) {
        Simple(vh);
        return;
    }
    const NineSlice n(*overrideSprite(), GetPixelAdjustedRect(), pixelsPerUnit());
    const Color32 c = Color32::From(m_color);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if ((!m_fillCenter && x == 1 && y == 1) || n.Empty(x, y)) continue;
            Quad(vh, {n.xs[x], n.ys[y]}, {n.xs[x + 1], n.ys[y + 1]}, {n.us[x], n.vs[y]}, {n.us[x + 1], n.vs[y + 1]}, c);
        }
}

void Image::Tiled(VertexHelper& vh) const {
    Sprite* s = overrideSprite();
    if (!s) {
        Simple(vh);
        return;
    }
    const float ppu = pixelsPerUnit();
    // One tile is the sprite without its borders: 64 pixels wide with borders of 16 and 16 at
    // ratio 1 leaves 32 units.
    glm::vec2 tile = (glm::vec2(s->rect.width - s->border.x - s->border.z, s->rect.height - s->border.y - s->border.w)) / ppu;
    // With no middle to repeat, a tile would have no size and the loops below could not advance.
    if (tile.x <= 0 || tile.y <= 0) {
        Sliced(vh);
        return;
    }
    const NineSlice n(*s, GetPixelAdjustedRect(), ppu);
    const auto& [xs, ys, us, vs] = n;
    // A tiny tile over a large rect would need more vertices than a mesh holds: tiles grow instead.
    constexpr double kMaxTiles = 16000;
    const double across = std::ceil(double(xs[2] - xs[1]) / tile.x), up = std::ceil(double(ys[2] - ys[1]) / tile.y);
    // Scaling both sides by the square root cuts the middle's count by about the full ratio: 64000
    // tiles is 4 times the limit, so tiles double in each direction. Doubles keep very large
    // counts exact enough to compare.
    if (const double count = across * up + 2 * (across + up); count > kMaxTiles) tile *= float(std::sqrt(count / kMaxTiles));
    const Color32 c = Color32::From(m_color);
    // One cell of the nine: the middle row and column repeat along their length, the corners not.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if ((!m_fillCenter && x == 1 && y == 1) || n.Empty(x, y)) continue;
            // Outside the middle the step is the whole cell, so the loop runs once along that
            // axis.
            const glm::vec2 step(x == 1 ? tile.x : xs[x + 1] - xs[x], y == 1 ? tile.y : ys[y + 1] - ys[y]);
            for (int j = 0; ys[y] + float(j) * step.y < ys[y + 1]; ++j) {
                const float y0 = ys[y] + float(j) * step.y, y1 = std::min(y0 + step.y, ys[y + 1]);
                // The last tile is cropped, not squeezed. A cell 80 wide with tiles of 32 starts
                // them at 0, 32 and 64; the last is 16 wide and uses half of the texture range.
                const float v1 = vs[y] + (vs[y + 1] - vs[y]) * (y1 - y0) / step.y;
                for (int i = 0; xs[x] + float(i) * step.x < xs[x + 1]; ++i) {
                    const float x0 = xs[x] + float(i) * step.x, x1 = std::min(x0 + step.x, xs[x + 1]);
                    const float u1 = us[x] + (us[x + 1] - us[x]) * (x1 - x0) / step.x;
                    Quad(vh, {x0, y0}, {x1, y1}, {us[x], vs[y]}, {u1, v1}, c);
                }
            }
        }
}

void Image::Filled(VertexHelper& vh) const {
    // Almost empty fills produce no geometry.
    if (m_fillAmount < 0.001f) return;
    if (m_fillMethod != FillMethod::Horizontal && m_fillMethod != FillMethod::Vertical) {
        RadialFilled(vh);
        return;
    }
    Rect r = DrawingRect();
    glm::vec4 uv = SpriteUv(overrideSprite());
    glm::vec2 lo(r.xMin(), r.yMin()), hi(r.xMax(), r.yMax());
    glm::vec2 uvLo(uv.x, uv.y), uvHi(uv.z, uv.w);
    int axis = m_fillMethod == FillMethod::Vertical ? 1 : 0;
    float f = m_fillAmount;
    // Origin 1 fills from the right or top; other values fill from the left or bottom. Position
    // and texture shrink by the same fraction, so the picture is cut off: amount 0.25 over 0 to
    // 200 from origin 1 leaves 150 to 200.
    if (m_fillOrigin == 1) {
        lo[axis] = hi[axis] - (hi[axis] - lo[axis]) * f;
        uvLo[axis] = uvHi[axis] - (uvHi[axis] - uvLo[axis]) * f;
    } else {
        hi[axis] = lo[axis] + (hi[axis] - lo[axis]) * f;
        uvHi[axis] = uvLo[axis] + (uvHi[axis] - uvLo[axis]) * f;
    }
    Quad(vh, lo, hi, uvLo, uvHi, Color32::From(m_color));
}

// The part of the rect swept by a ray from the pivot turning through the filled angle: a fan
// from the pivot over the point where the ray starts, the corners passed and where it stops.
void Image::RadialFilled(VertexHelper& vh) const {
    Rect r = DrawingRect();
    const glm::vec2 lo(r.xMin(), r.yMin()), hi(r.xMax(), r.yMax());
    // An empty rect would divide by zero when positions are turned into texture coordinates.
    if (hi.x <= lo.x || hi.y <= lo.y) return;
    const glm::vec2 mid = (lo + hi) * 0.5f;
    const glm::vec2 corners[4] = {lo, {lo.x, hi.y}, hi, {hi.x, lo.y}};  // clockwise from bottom-left
    // The origin is stored unchecked, so it is limited here before it indexes the four-entry
    // tables.
    const int o = std::clamp(m_fillOrigin, 0, 3);
    float range = 360;
    glm::vec2 pivot = mid, start;  // the direction the clockwise sweep starts from
    if (m_fillMethod == FillMethod::Radial90) {
        // Each start runs along a side of the rect so that 90 clockwise degrees cover it: from the
        // bottom left corner the ray starts upward and ends pointing right.
        static constexpr glm::vec2 kStarts[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        range = 90, pivot = corners[o], start = kStarts[o];
    } else if (m_fillMethod == FillMethod::Radial180) {
        static constexpr glm::vec2 kStarts[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
        const glm::vec2 edges[4] = {{mid.x, lo.y}, {lo.x, mid.y}, {mid.x, hi.y}, {hi.x, mid.y}};
        range = 180, pivot = edges[o], start = kStarts[o];
    } else {
        static constexpr glm::vec2 kStarts[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
        start = kStarts[o];
    }
    const float swept = range * m_fillAmount;
    // Angles run clockwise from the start direction; a counter-clockwise fill keeps the far end.
    const float from = m_fillClockwise ? 0.0f : range - swept, to = m_fillClockwise ? swept : range;
    constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
    // Turns the start direction clockwise, then follows it from the pivot to the nearest side of
    // the rect. A component of rounding size is ignored: with the pivot on that side it would give
    // distance 0 and collapse the point onto the pivot.
    auto along = [&](float degrees) {
        const float c = std::cos(degrees * kRad), sn = std::sin(degrees * kRad);
        const glm::vec2 d(start.x * c + start.y * sn, -start.x * sn + start.y * c);
        float t = std::numeric_limits<float>::max();
        for (int a = 0; a < 2; ++a) {
            if (d[a] > 1e-6f) t = std::min(t, (hi[a] - pivot[a]) / d[a]);
            else if (d[a] < -1e-6f) t = std::min(t, (lo[a] - pivot[a]) / d[a]);
        }
        return pivot + d * t;
    };
    std::vector<std::pair<float, glm::vec2>> edge{{from, along(from)}};
    for (const glm::vec2& corner : corners) {
        const glm::vec2 v = corner - pivot;
        // For a quarter fill one corner is the pivot itself and has no angle.
        if (glm::dot(v, v) < 1e-8f) continue;
        // Clockwise angle from the start direction: start (0, 1) and a corner straight to the
        // right give 90. Negative results are moved into 0 to 360.
        float angle = std::atan2(start.y * v.x - start.x * v.y, glm::dot(start, v)) / kRad;
        if (angle < 0) angle += 360;
        // Strict limits leave out corners on the first or last ray, which along already supplies.
        if (angle > from && angle < to) edge.emplace_back(angle, corner);
    }
    // The first entry stays in front and the end point is added after the sort. A quarter fill of
    // a square at 0.75 gives angles 0, 45 and 67.5, hence two triangles.
    std::sort(edge.begin() + 1, edge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    edge.emplace_back(to, along(to));
    const glm::vec4 uv = SpriteUv(overrideSprite());
    const Color32 c = Color32::From(m_color);
    auto vert = [&](glm::vec2 p) {
        const glm::vec2 t = (p - lo) / (hi - lo);
        vh.AddVert({p.x, p.y, 0}, c, {uv.x + (uv.z - uv.x) * t.x, uv.y + (uv.w - uv.y) * t.y});
    };
    const int centre = vh.currentVertCount();
    vert(pivot);
    for (const auto& [angle, p] : edge) vert(p);
    // The pivot is vertex centre and edge point i - 1 is centre + i, so n edge points make n - 1
    // triangles.
    for (int i = 1; i < int(edge.size()); ++i) vh.AddTriangle(centre, centre + i, centre + i + 1);
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    switch (m_type) {
    case Type::Simple: Simple(vh); break;
    case Type::Sliced: Sliced(vh); break;
    case Type::Tiled: Tiled(vh); break;
    case Type::Filled: Filled(vh); break;
    }
}

void Image::Deserialize(const nlohmann::json& f) {
    MaskableGraphic::Deserialize(f);
    // Numbers out of range are clamped before the cast, so a stored 7 becomes 3 and the switch in
    // OnPopulateMesh still finds a case.
    m_type = Type(std::clamp(f.value("type", int(m_type)), 0, 3));
    m_preserveAspect = f.value("preserveAspect", m_preserveAspect);
    m_fillCenter = f.value("fillCenter", m_fillCenter);
    m_fillMethod = FillMethod(std::clamp(f.value("fillMethod", int(m_fillMethod)), 0, 4));
    m_fillAmount = std::clamp(f.value("fillAmount", m_fillAmount), 0.0f, 1.0f);
    m_fillOrigin = f.value("fillOrigin", m_fillOrigin);
    m_fillClockwise = f.value("fillClockwise", m_fillClockwise);
    // A missing key keeps the present sprite.
    if (f.contains("sprite")) m_sprite = Ref<Sprite>(ReferenceField<Sprite>(f, "sprite"));
}

void RawImage::SetTexture(Texture* t) {
    if (m_texture.get() == t) return;
    m_texture = Ref<Texture>(t);
    // The mesh depends on the UV rect, the colour and the rect, not on the texture, so the
    // vertices stay as they are.
    SetMaterialDirty();
}

void RawImage::SetUVRect(const Rect& r) {
    if (m_uvRect == r) return;
    m_uvRect = r;
    SetVerticesDirty();
}

void RawImage::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!m_texture || !rt) return;
    rt->SetAnchorMax(rt->anchorMin());
    // Only the shown part of the texture counts: 512 pixels wide with a UV width of 0.5 gives 256.
    rt->SetSizeDelta({float(m_texture->width()) * m_uvRect.width, float(m_texture->height()) * m_uvRect.height});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    // The UV rect is passed on unclamped, so it may reach beyond 0 to 1.
    Quad(vh, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, {m_uvRect.xMin(), m_uvRect.yMin()}, {m_uvRect.xMax(), m_uvRect.yMax()},
         Color32::From(m_color));
}

void RawImage::Deserialize(const nlohmann::json& f) {
    MaskableGraphic::Deserialize(f);
    // Needs all four numbers; a shorter array or another type leaves the current UV rect.
    if (auto it = f.find("uvRect"); it != f.end() && it->is_array() && it->size() >= 4)
        m_uvRect = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
    if (f.contains("texture")) m_texture = Ref<Texture>(ReferenceField<Texture>(f, "texture"));
}

}  // namespace engine
