#include "engine/render/render_pipeline.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/render/fill.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"

namespace engine {

RenderPipeline::RenderPipeline() {
    World::Current().AddHook(FramePhase::Render, [this] { RenderFrame(); });
}

RenderPipeline::~RenderPipeline() = default;

RenderTexture& RenderPipeline::screen() {
    int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    if (!m_screen || m_screen->width() != w || m_screen->height() != h) {
        m_screen = std::make_unique<RenderTexture>(w, h, 24);
        m_screen->SetName("Screen");
        m_screen->Clear(true, true, Color::black());
    }
    return *m_screen;
}

RenderTexture& RenderPipeline::currentTarget() {
    if (!m_effectTargets.empty() && m_effectTargets.back()) return *m_effectTargets.back();
    if (RenderTexture* active = RenderTexture::active()) return *active;
    return screen();
}

uint64_t RenderPipeline::AddCameraDrawer(CameraDrawer fn) {
    m_drawers.push_back({++m_nextDrawer, std::move(fn), nullptr});
    return m_nextDrawer;
}

uint64_t RenderPipeline::AddOverlayDrawer(OverlayDrawer fn) {
    m_drawers.push_back({++m_nextDrawer, nullptr, std::move(fn)});
    return m_nextDrawer;
}

void RenderPipeline::RemoveDrawer(uint64_t id) {
    std::erase_if(m_drawers, [id](const Drawer& d) { return d.id == id; });
}

namespace {
// Whether the first camera to render draws on the screen and, before anything can see the screen,
// clears all of it (colour and depth): then clearing the screen first is wasted work.
bool FirstCameraClearsScreen(const std::vector<Camera*>& order, const RenderTexture& screen) {
    if (order.empty()) return false;
    const Camera& cam = *order.front();
    if (cam.targetTexture()) return false;
    if (cam.clearFlags() != CameraClearFlags::SolidColor && cam.clearFlags() != CameraClearFlags::Skybox) return false;
    if (!CameraList::Get().onPreCull.empty()) return false;
    // Listeners run before the clear; an effect writes the screen from its own picture.
    if (GameObject* go = cam.gameObject())
        for (const auto& c : go->components())
            if (dynamic_cast<const CameraEvents*>(c.get()) || dynamic_cast<const ImageEffect*>(c.get())) return false;
    Rect r = cam.pixelRect();
    return std::floor(r.xMin()) <= 0 && std::floor(r.yMin()) <= 0 && std::ceil(r.xMax()) >= float(screen.width()) &&
           std::ceil(r.yMax()) >= float(screen.height());
}
}  // namespace

void RenderPipeline::RenderFrame() {
    RenderTexture& scr = screen();
    std::vector<Camera*> cams = Camera::allCameras();
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) {
        bool ta = a->targetTexture() != nullptr, tb = b->targetTexture() != nullptr;
        if (ta != tb) return ta;
        return a->depth() < b->depth();
    });
    if (!FirstCameraClearsScreen(cams, scr)) scr.Clear(true, true, Color::black());
    std::vector<Ref<Camera>> order(cams.begin(), cams.end());
    for (auto& ref : order)
        if (Camera* c = ref.get(); c && c->isActiveAndEnabled()) RenderCamera(*c);
    auto drawers = m_drawers;
    for (auto& d : drawers)
        if (d.overlay) d.overlay(scr);
    ++m_frames;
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
    for (auto& ref : comps)
        if (Component* c = ref.get()) {
            auto* b = dynamic_cast<Behaviour*>(c);
            if (b && !b->isActiveAndEnabled()) continue;
            fn(dynamic_cast<T*>(c));
        }
}

// Whether a world box lies at least partly inside the frustum of a culling matrix.
bool InFrustum(const Bounds& b, const glm::mat4& m) {
    glm::vec3 lo = b.min(), hi = b.max();
    glm::vec4 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = m * glm::vec4((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z, 1.0f);
    for (int axis = 0; axis < 3; ++axis) {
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
            if (have.empty() || (!want.empty() && have != want)) {
                skip = true;
                return {};
            }
        }
        s = replacement;
    }
    int queue = m ? m->renderQueue() : 2000;
    if (replacement) queue = replacement->renderQueue;
    return {s, s ? s->lit : false, s ? s->blend : BlendMode::Opaque, queue};
}

