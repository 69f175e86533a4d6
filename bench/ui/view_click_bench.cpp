// A button click bound through the view behaviour (throttle, the SoundID click sound, the bound
// Lua function, the AfterTrigger hook in Lua) against the same two Lua calls made as raw
// protected calls through registry references, with the same argument.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/resources/ratio_reporter.h"
#include "bindings/bindings.h"
#include "engine/lua/stack.h"
#include "engine/lua/state.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/world.h"
#include "ui/button_sound.h"
#include "ui/delay_lua_fun.h"
#include "ui/lua_behaviour.h"

namespace {

namespace lua = engine::lua;

// One button under a panel with two Lua functions, reachable both through the view and through raw
// registry references, so the two benchmarks run the same Lua code. Members are destroyed in
// reverse order, so the Lua state closes before the world goes.
struct ClickWorld {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    lua::LuaState state;
    engine::Button* button = nullptr;
    engine::GameObject* object = nullptr;
    int onClick = LUA_NOREF, hook = LUA_NOREF;
    int soundsPlayed = 0;

    ClickWorld() {
        lua_State* L = state.L();
        Bindings::RegisterAll(L);
        luaL_dostring(L, "clicks = 0; hooks = 0\n"
                         "function OnClick(go) clicks = clicks + 1 end\n"
                         "function OnHook(go) hooks = hooks + 1 end");
        lua_getglobal(L, "OnClick");
        // luaL_ref pops the function and returns an integer key to it. The key keeps the function
        // from being collected and lets RawCall fetch it without a lookup by global name.
        onClick = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_getglobal(L, "OnHook");
        hook = luaL_ref(L, LUA_REGISTRYINDEX);

        auto& sound = ButtonSound::Get();
        // Each object gets a sound id and an audio manager is reported present, so the click takes
        // the whole sound path. Only the playing itself is replaced, by a counter.
        sound.soundIdOf = [](engine::GameObject*) { return std::optional<int32_t>(201); };
        sound.hasAudioManager = [] { return true; };
        sound.playSE = [this](int32_t) { ++soundsPlayed; };

        auto* panel = engine::GameObject::CreateWith<engine::RectTransform>("Panel");
        auto* view = panel->AddComponent<ClientFramework::LuaBehaviour>();
        object = engine::GameObject::CreateWith<engine::RectTransform>("Button");
        object->transform()->SetParent(panel->transform(), false);
        button = object->AddComponent<engine::Button>();
        view->AddClick(object, Function(onClick));
        lua::LuaFunction hookFn = Function(hook);
        // The closure holds its own copy of the function handle, since hookFn goes out of scope
        // when the constructor ends.
        view->AfterTrigger = [hookFn](engine::GameObject* go) { hookFn.Call(go); };
        world->Step(1.0f);  // past the first 0.2 s of game time
    }
    // ButtonSound is process-wide and its playSE captures this object, so the hooks are cleared
    // before the object they point to is gone.
    ~ClickWorld() { ButtonSound::Get() = {}; }
    // Turns a registry key into a LuaFunction. The value is pushed, wrapped and popped again, so
    // the Lua stack ends at its former height.
    lua::LuaFunction Function(int ref) {
        lua_rawgeti(state.L(), LUA_REGISTRYINDEX, ref);
        lua::LuaFunction f = lua::LuaFunction::FromStack(state.L(), -1);
        lua_pop(state.L(), 1);
        return f;
    }
    void RawCall(int ref) {
        lua_State* L = state.L();
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua::Stack<engine::GameObject*>::Push(L, object);
        // One argument and no results: success leaves nothing on the stack, while an error leaves
        // one message, which is popped. Either way the stack does not grow over millions of calls.
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
    }
};

// Built on first use and shared by both benchmarks. Each fetches it before its loop, so the setup
// is never timed.
ClickWorld& World() {
    static ClickWorld w;
    return w;
}

void BM_TwoRawProtectedCalls(benchmark::State& st) {
    ClickWorld& w = World();
    for (auto _ : st) {
        w.RawCall(w.onClick);
        w.RawCall(w.hook);
    }
}

void BM_BoundButtonClick(benchmark::State& st) {
    ClickWorld& w = World();
    for (auto _ : st) {
        // The reset runs inside the timed loop, so its cost counts towards the bound click.
        ClientFramework::DelayLuaFun::ClearTime();  // every click passes the throttle
        w.button->onClick.Invoke();
    }
    // The counter is never reset between runs, so it says that at least one click since the start
    // of the process has reached the sound.
    if (w.soundsPlayed == 0) st.SkipWithError("the click did not run");
}

BENCHMARK(BM_TwoRawProtectedCalls);
BENCHMARK(BM_BoundButtonClick);

}  // namespace

int main(int argc, char** argv) {
    // The baseline iteration makes two Lua calls and so does one click, so the excess over 1 is
    // the cost of the binding: 400 ns raw and 500 ns bound print as 1.250000.
    return bench::RunWithRatio(argc, argv, "BM_TwoRawProtectedCalls", "BM_BoundButtonClick", [](double r) {
        return "view click: a bound button click takes " + std::to_string(r) +
               " x two raw protected Lua calls (goal <= 1.5)\n";
    });
}
