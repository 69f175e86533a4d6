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

// The pixels a clip rect lets through.
PixelBox ClipBox(const Rect& r) {
    return {int(std::floor(r.xMin() + 0.5f)), int(std::floor(r.yMin() + 0.5f)), int(std::floor(r.xMax() + 0.5f)),
            int(std::floor(r.yMax() + 0.5f))};
}

// The graphic's own mask, found by its kind bit: asked of every graphic drawn or damaged in every
// frame, where a cast per component cost more than the rest of the frame.
const Mask* OwnMask(const Graphic& g) {
    if (const GameObject* go = g.gameObject())
        for (auto& c : go->components())
            if (c->kindBits() & UIKind::Mask) return static_cast<const Mask*>(c.get());
    return nullptr;
}

// What of the graphic is drawn, and the clip that applies: false when nothing is.
bool Drawable(const Graphic& g, PixelBox& clip) {
    const GraphicDrawState& d = g.drawState();
    if (d.depth < 0 || g.mesh().indices.empty() || d.alpha * g.rendererColor().a <= 0) return false;
    if (auto* mask = OwnMask(g); mask && mask->MaskEnabled() && !mask->showMaskGraphic()) return false;
    if (d.clipped) clip = clip.Intersect(ClipBox(d.clipRect));
    for (const Graphic* stencil : d.stencils)
        if (stencil) clip = clip.Intersect(ClipBox(ScreenBounds(stencil->drawState())));
    return !clip.empty();
}

void AddTexture(Fingerprint& f, const Texture* t) {
    f.Add(t ? t->GetInstanceID() : 0);
    if (t) f.Add(t->contentVersion()).Add(t->filterMode).Add(t->wrapMode);
}

// Everything of the graphic that its pixels depend on, but for the camera.
uint64_t GraphicFingerprint(const Graphic& g, const PixelBox& clip) {
    const GraphicDrawState& d = g.drawState();
    Fingerprint f;
    f.Add(g.GetInstanceID()).Add(g.rebuildCount()).Add(d.localToWorld).Add(d.alpha).Add(g.rendererColor()).Add(clip);
    AddTexture(f, g.mainTexture());
    const Material* material = g.materialForRendering();
    f.Add(material ? material->GetInstanceID() : 0);
    if (material) AddTexture(f, material->GetTexture("_EmojiTex"));
    // The masks' shapes, drawn or not.
    for (const Graphic* stencil : d.stencils)
        if (stencil) {
            const GraphicDrawState& m = stencil->drawState();
            f.Add(stencil->GetInstanceID()).Add(stencil->rebuildCount()).Add(m.localToWorld).Add(m.alpha).Add(m.depth);
            f.Add(stencil->rendererColor());
            AddTexture(f, stencil->mainTexture());
        }
    return f.value();
}

// The pixels the mesh's local box covers on the target, within the clip.
PixelBox CoveredBox(const glm::vec3& lo, const glm::vec3& hi, const glm::mat4& localToWorld, const ScreenProjector& project, bool inWorld,
                    const PixelBox& clip) {
    glm::vec2 min(INFINITY), max(-INFINITY);
    for (int i = 0; i < 8; ++i) {
        glm::vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        glm::vec3 s = project(glm::vec3(localToWorld * glm::vec4(corner, 1.0f)));
        // A world canvas reaching behind the camera can cover anything in front.
        if (inWorld && !(s.z > 0)) return clip;
        min = glm::min(min, glm::vec2(s));
        max = glm::max(max, glm::vec2(s));
    }
    if (!std::isfinite(min.x) || !std::isfinite(min.y) || !std::isfinite(max.x) || !std::isfinite(max.y)) return clip;
    auto floorOf = [](float v) { return int(std::max(-1e9f, std::floor(v))) - 1; };
    auto ceilOf = [](float v) { return int(std::min(1e9f, std::ceil(v))) + 1; };
    return clip.Intersect({floorOf(min.x), floorOf(min.y), ceilOf(max.x), ceilOf(max.y)});
}

