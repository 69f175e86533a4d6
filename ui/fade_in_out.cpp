/*
 * Runs black fades through a manager, which takes the requests, and a component on the panel,
 * which does the tween and the callbacks. While the panel is absent, Request stores the time and
 * callbacks, and OnPanelArrived starts them; a time of -1 means nothing is stored. The component's
 * Update drives the callback timers, separately from the tween. CloseUI on the manager closes the
 * panel and empties the shared instance slot.
 */
#include "ui/fade_in_out.h"

#include <exception>

#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/lua/stack.h"
#include "engine/tween/ui_tween.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "ui/panel_manager.h"
#include "ui/panel_singleton.h"

namespace {

// Short name for the function that gives access to the slot holding the current manager.
constexpr auto Instance = SingletonInstance<UI_FadeInOut_Manager>;

}  // namespace

UI_FadeInOut_Manager* UI_FadeInOut_Manager::GetInst() { return PanelSingleton(kPanelPath, &UI_FadeInOut_Manager::OnPanelArrived); }

// Only reads the slot, so asking never creates a manager.
bool UI_FadeInOut_Manager::IsExist() { return Instance().get() != nullptr; }

void UI_FadeInOut_Manager::OnPanelArrived(engine::GameObject* panel) {
    auto* fade = panel->GetComponentInChildren<UI_FadeInOut_Update>(true);
    if (!fade) {
        engine::Log::Error(std::string("[FadeInOut] the panel has no UI_FadeInOut_Update: ") + kPanelPath);
        return;
    }
    m_UI_FadeInOut = fade;
    // Both kinds asked for before the panel: the fade-in runs, with the later request's callbacks.
    engine::lua::LuaFunction fn = std::move(m_kLuaFunc);
    // A moved-from std::function has no guaranteed content, so the member is set to null
    // explicitly below.
    Action action = std::move(m_kAction);
    m_kLuaFunc.reset();
    m_kAction = nullptr;
    // Zero is a valid time and counts as a request; only negative values mean none.
    if (m_fFadeInTime >= 0)
        fade->FadeIn(m_fFadeInTime, fn, std::move(action));
    else if (m_fFadeOutTime >= 0)
        fade->FadeOut(m_fFadeOutTime, fn, std::move(action));
    // Clears both times, so a fade-out stored next to a fade-in is dropped rather than run
    // afterwards.
    m_fFadeInTime = m_fFadeOutTime = -1;
}

void UI_FadeInOut_Manager::FadeIn(float seconds, const engine::lua::LuaFunction& fn, Action action) {
    Request(true, seconds, fn, std::move(action));
}

void UI_FadeInOut_Manager::FadeOut(float seconds, const engine::lua::LuaFunction& fn, Action action) {
    Request(false, seconds, fn, std::move(action));
}

void UI_FadeInOut_Manager::Request(bool in, float seconds, const engine::lua::LuaFunction& fn, Action action) {
    if (UI_FadeInOut_Update* fade = m_UI_FadeInOut.get()) {
        if (in)
            fade->FadeIn(seconds, fn, std::move(action));
        else
            fade->FadeOut(seconds, fn, std::move(action));
        (in ? m_fFadeInTime : m_fFadeOutTime) = -1;
        return;
    }
    (in ? m_fFadeInTime : m_fFadeOutTime) = seconds;
    // Both kinds share one pair of callbacks. After FadeIn(0.5) and then FadeOut(0.3) without a
    // panel, both times are stored but only the second call's callbacks are left.
    m_kLuaFunc = fn;
    m_kAction = std::move(action);
}

void UI_FadeInOut_Manager::CloseUI() {
    m_kLuaFunc.reset();
    m_kAction = nullptr;
    if (UI_FadeInOut_Update* fade = m_UI_FadeInOut.get()) fade->CloseUI();
    m_UI_FadeInOut.reset();
    // The slot is emptied only if it still holds this manager, so closing an older one leaves its
    // successor in place.
    if (Instance().get() == this) Instance().reset();
    engine::Destroy(this);
}

// ---------------- the fade component ----------------

void UI_FadeInOut_Update::Deserialize(const nlohmann::json& fields) {
    if (fields.contains("m_Image_Black")) m_Image_Black = engine::ReferenceField<engine::Image>(fields, "m_Image_Black");
}

void UI_FadeInOut_Update::Update() { m_kTimerMgr.OnUpdate(engine::Time::deltaTime()); }

void UI_FadeInOut_Update::FadeIn(float seconds, const engine::lua::LuaFunction& fn, UI_FadeInOut_Manager::Action action) {
    Fade(0, 1, seconds, fn, std::move(action));
}

void UI_FadeInOut_Update::FadeOut(float seconds, const engine::lua::LuaFunction& fn, UI_FadeInOut_Manager::Action action) {
    Fade(1, 0, seconds, fn, std::move(action));
}

void UI_FadeInOut_Update::Fade(float alphaFrom, float alphaTo, float seconds, const engine::lua::LuaFunction& fn,
                               UI_FadeInOut_Manager::Action action) {
    engine::Image* image = m_Image_Black.get();
    // Without the image neither the tween nor the timer starts, so the callbacks do not run
    // either.
    if (!image) return;
    // The tween's end callback holds this handle instead of the raw pointer, because the image may
    // be destroyed before the fade ends.
    engine::Ref<engine::Image> black(image);
    auto* tween = engine::UITweenColor::Begin(image->gameObject(), seconds, engine::Color(0, 0, 0, alphaTo));
    tween->from = engine::Color(0, 0, 0, alphaFrom);
    tween->delay = 0;
    // Touches are swallowed while the colour changes; the black stays but lets them through.
    tween->onFinished = {[black] {
        if (engine::Image* i = black.get()) i->SetRaycastTarget(false);
    }};
    // A fade of 0 s has no colour change to cover, so it does not block touches.
    image->SetRaycastTarget(seconds > 0);
    // The callbacks are captured by value, since the caller's references are gone when the timer
    // fires. Waits from earlier fades are not cleared here.
    m_kTimerMgr.Wait(seconds, [fn, action = std::move(action)] {
        if (fn.valid()) fn.Call();
        if (!action) return;
        // A standard exception from the native action is logged here instead of travelling up
        // through the timer manager into Update.
        try {
            action();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("[FadeInOut] the fade's action failed: ") + e.what());
        }
    });
}

void UI_FadeInOut_Update::CloseUI() {
    m_kTimerMgr.Clear();
    ClientFramework::PanelManager::ClosePanelUI(gameObject(), false);
}
