// The fixed-cell recycling list: geometry, the window as the content scrolls, item callbacks,
// adding and removing records, the press, stop and snap behaviour, the grid-layout choice and
// the list's own pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "engine/input/input.h"
#include "tests/widgets/list_fixture.h"
#include "widgets/ui_warp_content.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using Arrangement = UIWarpContent::Arrangement;

class WarpContent : public widgets_testing::ListFixture {
protected:
    // A list of 100 x 50 cells with gaps 10 and 5 (P(x) 110, P(y) 55), 4 per line.
    UIWarpContent* MakeList(Arrangement arrangement, int viewCount = 3, const std::string& name = "List") {
        engine::ScrollRect* scroll = MakeView(name);
        scroll->horizontal = arrangement == Arrangement::Horizontal;
        scroll->vertical = arrangement == Arrangement::Vertical;
        auto* list = scroll->gameObject()->AddComponent<UIWarpContent>();
        list->arrangement = arrangement;
        list->maxPerLine = 4;
        list->cellWidth = 100;
        list->cellHeight = 50;
        list->cellWidthSpace = 10;
        list->cellHeightSpace = 5;
        list->viewCount = viewCount;
        list->scrollRect = scroll;
        list->content = scroll->content();
        list->goItemPrefab = item ? item : (item = MakeItem("Item", {100, 50}));
        list->onInitializeItem = [this](GameObject* go, int32_t index) { calls.emplace_back(go->name(), index); };
        return list;
    }
    // The data indices whose records hold an object.
    static std::vector<int> Held(const UIWarpContent& list) {
        std::vector<int> out;
        for (const WarpItemData& r : list.m_kItemList)
            if (r.ItemPoolCtrl) out.push_back(r.Index);
        return out;
    }
    static std::vector<int> Range(int from, int to) {
        std::vector<int> out;
        for (int i = from; i <= to; ++i) out.push_back(i);
        return out;
    }

    GameObject* item = nullptr;
    std::vector<std::pair<std::string, int>> calls;
};

TEST_F(WarpContent, LaysOutCellsAndSizesTheContentAlongItsAxis) {
    struct Case {
        Arrangement arrangement;
        glm::vec2 contentSize;
        glm::vec3 item9;
    } cases[] = {
        {Arrangement::Vertical, {300, 325}, {110, -110, 0}},    // 6 lines: 6 x 50 + 5 x 5
        {Arrangement::Horizontal, {660, 400}, {220, -55, 0}},  // 6 lines: 6 x 100 + 6 x 10
        {Arrangement::Ignore, {300, 400}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.arrangement));
        UIWarpContent* list = MakeList(c.arrangement, 6, "List" + std::to_string(int(c.arrangement)));
        list->Init(23);
        EXPECT_EQ(list->scrollRect->content()->sizeDelta(), c.contentSize);
        EXPECT_EQ(list->getLocalPositionByIndex(9), c.item9);
        if (c.arrangement != Arrangement::Ignore) {
            auto* shown = list->m_kItemList[9].ItemPoolCtrl.get();
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->transform()->localPosition(), c.item9);
            EXPECT_EQ(shown->gameObject()->name(), "Item9");
        }
    }
}

