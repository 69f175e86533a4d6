#include "engine/lua/class.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/log.h"
#include "engine/lua/binding.h"

namespace engine::lua {

namespace {

constexpr const char* kCacheKey = "engine.lua.objects";
constexpr const char* kSharedMetaKey = "engine.lua.sharedMeta";
constexpr const char* kIndexFactoryKey = "engine.lua.indexFactory";
constexpr const char* kNewIndexFactoryKey = "engine.lua.newIndexFactory";
constexpr const char* kClassIndexFactoryKey = "engine.lua.classIndexFactory";
constexpr const char* kClassNewIndexFactoryKey = "engine.lua.classNewIndexFactory";
// Every member cache of the state (an array), and `used` once one of them holds something.
constexpr const char* kMemberCachesKey = "engine.lua.memberCaches";

std::unordered_map<std::type_index, const ClassInfo*>& DynamicTypes() {
    static std::unordered_map<std::type_index, const ClassInfo*> types;
    return types;
}

// Member lookup closures, compiled once per state. A name resolves to the first method along
// the class chain, else to the first getter, else to the fallback that reports the missing
// member. What a name resolved to is kept in the class's cache (a getter inside a one-element
// table), so a member inherited from far up costs one lookup too; registering a member empties
// every cache of the state (`resolved.used` says whether there is anything to empty).
const char* kIndexFactory = R"LUA(
local methods, getters, fallback, cache, resolved = ...
local type = type
return function(self, k)
    local v = cache[k]
    if v == nil then
        v = methods[k]
        if v == nil then
            local g = getters[k]
            if g == nil then return fallback(self, k) end
            v = { g }
        end
        cache[k] = v
        resolved.used = true
    end
    if type(v) == "function" then return v end
    return v[1](self)
end
)LUA";

const char* kNewIndexFactory = R"LUA(
local setters, fallback, cache, resolved = ...
return function(self, k, v)
    local s = cache[k]
    if s == nil then
        s = setters[k]
        if s == nil then return fallback(self, k, v) end
        cache[k] = s
        resolved.used = true
    end
    return s(self, v)
end
)LUA";

const char* kClassIndexFactory = R"LUA(
local staticGetters, methods, baseClass = ...
return function(t, k)
    local g = staticGetters[k]
    if g ~= nil then return g() end
    local m = methods[k]
    if m ~= nil then return m end
    if baseClass ~= nil then return baseClass[k] end
end
)LUA";

const char* kClassNewIndexFactory = R"LUA(
local staticSetters, staticGetters, name = ...
return function(t, k, v)
    local s = staticSetters[k]
    if s ~= nil then return s(v) end
    if staticGetters[k] ~= nil then error(name .. "." .. tostring(k) .. " is read-only", 2) end
    rawset(t, k, v)
end
)LUA";

void StoreFactory(lua_State* L, const char* code, const char* key) {
    if (luaL_loadbuffer(L, code, std::strlen(code), "=binding") != 0) {
        Log::Error(std::string("binding support failed: ") + lua_tostring(L, -1));
        lua_pop(L, 1);
        return;
    }
    lua_setfield(L, LUA_REGISTRYINDEX, key);
}

// Fallback for a missing or destroyed member read; error text only, no C++ objects alive.
int IndexFallback(lua_State* L) {
    Box* b = ToBox(L, 1);
    const char* cls = b ? b->cls->shortName.c_str() : "?";
    const char* key = lua_tostring(L, 2) ? lua_tostring(L, 2) : "?";
    if (b && b->IsDead()) return luaL_error(L, "attempt to read '%s' of a destroyed %s", key, cls);
    return luaL_error(L, "'%s' is not a member of %s", key, cls);
}

int NewIndexFallback(lua_State* L) {
    Box* b = ToBox(L, 1);
    const char* cls = b ? b->cls->shortName.c_str() : "?";
    const char* key = lua_tostring(L, 2) ? lua_tostring(L, 2) : "?";
    if (b && b->IsDead()) return luaL_error(L, "attempt to write '%s' of a destroyed %s", key, cls);
    // A read-only property has a getter but no setter.
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "g");
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    if (!lua_isnil(L, -1)) return luaL_error(L, "%s.%s is read-only", cls, key);
    return luaL_error(L, "'%s' is not a member of %s", key, cls);
}

