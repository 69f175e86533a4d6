/*
 * Snaps a scroll view so that the child nearest an anchor object comes to rest on it. LateUpdate
 * measures how far the content moved since the last frame and, once no drag is active and the
 * content is slow, lets SnapStep pull it towards the anchor a little per frame. Beginning a drag
 * stops the snapping and ending one starts it again. LerpToIndex skips the smoothing and puts a
 * chosen child on the anchor at once. New items enter through MakeItem, and one of the two
 * creation paths also schedules a repositioning.
 */
#include "widgets/scroll_view_layout.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/maths.h"
#include "engine/ui/rect_transform.h"

engine::Transform* ScrollViewLayout::content() const { return scroll ? scroll->content() : nullptr; }

void ScrollViewLayout::Start() {
    if (engine::Transform* c = content()) currentPosition = lastPosition = c->position();
    isDragging = false;
    // Snapping is on from the start, so the content settles on a child without a first drag.
    isLerping = true;
    if (scroll) scroll->SetVerticalNormalizedPosition(1);
}

void ScrollViewLayout::OnBeginDrag(engine::PointerEventData&) {
    isDragging = true;
    isLerping = false;
    if (startDragFunc.valid()) startDragFunc.Call();
}

void ScrollViewLayout::OnEndDrag(engine::PointerEventData&) {
    isDragging = false;
    isLerping = true;
}

// Measures in world space from each child to the anchor. Returns -1 without content, anchor or
// children; on equal distances the earlier child wins because the comparison is strict.
int ScrollViewLayout::getClosestIndex() const {
    engine::Transform* c = content();
    if (!c || !anchorObject) return -1;
    const glm::vec3 anchor = anchorObject->transform()->position();
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    int i = 0;
    for (engine::Transform* child : c->children()) {
        float d = glm::distance(child->position(), anchor);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
        ++i;
    }
    return best;
}

void ScrollViewLayout::LateUpdate() {
    if (!CanLerp) return;
    engine::Transform* c = content();
    if (!c) return;
    currentPosition = c->position();
    // This is the distance covered in one frame, not divided by time, so the 0.5 limit below is in
    // world units per frame.
    currentVelocity = currentPosition - lastPosition;
    if (!isDragging && isLerping && anchorObject) {
        int index = getClosestIndex();
        if (index >= 0) {
            anchorIndex = index;
            glm::vec3 offset = anchorObject->transform()->position() - c->children()[size_t(index)]->position();
            // While the content still coasts quickly after a drag, only anchorIndex follows the
            // nearest child; the pull begins when it has slowed down.
            if (glm::length(currentVelocity) < 0.5f) SnapStep(offset);
        }
    }
    // Holds the position from before the snap step, so the step itself counts as movement in the
    // next frame.
    lastPosition = currentPosition;
}

// Moves the content one frame's worth towards the offset. The caller has already checked
// content(), which also means that scroll is set.
void ScrollViewLayout::SnapStep(glm::vec3 offset) {
    // Drops the axis the list does not scroll along, so the content is not pulled sideways.
    if (lerpType == LerpType::Horizontal) offset.y = 0;
    if (lerpType == LerpType::Vertical) offset.x = 0;
    engine::Transform* c = content();
    const glm::vec3 from = c->position();
    const float dt = engine::Mathf::DefaultDeltaTime();
    // Starts at zero on every call, so each step depends only on the offset that remains.
    // SmoothDamp writes the resulting speed back, and the test below uses it to tell when the
    // content has settled.
    glm::vec3 velocity(0.0f);
    c->SetPosition(engine::Vectors::SmoothDamp(from, from + offset, velocity, dt * 2, engine::Mathf::Infinity, dt));
    if (glm::length(velocity) < 0.5f) {
        // Inertia is off during the snap, as the view's own coasting would work against it, and
        // comes back when the content rests. refreshFunc then runs once, since isLerping is now
        // false until the next drag ends.
        scroll->inertia = true;
        isLerping = false;
        if (refreshFunc.valid()) refreshFunc.Call();
    } else {
        scroll->inertia = false;
    }
}

