// The view behaviour as the scripts use it: lifecycle calls into the table of the object's name,
// the binding forms, the shared click throttle, click sounds, the hook, and the panel manager's
// script form.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "tests/bindings/script_host_fixture.h"
#include "tests/resources/resource_fixture.h"
#include "ui/button_sound.h"
#include "ui/delay_lua_fun.h"
#include "ui/event_relays.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

namespace {

using ClientFramework::DelayLuaFun;
using ClientFramework::LuaBehaviour;
using engine::GameObject;

// What every test's scripts share: a call log of texts, and the view of "TestPanel".
const char* kScripts = R"(
calls = {}
local function text(v)
  if type(v) == 'table' then return v.id or 'table' end
  if type(v) == 'userdata' and v.name then return v.name end
  return tostring(v)
end
function record(tag)
  return function(...)
    local parts = {tag}
    for i = 1, select('#', ...) do parts[#parts + 1] = text((select(i, ...))) end
    calls[#calls + 1] = table.concat(parts, ' ')
  end
end
function fails() error('bound function failed') end
Audio = { PressButtonSound = record('audio') }
TestPanel = {
  Awake = function(go) record('awake')(go); view = go:GetComponent('LuaBehaviour') end,
  Start = record('start'),
  OnDestroy = function() calls[#calls + 1] = 'destroy with ' .. bindingCount() .. ' bindings' end,
}
self1 = { id = 'self' }
data1 = { id = 'data' }
)";

// Everything a test observes goes into the one Lua table `calls`: script callbacks, the hook,
// script sounds and, through playSE, the native sounds. That lets a single list check the order
// between them. Taken() hands the list over and empties it, so each expectation covers what
// happened since the previous one.
class ViewBindings : public testing_support::ScriptHostOn<testing_support::ResourceFixture> {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartSampleScripts());
        RegisterUIFrameworkTypes();
        manager->DoString(kScripts);
        lua_State* L = manager->lua()->L();
        // The fixture's address travels as the closure's upvalue, so BindingCount needs no global.
        // It stays valid because TearDown closes the scripts before the fixture is gone.
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, &BindingCount, 1);
        lua_setglobal(L, "bindingCount");
        // ButtonSound::Get() is shared between tests, and these functions capture the fixture.
        // TearDown must therefore reset it, or a later click would call into a fixture that no
        // longer exists.
        auto& sound = ButtonSound::Get();
        // A name missing from soundIds gives no id, which sends script clicks to
        // Audio.PressButtonSound and native actions to their default sound.
        sound.soundIdOf = [this](GameObject* go) -> std::optional<int32_t> {
            auto it = soundIds.find(go->name());
            return it == soundIds.end() ? std::nullopt : std::optional<int32_t>(it->second);
        };
        sound.hasAudioManager = [] { return true; };
        sound.playSE = [this](int32_t id) { Run("calls[#calls + 1] = 'se " + std::to_string(id) + "'"); };

        panel = GameObject::CreateWith<engine::RectTransform>("TestPanel");
        // Adding the component calls TestPanel.Awake at once, so kScripts has to be loaded and the
        // types registered by now. Awake also sets the Lua global `view` that the tests bind
        // through.
        view = panel->AddComponent<LuaBehaviour>();
        Step(20);  // past the first 0.2 s of game time
        // The throttle's stamp belongs to the class and not to a view, so one left by an earlier
        // test has to be wiped here.
        DelayLuaFun::ClearTime();
        // Emptied last, to drop the awake and start entries that the setup itself has logged.
        Run("calls = {}");
    }
    void TearDown() override {
        ButtonSound::Get() = {};
        CloseScripts();
        ResourceFixture::TearDown();
    }
    // Reads the fixture's own view whichever object is being destroyed, and gives 0 once a test
    // has set that pointer to null.
    static int BindingCount(lua_State* L) {
        auto* self = static_cast<ViewBindings*>(lua_touserdata(L, lua_upvalueindex(1)));
        lua_pushinteger(L, lua_Integer(self->view ? self->view->ClickBindingCount() : 0));
        return 1;
    }
    // The control becomes a child of the panel, which is why scripts find it as 'TestPanel/' plus
    // its name.
    template <class C>
    C* Control(const std::string& name) {
        GameObject* go = GameObject::CreateWith<engine::RectTransform>(name);
        go->transform()->SetParent(panel->transform(), false);
        return go->AddComponent<C>();
    }
    // Fires the listeners directly, without a pointer event, so the throttle is the one thing here
    // that can hold a click back.
    void Click(engine::Button* b) { b->onClick.Invoke(); }

