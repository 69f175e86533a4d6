#pragma once
// A UI carousel of a fixed number of slots (the children, in sibling order: a hidden spare at
// either end, the visible slots between) over a longer circular list of data entries. A step
// moves every slot to its neighbour's place; the leading spare comes in with the next entry and
// the slot pushed past the other end becomes the new spare. Steps come from swipes on the
// scroll view, buttons and clicks on slots (several quicker steps). Steps run on unscaled time.
#include <vector>

#include <glm/glm.hpp>

#include "engine/task.h"
#include "widgets/re_scroll_rect.h"
#include "widgets/widget_delegate.h"

class EnhancedScrollView2D : public engine::Behaviour {
public:
    enum class ViewMoveType { Positive = 1, Negative = 2 };
    enum class ScrollDirType { Horizontal = 1, Vertical = 2 };

    struct ScrollItem {
        int id = 0;
        int targetSibling = 0;
        int viewIndex = -1;  // -1 for a spare
        engine::Ref<engine::GameObject> mine;
        engine::Ref<engine::GameObject> leftNeighbor, rightNeighbor;
    };
    struct ScrollItemParams {
        glm::vec2 anchorPos{0.0f};
        glm::vec2 size{0.0f};
    };

    EnhancedScrollView2D() = default;
    EnhancedScrollView2D(const EnhancedScrollView2D& o)
        : Behaviour(o), selectIndex(o.selectIndex), dataCount(o.dataCount), viewCount(o.viewCount), scrollRect(o.scrollRect),
          mDuration(o.mDuration), mRate(o.mRate), shouldFilter(o.shouldFilter), m_dirType(o.m_dirType) {}

    int selectIndex = 0;
    std::vector<ScrollItem> items;
    std::vector<ScrollItem*> viewItems;  // position 0 first
    std::vector<ScrollItemParams> viewParams;
    ScrollItem* topItem = nullptr;
    glm::vec2 topAnchorPos{0.0f};
    ScrollItem* bottomItem = nullptr;
    glm::vec2 bottomAnchorPos{0.0f};
    bool isMove = false;
    float moveTime = 0;
    ViewMoveType moveType = ViewMoveType::Positive;
    int dataCount = 8;
    int viewCount = 5;
    Widgets::LuaFunction onInitializeItemLua, onItemSelectedLua;
    engine::Ref<ReScrollRect> scrollRect;
    glm::vec2 dragBeginPos{0.0f}, dragEndPos{0.0f};
    float mDuration = 0.3f;
    int mInterval = 1;
    int mCounter = 0;
    float mRate = 2;
    Widgets::LuaTable mSelf;
    bool shouldFilter = false;
    ScrollDirType m_dirType = ScrollDirType::Vertical;

    void SetSelf(Widgets::LuaTable self) { mSelf = std::move(self); }
    void InitItems(int count);
    void OnButtonClicked(int moveType) { StartScroll(ViewMoveType(moveType)); }
    // Scrolls the visible slot of that name into the selected position.
    void OnItemClicked(const std::string& name);
    bool GetMoveFlag() const { return isMove; }
    // One step; false when refused (a step running, or a filtered Negative one).
    bool StartScroll(ViewMoveType type);
    int GetItemViewIndex(ViewMoveType type) const;
    float StepDuration() const { return mInterval < 2 ? mDuration : mDuration / mRate; }

    void Awake() override { Hook(); }
    void Start() override { Hook(); }
    void OnEnable() override { isMove = false; }
    void OnDisable() override { isMove = false; }
    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(scrollRect); }

private:
    void Hook();
    void EndStep();
    void OnSwipeEnd();
    engine::Task NextStepAtEndOfFrame();
    void Init(ScrollItem* slot, int index);
    void Selected(bool on);
    bool m_hooked = false;
    int m_incomingIndex = 0;
    struct Pose {
        glm::vec2 anchorPos{0.0f}, size{0.0f};
        glm::vec3 scale{1.0f};
    };
    std::vector<Pose> m_stepFrom;  // every slot where the running step found it
};
