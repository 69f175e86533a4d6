/*
 * Places items of differing sizes by summing sizes and gaps, and gives pooled objects only to
 * those near the view. New data or a scroll leads to UpdateRectItem, which finds the first item
 * from the content position, counts how many fit, and then shows or recycles each entry. The end
 * of a drag takes another path: CheckLoadAtEnd, LoadPage, ApplyPending and InsertPage, with waits
 * in between. The sums rely on Init having read the view size and cached the content, and
 * positions rely on an item's index being equal to its place in lstData.
 */
#include "widgets/ui_diff_size_warp_content.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/assets/template.h"
#include "engine/log.h"
#include "widgets/pooled_item.h"
#include "engine/maths.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

// Only the settings are copied. Items, pool, script callbacks and the cached scroll rect start
// empty, so the copy finds its own scroll rect and builds its own pool.
UIDiffSizeWarpContent::UIDiffSizeWarpContent(const UIDiffSizeWarpContent& o)
    : engine::Behaviour(o),
      layout(o.layout),
      spacing(o.spacing),
      needMoveTop(o.needMoveTop),
      itemPrefab(o.itemPrefab),
      alignment(o.alignment) {}

void UIDiffSizeWarpContent::Deserialize(const nlohmann::json& f) {
    // Clamping before the cast keeps the value a declared enumerator; a stored 7 becomes 1,
    // Horizontal.
    layout = Layout(engine::Mathf::Clamp(f.value("layout", int(layout)), 0, 1));
    if (f.contains("spacing")) spacing = engine::ReadVec2(f["spacing"], spacing);
    needMoveTop = f.value("needMoveTop", needMoveTop);
    alignment = Alignment(engine::Mathf::Clamp(f.value("alignment", int(alignment)), 0, 4));
    if (f.contains("itemPrefab")) itemPrefab = engine::ReferenceField<engine::GameObject>(f, "itemPrefab");
}

void UIDiffSizeWarpContent::RemapReferences(const engine::ReferenceMap& map) { map.Remap(itemPrefab); }

ReScrollRect* UIDiffSizeWarpContent::scrollRect() {
    // A failed lookup is not remembered, so the next call tries again.
    if (!m_scrollRect) m_scrollRect = gameObject()->GetComponent<ReScrollRect>();
    return m_scrollRect.get();
}

engine::RectTransform* UIDiffSizeWarpContent::content() {
    if (!m_content)
        if (ReScrollRect* s = scrollRect()) m_content = s->content();
    return m_content.get();
}

ReScrollRect* UIDiffSizeWarpContent::_ScrollRect() { return scrollRect(); }
engine::RectTransform* UIDiffSizeWarpContent::_Content() { return content(); }

// ---- geometry ----

glm::vec2 UIDiffSizeWarpContent::GetItemSize(int32_t i) const {
    if (i < 0 || i >= int32_t(lstData.size())) {
        engine::Log::Error("Current index is out of range:" + std::to_string(i));
        return glm::vec2(0.0f);
    }
    return lstData[size_t(i)].itemSize;
}

glm::vec2 UIDiffSizeWarpContent::GetItemAnchorPos(int32_t i) const {
    int32_t n = int32_t(lstData.size());
    // A position past the end gets the place of the last item. On an empty list i becomes -1, the
    // loop does not run and the result is the origin.
    if (i >= n) i = n - 1;
    float sum = 0;
    // With heights 100, 50 and 80 and a gap of 10, item 2 lies at 110 + 60 = 170, so its anchor is
    // (0, -170).
    for (int32_t k = 0; k < i; ++k) sum += Along(lstData[size_t(k)].itemSize) + Gap();
    return Vertical() ? glm::vec2(0, -sum) : glm::vec2(sum, 0);
}

glm::vec2 UIDiffSizeWarpContent::GetContentSize() const {
    float sum = 0;
    // The last item adds its gap too: heights 100, 50 and 80 with gap 10 give 260. The other axis
    // takes the size of the view.
    for (const ListItemData& item : lstData) sum += Along(item.itemSize) + Gap();
    return Vertical() ? glm::vec2(scrollRectSize.x, sum) : glm::vec2(sum, scrollRectSize.y);
}

void UIDiffSizeWarpContent::SetContentSize() {
    if (engine::RectTransform* c = content()) c->SetSizeDelta(GetContentSize());
}

int32_t UIDiffSizeWarpContent::GetStartIndex() const {
    // This const method reads the cache directly, so content() must have run before; until then
    // the start is 0.
    engine::RectTransform* c = m_content.get();
    if (!c) return 0;
    glm::vec2 p = c->anchoredPosition();
    float s = Gap();
    // The starting value shifts the switch point by one gap. With a first item of 100 and a gap of
    // 10, a vertical list moves on to item 1 at a scroll of 120, a horizontal one at 100.
    float sum = Vertical() ? s : -s, scrolled = Vertical() ? p.y : -p.x;
    for (size_t i = 0; i < lstData.size(); ++i) {
        sum += Along(lstData[i].itemSize) + s;
        if (sum > scrolled) return int32_t(i);
    }
    return 0;
}

