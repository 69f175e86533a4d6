/*
 * Turns the scroll position into a line index and keeps item objects on the records whose lines
 * fall in the window starting there. Init and Awake meet in Initialize, which builds the records,
 * the pool and the scroll listener. After that the listener, AddItem and DelItem lead to
 * setUpdateRectItem, which hands objects out through ShowRecord and takes them back through
 * RecycleRecord. The window range and the record list are shared by nearly every operation. Item
 * callbacks run in the middle of this work and may call back into the list, so the loops test
 * their bounds again at each step.
 */
#include "widgets/ui_warp_content.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/assets/template.h"
#include "engine/log.h"
#include "widgets/pooled_item.h"
#include "engine/maths.h"
#include "engine/ui/selectable.h"

namespace {

// A line count or pitch that would divide by zero reads as one line of no extent.
int32_t Lines(int32_t count, int32_t perLine) { return int32_t(std::ceil(float(count) / float(std::max(perLine, 1)))); }

}  // namespace

// Copies the authored settings only. Records, pool, pool name, window range and item callbacks
// keep their defaults, so a clone has no records until its own Init and then makes a pool of its
// own.
UIWarpContent::UIWarpContent(const UIWarpContent& o)
    : Widgets::WarpMotion(o),
      arrangement(o.arrangement),
      maxPerLine(o.maxPerLine),
      cellWidth(o.cellWidth),
      cellHeight(o.cellHeight),
      cellWidthSpace(o.cellWidthSpace),
      cellHeightSpace(o.cellHeightSpace),
      viewCount(o.viewCount),
      FixMaxCount(o.FixMaxCount),
      visibleCount(o.visibleCount),
      offsetForVisible(o.offsetForVisible),
      goItemPrefab(o.goItemPrefab),
      notIndexingAuto(o.notIndexingAuto),
      ChangeItemSize(o.ChangeItemSize) {}

// Each read falls back to the field's present value, so an absent key changes nothing. maxPerLine
// is taken as it comes; the code that divides by it raises it to at least 1 first.
void UIWarpContent::Deserialize(const nlohmann::json& f) {
    DeserializeMotion(f);
    // The clamp keeps the enum to its three named values: a stored 7 becomes 2, Ignore.
    arrangement = Arrangement(engine::Mathf::Clamp(f.value("arrangement", int(arrangement)), 0, 2));
    maxPerLine = f.value("maxPerLine", maxPerLine);
    cellWidth = f.value("cellWidth", cellWidth);
    cellHeight = f.value("cellHeight", cellHeight);
    cellWidthSpace = f.value("cellWidthSpace", cellWidthSpace);
    cellHeightSpace = f.value("cellHeightSpace", cellHeightSpace);
    viewCount = f.value("viewCount", viewCount);
    FixMaxCount = f.value("FixMaxCount", FixMaxCount);
    visibleCount = f.value("visibleCount", visibleCount);
    offsetForVisible = f.value("offsetForVisible", offsetForVisible);
    notIndexingAuto = f.value("notIndexingAuto", notIndexingAuto);
    ChangeItemSize = f.value("ChangeItemSize", ChangeItemSize);
    if (f.contains("goItemPrefab")) goItemPrefab = engine::ReferenceField<engine::GameObject>(f, "goItemPrefab");
}

// A reference field read in Deserialize needs its Remap here too; the base call covers scrollRect
// and content.
void UIWarpContent::RemapReferences(const engine::ReferenceMap& map) {
    WarpMotion::RemapReferences(map);
    map.Remap(goItemPrefab);
}

// ---- geometry ----

glm::vec3 UIWarpContent::getLocalPositionByIndex(int32_t i) const {
    int32_t perLine = std::max(maxPerLine, 1);
    float line = float(i / perLine), slot = float(i % perLine);
    switch (arrangement) {
        case Arrangement::Vertical: return {slot * PitchX(), -line * PitchY(), 0.0f};
        case Arrangement::Horizontal: return {line * PitchX(), -slot * PitchY(), 0.0f};
        case Arrangement::Ignore: break;
    }
    return glm::vec3(0.0f);
}

