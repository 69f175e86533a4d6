/*
 * Turns triangles into blended pixels of a colour buffer, with an optional depth buffer.
 * Clip-space triangles are cut at the near plane, projected and handed to Rasterize, which finds
 * the covered pixels of each row and fills or shades them. 2D triangle lists end there too, except
 * that a pair forming an upright rectangle of one colour can be drawn as spans. The target's pixel
 * rectangle bounds the loops over pixels, so it must lie within the buffers before anything is
 * drawn. Between calls only a per-thread scratch vector is kept.
 */
#include "engine/render/raster.h"

#include "engine/render/camera.h"
#include "engine/render/fill.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace engine {

// The viewport's edges are rounded outward and then clamped to the texture: xMin 10.3 and xMax
// 20.2 give the columns [10, 21). The viewport itself is kept unrounded, because projection needs
// its exact place.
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

// The rectangle can only shrink, so it stays inside the target. Rectangles that do not meet leave
// x0 >= x1 or y0 >= y1, which the drawing code takes as nothing to draw.
void RasterTarget::ClipTo(int cx0, int cy0, int cx1, int cy1) {
    x0 = std::max(x0, cx0);
    y0 = std::max(y0, cy0);
    x1 = std::min(x1, cx1);
    y1 = std::min(y1, cy1);
}

namespace {

// Pixels are blended in 8-bit integers: v / 255 rounded, for v up to 255 * 255 * 2.
inline uint32_t Div255(uint32_t v) {
    // Division by shifts: v = 1000 becomes 1128, then (1128 + 4) >> 8 = 4, the rounded value of
    // 3.92.
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// The clamp comes before the conversion, since a float outside the byte's range has no defined
// result there. 0.5 gives 128.
inline uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
inline Color32 ToColor32(const glm::vec4& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

inline void BlendPixel(Color32& d, Color32 s, BlendMode mode) {
    switch (mode) {
    case BlendMode::Opaque: d = s; return;
    case BlendMode::Alpha: {
        // The target's alpha gathers coverage instead of being weighted by itself: 128 over 128
        // gives 192.
        uint32_t a = s.a, k = 255 - a;
        d = {uint8_t(Div255(s.r * a + d.r * k)), uint8_t(Div255(s.g * a + d.g * k)), uint8_t(Div255(s.b * a + d.b * k)),
             uint8_t(Div255(a * 255 + d.a * k))};
        return;
    }
    case BlendMode::Additive: {
        // The source is scaled by its alpha and the sum stops at 255 instead of wrapping. The
        // target keeps its own alpha.
        uint32_t a = s.a;
        auto add = [a](uint8_t dst, uint8_t src) { return uint8_t(std::min<uint32_t>(255, dst + Div255(src * a))); };
        d = {add(d.r, s.r), add(d.g, s.g), add(d.b, s.b), d.a};
        return;
    }
    }
}

// One colour alpha-blended over a run of pixels, four at a time.
void BlendSpan(Color32* d, size_t n, Color32 s) {
    // Both shortcuts give what the blend would: at alpha 255 the old pixel has weight 0, at alpha
    // 0 it has weight 255 and comes back unchanged.
    if (s.a == 255) {
        FillSpan(d, n, s);
        return;
    }
    if (s.a == 0) return;
    const uint16_t a = s.a, k = 255 - a;
    const __m128i zero = _mm_setzero_si128();
    // Two pixels' worth of colour times alpha, in the channel order of Color32. The casts may turn
    // a product negative, but its 16 bits are the same and the code below shifts them as unsigned.
    // The largest sum, 255 * 255 + 128 = 65153, still fits a lane, also after Div255's second
    // addition.
    const __m128i source = _mm_setr_epi16(int16_t(s.r * a), int16_t(s.g * a), int16_t(s.b * a), int16_t(255 * a), int16_t(s.r * a),
                                          int16_t(s.g * a), int16_t(s.b * a), int16_t(255 * a));
    const __m128i keep = _mm_set1_epi16(int16_t(k)), half = _mm_set1_epi16(128);
    auto blend = [&](__m128i px) {
        __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), keep), source), half);
        __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), keep), source), half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        return _mm_packus_epi16(lo, hi);
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(p, blend(_mm_loadu_si128(p)));
    }
    // The last one to three pixels use the same formula, so no difference shows where the groups
    // of four end.
    for (; i < n; ++i) BlendPixel(d[i], s, BlendMode::Alpha);
}

