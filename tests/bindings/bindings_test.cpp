// Every script-facing member is bound (a table of expected members per class), and the sample
// scripts talk to the host both ways.
#include <gtest/gtest.h>

#include <algorithm>

#include "bindings/bindings.h"
#include "core/debug_log.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "core/util_call.h"
#include "engine/lua/binding.h"
#include "tests/bindings/script_host_fixture.h"
#include "tests/support/child_process.h"

using ClientFramework::GameManager;
using ClientFramework::LuaManager;

namespace {

// Puts both managers on one host object and registers them under the names the scripts ask for.
// InitStart is left to the tests, since one of them opens the scripts inside a child process.
class BindingsTest : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        UseSampleScripts();
        // The log settings belong to the class and outlive a test, so they are reset here and
        // again in TearDown.
        DebugLog::ResetState();
        DebugLog::SetEnableState(true, false);
        host = engine::GameObject::Create("GameManager");
        game = host->AddComponent<GameManager>();
        manager = host->AddComponent<LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Game, game);
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
    }
    void TearDown() override {
        // The scripts are closed while the world still stands, because their state can hold
        // references to objects of that world.
        CloseScripts();
        DebugLog::ResetState();
        WorldFixture::TearDown();
    }
    GameManager* game = nullptr;
};

}  // namespace

TEST_F(BindingsTest, EveryScriptFacingMemberIsBound) {
    manager->InitStart();
    // The table is a lower bound: a member that is missing is reported, while one bound in
    // addition passes unnoticed.
    struct Expected {
        const char* cls;
        std::vector<const char*> members;
    };
    const Expected expected[] = {
        {"ClientFramework.GameManager",
         {"Init", "GetGameModule", "GetLogicFrame", "GetBattleLogicFrame", "SetTimeScale", "GetTimeScale",
          "CheckIAPConn", "LoicFrameTime", "ExecuteFrameTime", "IsPrivacyOk", "enabled", "gameObject", "name"}},
        {"ClientFramework.LuaManager",
         {"InitStart", "DoFile", "Require", "CallFunction", "DoString", "LuaGC", "Close", "AttachProfiler",
          "DetachProfiler"}},
        {"ClientFramework.Util", {"CallMethod", "DataPath"}},
        {"DebugLog",
         {"SetEnableState", "SetLogTypeColor", "SetShowType", "Init", "Log", "LogW", "LogE", "LogFormat",
          "LogWarningFormat", "LogErrorFormat", "FileLog", "GetNowTimeFromStart", "OutStr", "MaxLineCount",
          "SetMaxLineCount", "SetShowMsgOnScreen", "Assert", "Bytes2Hex", "Bytes2HexStr", "Bytes2DecStr",
          "String2HexStr", "LogType"}},
        {"AppFacade", {"Instance", "GetManager", "AppGameManager"}},
        {"Base", {"enabled", "gameObject"}},
        {"View", {"enabled"}},
        {"GameObject",
         {"Find", "New", "transform", "activeSelf", "activeInHierarchy", "SetActive", "layer", "tag", "CompareTag",
          "GetComponent", "AddComponent", "name", "GetInstanceID", "Destroy", "Instantiate"}},
        {"Transform",
         {"position", "localPosition", "rotation", "localRotation", "localScale", "eulerAngles", "parent",
          "SetParent", "childCount", "GetChild", "Find", "Translate", "LookAt", "forward"}},
        {"Component", {"gameObject", "transform", "CompareTag"}},
        {"Time", {"deltaTime", "unscaledDeltaTime", "time", "timeScale", "fixedDeltaTime", "frameCount", "realtimeSinceStartup"}},
        {"Application", {"platform", "persistentDataPath", "dataPath", "streamingAssetsPath", "targetFrameRate", "version"}},
        {"Screen", {"width", "height", "dpi"}},
        {"UI_Waiting_Panel_Manager",
         {"GetInstance", "ShowUI", "HideUI", "ShowImageBG", "SetSilentMode", "SetForceSilentMode", "HideFloatUI",
          "CheckAndHideFloatUI", "ClosedUI"}},
        {"DailyFlag", {"SetFlag", "HasFlag", "ZeroClickRemained", "BeginTime"}},
    };
    for (const auto& e : expected) {
        auto members = engine::lua::ListMembers(manager->lua()->L(), e.cls);
        // An unknown class gives an empty list and ends the test here. Missing members are only
        // expectations, so one run names all of them for a class.
        ASSERT_FALSE(members.empty()) << e.cls << " is not bound";
        for (const char* m : e.members)
            EXPECT_NE(std::find(members.begin(), members.end(), m), members.end()) << e.cls << "." << m << " is not bound";
    }
    // Short names for namespaced classes, and the enumerations' values.
    EXPECT_EQ(Eval("rawequal(GameManager, ClientFramework.GameManager)"), "true");
    // Joining the three values into one string checks three enumerations with a single comparison.
    EXPECT_EQ(Eval("DebugLog.LogType.Error .. ColorEnum.yellow .. FLTEnum.SysLog"), "2211");
    EXPECT_EQ(Eval("Util.CallMethod ~= nil and LuaManager ~= nil"), "true");
}

