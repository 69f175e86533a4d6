// A player values sync of 1,000 changed entries with their script reports, against 1,000 raw
// protected calls of the same script function through a registry reference; and the login
// screen filled from 1,000 servers, against making the same entry and toggle copies bare. The
// closing lines give the ratios of one run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "resources/asset_bundle_module.h"
#include "resources/language_service.h"
#include "tests/engine/assets/bundle_test_util.h"
#include "bindings/bindings.h"
#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "engine/assets/template.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "launch/client.h"
#include "login/login_manager.h"
#include "login/login_panel.h"
#include "login/player.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 1000;
constexpr int kServers = 1000;

// The process's one world, made by main.
engine::World* g_world = nullptr;

// A Lua state whose Player.OnValueChange counts its calls.
struct Scripts {
    fs::path dir = fs::temp_directory_path() / ("login-bench-" + std::to_string(::getpid()));
    engine::GameObject* host = nullptr;
    ClientFramework::LuaManager* manager = nullptr;
    Scripts() {
        fs::create_directories(dir);
        // The script keeps its own count in n, so a report costs a real table-function call with a
        // little work in it, the same for both benchmarks.
        std::ofstream(dir / "Main.lua") << "function Main() end\nn = 0\nPlayer = {}\n"
                                           "function Player.OnValueChange(p, key, change, source) n = n + 1 end\n";
        ClientFramework::LuaLoader::SetLooseScriptsFolder(dir.string());
        // The start settings are static and are filled in before the component exists, so that it
        // finds them whenever it first reads them.
        auto& setup = ClientFramework::LuaManager::StartSetup();
        setup.registerBindings = &Bindings::RegisterAll;
        setup.dataPath = [this] { return dir.string() + "/"; };
        host = engine::GameObject::Create("GameManager");
        manager = host->AddComponent<ClientFramework::LuaManager>();
        // The sync benchmark never hands the manager to the player values; registering it under
        // its name is what lets other code look it up.
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        manager->InitStart();
    }
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count, so all the process-wide state set above is undone here for the next Scripts
    // to start afresh.
    ~Scripts() {
        manager->Close();
        engine::DestroyImmediate(host);
        AppFacade::Instance().RemoveManager(ManagerName::Lua);
        ClientFramework::LuaLoader::SetLooseScriptsFolder("");
        // The dataPath callback holds this object's address, so it must not outlive it.
        ClientFramework::LuaManager::StartSetup() = {};
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_RawLuaCalls(benchmark::State& st) {
    Scripts s;
    lua_State* L = s.manager->lua()->L();
    lua_getglobal(L, "Player");
    lua_getfield(L, -1, "OnValueChange");
    // luaL_ref pops the function and keeps it in the registry; the pop below then removes the
    // Player table, which leaves the stack as it was found.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    for (auto _ : st)
        for (int i = 0; i < kEntries; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
            // Four arguments match the script's signature: nil for p, then the key, a change of 1
            // and a source of 0.
            lua_pushnil(L);
            lua_pushnumber(L, i);
            lua_pushnumber(L, 1);
            lua_pushnumber(L, 0);
            // No results are asked for, but a failed call leaves its error message on the stack.
            // Without the pop, failures would pile up there over the loop.
            if (lua_pcall(L, 4, 0, 0) != 0) lua_pop(L, 1);
        }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}
BENCHMARK(BM_RawLuaCalls);

void BM_ValuesSyncWithReports(benchmark::State& st) {
    Scripts s;
    // Both messages hold the same 1000 keys; the values are all 1 in the first and all 2 in the
    // second. Building them here keeps that work out of the timing.
    Packet::PlayerValuesSync msg[2];
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < kEntries; ++i) {
            auto* e = msg[v].add_values();
            e->set_key(uint32_t(i));
            e->set_value(v + 1);
        }
    int flip = 0;
    // flip runs 1, 0, 1 and so on, so the first iteration sends the values of 2 and the next the
    // values of 1. Sending one message twice in a row would leave nothing to report.
    for (auto _ : st) Player::Self().GetValues().OnValuesSync(msg[flip ^= 1]);  // every entry changes
}
BENCHMARK(BM_ValuesSyncWithReports);

// ---- the login screen ----

// The packaged bundles the screen reads its texts from.
struct Packaged : IResourceUpdateModule {
    std::string GetDataReadPath(const std::string&) override { return engine::Application::streamingAssetsPath() + "/"; }
    bool SaveBytesToFile(const std::string&, const std::vector<uint8_t>&) override { return false; }
    std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>&) override { return ""; }
    engine::AssetBundleManifest* GetMainBundleManifest() override { return &manifest; }
    engine::AssetBundleManifest manifest;
};