int BoxGc(lua_State* L) {
    if (Box* b = ToBox(L, 1)) b->~Box();
    return 0;
}

int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    if (!a || !b) {
        lua_pushboolean(L, 0);
        return 1;
    }
    bool da = a->IsDead(), db = b->IsDead();
    lua_pushboolean(L, (da && db) || (!da && !db && a->key == b->key));
    return 1;
}

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) {
        lua_pushstring(L, "?");
        return 1;
    }
    if (b->cls->isObject) {
        Object* o = b->ref.get();
        if (!o) {
            lua_pushstring(L, "null");
            return 1;
        }
        const std::string& name = o->name();
        lua_pushlstring(L, name.data(), name.size());
        lua_pushfstring(L, " (%s)", b->cls->shortName.c_str());
        lua_concat(L, 2);
        return 1;
    }
    lua_pushfstring(L, "%s: %p", b->cls->shortName.c_str(), b->key);
    return 1;
}

// The metatable of info in this state (pushed), or nothing pushed and false.
bool PushMetatable(lua_State* L, const ClassInfo* info) {
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(info));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// Pushes the factory result for the given upvalues (on the stack, count n; popped).
void MakeClosure(lua_State* L, const char* factoryKey, int n) {
    lua_getfield(L, LUA_REGISTRYINDEX, factoryKey);
    lua_insert(L, -(n + 1));
    lua_call(L, n, 1);
}

void NewChainedTable(lua_State* L, int baseMt, const char* field) {
    lua_newtable(L);
    if (baseMt) {
        lua_newtable(L);
        lua_getfield(L, baseMt, field);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
    }
}

// Pushes a new member cache, listed with the state's others, then the list.
void PushNewMemberCache(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kMemberCachesKey);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, int(lua_objlen(L, -3)) + 1);
    lua_insert(L, -2);
}

// Empties every member cache: a member registered may change what a name resolves to in its
// class and in every class below it.
void ForgetResolvedMembers(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kMemberCachesKey);
    int caches = lua_gettop(L);
    lua_getfield(L, caches, "used");
    bool used = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (used) {
        for (int i = 1, n = int(lua_objlen(L, caches)); i <= n; ++i) {
            lua_rawgeti(L, caches, i);
            int cache = lua_gettop(L);
            for (lua_pushnil(L); lua_next(L, cache);) {
                lua_pop(L, 1);
                lua_pushvalue(L, -1);
                lua_pushnil(L);
                lua_rawset(L, cache);  // clearing a field during the traversal is allowed
            }
            lua_pop(L, 1);
        }
        lua_pushnil(L);
        lua_setfield(L, caches, "used");
    }
    lua_pop(L, 1);
}

// True when derived is base or has it among its bases.
bool DerivesFrom(const ClassInfo* derived, const ClassInfo* base) {
    for (const ClassInfo* c = derived; c; c = c->base)
        if (c == base) return true;
    return false;
}

}  // namespace

void RegisterDynamicType(std::type_index type, const ClassInfo* info) { DynamicTypes()[type] = info; }

const ClassInfo* FindDynamicType(std::type_index type) {
    auto& types = DynamicTypes();
    auto it = types.find(type);
    return it == types.end() ? nullptr : it->second;
}

bool IsDeadNative(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    return b && b->IsDead();
}

void* CheckNative(lua_State* L, int idx, const ClassInfo* target, bool nullable) {
    Box* b = ToBox(L, idx);
    if (!b) {
        if (nullable && lua_isnoneornil(L, idx)) return nullptr;
        ThrowArgError(L, idx, target->shortName.c_str());
    }
    if (b->IsDead()) {
        throw BindingError("argument #" + std::to_string(idx) + " is a destroyed " + b->cls->shortName);
    }
    void* p = b->ptr;
    for (const ClassInfo* c = b->cls; c; c = c->base) {
        if (c == target) return p;
        if (!c->base) break;
        p = c->toBase(p);
    }
    throw BindingError("bad argument #" + std::to_string(idx) + " (" + target->shortName + " expected, got " +
                       b->cls->shortName + ")");
}

