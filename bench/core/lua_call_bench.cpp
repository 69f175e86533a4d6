// Util.CallMethod ("Game", "Tick") against a raw lua_pcall of the same function through a
// registry reference, on the state the Lua host starts; 1,000 calls per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/resources/ratio_reporter.h"
#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "core/util_call.h"
#include "engine/world.h"

namespace {

// Measures what calling a Lua function by table and name costs over calling it through a stored
// reference. Host writes a tiny script, starts a LuaManager on it and keeps a registry reference
// to Game.Tick. Both benchmarks run on that one Lua state, created on first use by TheHost, and so
// increment the same counter.
constexpr int kCalls = 1000;

struct Host {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "lua-call-bench";
    engine::World world;
    ClientFramework::LuaManager* manager = nullptr;
    lua_State* L = nullptr;
    int tick = LUA_NOREF;

    Host() {
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the manager starts.
        std::ofstream(dir / "Main.lua") << "function Main() end\nGame = { n = 0 }\nfunction Game.Tick() Game.n = Game.n + 1 end\n";
        ClientFramework::LuaLoader::SetLooseScriptsFolder(dir.string());
        ClientFramework::LuaManager::StartSetup().dataPath = [this] { return dir.string() + "/"; };
        manager = engine::GameObject::Create("GameManager")->AddComponent<ClientFramework::LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        manager->InitStart();
        L = manager->lua()->L();
        lua_getglobal(L, "Game");
        lua_getfield(L, -1, "Tick");
        // luaL_ref pops the function, which leaves only the Game table for the following pop to
        // remove.
        tick = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
    }
    ~Host() {
        // Closes Lua first, then resets the shared loader and setup state, and deletes the folder
        // last.
        manager->Close();
        ClientFramework::LuaLoader::SetLooseScriptsFolder("");
        ClientFramework::LuaManager::StartSetup() = {};
        std::filesystem::remove_all(dir);
    }
};

Host& TheHost() {
    static Host host;
    return host;
}

void BM_RawPcall(benchmark::State& st) {
    Host& h = TheHost();
    for (auto _ : st)
        for (int i = 0; i < kCalls; ++i) {
            lua_rawgeti(h.L, LUA_REGISTRYINDEX, h.tick);
            // A failed call leaves one error value on the stack. Popping it keeps the stack from
            // growing across iterations.
            if (lua_pcall(h.L, 0, 0, 0) != 0) lua_pop(h.L, 1);
        }
}

void BM_CallMethod(benchmark::State& st) {
    // Called only so that the host exists before timing begins.
    TheHost();
    for (auto _ : st)
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(ClientFramework::CallMethod("Game", "Tick"));
}

BENCHMARK(BM_RawPcall);
BENCHMARK(BM_CallMethod);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_RawPcall", "BM_CallMethod", [](double r) {
        char line[160];
        std::snprintf(line, sizeof line, "Util.CallMethod takes %.2f x lua_pcall through a registry reference (goal <= 2)\n", r);
        return std::string(line);
    });
}
