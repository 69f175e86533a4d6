/*
 * Drives a GameTownSceneControl in a small scene built in code and checks what it reports, plays
 * and hides. The fixture wires the controller's callbacks, the sound hooks and the battle services
 * to plain vectors and counters, so a test acts, steps frames and compares what was collected.
 * Battle calls share one journal, which makes their order testable. Frames last 1/60 s, and many
 * step counts sit just before or after a time limit. The scene, hooks and callbacks must be in
 * place before the controller's object is switched on, because enabling it looks up the scene
 * objects.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/anim/animator.h"
#include "engine/application.h"
#include "engine/assets/object_store.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "tests/world/doll_fixture.h"
#include "ui/delay_lua_fun.h"
#include "world/camera_module.h"
#include "world/game_town_scene_control.h"
#include "world/head_look_camera.h"
#include "world/player_move_controller.h"
#include "world/world_hooks.h"

namespace {

using engine::GameObject;
using T = SceneClickObjTypeEnum;

// The battle as the town uses it: clips of 1 s, stops and walk speeds noted.
struct TownBattle : doll_test::RecordingBattle {
    // Written to the same journal as the animation requests, so a test can check that a stop comes
    // between two of them.
    void StopAnim(GameBase::PoolCtrl*) override { Note("stop all"); }
    // A fixed length of 1 s is 60 frames, which lets tests place a step count just past the end of
    // a clip.
    std::optional<float> AnimLength(GameBase::PoolCtrl*, DollAnim) override { return 1.0f; }
    void SetAnimSpeed(GameBase::PoolCtrl*, DollAnim type, float speed) override {
        // std::to_string prints six decimals, so a speed of 1 reads "1.000000" here, unlike the
        // short "%g" numbers in the "anim" and "effect" lines.
        Note("speed " + std::to_string(int(type)) + " " + std::to_string(speed));
    }
    bool AddShadowCasterList(GameObject* root, bool, bool) override {
        Note("caster " + root->name());
        return true;
    }
    void RemoveAllShadowCasterList() override { Note("casters cleared"); }
};

// One click report. The object's name is copied as text, so a report can still be compared after
// the object is gone; delayed reports leave it empty.
struct Report {
    T type;
    int32_t id;
    std::string object;
};

// A small town: the function objects the tests use, a 40 x 40 walkable floor with a ground
// collider, the door and camera state machines, a main camera looking down on the floor, and
// the controller with its follow camera on one object.
class TownTest : public doll_test::DollFixture {
protected:
    void SetUp() override {
        DollFixture::SetUp();
        // Takes the place of the recorder installed by the base SetUp. It writes to the same
        // journal, so the text checks work unchanged.
        auto battle = std::make_unique<TownBattle>();
        battle->journal = &journal;
        BattleServices::Install(std::move(battle));
        auto& makers = ClientFramework::GameManager::ModuleMakers();
        // The table is static and would keep entries from elsewhere. It is emptied and given one
        // maker before the manager component is created.
        makers.clear();
        makers.emplace_back("CameraModule", [] { return std::make_shared<CameraModule>(); });
        host = GameObject::Create("GameManager");
        AppFacade::Instance().AddManager(ManagerName::Game, host->AddComponent<ClientFramework::GameManager>());
        // Both sound hooks capture this fixture, so TearDown has to reset them. They append to one
        // list, so a test sees the id whichever hook was used.
        WorldHooks::Get().playSound = [this](int32_t id) { sounds.push_back(id); };
        WorldHooks::Get().playSoundAt = [this](int32_t id, const glm::vec3&, float) -> engine::AudioSource* {
            sounds.push_back(id);
            // A real source on a fresh object gives the caller something to work with instead of
            // null.
            return GameObject::Create("sound")->AddComponent<engine::AudioSource>();
        };
        ClientFramework::DelayLuaFun::ClearTime();

        auto* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
        // Placed 30 above the origin and pitched 90 degrees down, the camera sends a tap at the
        // screen centre onto the ground, which is reported as a walk.
        cam->transform()->SetPosition({0, 30, 0});
        cam->transform()->SetEulerAngles({90, 0, 0});

        Floor(20);
        ground = GameObject::Create("Ground");
        ground->AddComponent<engine::BoxCollider>()->SetSize({40, 0.1f, 40});
        // The box is 0.1 thick and centred at -0.05, so its top face lies at y = 0, level with the
        // walkable floor.
        ground->transform()->SetPosition({0, -0.05f, 0});

        objs = GameObject::Create("SceneObjs");
        // "PF_Born", the door obstacle and "Other_Born0" lie on x = 0 at z = 10, 14 and 17, so a
        // straight walk between the outer two crosses the doorway. All are inside the floor, which
        // ends at 20.
        Place("PF_root/PF_Born", {0, 0, 10});
        Place("PF_root/PF_Home", {4, 0, 9});
        Place("PF_root/PF_Arena", {-10, 0, 0});
        for (const char* name : {"PF_RankList", "PF_BossDoor", "PF_Island", "PF_Statue", "PF_EndlessCity"}) Place(std::string("PF_root/") + name, {0, 0, 0});
        // NPCs hang under an anchor named after their id. Just 2 and 6 exist here, and a test
        // relies on 9 having none.
        Place("Npc_root/Npc_2", {5, 0, 5});
        Place("Npc_root/Npc_6", {8, 0, -4});
        Place("Other_root/Other_Born0", {0, 0, 17});
        Place("Other_root/Other_BornPet", {1.5f, 0, 17});
        Place("Other_root/Other_Door/Town_Door/Door_Obstacle", {0, 0, 14});
        // The way out of "Default" needs DoorOpen and the way out of "DoorOpen" needs DoorClose,
        // so a close request on a shut door has no transition to take. "DoorClosing" goes back to
        // "Default" by itself after its 0.5 s.
        door = Animated("Door", R"({"parameters": [{"name": "DoorOpen"}, {"name": "DoorClose"}],
            "layers": [{"defaultState": "Default", "states": [{"name": "Default", "loop": true}, {"name": "DoorOpen", "length": 1},
                                                               {"name": "DoorClosing", "length": 0.5}],
              "transitions": [{"from": "Default", "to": "DoorOpen", "conditions": [{"parameter": "DoorOpen"}]},
                              {"from": "DoorOpen", "to": "DoorClosing", "conditions": [{"parameter": "DoorClose"}]},
                              {"from": "DoorClosing", "to": "Default", "hasExitTime": true}]}]})");
        cameraMove = Animated("CameraMove", CameraController("Camera_02"));
        // This controller is not put on an animator here. It is handed to the town as an asset,
        // separate from the "Camera_02" one already on the camera animator.
        leaveHome = engine::New<engine::AnimatorController>();
        engine::ReadAnimatorController(nlohmann::json::parse(CameraController("Camera_03")), *leaveHome, {});

        rig = GameObject::Create("Rig");
        // Kept inactive while components are added and fields are set. Enabling is what looks up
        // the scene objects, and it would find empty references if it ran now.
        rig->SetActive(false);
        rig->AddComponent<HeadLookCameraConfigObj>();
        rig->AddComponent<HeadLookCamera>();
        town = rig->AddComponent<GameTownSceneControl>();
        town->m_SceneObjsRoot = engine::Ref<GameObject>(objs);
        town->m_OwnHeroRoot = engine::Ref<GameObject>(GameObject::Create("Heroes"));
        town->m_OtherHeroRoot = engine::Ref<GameObject>(GameObject::Create("Others"));
        town->m_HomeDoorAnimator = engine::Ref<engine::Animator>(door);
        town->m_CameraMoveAnimator = engine::Ref<engine::Animator>(cameraMove);
        town->m_RuntimeAnimatorController = engine::Ref<engine::AnimatorController>(leaveHome);
        // Each callback records its arguments, so a test can check both how often and with what it
        // was called. One tap can give several begin reports but a single end.
        GameTownSceneControl::ClickCallbacks callbacks;
        callbacks.begin = [this](T type, const glm::vec3&, GameObject* go, int32_t id) { reports.push_back({type, id, go->name()}); };
        callbacks.end = [this] { ++ends; };
        callbacks.stopMove = [this](GameObject* target) { arrivals.push_back(target->name()); };
        callbacks.syncOwnPlayerPos = [this](const glm::vec3& p) { destinations.push_back(p); };
        callbacks.actionDelayOver = [this](T type, GameObject*, int32_t id) { delayed.push_back({type, id, ""}); };
        town->SetClickObjCallbackLuaFunc(callbacks);
        // The pairs are (id, kind). The tests see kind 1 for the own player, 2 for another player
        // and 4 for an NPC.
        town->SetLoadModelOkFunc([this](int32_t id, int32_t kind) { arrivedModels.emplace_back(id, kind); });
        // The controller comes alive here, with all references and callbacks set.
        rig->SetActive(true);
    }
    void TearDown() override {
        // The hooks hold this fixture's address, so they are dropped before the rest is torn down.
        WorldHooks::Get() = {};
        ClientFramework::GameManager::ModuleMakers().clear();
        DollFixture::TearDown();
    }
    // Builds a two-state controller that leaves "Idle" while IsPlay is set and returns once it is
    // cleared. The end state has no exit by time, so it lasts until the parameter changes, even
    // though its clip is 0.5 s long.
    static std::string CameraController(const char* endState) {
        return std::string(R"({"parameters": [{"name": "IsPlay"}], "layers": [{"defaultState": "Idle",
            "states": [{"name": "Idle", "loop": true}, {"name": ")") + endState + R"(", "length": 0.5}],
            "transitions": [{"from": "Idle", "to": ")" + endState + R"(", "conditions": [{"parameter": "IsPlay"}]},
                            {"from": ")" + endState + R"(", "to": "Idle", "conditions": [{"parameter": "IsPlay", "mode": "IfNot"}]}]}]})";
    }
    // Walks the path one name at a time, reusing children that exist and creating the others.
    // "Npc_root/Npc_2" followed by "Npc_root/Npc_6" therefore gives one "Npc_root" with two
    // children. The position goes to the last object alone.
    GameObject* Place(const std::string& path, glm::vec3 position) {
        engine::Transform* parent = objs->transform();
        size_t start = 0;
        for (;;) {
            size_t slash = path.find('/', start);
            // For the last name slash is npos, so the length is huge and substr cuts it at the end
            // of the path.
            std::string name = path.substr(start, slash - start);
            engine::Transform* child = parent->Find(name);
            if (!child) {
                child = GameObject::Create(name)->transform();
                child->SetParent(parent, false);
            }
            parent = child;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        // Set after the whole chain is parented, as a world position.
        parent->SetPosition(position);
        return parent->gameObject();
    }
    // As a scene builds it: fields first, then the object comes alive.
    engine::Animator* Animated(const char* name, const std::string& controller) {
        auto* go = GameObject::Create(name);
        go->SetActive(false);
        auto* a = go->AddComponent<engine::Animator>();
        a->Deserialize(nlohmann::json{{"controller", nlohmann::json::parse(controller)}});
        go->SetActive(true);
        return a;
    }
    // The own player, its model arrived.
    PlayerMoveController* OwnPlayer(glm::vec3 at = {0, 0, 10}) {
        // The own player has id 17, which the tests reuse for its pet and its reports. The first
        // "Hero" request waits for its bundle, so frames are stepped until the model is there.
        town->CreateOwnPlayer("Hero", 100, 17, "me", at, false, false, 100);
        StepUntilLoaded(town->OwnPlayerDC());
        return town->OwnPlayerMoveCtrl();
    }
    // A tap at a screen point after the throttle has run out.
    void TapAt(glm::vec2 screen, bool overUI = false, GameObject* ui = nullptr) { town->OnTap(screen, overUI, ui); }
    // Makes a hit without casting a ray. The distance is whatever the test passes and need not
    // match the object's position, so the order of hits can be chosen freely.
    engine::RaycastHit Hit(GameObject* go, float distance) {
        engine::RaycastHit h;
        h.collider = go->GetComponent<engine::Collider>();
        h.distance = distance;
        h.point = go->transform()->position();
        return h;
    }
    GameObject* Collidable(const std::string& name, glm::vec3 at = {0, 0, 0}) {
        auto* go = GameObject::Create(name);
        go->AddComponent<engine::BoxCollider>();
        go->transform()->SetPosition(at);
        return go;
    }

    GameObject* host = nullptr;
    GameObject* objs = nullptr;
    GameObject* ground = nullptr;
    GameObject* rig = nullptr;
    engine::Animator* door = nullptr;
    engine::Animator* cameraMove = nullptr;
    engine::AnimatorController* leaveHome = nullptr;
    GameTownSceneControl* town = nullptr;
    // Ids from both sound hooks, in the order they were requested.
    std::vector<int32_t> sounds;
    std::vector<Report> reports, delayed;
    std::vector<std::string> arrivals;
    std::vector<glm::vec3> destinations;
    std::vector<std::pair<int32_t, int32_t>> arrivedModels;
    // Number of taps that ran to their end callback. A dropped tap leaves it unchanged, which is
    // how the throttle is observed.
    int ends = 0;
};

// ---- scene objects and the town's state ----

TEST_F(TownTest, SetUpFindsTheFunctionObjectsAndTheDoorObstacleOnEveryEnable) {
    EXPECT_EQ(GameTownSceneControl::GetInst(), town);
    glm::vec3 p;
    ASSERT_TRUE(town->GetSceneObjPos(SceneObjEnum::PF_Born, p));
    EXPECT_EQ(p, glm::vec3(0, 0, 10));
    // A failed lookup also overwrites the output: p held (0, 0, 10) from the call before and must
    // now be zero.
    EXPECT_FALSE(town->GetSceneObjPos(SceneObjEnum::None, p));
    EXPECT_EQ(p, glm::vec3(0.0f));
    GameObject* go = nullptr;
    EXPECT_FALSE(town->GetSceneObj(SceneObjEnum::AF_Arena, go));
    EXPECT_EQ(go, nullptr);
    ASSERT_NE(town->DoorObstacle(), nullptr);
    town->SetHomeDoorObstacleState(false);
    EXPECT_FALSE(town->DoorObstacle()->activeSelf());

    // A carrier with a sound is listed again on each enable and still plays once.
    auto* carrier = objs->transform()->Find("PF_root/PF_Statue")->gameObject()->AddComponent<HeadLookCameraConfigObj>();
    carrier->config()->m_AudioID = 202;
    rig->SetActive(false);
    // The obstacle is found by its path, so renaming one ancestor makes the next enable miss it.
    objs->transform()->Find("Other_root/Other_Door")->gameObject()->SetName("Gone");
    rig->SetActive(true);
    rig->SetActive(false);
    rig->SetActive(true);
    // The component was added after the enable in SetUp, so the two enables since then list it
    // once each, giving 2.
    EXPECT_EQ(town->SoundCarrierCount(), 2u);
    EXPECT_EQ(town->DoorObstacle(), nullptr);
    town->SetHomeDoorObstacleState(true);  // nothing to switch
    OwnPlayer();
    EXPECT_EQ(sounds, std::vector<int32_t>{202});
}

TEST_F(TownTest, EveryFunctionObjectWithASoundIdOfZeroOrMorePlaysItForTheOwnPlayer) {
    // The ids straddle the limit: -1 means no sound, while 0 already counts as one.
    for (auto [name, id] : {std::pair{"PF_RankList", -1}, {"PF_Island", 0}, {"PF_Statue", 1}})
        objs->transform()->Find(std::string("PF_root/") + name)->gameObject()->AddComponent<HeadLookCameraConfigObj>()->config()->m_AudioID = id;
    // The sound components came after the first enable, so the rig is switched off and on to have
    // them listed.
    rig->SetActive(false);
    rig->SetActive(true);
    EXPECT_EQ(town->SoundCarrierCount(), 2u);
    OwnPlayer();
    EXPECT_EQ(sounds, (std::vector<int32_t>{0, 1}));
}

TEST_F(TownTest, AHiddenTownHidesLateModelsButNotTheOwnOne) {
    auto* decor = GameObject::Create("Decor");
    town->m_CabHideSceneRoot.emplace_back(decor);
    town->SetCanHideObjShowState(false, true, false);
    EXPECT_TRUE(decor->activeSelf());  // scene objects skipped
    EXPECT_FALSE(town->CanClick);

    // The three models are requested while the town is hidden and each waits for its bundle, so
    // they arrive after the hide call and must pick up its state on arrival.
    town->CreateOwnPlayer("Hero", 100, 17, "me", {0, 0, 10}, false, false, 100);
    town->CreateOtherPlayer("Orc", 100, 18, "other", {2, 0, 2}, false, false, 100);
    town->CreateNPC("Imp", 100, 2, "npc", 100);
    for (int i = 0; i < 30; ++i) Step();
    ASSERT_NE(town->GetOwnPlayerObj(), nullptr);
    EXPECT_TRUE(town->GetOwnPlayerObj()->activeSelf());
    GameObject* other = town->Player(18)->PlayerDoll()->ModelObj();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->activeSelf());
    EXPECT_FALSE(town->Npc(2)->PlayerDoll()->ModelObj()->activeSelf());

    // Showing the town must also reach models that were hidden on arrival and were not there when
    // the hide call ran.
    town->SetCanHideObjShowState(true, false, true);
    EXPECT_TRUE(other->activeSelf());
    EXPECT_TRUE(decor->activeSelf());
    std::vector<std::pair<int32_t, int32_t>> kinds(arrivedModels);
    // Bundles may finish in any order, so the pairs are sorted by id before comparing.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::pair<int32_t, int32_t>>{{2, 4}, {17, 1}, {18, 2}}));
}

TEST_F(TownTest, OwnPlayerWithoutFollowCameraIsOnlyPartlyCreated) {
    // Removed before the player is created, since creation is where the missing camera is noticed.
    engine::DestroyImmediate(rig->GetComponent<HeadLookCamera>());
    town->CreateOwnPlayer("Hero", 100, 17, "me", {0, 0, 10}, false, false, 100);
    EXPECT_TRUE(log.Contains("!!!Can't find HeadLookCamera!!!"));
    glm::vec3 p;
    EXPECT_FALSE(town->GetOwnPlayerPos(p));
    ASSERT_NE(town->OwnPlayerMoveCtrl(), nullptr);  // the doll exists and moves
    // Creation stops between making the move controller and hooking it up, so the controller
    // exists but its start callback is empty.
    EXPECT_FALSE(town->OwnPlayerMoveCtrl()->StartMoveFunc);
}

TEST_F(TownTest, OneDestinationReportWithinTheSyncInterval) {
    OwnPlayer();
    EXPECT_EQ(town->GetOwnPlayerObj()->name().empty(), false);
    // Drops whatever was reported while the player was being created, so the count below belongs
    // to this one move.
    destinations.clear();
    ASSERT_TRUE(town->OwnPlayerGoto({4, 0, 0}));
    Step(180);  // 3 s
    ASSERT_EQ(destinations.size(), 1u);
    EXPECT_NEAR(destinations[0].x, 4, 1e-3f);
    EXPECT_NEAR(destinations[0].z, 0, 1e-3f);
    // Brings the total to 380 frames, about 6.3 s, still with the single report.
    Step(200);
    EXPECT_EQ(destinations.size(), 1u);
}

TEST_F(TownTest, PetStandsBehindItsOwnerAndAPetWithoutOwnerIsUnlisted) {
    PlayerMoveController* own = OwnPlayer({0, 0, 0});
    glm::vec3 forward = own->transform()->forward();
    // Repeated because the spot may differ from call to call; every result has to keep the
    // distance and stay on the rear side.
    for (int i = 0; i < 10; ++i) {
        town->CreatePet("Slime", 100, 17, {0, 0, 0}, false);
        glm::vec3 offset = town->Pet(17)->PlayerDoll()->NavAgent()->nextPosition() - glm::vec3(0.0f);
        // Height is ignored, since the rule concerns the distance on the ground.
        offset.y = 0;
        EXPECT_NEAR(glm::length(offset), 3.0f, 0.05f);
        // With a length of 3, straight behind gives a dot product of -3 and exactly sideways gives
        // 0. A positive value would mean the pet stands in front.
        EXPECT_LE(glm::dot(offset, forward), 1e-3f);  // within 90 degrees of straight behind
    }
    town->CreatePet("Slime", 100, 99, {1, 0, 1}, false);
    glm::vec3 p;
    EXPECT_FALSE(town->GetPetPos(99, p));
}

TEST_F(TownTest, RandomPointFarFromTheMeshIsTheCentre) {
    glm::vec3 p;
    // The floor ends at 20, so nothing walkable is near 500. The call still succeeds and hands
    // back the centre, so true does not prove the point is on the mesh.
    EXPECT_TRUE(GameTownSceneControl::RandomPoint({500, 0, 500}, p));
    EXPECT_EQ(p, glm::vec3(500, 0, 500));
    EXPECT_TRUE(GameTownSceneControl::RandomPoint({0, 0, 0}, 2, p));
    EXPECT_LE(glm::length(glm::vec2(p.x, p.z)), 2.01f);
}

TEST_F(TownTest, NpcAnimationsReturnToIdleExceptTheSpecialIdle) {
    town->CreateNPC("Imp", 100, 6, "", 100);
    StepUntilLoaded(town->Npc(6)->PlayerDoll());
    EXPECT_EQ(town->Npc(6)->gameObject()->name(), "Npc_6_doll");
    EXPECT_EQ(town->Npc(6)->transform()->parent()->name(), "Npc_6");
    journal.clear();
    town->LetNPCPlayAni(6, 8);
    // The clip takes 60 frames; the two extra ones let the end be noticed and the return to idle
    // be requested.
    Step(62);
    EXPECT_EQ(journal, (std::vector<std::string>{"anim 8 0.12", "stop all", "anim 0 0.12"}));
    journal.clear();
    town->LetNPCPlayAni(6, int32_t(DollAnim::SPE_IDLE));
    // Twice the clip length passes with no stop and no return to idle.
    Step(120);
    EXPECT_EQ(journal, (std::vector<std::string>{"anim 1 0.12"}));

    log.Clear();
    town->CreateNPC("Imp", 100, 9, "", 100);  // no anchor
    EXPECT_EQ(town->Npc(9), nullptr);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, ""));
}

// ---- input ----

TEST_F(TownTest, TapsAreThrottledWithoutRestampingAndOverUIOnlyInTheCorner) {
    const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
    glm::vec2 centre(w / 2, h / 2);
    Step(13);  // the shared click time starts at 0
    TapAt(centre);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(reports.back().type, T::Walk);
    EXPECT_EQ(reports.back().id, -3);
    Step(6);  // 0.1 s
    TapAt(centre);
    EXPECT_EQ(ends, 1);
    // Had the dropped tap stamped the time, just 0.117 s would have passed by now.
    Step(7);  // 0.217 s after the first: the dropped one did not stamp again
    TapAt(centre);
    EXPECT_EQ(ends, 2);

    // Over UI a tap counts in the lower left part of the screen when no UI object was hit. The
    // cases bracket its limits: x of 0.39 passes and 0.41 fails, y of 0.79 passes and 0.81 fails.
    // The last point is well inside but has a UI object.
    struct Case {
        glm::vec2 at;
        bool uiObject;
        bool counts;
    } cases[] = {
        {{0.39f * w, 0.79f * h}, false, true},
        {{0.41f * w, 0.5f * h}, false, false},
        {{0.2f * w, 0.81f * h}, false, false},
        {{0.2f * w, 0.5f * h}, true, false},
    };
    for (const Case& c : cases) {
        // Waits out the throttle before each case, so a dropped tap can be blamed on its position
        // or UI object.
        Step(13);
        int before = ends;
        TapAt(c.at, true, c.uiObject ? rig : nullptr);
        EXPECT_EQ(ends - before, c.counts ? 1 : 0) << c.at.x / w << " " << c.at.y / h;
    }
    Step(13);
    town->CanClick = false;
    TapAt(centre);
    // Two centre taps and the one accepted corner case make 3; the tap with CanClick off adds
    // nothing.
    EXPECT_EQ(ends, 3);
}

TEST_F(TownTest, DragsReportTheirStartAndZoomOnlyFromTheRight) {
    OwnPlayer();
    const float w = float(engine::Screen::width());
    std::vector<glm::vec2> starts;
    town->SetPanLeftCallbackFunc([&](glm::vec2 p) { starts.push_back(p); });
    // The zoom value is static and may carry over from another test, so it gets a known start.
    HeadLookCamera::Patch_DistancePect = 50;
    for (float x : {0.3f * w, 0.6f * w}) {
        Step(13);
        glm::vec2 start(x, 100);
        town->OnTouchPad(start);
        town->OnTouchPad(start + glm::vec2(0.5f, 0));  // within the move value: not a pan yet
        EXPECT_FALSE(town->IsPan());
        town->OnTouchPad(start + glm::vec2(0, -10));
        EXPECT_TRUE(town->IsPan());
        town->OnPan(start, {0, -10}, false);
        town->OnTouchPadEnd();
        EXPECT_FALSE(town->IsPan());
    }
    // Both drags report their start, whichever side they began on. Zoom is what depends on the
    // side: if both had zoomed, the value would be 50.4 instead of 50.2.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].x, 0.3f * w);
    // Only the drag from the right 60 % zoomed: out by 10 x the zoom scale.
    EXPECT_NEAR(HeadLookCamera::Patch_DistancePect, 50 + 10 * 0.02f, 1e-4f);
}

TEST_F(TownTest, HitsClassifyNearestFirstAndSkipBlocksAndCharacterWalks) {
    OwnPlayer();
    // A bare doll with no model is enough, because the kind and id are expected to follow from the
    // object's name: "Pet_18_doll" gives a pet of player 18.
    auto doll = [this](const std::string& name) {
        GameObject* go = Collidable(name);
        go->AddComponent<DollControl>();
        return go;
    };
    GameObject* blocker = Collidable("Wall");
    // The nearest hit of all. It must give no report itself and must not hide the hits behind it.
    blocker->SetTag("Block_01");
    GameObject* onCharacter = Collidable("Body");
    onCharacter->SetLayer(engine::LayerMask::NameToLayer("Character"));
    GameObject* arena = objs->transform()->Find("PF_root/PF_Arena")->gameObject();
    arena->AddComponent<engine::BoxCollider>();
    auto* carrier = arena->AddComponent<HeadLookCameraConfigObj>();
    carrier->config()->m_HeadLookCameraType = HeadLookCameraType::Point;
    // Even with no delay the action callback comes in a later frame, not inside the call that
    // reports the hits.
    carrier->config()->m_ActionTimeDelay = 0;

    town->CreateNPC("Imp", 100, 6, "", 100);
    GameObject* npc6 = town->Npc(6)->gameObject();
    npc6->AddComponent<engine::BoxCollider>();
    // Passed out of order on purpose. Sorted, the distances are 1, 4, 5, 6, 7, 8, 9, 10 and 12;
    // the blocker at 1 and the character body at 8 drop out, leaving seven reports.
    std::vector<engine::RaycastHit> hits = {
        Hit(ground, 12),          Hit(doll("Pet_18_doll"), 7), Hit(blocker, 1),        Hit(doll("OtherPlayer_17_doll"), 5),
        Hit(doll("OwnPlayer_doll"), 4), Hit(doll("Pet_17_doll"), 6), Hit(onCharacter, 8), Hit(npc6, 9), Hit(arena, 10)};
    town->ReportHits(hits);
    std::vector<std::pair<T, int32_t>> got;
    for (auto& r : reports) got.emplace_back(r.type, r.id);
    // Pet 17 counts as the own pet because 17 is the own player's id. The NPC comes through as
    // None with its id, and the own player and the ground use the negative ids -2 and -3.
    EXPECT_EQ(got, (std::vector<std::pair<T, int32_t>>{{T::OwnPlayer, -2},
                                                       {T::OtherPlayer, 17},
                                                       {T::OwnPet, 17},
                                                       {T::OtherPet, 18},
                                                       {T::None, 6},
                                                       {T::PointFunc, int32_t(SceneObjEnum::PF_Arena)},
                                                       {T::Walk, -3}}));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(delayed.empty());
    Step(2);  // 0.001 s: due at the advance after the one that passed it
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].type, T::PointFunc);

    // While a camera animation runs a tap reports nothing, not even its end.
    town->IsCameraAniPlay = true;
    town->ReportHits(hits);
    EXPECT_EQ(ends, 1);
}

TEST_F(TownTest, AreaLevelsSwitchTheViewAndReturn) {
    OwnPlayer();
    // Makes a collider carrying an Area preset of the given level. Entering and leaving are
    // signalled by calling the town directly, so the volumes' positions do not matter.
    auto volume = [this](const char* name, int level) {
        GameObject* go = Collidable(name);
        auto* c = go->AddComponent<HeadLookCameraConfigObj>();
        c->config()->m_HeadLookCameraType = HeadLookCameraType::Area;
        c->config()->m_Level = level;
        return go;
    };
    GameObject* low = volume("Low", 1);
    GameObject* high = volume("High", 5);
    HeadLookCameraConfig* lowPreset = low->GetComponent<HeadLookCameraConfigObj>()->config();
    HeadLookCameraConfig* highPreset = high->GetComponent<HeadLookCameraConfigObj>()->config();
    auto* lowCollider = low->GetComponent<engine::Collider>();
    auto* highCollider = high->GetComponent<engine::Collider>();
    HeadLookCamera* cam = town->SceneCamera();
    town->OnEnterArea(lowCollider);
    EXPECT_EQ(cam->NowTargetConfig(), lowPreset);
    town->OnEnterArea(highCollider);
    EXPECT_EQ(cam->NowTargetConfig(), highPreset);
    // Leaving level 5 falls back to level 1, because that area was entered and not yet left.
    town->OnExitArea(highCollider);
    EXPECT_EQ(cam->NowTargetConfig(), lowPreset);
    town->OnExitArea(lowCollider);
    EXPECT_TRUE(town->AreaConfigs().empty());
    // With no area left the camera drops the area presets and looks at the own player again.
    EXPECT_NE(cam->NowTargetConfig(), lowPreset);
    EXPECT_EQ(cam->Target(), town->OwnPlayerObj()->transform());

    // A Point preset on a volume is not an area: no view change.
    GameObject* point = volume("Point", 3);
    point->GetComponent<HeadLookCameraConfigObj>()->config()->m_HeadLookCameraType = HeadLookCameraType::Point;
    town->OnEnterArea(point->GetComponent<engine::Collider>());
    EXPECT_TRUE(town->AreaConfigs().empty());
}

// ---- door and enter sequences ----

TEST_F(TownTest, DoorOpensOnceWithItsSoundAndClosesOnlyWhenOpen) {
    OwnPlayer();  // the door's check runs with an own player
    town->PlayHomeAni_Close();  // closed already
    EXPECT_TRUE(sounds.empty());
    // Three requests, before and after the animator has changed state, must start the door and its
    // sound once.
    town->PlayHomeAni_Open();
    Step();
    town->PlayHomeAni_Open();
    Step(3);
    town->PlayHomeAni_Open();
    EXPECT_EQ(sounds, std::vector<int32_t>{235});
    EXPECT_TRUE(door->GetCurrentAnimatorStateInfo(0).IsName("DoorOpen"));
    Step(70);  // the open state's length: the request parameter is reset
    EXPECT_FALSE(door->GetBool("DoorOpen"));
    town->PlayHomeAni_Close();
    // One second covers the 0.5 s closing state and its timed return to "Default".
    Step(60);
    EXPECT_TRUE(door->GetCurrentAnimatorStateInfo(0).IsName("Default"));
    EXPECT_FALSE(door->GetBool("DoorClose"));
    // Opening and closing use the same sound id, so the second entry belongs to the close.
    EXPECT_EQ(sounds, (std::vector<int32_t>{235, 235}));
}

TEST_F(TownTest, StepOutGivesTapsBackAt1sJoystickAndObstacleAt3_5sAndCompletesAtCamera03) {
    PlayerMoveController* own = OwnPlayer();
    town->CreatePet("Slime", 100, 17, {0, 0, 10}, false);
    int completed = 0;
    town->EnterTownWithLeaveHomeAni([&] { ++completed; });
    EXPECT_FALSE(town->CanClick);
    EXPECT_FALSE(town->DoorObstacle()->activeSelf());
    // 59 frames are 0.98 s, just short of the 1 s limit; the next two steps reach 1.02 s and cross
    // it.
    Step(59);
    EXPECT_FALSE(town->CanClick);
    Step(2);
    EXPECT_TRUE(town->CanClick);
    EXPECT_TRUE(town->IsLeaveHomeAniPlay());
    EXPECT_FALSE(own->IsJoyStickMode());
    EXPECT_EQ(completed, 1);  // "Camera_03" (0.5 s) ended before
    // 211 frames in total, about 3.52 s, just past the second limit.
    Step(150);  // 3.5 s in
    EXPECT_TRUE(own->IsJoyStickMode());
    EXPECT_TRUE(town->DoorObstacle()->activeSelf());
    // The pet follows again 1 s after the player arrived at "PF_Born".
    Step(300);
    EXPECT_FALSE(town->IsLeaveHomeAniPlay());
    EXPECT_EQ(town->Pet(17)->PetTarget(), own->transform());
    EXPECT_EQ(completed, 1);

    // A leave-home controller without "Camera_03" never completes.
    auto* other = engine::New<engine::AnimatorController>();
    engine::ReadAnimatorController(nlohmann::json::parse(CameraController("Camera_09")), *other, {});
    town->m_RuntimeAnimatorController = engine::Ref<engine::AnimatorController>(other);
    town->EnterTownWithLeaveHomeAni([&] { ++completed; });
    // Ten seconds pass without a second completion. The count stays at 1 from the first run, since
    // completion waits for a state of that name.
    Step(600);
    EXPECT_EQ(completed, 1);
}

TEST_F(TownTest, GoHomeBlocksTapsAndHidesThePlayerOnTimeMidWalk) {
    PlayerMoveController* own = OwnPlayer();
    town->m_fSyncPosTime = 100;
    int completed = 0;
    // The 0.5 s are 30 frames, so the 32 steps below end just after the hide.
    town->TryPlayGoHome(0.5f, [&] { ++completed; });
    EXPECT_FALSE(town->CanClick);
    EXPECT_EQ(own->PlayerDoll()->NavAgent()->stoppingDistance(), 0.0f);
    Step(32);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(town->GetOwnPlayerObj()->activeSelf());
    // Hiding goes by the given time and not by arrival, so the agent still has distance left when
    // the callback fires.
    EXPECT_GT(own->PlayerDoll()->NavAgent()->remainingDistance(), 1.0f);  // still walking in
    EXPECT_FALSE(town->CanClick);
    EXPECT_EQ(sounds, (std::vector<int32_t>{235, 235}));  // opened, then closed from "DoorOpen"
    town->ReCreateOwnPlayer("Hero", 100, 17, "me", false, false, 100);
    StepUntilLoaded(town->OwnPlayerDC());
    // A recreated player starts with the normal stopping distance of 1, not the 0 set for walking
    // in.
    EXPECT_EQ(town->OwnPlayerMoveCtrl()->PlayerDoll()->NavAgent()->stoppingDistance(), 1.0f);
}

// ---- statue, ground marker, release ----

TEST_F(TownTest, ControllerRemovesTheTownMaterialByNameAndReleaseLeavesNothing) {
    auto* statue = GameObject::Create("Statue");
    // The renderer sits on a child, so the material calls have to search below the object they are
    // given.
    auto* body = GameObject::Create("Body");
    body->transform()->SetParent(statue->transform(), false);
    auto* r = body->AddComponent<engine::MeshRenderer>();
    auto* own = engine::New<engine::Material>();
    own->SetName("Holo");
    auto* townMat = engine::New<engine::Material>();
    townMat->SetName("MAT_Town_01");
    town->hologramMat = engine::Ref<engine::Material>(own);
    r->SetSharedMaterials({townMat});
    town->AddHologramMaterial(statue);
    town->RemoveHologramMaterial(statue);
    // The two calls together leave one material, and it is "Holo": removal matches the town
    // material's name and leaves the one in hologramMat in place.
    ASSERT_EQ(r->sharedMaterials().size(), 1u);
    EXPECT_EQ(r->sharedMaterials()[0]->name(), "Holo");

    OwnPlayer();
    town->CreateOtherPlayer("Orc", 100, 18, "robot", {2, 0, 2}, false, true, 100);
    town->CreateGroundEffect({1, 0, 1});
    town->CreateGroundEffect({2, 0, 2});
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "effect Ui_Arrow_02 0"), 2);
    town->Release();
    // A second release must change nothing and must cope with players and timers that are already
    // gone.
    town->Release();
    glm::vec3 p;
    EXPECT_FALSE(town->GetOwnPlayerPos(p));
    EXPECT_EQ(town->Player(18), nullptr);
    EXPECT_TRUE(town->timers().empty());
    EXPECT_TRUE(town->CanClick);
}

}  // namespace
