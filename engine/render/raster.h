#pragma once
// The rasteriser of the software renderer: z-buffered triangles with interpolated colour and
// perspective-correct texture coordinates, clipped against the near plane and a pixel clip
// rectangle, blended opaque, alpha or additive in 8-bit integers. Canvases draw through it too, with vertices
// already in target pixels (clip w = 1).
#include <cmath>
#include <span>

#include "engine/render/camera.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

struct RasterTarget {
    Color32* color = nullptr;
    float* depth = nullptr;  // none: no depth test or write
    int width = 0;
    int height = 0;
    // Pixels drawn: [x0, x1) x [y0, y1), within the target.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Where clip space lands (the camera's pixel rect).
    Rect viewport;
    static RasterTarget Of(RenderTexture& rt, const Rect& viewport);
    // Draws only inside [cx0, cx1) x [cy0, cy1) as well.
    void ClipTo(int cx0, int cy0, int cx1, int cy1);
};

enum class CullMode { Off, Back, Front };

struct RasterState {
    BlendMode blend = BlendMode::Opaque;
    bool depthTest = true;
    bool depthWrite = true;
    CullMode cull = CullMode::Back;
    const Texture* texture = nullptr;
    glm::vec4 uvScaleOffset{1, 1, 0, 0};
    Color tint = Color::white();  // times vertex colour times texture
    // Sampled at the pixel's place in the viewport and multiplied in (a planar reflection).
    const Texture* screenTexture = nullptr;
    Color emission = Color::clear();  // its colour added after the textures
    float gray = 0.0f;                // towards the luminance, 0..1
    float fogFactor = 1.0f;           // 1: no fog
    Color fogColor;
    bool plain() const { return !screenTexture && emission.r == 0 && emission.g == 0 && emission.b == 0 && gray <= 0.0f; }
};

struct RasterVertex {
    glm::vec4 clip;
    glm::vec2 uv{0.0f};
    Color color = Color::white();
};

// One triangle in clip space; front faces wind clockwise on screen.
void DrawTriangle(RasterTarget& target, const RasterState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);

// A clip-space vertex in front of the near plane, projected once into a viewport's pixels, for
// meshes whose vertices are shared by several triangles.
struct ScreenVertex {
    float x, y, z;  // pixels, depth 0..1
    float invW;
    glm::vec2 uvw;  // uv / w
    glm::vec4 cw;   // colour / w
};
inline bool InFrontOfNearPlane(const glm::vec4& clip) { return clip.z >= -clip.w && clip.w > 1e-6f; }

inline ScreenVertex ToScreen(const Rect& viewport, const RasterVertex& v) {
    float invW = 1.0f / v.clip.w;
    glm::vec3 ndc = glm::vec3(v.clip) * invW;
    ScreenVertex s;
    s.x = viewport.x + (ndc.x + 1.0f) * 0.5f * viewport.width;
    s.y = viewport.y + (ndc.y + 1.0f) * 0.5f * viewport.height;
    s.z = (ndc.z + 1.0f) * 0.5f;
    s.invW = invW;
    s.uvw = v.uv * invW;
    s.cw = v.color.vec() * invW;
    return s;
}

inline float SignedArea(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2) {
    return (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
}

// Whether the state's culling or an empty area leaves out the triangle: such triangles need no
// shading worked out.
inline bool Culled(const RasterState& s, const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2) {
    float area = SignedArea(v0, v1, v2);
    if (area == 0 || !std::isfinite(area)) return true;
    // Clockwise on screen (negative area with y up) is the front.
    bool front = area < 0;
    if (GL::invertCulling) front = !front;
    return (s.cull == CullMode::Back && !front) || (s.cull == CullMode::Front && front);
}
// As DrawTriangle for three vertices in front of the near plane, projected with the target's
// viewport. `sameColour`: the three have one colour.
void DrawScreenTriangle(RasterTarget& target, const RasterState& state, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                        bool sameColour);

// Triangles of vertices given in target pixels (x, y, depth 0..1), for 2D drawing. A quad of one
// colour that covers an upright rectangle (triangles a b c, c d a) is drawn as spans, each pixel
// whose centre it covers once.
struct Vertex2D {
    glm::vec3 position;
    glm::vec2 uv{0.0f};
    Color color = Color::white();
};
void DrawTriangles2D(RasterTarget& target, const RasterState& state, std::span<const Vertex2D> vertices, std::span<const int> indices);

}  // namespace engine
