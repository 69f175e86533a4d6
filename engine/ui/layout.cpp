/*
 * Computes sizes and positions for trees of UI rectangles. Setters and change callbacks end in
 * MarkLayoutForRebuild, which queues the top of the affected chain; RunPending later calls Rebuild
 * on each queued root. Rebuild walks the tree four times: collect widths, apply widths, collect
 * heights, apply heights. Groups keep their child list and totals between these passes, so the
 * horizontal calculation has to come first and each placement relies on the calculation for its
 * own axis. LayoutUtility is the link between levels: a parent group reads its children's sizes
 * through it.
 */
#include "engine/ui/layout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace engine {

namespace {

// The component as a T. The layout walks ask this of every component of every object they
// pass, and most are no T: the types found to be none are remembered (per T), so those answers
// cost a look-up instead of a cast's search of the class tree.
template <class T>
T* As(Component* c) {
    // One list exists per T and is shared by all calls. Whether the cast succeeds depends on the
    // object's dynamic type, so one failure answers for every later object of that type.
    static std::vector<const std::type_info*> none;
    if (!c) return nullptr;
    const std::type_info* type = &typeid(*c);
    if (std::find(none.begin(), none.end(), type) != none.end()) return nullptr;
    if (auto* x = dynamic_cast<T*>(c)) return x;
    none.push_back(type);
    return nullptr;
}

// A component that is not a Behaviour has no enabled state and counts as enabled.
bool Enabled(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    return !b || b->isActiveAndEnabled();
}

// Returns the matches in component order. The transform must not be null.
template <class T>
std::vector<T*> EnabledOn(const Transform* t) {
    std::vector<T*> out;
    for (auto& c : t->gameObject()->components())
        if (auto* x = As<T>(c.get()); x && Enabled(c.get())) out.push_back(x);
    return out;
}

template <class T>
bool AnyEnabledOn(const Transform* t) {
    for (auto& c : t->gameObject()->components())
        if (As<T>(c.get()) && Enabled(c.get())) return true;
    return false;
}

bool HasValidLayoutGroup(const Transform* t) {
    return t && AnyEnabledOn<ILayoutGroup>(t);
}

// A single enabled ignorer that says yes is enough, whatever the others on the object answer.
bool IgnoresLayout(const RectTransform* rt) {
    for (ILayoutIgnorer* i : EnabledOn<ILayoutIgnorer>(rt))
        if (i->ignoreLayout()) return true;
    return false;
}

// Visits children before calling fn on the rect's own elements, so a group that sums its children
// reads values already refreshed in this pass. Inactive objects are skipped with everything below
// them, and a null rect (a child that is no RectTransform) ends the branch.
template <class Fn>
void PerformCalculation(RectTransform* rect, Fn&& fn) {
    if (!rect || !rect->gameObject()->activeInHierarchy()) return;
    auto elements = EnabledOn<ILayoutElement>(rect);
    // Only elements that lay out their children look below themselves.
    if (!elements.empty() && HasValidLayoutGroup(rect))
        for (Transform* c : rect->children()) PerformCalculation(dynamic_cast<RectTransform*>(c), fn);
    for (ILayoutElement* e : elements) fn(*e);
}

// Works from the parent down, the reverse of PerformCalculation: a child group can only place its
// own children once its parent has given it a size. The walk ends at a rect without an enabled
// controller, so a group below such a rect is not reached from here and needs to be queued as its
// own root.
template <class Fn>
void PerformControl(RectTransform* rect, Fn&& fn) {
    if (!rect || !rect->gameObject()->activeInHierarchy()) return;
    auto controllers = EnabledOn<ILayoutController>(rect);
    if (controllers.empty()) return;
    // Controllers that size their own rect go first, because the groups in the second loop read
    // that rect's size to place children.
    for (ILayoutController* c : controllers)
        if (dynamic_cast<ILayoutSelfController*>(c)) fn(*c);
    for (ILayoutController* c : controllers)
        if (!dynamic_cast<ILayoutSelfController*>(c)) fn(*c);
    for (Transform* child : rect->children()) PerformControl(dynamic_cast<RectTransform*>(child), fn);
}

// Counts the transform itself, so a root has depth 1 and null gives 0.
int Depth(const Transform* t) {
    int d = 0;
    for (; t; t = t->parent()) ++d;
    return d;
}

// The array order is left, right, top, bottom. Anything that is not an array of at least four
// entries keeps the fallback.
RectOffset ReadOffset(const nlohmann::json& j, RectOffset fallback) {
    if (!j.is_array() || j.size() < 4) return fallback;
    return {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
}

}  // namespace

// ---- LayoutUtility ----

float LayoutUtility::GetLayoutProperty(const RectTransform* rect, const std::function<float(const ILayoutElement&)>& property,
                                       float defaultValue) {
    // A null rect gives 0, not defaultValue.
    if (!rect) return 0;
    float value = defaultValue;
    int priority = std::numeric_limits<int>::min();
    for (ILayoutElement* e : EnabledOn<ILayoutElement>(rect)) {
        if (dynamic_cast<ILayoutIgnorer*>(e) && dynamic_cast<ILayoutIgnorer*>(e)->ignoreLayout()) continue;
        int p = e->layoutPriority();
        if (p < priority) continue;
        float v = property(*e);
        // A negative value means "no opinion" and must be skipped before the priority is raised.
        // If a group at priority 0 reports 80 and an element at priority 1 reports -1, 80 stands;
        // if the second reports 50, the result is 50 even though it is smaller.
        if (v < 0) continue;
        if (p > priority) {
            value = v;
            priority = p;
        } else if (v > value) {
            value = v;
        }
    }
    return value;
}

float LayoutUtility::GetMinSize(const RectTransform* r, int axis) {
    return axis == 0 ? GetLayoutProperty(r, [](const ILayoutElement& e) { return e.minWidth(); }, 0)
                     : GetLayoutProperty(r, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

// The larger of minimum and preferred is taken inside each element, before priorities are
// compared. An element with minimum 100 and preferred -1 therefore reports 100 instead of being
// skipped.
float LayoutUtility::GetPreferredSize(const RectTransform* r, int axis) {
    float pref = axis == 0 ? GetLayoutProperty(r, [](const ILayoutElement& e) { return std::max(e.minWidth(), e.preferredWidth()); }, 0)
                           : GetLayoutProperty(r, [](const ILayoutElement& e) { return std::max(e.minHeight(), e.preferredHeight()); }, 0);
    return pref;
}

float LayoutUtility::GetFlexibleSize(const RectTransform* r, int axis) {
    return axis == 0 ? GetLayoutProperty(r, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : GetLayoutProperty(r, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

// ---- LayoutRebuilder ----

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    // Objects being destroyed also reach this through OnDisable; they must not enter the queue.
    if (!rect || !rect->gameObject() || rect->gameObject()->IsDestroying()) return;
    World* w = World::TryCurrent();
    if (!w) return;
    RectTransform* root = rect;
    // Climbs only while the direct parent has an enabled layout group, since such a parent's size
    // and placement depend on this rect. With groups on A and B in the chain A > B > rect, the
    // root is A; if B has no group, the climb ends at rect even though A has one.
    while (auto* parent = RectTransform::Of(root->parent())) {
        if (!HasValidLayoutGroup(parent)) break;
        root = parent;
    }
    // No group above and no controller on the rect itself means a rebuild would change nothing.
    if (root == rect && !AnyEnabledOn<ILayoutController>(rect)) return;
    LayoutRebuilder& self = w->Service<LayoutRebuilder>();
    // Marks made during a rebuild go to the deferred list, so a layout that dirties itself waits
    // for a later RunPending instead of extending the current one.
    auto& queue = self.m_running ? self.m_deferred : self.m_queue;
    // Each root is held once per list, so many changes under one root cost one rebuild.
    for (auto& r : queue)
        if (r.get() == root) return;
    queue.emplace_back(root);
}

bool LayoutRebuilder::IsRebuildingLayout() {
    World* w = World::TryCurrent();
    auto* self = w ? w->FindService<LayoutRebuilder>() : nullptr;
    return self && self->m_running;
}

// Starts at the given rect and does not climb to its layout root. An entry already queued for the
// rect stays queued and is rebuilt again later.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect) return;
    LayoutRebuilder& self = Get();
    // The old flag is restored rather than cleared, because this can be called from inside
    // RunPending, which still needs later marks to be deferred.
    bool was = self.m_running;
    self.m_running = true;
    self.Rebuild(rect);
    self.m_running = was;
}

// Handles the roots queued at the time of the call. With an empty queue it only moves the deferred
// marks over, such as those left by a forced rebuild, and they are rebuilt by the following call.
void LayoutRebuilder::RunPending() {
    if (m_queue.empty()) {
        m_queue.swap(m_deferred);
        return;
    }
    // The queue is taken out into a local first, so the loop below runs over a list that no mark
    // can change.
    auto queue = std::move(m_queue);
    m_queue.clear();
    std::erase_if(queue, [](const Ref<RectTransform>& r) { return !r; });
    // Shallow roots go first, as an outer rebuild may resize a rect that holds a deeper root.
    // Roots of equal depth keep the order in which they were marked.
    std::stable_sort(queue.begin(), queue.end(), [](auto& a, auto& b) { return Depth(a.get()) < Depth(b.get()); });
    m_running = true;
    // The reference is checked again here because an earlier rebuild in this loop may have removed
    // the object.
    for (auto& r : queue)
        if (RectTransform* rt = r.get()) Rebuild(rt);
    m_running = false;
    // Marks collected during the loop become the queue of the next call.
    for (auto& r : m_deferred) m_queue.push_back(std::move(r));
    m_deferred.clear();
}

// Widths are final before heights are computed, because a height may depend on the width: a
// flexible grid counts how many columns fit before it knows its rows. Swapping the two middle
// passes would make it use the width of the previous layout.
void LayoutRebuilder::Rebuild(RectTransform* root) {
    ++m_rebuilds;
    PerformCalculation(root, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
    PerformControl(root, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
    PerformCalculation(root, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
    PerformControl(root, [](ILayoutController& c) { c.SetLayoutVertical(); });
}

// ---- LayoutGroup ----

void LayoutGroup::SetPadding(const RectOffset& p) {
    m_padding = p;
    SetDirty();
}

void LayoutGroup::SetChildAlignment(TextAnchor a) {
    m_childAlignment = a;
    SetDirty();
}

// Refills the list of children that take part in layout. The later passes of the rebuild reuse it,
// so overrides must call this before they read m_rectChildren. Inactive children, children that
// ask to be ignored and transforms that are no RectTransform are left out.
void LayoutGroup::CalculateLayoutInputHorizontal() {
    m_rectChildren.clear();
    for (Transform* c : transform()->children()) {
        auto* rt = dynamic_cast<RectTransform*>(c);
        if (!rt || !rt->gameObject()->activeInHierarchy() || IgnoresLayout(rt)) continue;
        m_rectChildren.push_back(rt);
    }
}

// TextAnchor runs row by row in a 3 by 3 table, so the remainder gives the column and the quotient
// the row. MiddleRight is 5: 5 % 3 = 2 gives 1.0 across, 5 / 3 = 1 gives 0.5 down.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    int a = int(m_childAlignment);
    return axis == 0 ? float(a % 3) * 0.5f : float(a / 3) * 0.5f;
}

// Gives the distance from the left or top edge at which content of the given size starts. With
// width 200, padding 10 on both sides, content 100 and centre alignment, the surplus is 200 - 120
// = 80 and the start is 10 + 40 = 50. Content that is too large gives a negative surplus, so
// centred content overflows on both sides.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float required = requiredSpaceWithoutPadding + float(axis == 0 ? m_padding.horizontal() : m_padding.vertical());
    float available = rectTransform()->rect().size()[axis];
    float surplus = available - required;
    return float(axis == 0 ? m_padding.left : m_padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
    m_totalMin[axis] = totalMin;
    m_totalPreferred[axis] = totalPreferred;
    m_totalFlexible[axis] = totalFlexible;
}

// Places the child without changing its size. pos counts from the parent's top left corner,
// rightwards or downwards, while anchored y grows upwards, hence the minus signs. For pos 10, size
// 40 and pivot 0.5 the x is 10 + 20 = 30 and the y is -10 - 20 = -30.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) const {
    if (!rect) return;
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    glm::vec2 p = rect->anchoredPosition();
    p[axis] = axis == 0 ? pos + rect->sizeDelta()[axis] * rect->pivot()[axis]
                        : -pos - rect->sizeDelta()[axis] * (1.0f - rect->pivot()[axis]);
    rect->SetAnchoredPosition(p);
}

// Same placement, but it also sets the size. Both anchors sit on one point, so sizeDelta is the
// full size and not a difference to the parent's.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) const {
    if (!rect) return;
    rect->SetAnchorMin({0, 1});
    rect->SetAnchorMax({0, 1});
    glm::vec2 sd = rect->sizeDelta();
    sd[axis] = size;
    rect->SetSizeDelta(sd);
    glm::vec2 p = rect->anchoredPosition();
    p[axis] = axis == 0 ? pos + size * rect->pivot()[axis] : -pos - size * (1.0f - rect->pivot()[axis]);
    rect->SetAnchoredPosition(p);
}

void LayoutGroup::SetDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// Marks directly instead of through SetDirty, whose IsActive check could swallow the request just
// when the group is switched off and its parents have to lay out again.
void LayoutGroup::OnDisable() {
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// Size changes caused by a running rebuild are ignored; otherwise each layout would request the
// next one.
void LayoutGroup::OnRectTransformDimensionsChange() {
    if (!LayoutRebuilder::IsRebuildingLayout()) SetDirty();
}

// Missing fields keep their current values, and nothing is marked for rebuild here. An alignment
// outside 0 to 8 is clamped to the nearest valid anchor.
void LayoutGroup::Deserialize(const nlohmann::json& f) {
    m_padding = ReadOffset(f.value("padding", nlohmann::json()), m_padding);
    if (auto it = f.find("childAlignment"); it != f.end() && it->is_number_integer())
        m_childAlignment = TextAnchor(std::clamp(it->get<int>(), 0, 8));
}

// ---- horizontal and vertical groups ----

void HorizontalOrVerticalLayoutGroup::SetSpacing(float s) {
    m_spacing = s;
    SetDirty();
}
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth(bool on) {
    m_forceExpand[0] = on;
    SetDirty();
}
void HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight(bool on) {
    m_forceExpand[1] = on;
    SetDirty();
}
void HorizontalOrVerticalLayoutGroup::SetChildControlWidth(bool on) {
    m_control[0] = on;
    SetDirty();
}
void HorizontalOrVerticalLayoutGroup::SetChildControlHeight(bool on) {
    m_control[1] = on;
    SetDirty();
}

// A child whose size is not controlled counts with its present size as both minimum and preferred.
// Force expand lifts flexible to at least 1, so even a child that asks for no extra space takes a
// share.
void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform* child, int axis, float& min, float& preferred,
                                                     float& flexible) const {
    if (!m_control[axis]) {
        min = preferred = child->sizeDelta()[axis];
        flexible = 0;
    } else {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (m_forceExpand[axis]) flexible = std::max(flexible, 1.0f);
}

// Works out the group's own totals from its children, padding included. Needs m_rectChildren from
// the horizontal calculation of the same rebuild.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    float padding = float(axis == 0 ? m_padding.horizontal() : m_padding.vertical());
    float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
    // True when the axis runs across the stacking direction: axis 0 of a vertical group or axis 1
    // of a horizontal one. There the largest child counts; along the stacking direction the
    // children add up.
    bool alongOtherAxis = isVertical ^ (axis == 1);
    for (RectTransform* child : m_rectChildren) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, min, preferred, flexible);
        if (alongOtherAxis) {
            totalMin = std::max(min + padding, totalMin);
            totalPreferred = std::max(preferred + padding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        } else {
            totalMin += min + m_spacing;
            totalPreferred += preferred + m_spacing;
            totalFlexible += flexible;
        }
    }
    // The loop added a gap after every child, but n children have n - 1 gaps. Three children of 50
    // with spacing 10 and padding 20 make 20 + 180 - 10 = 190.
    if (!alongOtherAxis && !m_rectChildren.empty()) {
        totalMin -= m_spacing;
        totalPreferred -= m_spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Applies sizes and positions on one axis, using the totals CalcAlongAxis stored for that same
// axis.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    float size = rectTransform()->rect().size()[axis];
    bool alongOtherAxis = isVertical ^ (axis == 1);
    float alignment = GetAlignmentOnAxis(axis);
    if (alongOtherAxis) {
        float inner = size - float(axis == 0 ? m_padding.horizontal() : m_padding.vertical());
        for (RectTransform* child : m_rectChildren) {
            float min, preferred, flexible;
            GetChildSizes(child, axis, min, preferred, flexible);
            // A child that is not flexible stops at its preferred size, a flexible one fills the
            // inner space. With inner 180, minimum 50 and preferred 100 the result is 100, or 180
            // when flexible is above 0.
            float required = std::clamp(inner, min, flexible > 0 ? size : std::max(min, preferred));
            float start = GetStartOffset(axis, required);
            if (m_control[axis]) {
                SetChildAlongAxis(child, axis, start, required);
            } else {
                // An uncontrolled child keeps its size and is aligned inside the room it was
                // given.
                float offsetInCell = (required - child->sizeDelta()[axis]) * alignment;
                SetChildAlongAxis(child, axis, start + offsetInCell);
            }
        }
        return;
    }
    float pos = float(axis == 0 ? m_padding.left : m_padding.top);
    float itemFlexibleMultiplier = 0;
    float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // Space beyond the preferred total goes to flexible children by weight; if there are none,
        // the whole block is aligned instead. With size 300, preferred 200 and weights 1 and 3,
        // the multiplier is 100 / 4 = 25, so the children gain 25 and 75. Padding is subtracted in
        // the aligned case because GetStartOffset adds it again.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - float(axis == 0 ? m_padding.horizontal() : m_padding.vertical()));
        else if (GetTotalFlexibleSize(axis) > 0)
            itemFlexibleMultiplier = surplus / GetTotalFlexibleSize(axis);
    }
    float minMaxLerp = 0;
    // Between the minimum and preferred totals all children grow by the same fraction. Totals of
    // 100 and 200 in a size of 150 give 0.5, so a child with minimum 20 and preferred 60 gets 40.
    // The check prevents a division by zero when both totals are equal.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)), 0.0f, 1.0f);
    for (RectTransform* child : m_rectChildren) {
        float min, preferred, flexible;
        GetChildSizes(child, axis, min, preferred, flexible);
        float childSize = min + (preferred - min) * minMaxLerp;
        childSize += flexible * itemFlexibleMultiplier;
        if (m_control[axis]) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignment;
            SetChildAlongAxis(child, axis, pos + offsetInCell);
        }
        // Moves on by the allotted size, not the child's actual one, so uncontrolled children
        // still occupy their full cell.
        pos += childSize + m_spacing;
    }
}

void HorizontalOrVerticalLayoutGroup::Deserialize(const nlohmann::json& f) {
    LayoutGroup::Deserialize(f);
    m_spacing = f.value("spacing", m_spacing);
    m_forceExpand[0] = f.value("childForceExpandWidth", m_forceExpand[0]);
    m_forceExpand[1] = f.value("childForceExpandHeight", m_forceExpand[1]);
    m_control[0] = f.value("childControlWidth", m_control[0]);
    m_control[1] = f.value("childControlHeight", m_control[1]);
}

// The base call must come first: it fills the child list that CalcAlongAxis sums up.
void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
// Uses the child list gathered by the horizontal pass and does not refresh it.
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }

// ---- GridLayoutGroup ----

void GridLayoutGroup::SetCellSize(glm::vec2 v) {
    m_cellSize = v;
    SetDirty();
}
void GridLayoutGroup::SetSpacing(glm::vec2 v) {
    m_spacing = v;
    SetDirty();
}
void GridLayoutGroup::SetStartCorner(Corner c) {
    m_startCorner = c;
    SetDirty();
}
void GridLayoutGroup::SetStartAxis(Axis a) {
    m_startAxis = a;
    SetDirty();
}
void GridLayoutGroup::SetConstraint(Constraint c) {
    m_constraint = c;
    SetDirty();
}
void GridLayoutGroup::SetConstraintCount(int n) {
    // The count is used as a divisor, so it may not fall below 1.
    m_constraintCount = std::max(1, n);
    SetDirty();
}

// Derives the width totals from the number of columns. With a flexible constraint one column is
// the minimum and a roughly square grid is preferred: 7 children give ceil(2.65) = 3 columns.
void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    int count = int(m_rectChildren.size());
    int minColumns = 0, preferredColumns = 0;
    if (m_constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = m_constraintCount;
    } else if (m_constraint == Constraint::FixedRowCount) {
        // Rounds up to whole columns: 7 children in 3 rows need 3. The small subtraction stops
        // rounding noise above a whole number from adding an empty column.
        minColumns = preferredColumns = int(std::ceil(float(count) / float(m_constraintCount) - 0.001f));
    } else {
        minColumns = 1;
        preferredColumns = int(std::ceil(std::sqrt(float(count))));
    }
    float h = float(m_padding.horizontal());
    // The last column has no gap after it, so one spacing is taken off. The flexible size of -1 is
    // negative and LayoutUtility skips it.
    SetLayoutInputForAxis(h + (m_cellSize.x + m_spacing.x) * float(minColumns) - m_spacing.x,
                          h + (m_cellSize.x + m_spacing.x) * float(preferredColumns) - m_spacing.x, -1, 0);
}

