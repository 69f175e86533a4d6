/*
 * Turns raw pointer events into down, tap, long-press and up events, and relays clicks to other
 * objects. A long press is timed in Update, which runs down the hold time set by OnPointerDown.
 * The two click relays treat the shared throttle of DelayLuaFun differently: EventForward obeys
 * it, while EventPass clears it before each hand-over.
 */
#include "ui/event_relays.h"

#include <vector>

#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "ui/delay_lua_fun.h"
#include "ui/ui_tools.h"

// ---------------- LongPressEventTrigger ----------------

void LongPressEventTrigger::Update() {
    if (!isPointDown) return;
    // The hold time is not refilled during a press, so once it is used up every later frame gets
    // past the test below.
    m_Delay -= engine::Time::deltaTime();
    if (m_Delay > 0) return;
    float now = engine::Time::time();
    if (IsRepeat) {
        // The press starts with a stamp of 0, so the first call normally comes as soon as the hold
        // time is over; later ones need more than TimeInterval since the last.
        if (now - lastInvokeTime > TimeInterval) {
            lastInvokeTime = now;
            OnLongPress.Invoke();
        }
    } else if (lastInvokeTime == 0) {
        lastInvokeTime = now;
        OnLongPress.Invoke();
    }
}

void LongPressEventTrigger::OnPointerDown(engine::PointerEventData&) {
    isPointDown = true;
    lastInvokeTime = 0;
    m_Delay = TimeDelay;
    OnDown.Invoke();
}

void LongPressEventTrigger::OnPointerUp(engine::PointerEventData& e) {
    // A tap is a press that was not dragged, did not leave the object and had no long press;
    // repeating triggers never report one. This reads the press state, so ResetPress has to come
    // last.
    if (isPointDown && !IsRepeat && lastInvokeTime == 0 && !e.dragging) OnPress.Invoke();
    OnUp.Invoke();
    ResetPress();
}

// Leaving the object ends the press without OnUp, and coming back does not resume it.
void LongPressEventTrigger::OnPointerExit(engine::PointerEventData&) { ResetPress(); }

void LongPressEventTrigger::ResetPress() {
    lastInvokeTime = 0;
    isPointDown = false;
    m_Delay = TimeDelay;
}

void LongPressEventTrigger::Deserialize(const nlohmann::json& fields) {
    TimeInterval = fields.value("TimeInterval", TimeInterval);
    TimeDelay = fields.value("TimeDelay", TimeDelay);
    IsRepeat = fields.value("IsRepeat", IsRepeat);
}

// ---------------- EventForward ----------------

void EventForward::OnPointerClick(engine::PointerEventData& e) {
    engine::GameObject* target = Target.get();
    if (!target || ClientFramework::DelayLuaFun::IsInCountDown()) return;
    bool handled = engine::ExecuteEvents::Execute(target, e, engine::ExecuteEvents::pointerClickHandler);
    if (handled) DoSuccess();
}

void EventForward::DoSuccess() {
    // A copy runs: the handler may replace or clear itself.
    if (auto action = SuccessAction) action();
}

void EventForward::Deserialize(const nlohmann::json& fields) {
    if (fields.contains("Target")) Target = engine::ReferenceField<engine::GameObject>(fields, "Target");
}

// ---------------- EventPass ----------------

void EventPass::OnPointerClick(engine::PointerEventData& e) {
    engine::EventSystem* system = engine::EventSystem::current();
    if (!system) return;
    std::vector<engine::RaycastResult> hits;
    system->RaycastAll(e, hits);
    for (const engine::RaycastResult& hit : hits) {
        engine::GameObject* go = hit.gameObject.get();
        // Skipping its own object keeps the click from coming straight back to this handler.
        if (!go || go == gameObject()) continue;
        // A handler that went through the throttle has just stamped the shared time, which would
        // block the next object's handler for 0.2 s.
        ClientFramework::DelayLuaFun::ClearTime();
        UITools::IsPassedEvent = true;
        engine::ExecuteEvents::ExecuteHierarchy(go, e, engine::ExecuteEvents::pointerClickHandler);
        UITools::IsPassedEvent = false;
        auto* graphic = go->GetComponent<engine::Graphic>();
        // Only the graphic decides whether to stop, not whether a handler ran; objects without a
        // graphic let the click go on.
        if (graphic && graphic->raycastTarget()) break;
    }
}

void EventPass::PrintPath() {
    std::string path;
    // Walks up to the root and puts each parent's name in front: c, then b/c, then a/b/c.
    for (engine::Transform* t = transform(); t; t = t->parent()) path = t->gameObject()->name() + (path.empty() ? "" : "/" + path);
    engine::Log::Info("===> path " + path);
}
