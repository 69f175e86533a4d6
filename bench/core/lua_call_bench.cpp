// Util.CallMethod ("Game", "Tick") against a raw lua_pcall of the same function through a
// registry reference, timed alternately in one run; the counter "ratio" is CallMethod / raw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "core/util_call.h"
#include "engine/world.h"

namespace {

void BM_CallMethodVersusRawPcall(benchmark::State& st) {
    auto dir = std::filesystem::temp_directory_path() / "lua-call-bench";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Main.lua") << "function Main() end\nGame = { n = 0 }\nfunction Game.Tick() Game.n = Game.n + 1 end\n";
    ClientFramework::LuaLoader::SetLooseScriptsFolder(dir.string());
    ClientFramework::LuaManager::StartSetup().dataPath = [dir] { return dir.string() + "/"; };
    {
        engine::World world;
        auto* host = engine::GameObject::Create("GameManager");
        auto* manager = host->AddComponent<ClientFramework::LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        manager->InitStart();
        lua_State* L = manager->lua()->L();
        lua_getglobal(L, "Game");
        lua_getfield(L, -1, "Tick");
        int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);

        const int n = 1000;
        double rawNs = 0, callNs = 0, directNs = 0, lookupNs = 0, pushNs = 0;
        for (auto _ : st) {
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
                if (lua_pcall(L, 0, 0, 0) != 0) lua_pop(L, 1);
            }
            auto t1 = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(ClientFramework::CallMethod("Game", "Tick"));
            auto t2 = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(manager->CallTableFunction("Game", "Tick"));
            auto t3 = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(ClientFramework::LuaManager::Registered());
            auto t4 = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) { manager->lua()->PushFunction("Game", "Tick"); lua_pop(L, 1); }
            auto t5 = std::chrono::steady_clock::now();
            directNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
            lookupNs += std::chrono::duration<double, std::nano>(t4 - t3).count();
            pushNs += std::chrono::duration<double, std::nano>(t5 - t4).count();
            rawNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            callNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        }
        double calls = double(st.iterations()) * n;
        st.counters["raw_ns"] = rawNs / calls;
        st.counters["callmethod_ns"] = callNs / calls;
        st.counters["direct"] = directNs / calls;
        st.counters["lookup"] = lookupNs / calls;
        st.counters["push"] = pushNs / calls;
        st.counters["ratio"] = rawNs > 0 ? callNs / rawNs : 0;
        manager->Close();
    }
    ClientFramework::LuaLoader::SetLooseScriptsFolder("");
    ClientFramework::LuaManager::StartSetup() = {};
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CallMethodVersusRawPcall);

}  // namespace

BENCHMARK_MAIN();
