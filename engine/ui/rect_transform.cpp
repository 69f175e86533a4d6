/*
 * Turns anchors, pivot, size delta and anchored position into a rect and a local position, and
 * reads directly written local positions back into anchored ones. Setters open a Changer, which
 * syncs this node and its children; its destructor runs Relayout, which descends only where a rect
 * changed. m_drivenXY links the two directions: a local x, y that differs from it counts as an
 * outside move. Syncing must come before m_rect is replaced, because children measure against it.
 * The utilities cast screen points onto a rect's plane, snap to pixels and flip layouts through
 * the public setters.
 */
#include "engine/ui/rect_transform.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/screen_ray.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

namespace {

// Returns the fallback for a missing, non-array or too short value. Elements past the second are
// ignored, and a non-numeric element makes get throw.
glm::vec2 ReadRectVec2(const nlohmann::json& j, glm::vec2 fallback) {
    if (!j.is_array() || j.size() < 2) return fallback;
    return {j[0].get<float>(), j[1].get<float>()};
}

bool SameRect(const Rect& a, const Rect& b) { return a == b; }

}  // namespace

// Reading through anchoredPosition() syncs the source first, so a position written directly to it
// reaches the copy. m_lastParent is not copied and starts null.
RectTransform::RectTransform(const RectTransform& other)
    : Transform(other),
      m_anchorMin(other.m_anchorMin),
      m_anchorMax(other.m_anchorMax),
      m_pivot(other.m_pivot),
      m_sizeDelta(other.m_sizeDelta),
      m_anchoredPosition(other.anchoredPosition()),
      m_drivenXY(glm::vec2(other.localPosition())),
      m_rect(other.m_rect) {}

// ---- reading ----

Rect RectTransform::ParentRect() const {
    // A parent that is null or a plain Transform yields a default Rect.
    if (auto* p = Of(parent())) return p->m_rect;
    return {};
}

// The point in the parent's space from which the anchored position is measured. With a parent
// spanning x -100 to 100, anchors 0 and 1 and pivot 0.25, it is -100 + 200 * 0.25 = -50.
glm::vec2 RectTransform::AnchorReference(const Rect& pr) const {
    glm::vec2 amin = glm::vec2(pr.x, pr.y) + m_anchorMin * pr.size();
    glm::vec2 amax = glm::vec2(pr.x, pr.y) + m_anchorMax * pr.size();
    return amin + (amax - amin) * m_pivot;
}

// Const because getters call it; the two fields it updates are mutable. The comparison is exact,
// so m_drivenXY must hold the very values written to the local position.
void RectTransform::Sync() const {
    glm::vec2 xy(localPosition());
    if (xy == m_drivenXY) return;
    m_anchoredPosition = xy - AnchorReference(ParentRect());
    m_drivenXY = xy;
}

void RectTransform::SyncChildren() const {
    for (Transform* c : children())
        if (auto* r = Of(c)) r->Sync();
}

glm::vec2 RectTransform::anchoredPosition() const {
    Sync();
    return m_anchoredPosition;
}

glm::vec3 RectTransform::anchoredPosition3D() const { return {anchoredPosition(), localPosition().z}; }
glm::vec2 RectTransform::offsetMin() const { return anchoredPosition() - m_sizeDelta * m_pivot; }
glm::vec2 RectTransform::offsetMax() const { return anchoredPosition() + m_sizeDelta * (glm::vec2(1.0f) - m_pivot); }

std::array<glm::vec3, 4> RectTransform::GetLocalCorners() const {
    const Rect& r = m_rect;
    return {glm::vec3(r.xMin(), r.yMin(), 0), glm::vec3(r.xMin(), r.yMax(), 0), glm::vec3(r.xMax(), r.yMax(), 0),
            glm::vec3(r.xMax(), r.yMin(), 0)};
}

std::array<glm::vec3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    glm::mat4 m = localToWorldMatrix();
    for (auto& c : corners) c = glm::vec3(m * glm::vec4(c, 1.0f));
    return corners;
}

// ---- changing ----

// Every setter: adopt outside position changes (own and children's) against the old rects,
// change, then lay out again.
struct RectTransform::Changer {
    RectTransform& t;
    // Once this has run, a setter can read m_anchoredPosition directly without calling the syncing
    // getter.
    explicit Changer(RectTransform& rt) : t(rt) {
        t.Sync();
        t.SyncChildren();
    }
    // Runs at scope exit, after the setter's assignments. Passing true avoids syncing the children
    // a second time.
    ~Changer() { t.Relayout(true); }
};