// An untextured quad of one opaque colour that lands as an upright rectangle paints every
// pixel whose centre it covers.
void AddOpaque(const Graphic& g, const ScreenProjector& project, const PixelBox& clip, std::vector<PixelBox>& opaque) {
    const UIMesh& mesh = g.mesh();
    const GraphicDrawState& d = g.drawState();
    if (mesh.vertices.size() != 4 || mesh.indices.size() != 6 || g.mainTexture() || g.rendererColor().a * d.alpha < 1.0f) return;
    if (const Material* m = g.materialForRendering(); m && m->GetTexture("_EmojiTex")) return;
    glm::vec2 p[4];
    for (int i = 0; i < 4; ++i) {
        if (mesh.vertices[size_t(i)].color.a != 255) return;
        p[i] = glm::vec2(project(glm::vec3(d.localToWorld * glm::vec4(mesh.vertices[size_t(i)].position, 1.0f))));
    }
    bool upright = (p[0].x == p[1].x && p[2].x == p[3].x && p[1].y == p[2].y && p[3].y == p[0].y) ||
                   (p[1].x == p[2].x && p[3].x == p[0].x && p[0].y == p[1].y && p[2].y == p[3].y);
    if (!upright) return;
    glm::vec2 lo = glm::min(glm::min(p[0], p[1]), glm::min(p[2], p[3])), hi = glm::max(glm::max(p[0], p[1]), glm::max(p[2], p[3]));
    PixelBox box{int(std::ceil(lo.x - 0.5f)), int(std::ceil(lo.y - 0.5f)), int(std::floor(hi.x - 0.5f)) + 1, int(std::floor(hi.y - 0.5f)) + 1};
    box = box.Intersect(clip);
    if (!box.empty()) opaque.push_back(box);
}

// Graphics are drawn flat in screen pixels. On a world canvas (inWorld) the camera's near and far
// planes clip them as they clip meshes: a triangle wholly within the depth range is drawn flat,
// one wholly past the far plane is dropped and the rest go through the clipping rasteriser, so
// a camera draws nothing of a canvas behind it or beyond its far plane.
// A target whose pixel (0, 0) is at `shift` of the screen draws the same pixels, moved.
void DrawGraphic(const Graphic& g, const Camera* cam, bool inWorld, const RasterTarget& base, const PixelBox& clip,
                 glm::ivec2 shift = {0, 0}) {
    const GraphicDrawState& d = g.drawState();
    const UIMesh& mesh = g.mesh();
    RasterTarget t = base;
    t.ClipTo(clip.x0, clip.y0, clip.x1, clip.y1);
    if (t.x1 <= t.x0 || t.y1 <= t.y0) return;
    Color tint = g.rendererColor();
    tint.a *= d.alpha;
    thread_local std::vector<Vertex2D> verts;
    thread_local std::vector<glm::vec4> clipSpace;
    thread_local std::vector<int> indices, batch;
    verts.clear();
    verts.reserve(mesh.vertices.size());
    clipSpace.clear();
    glm::mat4 worldToClip = inWorld ? cam->projectionMatrix() * cam->worldToCameraMatrix() : glm::mat4(1.0f);
    ScreenProjector project = cam ? cam->projector() : ScreenProjector(nullptr);
    for (const UIVertex& v : mesh.vertices) {
        glm::vec4 world = d.localToWorld * glm::vec4(v.position, 1.0f);
        if (inWorld) clipSpace.push_back(worldToClip * world);
        glm::vec3 s = project(glm::vec3(world));
        verts.push_back({{s.x - float(shift.x), s.y - float(shift.y), 0.0f}, v.uv0, v.color.ToColor() * tint});
    }
    indices.assign(mesh.indices.begin(), mesh.indices.end());
    RasterState state;
    state.blend = BlendMode::Alpha;
    state.depthTest = false;
    state.depthWrite = false;
    state.cull = CullMode::Off;
    state.texture = g.mainTexture();
    auto draw = [&](std::span<const int> triangles) {
        if (!inWorld) {
            DrawTriangles2D(t, state, verts, triangles);
            return;
        }
        // Runs of triangles within the depth range keep their order and their quads.
        batch.clear();
        auto flush = [&] {
            DrawTriangles2D(t, state, verts, batch);
            batch.clear();
        };
        auto at = [&](int i) { return RasterVertex{clipSpace[size_t(i)], verts[size_t(i)].uv, verts[size_t(i)].color}; };
        auto within = [&](int i) { return clipSpace[size_t(i)].w > 0 && std::abs(clipSpace[size_t(i)].z) <= clipSpace[size_t(i)].w; };
        auto beyond = [&](int i) { return clipSpace[size_t(i)].z > clipSpace[size_t(i)].w; };
        for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
            int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
            if (std::max({a, b, c}) >= int(verts.size()) || std::min({a, b, c}) < 0) continue;
            if (within(a) && within(b) && within(c)) {
                batch.insert(batch.end(), {a, b, c});
                continue;
            }
            flush();
            if (!(beyond(a) && beyond(b) && beyond(c))) DrawTriangle(t, state, at(a), at(b), at(c));
        }
        flush();
    };
    // A material with an emoji sheet draws the quads that carry second texture coordinates
    // (emoji cells) from that sheet, the rest from the main texture.
    const Material* material = g.materialForRendering();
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
        return;
    }
    draw(indices);
}

}  // namespace

