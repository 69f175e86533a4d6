#pragma once
// The Lua host: owns the one Lua state of a launch cycle, runs the script entry, script files
// and chunks, calls Lua functions by dotted name and closes the state at the cycle's end.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/base.h"
#include "core/lua_loader.h"
#include "engine/lua/beat.h"
#include "engine/lua/refs.h"
#include "engine/lua/stack.h"
#include "engine/lua/state.h"

namespace ClientFramework {

class LuaManager : public Manager {
public:
    LuaManager() = default;
    LuaManager(const LuaManager&) : Manager() {}
    ~LuaManager() override;

    // Creates the state and runs the script entry; a script error is raised (LuaError). Called
    // while closed; a state left open by a failed earlier start is closed first. A call while a
    // start runs (a script's) is refused with a log line.
    void InitStart();
    // Raise LuaError on a script error or an unreadable file (and when closed).
    void DoFile(const std::string& filename);
    void Require(const std::string& filename);
    // Nothing while closed; raises on a script error.
    void DoString(const std::string& cmd);

    // Calls a function by dotted name ("Game.OnInitOK") and returns its results. Nothing when
    // closed, when there is no such function (not logged) or when the call fails (logged).
    template <class... A>
    engine::lua::LuaValues CallFunction(std::string_view funcName, const A&... args);
    // The same for a function of a global table, without building the dotted name.
    template <class... A>
    engine::lua::LuaValues CallTableFunction(std::string_view table, std::string_view func, const A&... args);
    // From scripts: the arguments are the Lua values after the name.
    static int CallFunctionFromLua(lua_State* L);

    void LuaGC();
    void AttachProfiler();
    void DetachProfiler();
    // Destroys the beat component, disposes the state and forgets the loader. Safe when closed.
    void Close();

    bool IsOpen() const { return m_lua && m_lua->IsOpen(); }
    engine::lua::LuaState* lua() const { return m_lua.get(); }
    LuaLoader* loader() const { return m_loader.get(); }
    engine::lua::LuaLooper* loop() const { return m_loop.get(); }
    bool HasProfiler() const { return m_profiler.valid(); }

    void OnDestroy() override { Close(); }

    // The client constants, one line each, run before "Main.lua".
    static std::string ConstantsChunk(bool gmViewFlag, bool internalPay);

    // Start-up wiring, set by the client (core cannot reach the folders that provide them).
    struct Setup {
        // Registers every script-facing class (the bindings library).
        std::function<void(lua_State*)> registerBindings;
        // Downloaded switches "gm_view_flag" and "internalpay"; absent means not 1.
        std::function<int()> gmViewFlag;
        std::function<int()> internalPay;
        // The data folder the script search path hangs under; Util::DataPath when empty.
        std::function<std::string()> dataPath;
    };
    static Setup& StartSetup();
    // Points the core's Lua hooks (ClientHooks, CoreServiceHooks) at the registered manager.
    static void InstallHooks();
    // The manager registered as "LuaManager", or nothing.
    static LuaManager* Registered();

private:
    void OpenNativeModules();

    std::unique_ptr<LuaLoader> m_loader;
    std::unique_ptr<engine::lua::LuaState> m_lua;
    engine::Ref<engine::lua::LuaLooper> m_loop;
    engine::lua::LuaTable m_profiler;
    bool m_starting = false;
};

template <class... A>
engine::lua::LuaValues LuaManager::CallFunction(std::string_view funcName, const A&... args) {
    engine::lua::LuaValues out;
    if (!m_lua || !m_lua->IsOpen()) return out;
    lua_State* L = m_lua->L();
    engine::lua::CallScope scope(*m_lua->token());  // the call may close the state
    int base = lua_gettop(L);
    if (!m_lua->PushFunction(funcName)) return out;
    engine::lua::PushAll(L, args...);
    if (!m_lua->PCall(int(sizeof...(A)), LUA_MULTRET)) return out;
    int top = lua_gettop(L);
    if (top > base) {
        out.reserve(size_t(top - base));
        for (int i = base + 1; i <= top; ++i) out.push_back(engine::lua::LuaValue::FromStack(L, i));
        lua_settop(L, base);
    }
    return out;
}

template <class... A>
engine::lua::LuaValues LuaManager::CallTableFunction(std::string_view table, std::string_view func, const A&... args) {
    engine::lua::LuaValues out;
    if (!m_lua || !m_lua->IsOpen()) return out;
    lua_State* L = m_lua->L();
    engine::lua::CallScope scope(*m_lua->token());  // the call may close the state
    int base = lua_gettop(L);
    if (!m_lua->PushHandlerAndFunction(table, func)) return out;  // handler at base + 1
    engine::lua::PushAll(L, args...);
    if (lua_pcall(L, int(sizeof...(A)), LUA_MULTRET, base + 1) != 0) {
        size_t len = 0;
        const char* text = engine::lua::luaL_tolstring_or(L, -1, &len);
        engine::lua::LogLuaError(std::string_view(text, len));
        lua_settop(L, base);
        return out;
    }
    int top = lua_gettop(L);
    if (top > base + 1) {
        out.reserve(size_t(top - base - 1));
        for (int i = base + 2; i <= top; ++i) out.push_back(engine::lua::LuaValue::FromStack(L, i));
    }
    lua_settop(L, base);
    return out;
}

}  // namespace ClientFramework
