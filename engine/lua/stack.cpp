#include "engine/lua/stack.h"

#include <cstring>

#include "engine/lua/state.h"

namespace engine::lua {

namespace {

// LuaJIT's type number of cdata (lua.h names only the standard types).
constexpr int kTypeCData = 10;
constexpr const char* kKindKey = "engine.lua.boxed64Kind";
constexpr const char* kMakeKey = "engine.lua.boxed64Make";
// The FFI module stays anchored here once scripts can no longer require it: its internal tables
// must outlive every cdata value.
constexpr const char* kFfiKey = "engine.lua.ffi";

// The kind of a cdata value (0 other, 1 int64_t, 2 uint64_t) and the maker of boxed values
// from two 32-bit halves, both through the FFI's own operations.
const char kSupport[] = R"LUA(
local ffi = ...
local istype, i64, u64 = ffi.istype, ffi.typeof("int64_t"), ffi.typeof("uint64_t")
local function kind(v)
    if istype(i64, v) then return 1 end
    if istype(u64, v) then return 2 end
    return 0
end
local function make(unsigned, hi, lo)
    return (unsigned and u64(hi) or i64(hi)) * 4294967296 + lo
end
return kind, make
)LUA";

}  // namespace

void InitNumberSupport(lua_State* L) {
    int top = lua_gettop(L);
    lua_getglobal(L, "require");
    lua_pushstring(L, "ffi");
    if (lua_pcall(L, 1, 1, 0) == 0 && luaL_loadbuffer(L, kSupport, sizeof(kSupport) - 1, "=numbers") == 0) {
        lua_pushvalue(L, -2);
        lua_setfield(L, LUA_REGISTRYINDEX, kFfiKey);
        lua_insert(L, -2);  // the chunk, then ffi
        if (lua_pcall(L, 1, 2, 0) == 0) {
            lua_setfield(L, LUA_REGISTRYINDEX, kMakeKey);
            lua_setfield(L, LUA_REGISTRYINDEX, kKindKey);
        }
    }
    lua_settop(L, top);
}

std::optional<Boxed64> ToBoxed64(lua_State* L, int idx) {
    if (lua_type(L, idx) != kTypeCData) return std::nullopt;
    idx = AbsIndex(L, idx);
    lua_getfield(L, LUA_REGISTRYINDEX, kKindKey);
    lua_pushvalue(L, idx);
    int kind = 0;
    if (lua_pcall(L, 1, 1, 0) == 0) kind = int(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (kind == 0) return std::nullopt;
    // The pointer of a cdata value is its payload: here the 8 bytes of the integer.
    Boxed64 out{kind == 2, 0};
    std::memcpy(&out.bits, lua_topointer(L, idx), sizeof(out.bits));
    return out;
}

void PushBoxed64(lua_State* L, Boxed64 value) {
    lua_getfield(L, LUA_REGISTRYINDEX, kMakeKey);
    lua_pushboolean(L, value.isUnsigned);
    // hi as the type's own upper half (signed for int64_t), lo as the unsigned lower half.
    double hi = value.isUnsigned ? double(value.bits >> 32) : double(value.AsSigned() >> 32);
    lua_pushnumber(L, hi);
    lua_pushnumber(L, double(value.bits & 0xffffffffu));
    if (lua_pcall(L, 3, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnumber(L, value.isUnsigned ? double(value.bits) : double(value.AsSigned()));
    }
}

void ThrowRangeError(lua_State* L, int idx, bool isSigned, int bits) {
    throw BindingError("bad argument #" + std::to_string(idx) + " (" + ValueText(L, idx) + " is out of range of " +
                       (isSigned ? "int" : "uint") + std::to_string(bits) + ")");
}

std::optional<text::FormatArg> NumberFormatArg(lua_State* L, int idx) {
    if (lua_type(L, idx) == LUA_TNUMBER) {
        double d = lua_tonumber(L, idx);
        constexpr double limit = 9223372036854775808.0;  // 2^63
        if (d == std::trunc(d) && d >= -limit && d < limit) return text::FormatArg(int64_t(d));
        return text::FormatArg(d);
    }
    std::optional<Boxed64> b = ToBoxed64(L, idx);
    if (!b) return std::nullopt;
    if (b->isUnsigned) return text::FormatArg(b->bits);
    return text::FormatArg(b->AsSigned());
}

}  // namespace engine::lua
