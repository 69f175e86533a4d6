#pragma once
// The UI transform: a rectangle placed in its parent's rectangle by anchors, pivot, anchored
// position and size delta. Per axis, in the parent's rect space:
//   anchor corners  Amin = parent.min + anchorMin * parent.size, Amax likewise with anchorMax
//   size            (Amax - Amin) + sizeDelta
//   pivot position  Amin + (Amax - Amin) * pivot + anchoredPosition  (the local position)
//   own rect        from -pivot * size, of size
//   offsetMin = anchoredPosition - sizeDelta * pivot, offsetMax = anchoredPosition + sizeDelta * (1 - pivot)
// The local position's x and y are driven by these values and kept current when the parent's
// rectangle changes. Setting the local or world position directly is read back as a new
// anchored position.
#include <glm/glm.hpp>

#include <array>
#include <typeinfo>

#include "engine/object.h"
#include "engine/render/types.h"

namespace engine {

class Camera;

class RectTransform : public Transform {
public:
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;
    RectTransform(const RectTransform& other);

    // The transform as a rect transform, or null: the usual exact type without the cast's search.
    static RectTransform* Of(Transform* t) {
        if (t && typeid(*t) == typeid(RectTransform)) return static_cast<RectTransform*>(t);
        return dynamic_cast<RectTransform*>(t);
    }
    static const RectTransform* Of(const Transform* t) { return Of(const_cast<Transform*>(t)); }

    const glm::vec2& anchorMin() const { return m_anchorMin; }
    const glm::vec2& anchorMax() const { return m_anchorMax; }
    const glm::vec2& pivot() const { return m_pivot; }
    const glm::vec2& sizeDelta() const { return m_sizeDelta; }
    glm::vec2 anchoredPosition() const;
    glm::vec3 anchoredPosition3D() const;
    glm::vec2 offsetMin() const;
    glm::vec2 offsetMax() const;
    void SetAnchorMin(glm::vec2 v);
    void SetAnchorMax(glm::vec2 v);
    void SetPivot(glm::vec2 v);
    void SetSizeDelta(glm::vec2 v);
    void SetAnchoredPosition(glm::vec2 v);
    void SetAnchoredPosition3D(glm::vec3 v);
    void SetOffsetMin(glm::vec2 v);
    void SetOffsetMax(glm::vec2 v);

    // The rectangle in this transform's own space (from -pivot * size).
    Rect rect() const { return m_rect; }
    // Bottom-left, top-left, top-right, bottom-right.
    std::array<glm::vec3, 4> GetLocalCorners() const;
    std::array<glm::vec3, 4> GetWorldCorners() const;

    // Sets the size along an axis, keeping the anchors (changes the size delta only).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Puts both anchors of the edge's axis on that parent edge, at inset from it, of size.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    void ForceUpdateRectTransforms() { Relayout(); }

    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnParentChanged() override;

private:
    struct Changer;
    Rect ParentRect() const;
    glm::vec2 AnchorReference(const Rect& parent) const;
    // Adopts a local position set from outside as the anchored position.
    void Sync() const;
    void SyncChildren() const;
    // Recomputes the rect and the driven position, then the children that depend on them.
    // childrenSynced: the children's outside position changes were adopted just before (a setter).
    void Relayout(bool childrenSynced = false);

    glm::vec2 m_anchorMin{0.5f};
    glm::vec2 m_anchorMax{0.5f};
    glm::vec2 m_pivot{0.5f};
    glm::vec2 m_sizeDelta{100.0f};
    mutable glm::vec2 m_anchoredPosition{0.0f};
    mutable glm::vec2 m_drivenXY{0.0f};  // the x, y last written to the local position
    Rect m_rect{-50, -50, 100, 100};
    Transform* m_lastParent = nullptr;
};

// Conversions between screen points and rectangles. A null camera means a screen-space overlay
// canvas: world x, y are screen pixels.
struct RectTransformUtility {
    static bool RectangleContainsScreenPoint(const RectTransform* rect, glm::vec2 screenPoint, const Camera* cam = nullptr);
    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint, const Camera* cam,
                                                   glm::vec3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, glm::vec2 screenPoint, const Camera* cam,
                                                   glm::vec2& localPoint);
    static glm::vec2 WorldToScreenPoint(const Camera* cam, glm::vec3 worldPoint);
    // The rect's corners in screen pixels, snapped to whole pixels when the canvas asks for it.
    static Rect PixelAdjustRect(const RectTransform* rect, const class Canvas* canvas);
    static glm::vec2 PixelAdjustPoint(glm::vec2 point, const Transform* elementTransform, const class Canvas* canvas);
    // The bounds of child and its descendants' rects, in root's space.
    static Bounds CalculateRelativeRectTransformBounds(const Transform* root, const Transform* child);
    static Bounds CalculateRelativeRectTransformBounds(const Transform* trans);
    static void FlipLayoutOnAxis(RectTransform* rect, int axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
};

}  // namespace engine
