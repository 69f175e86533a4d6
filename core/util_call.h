#pragma once
// Util.CallMethod: the one path by which native code calls a named Lua function of a table.
#include <string_view>

#include "core/lua_manager.h"

namespace ClientFramework {

// CallFunction (module + "." + func, args) of the manager registered as "LuaManager"; nothing
// when there is none or its state is closed.
template <class... A>
engine::lua::LuaValues CallMethod(std::string_view module, std::string_view func, const A&... args) {
    LuaManager* manager = LuaManager::Registered();
    if (!manager) return {};
    return manager->CallTableFunction(module, func, args...);
}

// From scripts: Util.CallMethod (module, func, ...).
int CallMethodFromLua(lua_State* L);

}  // namespace ClientFramework
