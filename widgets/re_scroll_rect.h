#pragma once
// The engine's scroll view with drag and exit notifications for native widgets and scripts:
// the start of a drag, each drag step, the end of a drag (each after the scroll view's own
// handling, whatever it did) and the pointer leaving the view. Each comes twice, without
// arguments first, then with the pointer event. A tap that never becomes a drag raises none.
#include "engine/ui/selectable.h"  // complete Scrollbar for the scroll view
#include "engine/ui/scroll_rect.h"
#include "widgets/widget_delegate.h"

class ReScrollRect : public engine::ScrollRect, public engine::IPointerExitHandler {
public:
    using OnScrollBeginDrag = Widgets::Delegate<>;
    using OnScrollBeginDragWithParam = Widgets::Delegate<engine::PointerEventData&>;
    using OnScrollDrag = Widgets::Delegate<>;
    using OnScrollDragWithParam = Widgets::Delegate<engine::PointerEventData&>;
    using OnScrollEndDrag = Widgets::Delegate<>;
    using OnScrollEndDragWithParam = Widgets::Delegate<engine::PointerEventData&>;
    using OnScrollExit = Widgets::Delegate<>;
    using OnScrollExitWithParam = Widgets::Delegate<engine::PointerEventData&>;

    ReScrollRect() = default;
    ReScrollRect(const ReScrollRect&) = default;

    OnScrollBeginDrag OnPointerDown;
    OnScrollBeginDragWithParam OnPointerDownWithParam;
    OnScrollEndDrag OnPointerUp;
    OnScrollEndDragWithParam OnPointerUpWithParam;
    OnScrollDrag OnPointerDrag;
    OnScrollDragWithParam OnPointerDragWithParam;
    OnScrollExit OnExit;
    OnScrollExitWithParam OnExitWithParam;

    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void OnDestroy() override;
};