int32_t UIDiffSizeWarpContent::GetMaxShowItemNum(int32_t start) const {
    float view = Along(scrollRectSize), total = 0;
    int32_t count = 0;
    while (start + count < int32_t(lstData.size()) && total < view) {
        total += Along(lstData[size_t(start + count)].itemSize) + Gap();
        ++count;
    }
    // The result is one more than the items that fill the view: sizes 100, 50 and 80 with gap 10
    // in a view of 200 count 3 and return 4. It can therefore exceed what is left in the list, and
    // callers cap it.
    return count + 1;
}

// ---- window ----

void UIDiffSizeWarpContent::UpdateRectItem() {
    int32_t count = int32_t(lstData.size());
    int32_t t = GetStartIndex();
    int32_t window = GetMaxShowItemNum(t);
    int32_t n = std::min(window, count - t);
    // The size is read again on each pass because the item callback in ShowItem may change the
    // list. The range t to t + n includes both ends, which keeps one spare item beyond the window.
    for (int32_t i = 0; i < int32_t(lstData.size()); ++i) {
        if (i < t || i > t + n)
            RecycleItem(lstData[size_t(i)]);
        else
            ShowItem(lstData[size_t(i)]);
    }
    // With 20 items and a window of 4 the divisor is 18, so start 5 reports 6 / 18, about 0.33,
    // and start 17 reports 1.
    float d = float(count + 2 - window);
    if (d < 1) d = 1;
    OnProgress(engine::Mathf::Clamp01(float(t + 1) / d));
}

void UIDiffSizeWarpContent::ShowItem(ListItemData& item) {
    if (!item.ItemPoolCtrl) {
        GameBase::PoolCtrl* ctrl = Widgets::SpawnItem(m_kItemPool.get());
        if (!ctrl) return;
        engine::GameObject* go = ctrl->gameObject();
        go->SetName((itemPrefab ? itemPrefab->name() : std::string()) + std::to_string(item.index));
        // The object is stored before the callback runs, so a refresh from inside the callback
        // finds it and does not spawn a second one.
        item.ItemPoolCtrl = ctrl;
        engine::Ref<GameBase::PoolCtrl> shown(ctrl);
        // The index is copied because item refers into lstData and may dangle once the callback
        // has changed the list.
        int32_t index = item.index;
        Widgets::CallItem(onInitializeItem, onInitializeItemLua, mSelf, go, index);
        // The callback may have changed the list; the object goes where its index says.
        if (!shown) return;
        if (auto* rt = dynamic_cast<engine::RectTransform*>(shown->transform())) rt->SetAnchoredPosition(GetItemAnchorPos(index));
        return;
    }
    // An item that already has its object is only moved; it is neither renamed nor passed to the
    // callback again.
    if (auto* rt = dynamic_cast<engine::RectTransform*>(item.ItemPoolCtrl->transform())) rt->SetAnchoredPosition(GetItemAnchorPos(item.index));
}

void UIDiffSizeWarpContent::RecycleItem(ListItemData& item) {
    // The template's plain name goes along, without the index that ShowItem added. This also runs
    // for entries that hold no object.
    std::string name = itemPrefab ? itemPrefab->name() : std::string();
    Widgets::RecycleItem(item.ItemPoolCtrl, &name);
}

void UIDiffSizeWarpContent::OnScrolled() {
    int32_t start = GetStartIndex();
    // The window depends on the start item, the sizes and the view, so scrolling within the same
    // start item needs no update.
    if (start == lastStartInex) return;
    UpdateRectItem();
    lastStartInex = start;
}

void UIDiffSizeWarpContent::SetData(std::vector<ListItemData> items) {
    // Objects held by the replaced entries are not recycled here. AddItem passes the same entries
    // in again, and ClearItems has Init recycle them first.
    lstData = std::move(items);
    engine::RectTransform* c = content();
    float contentHeight = GetContentSize().y;
    // Content of 260 in a view of 200 is moved to y = 60, which brings its end into view. On a
    // horizontal list the content height equals the view height, so nothing moves. This comes
    // before UpdateRectItem, which reads the position.
    if (c && needMoveTop && scrollRectSize.y < contentHeight) c->SetAnchoredPosition({0, contentHeight - scrollRectSize.y});
    UpdateRectItem();
}

// ---- set-up ----