// Minimum and preferred height are the same here. In the flexible case the row count depends on
// the rect's current width, which the horizontal placement has to have settled already.
void GridLayoutGroup::CalculateLayoutInputVertical() {
    int count = int(m_rectChildren.size());
    int minRows = 0;
    if (m_constraint == Constraint::FixedColumnCount) {
        minRows = int(std::ceil(float(count) / float(m_constraintCount) - 0.001f));
    } else if (m_constraint == Constraint::FixedRowCount) {
        minRows = m_constraintCount;
    } else {
        float width = rectTransform()->rect().width;
        // n cells need only n - 1 gaps, so one spacing is added to the free width before dividing.
        // Width 340, padding 20, cell 100 and spacing 10 give 330 / 110 = 3 columns; the 0.001
        // keeps such an exact fit from being rounded down to 2.
        int cellCountX = std::max(1, int(std::floor((width - float(m_padding.horizontal()) + m_spacing.x + 0.001f) /
                                                    (m_cellSize.x + m_spacing.x))));
        minRows = int(std::ceil(float(count) / float(cellCountX)));
    }
    float minSpace = float(m_padding.vertical()) + (m_cellSize.y + m_spacing.y) * float(minRows) - m_spacing.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

// The horizontal pass only sets sizes. The vertical pass positions the children on both axes,
// since the cell a child lands in can depend on width and height together.
void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    int count = int(m_rectChildren.size());
    if (axis == 0) {
        // Sizes first; positions once both axes are known.
        for (RectTransform* child : m_rectChildren) {
            child->SetAnchorMin({0, 1});
            child->SetAnchorMax({0, 1});
            child->SetSizeDelta(m_cellSize);
        }
        return;
    }
    float width = rectTransform()->rect().width, height = rectTransform()->rect().height;
    int cellCountX = 1, cellCountY = 1;
    if (m_constraint == Constraint::FixedColumnCount) {
        cellCountX = m_constraintCount;
        // Integer division rounded up: 7 children in 3 columns need 3 rows.
        if (count > cellCountX) cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (m_constraint == Constraint::FixedRowCount) {
        cellCountY = m_constraintCount;
        if (count > cellCountY) cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        // A cell and gap that add up to nothing or less would fit without limit, so the count
        // becomes the largest int instead of a division by zero. The clamps below bring it back to
        // the number of children.
        cellCountX = m_cellSize.x + m_spacing.x <= 0
                         ? std::numeric_limits<int>::max()
                         : std::max(1, int(std::floor((width - float(m_padding.horizontal()) + m_spacing.x + 0.001f) /
                                                      (m_cellSize.x + m_spacing.x))));
        cellCountY = m_cellSize.y + m_spacing.y <= 0
                         ? std::numeric_limits<int>::max()
                         : std::max(1, int(std::floor((height - float(m_padding.vertical()) + m_spacing.y + 0.001f) /
                                                      (m_cellSize.y + m_spacing.y))));
    }
    // Corner values pack two choices: odd values start at the right, values of 2 and above at the
    // bottom. LowerRight is 3 and gives 1 for both.
    int cornerX = int(m_startCorner) % 2, cornerY = int(m_startCorner) / 2;
    int cellsPerMainAxis, actualX, actualY;
    if (m_startAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Only the cells in use count for alignment, not all that would fit. With 7 children, 3
        // columns and room for 5 rows, actualX is 3 and actualY is min(5, ceil(7 / 3)) = 3.
        actualX = std::clamp(cellCountX, 1, std::max(1, count));
        actualY = std::clamp(cellCountY, 1, std::max(1, int(std::ceil(float(count) / float(cellsPerMainAxis)))));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, std::max(1, count));
        actualX = std::clamp(cellCountX, 1, std::max(1, int(std::ceil(float(count) / float(cellsPerMainAxis)))));
    }
    glm::vec2 required(float(actualX) * m_cellSize.x + float(actualX - 1) * m_spacing.x,
                       float(actualY) * m_cellSize.y + float(actualY - 1) * m_spacing.y);
    glm::vec2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
    for (int i = 0; i < count; ++i) {
        int px, py;
        // With three cells per row, child 5 goes to column 2, row 1 when filling along rows.
        if (m_startAxis == Axis::Horizontal) {
            px = i % cellsPerMainAxis;
            py = i / cellsPerMainAxis;
        } else {
            px = i / cellsPerMainAxis;
            py = i % cellsPerMainAxis;
        }
        // Starting from the right or bottom mirrors the index within the used cells: column 2 of 3
        // becomes column 0.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        RectTransform* child = m_rectChildren[size_t(i)];
        SetChildAlongAxis(child, 0, start.x + (m_cellSize.x + m_spacing.x) * float(px), m_cellSize.x);
        SetChildAlongAxis(child, 1, start.y + (m_cellSize.y + m_spacing.y) * float(py), m_cellSize.y);
    }
}