// Depth-tested pixels of one opaque colour, four at a time: z = z0 + k * dz at the k-th pixel.
void FillDepthSpan(Color32* row, float* drow, int n, float z0, float dz, Color32 colour, bool test, bool write) {
    uint32_t bits;
    std::memcpy(&bits, &colour, sizeof bits);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), base = _mm_set1_ps(z0), step = _mm_set1_ps(dz), four = _mm_set1_ps(4.0f);
    const __m128i fill = _mm_set1_epi32(int32_t(bits));
    __m128 k = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    int x = 0;
    for (; x + 4 <= n; x += 4, k = _mm_add_ps(k, four)) {
        __m128 z = _mm_add_ps(base, _mm_mul_ps(k, step));
        // As the one-pixel test: a pixel is left when z < 0, z > 1 or z is behind what is drawn.
        __m128 skip = _mm_or_ps(_mm_cmplt_ps(z, zero), _mm_cmpgt_ps(z, one));
        // The depth row may be null when neither flag is set, so it is read only if one of them
        // is.
        __m128 depth = test || write ? _mm_loadu_ps(drow + x) : zero;
        // Only a greater depth is refused; at equal depth the later triangle wins.
        if (test) skip = _mm_or_ps(skip, _mm_cmpgt_ps(z, depth));
        int left = _mm_movemask_ps(skip);
        if (left == 0xF) continue;
        auto* px = reinterpret_cast<__m128i*>(row + x);
        if (left == 0) {
            if (write) _mm_storeu_ps(drow + x, z);
            _mm_storeu_si128(px, fill);
            continue;
        }
        // Some of the four are left: the mask picks the old depth and colour for those and the new
        // ones for the rest.
        if (write) _mm_storeu_ps(drow + x, _mm_or_ps(_mm_and_ps(skip, depth), _mm_andnot_ps(skip, z)));
        __m128i keep = _mm_castps_si128(skip);
        _mm_storeu_si128(px, _mm_or_si128(_mm_and_si128(keep, _mm_loadu_si128(px)), _mm_andnot_si128(keep, fill)));
    }
    for (; x < n; ++x) {
        float z = z0 + float(x) * dz;
        if (z < 0.0f || z > 1.0f) continue;
        if (test && z > drow[x]) continue;
        if (write) drow[x] = z;
        row[x] = colour;
    }
}

