// The core services as the scripts see them: conversions and their errors, settings values as
// Lua tables, the file cache and the worker's notifications delivered to a Lua function.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bindings/bindings.h"
#include "core/facade.h"
#include "core/lua_loader.h"
#include "core/lua_manager.h"
#include "core/player_prefs.h"
#include "core/thread_manager.h"
#include "engine/settings.h"
#include "tests/bindings/script_host_fixture.h"

using ClientFramework::LuaManager;

namespace {

// Opens the scripts in SetUp, after both managers are registered, so each test starts with a
// running state in which GetManager already finds them.
class CoreServicesBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        UseSampleScripts();
        host = engine::GameObject::Create("GameManager");
        manager = host->AddComponent<LuaManager>();
        threads = host->AddComponent<ThreadManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        AppFacade::Instance().AddManager(ManagerName::Thread, threads);
        manager->InitStart();
    }
    void TearDown() override {
        // Closing comes first because the state may still refer to objects that the world's
        // teardown destroys.
        CloseScripts();
        WorldFixture::TearDown();
    }
    ThreadManager* threads = nullptr;
};

TEST_F(CoreServicesBindings, ConversionsAndTheirErrors) {
    // Halves go to the even neighbour: 42 + 2 + 4 = 48. Rounding them up would give 49 and cutting
    // them off 47.
    EXPECT_EQ(Eval("Util.Int('42') + Util.Int(2.5) + Util.Int(3.5)"), "48");
    // The value is rounded to two places with the half going to even, so 0.125 becomes 0.12. The
    // odd digits are that float printed as a double.
    EXPECT_EQ(Eval("Util.Float(0.125)"), "0.11999999731779");
    // The parts are compared as numbers, so 3 comes before 10. Compared as text, '10' would sort
    // before '3' and turn the result round.
    EXPECT_EQ(Eval("Util.VersionCompare('1.2.3', '1.2.10', 3)"), "-1");
    // Text with a fraction raises an error and is not rounded as the number 2.5 is. The last
    // argument of find switches patterns off, so the dot matches itself.
    EXPECT_EQ(Eval("select(2, pcall(Util.Int, '1.5')):find('Input string was not in a correct format.', 1, true) ~= nil"), "true");
    EXPECT_EQ(Eval("Util.md5('')"), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Eval("Util.IsWifi and Util.NetAvailable"), "true");
    EXPECT_EQ(Eval("AppConst.AppName .. AppConst.FilesMD5Name .. AppConst.Offline"), "REDedfiles.md52");
    EXPECT_EQ(Eval("StringConst.GetText(999) == nil"), "true");
}

