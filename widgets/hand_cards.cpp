/*
 * Handles the pointer events of cards in hand. A drag begins by noting its start point; each later
 * move goes to the scroll list until the travel passes AxisAllows, after which an icon is made
 * once and follows the pointer until OnEndDrag resets the state. Drop targets share that state:
 * they recognise a moved card by its filled m_DraggingIcon. Clicks take another path, through a
 * fresh raycast to the objects behind the card.
 */
#include "widgets/hand_cards.h"

#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"

namespace {

void Show(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}

}  // namespace

// ---------------- click ----------------

void ClickHandCard::OnEnable() { Show(receivingObject, false); }

// The highlight changes before the callback runs, so a callback that touches receivingObject has
// the last word.
void ClickHandCard::OnPointerEnter(engine::PointerEventData&) {
    Show(receivingObject, true);
    OnPointerEnterFun(OnPointerEnterParam1, OnPointerEnterParam2);
}

void ClickHandCard::OnPointerExit(engine::PointerEventData&) {
    Show(receivingObject, false);
    OnPointerExitFun(OnPointerExitParam1, OnPointerExitParam2);
}

namespace {

// Hands the event to every hit behind the card (those in front of it get nothing).
template <class H>
void PassBehind(engine::GameObject* card, engine::PointerEventData& e, engine::ExecuteEvents::EventFunction<H> fn) {
    engine::EventSystem* es = engine::EventSystem::current();
    if (!es) return;
    std::vector<engine::RaycastResult> hits;
    es->RaycastAll(e, hits);
    // Stays false until the card's own object turns up in the hits. With hits A, card, B, C, only
    // B and C get the event; if the card is not among the hits, nobody does.
    bool behind = false;
    for (const engine::RaycastResult& hit : hits) {
        engine::GameObject* go = hit.gameObject.get();
        if (go == card) {
            behind = true;
            continue;
        }
        if (behind && go) engine::ExecuteEvents::Execute<H>(go, e, fn);
    }
}

}  // namespace

void ClickHandCard::OnPointerClick(engine::PointerEventData& e) {
    // Each pass casts its own ray, so the click reaches whatever lies there after the submit
    // handlers have run.
    PassBehind(gameObject(), e, engine::ExecuteEvents::submitHandler);
    PassBehind(gameObject(), e, engine::ExecuteEvents::pointerClickHandler);
    OnPointerClickFun(OnPointerClickParam1, OnPointerClickParam2);
}

// ---------------- drag ----------------

engine::ScrollRect* DragHandCard::GrandRect() {
    if (!m_grandRectLooked) {
        // Set before the search, so a failed search is remembered too; a card moved to another
        // parent later keeps its first answer.
        m_grandRectLooked = true;
        engine::Transform* t = transform();
        for (int up = 0; up < 3 && t; ++up) t = t->parent();
        if (t) m_grandRect = engine::Ref<engine::ScrollRect>(t->gameObject()->GetComponent<engine::ScrollRect>());
    }
    return m_grandRect.get();
}

void DragHandCard::Update() {
    if (isClick) clickDownTime += engine::Time::deltaTime();
}

// Measured from beginPos on each call, so a refusal is not final. With only isDragX and the
// default offsets 1 and 2, a travel of (3, 1) is allowed, but (3, 2) is refused because the
// sideways drift reached the limit. With both axes free any travel passes.
bool DragHandCard::AxisAllows(glm::vec2 position) const {
    const float dx = std::fabs(position.x - beginPos.x), dy = std::fabs(position.y - beginPos.y);
    if (isDragX && isDragY) return true;
    if (isDragX) return dy >= maxConstraintOffset ? false : dx >= minDragOffset;
    if (isDragY) return dx >= maxConstraintOffset ? false : dy >= minDragOffset;
    return 0 >= minDragOffset;
}

void DragHandCard::OnBeginDrag(engine::PointerEventData& e) {
    beginPos = e.position;
    // MakeIcon clears hasScroll when the card itself is moved; OnEndDrag puts this value back.
    m_scrollBeforeDrag = hasScroll;
    if (hasScroll)
        if (engine::ScrollRect* scroll = GrandRect()) scroll->OnBeginDrag(e);
}