std::string Slurp(const fs::path& path) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Screen {
    fs::path root = fs::temp_directory_path() / ("login-screen-bench-" + std::to_string(::getpid()));
    // Borrowed from main, which must have set g_world before any Screen is made; the destructor
    // leaves it alone.
    engine::World* world = g_world;
    Packaged update;
    engine::GameObject* templ = nullptr;
    Screen() {
        engine::DeviceProfile profile;
        profile.persistentDataPath = (root / "device").string();
        profile.streamingAssetsPath = (root / "sa").string();
        engine::Application::SetProfile(profile);
        fs::create_directories(root / "device");
        fs::create_directories(root / "sa" / "Android");
        // The sample content's texts, as the screen reads them in the game.
        const fs::path texts = fs::path(CLIENT_SOURCE_DIR) / "content/config/string.cn";
        std::vector<std::pair<std::string, std::string>> files;
        // Each text is read from a .json file but packed under a name with .bytes added, for
        // example StringConfig_Item.json.bytes.
        for (const char* kind : {"Interface", "Hint", "Item", "Unit", "Skill", "Activity", "Name", "Dialogue", "Task"})
            files.emplace_back(std::string("StringConfig_") + kind + ".json.bytes",
                               Slurp(texts / (std::string("StringConfig_") + kind + ".json")));
        testing_support::WriteBundle((root / "sa/Android/lua_config_string").string(), "lua_config_string", files);
        update.manifest.SetEntries({{"lua_config_string", {}, "", ""}});
        // The hook returns the address of a member, so it is valid only while this Screen lives;
        // the destructor clears it. It is set before Initialize so that the module has it from the
        // start.
        AssetBundleModule::Hooks().updateModule = [this] { return &update; };
        AssetBundleModule::Initialize();
        AssetBundleModule::GetInst()->LoadAssetBundleAsync("lua_config_string", "", LoadedABType::RESIDENT, nullptr);
        // The load is asynchronous and needs frames to finish. The loop ends as soon as nothing is
        // loading, or after 30 frames at the latest.
        for (int i = 0; i < 30 && AssetBundleModule::GetInst()->IsLoadingAB(); ++i) world->Step(1.0f / 60.0f);
        // The language choice is set before the first Instance() call, and the bundle with the
        // texts has been requested and stepped by then.
        LanguageService::Languages = {"Chinese"};
        LanguageService::Default = "Chinese";
        LanguageService::Instance();
        // Registered before the prefab is built, since TimePanels uses the UI_Login_Panel_Update
        // of every copy without checking for null.
        LoginManager::RegisterComponentTypes();
        std::ifstream in(fs::path(CLIENT_SOURCE_DIR) / "content/bundles/ui_login_panel/ui_login_panel.prefab");
        templ = engine::BuildTemplate(nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {})));
        world->Step(1.0f / 60.0f);
        std::vector<LoginServer> servers;
        for (int id = 1; id <= kServers; ++id) {
            LoginServer server;
            server.id = id;
            server.name = "Server " + std::to_string(id);
            // Every fiftieth server, ids 50, 100 and up to 1000, gets state 1, which makes 20 of
            // them; the other 980 get state 3.
            server.state = id % 50 == 0 ? 1 : 3;
            server.urls_login = {"127.0.0.1:1"};
            server.urls_game = {"127.0.0.1:2"};
            servers.push_back(server);
        }
        // The hook's lambda holds a reference to this constant list, so it lives until the hooks
        // are cleared, and each call hands out a pointer instead of copying 1000 servers.
        auto list = std::make_shared<const std::vector<LoginServer>>(std::move(servers));
        LoginHooks::Get().serverList = [list] { return list; };
        LoginHooks::Get().playSound = [](int32_t, int32_t) {};
        Client::m_ClientConfig.LogoID = -1;  // no logo template to load
    }
    ~Screen() {
        // The hooks and services are process-wide, so they are reset here, ahead of the members
        // they point to.
        LoginHooks::Get() = {};
        LanguageService::ClearIfAny();
        engine::DestroyImmediate(templ);
        AssetBundleModule::Hooks() = {};
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Times only the part between a fresh panel and its destruction (manual time), so the panel's
// own making and the frame that lets go of it count in neither benchmark.
template <class Fill>
void TimePanels(benchmark::State& st, Screen& s, Fill&& fill) {
    for (auto _ : st) {
        auto* panel = engine::Instantiate(s.templ)->GetComponent<UI_Login_Panel_Update>();
        auto t0 = std::chrono::steady_clock::now();
        fill(panel);
        auto t1 = std::chrono::steady_clock::now();
        // Only this value counts as the iteration's time, which is why both panel benchmarks must
        // be registered with UseManualTime.
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        engine::DestroyImmediate(panel->gameObject());
        g_world->Step(1.0f / 60.0f);  // the world lets go of the destroyed panel's tasks
    }
}

void BM_LoginScreen1000Servers(benchmark::State& st) {
    Screen s;
    TimePanels(st, s, [](UI_Login_Panel_Update* panel) { panel->Initialise(); });
}
BENCHMARK(BM_LoginScreen1000Servers)->UseManualTime();

// The copies the screen makes for 1,000 servers: 8 entry slots and a toggle per group of 8.
void BM_BareEntryCopies(benchmark::State& st) {
    Screen s;
    auto copy = [](engine::GameObject* templ, engine::Transform* parent, const std::string& name, bool active) {
        engine::GameObject* go = engine::Instantiate(templ, parent);
        go->SetName(name);
        go->transform()->SetLocalPosition(glm::vec3(0));
        go->transform()->SetLocalScale(glm::vec3(1));
        go->SetActive(active);
    };
    TimePanels(st, s, [&](UI_Login_Panel_Update* panel) {
        // The slots are made once and start inactive; their number does not depend on how many
        // servers there are.
        for (int i = 0; i < UI_Login_Panel_Update::m_ServerOptionMax; ++i)
            copy(panel->Button_ServerItem.get(), panel->Grid_ServerContainer->transform(), "ServerItem" + std::to_string(i), false);
        // 1000 servers in groups of 8 give 125 toggles, numbered from 1. The division drops a
        // remainder, so kServers should stay a multiple of the group size.
        for (int k = 1; k <= kServers / UI_Login_Panel_Update::m_ServerOptionMax; ++k)
            copy(panel->Toggle_ServerOption->gameObject(), panel->ToggleGroup_ServerOptionParent->transform(), std::to_string(k), true);
    });
}
BENCHMARK(BM_BareEntryCopies)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    // The world lives on main's stack and so outlasts every benchmark run below that reaches it
    // through g_world.
    engine::World world;
    g_world = &world;
    // Builds the formatter for one closing line. std::to_string(1.5) gives 1.500000, and its first
    // three characters, 1.5, are printed, which suits goals with one digit before the point.
    auto line = [](const char* what, double goal) {
        return [what, goal](double ratio) {
            return std::string(what) + ": " + std::to_string(ratio) + "x (goal <= " + std::to_string(goal).substr(0, 3) + "x)\n";
        };
    };
    bench::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The names must match those the library reports, and it adds /manual_time to benchmarks that
    // use manual time. In each pair the baseline comes first.
    bench::RatioReporter reporter({{"BM_RawLuaCalls", "BM_ValuesSyncWithReports", line("values sync with reports / raw Lua calls", 1.5)},
                                   {"BM_BareEntryCopies/manual_time", "BM_LoginScreen1000Servers/manual_time", line("login screen / bare entry copies", 1.3)}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
