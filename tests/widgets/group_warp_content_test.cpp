// The grouped recycling list: header and item offsets, opening a group, the header that sticks
// to the top edge, running indices, growing a group, and two lists of one template.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/widgets/list_fixture.h"
#include "widgets/ui_group_warp_content.h"

namespace {

using engine::GameObject;
using Record = UIGroupWarpContent::GroupWarpItemData;

// Builds lists from two shared templates and checks them through their own records. Init takes the
// item count of each group and ClickHeader opens one; both lay the list out, while a scroll
// position set by hand needs a call to LayoutAll. A record holds an object in ItemPoolCtrl just
// while it is shown, so the tests read that pointer both for visibility and, through Offset, for
// the position. The fill callback appends to calls, which gives the order of the fills.
class GroupWarpContent : public widgets_testing::ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        header = MakeItem("Header", {300, 40});
        item = MakeItem("Row", {300, 30});
    }
    // Header 40, item 30, gap 10, a band of 400 below the top edge.
    UIGroupWarpContent* MakeList(const std::string& name = "Groups") {
        engine::ScrollRect* scroll = MakeView(name);
        scroll->horizontal = false;
        auto* list = scroll->gameObject()->AddComponent<UIGroupWarpContent>();
        list->headerHeight = 40;
        list->cellHeight = 30;
        list->heightSpace = 10;
        list->viewPixel = 400;
        list->scrollRect = scroll;
        list->content = scroll->content();
        list->goItemPrefab = item;
        list->goHeaderPrefab = header;
        // Logs the template's name, the index and the open flag, so header and row fills share one
        // ordered list.
        list->onInitializeItem = [this](GameObject* go, const std::string& name, int32_t index, bool open) {
            calls.emplace_back(name, index, open);
            (void)go;
        };
        return list;
    }
    // The offset below the content's top at which the record's object sits.
    static float Offset(const Record& r) { return -r.ItemPoolCtrl->transform()->localPosition().y; }

    GameObject* header = nullptr;
    GameObject* item = nullptr;
    std::vector<std::tuple<std::string, int, bool>> calls;
};

TEST_F(GroupWarpContent, OpeningAGroupLaysItsItemsOutAndStretchesTheContent) {
    UIGroupWarpContent* list = MakeList();
    list->Init({2, 3});
    engine::RectTransform* content = list->content.get();
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 90);  // 2 x 40 + 10, both closed
    ASSERT_TRUE(list->groupList[0].ItemPoolCtrl && list->groupList[1].ItemPoolCtrl);
    EXPECT_FLOAT_EQ(Offset(list->groupList[0]), 0);
    // The first header's 40 and the gap of 10.
    EXPECT_FLOAT_EQ(Offset(list->groupList[1]), 50);
    EXPECT_FALSE(list->groupList[0].ChildItemList->at(0).ItemPoolCtrl);

    // Drops the fills made by Init, so the indices below count from the click.
    calls.clear();
    list->ClickHeader(0);
    const Record& g0 = list->groupList[0];
    EXPECT_FLOAT_EQ(g0.BoundY, 120);  // 40 + 2 x (30 + 10)
    // The first row starts at 40 + 10 = 50, the second at 50 + 30 + 10 = 90, and the next header
    // at 90 + 30 + 10 = 130. The content ends with that header, at 130 + 40 = 170.
    EXPECT_FLOAT_EQ(Offset(g0.ChildItemList->at(0)), 50);
    EXPECT_FLOAT_EQ(Offset(g0.ChildItemList->at(1)), 90);
    EXPECT_FLOAT_EQ(Offset(list->groupList[1]), 130);
    EXPECT_FLOAT_EQ(content->sizeDelta().y, 170);
    ASSERT_FALSE(calls.empty());
    // The header is filled again with its new open state before its rows; rows report false even
    // though their group is open.
    EXPECT_EQ(calls[0], std::make_tuple(std::string("Header"), 0, true));
    EXPECT_EQ(calls[1], std::make_tuple(std::string("Row"), 0, false));
    EXPECT_EQ(calls[2], std::make_tuple(std::string("Row"), 1, false));
    // Headers are drawn over the items.
    EXPECT_EQ(list->groupList[1].ItemPoolCtrl->transform()->GetSiblingIndex(), content->childCount() - 1);
}