void RectTransform::SetAnchorMin(glm::vec2 v) {
    Changer c(*this);
    m_anchorMin = v;
}
void RectTransform::SetAnchorMax(glm::vec2 v) {
    Changer c(*this);
    m_anchorMax = v;
}
void RectTransform::SetPivot(glm::vec2 v) {
    Changer c(*this);
    m_pivot = v;
}
void RectTransform::SetSizeDelta(glm::vec2 v) {
    Changer c(*this);
    m_sizeDelta = v;
}
void RectTransform::SetAnchoredPosition(glm::vec2 v) {
    Changer c(*this);
    m_anchoredPosition = v;
}
void RectTransform::SetAnchoredPosition3D(glm::vec3 v) {
    Changer c(*this);
    m_anchoredPosition = glm::vec2(v);
    glm::vec3 lp = localPosition();
    // Only z is written here; x and y keep their old values until the Changer's relayout drives
    // them.
    SetLocalPosition({lp.x, lp.y, v.z});
}

void RectTransform::SetOffsetMin(glm::vec2 v) {
    Changer c(*this);
    // Moves the lower corner and leaves offsetMax alone. With size 100, pivot 0.5 and position 0,
    // offsetMin is -50; setting -30 gives offset 20, size 80 and position 10, so offsetMax stays
    // 10 + 40 = 50.
    glm::vec2 offset = v - (m_anchoredPosition - m_sizeDelta * m_pivot);
    m_sizeDelta -= offset;
    m_anchoredPosition += offset * (glm::vec2(1.0f) - m_pivot);
}

void RectTransform::SetOffsetMax(glm::vec2 v) {
    Changer c(*this);
    // The mirror case: from the same start, setting 70 gives offset 20, size 120 and position 10,
    // so offsetMin stays 10 - 60 = -50.
    glm::vec2 offset = v - (m_anchoredPosition + m_sizeDelta * (glm::vec2(1.0f) - m_pivot));
    m_sizeDelta += offset;
    m_anchoredPosition += offset * m_pivot;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Changer c(*this);
    int i = int(axis);
    // Subtracts what the anchors already span: a size of 150 in a parent 200 wide with anchors 0
    // and 1 stores -50.
    m_sizeDelta[i] = size - ParentRect().size()[i] * (m_anchorMax[i] - m_anchorMin[i]);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    Changer c(*this);
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.0f : 0.0f;
    m_anchorMin[axis] = anchor;
    m_anchorMax[axis] = anchor;
    m_sizeDelta[axis] = size;
    // Insets count inward, so they are negative from the top or right edge. Right, inset 10, size
    // 50 and pivot 0.5 gives -35, and the rect spans -60 to -10 from that edge.
    m_anchoredPosition[axis] = end ? -inset - size * (1.0f - m_pivot[axis]) : inset + size * m_pivot[axis];
}

// For a parent spanning x -100 to 100, anchors 0 and 1, size delta -20, pivot 0.5 and position 0,
// the size is 180, the rect runs from -90 to 90 and the local x is 0.
void RectTransform::Relayout(bool childrenSynced) {
    Rect pr = ParentRect();
    glm::vec2 amin = glm::vec2(pr.x, pr.y) + m_anchorMin * pr.size();
    glm::vec2 amax = glm::vec2(pr.x, pr.y) + m_anchorMax * pr.size();
    glm::vec2 size = (amax - amin) + m_sizeDelta;
    Rect r(-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y);
    glm::vec2 xy = amin + (amax - amin) * m_pivot + m_anchoredPosition;
    glm::vec3 lp = localPosition();
    if (lp.x != xy.x || lp.y != xy.y) SetLocalPosition({xy.x, xy.y, lp.z});
    m_drivenXY = xy;
    // Children depend on this rect, not on where it sits, so a pure move ends here.
    if (SameRect(r, m_rect)) return;
    // A pivot change shifts the rect's origin at equal size: children are laid out again, but the
    // dimension callback is not sent.
    bool sized = r.size() != m_rect.size();
    // Must precede the assignment below, or a child's outside move would be measured against the
    // new rect.
    if (!childrenSynced) SyncChildren();
    m_rect = r;
    for (Transform* c : children())
        if (auto* child = Of(c)) child->Relayout();
    if (sized) ForEachUIBehaviour(gameObject(), [](UIBehaviour& b) { b.OnRectTransformDimensionsChange(); });
    CanvasRegistry::MarkDirty();
}