    GameObject* panel = nullptr;
    LuaBehaviour* view = nullptr;
    std::map<std::string, int32_t> soundIds;
};

using Calls = std::vector<std::string>;

TEST_F(ViewBindings, LifecycleCallsAndOnDestroyBeforeTheBindingsGo) {
    // A second object of the same name is served by the same script table. Its Awake is logged
    // before any frame has run, while Start waits for the next Step.
    ClientFramework::LuaBehaviour* other = GameObject::Create("TestPanel")->AddComponent<LuaBehaviour>();
    EXPECT_EQ(Taken(), (Calls{"awake TestPanel"}));
    Step();
    EXPECT_EQ(Taken(), (Calls{"start"}));
    // Awake could already find the component by GetComponent, although it was still being added.
    EXPECT_EQ(Eval("view == nil"), "false");
    engine::Destroy(other->gameObject());
    Step();
    // The second object's Awake pointed the Lua `view` at its own component, which is now
    // destroyed, so the panel's component is looked up again.
    Run("view = GameObject.Find('TestPanel'):GetComponent('LuaBehaviour')");
    // Throws away the destroy entry of the second object.
    Taken();

    auto* ok = Control<engine::Button>("Ok");
    Run("view:AddClick(GameObject.Find('TestPanel/Ok'), record('ok'))");
    Run("view.AfterTrigger = record('hook')");
    EXPECT_EQ(Eval("view.AfterTrigger ~= nil"), "true");
    engine::Destroy(panel);
    Step();
    // The component went with the panel. Clearing the pointer keeps BindingCount from following
    // it.
    view = nullptr;
    // A count of 1 shows that the click binding still existed while OnDestroy ran. With the
    // bindings dropped first, the entry would read 0.
    EXPECT_EQ(Taken(), (Calls{"destroy with 1 bindings"}));
    (void)ok;
}

// The argument after the callback is either the self table or a false that lifts the throttle.
// With self given, the false may follow it, or a data value may take that place. The callback
// receives self, the object and the data in that order, leaving out what was not given.
TEST_F(ViewBindings, ClickFormsPassSelfDataAndTheToggleState) {
    auto* a = Control<engine::Button>("A");
    auto* b = Control<engine::Button>("B");
    auto* c = Control<engine::Button>("C");
    auto* t = Control<engine::Toggle>("T");
    Run(R"(
      local find = function(n) return GameObject.Find('TestPanel/' .. n) end
      view:AddClick(find('A'), record('a'), false)
      view:AddClick(find('B'), record('b'), self1, false)
      view:AddClick(find('C'), record('c'), self1, data1)
      view:AddClick(find('T'), record('t'), self1, data1)
      view.AfterTrigger = record('hook')
    )");
    Click(a);
    // Comes in the same frame as A's click and passes because B was bound with false.
    Click(b);
    // C is throttled and the free clicks before it left their stamp, so the window has to run out
    // first.
    Step(15);
    Click(c);
    // The toggle follows C in the same frame and still fires, so it does not wait for the
    // throttle. Its new state is the last argument, and its sound comes after the callback, where
    // a button's comes before.
    t->SetIsOn(true);
    EXPECT_EQ(Taken(), (Calls{"audio", "a A", "hook A", "audio", "b self B", "hook B", "audio", "c self C data", "hook C",
                              "t self T data true", "audio", "hook T"}));
    // An object without a callback matches no form and raises an error, which pcall turns into
    // false.
    EXPECT_EQ(Eval("pcall(view.AddClick, view, GameObject.Find('TestPanel/A'))"), "false");
}

TEST_F(ViewBindings, OneThrottleForEveryButtonAndUnthrottledClicksStamp) {
    auto* a = Control<engine::Button>("A");
    auto* b = Control<engine::Button>("B");
    auto* free = Control<engine::Button>("Free");
    Run(R"(
      view:AddClick(GameObject.Find('TestPanel/A'), record('a'))
      view:AddClick(GameObject.Find('TestPanel/B'), record('b'))
      view:AddClick(GameObject.Find('TestPanel/Free'), record('free'), false)
    )");
    Click(a);
    Step(6);  // 0.1 s later: nothing at all, not even the sound
    Click(b);
    EXPECT_EQ(Taken(), (Calls{"audio", "a A"}));
    // 18 frames, about 0.3 s, have now passed since A's click, so a later refusal of B must come
    // from the clicks on Free.
    Step(12);
    Click(free);
    Click(free);
    Click(b);  // the unthrottled clicks stamped the shared time
    EXPECT_EQ(Taken(), (Calls{"audio", "free Free", "audio", "free Free"}));
    // Without the stamp B is accepted in the very frame in which it was just refused.
    Run("ClientFramework.DelayLuaFun.ClearTime()");
    Click(b);
    EXPECT_EQ(Taken(), (Calls{"audio", "b B"}));
    // B's accepted click has set the stamp again, and scripts can read that state.
    EXPECT_EQ(Eval("ClientFramework.DelayLuaFun.IsInCountDown()"), "true");
}