TEST_F(GroupWarpContent, AnOpenHeaderSticksToTheTopEdgeUntilItsGroupEnds) {
    UIGroupWarpContent* list = MakeList();
    list->Init({2, 3});
    list->ClickHeader(0);
    struct Case {
        float scrolled, headerAt;
    } cases[] = {{0, 0}, {60, 60}, {100, 80}};
    // The group ends at 120 and its header is 40 high, so the header can go no lower than 80. At
    // 60 it sits right at the top edge; at 100 the end of the group holds it at 80, partly pushed
    // out of view.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scrolled);
        list->content->SetAnchoredPosition({0, c.scrolled});
        list->LayoutAll();
        ASSERT_TRUE(list->groupList[0].ItemPoolCtrl);
        EXPECT_FLOAT_EQ(Offset(list->groupList[0]), c.headerAt);
    }
    // Scrolled past the whole group: header 0 is given back.
    list->content->SetAnchoredPosition({0, 125});
    list->LayoutAll();
    EXPECT_FALSE(list->groupList[0].ItemPoolCtrl);
}

TEST_F(GroupWarpContent, RunningIndicesFollowTheGroupCounts) {
    UIGroupWarpContent* list = MakeList();
    list->Init({2, 3});
    auto indices = [&](int g) {
        std::vector<int> out;
        for (const Record& r : *list->groupList[size_t(g)].ChildItemList) out.push_back(r.Index);
        return out;
    };
    // Indices run on through the groups: group 0 holds 0 and 1, so index 3 is place 3 - 2 = 1 in
    // group 1. Index 5 equals the total and is already out of range, giving -1.
    EXPECT_EQ(indices(1), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(list->GetItemGroupId(3), 1);
    EXPECT_EQ(list->GetItemIndexInGroup(3), 1);
    EXPECT_EQ(list->GetItemGroupId(5), -1);
    EXPECT_EQ(list->GetItemIndexInGroup(5), -1);
    EXPECT_EQ(list->GetGroupCount(2), -1);

    // Growing group 0 to three items moves the start of group 1 from 2 to 3.
    list->AddItem(0, 1);
    EXPECT_EQ(list->GetGroupCount(0), 3);
    EXPECT_EQ(indices(1), (std::vector<int>{3, 4, 5}));
    // Asking for too many is refused as a whole, not cut down to what the group has.
    list->DelItem(1, 4);  // more than it has: nothing
    EXPECT_EQ(list->GetGroupCount(1), 3);
    list->DelItem(1, 2);
    EXPECT_EQ(indices(1), (std::vector<int>{3}));
    // The argument is the new group's item count. It starts open, unlike the groups from Init, and
    // its indices follow the 3 + 1 items before it.
    list->AddHeader(2);
    EXPECT_EQ(list->groupList.size(), 3u);
    EXPECT_TRUE(list->groupList[2].IsOpen);
    EXPECT_EQ(indices(2), (std::vector<int>{4, 5}));

    std::vector<int> before = list->GroupDataCounts;
    list->Init({});  // an empty array changes nothing
    EXPECT_EQ(list->GroupDataCounts, before);
}

TEST_F(GroupWarpContent, TwoListsOfOneTemplateKeepTheirObjectsApart) {
    UIGroupWarpContent* a = MakeList("A");
    UIGroupWarpContent* b = MakeList("B");
    a->Init({2, 3});
    b->Init({2, 3});
    a->ClickHeader(0);
    b->ClickHeader(0);
    // Both lists use the key "Row", but each must have its own pool behind it; with a shared one,
    // resetting list a could take rows that b is showing.
    EXPECT_EQ(a->ItemPool.count("Row"), 1u);
    EXPECT_NE(a->ItemPool["Row"].get(), b->ItemPool["Row"].get());
    a->Init({1, 1});  // takes back only its own objects
    for (const Record& r : *b->groupList[0].ChildItemList) {
        ASSERT_TRUE(r.ItemPoolCtrl);
        EXPECT_TRUE(r.ItemPoolCtrl->gameObject()->activeSelf());
        EXPECT_EQ(r.ItemPoolCtrl->transform()->parent(), b->content->transform());
    }
    // The pool's name is copied now, because the list that leads to it is gone after the
    // destruction.
    std::string aRows = a->ItemPool["Row"]->Name();
    engine::Destroy(a->gameObject());
    // Lets a frame pass so that the destruction has taken effect; the list's pool must go with it,
    // while b keeps its own pool and its visible row.
    Step();
    EXPECT_FALSE(pools->CheckPoolExist(aRows));
    ASSERT_TRUE(b->ItemPool["Row"]);
    EXPECT_TRUE(b->groupList[0].ChildItemList->at(1).ItemPoolCtrl->gameObject()->activeSelf());
}

}  // namespace
