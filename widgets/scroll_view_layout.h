#pragma once
// Makes a scroll view's content come to rest with one of its children on an anchor: once the
// user has let go and the content has nearly stopped, it glides the nearest child onto the
// anchor and tells the scripts. Also makes list items from a template and jumps to an item.
#include <glm/glm.hpp>

#include "engine/task.h"
#include "engine/ui/selectable.h"  // complete Scrollbar for the scroll view
#include "engine/ui/scroll_rect.h"
#include "widgets/widget_delegate.h"

class ScrollViewLayout : public engine::Behaviour,
                         public engine::IBeginDragHandler,
                         public engine::IDragHandler,
                         public engine::IEndDragHandler {
public:
    enum class LerpType { Horizontal = 0, Vertical = 1, Grid = 2 };

    ScrollViewLayout() = default;
    ScrollViewLayout(const ScrollViewLayout& o)
        : Behaviour(o), itemPrefab(o.itemPrefab), LayoutParent(o.LayoutParent), scroll(o.scroll), anchorObject(o.anchorObject),
          CanLerp(o.CanLerp), lerpType(o.lerpType) {}

    engine::Ref<engine::GameObject> itemPrefab;
    engine::Ref<engine::Transform> LayoutParent;
    engine::Ref<engine::ScrollRect> scroll;
    engine::Ref<engine::GameObject> anchorObject;
    bool CanLerp = false;
    LerpType lerpType = LerpType::Grid;
    int anchorIndex = 0;
    int lerpIndex = 0;
    int currentSelectIndex = 0;
    glm::vec3 currentPosition{0.0f}, lastPosition{0.0f};
    bool isDragging = false;
    bool isLerping = false;
    glm::vec3 currentVelocity{0.0f};  // world units per frame
    Widgets::LuaFunction startDragFunc, onDraggingFunc, refreshFunc;

    void SetRefreshFunc(Widgets::LuaFunction fn) { refreshFunc = std::move(fn); }
    // Puts content child `index` on the anchor at once and remembers the index.
    void LerpToIndex(int index);
    // The content child nearest the anchor (lowest index on a tie), -1 without children.
    int getClosestIndex() const;
    engine::GameObject* Create(const Widgets::LuaFunction& fn);
    // The item goes first; 0.05 s later the content is back on the item last jumped to.
    engine::GameObject* CreateWithGameobject(engine::GameObject* prefab, const Widgets::LuaFunction& fn);
    engine::Task Reposition();

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData&) override {}
    void OnEndDrag(engine::PointerEventData& e) override;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    engine::Transform* content() const;
    void SnapStep(glm::vec3 offset);
    engine::GameObject* MakeItem(engine::GameObject* prefab, bool first);
};