// There are four cases. A script click without an id calls the script's Audio, and one with an id
// plays that id instead. A native action without an id plays 201, and one with an id plays its
// own. Native actions write to `actions`, so they leave just their sounds in the Lua log.
TEST_F(ViewBindings, ClickSoundsComeFromSoundIdOrTheScripts) {
    auto* plain = Control<engine::Button>("Plain");
    auto* voiced = Control<engine::Button>("Voiced");
    auto* native = Control<engine::Button>("Native");
    auto* nativeVoiced = Control<engine::Button>("NativeVoiced");
    soundIds = {{"Voiced", 7}, {"NativeVoiced", 9}};
    Run("view:AddClick(GameObject.Find('TestPanel/Plain'), record('plain'))");
    Run("view:AddClick(GameObject.Find('TestPanel/Voiced'), record('voiced'))");
    std::vector<std::string> actions;
    auto action = [&actions](GameObject* go) { actions.push_back(go->name()); };
    view->AddClick(native->gameObject(), action);
    view->AddClick(nativeVoiced->gameObject(), action);
    Click(plain);
    // Plain's click stamped the shared time and Voiced is throttled, so without this wait its
    // click would be lost.
    Step(15);
    Click(voiced);
    Click(native);  // not throttled
    Click(nativeVoiced);
    EXPECT_EQ(Taken(), (Calls{"audio", "plain Plain", "se 7", "voiced Voiced", "se 201", "se 9"}));
    EXPECT_EQ(actions, (std::vector<std::string>{"Native", "NativeVoiced"}));
    // Without an audio manager a native action plays nothing.
    ButtonSound::Get().hasAudioManager = [] { return false; };
    Click(native);
    EXPECT_EQ(Taken(), Calls{});
}

// An object holds either a click or a long click binding, and a new one removes the old, of either
// kind. A long click call whose callbacks are all nil is the exception: it returns without
// removing anything.
TEST_F(ViewBindings, RebindingReplacesAndAllNilLongClicksChangeNothing) {
    auto* a = Control<engine::Button>("A");
    Run(R"(
      local a = GameObject.Find('TestPanel/A')
      view:AddLongClick(a, 1, record('long'))
      view:AddClick(a, record('first'))
      view:AddClick(a, record('second'))
      view:AddLongClick(a, 1, nil, nil, nil, nil)
      view:AddLongClick(a, 1, nil, nil, nil, nil, data1)
    )");
    auto* trigger = a->gameObject()->GetComponent<LongPressEventTrigger>();
    ASSERT_NE(trigger, nullptr);
    // AddClick took the long press listener away but left the trigger component on the object.
    EXPECT_EQ(trigger->OnLongPress.listenerCount(), 0);
    Click(a);
    EXPECT_EQ(Taken(), (Calls{"audio", "second A"}));
    // One listener means that `second` replaced `first` and that neither all-nil call, with or
    // without data, cleared it.
    EXPECT_EQ(a->onClick.listenerCount(), 1);

    Run("view:AddLongClick(GameObject.Find('TestPanel/A'), 1, record('long'))");
    // A long click with a real callback does remove the click.
    EXPECT_EQ(a->onClick.listenerCount(), 0);
    // Invoked by hand, so the test need not hold the button for a second.
    trigger->OnLongPress.Invoke();
    EXPECT_EQ(Taken(), (Calls{"long A"}));
}

TEST_F(ViewBindings, ALuaErrorSkipsTheStampAndTheHook) {
    auto* bad = Control<engine::Button>("Bad");
    auto* good = Control<engine::Button>("Good");
    auto* t = Control<engine::Toggle>("T");
    Run(R"(
      view:AddClick(GameObject.Find('TestPanel/Bad'), fails)
      view:AddClick(GameObject.Find('TestPanel/Good'), record('good'))
      view:AddClick(GameObject.Find('TestPanel/T'), fails)
      view.AfterTrigger = record('hook')
    )");
    // Emptied so that the error found below can come from nothing but the clicks.
    log.Clear();
    Click(bad);
    Click(good);  // no stamp from the failed call: the throttle lets it through
    // Leaves no entry at all: a toggle's sound and hook both come after its callback, and the
    // callback failed.
    t->SetIsOn(true);
    // The first audio belongs to Bad, because a button's sound plays before its callback and so
    // survives the error.
    EXPECT_EQ(Taken(), (Calls{"audio", "audio", "good Good", "hook Good"}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "bound function failed"));
}

