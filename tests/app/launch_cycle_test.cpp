// Two launch cycles in one process: the Lua start on the real Lua host, the dialogs and the
// login manager's return to the launcher; the second start through GameManager.Init. And the
// sample notice script: its text through the download manager, then one fade.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/wiring.h"
#include "bindings/bindings.h"
#include "core/player_prefs.h"
#include "core/client_hooks.h"
#include "core/game_manager.h"
#include "core/lua_helper.h"
#include "core/script_timer.h"
#include "engine/ui/selectable.h"
#include "launch/launch_config.h"
#include "login/login_hooks.h"
#include "login/login_manager.h"
#include "resources/download_manager.h"
#include "resources/language_service.h"
#include "resources/resource_manager.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/message_box.h"
#include "ui/panel_manager.h"
#include "tools/devserver/file_server.h"
#include "ui/fade_in_out.h"
#include "ui/waiting_panel.h"

namespace {

using ClientFramework::GameManager;
using ClientFramework::PanelManager;
using ClientFramework::ResourceManager;

class LaunchCycleTest : public testing_support::DialogFixture {
protected:
    void SetUp() override {
        extraBundles = {{"ui_under_panel", {{"UI_Under_Panel.prefab", testing_support::kUnderButtonPanel}}}};
        DialogFixture::SetUp();
        lua->Close();  // the game manager starts the scripts itself, with every binding
        ClientFramework::LuaManager::StartSetup().registerBindings = &Bindings::RegisterAll;
        WriteScript("Main.lua", "DebugLog.LogFormat('cycle: Main.lua') function Main() end");
        WriteScript("PreLoad.lua", "DebugLog.LogFormat('cycle: PreLoad')");
        WriteScript("Base/Game_C.lua", R"(DebugLog.LogFormat('cycle: Game_C')
          Game = {}
          function Game.OnInitOK() DebugLog.LogFormat('cycle: OnInitOK') end
          function Game.Clear() DebugLog.LogFormat('cycle: Clear') end)");
        WriteScript("Base/EventManager.lua", "DebugLog.LogFormat('cycle: EventManager')");

        ClientFramework::LuaManager::InstallHooks();
        ClientWiring::InstallScriptServices();
        auto& h = ClientHooks::Get();
        h.resourcesLoaded = [] { return ResourceManager::GetInst()->ResourceLoadOk(); };
        h.loadResources = [](std::function<void()> done) { ResourceManager::GetInst()->LoadResource(std::move(done)); };
        h.isLoadingAB = [] { return AssetBundleModule::GetInst()->IsLoadingAB(); };
        h.clearPanels = [] { PanelManager::Clear(); };
        h.resetBundleModule = [] { AssetBundleModule::GetInst()->AssetBundleModuleReset(); };
        ResourceManager::BundleStartUp() = [](std::function<void()> done) { done(); };
        ResourceManager::GetInst()->SetResourceLoadOk(true);  // the first cycle's bundle start-up is done
        engine::SceneManager::Register("Scenes_Launcher", [this](engine::Scene&) { ++launcherLoads; });

        auto& makers = GameManager::ModuleMakers();
        makers.clear();
        makers.emplace_back("ScalableScriptTimer", [] { return std::make_shared<ScalableScriptTimer>(); });
        makers.emplace_back("NormalScriptTimer", [] { return std::make_shared<NormalScriptTimer>(); });
        engine::GameObject* host = lua->gameObject();
        game = host->AddComponent<GameManager>();
        AppFacade::Instance().AddManager(ManagerName::Game, game);
        makers.clear();
        login = host->AddComponent<LoginManager>();
    }
    void TearDown() override {
        world.reset();
        engine::SceneManager::ClearRegistry();
        ResourceManager::BundleStartUp() = nullptr;
        ClientHooks::Get() = {};
        LoginHooks::Get() = {};
        ClientFramework::LuaHelperTargets::Get() = {};
        DialogFixture::TearDown();
    }
    void WriteScript(const std::string& name, const std::string& text) {
        auto path = root / "scripts" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // The scripts' cycle lines since the last look.
    std::vector<std::string> Ran() {
        std::vector<std::string> out;
        for (const auto& line : log.Lines())
            if (line.text.rfind("cycle: ", 0) == 0) out.push_back(line.text.substr(7));
        log.Clear();
        return out;
    }
    // The overlay blocks a tap on a button under it (made again after each cycle's panel reset).
    bool OverlayBlocks() {
        engine::GameObject* under = nullptr;
        PanelManager::CreatePanel("UI_Under_Panel", [&](engine::GameObject* panel) { under = panel; }, false);
        StepUntilIdle();
        EXPECT_NE(under, nullptr);
        if (!under) return false;
        int clicks = 0;
        under->GetComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
        UI_Waiting_Panel_Manager* overlay = UI_Waiting_Panel_Manager::GetInstance();
        for (int i = 0; i < 30 && !overlay->isLoadComplete; ++i) Step();
        overlay->ShowUI(FloatType::NORMALWAITTING);
        Tap(ScreenCentre(under));
        overlay->HideUI(FloatType::NORMALWAITTING);
        return clicks == 0;
    }

    const std::vector<std::string> kStart{"Main.lua", "PreLoad", "Game_C", "OnInitOK", "EventManager"};
    GameManager* game = nullptr;
    LoginManager* login = nullptr;
    int launcherLoads = 0;
};

TEST_F(LaunchCycleTest, TheSecondCycleStartsCleanAfterTheReturnToTheLauncher) {
    log.Clear();
    Step();  // the game manager's first frame finds the resources loaded
    EXPECT_EQ(Ran(), kStart);
    EXPECT_TRUE(GameManager::initialize);
    game->OnInitialize();
    game->Init();  // the login manager's call: answered at once, the start a frame later does nothing
    Step(2);
    EXPECT_TRUE(Ran().empty());
    EXPECT_TRUE(OverlayBlocks());
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("", "left over", {}, "", "", true, true, true);
    StepUntilIdle();

    login->JumpToCheckUpdate();
    EXPECT_EQ(UI_Waiting_Panel_Manager::Existing(), nullptr);
    EXPECT_EQ(UI_MessageBox_Manager::Existing(), nullptr);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"Clear"}));  // no load pending: in the frame it starts
    Step(2);
    EXPECT_TRUE(GameManager::initialize);
    EXPECT_EQ(launcherLoads, 0);
    Step();  // the fourth frame of the reset
    EXPECT_FALSE(GameManager::initialize);
    EXPECT_EQ(launcherLoads, 1);
    EXPECT_FALSE(ResourceManager::GetInst()->ResourceLoadOk());

    // An error in "PreLoad" stops the start, which runs whole on its next trigger.
    WriteScript("PreLoad.lua", "error('PreLoad broke')");
    game->Init();
    Step();
    EXPECT_EQ(Ran(), (std::vector<std::string>{"Main.lua"}));
    EXPECT_FALSE(GameManager::initialize);
    WriteScript("PreLoad.lua", "DebugLog.LogFormat('cycle: PreLoad')");
    game->OnInitialize();
    EXPECT_EQ(Ran(), kStart);
    EXPECT_TRUE(GameManager::initialize);
    EXPECT_TRUE(OverlayBlocks());
}