void PushNative(lua_State* L, const ClassInfo* cls, void* ptr, void* key, Object* object,
                const std::type_info* dynamicType) {
    // The most derived registered class, when the state knows it.
    const ClassInfo* chosen = nullptr;
    if (dynamicType) {
        if (const ClassInfo* dyn = FindDynamicType(*dynamicType); dyn && dyn != cls && PushMetatable(L, dyn)) {
            chosen = dyn;
            ptr = key;  // the dynamic type's own address
        }
    }
    if (!chosen) {
        for (const ClassInfo* c = cls; c; c = c->base) {
            if (PushMetatable(L, c)) {
                chosen = c;
                break;
            }
            if (!c->base) break;
            ptr = c->toBase(ptr);
        }
    }
    if (!chosen) {
        Log::Error("Lua binding: class " + cls->name + " is not registered");
        lua_pushnil(L);
        return;
    }
    // metatable on top
    lua_getfield(L, LUA_REGISTRYINDEX, kCacheKey);
    lua_pushlightuserdata(L, key);
    lua_rawget(L, -2);
    // One object, one userdata, whatever class it is pushed as: pushed as a more derived class
    // than before, the userdata takes that class on.
    if (Box* b = ToBox(L, -1); b && !b->IsDead() && (!object || b->ref.get() == object)) {
        bool knowsMore = DerivesFrom(b->cls, chosen);
        if (knowsMore || DerivesFrom(chosen, b->cls)) {
            if (!knowsMore) {
                b->cls = chosen;
                b->ptr = ptr;
                lua_pushvalue(L, -3);
                lua_setmetatable(L, -2);
            }
            lua_replace(L, -3);
            lua_pop(L, 1);
            return;
        }
    }
    lua_pop(L, 1);
    void* mem = lua_newuserdata(L, sizeof(Box));
    Box* box = new (mem) Box();
    box->cls = chosen;
    box->ptr = ptr;
    box->key = key;
    if (object) box->ref = Ref<Object>(object);
    lua_pushvalue(L, -3);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);  // cache[key] = box
    lua_replace(L, -3);
    lua_pop(L, 1);
}

int SweepDeadObjects(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kCacheKey);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    // Keys are collected first: a table must not change while lua_next walks it.
    std::vector<void*> dead;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (Box* b = ToBox(L, -1); b && b->IsDead()) dead.push_back(lua_touserdata(L, -2));
        lua_pop(L, 1);
    }
    for (void* key : dead) {
        lua_pushlightuserdata(L, key);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return int(dead.size());
}

void InitBindingSupport(lua_State* L) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kCacheKey);
    lua_newtable(L);
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BoxEq);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_setfield(L, LUA_REGISTRYINDEX, kSharedMetaKey);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kMemberCachesKey);
    StoreFactory(L, kIndexFactory, kIndexFactoryKey);
    StoreFactory(L, kNewIndexFactory, kNewIndexFactoryKey);
    StoreFactory(L, kClassIndexFactory, kClassIndexFactoryKey);
    StoreFactory(L, kClassNewIndexFactory, kClassNewIndexFactoryKey);
}

const char* VectorClassKey(int index) {
    static const char* keys[4] = {"engine.lua.Vector2", "engine.lua.Vector3", "engine.lua.Vector4", "engine.lua.Quaternion"};
    return keys[index];
}

