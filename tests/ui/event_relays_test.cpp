#include "ui/event_relays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "tests/engine/ui/ui_fixture.h"
#include "ui/delay_lua_fun.h"
#include "ui/ui_tools.h"

namespace {

using ClientFramework::DelayLuaFun;
using engine::GameObject;

class RelayTest : public ui_testing::UIFixture {
protected:
    void Customize(engine::DeviceProfile& p) override {
        p.screenWidth = 400;
        p.screenHeight = 300;
    }
    void SetUp() override {
        UIFixture::SetUp();
        MakeEventSystem();
        canvas = MakeCanvas();
        Step(20);  // past the first 0.2 s, which the cleared click time still counts down
        DelayLuaFun::ClearTime();
    }
    // A full-screen image (a raycast target) with a component of T.
    template <class T>
    T* Area(const std::string& name) {
        GameObject* go = MakeRect(name, canvas->transform());
        Place(go, -200, -150, 400, 300);
        go->AddComponent<engine::Image>();
        return go->AddComponent<T>();
    }
    void Tap() {
        input().BeginTouch(0, kPoint);
        Step();
        input().EndTouch(0, kPoint);
        Step();
    }
    static constexpr glm::vec2 kPoint{200, 150};
    engine::Canvas* canvas = nullptr;
};

// ---------------- long press ----------------

class LongPressTest : public RelayTest {
protected:
    LongPressEventTrigger* Trigger(bool repeat) {
        auto* t = Area<LongPressEventTrigger>("Hold");
        t->IsRepeat = repeat;
        t->OnDown.AddListener([this] { events.push_back("down"); });
        t->OnPress.AddListener([this] { events.push_back("press"); });
        t->OnUp.AddListener([this] { events.push_back("up"); });
        t->OnLongPress.AddListener([this] {
            events.push_back("long");
            longTimes.push_back(engine::Time::time());
        });
        return t;
    }
    // Presses, holds for the seconds in frames of 1/60 s, releases.
    void Hold(float seconds) {
        input().BeginTouch(0, kPoint);
        Step();
        float start = engine::Time::time();
        while (engine::Time::time() - start < seconds) Step();
        input().EndTouch(0, kPoint);
        Step();
    }
    std::vector<std::string> events;
    std::vector<float> longTimes;
};

TEST_F(LongPressTest, AShortHoldIsAPress) {
    Trigger(false);
    Step();
    Hold(0.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "press", "up"}));
}

TEST_F(LongPressTest, ALongHoldRaisesOneLongPressAndNoPress) {
    Trigger(false);
    Step();
    float pressed = engine::Time::time();
    Hold(1.5f);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "long", "up"}));
    ASSERT_EQ(longTimes.size(), 1u);
    EXPECT_NEAR(longTimes[0] - pressed, 1.0f, 2.0f / 60.0f);
}

TEST_F(LongPressTest, RepeatingLongPressesAreMoreThanTheIntervalApart) {
    LongPressEventTrigger* t = Trigger(true);
    t->TimeInterval = 0.1f;
    Step();
    Hold(1.5f);
    ASSERT_GE(longTimes.size(), 4u);
    for (size_t i = 1; i < longTimes.size(); ++i) EXPECT_GT(longTimes[i] - longTimes[i - 1], 0.1f);
    EXPECT_EQ(events.front(), "down");
    EXPECT_EQ(events.back(), "up");
    EXPECT_EQ(std::count(events.begin(), events.end(), "press"), 0);
}

TEST_F(LongPressTest, LeavingTheAreaRaisesNothingAndTheReleaseOnlyUp) {
    Trigger(false);
    GameObject* elsewhere = MakeRect("Elsewhere", canvas->transform());
    Place(elsewhere, -200, -150, 50, 50);
    elsewhere->AddComponent<engine::Image>();
    elsewhere->transform()->SetAsFirstSibling();  // drawn below the hold area
    Step();
    input().BeginTouch(0, kPoint);
    Step();
    input().MoveTouch(0, {2000, 2000});  // off every graphic: the touch leaves the area
    Step(5);
    EXPECT_EQ(events, (std::vector<std::string>{"down"}));
    input().EndTouch(0, {2000, 2000});
    Step(90);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
}

// ---------------- forwarding and passing ----------------

