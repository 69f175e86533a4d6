// A bound instance method called from Lua against a hand-written lua_CFunction doing the same
// work on the same object, timed alternately in one run; the counter "ratio" is bound / raw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "engine/lua/binding.h"
#include "engine/world.h"

namespace lua = engine::lua;

namespace {

class Counter : public engine::Behaviour {
public:
    int total = 0;
    int Add(int n) { return total += n; }
};

// The baseline: a userdata holding the pointer, a metatable whose __index is the method table.
int RawAdd(lua_State* L) {
    auto** p = static_cast<Counter**>(luaL_checkudata(L, 1, "RawCounter"));
    int n = int(luaL_checknumber(L, 2));
    lua_pushnumber(L, (*p)->Add(n));
    return 1;
}

const char* kLoop = R"(
local obj, n = ...
for i = 1, n do obj:Add(1) end
)";

double TimeLoop(lua_State* L, int fnRef, int objRef, int n) {
    auto t0 = std::chrono::steady_clock::now();
    lua_rawgeti(L, LUA_REGISTRYINDEX, fnRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, objRef);
    lua_pushnumber(L, n);
    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BoundMethodVersusRaw(benchmark::State& st) {
    engine::World world;
    auto* go = engine::GameObject::Create("bench");
    Counter* counter = go->AddComponent<Counter>();
    lua::LuaState state;
    lua_State* L = state.L();
    lua::Class<engine::Object>(L, "Object");
    lua::Class<engine::Component, engine::Object>(L, "Component");
    lua::Class<engine::Behaviour, engine::Component>(L, "Behaviour");
    lua::Class<Counter, engine::Behaviour>(L, "Counter").Method<&Counter::Add>("Add");

    luaL_newmetatable(L, "RawCounter");
    lua_newtable(L);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    auto** raw = static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*)));
    *raw = counter;
    luaL_getmetatable(L, "RawCounter");
    lua_setmetatable(L, -2);
    int rawRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua::PushObject(L, counter);
    int boundRef = luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_loadstring(L, kLoop);
    int loopRef = luaL_ref(L, LUA_REGISTRYINDEX);

    const int n = 1000;
    double rawNs = 0, boundNs = 0;
    TimeLoop(L, loopRef, rawRef, n);  // warm both paths
    TimeLoop(L, loopRef, boundRef, n);
    for (auto _ : st) {
        rawNs += TimeLoop(L, loopRef, rawRef, n);
        boundNs += TimeLoop(L, loopRef, boundRef, n);
    }
    double calls = double(st.iterations()) * n;
    st.counters["raw_ns"] = rawNs / calls;
    st.counters["bound_ns"] = boundNs / calls;
    st.counters["ratio"] = rawNs > 0 ? boundNs / rawNs : 0;
    benchmark::DoNotOptimize(counter->total);
}
BENCHMARK(BM_BoundMethodVersusRaw);

// The same for a property read (obj.legs through the getter closure) against a raw __index.
class Holder : public engine::Behaviour {
public:
    int value = 3;
    int Value() const { return value; }
};

int RawIndex(lua_State* L) {
    auto** p = static_cast<Holder**>(luaL_checkudata(L, 1, "RawHolder"));
    size_t len = 0;
    const char* k = lua_tolstring(L, 2, &len);
    if (k && len == 5 && std::memcmp(k, "value", 5) == 0) {
        lua_pushnumber(L, (*p)->Value());
        return 1;
    }
    return 0;
}

void BM_PropertyReadVersusRaw(benchmark::State& st) {
    engine::World world;
    auto* go = engine::GameObject::Create("bench");
    Holder* holder = go->AddComponent<Holder>();
    lua::LuaState state;
    lua_State* L = state.L();
    lua::Class<engine::Object>(L, "Object");
    lua::Class<engine::Component, engine::Object>(L, "Component");
    lua::Class<engine::Behaviour, engine::Component>(L, "Behaviour");
    lua::Class<Holder, engine::Behaviour>(L, "Holder").Property<&Holder::Value>("value");
    luaL_newmetatable(L, "RawHolder");
    lua_pushcfunction(L, RawIndex);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
    auto** raw = static_cast<Holder**>(lua_newuserdata(L, sizeof(Holder*)));
    *raw = holder;
    luaL_getmetatable(L, "RawHolder");
    lua_setmetatable(L, -2);
    int rawRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua::PushObject(L, holder);
    int boundRef = luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_loadstring(L, "local obj, n = ... local s = 0 for i = 1, n do s = s + obj.value end return s");
    int loopRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const int n = 1000;
    double rawNs = 0, boundNs = 0;
    TimeLoop(L, loopRef, rawRef, n);
    TimeLoop(L, loopRef, boundRef, n);
    for (auto _ : st) {
        rawNs += TimeLoop(L, loopRef, rawRef, n);
        boundNs += TimeLoop(L, loopRef, boundRef, n);
    }
    double calls = double(st.iterations()) * n;
    st.counters["raw_ns"] = rawNs / calls;
    st.counters["bound_ns"] = boundNs / calls;
    st.counters["ratio"] = rawNs > 0 ? boundNs / rawNs : 0;
}
BENCHMARK(BM_PropertyReadVersusRaw);

}  // namespace

BENCHMARK_MAIN();
