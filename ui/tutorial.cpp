/*
 * Guides the player to a UI or world object: it finds the object by path, keeps a proxy rectangle
 * over it, opens a hole in a mask at the proxy and places an arrow beside it. FindAction must be
 * set before FindGameObject, which polls and hands over the result. SetTarget begins the matching,
 * with a full match of place and size every second. Update adds a position-only match each frame
 * while the arrow follows. ReleaseFollow drops the target, after which matching does nothing.
 */
#include "ui/tutorial.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/input/input.h"
#include "engine/lua/stack.h"
#include "engine/render/camera.h"
#include "ui/ui_manager.h"
#include "ui/world_reads.h"

// ---------------- lookup ----------------

namespace {

// Compares names from the last segment upwards and stops when the path is used up. "Panel/Button"
// therefore fits a Button directly under a Panel at any depth, not just under a root. An empty
// path would fit everything, so the caller rules it out.
bool PathMatches(const engine::GameObject* go, std::string_view path) {
    const engine::Transform* t = go->transform();
    while (!path.empty()) {
        size_t slash = path.rfind('/');
        std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (!t || t->gameObject()->name() != name) return false;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        t = t->parent();
    }
    return true;
}

}  // namespace

engine::GameObject* FindObjectByPath(const std::string& path) {
    if (path.empty()) return nullptr;
    if (engine::GameObject* go = engine::GameObject::Find(path)) return go;
    // The slower search goes through all live objects. It leaves out those under the template
    // holder and those without a scene, so that a template is not taken for the object on screen.
    engine::Transform* holder = engine::TemplateHolder()->transform();
    for (engine::GameObject* go : engine::AllLiveObjects())
        if (PathMatches(go, path) && !go->transform()->IsChildOf(holder) && go->scene()) return go;
    return nullptr;
}

// ---------------- hollow mask ----------------

void HollowOutMask::SetTarget(engine::RectTransform* target) {
    m_Target = target;
    // Null also goes through Refresh, which closes the hole.
    m_bAutoRefresh = target != nullptr;
    Refresh();
}

void HollowOutMask::Refresh() {
    engine::RectTransform* t = m_Target.get();
    // A target scaled to zero counts as hidden. Both corners at zero is the sign by which
    // OnPopulateMesh knows there is no hole.
    if (!t || t->localScale() == glm::vec3(0.0f)) {
        m_targetMin = m_targetMax = glm::vec2(0.0f);
        SetVerticesDirty();
        return;
    }
    // The corners are in the space of the target's parent and ignore its scale and rotation. An 80
    // by 40 target with a centred pivot at (100, 50) gives (60, 30) and (140, 70).
    glm::vec2 at(t->localPosition());
    glm::vec2 min = at + glm::vec2(t->rect().xMin(), t->rect().yMin());
    glm::vec2 max = at + glm::vec2(t->rect().xMax(), t->rect().yMax());
    // Avoids rebuilding the mesh when the rectangle is the same.
    if (min == m_targetMin && max == m_targetMax) return;
    m_targetMin = min;
    m_targetMax = max;
    SetVerticesDirty();
}

void HollowOutMask::Update() {
    if (!m_bAutoRefresh || !m_Target || !m_Target->hasChanged()) return;
    // The flag stays set until someone clears it; without this the refresh would run every frame.
    m_Target->SetHasChanged(false);
    Refresh();
}

void HollowOutMask::OnPopulateMesh(engine::VertexHelper& vh) {
    if (m_targetMin == glm::vec2(0.0f) && m_targetMax == glm::vec2(0.0f)) {
        MaskableGraphic::OnPopulateMesh(vh);
        return;
    }
    vh.Clear();
    engine::Rect r = rectTransform()->rect();
    glm::vec2 pivot = rectTransform()->pivot();
    // The edges are measured from the pivot: a width of 200 with pivot x 0.25 runs from -50 to
    // 150.
    float left = -pivot.x * r.width, right = (1 - pivot.x) * r.width;
    float bottom = -pivot.y * r.height, top = (1 - pivot.y) * r.height;
    engine::Color32 c = engine::Color32::From(color());
    // Vertices 0 to 3 are the outer corners, clockwise from the top left, and 4 to 7 the hole's
    // corners in the same order. The index table below depends on this.
    for (glm::vec2 p : {glm::vec2(left, top), glm::vec2(right, top), glm::vec2(right, bottom), glm::vec2(left, bottom),
                        glm::vec2(m_targetMin.x, m_targetMax.y), m_targetMax, glm::vec2(m_targetMax.x, m_targetMin.y), m_targetMin}) {
        engine::UIVertex v = engine::UIVertex::simpleVert();
        v.position = glm::vec3(p, 0.0f);
        v.color = c;
        vh.AddVert(v);
    }
    // Two triangles each for the top, right, bottom and left strips. None covers the inner
    // rectangle, which stays open.
    const int tris[8][3] = {{4, 0, 1}, {4, 1, 5}, {5, 1, 2}, {5, 2, 6}, {6, 2, 3}, {6, 3, 7}, {7, 3, 0}, {7, 0, 4}};
    for (auto& t : tris) vh.AddTriangle(t[0], t[1], t[2]);
}

