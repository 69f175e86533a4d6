/*
 * Renders the cameras' pictures on the CPU and redraws only what changed. Each Render phase,
 * RenderFrame sorts the cameras and groups them by target. DrawRun then handles one group: Plan
 * compares fingerprints with the target's last record to get a damage region, RenderCameraIn draws
 * each camera inside it, and overlays follow on the screen. Depth clears are queued and carried
 * out just before something draws with depth. The Graphics blits at the end run image-effect
 * passes pixel by pixel, and find their default target through the pipeline's effect stack.
 */
#include "engine/render/render_pipeline.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/maths_simd.h"
#include "engine/render/fill.h"
#include "engine/render/lighting.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

// The mesh made here is scratch space: DrawRenderer refills it for each camera-facing renderer.
// The hook makes RenderFrame run once per Render phase.
RenderPipeline::RenderPipeline() : m_facing(std::make_unique<Mesh>()) {
    World::Current().AddHook(FramePhase::Render, [this] { RenderFrame(); });
}

// Defaulted here, where Mesh is a complete type, because deleting through the unique_ptr members
// needs the full definition.
RenderPipeline::~RenderPipeline() = default;

RenderTexture& RenderPipeline::screen() {
    // A window of zero size still gets a texture of 1 by 1, so later code can divide by the width
    // and height.
    int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    if (!m_screen || m_screen->width() != w || m_screen->height() != h) {
        // A size change replaces the texture, so a reference taken earlier dangles from here on.
        // The new instance also fails Plan's check of the target id, which makes the next frame
        // redraw everything.
        m_screen = std::make_unique<RenderTexture>(w, h, 24);
        m_screen->SetName("Screen");
        m_screen->Clear(true, true, Color::black());
    }
    return *m_screen;
}

RenderTexture& RenderPipeline::currentTarget() {
    // The innermost running image effect wins, then the active texture, then the screen.
    // RenderCameraIn pushes an effect's destination before calling it, so a blit without a
    // destination inside the effect lands there.
    if (!m_effectTargets.empty() && m_effectTargets.back()) return *m_effectTargets.back();
    if (RenderTexture* active = RenderTexture::active()) return *active;
    return screen();
}

uint64_t RenderPipeline::AddCameraDrawer(Drawer drawer) {
    // Ids count up and are not handed out again, so an old id can't remove a newer drawer.
    m_drawers.push_back({++m_nextDrawer, false, std::move(drawer)});
    return m_nextDrawer;
}

uint64_t RenderPipeline::AddOverlayDrawer(Drawer drawer, int layer) {
    // Keeps overlays in rising layer order, and equal layers in order of registration. With
    // overlays on layers 0 and 10, a new one on 0 or 5 goes just before the 10. Camera drawers may
    // stand in between, since the drawing loops pick out one kind at a time.
    auto at = std::find_if(m_drawers.begin(), m_drawers.end(), [layer](const Entry& d) { return d.overlay && d.layer > layer; });
    m_drawers.insert(at, {++m_nextDrawer, true, std::move(drawer), layer});
    return m_nextDrawer;
}

void RenderPipeline::RemoveDrawer(uint64_t id) {
    // An unknown id removes nothing. The drawing loops walk a copy of the list, so a drawer
    // removed from within a callback may still be called until that loop ends.
    std::erase_if(m_drawers, [id](const Entry& d) { return d.id == id; });
}

namespace {

// Runs fn on each enabled component of the object that is a T. Handles are taken first: a
// callback may add or destroy components. Most objects have none, so nothing is allocated then.
template <class T, class Fn>
void ForEachOn(GameObject* go, Fn&& fn) {
    if (!go) return;
    std::vector<Ref<Component>> comps;
    for (auto& c : go->components())
        if (dynamic_cast<T*>(c.get())) comps.emplace_back(c.get());
    // Each handle is resolved again just before its call, so a component destroyed by an earlier
    // callback is passed over.
    for (auto& ref : comps)
        if (Component* c = ref.get()) {
            // Only a Behaviour can be disabled; a component of another kind gets its call
            // regardless.
            auto* b = dynamic_cast<Behaviour*>(c);
            if (b && !b->isActiveAndEnabled()) continue;
            fn(dynamic_cast<T*>(c));
        }
}

bool HasImageEffect(const Camera& cam) {
    bool found = false;
    ForEachOn<ImageEffect>(cam.gameObject(), [&](ImageEffect*) { found = true; });
    return found;
}

// Whether the first camera to render draws on the screen and, before anything can see the screen,
// clears all of it (colour and depth): then clearing the screen first is wasted work.
bool FirstCameraClearsScreen(const std::vector<Camera*>& order, const RenderTexture& screen) {
    // Every doubtful case answers false. That costs one extra fill, whereas a wrong true would
    // leave old pixels on the screen.
    if (order.empty()) return false;
    const Camera& cam = *order.front();
    if (cam.targetTexture()) return false;
    if (cam.clearFlags() != CameraClearFlags::SolidColor && cam.clearFlags() != CameraClearFlags::Skybox) return false;
    if (!CameraList::Get().onPreCull.empty()) return false;
    // Listeners run before the clear; an effect writes the screen from its own picture.
    if (GameObject* go = cam.gameObject())
        for (const auto& c : go->components())
            if (dynamic_cast<const CameraEvents*>(c.get()) || dynamic_cast<const ImageEffect*>(c.get())) return false;
    // Rounds outwards as PixelBoxOf does, so a rect that starts at 0.5 still counts as reaching
    // pixel 0.
    Rect r = cam.pixelRect();
    return std::floor(r.xMin()) <= 0 && std::floor(r.yMin()) <= 0 && std::ceil(r.xMax()) >= float(screen.width()) &&
           std::ceil(r.yMax()) >= float(screen.height());
}

bool ClearsColour(const Camera& cam) {
    return cam.clearFlags() == CameraClearFlags::SolidColor || cam.clearFlags() == CameraClearFlags::Skybox;
}

PixelBox BoxOf(const RasterTarget& t) { return {t.x0, t.y0, t.x1, t.y1}; }

// fn(first pixel, count) over the box's rows: one run when the box is as wide as the target.
template <class Fn>
void FillBox(const RasterTarget& t, Fn&& fn) {
    if (t.x0 >= t.x1 || t.y0 >= t.y1) return;
    // Rows lie one after another in memory, so full-width boxes fill in one go. In a target 100
    // wide, rows 10 to 20 make one run of 1000 pixels from index 1000; a box over x 5 to 15 makes
    // ten runs of 10, from 1005, 1105 and so on.
    bool whole = t.x0 == 0 && t.x1 == t.width;
    size_t run = size_t(t.x1 - t.x0) * (whole ? size_t(t.y1 - t.y0) : 1);
    for (int y = t.y0; y < (whole ? t.y0 + 1 : t.y1); ++y) fn(size_t(y) * size_t(t.width) + size_t(t.x0), run);
}

PixelBox PixelBoxOf(const Camera& cam, const RenderTexture& target) {
    Rect r = cam.pixelRect();
    auto clampTo = [](float v, int hi) { return std::clamp(int(v), 0, hi); };
    return {clampTo(std::floor(r.xMin()), target.width()), clampTo(std::floor(r.yMin()), target.height()),
            clampTo(std::ceil(r.xMax()), target.width()), clampTo(std::ceil(r.yMax()), target.height())};
}

// Adds each property's name along with its value, so the same number moved to another property
// changes the result.
void AddBag(engine::Fingerprint& f, const PropertyBag& bag) {
    auto name = [&](const std::string& n) { f.AddBytes(n.data(), n.size()); };
    for (const auto& [n, v] : bag.floats) name(n), f.Add(v);
    for (const auto& [n, v] : bag.vectors) name(n), f.Add(v);
    for (const auto& [n, v] : bag.matrices) name(n), f.Add(v);
    for (const auto& [n, v] : bag.textureST) name(n), f.Add(v);
    for (const auto& [n, ref] : bag.textures) {
        name(n);
        const Texture* t = ref.get();
        // The content version makes a texture that was drawn into count as changed although it is
        // still the same object. A missing texture adds two zeros.
        f.Add(t ? t->GetInstanceID() : 0).Add(t ? t->contentVersion() : 0);
        if (t) f.Add(t->filterMode).Add(t->wrapMode);
    }
}

}  // namespace