// `sameColour`: the three vertices have one colour (told by the caller, which has it unscaled).
void Rasterize(RasterTarget& t, const RasterState& s, ScreenVertex v0, ScreenVertex v1, ScreenVertex v2, bool sameColour) {
    // Culling must come before the swap below, because it reads the winding from the sign of the
    // area. What passes has a finite area other than zero.
    if (Culled(s, v0, v1, v2)) return;
    float area = SignedArea(v0, v1, v2);
    if (area < 0) {
        // With the area made positive, inside means >= 0 for all three edge functions, whichever
        // way the triangle was wound. The vertices are copies, so their colours and coordinates
        // move along and the caller's stay as they were.
        std::swap(v1, v2);
        area = -area;
    }
    // The bounds are inclusive, hence the - 1 on the exclusive x1 and y1 of the target.
    int minX = std::max(t.x0, int(std::floor(std::min({v0.x, v1.x, v2.x}))));
    int maxX = std::min(t.x1 - 1, int(std::ceil(std::max({v0.x, v1.x, v2.x}))));
    int minY = std::max(t.y0, int(std::floor(std::min({v0.y, v1.y, v2.y}))));
    int maxY = std::min(t.y1 - 1, int(std::ceil(std::max({v0.y, v1.y, v2.y}))));
    if (minX > maxX || minY > maxY) return;

    // Edge functions, each zero on one edge and the area at the opposite vertex; a pixel whose
    // centre none of them puts outside is drawn.
    struct Edge {
        // The sign tells the side of the line a-b: for (0, 0) to (4, 0), the point (1, 2) gives 4
        // * 2 = 8 and (1, -2) gives -8.
        float ax, ay, bx, by;
        float at(float px, float py) const { return (bx - ax) * (py - ay) - (by - ay) * (px - ax); }
    };
    const Edge edges[3] = {{v1.x, v1.y, v2.x, v2.y}, {v2.x, v2.y, v0.x, v0.y}, {v0.x, v0.y, v1.x, v1.y}};
    auto inside = [&](int x, float py) {
        float px = float(x) + 0.5f;
        return edges[0].at(px, py) >= 0 && edges[1].at(px, py) >= 0 && edges[2].at(px, py) >= 0;
    };
    // An edge function times this is the weight of the opposite vertex; the three weights add up
    // to 1.
    const float inv = 1.0f / area;
    // Along a row each edge function grows by -(by - ay) a pixel, and so do depth and the rest.
    const float step[3] = {-(v2.y - v1.y), -(v0.y - v2.y), -(v1.y - v0.y)};
    // Depth is already divided by w, so it is linear on screen and one step per pixel holds for
    // the whole triangle.
    const float dz = (step[0] * v0.z + step[1] * v1.z + step[2] * v2.z) * inv;

    const Color32* texels = s.texture ? s.texture->drawPixels() : nullptr;
    bool textured = texels && s.texture->width() > 0 && s.texture->height() > 0;
    glm::vec4 tint = s.tint.vec();
    const Texture* screenTexture = s.screenTexture && s.screenTexture->width() > 0 && s.screenTexture->height() > 0 ? s.screenTexture : nullptr;
    // Emission, grey and fog are the same over the whole triangle, so without textures a shared
    // vertex colour gives one final colour, worked out once in `flat`.
    bool flatColour = !textured && !screenTexture && sameColour;
    const glm::vec3 emission(s.emission.r, s.emission.g, s.emission.b), fogColor(s.fogColor.r, s.fogColor.g, s.fogColor.b);
    const float gray = std::clamp(s.gray, 0.0f, 1.0f);
    // After the textures: emission, grey, fog.
    auto finish = [&](glm::vec4 c) {
        // The order shows in the result: emission is greyed along with the surface, and fog then
        // covers both. fogFactor 1 leaves the colour alone, 0 gives the fog colour. Alpha passes
        // through untouched.
        glm::vec3 rgb = glm::vec3(c) + emission;
        if (gray > 0.0f) rgb = glm::mix(rgb, glm::vec3(glm::dot(rgb, glm::vec3(0.299f, 0.587f, 0.114f))), gray);
        if (s.fogFactor < 1.0f) rgb = glm::mix(fogColor, rgb, s.fogFactor);
        return ToColor32(glm::vec4(rgb, c.a));
    };
    // cw holds colour / w, so dividing by invW brings back the plain vertex colour.
    const Color32 flat = finish(tint * (v0.cw / v0.invW));
    const bool test = t.depth && s.depthTest, write = t.depth && s.depthWrite;
    const int stride = t.width;
    const float toU = 1.0f / t.viewport.width, toV = 1.0f / t.viewport.height;
    auto times = [](glm::vec4 c, Color32 texel) { return c * glm::vec4(texel.r, texel.g, texel.b, texel.a) * (1.0f / 255.0f); };
    // Colour and texture coordinates are not linear on screen, but their values divided by w are,
    // and so is 1 / w. Halfway between vertices with w 1 and w 3, 1 / w is 0.667, so w is 1.5 and
    // the nearer vertex weighs 0.5 * 1 * 1.5 = 0.75.
    auto shade = [&](Color32& pixel, int x, int y, float e0, float e1, float e2) {
        float b0 = e0 * inv, b1 = e1 * inv, b2 = e2 * inv;
        float w = 1.0f / (b0 * v0.invW + b1 * v1.invW + b2 * v2.invW);
        glm::vec4 c = tint * ((b0 * v0.cw + b1 * v1.cw + b2 * v2.cw) * w);
        if (textured) {
            glm::vec2 uv = (b0 * v0.uvw + b1 * v1.uvw + b2 * v2.uvw) * w;
            uv = uv * glm::vec2(s.uvScaleOffset) + glm::vec2(s.uvScaleOffset.z, s.uvScaleOffset.w);
            c = times(c, s.texture->Sample32(uv));
        }
        if (screenTexture)
            c = times(c, screenTexture->Sample32({(float(x) + 0.5f - t.viewport.x) * toU, (float(y) + 0.5f - t.viewport.y) * toV}));
        BlendPixel(pixel, finish(c), s.blend);
    };

    if (maxX - minX < 32) {
        // A narrow triangle: each row's pixels are tested in turn, cheaper than working out runs.
        // An edge function only grows or only shrinks along a row, so the pixels inside are one
        // run and the row ends with it.
        for (int y = minY; y <= maxY; ++y) {
            float py = float(y) + 0.5f, px = float(minX) + 0.5f;
            float e0 = edges[0].at(px, py), e1 = edges[1].at(px, py), e2 = edges[2].at(px, py);
            Color32* row = t.color + size_t(y) * size_t(stride);
            float* drow = t.depth ? t.depth + size_t(y) * size_t(stride) : nullptr;
            // The | evaluates all three comparisons without short-circuit jumps.
            auto outside = [&] { return (int(e0 < 0) | int(e1 < 0) | int(e2 < 0)) != 0; };
            int x = minX;
            // The first loop steps up to the run and the second draws until it ends. The edge
            // values advance in the loop header, so a pixel left by `continue` for its depth still
            // moves them on.
            for (; x <= maxX && outside(); ++x) e0 += step[0], e1 += step[1], e2 += step[2];
            for (; x <= maxX && !outside(); ++x, e0 += step[0], e1 += step[1], e2 += step[2]) {
                float z = (e0 * v0.z + e1 * v1.z + e2 * v2.z) * inv;
                if (z < 0.0f || z > 1.0f) continue;
                if (test && z > drow[x]) continue;
                if (write) drow[x] = z;
                if (flatColour && s.blend == BlendMode::Opaque)
                    row[x] = flat;
                else if (flatColour)
                    BlendPixel(row[x], flat, s.blend);
                else
                    shade(row[x], x, y, e0, e1, e2);
            }
        }
        return;
    }

    for (int y = minY; y <= maxY; ++y) {
        const float py = float(y) + 0.5f;
        // The run of pixels inside: solved from the edges, then settled by the edge functions
        // themselves at its ends.
        float lo = -INFINITY, hi = INFINITY;
        bool none = false;
        for (int i = 0; i < 3; ++i) {
            const Edge& e = edges[i];
            // Along the row the edge function is k + step * (px - ax), which is zero at ax - k /
            // step. A growing one bounds the run on the left, a shrinking one on the right: the
            // edge (2, 4) to (2, 0) has step 4 and k 0, so lo = 2. A horizontal edge is k all
            // along, and a negative k rules out the row.
            float k = (e.bx - e.ax) * (py - e.ay);
            if (step[i] > 0) lo = std::max(lo, e.ax - k / step[i]);
            else if (step[i] < 0) hi = std::min(hi, e.ax - k / step[i]);
            else none = none || k < 0;
        }
        // The slack of two pixels lets rounding errors in lo and hi through; the exact tests below
        // decide about such thin runs.
        if (none || !(lo <= hi + 2.0f)) continue;
        // Taking off 0.5 goes from pixel centres to pixel numbers: lo 10.6 gives 11, whose centre
        // 11.5 is inside, while 10 with 10.5 is not. The inner max and min replace an infinite
        // bound that no edge has set, which could not be converted to int.
        int xl = std::max(minX, int(std::ceil(std::max(lo - 0.5f, float(minX) - 1.0f))));
        int xr = std::min(maxX, int(std::floor(std::min(hi - 0.5f, float(maxX) + 1.0f))));
        while (xl > minX && inside(xl - 1, py)) --xl;
        while (xl <= xr && !inside(xl, py)) ++xl;
        while (xr < maxX && inside(xr + 1, py)) ++xr;
        while (xr >= xl && !inside(xr, py)) --xr;
        if (xl > xr) continue;

        // Values are taken afresh at the start of the run; later pixels are offsets from here.
        const float px = float(xl) + 0.5f;
        const float e0 = edges[0].at(px, py), e1 = edges[1].at(px, py), e2 = edges[2].at(px, py);
        const float z0 = (e0 * v0.z + e1 * v1.z + e2 * v2.z) * inv;
        Color32* row = t.color + size_t(y) * size_t(stride);
        float* drow = t.depth ? t.depth + size_t(y) * size_t(stride) : nullptr;
        if (flatColour && s.blend == BlendMode::Opaque) {
            // The pointers are moved to xl, so that the span's pixel 0 is the one z0 belongs to.
            FillDepthSpan(row + xl, drow ? drow + xl : nullptr, xr - xl + 1, z0, dz, flat, test, write);
            continue;
        }
        if (flatColour) {
            for (int x = xl; x <= xr; ++x) {
                float z = z0 + float(x - xl) * dz;
                if (z < 0.0f || z > 1.0f) continue;
                if (test && z > drow[x]) continue;
                if (write) drow[x] = z;
                BlendPixel(row[x], flat, s.blend);
            }
            continue;
        }
        for (int x = xl; x <= xr; ++x) {
            // Multiplying from the start of the run, instead of adding pixel by pixel, keeps
            // rounding errors from piling up over long rows.
            float k = float(x - xl);
            float z = z0 + k * dz;
            if (z < 0.0f || z > 1.0f) continue;
            // The depth test comes before shading, so hidden pixels cost no texture sampling.
            if (test && z > drow[x]) continue;
            if (write) drow[x] = z;
            shade(row[x], x, y, e0 + k * step[0], e1 + k * step[1], e2 + k * step[2]);
        }
    }
}

