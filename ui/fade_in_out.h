#pragma once
// Black fades: a full-screen black image faded to opaque (FadeIn) or back to clear (FadeOut) over
// a time, swallowing touches while the colour changes, then a script function and a native action
// are called once the fade time has passed (scaled time). A fade asked for before the panel has
// arrived waits and runs when it arrives.
#include <functional>

#include "core/timer_mgr.h"
#include "engine/lua/refs.h"
#include "engine/object.h"
#include "engine/ui/image.h"

class UI_FadeInOut_Update;

// An engine object so that handles to a closed manager (the scripts' included) read as absent;
// it belongs to the world's object store and is destroyed at the end of the frame that closes it.
class UI_FadeInOut_Manager : public engine::Object {
public:
    using Action = std::function<void()>;
    static constexpr const char* kPanelPath = "UI_FadeInOut_Panel";

    // The manager, made on first use, which requests the panel from its bundle.
    static UI_FadeInOut_Manager* GetInst();
    static bool IsExist();

    void FadeIn(float seconds, const engine::lua::LuaFunction& fn = {}, Action action = {});
    void FadeOut(float seconds, const engine::lua::LuaFunction& fn = {}, Action action = {});
    // Ends everything: the stored request is dropped, the panel closed with its timers first (no
    // callback runs any more; the bundle is released), the manager forgotten.
    void CloseUI();

    engine::Ref<UI_FadeInOut_Update> m_UI_FadeInOut;
    float m_fFadeInTime = -1;
    float m_fFadeOutTime = -1;
    engine::lua::LuaFunction m_kLuaFunc;
    Action m_kAction;

private:
    void OnPanelArrived(engine::GameObject* panel);
    void Request(bool in, float seconds, const engine::lua::LuaFunction& fn, Action action);
};

// On the fade panel template: the black image and the timers of the callbacks.
class UI_FadeInOut_Update : public engine::Behaviour {
public:
    engine::Ref<engine::Image> m_Image_Black;
    GameBase::TimerMgr m_kTimerMgr;

    void FadeIn(float seconds, const engine::lua::LuaFunction& fn, UI_FadeInOut_Manager::Action action);
    void FadeOut(float seconds, const engine::lua::LuaFunction& fn, UI_FadeInOut_Manager::Action action);
    // Clears its timers and closes its panel.
    void CloseUI();

    UI_FadeInOut_Update() = default;
    UI_FadeInOut_Update(const UI_FadeInOut_Update& other) : engine::Behaviour(other), m_Image_Black(other.m_Image_Black) {}
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(m_Image_Black); }
    void Update() override;

private:
    void Fade(float alphaFrom, float alphaTo, float seconds, const engine::lua::LuaFunction& fn, UI_FadeInOut_Manager::Action action);
};
