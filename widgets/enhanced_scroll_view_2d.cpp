/*
 * Steps a row of UI slots through a circular data list by passing roles round a fixed set of
 * slots. InitItems numbers the slots and records their resting places; StartScroll fills the
 * hidden slot and tweens the slots towards their neighbours; Update times the step, and EndStep
 * hands on the spare roles, updates viewItems and snaps the slots to the recorded places. isMove
 * admits one step at a time. A click can ask for several steps through mInterval, which EndStep
 * counts off in mCounter and chains.
 */
#include "widgets/enhanced_scroll_view_2d.h"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "engine/world.h"

namespace {

engine::RectTransform* RectOf(engine::GameObject* go) { return go ? dynamic_cast<engine::RectTransform*>(go->transform()) : nullptr; }

}  // namespace

void EnhancedScrollView2D::Hook() {
    // Awake and Start both come here: a scrollRect absent at Awake gets a second try, and m_hooked
    // keeps the handlers from being set twice.
    if (m_hooked || !scrollRect) return;
    m_hooked = true;
    scrollRect->OnPointerDownWithParam = [this](engine::PointerEventData& e) { dragBeginPos = e.position; };
    scrollRect->OnPointerUpWithParam = [this](engine::PointerEventData& e) {
        dragEndPos = e.position;
        OnSwipeEnd();
    };
}

void EnhancedScrollView2D::Init(ScrollItem* slot, int index) { Widgets::CallScript(onInitializeItemLua, mSelf, slot->mine.get(), index); }

void EnhancedScrollView2D::Selected(bool on) {
    // selectIndex is a position in viewItems, not a data index; the data index passed to the
    // script is the slot's viewIndex.
    if (selectIndex < 0 || size_t(selectIndex) >= viewItems.size()) return;
    ScrollItem* slot = viewItems[size_t(selectIndex)];
    Widgets::CallScript(onItemSelectedLua, mSelf, slot->mine.get(), slot->viewIndex, on);
}

void EnhancedScrollView2D::InitItems(int count) {
    // A set-up ends any step under way, with the slots back where the step found them; a step
    // left running would end on slots that are gone.
    StopAllCoroutines();
    for (size_t i = 0; i < items.size(); ++i) {
        engine::RectTransform* rt = RectOf(items[i].mine.get());
        if (!rt) continue;
        engine::Tweens::Kill(rt);
        // Only a running step has displaced the slots. m_stepFrom runs parallel to items, so one
        // index serves both.
        if (!isMove || i >= m_stepFrom.size()) continue;
        rt->SetAnchoredPosition(m_stepFrom[i].anchorPos);
        rt->SetSizeDelta(m_stepFrom[i].size);
        rt->SetLocalScale(m_stepFrom[i].scale);
    }
    isMove = false;
    moveTime = 0;
    mInterval = 1;
    mCounter = 0;
    items.clear();
    viewItems.clear();
    viewParams.clear();
    topItem = bottomItem = nullptr;
    dataCount = count;
    const auto& children = transform()->children();
    const int n = int(children.size());
    if (n < 3) {
        engine::Log::Warning("[EnhancedScrollView2D] needs a spare slot at either end and one visible slot: " + gameObject()->name());
        return;
    }
    // Sized before any pointer is taken: viewItems, topItem and bottomItem point into this vector,
    // and a later reallocation would leave them dangling.
    items.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        ScrollItem& slot = items[size_t(i)];
        slot.id = i;
        slot.mine = engine::Ref<engine::GameObject>(children[size_t(i)]->gameObject());
        slot.leftNeighbor = engine::Ref<engine::GameObject>(children[size_t((i + n - 1) % n)]->gameObject());
        slot.rightNeighbor = engine::Ref<engine::GameObject>(children[size_t((i + 1) % n)]->gameObject());
        // First and last child are the spares; between them the index falls as i rises. With n =
        // 7, child 1 gets 7 - 2 - 1 = 4 and child 5 gets 0, which is why viewItems is reversed
        // afterwards.
        slot.viewIndex = (i == 0 || i == n - 1) ? -1 : n - 2 - i;
        if (slot.viewIndex < 0) continue;
        viewItems.push_back(&slot);
        Init(&slot, slot.viewIndex);
    }
    std::reverse(viewItems.begin(), viewItems.end());
    for (ScrollItem* slot : viewItems) {
        engine::RectTransform* rt = RectOf(slot->mine.get());
        // Places belong to positions, not to slots: EndStep puts whichever slot then holds
        // position k at viewParams[k].
        viewParams.push_back({rt ? rt->anchoredPosition() : glm::vec2(0.0f), rt ? rt->sizeDelta() : glm::vec2(0.0f)});
    }
    Selected(true);
    topItem = &items.back();
    bottomItem = &items.front();
    if (auto* rt = RectOf(topItem->mine.get())) topAnchorPos = rt->anchoredPosition();
    if (auto* rt = RectOf(bottomItem->mine.get())) bottomAnchorPos = rt->anchoredPosition();
    topItem->mine->SetActive(false);
    bottomItem->mine->SetActive(false);
}