// Hashes the mesh's contents, so arrays edited in place are noticed without the mesh announcing
// it. The result is kept by address until RenderFrame clears the map, so a mesh shared by many
// renderers is hashed once a frame.
uint64_t RenderPipeline::MeshFingerprint(const Mesh* mesh) {
    if (!mesh) return 0;
    auto [it, fresh] = m_fingerprints.try_emplace(mesh, 0);
    if (!fresh) return it->second;
    engine::Fingerprint f;
    f.Add(mesh->GetInstanceID()).Add(mesh->bounds);
    f.AddBytes(mesh->vertices.data(), mesh->vertices.size() * sizeof(glm::vec3));
    // The count after each array marks where it ends, so values moving from one array to the next
    // can't give the same stream of bytes.
    f.Add(mesh->vertices.size());
    f.AddBytes(mesh->uv.data(), mesh->uv.size() * sizeof(glm::vec2));
    f.Add(mesh->uv.size());
    f.AddBytes(mesh->colors.data(), mesh->colors.size() * sizeof(Color));
    f.Add(mesh->colors.size());
    f.AddBytes(mesh->triangles.data(), mesh->triangles.size() * sizeof(int));
    return it->second = f.value();
}

// Uses the same map as the meshes, which works because two live objects don't share an address.
// Shader settings and tags go in too: they decide the pass, the blending and whether a replacement
// shader applies.
uint64_t RenderPipeline::MaterialFingerprint(const Material* m) {
    if (!m) return 0;
    auto [it, fresh] = m_fingerprints.try_emplace(m, 0);
    if (!fresh) return it->second;
    engine::Fingerprint f;
    f.Add(m->GetInstanceID()).Add(m->renderQueue());
    if (const Shader* s = m->shader()) {
        f.Add(s->GetInstanceID()).Add(s->lit).Add(s->blend).Add(s->renderQueue);
        for (const auto& [tag, value] : s->tags) f.AddBytes(tag.data(), tag.size()), f.AddBytes(value.data(), value.size());
    }
    AddBag(f, m->values());
    return it->second = f.value();
}

// Everything the camera's own drawing reads, apart from its drawers (they keep their records).
uint64_t RenderPipeline::Fingerprint(Camera& cam) {
    engine::Fingerprint f;
    f.Add(cam.GetInstanceID()).Add(cam.pixelRect()).Add(cam.clearFlags()).Add(cam.backgroundColor()).Add(cam.cullingMask());
    // The culling matrix is added apart from the other two because RenderCameraIn uses it on its
    // own to choose the visible renderers.
    f.Add(cam.projectionMatrix()).Add(cam.worldToCameraMatrix()).Add(cam.cullingMatrix()).Add(GL::invertCulling);
    if (Shader* r = cam.replacementShader()) {
        f.Add(r->GetInstanceID()).Add(r->lit).Add(r->blend).Add(r->renderQueue);
        f.AddBytes(cam.replacementTag().data(), cam.replacementTag().size());
    }
    if (cam.clearFlags() == CameraClearFlags::Skybox) {
        // Both the scene's skybox and the camera's own are added, though only one supplies the
        // colour. A needless redraw is the worst that can follow.
        f.Add(MaterialFingerprint(RenderSettings::skybox()));
        if (auto* own = cam.GetComponent<Skybox>(); own && own->isActiveAndEnabled()) f.Add(MaterialFingerprint(own->material()));
    }
    const SceneRenderState& st = SceneRenderState::Get();
    f.Add(st.ambientLight).Add(st.ambientIntensity).Add(st.fog);
    if (st.fog) f.Add(st.fogMode).Add(st.fogColor).Add(st.fogDensity).Add(st.fogStartDistance).Add(st.fogEndDistance);
    // Lights of other types count as well, although DrawRenderer shades with directional ones
    // only; again the cost is at most a redraw.
    for (Light* l : LightList::Get().all())
        if (l->isActiveAndEnabled()) f.Add(l->type).Add(l->direction()).Add(l->color).Add(l->intensity).Add(l->cullingMask);
    for (Projector* p : ProjectorList::Get().all())
        if (p->isActiveAndEnabled()) f.Add(p->viewProjection()).Add(p->ignoreLayers).Add(MaterialFingerprint(p->material()));
    for (Renderer* r : RendererList::Get().all()) {
        GameObject* go = r->gameObject();
        // The same tests as in RenderCameraIn, but without the frustum: a renderer moving outside
        // the view still changes the fingerprint. A condition added there that depends on new
        // state needs that state added here, or a stale picture stays up.
        if (!r->enabled() || !go || !go->activeInHierarchy() || r->IsDestroying() || go->IsDestroying()) continue;
        if (!(cam.cullingMask() & (1 << go->layer()))) continue;
        f.Add(r->GetInstanceID()).Add(go->layer()).Add(r->sortingLayerID()).Add(r->sortingOrder());
        f.Add(r->transform()->localToWorldMatrix()).Add(r->bounds());
        // A camera-facing mesh is built only while drawing, so the renderer's facing version
        // stands in for its contents.
        f.Add(MeshFingerprint(r->drawMesh())).Add(r->facingVersion());
        for (const Material* m : r->sharedMaterials()) f.Add(MaterialFingerprint(m));
        AddBag(f, r->propertyBlock().bag);
        // A sprite's colour, flips and texture come from the renderer, not from its materials, so
        // the material fingerprints above would miss them.
        if (auto* sprite = dynamic_cast<SpriteRenderer*>(r)) {
            f.Add(sprite->color).Add(sprite->flipX).Add(sprite->flipY);
            const Texture* t = sprite->sprite() ? sprite->sprite()->texture.get() : nullptr;
            f.Add(t ? t->GetInstanceID() : 0).Add(t ? t->contentVersion() : 0);
            if (t) f.Add(t->filterMode).Add(t->wrapMode);
        }
    }
    return f.value();
}