TEST_F(BindingsTest, SampleScriptsAndHostTalkBothWays) {
    manager->InitStart();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Main: scripts started (MODULE_GAMECLIENT = true)"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Main: GameManager (GameManager) answers, time scale 1"));
    manager->DoFile("PreLoad");
    manager->DoFile("Base/Game_C");
    // The host calls into the scripts before any frame is stepped, which is why the log line below
    // shows a count of 0.
    ClientFramework::CallMethod("Game", "OnInitOK");
    manager->DoFile("Base/EventManager");
    EXPECT_TRUE(GameManager::IsPrivacyOk);  // set by the scripts
    EXPECT_TRUE(log.Contains("Game.OnInitOK: {\"frames\":0}"));
    Step(120);
    // The scripts' counter gains one for each step, so 120 steps without a missed or doubled beat
    // give exactly 120.
    EXPECT_EQ(Eval("FrameCounter.frames"), "120");
    EXPECT_EQ(log.Count("frames counted by the scripts"), 2u);

    // Scripts reach native objects and class-level values; natives read them back.
    EXPECT_EQ(Eval("GameObject.Find('GameManager').transform.childCount"), "0");
    // The native field is a float and Lua numbers are doubles. 0.02 comes back as the nearest
    // float, which Lua prints with 14 digits as 0.019999999552965.
    EXPECT_EQ(Eval("(function() GameManager.ExecuteFrameTime = 0.02 return GameManager.ExecuteFrameTime end)()"),
              "0.019999999552965");
    EXPECT_FLOAT_EQ(GameManager::ExecuteFrameTime, 0.02f);
    // The global LuaManager is the bound class and not the component, so the comparison fails and
    // the instance's text is returned: object name, then type.
    EXPECT_EQ(Eval("AppFacade.Instance:GetManager('LuaManager') == LuaManager and 'x' or tostring(AppFacade.Instance:GetManager('LuaManager'))"),
              "GameManager (LuaManager)");
    // Counting with select tells no result at all from a single nil, which a plain comparison with
    // nil would not.
    EXPECT_EQ(Eval("select('#', Util.CallMethod('Game', 'Missing'))"), "0");
    EXPECT_EQ(Eval("AppFacade.Instance:GetManager('LuaManager'):CallFunction('string.format', '%d-%s', 4, 'x')"), "4-x");

    // Format arguments: integral values as integers, 64-bit ones whole, others as doubles.
    manager->DoString("DebugLog.LogFormat('args {0}|{1}|{2}|{3}|{4}', 2^63, 18446744073709551615ULL, -5LL, 2^60, 0.5)");
    EXPECT_TRUE(log.Contains("args 9.223372036854776E+18|18446744073709551615|-5|1152921504606846976|0.5"));

    ClientFramework::CallMethod("Game", "Clear");
    EXPECT_TRUE(log.Contains("Game.Clear: after 120 frames"));
    // Clear also ends the counting, so one more step leaves the scripts' counter at 120.
    Step(1);
    EXPECT_EQ(Eval("FrameCounter.frames"), "120");
}

