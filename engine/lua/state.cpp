#include "engine/lua/state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "engine/lua/base_scripts.h"
#include "engine/lua/class.h"
#include "engine/lua/script_files.h"
#include "engine/lua/stack.h"
#include "engine/path.h"
#include "engine/profiler.h"
#include "engine/world.h"

namespace engine::lua {

namespace {

constexpr const char* kStateKey = "engine.lua.state";

// The open states, for an interrupt from a signal handler (lock-free, so safe there). A state
// beyond the slots is not interrupted.
std::atomic<StateToken*> g_openStates[16];
std::atomic<bool> g_interruptLogged{false};
constexpr int kInterruptEvery = 1000;  // VM instructions between two checks of the hook

void RegisterOpen(StateToken* token) {
    for (auto& slot : g_openStates) {
        StateToken* empty = nullptr;
        if (slot.compare_exchange_strong(empty, token)) return;
    }
}

void UnregisterOpen(StateToken* token) {
    for (auto& slot : g_openStates) {
        StateToken* mine = token;
        slot.compare_exchange_strong(mine, nullptr);
    }
}

// The script heap the profiler reads: every open state's own count. The collector counts only
// what it holds; its allocator's reserve cannot be read, so the heap's size is that count too.
Profiler::ScriptHeap OpenStatesHeap() {
    uint64_t bytes = 0;
    for (auto& slot : g_openStates) {
        StateToken* token = slot.load();
        if (!token || !token->live) continue;
        bytes += uint64_t(lua_gc(token->live, LUA_GCCOUNT, 0)) * 1024u + uint64_t(lua_gc(token->live, LUA_GCCOUNTB, 0));
    }
    return {bytes, bytes};
}

// Unregisters before freeing, so a signal arriving on this thread never sees a freed state.
void FreeState(StateToken& token) {
    UnregisterOpen(&token);
    lua_State* L = token.live;
    token.live = nullptr;
    if (L) lua_close(L);
}

int Traceback(lua_State* L);

// Raises an error at every call and every few instructions until the outermost call returns and
// removes the hook; a script that catches it meets it again at once. Calls matter: a loop the
// JIT compiled around a native call reaches the interpreter only through them.
void InterruptHook(lua_State* L, lua_Debug* ar) {
    if (ar->event == LUA_HOOKCALL && lua_getinfo(L, "f", ar)) {
        bool handler = lua_tocfunction(L, -1) == Traceback;  // raising in it would replace the error
        lua_pop(L, 1);
        if (handler) return;
    }
    if (!g_interruptLogged.exchange(true)) Log::Warning("LuaState: stop requested, interrupting the running script");
    luaL_error(L, "interrupted: stop requested");
}

FileReader& DefaultReader() {
    static FileReader reader;
    return reader;
}
FileReader* g_reader = nullptr;

// The error handler of every protected call: the message with the Lua trace appended.
int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
            msg = lua_tostring(L, -1);
        } else {
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
    }
    luaL_traceback(L, L, msg, 1);
    return 1;
}

template <class Word>
Word Load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Equality of two byte ranges of one length, names mostly: without a library call, the short
// ones in two overlapping loads.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (Load<uint64_t>(a + i) != Load<uint64_t>(b + i)) return false;
        return Load<uint64_t>(a + n - 8) == Load<uint64_t>(b + n - 8);
    }
    if (n >= 4) return Load<uint32_t>(a) == Load<uint32_t>(b) && Load<uint32_t>(a + n - 4) == Load<uint32_t>(b + n - 4);
    if (n >= 2) return Load<uint16_t>(a) == Load<uint16_t>(b) && Load<uint16_t>(a + n - 2) == Load<uint16_t>(b + n - 2);
    return n == 0 || *a == *b;
}

// The table calls' slow way, from their script side: table.function as PushFunctionIn finds it
// (dotted tables, metatables asked in protection), or nothing.
int FindTableFunction(lua_State* L) {
    size_t tableSize = 0, functionSize = 0;
    const char* table = lua_tolstring(L, 1, &tableSize);
    const char* function = lua_tolstring(L, 2, &functionSize);
    if (!table || !function) return 0;
    return LuaState::PushFunctionIn(L, std::string_view(table, tableSize), std::string_view(function, functionSize)) ? 1 : 0;
}

const char kMissingMark = 0;