// Ten records at 3 per line make 4 lines. With cells of 200 and a space of 10, Vertical gives 4 *
// 200 + 3 * 10 = 830, while Horizontal also counts a space after the last line and gives 840. Only
// the scrolling axis is changed.
void UIWarpContent::setUpdateContentSize() {
    engine::RectTransform* c = content.get();
    if (!c || arrangement == Arrangement::Ignore) return;
    float lines = float(Lines(dataCount, maxPerLine));
    glm::vec2 size = c->sizeDelta();
    if (arrangement == Arrangement::Vertical)
        size.y = lines * cellHeight + (lines - 1) * cellHeightSpace;
    else
        size.x = lines * cellWidth + lines * cellWidthSpace;
    // LateUpdate comes here every frame, so an unchanged size is not written again.
    if (size != c->sizeDelta()) c->SetSizeDelta(size);
}

int32_t UIWarpContent::getCurScrollPerLineIndex() const {
    engine::RectTransform* c = content.get();
    if (!c) return 0;
    glm::vec2 p = c->anchoredPosition();
    float scrolled = 0, pitch = 1;
    if (arrangement == Arrangement::Vertical) {
        scrolled = std::max(p.y, 0.0f);
        pitch = PitchY();
    } else if (arrangement == Arrangement::Horizontal) {
        scrolled = std::abs(std::min(p.x, 0.0f));
        pitch = PitchX();
    }
    // Written as a negated test so that a NaN pitch is refused along with zero and negative ones.
    if (!(pitch > 0) || !std::isfinite(scrolled)) return 0;
    // The cap keeps the float within int32_t before the cast, which would otherwise be undefined
    // for huge positions.
    return int32_t(std::min(std::floor(scrolled / pitch), 2.0e9f));
}

std::pair<int32_t, int32_t> UIWarpContent::WindowOf(int32_t line) const {
    int64_t perLine = std::max(maxPerLine, 1);
    int64_t n = RecordCount();
    int64_t begin = std::clamp<int64_t>(int64_t(line) * perLine, 0, n);
    int64_t end = std::clamp<int64_t>((int64_t(line) + std::max(viewCount, 0)) * perLine, begin, n);
    return {int32_t(begin), int32_t(end)};
}

// ---- window ----

void UIWarpContent::setUpdateRectItem(int32_t line) {
    if (line < 0) return;
    // Recorded even for an empty list, so OnScrolled compares against the line last asked for.
    curScrollPerLineIndex = line;
    if (dataCount <= 0) return;
    auto [nb, ne] = WindowOf(line);
    // Only records of the old window can hold objects. Visiting both windows in index order
    // gives back and takes from the pool in the order a walk over every record would.
    int32_t ob = m_shownBegin, oe = std::min(m_shownEnd, RecordCount());
    // The new range is stored before any record is visited, since a callback run from ShowRecord
    // may enter this method again and must start from the current window.
    m_shownBegin = nb;
    m_shownEnd = ne;
    // The list size is read at each step because a callback can shorten the list during the walk.
    auto visit = [this, nb = nb, ne = ne](int32_t from, int32_t to) {
        for (int32_t i = from; i < to && i < int32_t(m_kItemList.size()); ++i) {
            if (i >= nb && i < ne)
                ShowRecord(m_kItemList[size_t(i)]);
            else
                RecycleRecord(m_kItemList[size_t(i)]);
        }
    };
    // Moving from [0, 15) to [3, 18) overlaps, so 0 to 17 is walked once: 0 to 2 give their
    // objects back before 15 to 17 ask for some. Moving the other way, 0 to 2 ask first, so the
    // pool must supply three extra objects for a moment. Disjoint windows are walked separately,
    // which skips the gap between them.
    if (ob >= oe) {
        visit(nb, ne);
    } else if (oe <= nb) {
        visit(ob, oe);
        visit(nb, ne);
    } else if (ne <= ob) {
        visit(nb, ne);
        visit(ob, oe);
    } else {
        visit(std::min(ob, nb), std::max(oe, ne));
    }
}

