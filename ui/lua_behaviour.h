#pragma once
// The view behaviour: joins a scene object (usually a panel) to the Lua table of the same
// name, forwarding its creation ("Awake" with the object), first frame ("Start") and
// destruction ("OnDestroy"), and binds the buttons, toggles, sliders and long-press areas under
// it to Lua functions or native actions.
//
// A button click: throttled through the shared click time (DelayLuaFun), then the button sound
// (the object's SoundID through the audio manager, else "PressButtonSound" of table "Audio"),
// the function, the click stamp and the AfterTrigger hook. A toggle change: throttled per
// binding, the function first, then the sound and the hook. Native-action buttons are not
// throttled. A Lua error raised by a bound function ends that event there (no stamp, no
// sound of a toggle, no hook); it is logged.
//
// Every binding starts by removing the object's earlier one. A control listener whose binding
// has been removed or cleared stays inert, also when its holder went back to the pool and
// serves another binding.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/base.h"
#include "engine/lua/refs.h"
#include "ui/delay_lua_fun.h"

class LongPressEventTrigger;

namespace ClientFramework {

class LuaBehaviour : public View {
public:
    using Action = std::function<void(engine::GameObject*)>;
    using LuaFunction = engine::lua::LuaFunction;
    using LuaTable = engine::lua::LuaTable;
    using LuaRef = engine::lua::LuaRef;

    LuaBehaviour() = default;
    // A copy (an instantiated template) binds nothing yet.
    LuaBehaviour(const LuaBehaviour&) : View() {}

    // Run with the object after every handled event; the scripts may set it.
    Action AfterTrigger;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    // "OnClick" of the table, without or with the clicked object (wired from templates).
    void OnClick();
    void OnClickEvent(engine::GameObject* go);

    // ---- click bindings: a button calls fn with ([self,] object [, data]), a toggle adds the
    // new state last ----
    void AddClick(engine::GameObject* go, const LuaFunction& fn, bool throttle = true);
    void AddClick(engine::GameObject* go, const LuaFunction& fn, const LuaTable& self, bool throttle = true);
    void AddClick(engine::GameObject* go, const LuaFunction& fn, const LuaTable& self, const LuaTable& data, bool throttle = true);
    // A native action on the object's button: no holder and no throttle; a click plays the
    // object's sound id, or 201, when there is an audio manager.
    void AddClick(engine::GameObject* go, Action action);

    // ---- long-press bindings on the object's LongPressEventTrigger (taken or added) ----
    // (delay, long): long (object).
    void AddLongClick(engine::GameObject* go, float delay, const LuaFunction& longFn);
    // (delay, long, short, up, data): each with (object, data); the short press throttled.
    void AddLongClick(engine::GameObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                      const LuaFunction& upFn, const LuaRef& data);
    // (delay, long, short, down, up, data): as above, plus down.
    void AddLongClick(engine::GameObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                      const LuaFunction& downFn, const LuaFunction& upFn, const LuaRef& data);
    // (delay, long, short, down, up, throttle): each with (object); the short press throttled
    // as given.
    void AddLongClick(engine::GameObject* go, float delay, const LuaFunction& longFn, const LuaFunction& shortFn,
                      const LuaFunction& downFn, const LuaFunction& upFn, bool throttle);
    // (delay, interval, long): long (object), repeating every interval.
    void AddLongClick(engine::GameObject* go, float delay, float interval, const LuaFunction& longFn);
    // (delay, interval, long, short, up, data): as the six-argument form, repeating.
    void AddLongClick(engine::GameObject* go, float delay, float interval, const LuaFunction& longFn, const LuaFunction& shortFn,
                      const LuaFunction& upFn, const LuaRef& data);

    // A slider: fn (object, new value) after the button sound; no throttle.
    void AddValueChange(engine::GameObject* go, const LuaFunction& fn);

    // Drops the click, toggle and long-press bindings of the object (not its slider's).
    void RemoveClick(engine::GameObject* go);
    void RemoveValueChange(engine::GameObject* go);
    void ClearClick();

    void PlayButtonSound(engine::GameObject* go);
    void CallAfterTrigger(engine::GameObject* go);

    // What is bound, for the owner's checks.
    bool HasClickBinding(engine::GameObject* go) const;
    size_t ClickBindingCount() const { return buttons.size(); }

private:
    // The arguments a bound function gets besides the object (and a toggle's state).
    struct Form {
        bool withSelf = false;
        bool withData = false;
        LuaTable self;
        LuaRef data;
    };
    struct LongClick {
        float delay = 1;
        std::optional<float> interval;  // repeating
        LuaFunction longFn, shortFn, downFn, upFn;
        bool takesDown = false, takesUp = false;
        bool throttle = true;
        Form form;  // data only
    };
    // One object's current click-side (or slider) binding with its arguments: listeners hold
    // it weakly, so a removed binding leaves them inert and keeps no script value alive.
    using Token = std::shared_ptr<const Form>;
    struct Holder {
        engine::Ref<engine::GameObject> object;
        std::shared_ptr<DelayLuaFun> fun;
    };

    void BindClick(engine::GameObject* go, const LuaFunction& fn, Form form, bool throttle);
    void BindLongClick(engine::GameObject* go, LongClick spec);
    // Takes a holder for the function and stores it under the object (the short press too).
    std::shared_ptr<DelayLuaFun> _AddClickFun(engine::GameObject* go, const LuaFunction& fn, bool throttle);
    std::weak_ptr<const Form> TokenFor(std::map<int, Token>& tokens, engine::GameObject* go, Form form);
    template <class... Extra>
    static bool CallWith(const LuaFunction& fn, const Form& form, engine::GameObject* go, const Extra&... extra);
    template <class... Extra>
    static bool InvokeWith(DelayLuaFun& fun, const Form& form, engine::GameObject* go, const Extra&... extra);
    template <class... Extra>
    static bool InvokeToggleWith(DelayLuaFun& fun, const Form& form, engine::GameObject* go, const Extra&... extra);

    std::map<int, Holder> buttons;
    std::map<int, LuaFunction> buttons_long;
    std::map<int, LuaFunction> buttons_up;
    std::map<int, LuaFunction> buttons_down;
    std::map<int, LuaFunction> buttons_value_change;
    std::map<int, Token> m_clickTokens;
    std::map<int, Token> m_valueTokens;
};

}  // namespace ClientFramework