// Used on clip-space vertices before the division by w, where position, coordinates and colour all
// vary linearly along an edge.
RasterVertex Lerp(const RasterVertex& a, const RasterVertex& b, float t) {
    return {a.clip + (b.clip - a.clip) * t, a.uv + (b.uv - a.uv) * t, Color(a.color.vec() + (b.color.vec() - a.color.vec()) * t)};
}

// ---- upright rectangles ----

// A quad of two triangles (a b c, c d a) that covers an upright rectangle of one colour, with
// texture coordinates that follow x and y alone: the corners' places and coordinates.
struct UprightQuad {
    float x0, y0, x1, y1;  // x0 < x1, y0 < y1
    // Only x and y are sorted; u0 may be above u1 and v0 above v1, which draws the texture
    // mirrored.
    float u0, u1, v0, v1;  // at x0, x1 and y0, y1
    Color color;
};

// Tells whether four corners, in order around the quad, make such a rectangle. Comparisons are
// exact, so a slightly turned quad or one with a gradient returns false, leaving `out` unwritten,
// and the caller draws it as triangles.
bool AsUprightQuad(const Vertex2D* q[4], UprightQuad& out) {
    const Color& c = q[0]->color;
    if (!(q[1]->color == c && q[2]->color == c && q[3]->color == c)) return false;
    // Either edge 0-1 is vertical (0-1 and 2-3 vertical, 1-2 and 3-0 horizontal) or horizontal.
    auto p = [&](int i) { return q[i]->position; };
    auto uv = [&](int i) { return q[i]->uv; };
    int vertical;  // a vertex pair that shares x: (0, 1) or (1, 2)
    if (p(0).x == p(1).x && p(2).x == p(3).x && p(1).y == p(2).y && p(3).y == p(0).y)
        vertical = 0;
    else if (p(1).x == p(2).x && p(3).x == p(0).x && p(0).y == p(1).y && p(2).y == p(3).y)
        vertical = 1;
    else
        return false;
    // Renaming the corners lets one piece of code serve both orders: with vertical = 1, a, b, c2,
    // d are corners 1, 2, 3, 0.
    int a = vertical, b = vertical + 1, c2 = (vertical + 2) % 4, d = (vertical + 3) % 4;  // a-b and c2-d share x
    // u may change with x only and v with y only. A texture turned by a quarter fails here, since
    // its u changes along a vertical side.
    if (!(uv(a).x == uv(b).x && uv(c2).x == uv(d).x && uv(b).y == uv(c2).y && uv(d).y == uv(a).y)) return false;
    // a-b vertical at one x, c2-d at the other; b-c2 horizontal at one y, d-a at the other.
    float xa = p(a).x, xc = p(c2).x, yb = p(b).y, yd = p(d).y;
    // An empty rectangle is refused, which also keeps the divisions by width and height in
    // DrawUprightQuad from dividing by zero.
    if (xa == xc || yb == yd) return false;
    float ua = uv(a).x, uc = uv(c2).x, vb = uv(b).y, vd = uv(d).y;
    // The coordinates are swapped along with the sides: xa 30 and xc 10 give x0 = 10 with u0 = uc.
    if (xa < xc) out.x0 = xa, out.x1 = xc, out.u0 = ua, out.u1 = uc;
    else out.x0 = xc, out.x1 = xa, out.u0 = uc, out.u1 = ua;
    if (yd < yb) out.y0 = yd, out.y1 = yb, out.v0 = vd, out.v1 = vb;
    else out.y0 = yb, out.y1 = yd, out.v0 = vb, out.v1 = vd;
    out.color = c;
    return true;
}

