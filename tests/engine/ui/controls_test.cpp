/*
 * Drives buttons, toggles, a slider, a scrollbar and a scroll view by simulated touches and by
 * setters, and then checks the state, colours, anchors and events that result. The control tests
 * share an event system and a canvas built anew for each test, and a touch takes effect only once
 * the world has been stepped. The scroll view fixture adds a view with taller content and steps
 * the world by fixed times, so that its motion can be compared with exact figures. The last three
 * tests need no scene: they exercise the listener list behind the controls' events, including
 * changes made to it during a raise.
 */
#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

// ScrollView derives from this fixture and calls its SetUp first, because the view it builds is
// parented to the canvas made here.
class Controls : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        system = MakeEventSystem();
        canvas = MakeCanvas();
    }
    // A control of 200 x 100 centred on the screen (667, 375).
    template <class T>
    T* Control(const std::string& name, Transform* parent = nullptr) {
        // Without a parent the control lands in the middle of the canvas and covers x 567 to 767
        // and y 325 to 425, the area that the touch points in the tests rely on.
        GameObject* go = MakeRect(name, parent ? parent : canvas->transform());
        RT(go)->SetSizeDelta({200, 100});
        go->AddComponent<Image>();
        return go->AddComponent<T>();
    }
    // The touch begins and ends before any step, so a tap is never seen here as a long hold. Tests
    // that need the pressed state call BeginTouch and EndTouch themselves with steps between.
    void Tap(glm::vec2 p) {
        input().BeginTouch(0, p);
        input().EndTouch(0, p);
        Step(2);
    }
    EventSystem* system = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(Controls, ButtonClicksOnlyWhileInteractableAndShowsItsState) {
    auto* button = Control<Button>("Button");
    int clicks = 0;
    auto id = button->onClick.AddListener([&] { ++clicks; });
    Step();
    Tap({667, 375});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(system->currentSelectedGameObject(), button->gameObject());
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Selected);

    // Pressed: the target graphic fades to the pressed colour over the fade duration.
    input().BeginTouch(0, {667, 375});
    Step();
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
    Step(10);
    // Exact equality holds only because the fade is over by now, eleven steps after the touch
    // began. The selection state above is right after the first step, while the colour takes the
    // fade duration to arrive.
    EXPECT_EQ(button->targetGraphic()->rendererColor(), button->colors().pressedColor);
    input().EndTouch(0, {667, 375});
    Step();
    EXPECT_EQ(clicks, 2);

    button->SetInteractable(false);
    Tap({667, 375});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
    button->SetInteractable(true);

    // The group sits on the canvas, an ancestor of the button. The button's own flag is true again
    // at this point, so IsInteractable must also take the groups above it into account.
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    EXPECT_FALSE(button->IsInteractable());
    Tap({667, 375});
    EXPECT_EQ(clicks, 2);
    group->SetInteractable(true);

    // The button can be clicked again here, so an unchanged count shows that the listener is gone
    // and not that the tap was refused.
    button->onClick.RemoveListener(id);
    Tap({667, 375});
    EXPECT_EQ(clicks, 2);
}

TEST_F(Controls, SpriteSwapShowsTheStateSprite) {
    auto* button = Control<Button>("Button");
    auto* texture = new Texture2D(4, 4);
    Sprite* pressed = Sprite::Create(texture, {0, 0, 4, 4}, {0.5f, 0.5f});
    SpriteState states;
    // Only the pressed state is given a sprite. After the release the button is in a state without
    // one, so the override goes back to null and the image shows its own sprite.
    states.pressedSprite = Ref<Sprite>(pressed);
    button->SetSpriteState(states);
    button->SetTransition(Selectable::Transition::SpriteSwap);
    Step();
    input().BeginTouch(0, {667, 375});
    Step();
    EXPECT_EQ(button->image()->overrideSprite(), pressed);
    input().EndTouch(0, {667, 375});
    Step();
    EXPECT_EQ(button->image()->overrideSprite(), nullptr);
    delete texture;
}

