/*
 * Lends pooled objects to the records of a two-level tree, headers and their items, while they are
 * in view. Whichever of Init and Awake comes second runs Initialize, which sets up the pools, the
 * records and the scroll listener. Count changes go through SetGroupCounts, which resizes and
 * renumbers the item lists and sets the content height. LayoutAll then walks the records to spawn,
 * move and recycle objects. Script callbacks for spawned objects are queued during the walk and
 * made after it.
 */
#include "widgets/ui_group_warp_content.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/log.h"
#include "widgets/pooled_item.h"

using Record = UIGroupWarpContent::GroupWarpItemData;

// BoundY is rebuilt from Height rather than adjusted, so repeated taps cannot make it drift. A
// header of 60 with three items of 40 and a gap of 5 opens to 60 + 3 * 45 = 195 and closes to 60
// again. A record without an item list flips only its flag.
void Record::Trigger(float gap) {
    IsOpen = !IsOpen;
    if (!ChildItemList) return;
    BoundY = Height;
    if (IsOpen)
        for (const Record& item : *ChildItemList) BoundY += item.BoundY + gap;
}

// Takes over settings and templates only. Records, pools, counts and item callbacks start empty,
// so a clone holds none of the objects spawned for its source and needs an Init of its own.
UIGroupWarpContent::UIGroupWarpContent(const UIGroupWarpContent& o)
    : Widgets::WarpMotion(o),
      topHover(o.topHover),
      cellHeight(o.cellHeight),
      headerHeight(o.headerHeight),
      heightSpace(o.heightSpace),
      viewPixel(o.viewPixel),
      goItemPrefab(o.goItemPrefab),
      goHeaderPrefab(o.goHeaderPrefab) {}

void UIGroupWarpContent::Deserialize(const nlohmann::json& f) {
    DeserializeMotion(f);
    topHover = f.value("topHover", topHover);
    cellHeight = f.value("cellHeight", cellHeight);
    headerHeight = f.value("headerHeight", headerHeight);
    heightSpace = f.value("heightSpace", heightSpace);
    viewPixel = f.value("viewPixel", viewPixel);
    if (f.contains("goItemPrefab")) goItemPrefab = engine::ReferenceField<engine::GameObject>(f, "goItemPrefab");
    if (f.contains("goHeaderPrefab")) goHeaderPrefab = engine::ReferenceField<engine::GameObject>(f, "goHeaderPrefab");
}

void UIGroupWarpContent::RemapReferences(const engine::ReferenceMap& map) {
    WarpMotion::RemapReferences(map);
    map.Remap(goItemPrefab);
    map.Remap(goHeaderPrefab);
}

// ---- initialisation ----

void UIGroupWarpContent::Init(std::vector<int32_t> counts) {
    // Init and Awake may come in either order: each sets its flag, and the one that finds the
    // other's flag set runs Initialize. A later Init with non-empty counts rebuilds an awake list.
    isInit = true;
    m_iDataCounts = std::move(counts);
    if (isAwake) Initialize();
}

void UIGroupWarpContent::Awake() {
    isAwake = true;
    if (isInit) Initialize();
}

GameBase::GameObjectPool* UIGroupWarpContent::PoolFor(engine::GameObject* prefab, int32_t inAdvance) {
    // A reference into the map, so assigning the new pool below also keeps it for the next Init.
    // Without a pool module the slot stays empty and a later call tries again.
    engine::Ref<GameBase::GameObjectPool>& slot = ItemPool[prefab->name()];
    if (GameBase::GameObjectPool* pool = slot.get()) {
        pool->UnSpawnAll();
        return pool;
    }
    GameBase::PoolModule* module = GameBase::PoolModule::GetInst();
    if (!module) {
        engine::Log::Error("[UIGroupWarpContent]no pool module for " + gameObject()->name());
        return nullptr;
    }
    // The list's own pool: under the bare template name, lists of one template would share it,
    // and either list's Init would take back the other's objects and its destruction clear them.
    slot = module->CreatePool(prefab->name() + std::to_string(GetInstanceID()), prefab, inAdvance, false, content->transform(), nullptr);
    return slot.get();
}

