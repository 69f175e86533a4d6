#pragma once
// Native objects in Lua: one userdata per native object (cached weakly by address), holding a
// weak handle for engine objects so a destroyed object reads as absent and its use is a clear
// script error. Class descriptions are process-wide; metatables are made per state.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include <lua.hpp>

#include "engine/object.h"

namespace engine::lua {

struct ClassInfo {
    std::string name;       // dotted script name, e.g. "ClientFramework.LuaManager"
    std::string shortName;  // last part, used in messages and text forms
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;  // pointer as this class -> pointer as the base class
    bool isObject = false;             // derives from engine::Object
};

// The one description of T (unique across translation units). A variable rather than a
// function's static, so a bound call reaches it without a guard; set up only at run time, when
// a class is registered. (Not constinit: clang does not take this library's strings as constant.)
template <class T>
inline ClassInfo g_classInfo{};
template <class T>
ClassInfo& InfoOf() {
    return g_classInfo<T>;
}

// Remembers the dynamic type of T so a pushed base pointer finds its most derived class.
void RegisterDynamicType(std::type_index type, const ClassInfo* info);
const ClassInfo* FindDynamicType(std::type_index type);

inline constexpr uint32_t kBoxMagic = 0x4c4e4f42;  // "BONL"

struct Box {
    uint32_t magic = kBoxMagic;
    const ClassInfo* cls = nullptr;
    void* ptr = nullptr;  // the object as cls's type
    void* key = nullptr;  // the most derived address, key of the identity cache
    Ref<Object> ref;      // liveness of engine objects
    bool IsDead() const { return cls->isObject && ref.get() == nullptr; }
};

// The box at idx, or null when the value is not a native object.
inline Box* ToBox(lua_State* L, int idx) {
    // Only userdata and light userdata have an address, and a light one has no length: the
    // length alone tells a box-sized full userdata.
    void* p = lua_touserdata(L, idx);
    if (!p || lua_objlen(L, idx) < sizeof(Box)) return nullptr;
    Box* b = static_cast<Box*>(p);
    return b->magic == kBoxMagic ? b : nullptr;
}

// True for a native object whose engine object was destroyed.
bool IsDeadNative(lua_State* L, int idx);

// Thrown by conversions inside bound calls; turned into a Lua error at the call boundary.
class BindingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The object at idx as target's type; throws BindingError when it is missing, of another class
// or destroyed. nullable: nil yields null instead of an error.
void* CheckNative(lua_State* L, int idx, const ClassInfo* target, bool nullable);

// Pushes the object (nil for null): the cached userdata of that address when it still stands
// for the same live object, else a new one. cls is the static class, key the most derived
// address, ptr the object as cls's type.
void PushNative(lua_State* L, const ClassInfo* cls, void* ptr, void* key, Object* object,
                const std::type_info* dynamicType);

template <class T>
void PushObject(lua_State* L, T* p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    using U = std::remove_cv_t<T>;
    U* up = const_cast<U*>(p);
    void* key = up;
    const std::type_info* dyn = nullptr;
    if constexpr (std::is_polymorphic_v<U>) {
        key = dynamic_cast<void*>(up);
        dyn = &typeid(*up);
    }
    Object* object = nullptr;
    if constexpr (std::is_base_of_v<Object, U>) object = up;
    PushNative(L, &InfoOf<U>(), up, key, object, dyn);
}

// Drops the identity cache's entries for destroyed engine objects (their userdata stays valid
// for whoever holds it); returns how many went.
int SweepDeadObjects(lua_State* L);

// Pushes the class table of the registered class with that dotted name; false (nothing pushed)
// when no class of the name is registered with this state.
bool PushClassTable(lua_State* L, std::string_view dottedName);

// Per-state support: the identity cache and the member lookup closures.
void InitBindingSupport(lua_State* L);

// Registry key of a vector class table (0 Vector2, 1 Vector3, 2 Vector4, 3 Quaternion).
const char* VectorClassKey(int index);

// The text of the error at a bound call boundary, naming the call (upvalue 1).
std::string CallName(lua_State* L);

}  // namespace engine::lua
