#pragma once
// One bound click function with its throttle state. The class-level click time is the one
// throttle shared by every throttled button of the client, the world taps and the click
// forwarding of the widgets: a click passes unless the last passed one was less than 0.2 s of
// game time ago. Toggles are throttled per holder and need more than 0.2 s.
//
// Holders come from a process-wide pool and go back to it. Each release starts a new binding
// generation, so a control listener made for an earlier binding of a reused holder can tell
// that it is stale.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/lua/refs.h"
#include "engine/lua/stack.h"  // the bodies of the call templates

namespace ClientFramework {

class DelayLuaFun {
public:
    // The script-facing constructor: a holder outside the pool.
    DelayLuaFun() = default;

    engine::lua::LuaFunction Func;
    bool EnableDelay = true;
    float _prevToggleTime = 0;

    static constexpr float Interval = 0.2f;
    static float _prevTime;

    // A released holder when there is one, else a new one (throttle on, no function).
    static std::shared_ptr<DelayLuaFun> Get();
    // Back to the pool: the function is disposed and the throttle turned on again.
    static void Release(std::shared_ptr<DelayLuaFun> holder);
    uint64_t generation() const { return m_generation; }

    static void SetNow();
    static void ClearTime() { _prevTime = 0; }
    static bool IsInCountDown();

    bool CanInvoke() const { return !EnableDelay || !IsInCountDown(); }
    // When it may: calls the function (when there is one) and stamps the shared click time,
    // also with the throttle off. False when it may not or the call raised (then no stamp).
    template <class... A>
    bool Invoke(const A&... args) {
        if (!CanInvoke()) return false;
        if (Func.valid() && !Func.Call(args...)) return false;
        SetNow();
        return true;
    }
    bool CanInvokeToggle() const;
    // When it may: calls the function (when there is one) and stamps this holder's toggle time.
    // False when it may not or the call raised.
    template <class... A>
    bool InvokeToggle(const A&... args) {
        if (!CanInvokeToggle()) return false;
        if (Func.valid() && !Func.Call(args...)) return false;
        _prevToggleTime = Now();
        return true;
    }

    static size_t PooledCount() { return _pool().size(); }
    // The end of a run of the engine: the click time from 0 again, the pool emptied.
    static void ResetAll();

private:
    static float Now();
    void _Clear();
    static std::vector<std::shared_ptr<DelayLuaFun>>& _pool();
    uint64_t m_generation = 0;
};

}  // namespace ClientFramework