void UIWarpContent::ShowRecord(WarpItemData& record) {
    int32_t index = record.Index;
    // The position is taken now because the callback below can reallocate the list and leave the
    // reference dangling.
    size_t at = size_t(&record - m_kItemList.data());
    if (!record.ItemPoolCtrl) {
        GameBase::PoolCtrl* ctrl = Widgets::SpawnItem(m_kItemPool.get());
        // A failed spawn leaves the record empty; a later pass over the window tries again.
        if (!ctrl) return;
        engine::GameObject* go = ctrl->gameObject();
        go->SetName((goItemPrefab ? goItemPrefab->name() : std::string()) + std::to_string(index));
        if (ChangeItemSize)
            if (auto* rt = dynamic_cast<engine::RectTransform*>(go->transform())) rt->SetSizeDelta({cellWidth, cellHeight});
        // The handle must be in the record before CallItem, which reads the object from there.
        record.ItemPoolCtrl = ctrl;
        CallItem(record);
        // The callback may have rebuilt the list.
        if (at >= m_kItemList.size() || m_kItemList[at].ItemPoolCtrl.get() != ctrl) return;
    }
    // A record that already had its object skips the callback and is only put back in its place
    // and sibling order.
    engine::Transform* t = record.ItemPoolCtrl->transform();
    t->SetLocalPosition(getLocalPositionByIndex(index));
    if (!notIndexingAuto) t->SetSiblingIndex(index);
}

void UIWarpContent::RecycleRecord(WarpItemData& record) {
    std::string name = goItemPrefab ? goItemPrefab->name() : std::string();
    Widgets::RecycleItem(record.ItemPoolCtrl, &name);
}

void UIWarpContent::CallItem(const WarpItemData& record) {
    if (GameBase::PoolCtrl* ctrl = record.ItemPoolCtrl.get())
        Widgets::CallItem(onInitializeItem, onInitializeItemLua, mSelf, ctrl->gameObject(), record.Index);
}

void UIWarpContent::OnScrolled() {
    // Movement within one line costs just this calculation; the window is touched only when
    // another line becomes the first.
    int32_t line = getCurScrollPerLineIndex();
    if (line != curScrollPerLineIndex) setUpdateRectItem(line);
}

// ---- initialisation ----

void UIWarpContent::Init(int32_t count) {
    // Init and Awake may come in either order, and whichever is second runs Initialize. A later
    // Init rebuilds the list for its new count. m_iDataCount is the count asked for, dataCount the
    // one in effect.
    isInit = true;
    m_iDataCount = std::max(count, 0);
    if (isAwake) Initialize();
}

void UIWarpContent::Awake() {
    isAwake = true;
    if (isInit) Initialize();
}