float FogFactor(float distance) {
    auto& st = SceneRenderState::Get();
    if (!st.fog) return 1.0f;
    switch (st.fogMode) {
    case FogMode::Linear: {
        float range = st.fogEndDistance - st.fogStartDistance;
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

void RenderPipeline::DrawRenderer(Renderer& r, Camera& cam, RasterTarget& target, const glm::mat4& viewProj, const glm::vec3& eye,
                                  bool transparentPass) {
    const Mesh* mesh = r.drawMesh();
    if (!mesh || mesh->triangles.empty()) return;
    const glm::mat4& model = r.transform()->localToWorldMatrix();
    auto* spriteRenderer = dynamic_cast<SpriteRenderer*>(&r);
    std::vector<Material*> mats = r.sharedMaterials();
    if (mats.empty()) mats.push_back(nullptr);
    const PropertyBag& block = r.propertyBlock().bag;
    int layer = r.gameObject()->layer();

    std::vector<glm::vec3> world;
    std::vector<glm::vec4> clip;
    for (Material* mat : mats) {
        bool skip = false;
        Shading sh = ShadingOf(mat, cam, skip);
        if (skip) continue;
        if (spriteRenderer && !mat) sh = {nullptr, false, BlendMode::Alpha, 3000};
        bool transparent = sh.queue > 2500 || sh.blend != BlendMode::Opaque;
        if (transparent != transparentPass) continue;
        if (world.empty()) {
            world.reserve(mesh->vertices.size());
            clip.reserve(mesh->vertices.size());
            for (const auto& v : mesh->vertices) {
                glm::vec4 w = model * glm::vec4(v, 1.0f);
                world.emplace_back(w);
                clip.push_back(viewProj * w);
            }
        }
        RasterState state;
        state.blend = sh.blend;
        state.depthWrite = !transparent;
        state.cull = spriteRenderer ? CullMode::Off : CullMode::Back;
        Color albedo = Color::white();
        if (auto v = block.Vector("_Color"))
            albedo = Color(*v);
        else if (mat)
            albedo = mat->color();
        const Texture* tex = block.TextureAt("_MainTex");
        if (!tex && mat) tex = mat->mainTexture();
        if (spriteRenderer) {
            if (Sprite* s = spriteRenderer->sprite()) tex = s->texture.get();
            albedo = albedo * spriteRenderer->color;
        }
        state.texture = tex;
        if (mat) {
            glm::vec2 scale = mat->GetTextureScale("_MainTex"), offset = mat->GetTextureOffset("_MainTex");
            state.uvScaleOffset = {scale, offset};
        }
        if (SceneRenderState::Get().fog) state.fogColor = SceneRenderState::Get().fogColor;

        // The directional lights that reach this layer.
        std::vector<std::pair<glm::vec3, Color>> lights;
        Color ambient = SceneRenderState::Get().ambientLight * SceneRenderState::Get().ambientIntensity;
        if (sh.lit)
            for (Light* l : LightList::Get().all())
                if (l->isActiveAndEnabled() && l->type == LightType::Directional && (l->cullingMask & (1 << layer)))
                    lights.emplace_back(l->direction(), l->color * l->intensity);

        bool hasUv = mesh->uv.size() == mesh->vertices.size();
        bool hasColors = mesh->colors.size() == mesh->vertices.size();
        const auto& tris = mesh->triangles;
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            size_t a = size_t(tris[i]), b = size_t(tris[i + 1]), c = size_t(tris[i + 2]);
            if (a >= world.size() || b >= world.size() || c >= world.size()) continue;
            Color lit = albedo;
            if (sh.lit) {
                glm::vec3 n = glm::cross(world[b] - world[a], world[c] - world[a]);
                float len = glm::length(n);
                n = len > 0 ? n / len : glm::vec3(0, 1, 0);
                glm::vec3 light = glm::vec3(ambient.r, ambient.g, ambient.b);
                for (auto& [dir, col] : lights) light += glm::vec3(col.r, col.g, col.b) * std::max(0.0f, glm::dot(n, -dir));
                lit = Color(albedo.r * light.r, albedo.g * light.g, albedo.b * light.b, albedo.a);
            }
            state.tint = lit;
            if (SceneRenderState::Get().fog) state.fogFactor = FogFactor(glm::length((world[a] + world[b] + world[c]) / 3.0f - eye));
            RasterVertex va{clip[a], hasUv ? mesh->uv[a] : glm::vec2(0.0f), hasColors ? mesh->colors[a] : Color::white()};
            RasterVertex vb{clip[b], hasUv ? mesh->uv[b] : glm::vec2(0.0f), hasColors ? mesh->colors[b] : Color::white()};
            RasterVertex vc{clip[c], hasUv ? mesh->uv[c] : glm::vec2(0.0f), hasColors ? mesh->colors[c] : Color::white()};
            DrawTriangle(target, state, va, vb, vc);
        }
    }
}

void RenderPipeline::RenderCamera(Camera& cam) {
    CameraList& list = CameraList::Get();
    Camera* previous = list.current;
    list.current = &cam;
    Ref<Camera> alive(&cam);

    auto raise = [&](auto member, const std::vector<CameraList::CameraCallback>& statics) {
        ForEachOn<CameraEvents>(cam.gameObject(), [&](CameraEvents* e) { (e->*member)(); });
        if (statics.empty()) return;
        auto copy = statics;
        for (auto& fn : copy)
            if (alive) fn(cam);
    };
    raise(&CameraEvents::OnPreCull, list.onPreCull);
    if (!alive) {
        list.current = previous;
        return;
    }

    RenderTexture& finalTarget = cam.targetTexture() ? *cam.targetTexture() : screen();
    std::vector<ImageEffect*> effects;
    ForEachOn<ImageEffect>(cam.gameObject(), [&](ImageEffect* e) { effects.push_back(e); });
    // With image effects the camera draws into a picture of the target's size first.
    RenderTexture* picture = effects.empty() ? &finalTarget
                                             : RenderTexture::GetTemporary(finalTarget.width(), finalTarget.height(), 24,
                                                                           finalTarget.format());
    if (picture != &finalTarget) {
        // Outside the camera's rect the target keeps what it had.
        size_t n = size_t(finalTarget.width()) * size_t(finalTarget.height());
        std::copy(finalTarget.colorBuffer(), finalTarget.colorBuffer() + n, picture->colorBuffer());
    }
    Rect pixels = cam.pixelRect();
    RasterTarget target = RasterTarget::Of(*picture, pixels);

    // Clear the camera's rect.
    auto clearRect = [&](bool color, bool depth, Color32 value) {
        if (target.x0 >= target.x1 || target.y0 >= target.y1) return;
        // A rect as wide as the target is one run; else one run per row.
        bool whole = target.x0 == 0 && target.x1 == target.width;
        size_t run = size_t(target.x1 - target.x0) * (whole ? size_t(target.y1 - target.y0) : 1);
        for (int y = target.y0; y < (whole ? target.y0 + 1 : target.y1); ++y) {
            size_t at = size_t(y) * size_t(target.width) + size_t(target.x0);
            if (color) FillSpan(target.color + at, run, value);
            if (depth && target.depth) FillSpan(target.depth + at, run, 1.0f);
        }
    };
    switch (cam.clearFlags()) {
    case CameraClearFlags::Skybox: {
        Color sky = cam.backgroundColor();
        Material* m = RenderSettings::skybox();
        if (auto* own = cam.GetComponent<Skybox>(); own && own->isActiveAndEnabled() && own->material()) m = own->material();
        if (m) {
            for (const char* p : {"_Tint", "_SkyTint", "_Color"})
                if (m->values().Vector(p)) {
                    sky = m->GetColor(p);
                    break;
                }
        }
        clearRect(true, true, Color32::From(sky));
        break;
    }
    case CameraClearFlags::SolidColor: clearRect(true, true, Color32::From(cam.backgroundColor())); break;
    case CameraClearFlags::Depth: clearRect(false, true, {}); break;
    case CameraClearFlags::Nothing: break;
    }

    raise(&CameraEvents::OnPreRender, list.onPreRender);

    glm::mat4 viewProj = cam.projectionMatrix() * cam.worldToCameraMatrix();
    glm::mat4 culling = cam.cullingMatrix();
    glm::vec3 eye = glm::vec3(cam.cameraToWorldMatrix()[3]);
    std::vector<Ref<Renderer>> visible;
    for (Renderer* r : std::vector<Renderer*>(RendererList::Get().all())) {
        GameObject* go = r->gameObject();
        if (!r->enabled() || !go || !go->activeInHierarchy() || r->IsDestroying() || go->IsDestroying()) continue;
        if (!(cam.cullingMask() & (1 << go->layer()))) continue;
        if (r->drawMesh() && !InFrustum(r->bounds(), culling)) continue;
        visible.emplace_back(r);
    }
    for (auto& ref : visible)
        if (Renderer* r = ref.get()) {
            r->MarkVisible();
            ForEachOn<RenderObjectEvents>(r->gameObject(), [&](RenderObjectEvents* e) { e->OnWillRenderObject(); });
        }
    list.current = &cam;  // a reflection rendered from inside may have changed it
    std::erase_if(visible, [](const Ref<Renderer>& r) { return !r; });
    for (auto& ref : visible) DrawRenderer(*ref, cam, target, viewProj, eye, false);
    // Transparent: by sorting layer, then order, then farthest first.
    std::vector<std::pair<Renderer*, float>> sorted;
    for (auto& ref : visible) sorted.emplace_back(ref.get(), glm::length(ref->bounds().center - eye));
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) {
        int la = SortingLayer::GetLayerValueFromID(a.first->sortingLayerID()), lb = SortingLayer::GetLayerValueFromID(b.first->sortingLayerID());
        if (la != lb) return la < lb;
        if (a.first->sortingOrder() != b.first->sortingOrder()) return a.first->sortingOrder() < b.first->sortingOrder();
        return a.second > b.second;
    });
    for (auto& [r, d] : sorted) DrawRenderer(*r, cam, target, viewProj, eye, true);

    auto drawers = m_drawers;
    for (auto& d : drawers)
        if (d.camera && alive) d.camera(cam, *picture);

    if (alive) raise(&CameraEvents::OnPostRender, list.onPostRender);

    if (!effects.empty()) {
        // Each effect reads the last picture and writes the next; the last one writes the target.
        RenderTexture* source = picture;
        for (size_t i = 0; i < effects.size(); ++i) {
            bool last = i + 1 == effects.size();
            RenderTexture* dest = last ? &finalTarget : RenderTexture::GetTemporary(finalTarget.width(), finalTarget.height(), 0, finalTarget.format());
            m_effectTargets.push_back(dest);
            effects[i]->OnRenderImage(source, dest);
            m_effectTargets.pop_back();
            RenderTexture::ReleaseTemporary(source);
            source = dest;
        }
    }
    finalTarget.Quantize();
    list.current = previous;
}