void UIGroupWarpContent::Initialize() {
    engine::ScrollRect* scroll = scrollRect.get();
    engine::RectTransform* c = content.get();
    engine::GameObject* item = goItemPrefab.get();
    engine::GameObject* header = goHeaderPrefab.get();
    if (!scroll || !c || !item || !header) {
        engine::Log::Error("异常:请检测<" + gameObject()->name() +
                           ">对象上UIGroupWarpContent对应ScrollRect、Content、GoItemPrefab、GoHeaderPrefab 是否存在值...." +
                           Widgets::ObjectText(scroll) + " _" + Widgets::ObjectText(c) + "_" + Widgets::ObjectText(item) + "_" +
                           Widgets::ObjectText(header));
        return;
    }
    // Empty counts leave the present records and listener as they are; they do not clear the list.
    if (m_iDataCounts.empty()) return;
    PoolFor(item, 4);
    PoolFor(header, 2);
    // Dropping a record does not recycle its object; for pools that already existed, UnSpawnAll in
    // PoolFor has just taken the objects back.
    groupList.clear();
    for (size_t g = 0; g < m_iDataCounts.size(); ++g) {
        Record& r = groupList.emplace_back(header->name(), headerHeight);
        r.Index = int32_t(g);
    }
    GroupDataCounts.clear();
    // Gives each header its item list, which is what makes IsHeader true, so it has to come before
    // the layout.
    SetGroupCounts(m_iDataCounts);
    // A repeated Init would otherwise leave two listeners and lay the list out twice for one
    // scroll event.
    scroll->onValueChanged.RemoveAllListeners();
    engine::Ref<UIGroupWarpContent> self(this);
    scroll->onValueChanged.AddListener([self](glm::vec2) {
        if (self) self->LayoutAll();
    });
    LayoutAll();
}

// Grows or trims each group's records to its count and numbers them through all groups: counts {3,
// 2} give items 0 to 2 and 3 to 4. A change in one group shifts the indices of the later ones, so
// all are renumbered. Negative counts make no records, and counts beyond the last header make none
// either.
void UIGroupWarpContent::SetGroupCounts(const std::vector<int32_t>& counts) {
    if (&counts == &GroupDataCounts) return;
    GroupDataCounts = counts;
    std::string itemName = goItemPrefab ? goItemPrefab->name() : std::string();
    int32_t s = 0;
    for (size_t g = 0; g < GroupDataCounts.size() && g < groupList.size(); ++g) {
        Record& h = groupList[g];
        if (!h.ChildItemList) h.ChildItemList = std::make_unique<std::vector<Record>>();
        auto& items = *h.ChildItemList;
        int32_t n = std::max(GroupDataCounts[g], 0);
        while (int32_t(items.size()) < n) items.emplace_back(itemName, cellHeight);
        while (int32_t(items.size()) > n) {
            // Recycled before the record goes; popped first, the object would stay spawned with no
            // record pointing to it.
            Recycle(items.back());
            items.pop_back();
        }
        for (int32_t k = 0; k < n; ++k) items[size_t(k)].Index = s + k;
        s += n;
    }
    SetContentSize();
}

// Matches the steps of Walk, less the gap after the last record. With headers of 60, items of 40,
// a gap of 5 and two groups, the first open with three items, 3 * 40 + 3 * 5 = 135 and 2 * 60 + 5
// = 125 make 260.
void UIGroupWarpContent::SetContentSize() {
    engine::RectTransform* c = content.get();
    if (!c) return;
    float height = 0;
    for (size_t g = 0; g < groupList.size(); ++g) {
        if (!groupList[g].IsOpen) continue;
        float n = g < GroupDataCounts.size() ? float(GroupDataCounts[g]) : 0.0f;
        height += cellHeight * n + heightSpace * n;
    }
    float groups = float(groupList.size());
    height += groups * headerHeight + heightSpace * (groups - 1);
    glm::vec2 size = c->sizeDelta();
    if (size.y != height) c->SetSizeDelta({size.x, height});
}

// ---- layout ----

namespace {
// Record callbacks wait until the walk is over: a script answering one may change the lists.
struct PendingCall {
    engine::Ref<GameBase::PoolCtrl> ctrl;
    std::string name;
    int32_t index;
    bool isOpen;
};
// The queue of the LayoutAll now walking on this thread, null outside a walk.
thread_local std::vector<PendingCall>* g_pending = nullptr;
}  // namespace

void UIGroupWarpContent::LayoutAll() {
    engine::RectTransform* c = content.get();
    if (!c) return;
    std::vector<PendingCall> pending;
    std::vector<PendingCall>* outer = std::exchange(g_pending, &pending);
    float top = 0;
    Walk(groupList, top, c->anchoredPosition().y);
    // Put back before the calls go out: a script that starts another LayoutAll then fills a queue
    // of its own, and the vector iterated below does not grow under the loop.
    g_pending = outer;
    for (const PendingCall& p : pending)
        if (GameBase::PoolCtrl* ctrl = p.ctrl.get())
            Widgets::CallItem(onInitializeItem, onInitializeItemLua, mSelf, ctrl->gameObject(), p.name, p.index, p.isOpen);
}