void UIWarpContent::Initialize() {
    engine::ScrollRect* scroll = scrollRect.get();
    engine::RectTransform* c = content.get();
    engine::GameObject* prefab = goItemPrefab.get();
    if (!scroll || !c || !prefab) {
        engine::Log::Error("异常:请检测<" + gameObject()->name() + ">对象上UIWarpContent对应ScrollRect、Content、GoItemPrefab 是否存在值...." +
                           Widgets::ObjectText(scroll) + " _" + Widgets::ObjectText(c) + "_" + Widgets::ObjectText(prefab));
        return;
    }
    // Objects go back before the records are cleared, because the records hold the handles needed
    // to recycle them.
    for (int32_t i = m_shownBegin; i < std::min(m_shownEnd, int32_t(m_kItemList.size())); ++i) RecycleRecord(m_kItemList[size_t(i)]);
    m_shownBegin = m_shownEnd = 0;
    m_kItemList.clear();
    m_kItemList.reserve(size_t(m_iDataCount));
    for (int32_t i = 0; i < m_iDataCount; ++i) m_kItemList.emplace_back(i);

    // A repeated Init reuses the pool. The instance id in a new pool's name keeps two lists with
    // the same prefab apart.
    if (GameBase::GameObjectPool* pool = m_kItemPool.get()) {
        pool->UnSpawnAll();
    } else if (GameBase::PoolModule* module = GameBase::PoolModule::GetInst()) {
        std::string name = prefab->name() + std::to_string(GetInstanceID());
        m_kItemPool = module->CreatePool(name, prefab, 4, false, c->transform(), nullptr);
        m_sPoolName = name;
    } else {
        engine::Log::Error("[UIWarpContent]no pool module for " + gameObject()->name());
    }
    if (m_iDataCount != dataCount) {
        dataCount = m_iDataCount;
        setUpdateContentSize();
    }
    // Without this, each Init would add one more OnScrolled call per scroll event. It also drops
    // listeners that other code put on this scroll view.
    scroll->onValueChanged.RemoveAllListeners();
    // The listener can outlive this component, so it holds a reference it can test instead of a
    // bare this.
    engine::Ref<UIWarpContent> self(this);
    scroll->onValueChanged.AddListener([self](glm::vec2) {
        if (self) self->OnScrolled();
    });
    glm::vec2 p = c->anchoredPosition();
    // Only the scrolling axis returns to the start; the other keeps its authored offset.
    if (arrangement == Arrangement::Horizontal) p.x = 0;
    if (arrangement == Arrangement::Vertical) p.y = 0;
    c->SetAnchoredPosition(p);
    // Called directly, as OnScrolled would do nothing if the line were already 0. The records,
    // dataCount and pool must be ready by now.
    setUpdateRectItem(0);

    // Up to FixMaxCount items the content's own grid places them and the list does not scroll.
    // The choice follows every count: kept from the first, a list first given few items would
    // never scroll to the rest of a longer one.
    if (!gridLayoutGroup) {
        gridLayoutGroup = c->gameObject()->GetComponent<engine::GridLayoutGroup>();
        if (gridLayoutGroup) m_Image_Viewport = gameObject()->GetComponent<engine::Image>();
    }
    if (engine::GridLayoutGroup* grid = gridLayoutGroup.get()) {
        // With FixMaxCount 5, five items use the grid and six turn on scrolling.
        bool scrolls = FixMaxCount < m_iDataCount;
        grid->SetEnabled(!scrolls);
        scroll->SetEnabled(scrolls);
        if (engine::Image* image = m_Image_Viewport.get()) image->SetRaycastTarget(scrolls);
    }
}

// ---- operations ----

void UIWarpContent::UpdateItem(int32_t index) {
    // Only sets a flag, so many calls in one frame cost one pass, and that pass in Update covers
    // every shown record, not just this one. A record without an object needs no call: ShowRecord
    // makes it when the record enters the window.
    if (index >= 0 && index < int32_t(m_kItemList.size()) && m_kItemList[size_t(index)].ItemPoolCtrl) isDirty = true;
}

void UIWarpContent::Refresh() {
    // Runs the callbacks at once and leaves isDirty alone, so a pending update still follows.
    for (int32_t i = m_shownBegin; i < std::min(m_shownEnd, int32_t(m_kItemList.size())); ++i) CallItem(m_kItemList[size_t(i)]);
}

void UIWarpContent::AddItem(int32_t index) {
    if (index < 0 || index > dataCount) return;
    // Records carry nothing but their index, so an insertion in the middle appends one record and
    // calls the shown ones from the insertion point again. Inserting at 4 of 10 adds record 10 and
    // refreshes from 4 on.
    m_kItemList.emplace_back(dataCount);
    ++dataCount;
    setUpdateContentSize();
    for (int32_t i = std::max(m_shownBegin, index); i < std::min(m_shownEnd, int32_t(m_kItemList.size())); ++i)
        if (m_kItemList[size_t(i)].ItemPoolCtrl) isDirty = true;
    // Needed even on the same line, since a window that was not full can now take the new record.
    setUpdateRectItem(getCurScrollPerLineIndex());
}

