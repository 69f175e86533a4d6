#pragma once
// Components that shape pointer input on UI objects:
//   LongPressEventTrigger tells down, tap, long press (optionally repeating) and up apart;
//   EventForward hands a click on itself to a target object (the tutorial's click-through);
//   EventPass hands a click on itself to the objects below it;
//   PointerTrigger raises an event on click.
#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_event.h"

class LongPressEventTrigger : public engine::Behaviour,
                              public engine::IPointerDownHandler,
                              public engine::IPointerUpHandler,
                              public engine::IPointerExitHandler {
public:
    LongPressEventTrigger() = default;
    // A copy takes the settings, not the listeners or the press under way.
    LongPressEventTrigger(const LongPressEventTrigger& o)
        : Behaviour(o), TimeInterval(o.TimeInterval), TimeDelay(o.TimeDelay), IsRepeat(o.IsRepeat) {}

    float TimeInterval = 0.1f;  // between repeated long presses, game time
    float TimeDelay = 1.0f;     // hold time before the long press
    bool IsRepeat = false;
    engine::UIEvent<> OnLongPress, OnPress, OnUp, OnDown;

    bool isPointDown = false;
    float lastInvokeTime = 0;  // game time of the last long press since the press (0: none)
    float m_Delay = 0;         // hold time left

    void Start() override { m_Delay = TimeDelay; }
    void Update() override;
    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerExit(engine::PointerEventData& e) override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void ResetPress();
};

class EventForward : public engine::Behaviour, public engine::IPointerClickHandler {
public:
    EventForward() = default;
    EventForward(const EventForward& o) : Behaviour(o), Target(o.Target), SuccessAction(o.SuccessAction) {}

    engine::Ref<engine::GameObject> Target;
    std::function<void()> SuccessAction;

    // Nothing without a target or while the shared click throttle counts down; else the click
    // goes to the target's own click handlers and, when it has one, SuccessAction runs.
    void OnPointerClick(engine::PointerEventData& e) override;
    void DoSuccess();
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(Target); }
};

class EventPass : public engine::Behaviour, public engine::IPointerClickHandler {
public:
    // The click goes to each object under the pointer in hit order (this one skipped), each
    // time with the click throttle cleared and UITools::IsPassedEvent set, until one whose
    // graphic is a raycast target took it.
    void OnPointerClick(engine::PointerEventData& e) override;
    // Logs "===> path a/b/c" for this object.
    void PrintPath();
};

class PointerTrigger : public engine::Behaviour, public engine::IPointerClickHandler {
public:
    PointerTrigger() = default;
    PointerTrigger(const PointerTrigger& o) : Behaviour(o) {}

    engine::UIEvent<> OnClick;
    void OnPointerClick(engine::PointerEventData&) override { OnClick.Invoke(); }
};
