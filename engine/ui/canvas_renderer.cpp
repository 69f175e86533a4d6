#include "engine/ui/canvas_renderer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/render/material.h"
#include "engine/render/raster.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/mask.h"
#include "engine/ui/screen_ray.h"

namespace engine {

namespace {

Rect ScreenBounds(const GraphicDrawState& d) {
    glm::vec2 lo = glm::min(glm::min(d.screen[0], d.screen[1]), glm::min(d.screen[2], d.screen[3]));
    glm::vec2 hi = glm::max(glm::max(d.screen[0], d.screen[1]), glm::max(d.screen[2], d.screen[3]));
    return Rect::MinMax(lo.x, lo.y, hi.x, hi.y);
}

void ClipTo(RasterTarget& t, const Rect& r) {
    t.x0 = std::max(t.x0, int(std::floor(r.xMin() + 0.5f)));
    t.y0 = std::max(t.y0, int(std::floor(r.yMin() + 0.5f)));
    t.x1 = std::min(t.x1, int(std::floor(r.xMax() + 0.5f)));
    t.y1 = std::min(t.y1, int(std::floor(r.yMax() + 0.5f)));
}

// Graphics are drawn flat in screen pixels. On a world canvas (inWorld) the camera's near and far
// planes clip them as they clip meshes: a triangle wholly within the depth range is drawn flat,
// one wholly past the far plane is dropped and the rest go through the clipping rasteriser, so
// a camera draws nothing of a canvas behind it or beyond its far plane.
void DrawGroup(const CanvasRegistry::Group& group, const Camera* cam, bool inWorld, RenderTexture& target, const Rect& viewport) {
    RasterTarget base = RasterTarget::Of(target, viewport);
    base.depth = nullptr;
    std::vector<Vertex2D> verts;
    std::vector<glm::vec4> clip;
    std::vector<int> indices;
    glm::mat4 worldToClip = inWorld ? cam->projectionMatrix() * cam->worldToCameraMatrix() : glm::mat4(1.0f);
    for (Graphic* g : group.graphics) {
        const GraphicDrawState& d = g->drawState();
        if (d.depth < 0) continue;
        if (auto* mask = g->GetComponent<Mask>(); mask && mask->MaskEnabled() && !mask->showMaskGraphic()) continue;
        const UIMesh& mesh = g->mesh();
        if (mesh.indices.empty()) continue;
        float alpha = d.alpha * g->rendererColor().a;
        if (alpha <= 0) continue;
        RasterTarget t = base;
        if (d.clipped) ClipTo(t, d.clipRect);
        for (const Graphic* stencil : d.stencils)
            if (stencil) ClipTo(t, ScreenBounds(stencil->drawState()));
        if (t.x1 <= t.x0 || t.y1 <= t.y0) continue;
        Color tint = g->rendererColor();
        tint.a = alpha;
        verts.clear();
        verts.reserve(mesh.vertices.size());
        clip.clear();
        for (const UIVertex& v : mesh.vertices) {
            glm::vec4 world = d.localToWorld * glm::vec4(v.position, 1.0f);
            if (inWorld) clip.push_back(worldToClip * world);
            glm::vec3 s = WorldToScreen(cam, glm::vec3(world));
            verts.push_back({{s.x, s.y, 0.0f}, v.uv0, v.color.ToColor() * tint});
        }
        indices.assign(mesh.indices.begin(), mesh.indices.end());
        RasterState state;
        state.blend = BlendMode::Alpha;
        state.depthTest = false;
        state.depthWrite = false;
        state.cull = CullMode::Off;
        state.texture = g->mainTexture();
        auto draw = [&](std::span<const int> triangles) {
            if (!inWorld) {
                DrawTriangles2D(t, state, verts, triangles);
                return;
            }
            auto at = [&](int i) { return RasterVertex{clip[size_t(i)], verts[size_t(i)].uv, verts[size_t(i)].color}; };
            auto within = [&](int i) { return clip[size_t(i)].w > 0 && std::abs(clip[size_t(i)].z) <= clip[size_t(i)].w; };
            auto beyond = [&](int i) { return clip[size_t(i)].z > clip[size_t(i)].w; };
            for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
                std::span<const int> triangle = triangles.subspan(i, 3);
                int a = triangle[0], b = triangle[1], c = triangle[2];
                if (std::max({a, b, c}) >= int(verts.size()) || std::min({a, b, c}) < 0) continue;
                if (within(a) && within(b) && within(c))
                    DrawTriangles2D(t, state, verts, triangle);
                else if (!(beyond(a) && beyond(b) && beyond(c)))
                    DrawTriangle(t, state, at(a), at(b), at(c));
            }
        };
        // A material with an emoji sheet draws the quads that carry second texture coordinates
        // (emoji cells) from that sheet, the rest from the main texture.
        const Material* material = g->materialForRendering();
        const Texture* sheet = material ? material->GetTexture("_EmojiTex") : nullptr;
        if (sheet) {
            std::vector<int> own, emoji;
            for (size_t i = 0; i + 2 < indices.size(); i += 3) {
                bool cell = true;
                for (size_t k = 0; k < 3; ++k) cell = cell && mesh.vertices[size_t(indices[i + k])].uv1 != glm::vec2(0.0f);
                auto& into = cell ? emoji : own;
                into.insert(into.end(), indices.begin() + long(i), indices.begin() + long(i + 3));
            }
            draw(own);
            for (size_t i = 0; i < verts.size(); ++i) verts[i].uv = mesh.vertices[i].uv1;
            state.texture = sheet;
            draw(emoji);
            continue;
        }
        draw(indices);
    }
}

}  // namespace