float ReadField(lua_State* L, int idx, const char* field) {
    lua_getfield(L, idx, field);
    float v = lua_type(L, -1) == LUA_TNUMBER ? float(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return v;
}

void PushVectorTable(lua_State* L, int classIndex, const float* values, int count) {
    static const char* fields[4] = {"x", "y", "z", "w"};
    lua_createtable(L, 0, count);
    for (int i = 0; i < count; ++i) {
        lua_pushnumber(L, values[i]);
        lua_setfield(L, -2, fields[i]);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, VectorClassKey(classIndex));
    if (lua_istable(L, -1)) lua_setmetatable(L, -2);
    else lua_pop(L, 1);
}

std::string CallName(lua_State* L) {
    const char* n = lua_tostring(L, lua_upvalueindex(1));
    return n ? n : "native call";
}

void PushCallError(lua_State* L, const char* what) {
    const char* n = lua_tostring(L, lua_upvalueindex(1));
    lua_pushfstring(L, "%s: %s", n ? n : "native call", what);
}

void ThrowArgError(lua_State* L, int idx, const char* expected) {
    throw BindingError("bad argument #" + std::to_string(idx) + " (" + expected + " expected, got " +
                       luaL_typename(L, idx) + ")");
}

void ThrowNoOverload(lua_State* L) {
    std::string types;
    for (int i = 1; i <= lua_gettop(L); ++i) {
        if (i > 1) types += ", ";
        types += luaL_typename(L, i);
    }
    throw BindingError("no form takes (" + types + ")");
}

void SetGlobalPath(lua_State* L, std::string_view dottedName) {
    int value = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    while (true) {
        size_t dot = dottedName.find('.', start);
        std::string_view part = dottedName.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        if (dot == std::string_view::npos) {
            lua_pushvalue(L, value);
            lua_rawset(L, -3);
            break;
        }
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        start = dot + 1;
    }
    lua_settop(L, value - 1);
}

namespace {

// Entries already at a class's path (enums, functions or nested classes registered before the
// class) go into the class table, which replaces the table they were in.
void KeepEntriesAt(lua_State* L, std::string_view dottedName, int classTable) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    while (lua_istable(L, -1)) {
        size_t dot = dottedName.find('.', start);
        std::string_view part = dottedName.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // A plain table only: a class table (it has a metatable) registered again is replaced.
    if (lua_istable(L, -1) && !lua_getmetatable(L, -1)) {
        for (lua_pushnil(L); lua_next(L, -2);) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, classTable);
        }
    } else if (lua_istable(L, -1)) {
        lua_pop(L, 1);  // the metatable
    }
    lua_pop(L, 1);
}

}  // namespace

std::unordered_map<std::string, const ClassInfo*>& ClassesByName() {
    static std::unordered_map<std::string, const ClassInfo*> classes;
    return classes;
}

bool PushClassTable(lua_State* L, std::string_view dottedName) {
    auto it = ClassesByName().find(std::string(dottedName));
    if (it == ClassesByName().end() || !PushMetatable(L, it->second)) return false;
    lua_getfield(L, -1, "c");
    lua_remove(L, -2);
    return true;
}

void DefineClass(lua_State* L, ClassInfo* info, const ClassInfo* base) {
    ClassesByName()[info->name] = info;
    int top = lua_gettop(L);
    int baseMt = 0;
    if (base && PushMetatable(L, base)) baseMt = lua_gettop(L);

    lua_newtable(L);  // metatable
    int mt = lua_gettop(L);
    lua_pushlightuserdata(L, info);
    lua_pushvalue(L, mt);
    lua_rawset(L, LUA_REGISTRYINDEX);

    const char* fields[5] = {"m", "g", "s", "sg", "ss"};
    for (const char* f : fields) {
        NewChainedTable(L, baseMt, f);
        lua_setfield(L, mt, f);
    }
    lua_pushstring(L, info->name.c_str());
    lua_setfield(L, mt, "__name");
    // One shared function each: Lua compares objects of two classes only when both carry the
    // same __eq.
    for (const char* f : {"__gc", "__eq", "__tostring"}) {
        lua_getfield(L, LUA_REGISTRYINDEX, kSharedMetaKey);
        lua_getfield(L, -1, f);
        lua_setfield(L, mt, f);
        lua_pop(L, 1);
    }

    lua_getfield(L, mt, "m");
    lua_getfield(L, mt, "g");
    lua_pushcfunction(L, IndexFallback);
    PushNewMemberCache(L);
    MakeClosure(L, kIndexFactoryKey, 5);
    lua_setfield(L, mt, "__index");
    lua_getfield(L, mt, "s");
    lua_pushcfunction(L, NewIndexFallback);
    PushNewMemberCache(L);
    MakeClosure(L, kNewIndexFactoryKey, 4);
    lua_setfield(L, mt, "__newindex");

    // The class table: static functions and constants raw; class-level values and instance
    // methods through its metatable.
    lua_newtable(L);
    int ct = lua_gettop(L);
    lua_newtable(L);
    lua_getfield(L, mt, "sg");
    lua_getfield(L, mt, "m");
    if (baseMt) lua_getfield(L, baseMt, "c");
    else lua_pushnil(L);
    MakeClosure(L, kClassIndexFactoryKey, 3);
    lua_setfield(L, -2, "__index");
    if (baseMt) {
        lua_getfield(L, baseMt, "c");
        lua_setfield(L, -2, "__base");
    }
    lua_getfield(L, mt, "ss");
    lua_getfield(L, mt, "sg");
    lua_pushstring(L, info->shortName.c_str());
    MakeClosure(L, kClassNewIndexFactoryKey, 3);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, ct);
    lua_pushvalue(L, ct);
    lua_setfield(L, mt, "c");

    KeepEntriesAt(L, info->name, ct);
    lua_pushvalue(L, ct);
    SetGlobalPath(L, info->name);
    if (info->shortName != info->name) {
        lua_getglobal(L, info->shortName.c_str());
        bool taken = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!taken) {
            lua_pushvalue(L, ct);
            lua_setglobal(L, info->shortName.c_str());
        }
    }
    lua_settop(L, top);
}