namespace {
// Tells a node's behaviours before its descendants', and passes through plain transforms too.
void NotifyParentChanged(Transform* t) {
    ForEachUIBehaviour(t->gameObject(), [](UIBehaviour& b) { b.OnTransformParentChanged(); });
    for (int i = 0; i < t->childCount(); ++i) NotifyParentChanged(t->GetChild(i));
}
}  // namespace

void RectTransform::OnParentChanged() {
    Transform* old = m_lastParent;
    m_lastParent = parent();
    // The anchored position, size and anchors stay; the local position follows the new parent.
    m_drivenXY = glm::vec2(localPosition());
    // Uses the stored anchored position without syncing: the local position still belongs to the
    // old parent, and reading it back would lose the layout values.
    glm::vec2 xy = AnchorReference(ParentRect()) + m_anchoredPosition;
    glm::vec3 lp = localPosition();
    SetLocalPosition({xy.x, xy.y, lp.z});
    m_drivenXY = xy;
    Relayout();
    // Without a game object there are no behaviours to notify.
    if (!gameObject()) return;
    // The whole moved tree hears of it: a graphic below finds the canvas it now lies under.
    NotifyParentChanged(this);
    // An old parent that is being destroyed gets no callback.
    if (old && old->gameObject() && !old->gameObject()->IsDestroying())
        ForEachUIBehaviour(old->gameObject(), [](UIBehaviour& b) { b.OnTransformChildrenChanged(); });
    if (Transform* p = parent())
        ForEachUIBehaviour(p->gameObject(), [](UIBehaviour& b) { b.OnTransformChildrenChanged(); });
    CanvasRegistry::MarkDirty();
}

void RectTransform::Deserialize(const nlohmann::json& f) {
    Changer c(*this);
    // An absent key becomes a null json value, which ReadRectVec2 answers with the current
    // setting.
    m_anchorMin = ReadRectVec2(f.value("anchorMin", nlohmann::json()), m_anchorMin);
    m_anchorMax = ReadRectVec2(f.value("anchorMax", nlohmann::json()), m_anchorMax);
    m_pivot = ReadRectVec2(f.value("pivot", nlohmann::json()), m_pivot);
    m_sizeDelta = ReadRectVec2(f.value("sizeDelta", nlohmann::json()), m_sizeDelta);
    if (auto it = f.find("anchoredPosition"); it != f.end() && it->is_array() && it->size() >= 2) {
        m_anchoredPosition = ReadRectVec2(*it, m_anchoredPosition);
        // The third element is optional; without it z is left as it was.
        if (it->size() >= 3) {
            glm::vec3 lp = localPosition();
            SetLocalPosition({lp.x, lp.y, (*it)[2].get<float>()});
            m_drivenXY = glm::vec2(lp);
        }
    }
    if (auto it = f.find("rotation"); it != f.end() && it->is_array() && it->size() >= 3)
        SetLocalEulerAngles({(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()});
    if (auto it = f.find("scale"); it != f.end() && it->is_array() && it->size() >= 3)
        SetLocalScale({(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()});
}

// ---- RectTransformUtility ----

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint,
                                                              const Camera* cam, glm::vec3& worldPoint) {
    worldPoint = glm::vec3(0.0f);
    if (!rect) return false;
    UIRay ray = ScreenPointRay(cam, screenPoint);
    // The sign of the normal does not matter, since it cancels in the division for t.
    glm::vec3 normal = rect->rotation() * glm::vec3(0, 0, -1);
    glm::vec3 point = rect->position();
    float denom = glm::dot(ray.direction, normal);
    // A ray parallel to the plane has no single hit; worldPoint stays zero.
    if (std::abs(denom) < 1e-12f) return false;
    float t = glm::dot(point - ray.origin, normal) / denom;
    worldPoint = ray.origin + ray.direction * t;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint,
                                                              const Camera* cam, glm::vec2& localPoint) {
    localPoint = glm::vec2(0.0f);
    glm::vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    localPoint = glm::vec2(rect->InverseTransformPoint(world));
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, glm::vec2 screenPoint, const Camera* cam) {
    glm::vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    Rect r = rect->rect();
    // All four edges count as inside.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

glm::vec2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, glm::vec3 worldPoint) {
    return glm::vec2(WorldToScreen(cam, worldPoint));
}

namespace {
bool PixelSnapping(const Canvas* canvas) {
    return canvas && canvas->pixelPerfect() && canvas->renderMode() != RenderMode::WorldSpace && canvas->scaleFactor() != 0;
}
}  // namespace

// Rounds the point's screen position, then casts it back onto the element's z = 0 plane. The
// result is in the element's local space, and the point comes back unchanged when snapping is off.
glm::vec2 RectTransformUtility::PixelAdjustPoint(glm::vec2 point, const Transform* element, const Canvas* canvas) {
    if (!element || !PixelSnapping(canvas)) return point;
    const Camera* cam = canvas->worldCamera();
    glm::vec3 screen = WorldToScreen(cam, element->TransformPoint(glm::vec3(point, 0.0f)));
    glm::vec2 snapped(std::round(screen.x), std::round(screen.y));
    UIRay ray = ScreenPointRay(cam, snapped);
    glm::mat4 inv = element->worldToLocalMatrix();
    glm::vec3 o = glm::vec3(inv * glm::vec4(ray.origin, 1.0f));
    // Zero as w keeps translation out of the direction.
    glm::vec3 d = glm::vec3(inv * glm::vec4(ray.direction, 0.0f));
    if (std::abs(d.z) < 1e-12f) return point;
    glm::vec3 local = o + d * (-o.z / d.z);
    return glm::vec2(local);
}

Rect RectTransformUtility::PixelAdjustRect(const RectTransform* rect, const Canvas* canvas) {
    if (!rect) return {};
    Rect r = rect->rect();
    if (!PixelSnapping(canvas)) return r;
    glm::vec2 lo = PixelAdjustPoint({r.xMin(), r.yMin()}, rect, canvas);
    glm::vec2 hi = PixelAdjustPoint({r.xMax(), r.yMax()}, rect, canvas);
    // A turned or mirrored element can swap the two corners, so they are ordered again.
    return Rect::MinMax(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y));
}