// Finds the boxes of a target that must be drawn anew and replaces the target's record. It must
// run once per run, before drawing, because the drawers' damage callbacks compare with what they
// reported last time. DrawRun completes the record with the content version once drawing is done.
DamageRegion RenderPipeline::Plan(RenderTexture& target, const std::vector<Camera*>& cams, bool screen) {
    DamageRegion region(target.width(), target.height());
    TargetRecord& rec = m_targets[&target];
    // RenderFrame drops the record when this falls more than 60 frames behind.
    rec.seen = m_frames;
    // Off the screen the pictures build on what the target held unless the first camera clears
    // it wherever the others draw.
    bool redraws = screen;
    if (!screen && !cams.empty() && ClearsColour(*cams.front())) {
        PixelBox cleared = PixelBoxOf(*cams.front(), target);
        // One camera whose box reaches past the first camera's clear is enough to force a full
        // redraw: out there its picture would be laid over its own earlier output.
        redraws = std::all_of(cams.begin(), cams.end(), [&](const Camera* c) {
            PixelBox box = PixelBoxOf(*c, target);
            return box.Intersect(cleared) == box;
        });
    }
    // Partial drawing needs the same target object, untouched since the last run, and as many
    // cameras as before. The id is compared because the map is keyed by address, and a new texture
    // may sit where an old one was.
    bool same = redraws && rec.targetId == target.GetInstanceID() && rec.versionAfter == target.contentVersion() &&
                rec.cameras.size() == cams.size();
    // What is drawn in order: each camera's clear, renderers and drawers, then the overlays; an
    // opaque box (a colour clear, a drawer's opaque graphic) hides what comes before it.
    struct Cover {
        // Camera i clears at stage 3i, draws its renderers at 3i + 1 and its drawers at 3i + 2;
        // overlays come at 3 times the camera count. So the second camera's clear is stage 3 and
        // lies over the first camera's renderers at stage 1.
        size_t stage;
        PixelBox box;
    };
    std::vector<Cover> covers;
    std::vector<PixelBox> opaque;
    std::vector<std::pair<int, uint64_t>> now;
    std::vector<size_t> changed;  // cameras whose own drawing changed
    now.reserve(cams.size());
    // A copy, since a damage callback may add or remove drawers while the loop runs.
    auto drawers = m_drawers;
    for (size_t i = 0; i < cams.size(); ++i) {
        Camera& cam = *cams[i];
        uint64_t fp = Fingerprint(cam);
        now.emplace_back(cam.GetInstanceID(), fp);
        // What an effect does with the picture can't be fingerprinted, so a camera with an enabled
        // one has its target redrawn in full each time.
        if (HasImageEffect(cam)) same = false;
        // While same holds, the record has as many cameras as this run, which keeps the index in
        // range; the check of same must therefore come first. A changed order of cameras also
        // means a full redraw.
        if (same && rec.cameras[i].first != cam.GetInstanceID()) same = false;
        if (same && rec.cameras[i].second != fp) changed.push_back(i);
        if (ClearsColour(cam)) covers.push_back({3 * i, PixelBoxOf(cam, target)});
        for (auto& d : drawers)
            if (!d.overlay && d.drawer.damage) {
                opaque.clear();
                // Called even when a full redraw is already certain, so that the drawers' own
                // records keep up with what is on the target.
                d.drawer.damage(&cam, target, region, opaque);
                for (const PixelBox& box : opaque) covers.push_back({3 * i + 2, box});
            }
    }
    if (screen)
        for (auto& d : drawers)
            if (d.overlay && d.drawer.damage) {
                opaque.clear();
                d.drawer.damage(nullptr, target, region, opaque);
                for (const PixelBox& box : opaque) covers.push_back({3 * cams.size(), box});
            }
    // A camera whose change something opaque drawn later hides wholly draws nothing new.
    for (size_t i : changed) {
        PixelBox box = PixelBoxOf(*cams[i], target);
        // One cover must hide the whole box; several that hide it only together don't count. A
        // camera's own clear doesn't count either: its stage 3i comes before its renderers at 3i +
        // 1.
        bool hidden = std::any_of(covers.begin(), covers.end(),
                                  [&](const Cover& c) { return c.stage > 3 * i + 1 && c.box.Intersect(box) == box; });
        if (!hidden) region.Add(box);
    }
    if (!same) region.AddAll();
    // Recorded even if nothing needs drawing, so the next frame compares with this one.
    rec.targetId = target.GetInstanceID();
    rec.cameras = std::move(now);
    return region;
}

// Tells a caller that holds an older version of the screen which boxes to bring up to date. An
// empty list means nothing changed; no value means the history can't tell, and the caller has to
// take the whole screen. Boxes of different frames may overlap.
std::optional<std::vector<PixelBox>> RenderPipeline::ScreenDrawnSince(uint64_t version) {
    uint64_t now = screen().contentVersion();
    std::vector<PixelBox> boxes;
    if (version == now) return boxes;
    // The frames since: a chain of versions from the one asked for to the screen's own.
    size_t first = m_screenFrames.size();
    while (first > 0 && m_screenFrames[first - 1].after != version) --first;
    // Either no kept frame ended at that version, or something wrote to the screen after the last
    // frame. The test of first also covers an empty history, before back() is reached.
    if (first == 0 || m_screenFrames.back().after != now) return std::nullopt;
    for (size_t i = first; i < m_screenFrames.size(); ++i) {
        // Each frame must start where the one before it ended. With frames 5 to 6, 6 to 7 and 7 to
        // 8, asking for 6 returns the boxes of the last two; had the third begun at 9, a write in
        // between would be unaccounted for.
        uint64_t before = i == first ? version : m_screenFrames[i - 1].after;
        if (m_screenFrames[i].before != before) return std::nullopt;
        boxes.insert(boxes.end(), m_screenFrames[i].boxes.begin(), m_screenFrames[i].boxes.end());
    }
    return boxes;
}

// Draws one target's cameras in order, then on the screen the overlays. It brackets the work with
// content versions, which Plan and ScreenDrawnSince later use to notice writes by others.
void RenderPipeline::DrawRun(RenderTexture& target, const std::vector<Camera*>& cams, bool screen) {
    uint64_t before = target.contentVersion();
    DamageRegion region = Plan(target, cams, screen);
    if (screen) {
        m_screenPixelsDrawn = 0;
        for (const PixelBox& box : region.boxes()) m_screenPixelsDrawn += box.area();
        if (!region.empty() && !FirstCameraClearsScreen(cams, target)) {
            // Without a camera that clears everything first, old pixels would show wherever
            // nothing is drawn, so the damaged boxes start out black.
            RasterTarget whole = RasterTarget::Of(target, Rect(0, 0, float(target.width()), float(target.height())));
            std::vector<RasterTarget> boxes;
            for (const PixelBox& box : region.boxes()) {
                RasterTarget t = whole;
                t.ClipTo(box.x0, box.y0, box.x1, box.y1);
                boxes.push_back(t);
            }
            Color32 black = Color32::From(Color::black());
            for (const RasterTarget& t : boxes) FillBox(t, [&](size_t at, size_t run) { FillSpan(t.color + at, run, black); });
            ClearDepthLater(boxes);
        }
    }
    // Handles, because a callback of one camera may destroy or disable a later one.
    std::vector<Ref<Camera>> refs(cams.begin(), cams.end());
    // Runs even with an empty region: the camera's events and visibility marks still happen, only
    // the pixels are left alone.
    for (auto& ref : refs)
        if (Camera* c = ref.get(); c && c->isActiveAndEnabled()) RenderCameraIn(*c, region);
    if (screen && !region.empty()) {
        // Overlays get a null camera, and draw box by box in the layer order kept by
        // AddOverlayDrawer.
        auto drawers = m_drawers;
        for (auto& d : drawers)
            if (d.overlay && d.drawer.draw)
                for (const PixelBox& box : region.boxes()) d.drawer.draw(nullptr, target, box);
    }
    // A texture keeps its depth for whoever draws into it next; the screen's next frame clears
    // the depth of whatever it draws first.
    if (!screen) ClearPendingDepth();
    // The queue holds raw pointers into this target's buffers, so nothing may stay in it after the
    // run.
    m_pendingDepth.clear();
    // Read last, after cameras, effects and overlays have written; an earlier value would make the
    // next Plan take this run's own drawing for someone else's.
    m_targets[&target].versionAfter = target.contentVersion();
    if (screen) {
        m_screenFrames.push_back({before, target.contentVersion(), region.boxes()});
        // ScreenDrawnSince can look back 64 frames at most; a caller further behind gets no value.
        if (m_screenFrames.size() > 64) m_screenFrames.pop_front();
    }
}