bool CanvasRenderer::IsOverlay(const Canvas& root) {
    return root.m_renderMode == RenderMode::ScreenSpaceOverlay || (root.m_renderMode == RenderMode::ScreenSpaceCamera && !root.camera());
}

CanvasRenderer::CanvasRenderer() {
    RenderPipeline& pipeline = RenderPipeline::Get();
    RenderPipeline::Drawer drawer{[this](Camera* cam, RenderTexture& target, DamageRegion& region,
                                         std::vector<PixelBox>& opaque) { Damage(cam, target, region, opaque); },
                                  [this](Camera* cam, RenderTexture& target, const PixelBox& box) { Draw(cam, target, box); }};
    m_overlay = pipeline.AddOverlayDrawer(drawer);
    m_camera = pipeline.AddCameraDrawer(drawer);
}

CanvasRenderer::~CanvasRenderer() {
    if (World* w = World::TryCurrent())
        if (auto* p = w->FindService<RenderPipeline>()) {
            p->RemoveDrawer(m_overlay);
            p->RemoveDrawer(m_camera);
        }
}

template <class Fn>
void CanvasRenderer::ForGroups(Camera* camera, Fn&& fn) {
    auto* registry = World::Current().FindService<CanvasRegistry>();
    if (!registry) return;
    for (const auto& group : registry->drawOrder()) {
        if (!group.canvas) continue;
        const Canvas* root = group.root;
        bool inWorld = false;
        if (!camera) {
            if (!IsOverlay(*root)) continue;
        } else {
            if (IsOverlay(*root)) continue;
            inWorld = root->m_renderMode != RenderMode::ScreenSpaceCamera;
            bool mine = inWorld ? (camera->cullingMask() & (1 << root->gameObject()->layer())) != 0 : root->camera() == camera;
            if (!mine) continue;
        }
        registry->Place(group);
        fn(group, inWorld);
    }
}

