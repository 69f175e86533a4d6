/*
 * Specialises the Stack template for four rendering structs, so they cross between native code and
 * scripts as copies. Get insists on a table and then reads named fields, while Push builds a fresh
 * table and leaves it on top of the stack. Plain numbers go through the two detail helpers; vector
 * members are handed to the vector specialisations and become nested tables.
 */
#pragma once
// Script forms of the rendering value types: colours are tables with r, g, b, a; rectangles
// tables with x, y, width, height; rays tables with origin and direction; touches tables with
// fingerId, position, deltaPosition, deltaTime, tapCount and phase.
#include "engine/input/input.h"
#include "engine/lua/stack.h"
#include "engine/render/camera.h"
#include "engine/render/types.h"

namespace engine::lua {

namespace detail {
// Expects the table on top. After the push it sits at -2, and lua_setfield pops the value, so the
// table is on top again for the next call.
inline void SetNumber(lua_State* L, const char* key, double v) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, key);
}
// Tests the exact type, so a missing field and numeric text such as "1" both give the fallback.
// The stack ends at its old height, which keeps a negative idx valid from one call to the next.
inline float NumberField(lua_State* L, int idx, const char* key, float fallback) {
    lua_getfield(L, idx, key);
    float v = lua_type(L, -1) == LUA_TNUMBER ? float(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
    return v;
}
}  // namespace detail

template <>
struct Stack<Color> {
    static Color Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) ThrowArgError(L, idx, "Color");
        // Alpha defaults to 1 and the other channels to 0: {r = 1} reads as (1, 0, 0, 1).
        return {detail::NumberField(L, idx, "r", 0), detail::NumberField(L, idx, "g", 0), detail::NumberField(L, idx, "b", 0),
                detail::NumberField(L, idx, "a", 1)};
    }
    // Any table matches, so this test cannot tell a colour from a rectangle or a ray.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const Color& c) {
        lua_createtable(L, 0, 4);
        detail::SetNumber(L, "r", c.r);
        detail::SetNumber(L, "g", c.g);
        detail::SetNumber(L, "b", c.b);
        detail::SetNumber(L, "a", c.a);
    }
};

template <>
struct Stack<Rect> {
    static Rect Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) ThrowArgError(L, idx, "Rect");
        return {detail::NumberField(L, idx, "x", 0), detail::NumberField(L, idx, "y", 0), detail::NumberField(L, idx, "width", 0),
                detail::NumberField(L, idx, "height", 0)};
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const Rect& r) {
        lua_createtable(L, 0, 4);
        detail::SetNumber(L, "x", r.x);
        detail::SetNumber(L, "y", r.y);
        detail::SetNumber(L, "width", r.width);
        detail::SetNumber(L, "height", r.height);
    }
};

template <>
struct Stack<Ray> {
    static Ray Get(lua_State* L, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) ThrowArgError(L, idx, "Ray");
        Ray r;
        lua_getfield(L, idx, "origin");
        // A missing origin is nil, which the vector conversion refuses; unlike colour channels,
        // neither part of a ray has a default.
        r.origin = Stack<glm::vec3>::Get(L, lua_gettop(L));
        lua_getfield(L, idx, "direction");
        r.direction = Stack<glm::vec3>::Get(L, lua_gettop(L));
        // Both field values stay on the stack until here and are dropped together.
        lua_pop(L, 2);
        return r;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const Ray& r) {
        lua_createtable(L, 0, 2);
        Stack<glm::vec3>::Push(L, r.origin);
        // The vector table lies above the ray table, so -2 names the ray; the call pops the
        // vector.
        lua_setfield(L, -2, "origin");
        Stack<glm::vec3>::Push(L, r.direction);
        lua_setfield(L, -2, "direction");
    }
};

// Has no Get: touches are handed to scripts but not read back.
template <>
struct Stack<Touch> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const Touch& t) {
        lua_createtable(L, 0, 6);
        detail::SetNumber(L, "fingerId", t.fingerId);
        Stack<glm::vec2>::Push(L, t.position);
        lua_setfield(L, -2, "position");
        Stack<glm::vec2>::Push(L, t.deltaPosition);
        lua_setfield(L, -2, "deltaPosition");
        detail::SetNumber(L, "deltaTime", t.deltaTime);
        detail::SetNumber(L, "tapCount", t.tapCount);
        // The phase reaches scripts as the number of its enumerator.
        detail::SetNumber(L, "phase", int(t.phase));
    }
};

}  // namespace engine::lua