// Draws the rectangle's pixels whose centres lie inside it or on its edges, each once: a span
// per row, the texture's places worked out once per column and row.
void DrawUprightQuad(RasterTarget& t, const RasterState& s, const UprightQuad& q) {
    // Pixel centres are compared with the sides: x from 10 to 12 covers pixels 10 and 11, whose
    // centres are 10.5 and 11.5.
    int px0 = std::max(t.x0, int(std::ceil(q.x0 - 0.5f))), px1 = std::min(t.x1 - 1, int(std::floor(q.x1 - 0.5f)));
    int py0 = std::max(t.y0, int(std::ceil(q.y0 - 0.5f))), py1 = std::min(t.y1 - 1, int(std::floor(q.y1 - 0.5f)));
    if (px0 > px1 || py0 > py1) return;
    // Of the state only tint, texture and blend mode count from here on; the caller has to rule
    // out depth, fog, grey and the rest first.
    glm::vec4 c = s.tint.vec() * q.color.vec();
    const Texture* tex = s.texture;
    const Color32* texels = tex ? tex->drawPixels() : nullptr;
    size_t n = size_t(px1 - px0 + 1);
    if (!texels || tex->width() <= 0 || tex->height() <= 0) {
        Color32 flat = ToColor32(c);
        for (int y = py0; y <= py1; ++y) {
            Color32* row = t.color + size_t(y) * size_t(t.width) + size_t(px0);
            if (s.blend == BlendMode::Alpha)
                BlendSpan(row, n, flat);
            else
                for (size_t i = 0; i < n; ++i) BlendPixel(row[i], flat, s.blend);
        }
        return;
    }
    // The colour in 16-bit fixed point, so that a texel is multiplied in with one rounding.
    auto fixed = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 65535.0f + 0.5f); };
    const uint32_t cr = fixed(c.r), cg = fixed(c.g), cb = fixed(c.b), ca = fixed(c.a);
    // Zero alpha changes nothing when blending, but an opaque draw still stores its pixels.
    if (ca == 0 && s.blend != BlendMode::Opaque) return;
    bool bilinear = tex->filterMode != FilterMode::Point;
    // Kept per thread so that its memory is reused from one quad to the next. The loop below sets
    // all n entries, so no old value is read.
    thread_local std::vector<TexelAxis> columns;
    columns.resize(n);
    float du = (q.u1 - q.u0) / (q.x1 - q.x0), dv = (q.v1 - q.v0) / (q.y1 - q.y0);
    for (size_t i = 0; i < n; ++i)
        columns[i] = TexelAxis::At(q.u0 + (float(px0 + int(i)) + 0.5f - q.x0) * du, tex->width(), tex->wrapMode, bilinear);
    // The largest product, 65535 * 255, is far below the 32-bit limit. Half intensity is 32768,
    // and times 255 it gives 128.
    auto times = [](uint32_t fixedColour, uint32_t channel) { return (fixedColour * channel + 32767) / 65535; };
    // A white texel (glyph coverage) gives the colour itself.
    const uint8_t wr = uint8_t(times(cr, 255)), wg = uint8_t(times(cg, 255)), wb = uint8_t(times(cb, 255));
    const int width = tex->width();
    for (int y = py0; y <= py1; ++y) {
        TexelAxis rowAxis = TexelAxis::At(q.v0 + (float(y) + 0.5f - q.y0) * dv, tex->height(), tex->wrapMode, bilinear);
        const Color32* texelRow = texels + size_t(rowAxis.first) * size_t(width);
        Color32* row = t.color + size_t(y) * size_t(t.width) + size_t(px0);
        for (size_t i = 0; i < n; ++i) {
            const TexelAxis& column = columns[i];
            // With both weights zero one texel decides the pixel, so it is read directly.
            Color32 texel = column.weight == 0 && rowAxis.weight == 0 ? texelRow[column.first]
                                                                      : Texture::Blend32(texels, width, column, rowAxis);
            bool white = texel.r == 255 && texel.g == 255 && texel.b == 255;
            uint8_t sr = white ? wr : uint8_t(times(cr, texel.r)), sg = white ? wg : uint8_t(times(cg, texel.g)),
                    sb = white ? wb : uint8_t(times(cb, texel.b));
            if (s.blend == BlendMode::Alpha) {
                // Alpha kept at 16 bits through the blend: one rounding for the whole pixel.
                uint32_t a = (ca * texel.a + 127) / 255, k = 65535 - a;
                if (a == 0) continue;
                Color32& d = row[i];
                // Full coverage stores what the mix would give, without reading the target.
                if (a == 65535) {
                    d = {sr, sg, sb, 255};
                    continue;
                }
                auto mix = [&](uint32_t src, uint32_t dst) { return uint8_t((src * a + dst * k + 32767) / 65535); };
                d = {mix(sr, d.r), mix(sg, d.g), mix(sb, d.b), mix(255, d.a)};
            } else {
                BlendPixel(row[i], {sr, sg, sb, uint8_t(times(ca, texel.a))}, s.blend);
            }
        }
    }
}

}  // namespace