// Vector fields are taken only from arrays with at least two entries. Enum numbers are clamped to
// their valid range and the constraint count is kept at 1 or more, as in its setter.
void GridLayoutGroup::Deserialize(const nlohmann::json& f) {
    LayoutGroup::Deserialize(f);
    if (auto it = f.find("cellSize"); it != f.end() && it->is_array() && it->size() >= 2)
        m_cellSize = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    if (auto it = f.find("spacing"); it != f.end() && it->is_array() && it->size() >= 2)
        m_spacing = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    m_startCorner = Corner(std::clamp(f.value("startCorner", int(m_startCorner)), 0, 3));
    m_startAxis = Axis(std::clamp(f.value("startAxis", int(m_startAxis)), 0, 1));
    m_constraint = Constraint(std::clamp(f.value("constraint", int(m_constraint)), 0, 2));
    m_constraintCount = std::max(1, f.value("constraintCount", m_constraintCount));
}

// ---- ContentSizeFitter ----

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    m_fit[0] = m;
    SetDirty();
}
void ContentSizeFitter::SetVerticalFit(FitMode m) {
    m_fit[1] = m;
    SetDirty();
}

void ContentSizeFitter::SetDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}

// Skips the IsActive check in SetDirty so that the rebuild is still requested while the fitter is
// being disabled.
void ContentSizeFitter::OnDisable() { LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform())); }