void DragHandCard::OnDrag(engine::PointerEventData& e) {
    // Once granted, the drag stays with the card until OnEndDrag, even if the pointer returns to
    // its start.
    if (!isCanDrag) {
        isCanDrag = AxisAllows(e.position);
        if (!isCanDrag) {
            if (hasScroll)
                if (engine::ScrollRect* scroll = GrandRect()) scroll->OnDrag(e);
            return;
        }
    }
    if (!m_DraggingIcon) MakeIcon(e);
    PutUnderPointer(e);
    isDragItem = true;
    OnDragStay(DragParam, DropParam);
}

void DragHandCard::MakeIcon(engine::PointerEventData& e) {
    engine::GameObject* icon = isSelf ? gameObject() : engine::Instantiate(gameObject());
    // A set m_Parent wins. Otherwise a copy goes under the card, while the card itself stays where
    // it is, since it cannot be its own parent.
    engine::Transform* parent = m_Parent ? m_Parent.get() : (isSelf ? nullptr : transform());
    if (parent) icon->transform()->SetParent(parent, false);
    icon->transform()->SetAsLastSibling();
    auto* group = icon->GetComponent<engine::CanvasGroup>();
    if (!group) group = icon->AddComponent<engine::CanvasGroup>();
    // Lets raycasts pass through the icon, which would otherwise cover the drop targets under the
    // pointer.
    group->SetBlocksRaycasts(false);
    // Must be set before PutUnderPointer, which moves whatever this refers to.
    m_DraggingIcon = engine::Ref<engine::GameObject>(icon);
    if (isSelf) hasScroll = false;  // the card itself leaves the list for the rest of the drag
    PutUnderPointer(e);
    DragBeginFun(DragParam, DropParam, icon);
}

void DragHandCard::PutUnderPointer(engine::PointerEventData& e) {
    auto* rt = m_DraggingIcon ? dynamic_cast<engine::RectTransform*>(m_DraggingIcon->transform()) : nullptr;
    if (!rt) return;
    // With anchors and pivot centred, the position set below is the icon's middle. If the screen
    // point cannot be converted, the icon keeps its last position.
    rt->SetAnchorMin({0.5f, 0.5f});
    rt->SetAnchorMax({0.5f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    glm::vec3 world;
    if (engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, e.position, e.pressEventCamera(), world)) rt->SetPosition(world);
}

void DragHandCard::OnEndDrag(engine::PointerEventData& e) {
    if (isDragItem) {
        DragEndFun(DragParam, DropParam);
        if (m_DraggingIcon) engine::Destroy(m_DraggingIcon.get());
        m_DraggingIcon = {};
        isDragItem = false;
    } else if (hasScroll) {
        if (engine::ScrollRect* scroll = GrandRect()) scroll->OnEndDrag(e);
    }
    beginPos = glm::vec2(0.0f);
    if (isSelf) hasScroll = m_scrollBeforeDrag;
    isCanDrag = false;
}

// ---------------- drop ----------------

DragHandCard* DropHandCard::MovedCard(const engine::PointerEventData& e) {
    engine::GameObject* dragged = e.pointerDrag.get();
    auto* card = dragged ? dragged->GetComponent<DragHandCard>() : nullptr;
    // A card whose drag still goes to the scroll list has no icon yet and does not count.
    return card && card->m_DraggingIcon ? card : nullptr;
}

void DropHandCard::OnEnable() { Show(receivingObject, false); }

void DropHandCard::OnPointerEnter(engine::PointerEventData& e) {
    DragHandCard* card = MovedCard(e);
    if (!card) return;
    Show(receivingObject, true);
    OnPointerEnterFun(card->DragParam, card->DropParam);
}

void DropHandCard::OnPointerExit(engine::PointerEventData& e) {
    // Switched off even when no card is being moved, so the highlight cannot outlast a drag that
    // has already ended.
    Show(receivingObject, false);
    if (DragHandCard* card = MovedCard(e)) OnPointerExitFun(card->DragParam, card->DropParam);
}

void DropHandCard::OnDrop(engine::PointerEventData& e) {
    Show(receivingObject, false);
    // Both values come from the dragged card, not from this target's own DropParam.
    if (DragHandCard* card = MovedCard(e)) GetDropFun(card->DragParam, card->DropParam);
}
