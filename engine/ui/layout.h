/*
 * Declares the parts of the layout system and how they plug together through small interfaces. A
 * LayoutGroup is both element and controller: it reports totals upwards and places children
 * downwards, which is what lets groups nest. ContentSizeFitter is only a controller and reads what
 * the elements on its own object report, while LayoutElement is only a source of numbers that can
 * override a group beside it. All of them request work through LayoutRebuilder, a world service
 * that holds the queue.
 */
#pragma once
// Automatic layout: elements report minimum, preferred and flexible sizes; groups place their
// children; fitters size their own rectangle. A change marks the outermost rectangle of its
// chain of layout groups for rebuild; the layout phase of the frame rebuilds only the marked
// roots: sizes bottom-up and placement top-down, horizontal first, then vertical.
#include <glm/glm.hpp>

#include <functional>
#include <vector>

#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/world.h"

namespace engine {

// The order is row by row, three to a row, and GetAlignmentOnAxis calculates with these numbers.
// Deserialize also reads them as plain integers, so they must not be reordered.
enum class TextAnchor { UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// A source of layout sizes. The two Calculate calls refresh whatever the getters return, so
// callers read the getters afterwards. A negative size means the element has no say on that
// property.
class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return 0; }
    virtual float preferredWidth() const { return 0; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return 0; }
    virtual float preferredHeight() const { return 0; }
    virtual float flexibleHeight() const { return -1; }
    // When several elements share an object, the higher priority wins property by property, not as
    // a whole.
    virtual int layoutPriority() const { return 0; }
};

// Something that applies sizes or positions. In a rebuild the horizontal call for the whole tree
// comes before any vertical one, so an implementation of SetLayoutVertical may rely on final
// widths.
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};
// Adds no methods but is tested for by type: a parent with an enabled ILayoutGroup extends the
// chain that a change climbs.
class ILayoutGroup : public ILayoutController {};
// Also a pure marker. Controllers of this type run before the others on the same rect.
class ILayoutSelfController : public ILayoutController {};
// Lets a component take its object out of the parent group's child list. An element that is also
// an ignorer is skipped by LayoutUtility as well while it ignores layout.
class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

struct LayoutUtility {
    // The value of the highest-priority layout element on the object (the largest among equals;
    // negative values do not count), else the default.
    static float GetLayoutProperty(const RectTransform* rect, const std::function<float(const ILayoutElement&)>& property,
                                   float defaultValue);
    // In these calls axis 0 is width and axis 1 is height. A rect without a usable element gives
    // 0.
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);  // at least the min size
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    static float GetMinWidth(const RectTransform* r) { return GetMinSize(r, 0); }
    static float GetPreferredWidth(const RectTransform* r) { return GetPreferredSize(r, 0); }
    static float GetFlexibleWidth(const RectTransform* r) { return GetFlexibleSize(r, 0); }
    static float GetMinHeight(const RectTransform* r) { return GetMinSize(r, 1); }
    static float GetPreferredHeight(const RectTransform* r) { return GetPreferredSize(r, 1); }
    static float GetFlexibleHeight(const RectTransform* r) { return GetFlexibleSize(r, 1); }
};

// Collects layout requests and carries them out in batches. One instance belongs to the world, and
// the static methods find it there, so components need no pointer to it.
class LayoutRebuilder : public WorldService {
public:
    static LayoutRebuilder& Get() { return World::Current().Service<LayoutRebuilder>(); }
    // Queues the layout root of the rect for the next rebuild (deferred to the next one when a
    // rebuild is running).
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Rebuilds the layout of this rect and everything under it now.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
    // Also true during ForceRebuildLayoutImmediate, and false when there is no current world.
    static bool IsRebuildingLayout();

    // Rebuilds every queued root (the frame's layout phase).
    void RunPending();
    // Leaves out deferred marks, so 0 does not prove that nothing is waiting.
    size_t pendingCount() const { return m_queue.size(); }
    // Counts rebuilt roots, forced ones included, not calls of RunPending.
    unsigned rebuildCount() const { return m_rebuilds; }

private:
    void Rebuild(RectTransform* root);
    // Held as Ref and not as raw pointers, because an object can go away between the mark and the
    // rebuild; empty ones are dropped in RunPending.
    std::vector<Ref<RectTransform>> m_queue;
    std::vector<Ref<RectTransform>> m_deferred;
    // Decides which of the two lists a new mark goes to.
    bool m_running = false;
    unsigned m_rebuilds = 0;
};

// Whole-unit padding. ReadOffset fills it by position, so the field order is part of the data
// format.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// Base of the groups: keeps the padding, the alignment, the list of children to place and the
// computed totals. A derived class fills the totals through SetLayoutInputForAxis in its Calculate
// methods and moves children with SetChildAlongAxis.
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
public:
    const RectOffset& padding() const { return m_padding; }
    void SetPadding(const RectOffset& p);
    TextAnchor childAlignment() const { return m_childAlignment; }
    void SetChildAlignment(TextAnchor a);

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return m_totalMin.x; }
    float preferredWidth() const override { return m_totalPreferred.x; }
    float flexibleWidth() const override { return m_totalFlexible.x; }
    float minHeight() const override { return m_totalMin.y; }
    float preferredHeight() const override { return m_totalPreferred.y; }
    float flexibleHeight() const override { return m_totalFlexible.y; }
    // Below the default of LayoutElement, so an element added next to a group overrides the
    // group's totals.
    int layoutPriority() const override { return 0; }

    // Reflects the last horizontal calculation, not the present hierarchy.
    const std::vector<RectTransform*>& rectChildren() const { return m_rectChildren; }
    RectTransform* rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }
    void Deserialize(const nlohmann::json& fields) override;

