#include "engine/lua/script_files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "engine/application.h"
#include "engine/lua/state.h"

namespace engine::lua {

namespace fs = std::filesystem;

namespace {

std::function<std::vector<std::string>()> g_readOnlyFolders;

// Absolute and normal, symbolic links resolved as far as the path exists, no trailing separator.
std::optional<fs::path> Resolve(std::string_view text) {
    if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(fs::path(text), ec), ec);
    if (ec) return std::nullopt;
    path = path.lexically_normal();
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
    return path;
}

// path is folder or lies below it.
bool Within(const fs::path& path, const fs::path& folder) {
    auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

bool StrictlyWithin(const fs::path& path, const fs::path& folder) { return Within(path, folder) && path != folder; }

std::vector<fs::path> Resolved(const std::vector<std::string>& folders) {
    std::vector<fs::path> out;
    for (const std::string& folder : folders)
        if (auto path = Resolve(folder)) out.push_back(std::move(*path));
    return out;
}

struct Folders {
    std::optional<fs::path> device;
    std::vector<fs::path> readOnly;
};

Folders Current() {
    std::vector<std::string> readOnly{Application::dataPath()};  // the package
    if (g_readOnlyFolders)
        for (std::string& folder : g_readOnlyFolders()) readOnly.push_back(std::move(folder));
    return {Resolve(Application::persistentDataPath()), Resolved(readOnly)};
}

// Scripts may only read path: it lies in a read-only folder (unless in the device folder inside
// that one: the deeper folder decides), or it holds one that lies in the device folder.
bool ReadOnlyAt(const fs::path& path, const Folders& folders) {
    for (const fs::path& folder : folders.readOnly) {
        bool deviceInside = folders.device && Within(*folders.device, folder) && Within(path, *folders.device);
        if (Within(path, folder) && !deviceInside) return true;
        if (folders.device && StrictlyWithin(folder, *folders.device) && StrictlyWithin(folder, path)) return true;
    }
    return false;
}

// The resolved path when a read or write may go there; else the reason.
std::optional<fs::path> Check(std::string_view text, FileAccess access, std::string& why) {
    std::optional<fs::path> path = Resolve(text);
    Folders folders = Current();
    bool inDevice = path && folders.device && StrictlyWithin(*path, *folders.device);
    if (path && access == FileAccess::Read) {
        if (inDevice) return path;
        for (const fs::path& folder : folders.readOnly)
            if (StrictlyWithin(*path, folder)) return path;
    } else if (path && inDevice) {
        if (!ReadOnlyAt(*path, folders)) return path;
        why = std::string(text) + ": read-only for scripts";
        return std::nullopt;
    }
    why = std::string(text) + ": outside the folders scripts may reach";
    return std::nullopt;
}

// ---- the checked functions; upvalue 1 is the function they stand for ----

// Calls the original with the stack as arguments; leaves its results alone on the stack.
int CallOriginal(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces the name at arg by its checked path and answers true; else pushes nil and the reason.
bool CheckArg(lua_State* L, int arg, FileAccess access) {
    size_t len = 0;
    const char* name = luaL_checklstring(L, arg, &len);
    bool ok = false;
    {
        std::string why;
        std::optional<fs::path> path = Check(std::string_view(name, len), access, why);
        if ((ok = path.has_value())) {
            lua_pushstring(L, path->c_str());
            lua_replace(L, arg);
        } else {
            lua_pushnil(L);
            lua_pushlstring(L, why.data(), why.size());
        }
    }
    return ok;
}

// The nil, reason and error number a refused io.open, os.remove or os.rename returns.
int Refused(lua_State* L) {
    lua_pushinteger(L, EACCES);
    return 3;
}

bool Writes(const char* mode) {
    for (; *mode; ++mode)
        if (*mode == 'w' || *mode == 'a' || *mode == '+') return true;
    return false;
}

int SafeOpen(lua_State* L) {
    const char* mode = luaL_optstring(L, 2, "r");
    if (!CheckArg(L, 1, Writes(mode) ? FileAccess::Write : FileAccess::Read)) return Refused(L);
    return CallOriginal(L);
}

int SafeRemove(lua_State* L) {
    if (!CheckArg(L, 1, FileAccess::Write)) return Refused(L);
    return CallOriginal(L);
}

int SafeRename(lua_State* L) {
    lua_settop(L, 2);
    if (!CheckArg(L, 1, FileAccess::Write) || !CheckArg(L, 2, FileAccess::Write)) return Refused(L);
    return CallOriginal(L);
}

// io.lines(name), io.input(name), io.output(name): a name is checked, a file or nothing is not.
template <FileAccess access>
int SafeByName(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING && !CheckArg(L, 1, access)) return lua_error(L);
    return CallOriginal(L);
}

// loadfile(name [, mode [, env]]): text only, and a name is needed (none would read the input).
int SafeLoadfile(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushnil(L);
        lua_pushliteral(L, "loadfile: scripts name the file");
        return 2;
    }
    if (!CheckArg(L, 1, FileAccess::Read)) return 2;
    lua_settop(L, 3);
    lua_pushliteral(L, "t");
    lua_replace(L, 2);
    return CallOriginal(L);
}

int SafeDofile(lua_State* L) {
    if (lua_isnoneornil(L, 1)) return luaL_error(L, "dofile: scripts name the file");
    lua_settop(L, 1);
    if (!CheckArg(L, 1, FileAccess::Read)) return lua_error(L);
    if (luaL_loadfilex(L, lua_tostring(L, 1), "t") != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// load(chunk [, name [, mode [, env]]]) and loadstring: text only, whatever mode is asked.
int TextLoad(lua_State* L) {
    lua_settop(L, 4);
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    return CallOriginal(L);
}

int NoAnswer(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_pushnil(L);
    return 1;
}

// Pushes the first file of the templates (";"-separated, "?" standing for the name) that
// scripts may read or that lies in a folder the host put on the path; else what was tried.
bool FindModule(lua_State* L, std::string_view module, std::string_view templates) {
    std::string name(module), tried;
    for (char& c : name)
        if (c == '.') c = '/';
    LuaState* state = LuaState::From(L);
    std::vector<fs::path> modules = state ? Resolved(state->moduleFolders()) : std::vector<fs::path>{};
    while (!templates.empty()) {
        size_t end = templates.find(';');
        std::string candidate(templates.substr(0, end));
        templates = end == std::string_view::npos ? std::string_view() : templates.substr(end + 1);
        if (candidate.empty()) continue;
        for (size_t at = 0; (at = candidate.find('?', at)) != std::string::npos; at += name.size()) candidate.replace(at, 1, name);
        std::string why;
        std::optional<fs::path> path = Check(candidate, FileAccess::Read, why);
        if (!path) {
            std::optional<fs::path> resolved = Resolve(candidate);
            for (const fs::path& folder : modules)
                if (resolved && StrictlyWithin(*resolved, folder)) path = resolved;
        }
        if (std::FILE* file = path ? std::fopen(path->c_str(), "r") : nullptr) {
            std::fclose(file);
            lua_pushstring(L, path->c_str());
            return true;
        }
        tried += "\n\tno file '" + candidate + "'";
    }
    lua_pushlstring(L, tried.data(), tried.size());
    return false;
}

// package.loaders entry for Lua files, text only. Upvalue 1 is the package table.
int SafeLuaSearcher(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    if (lua_type(L, -1) != LUA_TSTRING) return luaL_error(L, "package.path must be a string");
    if (!FindModule(L, lua_tostring(L, 1), lua_tostring(L, -1))) return 1;
    if (luaL_loadfilex(L, lua_tostring(L, -1), "t") != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1), lua_tostring(L, -2),
                          lua_tostring(L, -1));
    return 1;
}

// Sets t[field] to fn closed over the old t[field]; t at the top.
void Wrap(lua_State* L, const char* field, lua_CFunction fn) {
    lua_getfield(L, -1, field);
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, -2, field);
}

}  // namespace

