/*
 * Checks the timers that a SceneCharCtrl runs for its callbacks: when they first fire, how they
 * catch up after a long frame, and what drops them. The tests register callbacks on the controller
 * made in SetUp() and step frames, whose scaled time feeds the timers.
 */
#include <gtest/gtest.h>

#include "tests/support/world_fixture.h"
#include "world/scene_doll_base.h"

namespace {

class TownCtrl : public SceneCharCtrl {};

class SceneCtrlTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ctrl = engine::GameObject::Create("Town")->AddComponent<TownCtrl>();
    }
    TownCtrl* ctrl = nullptr;
};

TEST_F(SceneCtrlTest, TimersRunOnScaledTimeAndCatchUpAfterALongFrame) {
    int delayed = 0, repeated = 0, late = 0;
    ctrl->SetDelayTimeCallback(0.5f, [&] { ++delayed; });
    ctrl->SetCDTimeCallback(1.0f, [&] { ++repeated; });
    ctrl->SetCDTimeCallbackWithDelay(2.0f, 1.0f, [&] { ++late; });
    Step();
    EXPECT_EQ(repeated, 1);  // the first advance
    Step(29);
    EXPECT_EQ(delayed, 0);
    Step(2);  // the frame after half a second has been accumulated
    EXPECT_EQ(delayed, 1);
    Step(60);
    EXPECT_EQ(delayed, 1);
    EXPECT_EQ(repeated, 2);

    engine::Time::SetTimeScale(0);
    Step(120);
    EXPECT_EQ(repeated, 2);
    EXPECT_EQ(late, 0);
    engine::Time::SetTimeScale(1);

    // A long frame is acted on in the next one, once per whole period.
    engine::Time::SetMaximumDeltaTime(10);
    int periodic = 0;
    ctrl->SetCDTimeCallback(1.0f, [&] { ++periodic; });
    Step(1, 2.5f);
    EXPECT_EQ(periodic, 1);
    Step();
    EXPECT_EQ(periodic, 3);
    EXPECT_EQ(late, 1);
}

TEST_F(SceneCtrlTest, ReleasingDropsPendingCallbacksEvenFromInsideOne) {
    int a = 0, b = 0;
    ctrl->SetCDTimeCallback(0.1f, [&] {
        ++a;
        ctrl->ReleaseAll();
    });
    // Due at once, but registered after the callback that calls ReleaseAll(), so it is dropped
    // before its turn.
    ctrl->SetDelayTimeCallback(0, [&] { ++b; });
    ctrl->SetDelayTimeCallback(0.2f, nullptr);  // accepted, calls nothing
    Step(30);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ctrl->timers().size(), 0u);

    auto timer = ctrl->SetCDTimeCallback(0.1f, [&] { ++a; });
    Step();
    timer->Stop();
    Step(30);
    // One call on the first frame, then none: without Stop() the 0.1 s period would have fired
    // several more times in 30 frames.
    EXPECT_EQ(a, 2);
    ctrl->SetDelayTimeCallback(1, [&] { ++b; });
    ctrl->Clear();
    Step(120);
    EXPECT_EQ(b, 0);

    // Destroying the controller drops its timers.
    ctrl->SetCDTimeCallback(0.1f, [&] { ++b; });
    engine::DestroyImmediate(ctrl->gameObject());
    Step(30);
    EXPECT_EQ(b, 0);
}

}  // namespace
