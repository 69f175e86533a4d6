/*
 * Declares the scroll view's settings, its event handlers and the state that links one frame to
 * the next. Input handlers change the content's position, LateUpdate turns position changes into
 * velocity or velocity into movement, and the m_prev members hold what was last reported so that
 * onValueChanged fires only on a difference. Subclasses can reach the measured bounds and override
 * the step that applies a position.
 */
#pragma once
// A scroll view: dragging moves the content inside the viewport; released, it glides on with
// inertia (velocity times decelerationRate^dt per frame, stopping below 1 unit/s) and, past an
// end, springs back (SmoothDamp with smoothTime = elasticity). Dragging past an end stretches by
// (1 - 1 / (|overshoot| * 0.55 / viewSize + 1)) * viewSize. Movement runs in the late update on
// unscaled time.
#include <glm/glm.hpp>

#include "engine/render/types.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_event.h"

namespace engine {

class RectTransform;
class Scrollbar;

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler,
                   public ILayoutGroup {
public:
    // Deserialize casts stored integers to this type, so the numbers are part of the data format
    // and must not be reordered.
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    enum class ScrollbarVisibility { Permanent = 0, AutoHide = 1, AutoHideAndExpandViewport = 2 };

    ScrollRect() = default;
    ScrollRect(const ScrollRect& other);
    ~ScrollRect() override;

    RectTransform* content() const { return m_content.get(); }
    void SetContent(RectTransform* c) { m_content = Ref<RectTransform>(c); }
    RectTransform* viewport() const { return m_viewport.get(); }
    void SetViewport(RectTransform* v) { m_viewport = Ref<RectTransform>(v); }
    // Limits dragging, wheel, spring and glide to the enabled axes; SetNormalizedPosition ignores
    // it.
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    // The share of velocity left after one second, so values nearer 1 glide longer.
    float decelerationRate = 0.135f;
    // Distance in anchored position units per unit of wheel delta.
    float scrollSensitivity = 1.0f;
    ScrollbarVisibility horizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    Scrollbar* horizontalScrollbar() const { return m_hBar.get(); }
    void SetHorizontalScrollbar(Scrollbar* s);
    Scrollbar* verticalScrollbar() const { return m_vBar.get(); }
    void SetVerticalScrollbar(Scrollbar* s);
    // Raised from LateUpdate with the normalized position, at most once per frame, rather than
    // from the setters.
    UIEvent<glm::vec2> onValueChanged;

    glm::vec2 velocity() const { return m_velocity; }
    // In units per second. LateUpdate consumes it when no drag is active, and resets it on an axis
    // that has neither inertia nor a spring to run.
    void SetVelocity(glm::vec2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = glm::vec2(0.0f); }
    bool dragging() const { return m_dragging; }
    // Computed from the bounds last measured, so it can lag behind a content moved from outside
    // until the next UpdateBounds.
    glm::vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(glm::vec2 v);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionOnAxis(v, 0); }
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionOnAxis(v, 1); }
    // The viewport, or the scroll view's own rect.
    RectTransform* viewRect() const;

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void LateUpdate() override;
    // Records the fresh bounds as already reported, so the next LateUpdate sees no difference
    // unless something moves afterwards.
    void Rebuild() { UpdateBounds(); UpdatePrevData(); }

    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    // Drag, wheel, spring and glide pass through here; SetNormalizedPositionOnAxis sets the local
    // position directly and does not.
    virtual void SetContentAnchoredPosition(glm::vec2 position);
    void UpdateBounds();
    glm::vec2 CalculateOffset(glm::vec2 delta) const;
    static float RubberDelta(float overStretching, float viewSize);

    // Both in the view's local space. The content's box is enlarged to at least the view's size.
    Bounds m_contentBounds, m_viewBounds;

private:
    void SetNormalizedPositionOnAxis(float value, int axis);
    void UpdatePrevData();
    void UpdateScrollbars(glm::vec2 offset);
    void UpdateScrollbarVisibility();
    Bounds ContentBoundsInView() const;

    Ref<RectTransform> m_content, m_viewport;
    Ref<Scrollbar> m_hBar, m_vBar;
    // 0 means that no listener has been added yet.
    uint64_t m_hListener = 0, m_vListener = 0;
    glm::vec2 m_velocity{0.0f};
    bool m_dragging = false;
    // Pointer and content position at the start of the drag, valid while m_dragging is set.
    glm::vec2 m_pointerStartLocal{0.0f};
    glm::vec2 m_contentStart{0.0f};
    glm::vec2 m_prevPosition{0.0f};
    Bounds m_prevContentBounds, m_prevViewBounds;
    bool m_hasPrev = false;
};

}  // namespace engine