// The source of the maker of PushTableCall's functions of nargs arguments (any number when it
// is negative). A plain global table's function is found by two raw reads, the rest the native
// way; the function is called in a tail call, so an error's trace shows no frame of this one.
// With a fixed number of arguments the JIT compiles it with the function it calls, guarded by
// what it found: a table and function that stand still cost a couple of guards.
std::string TableCallMakerSource(int nargs) {
    std::string params;
    for (int i = 1; i <= nargs; ++i) params += (i > 1 ? ", a" : "a") + std::to_string(i);
    if (nargs < 0) params = "...";
    return "local G, rawget, type, find, missing = _G, rawget, type, ...\n"
           "return function(table, func)\n"
           "    return function(" + params + ")\n"
           "        local t = rawget(G, table)\n"
           "        local f = type(t) == 'table' and rawget(t, func)\n"
           "        if type(f) ~= 'function' then\n"
           "            f = find(table, func)\n"
           "            if f == nil then return missing end\n"
           "        end\n"
           "        return f(" + params + ")\n"
           "    end\n"
           "end\n";
}

// package.loaders entry: asks the current file reader for a module ("a.b" as "a/b").
int ReaderSearcher(lua_State* L) {
    size_t len = 0;
    const char* name = lua_tolstring(L, 1, &len);
    if (!name) return 0;
    int status = 0;  // 0 not found (message pushed), 1 chunk pushed, -1 error pushed
    {
        std::string path(name, len);
        for (char& c : path)
            if (c == '.') c = '/';
        try {
            std::optional<std::string> bytes = FileReader::Instance().ReadFile(path);
            if (!bytes) {
                lua_pushfstring(L, "\n\tno file '%s' in the script reader", path.c_str());
            } else {
                std::string chunkName = "@" + path + ".lua";
                const char* mode = FileReader::Instance().ChunkMode();
                status = luaL_loadbufferx(L, bytes->data(), bytes->size(), chunkName.c_str(), mode) == 0 ? 1 : -1;
            }
        } catch (const std::exception& e) {
            lua_pushstring(L, e.what());
            status = -1;
        }
    }
    if (status < 0) return lua_error(L);
    return 1;
}

int NativeLogError(lua_State* L) {
    size_t len = 0;
    const char* text = luaL_tolstring_or(L, 1, &len);
    LogLuaError(std::string_view(text, len));
    return 0;
}

int NativeTime(lua_State* L) {
    World* w = World::TryCurrent();
    lua_pushnumber(L, w ? w->time().time : 0.0);
    return 1;
}

int NativeFrame(lua_State* L) {
    World* w = World::TryCurrent();
    lua_pushnumber(L, w ? double(w->time().frameCount) : 0.0);
    return 1;
}

int NativeIsDead(lua_State* L) {
    lua_pushboolean(L, IsDeadNative(L, 1));
    return 1;
}

int NativeSetVectorClasses(lua_State* L) {
    LuaState* state = LuaState::From(L);
    if (!state) return 0;
    for (int i = 0; i < 4; ++i) {
        lua_pushvalue(L, i + 1);
        lua_setfield(L, LUA_REGISTRYINDEX, VectorClassKey(i));
    }
    return 0;
}