bool UIDiffSizeWarpContent::Init() {
    ReScrollRect* scroll = scrollRect();
    engine::RectTransform* c = content();
    if (!scroll || !c || !itemPrefab) {
        engine::Log::Error("[UIDiffSizeWarpContent]" + gameObject()->name() + " needs a ReScrollRect with a content and an item template");
        return false;
    }
    // Init runs again from ClearItems, and without this each run would add one more OnScrolled
    // listener. Listeners added elsewhere are dropped as well.
    scroll->onValueChanged.RemoveAllListeners();
    engine::Ref<UIDiffSizeWarpContent> self(this);
    scroll->onValueChanged.AddListener([self](glm::vec2) {
        if (self) self->OnScrolled();
    });
    scroll->OnPointerDownWithParam = [self](engine::PointerEventData& e) {
        if (self) self->dragBeginPos = e.position;
    };
    scroll->OnPointerUpWithParam = [self](engine::PointerEventData& e) {
        if (!self) return;
        self->dragEndPos = e.position;
        self->CheckLoadAtEnd();
    };
    scroll->vertical = Vertical();
    scroll->horizontal = !Vertical();
    glm::vec2 p = c->anchoredPosition();
    c->SetAnchoredPosition(Vertical() ? glm::vec2(p.x, 0) : glm::vec2(0, p.y));
    engine::RectTransform* view = scroll->viewport() ? scroll->viewport() : dynamic_cast<engine::RectTransform*>(scroll->transform());
    // The view size is read only here, so a later resize has no effect on the window until the
    // next Init.
    scrollRectSize = view ? view->rect().size() : glm::vec2(0.0f);
    // Objects go back before the list is cleared, since the entries hold the references needed to
    // recycle them.
    for (ListItemData& item : lstData) RecycleItem(item);
    lstData.clear();
    if (GameBase::GameObjectPool* pool = m_kItemPool.get()) {
        pool->UnSpawnAll();
    } else if (GameBase::PoolModule* module = GameBase::PoolModule::GetInst()) {
        // The instance id keeps apart the pools of two lists that use the same template.
        m_sPoolName = itemPrefab->name() + std::to_string(GetInstanceID());
        m_kItemPool = module->CreatePool(m_sPoolName, itemPrefab.get(), 4, false, c->transform(), nullptr);
    } else {
        engine::Log::Error("[UIDiffSizeWarpContent]no pool module for " + gameObject()->name());
    }
    return true;
}

void UIDiffSizeWarpContent::AddItem(int32_t index, glm::vec2 size, int32_t type) {
    // The first call runs Init, which empties lstData but leaves both pending lists alone.
    if (!initialized) {
        Init();
        initialized = true;
    }
    ListItemData item(index, size);
    switch (type) {
        case 0: lstTopData.push_back(std::move(item)); break;
        case 1: {
            // Entries are moved out and back in with their object references, so items on show
            // keep their objects.
            std::vector<ListItemData> items = std::move(lstData);
            items.push_back(std::move(item));
            SetData(std::move(items));
            SetContentSize();
            break;
        }
        case 2: lstBottomData.push_back(std::move(item)); break;
        default: break;
    }
}

void UIDiffSizeWarpContent::ClearItems() {
    tempListData.clear();
    Init();
    if (engine::RectTransform* c = content()) c->SetSizeDelta({c->sizeDelta().x, 0});
    // The list is empty at this point, so the update recycles nothing more and reports a progress
    // of 1. Pending pages are kept.
    SetData(tempListData);
}

// ---- pages ----

void UIDiffSizeWarpContent::CheckLoadAtEnd() {
    ReScrollRect* scroll = scrollRect();
    // A scrollbar set from outside takes precedence over the one found on the scroll rect.
    if (!scrollbar && scroll) scrollbar = Vertical() ? scroll->verticalScrollbar() : scroll->horizontalScrollbar();
    engine::Scrollbar* bar = scrollbar.get();
    if (!bar) return;
    float value = bar->value();
    // The older end is the top of a vertical list (bar at 1) and the left of a horizontal one,
    // where older pages go in; bar value 1 on a horizontal list is its newest end.
    float olderEnd = Vertical() ? 1.0f : 0.0f;
    // The comparison is exact: a bar that stops at 0.999 or 0.001 loads nothing.
    if (value == olderEnd)
        StartCoroutine(LoadPage(true));
    else if (value == 1.0f - olderEnd)
        StartCoroutine(LoadPage(false));
}

engine::Task UIDiffSizeWarpContent::LoadPage(bool older) {
    bool& allowed = older ? isLoadHistory : isLoadNew;
    if (!allowed) co_return;
    // The flag is lowered before the script call and raised after the wait, so a second drag in
    // that second returns at the test above.
    allowed = false;
    // Scripts are asked only when no page waits. Items they add with type 0 or 2 during this call
    // are picked up by ApplyPending just below; items added later wait for another drag to that
    // end.
    if ((older ? lstTopData : lstBottomData).empty()) CallPageScript(older ? onLoadHistoryItemLua : onLoadNewItemLua);
    if (!lstData.empty()) ApplyPending(older);
    co_await engine::WaitForSeconds(1.0);
    (older ? isLoadHistory : isLoadNew) = true;
}

