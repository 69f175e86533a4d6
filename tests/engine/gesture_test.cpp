/*
 * Feeds touches to gesture recognisers frame by frame and checks what their callbacks report. A
 * test registers a recogniser with Gestures::Add, then Touch() queues an input event and steps the
 * world once, so the recogniser's events have fired by the time the call returns. Limits given in
 * centimetres are turned into pixels through the DPI of the device profile, which SetDpi()
 * changes. The later tests add UI and a physics raycaster to see what a gesture began over and
 * whether clicks reach 3D objects.
 */
#include <gtest/gtest.h>

#include "engine/gesture/gesture.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_raycaster.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

class GestureTest : public ui_testing::UIFixture {
protected:
    // The list of excluded UI modules is static and outlives a test, so it is emptied both before
    // and after each one; a name left in it would change isOnUGUI_Obj() in another test.
    void SetUp() override {
        UIFixture::SetUp();
        GestureRecognizer::ClearExcludeUIModuleList();
    }
    void TearDown() override {
        GestureRecognizer::ClearExcludeUIModuleList();
        UIFixture::TearDown();
    }
    // Changes only the density: the current profile is copied and put back with the new value, so
    // its other settings stay as they were.
    void SetDpi(float dpi) {
        DeviceProfile p = Application::profile();
        p.dpi = dpi;
        Application::SetProfile(p);
    }
    // One input event for finger 0 (or another), delivered in the frame stepped after it.
    void Touch(TouchPhase phase, glm::vec2 at, int finger = 0) {
        // Each call takes one frame of 0.1 s, so the number of calls between press and release
        // also decides how long a touch lasts.
        input().PushTouch(finger, phase, at);
        Step(1, 0.1f);
    }
    void Still(int frames = 1) { Step(frames, 0.1f); }
};

TEST_F(GestureTest, TapMovementAndDurationLimitsFollowTheScreenDensity) {
    // 1 cm is 128.3 px at 326 dpi and 63 px at 160 dpi: a 100 px wobble is a tap only at 326.
    struct Case {
        float dpi;
        float move;
        // Frames from the move up to the last one before the release. With the frame of the
        // release itself, 4 means about 0.5 s after the press, which the 0.5 s limit still
        // accepts, and 6 means 0.7 s, which it does not.
        float heldFrames;
        bool tap;
    } cases[] = {{326, 100, 1, true}, {160, 100, 1, false}, {160, 50, 1, true}, {326, 0, 4, true}, {326, 0, 6, false}};
    for (const auto& c : cases) {
        SetDpi(c.dpi);
        auto tap = std::make_shared<TapRecognizer>(0.5f, 1.0f);
        int taps = 0;
        glm::vec2 where;
        tap->OnRecognized.Add([&](TapRecognizer& r) {
            ++taps;
            where = r.position();
        });
        Gestures::Add(tap);
        Touch(TouchPhase::Began, {300, 300});
        Touch(TouchPhase::Moved, {300 + c.move, 300});
        Still(int(c.heldFrames) - 1);
        Touch(TouchPhase::Ended, {300 + c.move, 300});
        EXPECT_EQ(taps, c.tap ? 1 : 0) << c.dpi << " dpi, " << c.move << " px, " << c.heldFrames;
        // The callback alone sets the position, so it means something only after a tap. It is
        // where the finger ended up, not where it went down.
        if (c.tap) {
            EXPECT_EQ(where, glm::vec2(300 + c.move, 300));
        }
        Gestures::Remove(tap.get());
    }
    // A second finger spoils a one-finger tap; a removed recogniser hears nothing.
    auto tap = std::make_shared<TapRecognizer>(0.5f, 1.0f);
    int taps = 0;
    tap->OnRecognized.Add([&](TapRecognizer&) { ++taps; });
    Gestures::Add(tap);
    Touch(TouchPhase::Began, {100, 100});
    // Finger 1 comes and goes while finger 0 is still down. Neither moves and the touch is short,
    // so only the finger count can refuse the tap.
    Touch(TouchPhase::Began, {200, 100}, 1);
    Touch(TouchPhase::Ended, {200, 100}, 1);
    Touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(taps, 0);
    Gestures::Remove(tap.get());
    Touch(TouchPhase::Began, {100, 100});
    Touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(taps, 0);
    // Registered again after its removal, then released by its only owner. Neither the dead
    // recogniser's callback nor its entry may survive the next touches, hence the count of 0.
    Gestures::Add(tap);
    tap.reset();  // the system holds recognisers weakly
    Touch(TouchPhase::Began, {100, 100});
    Touch(TouchPhase::Ended, {100, 100});
    EXPECT_EQ(world->Service<GestureSystem>().count(), 0u);
}

