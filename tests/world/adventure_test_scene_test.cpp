/*
 * Runs the adventure test scene against a small creature table and a Lua table of recording
 * functions instead of the real level scripts. Button clicks and key taps are queued, a stepped
 * frame lets the scene react, and Take returns the resulting Lua calls as one string to compare.
 * The scene holds back its calls until the static GameManager::initialize is true, so the tests
 * set that flag by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bindings/bindings.h"
#include "core/debug_log.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "engine/input/gui.h"
#include "engine/input/input.h"
#include "tests/resources/resource_fixture.h"
#include "world/adventure_test_scene.h"

namespace {

using ClientFramework::GameManager;

// The creature table (rows 5, 150, 160, 20000), the client's Lua host with a recording
// "GL_AdventureLevelCtrl", and the game manager the scene starts.
class AdventureTestSceneTest : public testing_support::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        DebugLog::SetEnableState(true, false);  // the scene reports through the logging helper
        const char* src = CLIENT_SOURCE_DIR;
        Start({{"lua_config_normal", {{"Unit.json.bytes", R"({"id": [5, 150, 160, 20000]})"}}}});
        AssetBundleModule::GetInst()->LoadAssetBundleAsync("lua_config_normal", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        using ClientFramework::LuaManager;
        ClientFramework::LuaLoader::SetLooseScriptsFolder((std::filesystem::path(src) / "content" / "lua").string());
        LuaManager::StartSetup() = {};
        // StartSetup is static and has to be filled before InitStart below; TearDown empties it
        // again for the next test.
        LuaManager::StartSetup().registerBindings = &Bindings::RegisterAll;
        LuaManager::StartSetup().dataPath = [this] { return root.string() + "/"; };
        host = engine::GameObject::Create("GameManager");
        lua = host->AddComponent<LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, lua);
        lua->InitStart();
        // The recorder joins the function name and its arguments with spaces. It counts them with
        // select("#"), so nil arguments show up too: (nil, 2) passed to ChangeScene gives
        // "ChangeScene nil 2".
        lua->DoString(R"(
            calls = {}
            local function record(name)
                return function(...)
                    local t = { name }
                    for i = 1, select("#", ...) do t[#t + 1] = tostring((select(i, ...))) end
                    calls[#calls + 1] = table.concat(t, " ")
                end
            end
            GL_AdventureLevelCtrl = {}
            for _, name in ipairs({ "AdventureEnter", "ChangeScene", "Test", "Test2", "DebugShowBossShow", "DebugLoadNode" }) do
                GL_AdventureLevelCtrl[name] = record(name)
            end
            function take() local s = table.concat(calls, ";") calls = {} return s end)");
    }
    void TearDown() override {
        // A static flag, so a value left at true would let the next test's scene enter too early.
        GameManager::initialize = false;
        lua->Close();
        ClientFramework::LuaLoader::SetLooseScriptsFolder("");
        ClientFramework::LuaManager::StartSetup() = {};
        DebugLog::ResetState();
        ResourceFixture::TearDown();
    }
    // Fetches and clears the record, so a check sees the calls since the previous Take. An empty
    // string means no calls; "<nothing>" means that take itself returned no value.
    std::string Take() {
        auto values = lua->CallFunction("take");
        return values.empty() ? "<nothing>" : values[0].AsString();
    }
    void Click(const engine::Rect& button) {
        engine::ImmediateGui::Get().Click(button);
        Step();
    }

    engine::GameObject* host = nullptr;
    ClientFramework::LuaManager* lua = nullptr;
};

TEST_F(AdventureTestSceneTest, EntersOnceTheLuaStartHasCompletedAndKeysCallTheLevelScripts) {
    auto* scene = engine::GameObject::Create("Scene")->AddComponent<AdventureSceneTest>();
    EXPECT_NE(AppFacade::Instance().GetManager<GameManager>(ManagerName::Game), nullptr);
    // Set after the scene has been created, to hold it in the state before the start has
    // completed.
    GameManager::initialize = false;
    Step(3);
    Click(AdventureSceneTest::kNext);  // previews wait for the start too
    EXPECT_FALSE(scene->entered());
    EXPECT_EQ(Take(), "");
    GameManager::initialize = true;
    Step(2);
    EXPECT_TRUE(scene->entered());
    EXPECT_EQ(Take(), "AdventureEnter nil 0 111");

    auto& input = engine::InputQueue::Get();
    // The three keys are queued for a single frame, and their calls are recorded in this order.
    for (auto key : {engine::KeyCode::Keypad2, engine::KeyCode::Keypad4, engine::KeyCode::Keypad5}) input.TapKey(key);
    Step();
    EXPECT_EQ(Take(), "ChangeScene nil 2;Test;Test2");
}

TEST_F(AdventureTestSceneTest, ButtonsStepThroughTheCreatureRowsWithinTheTable) {
    // ActorIndex counts rows from 0, so the ids are 0: 5, 1: 150, 2: 160, 3: 20000, and the
    // previews accept ids from 101 up to but not including 10000.
    auto* scene = engine::GameObject::Create("Scene")->AddComponent<AdventureSceneTest>();
    GameManager::initialize = true;
    Step();
    Take();
    Click(AdventureSceneTest::kPre);  // row 0 (id 5) is below the minimum: up to 150
    EXPECT_EQ(scene->ActorIndex, 1);
    EXPECT_EQ(Take(), "DebugLoadNode 150 true");
    Click(AdventureSceneTest::kPre);  // back to 0, then up again: the same creature
    EXPECT_EQ(scene->ActorIndex, 1);
    EXPECT_EQ(Take(), "DebugLoadNode 150 true");
    Click(AdventureSceneTest::kNext);
    EXPECT_EQ(Take(), "DebugLoadNode 160 true");
    Click(AdventureSceneTest::kNext);  // 20000 is past the maximum: back down to 160
    EXPECT_EQ(scene->ActorIndex, 2);
    EXPECT_EQ(Take(), "DebugLoadNode 160 true");

    scene->ActorIndex = 4;  // past the last row: nothing found upwards; index and id stay
    log.Clear();
    scene->PreviewNext();
    EXPECT_EQ(scene->ActorIndex, 4);
    EXPECT_EQ(scene->ActorID, 160);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[AdventureSceneTest]no creature id in [101, 10000)"));
    // The failed search still ends in a load, with the id kept from before.
    EXPECT_EQ(Take(), "DebugLoadNode 160 true");

    scene->BossShow = true;
    // ActorID is still 160 at this point; the expected 150 shows that the boss show reads the id
    // from the row at ActorIndex.
    scene->ActorIndex = 1;
    Click(AdventureSceneTest::kPlayBossShow);
    EXPECT_EQ(Take(), "DebugShowBossShow 150 0 true");
}

}  // namespace
