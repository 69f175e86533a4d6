// The snap layout: one critically damped step per frame once the content is slow, masked by
// the snapping axes, one refresh per settle, jumps, and items made first with the jump re-applied.
#include <gtest/gtest.h>

#include "engine/lua/binding.h"
#include "tests/widgets/list_fixture.h"
#include "widgets/scroll_view_layout.h"

namespace {

using engine::GameObject;

// Fixture with five rows under the content of a vertical snap list. A test places the anchor
// relative to a row, then steps frames or calls the layout directly and checks how far the content
// moved. Helpers read positions afresh on each call, so values from before a step must be kept in
// a local.
class SnapLayout : public widgets_testing::ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        view = MakeView("Picker");
        // Unrestricted movement keeps the scroll view from pulling the content back into bounds,
        // which would mix with the movement being measured.
        view->movementType = engine::ScrollRect::MovementType::Unrestricted;
        for (int i = 0; i < 5; ++i) {
            GameObject* row = MakeRect("Row" + std::to_string(i), view->content());
            // Rows are 100 apart, from y -50 for row 0 to -450 for row 4.
            row->transform()->SetLocalPosition({50, -50.0f - 100.0f * float(i), 0});
        }
        anchor = MakeRect("Anchor", canvas->transform());
        layout = view->gameObject()->AddComponent<ScrollViewLayout>();
        layout->scroll = engine::Ref<engine::ScrollRect>(view);
        layout->anchorObject = engine::Ref<GameObject>(anchor);
        layout->LayoutParent = engine::Ref<engine::Transform>(view->content());
        layout->lerpType = ScrollViewLayout::LerpType::Vertical;
        Step();
    }
    void TearDown() override {
        layout = nullptr;
        ListFixture::TearDown();
        // The Lua state goes after the base teardown, since functions handed to the layout were
        // taken from it.
        lua.reset();
    }
    glm::vec3 ContentPos() const { return view->content()->position(); }
    glm::vec3 Row(int i) const { return view->content()->children()[size_t(i)]->position(); }
    // Assigns the chunk, a Lua function expression, to the global fn, then takes it from the stack
    // top and pops it to leave the stack balanced.
    engine::lua::LuaFunction Script(const char* chunk) {
        if (!lua) lua = std::make_unique<engine::lua::LuaState>();
        lua->DoString(std::string("fn = ") + chunk, "test");
        lua_getglobal(lua->L(), "fn");
        auto fn = engine::lua::LuaFunction::FromStack(lua->L(), -1);
        lua_pop(lua->L(), 1);
        return fn;
    }
    // A global that was never set reads as 0. Script must have run first, because it creates the
    // state.
    double Number(const char* global) {
        lua_getglobal(lua->L(), global);
        double v = lua_tonumber(lua->L(), -1);
        lua_pop(lua->L(), 1);
        return v;
    }

    engine::ScrollRect* view = nullptr;
    GameObject* anchor = nullptr;
    ScrollViewLayout* layout = nullptr;
    std::unique_ptr<engine::lua::LuaState> lua;
};

TEST_F(SnapLayout, StepsTowardsTheNearestRowAndRefreshesOncePerSettle) {
    layout->SetRefreshFunc(Script("function() refreshes = (refreshes or 0) + 1 end"));
    anchor->transform()->SetPosition(Row(2));
    layout->CanLerp = true;
    Step(3);
    EXPECT_EQ(Number("refreshes"), 1) << "settled on the row already there";

    // Row 2 is nearest, 40 below and 30 to the left of the anchor.
    anchor->transform()->SetPosition(Row(2) + glm::vec3(30, 40, 0));
    engine::PointerEventData e(engine::EventSystem::current());
    layout->OnBeginDrag(e);
    layout->OnEndDrag(e);
    const glm::vec3 before = ContentPos();
    const glm::vec3 target = before + glm::vec3(0, 40, 0);
    Step();
    EXPECT_EQ(layout->anchorIndex, 2);
    // The remaining distance shrinks from 40 to about 29.5, so the content has risen about 10.5
    // after one frame.
    EXPECT_NEAR(ContentPos().y, target.y + 0.7366f * (before.y - target.y), 1e-2f);
    EXPECT_FLOAT_EQ(ContentPos().x, before.x) << "a vertical snap never moves sideways";
    EXPECT_FALSE(view->inertia) << "inertia off while snapping";

    // The cap makes a snap that never settles fail at the assertion below instead of hanging the
    // run.
    for (int i = 0; i < 120 && layout->isLerping; ++i) Step();
    ASSERT_FALSE(layout->isLerping);
    EXPECT_NEAR(Row(2).y, anchor->transform()->position().y, 0.05f);
    EXPECT_FLOAT_EQ(ContentPos().x, before.x);
    EXPECT_TRUE(view->inertia);
    Step(10);
    // One refresh from the first settle and one from this snap; the ten idle frames add none.
    EXPECT_EQ(Number("refreshes"), 2);
}