TEST_F(GestureTest, PanStartsPastItsDistanceAndReportsDeltasAndItsEnd) {
    for (float dpi : {326.0f, 160.0f}) {
        SetDpi(dpi);  // 0.5 cm: 64.2 px at 326 dpi, 31.5 px at 160
        auto pan = std::make_shared<PanRecognizer>(0.5f);
        std::vector<glm::vec2> deltas;
        glm::vec2 start, end;
        int completes = 0;
        pan->OnRecognized.Add([&](PanRecognizer& p) { deltas.push_back(p.deltaMove()); });
        pan->OnComplete.Add([&](PanRecognizer& p) {
            ++completes;
            start = p.startPosition();
            end = p.endPosition();
        });
        Gestures::Add(pan);
        Touch(TouchPhase::Began, {400, 400});
        // The same 50 px falls short of the 64.2 px needed at 326 dpi but passes the 31.5 px
        // needed at 160 dpi, so the two densities part ways here.
        Touch(TouchPhase::Moved, {400, 450});  // 50 px
        if (dpi == 326.0f) {
            EXPECT_TRUE(deltas.empty());
            Touch(TouchPhase::Moved, {400, 470});
            ASSERT_EQ(deltas.size(), 1u);
            EXPECT_EQ(deltas[0], glm::vec2(0, 70));  // from the start at the first report
        } else {
            ASSERT_EQ(deltas.size(), 1u);
            EXPECT_EQ(deltas[0], glm::vec2(0, 50));
            // The pan is already under way at this density. This move brings the finger to (400,
            // 470), where the other branch left it, so the checks that follow fit both.
            Touch(TouchPhase::Moved, {400, 470});
        }
        Still(2);  // standing still reports nothing
        Touch(TouchPhase::Moved, {430, 470});
        // After the first report a delta counts from the previous position: 430 - 400 = 30 across
        // and nothing upward.
        EXPECT_EQ(deltas.back(), glm::vec2(30, 0));
        EXPECT_EQ(completes, 0);
        Touch(TouchPhase::Ended, {430, 470});
        EXPECT_EQ(completes, 1);
        // The start is where the finger went down, not where the pan passed its distance.
        EXPECT_EQ(start, glm::vec2(400, 400));
        EXPECT_EQ(end, glm::vec2(430, 470));
        Gestures::Remove(pan.get());
    }
    // Three fingers are more than a pan takes.
    auto pan = std::make_shared<PanRecognizer>(0.5f);
    int reports = 0;
    pan->OnRecognized.Add([&](PanRecognizer&) { ++reports; });
    Gestures::Add(pan);
    // All three events are queued before a single step, so the fingers land in the same frame and
    // no one-finger pan can begin first. The 300 px move is far past the distance, which leaves
    // the number of fingers as the only reason for silence.
    for (int f = 0; f < 3; ++f) input().PushTouch(f, TouchPhase::Began, {100.0f + 10 * f, 100});
    Still();
    for (int f = 0; f < 3; ++f) input().PushTouch(f, TouchPhase::Moved, {100.0f + 10 * f, 400});
    Still();
    EXPECT_EQ(reports, 0);
}

TEST_F(GestureTest, GesturesKnowWhetherTheyBeganOverUIAndWhichObject) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas();
    GameObject* stick = MakeRect("UI_Joystick_Panel", canvas->transform());
    // Positions count from the middle of a 1334 x 750 screen, so (-667, -375) is its corner and
    // the panel covers x 0 to 400 and y 0 to 300. A tap at (100, 100) lands inside.
    Place(stick, -667, -375, 400, 300);  // the lower-left corner of the screen
    // The knob fills the panel and carries the image, so it is the object hit, while the exclusion
    // below names its parent. An excluded module therefore has to cover its children too.
    GameObject* knob = MakeRect("Knob", stick->transform());
    Place(knob, 0, 0, 400, 300);
    knob->AddComponent<Image>();
    // A 3D object under the middle of the screen, seen through a physics raycaster.
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->AddComponent<Camera>();
    camGo->AddComponent<PhysicsRaycaster>();
    GameObject* box = GameObject::Create("box");
    box->transform()->SetPosition({0, 0, 10});
    box->AddComponent<BoxCollider>();
    Still();

    auto tap = std::make_shared<TapRecognizer>();
    std::vector<std::pair<bool, GameObject*>> seen;
    tap->OnRecognized.Add([&](TapRecognizer& r) { seen.emplace_back(r.isOnUGUI(), r.isOnUGUI_Obj()); });
    Gestures::Add(tap);
    auto tapAt = [&](glm::vec2 p) {
        Touch(TouchPhase::Began, p);
        Touch(TouchPhase::Ended, p);
    };
    tapAt({100, 100});
    tapAt({667, 375});  // the box: a 3D hit is not UI
    GestureRecognizer::AddExcludeUIModuleList("UI_Joystick_Panel");
    // Adding a name twice on purpose: the list keeps one entry for it.
    GestureRecognizer::AddExcludeUIModuleList("UI_Joystick_Panel");
    EXPECT_EQ(GestureRecognizer::ExcludedUIModules().size(), 1u);
    tapAt({100, 100});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(true, knob));
    EXPECT_EQ(seen[1], std::make_pair(false, static_cast<GameObject*>(nullptr)));
    // Exclusion drops only the object. isOnUGUI() still answers true, so a caller that must let
    // the joystick panel through has to look at the object as well.
    EXPECT_EQ(seen[2], std::make_pair(true, static_cast<GameObject*>(nullptr)));  // over UI, but an excluded module
}