void ScrollViewLayout::LerpToIndex(int index) {
    // Stored before the checks, so an index that has no child yet can still be applied later by
    // Reposition.
    lerpIndex = index;
    engine::Transform* c = content();
    if (!c || !anchorObject || index < 0 || size_t(index) >= c->children().size()) return;
    glm::vec3 offset = anchorObject->transform()->position() - c->children()[size_t(index)]->position();
    if (lerpType == LerpType::Horizontal) offset.y = 0;
    glm::vec3 p = c->position() + offset;
    p.z = 0;
    c->SetPosition(p);
}

// Instantiates a prefab under LayoutParent as its first or last child, which decides its place in
// a layout that follows sibling order.
engine::GameObject* ScrollViewLayout::MakeItem(engine::GameObject* prefab, bool first) {
    if (!prefab) return nullptr;
    engine::GameObject* item = engine::Instantiate(prefab);
    engine::Transform* t = item->transform();
    t->SetPosition({0, 0, 0});
    t->SetRotation(engine::Quaternions::Identity());
    t->SetParent(LayoutParent.get(), true);
    if (first)
        t->SetAsFirstSibling();
    // SetParent was told to keep the world placement, so scale and position are reset only after
    // it.
    t->SetLocalScale({1, 1, 1});
    if (!first) t->SetAsLastSibling();
    t->SetLocalPosition({0, 0, 0});
    return item;
}

// Appends an item at the end and leaves the scroll position alone. The script receives the item
// after it has been parented.
engine::GameObject* ScrollViewLayout::Create(const Widgets::LuaFunction& fn) {
    engine::GameObject* item = MakeItem(itemPrefab.get(), false);
    if (item && fn.valid()) fn.Call(item);
    return item;
}

// Puts the item in front of the others. That shifts their sibling indices by one, and the view is
// repositioned shortly afterwards.
engine::GameObject* ScrollViewLayout::CreateWithGameobject(engine::GameObject* prefab, const Widgets::LuaFunction& fn) {
    engine::GameObject* item = MakeItem(prefab, true);
    if (!item) return nullptr;
    if (fn.valid()) fn.Call(item);
    StartCoroutine(Reposition());
    return item;
}

engine::Task ScrollViewLayout::Reposition() {
    // The wait lets the current frame's work finish before positions are read. The view then goes
    // to the top, and the last index given to LerpToIndex overrides that if it names an existing
    // child.
    co_await engine::WaitForSeconds(0.05);
    if (scroll) scroll->SetVerticalNormalizedPosition(1);
    LerpToIndex(lerpIndex);
}

void ScrollViewLayout::OnDestroy() {
    startDragFunc.reset();
    onDraggingFunc.reset();
    refreshFunc.reset();
}

void ScrollViewLayout::Deserialize(const nlohmann::json& fields) {
    if (fields.contains("itemPrefab")) itemPrefab = engine::Ref<engine::GameObject>(engine::ReferenceField<engine::GameObject>(fields, "itemPrefab"));
    if (fields.contains("LayoutParent")) LayoutParent = engine::Ref<engine::Transform>(engine::ReferenceField<engine::Transform>(fields, "LayoutParent"));
    if (fields.contains("scroll")) scroll = engine::Ref<engine::ScrollRect>(engine::ReferenceField<engine::ScrollRect>(fields, "scroll"));
    if (fields.contains("anchorObject")) anchorObject = engine::Ref<engine::GameObject>(engine::ReferenceField<engine::GameObject>(fields, "anchorObject"));
    CanLerp = fields.value("CanLerp", CanLerp);
    // Any value other than Horizontal or Vertical makes SnapStep follow both axes.
    lerpType = LerpType(fields.value("lerpType", int(lerpType)));
}

void ScrollViewLayout::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(itemPrefab);
    map.Remap(LayoutParent);
    map.Remap(scroll);
    map.Remap(anchorObject);
}
