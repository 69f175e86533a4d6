// Push (set-up, the scheduling log, the token handed to the scripts), screenshot share (the
// capture at the end of the frame, the package's menu and its answer) and the analytics reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/analytics.h"
#include "device/sdk_push.h"
#include "device/share_manager.h"
#include "engine/settings.h"
#include "resources/resource_manager.h"
#include "tests/device/device_fixture.h"

namespace {

// Reads in binary mode, so that the bytes of a picture come back unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class PushTest : public testing_support::DeviceFixture {
protected:
    // The frame after registration lets the manager's start-up run, so tests can look at its log
    // lines and host calls right away.
    SDKPushXG* AddPush() {
        auto* push = AppFacade::Instance().AddManager<SDKPushXG>(ManagerName::PushMgr);
        Step();
        return push;
    }
};

TEST_F(PushTest, WithoutAPushClassCallsOnlyLogButTheScheduleIsWritten) {
    // Written before the manager exists, as a left-over for its start-up to remove.
    std::ofstream(SDKPushXG::LogPath()) << "the previous run\n";
    SDKPushXG* push = AddPush();
    EXPECT_TRUE(HasLine("xg push not register,no activity"));
    EXPECT_TRUE(HasLine("xg push not register,no ajo"));
    EXPECT_FALSE(std::filesystem::exists(SDKPushXG::LogPath()));  // each run starts a new log
    push->ShowNotifyDelay(7, 3600, 8, 22, "T", "C");
    push->CancelNotify(7);
    // Without a push class in the settings, scheduling and cancelling leave their trace in the log
    // file and make no host call.
    EXPECT_TRUE(host->calls().empty());
    const std::string text = ReadFile(SDKPushXG::LogPath());
    std::istringstream lines(text);
    std::string add, remove;
    std::getline(lines, add);
    std::getline(lines, remove);
    // substr(19) would throw on a shorter line, so the test stops here first. The first 19
    // characters are the time, which changes from run to run; a form like 2000-01-31 10:20:30 has
    // '-' at index 4 and ':' at 13, and those two are checked below.
    ASSERT_GT(add.size(), 19u);
    EXPECT_EQ(add.substr(19), " : ,++Add one:uid:7,second:3600,accept_from:8, accept_to22, title:T, content:C");
    EXPECT_EQ(remove.substr(19), " : ,--Remove one:uid:7");
    EXPECT_EQ(add[4], '-');
    EXPECT_EQ(add[13], ':');
}

TEST_F(PushTest, DisabledLogWritesNothing) {
    SDKPushXG* push = AddPush();
    // Passing true switches the log off, so neither the add nor the remove line creates the file.
    push->DisableDebug(true);
    push->ShowNotifyDelay(1, 1, 0, 24, "t", "c");
    push->CancelNotify(1);
    EXPECT_FALSE(std::filesystem::exists(SDKPushXG::LogPath()));
}

TEST_F(PushTest, WithAPushClassTheHostIsSetUpAndItsTokenReachesTheScripts) {
    // The class name and the scripts have to be there before AddPush, whose first frame reads the
    // setting and sets up the host.
    engine::Settings::Instance().SetString(SDKPushXG::PushClassKey, "host.push.Push");
    StartScripts(R"LUA(
MessagePush = {}
function MessagePush:RequestSubmitTokenAndPhone(token, kind)
    got, gotKind, isSelf = token, kind, self == MessagePush
end
)LUA");
    SDKPushXG* push = AddPush();
    ASSERT_EQ(host->Count("VoskPushSetup"), 1u);
    auto args = host->calls().front().args;
    // The table holds the id as 2100000001.0 and the host gets it as an integer. The keys "key"
    // and "mainkey" belong to the second row; the first would have given "k1" and "ck1".
    EXPECT_EQ(std::get<int64_t>(args.at(0)), 2100000001);
    EXPECT_EQ(engine::HostValueText(args.at(1)), "key");
    EXPECT_EQ(engine::HostValueText(args.at(3)), "mainkey");
    push->TogglePushSets(3, true);
    EXPECT_EQ(host->Count("TogglePushSets"), 1u);

    // Quotes, brackets and comment marks would end or cut a Lua string if the token were pasted
    // into script text, so it arrives whole only when passed as a value.
    const std::string token = "ab\"c')..]]--x";
    engine::HostBridge::SendMessage("GameManager", "CallbackXG_SUC", token);
    Step();
    EXPECT_EQ(Eval("got"), token);
    EXPECT_EQ(Eval("gotKind"), "1");
    EXPECT_EQ(Eval("isSelf"), "true");
    // The log shows the first four characters, ab"c, and then ***; the full token must not appear
    // in any line.
    EXPECT_TRUE(HasLine("param:ab\"c***"));
    EXPECT_FALSE(LogMentions(token));
}

class ShareTest : public testing_support::DeviceFixture {
protected:
    // The share template is loaded over several frames; stepping until idle makes ssdk() and
    // obj_share() usable by the tests.
    VoskShareManager* AddShare() {
        auto* share = AppFacade::Instance().AddManager<VoskShareManager>(ManagerName::VoskShareManager);
        StepUntilIdle();
        return share;
    }
};

