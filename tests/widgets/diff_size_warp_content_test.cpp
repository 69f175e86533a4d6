// The variable-size list: positions and the window of items of their own heights, the content
// kept at the end as items come, and history pages asked for at the ends of a drag (at most one
// a second), inserted 0.2 s later with the content shifted to keep the view; also sideways.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/selectable.h"
#include "tests/widgets/list_fixture.h"
#include "widgets/ui_diff_size_warp_content.h"

namespace {

using engine::GameObject;
using engine::PointerEventData;
using Layout = UIDiffSizeWarpContent::Layout;

class DiffSizeList : public widgets_testing::ListFixture {
protected:
    // A 300 x 300 view with a bar along the list's axis; gap 10.
    UIDiffSizeWarpContent* MakeList(Layout layout = Layout::Vertical) {
        scroll = MakeView<ReScrollRect>("Notice", {300, 300});
        scroll->movementType = engine::ScrollRect::MovementType::Clamped;
        GameObject* barGo = MakeRect("Bar", scroll->transform());
        auto* bar = barGo->AddComponent<engine::Scrollbar>();
        if (layout == Layout::Vertical)
            scroll->SetVerticalScrollbar(bar);
        else
            scroll->SetHorizontalScrollbar(bar);
        auto* list = scroll->gameObject()->AddComponent<UIDiffSizeWarpContent>();
        list->layout = layout;
        list->spacing = {10, 10};
        list->itemPrefab = MakeItem("Paragraph", {300, 10});
        list->onInitializeItem = [this](GameObject*, int32_t index) { filled.push_back(index); };
        return list;
    }
    static std::vector<int> Held(const UIDiffSizeWarpContent& list) {
        std::vector<int> out;
        for (const ListItemData& item : list.lstData)
            if (item.ItemPoolCtrl) out.push_back(item.index);
        return out;
    }
    // A drag through the list's own handlers: from `from` to `to` (screen points).
    void Drag(glm::vec2 from, glm::vec2 to) {
        PointerEventData e(engine::EventSystem::current());
        e.position = e.pressPosition = from;
        scroll->OnBeginDrag(e);
        e.position = to;
        scroll->OnDrag(e);
        scroll->OnEndDrag(e);
    }

    ReScrollRect* scroll = nullptr;
    std::vector<int> filled;
};

class Progress : public UIDiffSizeWarpContent {
public:
    void OnProgress(float p) override { last = p; }
    float last = -1;
};

TEST_F(DiffSizeList, ItemsOfTheirOwnHeightsKeepTheEndInViewAndAWindowAroundIt) {
    UIDiffSizeWarpContent* list = MakeList();
    engine::RectTransform* content = scroll->content();
    list->AddItem(0, {300, 100});
    list->AddItem(1, {300, 250});
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 370);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 70);
    EXPECT_EQ(list->GetStartIndex(), 0);
    EXPECT_EQ(Held(*list), (std::vector<int>{0, 1}));
    list->AddItem(2, {300, 80});
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 460);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 160);
    EXPECT_EQ(list->GetStartIndex(), 1);  // the sum reaches 120 after item 0, 380 after item 1
    EXPECT_EQ(list->GetMaxShowItemNum(1), 3);
    EXPECT_EQ(Held(*list), (std::vector<int>{1, 2}));
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2}));  // each when it came into the window

    content->SetAnchoredPosition({0, 0});
    EXPECT_EQ(list->GetItemAnchorPos(0), glm::vec2(0, 0));
    EXPECT_EQ(list->GetItemAnchorPos(1), glm::vec2(0, -110));
    EXPECT_EQ(list->GetItemAnchorPos(2), glm::vec2(0, -370));
    EXPECT_EQ(list->GetItemSize(3), glm::vec2(0.0f));
    EXPECT_TRUE(log.Contains("Current index is out of range:3"));
}

TEST_F(DiffSizeList, ProgressRunsToOneAtTheEndAndForAnEmptyList) {
    scroll = MakeView<ReScrollRect>("Notice", {300, 300});
    auto* list = scroll->gameObject()->AddComponent<Progress>();
    list->spacing = {10, 10};
    list->itemPrefab = MakeItem("Paragraph", {300, 10});
    list->ClearItems();
    EXPECT_FLOAT_EQ(list->last, 1);  // 1 / (0 + 2 - 1)
    for (float h : {100.0f, 250.0f, 80.0f}) list->AddItem(int(list->lstData.size()), {300, h});
    EXPECT_FLOAT_EQ(list->last, 1);  // start 1, window 3: (1 + 1) / (3 + 2 - 3)
}

