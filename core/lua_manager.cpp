/*
 * Owns the script state from start to close. InitStart builds the loader and then the state, opens
 * the native modules and bindings, sets the constants, runs Main.lua and its Main function, and
 * last hands the state to a looper component. Close takes this down, beginning with the looper.
 * Scripts call by name through CallFunctionFromLua and CallMethodFromLua, which share one stack
 * layout, while the hooks set by InstallHooks lead to whichever manager is registered.
 */
#include "core/lua_manager.h"

#include "core/client_hooks.h"
#include "core/facade.h"
#include "core/service_hooks.h"
#include "core/util.h"
#include "core/util_call.h"
#include "engine/log.h"
#include "engine/lua/binding.h"
#include "luamods/module.h"

extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_bit(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

namespace ClientFramework {

namespace lua = engine::lua;

LuaManager::~LuaManager() { Close(); }

LuaManager::Setup& LuaManager::StartSetup() {
    static Setup setup;
    return setup;
}

// Stores the registry version beside the pointer, so the cached result can be matched to the
// registry it came from. The pointer is null when the name is unregistered or held by another
// class.
void LuaManager::FindRegistered() {
    s_registeredAt = Facade::RegistryVersion();
    s_registered = dynamic_cast<LuaManager*>(AppFacade::Instance().GetManagerObject(ManagerName::Lua));
}

// Builds global assignments that InitStart runs before Main.lua, so scripts can read them while
// they load. GM_GAMECLIENT is written either way, whereas INTERNAL_PAY stays nil when off.
std::string LuaManager::ConstantsChunk(bool gmViewFlag, bool internalPay) {
    std::string chunk;
    chunk += "MODULE_GAMECLIENT = true\n";
    chunk += "ENABLE_MULITYLANGUAGE = true\n";
    chunk += "ENABLE_MULITYLANGUAGE_NEW = true\n";
    chunk += gmViewFlag ? "GM_GAMECLIENT = true\n" : "GM_GAMECLIENT = false\n";
    if (internalPay) chunk += "INTERNAL_PAY = true\n";
    chunk += "GAMECLIENT_OVERSEA = true\n";
    chunk += "OVERSEA_NEW = true\n";
    chunk += "GAMECENTER_MARK = true\n";
    return chunk;
}

void LuaManager::OpenNativeModules() {
    lua_State* L = m_lua->L();
    luaopen_pb(L);
    luaopen_sproto_core(L);
    luaopen_protobuf_c(L);
    luaopen_lpeg(L);
    luaopen_bit(L);
    // Kept as "socket.core" only, so require "socket" still loads the Lua wrapper over it.
    luaopen_socket_core(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "socket.core");
    lua_getfield(L, -1, "socket");
    // From the top down the stack holds the "socket" entry, _LOADED and the core module. The entry
    // and the global are cleared only when the entry is the core itself; a different module under
    // that name is left alone.
    if (lua_rawequal(L, -1, -3)) {
        lua_pushnil(L);
        lua_setfield(L, -3, "socket");
        lua_pushnil(L);
        lua_setglobal(L, "socket");
    }
    lua_pop(L, 3);

    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    luaopen_cjson(L);
    lua_setfield(L, -2, "cjson");
    luaopen_cjson_safe(L);
    lua_setfield(L, -2, "cjson.safe");
    lua_pop(L, 1);
}

void LuaManager::InitStart() {
    // A script calling InitStart from its own start would nest states without end.
    if (m_starting) {
        engine::Log::Error("LuaManager.InitStart: refused, a start is running");
        return;
    }
    m_starting = true;
    // Clearing the flag in a destructor covers the throwing exits too; otherwise one failed start
    // would make InitStart refuse every later one.
    struct EndStart {
        bool& starting;
        ~EndStart() { starting = false; }
    } endStart{m_starting};
    if (m_lua) Close();  // a start that failed half way left its state behind
    Setup& setup = StartSetup();
    m_loader = std::make_unique<LuaLoader>();
    m_lua = std::make_unique<lua::LuaState>();
    lua_State* L = m_lua->L();
    // Main may close or restart the state: it stays until this start is done with it.
    lua::CallScope scope(*m_lua->token());
    std::string dataPath = setup.dataPath ? setup.dataPath() : Util::DataPath();
    luamods::SetDataFolder(dataPath);  // pb.loadfile reads inside it only
    OpenNativeModules();
    // Drops the values that the module open functions left behind, so the bindings start from an
    // empty stack.
    lua_settop(L, 0);
    if (setup.registerBindings) setup.registerBindings(L);
    m_lua->EmptyStack();
    lua::RegisterCoroutines(*m_lua, this);
    m_lua->AddSearchPath(dataPath + "lua");
    m_lua->Start();
    // Only the value 1 turns an option on; an unset function counts as off.
    bool gm = setup.gmViewFlag && setup.gmViewFlag() == 1;
    bool pay = setup.internalPay && setup.internalPay() == 1;
    m_lua->DoString(ConstantsChunk(gm, pay), "LuaState");
    m_lua->DoFile("Main.lua");
    if (!m_lua->PushFunction("Main")) throw lua::LuaError("Main.lua: the global function Main is missing");
    if (m_lua->PCallRaw(0, 0) != 0) {
        // The message is copied before the pop, after which Lua may collect the string. An error
        // value that is neither string nor number, such as a table, makes lua_tostring return null
        // and is reported as "error".
        std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
        lua_pop(L, 1);
        throw lua::LuaError(msg);
    }
    engine::GameObject* host = gameObject();
    lua::LuaLooper* looper = host ? host->GetComponent<lua::LuaLooper>() : nullptr;
    // A restart from a script finds the beat of the state it closed still standing, marked.
    if ((!looper || looper->IsDestroying()) && host && !host->IsDestroying()) looper = host->AddComponent<lua::LuaLooper>();
    if (looper) looper->SetState(m_lua.get());
    m_loop = looper;
}

void LuaManager::DoFile(const std::string& filename) {
    if (!m_lua || !m_lua->IsOpen()) throw lua::LuaError("DoFile " + filename + ": the Lua state is closed");
    m_lua->DoFile(filename);
}

void LuaManager::Require(const std::string& filename) {
    if (!m_lua || !m_lua->IsOpen()) throw lua::LuaError("Require " + filename + ": the Lua state is closed");
    m_lua->Require(filename);
}

// Without an open state the command is dropped silently, unlike DoFile and Require, which throw.
void LuaManager::DoString(const std::string& cmd) {
    if (!m_lua || !m_lua->IsOpen()) return;
    m_lua->DoString(cmd, "LuaState");
}

void LuaManager::LuaGC() {
    if (m_lua) m_lua->LuaGC();
}

void LuaManager::AttachProfiler() {
    if (m_profiler.valid() || !m_lua || !m_lua->IsOpen()) return;
    lua_State* L = m_lua->L();
    lua::CallScope scope(*m_lua->token());
    lua_getglobal(L, "require");
    lua_pushstring(L, "VeltEngine.Profiler");
    if (!m_lua->PCall(1, 1)) return;
    // The table reference is taken while the value is still on the stack, then the stack copy is
    // popped. If it is not a table, m_profiler stays invalid and a later attach tries again.
    m_profiler = lua::LuaTable::FromStack(L, -1);
    lua_pop(L, 1);
    if (!m_profiler.valid()) {
        engine::Log::Error("LuaManager: VeltEngine.Profiler is not a table");
        return;
    }
    m_profiler.CallMethod("start");
}

// Resetting after "stop" lets AttachProfiler start again, since it returns early while the
// reference is valid.
void LuaManager::DetachProfiler() {
    if (!m_profiler.valid()) {
        m_profiler.reset();
        return;
    }
    m_profiler.CallMethod("stop");
    m_profiler.reset();
}

void LuaManager::Close() {
    // The looper is cut off from the state first, because a destroyed component can still be
    // standing for a while. The profiler reference goes before the state it belongs to, without a
    // "stop" call, and the loader goes last. A second Close finds nothing left to do.
    if (lua::LuaLooper* looper = m_loop.get()) {
        looper->SetState(nullptr);
        engine::Destroy(looper);
    }
    m_loop.reset();
    m_profiler.reset();
    if (m_lua) {
        m_lua->Close();
        m_lua.reset();
    }
    m_loader.reset();
}

int LuaManager::CallFunctionFromLua(lua_State* L) {
    // self, name, args... -> the function's results; nothing when absent or failed.
    return lua::Guard(L, [L] {
        lua::Stack<LuaManager>::Get(L, 1);
        std::string_view name = lua::Stack<std::string_view>::Get(L, 2);
        lua::LuaState* state = lua::LuaState::From(L);
        if (!state) return 0;
        // For self, "f", 10, 20 the top is 4 and nargs is 2. The function is pushed into slot 5
        // and moved to slot 3, below its arguments. The call replaces slots 3 to 5 with the
        // results, so three results make the top 5 and the method returns 3.
        int nargs = lua_gettop(L) - 2;
        if (!lua::LuaState::PushFunctionIn(L, name)) return 0;
        lua_insert(L, 3);  // the function before the arguments
        if (!state->PCallIn(L, nargs, LUA_MULTRET)) return 0;
        return lua_gettop(L) - 2;
    });
}

int CallMethodFromLua(lua_State* L) {
    // module, func, args... -> the function's results; nothing when absent or failed.
    return lua::Guard(L, [L] {
        std::string_view module = lua::Stack<std::string_view>::Get(L, 1);
        std::string_view func = lua::Stack<std::string_view>::Get(L, 2);
        LuaManager* manager = LuaManager::Registered();
        lua::LuaState* state = lua::LuaState::From(L);
        // A call from a state other than the manager's current one returns nothing, as does a call
        // with no manager registered.
        if (!manager || !state || state != manager->lua()) return 0;
        int nargs = lua_gettop(L) - 2;
        if (!lua::LuaState::PushFunctionIn(L, module, func)) return 0;
        // Module and function names fill slots 1 and 2, so the insertion point and the result
        // count match those of CallFunctionFromLua.
        lua_insert(L, 3);
        if (!state->PCallIn(L, nargs, LUA_MULTRET)) return 0;
        return lua_gettop(L) - 2;
    });
}

// The lambdas capture nothing and look the manager up on each call, so they keep working when
// another manager is registered and do nothing when there is none. luaAlive reports registration
// only: it stays true after Close while the manager remains registered.
void LuaManager::InstallHooks() {
    ClientHooks& hooks = ClientHooks::Get();
    hooks.luaInitStart = [] {
        if (LuaManager* m = Registered()) m->InitStart();
    };
    hooks.luaDoFile = [](const std::string& name) {
        if (LuaManager* m = Registered()) m->DoFile(name);
    };
    hooks.callMethod = [](const std::string& table, const std::string& func) { CallMethod(table, func); };
    hooks.luaAlive = [] { return Registered() != nullptr; };
    hooks.luaClose = [] {
        if (LuaManager* m = Registered()) m->Close();
    };
    CoreServiceHooks& services = CoreServiceHooks::Get();
    services.luaFullGC = [] {
        if (LuaManager* m = Registered()) m->LuaGC();
    };
}

}  // namespace ClientFramework
