#pragma once
// The per-frame beats for the scripts and the driver of their stepwise helpers.
#include <memory>

#include "engine/lua/refs.h"
#include "engine/lua/state.h"
#include "engine/object.h"
#include "engine/task.h"

namespace engine::lua {

// Fires "UpdateBeat" (deltaTime, unscaledDeltaTime) in the update phase, "LateUpdateBeat" and
// then "CoUpdateBeat" in the late phase and "FixedUpdateBeat" (fixedDeltaTime) in each fixed
// step. Does nothing before SetState or after the state closed.
class LuaLooper : public Behaviour {
public:
    LuaLooper() = default;
    LuaLooper(const LuaLooper&) : Behaviour() {}

    void SetState(LuaState* state);
    bool HasState() const { return m_update.valid(); }

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    LuaFunction m_update, m_late, m_fixed;
};

// A function of the base scripts' support table ("update", "tick", ...), or an empty reference.
LuaFunction NativeSupportFunction(lua_State* L, const char* name);

// Resumes the scripts' coroutine.wait / coroutine.step waits once per frame, just after the
// tasks, from the frame after this call: paused while the runner's object is inactive, ended
// with the runner or when the state closes.
void RegisterCoroutines(LuaState& state, Behaviour* runner);

}  // namespace engine::lua
