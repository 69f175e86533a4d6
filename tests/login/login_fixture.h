/*
 * Runs the login manager against recorders instead of real windows. A call to a login hook lands
 * in a lambda that notes it in a fixture member, such as boxes, waits, opened or closed; a test
 * reads these and answers through Press or DeliverPanels, which call back into the login code.
 * SetUp loads the string bundle, registers the message handlers and installs the hooks before the
 * managers join the host object. Much of the state involved is static, so TearDown resets it for
 * the next test. Eval needs the Lua state that StartScripts creates.
 */
#pragma once
// The login flow's test bench: hint and interface texts in a packaged string bundle, the message
// handlers and receivers, the login manager on a host object, and recording stand-ins for the
// message boxes, the waiting overlay and the panels.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "bindings/bindings.h"
#include "core/debug_log.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "engine/settings.h"
#include "launch/client.h"
#include "login/login_hooks.h"
#include "login/login_manager.h"
#include "login/login_queue_ui.h"
#include "login/notice_config.h"
#include "engine/assets/template.h"
#include "login/login_record.h"
#include "login/player.h"
#include "net/message_manager.h"
#include "net/net.h"
#include "resources/language_service.h"
#include "tests/resources/resource_fixture.h"

namespace testing_support {

// Hint n reads "hint n"; 39 formats the queue position.
inline std::string HintTable() {
    // The two lists grow in step, because an id and its text are matched by position. Each round
    // leaves a trailing comma, which the entry for 39 closes; without that last entry the result
    // would not be valid JSON.
    std::string ids, texts;
    for (int id : {1, 9, 10, 11, 12, 13, 15, 32, 38, 40, 41, 42, 43, 45}) {
        ids += std::to_string(id) + ",";
        texts += "\"hint " + std::to_string(id) + "\",";
    }
    return R"({"id": [)" + ids + R"(39], "string": [)" + texts + R"("queue {0}"]})";
}

// A panel of the sample content, as the panel manager would make it: built from its template file
// (a path under content/), instantiated and named.
inline engine::GameObject* ContentPanel(const std::string& file, const std::string& name) {
    // A file that cannot be opened gives an empty text, and the JSON parser then throws, so a
    // wrong path ends the test here and not later with a null panel.
    std::ifstream in(std::filesystem::path(CLIENT_SOURCE_DIR) / "content" / file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    engine::GameObject* panel = engine::Instantiate(engine::BuildTemplate(nlohmann::json::parse(text)));
    // The closePanel hook records panels by this name, so tests compare against it.
    panel->SetName(name);
    return panel;
}

// Takes no arguments, so it can be put into the panels map directly as a maker.
inline engine::GameObject* QueuePanel() {
    return ContentPanel("bundles/ui_loginqueue_panel/UI_LoginQueue_Panel.prefab", "UI_LoginQueue_Panel");
}

class LoginFixture : public ResourceFixture {
protected:
    struct Box {
        std::string text;
        std::function<void()> ok, cancel;
        // For a box with two buttons this is the caller's show argument, so a box can hold a
        // cancel action while hasCancel is false.
        bool hasCancel = false;
    };

    void SetUp() override {
        ResourceFixture::SetUp();
        LanguageService::ClearIfAny();
        LanguageService::Languages = {"Chinese"};
        LanguageService::Default = "Chinese";
        // InterfaceTable is virtual and SetUp runs after construction, so a derived fixture's own
        // table ends up in the bundle.
        auto& bundles = Start({{"lua_config_string",
                                {{"StringConfig_Hint.json.bytes", HintTable()},
                                 {"StringConfig_Interface.json.bytes", InterfaceTable()}}}});
        bundles.LoadAssetBundleAsync("lua_config_string", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        // Asked for only after StepUntilIdle has let the bundle finish loading, since the texts
        // come from it.
        LanguageService::Instance();

        LoginManager::RegisterComponentTypes();
        // Cleared before OnStart so that registration begins from an empty factory.
        VoskGame::Network::PacketHandlerFactory::Clear();
        MessageManager::Instance()->OnStart();
        LoginManager::InstallMessageReceivers();
        InstallHooks();
        host = engine::GameObject::Create("GameManager");
        // Its reset takes a few frames, as a return to the update check does.
        gameManager = host->AddComponent<ClientFramework::GameManager>();
        AppFacade::Instance().AddManager(ManagerName::Game, gameManager);
        manager = host->AddComponent<LoginManager>();
        hub = VoskGame::Network::Net::Instance();
        Step();
        // The host's first frame has passed by now, so tests see only the log lines written after
        // set-up.
        log.Clear();
    }
    void TearDown() override {
        // The reference is empty when no script was started or the world has already destroyed the
        // manager; there is then nothing to close.
        if (lua) {
            lua->Close();
            ClientFramework::LuaLoader::SetLooseScriptsFolder("");
            ClientFramework::LuaManager::StartSetup() = {};
        }
        AppFacade::Shutdown();
        world.reset();
        // The hooks capture this fixture and must not outlive it. They are emptied after the world
        // is gone, so a hook called during its destruction still finds a recorder.
        LoginHooks::Get() = {};
        VoskGame::Network::MessageSinks::login = nullptr;
        VoskGame::Network::MessageSinks::role = nullptr;
        VoskGame::Network::MessageSinks::session = nullptr;
        VoskGame::Network::MessageSinks::serverTime = nullptr;
        VoskGame::Network::PacketHandlerFactory::Clear();
        Client::LoginUrls.clear();
        Client::GameUrls.clear();
        Client::Zone = 0;
        Client::m_ClientConfig = ClientConfig();
        LoginQueueUI::Instance().Reset();
        NoticeConfig::Instance().Reset();
        LoginRecord::Unload();
        Player& p = Player::Self();
        p.Init();
        p.Id = p.Accid = p.GuildId = 0;
        p.Role = 0;
        p.NickName.clear();
        p.AutoGraph.clear();
        LanguageService::ClearIfAny();
        DebugLog::ResetState();
        ResourceFixture::TearDown();
    }
    virtual std::string InterfaceTable() const { return R"({"id": [1], "string": ["interface 1"]})"; }

    // A Lua state with every binding and this script as "Main.lua" (which gets an empty Main).
    void StartScripts(const std::string& script) {
        auto folder = root / "scripts";
        std::filesystem::create_directories(folder);
        // The empty Main is appended after the script, so it replaces a global Main the script
        // defines. The temporary stream closes at the end of this statement, which puts the file
        // on disk before InitStart.
        std::ofstream(folder / "Main.lua") << script << "\nfunction Main() end\n";
        ClientFramework::LuaLoader::SetLooseScriptsFolder(folder.string());
        auto& setup = ClientFramework::LuaManager::StartSetup();
        setup = {};
        setup.registerBindings = &Bindings::RegisterAll;
        setup.dataPath = [this] { return (root / "data").string() + "/"; };
        lua = host->AddComponent<ClientFramework::LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, lua.get());
        lua->InitStart();
    }
    // The script's tostring of the expression.
    std::string Eval(const std::string& expr) {
        // Lua's load compiles the text into a function, which is then called: Eval("1 + 1") runs
        // "return tostring(1 + 1)" and gives "2". The chunk sees the script's globals but not its
        // locals. For a syntax error load returns nil, which becomes "<no chunk>".
        auto values = lua->CallFunction("load", "return tostring(" + expr + ")");
        if (values.empty() || !values[0].AsRef()) return "<no chunk>";
        auto out = engine::lua::LuaFunction(*values[0].AsRef()).CallValues();
        return out.empty() ? "<nothing>" : out[0].AsString();
    }

    void InstallHooks() {
        auto& h = LoginHooks::Get();
        h = {};
        h.showMessageBoxOK = [this](const std::string& text, std::function<void()> ok, bool) { boxes.push_back({text, ok, {}, false}); };
        h.showMessageBoxOKCancel = [this](const std::string& text, std::function<void()> ok, std::function<void()> cancel, bool show) {
            boxes.push_back({text, ok, cancel, show});
        };
        h.clearAllMessageBoxes = [this] { boxes.clear(); };
        h.showWaiting = [this](LoginWait kind, std::optional<float>) { ++waits[kind]; };
        h.hideWaiting = [this](LoginWait kind) {
            // Stops at zero, so a hide without a matching show cannot swallow the next show.
            if (waits[kind] > 0) --waits[kind];
        };
        h.closeWaiting = [this] { waits.clear(); };
        h.createPanel = [this](const std::string& path, bool local, std::function<void(engine::GameObject*)> done) {
            opened.push_back(path);
            auto maker = panels.find(path);
            // The path is recorded even when no maker is known for it, but the callback is then
            // not called, as if the panel were still loading.
            if (maker == panels.end()) return;
            // The maker is copied into the queue and runs only on delivery. With panelsAtOnce set
            // that happens before createPanel returns; otherwise the test decides when.
            pendingPanels.push_back([maker = maker->second, done] { done(maker()); });
            if (panelsAtOnce) DeliverPanels();
        };
        h.closePanel = [this](engine::GameObject* panel, bool local) {
            closed.push_back(panel->name());
            engine::Destroy(panel);
        };
        h.sdkLogout = [this] { ++sdkLogouts; };
        h.sdkLogoutDoNotNeedRep = [this] { ++sdkQuietLogouts; };
        h.serverState = [this](int32_t id) { return serverStates.count(id) ? serverStates[id] : 0; };
    }
    void DeliverPanels() {
        // The queue is emptied first because a callback may open another panel and append to it,
        // which would upset a loop over the same vector. With panelsAtOnce off, such a panel waits
        // for the next call.
        auto pending = std::move(pendingPanels);
        pendingPanels.clear();
        for (auto& deliver : pending) deliver();
    }

    // The box texts, oldest first.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const Box& b : boxes) out.push_back(b.text);
        return out;
    }
    // Presses a box's button: it closes the box, then runs the action.
    void Press(size_t index, bool ok = true) {
        // Copied and erased before the action runs, since the action may add boxes or clear them
        // all. An index without a box makes at() throw.
        Box box = boxes.at(index);
        boxes.erase(boxes.begin() + long(index));
        if (ok && box.ok) box.ok();
        if (!ok && box.cancel) box.cancel();
    }
    // A log line exactly as written.
    bool HasLine(const std::string& text) const {
        for (const auto& line : log.Lines())
            if (line.text == text) return true;
        return false;
    }
    // Looking up a kind that was not shown yet adds it with 0, so this method cannot be const.
    int Waits(LoginWait kind = LoginWait::NETCONNECTING) { return waits[kind]; }

    // Steps frames of dt seconds with a little real time between them for the sockets.
    bool StepUntil(const std::function<bool()>& cond, int maxFrames = 3000, float dt = 0.001f) {
        // The condition is tested before each frame, so one that already holds costs no step. The
        // defaults allow 3 s of engine time and at least 1.5 s of real time, and the last frame
        // gets a final test.
        for (int i = 0; i < maxFrames; ++i) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            Step(1, dt);
        }
        return cond();
    }

    engine::GameObject* host = nullptr;
    LoginManager* manager = nullptr;
    engine::Ref<ClientFramework::LuaManager> lua;  // the world may destroy it first (a return to the launcher)
    ClientFramework::GameManager* gameManager = nullptr;
    VoskGame::Network::Net* hub = nullptr;
    std::vector<Box> boxes;
    std::map<LoginWait, int> waits;
    // Makers by panel path, filled in by the test before the login code asks for the panel.
    std::map<std::string, std::function<engine::GameObject*()>> panels;
    std::vector<std::function<void()>> pendingPanels;
    bool panelsAtOnce = true;
    // opened holds paths while closed holds object names, so the two entries for one panel can
    // differ.
    std::vector<std::string> opened, closed;
    std::map<int32_t, int32_t> serverStates;
    int sdkLogouts = 0, sdkQuietLogouts = 0;
};

}  // namespace testing_support