void RenderPipeline::RenderFrame() {
    RenderTexture& scr = screen();
    std::vector<Camera*> sorted = Camera::allCameras();
    // Cameras with a texture go first, so that cameras on the screen can show this frame's
    // pictures. Within each group lower depth draws first, and equal depths keep their order.
    std::stable_sort(sorted.begin(), sorted.end(), [](Camera* a, Camera* b) {
        bool ta = a->targetTexture() != nullptr, tb = b->targetTexture() != nullptr;
        if (ta != tb) return ta;
        return a->depth() < b->depth();
    });
    // Has to happen each frame: the entries are keyed by address and don't notice a later edit or
    // an object's end.
    m_fingerprints.clear();
    // Each camera with its target (none: the screen), as handles: a callback may destroy either.
    struct Slot {
        Ref<Camera> camera;
        // Only compared, not followed, so it may outlive its texture. The handle beside it tells
        // whether the texture still exists.
        const RenderTexture* key;
        Ref<RenderTexture> target;
    };
    std::vector<Slot> slots;
    for (Camera* c : sorted) slots.push_back({Ref<Camera>(c), c->targetTexture(), Ref<RenderTexture>(c->targetTexture())});
    // The cameras drawing into one target in a row plan and draw together; the screen's come last.
    bool screenDrawn = false;
    for (size_t i = 0; i < slots.size();) {
        // Only neighbours are joined. If depths give cameras on T1, T2 and T1 again, there are
        // three runs, and the second T1 run is planned apart from the first.
        size_t end = i;
        while (end < slots.size() && slots[end].key == slots[i].key) ++end;
        std::vector<Camera*> run;
        for (size_t k = i; k < end; ++k)
            if (Camera* c = slots[k].camera.get(); c && c->isActiveAndEnabled()) run.push_back(c);
        RenderTexture* target = slots[i].key ? slots[i].target.get() : &scr;
        // A destroyed texture is skipped. The screen's run goes ahead without a live camera too,
        // since the overlays depend on it.
        if (target && (!run.empty() || target == &scr)) DrawRun(*target, run, target == &scr);
        screenDrawn = screenDrawn || !slots[i].key;
        i = end;
    }
    // With no camera on the screen the loop has had no run for it, so overlays and the black
    // background are drawn here.
    if (!screenDrawn) DrawRun(scr, {}, true);
    // Records of targets no camera drew into for a while go (their memory may hold another).
    std::erase_if(m_targets, [this](const auto& entry) { return m_frames - entry.second.seen > 60; });
    ++m_frames;
}

namespace {

// Whether a world box lies at least partly inside the frustum of a culling matrix (across its
// first `axes` clip axes: 2 leaves out the depth).
bool InFrustum(const Bounds& b, const glm::mat4& m, int axes = 3) {
    // Rejects a box only if all eight corners lie beyond the same clip plane, so a large box near
    // a corner of the view may pass while out of sight. Comparing with w instead of dividing by it
    // keeps corners behind the eye from flipping sides.
    glm::vec3 lo = b.min(), hi = b.max();
    glm::vec4 corners[8];
    // The three bits of i choose the high or low side on x, y and z: 5 is binary 101 and gives
    // high x, low y, high z.
    for (int i = 0; i < 8; ++i)
        corners[i] = m * glm::vec4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 1.0f);
    for (int axis = 0; axis < axes; ++axis) {
        bool allBelow = true, allAbove = true;
        for (auto& c : corners) {
            if (c[axis] >= -c.w) allBelow = false;
            if (c[axis] <= c.w) allAbove = false;
        }
        if (allBelow || allAbove) return false;
    }
    return true;
}

struct Shading {
    Shader* shader;
    bool lit;
    BlendMode blend;
    int queue;
};

// Settles shader, lighting, blending and queue for one material under one camera. A replacement
// shader takes over all four, while colours and textures still come from the object's own
// material. With skip set, the returned value means nothing.
Shading ShadingOf(const Material* m, const Camera& cam, bool& skip) {
    skip = false;
    Shader* s = m ? m->shader() : nullptr;
    Shader* replacement = cam.replacementShader();
    if (replacement) {
        const std::string& tag = cam.replacementTag();
        if (!tag.empty()) {
            // Only objects whose shader carries the tag with the value the replacement has.
            std::string want = replacement->GetTag(tag);
            std::string have = s ? s->GetTag(tag) : std::string();
            // An object without the tag is left out. If the replacement's value is empty, any
            // value on the object will do; otherwise the two must be equal.
            if (have.empty() || (!want.empty() && have != want)) {
                skip = true;
                return {};
            }
        }
        s = replacement;
    }
    // Without a material the queue is 2000, below the 2500 limit in DrawRenderer, so an opaque
    // mesh goes into the opaque pass.
    int queue = m ? m->renderQueue() : 2000;
    if (replacement) queue = replacement->renderQueue;
    return {s, s ? s->lit : false, s ? s->blend : BlendMode::Opaque, queue};
}

// The share of the surface's own colour that remains: 1 is no fog, 0 is fog only.
float FogFactor(float distance) {
    auto& st = SceneRenderState::Get();
    if (!st.fog) return 1.0f;
    switch (st.fogMode) {
    case FogMode::Linear: {
        float range = st.fogEndDistance - st.fogStartDistance;
        // With fog from 10 to 50, a distance of 20 gives (50 - 20) / 40 = 0.75. A range of zero or
        // less would divide by zero or turn the ramp round, so it counts as no fog.
        return range <= 0 ? 1.0f : std::clamp((st.fogEndDistance - distance) / range, 0.0f, 1.0f);
    }
    case FogMode::Exponential: return std::clamp(std::exp(-st.fogDensity * distance), 0.0f, 1.0f);
    case FogMode::ExponentialSquared: {
        float d = st.fogDensity * distance;
        return std::clamp(std::exp(-d * d), 0.0f, 1.0f);
    }
    }
    return 1.0f;
}

}  // namespace