// The folders of the absolute templates of a package.path: the system's Lua modules.
std::vector<std::string> TemplateFolders(std::string_view templates) {
    std::vector<std::string> folders;
    while (!templates.empty()) {
        size_t end = templates.find(';');
        std::string_view entry = templates.substr(0, end);
        templates = end == std::string_view::npos ? std::string_view() : templates.substr(end + 1);
        size_t mark = entry.find('?'), slash = entry.substr(0, mark).rfind('/');
        if (!entry.starts_with('/') || mark == std::string_view::npos || slash == std::string_view::npos) continue;
        std::string folder(entry.substr(0, slash + 1));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    return folders;
}

// Pops the error text a failed load or call left on top and raises it to the native caller.
[[noreturn]] void ThrowTopError(lua_State* L) {
    std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
    lua_pop(L, 1);
    throw LuaError(msg);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

const char* luaL_tolstring_or(lua_State* L, int idx, size_t* len) {
    const char* s = lua_tolstring(L, idx, len);
    if (s) return s;
    static const char kNil[] = "(not a text)";
    *len = sizeof(kNil) - 1;
    return kNil;
}

std::string ValueText(lua_State* L, int idx) {
    idx = (idx > 0 || idx <= LUA_REGISTRYINDEX) ? idx : lua_gettop(L) + idx + 1;
    size_t len = 0;
    if (lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER) {
        lua_pushvalue(L, idx);  // converting a copy keeps a number a number
        const char* s = lua_tolstring(L, -1, &len);
        std::string out(s, len);
        lua_pop(L, 1);
        return out;
    }
    if (luaL_callmeta(L, idx, "__tostring")) {
        const char* s = lua_tolstring(L, -1, &len);
        std::string out = s ? std::string(s, len) : std::string();
        lua_pop(L, 1);
        return out;
    }
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return "nil";
        case LUA_TBOOLEAN: return lua_toboolean(L, idx) ? "true" : "false";
        default: {
            char buf[64];
            std::snprintf(buf, sizeof(buf), "%s: %p", luaL_typename(L, idx), lua_topointer(L, idx));
            return buf;
        }
    }
}

// ---- FileReader ----

FileReader::FileReader() = default;

FileReader::~FileReader() {
    if (g_reader == this) g_reader = nullptr;
}

std::optional<std::string> FileReader::ReadFile(std::string_view fileName) { return FindFile(fileName); }

void FileReader::AddSearchPath(std::string folder) {
    for (const auto& p : m_searchPaths)
        if (p == folder) return;
    m_searchPaths.push_back(std::move(folder));
}

FileReader& FileReader::Instance() { return g_reader ? *g_reader : DefaultReader(); }

void FileReader::SetInstance(FileReader* reader) { g_reader = reader; }

std::optional<std::string> FileReader::FindFile(std::string_view fileName) const {
    std::string name(StripLuaExtension(fileName));
    name += ".lua";
    for (const auto& folder : m_searchPaths) {
        std::optional<std::string> path = SafeJoin(folder, name);
        if (!path) return std::nullopt;  // refused name: nowhere to look
        std::error_code ec;
        if (std::filesystem::is_regular_file(*path, ec)) return ReadWholeFile(*path);
    }
    return std::nullopt;
}

std::string_view StripLuaExtension(std::string_view name) {
    if (name.size() >= 4 && name.substr(name.size() - 4) == ".lua") name.remove_suffix(4);
    return name;
}

// ---- LuaState ----

LuaState::LuaState() : m_token(std::make_shared<StateToken>()) {
    m_token->owner = this;
    lua_State* L = luaL_newstate();
    m_token->L = m_token->live = L;
    RegisterOpen(m_token.get());
    Profiler::SetScriptHeapSource(OpenStatesHeap);
    luaL_openlibs(L);
    InitNumberSupport(L);
    InstallSafeEnvironment(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    if (const char* path = lua_tostring(L, -1)) m_moduleFolders = TemplateFolders(path);
    lua_pop(L, 2);

    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);

    lua_pushcfunction(L, Traceback);
    m_handler = lua_topointer(L, -1);
    m_tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // The reader's searcher goes right after the preload one; the standard ones stay behind it.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    int n = int(lua_objlen(L, -1));
    for (int i = n; i >= 2; --i) {
        lua_rawgeti(L, -1, i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_pushcfunction(L, ReaderSearcher);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 2);

    // Support table of the base scripts.
    lua_newtable(L);
    lua_pushcfunction(L, NativeLogError);
    lua_setfield(L, -2, "logError");
    lua_pushcfunction(L, NativeTime);
    lua_setfield(L, -2, "time");
    lua_pushcfunction(L, NativeFrame);
    lua_setfield(L, -2, "frame");
    lua_pushcfunction(L, NativeIsDead);
    lua_setfield(L, -2, "isDead");
    lua_pushcfunction(L, NativeSetVectorClasses);
    lua_setfield(L, -2, "setVectorClasses");
    lua_setfield(L, LUA_REGISTRYINDEX, kNativeTableKey);

    InitBindingSupport(L);
    EmptyStack();
}

void LuaState::EmptyStack() {
    lua_State* L = m_token->L;
    if (!L) return;
    lua_settop(L, 0);
    PushTraceback(L);  // kept at the base of the main thread: see NativeCall
    m_token->handlerAtBase = true;
}

void LuaState::PushCachedString(std::string_view text) {
    lua_State* L = m_token->L;
    constexpr size_t kSlots = sizeof(m_strings) / sizeof(m_strings[0]);
    size_t start = (reinterpret_cast<uintptr_t>(text.data()) * 0x9E3779B97F4A7C15ull) >> 59;  // 0..31
    for (size_t i = 0; i < 4; ++i) {
        CachedString& c = m_strings[(start + i) % kSlots];
        if (c.data == text.data() && c.size == text.size() && SameBytes(c.copy.data(), text.data(), text.size())) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, c.ref);
            return;
        }
    }
    // Only a free slot takes a new name: names built at run time must not evict the literal
    // names of hot call sites.
    for (size_t i = 0; i < 4; ++i) {
        CachedString& c = m_strings[(start + i) % kSlots];
        if (c.ref != LUA_NOREF) continue;
        lua_pushlstring(L, text.data(), text.size());
        lua_pushvalue(L, -1);
        c.ref = luaL_ref(L, LUA_REGISTRYINDEX);
        c.data = text.data();
        c.size = text.size();
        c.copy.assign(text.data(), text.size());
        return;
    }
    lua_pushlstring(L, text.data(), text.size());
}

