// The 2D carousel: set-up order, the incoming entry of either direction, placeholders never left
// in position 0, multi-step scrolls with quicker steps, the Negative filter, swipe thresholds,
// and steps on unscaled time.
#include <gtest/gtest.h>

#include "engine/lua/binding.h"
#include "engine/world.h"
#include "tests/widgets/list_fixture.h"
#include "widgets/enhanced_scroll_view_2d.h"

namespace {

using engine::GameObject;
using Move = EnhancedScrollView2D::ViewMoveType;

// Seven slots serve a carousel that shows five entries; the first and last are spares, hidden
// until a step brings a new entry in. The Lua callbacks append to a log table, so a test can check
// which entries were filled, selected or deselected, and in what order.
class Carousel2D : public widgets_testing::ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        lua = std::make_unique<engine::lua::LuaState>();
        lua->DoString("log = {}", "test");
        view = MakeView<ReScrollRect>("Swipe");
        GameObject* root = MakeRect("Carousel", canvas->transform());
        // Slot i sits at x = 100 * i - 300, so slot 3 is at 0 with full scale and slots 0 and 6
        // are at -300 and 300 with scale 0.7. No two slots share a position or width, so one that
        // ends in the wrong place can be told apart.
        for (int i = 0; i < 7; ++i) {
            GameObject* slot = MakeRect("Slot" + std::to_string(i), root->transform());
            RT(slot)->SetAnchoredPosition({100.0f * float(i) - 300, 0});
            RT(slot)->SetSizeDelta({80.0f + float(i), 80});
            float s = 1.0f - 0.1f * float(std::abs(i - 3));
            slot->transform()->SetLocalScale({s, s, 1});
        }
        carousel = root->AddComponent<EnhancedScrollView2D>();
        carousel->scrollRect = engine::Ref<ReScrollRect>(view);
        carousel->onInitializeItemLua = Fn("function(go, i) log[#log + 1] = 'init ' .. i end");
        carousel->onItemSelectedLua = Fn("function(go, i, on) log[#log + 1] = (on and 'on ' or 'off ') .. i end");
        Step();
    }
    void TearDown() override {
        carousel = nullptr;
        ListFixture::TearDown();
        // The carousel holds functions that belong to this Lua state, so the state goes only after
        // the base TearDown.
        lua.reset();
    }
    // The global fn is just a way to get the chunk's value onto the stack. The next call
    // overwrites it, so the returned LuaFunction has to keep its own reference.
    engine::lua::LuaFunction Fn(const char* chunk) {
        lua->DoString(std::string("fn = ") + chunk, "test");
        lua_getglobal(lua->L(), "fn");
        auto fn = engine::lua::LuaFunction::FromStack(lua->L(), -1);
        lua_pop(lua->L(), 1);
        return fn;
    }
    // The log since the last call.
    std::string Log() {
        lua->DoString("result = table.concat(log, ', ') log = {}", "test");
        lua_getglobal(lua->L(), "result");
        // Copied before the pop, since Lua doesn't promise the pointer once the value has left the
        // stack.
        std::string s = lua_tostring(lua->L(), -1);
        lua_pop(lua->L(), 1);
        return s;
    }
    // Entry indices in order of position; the two spares are not included.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (auto* slot : carousel->viewItems) out.push_back(slot->viewIndex);
        return out;
    }
    void Settle() {
        // The limit keeps a move that never finishes from hanging the test.
        for (int i = 0; i < 200 && carousel->GetMoveFlag(); ++i) Step();
        Step();
    }
    // Only a press and a release are sent, with no drag in between, so the two end points alone
    // decide the swipe.
    void Swipe(glm::vec2 from, glm::vec2 to) {
        engine::PointerEventData e(engine::EventSystem::current());
        e.position = from;
        view->OnPointerDownWithParam(e);
        e.position = to;
        view->OnPointerUpWithParam(e);
    }

    std::unique_ptr<engine::lua::LuaState> lua;
    ReScrollRect* view = nullptr;
    EnhancedScrollView2D* carousel = nullptr;
};