void SetMember(lua_State* L, const ClassInfo* info, Member kind, const char* name, lua_CFunction fn) {
    if (!PushMetatable(L, info)) return;
    static const char* fields[] = {"m", "g", "s", "c", "sg", "ss"};
    lua_getfield(L, -1, fields[int(kind)]);
    lua_pushfstring(L, "%s.%s", info->shortName.c_str(), name);
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
    if (kind == Member::Method || kind == Member::Getter || kind == Member::Setter) ForgetResolvedMembers(L);
}

void SetClassValue(lua_State* L, const ClassInfo* info, const char* name) {
    if (!PushMetatable(L, info)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "c");
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, name);  // rawset would skip __newindex, and the key is new
    lua_pop(L, 3);
}

namespace {
// The string keys of the table on top and of the tables linked from it by the `link` field of
// each one's metatable. Walks in place of the top table; the caller resets the stack after.
void AppendChainKeys(lua_State* L, const char* link, std::vector<std::string>& out) {
    while (lua_istable(L, -1)) {
        int t = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, t)) {
            if (lua_type(L, -2) == LUA_TSTRING) out.emplace_back(lua_tostring(L, -2));
            lua_pop(L, 1);
        }
        if (!lua_getmetatable(L, t)) break;
        lua_getfield(L, -1, link);
        lua_remove(L, -2);
        lua_remove(L, -2);
    }
}
}  // namespace

std::vector<std::string> ListMembers(lua_State* L, std::string_view className) {
    std::vector<std::string> out;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    while (true) {
        size_t dot = className.find('.', start);
        std::string_view part = className.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return out;
        }
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    int ct = lua_gettop(L);
    // Raw entries of the class table and of its bases: static functions and constants.
    lua_pushvalue(L, ct);
    AppendChainKeys(L, "__base", out);
    lua_settop(L, ct);
    // Find the metatable whose class table this is.
    lua_pushnil(L);
    int mt = 0;
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TLIGHTUSERDATA && lua_istable(L, -1)) {
            lua_getfield(L, -1, "c");
            bool match = lua_rawequal(L, -1, ct) != 0;
            lua_pop(L, 1);
            if (match) {
                lua_remove(L, -2);  // keep the metatable, drop the key
                mt = lua_gettop(L);
                break;
            }
        }
        lua_pop(L, 1);
    }
    if (mt) {
        for (const char* f : {"m", "g", "sg"}) {
            lua_getfield(L, mt, f);
            AppendChainKeys(L, "__index", out);  // member tables chain to their bases' by __index
            lua_settop(L, mt);
        }
    }
    lua_settop(L, ct - 1);
    return out;
}

}  // namespace engine::lua
