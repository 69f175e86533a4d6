#pragma once
// Input binding for scripts. The framework manager "UserInput" holds one tap and one pan
// recogniser in the gesture system and fans their events out to registered receivers;
// WorldTapForLua gives the scripts named tap handlers on the 3D world: a tap off the UI casts a
// ray from the scripts' camera and hands the hit object to the handler.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/gesture/gesture.h"
#include "engine/lua/refs.h"

namespace engine {
class Camera;
}

namespace ClientFramework {

class InputManager : public Manager {
public:
    class IInputReceiver {
    public:
        virtual ~IInputReceiver() = default;
        virtual void OnGestureTap(engine::TapRecognizer& gesture) = 0;
        virtual void OnGesturePan(engine::PanRecognizer& gesture) = 0;
        virtual void OnGesturePanComplete(engine::PanRecognizer& gesture) = 0;
    };

    static inline float TapMaxDuration = 0.5f;       // seconds
    static inline float TapMaxDeltaMovement = 5.0f;  // centimetres
    static inline float PanMinDistance = 0.5f;       // centimetres

    // New recognisers in place of the current ones (which leave the gesture system); every
    // receiver is subscribed to them.
    void ResetInputManager();
    bool EnableTap() const { return m_enableTap; }
    bool EnablePan() const { return m_enablePan; }
    // Writing the current value does nothing; true adds the recogniser, false removes it.
    void SetEnableTap(bool on);
    void SetEnablePan(bool on);
    // Each receiver once.
    void AddReceiver(IInputReceiver* receiver);
    void RemoveReceiver(IInputReceiver* receiver);

    engine::TapRecognizer* tapRecognizer() const { return m_TapRecognizer.get(); }
    engine::PanRecognizer* panRecognizer() const { return m_PanRecognizer.get(); }

    InputManager() = default;
    InputManager(const InputManager&) : Manager() {}
    void Awake() override;
    void OnDestroy() override;

private:
    struct Subscription {
        IInputReceiver* receiver;
        int tap = 0, pan = 0, panComplete = 0;
    };
    void Subscribe(Subscription& s);

    std::shared_ptr<engine::TapRecognizer> m_TapRecognizer;
    std::shared_ptr<engine::PanRecognizer> m_PanRecognizer;
    bool m_enableTap = false;
    bool m_enablePan = false;
    std::vector<Subscription> m_allReceivers;
};

}  // namespace ClientFramework

// Process-wide: handlers and the camera stay across scene loads until the scripts remove them.
class WorldTapForLua {
public:
    // Registers the named handler; a name already registered is an error (the first handler
    // stays) unless that handler's function went with an earlier launch cycle's Lua state.
    static void AddClick(const std::string& name, const engine::lua::LuaFunction& fn);
    static void RemoveClick(const std::string& name);
    // The object's camera (none when it has none) casts the taps.
    static void SetMainCamera(engine::GameObject* go);

    static engine::Camera* mCam();
    static bool HasClick(const std::string& name);
    // The end of a run of the engine.
    static void ResetAll();

private:
    struct Handler {
        std::shared_ptr<engine::TapRecognizer> recognizer;
        engine::lua::LuaFunction fn;
    };
    static void OnTap(engine::TapRecognizer& tap, const engine::lua::LuaFunction& fn);
    static std::map<std::string, Handler>& mTouches();
};
