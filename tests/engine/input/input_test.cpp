#include <gtest/gtest.h>

#include "engine/input/gui.h"
#include "engine/input/input.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class InputTest : public testing_support::WorldFixture {};

// Records what the per-frame queries answer inside Update.
struct TouchRecorder : Behaviour {
    std::vector<std::vector<std::pair<int, TouchPhase>>> frames;
    std::vector<glm::vec2> deltas;
    void Update() override {
        std::vector<std::pair<int, TouchPhase>> seen;
        for (const Touch& t : Input::touches()) seen.emplace_back(t.fingerId, t.phase);
        frames.push_back(seen);
        deltas.push_back(Input::touchCount() ? Input::GetTouch(0).deltaPosition : glm::vec2(0.0f));
    }
};

TEST_F(InputTest, EachTouchPhaseIsDeliveredOnceBeforeTheUpdates) {
    auto* rec = GameObject::Create("rec")->AddComponent<TouchRecorder>();
    auto& input = InputQueue::Get();
    // Everything queued at once: each finger takes one event per frame.
    input.BeginTouch(0, {100, 100});
    input.MoveTouch(0, {130, 90});
    input.EndTouch(0, {130, 90});
    input.BeginTouch(1, {500, 300});
    Step(5);
    using P = TouchPhase;
    std::vector<std::vector<std::pair<int, P>>> expected = {
        {{0, P::Began}, {1, P::Began}},
        {{0, P::Moved}, {1, P::Stationary}},
        {{0, P::Ended}, {1, P::Stationary}},
        {{1, P::Stationary}},
        {{1, P::Stationary}},
    };
    EXPECT_EQ(rec->frames, expected);
    EXPECT_EQ(rec->deltas[1], glm::vec2(30, -10));
    EXPECT_EQ(rec->deltas[2], glm::vec2(0, 0));  // the end did not move
    EXPECT_EQ(input.pendingCount(), 0u);
}

TEST_F(InputTest, EventsForAFingerThatIsNotDownAreDroppedWithAWarning) {
    InputQueue::Get().MoveTouch(3, {1, 1});
    Step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "finger 3 is not down"));
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range: a default touch, logged
    EXPECT_TRUE(log.Contains(LogLevel::Error, "GetTouch index out of bounds"));
}

TEST_F(InputTest, KeysAndButtonsGoDownHeldAndUpInSuccessiveFrames) {
    auto& input = InputQueue::Get();
    struct Case {
        KeyCode key;
    } cases[] = {{KeyCode::Escape}, {KeyCode::Keypad5}, {KeyCode::KeypadEnter}, {KeyCode::A}};
    for (const auto& c : cases) {
        input.PushKey(c.key, true);
        input.PushKey(c.key, false);
        Step();
        EXPECT_TRUE(Input::GetKeyDown(c.key));
        EXPECT_TRUE(Input::GetKey(c.key));
        EXPECT_FALSE(Input::GetKeyUp(c.key));
        EXPECT_TRUE(Input::anyKeyDown());
        Step();
        EXPECT_FALSE(Input::GetKeyDown(c.key));
        EXPECT_FALSE(Input::GetKey(c.key));
        EXPECT_TRUE(Input::GetKeyUp(c.key));
        Step();
        EXPECT_FALSE(Input::GetKeyUp(c.key));
        EXPECT_FALSE(Input::anyKey());
    }
    input.PushMouseButton(1, true, {10, 20});
    input.PushScroll({0, -2});
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
    EXPECT_EQ(Input::mousePosition(), glm::vec3(10, 20, 0));
    EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, -2));
    Step();
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, 0));  // the wheel reports one frame
}

TEST_F(InputTest, TheFirstTouchDrivesTheMouseUnlessSwitchedOff) {
    auto& input = InputQueue::Get();
    input.BeginTouch(4, {50, 60});
    input.EndTouch(4, {55, 60});
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec3(50, 60, 0));
    Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec3(55, 60, 0));
    Input::SetSimulateMouseWithTouches(false);
    input.BeginTouch(4, {1, 1});
    Step();
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTest, TextAccelerationAndProcessorsSeeThisFramesState) {
    auto& input = InputQueue::Get();
    std::vector<std::string> seenByProcessor;
    uint64_t id = input.AddProcessor([&] { seenByProcessor.push_back(Input::inputString()); });
    input.PushText("你好");
    input.PushText("!");
    input.PushAcceleration({0.1f, -0.9f, -0.2f});
    Step();
    EXPECT_EQ(Input::inputString(), "你好");
    EXPECT_EQ(Input::acceleration(), glm::vec3(0.1f, -0.9f, -0.2f));
    Step();
    EXPECT_EQ(Input::inputString(), "!");
    EXPECT_EQ(Input::acceleration(), glm::vec3(0.1f, -0.9f, -0.2f));  // held until the next reading
    input.RemoveProcessor(id);
    Step();
    EXPECT_EQ(seenByProcessor, (std::vector<std::string>{"你好", "!"}));
    GUIUtility::SetSystemCopyBuffer("copied");
    EXPECT_EQ(GUIUtility::systemCopyBuffer(), "copied");
}

struct TwoButtons : GuiBehaviour {
    std::vector<std::string> pressed;
    void OnGUI() override {
        GUI::Label(Rect(0, 30, 400, 700), "debug");
        if (GUI::Button(Rect(10, 10, 100, 40), "Start")) pressed.push_back("Start");
        if (GUI::Button(Rect(10, 60, 100, 40), "Quit")) pressed.push_back("Quit");
    }
};

TEST_F(InputTest, ImmediateGuiButtonsAnswerAClickInTheirRectOnce) {
    auto* gui = GameObject::Create("gui")->AddComponent<TwoButtons>();
    auto& imgui = ImmediateGui::Get();
    Step();
    ASSERT_EQ(imgui.buttons().size(), 2u);
    EXPECT_EQ(imgui.labels().front().text, "debug");
    imgui.Click(imgui.buttons()[1].rect);
    Step(2);
    EXPECT_EQ(gui->pressed, (std::vector<std::string>{"Quit"}));
    // A released mouse button counts where it is, in GUI space (top-left origin).
    InputQueue::Get().PushMouseButton(0, true, {20, float(Screen::height()) - 20});
    InputQueue::Get().PushMouseButton(0, false, {20, float(Screen::height()) - 20});
    Step(2);
    EXPECT_EQ(gui->pressed, (std::vector<std::string>{"Quit", "Start"}));
    gui->SetEnabled(false);
    imgui.Click(Rect(10, 10, 100, 40));
    Step();
    EXPECT_TRUE(imgui.buttons().empty());
    EXPECT_EQ(gui->pressed.size(), 2u);
}

}  // namespace