void DrawScreenTriangle(RasterTarget& target, const RasterState& state, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                        bool sameColour) {
    // No near-plane clipping happens on this way in; the vertices were already divided by w.
    Rasterize(target, state, a, b, c, sameColour);
}

void DrawTriangle(RasterTarget& target, const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    // Clip against the near plane (z >= -w); the rest is clipped per pixel.
    bool ia = InFrontOfNearPlane(a.clip), ib = InFrontOfNearPlane(b.clip), ic = InFrontOfNearPlane(c.clip);
    // Stays true for a clipped triangle, as Lerp between equal colours returns that same colour.
    bool same = a.color == b.color && b.color == c.color;
    const Rect& viewport = target.viewport;
    if (ia && ib && ic) {
        Rasterize(target, state, ToScreen(viewport, a), ToScreen(viewport, b), ToScreen(viewport, c), same);
        return;
    }
    if (!ia && !ib && !ic) return;
    RasterVertex in[3] = {a, b, c};
    // Cutting a triangle with one plane leaves at most four corners.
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
            // With dp 3 and dq -1, t is 0.75, the point on the edge where z + w is 0.
            float t = dp / (dp - dq);
            out[n++] = Lerp(p, q, t);
        }
    }
    // The corners are drawn as a fan around the first; four of them make the triangles 0 1 2 and 0
    // 2 3.
    for (int i = 1; i + 1 < n; ++i) {
        if (out[0].clip.w <= 1e-6f || out[i].clip.w <= 1e-6f || out[i + 1].clip.w <= 1e-6f) continue;
        Rasterize(target, state, ToScreen(viewport, out[0]), ToScreen(viewport, out[i]), ToScreen(viewport, out[i + 1]), same);
    }
}