void UIWarpContent::DelItem(int32_t index) {
    if (index < 0 || index >= dataCount) return;
    if (!m_kItemList.empty()) {
        // As in AddItem, the last record goes whichever index was deleted. It is recycled before
        // the pop, which would lose its handle.
        RecycleRecord(m_kItemList.back());
        m_kItemList.pop_back();
    }
    --dataCount;
    setUpdateContentSize();
    for (int32_t i = std::max(m_shownBegin, index); i < std::min(m_shownEnd, int32_t(m_kItemList.size())); ++i)
        if (m_kItemList[size_t(i)].ItemPoolCtrl) isDirty = true;
    setUpdateRectItem(getCurScrollPerLineIndex());
}

void UIWarpContent::ClearItems() {
    dataCount = 0;
    // The pool takes back all its objects in one call, so the records below only drop their
    // handles.
    if (GameBase::GameObjectPool* pool = m_kItemPool.get()) pool->UnSpawnAll();
    for (int32_t i = m_shownBegin; i < std::min(m_shownEnd, int32_t(m_kItemList.size())); ++i) m_kItemList[size_t(i)].ItemPoolCtrl.reset();
    m_shownBegin = m_shownEnd = 0;
}

void UIWarpContent::ResetPos() {
    // Stops leftover scroll speed from carrying the content away from the start again.
    if (engine::ScrollRect* s = scrollRect.get()) s->StopMovement();
    if (engine::RectTransform* c = content.get()) {
        glm::vec3 p = c->localPosition();
        c->SetLocalPosition(arrangement == Arrangement::Horizontal ? glm::vec3(0, p.y, 0) : glm::vec3(p.x, 0, 0));
    }
    if (dataCount != 0) setUpdateRectItem(0);
}

void UIWarpContent::SetNormalizedOnAxis(float value) {
    engine::ScrollRect* s = scrollRect.get();
    if (!s) return;
    if (arrangement == Arrangement::Vertical) s->SetVerticalNormalizedPosition(value);
    if (arrangement == Arrangement::Horizontal) s->SetHorizontalNormalizedPosition(value);
}

void UIWarpContent::Aim(AimKind kind, int32_t n, int32_t oldNumber, glm::vec2 position) {
    // Numbers count from 1 and are treated as one item per line. A number above the count is
    // ignored; one below 1 ends at the start through the clamps below.
    if (dataCount < n) return;
    if (dataCount < visibleCount) {
        SetNormalizedOnAxis(0);
        return;
    }
    const bool vertical = arrangement == Arrangement::Vertical, horizontal = arrangement == Arrangement::Horizontal;
    float px = PitchX(), py = PitchY(), p = 0;
    switch (kind) {
        // With a pitch of 100, number 10 gives 900 vertically and -900 horizontally, which puts
        // that item first in view.
        case AimKind::First: p = vertical ? float(n - 1) * py : horizontal ? float(1 - n) * px : 0; break;
        case AimKind::End:
            // With 5 visible and no offset, number 10 gives 500 at that pitch, so items 6 to 10
            // show and 10 is the last.
            p = vertical     ? offsetForVisible + float(n - visibleCount) * py
                : horizontal ? float(visibleCount - n) * px - offsetForVisible
                             : 0;
            break;
        case AimKind::Center: {
            // Of 5 visible, the middle is the third: number 10 gives (10 - 3) * 100 = 700.
            float h = std::ceil(float(visibleCount) * 0.5f);
            p = vertical ? (float(n) - h) * py : horizontal ? -(float(n) - h) * px : 0;
            break;
        }
        case AimKind::Last: p = position.x + float(oldNumber - n) * px; break;
    }
    // A range of 0 (as many items as fit) leaves nothing to scroll: the start, not 0 / 0.
    if (vertical) {
        // A vertical normalized position runs from 1 at the top to 0 at the bottom, hence the
        // subtraction. For 20 items, 5 visible and a pitch of 100, the range is 1500, and 300
        // becomes 0.8.
        float range = offsetForVisible + float(dataCount - visibleCount) * py;
        float c = engine::Mathf::Clamp(p, 0.0f, range);
        float value = range != 0 ? 1 - c / range : 1;
        SetNormalizedOnAxis(value);
        // Fills the first window directly, without relying on a scroll event.
        if (engine::Mathf::Approximately(value, 1)) setUpdateRectItem(0);
    } else if (horizontal) {
        // Both range and target are negative here, so their quotient runs from 0 at the start to 1
        // at the end.
        float range = float(visibleCount - dataCount) * px - (cellWidthSpace + offsetForVisible);
        float c = engine::Mathf::Clamp(p, range, 0.0f);
        SetNormalizedOnAxis(range != 0 ? c / range : 0);
    } else {
        engine::Log::Info("not support type");
    }
}