TEST_F(DiffSizeList, ADragEndingAtTheTopTakesTheOlderPageOnceASecondAndKeepsTheView) {
    UIDiffSizeWarpContent* list = MakeList();
    list->needMoveTop = false;
    list->AddItem(0, {300, 100});
    list->AddItem(1, {300, 250});
    list->AddItem(2, {300, 80});
    Step();  // the bar follows the content: at the top, value 1
    ASSERT_FLOAT_EQ(scroll->verticalScrollbar()->value(), 1);

    // Pulled down at the top with no page waiting: the request is made, the next second closed.
    Drag({100, 230}, {100, 200});
    EXPECT_FALSE(list->isLoadHistory);
    Step();
    list->AddItem(0, {300, 40}, 0);
    list->AddItem(1, {300, 60}, 0);
    Drag({100, 230}, {100, 200});
    Step(20);
    EXPECT_EQ(list->lstTopData.size(), 2u);
    EXPECT_EQ(list->lstData.size(), 3u);

    Step(45);  // the second is over
    EXPECT_TRUE(list->isLoadHistory);
    float before = scroll->content()->anchoredPosition().y;
    Drag({100, 230}, {100, 200});
    EXPECT_TRUE(list->lstTopData.empty());
    EXPECT_EQ(list->lstData.size(), 3u);
    Step(15);  // 0.2 s
    ASSERT_EQ(list->lstData.size(), 5u);
    std::vector<int> indices;
    for (const ListItemData& item : list->lstData) indices.push_back(item.index);
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list->lstData[0].itemSize.y, 40);
    EXPECT_EQ(list->lstData[2].itemSize.y, 100);
    // Moved up by their heights and gaps (50 + 70) less the drag's 30.
    EXPECT_FLOAT_EQ(scroll->content()->anchoredPosition().y, before + 120 - 30);
    EXPECT_FLOAT_EQ(scroll->content()->sizeDelta().y, 460 + 120);
}

TEST_F(DiffSizeList, ABarBetweenTheEndsAsksForNothing) {
    UIDiffSizeWarpContent* list = MakeList();
    for (int i = 0; i < 6; ++i) list->AddItem(i, {300, 100});
    list->AddItem(0, {300, 50}, 0);
    list->AddItem(0, {300, 50}, 2);
    scroll->SetVerticalNormalizedPosition(0.5f);
    Step();
    Drag({100, 200}, {100, 210});
    Step(20);
    EXPECT_EQ(list->lstData.size(), 6u);
    EXPECT_TRUE(list->isLoadHistory);
    EXPECT_TRUE(list->isLoadNew);
}

TEST_F(DiffSizeList, ASidewaysListTakesOlderPagesAtItsLeftEndAndMovesAlongX) {
    UIDiffSizeWarpContent* list = MakeList(Layout::Horizontal);
    for (int i = 0; i < 4; ++i) list->AddItem(i, {120, 300});
    engine::RectTransform* content = scroll->content();
    EXPECT_FLOAT_EQ(content->sizeDelta().x, 4 * 130);
    EXPECT_EQ(list->GetItemAnchorPos(2), glm::vec2(260, 0));
    EXPECT_FALSE(scroll->vertical);
    Step();
    ASSERT_FLOAT_EQ(scroll->horizontalScrollbar()->value(), 0);  // at the left end
    list->AddItem(0, {80, 300}, 0);
    float before = content->anchoredPosition().x;
    Drag({100, 200}, {125, 200});
    Step(15);
    ASSERT_EQ(list->lstData.size(), 5u);
    EXPECT_FLOAT_EQ(list->lstData[0].itemSize.x, 80);
    EXPECT_FLOAT_EQ(content->sizeDelta().x, 4 * 130 + 90);
    // Left by the page's width and gap (90) less the drag's 25.
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, before - (90 - 25));
}

}  // namespace