// Sizes the rect from the layout elements on the same object, often a group, so the calculation
// pass for this axis must have run. An unconstrained axis is left untouched.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt || m_fit[axis] == FitMode::Unconstrained) return;
    float size = m_fit[axis] == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis(axis), size);
}

void ContentSizeFitter::Deserialize(const nlohmann::json& f) {
    m_fit[0] = FitMode(std::clamp(f.value("horizontalFit", int(m_fit[0])), 0, 2));
    m_fit[1] = FitMode(std::clamp(f.value("verticalFit", int(m_fit[1])), 0, 2));
}

// ---- LayoutElement ----

void LayoutElement::Set(int i, float v) {
    // Writing the same value again requests no rebuild.
    if (m_values[i] == v) return;
    m_values[i] = v;
    SetDirty();
}

// The mark climbs to the parent's group, which then collects its children again and drops or
// readmits this one.
void LayoutElement::SetIgnoreLayout(bool on) {
    m_ignoreLayout = on;
    SetDirty();
}

void LayoutElement::SetLayoutPriority(int p) {
    m_priority = p;
    SetDirty();
}

void LayoutElement::SetDirty() {
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}

void LayoutElement::OnDisable() { LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform())); }

void LayoutElement::Deserialize(const nlohmann::json& f) {
    m_ignoreLayout = f.value("ignoreLayout", m_ignoreLayout);
    // The order must match the indices that the getters and setters use for m_values.
    static const char* names[6] = {"minWidth", "minHeight", "preferredWidth", "preferredHeight", "flexibleWidth", "flexibleHeight"};
    for (int i = 0; i < 6; ++i) m_values[i] = f.value(names[i], m_values[i]);
    m_priority = f.value("layoutPriority", m_priority);
}

}  // namespace engine