void DrawTriangles2D(RasterTarget& target, const RasterState& state, std::span<const Vertex2D> vertices, std::span<const int> indices) {
    auto conv = [](const Vertex2D& v) {
        ScreenVertex s;
        s.x = v.position.x;
        s.y = v.position.y;
        s.z = v.position.z;
        // With w taken as 1, the perspective arithmetic in Rasterize leaves coordinates and
        // colours as they are.
        s.invW = 1.0f;
        s.uvw = v.uv;
        s.cw = v.color.vec();
        return s;
    };
    // Upright rectangles (most of a canvas) go the span way when nothing else per pixel applies.
    bool spans = state.cull == CullMode::Off && !(state.depthTest && target.depth) && !state.depthWrite && state.fogFactor >= 1.0f &&
                 state.uvScaleOffset == glm::vec4(1, 1, 0, 0) && state.plain();
    size_t count = vertices.size();
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        // A negative index becomes a huge size_t, so the single comparison with count refuses it
        // too, and just that triangle is skipped.
        size_t a = size_t(indices[i]), b = size_t(indices[i + 1]), c = size_t(indices[i + 2]);
        if (a >= count || b >= count || c >= count) continue;
        // Looks for the order a b c, c d a, such as 0 1 2 2 3 0. When the pair is no upright
        // rectangle, this triangle is drawn alone and the next turn takes the second.
        if (spans && i + 5 < indices.size() && size_t(indices[i + 3]) == c && size_t(indices[i + 5]) == a &&
            size_t(indices[i + 4]) < count) {
            const Vertex2D* quad[4] = {&vertices[a], &vertices[b], &vertices[c], &vertices[size_t(indices[i + 4])]};
            UprightQuad q;
            if (AsUprightQuad(quad, q)) {
                DrawUprightQuad(target, state, q);
                // Together with the loop's own step this passes over both triangles.
                i += 3;
                continue;
            }
        }
        const Color& ca = vertices[a].color;
        Rasterize(target, state, conv(vertices[a]), conv(vertices[b]), conv(vertices[c]), ca == vertices[b].color && ca == vertices[c].color);
    }
}

}  // namespace engine
