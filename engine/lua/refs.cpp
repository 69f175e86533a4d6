/*
 * Keeps Lua values alive for native code by parking them in registry slots, and converts stack
 * values to native ones and back. Copies of a reference share one holder, whose destructor frees
 * the slot. Validity rests on the state token, so references stop touching Lua once its state
 * pointer is null.
 */
#include "engine/lua/refs.h"

#include "engine/lua/binding.h"

namespace engine::lua {

LuaRef::Holder::~Holder() {
    if (token && token->L && ref != LUA_NOREF && ref != LUA_REFNIL) luaL_unref(token->L, LUA_REGISTRYINDEX, ref);
}

LuaRef LuaRef::FromStack(lua_State* L, int idx) {
    LuaRef r;
    if (lua_isnoneornil(L, idx)) return r;
    LuaState* state = LuaState::From(L);
    if (!state || !state->IsOpen()) return r;
    lua_pushvalue(L, idx);
    r.m_holder = std::make_shared<Holder>();
    r.m_holder->token = state->token();
    // luaL_ref pops the copy pushed above, so the caller's stack ends as it began.
    r.m_holder->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return r;
}

bool LuaRef::Push(lua_State* L) const {
    if (!valid() || !L) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_holder->ref);
    return true;
}

int LuaRef::type() const {
    lua_State* L = state();
    if (!L) return LUA_TNONE;
    Push(L);
    int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

bool LuaRef::operator==(const LuaRef& other) const {
    lua_State* L = state();
    // Without a common live state, two references are equal only when both are invalid.
    if (!L || L != other.state()) return !valid() && !other.valid();
    Push(L);
    other.Push(L);
    // Slots can't be compared: referencing one table twice gives two slots. Raw equality compares
    // the values without running __eq.
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

LuaFunction LuaFunction::FromStack(lua_State* L, int idx) {
    // A table callable through __call is refused too.
    if (lua_type(L, idx) != LUA_TFUNCTION) return {};
    return LuaFunction(LuaRef::FromStack(L, idx));
}

LuaTable LuaTable::FromStack(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TTABLE) return {};
    return LuaTable(LuaRef::FromStack(L, idx));
}

LuaFunction LuaTable::GetFunction(std::string_view key) const {
    lua_State* L = state();
    if (!L) return {};
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    // The raw read skips __index, so an inherited function gives an empty result.
    lua_rawget(L, -2);
    LuaFunction f = LuaFunction::FromStack(L, -1);
    lua_pop(L, 2);
    return f;
}

LuaValue LuaValue::FromStack(lua_State* L, int idx) {
    // Switching on the actual type keeps the string "12" as text, not a number.
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return {};
        case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER: return LuaValue(double(lua_tonumber(L, idx)));
        case LUA_TSTRING: {
            size_t len = 0;
            const char* s = lua_tolstring(L, idx, &len);
            return LuaValue(std::string(s, len));
        }
        default: return LuaValue(LuaRef::FromStack(L, idx));
    }
}

void LuaValue::Push(lua_State* L) const {
    std::visit(
        [L](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // Each branch pushes exactly one value; an invalid reference pushes nothing itself, so
            // nil takes its place.
            if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
            else if constexpr (std::is_same_v<V, bool>) lua_pushboolean(L, v);
            else if constexpr (std::is_same_v<V, double>) lua_pushnumber(L, v);
            else if constexpr (std::is_same_v<V, std::string>) lua_pushlstring(L, v.data(), v.size());
            else if (!v.Push(L)) lua_pushnil(L);
        },
        m_value);
}

}  // namespace engine::lua
