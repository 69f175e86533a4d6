#pragma once
// One Lua state and the calls into it. Every call into Lua goes through one protected call with
// a traceback handler. Script errors raised to a native caller are thrown as LuaError; named
// calls log their failures and yield nothing. Closing the state makes every reference into it
// inert (see refs.h). A close requested while a call into the state is under way (a script
// closing the state it runs on) frees the state when the outermost call returns.
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

namespace engine::lua {

// Shared by the state and every reference into it; L goes null when the state closes.
struct StateToken {
    lua_State* L = nullptr;
    // The state's memory, until it is freed (after L went null when the close was deferred).
    lua_State* live = nullptr;
    // Native calls into the state under way. Only the main thread writes it; a signal handler
    // on that thread reads it.
    std::atomic<int> calls{0};
    // A stop request set the interrupt hook; cleared when the outermost call returns.
    std::atomic<bool> interrupted{false};
    // A close deferred until the outermost call returns keeps the token alive until then.
    std::shared_ptr<StateToken> closing;
    // The state object of L, for references calling into it without a registry lookup.
    class LuaState* owner = nullptr;
    // Slot 1 of the main thread's base holds the traceback handler, as a call found or left it.
    // Scripts cannot reach below their own frames: only native code at the base can take it
    // away, and it empties that stack through LuaState::EmptyStack, which puts it back.
    bool handlerAtBase = false;
};

// Brackets a native call into a state, from before it pushes anything until after it read the
// results. A close or an interrupt requested meanwhile ends when the outermost scope does.
class CallScope {
public:
    explicit CallScope(StateToken& token) : m_token(token) {
        m_token.calls.store(m_token.calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~CallScope() {
        int left = m_token.calls.load(std::memory_order_relaxed) - 1;
        m_token.calls.store(left, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (left == 0 && (m_token.closing || m_token.interrupted.load(std::memory_order_relaxed))) EndOutermost(m_token);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    StateToken& token() const { return m_token; }

private:
    static void EndOutermost(StateToken& token);
    StateToken& m_token;
};

// A script error raised to the native caller (DoFile, DoString, Require), with its traceback.
class LuaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The reader of script files by name. One reader is current at a time: the host replaces the
// default one (loose files along the search paths) with its own.
class FileReader {
public:
    FileReader();
    virtual ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The bytes of a script ("Main.lua", "Base/Game_C", "a/b" for module "a.b"), or nothing.
    // May throw LuaError for a name it refuses.
    virtual std::optional<std::string> ReadFile(std::string_view fileName);
    // What the scripts it reads may hold, as the Lua loaders take it: "t" (text) for files a
    // script may have written; a reader of verified bundles may allow "bt" (bytecode too).
    virtual const char* ChunkMode() const { return "t"; }

    // Outside bundle mode, scripts are looked up along these folders, in order.
    void AddSearchPath(std::string folder);
    const std::vector<std::string>& searchPaths() const { return m_searchPaths; }
    bool bundleMode() const { return m_bundleMode; }
    void SetBundleMode(bool on) { m_bundleMode = on; }

    // The current reader (a default one when none was set).
    static FileReader& Instance();
    // Null restores the default reader.
    static void SetInstance(FileReader* reader);

protected:
    // The file found along the search paths (name checked, ".lua" added when missing).
    std::optional<std::string> FindFile(std::string_view fileName) const;

private:
    std::vector<std::string> m_searchPaths;
    bool m_bundleMode = false;
};

// The name without a trailing ".lua", dots of a module name left as they are.
std::string_view StripLuaExtension(std::string_view name);

class LuaState {
public:
    // A new state with the standard libraries in their safe form (script_files.h), the traceback
    // handler and the file-reader searcher.
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* L() const { return m_token->L; }
    bool IsOpen() const { return m_token->L != nullptr; }
    const std::shared_ptr<StateToken>& token() const { return m_token; }
    // The state that owns L (a coroutine of it included), or null (also once it is closing).
    static LuaState* From(lua_State* L);

    // Disposes the state; every reference into it becomes inert at once. During a call into the
    // state the memory is freed when the outermost call returns. Safe to call twice.
    void Close();

    // Interrupts the scripts running in any open state: a debug hook raises "interrupted" in
    // them until their outermost call returns (loops the JIT compiled do not see the hook).
    // Safe in a signal handler on the main thread.
    static void InterruptRunning();

    // Appends folder + "/?.lua" to package.path and the folder to the reader's search paths.
    void AddSearchPath(const std::string& folder);
    // The folders the host put on package.path (the system's Lua modules, AddSearchPath's): the
    // module searcher reads there, besides where scripts may read (see script_files.h).
    const std::vector<std::string>& moduleFolders() const { return m_moduleFolders; }
    // Runs the binding layer's own base scripts (events, beats, stepwise helpers, vectors).
    void Start();

    // Throw LuaError on a script error or a file that cannot be read.
    void DoString(std::string_view chunk, const char* chunkName = "LuaState");
    void DoFile(std::string_view fileName);
    void Require(std::string_view moduleName);
    void LuaGC();

    // Pushes the function named by a dotted name ("Game.OnInitOK", "Main"); false and nothing
    // pushed when there is no such function.
    bool PushFunction(std::string_view dottedName);
    bool PushFunction(std::string_view table, std::string_view function);

    // Calls the function below nargs arguments through the traceback handler. On success leaves
    // nresults (LUA_MULTRET: all) values and returns true; on failure logs the error text with
    // its trace, leaves nothing and returns false.
    bool PCall(int nargs, int nresults);
    // As PCall, but leaves the error text on the stack and returns the status instead of logging.
    int PCallRaw(int nargs, int nresults);

    // Pushes a function that calls table.function (looked up as PushFunction does, when it is
    // called) with its nargs arguments, or gives MissingMark() alone when there is no such
    // function. One is kept per pair of names and count: a call with literal names looks
    // nothing up on the native side.
    void PushTableCall(std::string_view table, std::string_view function, int nargs);
    // True when the n results of a call of PushTableCall's function, from first on, say that
    // there was no function to call.
    static bool MissingResult(lua_State* L, int first, int n) { return n == 1 && lua_touserdata(L, first) == MissingMark(); }
    static void* MissingMark();

    // Pushes the traceback handler, then table.function; false with nothing pushed when there
    // is no such function. The path for named calls from native code.
    bool PushHandlerAndFunction(std::string_view table, std::string_view function);

    // The same on a given thread of this state (a bound function called from a coroutine).
    static bool PushFunctionIn(lua_State* L, std::string_view dottedName);
    static bool PushFunctionIn(lua_State* L, std::string_view table, std::string_view function);
    bool PCallIn(lua_State* L, int nargs, int nresults);
    int PCallRawIn(lua_State* L, int nargs, int nresults);

    // The traceback handler, kept in the registry so a call allocates nothing.
    void PushTraceback(lua_State* L) const;
    // True when slot 1 of L holds the traceback handler: the main thread keeps one at its base.
    bool HandlerAtSlot1(lua_State* L) const { return lua_topointer(L, 1) == m_handler; }
    // Empties the main thread's stack at its base but for the traceback handler kept there: the
    // way native code empties it (never lua_settop (L, 0)).
    void EmptyStack();

private:
    [[gnu::noinline]] void PushNewTableCall(std::string_view table, std::string_view function, int nargs, size_t start);
    void PushCachedString(std::string_view text);

    std::shared_ptr<StateToken> m_token;
    std::vector<std::string> m_moduleFolders;
    int m_tracebackRef = LUA_NOREF;
    const void* m_handler = nullptr;  // the registry's traceback handler, as lua_topointer gives it
    // The makers of PushTableCall's functions by their number of arguments; the last, any number.
    static constexpr int kFixedArities = 8;
    int m_tableCallMakers[kFixedArities + 1] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF,
                                                LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};
    struct CachedString {
        const char* data = nullptr;
        size_t size = 0;
        std::string copy;
        int ref = LUA_NOREF;
    };
    CachedString m_strings[32];
    // The functions of PushTableCall by the names' addresses; copy holds table then function.
    struct CachedTableCall {
        const char* table = nullptr;
        const char* function = nullptr;
        size_t tableSize = 0, functionSize = 0;
        int nargs = 0;
        std::string copy;
        int ref = LUA_NOREF;
    };
    CachedTableCall m_tableCalls[32];
};

// One protected call from native code into a state's main thread: made before anything of the
// call is pushed, it holds the call scope and finds the traceback handler kept at the base of
// the main thread, or pushes one; Run calls the function pushed since; the end pops what the
// call left. The outermost call (scripts are entered through these calls and the state's own)
// takes the handler at the base on trust and asks the library nothing.
class NativeCall {
public:
    explicit NativeCall(StateToken& token) : m_scope(token), m_L(token.L) {
        if (token.calls.load(std::memory_order_relaxed) != 1 || !token.handlerAtBase) FindHandler(token);
#ifdef CLIENT_CHECKED
        else CheckTrustedHandler();
#endif
    }
    ~NativeCall() {
        if (int n = m_left + (m_handler > 1 ? 1 : 0)) lua_pop(m_L, n);
    }
    NativeCall(const NativeCall&) = delete;
    NativeCall& operator=(const NativeCall&) = delete;

    lua_State* L() const { return m_L; }
    // Calls the function pushed since with nargs arguments above it, for nresults results (the
    // top ones); a failure is logged with its trace and leaves nothing.
    bool Run(int nargs, int nresults) {
        bool ok = lua_pcall(m_L, nargs, nresults, m_handler) == 0;
        if (ok) m_left = nresults;
        else LogTopError();
        return ok;
    }
    // The same for all its results, from first() on: their number, or -1 after a failure.
    int RunAll(int nargs) {
        m_first = lua_gettop(m_L) - nargs;
        if (lua_pcall(m_L, nargs, LUA_MULTRET, m_handler) != 0) {
            LogTopError();
            return -1;
        }
        return m_left = lua_gettop(m_L) - m_first + 1;
    }
    int first() const { return m_first; }

private:
    [[gnu::noinline]] void FindHandler(StateToken& token);
#ifdef CLIENT_CHECKED
    void CheckTrustedHandler() const;
#endif
    void LogTopError();
    CallScope m_scope;
    lua_State* m_L;
    int m_handler = 1;
    int m_first = 0;
    int m_left = 0;  // results the call left
};

// The text at idx, or a placeholder when it is not a text or number.
const char* luaL_tolstring_or(lua_State* L, int idx, size_t* len);

// The text form of any value, as tostring gives it.
std::string ValueText(lua_State* L, int idx);

// Registry key of the base scripts' support table (holds the beat and tick functions).
inline constexpr const char* kNativeTableKey = "engine.lua.native";

// Logs one failed call: "LuaException: " + message and trace.
void LogLuaError(std::string_view text);

// Checks that the stack is where it was; used by the binding tests.
class StackGuard {
public:
    explicit StackGuard(lua_State* L) : m_L(L), m_top(lua_gettop(L)) {}
    bool Balanced() const { return lua_gettop(m_L) == m_top; }
    int Delta() const { return lua_gettop(m_L) - m_top; }

private:
    lua_State* m_L;
    int m_top;
};

}  // namespace engine::lua
