#pragma once
// What downloaded scripts may do to files, and the safe script environment built on it. A script
// reads and writes inside the device folder and reads the package; folders the host marks
// read-only (the cached content) it reads but cannot change, though they lie in the device
// folder. Nothing else on the machine is reachable, and text is the only code it can load.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

namespace engine::lua {

enum class FileAccess { Read, Write };

// Folders inside the device folder that scripts may read but not change, asked at each check
// (the host's cached content); none when unset.
void SetReadOnlyScriptFolders(std::function<std::vector<std::string>()> folders);

// The path, absolute and normal with symbolic links resolved, when scripts may reach it that
// way; nothing otherwise, with the reason in *why. Writing also refuses a folder that holds a
// read-only one (renaming it would move that one).
std::optional<std::string> CheckScriptPath(std::string_view path, FileAccess access, std::string* why = nullptr);
// The same for a script-facing native: raises the reason as a LuaError.
std::string ScriptPath(std::string_view path, FileAccess access);
// Whether the path lies in (or holds) a folder scripts may only read.
bool InReadOnlyScriptFolder(std::string_view path);

// Replaces the file functions of a fresh state with checked ones (io.open, io.lines, io.input,
// io.output, os.remove, os.rename, dofile, loadfile and the Lua-file module searcher), makes load
// and loadstring take text only, and leaves out what reaches past the language: the debug library
// but its traceback, jit.util, os.getenv's answers, temporary files outside the device folder,
// running programs, ending the process and loading native code.
void InstallSafeEnvironment(lua_State* L);

}  // namespace engine::lua
