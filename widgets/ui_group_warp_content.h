#pragma once
// A vertical recycling list of collapsible groups: a header per group followed by its items;
// the scripts open and close groups (a tap on a header), and an open group's header sticks to
// the view's top edge while its items scroll under it. Headers and items come from two pools of
// the pool module; only records inside the band of `viewPixel` below the top edge hold one.
// Every scroll event lays all headers and the items of open groups out again.
//
// The pools are this list's own (template name and the list's instance id), so two lists of
// one template never take each other's objects; `ItemPool` still keys them by template name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/pool_module.h"
#include "widgets/warp_motion.h"

class UIGroupWarpContent : public Widgets::WarpMotion {
public:
    class GroupWarpItemData {
    public:
        GroupWarpItemData(std::string name, float height) : Name(std::move(name)), Height(height), BoundY(height) {}
        int32_t Index = 0;
        engine::Ref<GameBase::PoolCtrl> ItemPoolCtrl;
        // Headers have an item list, items none.
        std::unique_ptr<std::vector<GroupWarpItemData>> ChildItemList;
        bool IsOpen = false;
        std::string Name;
        float Height;
        float BoundY;

        bool IsHeader() const { return ChildItemList != nullptr; }
        // Opens or closes the group; an opened group's extent covers its items.
        void Trigger(float gap);
    };

    using LerpType = Widgets::LerpType;
    using OnInitializeItem = std::function<void(engine::GameObject*, const std::string&, int32_t, bool)>;

    UIGroupWarpContent() = default;
    UIGroupWarpContent(const UIGroupWarpContent& o);

    OnInitializeItem onInitializeItem;
    Widgets::LuaFunction onInitializeItemLua;
    bool topHover = true;
    float cellHeight = 0;
    float headerHeight = 0;
    float heightSpace = 0;
    float viewPixel = 200;
    engine::Ref<engine::GameObject> goItemPrefab;
    engine::Ref<engine::GameObject> goHeaderPrefab;
    std::map<std::string, engine::Ref<GameBase::GameObjectPool>> ItemPool;
    std::vector<int32_t> GroupDataCounts;
    std::vector<GroupWarpItemData> groupList;
    std::vector<int32_t> m_iDataCounts;

    void Init(std::vector<int32_t> counts);
    void AddInitFunction(const Widgets::LuaTable& self) { mSelf = self; }
    int32_t GetItemIndexInGroup(int32_t index) const;
    int32_t GetItemGroupId(int32_t index) const;
    void SetGroupOpen(int32_t group, bool open);
    int32_t GetGroupCount(int32_t group) const;
    void AddHeader(int32_t count);
    void AddItem(int32_t group, int32_t count);
    void DelItem(int32_t group, int32_t count);
    void ResetPos();
    void ClickHeader(int32_t group);
    void RefreshHeader(int32_t group);
    void RefreshGroup(int32_t group);
    void RefreshAll();

    // Exposed for the scripts' and tests' reading of the layout.
    void LayoutAll();
    void SetContentSize();

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void Initialize();
    // Nothing when given the counts already held.
    void SetGroupCounts(const std::vector<int32_t>& counts);
    // The group index and the index inside it of a running item index; (-1, -1) beyond.
    std::pair<int32_t, int32_t> Locate(int32_t index) const;
    bool HasGroup(int32_t group) const { return group >= 0 && group < int32_t(groupList.size()); }
    void Walk(std::vector<GroupWarpItemData>& list, float& top, float scrolled);
    void Show(GroupWarpItemData& record, float offset);
    void Recycle(GroupWarpItemData& record);
    void RecycleAll(std::vector<GroupWarpItemData>& list);
    void CallRecord(const GroupWarpItemData& record);
    GameBase::GameObjectPool* PoolFor(engine::GameObject* prefab, int32_t inAdvance);
    void RaiseStop() override;
};
