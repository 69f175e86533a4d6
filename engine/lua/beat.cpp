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

namespace {
Task TickCoroutines(std::shared_ptr<StateToken> token) {
    LuaFunction tick;
    while (token->L) {
        co_await NextFrame();
        if (!token->L) break;
        if (!tick.valid()) tick = NativeSupportFunction(token->L, "tick");
        if (tick.valid()) tick.Call(Time::timeAsDouble(), double(Time::frameCount()));
    }
}
}  // namespace

void RegisterCoroutines(LuaState& state, Behaviour* runner) {
    if (!runner || !state.IsOpen()) return;
    runner->StartCoroutine(TickCoroutines(state.token()));
}

}  // namespace engine::lua