TEST_F(ViewBindings, ClearedListenersStayInertWhenTheirHolderIsReused) {
    auto* a = Control<engine::Button>("A");
    auto* b = Control<engine::Button>("B");
    // The pool outlives a single test, so the counts are compared with this starting value and not
    // with zero.
    size_t pooled = DelayLuaFun::PooledCount();
    Run("view:AddClick(GameObject.Find('TestPanel/A'), record('a')); view.AfterTrigger = record('hook')");
    Run("view:ClearClick()");
    EXPECT_EQ(DelayLuaFun::PooledCount(), pooled + 1);
    Run("view:AddClick(GameObject.Find('TestPanel/B'), record('b'))");  // takes A's old holder
    EXPECT_EQ(DelayLuaFun::PooledCount(), pooled);
    // The holder that once served A now carries B's callback. A listener left on A would log B's
    // function here.
    Click(a);
    EXPECT_EQ(Taken(), Calls{});
    Click(b);
    EXPECT_EQ(Taken(), (Calls{"audio", "b B", "hook B"}));
    Run("view:RemoveClick(GameObject.Find('TestPanel/B'))");
    // Lets the throttle run out, so that the silence after it can come from RemoveClick alone.
    Step(15);
    Click(b);
    EXPECT_EQ(Taken(), Calls{});
}

TEST_F(ViewBindings, LongClickForms) {
    auto* h = Control<engine::Button>("H");
    // Looked up on each use, because the component does not exist until the first AddLongClick
    // adds it.
    auto trigger = [h] { return h->gameObject()->GetComponent<LongPressEventTrigger>(); };
    // Raises the four events by hand in a fixed order: down, long press, short press, up. Each
    // case's expected calls follow that order.
    auto fire = [&] {
        trigger()->OnDown.Invoke();
        trigger()->OnLongPress.Invoke();
        trigger()->OnPress.Invoke();
        trigger()->OnUp.Invoke();
    };
    Run("view.AfterTrigger = record('hook')");
    // A number straight after the delay turns repeating on and sets the interval; otherwise the
    // interval stays at 0.1. A nil callback can still run the hook: in the third case OnLongPress
    // has no function, yet a lone "hook H" stands between down and short. A nil short press, as in
    // the fourth case, logs nothing. A false in the last place does not reach the callbacks.
    struct Case {
        std::string call;
        bool repeat;
        float interval;
        Calls calls;
    };
    const Case cases[] = {
        {"h, 0.5, record('long')", false, 0.1f, {"long H", "hook H"}},
        {"h, 0.5, record('long'), record('short'), nil, data1", false, 0.1f,
         {"long H data", "hook H", "short H data", "hook H", "hook H"}},
        {"h, 0.5, nil, record('short'), record('down'), record('up'), data1", false, 0.1f,
         {"down H data", "hook H", "hook H", "short H data", "hook H", "up H data", "hook H"}},
        {"h, 0.5, record('long'), nil, record('down'), record('up'), false", false, 0.1f,
         {"down H", "hook H", "long H", "hook H", "up H", "hook H"}},
        {"h, 0.5, 0.25, record('long')", true, 0.25f, {"long H", "hook H"}},
        {"h, 0.5, 0.3, record('long'), record('short'), record('up'), data1", true, 0.3f,
         {"long H data", "hook H", "short H data", "hook H", "up H data", "hook H"}},
    };
    for (const Case& c : cases) {
        // All cases bind the same button, so a listener left over from the case before would show
        // up as an extra call.
        Run("local h = GameObject.Find('TestPanel/H'); view:AddLongClick(" + c.call + ")");
        ASSERT_NE(trigger(), nullptr);
        EXPECT_EQ(trigger()->TimeDelay, 0.5f) << c.call;
        EXPECT_EQ(trigger()->IsRepeat, c.repeat) << c.call;
        // 0.5 is exact in binary, but 0.1 and 0.3 are not, so the interval is compared with a
        // tolerance.
        EXPECT_FLOAT_EQ(trigger()->TimeInterval, c.interval) << c.call;
        // The short press of the case before left a stamp that would swallow this one.
        Step(15);
        fire();
        EXPECT_EQ(Taken(), c.calls) << c.call;
    }
    // The short press shares the click throttle; long presses and presses play no sound.
    Run("view:AddLongClick(GameObject.Find('TestPanel/H'), 0.5, nil, record('short'), nil, nil)");
    Step(15);
    trigger()->OnPress.Invoke();
    trigger()->OnPress.Invoke();
    // Of two presses in one frame, one got through. The nil shows that this form hands the data
    // argument over even when none was given.
    EXPECT_EQ(Taken(), (Calls{"short H nil", "hook H"}));
    // Two nils after the delay match no form and raise an error, unlike the four nils that are
    // quietly accepted elsewhere.
    EXPECT_EQ(Eval("pcall(view.AddLongClick, view, GameObject.Find('TestPanel/H'), 1, nil, nil)"), "false");
}