protected:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup& other) = default;
    float GetTotalMinSize(int axis) const { return m_totalMin[axis]; }
    float GetTotalPreferredSize(int axis) const { return m_totalPreferred[axis]; }
    float GetTotalFlexibleSize(int axis) const { return m_totalFlexible[axis]; }
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    // The totals passed in include padding; GetTotalMinSize and its siblings return them
    // unchanged.
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos) const;
    void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) const;
    void SetDirty();

    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged() override { SetDirty(); }
    void OnDidApplyAnimationProperties() override { SetDirty(); }

    RectOffset m_padding;
    TextAnchor m_childAlignment = TextAnchor::UpperLeft;
    // Not owned, and only refreshed by CalculateLayoutInputHorizontal.
    std::vector<RectTransform*> m_rectChildren;
    // x holds the width totals and y the height totals, so an axis number can index them directly.
    glm::vec2 m_totalMin{0.0f}, m_totalPreferred{0.0f}, m_totalFlexible{0.0f};
};

// Shared arithmetic of the row and the column group. The subclasses differ only in the isVertical
// flag they pass, which decides on which axis children are stacked.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return m_spacing; }
    void SetSpacing(float s);
    bool childForceExpandWidth() const { return m_forceExpand[0]; }
    bool childForceExpandHeight() const { return m_forceExpand[1]; }
    void SetChildForceExpandWidth(bool on);
    void SetChildForceExpandHeight(bool on);
    bool childControlWidth() const { return m_control[0]; }
    bool childControlHeight() const { return m_control[1]; }
    void SetChildControlWidth(bool on);
    void SetChildControlHeight(bool on);
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);
    void GetChildSizes(const RectTransform* child, int axis, float& min, float& preferred, float& flexible) const;

    // Space between neighbouring children, not before the first or after the last.
    float m_spacing = 0;
    // In both arrays index 0 is width and index 1 is height.
    bool m_forceExpand[2] = {true, true};
    bool m_control[2] = {true, true};
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

// Gives every child the same cell size and ignores the sizes the children report. The constraint
// fixes the columns, the rows or neither; the start axis chooses which direction fills first.
class GridLayoutGroup : public LayoutGroup {
public:
    // The numeric values matter: the code splits them into a right-hand bit and a lower bit.
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    glm::vec2 cellSize() const { return m_cellSize; }
    void SetCellSize(glm::vec2 v);
    glm::vec2 spacing() const { return m_spacing; }
    void SetSpacing(glm::vec2 v);
    Corner startCorner() const { return m_startCorner; }
    void SetStartCorner(Corner c);
    Axis startAxis() const { return m_startAxis; }
    void SetStartAxis(Axis a);
    Constraint constraint() const { return m_constraint; }
    void SetConstraint(Constraint c);
    int constraintCount() const { return m_constraintCount; }
    void SetConstraintCount(int n);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }
    void Deserialize(const nlohmann::json& fields) override;

private:
    void SetCellsAlongAxis(int axis);
    glm::vec2 m_cellSize{100.0f, 100.0f};
    glm::vec2 m_spacing{0.0f};
    Corner m_startCorner = Corner::UpperLeft;
    Axis m_startAxis = Axis::Horizontal;
    Constraint m_constraint = Constraint::Flexible;
    // Columns or rows depending on m_constraint, unused when that is Flexible. Stays at 1 or more
    // because it is divided by.
    int m_constraintCount = 2;
};

// Resizes its own rect to the minimum or preferred size reported on the same object. Together with
// a group this makes a container wrap its children.
class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    FitMode horizontalFit() const { return m_fit[0]; }
    FitMode verticalFit() const { return m_fit[1]; }
    void SetHorizontalFit(FitMode m);
    void SetVerticalFit(FitMode m);
    void SetLayoutHorizontal() override { HandleSelfFittingAlongAxis(0); }
    void SetLayoutVertical() override { HandleSelfFittingAlongAxis(1); }
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    // Has no check for a running rebuild, unlike LayoutGroup, so a resize during one is put on the
    // deferred list.
    void OnRectTransformDimensionsChange() override { SetDirty(); }

private:
    void HandleSelfFittingAlongAxis(int axis);
    void SetDirty();
    FitMode m_fit[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

// Sets layout numbers by hand for one object, or removes it from its parent's layout.
class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
public:
    bool ignoreLayout() const override { return m_ignoreLayout; }
    void SetIgnoreLayout(bool on);
    float minWidth() const override { return m_values[0]; }
    float minHeight() const override { return m_values[1]; }
    float preferredWidth() const override { return m_values[2]; }
    float preferredHeight() const override { return m_values[3]; }
    float flexibleWidth() const override { return m_values[4]; }
    float flexibleHeight() const override { return m_values[5]; }
    int layoutPriority() const override { return m_priority; }
    void SetMinWidth(float v) { Set(0, v); }
    void SetMinHeight(float v) { Set(1, v); }
    void SetPreferredWidth(float v) { Set(2, v); }
    void SetPreferredHeight(float v) { Set(3, v); }
    void SetFlexibleWidth(float v) { Set(4, v); }
    void SetFlexibleHeight(float v) { Set(5, v); }
    void SetLayoutPriority(int p);
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    void OnTransformParentChanged() override { SetDirty(); }

private:
    void Set(int i, float v);
    void SetDirty();
    bool m_ignoreLayout = false;
    // Order: minimum width and height, preferred width and height, flexible width and height. The
    // -1 leaves a property unset, so other elements on the object decide it.
    float m_values[6] = {-1, -1, -1, -1, -1, -1};
    // One above the groups' 0, so a value set here wins over the computed one by default.
    int m_priority = 1;
};

}  // namespace engine