TEST_F(GestureTest, TouchPadFollowsOneTouchAcrossItsRectangle) {
    auto pad = std::make_shared<TouchPadRecognizer>(Rect(0, 0, 500, 500));
    std::vector<std::string> events;
    auto log = [&](const char* what) { return [&events, what](TouchPadRecognizer&) { events.push_back(what); }; };
    pad->OnBegan.Add(log("began"));
    pad->OnMoved.Add(log("moved"));
    pad->OnEntered.Add(log("entered"));
    pad->OnExited.Add(log("exited"));
    pad->OnEnded.Add(log("ended"));
    pad->OnComplete.Add(log("complete"));
    int recognized = 0;
    pad->OnRecognized.Add([&](TouchPadRecognizer&) { ++recognized; });
    Gestures::Add(pad);
    Touch(TouchPhase::Began, {800, 100});  // outside: not taken
    // Moving into the rectangle does not help: this pad judges a touch by where it began.
    Touch(TouchPhase::Moved, {400, 100});
    Touch(TouchPhase::Ended, {400, 100});
    EXPECT_TRUE(events.empty());
    Touch(TouchPhase::Began, {100, 100});
    // Crossing the edge reports the crossing first and the move second, in both directions: exited
    // then moved at x = 600, entered then moved at x = 450. The touch is kept while outside, so
    // the delta on return is 450 - 600 = -150.
    Touch(TouchPhase::Moved, {600, 100});
    Touch(TouchPhase::Moved, {450, 120});
    EXPECT_EQ(pad->deltaMove(), glm::vec2(-150, 20));
    Touch(TouchPhase::Ended, {450, 120});
    EXPECT_EQ(events, (std::vector<std::string>{"began", "exited", "moved", "entered", "moved", "ended", "complete"}));
    EXPECT_EQ(recognized, 3);
    EXPECT_EQ(pad->startPosition(), glm::vec2(100, 100));

    // Any-touch takes up a touch that began outside once it enters.
    auto any = std::make_shared<AnyTouchRecognizer>(Rect(0, 0, 500, 500));
    int entered = 0;
    any->OnEntered.Add([&](TouchPadRecognizer&) { ++entered; });
    Gestures::Add(any);
    // The same press and move that the plain pad ignored above, now taken up on the way in.
    Touch(TouchPhase::Began, {800, 100});
    Touch(TouchPhase::Moved, {400, 100});
    EXPECT_EQ(entered, 1);
    EXPECT_TRUE(any->inside());
}

TEST_F(GestureTest, PhysicsRaycasterLetsClicksReachWorldObjects) {
    // Counts the clicks delivered to the object it sits on.
    struct Clicked : Behaviour, IPointerClickHandler {
        int clicks = 0;
        void OnPointerClick(PointerEventData&) override { ++clicks; }
    };
    MakeEventSystem();
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->AddComponent<Camera>();
    auto* raycaster = camGo->AddComponent<PhysicsRaycaster>();
    GameObject* box = GameObject::Create("box");
    box->transform()->SetPosition({0, 0, 10});
    box->AddComponent<BoxCollider>();
    auto* target = box->AddComponent<Clicked>();
    Touch(TouchPhase::Began, {667, 375});
    Touch(TouchPhase::Ended, {667, 375});
    EXPECT_EQ(target->clicks, 1);
    // ~1 clears bit 0, the bit of the layer the box is on. The raycaster then passes over the box,
    // and the same tap leaves the count at 1.
    raycaster->eventMask = ~1;  // the box's layer left out
    Touch(TouchPhase::Began, {667, 375});
    Touch(TouchPhase::Ended, {667, 375});
    EXPECT_EQ(target->clicks, 1);
}

}  // namespace
