// The scripts' entry points: LuaHelper's forwards and fallbacks, its time points and payload
// calls, the name check and launcher languages; the input manager's recognisers and receivers;
// the scripts' world taps through a camera, past the UI and across Lua states.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/client_hooks.h"
#include "core/game_manager.h"
#include "core/input_manager.h"
#include "core/lua_helper.h"
#include "core/script_timer.h"
#include "core/string_const.h"
#include "engine/assets/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "tests/bindings/script_host_fixture.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {

using ClientFramework::GameManager;
using ClientFramework::InputManager;
using ClientFramework::LuaHelperTargets;
using engine::GameObject;
using engine::TouchPhase;

// The function returned by record joins its tag and arguments into one line and appends it to
// calls. Native objects appear by name, so a tap on a box called near reads "a near". The tests
// fetch these lines through Taken.
const char* kScripts = R"(
H = ClientFramework.LuaHelper
calls = {}
function record(tag)
  return function(...)
    local parts = {tag}
    for i = 1, select('#', ...) do
      local v = select(i, ...)
      parts[#parts + 1] = type(v) == 'userdata' and v.name or tostring(v)
    end
    calls[#calls + 1] = table.concat(parts, ' ')
  end
end
)";

// Joins the UI fixture with a running script host, so that touches, UI, cameras and Lua handlers
// can be driven together. Its helpers turn gestures into single stepped frames of 0.1 s.
class EntryPoints : public testing_support::ScriptHostOn<ui_testing::UIFixture> {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        // A fatal failure inside a helper returns from that helper alone. The macro ends SetUp as
        // well, so the script below does not run without a state.
        ASSERT_NO_FATAL_FAILURE(StartSampleScripts());
        Run(kScripts);
    }
    void TearDown() override {
        // These registries are static and several tests fill them with lambdas and pointers to
        // their own local variables. They are emptied after each test, and before the scripts
        // close, so nothing can call into what is gone.
        LuaHelperTargets::Get() = {};
        ClientHooks::Get() = {};
        ScriptTimer::RegisterOnTimeCallback(nullptr);
        WorldTapForLua::ResetAll();
        CloseScripts();
        UIFixture::TearDown();
    }
    // One input event for finger 0, delivered in the frame stepped after it.
    void Touch(TouchPhase phase, glm::vec2 at) {
        // One event per frame keeps the phases apart, and the fixed step of 0.1 s makes the length
        // of a touch predictable.
        input().PushTouch(0, phase, at);
        Step(1, 0.1f);
    }
    void TapAt(glm::vec2 at, glm::vec2 moveBy = {0, 0}, int heldFrames = 1) {
        Touch(TouchPhase::Began, at);
        if (moveBy != glm::vec2(0, 0)) Touch(TouchPhase::Moved, at + moveBy);
        // The default of one held frame adds no step here, so the touch lasts 0.1 s. Six held
        // frames add five steps and give 0.6 s.
        Step(heldFrames - 1, 0.1f);
        Touch(TouchPhase::Ended, at + moveBy);
    }
    // A camera at the origin looking down +z and a box in the middle of the screen at depth d.
    GameObject* WorldWithBox(const std::string& name, float depth) {
        // Tests with several boxes share one camera, so it is created with the first box only.
        if (!GameObject::Find("Main Camera")) GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        GameObject* box = GameObject::Create(name);
        box->transform()->SetPosition({0, 0, depth});
        box->AddComponent<engine::BoxCollider>();
        return box;
    }
    GameManager* StartGameManager() {
        // The list of makers is static. It is filled before the component is added, because the
        // manager takes its modules from it while starting, and emptied afterwards so the two
        // timers do not reach another test.
        auto& makers = GameManager::ModuleMakers();
        makers.clear();
        makers.emplace_back("ScalableScriptTimer", [] { return std::make_shared<ScalableScriptTimer>(); });
        makers.emplace_back("NormalScriptTimer", [] { return std::make_shared<NormalScriptTimer>(); });
        auto* gm = host->AddComponent<GameManager>();
        AppFacade::Instance().AddManager(ManagerName::Game, gm);
        makers.clear();
        return gm;
    }
};

// ---------------- LuaHelper ----------------