// Sample scripts of the content on a host with every binding and the real dialogs.
class ContentScriptTest : public testing_support::DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        lua->Close();
        ClientFramework::LuaManager::StartSetup().registerBindings = &Bindings::RegisterAll;
        lua->InitStart();
        lua->DoString("json = require('cjson')");
    }
    void RunContent(const char* script) { lua->DoString(testing_support::ReadContent(script)); }
};

TEST_F(ContentScriptTest, ServerNamesAndTheSwitchFileComeFromTheLaunchFiles) {
    ClientWiring::InstallScriptServices();
    ASSERT_TRUE(ServerListConfig::Instance().Parse(
        R"({"id": 1, "name": "dev", "version_min": "1.0.0", "version_max": "1.0.1", "patch_url": "", "servers": [
          {"id": 7, "name": "East", "state": 1, "urls_login": [], "urls_game": []},
          {"id": 8, "state": 1, "urls_login": [], "urls_game": []}]})"));
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {{"ClientFramework.LuaHelper.GetServerNameByID(7)", "East"},
                 {"ClientFramework.LuaHelper.GetServerNameByID(8)", ""},
                 {"ClientFramework.LuaHelper.GetServerNameByID(9)", "Error"},
                 {"ClientFramework.LuaHelper.GetServerDebugFileContent()", ""}};
    for (const Case& c : cases) EXPECT_EQ(LuaGlobal(c.expr).AsString(), c.value) << c.expr;
    // No group is chosen yet: the launch manager's own message.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, ClientFramework::LuaHelper::kLaunchFilesMissing));
    ServerListConfig::Instance().Parse(R"({"id": 0, "version_min": "", "version_max": "", "servers": []})");
    ClientFramework::LuaHelperTargets::Get() = {};
    LoginHooks::Get() = {};
    ClientHooks::Get() = {};
}

