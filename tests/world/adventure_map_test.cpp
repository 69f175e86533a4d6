/*
 * Steers a map camera along a curve by touch, and lets a challenge overlay borrow that camera to
 * look at bosses. The fixture builds camera, curve and map; MakeChallenge adds the overlay, its
 * anchors and its glide for the tests that need them. Input goes through the shared touch queue
 * and takes effect as frames are stepped. Map and overlay compete for the camera and the taps, so
 * many checks ask which of them holds these at that moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/lua/state.h"
#include "engine/maths.h"
#include "engine/physics/physics.h"
#include "tests/world/camera_fixture.h"
#include "ui/delay_lua_fun.h"
#include "world/adventure_map.h"
#include "world/bezier_curve.h"
#include "world/lerp_move_camera.h"

namespace {

using engine::Quaternions;
using testing_support::ExpectNear;
namespace lua = engine::lua;

// A map with a straight camera curve from (0, 0, -10) to (10, 0, -10), turning from 0 to 90
// degrees about the vertical axis, and the challenge overlay's scene set-up.
class AdventureMapTest : public testing_support::CameraFixture {
protected:
    // The click time is static and outlives a test, so it is cleared here and again in TearDown.
    // The camera has to exist before the closing frames, in which the camera module adopts it.
    void SetUp() override {
        CameraFixture::SetUp();
        ClientFramework::DelayLuaFun::ClearTime();
        cam = MakeCamera("Main Camera");
        auto* curveObj = engine::GameObject::Create("MapCurve");
        curve = curveObj->AddComponent<BezierCurve>();
        curve->AddPointAt({0, 0, -10}, false)->SetDirection({0, 0, 0});
        curve->AddPointAt({10, 0, -10}, false)->SetDirection({0, 90, 0});
        map = engine::GameObject::Create("Kestova")->AddComponent<AdventureMapCtrl>();
        Step(15);  // past the first 0.2 s of the click throttle
    }
    void TearDown() override {
        ClientFramework::DelayLuaFun::ClearTime();
        CameraFixture::TearDown();
    }
    void Swipe(float dx) {
        auto& input = engine::InputQueue::Get();
        // The start side follows the direction to leave room for the path: -1000 runs from x =
        // 1300 to 300, +500 from 20 to 520.
        glm::vec2 from{dx < 0 ? 1300.0f : 20.0f, 300}, to = from + glm::vec2(dx, 0);
        input.BeginTouch(0, from);
        Step();
        input.MoveTouch(0, to);
        Step();
        input.EndTouch(0, to);
        Step();
    }
    // Projects the point through the camera as it stands now, so a pose set on the module needs a
    // Step before the tap.
    void Tap(glm::vec3 world) {
        glm::vec3 at = cam->WorldToScreenPoint(world);
        engine::InputQueue::Get().BeginTouch(0, {at.x, at.y});
        Step();
        engine::InputQueue::Get().EndTouch(0, {at.x, at.y});
        Step();
    }
    engine::BoxCollider* Box(const std::string& name, glm::vec3 at, int layer = 0) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetPosition(at);
        go->SetLayer(layer);
        return go->AddComponent<engine::BoxCollider>();
    }
    // The challenge overlay over the map: entry objects, boss anchors 1 and 2, their camera
    // anchors under the overlay's own object, and the camera glide.
    AdvChallengeCtrl* MakeChallenge(bool withEntry = true) {
        auto* root = engine::GameObject::Create("Challenge");
        // Stays inactive until the fields below are filled, so that the component is enabled with
        // its references in place.
        root->SetActive(false);
        auto* anchors = engine::GameObject::Create("CameraAnchors")->transform();
        anchors->SetParent(root->transform(), false);
        for (int id : {1, 2}) {
            auto* a = engine::GameObject::Create("boss_" + std::to_string(id))->transform();
            a->SetParent(anchors, false);
            a->SetPosition({id * 20.0f, 5, -30});
            a->SetRotation(Quaternions::Euler({20, 0, 0}));
        }
        bossAnchors = engine::GameObject::Create("BossAnchors")->transform();
        // Shares its name with a camera anchor above: GetBossAnchor returns this object, while
        // Focus takes the camera to the other one.
        engine::GameObject::Create("boss_1")->transform()->SetParent(bossAnchors, false);
        bossAnchors->gameObject()->SetActive(false);
        entry = engine::GameObject::Create("MapFuncEnter");
        lerp = engine::GameObject::Create("CamLerp")->AddComponent<LerpMoveCamera>();
        auto* c = root->AddComponent<AdvChallengeCtrl>();
        c->m_kMapCtrl = map;
        if (withEntry) c->m_kMapFuncEnter = entry;
        c->m_kBossAnchors = bossAnchors;
        c->m_kCamLerp = lerp;
        root->SetActive(true);
        Step();
        return c;
    }
    void Glide(int frames = 600) { Step(frames); }

    engine::Camera* cam = nullptr;
    BezierCurve* curve = nullptr;
    AdventureMapCtrl* map = nullptr;
    engine::Transform* bossAnchors = nullptr;
    engine::GameObject* entry = nullptr;
    LerpMoveCamera* lerp = nullptr;
};

TEST_F(AdventureMapTest, SwipesMoveTheTargetFractionWithinTheCurve) {
    // A swipe changes the fraction by its pixels over 1000, and the clamp comes after the change:
    // 1.7 - 0.1 = 1.6 gives 1, where clamping first would give 0.9. In the same way -3 + 0.1 ends
    // at 0.
    struct Case {
        float start, swipe, expected;
    } cases[] = {
        {0.0f, -1000, 1.0f},   // a whole screen-width swipe to the left travels the whole curve
        {1.0f, -300, 1.0f},    // and stays at the end
        {1.0f, 500, 0.5f},     // to the right: back towards the start
        {1.7f, 100, 1.0f},     // an out-of-range write is accepted and clamped by the next swipe
        {-3.0f, -100, 0.0f},
    };
    for (const Case& c : cases) {
        map->SetCurvePect(c.start);
        EXPECT_EQ(map->CurvePect(), c.start);
        Swipe(c.swipe);
        EXPECT_NEAR(map->CurvePect(), c.expected, 1e-4f) << c.start << " " << c.swipe;
        Step(15);
    }
    ClientFramework::DelayLuaFun::SetNow();  // a click just passed: the swipe is throttled
    Swipe(-500);
    // The last row left the fraction at 0; an accepted swipe would have made it 0.5.
    EXPECT_NEAR(map->CurvePect(), 0.0f, 1e-6f);
}

TEST_F(AdventureMapTest, TheCameraGlidesToThePoseOfTheShownFraction) {
    // Sets the target; the shown fraction follows it over the frames and is what places the
    // camera.
    map->SetCurvePect(1);
    Step(10);
    EXPECT_EQ(map->shownPect(), 0.0f) << "nothing moves until the scripts allow it";
    map->IsCanMoveCamera = true;
    Step();
    float first = map->shownPect();
    EXPECT_NEAR(first, 5.0f / 60.0f, 1e-4f);  // frame time x smoothing rate
    glm::vec3 dir;
    ExpectNear(module->Pos(), curve->GetPointAt(first, dir), 1e-3f);
    Step(300);
    ExpectNear(module->Pos(), {10, 0, -10}, 1e-3f);
    EXPECT_TRUE(Quaternions::Approximately(module->Rot(), Quaternions::Euler({0, 90, 0})));

    glm::vec3 pos, raw;
    map->GetCurrentCamPosAndRot(pos, raw);
    ExpectNear(raw, {0, 90, 0}, 1e-3f);
}

TEST_F(AdventureMapTest, TapsReportTheHitObjectsNameOnce) {
    // The map leaves the camera alone until IsCanMoveCamera is set, so this pose holds throughout
    // the test. The Step writes it to the camera before Tap projects through it.
    module->SetPos({0, 0, -20});
    Step();
    Box("Castle", {0, 0, 0});
    std::vector<std::string> names;
    map->InitCallback([&](const lua::LuaTable&, const std::string& name) { names.push_back(name); }, {});
    Tap({0, 0, 0});
    Tap({0, 0, 0});  // inside the 0.2 s throttle of the first
    EXPECT_EQ(names, std::vector<std::string>{"Castle"});
    Step(20);
    Tap({30, 0, 0});  // nothing there
    EXPECT_EQ(names.size(), 1u);
    Step(20);
    map->EnableTap(false);
    Tap({0, 0, 0});
    EXPECT_EQ(names.size(), 1u);
    map->EnableTap(true);
    // Follows at once and still counts: the tap made while disabled did not restart the throttle.
    Tap({0, 0, 0});
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(AdventureMapTest, ChallengeFocusesBossAnchorsAndGoesBack) {
    AdvChallengeCtrl* c = MakeChallenge();
    // Hides the map's entry object, shows the boss anchors and removes the map's tap handler; the
    // map itself stays enabled until a Focus succeeds.
    c->EnableCtrl(true);
    EXPECT_FALSE(entry->activeSelf());
    EXPECT_TRUE(bossAnchors->gameObject()->activeSelf());
    EXPECT_FALSE(map->tapRegistered());
    EXPECT_EQ(c->GetBossAnchor(1), bossAnchors->Find("boss_1"));
    EXPECT_EQ(c->GetBossAnchor(7), nullptr);

    c->Focus(99, false);  // no such anchor: nothing changes
    EXPECT_TRUE(map->enabled());
    EXPECT_FALSE(c->moved());

    // False asks for a glide, true for a jump. The map is disabled at once, before the glide has
    // moved the camera.
    c->Focus(1, false);
    EXPECT_FALSE(map->enabled());
    Glide();
    ExpectNear(module->Pos(), {20, 5, -30}, 0.01f);
    c->Back();  // glides to the map's curve pose; the map resumes with its taps at the end
    EXPECT_TRUE(lerp->moving());
    Glide();
    EXPECT_FALSE(lerp->moving());
    ExpectNear(module->Pos(), {0, 0, -10}, 0.01f);  // the curve's start
    EXPECT_TRUE(map->enabled());
    EXPECT_TRUE(map->tapRegistered());

    c->EnableCtrl(false);
    EXPECT_TRUE(entry->activeSelf());
    EXPECT_FALSE(bossAnchors->gameObject()->activeSelf());
}

TEST_F(AdventureMapTest, TwoFocusesThenBackWithoutTheMapReturnToTheFirstAnchor) {
    map->gameObject()->SetName("OtherMap");  // the overlay finds no "Kestova" when enabled
    AdvChallengeCtrl* c = MakeChallenge();
    c->Focus(1, true);
    ExpectNear(module->Pos(), {20, 5, -30});
    c->Focus(2, true);
    ExpectNear(module->Pos(), {40, 5, -30});
    // With no map found, Back returns to the pose the camera had when the latest Focus began, here
    // anchor 1 at (20, 5, -30).
    c->Back();
    Glide();
    ExpectNear(module->Pos(), {20, 5, -30}, 0.01f);
    EXPECT_TRUE(map->enabled());
}

TEST_F(AdventureMapTest, BackWithoutFocusLeavesTheMapItsTaps) {
    AdvChallengeCtrl* c = MakeChallenge();
    // Guards the check after Back, which is meant to show that Back leaves the taps alone, not
    // that it registers them.
    ASSERT_TRUE(map->tapRegistered());
    c->Back();
    EXPECT_TRUE(map->enabled());
    EXPECT_TRUE(map->tapRegistered());
    EXPECT_FALSE(lerp->moving());
}

TEST_F(AdventureMapTest, ResetBringsTheMapBackAtOnceWhileTheGlideGoesOn) {
    AdvChallengeCtrl* c = MakeChallenge();
    c->EnableCtrl(true);
    c->Focus(1, true);
    // Back hands over to the map when the glide ends; Reset does so while the camera still moves,
    // and also undoes EnableCtrl(true).
    c->Reset();
    EXPECT_TRUE(lerp->moving());
    EXPECT_TRUE(map->enabled());
    EXPECT_TRUE(map->tapRegistered());
    EXPECT_TRUE(entry->activeSelf());
    EXPECT_FALSE(c->moved());
}

TEST_F(AdventureMapTest, WithoutEntryObjectsEnableCtrlDoesNothing) {
    AdvChallengeCtrl* c = MakeChallenge(false);
    // The unset reference stops the whole call, not just the hiding of the entry: the anchors stay
    // hidden and the map keeps its taps.
    c->EnableCtrl(true);
    EXPECT_TRUE(entry->activeSelf());
    EXPECT_FALSE(bossAnchors->gameObject()->activeSelf());
    EXPECT_TRUE(map->tapRegistered());
}

TEST_F(AdventureMapTest, ChallengeReportsTapsOnTheBossLayerOnly) {
    lua::LuaState state;
    // Writes the tag of the received self before the name, so the result also proves that LuaSelf
    // is passed as first argument.
    state.DoString("hits = {} function tap(self, name) hits[#hits + 1] = tostring(self.tag) .. ':' .. name end");
    AdvChallengeCtrl* c = MakeChallenge();
    ASSERT_TRUE(state.PushFunction("tap"));
    c->TapAction = lua::LuaFunction::FromStack(state.L(), -1);
    state.DoString("self = {tag = 'ui'}");
    lua_getglobal(state.L(), "self");
    c->LuaSelf = lua::LuaTable::FromStack(state.L(), -1);
    // The stack slots can go now, because both handles keep their own references to the Lua
    // values.
    state.EmptyStack();
    module->SetPos({0, 0, -20});
    Step();
    Box("Boss_1", {0, 0, 0}, 17);
    Box("Tree", {6, 0, 0});
    Tap({0, 0, 0});
    Tap({6, 0, 0});
    Tap({0, 0, 0});  // no throttle on the overlay's taps
    state.DoString("result = table.concat(hits, ',')");
    lua_getglobal(state.L(), "result");
    EXPECT_STREQ(lua_tostring(state.L(), -1), "ui:Boss_1,ui:Boss_1");
    state.EmptyStack();
}

}  // namespace