TEST_F(EntryPoints, RegistryGettersAndFallbacksWhileNothingIsInstalled) {
    GameManager* gm = StartGameManager();
    EXPECT_EQ(ClientFramework::LuaHelper::GetGameManager(), gm);
    EXPECT_EQ(Eval("H.GetGameManager() == AppFacade.Instance:GetManager('GameManager')"), "true");
    EXPECT_EQ(Eval("H.GetLuaManager() ~= nil"), "true");
    // With no target installed, object getters answer nil, the mode questions answer false and a
    // word passes the filter unchanged. The name check then accepts the name, so a missing filter
    // does not block the player.
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"H.GetAudioManager()", "nil"},        {"H.GetLoginManager()", "nil"},   {"H.GetInputManager()", "nil"},
        {"H.GetPanelManager()", "nil"},        {"H.GetMe()", "nil"},             {"H.GetDialogueMgr()", "nil"},
        {"H.GetHomeSceneControl()", "nil"},    {"H.GetServerNameByID(3)", "Error"},
        {"H.IsSupporThirdPay()", "false"},     {"H.IsIOSSPMode()", "false"},     {"H.GetPlatformFlag()", "2"},
        {"H.GetServerDebugFileContent()", ""}, {"H.FilterWord('abc')", "abc"},   {"H.IsValidName('abc')", "true"},
        {"H.GetType('ClientFramework.LuaHelper') == H", "true"},                 {"H.GetType('No.Such')", "nil"},
        {"H.GetType('WorldTapForLua') == WorldTapForLua", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, ClientFramework::LuaHelper::kLaunchFilesMissing));
}

// Returns fixed millisecond values, so the conversion to seconds can be checked exactly.
struct FixedClock : ClientFramework::IServerClock {
    uint64_t utc = 0, local = 0;
    uint64_t GetCurTime() override { return utc; }
    uint64_t GetCurLocalTime() override { return local; }
};

TEST_F(EntryPoints, ServerTimesInWholeSecondsAreTruncated) {
    FixedClock clock;
    clock.utc = 5999;
    clock.local = 1'700'000'003'999ull;
    LuaHelperTargets::Get().serverClock = &clock;
    // The tick count is passed on in milliseconds, while the two calls below cut to whole seconds:
    // 5999 becomes 5, where rounding would give 6.
    EXPECT_EQ(Eval("H.GetTickCount()"), "5999");
    EXPECT_EQ(Eval("H.GetCurTime()"), "5");
    EXPECT_EQ(Eval("string.format('%d', H.GetCurLocalTime())"), "1700000003");
}

TEST_F(EntryPoints, TimePointsCountFromTheLogicFrameAndANegativeSumIsDueAtOnce) {
    GameManager* gm = StartGameManager();
    Step(30);  // 30 steps: logic frame 10
    int32_t frame = gm->GetLogicFrame();
    ASSERT_GT(frame, 0);
    // Each line holds the time point and the timer it belongs to, s for scalable and n for normal,
    // since both timers report to this one callback.
    Run("fired = {} H.RegesiterTimerCallBack(function(p, scalable) fired[#fired + 1] = p .. (scalable and 's' or 'n') end)");
    EXPECT_EQ(Eval("H.RegisterNormalTimePoint(0)"), std::to_string(frame));
    EXPECT_EQ(Eval("H.RegisterNormalTimePoint(2)"), std::to_string(frame + 2));
    // A 32-bit sum would wrap to a point past anything the clock reaches.
    EXPECT_EQ(Eval("H.RegisterNormalTimePoint(-2147483647 - 1)"), "0");
    // The sum is formed in 64 bits: with frame 10 it is 2147483657, which is above the largest
    // 32-bit value.
    EXPECT_EQ(Eval("H.RegisterNormalTimePoint(2147483647)"), std::to_string(int64_t(frame) + 2147483647));
    // 10 - 50 would be negative and is raised to 0, a point that has already passed and so is due
    // at the next check.
    EXPECT_EQ(Eval("H.RegisterScalableTimePoint(-50)"), "0");
    Step(3);
    // Three steps make one logic frame. All the points already due fire in it, the normal ones in
    // the order they were registered and not sorted by their value.
    EXPECT_EQ(Eval("table.concat(fired, ',')"), std::to_string(frame) + "n,0n,0s");
    Step(3);
    // After three more steps the logic frame has reached frame + 2. The far point stays pending,
    // which is why the count below is 4 and not 5.
    EXPECT_EQ(Eval("fired[4]"), std::to_string(frame + 2) + "n");
    EXPECT_EQ(Eval("#fired"), "4");
}