TEST_F(CoreServicesBindings, SettingsValuesAndFiles) {
    // 64-bit ids keep every digit through the store and back.
    manager->DoString("PlayerPrefsX.Set('RoleIds', { 9007199254740993ULL, -9007199254740993LL, 12 })");
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Passing it
    // through an ordinary Lua number would store a final 2 in place of the 3.
    EXPECT_EQ(engine::Settings::Instance().GetString("RoleIds"), "[9007199254740993,-9007199254740993,12]");
    // Large ids come back as signed 64-bit values, even the one given as unsigned, while 12 fits a
    // double and returns as a plain number.
    EXPECT_EQ(Eval("table.concat({ tostring(PlayerPrefsX.Get('RoleIds')[1]), tostring(PlayerPrefsX.Get('RoleIds')[2]), "
                   "type(PlayerPrefsX.Get('RoleIds')[3]) }, ' ')"),
              "9007199254740993LL -9007199254740993LL number");
    manager->DoString("PlayerPrefsX.Set('LoginRecord', { {zone = 3, level = 40}, {zone = 7, level = 1} })");
    // Table members come in no fixed order; the records keep theirs.
    auto stored = PlayerPrefsX::Json::parse(engine::Settings::Instance().GetString("LoginRecord"));
    ASSERT_TRUE(stored.is_array() && stored.size() == 2);
    EXPECT_EQ(stored[0]["zone"], 3);
    EXPECT_EQ(stored[1]["level"], 1);
    EXPECT_EQ(Eval("PlayerPrefsX.Get('LoginRecord')[2].zone"), "7");
    // A string that happens to contain JSON is stored as a quoted JSON string. It therefore comes
    // back as the same text and is not turned into a table.
    manager->DoString("PlayerPrefsX.Set('GameSetting', '{\"LanguageType\":\"Korean\"}')");
    EXPECT_EQ(engine::Settings::Instance().GetString("GameSetting"), R"("{\"LanguageType\":\"Korean\"}")");
    EXPECT_EQ(Eval("PlayerPrefsX.Get('GameSetting')"), R"({"LanguageType":"Korean"})");
    // A key that was never stored counts as a new day.
    EXPECT_EQ(Eval("PlayerPrefsX.ChecIsNewDayByKey('never')"), "true");
    EXPECT_EQ(Eval("(function() DailyFlag.SetFlag('d') return DailyFlag.HasFlag('d') end)()"), "true");

    // The text is written with a line break between a and b, and the break is gone when the
    // content is read back.
    EXPECT_EQ(Eval("(function() local f = FileCacheManager.Instance; local p = f:GetFilePath('chat', '1');"
                   " f:WriteContent(p, 'a\\nb'); return f:GetContent(p) end)()"),
              "ab");
    // A folder name that climbs upwards gets an empty path in place of a usable one.
    EXPECT_EQ(Eval("FileCacheManager.Instance:GetFilePath('../x', '1')"), "");
    EXPECT_EQ(Eval("FileCacheManager.Instance:GetChildFolders('none') == nil"), "true");
}

TEST_F(CoreServicesBindings, PropertiesReadAndReplaceLikeFields) {
    EXPECT_EQ(Eval("type(Util.DataPath) == 'string' and Util.DataPath:sub(-6)"), "reded/");
    EXPECT_EQ(Eval("DailyFlag.BeginTime"), "1970-01-01 00:00:00.000");
    Run("DailyFlag.BeginTime = '2020-02-29 12:30'");
    EXPECT_EQ(DailyFlag::BeginTime.ToString("yyyy-MM-dd HH:mm").value(), "2020-02-29 12:30");
    // A text that cannot be parsed raises an error in the script and leaves the earlier value in
    // place, as the next check shows.
    EXPECT_EQ(Eval("select(2, pcall(function() DailyFlag.BeginTime = 'soon' end)):find('not a date-time', 1, true) ~= nil"), "true");
    EXPECT_EQ(Eval("DailyFlag.BeginTime"), "2020-02-29 12:30:00.000");
    // BeginTime is static, so the value from 2020 would carry over into later tests if it were not
    // put back.
    DailyFlag::BeginTime = *engine::text::DateTime::Make(1970, 1, 1);

    // The refresh callback reads back as the function that was set.
    Run(R"(
        refreshed = 0
        sampler = GameObject.New("Sampler"):AddComponent("ZQProfiler")
        sampler.RefreshInterval = 0
        onRefresh = function() refreshed = refreshed + 1 end
        sampler.RefreshAction = onRefresh
    )");
    // Equality holds only for the same function object, so the getter has to return the original
    // and not a new wrapper.
    EXPECT_EQ(Eval("sampler.RefreshAction == onRefresh"), "true");
    // With an interval of 0 a single step is enough for one refresh, which makes the count exact.
    Step();
    EXPECT_EQ(Eval("refreshed"), "1");
    Run("sampler.RefreshAction = nil");
    EXPECT_EQ(Eval("sampler.RefreshAction"), "nil");
}

// The sampler's script heap figures are the scripts' own memory, in megabytes.
TEST_F(CoreServicesBindings, TheSamplersScriptHeapIsTheScriptsMemoryInMegabytes) {
    // Collecting first removes garbage from the baseline, which would otherwise be freed later and
    // hide part of the growth measured below.
    Run("collectgarbage() before = ZQProfiler.MonoUsedMemory");
    EXPECT_EQ(Eval("before > 0 and ZQProfiler.MonoAllocMemory >= before"), "true");
    // Indices 1 to 2^20 - 1 and the unused slot 0 fill 2^20 array slots of 8 bytes each. The table
    // stays in a global so the collection does not free it.
    Run("held = {} for i = 1, 2^20 - 1 do held[i] = i end collectgarbage()");  // 8 MiB of numbers
    EXPECT_EQ(Eval("math.abs(ZQProfiler.MonoUsedMemory - before - 8) < 0.1"), "true") << Eval("ZQProfiler.MonoUsedMemory - before");
}

TEST_F(CoreServicesBindings, ATouchFindsWhatTheRayThroughThePointHits) {
    Run(R"(
        local go = GameObject.New("Main Camera")
        go.tag = "MainCamera"
        cam = go:AddComponent("Camera")
        local box = GameObject.New("Chest")
        box.transform.position = Vector3.New(0, 0, 10)
        box:AddComponent("BoxCollider")
        centre = Vector3.New(Screen.width / 2, Screen.height / 2, 0)
    )");
    EXPECT_EQ(Eval("Physics.Raycast(cam:ScreenPointToRay(centre)).gameObject.name"), "Chest");
    EXPECT_EQ(Eval("Util.TouchObjectbyName(centre.x, centre.y, 'Chest')"), "true");
    // The ray still hits the chest here, so the false answer comes from comparing the name.
    EXPECT_EQ(Eval("Util.TouchObjectbyName(centre.x, centre.y, 'Door')"), "false");
    EXPECT_EQ(Eval("Util.TouchObjectbyName(1, 1, 'Chest')"), "false");
    Run("GameObject.Destroy(cam.gameObject)");
    // Destroy takes effect with the step, after which there is no main camera to build a ray from
    // and the answer is false.
    Step();
    EXPECT_EQ(Eval("Util.TouchObjectbyName(centre.x, centre.y, 'Chest')"), "false");
}

TEST_F(CoreServicesBindings, WorkerNotificationsReachTheScriptFunction) {
    Step();
    manager->DoString(
        "got = {} "
        "AppFacade.Instance:GetManager('ThreadManager'):AddEvent({ Key = 'UpdateExtract', evParams = { 1, 2 } },"
        " function(data) got[#got + 1] = data.evName .. ':' .. tostring(data.evParam) end)");
    // The worker runs on its own thread and its notification arrives while the main thread steps,
    // so the loop alternates steps with short sleeps. The limit of 2000 rounds ends the wait if
    // nothing comes.
    for (int i = 0; i < 2000 && Eval("got[1]") == "nil"; ++i) {
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The notification carries its own event name, not the key of the request, and no parameter.
    EXPECT_EQ(Eval("got[1]"), "UpdateDownload:nil");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Thread evParams: >>2"));
}

}  // namespace
