#pragma once
// A game module ticked by the game manager: fixed steps on scaled and unscaled time, the frame
// update, the late phase and the application's quit.
#include <cstdint>

namespace ClientFramework {

class GameModule {
public:
    virtual ~GameModule() = default;
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnScaledFixedUpdate(uint64_t scaledStep) {}
    virtual void OnUnscaledFixedUpdate(uint64_t unscaledStep) {}
    virtual void OnLateUpdate() {}
    virtual void Close() {}
};

}  // namespace ClientFramework
