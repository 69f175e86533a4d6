/*
 * Passes or holds back clicks by comparing game time with one shared stamp, and recycles click
 * holders through a static pool. Get takes the holder released last; Release clears a holder
 * before pooling it, so whatever Get returns is ready to bind.
 */
#include "ui/delay_lua_fun.h"

#include "engine/world.h"

namespace ClientFramework {

float DelayLuaFun::_prevTime = 0;

namespace {
// The shared click time and the pool belong to one run of the engine.
[[maybe_unused]] const bool g_throttleReset = engine::World::AddProcessReset([] { DelayLuaFun::ResetAll(); });
}  // namespace

std::vector<std::shared_ptr<DelayLuaFun>>& DelayLuaFun::_pool() {
    static std::vector<std::shared_ptr<DelayLuaFun>> pool;
    return pool;
}

// Without a world the time reads as 0 and no caller has to test for one.
float DelayLuaFun::Now() {
    engine::World* world = engine::World::TryCurrent();
    return world ? float(world->time().time) : 0.0f;
}

std::shared_ptr<DelayLuaFun> DelayLuaFun::Get() {
    auto& pool = _pool();
    if (pool.empty()) return std::make_shared<DelayLuaFun>();
    std::shared_ptr<DelayLuaFun> holder = std::move(pool.back());
    pool.pop_back();
    return holder;
}

void DelayLuaFun::Release(std::shared_ptr<DelayLuaFun> holder) {
    if (!holder) return;
    holder->_Clear();
    _pool().push_back(std::move(holder));
}

void DelayLuaFun::_Clear() {
    Func.reset();
    EnableDelay = true;
    ++m_generation;
}

void DelayLuaFun::ResetAll() {
    ClearTime();
    _pool().clear();
}

void DelayLuaFun::SetNow() { _prevTime = Now(); }

// With a stamp of 10.0, a click at 10.1 is held back and one at 10.3 passes.
bool DelayLuaFun::IsInCountDown() { return Now() - _prevTime < Interval; }

bool DelayLuaFun::CanInvokeToggle() const { return !EnableDelay || Now() - _prevToggleTime > Interval; }

}  // namespace ClientFramework