TEST_F(Controls, TogglesInAGroupKeepOneOn) {
    auto* group = canvas->gameObject()->AddComponent<ToggleGroup>();
    auto* a = Control<Toggle>("A");
    auto* b = Control<Toggle>("B");
    // B now covers y 525 to 625 and A stays at 325 to 425, so the tap at y 575 further down
    // reaches B alone.
    RT(b->gameObject())->SetAnchoredPosition({0, 200});
    std::vector<std::string> changes;
    a->onValueChanged.AddListener([&](bool on) { changes.push_back(std::string("A") + (on ? "1" : "0")); });
    b->onValueChanged.AddListener([&](bool on) { changes.push_back(std::string("B") + (on ? "1" : "0")); });
    a->SetGroup(group);
    b->SetGroup(group);
    a->SetIsOn(true);
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn());
    a->SetIsOn(false);  // A is off already: nothing
    b->SetIsOn(false);  // the last one on stays on
    EXPECT_TRUE(b->isOn());
    // A1 comes from switching A on. Switching B on first turns A off, which gives A0 before B1.
    // The second B1 comes from the refused attempt to switch B off: the value stays true, yet the
    // listeners are told once more.
    EXPECT_EQ(changes, (std::vector<std::string>{"A1", "A0", "B1", "B1"}));
    group->allowSwitchOff = true;
    Tap({667, 375 + 200});
    EXPECT_FALSE(b->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(Controls, SliderAndScrollbarPlaceTheirHandles) {
    auto* slider = Control<Slider>("Slider");
    GameObject* area = MakeRect("Area", slider->transform());
    RT(area)->SetAnchorMin({0, 0});
    RT(area)->SetAnchorMax({1, 1});
    RT(area)->SetSizeDelta({0, 0});
    GameObject* handle = MakeRect("Handle", area->transform());
    slider->SetHandleRect(RT(handle));
    GameObject* fill = MakeRect("Fill", slider->transform());
    slider->SetFillRect(RT(fill));
    slider->SetMinValue(10);
    slider->SetMaxValue(20);
    slider->SetWholeNumbers(true);
    float reported = -1;
    slider->onValueChanged.AddListener([&](float v) { reported = v; });
    slider->SetValue(12.6f);
    EXPECT_FLOAT_EQ(slider->value(), 13);
    EXPECT_FLOAT_EQ(reported, 13);
    // The handle's anchor is the value's share of the range: (13 - 10) / (20 - 10) = 0.3. The fill
    // ends at the same share.
    EXPECT_FLOAT_EQ(RT(handle)->anchorMin().x, 0.3f);
    EXPECT_FLOAT_EQ(RT(fill)->anchorMax().x, 0.3f);
    slider->SetValue(99);
    EXPECT_FLOAT_EQ(slider->value(), 20);
    // Pressing at three quarters of the area sets the value there.
    Step();
    // The area is as wide as the slider, from x 567 to 767. The touch at 717 is 150 / 200 = 0.75
    // of the way, which gives 10 + 0.75 * 10 = 17.5 before rounding.
    input().BeginTouch(0, {667 - 100 + 150, 375});
    Step();
    EXPECT_FLOAT_EQ(slider->value(), 18);  // 17.5 rounds to even
    input().EndTouch(0, {667 - 100 + 150, 375});
    slider->SetDirection(Slider::Direction::RightToLeft);
    // The value 18 is 0.8 of the range; running from right to left it is measured from the other
    // end, 1 - 0.8 = 0.2.
    EXPECT_FLOAT_EQ(RT(handle)->anchorMin().x, 0.2f);

    auto* bar = Control<Scrollbar>("Bar");
    GameObject* barArea = MakeRect("Sliding", bar->transform());
    GameObject* barHandle = MakeRect("Handle", barArea->transform());
    bar->SetHandleRect(RT(barHandle));
    bar->SetSize(0.25f);
    bar->SetValue(0.5f);
    // The handle takes a quarter of the bar and the value moves it through the remaining 0.75: it
    // starts at 0.5 * 0.75 = 0.375 and ends 0.25 later.
    EXPECT_FLOAT_EQ(RT(barHandle)->anchorMin().x, 0.375f);
    EXPECT_FLOAT_EQ(RT(barHandle)->anchorMax().x, 0.625f);
    bar->SetNumberOfSteps(3);
    bar->SetValue(0.6f);
    // Three steps allow the values 0, 0.5 and 1, and 0.6 goes to the nearest.
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
}

class ScrollView : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        GameObject* view = MakeRect("View", canvas->transform());
        RT(view)->SetSizeDelta({300, 400});
        view->AddComponent<Image>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        GameObject* c = MakeRect("Content", view->transform());
        content = RT(c);
        content->SetAnchorMin({0.5f, 1});
        content->SetAnchorMax({0.5f, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({300, 1000});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        Step();
    }
    ScrollRect* scroll = nullptr;
    // Pinned to the view's top edge, so its anchored y is the scroll offset: 0 at the top, 1000 -
    // 400 = 600 at the bottom, and negative when pulled down past the top.
    RectTransform* content = nullptr;
};

TEST_F(ScrollView, ElasticReturnIsCriticallyDampedOverFrames) {
    content->SetAnchoredPosition({0, -100});  // pulled 100 below the top
    // The figures agree with a damped spring of smoothing time 0.1 stepped by 0.1, whose decay
    // factor is 1 / (1 + 2 + 0.48 * 4 + 0.235 * 8) = 1 / 6.8. The first frame gives (-100 - 200) /
    // 6.8 = -44.1176. The second depends on the velocity left by the first, so the two must run in
    // this order.
    const float expected[] = {-44.1176f, -10.8131f};
    for (float y : expected) {
        world->Step(0.1f);
        EXPECT_NEAR(content->anchoredPosition().y, y, 1e-3);
    }
    EXPECT_NEAR(scroll->velocity().y, 173.010f, 1e-2);
    Step(120);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-2);
    // Exactly zero, not merely near it: the spring has to come to rest instead of creeping on.
    EXPECT_EQ(scroll->velocity(), glm::vec2(0.0f));
}