TEST_F(EntryPoints, PayloadCallsHandTheBufferOverAndAnErrorGoesOnToTheScript) {
    Run("H.OnCallLuaFunc('ab\\0c', record('got'))");
    // The payload has a zero byte in the middle, so the expected string is built with its length
    // of 8. Without it the text would end after "got ab".
    EXPECT_EQ(Taken(), (std::vector<std::string>{std::string("got ab\0c", 8)}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "OnCallLuaFunc length:>>4"));
    // An empty payload is logged but never handed over, so even nil is accepted in place of the
    // function.
    Run("H.OnCallLuaFunc('', nil)");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "OnCallLuaFunc length:>>0"));
    // The log is cleared so that the check further down sees this call alone. The length line is
    // missing there because it is written after the function has returned normally.
    log.Clear();
    Run("ok, err = pcall(H.OnCallLuaFunc, 'xyz', function() error('payload refused') end)");
    EXPECT_EQ(Eval("ok"), "false");
    EXPECT_NE(Eval("err").find("payload refused"), std::string::npos) << Eval("err");
    EXPECT_FALSE(log.Contains("OnCallLuaFunc length"));
    Run("ok, err = pcall(H.OnJsonCallFunc, '{}', function() error('json refused') end)");
    EXPECT_NE(Eval("err").find("json refused"), std::string::npos);
    Run("H.OnJsonCallFunc('{\"a\":1}', record('json'))");
    EXPECT_EQ(Taken(), (std::vector<std::string>{"json {\"a\":1}"}));
    // Something other than a function raises an ordinary Lua error that pcall can catch.
    EXPECT_EQ(Eval("select(2, pcall(H.OnCallLuaFunc, 'x', 5)) ~= nil"), "true");
    // The state goes on after the raise.
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(EntryPoints, NameCheckAsksNonTextFirstAndFilterMasks) {
    std::vector<std::string> asked;
    auto& t = LuaHelperTargets::Get();
    t.hasNontext = [&](std::string_view s) {
        asked.push_back("nontext " + std::string(s));
        return s.find('\t') != std::string_view::npos;
    };
    t.hasFilterWord = [&](std::string_view s) {
        asked.push_back("bad " + std::string(s));
        return s.find("bad") != std::string_view::npos;
    };
    t.filterWord = [](std::string_view s, char32_t mask) { return std::string(s) + "/" + std::to_string(uint32_t(mask)); };
    EXPECT_EQ(Eval("H.IsValidName('a\\tb')"), "false");
    // A hit in the first check settles the answer and the filter list is not asked at all.
    EXPECT_EQ(asked, (std::vector<std::string>{"nontext a\tb"}));
    asked.clear();
    EXPECT_EQ(Eval("H.IsValidName('a bad b')"), "false");
    EXPECT_EQ(Eval("H.IsValidName('good')"), "true");
    EXPECT_EQ(asked, (std::vector<std::string>{"nontext a bad b", "bad a bad b", "nontext good", "bad good"}));
    EXPECT_EQ(Eval("H.HasFilterWord('bad')"), "true");
    // The mask is a code point and defaults to 42, the asterisk. The second call passes 35, the
    // number sign.
    EXPECT_EQ(Eval("H.FilterWord('x')"), "x/42");
    EXPECT_EQ(Eval("H.FilterWord('x', 35)"), "x/35");
}

TEST_F(EntryPoints, LauncherLanguageListIsNilBeforeTheFirstChoice) {
    // The chosen language and the loaded resources are both cached statically. They are dropped
    // here so the file written below is read, and again at the end so later tests do not see it.
    StringConst::Reset();
    engine::Resources::ClearCache();
    auto dir = std::filesystem::path(engine::Application::dataPath()) / "Resources";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // scripts ask for it.
    std::ofstream(dir / "CSLangType.txt", std::ios::binary) << "Korean;English";
    EXPECT_EQ(Eval("H.GetCSLangTypeList()"), "nil");
    // This call makes the choice: a system language that is not listed falls back to the first
    // entry. Only then does the list below become available.
    EXPECT_EQ(Eval("H.GetNowCSLanguage()"), "Korean");  // the system's Chinese is not listed
    EXPECT_EQ(Eval("table.concat(H.GetCSLangTypeList(), ',')"), "Korean,English");
    EXPECT_EQ(Eval("H.GetSystemLanguageName()"), std::string(engine::SystemLanguageName(engine::Application::systemLanguage())));
    StringConst::Reset();
    engine::Resources::ClearCache();
}

