/*
 * Drives input by queueing raw events and stepping frames, then checks the per-frame answers and
 * the immediate-mode GUI built on them. Events pushed into InputQueue wait there until a Step()
 * applies them, and events for the same finger or key are spread over successive frames so that
 * none is missed. The Input queries then describe the current frame alone. The last tests run
 * OnGUI code, first for its clicks and then for the pixels it leaves on the screen.
 */
#include <gtest/gtest.h>

#include "engine/input/gui.h"
#include "engine/input/input.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class InputTest : public testing_support::WorldFixture {};

// Records what the per-frame queries answer inside Update.
struct TouchRecorder : Behaviour {
    // One entry for each Update, so the index is the frame number since the recorder was created.
    std::vector<std::vector<std::pair<int, TouchPhase>>> frames;
    std::vector<glm::vec2> deltas;
    void Update() override {
        std::vector<std::pair<int, TouchPhase>> seen;
        for (const Touch& t : Input::touches()) seen.emplace_back(t.fingerId, t.phase);
        frames.push_back(seen);
        // The count is checked first because asking for a touch that is not there logs an error.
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
    // Finger 0 needs three frames for its three events. Finger 1 has only its press, so it stays
    // Stationary from then on and is alone in the last two frames, once finger 0 has been let go.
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
    // From (100, 100) to (130, 90), the move delivered in the second frame.
    EXPECT_EQ(rec->deltas[1], glm::vec2(30, -10));
    EXPECT_EQ(rec->deltas[2], glm::vec2(0, 0));  // the end did not move
    EXPECT_EQ(input.pendingCount(), 0u);
}

TEST_F(InputTest, EventsForAFingerThatIsNotDownAreDroppedWithAWarning) {
    // No press was queued for this finger, so there is nothing to move.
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
        // Released in the same batch as the press, yet the release waits for the next frame. A
        // quick tap on a key is thus seen as down for one whole frame.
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
        // A third frame clears the release as well, so the next key starts with nothing held.
        Step();
        EXPECT_FALSE(Input::GetKeyUp(c.key));
        EXPECT_FALSE(Input::anyKey());
    }
    input.PushMouseButton(1, true, {10, 20});
    input.PushScroll({0, -2});
    Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    // The second mouse button can also be asked for as a key.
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
    // Finger 4 shows that the mouse follows whichever touch comes first, not finger number 0. The
    // release at x = 55 moves the pointer too.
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
    // Runs once a frame after that frame's text is in place, so it sees the same string as the
    // queries do. The id is needed to remove it, and the step after its removal adds no third
    // entry.
    uint64_t id = input.AddProcessor([&] { seenByProcessor.push_back(Input::inputString()); });
    input.PushText("你好");
    // The two texts are pushed separately and arrive in separate frames; they are not joined.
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
    // A button returns true in the pass that finds a click in its rectangle. The label lies over
    // parts of both buttons, which shows that labels do not take clicks.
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
    // One frame more than the click needs, to show that it is answered once and not repeated.
    Step(2);
    EXPECT_EQ(gui->pressed, (std::vector<std::string>{"Quit"}));
    // A released mouse button counts where it is, in GUI space (top-left origin).
    InputQueue::Get().PushMouseButton(0, true, {20, float(Screen::height()) - 20});
    // Mouse positions count from the bottom, so height - 20 is y = 20 in GUI space, inside the
    // Start button's 10 to 50. Press and release take a frame each.
    InputQueue::Get().PushMouseButton(0, false, {20, float(Screen::height()) - 20});
    Step(2);
    EXPECT_EQ(gui->pressed, (std::vector<std::string>{"Quit", "Start"}));
    gui->SetEnabled(false);
    // A click on the Start rectangle with its owner disabled: OnGUI does not run, so no button is
    // there to answer.
    imgui.Click(Rect(10, 10, 100, 40));
    Step();
    EXPECT_TRUE(imgui.buttons().empty());
    EXPECT_EQ(gui->pressed.size(), 2u);
}

// A box, a button and a label over a red overlay canvas that came after them.
struct Panel : GuiBehaviour {
    std::string label = "Hello";
    void OnGUI() override {
        GUI::Box(Rect(10, 10, 200, 100), "Box");
        GUI::Button(Rect(10, 150, 200, 60), "Go");
        GUI::Label(Rect(300, 10, 200, 40), label);
    }
};

TEST_F(InputTest, ImmediateGuiDrawsOverTheCanvasesAndAgainWhenItChanges) {
    auto* panel = GameObject::Create("gui")->AddComponent<Panel>();
    auto* canvasObj = GameObject::CreateWith<RectTransform>("Canvas");
    canvasObj->AddComponent<Canvas>();
    auto* back = GameObject::CreateWith<RectTransform>("Back");
    // The canvas is made after the panel and its image is stretched across the whole screen, so
    // the panel shows only if the GUI is drawn later than the canvases, whatever the order of
    // creation.
    back->transform()->SetParent(canvasObj->transform(), false);
    auto* rt = static_cast<RectTransform*>(back->transform());
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    back->AddComponent<Image>()->SetColor(Color::red());
    Step();
    RenderTexture& screen = RenderPipeline::Get().screen();
    // GUI points (top-left origin) on the screen.
    auto at = [&](int x, int y) { return screen.colorBuffer()[size_t(screen.height() - 1 - y) * size_t(screen.width()) + size_t(x)]; };
    auto light = [&](const Rect& r) {
        int n = 0;
        // Counts the pixels with green above 150. The red background has none, so a light pixel
        // here has to come from the text.
        for (int y = int(r.y); y < int(r.yMax()); ++y)
            for (int x = int(r.x); x < int(r.xMax()); ++x) n += at(x, y).g > 150;
        return n;
    };
    // The panels darken the red under them; their text and the label's are light.
    const Color32 box = at(15, 100), button = at(15, 205), beside = at(250, 100);
    // The three points avoid the text: the box covers y 10 to 110, the button y 150 to 210, and x
    // = 250 lies between the panels' edge at 210 and the label at 300.
    EXPECT_EQ(beside, Color32(255, 0, 0, 255));
    EXPECT_LT(box.r, 128);
    // More red than green means the background still shows through the panel.
    EXPECT_LT(box.g, box.r);
    EXPECT_GT(button.g, box.g);  // the button's panel is the lighter
    EXPECT_GT(light(Rect(10, 10, 200, 30)), 20);   // "Box" at the top of its panel
    EXPECT_GT(light(Rect(10, 160, 200, 40)), 20);  // "Go" in the middle of its button
    EXPECT_GT(light(Rect(300, 10, 200, 40)), 40);
    // The lower part of the box has no text, and its zero shows that the panel itself is not
    // counted as light.
    EXPECT_EQ(light(Rect(10, 60, 200, 40)), 0);

    // Only the GUI text changes here, not the canvas, and the red beneath the old letters still
    // has to come back.
    panel->label = "";
    Step();
    EXPECT_EQ(light(Rect(300, 10, 200, 40)), 0);  // what the label covered is drawn again
    EXPECT_GT(light(Rect(10, 10, 200, 30)), 20);
    panel->SetEnabled(false);
    Step();
    EXPECT_EQ(at(15, 100), Color32(255, 0, 0, 255));
}

}  // namespace
