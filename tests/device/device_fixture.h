/*
 * Builds, for each test, a small device world out of JSON bundles and a host that records calls,
 * and takes it all down again. SetUp installs the host, starts the world with the bundles,
 * preloads three of them and creates the object the Lua manager hangs on. Tests then add what they
 * need with AddAudio or StartScripts, push host replies in through Callback, and read results back
 * through the log, the recorded calls and Lua expressions. Managers, host, settings of the Lua
 * start-up and the player are process-wide state, so TearDown has to undo each of them before the
 * next test.
 */
#pragma once
// The device layer's test bench: the packaged sound table, push table, clips, music bundles and
// share template; the host object "GameManager" with the audio, push and share managers
// registered; a recording host; a Lua state on demand.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bindings/bindings.h"
#include "core/debug_log.h"
#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "device/audio_manager.h"
#include "device/sdk_manager.h"
#include "engine/host/host_bridge.h"
#include "login/player.h"
#include "tests/resources/resource_fixture.h"

namespace testing_support {

// std::to_string writes six decimals, so 0.2f becomes "0.200000", which is a valid JSON number.
inline std::string ClipAsset(float seconds) { return R"({"length": )" + std::to_string(seconds) + R"(, "frequency": 44100, "channels": 1})"; }

class DeviceFixture : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        host = std::make_shared<engine::RecordingHost>();
        engine::HostBridge::SetHost(host);
        Start(Bundles());
        // The loads are only queued here, with no callback to wait on; StepUntilIdle below
        // finishes them, so tests find tables and clips in place. The music and share bundles are
        // left for the code under test to load.
        for (const char* b : {"lua_config_ui", "lua_config_normal", "audiose"})
            AssetBundleModule::GetInst()->LoadAssetBundleAsync(b, "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        gameManager = engine::GameObject::Create("GameManager");
        engine::DontDestroyOnLoad(gameManager);
        // Start-up lines are dropped, so that log checks in a test see what the test itself
        // caused.
        log.Clear();
    }
    void TearDown() override {
        if (lua) {
            // Lua is closed while its owner, the "GameManager" object, still exists; the start-up
            // settings go too, because their dataPath lambda captures this fixture.
            lua->Close();
            ClientFramework::LuaLoader::SetLooseScriptsFolder("");
            ClientFramework::LuaManager::StartSetup() = {};
        }
        AppFacade::Shutdown();
        world.reset();
        engine::HostBridge::SetHost(nullptr);
        // The player is a singleton and outlives the world, so its identity is cleared by hand.
        Player& p = Player::Self();
        p.Init();
        p.Id = p.GuildId = 0;
        p.NickName.clear();
        DebugLog::ResetState();
        ResourceFixture::TearDown();
    }