TEST_F(EntryPoints, SilentSwitchesAndSdkRequestsReachTheirTargets) {
    std::vector<std::string> seen;
    struct Sdk : ClientFramework::ISdkServices {
        std::vector<std::string>* seen;
        // Keeps the payment callback so the test can answer later, as a real payment would, after
        // PayItem has long returned.
        std::function<void(int32_t)> pending;
        void Pay(const std::string& item, std::function<void(int32_t)> cb) override {
            seen->push_back("pay " + item);
            pending = std::move(cb);
        }
        void LogEvents(const std::string& id, const std::string& c) override { seen->push_back("event " + id + " " + c); }
        void ShowToolBar(bool centre) override { seen->push_back(centre ? "centre" : "service"); }
        void OnTutorialComplete() override { seen->push_back("tutorial"); }
        bool SupportThirdPay() override { return true; }
        bool SupportWebActivity() override { return false; }
    } sdk;
    sdk.seen = &seen;
    auto& t = LuaHelperTargets::Get();
    t.sdk = &sdk;
    // The plain silent switch goes to a LuaHelper target and the forced one to a client hook, so
    // both places have to be filled.
    t.setReconnectSilent = [&](bool on) { seen.push_back(std::string("silent ") + (on ? "on" : "off")); };
    ClientHooks::Get().setWaitingOverlayForceSilent = [&](bool on) { seen.push_back(std::string("force ") + (on ? "on" : "off")); };
    ClientHooks::Get().isIOSSPMode = [] { return true; };
    Run(R"(
      H.SetReconnectSilentModel(true) H.SetReconnectForceSilentModel(false)
      H.PayItem('{"id":1}', record('paid')) H.SetAutoDefineEvent('lvl', '{}')
      H.ShowPersonalCenter() H.ShowCustomService() H.CompleteTutorial()
    )");
    // One shared list shows the order across all targets. The payment has been requested at this
    // point but not answered.
    EXPECT_EQ(seen, (std::vector<std::string>{"silent on", "force off", "pay {\"id\":1}", "event lvl {}", "centre", "service", "tutorial"}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "设置重连静默模式True"));
    // The answer comes from native code after the script has ended, so the Lua function must have
    // been kept alive until now.
    sdk.pending(7);
    EXPECT_EQ(Taken(), (std::vector<std::string>{"paid 7"}));
    EXPECT_EQ(Eval("tostring(H.IsSupporThirdPay()) .. tostring(H.IsSupportWebActivity()) .. tostring(H.IsIOSSPMode())"), "truefalsetrue");
}

// ---------------- input binding ----------------

struct Receiver : InputManager::IInputReceiver {
    // Gestures are stored in the order they arrive, so the tests can check both their order and
    // their number.
    std::vector<std::string> seen;
    void OnGestureTap(engine::TapRecognizer&) override { seen.push_back("tap"); }
    void OnGesturePan(engine::PanRecognizer&) override { seen.push_back("pan"); }
    void OnGesturePanComplete(engine::PanRecognizer&) override { seen.push_back("pan done"); }
};

TEST_F(EntryPoints, InputManagerHoldsItsRecognisersAndFansOutToEachReceiverOnce) {
    auto* input = GameObject::Create("UserInput")->AddComponent<InputManager>();
    ASSERT_TRUE(input->tapRecognizer() && input->panRecognizer());
    auto& gestures = engine::World::Current().Service<engine::GestureSystem>();
    EXPECT_TRUE(gestures.Contains(input->tapRecognizer()));
    EXPECT_TRUE(gestures.Contains(input->panRecognizer()));
    size_t count = gestures.count();
    // The tap recogniser is already enabled, so enabling it again must not add a second entry. A
    // duplicate would report each tap twice.
    input->SetEnableTap(true);
    EXPECT_EQ(gestures.count(), count);
    input->SetEnableTap(false);
    EXPECT_FALSE(gestures.Contains(input->tapRecognizer()));
    input->SetEnableTap(true);

    Receiver a, b;
    input->AddReceiver(&a);
    // Adding the same receiver again changes nothing: the drag below reaches it with three calls
    // and not six.
    input->AddReceiver(&a);
    input->AddReceiver(&b);
    TapAt({300, 300}, {300, 0});  // 300 px at 326 dpi: 2.3 cm, a tap here and a pan
    EXPECT_EQ(a.seen, (std::vector<std::string>{"pan", "pan done", "tap"}));
    input->RemoveReceiver(&b);
    // Removing a receiver that is no longer listed does no harm.
    input->RemoveReceiver(&b);
    TapAt({300, 300}, {700, 0});  // 5.5 cm: no tap
    EXPECT_EQ(b.seen.size(), 3u);
    // The second drag adds a pan and its end but no tap, so three entries become five.
    EXPECT_EQ(a.seen.size(), 5u);
    EXPECT_EQ(Eval("H.GetInputManager()"), "nil");  // not registered under "UserInput"
    AppFacade::Instance().AddManager(ManagerName::UserInput, input);
    EXPECT_EQ(Eval("H.GetInputManager() ~= nil"), "true");
}