TEST_F(Carousel2D, SetUpAndOneStepEitherWay) {
    carousel->InitItems(8);
    // Slots are filled from the last position to the first, and the selection is reported once all
    // are filled.
    EXPECT_EQ(Log(), "init 4, init 3, init 2, init 1, init 0, on 0");
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(carousel->items.front().mine->activeSelf());
    EXPECT_FALSE(carousel->items.back().mine->activeSelf());

    carousel->OnButtonClicked(int(Move::Positive));
    // The incoming entry is filled and the old one deselected as soon as the step starts; the new
    // selection is reported only when it ends.
    EXPECT_EQ(Log(), "init 5, off 0");
    Settle();
    EXPECT_EQ(Log(), "on 1");
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4, 5}));
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(RT(carousel->viewItems[k]->mine.get())->anchoredPosition(), carousel->viewParams[k].anchorPos) << k;
        EXPECT_TRUE(carousel->viewItems[k]->mine->activeSelf());
    }

    carousel->InitItems(8);
    Log();
    carousel->OnButtonClicked(int(Move::Negative));
    // One before entry 0 in a ring of 8 is entry 7.
    EXPECT_EQ(Log(), "init 7, off 0");
    Settle();
    EXPECT_EQ(Shown(), (std::vector<int>{7, 0, 1, 2, 3}));
    // The slot that brought entry 7 in is now part of the view, and another has taken over as the
    // hidden spare with index -1.
    EXPECT_EQ(carousel->topItem->viewIndex, -1);
    EXPECT_FALSE(carousel->topItem->mine->activeSelf());
}

TEST_F(Carousel2D, ASetUpDuringAStepEndsTheStep) {
    carousel->InitItems(8);
    // A copy, because the second InitItems works on viewParams again. Had it measured the slots
    // halfway through their move, the positions would differ from these.
    std::vector<EnhancedScrollView2D::ScrollItemParams> places = carousel->viewParams;
    carousel->OnButtonClicked(int(Move::Positive));
    Step(3);
    // Set up again over the same slots: back where the step found them, which no longer moves.
    carousel->InitItems(8);
    EXPECT_FALSE(carousel->GetMoveFlag());
    Log();
    Step(30);
    // The interrupted step must not report its selection afterwards.
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (size_t k = 0; k < places.size(); ++k) {
        EXPECT_EQ(carousel->viewParams[k].anchorPos, places[k].anchorPos) << k;
        EXPECT_EQ(RT(carousel->viewItems[k]->mine.get())->anchoredPosition(), places[k].anchorPos) << k;
    }
    EXPECT_FLOAT_EQ(carousel->viewItems[2]->mine->transform()->localScale().x, 1.0f);
    carousel->OnButtonClicked(int(Move::Positive));
    Settle();
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4, 5}));
    // Too few slots left: the set-up is refused and a step under way must not end on the old ones.
    carousel->OnButtonClicked(int(Move::Positive));
    Step();
    // Has to be a reference: the loop ends because the live child list shrinks with each destroyed
    // slot.
    auto& slots = carousel->transform()->children();
    while (slots.size() > 2) engine::DestroyImmediate(slots.back()->gameObject());
    carousel->InitItems(8);
    Step(30);
    EXPECT_FALSE(carousel->GetMoveFlag());
    // The refused set-up leaves nothing to scroll, so a new step is turned down as well.
    EXPECT_FALSE(carousel->StartScroll(Move::Positive));
}

TEST_F(Carousel2D, PlaceholdersNeverStayInFront) {
    carousel->InitItems(3);  // a ring of 5 with entries 3 and 4 empty
    for (int step = 0; step < 3; ++step) {
        carousel->OnButtonClicked(int(Move::Positive));
        Settle();
    }
    // The third step left entry 3 in front, so two more followed on their own.
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4}));
    // The ring is as long as the view, so the entry leaving the front is also the one coming in at
    // the back: for the first step (0 + 5) % 5 = 0, giving "init 0, off 0". The log holds five
    // such steps, three clicked and two automatic.
    EXPECT_EQ(Log(), "init 4, init 3, init 2, init 1, init 0, on 0, init 0, off 0, on 1, init 1, off 1, on 2, init 2, off 2, on 3, "
                     "init 3, off 3, on 4, init 4, off 4, on 0");
}