int EnhancedScrollView2D::GetItemViewIndex(ViewMoveType type) const {
    // The ring has at least viewCount entries, so short data leaves blank indices at its end. With
    // 8 entries, 7 is followed by 0 and 0 is preceded by 7; with 3 entries and a viewCount of 5,
    // indices 3 and 4 are blank.
    const int ring = std::max(dataCount, viewCount);
    if (viewItems.empty()) return 0;
    if (type == ViewMoveType::Positive) {
        int last = viewItems.back()->viewIndex;
        return last >= ring - 1 ? 0 : last + 1;
    }
    int first = viewItems.front()->viewIndex;
    return first <= 0 ? ring - 1 : first - 1;
}

bool EnhancedScrollView2D::StartScroll(ViewMoveType type) {
    if (isMove || (type == ViewMoveType::Negative && shouldFilter) || !topItem || !bottomItem) return false;
    moveType = type;
    ScrollItem* incoming = type == ViewMoveType::Positive ? bottomItem : topItem;
    // Worked out while viewItems still holds the old row, and kept because EndStep gives it to the
    // slot only when the step is over.
    m_incomingIndex = GetItemViewIndex(type);
    Init(incoming, m_incomingIndex);
    Selected(false);
    const float duration = StepDuration();
    m_stepFrom.clear();
    for (ScrollItem& slot : items) {
        if (&slot == incoming) slot.mine->SetActive(true);
        engine::RectTransform* rt = RectOf(slot.mine.get());
        // A slot without a rect still gets an entry, which keeps the indices in line with items.
        m_stepFrom.push_back(rt ? Pose{rt->anchoredPosition(), rt->sizeDelta(), rt->localScale()} : Pose{});
        engine::RectTransform* to = RectOf((type == ViewMoveType::Positive ? slot.rightNeighbor : slot.leftNeighbor).get());
        if (!rt || !to) continue;
        glm::vec3 scale = to->localScale();
        engine::Tweens::AnchoredPosition(rt, to->anchoredPosition(), duration)->SetEase(engine::Ease::Linear).SetUpdate(true);
        engine::Tweens::LocalScale(rt, glm::vec3(scale.x, scale.y, 0), duration)->SetEase(engine::Ease::Linear).SetUpdate(true);
    }
    isMove = true;
    return true;
}

void EnhancedScrollView2D::Update() {
    if (!isMove) return;
    moveTime += engine::Time::unscaledDeltaTime();
    if (moveTime > StepDuration()) EndStep();
}

