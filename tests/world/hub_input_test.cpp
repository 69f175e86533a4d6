// What the hub scenes' taps share: the UI corner rule and the hits nearest first.
#include <gtest/gtest.h>

#include "engine/gesture/gesture.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "tests/engine/ui/ui_fixture.h"
#include "ui/delay_lua_fun.h"
#include "world/guild_scene.h"
#include "world/hub_input.h"

namespace {

using namespace engine;

class HubInputTest : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // The exclude list is static, so it is cleared on both sides of each test. A name left
        // behind would change which panels count in the next one.
        GestureRecognizer::ClearExcludeUIModuleList();
    }
    void TearDown() override {
        GestureRecognizer::ClearExcludeUIModuleList();
        UIFixture::TearDown();
    }
    void TapAt(glm::vec2 p) {
        input().PushTouch(0, TouchPhase::Began, p);
        Step(1, 0.1f);
        input().PushTouch(0, TouchPhase::Ended, p);
        Step(1, 0.1f);
    }
};

TEST_F(HubInputTest, TapsOverTheUICountOnlyInsideTheStrictLowerLeftCorner) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas();
    // The joystick panel covers the screen and is excluded; a button of its own at (300, 300) is not.
    GameObject* stick = MakeRect("UI_Joystick_Panel", canvas->transform());
    // Placed relative to the canvas centre: (-667, -375) is the lower left corner of the 1334 x
    // 750 screen.
    Place(stick, -667, -375, 1334, 750)->gameObject()->AddComponent<Image>();
    GameObject* button = MakeRect("UI_Button_Panel", canvas->transform());
    // Subtracts half the screen and half the button's size, so the button covers 280 to 320 on
    // both axes, centred on (300, 300).
    Place(button, 300 - 667 - 20, 300 - 375 - 20, 40, 40)->gameObject()->AddComponent<Image>();
    GestureRecognizer::AddExcludeUIModuleList("UI_Joystick_Panel");
    Step(1, 0.1f);

    auto tap = std::make_shared<TapRecognizer>();
    std::vector<bool> counted;
    // Asked inside the callback, while the recognizer still describes the tap. Each tap adds one
    // entry, whether it counts or not.
    tap->OnRecognized.Add([&](TapRecognizer& r) { counted.push_back(HubInput::CountsOverUI(r, 0.4f, 0.8f)); });
    Gestures::Add(tap);
    // 40 % of 1334 is 533.6 and 80 % of 750 is 600.
    struct Case {
        // The cases bracket both limits: 533 lies below 533.6 and 534 above it, while 600 equals
        // its limit and already fails. (300, 300) is inside the corner but over the button, which
        // is not excluded.
        glm::vec2 at;
        bool counts;
    } cases[] = {{{100, 100}, true}, {{533, 100}, true}, {{534, 100}, false},
                 {{100, 599}, true}, {{100, 600}, false}, {{300, 300}, false}};
    for (const Case& c : cases) TapAt(c.at);
    // Guards the indexing below and shows that all the taps were recognized, including those that
    // do not count.
    ASSERT_EQ(counted.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(counted[i], cases[i].counts) << cases[i].at.x << ", " << cases[i].at.y;
}

TEST_F(HubInputTest, HitsComeNearestFirstOnEveryLayer) {
    auto* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->AddComponent<Camera>();
    // Created out of order, so neither creation order nor its reverse can pass for sorting by
    // distance.
    for (float z : {15.0f, 5.0f, 10.0f}) {
        auto* box = GameObject::Create("Box" + std::to_string(int(z)));
        box->transform()->SetPosition({0, 0, z});
        box->SetLayer(z == 10.0f ? 2 : 0);  // "Ignore Raycast" too
        box->AddComponent<BoxCollider>();
    }
    Step();
    // Starts empty, so RayCamera has to find the main camera by itself.
    Ref<Camera> cached;
    Camera* cam = HubInput::RayCamera(cached);
    ASSERT_EQ(cam, Camera::main());
    auto hits = HubInput::HitsAt(cam, {667, 375});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].gameObject()->name(), "Box5");
    EXPECT_EQ(hits[1].gameObject()->name(), "Box10");
    EXPECT_EQ(hits[2].gameObject()->name(), "Box15");
    // Without a camera there is no ray, and the answer is an empty list.
    EXPECT_TRUE(HubInput::HitsAt(nullptr, {0, 0}).empty());
}

TEST_F(HubInputTest, TheGuildCountsATapOverExcludedUIInTheCornerAndTheHomeNever) {
    MakeEventSystem();
    Canvas* canvas = MakeCanvas();
    GameObject* stick = MakeRect("UI_Joystick_Panel", canvas->transform());
    // Covers the screen from (0, 0) to (400, 300), so the taps at (100, 100) land on it.
    Place(stick, -667, -375, 400, 300)->gameObject()->AddComponent<Image>();
    GestureRecognizer::AddExcludeUIModuleList("UI_Joystick_Panel");
    auto* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    Camera* cam = camGo->AddComponent<Camera>();
    // A box behind the lower-left corner of the screen.
    auto* box = GameObject::Create("Crate");
    // Ten units in front of the camera on the ray through pixel (100, 100), so a tap there hits
    // the crate whenever the UI lets it through.
    box->transform()->SetPosition(cam->ScreenToWorldPoint({100, 100, 10}));
    box->AddComponent<BoxCollider>();
    auto* guild = GameObject::Create("Guild")->AddComponent<GameGuildSceneControl>();
    auto* home = GameObject::Create("Home")->AddComponent<GameHomeSceneControl>();
    std::vector<std::string> reports;
    guild->GetClickObjFun = [&](const std::string& n) { reports.push_back("guild " + n); };
    home->GetClickObjFun = [&](const std::string& n) { reports.push_back("home " + n); };
    // One controller listens at a time (the click throttle lets one tap through per 0.2 s).
    auto only = [&](Behaviour* on) {
        // Enables exactly one controller, then waits 0.3 s so that the throttle is open for the
        // next tap.
        guild->SetEnabled(on == guild);
        home->SetEnabled(on == home);
        Step(3, 0.1f);
    };
    only(home);
    TapAt({100, 100});  // over the excluded panel in the corner: still dropped at home
    only(guild);
    TapAt({100, 100});
    // With the panel gone the home does report the crate, which shows that its first tap was
    // dropped because of the UI and not because the ray missed.
    stick->SetActive(false);
    only(home);
    TapAt({100, 100});
    EXPECT_EQ(reports, (std::vector<std::string>{"guild Crate", "home Crate"}));
}

}  // namespace