bool LuaState::PushHandlerAndFunction(std::string_view table, std::string_view function) {
    lua_State* L = m_token->L;
    if (!L) return false;
    int base = lua_gettop(L);
    PushTraceback(L);
    if (table.find('.') == std::string_view::npos) {
        PushCachedString(table);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_type(L, -1) == LUA_TTABLE) {
            PushCachedString(function);
            lua_rawget(L, -2);
            if (lua_type(L, -1) == LUA_TFUNCTION) {
                lua_remove(L, -2);
                return true;
            }
        }
        lua_settop(L, base + 1);
    }
    // Dotted tables or names answered by a metatable: the general lookup.
    if (PushFunctionIn(L, table, function)) return true;
    lua_settop(L, base);
    return false;
}

void* LuaState::MissingMark() { return const_cast<char*>(&kMissingMark); }

void LuaState::PushTableCall(std::string_view table, std::string_view function, int nargs) {
    lua_State* L = m_token->L;
    constexpr size_t kSlots = sizeof(m_tableCalls) / sizeof(m_tableCalls[0]);
    uintptr_t key = reinterpret_cast<uintptr_t>(table.data()) ^ (reinterpret_cast<uintptr_t>(function.data()) << 1);
    size_t start = ((key + size_t(nargs)) * 0x9E3779B97F4A7C15ull) >> 59;  // 0..31
    for (size_t i = 0; i < 4; ++i) {
        CachedTableCall& c = m_tableCalls[(start + i) % kSlots];
        if (c.table == table.data() && c.function == function.data() && c.tableSize == table.size() &&
            c.functionSize == function.size() && c.nargs == nargs && SameBytes(c.copy.data(), table.data(), table.size()) &&
            SameBytes(c.copy.data() + table.size(), function.data(), function.size())) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, c.ref);
            return;
        }
    }
    PushNewTableCall(table, function, nargs, start);
}

void LuaState::PushNewTableCall(std::string_view table, std::string_view function, int nargs, size_t start) {
    lua_State* L = m_token->L;
    constexpr size_t kSlots = sizeof(m_tableCalls) / sizeof(m_tableCalls[0]);
    const int arity = nargs >= 0 && nargs < kFixedArities ? nargs : kFixedArities;  // the last: any number
    int& maker = m_tableCallMakers[arity];
    if (maker == LUA_NOREF) {
        std::string source = TableCallMakerSource(arity < kFixedArities ? arity : -1);
        luaL_loadbuffer(L, source.data(), source.size(), "=tablecall");
        lua_pushcfunction(L, FindTableFunction);
        lua_pushlightuserdata(L, MissingMark());
        lua_call(L, 2, 1);
        maker = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, maker);
    lua_pushlstring(L, table.data(), table.size());
    lua_pushlstring(L, function.data(), function.size());
    lua_call(L, 2, 1);
    // As with the names: only a free slot takes a new pair.
    for (size_t i = 0; i < 4; ++i) {
        CachedTableCall& c = m_tableCalls[(start + i) % kSlots];
        if (c.ref != LUA_NOREF) continue;
        lua_pushvalue(L, -1);
        c.ref = luaL_ref(L, LUA_REGISTRYINDEX);
        c.table = table.data();
        c.function = function.data();
        c.tableSize = table.size();
        c.functionSize = function.size();
        c.nargs = nargs;
        c.copy.assign(table).append(function);
        return;
    }
}

LuaState::~LuaState() { Close(); }

LuaState* LuaState::From(lua_State* L) {
    if (!L) return nullptr;
    lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
    auto* state = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return state;
}

