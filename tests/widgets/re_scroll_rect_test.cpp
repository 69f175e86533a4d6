// The scroll view with drag events, driven through the event system: what a tap, a drag and
// leaving the view raise, in which order, and that without delegates it scrolls as the plain
// scroll view does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "tests/widgets/list_fixture.h"
#include "widgets/re_scroll_rect.h"

namespace {

class ReScrollRectTest : public widgets_testing::ListFixture {
protected:
    // A desktop, where the mouse hovers (and only leaving the view is an exit).
    void Customize(engine::DeviceProfile& profile) override { profile.platform = engine::RuntimePlatform::WindowsPlayer; }
    void SetUp() override {
        ListFixture::SetUp();
        scroll = MakeView<ReScrollRect>("View");
        scroll->horizontal = false;
        scroll->content()->SetSizeDelta({300, 1000});
        auto note = [this](std::string what) { return [this, what] { events.push_back(what); }; };
        auto noteWith = [this](std::string what) {
            return [this, what](engine::PointerEventData& e) { events.push_back(what + "(" + std::to_string(int(e.position.y)) + ")"); };
        };
        scroll->OnPointerDown = note("down");
        scroll->OnPointerDownWithParam = noteWith("down");
        scroll->OnPointerDrag = note("drag");
        scroll->OnPointerDragWithParam = noteWith("drag");
        scroll->OnPointerUp = note("up");
        scroll->OnPointerUpWithParam = noteWith("up");
        scroll->OnExit = note("exit");
        scroll->OnExitWithParam = noteWith("exit");
        Step();
    }
    ReScrollRect* scroll = nullptr;
    std::vector<std::string> events;
    const glm::vec2 centre{667, 375};
};

TEST_F(ReScrollRectTest, ATapWithoutMovementRaisesNothing) {
    input().PushMouseMove(centre);
    input().PushMouseButton(0, true, centre);
    input().PushMouseButton(0, false, centre);
    Step(4);
    EXPECT_TRUE(events.empty());
}

TEST_F(ReScrollRectTest, ADragRaisesTheBeginPairOnceTheDragPairPerMoveAndTheEndPairOnce) {
    input().BeginTouch(0, centre);
    input().MoveTouch(0, centre + glm::vec2(0, 20));
    input().MoveTouch(0, centre + glm::vec2(0, 60));
    input().EndTouch(0, centre + glm::vec2(0, 60));
    Step(6);
    // The drag begins at the move past the threshold, which is also its first step; a touch
    // leaves the view when it is lifted.
    std::vector<std::string> expected = {"down", "down(395)", "drag", "drag(395)", "drag", "drag(435)",
                                         "up",   "up(435)",   "exit", "exit(435)"};
    EXPECT_EQ(events, expected);
}

TEST_F(ReScrollRectTest, LeavingTheViewRaisesTheExitPairWithoutADrag) {
    input().PushMouseMove(centre);
    Step();
    input().PushMouseMove({5, 5});
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"exit", "exit(5)"}));
}

TEST_F(ReScrollRectTest, WithoutDelegatesItScrollsAsThePlainScrollView) {
    auto* plain = MakeView("Plain");
    plain->horizontal = false;
    plain->content()->SetSizeDelta({300, 1000});
    auto* bare = MakeView<ReScrollRect>("Bare");
    bare->horizontal = false;
    bare->content()->SetSizeDelta({300, 1000});
    scroll->gameObject()->SetActive(false);
    bare->gameObject()->SetActive(false);
    // The same flick on each, alone on the canvas.
    auto flick = [this] {
        input().BeginTouch(0, centre);
        for (int i = 1; i <= 5; ++i) input().MoveTouch(0, centre + glm::vec2(0, 30.0f * i));
        input().EndTouch(0, centre + glm::vec2(0, 150));
        Step(40);
    };
    flick();
    glm::vec2 position = plain->content()->anchoredPosition(), velocity = plain->velocity();
    bare->gameObject()->SetActive(true);
    plain->gameObject()->SetActive(false);
    flick();
    EXPECT_GT(position.y, 150);
    EXPECT_EQ(bare->content()->anchoredPosition(), position);
    EXPECT_EQ(bare->velocity(), velocity);
}

}  // namespace