TEST_F(WarpContent, ScrollingMovesTheWindowAndFillsOnlyTheRecordsEnteringIt) {
    UIWarpContent* list = MakeList(Arrangement::Vertical);
    list->Init(60);
    RectTransform* content = list->content.get();
    EXPECT_EQ(Held(*list), Range(0, 11));
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_EQ(calls[11], std::make_pair(std::string("Item11"), 11));
    Step();  // the list starts dirty: every shown item is filled once more
    EXPECT_EQ(calls.size(), 24u);

    // Scrolled down to 154 with P(y) 55: line 2, so indices 8 to 19.
    calls.clear();
    content->SetAnchoredPosition({0, 154});
    Step();
    EXPECT_EQ(list->GetCurrentScrollPerLineIndex(), 2);
    EXPECT_EQ(Held(*list), Range(8, 19));
    std::vector<std::pair<std::string, int>> entering;
    for (int i = 12; i <= 19; ++i) entering.emplace_back("Item" + std::to_string(i), i);
    EXPECT_EQ(calls, entering);
    // Objects given back are named after the template again and wait in the pool, hidden.
    EXPECT_EQ(Shown(content).size(), 12u);
    EXPECT_EQ(list->m_kItemPool->GetAllCount(), 12);

    // A jump far down and back, then pulled past the top: line 0.
    content->SetAnchoredPosition({0, 6 * 55 + 1});
    Step();
    EXPECT_EQ(Held(*list), Range(24, 35));
    content->SetAnchoredPosition({0, -30});
    Step();
    EXPECT_EQ(list->GetCurrentScrollPerLineIndex(), 0);
    EXPECT_EQ(Held(*list), Range(0, 11));
    for (int i = 0; i <= 11; ++i)
        EXPECT_EQ(list->m_kItemList[size_t(i)].ItemPoolCtrl->transform()->localPosition(), list->getLocalPositionByIndex(i));

    // Jumps of every size: the window is always lines L to L + 2, and only records that were
    // not held before are filled.
    const int lines[] = {1, 3, 2, 9, 0, 5, 6, 4, 12, 11, 0, 7};
    for (int line : lines) {
        SCOPED_TRACE(line);
        std::vector<int> held = Held(*list);
        std::set<int> before(held.begin(), held.end());
        calls.clear();
        list->setUpdateRectItem(line);
        EXPECT_EQ(Held(*list), Range(line * 4, line * 4 + 11));
        for (const auto& [name, index] : calls) EXPECT_FALSE(before.contains(index)) << index;
        EXPECT_EQ(calls.size(), size_t(12 - std::count_if(before.begin(), before.end(), [&](int i) { return i / 4 >= line && i / 4 < line + 3; })));
        EXPECT_EQ(Shown(content).size(), 12u);
    }
}

TEST_F(WarpContent, AddingAndRemovingRecordsKeepsTheWindowAndDirtiesWhatShifted) {
    UIWarpContent* list = MakeList(Arrangement::Vertical);
    list->Init(10);
    Step();
    EXPECT_FALSE(list->isDirty);

    list->AddItem(11);  // beyond dataCount: ignored
    EXPECT_EQ(list->dataCount, 10);
    list->AddItem(10);  // appends; nothing shown sits at or above 10 yet
    EXPECT_EQ(list->dataCount, 11);
    EXPECT_EQ(list->m_kItemList.back().Index, 10);
    EXPECT_EQ(Held(*list), Range(0, 10));
    EXPECT_FALSE(list->isDirty);
    list->AddItem(5);  // appends too, and the shown 5 to 10 must show the inserted data
    EXPECT_EQ(list->dataCount, 12);
    EXPECT_EQ(Held(*list), Range(0, 11));
    EXPECT_TRUE(list->isDirty);
    Step();

    list->DelItem(12);  // out of range
    EXPECT_EQ(list->dataCount, 12);
    list->DelItem(11);
    list->DelItem(2);  // the last record goes; the shown ones from 2 on show shifted data
    EXPECT_EQ(list->dataCount, 10);
    EXPECT_EQ(list->m_kItemList.size(), 10u);
    EXPECT_EQ(Held(*list), Range(0, 9));
    EXPECT_TRUE(list->isDirty);
    calls.clear();
    Step();
    EXPECT_EQ(calls.size(), 10u);
    EXPECT_EQ(list->content->sizeDelta().y, 3 * 50 + 2 * 5);

    list->UpdateItem(50);
    list->UpdateItem(9);
    EXPECT_TRUE(list->isDirty);

    list->ClearItems();
    EXPECT_EQ(list->dataCount, 0);
    EXPECT_TRUE(Held(*list).empty());
    EXPECT_TRUE(Shown(list->content.get()).empty());
}

TEST_F(WarpContent, SnapStepEasesTheNearestItemOntoTheAnchor) {
    UIWarpContent* list = MakeList(Arrangement::Vertical);
    list->CanLerp = true;
    list->Init(40);
    Step();  // the anchor is fixed before the first frame
    RectTransform* content = list->content.get();
    glm::vec3 anchor = list->anchor;
    content->SetAnchoredPosition({0, 20});
    Step();  // moving: no snap
    EXPECT_NEAR(content->anchoredPosition().y, 20, 1e-4);
    Step();  // at rest: item 0, 20 above the anchor, is the nearest; one step of 3 / 6.8 remains
    EXPECT_NEAR(content->position().y - anchor.y, 20 * 3 / 6.8f, 1e-3);
    EXPECT_FALSE(list->scrollRect->inertia);
    EXPECT_GE(list->GetCurrentLerpIndex(), 0);
    Step(60);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3);
    EXPECT_TRUE(list->scrollRect->inertia);
}

