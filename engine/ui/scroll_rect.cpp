/*
 * Scrolls a content rect inside a view rect by drag, wheel, scrollbar or leftover velocity.
 * Pointer handlers and the normalized setters move the content at once; LateUpdate adds spring and
 * glide, then refreshes the bars and raises onValueChanged if anything differs from the recorded
 * state. It all rests on m_viewBounds and m_contentBounds, measured in the view's local space, so
 * UpdateBounds must run after a move and before an offset or normalized position is read. The
 * scrollbars call back through listeners that capture this, added by the setters or OnEnable.
 */
#include "engine/ui/scroll_rect.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/assets/template.h"
#include "engine/maths.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

namespace {
// Exact comparison on purpose of change detection: LateUpdate treats even the smallest difference
// as a change to report.
bool SameBounds(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
}  // namespace

// The listener ids stay 0 in the copy, so OnEnable gives it listeners of its own. Copied ids would
// make OnEnable skip that, and the destructor would then remove listeners under ids this object
// never obtained. Drag, velocity and recorded state also start fresh, and onValueChanged starts
// without the source's listeners.
ScrollRect::ScrollRect(const ScrollRect& o)
    : UIBehaviour(o),
      horizontal(o.horizontal),
      vertical(o.vertical),
      movementType(o.movementType),
      elasticity(o.elasticity),
      inertia(o.inertia),
      decelerationRate(o.decelerationRate),
      scrollSensitivity(o.scrollSensitivity),
      horizontalScrollbarVisibility(o.horizontalScrollbarVisibility),
      verticalScrollbarVisibility(o.verticalScrollbarVisibility),
      m_content(o.m_content),
      m_viewport(o.m_viewport),
      m_hBar(o.m_hBar),
      m_vBar(o.m_vBar) {}

// The listeners hold a raw this, so a bar that outlives the scroll view must not keep them.
ScrollRect::~ScrollRect() {
    if (Scrollbar* b = m_hBar.get()) b->onValueChanged.RemoveListener(m_hListener);
    if (Scrollbar* b = m_vBar.get()) b->onValueChanged.RemoveListener(m_vListener);
}

// Null when no viewport is set and the object's transform is not a RectTransform.
RectTransform* ScrollRect::viewRect() const {
    return m_viewport ? m_viewport.get() : dynamic_cast<RectTransform*>(transform());
}

// The old bar's listener goes first, while m_hBar and m_hListener still belong together. From then
// on a value change of the new bar moves the content directly.
void ScrollRect::SetHorizontalScrollbar(Scrollbar* s) {
    if (Scrollbar* old = m_hBar.get()) old->onValueChanged.RemoveListener(m_hListener);
    m_hBar = Ref<Scrollbar>(s);
    if (s) m_hListener = s->onValueChanged.AddListener([this](float v) { SetHorizontalNormalizedPosition(v); });
}

void ScrollRect::SetVerticalScrollbar(Scrollbar* s) {
    if (Scrollbar* old = m_vBar.get()) old->onValueChanged.RemoveListener(m_vListener);
    m_vBar = Ref<Scrollbar>(s);
    if (s) m_vListener = s->onValueChanged.AddListener([this](float v) { SetVerticalNormalizedPosition(v); });
}

// Bars that came from Deserialize or the copy constructor have no listener yet (id 0) and get one
// here. OnDisable leaves listeners in place, so enabling again does not add a second one.
void ScrollRect::OnEnable() {
    if (Scrollbar* b = m_hBar.get(); b && !m_hListener) SetHorizontalScrollbar(b);
    if (Scrollbar* b = m_vBar.get(); b && !m_vListener) SetVerticalScrollbar(b);
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}

// Ends a drag in progress: OnDrag then ignores events until a new OnBeginDrag. Clearing m_hasPrev
// makes the first LateUpdate with content after enabling report its position even if nothing
// moved.
void ScrollRect::OnDisable() {
    m_dragging = false;
    m_velocity = glm::vec2(0.0f);
    m_hasPrev = false;
}

// Takes the four content corners into the view's space and keeps their extremes, so a rotated or
// scaled content yields its enclosing axis-aligned box. Without a view or content the result is a
// default Bounds.
Bounds ScrollRect::ContentBoundsInView() const {
    RectTransform* view = viewRect();
    RectTransform* content = m_content.get();
    if (!view || !content) return {};
    glm::mat4 toView = view->worldToLocalMatrix() * content->localToWorldMatrix();
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& c : content->GetLocalCorners()) {
        glm::vec3 p(toView * glm::vec4(c, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    Bounds b;
    b.SetMinMax(lo, hi);
    return b;
}

void ScrollRect::UpdateBounds() {
    RectTransform* view = viewRect();
    if (!view) return;
    Rect r = view->rect();
    m_viewBounds = Bounds(glm::vec3(r.center(), 0.0f), glm::vec3(r.size(), 0.0f));
    m_contentBounds = ContentBoundsInView();
    if (!m_content) return;
    // A content smaller than the view counts as the view's size, grown around its pivot.
    glm::vec3 size = m_contentBounds.size(), pos = m_contentBounds.center;
    // With pivot 0 the low edge stays put: content 100 long in a view of 300 has an excess of 200,
    // so the centre moves by +100 and the box grows to 300 from the same minimum. With pivot 1 the
    // high edge stays, with 0.5 the centre.
    glm::vec2 pivot = m_content->pivot();
    for (int a = 0; a < 2; ++a) {
        float excess = m_viewBounds.size()[a] - size[a];
        if (excess > 0) {
            pos[a] -= excess * (pivot[a] - 0.5f);
            size[a] = m_viewBounds.size()[a];
        }
    }
    m_contentBounds = Bounds(pos, size);
}

glm::vec2 ScrollRect::CalculateOffset(glm::vec2 delta) const {
    glm::vec2 offset(0.0f);
    if (movementType == MovementType::Unrestricted) return offset;
    glm::vec2 lo = glm::vec2(m_contentBounds.min()) + delta, hi = glm::vec2(m_contentBounds.max()) + delta;
    glm::vec2 vlo(m_viewBounds.min()), vhi(m_viewBounds.max());
    const bool on[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!on[a]) continue;
        if (lo[a] > vlo[a])
            offset[a] = vlo[a] - lo[a];
        else if (hi[a] < vhi[a])
            offset[a] = vhi[a] - hi[a];
    }
    return offset;
}

// The result has the sign of over and approaches viewSize without reaching it: 100 past the end of
// a view of 200 gives (1 - 1 / 1.275) * 200, about 43. viewSize must not be zero.
float ScrollRect::RubberDelta(float over, float viewSize) {
    return (1.0f - 1.0f / (std::abs(over) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(over);
}

// A disabled axis keeps its current coordinate, whatever the caller computed for it. The bounds
// are measured again only after a real move.
void ScrollRect::SetContentAnchoredPosition(glm::vec2 position) {
    RectTransform* c = m_content.get();
    if (!c) return;
    glm::vec2 cur = c->anchoredPosition();
    if (!horizontal) position.x = cur.x;
    if (!vertical) position.y = cur.y;
    if (position != cur) {
        c->SetAnchoredPosition(position);
        UpdateBounds();
    }
}

// Catches a gliding content before the drag proper begins.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    m_velocity = glm::vec2(0.0f);
}

// Records the pointer in the view's space and the content's position as a fixed pair. OnDrag works
// from this pair instead of adding up small steps, so rounding or a skipped event causes no drift.
void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !m_content) return;
    UpdateBounds();
    m_pointerStartLocal = glm::vec2(0.0f);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), m_pointerStartLocal);
    m_contentStart = m_content->anchoredPosition();
    m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!m_dragging || e.button != PointerEventData::InputButton::Left || !IsActive() || !m_content) return;
    glm::vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position, e.pressEventCamera(), local)) return;
    UpdateBounds();
    glm::vec2 position = m_contentStart + (local - m_pointerStartLocal);
    // CalculateOffset expects a shift from the measured bounds, hence the difference from the
    // current position rather than the position itself.
    glm::vec2 offset = CalculateOffset(position - m_content->anchoredPosition());
    position += offset;
    // Adding offset has put the content exactly at the edge; subtracting the damped overshoot lets
    // it out again by less than the pointer moved. Clamped stays at the edge, and Unrestricted has
    // a zero offset.
    if (movementType == MovementType::Elastic)
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0) position[a] -= RubberDelta(offset[a], m_viewBounds.size()[a]);
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    m_dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActive() || !m_content) return;
    UpdateBounds();
    glm::vec2 delta = e.scrollDelta;
    // Wheel y is turned round: a positive y lowers the content's anchored y.
    delta.y *= -1;
    // With one axis enabled the larger component drives it, so a sideways wheel still scrolls a
    // vertical list: a delta of (3, -1) after the flip becomes (0, 3).
    if (vertical && !horizontal) {
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    glm::vec2 position = m_content->anchoredPosition() + delta * scrollSensitivity;
    // Only Clamped is held at the ends here; an Elastic content may pass them and is pulled back
    // by LateUpdate.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - m_content->anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

void ScrollRect::LateUpdate() {
    RectTransform* c = m_content.get();
    if (!c) return;
    // Runs before the bounds are refreshed, so it decides by the bounds last measured.
    UpdateScrollbarVisibility();
    UpdateBounds();
    float dt = Time::unscaledDeltaTime();
    glm::vec2 offset = CalculateOffset(glm::vec2(0.0f));
    if (!m_dragging && (offset != glm::vec2(0.0f) || m_velocity != glm::vec2(0.0f)) && dt > 0) {
        glm::vec2 position = c->anchoredPosition();
        for (int a = 0; a < 2; ++a) {
            // The spring has its own branch, so it pulls an overstretched axis back even with
            // inertia off. SmoothDamp updates speed through its argument, which carries the
            // velocity into the next frame.
            if (movementType == MovementType::Elastic && offset[a] != 0) {
                float speed = m_velocity[a];
                position[a] = Mathf::SmoothDamp(position[a], position[a] + offset[a], speed, elasticity, Mathf::Infinity, dt);
                if (std::abs(speed) < 1) speed = 0;
                m_velocity[a] = speed;
            } else if (inertia) {
                // The power of dt makes the decay independent of the frame rate: at a rate of
                // 0.135, 1000 units/s falls to 135 after one second however many frames it took.
                m_velocity[a] *= std::pow(decelerationRate, dt);
                if (std::abs(m_velocity[a]) < 1) m_velocity[a] = 0;
                position[a] += m_velocity[a] * dt;
            } else {
                m_velocity[a] = 0;
            }
        }
        if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    // Follows the pointer's speed so that release has a velocity to glide with. The blend evens
    // out jitter: a frame of 0.02 s moves it 20% towards the measured speed, one of 0.1 s or
    // longer takes it over fully. It needs m_prevPosition from the earlier frame, so it must
    // precede UpdatePrevData.
    if (m_dragging && inertia && dt > 0) {
        glm::vec2 moved = (c->anchoredPosition() - m_prevPosition) / dt;
        m_velocity = m_velocity + (moved - m_velocity) * std::clamp(dt * 10.0f, 0.0f, 1.0f);
    }
    if (!m_hasPrev || !SameBounds(m_viewBounds, m_prevViewBounds) || !SameBounds(m_contentBounds, m_prevContentBounds) ||
        c->anchoredPosition() != m_prevPosition) {
        UpdateScrollbars(offset);
        onValueChanged.Invoke(normalizedPosition());
        // Recorded after the listeners have run, so a move made by a listener through
        // SetNormalizedPosition is not reported again next frame.
        UpdatePrevData();
    }
}

void ScrollRect::UpdatePrevData() {
    if (m_content) m_prevPosition = m_content->anchoredPosition();
    m_prevViewBounds = m_viewBounds;
    m_prevContentBounds = m_contentBounds;
    m_hasPrev = true;
}

// The share of the hidden length that lies before the view: view 0..100 and content -50..250 give
// 50 / 200 = 0.25. Overstretched content gives values outside 0..1. Content that fits has no
// hidden length to divide by and reports just 0 or 1.
float ScrollRect::horizontalNormalizedPosition() const {
    float content = m_contentBounds.size().x, view = m_viewBounds.size().x;
    if (content <= view) return m_viewBounds.min().x > m_contentBounds.min().x ? 1.0f : 0.0f;
    return (m_viewBounds.min().x - m_contentBounds.min().x) / (content - view);
}

float ScrollRect::verticalNormalizedPosition() const {
    float content = m_contentBounds.size().y, view = m_viewBounds.size().y;
    if (content <= view) return m_viewBounds.min().y > m_contentBounds.min().y ? 1.0f : 0.0f;
    return (m_viewBounds.min().y - m_contentBounds.min().y) / (content - view);
}

void ScrollRect::SetNormalizedPosition(glm::vec2 v) {
    SetNormalizedPositionOnAxis(v.x, 0);
    SetNormalizedPositionOnAxis(v.y, 1);
}

// Finds where the content's low edge must lie and shifts the content by the difference: with the
// view's minimum at 0, 200 hidden and value 0.25 it goes to -50. Shifts up to 0.01 are ignored and
// keep the velocity; a real move stops the glide on that axis.
void ScrollRect::SetNormalizedPositionOnAxis(float value, int axis) {
    RectTransform* c = m_content.get();
    if (!c) return;
    UpdateBounds();
    float hidden = m_contentBounds.size()[axis] - m_viewBounds.size()[axis];
    float minPosition = m_viewBounds.min()[axis] - value * hidden;
    glm::vec3 local = c->localPosition();
    float target = local[axis] + minPosition - m_contentBounds.min()[axis];
    if (std::abs(local[axis] - target) > 0.01f) {
        local[axis] = target;
        c->SetLocalPosition(local);
        m_velocity[axis] = 0;
        UpdateBounds();
    }
}

// The handle shrinks while the content is overstretched: view 100 over content 400 gives 0.25, but
// 0.2 with an offset of 20. The value is set without notifying, as the bar's listener would move
// the content and stop its glide.
void ScrollRect::UpdateScrollbars(glm::vec2 offset) {
    if (Scrollbar* h = m_hBar.get()) {
        float content = m_contentBounds.size().x;
        h->SetSize(content > 0 ? std::clamp((m_viewBounds.size().x - std::abs(offset.x)) / content, 0.0f, 1.0f) : 1.0f);
        h->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = m_vBar.get()) {
        float content = m_contentBounds.size().y;
        v->SetSize(content > 0 ? std::clamp((m_viewBounds.size().y - std::abs(offset.y)) / content, 0.0f, 1.0f) : 1.0f);
        v->SetValueWithoutNotify(verticalNormalizedPosition());
    }
}

void ScrollRect::UpdateScrollbarVisibility() {
    // SetActive is called only on a change, so a bar is not enabled or disabled again every frame.
    auto apply = [](Scrollbar* bar, ScrollbarVisibility vis, bool needed) {
        if (!bar || vis == ScrollbarVisibility::Permanent) return;
        if (bar->gameObject()->activeSelf() != needed) bar->gameObject()->SetActive(needed);
    };
    apply(m_hBar.get(), horizontalScrollbarVisibility, m_contentBounds.size().x > m_viewBounds.size().x + 0.01f);
    apply(m_vBar.get(), verticalScrollbarVisibility, m_contentBounds.size().y > m_viewBounds.size().y + 0.01f);
}

// Nothing to do per axis: SetLayoutVertical measures both axes together.
void ScrollRect::SetLayoutHorizontal() {}

void ScrollRect::SetLayoutVertical() {
    UpdateBounds();
}

// Absent keys keep the current values. The movement type is clamped before the cast, so an
// out-of-range number still yields a declared enumerator.
void ScrollRect::Deserialize(const nlohmann::json& f) {
    horizontal = f.value("horizontal", horizontal);
    vertical = f.value("vertical", vertical);
    movementType = MovementType(std::clamp(f.value("movementType", int(movementType)), 0, 2));
    elasticity = f.value("elasticity", elasticity);
    inertia = f.value("inertia", inertia);
    decelerationRate = f.value("decelerationRate", decelerationRate);
    scrollSensitivity = f.value("scrollSensitivity", scrollSensitivity);
    if (f.contains("content")) m_content = Ref<RectTransform>(ReferenceField<RectTransform>(f, "content"));
    if (f.contains("viewport")) m_viewport = Ref<RectTransform>(ReferenceField<RectTransform>(f, "viewport"));
    // The scrollbars' listeners are added when the scroll view is enabled.
    if (f.contains("horizontalScrollbar")) m_hBar = Ref<Scrollbar>(ReferenceField<Scrollbar>(f, "horizontalScrollbar"));
    if (f.contains("verticalScrollbar")) m_vBar = Ref<Scrollbar>(ReferenceField<Scrollbar>(f, "verticalScrollbar"));
}

// Covers the references to other objects that the copy constructor takes over unchanged; a new Ref
// member belongs in both places.
void ScrollRect::RemapReferences(const ReferenceMap& map) {
    map.Remap(m_content);
    map.Remap(m_viewport);
    map.Remap(m_hBar);
    map.Remap(m_vBar);
}

}  // namespace engine
