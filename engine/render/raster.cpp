#include "engine/render/raster.h"

#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

namespace engine {

RasterTarget RasterTarget::Of(RenderTexture& rt, const Rect& viewport) {
    RasterTarget t;
    t.color = rt.colorBuffer();
    t.depth = rt.depthBuffer();
    t.width = rt.width();
    t.height = rt.height();
    t.viewport = viewport;
    t.x0 = std::clamp(int(std::floor(viewport.xMin())), 0, t.width);
    t.y0 = std::clamp(int(std::floor(viewport.yMin())), 0, t.height);
    t.x1 = std::clamp(int(std::ceil(viewport.xMax())), 0, t.width);
    t.y1 = std::clamp(int(std::ceil(viewport.yMax())), 0, t.height);
    return t;
}

namespace {

struct ScreenVertex {
    float x, y, z;  // pixels, depth 0..1
    float invW;
    glm::vec2 uvw;   // uv / w
    glm::vec4 cw;    // colour / w
};

inline uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

inline void Blend(Color32& dst, const glm::vec4& src, BlendMode mode) {
    switch (mode) {
    case BlendMode::Opaque: dst = {ToByte(src.r), ToByte(src.g), ToByte(src.b), ToByte(src.a)}; return;
    case BlendMode::Alpha: {
        float a = std::clamp(src.a, 0.0f, 1.0f), k = 1.0f - a;
        dst = {ToByte(src.r * a + dst.r / 255.0f * k), ToByte(src.g * a + dst.g / 255.0f * k), ToByte(src.b * a + dst.b / 255.0f * k),
               ToByte(a + dst.a / 255.0f * k)};
        return;
    }
    case BlendMode::Additive: {
        float a = std::clamp(src.a, 0.0f, 1.0f);
        dst = {ToByte(dst.r / 255.0f + src.r * a), ToByte(dst.g / 255.0f + src.g * a), ToByte(dst.b / 255.0f + src.b * a), dst.a};
        return;
    }
    }
}

void Rasterize(RasterTarget& t, const RasterState& s, ScreenVertex v0, ScreenVertex v1, ScreenVertex v2) {
    float area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
    if (area == 0 || !std::isfinite(area)) return;
    // Clockwise on screen (negative area with y up) is the front.
    bool front = area < 0;
    if (GL::invertCulling) front = !front;
    if ((s.cull == CullMode::Back && !front) || (s.cull == CullMode::Front && front)) return;
    if (area < 0) {
        std::swap(v1, v2);
        area = -area;
    }
    int minX = std::max(t.x0, int(std::floor(std::min({v0.x, v1.x, v2.x}))));
    int maxX = std::min(t.x1 - 1, int(std::ceil(std::max({v0.x, v1.x, v2.x}))));
    int minY = std::max(t.y0, int(std::floor(std::min({v0.y, v1.y, v2.y}))));
    int maxY = std::min(t.y1 - 1, int(std::ceil(std::max({v0.y, v1.y, v2.y}))));
    if (minX > maxX || minY > maxY) return;

    float inv = 1.0f / area;
    // Edge functions, each zero on one edge and the area at the opposite vertex.
    auto edge = [](const ScreenVertex& a, const ScreenVertex& b, float px, float py) {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    };
    float dx0 = -(v2.y - v1.y), dx1 = -(v0.y - v2.y), dx2 = -(v1.y - v0.y);

    bool textured = s.texture != nullptr;
    glm::vec4 tint = s.tint.vec();
    bool flatColour = !textured && v0.cw * (1.0f / v0.invW) == v1.cw * (1.0f / v1.invW) &&
                      v1.cw * (1.0f / v1.invW) == v2.cw * (1.0f / v2.invW);
    glm::vec4 fogColor = s.fogColor.vec();
    auto fog = [&](glm::vec4 c) {
        if (s.fogFactor >= 1.0f) return c;
        return glm::vec4(glm::mix(glm::vec3(fogColor), glm::vec3(c), s.fogFactor), c.a);
    };
    glm::vec4 flat = fog(tint * (v0.cw / v0.invW));
    Color32 flat32{ToByte(flat.r), ToByte(flat.g), ToByte(flat.b), ToByte(flat.a)};
    bool opaqueFlat = flatColour && s.blend == BlendMode::Opaque;
    const int stride = t.width;

    for (int y = minY; y <= maxY; ++y) {
        float py = float(y) + 0.5f, px = float(minX) + 0.5f;
        float e0 = edge(v1, v2, px, py), e1 = edge(v2, v0, px, py), e2 = edge(v0, v1, px, py);
        Color32* row = t.color + size_t(y) * size_t(stride);
        float* drow = t.depth ? t.depth + size_t(y) * size_t(stride) : nullptr;
        for (int x = minX; x <= maxX; ++x, e0 += dx0, e1 += dx1, e2 += dx2) {
            if (e0 < 0 || e1 < 0 || e2 < 0) continue;
            float b0 = e0 * inv, b1 = e1 * inv, b2 = e2 * inv;
            float z = b0 * v0.z + b1 * v1.z + b2 * v2.z;
            if (z < 0.0f || z > 1.0f) continue;
            if (drow && s.depthTest && z > drow[x]) continue;
            if (drow && s.depthWrite) drow[x] = z;
            if (opaqueFlat) {
                row[x] = flat32;
                continue;
            }
            glm::vec4 c;
            if (flatColour) {
                c = flat;
            } else {
                float w = 1.0f / (b0 * v0.invW + b1 * v1.invW + b2 * v2.invW);
                c = tint * ((b0 * v0.cw + b1 * v1.cw + b2 * v2.cw) * w);
                if (textured) {
                    glm::vec2 uv = (b0 * v0.uvw + b1 * v1.uvw + b2 * v2.uvw) * w;
                    uv = uv * glm::vec2(s.uvScaleOffset) + glm::vec2(s.uvScaleOffset.z, s.uvScaleOffset.w);
                    c *= s.texture->Sample(uv).vec();
                }
                c = fog(c);
            }
            Blend(row[x], c, s.blend);
        }
    }
}

ScreenVertex ToScreen(const RasterTarget& t, const RasterVertex& v) {
    float invW = 1.0f / v.clip.w;
    glm::vec3 ndc = glm::vec3(v.clip) * invW;
    ScreenVertex s;
    s.x = t.viewport.x + (ndc.x + 1.0f) * 0.5f * t.viewport.width;
    s.y = t.viewport.y + (ndc.y + 1.0f) * 0.5f * t.viewport.height;
    s.z = (ndc.z + 1.0f) * 0.5f;
    s.invW = invW;
    s.uvw = v.uv * invW;
    s.cw = v.color.vec() * invW;
    return s;
}

RasterVertex Lerp(const RasterVertex& a, const RasterVertex& b, float t) {
    return {a.clip + (b.clip - a.clip) * t, a.uv + (b.uv - a.uv) * t, Color(a.color.vec() + (b.color.vec() - a.color.vec()) * t)};
}

}  // namespace

void DrawTriangle(RasterTarget& target, const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    // Clip against the near plane (z >= -w); the rest is clipped per pixel.
    auto inside = [](const RasterVertex& v) { return v.clip.z >= -v.clip.w && v.clip.w > 1e-6f; };
    bool ia = inside(a), ib = inside(b), ic = inside(c);
    if (ia && ib && ic) {
        Rasterize(target, state, ToScreen(target, a), ToScreen(target, b), ToScreen(target, c));
        return;
    }
    if (!ia && !ib && !ic) return;
    RasterVertex in[3] = {a, b, c};
    RasterVertex out[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const RasterVertex& p = in[i];
        const RasterVertex& q = in[(i + 1) % 3];
        float dp = p.clip.z + p.clip.w, dq = q.clip.z + q.clip.w;
        bool pin = dp >= 0 && p.clip.w > 1e-6f;
        bool qin = dq >= 0 && q.clip.w > 1e-6f;
        if (pin) out[n++] = p;
        if (pin != qin) {
            float t = dp / (dp - dq);
            out[n++] = Lerp(p, q, t);
        }
    }
    for (int i = 1; i + 1 < n; ++i) {
        if (out[0].clip.w <= 1e-6f || out[i].clip.w <= 1e-6f || out[i + 1].clip.w <= 1e-6f) continue;
        Rasterize(target, state, ToScreen(target, out[0]), ToScreen(target, out[i]), ToScreen(target, out[i + 1]));
    }
}

void DrawTriangles2D(RasterTarget& target, const RasterState& state, std::span<const Vertex2D> vertices, std::span<const int> indices) {
    auto conv = [](const Vertex2D& v) {
        ScreenVertex s;
        s.x = v.position.x;
        s.y = v.position.y;
        s.z = v.position.z;
        s.invW = 1.0f;
        s.uvw = v.uv;
        s.cw = v.color.vec();
        return s;
    };
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        size_t a = size_t(indices[i]), b = size_t(indices[i + 1]), c = size_t(indices[i + 2]);
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        Rasterize(target, state, conv(vertices[a]), conv(vertices[b]), conv(vertices[c]));
    }
}

}  // namespace engine
