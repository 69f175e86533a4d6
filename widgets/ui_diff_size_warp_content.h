#pragma once
// A recycling list of items of their own sizes, one after another along one axis with a fixed
// gap, over a ReScrollRect on the same object. Besides the shown items it keeps two pending
// pages, older items for the start and newer ones for the end: a drag that ends with the list at
// an end asks the scripts for a page (or takes the one waiting), inserts it 0.2 s later and
// shifts the content so that what the user saw stays near where it was; at most one request
// per end and second. The start index and the window are linear sums over the item sizes.
//
// A `Horizontal` list measures widths with `spacing.x`, moves its content along x (left where
// a vertical one moves up) and finds its older end at bar value 0 and its newer end at 1.
#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/task.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "resources/pool_module.h"
#include "widgets/re_scroll_rect.h"
#include "widgets/widget_delegate.h"

class ListItemData {
public:
    ListItemData() = default;
    ListItemData(int32_t i, glm::vec2 size) : index(i), itemSize(size) {}
    int32_t index = 0;
    glm::vec2 itemSize{0.0f};
    engine::Ref<GameBase::PoolCtrl> ItemPoolCtrl;
};

class UIDiffSizeWarpContent : public engine::Behaviour, public engine::IPointerClickHandler {
public:
    enum class Layout : int32_t { Vertical = 0, Horizontal = 1 };
    enum class Alignment : int32_t { Left = 0, Mid = 1, Right = 2, Top = 3, Bottom = 4 };
    using OnInitializeItem = std::function<void(engine::GameObject*, int32_t)>;

    UIDiffSizeWarpContent() = default;
    UIDiffSizeWarpContent(const UIDiffSizeWarpContent& o);

    Layout layout = Layout::Vertical;
    glm::vec2 spacing{0.0f};
    bool needMoveTop = true;
    std::vector<ListItemData> lstData;
    std::vector<ListItemData> tempListData;
    engine::Ref<GameBase::GameObjectPool> m_kItemPool;
    std::string m_sPoolName;
    std::vector<ListItemData> lstTopData;
    std::vector<ListItemData> lstBottomData;
    engine::Ref<engine::GameObject> itemPrefab;
    Alignment alignment = Alignment::Left;
    OnInitializeItem onInitializeItem;
    Widgets::LuaFunction onInitializeItemLua;
    Widgets::LuaFunction onLoadHistoryItemLua;
    Widgets::LuaFunction onHistoryAddLua;
    Widgets::LuaFunction onLoadNewItemLua;
    Widgets::LuaFunction onNewItemAddLua;
    Widgets::LuaTable mSelf;
    engine::Ref<engine::Scrollbar> scrollbar;
    bool isLoadHistory = true;
    bool isLoadNew = true;
    glm::vec2 dragBeginPos{0.0f};
    glm::vec2 dragEndPos{0.0f};

    ReScrollRect* _ScrollRect();
    engine::RectTransform* _Content();

    void SetSelf(const Widgets::LuaTable& self) { mSelf = self; }
    // Type 0: a pending older item; 1: shown at the end; 2: a pending newer item.
    void AddItem(int32_t index, glm::vec2 size, int32_t type);
    void AddItem(int32_t index, glm::vec2 size) { AddItem(index, size, 1); }
    void Refresh() { UpdateRectItem(); }
    void ClearItems();

    void OnPointerClick(engine::PointerEventData& e) override;
    virtual void OnClick(int32_t index) { (void)index; }
    virtual void OnProgress(float progress) { (void)progress; }

    // Geometry, as the window reads it.
    glm::vec2 GetItemAnchorPos(int32_t position) const;
    glm::vec2 GetItemSize(int32_t position) const;
    glm::vec2 GetContentSize() const;
    int32_t GetStartIndex() const;
    int32_t GetMaxShowItemNum(int32_t start) const;
    void UpdateRectItem();
    void SetData(std::vector<ListItemData> items);
    void SetContentSize();

    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

protected:
    ReScrollRect* scrollRect();
    engine::RectTransform* content();
    bool Init();

    engine::Ref<ReScrollRect> m_scrollRect;
    bool initialized = false;
    engine::Ref<engine::RectTransform> m_content;
    glm::vec2 scrollRectSize{0.0f};
    int32_t lastStartInex = 0;
    glm::vec2 leftTopCorner{0.0f};

private:
    bool Vertical() const { return layout == Layout::Vertical; }
    float Along(glm::vec2 size) const { return Vertical() ? size.y : size.x; }
    float Gap() const { return Vertical() ? spacing.y : spacing.x; }
    void OnScrolled();
    void CheckLoadAtEnd();
    engine::Task LoadPage(bool older);
    void ApplyPending(bool older);
    engine::Task InsertPage(std::vector<ListItemData> page, bool older);
    void ShowItem(ListItemData& item);
    void RecycleItem(ListItemData& item);
    void CallPageScript(const Widgets::LuaFunction& fn) const { Widgets::CallScript(fn, mSelf); }
};
