/*
 * Turns engine gestures into calls on C++ receivers and Lua functions. InputManager shares one tap
 * and one pan recogniser among its receivers and keeps the subscription tokens needed to detach
 * each of them. WorldTapForLua instead creates one tap recogniser for each named click, casts a
 * ray from a shared camera and passes the object that was hit to the Lua function.
 */
#include "core/input_manager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/lua/stack.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/world.h"

namespace ClientFramework {

void InputManager::Awake() {
    // The recognisers have to exist before the gestures are switched on: Enable records the flag
    // even without a recogniser, and a second write of the same value would then do nothing.
    ResetInputManager();
    SetEnableTap(true);
    SetEnablePan(true);
}

void InputManager::OnDestroy() {
    SetEnableTap(false);
    SetEnablePan(false);
}

void InputManager::ResetInputManager() {
    if (m_TapRecognizer) engine::Gestures::Remove(m_TapRecognizer.get());
    if (m_PanRecognizer) engine::Gestures::Remove(m_PanRecognizer.get());
    m_TapRecognizer = std::make_shared<engine::TapRecognizer>(TapMaxDuration, TapMaxDeltaMovement);
    m_PanRecognizer = std::make_shared<engine::PanRecognizer>(PanMinDistance);
    // The stored tokens belong to the previous recognisers, so every receiver is subscribed again
    // and its tokens are overwritten.
    for (Subscription& s : m_allReceivers) Subscribe(s);
}

namespace {

// Writing the current value does nothing; otherwise the recogniser joins or leaves the system.
void Enable(bool& flag, bool on, const std::shared_ptr<engine::GestureRecognizer>& recognizer) {
    if (on == flag) return;
    flag = on;
    if (!recognizer) return;
    if (on)
        engine::Gestures::Add(recognizer);
    else
        engine::Gestures::Remove(recognizer.get());
}

}  // namespace

void InputManager::SetEnableTap(bool on) { Enable(m_enableTap, on, m_TapRecognizer); }
void InputManager::SetEnablePan(bool on) { Enable(m_enablePan, on, m_PanRecognizer); }

void InputManager::Subscribe(Subscription& s) {
    // The lambdas capture the receiver itself, not the Subscription, whose address changes when
    // the vector grows or erases. The pointer is not owned, so a receiver must be removed before
    // it is destroyed.
    IInputReceiver* r = s.receiver;
    s.tap = m_TapRecognizer->OnRecognized.Add([r](engine::TapRecognizer& g) { r->OnGestureTap(g); });
    s.pan = m_PanRecognizer->OnRecognized.Add([r](engine::PanRecognizer& g) { r->OnGesturePan(g); });
    s.panComplete = m_PanRecognizer->OnComplete.Add([r](engine::PanRecognizer& g) { r->OnGesturePanComplete(g); });
}

void InputManager::AddReceiver(IInputReceiver* receiver) {
    if (!receiver) return;
    auto known = [receiver](const Subscription& s) { return s.receiver == receiver; };
    if (std::any_of(m_allReceivers.begin(), m_allReceivers.end(), known)) return;
    m_allReceivers.push_back({receiver});
    // Before Awake there are no recognisers yet; the receiver is then only listed, and
    // ResetInputManager subscribes it later.
    if (m_TapRecognizer && m_PanRecognizer) Subscribe(m_allReceivers.back());
}

void InputManager::RemoveReceiver(IInputReceiver* receiver) {
    auto it = std::find_if(m_allReceivers.begin(), m_allReceivers.end(), [receiver](const Subscription& s) { return s.receiver == receiver; });
    if (it == m_allReceivers.end()) return;
    if (m_TapRecognizer) m_TapRecognizer->OnRecognized.Remove(it->tap);
    if (m_PanRecognizer) {
        m_PanRecognizer->OnRecognized.Remove(it->pan);
        m_PanRecognizer->OnComplete.Remove(it->panComplete);
    }
    m_allReceivers.erase(it);
}

}  // namespace ClientFramework

// ---------------- world taps ----------------

namespace {

engine::Ref<engine::Camera>& Cam() {
    static engine::Ref<engine::Camera> cam;
    return cam;
}

[[maybe_unused]] const bool g_worldTapReset = engine::World::AddProcessReset([] { WorldTapForLua::ResetAll(); });

}  // namespace

std::map<std::string, WorldTapForLua::Handler>& WorldTapForLua::mTouches() {
    static std::map<std::string, Handler> touches;
    return touches;
}

void WorldTapForLua::ResetAll() {
    mTouches().clear();
    Cam().reset();
}

engine::Camera* WorldTapForLua::mCam() { return Cam().get(); }

bool WorldTapForLua::HasClick(const std::string& name) { return mTouches().contains(name); }

void WorldTapForLua::AddClick(const std::string& name, const engine::lua::LuaFunction& fn) {
    auto& touches = mTouches();
    if (auto it = touches.find(name); it != touches.end()) {
        // A handler whose function went with its launch cycle's Lua state is no handler.
        if (it->second.fn.valid()) throw std::runtime_error("WorldTapForLua: a click named " + name + " is already registered");
        // The recogniser is taken out of the gesture system through the map entry's pointer, so
        // this has to come before the erase.
        engine::Gestures::Remove(it->second.recognizer.get());
        touches.erase(it);
    }
    auto tap = std::make_shared<engine::TapRecognizer>(0.5f, 1.0f);
    // The function is copied into the callback, and a second copy in the Handler lets a later
    // AddClick test whether it is still valid.
    tap->OnRecognized.Add([fn](engine::TapRecognizer& g) { OnTap(g, fn); });
    touches[name] = Handler{tap, fn};
    engine::Gestures::Add(tap);
}

void WorldTapForLua::RemoveClick(const std::string& name) {
    auto& touches = mTouches();
    auto it = touches.find(name);
    if (it == touches.end()) return;
    engine::Gestures::Remove(it->second.recognizer.get());
    touches.erase(it);
}

// A null object clears the camera, and OnTap then ignores taps until another one is set.
void WorldTapForLua::SetMainCamera(engine::GameObject* go) { Cam() = go ? go->GetComponent<engine::Camera>() : nullptr; }

void WorldTapForLua::OnTap(engine::TapRecognizer& tap, const engine::lua::LuaFunction& fn) {
    engine::Camera* cam = Cam().get();
    // The camera is looked up at each tap, so a change applies to clicks registered earlier. Taps
    // on the UI do not reach the world, and a function whose Lua state has closed is skipped even
    // though its recogniser may still fire.
    if (tap.isOnUGUI() || !cam || !fn.valid()) return;
    glm::vec2 at = tap.position();
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(cam->ScreenPointToRay(glm::vec3(at, 0.0f)), &hit)) return;
    if (engine::Collider* collider = hit.collider) fn.Call(collider->gameObject());
}
