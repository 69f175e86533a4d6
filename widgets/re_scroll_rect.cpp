/*
 * Passes each drag event to the base scroll view first and then to the listeners, so a listener
 * sees the view's state after the event was handled.
 */
#include "widgets/re_scroll_rect.h"

namespace {
// Empty delegates are skipped, so a listener may set either form, both or neither.
template <class Plain, class WithParam>
void Raise(const Plain& plain, const WithParam& withParam, engine::PointerEventData& e) {
    if (plain) plain();
    if (withParam) withParam(e);
}
}  // namespace

void ReScrollRect::OnBeginDrag(engine::PointerEventData& e) {
    ScrollRect::OnBeginDrag(e);
    Raise(OnPointerDown, OnPointerDownWithParam, e);
}

void ReScrollRect::OnDrag(engine::PointerEventData& e) {
    ScrollRect::OnDrag(e);
    Raise(OnPointerDrag, OnPointerDragWithParam, e);
}

void ReScrollRect::OnEndDrag(engine::PointerEventData& e) {
    ScrollRect::OnEndDrag(e);
    Raise(OnPointerUp, OnPointerUpWithParam, e);
}

void ReScrollRect::OnPointerExit(engine::PointerEventData& e) { Raise(OnExit, OnExitWithParam, e); }

void ReScrollRect::OnDestroy() {
    // Two loops because the delegate types differ. Captured objects and script functions are let
    // go before the base class is torn down.
    for (auto* d : {&OnPointerDown, &OnPointerUp, &OnPointerDrag, &OnExit}) d->reset();
    for (auto* d : {&OnPointerDownWithParam, &OnPointerUpWithParam, &OnPointerDragWithParam, &OnExitWithParam}) d->reset();
    ScrollRect::OnDestroy();
}