// `t` is the next record's top, measured down from the content's top, and `v` is how far the
// content is scrolled, so `a` is the distance below the view's top. `t` is a reference: the
// recursion into an open group moves it on, and the next header starts below those items.
void UIGroupWarpContent::Walk(std::vector<Record>& list, float& t, float v) {
    for (Record& r : list) {
        float a = t - v;
        // BoundY lets an open header keep its object while its items still reach into view, even
        // when its own strip has scrolled away. Both tests are strict, so a record touching an
        // edge stays.
        if (a + r.BoundY < 0 || a > viewPixel)
            Recycle(r);
        else
            Show(r, t);
        // Pinning overrides the position just set. Take Height 60, BoundY 195 and t = 0. Scrolled
        // by 100, the header moves to 100, the view's top. Scrolled by 150, a + 135 is -15, so it
        // ends at 135, 15 above the top, pushed out by the group's end. A header without an object
        // is skipped, as Show would spawn one.
        if (topHover && r.ItemPoolCtrl && r.IsHeader() && r.IsOpen) {
            if (a < 0) Show(r, v);
            if (a + (r.BoundY - r.Height) < 0) Show(r, t + r.BoundY - r.Height);
        }
        // Height alone, not BoundY: an open group's items add their own heights in the recursion.
        t += r.Height + heightSpace;
        if (r.IsHeader()) {
            if (r.IsOpen)
                Walk(*r.ChildItemList, t, v);
            else
                RecycleAll(*r.ChildItemList);
        }
    }
}

// Spawns only for a record without an object and otherwise just moves it, so Walk can call this
// repeatedly for one header. If nothing could be spawned, the record stays empty and the next
// layout tries again.
void UIGroupWarpContent::Show(Record& r, float offset) {
    if (!r.ItemPoolCtrl) {
        auto it = ItemPool.find(r.Name);
        GameBase::PoolCtrl* ctrl = Widgets::SpawnItem(it != ItemPool.end() ? it->second.get() : nullptr);
        if (!ctrl) return;
        engine::Transform* t = ctrl->transform();
        // Headers are drawn over the items scrolling under them.
        if (r.IsHeader())
            t->SetAsLastSibling();
        else
            t->SetAsFirstSibling();
        r.ItemPoolCtrl = ctrl;
        PendingCall call{engine::Ref<GameBase::PoolCtrl>(ctrl), r.Name, r.Index, r.IsOpen};
        if (g_pending)
            g_pending->push_back(std::move(call));
        else
            CallRecord(r);
    }
    engine::Transform* t = r.ItemPoolCtrl->transform();
    glm::vec3 p = t->localPosition();
    // Offsets grow downwards while y grows upwards.
    t->SetLocalPosition({p.x, -offset, p.z});
}

void UIGroupWarpContent::Recycle(Record& r) { Widgets::RecycleItem(r.ItemPoolCtrl); }

void UIGroupWarpContent::RecycleAll(std::vector<Record>& list) {
    for (Record& r : list) Recycle(r);
}

// Records without an object are passed over; they get their call when Show spawns one.
void UIGroupWarpContent::CallRecord(const Record& r) {
    if (GameBase::PoolCtrl* ctrl = r.ItemPoolCtrl.get())
        Widgets::CallItem(onInitializeItem, onInitializeItemLua, mSelf, ctrl->gameObject(), r.Name, r.Index, r.IsOpen);
}

// ---- operations ----

std::pair<int32_t, int32_t> UIGroupWarpContent::Locate(int32_t index) const {
    // Undoes the numbering of SetGroupCounts by taking off each group's count in turn. With counts
    // {3, 2}, index 4 is not below 3 and becomes 1, which is below 2, giving (1, 1). Index 5 runs
    // out of groups. Closed groups count too.
    if (index < 0) return {-1, -1};
    for (size_t g = 0; g < GroupDataCounts.size(); ++g) {
        if (index < GroupDataCounts[g]) return {int32_t(g), index};
        index -= std::max(GroupDataCounts[g], 0);
    }
    return {-1, -1};
}

int32_t UIGroupWarpContent::GetItemIndexInGroup(int32_t index) const { return Locate(index).second; }
int32_t UIGroupWarpContent::GetItemGroupId(int32_t index) const { return Locate(index).first; }

// Only the flag changes: records move at the next layout, and the content's height follows at the
// next SetContentSize.
void UIGroupWarpContent::SetGroupOpen(int32_t group, bool open) {
    if (HasGroup(group)) groupList[size_t(group)].IsOpen = open;
}