// The sample notice script: the download manager, its overlay and the fades are the real ones,
// the notice comes from a slow local file server.
class NoticeFetchTest : public ContentScriptTest {
protected:
    void SetUp() override {
        // The shipped hint texts: a failed fetch asks in one of them.
        extraBundles = {{"lua_config_string", {{"StringConfig_Hint.json.bytes", testing_support::ReadContent("config/string.en/StringConfig_Hint.json")}}}};
        ContentScriptTest::SetUp();
        LanguageService::ClearIfAny();
        LanguageService::Languages = {"English"};
        LanguageService::Default = "English";
        AssetBundleModule::GetInst()->LoadAssetBundleAsync("lua_config_string", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        downloads = lua->gameObject()->AddComponent<ClientFramework::DownloadManager>();
        AppFacade::Instance().AddManager(ManagerName::DownloadManager, downloads);
        std::filesystem::create_directories(root / "www");
        std::ofstream(root / "www" / "notice.json") << R"([{"title": "Maintenance"}, {"title": "Event"}])";
        server = std::make_unique<devserver::FileServer>((root / "www").string());
        server->AddFault(fault);
        std::string error;
        ASSERT_TRUE(server->Start("127.0.0.1", 0, error)) << error;
        PlayerPrefsX::Set("NoticeDemo", PlayerPrefsX::Json{{"address", "http://127.0.0.1:" + std::to_string(server->Port()) + "/"},
                                                           {"file", "notice.json"}});
        for (const char* script : {"lua/Base/EventManager.lua", "lua/Notice/NoticeFetch.lua"}) RunContent(script);
    }
    void TearDown() override {
        world.reset();
        server->Stop();
        LanguageService::ClearIfAny();
        ContentScriptTest::TearDown();
    }
    bool StepUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 1500 && !done(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    std::string faultError;
    // 15 bytes a second: a few seconds for the file, slower than any machine's 0.6 s of frames.
    devserver::FileFault fault = *devserver::ParseFileFault("/notice.json=slow:15", faultError);
    std::unique_ptr<devserver::FileServer> server;
    ClientFramework::DownloadManager* downloads = nullptr;
};

TEST_F(NoticeFetchTest, TheNoticeComesThroughTheDownloadManagerUnderTheOverlayThenOneFade) {
    UI_Waiting_Panel_Manager* overlay = UI_Waiting_Panel_Manager::GetInstance();
    lua->DoString("NoticeFetch.Start()");
    ASSERT_TRUE(StepUntil([&] { return overlay->normal_count == 1; }));
    EXPECT_TRUE(overlay->isLoadComplete);
    StepSeconds(0.6f);
    EXPECT_TRUE(overlay->UI_NetConnectingObjectBG->activeInHierarchy());  // a slow fetch shows the overlay
    EXPECT_TRUE(log.Contains("NoticeFetch: the waiting overlay shows"));
    ASSERT_TRUE(StepUntil([&] { return log.Contains("NoticeFetch: 2 notices"); }));
    EXPECT_EQ(overlay->normal_count, 0);
    EXPECT_TRUE(log.Contains("NoticeFetch: 2 notices, the first \"Maintenance\""));
    ASSERT_TRUE(UI_FadeInOut_Manager::IsExist());
    StepSeconds(2.0f);
    EXPECT_EQ(log.Count("NoticeFetch: 2 notices"), 1u);
}

// The file server refuses one downloader's five tries: the retry box asks in the sample's own
// hint text, and a confirmed retry brings the notice.
class NoticeFetchRetryTest : public NoticeFetchTest {
protected:
    NoticeFetchRetryTest() { fault = *devserver::ParseFileFault("/notice.json=404@5", faultError); }
};

TEST_F(NoticeFetchRetryTest, AFailedFetchAsksInTheSampleHintTextAndTriesAgain) {
    lua->DoString("NoticeFetch.Start()");
    ASSERT_TRUE(StepUntil([&] { return UI_MessageBox_Manager::Existing() && UI_MessageBox_Manager::Existing()->Shown(); }));
    UI_MessageBox_Manager* boxes = UI_MessageBox_Manager::Existing();
    EXPECT_EQ(boxes->ShownInfo().ContentText, "The notice could not be fetched. Try again?");
    EXPECT_EQ(boxes->Shown()->text_content->text(), "The notice could not be fetched. Try again?");
    boxes->Shown()->btn_ok->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return log.Contains("NoticeFetch: 2 notices"); }));
    EXPECT_EQ(UI_Waiting_Panel_Manager::GetInstance()->normal_count, 0);
}

}  // namespace
