// The binding layer's calls against what a user of the plain Lua C API would write, in one run:
// - a bound instance method called from Lua against a lua_CFunction doing the same work on the
//   same object (a userdata holding the pointer, a metatable whose __index is the method table);
// - a bound property read against a raw __index function;
// - LuaFunction::Call from native code against lua_pcall of the same function through a
//   registry reference.
// Each benchmark makes 1,000 calls per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "bench/resources/ratio_reporter.h"
#include "engine/lua/binding.h"
#include "engine/world.h"

namespace lua = engine::lua;

namespace {

// Puts each binding feature beside a handwritten C API equivalent on the same native object.
// Fixture registers Counter and Holder both ways and stores every userdata, loop chunk and
// function as a registry reference. The method and property benchmarks pass the same compiled
// chunk a raw or a bound object, so only the access path differs. The last pair calls one Lua
// function from native code, by reference and through LuaFunction.
constexpr int kCalls = 1000;

class Counter : public engine::Behaviour {
public:
    int total = 0;
    int Add(int n) { return total += n; }
};

class Holder : public engine::Behaviour {
public:
    int value = 3;
    int Value() const { return value; }
};

int RawAdd(lua_State* L) {
    // The userdata stores a pointer, hence the double indirection. luaL_checkudata raises a Lua
    // error if the argument has a different metatable.
    auto** p = static_cast<Counter**>(luaL_checkudata(L, 1, "RawCounter"));
    int n = int(luaL_checknumber(L, 2));
    lua_pushnumber(L, (*p)->Add(n));
    return 1;
}

int RawIndex(lua_State* L) {
    auto** p = static_cast<Holder**>(luaL_checkudata(L, 1, "RawHolder"));
    size_t len = 0;
    const char* k = lua_tolstring(L, 2, &len);
    // Comparing the length first means memcmp never reads past a shorter key. For any other key
    // the function returns no results, which Lua sees as nil.
    if (k && len == 5 && std::memcmp(k, "value", 5) == 0) {
        lua_pushnumber(L, (*p)->Value());
        return 1;
    }
    return 0;
}

// A full userdata holding the pointer, with the named metatable.
template <class T>
int RawObjectRef(lua_State* L, T* object, const char* metatable) {
    // Only the pointer lives in the userdata. The object itself still belongs to the world, and
    // collecting the userdata does not destroy it.
    auto** raw = static_cast<T**>(lua_newuserdata(L, sizeof(T*)));
    *raw = object;
    luaL_getmetatable(L, metatable);
    // Pops the metatable and leaves the userdata on top for luaL_ref, which pops it as well. The
    // stack ends as it began, and the reference keeps the userdata from being collected.
    lua_setmetatable(L, -2);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int ChunkRef(lua_State* L, const char* chunk) {
    // Compiles the chunk without running it, so the timed loops pay no parsing cost.
    luaL_loadstring(L, chunk);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// The members initialise in declaration order, which matters here: L comes from state, and the two
// components are created after world.
struct Fixture {
    engine::World world;
    lua::LuaState state;
    lua_State* L = state.L();
    Counter* counter = engine::GameObject::Create("counter")->AddComponent<Counter>();
    Holder* holder = engine::GameObject::Create("holder")->AddComponent<Holder>();
    int rawCounter, boundCounter, rawHolder, boundHolder, methodLoop, propertyLoop, tick;
    lua::LuaFunction tickFunction;

    Fixture() {
        // Base classes are registered before the classes that name them as parents.
        lua::Class<engine::Object>(L, "Object");
        lua::Class<engine::Component, engine::Object>(L, "Component");
        lua::Class<engine::Behaviour, engine::Component>(L, "Behaviour");
        lua::Class<Counter, engine::Behaviour>(L, "Counter").Method<&Counter::Add>("Add");
        lua::Class<Holder, engine::Behaviour>(L, "Holder").Property<&Holder::Value>("value");

        luaL_newmetatable(L, "RawCounter");
        lua_newtable(L);
        lua_pushcfunction(L, RawAdd);
        lua_setfield(L, -2, "Add");
        // The inner table becomes __index, so Lua finds Add by a plain table lookup. RawHolder
        // below uses a function instead, because its value has to be computed on each read.
        lua_setfield(L, -2, "__index");
        luaL_newmetatable(L, "RawHolder");
        lua_pushcfunction(L, RawIndex);
        lua_setfield(L, -2, "__index");
        // Removes both metatables from the stack. luaL_newmetatable has already stored them in the
        // registry under their names, where RawObjectRef finds them.
        lua_pop(L, 2);
        rawCounter = RawObjectRef(L, counter, "RawCounter");
        rawHolder = RawObjectRef(L, holder, "RawHolder");
        lua::PushObject(L, counter);
        boundCounter = luaL_ref(L, LUA_REGISTRYINDEX);
        lua::PushObject(L, holder);
        boundHolder = luaL_ref(L, LUA_REGISTRYINDEX);
        // The chunk receives the object and the count as varargs, which is how one compiled loop
        // can serve both the raw and the bound object.
        methodLoop = ChunkRef(L, "local obj, n = ... for i = 1, n do obj:Add(1) end");
        propertyLoop = ChunkRef(L, "local obj, n = ... local s = 0 for i = 1, n do s = s + obj.value end return s");
        state.DoString("ticks = 0 function Tick() ticks = ticks + 1 end");
        lua_getglobal(L, "Tick");
        // Reads the function without taking it off the stack, since the next line pops that same
        // value. Both handles therefore refer to one function.
        tickFunction = lua::LuaFunction::FromStack(L, -1);
        tick = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    // The loop chunk over the object, n calls.
    void Loop(int chunk, int object) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_rawgeti(L, LUA_REGISTRYINDEX, object);
        lua_pushnumber(L, kCalls);
        // Two arguments go in and no results are kept, so the property loop's sum is discarded.
        // One protected call covers all 1,000 accesses, which makes its own cost small in the
        // measurement.
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
};

Fixture& TheFixture() {
    // Built on first use and shared by all six benchmarks, so every comparison runs in the same
    // Lua state.
    static Fixture f;
    return f;
}

void BM_RawMethod(benchmark::State& st) {
    Fixture& f = TheFixture();
    for (auto _ : st) f.Loop(f.methodLoop, f.rawCounter);
}

void BM_BoundMethod(benchmark::State& st) {
    Fixture& f = TheFixture();
    for (auto _ : st) f.Loop(f.methodLoop, f.boundCounter);
    if (f.counter->total == 0) st.SkipWithError("the bound method did not run");
}

void BM_RawProperty(benchmark::State& st) {
    Fixture& f = TheFixture();
    for (auto _ : st) f.Loop(f.propertyLoop, f.rawHolder);
}

void BM_BoundProperty(benchmark::State& st) {
    Fixture& f = TheFixture();
    for (auto _ : st) f.Loop(f.propertyLoop, f.boundHolder);
}

void BM_RawPcall(benchmark::State& st) {
    Fixture& f = TheFixture();
    lua_State* L = f.L;
    for (auto _ : st)
        for (int i = 0; i < kCalls; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, f.tick);
            if (lua_pcall(L, 0, 0, 0) != 0) lua_pop(L, 1);
        }
}

void BM_LuaFunctionCall(benchmark::State& st) {
    Fixture& f = TheFixture();
    for (auto _ : st)
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(f.tickFunction.Call());
}

BENCHMARK(BM_RawMethod);
BENCHMARK(BM_BoundMethod);
BENCHMARK(BM_RawProperty);
BENCHMARK(BM_BoundProperty);
BENCHMARK(BM_RawPcall);
BENCHMARK(BM_LuaFunctionCall);

bench::RatioReporter::Line Line(const char* what, const char* baseline, double goal) {
    // The lambda copies the two pointers, not the text, so the strings must outlive it. The
    // callers pass literals, which do.
    return [=](double ratio) {
        char line[200];
        std::snprintf(line, sizeof line, "binding: %s takes %.2f x %s (goal <= %.2f)\n", what, ratio, baseline, goal);
        return std::string(line);
    };
}

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_RawMethod", "BM_BoundMethod", Line("a bound method call", "a raw lua_CFunction", 1.15)},
         {"BM_RawProperty", "BM_BoundProperty", Line("a bound property read", "a raw __index", 1.15)},
         {"BM_RawPcall", "BM_LuaFunctionCall", Line("LuaFunction::Call", "lua_pcall through a registry reference", 1.3)}});
}
