#pragma once
// What the three protocol modules share: their open functions, the table of a module's functions
// and the call boundary (a C++ exception inside becomes a Lua error naming the function).
#include <lua.hpp>

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/lua/stack.h"

extern "C" {
int luaopen_pb(lua_State* L);
int luaopen_sproto_core(lua_State* L);
int luaopen_protobuf_c(lua_State* L);
}

namespace luamods {

// The folder pb.loadfile reads inside (the client's data folder); empty: every path is refused.
void SetDataFolder(std::string folder);
const std::string& DataFolder();

struct Function {
    const char* name;
    lua_CFunction fn;
};

// A new table of the module's functions, stored as package.loaded[module] and left on the stack.
// Each function is a closure whose first upvalue is "module.name", the name its errors start with.
void OpenModule(lua_State* L, const char* module, std::initializer_list<Function> functions);

// The string argument at idx as bytes; a Lua error when it is not a string.
std::string_view CheckBytes(lua_State* L, int idx);

// The integer value at idx as T by the host's number rule (a number truncated toward zero, or a
// boxed 64-bit integer), or a decimal text; throws std::runtime_error starting with what when it
// is none of those or out of T's range.
template <class T>
T CheckInteger(lua_State* L, int idx, const std::string& what) {
    constexpr double hiExclusive = double(uint64_t(1) << (std::numeric_limits<T>::digits - 1)) * 2.0;
    constexpr double lo = std::is_signed_v<T> ? -hiExclusive : 0.0;
    const std::string range = std::string(std::is_signed_v<T> ? "int" : "uint") + std::to_string(sizeof(T) * 8);
    switch (lua_type(L, idx)) {
        case LUA_TNUMBER: {
            double d = std::trunc(double(lua_tonumber(L, idx)));
            if (!(d >= lo && d < hiExclusive)) throw std::runtime_error(what + ": " + std::to_string(lua_tonumber(L, idx)) + " is out of range of " + range);
            return T(d);
        }
        case LUA_TSTRING: {
            size_t size = 0;
            const char* s = lua_tolstring(L, idx, &size);
            T v{};
            auto [end, ec] = std::from_chars(s, s + size, v);
            if (ec != std::errc() || end != s + size) throw std::runtime_error(what + ": \"" + std::string(s, size) + "\" is not an integer of " + range);
            return v;
        }
        default:
            if (auto b = engine::lua::ToBoxed64(L, idx)) {
                bool fits = b->isUnsigned ? std::in_range<T>(b->bits) : std::in_range<T>(b->AsSigned());
                if (!fits) throw std::runtime_error(what + ": the value is out of range of " + range);
                return b->isUnsigned ? T(b->bits) : T(b->AsSigned());
            }
            throw std::runtime_error(what + ": integer expected, got " + luaL_typename(L, idx));
    }
}

// A new userdata of T, constructed from args, whose metatable (made once per state, named by
// the key) runs T's destructor when it is collected.
template <class T, class... A>
T* NewUserdata(lua_State* L, const char* key, A&&... args);

// The T at idx made by NewUserdata with that key, or a Lua error.
template <class T>
T* CheckUserdata(lua_State* L, int idx, const char* key) {
    return static_cast<T*>(luaL_checkudata(L, idx, key));
}

template <class T, class... A>
T* NewUserdata(lua_State* L, const char* key, A&&... args) {
    void* memory = lua_newuserdata(L, sizeof(T));
    T* object = new (memory) T(std::forward<A>(args)...);
    if (luaL_newmetatable(L, key)) {
        lua_pushcfunction(L, [](lua_State* S) -> int {
            static_cast<T*>(lua_touserdata(S, 1))->~T();
            return 0;
        });
        lua_setfield(L, -2, "__gc");
        lua_pushstring(L, key);
        lua_setfield(L, -2, "__metatable");
    }
    lua_setmetatable(L, -2);
    return object;
}

}  // namespace luamods
