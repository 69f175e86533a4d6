// The 3D ring carousel: the default centre turns the ring by the shift, the ring is kept for
// the same names, one slide at a time with two centre notices, and taps under the shared click
// throttle that only the centre page answers.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "tests/widgets/list_fixture.h"
#include "ui/delay_lua_fun.h"
#include "widgets/enhanced_scroll_view.h"

namespace {

using engine::GameObject;
using ClientFramework::DelayLuaFun;

class Carousel3D : public widgets_testing::ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        GameObject* eye = GameObject::Create("Camera");
        eye->SetTag("MainCamera");
        camera = eye->AddComponent<engine::Camera>();
        root = GameObject::Create("Ring");
        // Five pages on a ring of radius 4 around (0, 0, 10), page 3 nearest the camera.
        for (int i = 0; i < 5; ++i) {
            GameObject* page = GameObject::Create("Page" + std::to_string(i));
            page->transform()->SetParent(root->transform(), false);
            float a = glm::radians(72.0f * float(i - 3));
            page->transform()->SetPosition({4 * std::sin(a), 0, 10 - 4 * std::cos(a)});
            page->transform()->SetRotation(engine::Quaternions::Euler({0, 72.0f * float(i - 3), 0}));
            auto* r = page->AddComponent<engine::MeshRenderer>();
            r->SetSharedMaterial(engine::New<engine::Material>());
            r->material()->SetColor("_EmissionColor", engine::Color(0.1f * float(i), 0, 0, 1));
            page->AddComponent<engine::BoxCollider>()->SetSize({2, 2, 0.2f});
            names.push_back(page->name());
        }
        ring = root->AddComponent<EnhancedScrollView>();
        ring->CenterFunc = [this](GameObject* go, bool ended, int index) {
            notices.push_back(go->name() + (ended ? " ended " : " starts ") + std::to_string(index));
        };
        ring->ClickFunc = [this](GameObject* go) { clicks.push_back(go->name()); };
        Step(30);  // well past the click throttle of the start
    }
    GameObject* Page(int i) const { return root->transform()->children()[size_t(i)]->gameObject(); }
    void Tap(glm::vec2 p) {
        input().BeginTouch(0, p);
        Step();
        input().EndTouch(0, p);
        Step();
    }
    glm::vec2 ScreenOf(int page) const { return glm::vec2(camera->WorldToScreenPoint(Page(page)->transform()->position())); }

    engine::Camera* camera = nullptr;
    GameObject* root = nullptr;
    EnhancedScrollView* ring = nullptr;
    std::vector<std::string> names, notices, clicks;
};

TEST_F(Carousel3D, TheDefaultPageTakesTheCentreAndTheRingTurnsWithIt) {
    std::vector<ScrollViewItem::Pose> before;
    for (int i = 0; i < 5; ++i) before.push_back(ScrollViewItem::PoseOf(Page(i)));
    ring->InitScroll(names, 1);
    for (int i = 0; i < 5; ++i) {
        ScrollViewItem::Pose now = ScrollViewItem::PoseOf(Page(i));
        const ScrollViewItem::Pose& want = before[size_t((i + 2) % 5)];
        EXPECT_NEAR(glm::distance(now.position, want.position), 0, 1e-4f) << i;
        EXPECT_NEAR(now._EmissionColor.r, want._EmissionColor.r, 1e-6f) << i;
    }
    EXPECT_EQ(ring->GetCenterObj(), Page(1));
    EXPECT_EQ(ring->centerIndex, 1);

    // The same names keep the pages; the default already in the centre changes nothing.
    std::vector<ScrollViewItem*> items;
    for (auto& item : ring->scrollViewItems) items.push_back(item.get());
    glm::vec3 at = Page(0)->transform()->position();
    ring->InitScroll(names, 1);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ring->scrollViewItems[i].get(), items[i]);
    EXPECT_EQ(Page(0)->transform()->position(), at);

    // Another order rebuilds the ring with new neighbours.
    ring->InitScroll({"Page4", "Page3", "Page2", "Page1", "Page0"}, 0);
    EXPECT_EQ(ring->scrollViewItems[0]->gameObject(), Page(4));
    EXPECT_EQ(ring->scrollViewItems[0]->neighbor.right.get(), Page(3));
    EXPECT_EQ(ring->GetCenterObj(), Page(4));

    ring->InitScroll({"Page0", "Missing"}, 0);
    EXPECT_FALSE(ring->canSlide);
}