void CanvasRenderer::Damage(Camera* camera, RenderTexture& target, DamageRegion& region, std::vector<PixelBox>& opaque) {
    const unsigned frame = RenderPipeline::Get().framesRendered() + 1;
    Records& records = m_records[camera ? camera->GetInstanceID() : 0];
    records.seen = frame;
    Fingerprint view;
    Rect viewport = camera ? camera->pixelRect() : Rect(0, 0, float(target.width()), float(target.height()));
    view.Add(viewport).Add(target.width()).Add(target.height());
    if (camera) view.Add(camera->projectionMatrix()).Add(camera->worldToCameraMatrix());
    bool viewSame = view.value() == records.view;
    records.view = view.value();
    ScreenProjector project = camera ? camera->projector() : ScreenProjector(nullptr);
    PixelBox whole{0, 0, target.width(), target.height()};
    whole = whole.Intersect(ClipBox(viewport));

    std::vector<Drawn>& old = records.drawn;
    std::vector<bool> matched(old.size(), false);
    std::unordered_map<int, size_t> index;  // made only once the orders part
    std::vector<Drawn> now;
    now.reserve(old.size());
    size_t next = 0, lastMatched = 0;
    bool anyMatched = false;
    ForGroups(camera, [&](const CanvasRegistry::Group& group, bool inWorld) {
        for (Graphic* g : group.graphics) {
            PixelBox clip = whole;
            if (!Drawable(*g, clip)) continue;
            Drawn d{g->GetInstanceID(), GraphicFingerprint(*g, clip), g->rebuildCount(), {}, {}, {}};
            size_t j = old.size();
            if (next < old.size() && old[next].id == d.id) {
                j = next;
            } else {
                if (index.empty())
                    for (size_t k = 0; k < old.size(); ++k) index.emplace(old[k].id, k);
                if (auto it = index.find(d.id); it != index.end()) j = it->second;
            }
            const Drawn* before = j < old.size() && !matched[j] ? &old[j] : nullptr;
            if (before && before->meshVersion == d.meshVersion) {
                d.meshMin = before->meshMin;
                d.meshMax = before->meshMax;
            } else {
                glm::vec3 lo(INFINITY), hi(-INFINITY);
                for (const UIVertex& v : g->mesh().vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
                d.meshMin = lo;
                d.meshMax = hi;
            }
            bool unchanged = before && viewSame && before->fingerprint == d.fingerprint;
            d.box = unchanged ? before->box : CoveredBox(d.meshMin, d.meshMax, g->drawState().localToWorld, project, inWorld, clip);
            if (!before) {
                region.Add(d.box);
            } else {
                matched[j] = true;
                if (!unchanged) {
                    region.Add(before->box);
                    region.Add(d.box);
                } else if (anyMatched && j < lastMatched) {
                    region.Add(d.box);  // drawn in another order than before
                }
                anyMatched = true;
                lastMatched = j;
                next = j + 1;
            }
            // Under a mask a rectangle paints only what the mask's shape lets through.
            if (!inWorld && g->drawState().stencils.empty()) AddOpaque(*g, project, clip, opaque);
            now.push_back(d);
        }
    });
    for (size_t k = 0; k < old.size(); ++k)
        if (!matched[k]) region.Add(old[k].box);
    old = std::move(now);
    // Records of cameras that stopped drawing canvases go once they are old.
    if (frame - m_frame > 60) {
        m_frame = frame;
        std::erase_if(m_records, [frame](const auto& entry) { return frame - entry.second.seen > 60; });
        std::erase_if(m_stencils, [frame](const auto& entry) { return frame - entry.second.seen > 60; });
    }
}

const CanvasRenderer::Stencil& CanvasRenderer::StencilOf(const Graphic& mask, Camera* camera, bool inWorld, RenderTexture& target) {
    const GraphicDrawState& d = mask.drawState();
    const Rect viewport = camera ? camera->pixelRect() : Rect(0, 0, float(target.width()), float(target.height()));
    Fingerprint state;
    state.Add(d.localToWorld).Add(d.alpha).Add(d.depth).Add(d.clipped).Add(d.clipRect).Add(mask.rebuildCount()).Add(mask.rendererColor());
    state.Add(viewport).Add(target.width()).Add(target.height());
    if (camera) state.Add(camera->projectionMatrix()).Add(camera->worldToCameraMatrix());
    AddTexture(state, mask.mainTexture());
    Stencil& s = m_stencils[{mask.GetInstanceID(), camera ? camera->GetInstanceID() : 0}];
    s.seen = RenderPipeline::Get().framesRendered();
    if (s.state == state.value() && s.made) return s;
    s.state = state.value();
    s.made = true;
    s.box = {};
    s.covered.clear();
    s.full = false;
    if (d.depth < 0 || mask.mesh().indices.empty()) return s;  // it draws nowhere
    PixelBox box = PixelBox{0, 0, target.width(), target.height()}.Intersect(ClipBox(viewport)).Intersect(ClipBox(ScreenBounds(d)));
    if (d.clipped) box = box.Intersect(ClipBox(d.clipRect));
    if (box.empty()) return s;
    // The mask graphic drawn alone over a clear box: what it draws with any alpha lets through.
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    m_scratch.assign(size_t(w) * size_t(h), Color32{0, 0, 0, 0});
    RasterTarget t;
    t.color = m_scratch.data();
    t.width = w;
    t.height = h;
    t.x1 = w;
    t.y1 = h;
    t.viewport = Rect(viewport.x - float(box.x0), viewport.y - float(box.y0), viewport.width, viewport.height);
    DrawGraphic(mask, camera, inWorld, t, {0, 0, w, h}, {box.x0, box.y0});
    s.box = box;
    s.covered.resize(m_scratch.size());
    for (size_t i = 0; i < m_scratch.size(); ++i) s.covered[i] = m_scratch[i].a > 0;
    s.full = std::all_of(s.covered.begin(), s.covered.end(), [](uint8_t c) { return c != 0; });
    return s;
}

void CanvasRenderer::DrawMasked(const Graphic& g, Camera* camera, bool inWorld, RenderTexture& target, const RasterTarget& base,
                                const PixelBox& clip) {
    const PixelBox area = clip.Intersect({base.x0, base.y0, base.x1, base.y1});
    if (area.empty()) return;
    std::vector<const Stencil*> masks;
    for (const Graphic* mask : g.drawState().stencils)
        if (const Stencil* s = mask ? &StencilOf(*mask, camera, inWorld, target) : nullptr; s && !(s->full && s->box.Intersect(area) == area))
            masks.push_back(s);
    if (masks.empty()) {  // rectangles that hold the area: the clip did it
        DrawGraphic(g, camera, inWorld, base, clip);
        return;
    }
    // What lies under the graphic goes back where a mask does not let it through.
    const int w = area.x1 - area.x0;
    m_under.resize(size_t(w) * size_t(area.y1 - area.y0));
    for (int y = area.y0; y < area.y1; ++y)
        std::copy_n(base.color + size_t(y) * size_t(base.width) + size_t(area.x0), w, m_under.begin() + long(y - area.y0) * w);
    DrawGraphic(g, camera, inWorld, base, clip);
    for (int y = area.y0; y < area.y1; ++y)
        for (int x = area.x0; x < area.x1; ++x)
            if (!std::all_of(masks.begin(), masks.end(), [x, y](const Stencil* m) { return m->Through(x, y); }))
                base.color[size_t(y) * size_t(base.width) + size_t(x)] = m_under[size_t(y - area.y0) * size_t(w) + size_t(x - area.x0)];
}

void CanvasRenderer::Draw(Camera* camera, RenderTexture& target, const PixelBox& box) {
    Rect viewport = camera ? camera->pixelRect() : Rect(0, 0, float(target.width()), float(target.height()));
    RasterTarget base = RasterTarget::Of(target, viewport);
    base.depth = nullptr;
    base.ClipTo(box.x0, box.y0, box.x1, box.y1);
    if (base.x1 <= base.x0 || base.y1 <= base.y0) return;
    // The records of this frame's Damage give each graphic's pixels, in the same order.
    auto it = m_records.find(camera ? camera->GetInstanceID() : 0);
    const std::vector<Drawn>* drawn = it != m_records.end() ? &it->second.drawn : nullptr;
    size_t next = 0;
    PixelBox whole{0, 0, target.width(), target.height()};
    whole = whole.Intersect(ClipBox(viewport));
    ForGroups(camera, [&](const CanvasRegistry::Group& group, bool inWorld) {
        for (Graphic* g : group.graphics) {
            // This frame's Damage recorded the pixels of each graphic it found drawable, in this
            // order: one the box misses is passed over before the drawable test (a dragged card
            // redraws a few of a list of hundreds).
            if (drawn && next < drawn->size() && (*drawn)[next].id == g->GetInstanceID())
                if ((*drawn)[next++].box.Intersect(box).empty()) continue;
            PixelBox clip = whole;
            if (!Drawable(*g, clip)) continue;
            if (g->drawState().stencils.empty())
                DrawGraphic(*g, camera, inWorld, base, clip);
            else
                DrawMasked(*g, camera, inWorld, target, base, clip);
        }
    });
}

}  // namespace engine