bool HollowOutMask::IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) const {
    // Unless hollow events are on and a target is set, the whole mask takes the pointer. Otherwise
    // a point inside the target is refused here, so that it can reach what lies behind. The test
    // uses the target's live rectangle, not the stored corners.
    if (!IsHollowEvent || !m_Target) return true;
    return !engine::RectTransformUtility::RectangleContainsScreenPoint(m_Target.get(), screenPoint, eventCamera);
}

void HollowOutMask::Deserialize(const nlohmann::json& fields) {
    MaskableGraphic::Deserialize(fields);
    IsHollowEvent = fields.value("IsHollowEvent", IsHollowEvent);
    if (fields.contains("m_Target")) m_Target = engine::ReferenceField<engine::RectTransform>(fields, "m_Target");
}

// ---------------- helper ----------------

void TutorialHelper::FindGameObject(const std::string& path, float waitTime, float timeOut, bool ignoreActive) {
    m_targetPath = path;
    StartCoroutine(Find(path, waitTime, timeOut, ignoreActive));
}

engine::Task TutorialHelper::Find(std::string path, float waitTime, float timeOut, bool ignoreActive) {
    if (!FindAction.valid() || path.empty()) co_return;
    // The first check comes a frame later, so FindAction is not called from within FindGameObject
    // even if the object already exists.
    co_await engine::NextFrame();
    // With a time-out of zero or less the search goes on until the object is found.
    const bool expires = timeOut > 0;
    // One failed check: wait, count it, and tell whether the time-out ran out.
    auto loading = [] { return UIWorldReads::IsInLoading(); };
    engine::GameObject* found = nullptr;
    while (true) {
        while (loading()) co_await engine::WaitForSeconds(m_Interval);
        found = FindObjectByPath(path);
        // An inactive object counts as a failed check unless ignoreActive is set.
        if (found && (found->activeInHierarchy() || ignoreActive)) break;
        co_await engine::WaitForSeconds(m_Interval);
        if (expires) {
            // Only waits after failed checks count; time spent loading does not. With an interval
            // of 0.5 and a time-out of 1, the second failure ends the search.
            timeOut -= m_Interval;
            if (timeOut <= 0) {
                // A call without an argument tells the script that time ran out.
                FindAction.Call();
                co_return;
            }
        }
    }
    // The object may be destroyed during the waits below, so it is held by a reference that can be
    // tested. The callback may then receive null.
    engine::Ref<engine::GameObject> target(found);
    while (loading()) co_await engine::WaitForSeconds(m_Interval);
    if (waitTime > 0) co_await engine::WaitForSeconds(waitTime);
    FindAction.Call(target.get());
}

void TutorialHelper::SetTarget(engine::RectTransform* target, bool hollowEvent) {
    if (!target) return;
    m_followTarget = target;
    // Under a common root the bounds can be computed directly. Otherwise the target has to be
    // projected through the cameras.
    m_is2D = target->root() == transform()->root();
    Match(true);
    if (m_hollowMask) m_hollowMask->IsHollowEvent = hollowEvent;
    ScheduleRepeat();
}

void TutorialHelper::ScheduleRepeat() {
    // Cancelling the earlier call keeps one chain of repeats alive, however often SetTarget is
    // called.
    if (m_repeat) m_repeat->cancelled = true;
    engine::Ref<TutorialHelper> self(this);
    m_repeat = engine::World::Current().CallLater(
        1.0,
        [self] {
            if (!self) return;
            // The full match picks up size changes that the per-frame match leaves out. Once the
            // target is released it returns at once, though the chain goes on.
            self->Match(true);
            self->ScheduleRepeat();
        },
        false, this);
}

void TutorialHelper::Match(bool full) {
    if (!m_followTarget) return;
    if (m_is2D)
        Match2D(full);
    else
        Match3D(full);
}