// Draws those materials of a renderer that belong to the given pass; RenderCameraIn calls it once
// per pass. Every material covers the whole mesh. The boxes must not be empty, and must all be cut
// from the same picture.
void RenderPipeline::DrawRenderer(Renderer& r, Camera& cam, std::span<RasterTarget> boxes, const glm::mat4& viewProj,
                                  const glm::vec3& eye, bool transparentPass) {
    const Mesh* mesh = r.drawMesh();
    glm::mat4 model = r.transform()->localToWorldMatrix();
    const bool facing = r.facesCamera();
    if (facing) {
        // The mesh is shared by all renderers, so its contents last only until the next
        // camera-facing one is drawn.
        m_facing->Clear();
        r.BuildFacing(cam, *m_facing);
        mesh = m_facing.get();
        model = glm::mat4(1.0f);  // built in world space
    }
    if (!mesh || mesh->triangles.empty()) return;
    auto* spriteRenderer = dynamic_cast<SpriteRenderer*>(&r);
    std::vector<Material*> mats = r.sharedMaterials();
    // A null entry makes the loop run once with default shading; an empty list would draw nothing.
    if (mats.empty()) mats.push_back(nullptr);
    const PropertyBag& block = r.propertyBlock().bag;
    int layer = r.gameObject()->layer();

    // UVs and colours count only with one entry per vertex; otherwise zero UVs and white are used,
    // so no index runs past a short array.
    bool hasUv = mesh->uv.size() == mesh->vertices.size();
    bool hasColors = mesh->colors.size() == mesh->vertices.size();
    auto vertex = [&](size_t i) {
        return RasterVertex{m_clip[i], hasUv ? mesh->uv[i] : glm::vec2(0.0f), hasColors ? mesh->colors[i] : Color::white()};
    };
    // The boxes share the camera's viewport: a vertex in front of the near plane is projected
    // once for all its triangles.
    const Rect& viewport = boxes.front().viewport;
    // Projected points hold for one viewport only. If the boxes differed, every triangle would
    // take the slower route at the end.
    const bool oneViewport = std::all_of(boxes.begin(), boxes.end(), [&](const RasterTarget& b) { return b.viewport == viewport; });
    bool projected = false;
    const std::vector<glm::vec3>& world = m_world;
    for (Material* mat : mats) {
        bool skip = false;
        Shading sh = ShadingOf(mat, cam, skip);
        if (skip) continue;
        // A sprite or camera-facing mesh without a material blends by alpha in the transparent
        // pass instead of covering what is behind it as a solid shape.
        if ((spriteRenderer || facing) && !mat) sh = {nullptr, false, BlendMode::Alpha, 3000};
        // Either sign is enough: queue 2450 with alpha blending is transparent, and so is an
        // opaque blend at queue 3000. Transparent surfaces test depth later without writing it, so
        // they don't hide each other.
        bool transparent = sh.queue > 2500 || sh.blend != BlendMode::Opaque;
        if (transparent != transparentPass) continue;
        // Vertices are transformed when the first material of this pass turns up, and reused by
        // the rest. A renderer with nothing in this pass stops short of that cost.
        if (!projected) {
            projected = true;
            const size_t n = mesh->vertices.size();
            m_world.resize(n);
            m_clip.resize(n);
            m_projected.resize(oneViewport ? n : 0);
            for (size_t i = 0; i < n; ++i) {
                glm::vec4 w = MulVector(model, glm::vec4(mesh->vertices[i], 1.0f));
                m_world[i] = glm::vec3(w);
                m_clip[i] = MulVector(viewProj, w);
                // Vertices not in front of the near plane keep whatever the array held before.
                // That is harmless because a projected point is read only when all three corners
                // pass the same test.
                if (oneViewport && InFrontOfNearPlane(m_clip[i])) m_projected[i] = ToScreen(viewport, vertex(i));
            }
        }
        RasterState state;
        state.blend = sh.blend;
        state.depthWrite = !transparent;
        state.cull = spriteRenderer || facing ? CullMode::Off : CullMode::Back;
        Color albedo = Color::white();
        if (auto v = block.Vector("_Color"))
            albedo = Color(*v);
        else if (mat && !mat->values().Vector("_Color") && mat->values().Vector("_TintColor"))
            albedo = mat->GetColor("_TintColor");  // the particle shaders' colour
        else if (mat)
            albedo = mat->color();
        const Texture* tex = block.TextureAt("_MainTex");
        if (!tex && mat) tex = mat->mainTexture();
        if (spriteRenderer) {
            // The sprite's texture replaces one from the property block or the material. The
            // sprite's colour, in contrast, multiplies the colour found so far.
            if (Sprite* s = spriteRenderer->sprite()) tex = s->texture.get();
            albedo = albedo * spriteRenderer->color;
        }
        state.texture = tex;
        if (mat) {
            glm::vec2 scale = mat->GetTextureScale("_MainTex"), offset = mat->GetTextureOffset("_MainTex");
            state.uvScaleOffset = {scale, offset};
        }
        // A property block's value first, then the material's.
        auto vectorOf = [&](std::string_view name) { return block.Vector(name) ? block.Vector(name) : mat ? mat->values().Vector(name) : std::nullopt; };
        auto floatOf = [&](std::string_view name) { return block.Float(name) ? block.Float(name) : mat ? mat->values().Float(name) : std::nullopt; };
        if (auto e = vectorOf("_EmissionColor")) state.emission = Color(*e);
        state.gray = floatOf("_Gray").value_or(0.0f);
        // A reflection is sampled where the surface is seen, except while it is being rendered.
        const Texture* reflection = block.TextureAt("_ReflectionTex");
        if (!reflection && mat) reflection = mat->values().TextureAt("_ReflectionTex");
        // All boxes share one colour buffer, so the first one's pointer is enough to tell whether
        // the reflection is the very picture being written.
        if (reflection && reflection->drawPixels() != boxes.front().color) state.screenTexture = reflection;
        if (SceneRenderState::Get().fog) state.fogColor = SceneRenderState::Get().fogColor;

        // The directional lights that reach this layer.
        std::vector<std::pair<glm::vec3, Color>> lights;
        Color ambient = SceneRenderState::Get().ambientLight * SceneRenderState::Get().ambientIntensity;
        if (sh.lit)
            for (Light* l : LightList::Get().all())
                if (l->isActiveAndEnabled() && l->type == LightType::Directional && (l->cullingMask & (1 << layer)))
                    lights.emplace_back(l->direction(), l->color * l->intensity);

        const auto& tris = mesh->triangles;
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            size_t a = size_t(tris[i]), b = size_t(tris[i + 1]), c = size_t(tris[i + 2]);
            // A negative index turns into a huge number as size_t, so this test catches it along
            // with those that are too large.
            if (a >= world.size() || b >= world.size() || c >= world.size()) continue;
            const bool inFront = oneViewport && InFrontOfNearPlane(m_clip[a]) && InFrontOfNearPlane(m_clip[b]) && InFrontOfNearPlane(m_clip[c]);
            // Checked before lighting and fog, which are the costlier work for a triangle that
            // faces away.
            if (inFront && Culled(state, m_projected[a], m_projected[b], m_projected[c])) continue;
            Color lit = albedo;
            if (sh.lit) {
                // Lighting is flat: one normal per triangle, taken from its world positions,
                // whatever the mesh stores. A triangle without area has no direction and is given
                // straight up, which avoids dividing by zero.
                glm::vec3 n = glm::cross(world[b] - world[a], world[c] - world[a]);
                float len = glm::length(n);
                n = len > 0 ? n / len : glm::vec3(0, 1, 0);
                glm::vec3 light = glm::vec3(ambient.r, ambient.g, ambient.b);
                // A light's direction points away from it, hence the minus sign: one shining
                // straight down, (0, -1, 0), on an upward face gives 1. Faces turned away get 0
                // and not a negative amount.
                for (auto& [dir, col] : lights) light += glm::vec3(col.r, col.g, col.b) * std::max(0.0f, glm::dot(n, -dir));
                lit = Color(albedo.r * light.r, albedo.g * light.g, albedo.b * light.b, albedo.a);
            }
            state.tint = lit;
            // One fog value for the whole triangle, by the distance from the eye to its centre.
            if (SceneRenderState::Get().fog) state.fogFactor = FogFactor(glm::length((world[a] + world[b] + world[c]) / 3.0f - eye));
            if (inFront) {
                bool same = !hasColors || (mesh->colors[a] == mesh->colors[b] && mesh->colors[b] == mesh->colors[c]);
                for (RasterTarget& box : boxes) DrawScreenTriangle(box, state, m_projected[a], m_projected[b], m_projected[c], same);
                continue;
            }
            // A triangle that reaches the near plane can't use ready screen positions, so it goes
            // on in clip space.
            RasterVertex va = vertex(a), vb = vertex(b), vc = vertex(c);
            for (RasterTarget& box : boxes) DrawTriangle(box, state, va, vb, vc);
        }
    }
}