TEST_F(ScrollView, InertiaDeceleratesAndStopsBelowOneUnitPerSecond) {
    content->SetAnchoredPosition({0, 200});
    world->Step(0.1f);
    scroll->SetVelocity({0, 500});
    world->Step(0.1f);
    // The velocity is reduced before it moves the content: 500 falls by a factor of about 0.8185
    // to 409.266, and 0.1 s at that speed adds 40.927 to 200.
    EXPECT_NEAR(scroll->velocity().y, 409.266f, 1e-2);
    EXPECT_NEAR(content->anchoredPosition().y, 240.927f, 1e-2);
    world->Step(0.1f);
    EXPECT_NEAR(content->anchoredPosition().y, 274.426f, 1e-2);
    scroll->StopMovement();
    world->Step(0.1f);
    EXPECT_NEAR(content->anchoredPosition().y, 274.426f, 1e-2);
    // The normalized position runs the other way from the offset: 1 at the top, 0 at the bottom,
    // over the 600 units that can be scrolled.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 274.426f / 600.0f, 1e-4);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(content->anchoredPosition().y, 600, 1e-3);
}

TEST_F(ScrollView, DraggingPastTheEndStretchesByTheRubberRule) {
    glm::vec2 p(667, 375);
    input().BeginTouch(0, p);
    input().MoveTouch(0, p + glm::vec2(0, -12));  // past the drag threshold: the drag starts here
    input().MoveTouch(0, p + glm::vec2(0, -112));
    Step(3);
    // 100 down past the top of a 400-high view: (1 - 1 / (100 * 0.55 / 400 + 1)) * 400.
    EXPECT_NEAR(content->anchoredPosition().y, -48.3516f, 1e-3);
    EXPECT_TRUE(scroll->dragging());
    glm::vec2 last;
    // Added after the stretch, so the last value it holds comes from the way back, ending at 1,
    // the top.
    scroll->onValueChanged.AddListener([&](glm::vec2 v) { last = v; });
    input().EndTouch(0, p + glm::vec2(0, -112));
    Step(200);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3);
    EXPECT_FLOAT_EQ(last.y, 1);
}

}  // namespace

TEST(UIEventTest, ListenersOfEveryFormRunInOrderAndARemovedOneLetsGoOfWhatItHeld) {
    UIEvent<int> event;
    std::vector<std::string> calls;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    // The pointer is moved into the lambda, so the listener is its only owner and the weak pointer
    // tells whether the event still keeps any copy of it.
    UIEvent<int>::Id lambda = event.AddListener([&calls, held = std::move(held)](int v) { calls.push_back("lambda " + std::to_string(v)); });
    event.AddListener(std::function<void(int)>([&calls](int v) { calls.push_back("function " + std::to_string(v)); }));
    event.AddListener(std::function<void(int)>());  // empty: skipped
    // Its count goes up from raise to raise only if the event keeps one object and calls that same
    // one. A fresh copy for each raise would report 1 every time.
    struct Counter {
        std::vector<std::string>* calls;
        int n = 0;
        void operator()(int v) { calls->push_back("object " + std::to_string(v) + " " + std::to_string(++n)); }
    };
    event.AddListener(Counter{&calls});
    event.Invoke(1);
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"lambda 1", "function 1", "object 1 1", "lambda 2", "function 2", "object 2 2"}));
    EXPECT_FALSE(watch.expired());
    event.RemoveListener(lambda);
    EXPECT_TRUE(watch.expired());
    calls.clear();
    event.Invoke(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"function 3", "object 3 3"}));
}

