/*
 * Carries the events of a scene object's controls to Lua functions or native actions. A Lua
 * binding first removes the object's earlier one, stores its functions in maps under the instance
 * id, makes a token with the extra arguments and adds listeners that hold the token weakly. On an
 * event the listener checks that the token still lives, calls the function in the form of the
 * binding and, if the call succeeded, ends with AfterTrigger. Removing or clearing a binding drops
 * the token, which silences listeners left on a control. OnDestroy clears the bindings after the
 * script table had its turn.
 */
#include "ui/lua_behaviour.h"

#include <utility>

#include "core/util_call.h"
#include "engine/ui/rect_transform.h"  // before selectable.h, which needs it whole
#include "engine/ui/selectable.h"
#include "ui/button_sound.h"
#include "ui/event_relays.h"

namespace ClientFramework {

namespace {

constexpr int32_t kDefaultClickSound = 201;

int Key(const engine::GameObject* go) { return go->GetInstanceID(); }

}  // namespace

// ---------------- lifecycle ----------------

void LuaBehaviour::Awake() { CallMethod(gameObject()->name(), "Awake", gameObject()); }

void LuaBehaviour::Start() { CallMethod(gameObject()->name(), "Start"); }

void LuaBehaviour::OnDestroy() {
    // The table may still use its bindings in its own OnDestroy.
    CallMethod(gameObject()->name(), "OnDestroy");
    // Hands the pooled holders back; after this, listeners still attached to Lua-bound controls
    // find no token.
    ClearClick();
    AfterTrigger = nullptr;
}

void LuaBehaviour::OnClick() { CallMethod(gameObject()->name(), "OnClick"); }

void LuaBehaviour::OnClickEvent(engine::GameObject* go) { CallMethod(gameObject()->name(), "OnClick", go); }

// ---------------- calls in the forms of a binding ----------------

template <class... Extra>
bool LuaBehaviour::CallWith(const LuaFunction& fn, const Form& form, engine::GameObject* go, const Extra&... extra) {
    // A missing function counts as a success, so the caller still goes on to the hook.
    if (!fn.valid()) return true;
    // The order is self, object, data, then the extra values. A form with data only and no extras
    // calls fn(object, data).
    if (form.withSelf && form.withData) return fn.Call(form.self, go, form.data, extra...);
    if (form.withSelf) return fn.Call(form.self, go, extra...);
    if (form.withData) return fn.Call(go, form.data, extra...);
    return fn.Call(go, extra...);
}

template <class... Extra>
bool LuaBehaviour::InvokeWith(DelayLuaFun& fun, const Form& form, engine::GameObject* go, const Extra&... extra) {
    if (form.withSelf && form.withData) return fun.Invoke(form.self, go, form.data, extra...);
    if (form.withSelf) return fun.Invoke(form.self, go, extra...);
    if (form.withData) return fun.Invoke(go, form.data, extra...);
    return fun.Invoke(go, extra...);
}

// As InvokeWith, but through the holder's toggle call. With self and data and the toggle switched
// on, the function gets (self, object, data, true).
template <class... Extra>
bool LuaBehaviour::InvokeToggleWith(DelayLuaFun& fun, const Form& form, engine::GameObject* go, const Extra&... extra) {
    if (form.withSelf && form.withData) return fun.InvokeToggle(form.self, go, form.data, extra...);
    if (form.withSelf) return fun.InvokeToggle(form.self, go, extra...);
    if (form.withData) return fun.InvokeToggle(go, form.data, extra...);
    return fun.InvokeToggle(go, extra...);
}

std::weak_ptr<const LuaBehaviour::Form> LuaBehaviour::TokenFor(std::map<int, Token>& tokens, engine::GameObject* go, Form form) {
    Token& token = tokens[Key(go)];
    // The map holds the one lasting strong pointer, so replacing it expires the token of an
    // earlier binding at once, unless one of its listeners is running just then.
    token = std::make_shared<const Form>(std::move(form));
    return token;
}

std::shared_ptr<DelayLuaFun> LuaBehaviour::_AddClickFun(engine::GameObject* go, const LuaFunction& fn, bool throttle) {
    std::shared_ptr<DelayLuaFun> fun = DelayLuaFun::Get();
    fun->Func = fn;
    fun->EnableDelay = throttle;
    // Overwrites the entry without releasing an old holder to the pool, so RemoveClick has to run
    // before; both callers do that.
    buttons[Key(go)] = Holder{engine::Ref<engine::GameObject>(go), fun};
    return fun;
}

// ---------------- clicks and toggles ----------------

void LuaBehaviour::AddClick(engine::GameObject* go, const LuaFunction& fn, bool throttle) { BindClick(go, fn, Form{}, throttle); }

void LuaBehaviour::AddClick(engine::GameObject* go, const LuaFunction& fn, const LuaTable& self, bool throttle) {
    Form form;
    form.withSelf = true;
    form.self = self;
    BindClick(go, fn, std::move(form), throttle);
}

void LuaBehaviour::AddClick(engine::GameObject* go, const LuaFunction& fn, const LuaTable& self, const LuaTable& data, bool throttle) {
    Form form;
    form.withSelf = form.withData = true;
    form.self = self;
    form.data = data;
    BindClick(go, fn, std::move(form), throttle);
}

void LuaBehaviour::BindClick(engine::GameObject* go, const LuaFunction& fn, Form form, bool throttle) {
    // An invalid function returns before RemoveClick, so the earlier binding stays in force.
    if (!go || !fn.valid()) return;
    RemoveClick(go);
    std::weak_ptr<DelayLuaFun> weakFun = _AddClickFun(go, fn, throttle);
    std::weak_ptr<const Form> token = TokenFor(m_clickTokens, go, std::move(form));
    engine::Ref<LuaBehaviour> self(this);
    engine::Ref<engine::GameObject> object(go);
    if (auto* button = go->GetComponent<engine::Button>()) {
        button->onClick.AddListener([self, object, token, weakFun] {
            // The two locals keep arguments and holder alive during the call, even when the
            // function unbinds this very object.
            std::shared_ptr<const Form> form = token.lock();
            std::shared_ptr<DelayLuaFun> f = weakFun.lock();
            // CanInvoke comes before the sound, so a click dropped by the throttle stays silent.
            if (!self || !object || !form || !f || !f->CanInvoke()) return;
            self->PlayButtonSound(object.get());
            if (!InvokeWith(*f, *form, object.get())) return;
            self->CallAfterTrigger(object.get());
        });
    } else if (auto* toggle = go->GetComponent<engine::Toggle>()) {
        toggle->onValueChanged.AddListener([self, object, token, weakFun](bool on) {
            std::shared_ptr<const Form> form = token.lock();
            std::shared_ptr<DelayLuaFun> f = weakFun.lock();
            if (!self || !object || !form || !f) return;
            // A toggle has no CanInvoke test up front; the holder decides inside the call, and a
            // false return skips both sound and hook.
            if (!InvokeToggleWith(*f, *form, object.get(), on)) return;
            self->PlayButtonSound(object.get());
            self->CallAfterTrigger(object.get());
        });
    }
}

// The maps stay untouched: HasClickBinding and ClickBindingCount do not see a native action, and
// ClearClick does not silence it, as its listener holds no token. RemoveClick does take it off,
// because it empties the button's onClick.
void LuaBehaviour::AddClick(engine::GameObject* go, Action action) {
    if (!go || !action) return;
    auto* button = go->GetComponent<engine::Button>();
    if (!button) return;
    button->onClick.RemoveAllListeners();
    engine::Ref<LuaBehaviour> self(this);
    engine::Ref<engine::GameObject> object(go);
    button->onClick.AddListener([self, object, action = std::move(action)] {
        if (!self || !object) return;
        action(object.get());
        ButtonSound& sound = ButtonSound::Get();
        // Each of the three sound functions may be unset, so they are tested before use. An object
        // without its own id plays 201 here, whereas PlayButtonSound would turn to the Lua table.
        if (sound.hasAudioManager && sound.hasAudioManager() && sound.playSE) {
            std::optional<int32_t> id = sound.soundIdOf ? sound.soundIdOf(object.get()) : std::nullopt;
            sound.playSE(id.value_or(kDefaultClickSound));
        }
        self->CallAfterTrigger(object.get());
    });
}

// ---------------- long presses ----------------

void LuaBehaviour::AddLongClick(engine::GameObject* go, float delay, const LuaFunction& longFn) {
    if (!longFn.valid()) return;
    LongClick spec;
    spec.delay = delay;
    spec.longFn = longFn;
    BindLongClick(go, std::move(spec));
}

void LuaBehaviour::AddLongClick(engine::GameObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                                const LuaFunction& upFn, const LuaRef& data) {
    // One function is enough. With only shortFn given, the long press and the release still get
    // listeners, which then run nothing but the hook.
    if (!longFn.valid() && !shortFn.valid() && !upFn.valid()) return;
    LongClick spec;
    spec.delay = delay;
    spec.longFn = longFn;
    spec.shortFn = shortFn;
    spec.upFn = upFn;
    spec.takesUp = true;
    spec.form.withData = true;
    spec.form.data = data;
    BindLongClick(go, std::move(spec));
}

void LuaBehaviour::AddLongClick(engine::GameObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                                const LuaFunction& downFn, const LuaFunction& upFn, const LuaRef& data) {
    if (!longFn.valid() && !shortFn.valid() && !downFn.valid() && !upFn.valid()) return;
    LongClick spec;
    spec.delay = delay;
    spec.longFn = longFn;
    spec.shortFn = shortFn;
    spec.downFn = downFn;
    spec.upFn = upFn;
    // Both flags follow the chosen overload and not the functions, so an empty downFn still lets
    // the hook run when the press begins.
    spec.takesDown = spec.takesUp = true;
    spec.form.withData = true;
    spec.form.data = data;
    BindLongClick(go, std::move(spec));
}

void LuaBehaviour::AddLongClick(engine::GameObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                                const LuaFunction& downFn, const LuaFunction& upFn, bool throttle) {
    if (!longFn.valid() && !shortFn.valid() && !downFn.valid() && !upFn.valid()) return;
    LongClick spec;
    spec.delay = delay;
    spec.longFn = longFn;
    spec.shortFn = shortFn;
    spec.downFn = downFn;
    spec.upFn = upFn;
    spec.takesDown = spec.takesUp = true;
    spec.throttle = throttle;
    BindLongClick(go, std::move(spec));
}

void LuaBehaviour::AddLongClick(engine::GameObject* go, float delay, float interval, const LuaFunction& longFn) {
    if (!longFn.valid()) return;
    LongClick spec;
    spec.delay = delay;
    // Setting the interval is what makes the press repeat; the forms without it leave the optional
    // empty.
    spec.interval = interval;
    spec.longFn = longFn;
    BindLongClick(go, std::move(spec));
}

void LuaBehaviour::AddLongClick(engine::GameObject* go, float delay, float interval, const LuaFunction& longFn,
                                const LuaFunction& shortFn, const LuaFunction& upFn, const LuaRef& data) {
    if (!longFn.valid() && !shortFn.valid() && !upFn.valid()) return;
    LongClick spec;
    spec.delay = delay;
    spec.interval = interval;
    spec.longFn = longFn;
    spec.shortFn = shortFn;
    spec.upFn = upFn;
    spec.takesUp = true;
    spec.form.withData = true;
    spec.form.data = data;
    BindLongClick(go, std::move(spec));
}

void LuaBehaviour::BindLongClick(engine::GameObject* go, LongClick spec) {
    if (!go) return;
    // Clears the object's entries in the click and long-press maps, so a function left out of this
    // binding cannot be found from an earlier one.
    RemoveClick(go);
    int key = Key(go);
    if (spec.longFn.valid()) buttons_long[key] = spec.longFn;
    if (spec.downFn.valid()) buttons_down[key] = spec.downFn;
    if (spec.upFn.valid()) buttons_up[key] = spec.upFn;

    auto* trigger = go->GetComponent<LongPressEventTrigger>();
    if (!trigger) trigger = go->AddComponent<LongPressEventTrigger>();
    trigger->TimeDelay = spec.delay;
    trigger->IsRepeat = spec.interval.has_value();
    if (spec.interval) trigger->TimeInterval = *spec.interval;

    // One token serves all the events of the trigger, so dropping it silences them together.
    std::weak_ptr<const Form> token = TokenFor(m_clickTokens, go, std::move(spec.form));
    engine::Ref<LuaBehaviour> self(this);
    engine::Ref<engine::GameObject> object(go);
    // Long, down and up: the function when given, then the hook (also without a function).
    auto relay = [self, object, token](std::map<int, LuaFunction> LuaBehaviour::*fns) {
        // Captures which map to look in, not the function; the lookup at event time uses what is
        // bound then.
        return [self, object, token, fns] {
            std::shared_ptr<const Form> form = token.lock();
            if (!self || !object || !form) return;
            auto& map = (*self.get()).*fns;
            auto it = map.find(Key(object.get()));
            // Calls a copy, since the function may erase or rebind its own map entry while it
            // runs.
            if (it != map.end() && !CallWith(LuaFunction(it->second), *form, object.get())) return;
            self->CallAfterTrigger(object.get());
        };
    };
    trigger->OnLongPress.AddListener(relay(&LuaBehaviour::buttons_long));
    // Only the short press goes through a holder and the throttle, and so into buttons; a
    // long-press binding without shortFn is not reported by HasClickBinding. No button sound is
    // played on this path.
    if (spec.shortFn.valid()) {
        std::weak_ptr<DelayLuaFun> weakFun = _AddClickFun(go, spec.shortFn, spec.throttle);
        trigger->OnPress.AddListener([self, object, token, weakFun] {
            std::shared_ptr<const Form> form = token.lock();
            std::shared_ptr<DelayLuaFun> f = weakFun.lock();
            if (!self || !object || !form || !f || !f->CanInvoke()) return;
            if (!InvokeWith(*f, *form, object.get())) return;
            self->CallAfterTrigger(object.get());
        });
    }
    if (spec.takesDown) trigger->OnDown.AddListener(relay(&LuaBehaviour::buttons_down));
    if (spec.takesUp) trigger->OnUp.AddListener(relay(&LuaBehaviour::buttons_up));
}

// ---------------- sliders ----------------

void LuaBehaviour::AddValueChange(engine::GameObject* go, const LuaFunction& fn) {
    if (!go || !fn.valid()) return;
    RemoveValueChange(go);
    buttons_value_change[Key(go)] = fn;
    auto* slider = go->GetComponent<engine::Slider>();
    if (!slider) return;
    // The empty form carries no arguments; the token serves only to show that the binding still
    // stands.
    std::weak_ptr<const Form> token = TokenFor(m_valueTokens, go, Form{});
    engine::Ref<LuaBehaviour> self(this);
    engine::Ref<engine::GameObject> object(go);
    slider->onValueChanged.AddListener([self, object, token](float value) {
        if (!self || !object || token.expired()) return;
        auto it = self->buttons_value_change.find(Key(object.get()));
        if (it == self->buttons_value_change.end()) return;
        LuaFunction fn = it->second;  // the call may rebind the slider
        self->PlayButtonSound(object.get());
        if (!fn.Call(object.get(), value)) return;
        self->CallAfterTrigger(object.get());
    });
}

// ---------------- removing ----------------

void LuaBehaviour::RemoveClick(engine::GameObject* go) {
    if (!go) return;
    // Empties the control's event as a whole, so a native action on the same button goes as well.
    if (auto* button = go->GetComponent<engine::Button>())
        button->onClick.RemoveAllListeners();
    else if (auto* toggle = go->GetComponent<engine::Toggle>())
        toggle->onValueChanged.RemoveAllListeners();
    if (auto* trigger = go->GetComponent<LongPressEventTrigger>()) {
        trigger->OnLongPress.RemoveAllListeners();
        trigger->OnDown.RemoveAllListeners();
        trigger->OnPress.RemoveAllListeners();
        trigger->OnUp.RemoveAllListeners();
    }
    int key = Key(go);
    buttons_long.erase(key);
    buttons_up.erase(key);
    buttons_down.erase(key);
    m_clickTokens.erase(key);
    if (auto it = buttons.find(key); it != buttons.end()) {
        DelayLuaFun::Release(std::move(it->second.fun));
        buttons.erase(it);
    }
}

void LuaBehaviour::RemoveValueChange(engine::GameObject* go) {
    if (!go) return;
    if (auto* slider = go->GetComponent<engine::Slider>()) slider->onValueChanged.RemoveAllListeners();
    buttons_value_change.erase(Key(go));
    m_valueTokens.erase(Key(go));
}

// Works from the maps alone and touches no control, so it does not need the bound objects to be
// still there. AfterTrigger stays as it is.
void LuaBehaviour::ClearClick() {
    for (auto& [key, holder] : buttons) DelayLuaFun::Release(std::move(holder.fun));
    buttons.clear();
    buttons_long.clear();
    buttons_up.clear();
    buttons_down.clear();
    buttons_value_change.clear();
    // The controls keep their listeners; without their tokens they do nothing.
    m_clickTokens.clear();
    m_valueTokens.clear();
}

// True for Lua clicks, toggles and long presses with a short function; sliders and native actions
// have no entry in buttons.
bool LuaBehaviour::HasClickBinding(engine::GameObject* go) const { return go && buttons.contains(Key(go)); }

// ---------------- sound and hook ----------------

void LuaBehaviour::PlayButtonSound(engine::GameObject* go) {
    ButtonSound& sound = ButtonSound::Get();
    std::optional<int32_t> id = sound.soundIdOf ? sound.soundIdOf(go) : std::nullopt;
    // An id settles the matter: with an id but no audio manager nothing is played, and the Lua
    // sound is used only without an id.
    if (id) {
        if (sound.hasAudioManager && sound.hasAudioManager() && sound.playSE) sound.playSE(*id);
        return;
    }
    CallMethod("Audio", "PressButtonSound");
}

void LuaBehaviour::CallAfterTrigger(engine::GameObject* go) {
    if (AfterTrigger) AfterTrigger(go);
}

}  // namespace ClientFramework