TEST_F(RelayTest, ForwardDeliversTheClickOutsideTheThrottle) {
    GameObject* targetObj = MakeRect("Target", canvas->transform());
    auto* target = targetObj->AddComponent<engine::Button>();
    int clicks = 0, successes = 0;
    target->onClick.AddListener([&clicks] { ++clicks; });
    auto* forward = Area<EventForward>("Overlay");  // drawn above the target
    forward->Target = targetObj;
    forward->SuccessAction = [&successes] { ++successes; };
    Step();

    Tap();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(successes, 1);

    DelayLuaFun::SetNow();  // another click just passed: the throttle counts down
    Tap();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(successes, 1);

    Step(20);
    // A target without a click handler of its own: nothing to succeed.
    GameObject* plain = MakeRect("Plain", canvas->transform());
    forward->Target = plain;
    Tap();
    EXPECT_EQ(successes, 1);
    forward->Target = nullptr;
    Tap();
    EXPECT_EQ(clicks, 1);
}

TEST_F(RelayTest, PassStopsAtTheFirstRaycastTarget) {
    std::vector<std::string> got;
    auto button = [&](const std::string& name) {
        auto* b = Area<engine::Button>(name);
        b->onClick.AddListener([&got, name] {
            got.push_back(name + (UITools::IsPassedEvent ? " passed" : " direct") +
                          (DelayLuaFun::IsInCountDown() ? " throttled" : ""));
        });
        return b;
    };
    button("Lower");
    button("Upper");
    Area<EventPass>("Pass");
    Step();
    DelayLuaFun::SetNow();
    Tap();
    EXPECT_EQ(got, (std::vector<std::string>{"Upper passed"}));
    EXPECT_FALSE(UITools::IsPassedEvent);
}

TEST_F(RelayTest, PointerTriggerRaisesOnClick) {
    int clicks = 0;
    Area<PointerTrigger>("Trigger")->OnClick.AddListener([&clicks] { ++clicks; });
    Step();
    Tap();
    EXPECT_EQ(clicks, 1);
}

// ---------------- the click throttle ----------------

class ThrottleTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        DelayLuaFun::ClearTime();
    }
};

TEST_F(ThrottleTest, ClicksPassAtTheIntervalTogglesOnlyAfterIt) {
    auto click = DelayLuaFun::Get();
    auto toggle = DelayLuaFun::Get();
    // Game time 0.2f: exactly the interval after the cleared stamp and the fresh toggle time.
    Step(1, 0.2f);
    ASSERT_EQ(engine::Time::time(), 0.2f);
    EXPECT_TRUE(click->Invoke());
    EXPECT_FALSE(toggle->InvokeToggle());
    Step(1, 0.1f);
    EXPECT_FALSE(click->CanInvoke());  // 0.1 s after the stamp
    EXPECT_TRUE(toggle->InvokeToggle());
    EXPECT_FALSE(toggle->CanInvokeToggle());
    DelayLuaFun::Release(std::move(click));
    DelayLuaFun::Release(std::move(toggle));
}

TEST_F(ThrottleTest, AnUnthrottledClickStillStamps) {
    auto free = DelayLuaFun::Get();
    free->EnableDelay = false;
    auto throttled = DelayLuaFun::Get();
    Step(1, 1.0f);
    EXPECT_TRUE(free->Invoke());
    EXPECT_TRUE(free->Invoke());  // its own switch is off
    EXPECT_FALSE(throttled->Invoke());
    EXPECT_TRUE(DelayLuaFun::IsInCountDown());
    DelayLuaFun::Release(std::move(free));
    DelayLuaFun::Release(std::move(throttled));
}

TEST_F(ThrottleTest, AtTimeScaleZeroOnlyClearTimeLetsTheNextClickPass) {
    auto click = DelayLuaFun::Get();
    Step(1, 1.0f);
    EXPECT_TRUE(click->Invoke());
    engine::Time::SetTimeScale(0);
    Step(60);
    EXPECT_FALSE(click->Invoke());
    DelayLuaFun::ClearTime();
    EXPECT_TRUE(click->Invoke());
    EXPECT_FALSE(click->Invoke());
    DelayLuaFun::Release(std::move(click));
}

TEST_F(ThrottleTest, ReleasedHoldersAreReusedAsNew) {
    auto holder = DelayLuaFun::Get();
    DelayLuaFun* address = holder.get();
    holder->EnableDelay = false;
    uint64_t generation = holder->generation();
    DelayLuaFun::Release(std::move(holder));
    auto again = DelayLuaFun::Get();
    EXPECT_EQ(again.get(), address);
    EXPECT_TRUE(again->EnableDelay);
    EXPECT_FALSE(again->Func.valid());
    EXPECT_NE(again->generation(), generation);
    DelayLuaFun::Release(std::move(again));
}

}  // namespace