TEST_F(Carousel3D, OneSlideAtATimeWithTwoCentreNotices) {
    ring->InitScroll(names, 3);
    ring->playTime = 0.5f;
    engine::Time::SetTimeScale(0.5f);  // the notices go by unscaled time
    ring->StartSliding(SlideType::Right);
    ring->StartSliding(SlideType::Left);
    EXPECT_EQ(notices, (std::vector<std::string>{"Page3 starts 3"}));
    Step(29);
    EXPECT_EQ(notices.size(), 1u);
    engine::Time::SetTimeScale(1);
    Step(30);
    // Each page went to its right neighbour's place, so page 2 came to the centre.
    EXPECT_EQ(notices, (std::vector<std::string>{"Page3 starts 3", "Page2 ended 2"}));
    EXPECT_FALSE(ring->scrollViewItems[0]->startMove);

    // A pan across the screen slides the other way once it has ended.
    input().BeginTouch(0, {900, 300});
    Step();
    for (float x = 860; x >= 500; x -= 40) {
        input().MoveTouch(0, {x, 300});
        Step();
    }
    input().EndTouch(0, {500, 300});
    Step();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[2], "Page2 starts 2");
    EXPECT_TRUE(ring->startSlide);
}

// A finger's swipe across the screen: right turns every page to its right neighbour's place,
// anything else (a vertical swipe included) to its left neighbour's; one over the UI turns nothing.
TEST_F(Carousel3D, ASwipeTurnsTheRingItsWay) {
    struct Case {
        const char* what;
        glm::vec2 from, to;
        bool overUI;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"to the right", {500, 300}, {900, 300}, false, {"Page3 starts 3", "Page2 ended 2"}},
        {"to the left", {900, 300}, {500, 300}, false, {"Page3 starts 3", "Page4 ended 4"}},
        {"straight down", {700, 600}, {700, 200}, false, {"Page3 starts 3", "Page4 ended 4"}},
        {"to the right over the UI", {500, 300}, {900, 300}, true, {}},
    };
    GameObject* cover = MakeRect("Cover", canvas->transform());
    RT(cover)->SetSizeDelta({2000, 2000});
    cover->AddComponent<engine::Image>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cover->SetActive(c.overUI);
        ring->InitScroll(names, 3);
        notices.clear();
        input().BeginTouch(0, c.from);
        Step();
        for (int i = 1; i <= 10; ++i) {
            input().MoveTouch(0, c.from + (c.to - c.from) * (float(i) / 10));
            Step();
        }
        input().EndTouch(0, c.to);
        Step(30);  // past the slide's play time and the pages' moves
        EXPECT_EQ(notices, c.notices);
    }
}

TEST_F(Carousel3D, OnlyTheCentrePageAnswersATapOutsideTheThrottle) {
    ring->InitScroll(names, 3);
    Tap(ScreenOf(4));
    EXPECT_TRUE(clicks.empty()) << "not the centre page";
    Step(30);
    Tap(ScreenOf(3));
    EXPECT_EQ(clicks, (std::vector<std::string>{"Page3"}));

    // Another click anywhere just now: the tap is swallowed.
    DelayLuaFun::SetNow();
    Tap(ScreenOf(3));
    EXPECT_EQ(clicks.size(), 1u);

    // A tap over the UI does nothing but restarts the throttle.
    Step(30);
    GameObject* cover = MakeRect("Cover", canvas->transform());
    RT(cover)->SetSizeDelta({2000, 2000});
    cover->AddComponent<engine::Image>();
    Step();
    ASSERT_FALSE(DelayLuaFun::IsInCountDown());
    Tap(ScreenOf(3));
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_TRUE(DelayLuaFun::IsInCountDown());
}

TEST_F(Carousel3D, TheTemplatesCurvesAndSettingsComeWithEveryCopy) {
    GameObject* authored = engine::BuildTemplate(nlohmann::json::parse(R"({"name": "Ring", "components": [
        {"type": "EnhancedScrollView", "fields": {"dragType": 1, "slideType": 1,
          "positionCurve": {"keys": [[0, 0], [1, 4]]}, "rotationCurve": {"keys": [[0, 90]]}, "scaleCurve": {"keys": [[0, 1], [1, 0.5]]},
          "materialCurves": [{"matType": 2, "propertyName": "_EmissionColor", "curve": {"keys": [[0, 0], [1, 1]]}}]}}]})"));
    ASSERT_NE(authored, nullptr);
    auto* ring = engine::Instantiate(authored)->GetComponent<EnhancedScrollView>();
    EXPECT_EQ(ring->dragType, 1);
    EXPECT_EQ(ring->slideType, SlideType::Right);
    EXPECT_FLOAT_EQ(ring->positionCurve.Evaluate(0.5f).x, 2);
    EXPECT_FLOAT_EQ(ring->rotationCurve.Evaluate(3).x, 90);
    EXPECT_FLOAT_EQ(ring->scaleCurve.Evaluate(1).x, 0.5f);
    ASSERT_EQ(ring->materialCurves.size(), 1u);
    EXPECT_EQ(ring->materialCurves[0].matType, 2);
    EXPECT_EQ(ring->materialCurves[0].propertyName, "_EmissionColor");
    EXPECT_FLOAT_EQ(ring->materialCurves[0].curve.Evaluate(0.25f).x, 0.25f);
}

}  // namespace
