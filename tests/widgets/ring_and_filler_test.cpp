// The ring list (arcs, item angles, the window around the current index, the elastic bound and
// the drags it ignores) and the grid filler (reused, made and hidden children; container sizes).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/widgets/list_fixture.h"
#include "widgets/prefab_helper.h"
#include "widgets/ui_ring_wrap_content.h"

namespace {

using engine::GameObject;
using Direction = UIRingWrapContent::Direction;
using ShowType = UIRingWrapContent::ShowType;

// Builds rings whose numbers are easy to follow: an item and its gap take 40 degrees, the view arc
// is 3 * 30 + 2 * 10 = 110 degrees, and six items fill 6 * 30 + 5 * 10 = 230.
class RingList : public widgets_testing::ListFixture {
protected:
    // Items of 30 degrees with gaps of 10 from 90 degrees, three in view, on a radius of 100.
    UIRingWrapContent* MakeRing(Direction direction = Direction::clockwise) {
        // Leaves InitItem to the caller, so a test can still change fields such as m_ShowType
        // before the items are laid out.
        GameObject* go = MakeRect("Ring", canvas->transform());
        RT(go)->SetSizeDelta({400, 400});
        GameObject* content = MakeRect("Content", go->transform());
        auto* ring = go->AddComponent<UIRingWrapContent>();
        ring->m_Content = RT(content);
        ring->m_ItemPrefab = MakeItem("Slot", {40, 40});
        ring->m_Radius = 100;
        ring->m_OneItemAngle = 30;
        ring->m_ItemOffsetAngle = 10;
        ring->m_StartAngle = 90;
        ring->m_ViewItemNum = 3;
        ring->m_Direction = direction;
        ring->onInitializeItem = [this](GameObject*, int32_t index) { filled.push_back(index); };
        return ring;
    }
    // The list keeps an entry for items outside the window too, with an empty ItemObj. This
    // returns the indices of those that have an object at the moment.
    static std::vector<int> Existing(const UIRingWrapContent& ring) {
        std::vector<int> out;
        for (const auto& item : ring.m_kItemList)
            if (item.ItemObj) out.push_back(item.Index);
        return out;
    }
    // Released at an angle: the late steps ease it towards the bound.
    static void ReleaseAt(UIRingWrapContent* ring, float angle) {
        // Current and target angle are set alike and the velocity is cleared, so a later movement
        // can come just from the pull of the bound.
        ring->m_fCurContentAngle = ring->m_fTarContentAngle = angle;
        ring->m_fVelocity = 0;
        ring->m_Dragging = false;
    }
    std::vector<int> filled;
};

TEST_F(RingList, ArcsAndItemAnglesFollowTheAuthoredAngles) {
    for (Direction d : {Direction::clockwise, Direction::contraclockwise}) {
        UIRingWrapContent* ring = MakeRing(d);
        ring->InitItem(6);
        ASSERT_TRUE(ring->m_ViewBound && ring->m_ContentBound);
        EXPECT_FLOAT_EQ(ring->m_ViewBound->min(), 90);
        EXPECT_FLOAT_EQ(ring->m_ViewBound->max(), 200);
        EXPECT_FLOAT_EQ(ring->m_ContentBound->max(), 320);
        // Item 2 lies two steps of 40 degrees from the start angle: 90 + 80 = 170 clockwise, 90 -
        // 80 = 10 the other way. The arcs above are the same for both directions.
        float degrees = d == Direction::clockwise ? 170 : 10;
        glm::vec3 p = ring->ItemPosition(2);
        EXPECT_NEAR(p.x, 100 * std::cos(degrees * 0.017453292f), 1e-3);
        EXPECT_NEAR(p.y, 100 * std::sin(degrees * 0.017453292f), 1e-3);
        // Destroy takes effect during the Step that follows, so the first ring is gone before the
        // second is built.
        engine::Destroy(ring->gameObject());
        Step();
    }
    // The centre is (90 + 200) / 2 = 145 and the extents are half the arc of 110.
    EXPECT_EQ(AngleBounds(90, 200).ToString(), "AngleBounds: center[145],extents[55],min[90],max[200]");
}

TEST_F(RingList, TheWindowHoldsTheItemsAroundTheCurrentIndexUpright) {
    UIRingWrapContent* ring = MakeRing();
    ring->InitItem(6);
    EXPECT_EQ(Existing(*ring), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(filled, (std::vector<int>{0, 1, 2}));
    // Turned by 85 degrees, a little over two steps of 40, so the current index is 2. The content
    // then spans 5 to 235 and still covers the view arc of 90 to 200, so Step does not pull it
    // back.
    ReleaseAt(ring, -85);
    ring->UpdateItemPostion();
    Step();
    EXPECT_EQ(ring->CurrentIndex(), 2);
    EXPECT_EQ(Existing(*ring), (std::vector<int>{1, 2, 3, 4}));
    for (const auto& item : ring->m_kItemList) {
        if (GameObject* go = item.ItemObj.get()) {
            // Checks the world rotation: the items stay upright although the ring has turned.
            EXPECT_TRUE(engine::Quaternions::Approximately(go->transform()->rotation(), glm::quat(1, 0, 0, 0)));
        }
    }
    EXPECT_EQ(ring->m_kItemList[4].ItemObj->name(), "Slot4");
    ring->DelItem(1);
    EXPECT_EQ(ring->m_iDataCount, 5);
    // The entries after the deleted one move up and are renumbered, so position and index agree
    // again.
    EXPECT_EQ(ring->m_kItemList[1].Index, 1);
    EXPECT_FLOAT_EQ(ring->m_ContentBound->size(), 5 * 30 + 4 * 10);
}

TEST_F(RingList, AReleasedRingEasesBackInsideTheViewArcInNormalClockwiseModeOnly) {
    // The content arc starts as 90 to 320 and the view arc is 90 to 200. Released at 12 the
    // content begins at 102, past the view's start, and returns to 0. At -140 it ends at 180,
    // short of 200, and goes to -120, where it ends at 200. At -60 it spans 30 to 260, covers the
    // view and stays.
    struct Case {
        Direction direction;
        ShowType show;
        float releasedAt, target;
    } cases[] = {
        {Direction::clockwise, ShowType::Normal, 12, 0},
        {Direction::clockwise, ShowType::Normal, -140, -120},  // content max 180 below 200
        {Direction::clockwise, ShowType::Normal, -60, -60},
        {Direction::clockwise, ShowType::Loop, 12, 12},
        {Direction::contraclockwise, ShowType::Normal, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.releasedAt);
        UIRingWrapContent* ring = MakeRing(c.direction);
        ring->m_ShowType = c.show;
        ring->InitItem(6);
        ReleaseAt(ring, c.releasedAt);
        Step();
        // One step is enough to correct the target; the current angle then eases towards it over
        // the following steps, which is why the second check needs 120 of them and a tolerance.
        EXPECT_FLOAT_EQ(ring->m_fTarContentAngle, c.target);
        Step(120);
        EXPECT_NEAR(ring->m_fCurContentAngle, c.target, 0.1);
        engine::Destroy(ring->gameObject());
        Step();
    }
}

TEST_F(RingList, ADragTurnsTheTargetAndASecondaryButtonDragIsIgnored) {
    UIRingWrapContent* ring = MakeRing();
    // Loop mode has no elastic bound, so the target angle checked below comes from the drag alone.
    ring->m_ShowType = ShowType::Loop;
    ring->InitItem(6);
    Step();  // the canvas takes the screen's size
    engine::PointerEventData e(engine::EventSystem::current());
    // From straight above the ring's centre (667, 375) to straight right of it: a quarter turn.
    e.button = engine::PointerEventData::InputButton::Right;
    e.position = {667, 475};
    ring->OnBeginDrag(e);
    e.position = {767, 375};
    ring->OnDrag(e);
    // The right button's begin was refused, so the drag that follows has nothing to continue and
    // the target stays at 0.
    EXPECT_FALSE(ring->m_Dragging);
    EXPECT_FLOAT_EQ(ring->m_fTarContentAngle, 0);
    e.button = engine::PointerEventData::InputButton::Left;
    e.position = {667, 475};
    ring->OnBeginDrag(e);
    EXPECT_TRUE(ring->m_Dragging);
    e.position = {767, 375};
    ring->OnDrag(e);
    // Straight up is 90 degrees and straight right is 0, so the pointer made a quarter turn
    // clockwise, which adds 90 to the target.
    EXPECT_NEAR(ring->m_fTarContentAngle, 90, 1e-3);
    e.position = {667, 375};  // the centre has no direction: no jump to nowhere
    ring->OnDrag(e);
    EXPECT_TRUE(std::isfinite(ring->m_fTarContentAngle));
    ring->OnEndDrag(e);
    EXPECT_FALSE(ring->m_Dragging);
}

class GridFiller : public widgets_testing::ListFixture {
protected:
    // The existing children are named "Child" and the prefab "Cell", so a test can tell reused
    // objects from new ones.
    PrefabHelper* MakeFiller(int children) {
        GameObject* box = MakeRect("Box", canvas->transform());
        RT(box)->SetSizeDelta({100, 100});
        for (int i = 0; i < children; ++i) MakeRect("Child" + std::to_string(i), box->transform());
        auto* helper = box->AddComponent<PrefabHelper>();
        helper->prefabObj = MakeItem("Cell", {80, 80});
        return helper;
    }
};

TEST_F(GridFiller, ReusesMakesAndHidesChildren) {
    PrefabHelper* helper = MakeFiller(5);
    engine::Transform* box = helper->transform();
    helper->CheckAndCreateObjs(3, 7);
    EXPECT_EQ(helper->mType, 7);
    std::vector<bool> active;
    for (engine::Transform* t : box->children()) active.push_back(t->gameObject()->activeSelf());
    // The first three children are used and the other two hidden, not destroyed, so the next call
    // can take them back.
    EXPECT_EQ(active, (std::vector<bool>{true, true, true, false, false}));
    helper->CheckAndCreateObjs(6, 7);
    ASSERT_EQ(box->childCount(), 6);
    for (engine::Transform* t : box->children()) EXPECT_TRUE(t->gameObject()->activeSelf());
    // rfind with position 0 tests for a prefix, so a suffix added to the copy's name does not
    // matter. Five of the six are the old children; just the last was made from the prefab.
    EXPECT_EQ(box->GetChild(5)->gameObject()->name().rfind("Cell", 0), 0u);
    EXPECT_EQ(box->GetChild(5)->localScale(), glm::vec3(1.0f));
    EXPECT_EQ(static_cast<engine::RectTransform*>(box)->sizeDelta(), glm::vec2(100, 100));  // no grid asked for
}

TEST_F(GridFiller, SizesTheContainerFromItsGrid) {
    // The axis with a gap decides which side of the container is sized; the other side keeps the
    // 100 that MakeFiller gave it.
    struct Case {
        glm::vec2 cell, spacing;
        int count;
        glm::vec2 size;
    } cases[] = {
        {{80, 80}, {10, 0}, 4, {350, 100}},  // a row: 4 x 90 - 10 wide
        {{80, 60}, {0, 12}, 3, {100, 204}},  // a column: 3 x 72 - 12 high
        {{80, 60}, {5, 5}, 3, {100, 100}},   // both gaps: left alone
    };
    for (const Case& c : cases) {
        PrefabHelper* helper = MakeFiller(0);
        auto* grid = helper->gameObject()->AddComponent<engine::GridLayoutGroup>();
        grid->SetCellSize(c.cell);
        grid->SetSpacing(c.spacing);
        // The container is resized just when this is set; the test above leaves it off and the
        // size stays as it was.
        helper->hasGrid = true;
        helper->CheckAndCreateObjs(c.count, 0);
        EXPECT_EQ(static_cast<engine::RectTransform*>(helper->transform())->sizeDelta(), c.size);
        EXPECT_EQ(helper->Grid(), grid);
    }
}

TEST_F(GridFiller, TheDemoPiecesSetUpAListAndShowAnItem) {
    // The harness, on an object above the list, gives the list 50 items and callbacks that do
    // nothing before its first frame.
    GameObject* level = MakeRect("Level", canvas->transform());
    engine::ScrollRect* scroll = MakeView("List");
    // Puts the list below the object that gets the harness, which is where the harness looks for
    // it.
    scroll->transform()->SetParent(level->transform(), false);
    auto* list = scroll->gameObject()->AddComponent<UIWarpContent>();
    list->arrangement = UIWarpContent::Arrangement::Vertical;
    list->cellHeight = 50;
    list->viewCount = 3;
    list->scrollRect = scroll;
    list->content = scroll->content();
    list->goItemPrefab = MakeItem("Row", {100, 50});
    // Added last, when the list has its prefab, view count and content, because the harness hands
    // it the data and callbacks.
    auto* harness = level->AddComponent<UILevelScrollView>();
    Step();
    EXPECT_EQ(harness->warpcontent.get(), list);
    EXPECT_EQ(list->dataCount, 50);
    EXPECT_TRUE(list->onInitializeItem);
    EXPECT_TRUE(list->onStop);
    EXPECT_EQ(Shown(scroll->content()).size(), 3u);

    // The demo item names itself by its index, shows it and takes the item's height.
    GameObject* row = MakeRect("Row", canvas->transform());
    RT(row)->SetSizeDelta({120, 30});
    auto* label = MakeRect("Label", row->transform())->AddComponent<engine::Text>();
    auto* item = row->AddComponent<DiffSizeContentItem>();
    item->text = engine::Ref<engine::Text>(label);
    // The second entry has index 7 at position 1, so the checks can tell the two apart: the label
    // shows 7, while GetItemSize is asked by position 1.
    std::vector<ListItemData> data = {{0, {300, 20}}, {7, {300, 64}}};
    item->SetData(data[1]);
    EXPECT_EQ(label->text(), "7");
    EXPECT_EQ(row->name(), "7");
    // The width of 120 stays as authored and only the height comes from the data.
    EXPECT_EQ(RT(row)->sizeDelta(), glm::vec2(120, 64));
    EXPECT_EQ(item->GetItemSize(1, data), glm::vec2(300, 64));
}

}  // namespace
