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
    // The manager registered as "LuaManager", or nothing; looked up again only when the
    // registry changed (every named call from native code asks), a destroyed one reads as absent.
    static LuaManager* Registered() {
        if (s_registeredAt != Facade::RegistryVersion()) FindRegistered();
        return s_registered.get();
    }

private:
    static void FindRegistered();
    static inline uint64_t s_registeredAt = ~uint64_t(0);
    static inline engine::Ref<LuaManager> s_registered;
    void OpenNativeModules();
    // The n values from first on, converted (none when n is not above 0).
    static void ReadResults(lua_State* L, int first, int n, engine::lua::LuaValues& out) {
        if (n <= 0) return;
        out.reserve(size_t(n));
        for (int i = first; i < first + n; ++i) out.push_back(engine::lua::LuaValue::FromStack(L, i));
    }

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
    engine::lua::NativeCall call(*m_lua->token());  // the call may close the state
    lua_State* L = call.L();
    if (!m_lua->PushFunction(funcName)) return out;
    engine::lua::PushAll(L, args...);
    ReadResults(L, call.first(), call.RunAll(int(sizeof...(A))), out);
    return out;
}

template <class... A>
engine::lua::LuaValues LuaManager::CallTableFunction(std::string_view table, std::string_view func, const A&... args) {
    engine::lua::LuaValues out;
    if (!m_lua || !m_lua->IsOpen()) return out;
    engine::lua::NativeCall call(*m_lua->token());  // the call may close the state
    lua_State* L = call.L();
    m_lua->PushTableCall(table, func, int(sizeof...(A)));
    engine::lua::PushAll(L, args...);
    int n = call.RunAll(int(sizeof...(A)));
    if (!engine::lua::LuaState::MissingResult(L, call.first(), n)) ReadResults(L, call.first(), n, out);
    return out;
}

}  // namespace ClientFramework