int32_t UIGroupWarpContent::GetGroupCount(int32_t group) const {
    // -1 tells an unknown group from an empty one, which gives 0.
    return group >= 0 && group < int32_t(GroupDataCounts.size()) ? GroupDataCounts[size_t(group)] : -1;
}

void UIGroupWarpContent::AddHeader(int32_t count) {
    Record& r = groupList.emplace_back(goHeaderPrefab ? goHeaderPrefab->name() : std::string(), headerHeight);
    r.Index = int32_t(groupList.size()) - 1;
    r.IsOpen = true;
    // Edited in a copy, because SetGroupCounts does nothing when handed GroupDataCounts itself.
    std::vector<int32_t> counts = GroupDataCounts;
    counts.resize(groupList.size(), 0);
    counts.back() = std::max(count, 0);
    SetGroupCounts(counts);
    LayoutAll();
}

void UIGroupWarpContent::AddItem(int32_t group, int32_t count) {
    if (!HasGroup(group) || count <= 0 || group >= int32_t(GroupDataCounts.size())) return;
    std::vector<int32_t> counts = GroupDataCounts;
    counts[size_t(group)] += count;
    SetGroupCounts(counts);
    LayoutAll();
}

void UIGroupWarpContent::DelItem(int32_t group, int32_t count) {
    // Asking for more than the group holds removes nothing: 4 from a group of 3 leaves 3.
    // Otherwise the group's last records go.
    if (!HasGroup(group) || count <= 0 || group >= int32_t(GroupDataCounts.size()) || GroupDataCounts[size_t(group)] < count) return;
    std::vector<int32_t> counts = GroupDataCounts;
    counts[size_t(group)] -= count;
    SetGroupCounts(counts);
    LayoutAll();
}

void UIGroupWarpContent::ResetPos() {
    // Stopped first, or the remaining scroll speed could carry the content away from the top
    // again.
    if (engine::ScrollRect* s = scrollRect.get()) s->StopMovement();
    if (engine::RectTransform* c = content.get()) c->SetAnchoredPosition({c->anchoredPosition().x, 0});
}

void UIGroupWarpContent::ClickHeader(int32_t group) {
    if (!HasGroup(group)) return;
    // Toggled before RefreshHeader, so the header's callback receives the new state. That callback
    // may change the groups, so no record reference is held across it.
    groupList[size_t(group)].Trigger(heightSpace);
    RefreshHeader(group);
    LayoutAll();
    SetContentSize();
}

void UIGroupWarpContent::RefreshHeader(int32_t group) {
    if (HasGroup(group)) CallRecord(groupList[size_t(group)]);
}

void UIGroupWarpContent::RefreshGroup(int32_t group) {
    if (!HasGroup(group)) return;
    if (auto* items = groupList[size_t(group)].ChildItemList.get()) {
        // A script answering one may change the list: walk a copy of the handles.
        std::vector<PendingCall> calls;
        for (const Record& r : *items)
            if (r.ItemPoolCtrl) calls.push_back({r.ItemPoolCtrl, r.Name, r.Index, r.IsOpen});
        for (const PendingCall& p : calls)
            if (GameBase::PoolCtrl* ctrl = p.ctrl.get())
                Widgets::CallItem(onInitializeItem, onInitializeItemLua, mSelf, ctrl->gameObject(), p.name, p.index, p.isOpen);
    }
    // A script called above may have rebuilt the groups; RefreshHeader checks the index again.
    RefreshHeader(group);
}

void UIGroupWarpContent::RefreshAll() {
    for (int32_t g = 0; g < int32_t(groupList.size()); ++g) {
        RefreshHeader(g);
        RefreshGroup(g);
    }
}

// ---- frames ----

void UIGroupWarpContent::Update() { TrackPress(); }

void UIGroupWarpContent::LateUpdate() {
    SampleContent();
    FollowContent();
}

void UIGroupWarpContent::RaiseStop() {
    if (onStop) onStop();
    if (onStopLua.valid()) onStopLua.Call();
}

void UIGroupWarpContent::OnDestroy() {
    GameBase::PoolModule* module = GameBase::PoolModule::GetInst();
    for (auto& [key, ref] : ItemPool) {
        GameBase::GameObjectPool* pool = ref.get();
        if (!pool) continue;
        pool->UnSpawnAll();
        // `key` is the bare template name, while the pool was created under a name with the
        // instance id added, so the pool itself is asked.
        std::string name = pool->Name();
        if (module) module->Clear(false, name);
    }
    onStop = nullptr;
    onBeginDrag = nullptr;
    scrollRect.reset();
    content.reset();
    goItemPrefab.reset();
    goHeaderPrefab.reset();
    onInitializeItemLua.reset();
    ReleaseScripts();
    ItemPool.clear();
}