Bounds RectTransformUtility::CalculateRelativeRectTransformBounds(const Transform* root, const Transform* child) {
    if (!root || !child) return {};
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    // Without it, an empty search would hand the inverted start values to SetMinMax.
    bool any = false;
    glm::mat4 toRoot = root->worldToLocalMatrix();
    for (RectTransform* rt : child->gameObject()->GetComponentsInChildren<RectTransform>(false)) {
        for (const glm::vec3& w : rt->GetWorldCorners()) {
            glm::vec3 p = glm::vec3(toRoot * glm::vec4(w, 1.0f));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        any = true;
    }
    Bounds b;
    if (any) b.SetMinMax(lo, hi);
    return b;
}

Bounds RectTransformUtility::CalculateRelativeRectTransformBounds(const Transform* trans) {
    return CalculateRelativeRectTransformBounds(trans, trans);
}

void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int axis, bool keepPositioning, bool recursive) {
    if (!rect || axis < 0 || axis > 1) return;
    // Children are flipped with keepPositioning false even when this rect keeps its own position.
    if (recursive)
        for (Transform* c : rect->children())
            if (auto* child = dynamic_cast<RectTransform*>(c)) FlipLayoutOnAxis(child, axis, false, true);
    glm::vec2 pivot = rect->pivot();
    pivot[axis] = 1.0f - pivot[axis];
    rect->SetPivot(pivot);
    if (keepPositioning) return;
    glm::vec2 pos = rect->anchoredPosition();
    pos[axis] = -pos[axis];
    rect->SetAnchoredPosition(pos);
    glm::vec2 amin = rect->anchorMin(), amax = rect->anchorMax();
    // The flipped anchors trade places: 0.1 and 0.4 become 0.6 and 0.9. The old minimum is saved
    // because the next line overwrites it.
    float lo = amin[axis];
    amin[axis] = 1.0f - amax[axis];
    amax[axis] = 1.0f - lo;
    rect->SetAnchorMin(amin);
    rect->SetAnchorMax(amax);
}

void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive) {
    if (!rect) return;
    if (recursive)
        for (Transform* c : rect->children())
            if (auto* child = dynamic_cast<RectTransform*>(c)) FlipLayoutAxes(child, false, true);
    // Exchanges x and y, so a size delta of 100 by 30 becomes 30 by 100.
    auto swap = [](glm::vec2 v) { return glm::vec2(v.y, v.x); };
    rect->SetPivot(swap(rect->pivot()));
    rect->SetSizeDelta(swap(rect->sizeDelta()));
    if (keepPositioning) return;
    rect->SetAnchoredPosition(swap(rect->anchoredPosition()));
    rect->SetAnchorMin(swap(rect->anchorMin()));
    rect->SetAnchorMax(swap(rect->anchorMax()));
}

}  // namespace engine