// Lays each projector's shadow texture over the opaque meshes it reaches by drawing their
// triangles once more. It must follow the opaque pass, whose depths it relies on, and precede the
// transparent one, so that shadows don't darken what is drawn later.
void RenderPipeline::DrawProjections(const std::vector<Ref<Renderer>>& visible, std::span<RasterTarget> boxes, const glm::mat4& viewProj) {
    for (const Projector* p : ProjectorList::Get().all()) {
        if (!p->isActiveAndEnabled() || !p->material()) continue;
        const Material& mat = *p->material();
        const Texture* shadow = mat.GetTexture("_ShadowTex");
        if (!shadow) continue;
        const glm::mat4 projection = p->viewProjection();
        // Black laid over with the texture's alpha times the factor: what it covers darkens.
        RasterState state;
        state.blend = BlendMode::Alpha;
        state.depthWrite = false;
        state.texture = shadow;
        state.tint = Color(0, 0, 0, std::clamp(mat.values().Float("_shadowfactor").value_or(1.0f), 0.0f, 1.0f));
        for (const Ref<Renderer>& ref : visible) {
            const Renderer* r = ref.get();
            const Mesh* mesh = r ? r->drawMesh() : nullptr;
            if (!mesh || r->facesCamera() || (p->ignoreLayers & (1 << r->gameObject()->layer()))) continue;
            const std::vector<Material*> mats = r->sharedMaterials();
            // A single see-through or missing material rules the renderer out, as does having
            // none: the pass covers the whole mesh and could not leave out a part.
            bool opaque = !mats.empty() && std::all_of(mats.begin(), mats.end(), [](const Material* m) {
                return m && m->renderQueue() <= 2500 && (!m->shader() || m->shader()->blend == BlendMode::Opaque);
            });
            // Across the projector's view; its depth does not cut (the ground lies at its far end).
            if (!opaque || !InFrustum(r->bounds(), projection, 2)) continue;
            const glm::mat4& model = r->transform()->localToWorldMatrix();
            std::vector<RasterVertex> vertices;
            vertices.reserve(mesh->vertices.size());
            for (const glm::vec3& v : mesh->vertices) {
                glm::vec4 world = model * glm::vec4(v, 1.0f);  // as the renderer drew it, for equal depths
                glm::vec4 across = projection * world;
                // Clip space from -1 to 1 becomes texture space from 0 to 1, so 0.5 across gives
                // 0.75. A w of zero has no position, so it gets -1, outside the texture.
                glm::vec2 uv = across.w != 0 ? glm::vec2(across) / across.w * 0.5f + 0.5f : glm::vec2(-1.0f);
                vertices.push_back({viewProj * world, uv, Color::white()});
            }
            const auto& tris = mesh->triangles;
            for (size_t i = 0; i + 2 < tris.size(); i += 3) {
                size_t a = size_t(tris[i]), b = size_t(tris[i + 1]), c = size_t(tris[i + 2]);
                if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
                for (RasterTarget& box : boxes) DrawTriangle(box, state, vertices[a], vertices[b], vertices[c]);
            }
        }
    }
}

void RenderPipeline::ClearDepthLater(const std::vector<RasterTarget>& boxes) {
    // The boxes carry pointers into the buffers, so the queue has to be emptied while the target
    // still exists.
    m_pendingDepth.insert(m_pendingDepth.end(), boxes.begin(), boxes.end());
}

void RenderPipeline::ClearPendingDepth() {
    // Must come before the first drawing that uses depth, or it would wipe out that drawing's
    // values. 1.0 is the far end of the depth range. Targets without a depth buffer are passed
    // over.
    for (const RasterTarget& t : m_pendingDepth)
        if (t.depth) FillBox(t, [&](size_t at, size_t run) { FillSpan(t.depth + at, run, 1.0f); });
    m_pendingDepth.clear();
}

// Draws one camera at once, outside the frame's plan and over its whole rect. It can be called
// while another camera is rendering, for example for a reflection; RenderCameraIn puts the current
// camera back afterwards.
void RenderPipeline::RenderCamera(Camera& cam) {
    RenderTexture& target = cam.targetTexture() ? *cam.targetTexture() : screen();
    // The drawers' records move on to what is drawn now.
    DamageRegion region(target.width(), target.height());
    std::vector<PixelBox> opaque;
    auto drawers = m_drawers;
    for (auto& d : drawers)
        if (!d.overlay && d.drawer.damage) d.drawer.damage(&cam, target, region, opaque);
    region.AddAll();
    RenderCameraIn(cam, region);
    // This also carries out clears queued by a camera that this call is nested in. They were due
    // before that camera's next depth drawing anyway.
    ClearPendingDepth();  // its target keeps the depth it would have had
}

// One camera from start to end: pre-cull events, clears, pre-render events, visibility, opaque,
// projections, transparent, drawers, post-render events, image effects. Only pixels within the
// region are drawn; with an empty region the events still run but nothing is written.
void RenderPipeline::RenderCameraIn(Camera& cam, const DamageRegion& region) {
    CameraList& list = CameraList::Get();
    Camera* previous = list.current;
    list.current = &cam;
    Ref<Camera> alive(&cam);

    auto raise = [&](auto member, const std::vector<CameraList::CameraCallback>& statics) {
        // The camera's own components hear the event before the static listeners. Those are copied
        // first, as a listener may change the list, and the calls stop once the camera is gone.
        ForEachOn<CameraEvents>(cam.gameObject(), [&](CameraEvents* e) { (e->*member)(); });
        if (statics.empty()) return;
        auto copy = statics;
        for (auto& fn : copy)
            if (alive) fn(cam);
    };
    raise(&CameraEvents::OnPreCull, list.onPreCull);
    if (!alive) {
        // The current camera has to be put back on this way out too, or it would point to a
        // destroyed one.
        list.current = previous;
        return;
    }

    RenderTexture& finalTarget = cam.targetTexture() ? *cam.targetTexture() : screen();
    bool drawing = !region.empty();
    std::vector<ImageEffect*> effects;
    ForEachOn<ImageEffect>(cam.gameObject(), [&](ImageEffect* e) { effects.push_back(e); });
    // With image effects the camera draws into a picture of the target's size first.
    RenderTexture* picture = effects.empty() || !drawing
                                 ? &finalTarget
                                 : RenderTexture::GetTemporary(finalTarget.width(), finalTarget.height(), 24, finalTarget.format());
    if (picture != &finalTarget) {
        // Outside the camera's rect the target keeps what it had.
        size_t n = size_t(finalTarget.width()) * size_t(finalTarget.height());
        // Both textures have the same size, so the whole buffer can be copied and the region's
        // boxes fit the picture unchanged.
        std::copy(finalTarget.readBuffer(), finalTarget.readBuffer() + n, picture->colorBuffer());
    }
    // The camera's rect within each box to draw.
    std::vector<RasterTarget> boxes;
    if (drawing) {
        RasterTarget whole = RasterTarget::Of(*picture, cam.pixelRect());
        for (const PixelBox& box : region.boxes()) {
            RasterTarget t = whole;
            t.ClipTo(box.x0, box.y0, box.x1, box.y1);
            // A camera that lies beside the damage ends up with no boxes, and the drawing below is
            // then skipped.
            if (t.x0 < t.x1 && t.y0 < t.y1) boxes.push_back(t);
        }
    }

    // Clear the camera's rect. A depth clear waits until something is drawn with depth, here or
    // by a later camera of the run: most cameras that clear depth draw only canvases.
    auto clearColour = [&](Color32 value) {
        for (const RasterTarget& target : boxes) FillBox(target, [&](size_t at, size_t run) { FillSpan(target.color + at, run, value); });
    };
    bool depthNow = picture != &finalTarget;  // an image effect's picture is the camera's own
    switch (cam.clearFlags()) {
    case CameraClearFlags::Skybox: {
        Color sky = cam.backgroundColor();
        Material* m = RenderSettings::skybox();
        // The sky is a single colour, not an image: the material's first property found in the
        // order below, else the background colour. The camera's own skybox goes before the scene's
        // if it is enabled and has a material.
        if (auto* own = cam.GetComponent<Skybox>(); own && own->isActiveAndEnabled() && own->material()) m = own->material();
        if (m) {
            for (const char* p : {"_Tint", "_SkyTint", "_Color"})
                if (m->values().Vector(p)) {
                    sky = m->GetColor(p);
                    break;
                }
        }
        clearColour(Color32::From(sky));
        ClearDepthLater(boxes);
        break;
    }
    case CameraClearFlags::SolidColor:
        clearColour(Color32::From(cam.backgroundColor()));
        ClearDepthLater(boxes);
        break;
    case CameraClearFlags::Depth: ClearDepthLater(boxes); break;
    case CameraClearFlags::Nothing: break;
    }
    // The temporary picture is handed back at the end of this method, so its clears can't stay
    // queued for a later camera.
    if (depthNow) ClearPendingDepth();

    raise(&CameraEvents::OnPreRender, list.onPreRender);

    // Read after the pre-render events, so changes that listeners make to the camera's matrices
    // count for this picture.
    glm::mat4 viewProj = cam.projectionMatrix() * cam.worldToCameraMatrix();
    glm::mat4 culling = cam.cullingMatrix();
    glm::vec3 eye = glm::vec3(cam.cameraToWorldMatrix()[3]);
    std::vector<Ref<Renderer>> visible;
    for (Renderer* r : std::vector<Renderer*>(RendererList::Get().all())) {
        GameObject* go = r->gameObject();
        if (!r->enabled() || !go || !go->activeInHierarchy() || r->IsDestroying() || go->IsDestroying()) continue;
        if (!(cam.cullingMask() & (1 << go->layer()))) continue;
        // A renderer without a ready mesh skips the frustum test and stays in the list;
        // camera-facing ones may have nothing to show until DrawRenderer builds it.
        if (r->drawMesh() && !InFrustum(r->bounds(), culling)) continue;
        visible.emplace_back(r);
    }
    for (auto& ref : visible)
        if (Renderer* r = ref.get()) {
            // Happens with an empty region as well, so visibility doesn't depend on whether pixels
            // changed. The callback may destroy renderers, which is why the dead handles are
            // removed right after.
            r->MarkVisible();
            ForEachOn<RenderObjectEvents>(r->gameObject(), [&](RenderObjectEvents* e) { e->OnWillRenderObject(); });
        }
    list.current = &cam;  // a reflection rendered from inside may have changed it
    std::erase_if(visible, [](const Ref<Renderer>& r) { return !r; });
    if (!boxes.empty()) {
        // Here the queued depth clears fall due. A camera that sees no meshes leaves them waiting
        // and may spare the fill.
        if (std::any_of(visible.begin(), visible.end(), [](const Ref<Renderer>& r) { return r->drawMesh() || r->facesCamera(); }))
            ClearPendingDepth();
        // Opaque renderers go in list order, since the depth buffer sorts out which one is in
        // front.
        for (auto& ref : visible) DrawRenderer(*ref, cam, boxes, viewProj, eye, false);
        DrawProjections(visible, boxes, viewProj);
        // Transparent: by sorting layer, then order, then farthest first.
        std::vector<std::pair<Renderer*, float>> sorted;
        // The distance runs from the eye to the centre of the bounds. At equal layer and order, an
        // object 12 away is drawn before one 4 away, so the nearer blends over it.
        for (auto& ref : visible) sorted.emplace_back(ref.get(), glm::length(ref->bounds().center - eye));
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) {
            int la = SortingLayer::GetLayerValueFromID(a.first->sortingLayerID()), lb = SortingLayer::GetLayerValueFromID(b.first->sortingLayerID());
            if (la != lb) return la < lb;
            if (a.first->sortingOrder() != b.first->sortingOrder()) return a.first->sortingOrder() < b.first->sortingOrder();
            return a.second > b.second;
        });
        // Opaque renderers are in this list too; none of their materials match the pass, so they
        // draw nothing.
        for (auto& [r, d] : sorted) DrawRenderer(*r, cam, boxes, viewProj, eye, true);

        auto drawers = m_drawers;
        // Drawers come after the camera's transparent meshes and before its image effects, so the
        // effects work on what they draw as well.
        for (auto& d : drawers)
            if (!d.overlay && d.drawer.draw && alive)
                for (const RasterTarget& box : boxes) d.drawer.draw(&cam, *picture, BoxOf(box));
    }

    if (alive) raise(&CameraEvents::OnPostRender, list.onPostRender);

    if (!effects.empty() && drawing) {
        // Each effect reads the last picture and writes the next; the last one writes the target.
        RenderTexture* source = picture;
        for (size_t i = 0; i < effects.size(); ++i) {
            bool last = i + 1 == effects.size();
            // With two effects, the first goes from the picture to a temporary texture and the
            // second from there to the target. The ones in between have no depth buffer, so only
            // the first effect can read the camera's depth.
            RenderTexture* dest = last ? &finalTarget : RenderTexture::GetTemporary(finalTarget.width(), finalTarget.height(), 0, finalTarget.format());
            // Lets currentTarget find the destination when the effect blits without naming one. It
            // is popped right after the call so that nested effects unwind in order.
            m_effectTargets.push_back(dest);
            effects[i]->OnRenderImage(source, dest);
            m_effectTargets.pop_back();
            // Each source here is a temporary one: the target becomes the source only after the
            // last round, so it isn't released.
            RenderTexture::ReleaseTemporary(source);
            source = dest;
        }
    }
    if (drawing) finalTarget.Quantize();
    list.current = previous;
}