// A raise runs the listeners there when it began, less those removed on the way; many listeners
// are removed by id in any order, the first and the last too.
TEST(UIEventTest, ListenersRemovedOrAddedDuringARaiseAndRemovedInAnyOrder) {
    UIEvent<> event;
    std::vector<int> ran;
    std::vector<UIEvent<>::Id> ids(200);
    for (int i = 0; i < 200; ++i)
        ids[i] = event.AddListener([&, i] {
            ran.push_back(i);
            if (i == 3) {
                event.RemoveListener(ids[7]);                  // later: not in this raise
                event.AddListener([&] { ran.push_back(-1); });  // from the next raise
            }
        });
    event.Invoke();
    ASSERT_EQ(ran.size(), 199u);
    // With listener 7 skipped, the later ones move up by one place.
    EXPECT_EQ(ran[7], 8);
    ran.clear();
    for (int i : {0, 199, 100, 7, 50, 1, 198})  // 7 was gone already
        event.RemoveListener(ids[i]);
    // 200 less listener 7 plus the one added in the raise is 200 again; the six others removed
    // here leave 194, and the repeated removal of 7 changes nothing.
    EXPECT_EQ(event.listenerCount(), 194);
    // Listener 3 runs again and adds another -1 listener, which waits for the next raise, so a
    // single -1 is expected.
    event.Invoke();
    std::vector<int> expected;
    for (int i = 2; i < 198; ++i)
        if (i != 7 && i != 50 && i != 100) expected.push_back(i);
    expected.push_back(-1);  // the one added in the first raise
    EXPECT_EQ(ran, expected);
}

// Listeners come and go by the hundred (a font's texts switched on and off): the count, the order
// and who runs stay right through every clean-up of the list, and what a removed listener held
// may itself remove another one when it is let go of.
TEST(UIEventTest, ListenersComingAndGoingInBulkKeepCountAndOrder) {
    UIEvent<> event;
    std::vector<int> ran;
    std::vector<UIEvent<>::Id> ids;
    // Listeners are added in the order of their numbers, so ids[i] belongs to listener i up to
    // 100.
    auto add = [&](int i) { ids.push_back(event.AddListener([&ran, i] { ran.push_back(i); })); };
    for (int i = 0; i < 100; ++i) add(i);
    std::vector<int> live;
    for (int i = 0; i < 100; ++i)
        if (i % 3 == 0) event.RemoveListener(ids[size_t(i)]);
        else live.push_back(i);
    for (int round = 0; round < 2; ++round)  // removed twice: counted once
        for (int i = 1; i < 100; i += 3) {
            event.RemoveListener(ids[size_t(i)]);
            std::erase(live, i);
        }
    // 34 multiples of three and then 33 more are gone, which leaves 33: 2, 5 and so on up to 98.
    EXPECT_EQ(event.listenerCount(), int(live.size()));
    add(100);
    live.push_back(100);
    event.Invoke();
    EXPECT_EQ(ran, live);

    // Goes through ids removed long ago as well; the count must stop at zero and not fall below
    // it.
    for (UIEvent<>::Id id : ids) event.RemoveListener(id);
    EXPECT_EQ(event.listenerCount(), 0);
    ran.clear();
    event.Invoke();
    EXPECT_TRUE(ran.empty());
    add(7);
    event.Invoke();
    EXPECT_EQ(ran, std::vector<int>{7});

    // Released while the list is cleaned up: it takes the next listener with it.
    UIEvent<>::Id next = 0;
    struct RemovesOnRelease {
        UIEvent<>* event;
        UIEvent<>::Id* next;
        ~RemovesOnRelease() {
            if (event) event->RemoveListener(*next);
        }
    };
    // Built in place by make_shared, so the destructor runs once, when the last owner lets go. It
    // reads next through a pointer because that id is not known yet.
    auto guard = std::make_shared<RemovesOnRelease>(&event, &next);
    UIEvent<>::Id first = event.AddListener([guard] {});
    // Leaves the listener as the sole owner, so that removing it destroys the guard.
    guard.reset();
    next = event.AddListener([&ran] { ran.push_back(8); });
    event.RemoveListener(first);
    // Both the removed listener and the one its guard removed are gone; only the listener that
    // records 7 remains.
    EXPECT_EQ(event.listenerCount(), 1);
    ran.clear();
    event.Invoke();
    EXPECT_EQ(ran, std::vector<int>{7});
}