void SetReadOnlyScriptFolders(std::function<std::vector<std::string>()> folders) { g_readOnlyFolders = std::move(folders); }

std::optional<std::string> CheckScriptPath(std::string_view path, FileAccess access, std::string* why) {
    std::string reason;
    std::optional<fs::path> checked = Check(path, access, reason);
    if (why) *why = std::move(reason);
    if (!checked) return std::nullopt;
    return checked->string();
}

std::string ScriptPath(std::string_view path, FileAccess access) {
    std::string why;
    std::optional<std::string> checked = CheckScriptPath(path, access, &why);
    if (!checked) throw LuaError(why);
    return *checked;
}

bool InReadOnlyScriptFolder(std::string_view text) {
    std::optional<fs::path> path = Resolve(text);
    return path && ReadOnlyAt(*path, Current());
}

void InstallSafeEnvironment(lua_State* L) {
    lua_getglobal(L, "io");
    Wrap(L, "open", SafeOpen);
    Wrap(L, "lines", SafeByName<FileAccess::Read>);
    Wrap(L, "input", SafeByName<FileAccess::Read>);
    Wrap(L, "output", SafeByName<FileAccess::Write>);
    lua_pushnil(L);
    lua_setfield(L, -2, "tmpfile");  // a file outside the device folder
    lua_pushnil(L);
    lua_setfield(L, -2, "popen");
    lua_pop(L, 1);

    lua_getglobal(L, "os");
    Wrap(L, "remove", SafeRemove);
    Wrap(L, "rename", SafeRename);
    lua_pushcfunction(L, NoAnswer);
    lua_setfield(L, -2, "getenv");
    for (const char* gone : {"tmpname", "execute", "exit"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, gone);
    }
    lua_pop(L, 1);

    lua_pushvalue(L, LUA_GLOBALSINDEX);
    Wrap(L, "loadfile", SafeLoadfile);
    Wrap(L, "load", TextLoad);
    Wrap(L, "loadstring", TextLoad);
    lua_pushcfunction(L, SafeDofile);
    lua_setfield(L, -2, "dofile");
    lua_pop(L, 1);

    // The debug library reads and changes any value, the registry and other functions' locals;
    // scripts keep its traceback only.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getglobal(L, "debug");
    lua_newtable(L);
    lua_getfield(L, -2, "traceback");
    lua_setfield(L, -2, "traceback");
    lua_pushvalue(L, -1);
    lua_setglobal(L, "debug");
    lua_setfield(L, -3, "debug");
    lua_pop(L, 1);
    // jit.util reads the compiler's raw data; ffi reaches all of the process.
    for (const char* gone : {"jit.util", "ffi"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, gone);
    }
    lua_pop(L, 1);

    // package.loadlib and the C-library searchers load native code; the Lua-file searcher is the
    // checked one. The host opens the C modules the scripts use itself.
    lua_getglobal(L, "package");
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_getfield(L, -1, "preload");
    for (const char* gone : {"jit.util", "ffi"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, gone);
    }
    lua_pop(L, 1);
    lua_getfield(L, -1, "loaders");
    for (int i = int(lua_objlen(L, -1)); i >= 3; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, SafeLuaSearcher, 1);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);
}

}  // namespace engine::lua