void UIDiffSizeWarpContent::ApplyPending(bool older) {
    std::vector<ListItemData>& pending = older ? lstTopData : lstBottomData;
    if (pending.empty() || !initialized) return;
    std::vector<ListItemData> page = pending;
    // The list is emptied at once, so items added during the insertion delay form the next page.
    pending.clear();
    StartCoroutine(InsertPage(std::move(page), older));
}

// The page is taken by value because the coroutine goes on after its caller has returned.
engine::Task UIDiffSizeWarpContent::InsertPage(std::vector<ListItemData> page, bool older) {
    co_await engine::WaitForSeconds(0.2);
    float moved = 0;
    for (const ListItemData& item : page) moved += Along(item.itemSize) + Gap();
    float first = page.empty() ? 0.0f : Along(page.front().itemSize);
    if (older) {
        // Indices in a page count from 0. Three older items keep 0 to 2 and push five existing
        // ones to 3 to 7.
        for (ListItemData& item : lstData) item.index += int32_t(page.size());
        lstData.insert(lstData.begin(), page.begin(), page.end());
    } else {
        // Newer items continue after the list: with five present, page indices 0 to 2 become 5 to
        // 7.
        for (ListItemData& item : page) item.index += int32_t(lstData.size());
        lstData.insert(lstData.end(), page.begin(), page.end());
    }
    // Scripts are told once the entries are in the list but before the content size and the window
    // follow.
    CallPageScript(older ? onHistoryAddLua : onNewItemAddLua);
    SetContentSize();
    UpdateRectItem();
    engine::RectTransform* c = content();
    if (!c) co_return;
    glm::vec2 drag = glm::abs(dragEndPos - dragBeginPos);
    float g = Along(drag);
    // Two older items of 100 with gap 10 and a drag of 30 shift the content by 220 - 30 = 190, so
    // 30 of the new page shows. For a newer page the shift is the first item, its gap and the
    // drag: 100 + 10 + 30 = 140.
    float shift = older ? moved - g : first + Gap() + g;
    // The content moves up (vertical) or left (horizontal) to keep the items seen in place; a
    // horizontal list moved along y would leave its view.
    c->SetAnchoredPosition(c->anchoredPosition() + (Vertical() ? glm::vec2(0, shift) : glm::vec2(-shift, 0)));
}

// ---- clicks ----

void UIDiffSizeWarpContent::OnPointerClick(engine::PointerEventData& e) {
    if (!initialized) return;
    ReScrollRect* scroll = scrollRect();
    engine::RectTransform* c = content();
    auto* own = scroll ? dynamic_cast<engine::RectTransform*>(scroll->transform()) : nullptr;
    if (!own || !c) return;
    glm::vec3 corner = own->GetWorldCorners()[1];
    engine::Camera* cam = nullptr;
    if (auto* canvas = own->gameObject()->GetComponentInParent<engine::Canvas>())
        if (canvas->renderMode() != engine::RenderMode::ScreenSpaceOverlay) cam = canvas->worldCamera();
    // An overlay canvas leaves cam null, and its world corners are already screen coordinates.
    leftTopCorner = cam ? engine::RectTransformUtility::WorldToScreenPoint(cam, corner) : glm::vec2(corner);
    glm::vec2 p = (e.position - leftTopCorner) - c->anchoredPosition();
    glm::vec2 size = c->rect().size();
    float cx = p.x - 0.5f * size.x, cy = p.y + 0.5f * size.y;
    int32_t start = GetStartIndex();
    // The cap is needed because GetMaxShowItemNum may return one more than the items left.
    int32_t shown = std::min(GetMaxShowItemNum(start), int32_t(lstData.size()) - start);
    for (int32_t i = start; i < start + shown; ++i) {
        glm::vec2 anchor = GetItemAnchorPos(i), s = GetItemSize(i);
        if (std::abs(cx - anchor.x) <= 0.5f * s.x && std::abs(cy - anchor.y) <= 0.5f * s.y) {
            OnClick(i);
            return;
        }
    }
}

void UIDiffSizeWarpContent::OnDestroy() {
    for (Widgets::LuaFunction* fn : {&onInitializeItemLua, &onLoadHistoryItemLua, &onHistoryAddLua, &onLoadNewItemLua, &onNewItemAddLua})
        fn->reset();
    // The name is empty unless Init created a pool, so a list that was never set up clears
    // nothing.
    if (!m_sPoolName.empty())
        if (GameBase::PoolModule* module = GameBase::PoolModule::GetInst()) module->Clear(false, m_sPoolName);
}