TEST_F(ViewBindings, SlidersCallWithTheValue) {
    auto* s = Control<engine::Slider>("S");
    Run("view:AddValueChange(GameObject.Find('TestPanel/S'), record('value')); view.AfterTrigger = record('hook')");
    s->SetValue(0.5f);
    // The second change falls in the same frame and gets its own sound, callback and hook. Both
    // values are exact in binary, so they print without stray digits.
    s->SetValue(0.75f);  // no throttle
    EXPECT_EQ(Taken(), (Calls{"audio", "value S 0.5", "hook S", "audio", "value S 0.75", "hook S"}));
    Run("view:RemoveValueChange(GameObject.Find('TestPanel/S'))");
    // Once the binding is removed, the sound and the hook fall silent along with the callback.
    s->SetValue(0.25f);
    EXPECT_EQ(Taken(), Calls{});
}

TEST_F(ViewBindings, PanelManagerScriptForm) {
    // The template is called LoginTemplate and has nothing but a rect. The panel's name and the
    // canvas, raycaster and behaviour checked below therefore come from opening it.
    Start({{"ui_login_panel", {{"ui_login_panel.prefab", R"({"name": "LoginTemplate", "rect": {}})"}}}});
    ASSERT_NE(UIManager::GetInst(), nullptr);
    Run(R"(
      ClientFramework.PanelManager.CreatePanel('ui_login_panel', function(self, panel)
        record('opened')(self, panel)
        opened = panel
      end, self1)
    )");
    // The panel is not there when CreatePanel returns; the callback runs once loading has
    // finished, with the self table before the panel.
    StepUntilIdle();
    EXPECT_EQ(Taken(), (Calls{"opened self ui_login_panel"}));
    GameObject* p = ClientFramework::PanelManager::FindPanel("ui_login_panel");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_TRUE(p->GetComponent<engine::Canvas>()->overrideSorting());
    EXPECT_NE(p->GetComponent<engine::GraphicRaycaster>(), nullptr);
    EXPECT_NE(p->GetComponent<LuaBehaviour>(), nullptr);
    // The instance form (':') reaches the same class-level operations.
    Run("ClientFramework.PanelManager.GetInst():ClosePanelUI(opened)");
    // The panel is looked for after a further frame, once its removal has gone through.
    Step();
    EXPECT_EQ(ClientFramework::PanelManager::FindPanel("ui_login_panel"), nullptr);
    // An explicit nil argument is accepted and gives the same instance as no argument.
    EXPECT_EQ(Eval("ClientFramework.PanelManager.GetInst() == ClientFramework.PanelManager.GetInst(nil)"), "true");
}

TEST_F(ViewBindings, TriggersAndTheThrottleFromScripts) {
    auto* pointer = Control<PointerTrigger>("P");
    auto* hold = Control<LongPressEventTrigger>("L");
    // Scripts may call OnPointerDown without an event. It raises OnDown at once, which is why
    // "down" stands before "clicked" in the log.
    Run(R"(
      local p = GameObject.Find('TestPanel/P'):GetComponent('PointerTrigger')
      p.OnClick:AddListener(record('clicked'))
      local l = GameObject.Find('TestPanel/L'):GetComponent('LongPressEventTrigger')
      l.TimeDelay = 0.25
      l.IsRepeat = true
      l.OnDown:AddListener(record('down'))
      l:OnPointerDown()
    )");
    pointer->OnClick.Invoke();
    EXPECT_EQ(Taken(), (Calls{"down", "clicked"}));
    EXPECT_EQ(hold->TimeDelay, 0.25f);
    EXPECT_TRUE(hold->IsRepeat);
    // Still set, because no pointer up has followed.
    EXPECT_TRUE(hold->isPointDown);
    // Starts the throttle without a click.
    Run("ClientFramework.DelayLuaFun.SetNow()");
    EXPECT_TRUE(DelayLuaFun::IsInCountDown());
    EXPECT_EQ(Eval("ClientFramework.DelayLuaFun.New() ~= nil"), "true");
    EXPECT_EQ(Eval("type(SortingLayerController.SetLayerSelf)"), "function");
}

}  // namespace