// ---- blits ----

namespace {

Color SampleOr(const Texture* t, glm::vec2 uv) { return t ? t->Sample(uv) : Color::clear(); }
glm::vec4 Color32ToVec(Color32 c) { return glm::vec4(c.r, c.g, c.b, c.a) * (1.0f / 255.0f); }

// The fog a camera's image effect hands its material, over the camera's picture: each pixel's
// view ray from the frustum-corner rays of "_FrustumCornersWS" (rows top-left, top-right,
// bottom-right, bottom-left, reaching the far plane) scaled by its depth; its fog from the
// distance past the start ("_DistanceParams") and the stretch of the ray below the height of
// "_HeightParams", by the scene fog's mode and densities ("_SceneFogParams", "_SceneFogMode");
// "_Color" is the fog's colour and, in its alpha, its strength.
void HeightFogInto(const Texture* src, RenderTexture& dst, const Material& mat) {
    const int w = dst.width(), h = dst.height();
    auto value = [&](const char* name) { return mat.values().Vector(name).value_or(glm::vec4(0.0f)); };
    const glm::mat4 rows = mat.GetMatrix("_FrustumCornersWS");
    glm::vec3 ray[4];
    // glm stores matrices by column, so fixing the second index reads row i, one corner's ray.
    for (int i = 0; i < 4; ++i) ray[i] = {rows[0][i], rows[1][i], rows[2][i]};
    const glm::vec4 heights = value("_HeightParams"), distance = value("_DistanceParams"), scene = value("_SceneFogParams");
    const glm::vec3 eye(value("_CameraWS"));
    const int mode = int(value("_SceneFogMode").x);
    const glm::vec4 fog = value("_Color");
    // The depth of the picture of the camera rendering now; without it every pixel lies on the far plane.
    const Camera* cam = CameraList::Get().current;
    const auto* picture = dynamic_cast<const RenderTexture*>(src);
    const bool sameSize = src && src->width() == w && src->height() == h;
    // Depth is used only if it matches the output pixel for pixel; at another size the index would
    // point to the wrong place.
    const float* depth = cam && picture && sameSize ? picture->readDepth() : nullptr;
    const glm::mat4 proj = cam ? cam->projectionMatrix() : glm::mat4(1.0f);
    const float nearPlane = cam ? cam->nearClipPlane() : 0.0f, farPlane = cam ? std::max(cam->farClipPlane(), 1e-6f) : 1.0f;
    auto linear01 = [&](float d) {
        float ndc = 2.0f * d - 1.0f;
        // Solves the projection for the view-space z. With near 1 and far 100, depth 1 gives z =
        // -100 and so 1.0, while depth 0 gives z = -1 and so 0.01. A result that isn't finite
        // counts as the far plane.
        float z = (proj[3][2] - ndc * proj[3][3]) / (ndc * proj[2][3] - proj[2][2]);
        return std::isfinite(z) ? std::clamp(std::fabs(z) / farPlane, 0.0f, 1.0f) : 1.0f;
    };
    const Color32* pixels = sameSize ? src->drawPixels() : nullptr;
    Color32* out = dst.colorBuffer();
    for (int y = 0; y < h; ++y) {
        float v = (float(y) + 0.5f) / float(h);
        // v grows from row 0, which takes the bottom rays, to the last row, which takes the top
        // ones.
        glm::vec3 left = glm::mix(ray[3], ray[0], v), right = glm::mix(ray[2], ray[1], v);
        for (int x = 0; x < w; ++x) {
            size_t at = size_t(y) * size_t(w) + size_t(x);
            float u = (float(x) + 0.5f) / float(w);
            float lin = depth ? linear01(depth[at]) : 1.0f;
            glm::vec3 toPixel = glm::mix(left, right, u) * lin;
            float g = distance.x + lin * farPlane - nearPlane;
            // Height: k says whether the eye is below the surface; the ray's part beneath it counts.
            float k = heights.z, aboveP = eye.y + toPixel.y - heights.x;
            float c1 = k * (aboveP + heights.y), c2 = std::min((1.0f - 2.0f * k) * aboveP, 0.0f);
            // Adds the fogged length below the surface. With k = 0, a point above it adds nothing;
            // one 2 below, on a ray falling 10, adds 4 / 10 of the scaled ray's length. The small
            // constant keeps a level ray from dividing by zero.
            g += -glm::length(heights.w * toPixel) * (c1 - c2 * c2 / std::fabs(toPixel.y + 1e-5f));
            float coord = std::max(g, 0.0f), keep = 1.0f;
            // The three modes are linear, exponential and squared exponential. For any other mode
            // keep stays 1 and the pixel has no fog.
            if (mode == 1) keep = coord * scene.z + scene.w;
            else if (mode == 2) keep = std::exp2(-scene.y * coord);
            else if (mode == 3) keep = std::exp2(-(scene.x * coord) * (scene.x * coord));
            float amount = (1.0f - std::clamp(keep, 0.0f, 1.0f)) * std::clamp(fog.a, 0.0f, 1.0f);
            glm::vec4 c = pixels ? Color32ToVec(pixels[at]) : SampleOr(src, {u, v}).vec();
            // Only the colour is mixed; alpha stays as it was in the source.
            out[at] = Color32::From(Color(glm::vec4(glm::mix(glm::vec3(c), glm::vec3(fog), amount), c.a)));
        }
    }
    dst.Quantize();
}

void BlitPassInto(const Texture* src, RenderTexture& dst, Material* mat, int pass) {
    int w = dst.width(), h = dst.height();
    Color32* out = dst.colorBuffer();
    // Without a material or a shader the pass is a plain copy; the kind also shows that mat isn't
    // null when the fog branch below follows it.
    BlitPass kind = mat && mat->shader() ? mat->shader()->blitPass : BlitPass::None;
    Color tint = mat && mat->values().Vector("_Color") ? mat->color() : Color::white();
    glm::vec2 texel = src && src->width() > 0 ? glm::vec2(1.0f / float(src->width()), 1.0f / float(src->height())) : glm::vec2(0.0f);
    float spread = mat ? mat->GetFloat("_DownSampleValue") : 0.0f;
    const Texture* mask = mat ? mat->GetTexture("_MaskTex") : nullptr;
    // A material that doesn't set the progress counts as complete, so the mask alone decides the
    // alpha.
    float progress = mat && mat->values().Float("_Progress") ? mat->GetFloat("_Progress") : 1.0f;
    if (kind == BlitPass::HeightFog) {
        HeightFogInto(src, dst, *mat);
        return;
    }
    // The seven weights add up to 1, so blurring keeps the overall brightness.
    static const float kGauss[7] = {0.0205f, 0.0855f, 0.232f, 0.324f, 0.232f, 0.0855f, 0.0205f};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            glm::vec2 uv((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
            glm::vec4 c(0.0f);
            switch (kind) {
            case BlitPass::Blur:
                if (pass == 0) {
                    // Pass 0 averages four samples on the diagonals, half a texel out plus the
                    // spread. Pass 1 then blurs vertically and any later pass horizontally, which
                    // together act as a square blur at the cost of two lines.
                    glm::vec2 o = texel * (0.5f + spread);
                    c = (SampleOr(src, uv + o).vec() + SampleOr(src, uv - o).vec() + SampleOr(src, uv + glm::vec2(o.x, -o.y)).vec() +
                         SampleOr(src, uv + glm::vec2(-o.x, o.y)).vec()) * 0.25f;
                } else {
                    glm::vec2 step = pass == 1 ? glm::vec2(0, texel.y * spread) : glm::vec2(texel.x * spread, 0);
                    for (int k = 0; k < 7; ++k) c += SampleOr(src, uv + step * float(k - 3)).vec() * kGauss[k];
                }
                break;
            case BlitPass::Gray: {
                glm::vec4 s = SampleOr(src, uv).vec() * tint.vec();
                // Brightness as weighted red, green and blue; the weights add up to 1, so white
                // stays white. The tint is applied before, so it affects the grey value.
                float l = glm::dot(glm::vec3(s), glm::vec3(0.299f, 0.587f, 0.114f));
                c = glm::vec4(l, l, l, s.a);
                break;
            }
            case BlitPass::AlphaMask: {
                c = SampleOr(src, uv).vec();
                // Three factors multiply: alpha 1 under a mask of 0.5 at progress 0.5 ends up as
                // 0.25. The colour itself is untouched.
                c.a *= (mask ? mask->Sample(uv).a : 1.0f) * std::clamp(progress, 0.0f, 1.0f);
                break;
            }
            case BlitPass::Copy:
            case BlitPass::HeightFog:  // drawn above
            case BlitPass::None: c = SampleOr(src, uv).vec() * tint.vec(); break;
            }
            out[size_t(y) * size_t(w) + size_t(x)] = Color32::From(Color(c));
        }
    dst.Quantize();
}

}  // namespace

void Graphics::Blit(Texture* source, RenderTexture* dest) { Blit(source, dest, nullptr, -1); }

void Graphics::Blit(Texture* source, RenderTexture* dest, Material* mat, int pass) {
    RenderPipeline& pipeline = RenderPipeline::Get();
    // Has to be settled before the next line, which changes the active texture that currentTarget
    // looks at. The destination stays active after the blit.
    RenderTexture& target = dest ? *dest : pipeline.currentTarget();
    RenderTexture::SetActive(dest);
    // The change stays on the material after the blit, as its main texture.
    if (mat && source) mat->SetMainTexture(source);
    // Reading and writing one texture: read a copy.
    std::unique_ptr<RenderTexture> copy;
    const Texture* src = source;
    // Blur passes read neighbouring pixels, and without a copy they would find some that were
    // already overwritten.
    if (source == &target) {
        copy = std::make_unique<RenderTexture>(target.width(), target.height(), 0, target.format());
        std::copy(target.colorBuffer(), target.colorBuffer() + size_t(target.width()) * size_t(target.height()), copy->colorBuffer());
        copy->filterMode = target.filterMode;
        src = copy.get();
    }
    int passes = mat ? mat->passCount() : 1;
    if (pass >= passes) {
        Log::Error("[Graphics] Blit pass " + std::to_string(pass) + " is beyond the material's " + std::to_string(passes) + " passes");
        return;
    }
    // Pass -1 asks for all passes; with only one it becomes pass 0 here.
    if (pass >= 0 || passes == 1) {
        BlitPassInto(src, target, mat, std::max(pass, 0));
        return;
    }
    // Every pass in order, each over the last one's result.
    for (int p = 0; p < passes; ++p) {
        BlitPassInto(src, target, mat, p);
        if (p + 1 < passes) {
            // One copy serves all rounds, including one made above for a shared source and target.
            // With three passes it is filled after the first and the second; the last result needs
            // no copy.
            if (!copy) copy = std::make_unique<RenderTexture>(target.width(), target.height(), 0, target.format());
            std::copy(target.colorBuffer(), target.colorBuffer() + size_t(target.width()) * size_t(target.height()), copy->colorBuffer());
            src = copy.get();
        }
    }
}

void Graphics::DrawFullScreenQuad(Material* mat, int pass, RenderTexture* dest) {
    // Without a material there is no source either, and the target is filled with transparent
    // black.
    Blit(mat ? mat->mainTexture() : nullptr, dest, mat, pass);
}

}  // namespace engine