void EnhancedScrollView2D::EndStep() {
    isMove = false;
    ++mCounter;
    moveTime = 0;

    const int n = int(items.size());
    // The roles shift against the movement of the slots. With n = 7, the first Positive step
    // brings in slot 0; slot 5 becomes the top spare and slot 6, from (0 - 1 + 7) % 7, the bottom
    // one.
    const int shift = moveType == ViewMoveType::Positive ? -1 : 1;
    topItem = &items[size_t((topItem->id + shift + n) % n)];
    bottomItem = &items[size_t((bottomItem->id + shift + n) % n)];
    for (ScrollItem* spare : {topItem, bottomItem}) {
        // The incoming slot is active but still has index -1. Hiding the new spares first leaves
        // it as the only slot the search below can match.
        spare->mine->SetActive(false);
        spare->viewIndex = -1;
    }

    ScrollItem* incoming = nullptr;
    for (ScrollItem& slot : items) {
        int sibling = slot.mine->transform()->GetSiblingIndex();
        // All targets are worked out before the first slot is moved, since moving one sibling
        // shifts the indices of others.
        slot.targetSibling = moveType == ViewMoveType::Positive ? (sibling + 1) % n : (sibling - 1 + n) % n;
        if (slot.mine->activeSelf() && slot.viewIndex == -1) incoming = &slot;
    }
    if (incoming) {
        incoming->viewIndex = m_incomingIndex;
        // A hidden front slot means a Positive step pushed out position 0, so the incoming slot
        // joins at the back; a Negative step is the mirror image.
        if (!viewItems.front()->mine->activeSelf()) {
            viewItems.erase(viewItems.begin());
            viewItems.push_back(incoming);
        } else {
            viewItems.pop_back();
            viewItems.insert(viewItems.begin(), incoming);
        }
    }
    // In a chain just the last step reports the new selection. It has to follow the update of
    // viewItems, so that selectIndex finds the slot now in that position.
    if (mCounter == mInterval) Selected(true);

    for (ScrollItem& slot : items) slot.mine->transform()->SetSiblingIndex(slot.targetSibling);

    // The tweens may be a frame short of their end: every slot takes its place exactly.
    for (ScrollItem& slot : items) engine::Tweens::Kill(slot.mine->transform());
    if (auto* rt = RectOf(topItem->mine.get())) rt->SetAnchoredPosition(topAnchorPos);
    if (auto* rt = RectOf(bottomItem->mine.get())) rt->SetAnchoredPosition(bottomAnchorPos);
    for (size_t k = 0; k < viewItems.size() && k < viewParams.size(); ++k) {
        if (auto* rt = RectOf(viewItems[k]->mine.get())) {
            rt->SetAnchoredPosition(viewParams[k].anchorPos);
            rt->SetSizeDelta(viewParams[k].size);
        }
    }

    if (mCounter < mInterval) {
        // mInterval is left alone here, so the chained steps keep the shorter duration.
        StartCoroutine(NextStepAtEndOfFrame());
        return;
    }
    mInterval = 1;
    mCounter = 0;
    // A blank entry at position 0 is scrolled past in the same direction: with dataCount 3 and a
    // ring of 5, a Positive step that brings 3 to the front runs on through 4 and stops at 0.
    if (!viewItems.empty() && viewItems.front()->viewIndex >= dataCount) StartScroll(moveType);
}

engine::Task EnhancedScrollView2D::NextStepAtEndOfFrame() {
    co_await engine::WaitForEndOfFrame();
    StartScroll(moveType);
}

void EnhancedScrollView2D::OnSwipeEnd() {
    // (0, 0) stands for no point recorded, so a release without a press does nothing.
    if (dragBeginPos == glm::vec2(0.0f) || dragEndPos == glm::vec2(0.0f)) return;
    const glm::vec2 d = dragEndPos - dragBeginPos;
    if (m_dirType == ScrollDirType::Vertical) {
        if (d.y > 10) StartScroll(ViewMoveType::Positive);
        else if (d.y < -10) StartScroll(ViewMoveType::Negative);
    } else {
        // The axes map in opposite ways: growing y is Positive, growing x is Negative. A travel of
        // exactly 10 is still too short.
        if (d.x > 10) StartScroll(ViewMoveType::Negative);
        else if (d.x < -10) StartScroll(ViewMoveType::Positive);
    }
    dragBeginPos = dragEndPos = glm::vec2(0.0f);
}

void EnhancedScrollView2D::OnItemClicked(const std::string& name) {
    if (isMove) return;
    for (size_t p = 0; p < viewItems.size(); ++p) {
        if (!viewItems[p]->mine || viewItems[p]->mine->name() != name) continue;
        int at = int(p);
        if (at == selectIndex) return;
        // Each step shifts the row by one position, so the distance is the step count: with
        // selectIndex 0, a click at position 3 asks for three Positive steps, each 0.3 / 2 = 0.15
        // s by default.
        mInterval = std::abs(at - selectIndex);
        // A refused start puts 1 back, or the next single step would run as part of a chain.
        if (!StartScroll(at > selectIndex ? ViewMoveType::Positive : ViewMoveType::Negative)) mInterval = 1;
        return;
    }
}

void EnhancedScrollView2D::OnDestroy() {
    if (scrollRect && m_hooked) {
        // The handlers capture this, so they must not outlive the view.
        scrollRect->OnPointerDownWithParam.reset();
        scrollRect->OnPointerUpWithParam.reset();
    }
    onInitializeItemLua.reset();
    onItemSelectedLua.reset();
    mSelf.reset();
}

void EnhancedScrollView2D::Deserialize(const nlohmann::json& fields) {
    selectIndex = fields.value("selectIndex", selectIndex);
    dataCount = fields.value("dataCount", dataCount);
    viewCount = fields.value("viewCount", viewCount);
    mDuration = fields.value("mDuration", mDuration);
    mRate = fields.value("mRate", mRate);
    shouldFilter = fields.value("shouldFilter", shouldFilter);
    m_dirType = ScrollDirType(fields.value("m_dirType", int(m_dirType)));
    if (fields.contains("scrollRect")) scrollRect = engine::Ref<ReScrollRect>(engine::ReferenceField<ReScrollRect>(fields, "scrollRect"));
}