TEST_F(SnapLayout, AFastContentDoesNotSnapAndNothingSnapsWithoutCanLerp) {
    anchor->transform()->SetPosition(Row(1) + glm::vec3(0, 40, 0));
    view->content()->Translate({0, 20, 0});  // moved 20 units since the last frame
    layout->CanLerp = true;
    // Taken after the move of 20, so any difference comes from the layout.
    glm::vec3 before = ContentPos();
    Step();
    EXPECT_EQ(ContentPos(), before);

    // The content is now at rest, so only the flag holds the snap back.
    layout->CanLerp = false;
    Step(5);
    EXPECT_EQ(ContentPos(), before);
}

TEST_F(SnapLayout, AJumpMovesOnEveryAxisAndACreatedFirstItemJumpsBackLater) {
    anchor->transform()->SetPosition(Row(3) + glm::vec3(30, 40, 5));
    // The jump takes effect without a frame, and sideways too, although the lerp type is vertical.
    // Depth is left out: the anchor's z offset of 5 is not followed.
    layout->LerpToIndex(3);
    EXPECT_NEAR(Row(3).x, anchor->transform()->position().x, 1e-3f);
    EXPECT_NEAR(Row(3).y, anchor->transform()->position().y, 1e-3f);
    EXPECT_FLOAT_EQ(ContentPos().z, 0);

    GameObject* prefab = MakeItem("New", {100, 100});
    auto made = Script("function(go) made = (made or 0) + 1 end");
    GameObject* item = layout->CreateWithGameobject(prefab, made);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(view->content()->children().front(), item->transform());
    EXPECT_EQ(item->transform()->localPosition(), glm::vec3(0));
    EXPECT_EQ(Number("made"), 1);
    // Pushes the content off its place so that the repeated jump shows.
    view->content()->Translate({0, 300, 0});
    const glm::vec3 moved = ContentPos();
    Step();
    EXPECT_EQ(ContentPos(), moved) << "not before 0.05 s";
    Step(3);
    // The new item sits at index 0, so index 3 is now the object named Row2; the jump is repeated
    // by index, not by object.
    EXPECT_NEAR(Row(3).y, anchor->transform()->position().y, 1e-3f);
    EXPECT_NEAR(Row(3).x, anchor->transform()->position().x, 1e-3f);

    GameObject* last = layout->Create(made);
    EXPECT_EQ(last, nullptr) << "no item template set";
    layout->itemPrefab = engine::Ref<GameObject>(prefab);
    last = layout->Create(made);
    EXPECT_EQ(view->content()->children().back(), last->transform());
    // The call without a template did not run the callback: one count comes from the item made
    // first, one from the item made last.
    EXPECT_EQ(Number("made"), 2);
}

TEST_F(SnapLayout, ClosestIndexIsMinusOneWithoutChildren) {
    // Loops over a copy, because destroying a child changes the content's own list.
    for (engine::Transform* t : std::vector<engine::Transform*>(view->content()->children())) engine::DestroyImmediate(t->gameObject());
    EXPECT_EQ(layout->getClosestIndex(), -1);
    layout->CanLerp = true;
    // Frames with no row to snap to must pass without reading a child at index -1.
    Step(2);
}

}  // namespace