void LuaState::Close() {
    lua_State* L = m_token->L;
    if (!L) return;
    m_token->L = nullptr;  // references go inert before anything of the state is freed
    m_token->owner = nullptr;
    // Scripts still running until the outermost call returns no longer reach this object.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);
    m_tracebackRef = LUA_NOREF;
    m_handler = nullptr;
    for (int& maker : m_tableCallMakers) maker = LUA_NOREF;
    for (auto& c : m_strings) c = CachedString();
    for (auto& c : m_tableCalls) c = CachedTableCall();
    if (m_token->calls.load(std::memory_order_relaxed) > 0) {
        m_token->closing = m_token;  // freed by the outermost call's end, even after this object
        return;
    }
    FreeState(*m_token);
}

void CallScope::EndOutermost(StateToken& token) {
    if (token.interrupted.exchange(false) && token.live) lua_sethook(token.live, nullptr, 0, 0);
    if (!token.closing) return;
    std::shared_ptr<StateToken> keep = std::move(token.closing);  // the last owner, maybe
    FreeState(token);
}

void LuaState::InterruptRunning() {
    g_interruptLogged.store(false);
    for (auto& slot : g_openStates) {
        StateToken* token = slot.load();
        if (!token || !token->live || token->calls.load(std::memory_order_relaxed) == 0) continue;
        token->interrupted.store(true);
        lua_sethook(token->live, InterruptHook, LUA_MASKCALL | LUA_MASKCOUNT, kInterruptEvery);
    }
}

void LuaState::AddSearchPath(const std::string& folder) {
    lua_State* L = m_token->L;
    if (!L) return;
    FileReader::Instance().AddSearchPath(folder);
    if (std::find(m_moduleFolders.begin(), m_moduleFolders.end(), folder) == m_moduleFolders.end()) m_moduleFolders.push_back(folder);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    std::string path = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    std::string entry = JoinPath(folder, "?.lua");
    if (path.find(entry) == std::string::npos) {
        if (!path.empty() && path.back() != ';') path += ';';
        path += entry;
        lua_pushlstring(L, path.data(), path.size());
        lua_setfield(L, -2, "path");
    }
    lua_pop(L, 1);
}

void LuaState::Start() {
    lua_State* L = m_token->L;
    if (!L) return;
    CallScope scope(*m_token);
    const char* script = BaseScript();
    if (luaL_loadbuffer(L, script, std::strlen(script), "@engine/lua/base.lua") != 0) ThrowTopError(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kNativeTableKey);
    if (PCallRaw(1, 0) != 0) ThrowTopError(L);
}

void LuaState::DoString(std::string_view chunk, const char* chunkName) {
    lua_State* L = m_token->L;
    if (!L) return;
    CallScope scope(*m_token);
    // Scripts hand chunks in here too (LuaManager:DoString): text only.
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), chunkName, "t") != 0 || PCallRaw(0, 0) != 0) ThrowTopError(L);
}

void LuaState::DoFile(std::string_view fileName) {
    lua_State* L = m_token->L;
    if (!L) throw LuaError("no Lua state");
    CallScope scope(*m_token);
    std::optional<std::string> bytes = FileReader::Instance().ReadFile(fileName);
    if (!bytes) throw LuaError("cannot open " + std::string(fileName) + ": No such file or directory");
    std::string chunkName = "@" + std::string(StripLuaExtension(fileName)) + ".lua";
    const char* mode = FileReader::Instance().ChunkMode();
    if (luaL_loadbufferx(L, bytes->data(), bytes->size(), chunkName.c_str(), mode) != 0 || PCallRaw(0, 0) != 0) ThrowTopError(L);
}

void LuaState::Require(std::string_view moduleName) {
    lua_State* L = m_token->L;
    if (!L) throw LuaError("no Lua state");
    CallScope scope(*m_token);
    lua_getglobal(L, "require");
    lua_pushlstring(L, moduleName.data(), moduleName.size());
    if (PCallRaw(1, 0) != 0) ThrowTopError(L);
}

void LuaState::LuaGC() {
    lua_State* L = m_token->L;
    if (!L) return;
    CallScope scope(*m_token);  // finalizers run scripts
    lua_gc(L, LUA_GCCOLLECT, 0);
}