TEST_F(WarpContent, APressAnywhereNotifiesOnceAndTheStopFollowsAtRest) {
    UIWarpContent* list = MakeList(Arrangement::Vertical);
    list->Init(40);
    int pressed = 0, stopped = 0;
    list->onBeginDrag = [&] { ++pressed; };
    list->onStop = [&] { ++stopped; };
    Step();
    input().BeginTouch(0, {5, 5});  // far outside the list
    Step(3);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(list->isDragging);
    list->content->SetAnchoredPosition({0, 100});
    Step();
    EXPECT_EQ(stopped, 0);
    input().EndTouch(0, {5, 5});
    Step(2);
    EXPECT_EQ(stopped, 1);
    Step(5);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(pressed, 1);
}

TEST_F(WarpContent, TheGridLayoutChoiceFollowsEveryCount) {
    UIWarpContent* list = MakeList(Arrangement::Vertical);
    auto* grid = list->content->gameObject()->AddComponent<engine::GridLayoutGroup>();
    list->FixMaxCount = 5;
    list->Init(3);
    EXPECT_TRUE(grid->enabled());
    EXPECT_FALSE(list->scrollRect->enabled());
    EXPECT_FALSE(list->gameObject()->GetComponent<engine::Image>()->raycastTarget());
    list->Init(20);
    EXPECT_FALSE(grid->enabled());
    EXPECT_TRUE(list->scrollRect->enabled());
    EXPECT_TRUE(list->gameObject()->GetComponent<engine::Image>()->raycastTarget());
}

TEST_F(WarpContent, EachListHasItsOwnPoolWhichGoesWithIt) {
    UIWarpContent* a = MakeList(Arrangement::Vertical, 3, "A");
    UIWarpContent* b = MakeList(Arrangement::Vertical, 3, "B");
    a->Init(12);
    b->Init(12);
    ASSERT_NE(a->m_sPoolName, b->m_sPoolName);
    EXPECT_EQ(a->m_sPoolName, "Item" + std::to_string(a->GetInstanceID()));
    a->Init(12);  // takes back its own objects only
    EXPECT_EQ(Held(*b), Range(0, 11));
    for (int i : Held(*b)) EXPECT_TRUE(b->m_kItemList[size_t(i)].ItemPoolCtrl->gameObject()->activeSelf());
    std::string name = a->m_sPoolName;
    engine::Destroy(a->gameObject());
    Step();
    EXPECT_FALSE(pools->CheckPoolExist(name));
    EXPECT_TRUE(pools->CheckPoolExist(b->m_sPoolName));
}

TEST_F(WarpContent, MissingReferencesAreReportedAndLeaveTheListEmpty) {
    auto* list = MakeView("Bare")->gameObject()->AddComponent<UIWarpContent>();
    list->Init(5);
    EXPECT_TRUE(list->m_kItemList.empty());
    EXPECT_TRUE(log.Contains("异常:请检测<Bare>对象上UIWarpContent对应ScrollRect、Content、GoItemPrefab 是否存在值...."));
}

TEST_F(WarpContent, AimingScrollsTheNumberedItemIntoPlace) {
    UIWarpContent* list = MakeList(Arrangement::Vertical);
    list->maxPerLine = 1;
    list->visibleCount = 4;
    list->Init(20);
    Step();
    engine::ScrollRect* scroll = list->scrollRect.get();
    // Item 5 first: 4 lines down of a range of 16 lines.
    list->AimAtFirstPos(5);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 4.0f / 16, 1e-4);
    list->AimAtFirstPos(1);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4);
    list->AimAtFirstPos(21);  // beyond the data: nothing
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4);
    // As many items as fit: nothing to scroll, and no division by zero.
    list->Init(4);
    list->AimAtEndPos(4);
    EXPECT_TRUE(std::isfinite(list->content->anchoredPosition().y));
}

}  // namespace