void UIWarpContent::SetItemInView(int32_t i) {
    // An index below viewCount returns at once, without moving the content.
    int32_t k = i - viewCount;
    if (k < 0) return;
    engine::RectTransform* c = content.get();
    auto* own = dynamic_cast<engine::RectTransform*>(transform());
    if (c && own) {
        float views = float(viewCount);
        glm::vec2 p = c->anchoredPosition();
        if (arrangement == Arrangement::Vertical) {
            float d = float(k) * PitchY();
            if (p.y <= d) c->SetAnchoredPosition(p + glm::vec2(0, d + views * cellHeight + (views - 1) * cellHeightSpace - own->rect().height));
        } else if (arrangement == Arrangement::Horizontal) {
            float d = float(k) * PitchX();
            if (p.x >= -d) c->SetAnchoredPosition(p - glm::vec2(d + views * cellWidth + (views - 1) * cellWidthSpace - own->rect().width, 0));
        }
    }
    // Refreshes the window at once for the position just set.
    setUpdateRectItem(getCurScrollPerLineIndex());
}

// ---- frames ----

void UIWarpContent::Update() {
    TrackPress();
    if (isDirty) {
        // isDirty starts true, so the first Update also calls the items already shown. The flag
        // falls after the loop, so a callback that calls UpdateItem does not cause another pass
        // every frame.
        for (int32_t i = m_shownBegin; i < std::min(m_shownEnd, int32_t(m_kItemList.size())); ++i) CallItem(m_kItemList[size_t(i)]);
        isDirty = false;
    }
}

void UIWarpContent::LateUpdate() {
    // The position is sampled before the resize, so a shift caused by the new size does not count
    // as movement until the next frame.
    SampleContent();
    setUpdateContentSize();
    FollowContent();
}

void UIWarpContent::RaiseStop() {
    if (onStop) onStop();
    // The script gets the scrollbar value of the scrolling axis, or 0 when there is no scroll view
    // or bar.
    float value = 0;
    if (engine::ScrollRect* s = scrollRect.get()) {
        engine::Scrollbar* bar = arrangement == Arrangement::Vertical     ? s->verticalScrollbar()
                                 : arrangement == Arrangement::Horizontal ? s->horizontalScrollbar()
                                                                          : nullptr;
        if (bar) value = bar->value();
    }
    if (onStopLua.valid()) onStopLua.Call(value);
}

void UIWarpContent::OnDestroy() {
    scrollRect.reset();
    content.reset();
    // Callbacks go first so that no script is called during the teardown. ClearItems still needs
    // the pool, so m_kItemPool is released after it.
    onInitializeItem = nullptr;
    onInitializeItemLua.reset();
    ReleaseScripts();
    ClearItems();
    if (!m_sPoolName.empty())
        if (GameBase::PoolModule* module = GameBase::PoolModule::GetInst()) module->Clear(false, m_sPoolName);
    m_kItemPool.reset();
    m_kItemList.clear();
    goItemPrefab.reset();
}
