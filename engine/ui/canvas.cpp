#include "engine/ui/canvas.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_ray.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

template <class T>
T* FirstOfKind(const GameObject* go, uint8_t kind) {
    for (auto& c : go->components())
        if (c->kindBits() & kind) return static_cast<T*>(c.get());
    return nullptr;
}

void NotifyHierarchy(GameObject* go) {
    ForEachUIBehaviour(go, [](UIBehaviour& b) { b.OnCanvasHierarchyChanged(); });
    for (Transform* c : go->transform()->children()) NotifyHierarchy(c->gameObject());
}

void NotifyGroups(GameObject* go) {
    ForEachUIBehaviour(go, [](UIBehaviour& b) { b.OnCanvasGroupChanged(); });
    for (Transform* c : go->transform()->children()) NotifyGroups(c->gameObject());
}

RenderMode ReadRenderMode(const nlohmann::json& j, RenderMode fallback) {
    if (j.is_number_integer()) return RenderMode(std::clamp(j.get<int>(), 0, 2));
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s == "ScreenSpaceOverlay") return RenderMode::ScreenSpaceOverlay;
        if (s == "ScreenSpaceCamera") return RenderMode::ScreenSpaceCamera;
        if (s == "WorldSpace") return RenderMode::WorldSpace;
    }
    return fallback;
}

}  // namespace

// A sorting group's place in the drawing order, and what it is drawn through.
struct CanvasRegistry::Keyed {
    CanvasSortKey key;
    Canvas* canvas;  // none once it went (until the next walk drops it)
    const Canvas* root;
    const Camera* camera;  // the projection's; none for the overlay
    // The canvas's render order and walk mark as keying found them, so that the rest of the walk
    // reads them here rather than from each canvas again. Not part of the key.
    int order = -1;
    bool marked = false;
    bool operator==(const Keyed& o) const { return key == o.key && canvas == o.canvas && root == o.root && camera == o.camera; }
};

// ---- Canvas ----

Canvas::Canvas(const Canvas& o)
    : UIBehaviour(o),
      m_renderMode(o.m_renderMode),
      m_cameraRef(o.m_cameraRef),
      m_camera(o.m_camera),
      m_planeDistance(o.m_planeDistance),
      m_pixelPerfect(o.m_pixelPerfect),
      m_scaleFactor(o.m_scaleFactor),
      m_referencePixelsPerUnit(o.m_referencePixelsPerUnit),
      m_overrideSorting(o.m_overrideSorting),
      m_sortingOrder(o.m_sortingOrder),
      m_sortingLayerID(o.m_sortingLayerID) {}

Canvas::~Canvas() {
    ++s_canvasStamp;
    if (World* w = World::TryCurrent())
        if (auto* r = w->FindService<CanvasRegistry>()) r->Remove(this);
    for (Graphic* g : std::vector<Graphic*>(m_graphics)) g->m_canvas = nullptr;
}

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

int Canvas::renderOrder() const {
    if (const CanvasRegistry* r = m_keyedBy) {
        // Groups before it come and go without telling it: where it was is checked first.
        const auto& keyed = r->m_keyed;
        if (m_renderOrder < 0 || size_t(m_renderOrder) >= keyed.size() || keyed[size_t(m_renderOrder)].canvas != this)
            m_renderOrder = r->IndexOf(*this);
        return m_renderOrder;
    }
    // One that sorts with its root draws in the root's order.
    if (m_registered && !isSortingGroup()) return rootCanvas()->renderOrder();
    return m_renderOrder;
}

void Canvas::OnCanvasHierarchyChanged() {
    m_parentCanvasStamp = 0;
    if (!m_registered) return;
    if (World* w = World::TryCurrent())
        if (auto* r = w->FindService<CanvasRegistry>()) r->Touch(this);
}