TEST_F(Carousel2D, AClickTwoAheadMakesTwoQuickStepsOnUnscaledTime) {
    // The selection starts at position 1 with entries 0 to 4 shown, so the click on position 3 is
    // two steps ahead.
    carousel->selectIndex = 1;
    carousel->InitItems(8);
    Log();
    // With the scale at 0 scaled time stands still, so the steps can only finish on unscaled time.
    engine::Time::SetTimeScale(0);
    carousel->OnItemClicked(carousel->viewItems[3]->mine->name());
    EXPECT_FLOAT_EQ(carousel->StepDuration(), 0.15f);
    int frames = 0;
    // The counter is checked too, because the move flag alone doesn't tell whether another step is
    // still to come.
    for (; frames < 60 && (carousel->GetMoveFlag() || carousel->mCounter > 0); ++frames) Step();
    engine::Time::SetTimeScale(1);
    // Entry 2 is only passed through: it is reported off but never on.
    EXPECT_EQ(Log(), "init 5, off 1, init 6, off 2, on 3");
    EXPECT_LE(frames, 22) << "two steps of 0.15 s, not of 0.3 s";
    EXPECT_EQ(Shown(), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(carousel->mInterval, 1);
    // The shorter duration, 0.3 / 2 = 0.15 s, must not carry over to the next single step.
    EXPECT_FLOAT_EQ(carousel->StepDuration(), 0.3f);

    carousel->OnItemClicked(carousel->viewItems[1]->mine->name());  // the selected one
    EXPECT_FALSE(carousel->GetMoveFlag());
}

TEST_F(Carousel2D, TheFilterRefusesNegativeSteps) {
    carousel->selectIndex = 2;
    carousel->InitItems(8);
    carousel->shouldFilter = true;
    Log();
    // Three ways to ask for a Negative step: the button, a click on an entry before the selected
    // one, and a downward swipe.
    carousel->OnButtonClicked(int(Move::Negative));
    carousel->OnItemClicked(carousel->viewItems[0]->mine->name());
    carousel->m_dirType = EnhancedScrollView2D::ScrollDirType::Vertical;
    Swipe({100, 300}, {100, 200});
    EXPECT_FALSE(carousel->GetMoveFlag());
    // The refused click was two positions away; an interval left at 2 would make the next step too
    // quick.
    EXPECT_EQ(carousel->mInterval, 1);
    EXPECT_EQ(Log(), "");
    Swipe({100, 200}, {100, 300});
    EXPECT_TRUE(carousel->GetMoveFlag());
    EXPECT_EQ(carousel->moveType, Move::Positive);
}

TEST_F(Carousel2D, SwipesStepPastTenPixelsOnTheirAxis) {
    struct Case {
        EnhancedScrollView2D::ScrollDirType axis;
        glm::vec2 from, to;
        bool moves;
        Move type;
    };
    using Dir = EnhancedScrollView2D::ScrollDirType;
    // Only the distance along the chosen axis counts: 20 pixels step and 5 don't, and a horizontal
    // swipe ignores the 40 pixels it moves in y. Rightward is Negative but upward is Positive. The
    // last case starts at (0, 0), the value dragBeginPos is reset to, and is expected not to step
    // despite its 70 pixels.
    for (Case c : {Case{Dir::Horizontal, {100, 50}, {120, 50}, true, Move::Negative}, Case{Dir::Horizontal, {100, 50}, {105, 50}, false, {}},
                   Case{Dir::Horizontal, {120, 50}, {100, 90}, true, Move::Positive}, Case{Dir::Horizontal, {100, 50}, {100, 90}, false, {}},
                   Case{Dir::Vertical, {100, 50}, {100, 70}, true, Move::Positive}, Case{Dir::Vertical, {100, 70}, {100, 50}, true, Move::Negative},
                   Case{Dir::Vertical, {0, 0}, {100, 70}, false, {}}}) {
        carousel->InitItems(8);
        carousel->m_dirType = c.axis;
        Swipe(c.from, c.to);
        EXPECT_EQ(carousel->GetMoveFlag(), c.moves) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
        if (c.moves) {
            EXPECT_EQ(carousel->moveType, c.type);
        }
        // The start point is cleared after a swipe whether or not it led to a step.
        EXPECT_EQ(carousel->dragBeginPos, glm::vec2(0.0f));
        Settle();
    }
}

}  // namespace