    // Rows: 6 the login music (fades 500 ms in, 300 ms out), 7 another music, 201 the click
    // (no ducking), 300 played three times, 301 looping, 400 a ducking sound (half for 2 s), 500
    // a skill entry.
    virtual std::string SoundTable() const {
        // The arrays are parallel columns: the same index in each makes one row. Index 5, for
        // example, joins id 400, ctrl_bgm 50, ctrl_time 2000 and the "horn" clip. A new row needs
        // an entry in every column.
        return R"({"id": [6, 7, 201, 300, 301, 400, 500],
 "priority": [1, 1, 1, 1, 1, 1, 1],
 "ctrl_fadein": [500, 0, 0, 0, 0, 0, 0],
 "ctrl_fadeout": [300, 0, 0, 0, 0, 0, 0],
 "ctrl_bgm": [100, 100, 100, 100, 100, 50, 100],
 "ctrl_time": [0, 0, 0, 0, 0, 2000, 0],
 "content": [[{"path": "Music_Login", "times": 0, "volume": 80}],
             [{"path": "Music_Town", "times": 0, "volume": 100}],
             [{"path": "click", "times": 1, "volume": 100}],
             [{"path": "click", "times": 3, "volume": 50}],
             [{"path": "click", "times": 0, "volume": 100}],
             [{"path": "horn", "times": 1, "volume": 100}],
             [{"path": "click", "times": 1, "volume": 100}]]})";
    }
    // In the push table the second row is the one the push test expects to be picked; the first
    // has another package name and other keys, so a wrong pick shows.
    virtual std::vector<Bundle> Bundles() const {
        return {{"lua_config_ui", {{"AudioConfig.json.bytes", SoundTable()}}},
                {"lua_config_normal",
                 {{"XGPushChannel.json.bytes",
                   R"({"id": [1, 2], "package_name": ["com.other", "com.standin.client"], "xg_app_id": [1.0, 2100000001.0],
                      "xg_app_key": ["k1", "key"], "xg_channel_id": ["c1", "main"], "xg_channel_key": ["ck1", "mainkey"]})"}}},
                {"audiose", {{"click.audio", ClipAsset(0.2f)}, {"horn.audio", ClipAsset(0.5f)}}},
                {"music_login", {{"Music_Login.audio", ClipAsset(30.0f)}}},
                {"music_town", {{"Music_Town.audio", ClipAsset(30.0f)}}},
                {"sharemanager", {{"ShareManager.prefab", R"({"name": "ShareManager", "components": [{"type": "SharePackage"}]})"}}}};
    }

    AudioManager* AddAudio(float se = 1.0f, float bgm = 1.0f) {
        auto* audio = AppFacade::Instance().AddManager<AudioManager>(ManagerName::AudioMgr);
        audio->Init();
        audio->SetSEVolume(se);
        audio->SetBgmVolume(bgm);
        return audio;
    }

    // A Lua state with every binding and this script as "Main.lua".
    void StartScripts(const std::string& script) {
        auto folder = root / "scripts";
        std::filesystem::create_directories(folder);
        // The empty Main is appended after the script and would replace a Main defined in it. The
        // stream is a temporary, so the file is closed before Lua reads it.
        std::ofstream(folder / "Main.lua") << script << "\nfunction Main() end\n";
        ClientFramework::LuaLoader::SetLooseScriptsFolder(folder.string());
        auto& setup = ClientFramework::LuaManager::StartSetup();
        setup = {};
        setup.registerBindings = &Bindings::RegisterAll;
        setup.dataPath = [this] { return (root / "data").string() + "/"; };
        // The settings above must be complete before the manager is added and started.
        lua = gameManager->AddComponent<ClientFramework::LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, lua);
        lua->InitStart();
    }
    std::string Eval(const std::string& expr) {
        // Lua's load returns a function, or nil and a message when the text does not compile; the
        // nil gives "<no chunk>". Eval("got") runs "return tostring(got)", so an unset global
        // reads as "nil".
        auto values = lua->CallFunction("load", "return tostring(" + expr + ")");
        if (values.empty() || !values[0].AsRef()) return "<no chunk>";
        auto out = engine::lua::LuaFunction(*values[0].AsRef()).CallValues();
        return out.empty() ? "<nothing>" : out[0].AsString();
    }

    bool HasLine(const std::string& text) const {
        for (const auto& line : log.Lines())
            if (line.text == text) return true;
        return false;
    }
    bool LogMentions(const std::string& text) const {
        for (const auto& line : log.Lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }
    // The JSON argument of the host call's n-th use.
    nlohmann::ordered_json Sent(const std::string& method, size_t n = 0) const {
        size_t seen = 0;
        for (const auto& call : host->calls())
            if (call.method == method && seen++ == n) return nlohmann::ordered_json::parse(engine::HostValueText(call.args.at(0)));
        return nullptr;
    }
    // Gives the keys in the order they were sent, which works because ordered_json keeps insertion
    // order.
    static std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
        std::vector<std::string> out;
        for (auto& [key, value] : object.items()) out.push_back(key);
        return out;
    }
    // Delivers a host callback to "sdk_receiver" in the next frame.
    void Callback(const std::string& method, const std::string& json) {
        engine::HostBridge::SendMessage("sdk_receiver", method, json);
        Step();
    }

    std::shared_ptr<engine::RecordingHost> host;
    engine::GameObject* gameManager = nullptr;
    // Stays null until StartScripts runs; TearDown uses that to tell whether there is a state to
    // close. The game object owns the component.
    ClientFramework::LuaManager* lua = nullptr;
};

}  // namespace testing_support