TEST_F(EntryPoints, WorldTapsReachEveryHandlerOffTheUIOnlyAndWithinTheirLimits) {
    MakeEventSystem();
    engine::Canvas* canvas = MakeCanvas();
    GameObject* cover = MakeRect("Cover", canvas->transform());
    Place(cover, -667, -375, 300, 750);  // the left edge of the screen
    cover->AddComponent<engine::Image>();
    WorldWithBox("near", 10);
    GameObject* left = WorldWithBox("left", 10);
    left->transform()->SetPosition({-10, 0, 10});  // under the cover
    Step();
    Run(R"(
      WorldTapForLua.AddClick('a', record('a'))
      WorldTapForLua.AddClick('b', record('b'))
    )");
    // Handlers are registered but no camera is set, so there is no ray to find the box with and
    // the tap is dropped.
    TapAt({667, 375});
    EXPECT_TRUE(Taken().empty()) << "no camera set";
    Run("WorldTapForLua.SetMainCamera(GameObject.Find('Main Camera'))");
    TapAt({667, 375});
    // One tap calls both handlers, each with the object that was hit.
    EXPECT_EQ(Taken(), (std::vector<std::string>{"a near", "b near"}));
    engine::Camera* cam = WorldTapForLua::mCam();
    ASSERT_NE(cam, nullptr);
    glm::vec3 leftOnScreen = cam->WorldToScreenPoint({-10, 0, 10});
    // The covered strip is 300 pixels wide from the left edge. If the box were projected outside
    // it, the next tap would prove nothing about the UI.
    ASSERT_LT(leftOnScreen.x, 300.0f);
    TapAt(glm::vec2(leftOnScreen));  // over the cover: the box behind it is not reached
    TapAt({1200, 375});              // nothing hit
    TapAt({667, 375}, {0, 0}, 6);    // held 0.6 s
    // 140 / 326 × 2.54 is about 1.09 cm. The limit is tighter here than for the input manager's
    // recogniser, which still took 2.3 cm as a tap.
    TapAt({667, 375}, {140, 0});     // 140 px: over 1 cm
    // One check covers the four taps above: on the UI, on nothing, held too long and moved too
    // far.
    EXPECT_TRUE(Taken().empty());
    cover->SetActive(false);
    Step();
    // The same point now reaches the box, which shows that the cover alone had blocked it.
    TapAt(glm::vec2(leftOnScreen));
    EXPECT_EQ(Taken(), (std::vector<std::string>{"a left", "b left"}));

    // A second handler of a name is an error to the script; the first stays.
    Run("ok, err = pcall(WorldTapForLua.AddClick, 'a', record('a2'))");
    EXPECT_EQ(Eval("ok"), "false");
    EXPECT_NE(Eval("err").find("already registered"), std::string::npos) << Eval("err");
    // Removing a name that is not registered is accepted quietly.
    Run("WorldTapForLua.RemoveClick('b') WorldTapForLua.RemoveClick('none')");
    TapAt({667, 375});
    EXPECT_EQ(Taken(), (std::vector<std::string>{"a near"}));
    // Once removed, a name is free again and takes a new handler without the error seen above.
    Run("WorldTapForLua.RemoveClick('a') WorldTapForLua.AddClick('a', record('a3'))");
    TapAt({667, 375});
    EXPECT_EQ(Taken(), (std::vector<std::string>{"a3 near"}));
}

TEST_F(EntryPoints, AWorldTapHandlerGoesWithItsLuaState) {
    WorldWithBox("near", 10);
    Run("WorldTapForLua.SetMainCamera(GameObject.Find('Main Camera')) WorldTapForLua.AddClick('town', record('old'))");
    // The handler stays registered from the native side's view while its function goes with the
    // state, so the next tap must not call into the closed state.
    manager->Close();
    TapAt({667, 375});  // the dead handler does nothing
    manager->InitStart();
    // The helper functions were globals of the old state and have to be defined again in the new
    // one.
    Run(kScripts);
    // The name was last used by the closed state, so adding it again is no duplicate. The camera
    // is not set again and still serves the new handler.
    Run("WorldTapForLua.AddClick('town', record('new'))");
    TapAt({667, 375});
    EXPECT_EQ(Taken(), (std::vector<std::string>{"new near"}));
    EXPECT_TRUE(WorldTapForLua::HasClick("town"));
}

}  // namespace