namespace {
// Looks one key up; plain tables without metatables are read raw. Leaves the value (or nil).
int ProtectedGet(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}
bool GetKey(lua_State* L, std::string_view key) {
    // container at -1; replaced by the value
    if (lua_type(L, -1) != LUA_TTABLE && lua_type(L, -1) != LUA_TUSERDATA) {
        lua_pop(L, 1);
        return false;
    }
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1) || !lua_getmetatable(L, -2)) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 2);  // the metatable and the nil
    }
    // A metatable may answer: look it up in protection so no error crosses this frame.
    lua_pushcfunction(L, ProtectedGet);
    lua_insert(L, -2);
    lua_pushlstring(L, key.data(), key.size());
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}
}  // namespace

bool LuaState::PushFunction(std::string_view dottedName) { return PushFunctionIn(m_token->L, dottedName); }

bool LuaState::PushFunction(std::string_view table, std::string_view function) {
    return PushFunctionIn(m_token->L, table, function);
}

bool LuaState::PushFunctionIn(lua_State* L, std::string_view dottedName) {
    if (!L || dottedName.empty()) return false;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    while (true) {
        size_t dot = dottedName.find('.', start);
        std::string_view part = dottedName.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!GetKey(L, part)) return false;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool LuaState::PushFunctionIn(lua_State* L, std::string_view table, std::string_view function) {
    if (!L) return false;
    if (table.find('.') != std::string_view::npos) {
        std::string dotted;
        dotted.reserve(table.size() + function.size() + 1);
        dotted.append(table).append(".").append(function);
        return PushFunctionIn(L, dotted);
    }
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (!GetKey(L, table) || !GetKey(L, function)) return false;
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void LuaState::PushTraceback(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, m_tracebackRef); }

void NativeCall::FindHandler(StateToken& token) {
    const LuaState& state = *token.owner;
    lua_Debug ar;
    bool atBase = lua_getstack(m_L, 0, &ar) == 0;  // no frame running on the main thread
    if (state.HandlerAtSlot1(m_L)) {
        if (atBase) token.handlerAtBase = true;
        return;
    }
    state.PushTraceback(m_L);
    int top = lua_gettop(m_L);
    if (atBase) token.handlerAtBase = top == 1;  // an emptied base keeps it for the calls after this one
    if (!atBase || top > 1) m_handler = top;
}

#ifdef CLIENT_CHECKED
// The sanitizer builds hold the trust to account: with the base emptied by hand, or Lua entered
// without a call scope, a failure would run whatever sits in slot 1 as its handler.
void NativeCall::CheckTrustedHandler() const {
    lua_Debug ar;
    if (lua_getstack(m_L, 0, &ar) == 0 && m_scope.token().owner->HandlerAtSlot1(m_L)) return;
    std::fprintf(stderr, "native call trusted the traceback handler at the base of the main thread, "
                         "which is not there: empty that stack with LuaState::EmptyStack, enter Lua "
                         "through a call scope\n");
    std::abort();
}
#endif

void NativeCall::LogTopError() {
    size_t len = 0;
    const char* text = luaL_tolstring_or(m_L, -1, &len);
    LogLuaError(std::string_view(text, len));
    lua_pop(m_L, 1);
    // The base emptied by hand since the handler was trusted there: look again from the next call.
    StateToken& token = m_scope.token();
    if (m_handler == 1 && token.owner && !token.owner->HandlerAtSlot1(m_L)) token.handlerAtBase = false;
}

int LuaState::PCallRaw(int nargs, int nresults) { return PCallRawIn(m_token->L, nargs, nresults); }

bool LuaState::PCall(int nargs, int nresults) { return PCallIn(m_token->L, nargs, nresults); }

int LuaState::PCallRawIn(lua_State* L, int nargs, int nresults) {
    CallScope scope(*m_token);
    int base = lua_gettop(L) - nargs;  // the function
    if (base > 1 && HandlerAtSlot1(L)) return lua_pcall(L, nargs, nresults, 1);
    PushTraceback(L);
    lua_insert(L, base);
    int rc = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    return rc;
}

bool LuaState::PCallIn(lua_State* L, int nargs, int nresults) {
    CallScope scope(*m_token);
    if (PCallRawIn(L, nargs, nresults) == 0) return true;
    size_t len = 0;
    const char* text = luaL_tolstring_or(L, -1, &len);
    LogLuaError(std::string_view(text, len));
    lua_pop(L, 1);
    return false;
}

void LogLuaError(std::string_view text) {
    std::string line = "LuaException: ";
    line.append(text);
    Log::Error(line);
}

}  // namespace engine::lua
