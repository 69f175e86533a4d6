#include "luamods/module.h"

#include <string>

namespace luamods {

namespace {
std::string& Folder() {
    static std::string folder;
    return folder;
}
}  // namespace

void SetDataFolder(std::string folder) { Folder() = std::move(folder); }
const std::string& DataFolder() { return Folder(); }

void OpenModule(lua_State* L, const char* module, std::initializer_list<Function> functions) {
    lua_createtable(L, 0, int(functions.size()));
    for (const Function& f : functions) {
        lua_pushfstring(L, "%s.%s", module, f.name);
        lua_pushcclosure(L, f.fn, 1);
        lua_setfield(L, -2, f.name);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, module);
    lua_pop(L, 1);
}

std::string_view CheckBytes(lua_State* L, int idx) {
    size_t size = 0;
    if (lua_type(L, idx) != LUA_TSTRING) luaL_typerror(L, idx, "string");
    const char* data = lua_tolstring(L, idx, &size);
    return {data, size};
}

}  // namespace luamods