TEST_F(BindingsTest, AScriptClosingItsOwnStateFinishesItsCall) {
    // Each way a script can close the state it runs on, from each native entry into Lua. The
    // close waits for the outermost call: the script runs to its end, then the state goes.
    struct Case {
        const char* name;
        const char* close;
        // The first flag says whether the manager component outlives the close, the second whether
        // a fresh state is open afterwards. The second is checked only where the manager lives.
        bool managerLives, reopened;
    };
    const Case cases[] = {
        {"Close", "AppFacade.Instance:GetManager('LuaManager'):Close()", true, false},
        {"InitStart", "AppFacade.Instance:GetManager('LuaManager'):InitStart()", true, true},
        {"host destroyed", "Object.DestroyImmediate(GameObject.Find('GameManager'))", false, false},
        {"game manager destroyed", "Object.DestroyImmediate(AppFacade.Instance:GetManager('GameManager'))", true, false},
    };
    // The three ways in are a chunk run by the host, a named function call and the per-frame
    // update. With four ways to close, that makes twelve combinations.
    enum class Entry { DoString, NamedCall, Beat };
    for (const auto& c : cases) {
        for (Entry entry : {Entry::DoString, Entry::NamedCall, Entry::Beat}) {
            SCOPED_TRACE(std::string(c.name) + " from entry " + std::to_string(int(entry)));
            auto run = [&] {
                LuaManager::InstallHooks();
                manager->InitStart();
                // The reference reads as null once the component is destroyed. The plain pointer
                // in the fixture would be left dangling in the case that destroys the host.
                engine::Ref<LuaManager> ref(manager);
                // After the close the script goes on building 2000 strings and runs a full
                // collection, so a state released too early would be used and would fail here. The
                // last figure is 0 because calls from the host side find no function any more.
                manager->DoString(std::string("Probe = { Run = function() ") + c.close + R"(
                        local t = {}
                        for i = 1, 2000 do t[i] = tostring(i) .. "x" end
                        collectgarbage()
                        DebugLog.Log("after the close " .. #t .. " " .. select('#', Util.CallMethod('Game', 'X')))
                    end }
                    UpdateBeat:Add(function() if Probe.armed then Probe.armed = false; Probe.Run() end end)
                )");
                switch (entry) {
                    case Entry::DoString: manager->DoString("Probe.Run()"); break;
                    case Entry::NamedCall: ClientFramework::CallMethod("Probe", "Run"); break;
                    case Entry::Beat:
                        // The update handler clears this flag before it runs the probe, so the
                        // close happens on one beat and is not repeated on the next.
                        manager->DoString("Probe.armed = true");
                        Step(1);
                        break;
                }
                // Further frames show that nothing left over from the closed state is still called
                // by the update loop.
                Step(2);
                EXPECT_TRUE(log.Contains("after the close 2000 0"));
                // A failed assertion returns from the lambda alone, which is enough because the
                // checks after it all sit inside the same lambda.
                ASSERT_EQ(ref.get() != nullptr, c.managerLives);
                if (ref) {
                    EXPECT_EQ(ref->IsOpen(), c.reopened);
                }
                if (c.reopened) {
                    // The new state starts a counter of its own, so the check compares two
                    // readings and does not expect a fixed number.
                    int before = std::stoi(Eval("FrameCounter.frames"));
                    Step(3);
                    EXPECT_EQ(std::stoi(Eval("FrameCounter.frames")), before + 3);  // the new state beats
                }
            };
            // Each combination gets its own child process, so a crash or a leftover static from
            // one cannot spoil the others.
            EXPECT_IN_CHILD(run(), 30);
        }
    }
}