bool CanvasRenderer::IsOverlay(const Canvas& root) {
    return root.m_renderMode == RenderMode::ScreenSpaceOverlay || (root.m_renderMode == RenderMode::ScreenSpaceCamera && !root.camera());
}

CanvasRenderer::CanvasRenderer() {
    RenderPipeline& pipeline = RenderPipeline::Get();
    m_overlay = pipeline.AddOverlayDrawer([this](RenderTexture& screen) { DrawOverlay(screen); });
    m_camera = pipeline.AddCameraDrawer([this](Camera& cam, RenderTexture& target) { DrawForCamera(cam, target); });
}

CanvasRenderer::~CanvasRenderer() {
    if (World* w = World::TryCurrent())
        if (auto* p = w->FindService<RenderPipeline>()) {
            p->RemoveDrawer(m_overlay);
            p->RemoveDrawer(m_camera);
        }
}

void CanvasRenderer::DrawOverlay(RenderTexture& screen) {
    auto* registry = World::Current().FindService<CanvasRegistry>();
    if (!registry) return;
    Rect whole(0, 0, float(screen.width()), float(screen.height()));
    for (const auto& group : registry->drawOrder())
        if (group.canvas && IsOverlay(*group.root)) {
            registry->Place(group);
            DrawGroup(group, nullptr, false, screen, whole);
        }
}

void CanvasRenderer::DrawForCamera(Camera& camera, RenderTexture& target) {
    auto* registry = World::Current().FindService<CanvasRegistry>();
    if (!registry) return;
    for (const auto& group : registry->drawOrder()) {
        if (!group.canvas) continue;
        const Canvas* root = group.root;
        if (IsOverlay(*root)) continue;
        bool inWorld = root->m_renderMode != RenderMode::ScreenSpaceCamera;
        bool mine = inWorld ? (camera.cullingMask() & (1 << root->gameObject()->layer())) != 0 : root->camera() == &camera;
        if (!mine) continue;
        registry->Place(group);
        DrawGroup(group, &camera, inWorld, target, camera.pixelRect());
    }
}

}  // namespace engine