void TutorialHelper::Match2D(bool full) {
    engine::Bounds b = engine::RectTransformUtility::CalculateRelativeRectTransformBounds(transform(), m_followTarget.get());
    // The proxy and the block cover the same area; either may be missing.
    for (engine::RectTransform* r : {m_transProxy.get(), m_transBlock.get()}) {
        if (!r) continue;
        r->SetLocalPosition(b.center);
        if (full) {
            r->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, b.size().x);
            r->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, b.size().y);
        }
    }
    // The mask is aimed at the proxy rather than the real target, so the hole works the same way
    // in 2D and 3D.
    if (full && m_hollowMask) m_hollowMask->SetTarget(m_transProxy.get());
}

void TutorialHelper::Match3D(bool full) {
    engine::Camera* main = engine::Camera::main();
    auto* self = dynamic_cast<engine::RectTransform*>(transform());
    // Projection needs the main camera, a RectTransform on this object and the proxy; if one is
    // missing, the proxy keeps its last place.
    if (!main || !self || !m_transProxy) return;
    engine::RectTransform* target = m_followTarget.get();
    engine::Bounds b = engine::RectTransformUtility::CalculateRelativeRectTransformBounds(target);
    glm::vec3 a = main->WorldToScreenPoint(target->TransformPoint(b.min()));
    glm::vec3 c = main->WorldToScreenPoint(target->TransformPoint(b.max()));
    // Projection can swap the corners, so they are sorted per axis: (300, 200) and (100, 250)
    // become (100, 200) and (300, 250). Otherwise a size below could turn negative.
    glm::vec2 lo = glm::min(glm::vec2(a), glm::vec2(c)), hi = glm::max(glm::vec2(a), glm::vec2(c));
    engine::Camera* ui = UIManager::UICamera();
    glm::vec2 p0, p1;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(self, lo, ui, p0);
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(self, hi, ui, p1);
    // Local corners (-50, 0) and (150, 80) put the proxy at (50, 40) with a size of 200 by 80. Its
    // own z is kept.
    m_transProxy->SetLocalPosition(glm::vec3((p0 + p1) * 0.5f, m_transProxy->localPosition().z));
    if (full) {
        m_transProxy->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, p1.x - p0.x);
        m_transProxy->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, p1.y - p0.y);
        if (m_hollowMask) m_hollowMask->SetTarget(m_transProxy.get());
    }
}

void TutorialHelper::ArrowFollow(ElementSide side) {
    if (!m_transProxy) {
        ReleaseFollow();
        return;
    }
    m_arrowSide = side;
    m_needFollow = true;
    // Placed at once, without waiting for the next Update.
    PlaceArrow();
}

void TutorialHelper::PlaceArrow() {
    if (!m_arrowParent || !m_transProxy) return;
    glm::vec2 centre(m_transProxy->localPosition());
    // Half sizes, because offsets run from the proxy's position, taken as its centre. For a 200 by
    // 100 proxy and an arrow offset of (10, 20), RightTop gives (110, 70).
    float w = m_transProxy->rect().width * 0.5f, h = m_transProxy->rect().height * 0.5f;
    float ox = m_arrowOffset.x, oy = m_arrowOffset.y;
    glm::vec2 offset(0.0f);
    switch (m_arrowSide) {
        case ElementSide::Top: offset = {0, h + oy}; break;
        case ElementSide::RightTop: offset = {w + ox, h + oy}; break;
        case ElementSide::Right: offset = {w + ox, 0}; break;
        case ElementSide::RightBottom: offset = {w + ox, -h - oy}; break;
        case ElementSide::Bottom: offset = {0, -h - oy}; break;
        case ElementSide::LeftBottom: offset = {-w - ox, -h - oy}; break;
        case ElementSide::Left: offset = {-w - ox, 0}; break;
        case ElementSide::LeftTop: offset = {-w - ox, h + oy}; break;
    }
    m_arrowParent->SetLocalPosition(glm::vec3(centre + offset, 0.0f));
}

// The proxy and the mask stay as they are; only the arrow returns to its parent's origin.
void TutorialHelper::ReleaseFollow() {
    if (m_arrowParent) m_arrowParent->SetLocalPosition({0, 0, 0});
    m_followTarget = nullptr;
    m_needFollow = false;
}

void TutorialHelper::ForwardEvent(engine::GameObject* target) {
    if (!target || !m_forward) return;
    m_forward->Target = target;
    engine::Ref<TutorialHelper> self(this);
    engine::Ref<EventForward> forward(m_forward.get());
    m_forward->SuccessAction = [self, forward] {
        // Cleared before EventAction runs, so the handler fires once and a new one installed by
        // that callback is not wiped out.
        if (forward) forward->SuccessAction = nullptr;  // the forwarder runs a copy of this handler
        if (self && self->EventAction.valid()) self->EventAction.Call();
    };
}