Canvas* Canvas::FindParentCanvas() const {
    const uint64_t hierarchy = Transform::hierarchyStamp();
    m_parent = nullptr;
    for (Transform* t = transform()->parent(); t && !m_parent; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if ((c->kindBits() & UIKind::Canvas) && static_cast<Canvas*>(c.get())->isActiveAndEnabled()) {
                m_parent = static_cast<Canvas*>(c.get());
                break;
            }
    m_parentHierarchyStamp = hierarchy;
    m_parentCanvasStamp = s_canvasStamp;
    return m_parent;
}

RenderMode Canvas::renderMode() const {
    Canvas* root = rootCanvas();
    return root == this ? m_renderMode : root->m_renderMode;
}

void Canvas::SetRenderMode(RenderMode mode) {
    m_renderMode = mode;
    m_placedByOwnCamera = false;
    CanvasRegistry::MarkDirty();
}

void Canvas::SetWorldCamera(Camera* camera) {
    m_camera = camera;
    m_cameraRef = Ref<Object>(CameraObject(camera));
    m_placedByOwnCamera = false;
    CanvasRegistry::MarkDirty();
}

void Canvas::SetPlaneDistance(float d) {
    m_planeDistance = d;
    m_placedByOwnCamera = false;
    CanvasRegistry::MarkDirty();
}

bool Canvas::pixelPerfect() const {
    Canvas* root = rootCanvas();
    return root == this ? m_pixelPerfect : root->m_pixelPerfect;
}

void Canvas::SetScaleFactor(float s) {
    if (s <= 0) return;
    if (m_scaleFactor == s) return;
    m_scaleFactor = s;
    CanvasRegistry::MarkDirty();
}

void Canvas::SetOverrideSorting(bool on) {
    m_overrideSorting = on;
    CanvasRegistry::MarkDirty();
}

int Canvas::sortingOrder() const {
    if (isSortingGroup()) return m_sortingOrder;
    Canvas* p = parentCanvas();
    return p ? p->sortingOrder() : m_sortingOrder;
}

void Canvas::SetSortingOrder(int order) {
    m_sortingOrder = order;
    CanvasRegistry::MarkDirty();
}

int Canvas::sortingLayerID() const {
    if (isSortingGroup()) return m_sortingLayerID;
    Canvas* p = parentCanvas();
    return p ? p->sortingLayerID() : m_sortingLayerID;
}

void Canvas::SetSortingLayerID(int id) {
    m_sortingLayerID = id == 0 || !SortingLayer::IDToName(id).empty() ? id : 0;
    CanvasRegistry::MarkDirty();
}

std::string Canvas::sortingLayerName() const { return SortingLayer::IDToName(sortingLayerID()); }

void Canvas::SetSortingLayerName(std::string_view name) { SetSortingLayerID(SortingLayer::NameToID(name)); }

Rect Canvas::pixelRect() const {
    Canvas* root = rootCanvas();
    if (root->m_renderMode == RenderMode::ScreenSpaceCamera && root->camera()) return CameraPixelRect(root->camera());
    return {0, 0, float(Screen::width()), float(Screen::height())};
}

void Canvas::AddGraphic(Graphic* g) {
    if (std::find(m_graphics.begin(), m_graphics.end(), g) == m_graphics.end()) m_graphics.push_back(g);
    CanvasRegistry::MarkDirty(g);
}

void Canvas::RemoveGraphic(Graphic* g) {
    std::erase(m_graphics, g);
    CanvasRegistry::MarkDirty(g);
}

void Canvas::OnEnable() {
    CanvasRegistry::Get().Add(this);
    HierarchyChanged();
}

void Canvas::OnDisable() {
    CanvasRegistry::Get().Remove(this);
    HierarchyChanged();
}

void Canvas::OnTransformParentChanged() { HierarchyChanged(); }

void Canvas::HierarchyChanged() {
    if (GameObject* go = gameObject()) NotifyHierarchy(go);
    CanvasRegistry::MarkDirty(this);
}

void Canvas::DriveRoot() {
    if (m_renderMode == RenderMode::WorldSpace || !isRootCanvas()) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect pixels = pixelRect();
    float s = m_scaleFactor;
    glm::vec2 size = pixels.size() / s;
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    glm::vec3 position;
    glm::quat rotation;
    float worldHeight = 0;
    if (m_renderMode == RenderMode::ScreenSpaceCamera &&
        CameraCanvasPlane(camera(), m_planeDistance, position, rotation, worldHeight) && size.y > 0) {
        float unit = worldHeight / size.y;
        rt->SetLocalScale(glm::vec3(unit));
        rt->SetLocalRotation(rotation);
        // A camera inside the canvas moves with it: placed again, the canvas would chase its own
        // camera by the same step every frame wherever the scale does not put the camera at the
        // plane's distance. Once placed it keeps its place.
        bool follows = CameraTransform(camera())->IsChildOf(rt);
        if (!follows || !m_placedByOwnCamera) rt->SetPosition(position);
        m_placedByOwnCamera = follows;
        rt->SetAnchoredPosition(glm::vec2(rt->localPosition()));
    } else {
        m_placedByOwnCamera = false;
        rt->SetLocalScale(glm::vec3(s));
        rt->SetLocalRotation(glm::quat(1, 0, 0, 0));
        rt->SetAnchoredPosition(pixels.center());
        glm::vec3 lp = rt->localPosition();
        if (lp.z != 0) rt->SetLocalPosition({lp.x, lp.y, 0});
    }
}

void Canvas::ForceUpdateCanvases() { CanvasRegistry::Get().UpdateCanvases(); }

void Canvas::Deserialize(const nlohmann::json& f) {
    if (auto it = f.find("renderMode"); it != f.end()) m_renderMode = ReadRenderMode(*it, m_renderMode);
    m_planeDistance = f.value("planeDistance", m_planeDistance);
    m_pixelPerfect = f.value("pixelPerfect", m_pixelPerfect);
    m_overrideSorting = f.value("overrideSorting", m_overrideSorting);
    m_sortingOrder = f.value("sortingOrder", m_sortingOrder);
    m_referencePixelsPerUnit = f.value("referencePixelsPerUnit", m_referencePixelsPerUnit);
    if (auto it = f.find("sortingLayerName"); it != f.end() && it->is_string())
        m_sortingLayerID = SortingLayer::NameToID(it->get<std::string>());
}

// ---- CanvasScaler ----

float CanvasScaler::ScreenSizeScale(glm::vec2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    switch (screenMatchMode) {
    case ScreenMatchMode::MatchWidthOrHeight: {
        float logW = std::log2(screen.x / referenceResolution.x);
        float logH = std::log2(screen.y / referenceResolution.y);
        float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        return std::pow(2.0f, logW + (logH - logW) * t);
    }
    case ScreenMatchMode::Expand:
        return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    case ScreenMatchMode::Shrink:
        return std::max(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    }
    return 1.0f;
}

void CanvasScaler::Handle() {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    if (canvas->renderMode() == RenderMode::WorldSpace) {
        canvas->SetScaleFactor(dynamicPixelsPerUnit);
        canvas->SetReferencePixelsPerUnit(referencePixelsPerUnit);
        return;
    }
    float scale = 1.0f;
    float refPpu = referencePixelsPerUnit;
    switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize: scale = scaleFactor; break;
    case ScaleMode::ScaleWithScreenSize: scale = ScreenSizeScale(canvas->pixelRect().size()); break;
    case ScaleMode::ConstantPhysicalSize: {
        float dpi = Screen::dpi() > 0 ? Screen::dpi() : fallbackScreenDPI;
        static const float kPerInch[] = {2.54f, 25.4f, 1.0f, 72.0f, 6.0f};
        float target = kPerInch[int(physicalUnit)];
        scale = dpi / target;
        refPpu = referencePixelsPerUnit * target / defaultSpriteDPI;
        break;
    }
    }
    canvas->SetScaleFactor(scale);
    canvas->SetReferencePixelsPerUnit(refPpu);
}

void CanvasScaler::OnDisable() {
    if (Canvas* canvas = GetComponent<Canvas>()) {
        canvas->SetScaleFactor(1.0f);
        canvas->SetReferencePixelsPerUnit(100.0f);
    }
}

void CanvasScaler::Deserialize(const nlohmann::json& f) {
    if (auto it = f.find("uiScaleMode"); it != f.end() && it->is_number_integer()) uiScaleMode = ScaleMode(it->get<int>());
    if (auto it = f.find("screenMatchMode"); it != f.end() && it->is_number_integer())
        screenMatchMode = ScreenMatchMode(it->get<int>());
    referencePixelsPerUnit = f.value("referencePixelsPerUnit", referencePixelsPerUnit);
    scaleFactor = f.value("scaleFactor", scaleFactor);
    matchWidthOrHeight = f.value("matchWidthOrHeight", matchWidthOrHeight);
    if (auto it = f.find("referenceResolution"); it != f.end() && it->is_array() && it->size() >= 2)
        referenceResolution = {(*it)[0].get<float>(), (*it)[1].get<float>()};
}

// ---- CanvasGroup ----

void CanvasGroup::SetAlpha(float a) {
    m_alpha = std::clamp(a, 0.0f, 1.0f);
    CanvasRegistry::MarkDirty();
}
void CanvasGroup::SetInteractable(bool on) {
    if (m_interactable == on) return;
    m_interactable = on;
    Changed();
}
void CanvasGroup::SetBlocksRaycasts(bool on) {
    m_blocksRaycasts = on;
    CanvasRegistry::MarkDirty();
}
void CanvasGroup::SetIgnoreParentGroups(bool on) {
    if (m_ignoreParentGroups == on) return;
    m_ignoreParentGroups = on;
    Changed();
}

void CanvasGroup::Changed() {
    CanvasRegistry::MarkDirty();
    if (GameObject* go = gameObject()) NotifyGroups(go);
}

bool CanvasGroup::GroupsAllowInteraction(const GameObject* go) {
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        for (auto& c : t->gameObject()->components()) {  // by kind bit: no cast per component and ancestor
            if (!(c->kindBits() & UIKind::CanvasGroup)) continue;
            auto* g = static_cast<CanvasGroup*>(c.get());
            if (!g->isActiveAndEnabled()) continue;
            if (!g->m_interactable) return false;
            if (g->m_ignoreParentGroups) return true;
        }
    return true;
}

void CanvasGroup::Deserialize(const nlohmann::json& f) {
    m_alpha = f.value("alpha", m_alpha);
    m_interactable = f.value("interactable", m_interactable);
    m_blocksRaycasts = f.value("blocksRaycasts", m_blocksRaycasts);
    m_ignoreParentGroups = f.value("ignoreParentGroups", m_ignoreParentGroups);
}

// ---- CanvasRegistry ----

CanvasRegistry::CanvasRegistry() {
    m_hook = World::Current().AddHook(FramePhase::Layout, [this] { UpdateCanvases(true); });
    CanvasRenderer::Get();
}

CanvasRegistry::~CanvasRegistry() {
    for (const Keyed& k : m_keyed)
        if (k.canvas) k.canvas->m_keyedBy = nullptr;
    for (Canvas* c : m_touched)
        if (c) c->m_touchedAt = -1;
}

void CanvasRegistry::MarkDirty() {
    if (World* w = World::TryCurrent())
        if (auto* r = w->FindService<CanvasRegistry>()) r->m_dirty = true;
}

void CanvasRegistry::MarkDirty(const Component* from) {
    World* w = World::TryCurrent();
    auto* r = w ? w->FindService<CanvasRegistry>() : nullptr;
    if (!r) return;
    const GameObject* go = from ? from->gameObject() : nullptr;
    if (!go) {
        r->m_dirty = true;
        return;
    }
    r->m_groupsDirty = true;
    // The group it lies in now, and the one it lay in at the last walk: if that was another, a
    // canvas between them changed since, and marked up to the nearest sorting group above it.
    // Past an object with a canvas the group above sees the change only if it draws that
    // object's part of the tree now or drew it at its last walk: the walk decides (Cross).
    for (const Transform* t = go->transform(); t; t = t->parent()) {
        bool reached = false, canvasHere = false;
        for (auto& c : t->gameObject()->components())
            if (c->kindBits() & UIKind::Canvas) {
                auto* canvas = static_cast<Canvas*>(c.get());
                r->Mark(canvas);
                reached |= canvas != from && canvas->isActiveAndEnabled() && canvas->isSortingGroup();
                canvasHere = true;
            }
        if (reached) return;
        if (canvasHere) {
            if (r->m_crossed.empty() || r->m_crossed.back().get() != t->gameObject()) r->m_crossed.emplace_back(t->gameObject());
            return;
        }
    }
}

namespace {

// A walk of the group above stops at this object: it is inactive, or an enabled canvas of its
// own sorts it apart (as CanvasWalker::Visit tells).
bool SealedFromAbove(const GameObject& go) {
    if (!go.activeInHierarchy()) return true;
    for (auto& c : go.components())
        if (c->kindBits() & UIKind::Canvas) {
            auto* canvas = static_cast<Canvas*>(c.get());
            if (canvas->isActiveAndEnabled() && canvas->overrideSorting()) return true;
        }
    return false;
}

}  // namespace

void CanvasRegistry::Cross(const GameObject& go) {
    // The nearest enabled sorting group above, and whether its last walk drew anything below go.
    const Transform* below = go.transform();
    const Canvas* above = nullptr;
    for (const Transform* t = below->parent(); t && !above; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (c->kindBits() & UIKind::Canvas) {
                auto* canvas = static_cast<Canvas*>(c.get());
                if (canvas->isActiveAndEnabled() && canvas->isSortingGroup()) {
                    above = canvas;
                    break;
                }
            }
    if (!above) return;  // no group above to see it
    const int p = above->renderOrder();
    const bool drewBelow =
        p < 0 || size_t(p) >= m_groups.size() || m_groups[size_t(p)].canvas != above ||
        std::any_of(m_groups[size_t(p)].nodes.begin(), m_groups[size_t(p)].nodes.end(), [&](const Group::Node& n) { return n.transform == below; });
    if (!drewBelow && SealedFromAbove(go)) return;
    // The marks MarkDirty would have gone on with: every canvas up to the group above.
    for (const Transform* t = below->parent();; t = t->parent()) {
        for (auto& c : t->gameObject()->components())
            if (c->kindBits() & UIKind::Canvas) Mark(static_cast<Canvas*>(c.get()));
        if (t == above->transform()) return;
    }
}

void CanvasRegistry::Touch(Canvas* c) {
    m_groupsDirty = true;
    if (c->m_touchedAt >= 0) return;
    c->m_touchedAt = int(m_touched.size());
    m_touched.push_back(c);
}

void CanvasRegistry::Mark(Canvas* c) {
    c->m_walkDirty = true;
    Touch(c);
}

void CanvasRegistry::Untouch(Canvas* c) {
    if (const auto at = size_t(c->m_touchedAt); at < m_touched.size() && m_touched[at] == c) m_touched[at] = nullptr;
    c->m_touchedAt = -1;
    c->m_walkDirty = false;
}

int CanvasRegistry::IndexOf(const Canvas& c) const {
    if (c.m_keyedBy != this) return -1;
    auto at = std::lower_bound(m_keyed.begin(), m_keyed.end(), c.m_key, [](const Keyed& k, const CanvasSortKey& key) { return k.key < key; });
    // Keys that do not order (a camera depth that is no number) leave a search.
    if (at == m_keyed.end() || at->canvas != &c)
        at = std::find_if(m_keyed.begin(), m_keyed.end(), [&](const Keyed& k) { return k.canvas == &c; });
    return at == m_keyed.end() ? -1 : int(at - m_keyed.begin());
}

// Only a root canvas coming or going changes which canvases are roots: below a nested one, every
// canvas keeps some canvas above it.
void CanvasRegistry::Add(Canvas* c) {
    if (!c->m_registered) {
        c->m_registered = true;
        c->m_seq = ++m_seq;
        m_canvases.push_back(c);
    }
    Mark(c);
    if (c->isRootCanvas()) m_rootsStale = m_rekeyAll = true;
}

void CanvasRegistry::Remove(Canvas* c) {
    if (c->m_registered) {
        c->m_registered = false;
        m_canvases.erase(std::find(m_canvases.begin(), m_canvases.end(), c));
    }
    // A sorting group's group goes at the next walk; it keeps the render order it had.
    const int p = IndexOf(*c);
    if (p >= 0) {
        m_keyed[size_t(p)].canvas = nullptr;
        m_groups[size_t(p)].canvas = nullptr;
        m_gone.push_back(p);
        c->m_renderOrder = p;
    }
    c->m_keyedBy = nullptr;
    Untouch(c);
    m_groupsDirty = true;
    // The parent canvas as last found, without a lookup (this may run while the canvas goes). A
    // canvas above it that went may have made that lookup stale: its group tells.
    m_rootsStale |= !c->FoundNested();
    m_rekeyAll |= p >= 0 ? m_keyed[size_t(p)].root == c : !c->FoundNested();
}

const std::vector<Canvas*>& CanvasRegistry::Roots() {
    if (m_rootsStale || m_rootsHierarchyStamp != Transform::hierarchyStamp() || m_rootsCanvasStamp != Canvas::s_canvasStamp) {
        m_rootsStale = false;
        m_rootsHierarchyStamp = Transform::hierarchyStamp();
        m_rootsCanvasStamp = Canvas::s_canvasStamp;
        m_roots.clear();
        for (Canvas* c : m_canvases)
            if (c->isRootCanvas()) m_roots.push_back(c);
    }
    return m_roots;
}

void CanvasRegistry::UpdateCanvases() { UpdateCanvases(false); }

void CanvasRegistry::UpdateCanvases(bool betweenActivations) {
    const TimeState& t = World::Current().time();
    std::erase_if(m_tweening, [](const Ref<Graphic>& g) { return !g || !g->tweening(); });
    for (auto& g : std::vector<Ref<Graphic>>(m_tweening))
        if (g) g->StepTween(t.deltaTime, t.unscaledDeltaTime);
    // Only root canvases have scalers and drive their rects.
    for (Canvas* c : std::vector<Canvas*>(Roots()))
        if (auto* scaler = FirstOfKind<CanvasScaler>(c->gameObject(), UIKind::CanvasScaler); scaler && scaler->isActiveAndEnabled())
            scaler->Handle();
    for (Canvas* c : std::vector<Canvas*>(Roots())) c->DriveRoot();
    if (auto* layout = World::Current().FindService<LayoutRebuilder>()) layout->RunPending();
    auto queue = std::move(m_rebuildQueue);
    m_rebuildQueue.clear();
    for (auto& g : queue)
        if (Graphic* graphic = g.get()) {
            graphic->m_queued = false;
            graphic->Rebuild();
        }
    Walk(betweenActivations);
}

void CanvasRegistry::QueueRebuild(Graphic* g) {
    if (g->m_queued) return;
    g->m_queued = true;
    m_rebuildQueue.emplace_back(g);
}

void CanvasRegistry::AddTween(Graphic* g) {
    for (auto& r : m_tweening)
        if (r.get() == g) return;
    m_tweening.emplace_back(g);
}

void CanvasRegistry::Refresh() {
    if (!m_dirty && !m_groupsDirty && m_poseStamp == Transform::poseStamp() && m_siblingStamp == Transform::siblingStamp()) return;
    for (Canvas* c : std::vector<Canvas*>(Roots())) c->DriveRoot();
    Walk(false);
}

const std::vector<CanvasRegistry::Group>& CanvasRegistry::drawOrder() {
    Refresh();
    return m_groups;
}

namespace {

struct WalkState {
    glm::mat4 world{1.0f};  // only while placing as the walk goes
    float alpha = 1.0f;
    bool clipped = false;
    Rect clip;
    size_t stencils = 0;  // masks above: the first ones of the walker's stencil stack
};

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect::MinMax(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

Rect QuadBounds(const std::array<glm::vec2, 4>& p) {
    glm::vec2 lo = glm::min(glm::min(p[0], p[1]), glm::min(p[2], p[3]));
    glm::vec2 hi = glm::max(glm::max(p[0], p[1]), glm::max(p[2], p[3]));
    return Rect::MinMax(lo.x, lo.y, hi.x, hi.y);
}

struct ScreenQuad {
    std::array<glm::vec2, 4> p;
    bool inFront = true;
    Rect bounds() const { return QuadBounds(p); }
};

// world * (x, y, 0, 1) for each corner in glm's order, ((m0 x + m1 y) + (m2 0 + m3 1)), with the
// column products and the constant part shared between corners: the same values, half the work.
ScreenQuad Project(const ScreenProjector& project, const glm::mat4& world, const Rect& r) {
    ScreenQuad q;
    const glm::vec4 xs[2] = {world[0] * r.xMin(), world[0] * r.xMax()};
    const glm::vec4 ys[2] = {world[1] * r.yMin(), world[1] * r.yMax()};
    const glm::vec4 rest = world[2] * 0.0f + world[3] * 1.0f;
    static constexpr int kCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        glm::vec3 s = project(glm::vec3((xs[kCorners[i][0]] + ys[kCorners[i][1]]) + rest));
        q.p[size_t(i)] = glm::vec2(s);
        if (project.hasCamera() && s.z < 0) q.inFront = false;
    }
    return q;
}

// A graphic's world matrix and screen quad.
ScreenQuad PlaceGraphic(Graphic& g, const glm::mat4& world, const ScreenProjector& project) {
    GraphicDrawState& d = g.mutableDrawState();
    RectTransform* rt = g.rectTransform();
    ScreenQuad q = Project(project, world, rt ? rt->rect() : Rect{});
    d.screen = q.p;
    d.inFront = q.inFront;
    d.axisAligned = q.p[0].x == q.p[1].x && q.p[2].x == q.p[3].x && q.p[0].y == q.p[3].y && q.p[1].y == q.p[2].y;
    d.localToWorld = world;
    return q;
}

// A root canvas draws over the screen: overlay, or a camera canvas without its camera.
bool DrawsAsOverlay(RenderMode mode, const Camera* camera) {
    return mode == RenderMode::ScreenSpaceOverlay || (mode == RenderMode::ScreenSpaceCamera && !camera);
}

// The camera a group's screen quads are projected through: none for the overlay.
const Camera* ProjectionCamera(RenderMode mode, const Camera* camera) { return DrawsAsOverlay(mode, camera) ? nullptr : camera; }

const ScreenProjector& ProjectorFor(std::vector<std::pair<const Camera*, ScreenProjector>>& projectors, const Camera* camera) {
    auto found = std::find_if(projectors.begin(), projectors.end(), [&](const auto& p) { return p.first == camera; });
    if (found == projectors.end()) found = projectors.emplace(projectors.end(), camera, ScreenProjector(camera));
    return found->second;
}

}  // namespace

class CanvasWalker {
public:
    // With a projector, each graphic is placed as the walk reaches it (the group's root canvas's
    // camera's, none for the overlay). Without, the walk finds only the order, depths, alphas and
    // masks, and gives up at the first clip rect, whose culling needs the places.
    CanvasWalker(CanvasRegistry::Group& group, const ScreenProjector* project, std::vector<const Graphic*>& stencils)
        : m_group(group), m_project(project), m_stencils(stencils) {}

    // False when a walk without projector gave up.
    bool Run() {
        WalkState s;
        Transform* t = m_group.canvas->transform();
        if (m_project) s.world = t->localToWorldMatrix();
        // Alpha of the groups above a nested sorting canvas still applies to its drawing.
        for (Transform* p = t->parent(); p; p = p->parent()) {
            bool stop = false;
            for (auto& c : p->gameObject()->components()) {
                if (!(c->kindBits() & UIKind::CanvasGroup)) continue;
                auto* g = static_cast<CanvasGroup*>(c.get());
                if (g->isActiveAndEnabled()) {
                    s.alpha *= g->alpha();
                    stop |= g->ignoreParentGroups();
                }
            }
            if (stop) break;
        }
        Visit(t, s, true, 0);
        return !m_gaveUp;
    }

private:
    void Visit(Transform* t, WalkState s, bool isGroupRoot, uint32_t parentNode) {
        GameObject* go = t->gameObject();
        if (!go->activeInHierarchy()) return;
        Graphic* graphic = nullptr;
        const Mask* mask = nullptr;
        const RectMask2D* rectMask = nullptr;
        for (auto& c : go->components()) {
            Component* comp = c.get();
            const uint8_t kind = comp->kindBits();
            if (!kind) continue;
            if (kind & UIKind::Canvas) {
                auto* canvas = static_cast<Canvas*>(comp);
                if (!isGroupRoot && canvas->isActiveAndEnabled() && canvas->overrideSorting()) return;
                continue;
            }
            if (kind & UIKind::CanvasGroup) {
                auto* g = static_cast<CanvasGroup*>(comp);
                if (!g->isActiveAndEnabled()) continue;
                s.alpha = g->ignoreParentGroups() ? g->alpha() : s.alpha * g->alpha();
                continue;
            }
            if (kind & UIKind::Graphic) {
                auto* gr = static_cast<Graphic*>(comp);
                if (!graphic && gr->isActiveAndEnabled()) graphic = gr;
            }
            if (kind & UIKind::Mask) {
                if (auto* m = static_cast<const Mask*>(comp); m->MaskEnabled()) mask = m;
            } else if (kind & UIKind::RectMask2D) {
                if (auto* rm = static_cast<const RectMask2D*>(comp); rm->isActiveAndEnabled()) rectMask = rm;
            }
        }
        const auto node = uint32_t(m_group.nodes.size());
        m_group.nodes.push_back({t, parentNode});
        const size_t placed = m_group.graphics.size();
        if (graphic) Place(*graphic, s, node);
        if (m_gaveUp) return;
        if (mask) {
            m_stencils.resize(s.stencils);
            m_stencils.push_back(mask->graphic());
            ++s.stencils;
        }
        if (rectMask) {
            if (!m_project) {
                m_gaveUp = true;
                return;
            }
            if (auto* rt = dynamic_cast<RectTransform*>(t)) {
                Rect r = Project(*m_project, s.world, rt->rect()).bounds();
                s.clip = s.clipped ? Intersect(s.clip, r) : r;
                s.clipped = true;
            }
        }
        for (Transform* child : t->children()) {
            if (m_gaveUp) return;
            WalkState cs = s;
            if (m_project) cs.world = s.world * child->localMatrix();
            Visit(child, std::move(cs), false, node);
        }
        // A node with nothing drawn at or below it places nothing.
        if (!isGroupRoot && m_group.graphics.size() == placed) m_group.nodes.resize(node);
    }

    void Place(Graphic& g, const WalkState& s, uint32_t node) {
        // Rect clipping culls by places; a graphic outside any canvas is placed but not drawn.
        if (!m_project && (g.hasRectClipping() || !g.canvas())) {
            m_gaveUp = true;
            return;
        }
        GraphicDrawState& d = g.mutableDrawState();
        ScreenQuad q;
        if (m_project) q = PlaceGraphic(g, s.world, *m_project);
        d.alpha = s.alpha;
        d.stencils.assign(m_stencils.begin(), m_stencils.begin() + long(s.stencils));
        d.clipped = s.clipped;
        d.clipRect = s.clip;
        if (g.hasRectClipping()) {
            Rect c = Project(*m_project, m_group.root->transform()->localToWorldMatrix(), g.rectClipping()).bounds();
            d.clipRect = d.clipped ? Intersect(d.clipRect, c) : c;
            d.clipped = true;
        }
        bool culled = false;
        if (d.clipped) {
            Rect b = q.bounds();
            culled = b.xMin() >= d.clipRect.xMax() || b.xMax() <= d.clipRect.xMin() || b.yMin() >= d.clipRect.yMax() ||
                     b.yMax() <= d.clipRect.yMin();
        }
        if (g.kindBits() & UIKind::MaskableGraphic) {
            auto* mg = static_cast<MaskableGraphic*>(&g);
            if (!mg->maskable()) {
                d.clipped = false;
                d.stencils.clear();
                culled = false;
            }
            mg->SetCulled(culled);
        }
        if (culled || !g.canvas()) {
            d.depth = -1;
            return;
        }
        d.depth = m_depth++;
        m_group.foreignGraphics |= g.canvas() != m_group.canvas;
        m_group.graphics.push_back(&g);
        m_group.graphicNodes.push_back(node);
    }

    CanvasRegistry::Group& m_group;
    const ScreenProjector* m_project;
    std::vector<const Graphic*>& m_stencils;
    int m_depth = 0;
    bool m_gaveUp = false;
};

void CanvasRegistry::WalkGroup(Group& group, Projectors& projectors) {
    auto restart = [&] {
        group.foreignGraphics = false;
        group.graphics.clear();
        group.nodes.clear();
        group.graphicNodes.clear();
        m_stencils.clear();
    };
    restart();
    if (!group.placedInWalk) {
        if (CanvasWalker(group, nullptr, m_stencils).Run()) return;
        group.placedInWalk = true;
        restart();
    }
    const Canvas& root = *group.root;
    CanvasWalker(group, &ProjectorFor(projectors, ProjectionCamera(root.m_renderMode, root.camera())), m_stencils).Run();
    group.placedAt = m_generation;
}

void CanvasRegistry::Place(const Group& group) {
    if (group.placedAt == m_generation) return;
    group.placedAt = m_generation;
    if (group.graphics.empty()) return;
    const Canvas& root = *group.root;
    const ScreenProjector project(ProjectionCamera(root.m_renderMode, root.camera()));
    // The same products as a walk that places as it goes: the canvas's world matrix, then each
    // node's parent's times its local one.
    m_worlds.resize(group.nodes.size());
    m_worlds[0] = group.nodes[0].transform->localToWorldMatrix();
    for (size_t i = 1; i < group.nodes.size(); ++i)
        m_worlds[i] = m_worlds[group.nodes[i].parent] * group.nodes[i].transform->localMatrix();
    for (size_t i = 0; i < group.graphics.size(); ++i) PlaceGraphic(*group.graphics[i], m_worlds[group.graphicNodes[i]], project);
}

void CanvasRegistry::RefreshHits() {
    Refresh();
    if (m_hitsAt == m_generation) return;
    m_hitsAt = m_generation;
    for (Canvas* c : m_canvases) c->m_hits.clear();
    for (const Group& group : m_groups) {
        Place(group);
        for (Graphic* g : group.graphics) {
            const GraphicDrawState& d = g->drawState();
            if (g->raycastTarget() && d.inFront) g->canvas()->m_hits.push_back({QuadBounds(d.screen), g, d.depth, d.axisAligned});
        }
    }
}

bool CanvasRegistry::KeyedRootsStand() const {
    for (const KeyedRoot& k : m_keyedRoots) {
        const RenderMode mode = k.root->m_renderMode;
        const Camera* camera = mode == RenderMode::ScreenSpaceOverlay ? nullptr : k.root->camera();
        const bool overlay = DrawsAsOverlay(mode, camera);
        if ((overlay ? nullptr : camera) != k.camera || (overlay ? 0.0f : CameraDepth(camera)) != k.depth) return false;
    }
    return true;
}

CanvasRegistry::Keyed CanvasRegistry::KeyOf(Canvas& c, const Canvas& root, int& layerId, int& layerValue) {
    const RenderMode mode = root.m_renderMode;
    const Camera* camera = mode == RenderMode::ScreenSpaceOverlay ? nullptr : root.camera();
    const bool overlay = DrawsAsOverlay(mode, camera);
    // Sorting layers are read once per id.
    if (const int id = c.m_sortingLayerID; id != layerId) {
        layerId = id;
        layerValue = SortingLayer::GetLayerValueFromID(id);
    }
    return {{overlay ? 1 : 0, overlay ? 0.0f : CameraDepth(camera), layerValue, c.m_sortingOrder, c.m_seq}, &c, &root,
            overlay ? nullptr : camera};
}

void CanvasRegistry::PlaceOnly(Projectors& projectors) {
    // Only poses changed: the groups stand, to be placed when asked for, but for those whose
    // clip rects cull by places.
    if (!m_placedGroups) return;
    for (Group& group : m_groups)
        if (group.placedInWalk && group.canvas && group.placedAt != m_generation) {
            for (Graphic* g : group.graphics) g->mutableDrawState().depth = -1;
            WalkGroup(group, projectors);
        }
}

void CanvasRegistry::TakeChanges() {
    for (Canvas* c : m_touched)
        if (c) {
            c->m_touchedAt = -1;
            c->m_walkDirty = false;
        }
    m_touched.clear();
    m_gone.clear();
    m_rekeyAll = false;
    m_keyedCanvasStamp = Canvas::s_canvasStamp;
}

bool CanvasRegistry::WalkChanges(Projectors& projectors) {
    // What each changed canvas's group becomes. Anything but a sorting group of its own below a
    // root already drawn coming, going or changing inside leaves the others' keys in doubt, as
    // does a group holding graphics of canvases that sort with it.
    m_removes.assign(m_gone.begin(), m_gone.end());
    m_inserts.clear();
    m_rewalks.clear();
    for (int p : m_removes)
        if (m_groups[size_t(p)].foreignGraphics) return false;
    int layerId = 0, layerValue = SortingLayer::GetLayerValueFromID(0);
    for (Canvas* c : m_touched) {
        if (!c) continue;
        const int from = c->m_keyedBy == this ? c->renderOrder() : -1;
        if (from >= 0 && m_groups[size_t(from)].foreignGraphics) return false;
        if (c->m_registered) {
            if (!c->isActiveAndEnabled()) return false;
            const Canvas* parent = c->parentCanvas();
            if (parent && !c->m_overrideSorting) return false;
            const Keyed k = KeyOf(*c, parent ? *parent->rootCanvas() : *c, layerId, layerValue);
            if (std::none_of(m_keyedRoots.begin(), m_keyedRoots.end(), [&](const KeyedRoot& r) { return r.root == k.root; }))
                return false;
            if (from >= 0 && k == m_keyed[size_t(from)]) {
                if (c->m_walkDirty) m_rewalks.push_back(from);
                continue;
            }
            if (!parent) return false;  // a root that came or moved
            m_inserts.push_back(k);
        }
        if (from >= 0) m_removes.push_back(from);
    }
    // Walking may run handlers (a graphic's cull state): what they change is for the next walk.
    TakeChanges();
    auto walk = [&](Group& group) {
        const bool placed = group.placedInWalk;
        WalkGroup(group, projectors);
        if (group.placedInWalk && !placed) ++m_placedGroups;
    };
    auto resetDepths = [](const Canvas* c) {
        for (Graphic* g : c->m_graphics) g->mutableDrawState().depth = -1;
    };
    for (int p : m_removes) {
        Group& group = m_groups[size_t(p)];
        if (group.placedInWalk) --m_placedGroups;
        if (Canvas* c = m_keyed[size_t(p)].canvas) {
            c->m_keyedBy = nullptr;
            c->m_renderOrder = p;
        }
        m_keyed[size_t(p)].canvas = nullptr;
        group.canvas = nullptr;
    }
    for (int p : m_rewalks) {
        resetDepths(m_groups[size_t(p)].canvas);
        walk(m_groups[size_t(p)]);
    }
    PlaceOnly(projectors);
    // The new groups, in key order, in the lists of removed ones where there are.
    std::sort(m_inserts.begin(), m_inserts.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    m_fresh.resize(m_inserts.size());
    for (size_t i = 0; i < m_inserts.size(); ++i) {
        Group& group = m_fresh[i];
        group = Group{};
        if (i < m_removes.size()) {
            Group& spare = m_groups[size_t(m_removes[i])];
            group.graphics = std::move(spare.graphics);
            group.nodes = std::move(spare.nodes);
            group.graphicNodes = std::move(spare.graphicNodes);
        }
        group.canvas = m_inserts[i].canvas;
        group.root = const_cast<Canvas*>(m_inserts[i].root);
        resetDepths(group.canvas);
        walk(group);
    }
    // Only what lies past the first change moves: the removed groups leave, the new ones go in at
    // their keys.
    if (!m_removes.empty()) {
        size_t out = size_t(*std::min_element(m_removes.begin(), m_removes.end()));
        for (size_t i = out; i < m_keyed.size(); ++i)
            if (m_keyed[i].canvas) {
                if (i != out) {
                    m_keyed[out] = m_keyed[i];
                    m_groups[out] = std::move(m_groups[i]);
                }
                ++out;
            }
        m_keyed.resize(out);
        m_groups.resize(out);
    }
    size_t kept = m_keyed.size(), added = m_inserts.size(), out = kept + added;
    m_keyed.resize(out);
    m_groups.resize(out);
    while (added > 0) {
        --out;
        if (kept > 0 && m_inserts[added - 1].key < m_keyed[kept - 1].key) {
            --kept;
            m_keyed[out] = m_keyed[kept];
            m_groups[out] = std::move(m_groups[kept]);
            continue;
        }
        --added;
        Keyed& k = m_keyed[out] = m_inserts[added];
        m_groups[out] = std::move(m_fresh[added]);
        k.canvas->m_keyedBy = this;
        k.canvas->m_key = k.key;
        k.canvas->m_renderOrder = int(out);
    }
    return true;
}

void CanvasRegistry::Walk(bool betweenActivations) {
    ++m_walks;
    // Changes that stopped at an object with a canvas: a part of the tree gone for good leaves
    // no way to tell what drew it, so everything is walked again.
    for (const Ref<GameObject>& crossed : m_crossed)
        if (const GameObject* go = crossed.get()) Cross(*go);
        else m_dirty = true;
    m_crossed.clear();
    ++m_generation;  // every group's places are out of date
    const bool dirty = m_dirty || m_siblingStamp != Transform::siblingStamp() || m_hierarchyStamp != Transform::hierarchyStamp();
    const bool groupsDirty = m_groupsDirty;
    m_dirty = m_groupsDirty = false;
    m_poseStamp = Transform::poseStamp();
    m_siblingStamp = Transform::siblingStamp();
    m_hierarchyStamp = Transform::hierarchyStamp();
    // Between activations every canvas that went inactive has left the list. Within one (a hook
    // asking for the order), one may not have yet: only keying every canvas tells.
    const uint64_t activation = GameObject::activationStamp();
    const bool activationStands = betweenActivations || activation == m_keyedActivation;
    m_keyedActivation = activation;
    Projectors projectors;
    // While the roots' cameras stand and no root came or went, only the changed canvases are
    // keyed again.
    const bool othersStand =
        !dirty && activationStands && !m_rekeyAll && m_keyedCanvasStamp == Canvas::s_canvasStamp && KeyedRootsStand();
    if (othersStand && !groupsDirty) {
        TakeChanges();
        PlaceOnly(projectors);
        return;
    }
    if (othersStand && WalkChanges(projectors)) return;
    // Each group's key, root and camera once: working them out walks the hierarchy above the
    // canvas.
    m_keying.clear();
    m_keying.reserve(m_canvases.size());
    m_keyingRoots.clear();
    m_unkeyed.clear();
    int layerId = 0, layerValue = SortingLayer::GetLayerValueFromID(0);
    for (Canvas* c : m_canvases) {
        if (!c->isActiveAndEnabled()) {
            m_unkeyed.push_back(c);
            continue;
        }
        // isSortingGroup and rootCanvas with the parent canvas looked up once; a sorting group's
        // layer and order are its own.
        const Canvas* parent = c->parentCanvas();
        if (parent && !c->m_overrideSorting) {
            m_unkeyed.push_back(c);
            continue;
        }
        Keyed& k = m_keying.emplace_back(KeyOf(*c, parent ? *parent->rootCanvas() : *c, layerId, layerValue));
        k.order = c->m_keyedBy == this ? c->renderOrder() : -1;
        k.marked = c->m_walkDirty;
        if (m_keyingRoots.empty() || m_keyingRoots.back().root != k.root) {
            auto same = [&](const KeyedRoot& r) { return r.root == k.root; };
            if (std::none_of(m_keyingRoots.begin(), m_keyingRoots.end(), same)) m_keyingRoots.push_back({k.root, k.camera, k.key.depth});
        }
    }
    std::swap(m_keyedRoots, m_keyingRoots);
    TakeChanges();
    // Usually in order already: keys and the canvas list change rarely.
    auto byKey = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
    if (!std::is_sorted(m_keying.begin(), m_keying.end(), byKey)) std::sort(m_keying.begin(), m_keying.end(), byKey);
    if (!dirty && !groupsDirty && m_keying == m_keyed) {
        PlaceOnly(projectors);
        return;
    }
    std::swap(m_keyed, m_keying);
    // The canvases of then keep the orders they had, and those drawn now take theirs below.
    for (size_t i = 0; i < m_keying.size(); ++i)
        if (Canvas* c = m_keying[i].canvas) {
            c->m_keyedBy = nullptr;
            c->m_renderOrder = int(i);
        }
    std::vector<Group> previous = std::move(m_groups);
    m_groups.clear();
    m_groups.reserve(m_keyed.size());
    // Unless everything is to be walked again, a group whose canvas is not marked keeps what its
    // last walk found (its place in the order is the canvas's render order of then).
    std::vector<int> kept(m_keyed.size(), -1);
    std::vector<bool> taken(previous.size(), false);
    if (!dirty)
        for (size_t i = 0; i < m_keyed.size(); ++i) {
            const Keyed& k = m_keyed[i];
            const int p = k.order;
            if (k.marked || p < 0 || size_t(p) >= previous.size() || taken[size_t(p)]) continue;
            const Group& before = previous[size_t(p)];
            if (before.canvas != k.canvas || before.root != k.root || before.placedInWalk) continue;
            kept[i] = p;
            taken[size_t(p)] = true;
        }
    // A kept group's graphics keep their depths, their places in its list. The others start from
    // none, reached through the canvases' own lists (a group walked again may hold graphics
    // destroyed since); the graphics of the canvases inside a kept group that sort with it get
    // their places back.
    auto resetDepths = [](const Canvas* c) {
        for (Graphic* g : c->m_graphics) g->mutableDrawState().depth = -1;
    };
    for (size_t i = 0; i < m_keyed.size(); ++i)
        if (kept[i] < 0) resetDepths(m_keyed[i].canvas);
    for (const Canvas* c : m_unkeyed) resetDepths(c);
    m_unkeyed.clear();
    for (size_t p = 0; p < previous.size(); ++p)
        if (taken[p] && previous[p].foreignGraphics)
            for (size_t k = 0; k < previous[p].graphics.size(); ++k) previous[p].graphics[k]->mutableDrawState().depth = int(k);
    // The lists of the groups walked again are reused: their storage stays from walk to walk.
    size_t spare = 0;
    m_placedGroups = 0;
    for (size_t i = 0; i < m_keyed.size(); ++i) {
        Keyed& k = m_keyed[i];
        k.marked = false;
        k.canvas->m_keyedBy = this;
        k.canvas->m_key = k.key;
        k.canvas->m_renderOrder = k.order = int(i);
        if (kept[i] >= 0) {
            m_groups.push_back(std::move(previous[size_t(kept[i])]));
            continue;
        }
        Group group;
        group.canvas = k.canvas;
        group.root = const_cast<Canvas*>(k.root);
        while (spare < previous.size() && taken[spare]) ++spare;
        if (spare < previous.size()) {
            group.graphics = std::move(previous[spare].graphics);
            group.nodes = std::move(previous[spare].nodes);
            group.graphicNodes = std::move(previous[spare].graphicNodes);
            ++spare;
        }
        WalkGroup(group, projectors);
        m_placedGroups += group.placedInWalk;
        m_groups.push_back(std::move(group));
    }
}

}  // namespace engine
