#pragma once
// A hand of cards: ClickHandCard reports enter, exit and click and passes the click on to what
// lies beneath the card; DragHandCard moves the card (or a copy) with the pointer once the drag
// has gone far enough along an allowed axis, else hands the drag to the scroll list it sits
// in; DropHandCard marks a drop target that lights up under a moved card and reports the drop.
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"  // complete Scrollbar for the scroll view
#include "engine/ui/scroll_rect.h"
#include "widgets/widget_delegate.h"

class ClickHandCard : public engine::Behaviour,
                      public engine::IPointerEnterHandler,
                      public engine::IPointerExitHandler,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler,
                      public engine::IPointerClickHandler {
public:
    using Callback = Widgets::Delegate<int, int>;
    ClickHandCard() = default;
    ClickHandCard(const ClickHandCard& o)
        : Behaviour(o), OnPointerClickParam1(o.OnPointerClickParam1), OnPointerClickParam2(o.OnPointerClickParam2),
          receivingObject(o.receivingObject), OnPointerEnterParam1(o.OnPointerEnterParam1), OnPointerEnterParam2(o.OnPointerEnterParam2),
          OnPointerExitParam1(o.OnPointerExitParam1), OnPointerExitParam2(o.OnPointerExitParam2) {}

    Callback OnPointerClickFun;
    int OnPointerClickParam1 = 0, OnPointerClickParam2 = 0;
    engine::Ref<engine::GameObject> receivingObject;
    Callback OnPointerEnterFun;
    int OnPointerEnterParam1 = 0, OnPointerEnterParam2 = 0;
    Callback OnPointerExitFun;
    int OnPointerExitParam1 = 0, OnPointerExitParam2 = 0;

    void OnEnable() override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData&) override {}
    void OnPointerUp(engine::PointerEventData&) override {}
    // The submit and then the click go to what lies under the card, then the card's callback.
    void OnPointerClick(engine::PointerEventData& e) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(receivingObject); }
};

class DragHandCard : public engine::Behaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler {
public:
    DragHandCard() = default;
    DragHandCard(const DragHandCard& o)
        : Behaviour(o), hasScroll(o.hasScroll), isDragX(o.isDragX), isDragY(o.isDragY), minDragOffset(o.minDragOffset),
          maxConstraintOffset(o.maxConstraintOffset), isSelf(o.isSelf), timeDelay(o.timeDelay), DragParam(o.DragParam), DropParam(o.DropParam) {}

    engine::Ref<engine::GameObject> m_DraggingIcon;
    bool hasScroll = false;
    bool isDragX = true;
    bool isDragY = true;
    float minDragOffset = 1;
    float maxConstraintOffset = 2;
    bool isSelf = false;
    glm::vec2 beginPos{0.0f};
    bool isCanDrag = false;
    engine::Ref<engine::Transform> m_Parent;
    float clickDownTime = 0;
    bool isClick = false;
    float timeDelay = 0.5f;
    bool isDragItem = false;
    int DragParam = 0, DropParam = 0;
    Widgets::Delegate<int, int, engine::GameObject*> DragBeginFun;
    Widgets::Delegate<int, int> DragEndFun;
    Widgets::Delegate<int, int> OnDragStay;

    void SetParent(engine::Transform* parent) { m_Parent = engine::Ref<engine::Transform>(parent); }
    // The scroll view on the card's great-grandparent, found once.
    engine::ScrollRect* GrandRect();
    // Whether the travel from the drag's start gives the drag to the card.
    bool AxisAllows(glm::vec2 position) const;

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnPointerDown(engine::PointerEventData&) override { isClick = true; }
    void OnPointerUp(engine::PointerEventData&) override {
        isClick = false;
        clickDownTime = 0;
    }
    void Update() override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(m_Parent); }

private:
    void MakeIcon(engine::PointerEventData& e);
    void PutUnderPointer(engine::PointerEventData& e);
    engine::Ref<engine::ScrollRect> m_grandRect;
    bool m_grandRectLooked = false;
    bool m_scrollBeforeDrag = false;
};

class DropHandCard : public engine::Behaviour,
                     public engine::IDropHandler,
                     public engine::IPointerEnterHandler,
                     public engine::IPointerExitHandler {
public:
    using Callback = Widgets::Delegate<int, int>;
    DropHandCard() = default;
    DropHandCard(const DropHandCard& o)
        : Behaviour(o), receivingObject(o.receivingObject), DropParam(o.DropParam), OnPointerEnterParam1(o.OnPointerEnterParam1),
          OnPointerEnterParam2(o.OnPointerEnterParam2), OnPointerExitParam1(o.OnPointerExitParam1), OnPointerExitParam2(o.OnPointerExitParam2) {}

    engine::Ref<engine::GameObject> receivingObject;
    Callback GetDropFun;
    int DropParam = 0;
    Callback OnPointerEnterFun;
    int OnPointerEnterParam1 = 0, OnPointerEnterParam2 = 0;
    Callback OnPointerExitFun;
    int OnPointerExitParam1 = 0, OnPointerExitParam2 = 0;

    // The card being moved in this event, or none (nothing dragged, or a card only scrolling).
    static DragHandCard* MovedCard(const engine::PointerEventData& e);

    void OnEnable() override;
    void OnDrop(engine::PointerEventData& e) override;
    void OnPointerEnter(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(receivingObject); }
};