void TutorialHelper::Wait(float seconds, engine::lua::LuaFunction fn) { StartCoroutine(WaitThenCall(seconds, std::move(fn))); }

engine::Task TutorialHelper::WaitThenCall(float seconds, engine::lua::LuaFunction fn) {
    co_await engine::WaitForSeconds(seconds);
    if (fn.valid()) fn.Call();
    // Lets go of the script function as soon as it has run.
    fn = engine::lua::LuaFunction();
}

void TutorialHelper::CoypBatch(const std::vector<std::string>* paths, engine::Transform* parent) {
    if (!paths) return;
    for (const std::string& path : *paths) {
        // A path that finds nothing is skipped and the rest are still copied.
        engine::GameObject* src = engine::GameObject::Find(path);
        if (!src) continue;
        engine::GameObject* copy = engine::Instantiate(src);
        copy->transform()->SetParent(parent, true);
        copy->transform()->SetPosition(src->transform()->position());
        // This is the source's local scale, so the copy appears at the same size only if both
        // parents are scaled alike.
        copy->transform()->SetLocalScale(src->transform()->localScale());
        copy->transform()->SetRotation(src->transform()->rotation());
    }
}

void TutorialHelper::Update() {
    if (m_needFollow && m_followTarget) {
        // The proxy must move first, because PlaceArrow reads its position.
        Match(false);
        PlaceArrow();
    }
    if (!AnyClickAction.valid()) return;
    // A click counts only if its press was seen while AnyClickAction was set. A release left over
    // from an earlier press does not trigger it.
    if (engine::Input::GetMouseButtonDown(0)) {
        m_detect = true;
        return;
    }
    if (m_detect && engine::Input::GetMouseButtonUp(0)) {
        // Cleared before the call, so one press gives one callback.
        m_detect = false;
        AnyClickAction.Call();
    }
}

void TutorialHelper::OnDestroy() {
    // The pending call is held by the world, not by this object, so it has to be cancelled here.
    if (m_repeat) m_repeat->cancelled = true;
}

void TutorialHelper::Deserialize(const nlohmann::json& fields) {
    using engine::ReferenceField;
    if (fields.contains("m_transProxy")) m_transProxy = ReferenceField<engine::RectTransform>(fields, "m_transProxy");
    if (fields.contains("m_transBlock")) m_transBlock = ReferenceField<engine::RectTransform>(fields, "m_transBlock");
    if (fields.contains("m_hollowMask")) m_hollowMask = ReferenceField<HollowOutMask>(fields, "m_hollowMask");
    if (fields.contains("m_forward")) m_forward = ReferenceField<EventForward>(fields, "m_forward");
    if (fields.contains("m_arrowParent")) m_arrowParent = ReferenceField<engine::Transform>(fields, "m_arrowParent");
    if (auto it = fields.find("m_arrowOffset"); it != fields.end()) m_arrowOffset = engine::ReadVec2(*it, m_arrowOffset);
}

void TutorialHelper::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_transProxy);
    map.Remap(m_transBlock);
    map.Remap(m_hollowMask);
    map.Remap(m_forward);
    map.Remap(m_arrowParent);
}

// ---------------- look at ----------------

void TutorialLookAt::LookAt(const std::string& path) {
    // An empty or unknown path changes nothing, and an earlier target stays in use.
    engine::GameObject* go = path.empty() ? nullptr : engine::GameObject::Find(path);
    if (!go) return;
    Target = go->transform();
    m_startDetect = true;
}

void TutorialLookAt::StopLookAt() {
    m_startDetect = false;
    Target = nullptr;
}

void TutorialLookAt::ResetTransform() {
    transform()->SetLocalPosition({0, 0, 0});
    // glm takes w first, so this is the identity rotation.
    transform()->SetLocalRotation(glm::quat(1, 0, 0, 0));
    transform()->SetLocalScale({1, 1, 1});
}

void TutorialLookAt::Update() {
    if (!m_startDetect || !Target) return;
    transform()->LookAt(Target->position(), {0, 1, 0});
    // Keeps only the turn about y, so the object stays upright when the target is higher or lower.
    transform()->SetLocalEulerAngles({0, transform()->localEulerAngles().y, 0});
}

void HighLightHelper::Deserialize(const nlohmann::json& fields) {
    // Without the key the current reference is kept.
    if (fields.contains("highlight_obj")) highlight_obj = engine::ReferenceField<engine::GameObject>(fields, "highlight_obj");
}