// ---- blits ----

namespace {

Color SampleOr(const Texture* t, glm::vec2 uv) { return t ? t->Sample(uv) : Color::clear(); }

void BlitPassInto(const Texture* src, RenderTexture& dst, Material* mat, int pass) {
    int w = dst.width(), h = dst.height();
    Color32* out = dst.colorBuffer();
    BlitPass kind = mat && mat->shader() ? mat->shader()->blitPass : BlitPass::None;
    Color tint = mat && mat->values().Vector("_Color") ? mat->color() : Color::white();
    glm::vec2 texel = src && src->width() > 0 ? glm::vec2(1.0f / float(src->width()), 1.0f / float(src->height())) : glm::vec2(0.0f);
    float spread = mat ? mat->GetFloat("_DownSampleValue") : 0.0f;
    const Texture* mask = mat ? mat->GetTexture("_MaskTex") : nullptr;
    float progress = mat && mat->values().Float("_Progress") ? mat->GetFloat("_Progress") : 1.0f;
    static const float kGauss[7] = {0.0205f, 0.0855f, 0.232f, 0.324f, 0.232f, 0.0855f, 0.0205f};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            glm::vec2 uv((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
            glm::vec4 c(0.0f);
            switch (kind) {
            case BlitPass::Blur:
                if (pass == 0) {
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
                float l = glm::dot(glm::vec3(s), glm::vec3(0.299f, 0.587f, 0.114f));
                c = glm::vec4(l, l, l, s.a);
                break;
            }
            case BlitPass::AlphaMask: {
                c = SampleOr(src, uv).vec();
                c.a *= (mask ? mask->Sample(uv).a : 1.0f) * std::clamp(progress, 0.0f, 1.0f);
                break;
            }
            case BlitPass::Copy:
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
    RenderTexture& target = dest ? *dest : pipeline.currentTarget();
    RenderTexture::SetActive(dest);
    if (mat && source) mat->SetMainTexture(source);
    // Reading and writing one texture: read a copy.
    std::unique_ptr<RenderTexture> copy;
    const Texture* src = source;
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
    if (pass >= 0 || passes == 1) {
        BlitPassInto(src, target, mat, std::max(pass, 0));
        return;
    }
    // Every pass in order, each over the last one's result.
    for (int p = 0; p < passes; ++p) {
        BlitPassInto(src, target, mat, p);
        if (p + 1 < passes) {
            if (!copy) copy = std::make_unique<RenderTexture>(target.width(), target.height(), 0, target.format());
            std::copy(target.colorBuffer(), target.colorBuffer() + size_t(target.width()) * size_t(target.height()), copy->colorBuffer());
            src = copy.get();
        }
    }
}

void Graphics::DrawFullScreenQuad(Material* mat, int pass, RenderTexture* dest) {
    Blit(mat ? mat->mainTexture() : nullptr, dest, mat, pass);
}

}  // namespace engine
