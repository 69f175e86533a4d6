#include "engine/lua/beat.h"

#include "engine/lua/stack.h"
#include "engine/world.h"

namespace engine::lua {

LuaFunction NativeSupportFunction(lua_State* L, const char* name) {
    if (!L) return {};
    lua_getfield(L, LUA_REGISTRYINDEX, kNativeTableKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return {};
    }
    lua_getfield(L, -1, name);
    LuaFunction f = LuaFunction::FromStack(L, -1);
    lua_pop(L, 2);
    return f;
}

void LuaLooper::SetState(LuaState* state) {
    lua_State* L = state ? state->L() : nullptr;
    m_update = NativeSupportFunction(L, "update");
    m_late = NativeSupportFunction(L, "lateUpdate");
    m_fixed = NativeSupportFunction(L, "fixedUpdate");
}

void LuaLooper::Update() {
    if (m_update.valid()) m_update.Call(Time::deltaTime(), Time::unscaledDeltaTime());
}

void LuaLooper::LateUpdate() {
    if (m_late.valid()) m_late.Call();
}

void LuaLooper::FixedUpdate() {
    if (m_fixed.valid()) m_fixed.Call(Time::fixedDeltaTime());
}

void LuaLooper::OnDestroy() {
    m_update.reset();
    m_late.reset();
    m_fixed.reset();
}

void RegisterCoroutines(LuaState& state, Behaviour* runner) {
    if (!runner || !state.IsOpen()) return;
    // A world hook rather than a task of the runner: a task would end for good the first time
    // the runner's object is deactivated.
    struct Ticker {
        std::shared_ptr<StateToken> token;
        Ref<Behaviour> runner;
        LuaFunction tick;
        World::HookId hook = 0;
        unsigned startFrame = 0;
    };
    World& world = World::Current();
    auto ticker = std::make_shared<Ticker>(Ticker{state.token(), runner, {}, 0, world.frame()});
    ticker->hook = world.AddHook(FramePhase::Tasks, [&world, ticker] {
        Ticker& t = *ticker;
        if (!t.token->L || !t.runner) {
            world.RemoveHook(t.hook);
            return;
        }
        // Paused while the runner's object is inactive; the first tick comes the frame after.
        if (!t.runner->gameObject()->activeInHierarchy() || world.frame() <= t.startFrame) return;
        if (!t.tick.valid()) t.tick = NativeSupportFunction(t.token->L, "tick");
        if (t.tick.valid()) t.tick.Call(Time::timeAsDouble(), double(Time::frameCount()));
    });
}

}  // namespace engine::lua
