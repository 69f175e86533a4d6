#pragma once
// Script form of a ray-cast hit: a table {collider, gameObject, transform, rigidbody, point,
// normal, distance}. A script may hand such a table back (one from Physics.RaycastAll, say):
// its collider, point, normal and distance are read.
#include <utility>

#include "engine/lua/stack.h"
#include "engine/physics/physics.h"

namespace engine::lua {

template <>
struct Stack<RaycastHit> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static RaycastHit Get(lua_State* L, int idx) {
        if (!Is(L, idx)) ThrowArgError(L, idx, "a hit table");
        if (idx < 0) idx = lua_gettop(L) + idx + 1;
        RaycastHit hit;
        lua_getfield(L, idx, "collider");
        hit.collider = Stack<Collider*>::Get(L, -1);
        lua_pop(L, 1);
        for (auto [key, field] : {std::pair{"point", &hit.point}, std::pair{"normal", &hit.normal}}) {
            lua_getfield(L, idx, key);
            if (!lua_isnil(L, -1)) *field = Stack<glm::vec3>::Get(L, -1);
            lua_pop(L, 1);
        }
        lua_getfield(L, idx, "distance");
        if (lua_type(L, -1) == LUA_TNUMBER) hit.distance = float(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return hit;
    }
    static void Push(lua_State* L, const RaycastHit& h) {
        lua_createtable(L, 0, 7);
        PushObject(L, h.collider);
        lua_setfield(L, -2, "collider");
        PushObject(L, h.gameObject());
        lua_setfield(L, -2, "gameObject");
        PushObject(L, h.transform());
        lua_setfield(L, -2, "transform");
        PushObject(L, h.rigidbody());
        lua_setfield(L, -2, "rigidbody");
        Stack<glm::vec3>::Push(L, h.point);
        lua_setfield(L, -2, "point");
        Stack<glm::vec3>::Push(L, h.normal);
        lua_setfield(L, -2, "normal");
        lua_pushnumber(L, h.distance);
        lua_setfield(L, -2, "distance");
    }
};

}  // namespace engine::lua