// A null list of ids cancels the whole share: no start action, no picture and no menu. An empty
// list is different and opens a menu that hides nothing, as the next test shows.
TEST_F(ShareTest, NoIdArrayDoesNothing) {
    VoskShareManager* share = AddShare();
    ASSERT_TRUE(share->ssdk());
    bool started = false;
    share->OpenSomeChange(nullptr, "look", [&] { started = true; }, nullptr);
    Step();
    EXPECT_FALSE(started);
    EXPECT_TRUE(share->ssdk()->requests.empty());
    EXPECT_FALSE(std::filesystem::exists(VoskShareManager::ScreenShotPath()));
}

TEST_F(ShareTest, TheCaptureEndsAfterThePictureIsWrittenAndTheMenuHidesTheIds) {
    VoskShareManager* share = AddShare();
    EXPECT_EQ(share->obj_share()->name(), SharePackage::ObjectName);
    bool started = false, ended = false, fileAtEnd = false;
    const std::vector<int32_t> hidden = {1, 22};
    // The end action looks for the file itself, because a check after the Step could not tell
    // whether the picture was written before or after the action ran.
    share->OpenSomeChange(&hidden, "look", [&] { started = true; }, [&] {
        ended = true;
        fileAtEnd = std::filesystem::exists(VoskShareManager::ScreenShotPath());
    });
    // No frame has passed yet: the start action and the menu request come within the call, while
    // the picture and the end action wait for the end of the frame.
    EXPECT_TRUE(started);
    EXPECT_FALSE(ended);
    ASSERT_EQ(share->ssdk()->requests.size(), 1u);
    const auto& menu = share->ssdk()->requests[0];
    EXPECT_EQ(menu.content.hiddenPlatforms, (std::vector<std::string>{"1", "22"}));
    EXPECT_EQ(menu.content.contentType, 2);
    EXPECT_EQ(menu.content.imagePath, VoskShareManager::ScreenShotPath());
    EXPECT_FALSE(menu.platforms);
    EXPECT_EQ(menu.x, 100);
    EXPECT_TRUE(HasLine("隐藏的平台id为:22"));
    Step();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(fileAtEnd);
    // A PNG file begins with one non-text byte followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(ReadFile(VoskShareManager::ScreenShotPath()).substr(1, 3), "PNG");
    EXPECT_TRUE(HasLine("分享成功"));  // the package's answer came by message

    const std::vector<int32_t> none;
    // The first menu logged its hidden ids; without clearing, the check for their absence below
    // would find those lines.
    log.Clear();
    share->OpenSomeChange(&none, "again", nullptr, nullptr);
    EXPECT_TRUE(share->ssdk()->requests[1].content.hiddenPlatforms.empty());
    EXPECT_FALSE(LogMentions("隐藏的平台id为"));
}

// Covers an old share manager that outlives a reset of the resource manager. Request ids start
// again after the reset, so clean-up by the old id alone would hit a request that belongs to
// someone else.
TEST_F(ShareTest, DestroyedAfterALaunchCycleResetItLeavesTheNewCycleRequestsAlone) {
    VoskShareManager* share = AddShare();
    ClientFramework::ResourceManager::Reset();
    // The new cycle's first request gets the id the share manager's load had.
    bool served = false;
    ClientFramework::ResourceManager::LoadPrefabAsync(VoskShareManager::TemplateName, [&](engine::Object* o) { served = o != nullptr; });
    log.Clear();
    // Destroyed at once, while the new request is still waiting; a cancelled request would leave
    // served false after the stepping.
    engine::DestroyImmediate(share->gameObject());
    StepUntilIdle();
    EXPECT_TRUE(served);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[ReleaseResource]"));
    // The new request's use is still counted: one release takes it without an error.
    ClientFramework::ResourceManager::ReleaseResource(VoskShareManager::TemplateName);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[ReleaseResource]"));
}

using AnalyticsTest = testing_support::WorldFixture;

// Six events give four reports. An item_number of "x" falls back to a count of 1, and an id with
// no form of its own, 20000, is passed on with its values under "parameters". For 10003 the text
// "null" is logged and skipped, while an object without its needed fields throws and adds nothing.
TEST_F(AnalyticsTest, EventsByIdWithTheirFallbacks) {
    auto& reports = AnalyticsPackage::Instance().reports;
    AnalyticsMgr::SetEvent("10001", R"({"item_name": "potion", "item_number": "x"})");
    AnalyticsMgr::SetEvent("10002", R"({"item_name": "sword", "item_number": 2, "price": 30})");
    AnalyticsMgr::SetEvent("10004", R"({"game_order_id": "o9"})");
    AnalyticsMgr::SetEvent("20000", R"({"a": 1})");
    AnalyticsMgr::SetEvent("10003", "null");
    EXPECT_THROW(AnalyticsMgr::SetEvent("10003", R"({"diamond_number": 5})"), std::invalid_argument);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].values["count"], 1);
    EXPECT_EQ(reports[1].values["price"], 30.0);
    EXPECT_EQ(reports[2].kind, "ChargeSuccess");
    EXPECT_EQ(reports[3].values["parameters"]["a"], 1);
    EXPECT_TRUE(log.Contains("自定义打点事件10003数据源异常"));
    AnalyticsMgr::SetAccount("acc", "name", "s1");
    AnalyticsMgr::SetLevel(9);
    EXPECT_EQ(AnalyticsMgr::account()->level, 9);
}

}  // namespace
