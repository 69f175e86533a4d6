/*
 * Runs timeline commands that hide actors, hide the scene and change the time scale, and checks
 * what they do on start, pause, resume and stop. The actor tests swap the script function for a
 * recorder and compare its calls as text. The scene and time tests read the active flags, the tint
 * of a plane under the camera and the engine's time scale. Commands are made with Add, given their
 * fields and then passed to Started, so the fields must be set before the start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>

#include "battle/velt_cmt_scene.h"
#include "bindings/bindings.h"
#include "core/game_manager.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "engine/lua/refs.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "tests/battle/command_fixture.h"
#include "world/camera_module.h"

namespace {

using ClientFramework::LuaManager;
using engine::GameObject;
using H = VeltCmtHideZorblins::HideZorblinType;

// The scripts' "Battle.ShowZorblin" replaced by one that writes its calls down.
class HideActorsTest : public battle_test::CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        const char* src = CLIENT_SOURCE_DIR;
        ClientFramework::LuaLoader::SetLooseScriptsFolder((std::filesystem::path(src) / "content" / "lua").string());
        // These settings are static and outlive a test, so they are emptied first and then filled
        // before InitStart.
        LuaManager::StartSetup() = {};
        LuaManager::StartSetup().registerBindings = &Bindings::RegisterAll;
        LuaManager::StartSetup().dataPath = [this] { return root.string() + "/"; };
        lua = host->AddComponent<LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, lua);
        lua->InitStart();
        // The recorder writes one call as force,visible and adds the ids when there are any.
        // Hiding ids 2 and 5 of force 2 becomes "2,false,2 5".
        lua->DoString(R"(
            Battle = Battle or {}
            calls = {}
            function Battle.ShowZorblin(force, visible, ids)
                local call = tostring(force) .. "," .. tostring(visible)
                if ids ~= nil then call = call .. "," .. table.concat(ids, " ") end
                calls[#calls + 1] = call
            end)");
    }
    // Lua is closed before the base fixture goes. The settings are emptied because the data path
    // function holds a pointer to this fixture, which must not be used after the test.
    void TearDown() override {
        if (lua) lua->Close();
        ClientFramework::LuaLoader::SetLooseScriptsFolder("");
        LuaManager::StartSetup() = {};
        CommandFixture::TearDown();
    }
    // The calls since the last look, joined by ";".
    std::string Calls() {
        // The list is joined and emptied in one go, so each look returns only the calls made since
        // the one before.
        lua->DoString("joined = table.concat(calls, ';'); calls = {}");
        // The script's load compiles a small chunk and returns it as a function, and calling that
        // function brings the string back to C++. If no function comes back, the text "<no chunk>"
        // keeps the failure apart from an empty list of calls.
        auto values = lua->CallFunction("load", std::string("return joined"));
        if (values.empty() || !values[0].AsRef()) return "<no chunk>";
        auto out = engine::lua::LuaFunction(*values[0].AsRef()).CallValues();
        return out.empty() ? "" : out[0].AsString();
    }
    LuaManager* lua = nullptr;
};

TEST_F(HideActorsTest, EachHideTypeHidesAndShowsItsActors) {
    // In the expected calls force 1 is the owner's side and 2 the target's. The row and column
    // types name ids when hiding but show the whole side again. SELF and TARGET make no script
    // call and lower the actor itself.
    struct Case {
        H type;
        const char* hide;
        const char* show;
        bool ownerLowered, targetLowered;  // while hidden
    } cases[] = {
        {H::SELF_OTHER, "1,false", "1,true", false, false},
        {H::TARGET_FORCE, "2,false", "2,true", false, false},
        {H::BOTH, "1,false;2,false", "1,true;2,true", false, false},
        {H::TARGET_OTHER, "2,false", "2,true", false, false},
        {H::SELF, "", "", true, false},
        {H::TARGET, "", "", false, true},
        {H::TARGET_OTHER_ROW, "2,false,4 5 6", "2,true", false, false},
        {H::TARGET_OTHER_COL, "2,false,2 5", "2,true", false, false},
    };
    const float ownerY = owner->transform()->position().y, targetY = target->transform()->position().y;
    for (const Case& c : cases) {
        auto* hide = Add<VeltCmtHideZorblins>(0, 1);
        hide->HideType = c.type;
        Started(hide);
        EXPECT_EQ(Calls(), c.hide) << int(c.type);
        // An actor hidden by itself is moved 1000 units down and stays active. Its height must
        // return exactly, as the next case starts from the same actors.
        EXPECT_EQ(owner->transform()->position().y, c.ownerLowered ? ownerY - 1000 : ownerY) << int(c.type);
        EXPECT_EQ(target->transform()->position().y, c.targetLowered ? targetY - 1000 : targetY) << int(c.type);
        hide->OnPause(true);  // a pause shows everything
        EXPECT_EQ(Calls(), c.show) << int(c.type);
        hide->OnPause(false);
        EXPECT_EQ(Calls(), c.hide) << int(c.type);
        hide->Stop(false);
        EXPECT_EQ(Calls(), c.show) << int(c.type);
        EXPECT_EQ(owner->transform()->position().y, ownerY);
        EXPECT_EQ(target->transform()->position().y, targetY);
        hide->Stop(false);  // not started: nothing shown again
        EXPECT_EQ(Calls(), "");
    }
}

TEST_F(HideActorsTest, ASkippedCameraLeavesOnlyTheOwnersSideAlone) {
    // The timeline is set up again with the camera skipped before any command is added, since the
    // commands take that mode from it.
    timeline->Initialize(owner->gameObject(), target->gameObject(), PlayTimeLineMode::DUNGEON_MODE, false, CameraAnimMode::SKIP);
    for (auto [type, hide] : {std::pair{H::SELF_OTHER, ""}, std::pair{H::TARGET_FORCE, "2,false"}}) {
        auto* cmd = Add<VeltCmtHideZorblins>(0, 1);
        cmd->HideType = type;
        Started(cmd);
        EXPECT_EQ(Calls(), hide);
        // With the camera skipped, SELF_OTHER makes no call and does not count as playing.
        // TARGET_FORCE hides its side as usual.
        EXPECT_EQ(cmd->IsPlaying(), type != H::SELF_OTHER);
        cmd->Stop(false);
        // Throws away what Stop recorded, so the next case compares only its own calls.
        Calls();
    }
}

TEST_F(HideActorsTest, ScriptsTuneACommandByItsFieldsAndEnumerations) {
    auto* cmd = Add<VeltCmtHideZorblins>(0, 1);
    // Only Init is called, not Started, so the one recorded call comes from the script's own
    // c:Hide(true).
    cmd->Init(timeline);
    // The script finds the command by its object's name, sets the type through the enumeration and
    // calls the method. It also joins two enumeration values from other commands.
    lua->DoString(R"(
        local c = GameObject.Find("VeltCmtHideZorblins"):GetComponent("VeltCmtHideZorblins")
        c.HideType = VeltCmtHideZorblins.HideZorblinType.TARGET_OTHER_COL
        c:Hide(true)
        trackModes = VeltCmtTrack.TrackMode.POINT_TO_POINT .. "," .. VeltCmtAudio.AudioTimeScaleState.FALSE)");
    EXPECT_EQ(cmd->HideType, H::TARGET_OTHER_COL);
    EXPECT_EQ(Calls(), "2,false,2 5");
    lua->DoString("joined = trackModes");
    auto values = lua->CallFunction("load", std::string("return joined"));
    ASSERT_FALSE(values.empty());
    // Fixes the numbers that scripts see: POINT_TO_POINT is 3 and AudioTimeScaleState.FALSE is 1.
    // Reordering either enumeration in C++ would show up here.
    EXPECT_EQ(engine::lua::LuaFunction(*values[0].AsRef()).CallValues()[0].AsString(), "3,1");
}

// Adds a main camera with the black plane that the scene command fades, nested as BlackCamera,
// Screen_Black, Plane001. The camera and the host are moved out of the active scene, so hiding its
// roots leaves them running.
class SceneAndTimeTest : public battle_test::CommandFixture {
protected:
    void SetUp() override {
        withCameraModule = true;
        CommandFixture::SetUp();
        // Kept across scene loads, as at run time: the scene command leaves them on.
        engine::DontDestroyOnLoad(host);
        camera = GameObject::Create("Main Camera");
        engine::DontDestroyOnLoad(camera);
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
        engine::Transform* parent = camera->transform();
        for (const char* name : {"BlackCamera", "Screen_Black", "Plane001"}) {
            GameObject* child = GameObject::Create(name);
            child->transform()->SetParent(parent, false);
            parent = child->transform();
        }
        plane = parent->gameObject()->AddComponent<engine::MeshRenderer>();
        engine::MaterialPropertyBlock block;
        // A colour with three different parts, so a fade that overwrote more than the alpha would
        // be noticed.
        block.SetVector("_TintColor", {0.1f, 0.2f, 0.3f, 1});
        plane->SetPropertyBlock(block);
        ASSERT_NE(CameraModule::FromGameManager(), nullptr);
    }
    float Alpha() { return plane->propertyBlock().GetVector("_TintColor").a; }
    GameObject* camera = nullptr;
    engine::MeshRenderer* plane = nullptr;
};

TEST_F(SceneAndTimeTest, TheSceneFadesOutGoesOffAndComesBackAsItWas) {
    GameObject* prop = GameObject::Create("Prop");
    GameObject* doomed = GameObject::Create("Doomed");
    GameObject* off = GameObject::Create("AlreadyOff");
    // Already off before the command starts, so it must not be recorded as hidden; otherwise Stop
    // would switch it on.
    off->SetActive(false);
    auto* cmd = Add<VeltCmtHideScene>(0, 2);
    cmd->FadeTime = 0.5f;
    Started(cmd);
    EXPECT_EQ(Alpha(), 0.0f);
    Seconds(0.25f);
    // About 0.24 s of the 0.5 s fade have counted, so the alpha is near 0.48 and the objects are
    // still on.
    EXPECT_NEAR(Alpha(), 0.24f / 0.5f, 0.02f);
    EXPECT_TRUE(prop->activeSelf());
    Seconds(0.3f);
    EXPECT_GT(Alpha(), 0.95f);
    EXPECT_LT(Alpha(), 1.0f);  // the last value written during the fade
    EXPECT_FALSE(prop->activeSelf());
    EXPECT_TRUE(camera->activeSelf());  // not a root of the active scene
    EXPECT_EQ(cmd->HiddenObjects().size(), 2u);
    // An object may be destroyed while it is hidden. Stop has to pass over it and still bring back
    // the rest.
    engine::DestroyImmediate(doomed);
    cmd->Stop(true);
    EXPECT_TRUE(prop->activeSelf());
    EXPECT_FALSE(off->activeSelf());
    EXPECT_EQ(Alpha(), 0.0f);
    EXPECT_EQ(plane->propertyBlock().GetVector("_TintColor"), glm::vec4(0.1f, 0.2f, 0.3f, 0));
    EXPECT_TRUE(cmd->HiddenObjects().empty());
}

TEST_F(SceneAndTimeTest, APauseBringsTheSceneBackAndResumingHidesItWithoutAFade) {
    GameObject* prop = GameObject::Create("Prop");
    auto* cmd = Add<VeltCmtHideScene>(0, 2);
    cmd->FadeTime = 0.2f;
    Started(cmd);
    Seconds(0.3f);
    EXPECT_FALSE(prop->activeSelf());
    cmd->OnPause(true);
    EXPECT_TRUE(prop->activeSelf());
    cmd->OnPause(false);
    // Resuming hides the scene at the next step, not inside OnPause. The alpha stays 0 because no
    // second fade is run.
    Step();
    EXPECT_FALSE(prop->activeSelf());
    EXPECT_EQ(Alpha(), 0.0f);
    cmd->Stop(false);
    EXPECT_TRUE(prop->activeSelf());
}

TEST_F(SceneAndTimeTest, AMissingPlaneIsLoggedAndTheSceneStillGoes) {
    engine::DestroyImmediate(plane->gameObject());
    auto* cmd = Started(Add<VeltCmtHideScene>(0, 1));
    EXPECT_TRUE(log.Contains("VeltCmtHideScene can't find Plane001."));
    // Created after the command started and still hidden one step later, so the roots are gathered
    // when the scene goes off, not at the start. Without a plane there is no fade to wait for.
    GameObject* prop = GameObject::Create("Prop");
    Step();
    EXPECT_FALSE(prop->activeSelf());
    cmd->Stop(false);
    EXPECT_TRUE(prop->activeSelf());
}

// The one second window splits into 0.2 s down, 0.6 s held and 0.2 s back. That is command time,
// which itself runs slower as the scale falls, so the test counts steps of real time.
TEST_F(SceneAndTimeTest, TimeScaleEasesToItsRateHoldsAndEasesBackInItsOwnTime) {
    auto* cmd = Add<VeltCmtTimeScale>(0, 1);
    cmd->TimeScaleRate = 0.5f;
    cmd->FirstTime = 0.2f;
    cmd->ThirdTime = 0.2f;
    Started(cmd);
    std::vector<float> scales;
    for (int i = 0; i < 120; ++i) {
        Step();
        scales.push_back(engine::Time::timeScale());
    }
    EXPECT_EQ(scales.front(), 1.0f);
    // Down to 0.5 within the first 0.2 s of command time (at most 0.4 s of real time) ...
    const auto firstHalf = std::find(scales.begin(), scales.end(), 0.5f);
    ASSERT_NE(firstHalf, scales.end());
    // 24 steps are 0.4 s, the longest the way down could take if the scale were 0.5 throughout.
    EXPECT_LT(firstHalf - scales.begin(), 24);
    EXPECT_TRUE(std::is_sorted(scales.begin(), firstHalf, std::greater<float>()));
    // ... held for 0.6 s of command time: 1.2 s of real time at half speed ...
    const auto held = std::find_if(firstHalf, scales.end(), [](float s) { return s != 0.5f; });
    // 0.6 s at half speed take 1.2 s, or 72 steps; two steps either way allow for where the phases
    // fall between steps.
    EXPECT_NEAR(float(held - firstHalf), 72, 2);
    // ... then back up, still running at the end of the window.
    EXPECT_TRUE(std::is_sorted(held, scales.end()));
    EXPECT_GT(scales.back(), 0.9f);
    cmd->Stop(false);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(SceneAndTimeTest, APauseRunsAtScaleOneAndResumesSlowed) {
    gm->SetTimeScale(2);  // the game's own scale is the base
    auto* cmd = Add<VeltCmtTimeScale>(0, 10);
    cmd->TimeScaleRate = 0.25f;
    Started(cmd);
    Step(3);
    // The base of 2 times the rate of 0.25 gives 0.5. With a base of 1 it would have been 0.25, so
    // the result shows that the base is used.
    EXPECT_EQ(engine::Time::timeScale(), 0.5f);
    cmd->OnPause(true);
    Step(3);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    // Another scale is set during the pause. Had the repeated OnPause(true) saved it, resuming
    // would give 0.75 and not 0.5.
    engine::Time::SetTimeScale(0.75f);
    cmd->OnPause(true);  // no change: nothing saved again
    cmd->OnPause(false);
    EXPECT_EQ(engine::Time::timeScale(), 0.5f);
    cmd->Stop(false);
    // Stopping gives back the game's own scale, which is 2 here and not a fixed 1.
    EXPECT_EQ(engine::Time::timeScale(), 2.0f);
    gm->SetTimeScale(1);
}

}  // namespace
