// The host SDK bridge and the SDK manager against a recording host: attribute maps, the custom
// purchase event, the channel login with its initialisation retry, logouts and switches, the
// role-data reports and the pay orders with their results.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/wiring.h"
#include "device/desktop_host.h"
#include "device/sdk_manager.h"
#include "engine/settings.h"
#include "launch/client.h"
#include "tests/device/device_fixture.h"

using Attr = VoskSDKMgr::AttrName;
using Data = VoskSDKMgr::VoskBaseData;

namespace {

// Sets up a logged-in player in a zone, with the SDK manager wired to the login side. Tests call
// the manager, play the host's replies through Callback and read the recorded calls.
class SdkTest : public testing_support::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        ClientWiring::InstallSdkLoginSide();
        SDKManager::Instance();
        Client::Zone = 12;
        Client::ZoneName = "Zone 12";
        Player& p = Player::Self();
        p.Id = 777;
        p.NickName = "Hero";
        // The keys are those the reports read: 1 is the balance (500), 5 the level (30), 6 the
        // power (9000) and 17 the VIP level (3). Expected values in the tests below come from
        // here.
        for (auto [key, value] : {std::pair{1u, 500}, {5u, 30}, {6u, 9000}, {17u, 3}}) p.GetValues().OnSync(key, value);
    }
    void TearDown() override {
        // These are statics and would carry over into the next test: the login hooks, the zone and
        // its name.
        SDKManager::login() = {};
        Client::Zone = 0;
        Client::ZoneName.clear();
        DeviceFixture::TearDown();
    }
    // Gives the names of the host calls in the order made, for tests where the sequence matters
    // and not just the count.
    std::vector<std::string> Methods() const {
        std::vector<std::string> out;
        for (const auto& c : host->calls()) out.push_back(c.method);
        return out;
    }
    SDKManager& sdk() { return SDKManager::Instance(); }
};

TEST_F(SdkTest, AttributeMapsKeepOrderAndTakeTheNextKey) {
    Data first, second;
    // Each new map takes the next number as its data_ins_key, so the test compares two of them and
    // does not rely on a fixed value.
    EXPECT_EQ(std::stoi(second.GetData("data_ins_key")), std::stoi(first.GetData("data_ins_key")) + 1);
    first.SetData(Attr::ROLE_ID, "1");
    first.SetData(Attr::ROLE_NAME, "a");
    first.SetData(Attr::ROLE_ID, "2");  // keeps its place
    // Values are stored as text whatever their type: true becomes "1" and 42 becomes "42", both
    // quoted in the output.
    first.SetData(Attr::IS_VIP, true);
    first.SetData(Attr::LEVEL, int32_t(42));
    EXPECT_EQ(first.DataToString(), R"({"data_ins_key":")" + first.GetData("data_ins_key") + R"(","role_id":"2","role_name":"a","isVip":"1","level":"42"})");
    EXPECT_EQ(first.GetData("absent"), "");
    // Reading JSON turns the number 100 into "100" and null into an empty text. GetData gives an
    // empty text for a missing key as well, but GetInt throws on an empty value.
    first.StringToData(R"({"result_code":100,"name":null,"ok":"1"})");
    EXPECT_EQ(first.GetData(Attr::RESULT_CODE), "100");
    EXPECT_EQ(first.GetInt(Attr::RESULT_CODE), 100);
    EXPECT_EQ(first.GetData("name"), "");
    EXPECT_TRUE(first.GetBool("ok"));
    EXPECT_THROW(first.GetInt("name"), std::invalid_argument);
    // An empty text clears the map, the data_ins_key included.
    first.StringToData("");
    EXPECT_TRUE(first.attMap().empty());
}

// Three inputs are skipped quietly: another event id, a recharge without a price, and "null". A
// priced recharge without its name and order id throws, and so does text that is not JSON; in both
// cases nothing has been sent.
TEST_F(SdkTest, OnlyAPricedRechargeEventReachesTheHost) {
    auto& bridge = VoskSDKMgr::Inst();
    bridge.LogEvents("10001", R"({"price": 6, "item_name": "a", "game_order_id": "g1"})");
    bridge.LogEvents("10004", "{}");
    bridge.LogEvents("10004", "null");
    EXPECT_EQ(host->Count("SubmitGameData"), 0u);
    EXPECT_THROW(bridge.LogEvents("10004", R"({"price": 6})"), std::invalid_argument);
    EXPECT_ANY_THROW(bridge.LogEvents("10004", "not json"));
    EXPECT_EQ(host->Count("SubmitGameData"), 0u);

    bridge.LogEvents("10004", R"({"price": 6, "item_name": "a", "game_order_id": "g1"})");
    auto sent = Sent("SubmitGameData");
    // The order of the keys is part of the check. pay_type is absent here because the event has
    // none; the second event below carries it.
    EXPECT_EQ(Keys(sent), (std::vector<std::string>{"data_ins_key", "data_type", "real_price", "item_name", "bill_number"}));
    EXPECT_EQ(sent["data_type"], "5");
    EXPECT_EQ(sent["real_price"], "6");
    bridge.LogEvents("10004", R"({"price": "9.5", "item_name": "b", "game_order_id": "g2", "pay_type": 2})");
    EXPECT_EQ(Sent("SubmitGameData", 1)["pay_type"], "2");
}

TEST_F(SdkTest, LoginBeforeInitInitialisesThenLogsInAndRunsTheFirstAction) {
    host->Answer("GetChannel", std::string("ch"));
    // An empty host value must come out as a JSON null in the login info, not as a quoted text.
    host->Answer("GetVersion", engine::HostValue());
    int succeeded = 0;
    sdk().Login([&] { ++succeeded; });
    // Login on an SDK that is not ready sends InitSDK alone. The login waits, and the successful
    // reply below sends it without another call from the test.
    EXPECT_EQ(Methods(), (std::vector<std::string>{"InitSDK"}));
    Callback("NotifyInitFinish", R"({"result_code": 100, "app_id": "7", "extra_params": "http://127.0.0.1:1/pay"})");
    EXPECT_EQ(Methods(), (std::vector<std::string>{"InitSDK", "Login"}));
    EXPECT_EQ(SDKManager::platformConfig.GetData("app_id"), "7");
    EXPECT_EQ(SDKManager::platformConfig.GetData("channel_id"), "");
    EXPECT_EQ(succeeded, 0);
    // The result code is text here and a number in the reply above; both forms have to be
    // understood.
    Callback("NotifyLogin", R"({"result_code": "100", "user_id": "u", "session_id": "s3cret"})");
    EXPECT_EQ(succeeded, 1);
    ASSERT_TRUE(SDKManager::loginSDKCBInfo);
    EXPECT_EQ(*SDKManager::loginSDKCBInfo, R"({"id":"u","token":"s3cret","data":"ch","version":null})");
    // The session token stays out of every line, the callback's entry line included.
    EXPECT_FALSE(LogMentions("s3cret"));
    EXPECT_TRUE(LogMentions("OnVoskSDKEvent--->eventType:Login"));

    // Initialised now: a second login goes straight to the host; the stored action stays.
    sdk().Login();
    EXPECT_EQ(host->Count("Login"), 2u);
    Callback("NotifyLogin", R"({"result_code": 100})");
    // Login was called without an action this time, so the rise to 2 comes from the one stored by
    // the first call.
    EXPECT_EQ(succeeded, 2);
    // The reply had no user or session, and the info is built anew from it: both are empty and
    // nothing is kept from the earlier login.
    EXPECT_EQ(*SDKManager::loginSDKCBInfo, R"({"id":"","token":"","data":"ch","version":null})");
}

TEST_F(SdkTest, AFailedInitialisationRunsTheFailureActionOnce) {
    int failed = 0;
    sdk().SetLoginFailedListener([&] { ++failed; });
    sdk().Login();
    Callback("NotifyInitFinish", R"({"result_code": 101})");
    Callback("NotifyInitFinish", R"({"result_code": 101})");
    // Two failure replies, one run: the action is used up by the first and does not fire again.
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(SDKManager::isInitSucc);
    EXPECT_EQ(host->Count("Login"), 0u);

    sdk().SetLoginFailedListener([&] { failed += 10; });
    Callback("NotifyInitFinish", R"({"result_code": 100})");
    sdk().Login();
    Callback("NotifyLogin", R"({"result_code": 201})");
    // The second action adds 10, so 11 shows that each of the two ran exactly once. The refused
    // login also leaves no login info behind.
    EXPECT_EQ(failed, 11);
    EXPECT_FALSE(SDKManager::loginSDKCBInfo);
}

// The five bodies are empty, cut off, null, not a number and a fraction. Each is dropped before it
// counts as a success or a failure, so the failure action does not run and the login goes on
// waiting for a readable reply.
TEST_F(SdkTest, UnreadableCallbacksChangeNothing) {
    int failed = 0;
    sdk().SetLoginFailedListener([&] { ++failed; });
    sdk().Login();
    for (const char* text : {"", "{", R"({"result_code": null})", R"({"result_code": "x"})", R"({"result_code": 1.5})"})
        Callback("NotifyInitFinish", text);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(SDKManager::isInitRetry);
    EXPECT_TRUE(LogMentions("callback Init dropped"));
}

// A logout that needs no reply still calls the host, but its reply is absorbed: isLogoutSucc stays
// false and the flag is cleared, so the next reply counts again.
TEST_F(SdkTest, LogoutsAndSwitches) {
    sdk().LogoutDoNotNeedRep();
    Callback("NotifyLogout", R"({"result_code": 100})");
    EXPECT_FALSE(SDKManager::isLogoutSucc);
    EXPECT_TRUE(SDKManager::hasCallInitialize);
    EXPECT_FALSE(SDKManager::logoutDoNotNeedRep);

    sdk().Logout();
    Callback("NotifyLogout", R"({"result_code": 100})");
    EXPECT_TRUE(SDKManager::isLogoutSucc);
    sdk().Logout();
    // A new logout takes back the earlier success at once, before the host has replied.
    EXPECT_FALSE(SDKManager::isLogoutSucc);
    Callback("NotifyLogout", R"({"result_code": 202})");
    EXPECT_FALSE(SDKManager::isLogoutSucc);
    // Counts the two Logout calls and the one from LogoutDoNotNeedRep.
    EXPECT_EQ(host->Count("Logout"), 3u);

    Callback("NotifyRelogin", R"({"result_code": 100})");
    EXPECT_TRUE(SDKManager::isSwitchAcc);
    EXPECT_TRUE(SDKManager::hasReceiveRelogin);
}

// One Pay gets four replies, and the callback runs for each, so it is not used up by the first.
// The codes map as 100 to 0, 502 to 2, and both 501 and 504 to 1.
TEST_F(SdkTest, PayResultsReachTheScriptCallbackEveryTime) {
    std::vector<int32_t> results;
    sdk().Pay(R"({"pay_type": "3"})", [&](int32_t r) { results.push_back(r); });
    for (const char* code : {"100", "502", "501", "504"})
        Callback("NotifyPayResult", std::string(R"({"result_code": )") + code + "}");
    EXPECT_EQ(results, (std::vector<int32_t>{0, 2, 1, 1}));
}

TEST_F(SdkTest, PayOrders) {
    sdk().OnSDKLoginGame("u1", "name", "tok");
    // The role id in the orders is the 55 given here, not the player's 777.
    sdk().OnRoleCreate(55, "Hero", 1700000000);
    sdk().Pay(R"({"pay_type": "3", "id": "x"})", nullptr);
    auto extra = Sent("PayItem");
    // Pay type 3 sends the player and zone fields alone; the "id" of the request is left out.
    EXPECT_EQ(Keys(extra), (std::vector<std::string>{"data_ins_key", "pay_type", "server_id", "server_name", "user_id", "role_id",
                                                     "role_name", "role_level", "saved_balance"}));
    EXPECT_EQ(extra["server_id"], "12");
    EXPECT_EQ(extra["role_id"], "55");
    EXPECT_EQ(extra["saved_balance"], "500");

    const std::string item = R"({"pay_type": "1", "id": 9, "item_local_id": "L9", "amount": "6.00", "desc": "d", "ratio": 10,
                                 "type": 1, "count": 60, "name": "Gems", "cp_order": "o1"})";
    sdk().Pay(item, nullptr);
    auto full = Sent("PayItem", 1);
    EXPECT_EQ(Keys(full), (std::vector<std::string>{"data_ins_key", "pay_type", "server_id", "server_name", "user_id", "role_id",
                                                    "role_name", "role_level", "saved_balance", "item_id", "item_local_id",
                                                    "real_price", "item_desc", "ratio", "item_count", "coin_num", "item_name",
                                                    "bill_number", "cp_callback_url", "gift_id"}));
    // "6.00" is read as a number and written back in its shortest form, "6".
    EXPECT_EQ(full["real_price"], "6");
    // For type 1 the count is the quantity bought: 60 goes into item_count and coin_num and in
    // front of the name, "60Gems".
    EXPECT_EQ(full["item_count"], "60");
    EXPECT_EQ(full["coin_num"], "60");
    EXPECT_EQ(full["item_name"], "60Gems");
    EXPECT_EQ(full["cp_callback_url"], "");

    sdk().Pay(R"({"pay_type": "2", "id": 9, "item_local_id": "L9", "amount": 0.99, "desc": "d", "ratio": 10, "type": 2,
                  "count": 60, "name": "Gems", "cp_order": "o2"})",
              nullptr);
    // For type 2 one item is bought whatever the count says, so item_count is 1 and the name has
    // no number.
    EXPECT_EQ(Sent("PayItem", 2)["item_count"], "1");
    EXPECT_EQ(Sent("PayItem", 2)["item_name"], "Gems");
    EXPECT_EQ(Sent("PayItem", 2)["real_price"], "0.99");
}

// Failures come in two kinds. A price that is missing or not a number, and the text "null", end
// without an exception; broken JSON, a missing pay_type, or a priced order without its other
// fields throw. Neither kind reaches the host.
TEST_F(SdkTest, PayOrdersThatCannotBeSent) {
    int called = 0;
    auto count = [&](int32_t) { ++called; };
    sdk().Pay(R"({"pay_type": "1", "id": 9, "item_local_id": "L9", "amount": "six"})", count);
    EXPECT_TRUE(LogMentions("商品价格获取失败，无法支付："));
    sdk().Pay(R"({"pay_type": "1", "id": 9, "item_local_id": "L9"})", count);
    EXPECT_ANY_THROW(sdk().Pay("{oops", count));
    EXPECT_THROW(sdk().Pay(R"({"id": 9})", count), std::invalid_argument);
    EXPECT_THROW(sdk().Pay(R"({"pay_type": "1", "id": 9, "item_local_id": "L9", "amount": 1})", count), std::invalid_argument);
    sdk().Pay("null", count);
    EXPECT_EQ(host->Count("PayItem"), 0u);
    // The callback of the last request stays, though nothing was sent.
    Callback("NotifyPayResult", R"({"result_code": 100})");
    EXPECT_EQ(called, 1);
}

TEST_F(SdkTest, TheDebugPriceAndCallbackAddressNeedAdmittedSwitches) {
    const std::string item = R"({"pay_type": "1", "id": 9, "item_local_id": "L9", "amount": 30, "desc": "d", "ratio": 10,
                                 "type": 2, "count": 1, "name": "N", "cp_order": "o"})";
    auto& s = SDKManager::switches();
    // The three switches are set but not yet admitted, so the first order ignores them: it keeps
    // its own price of 30 and takes the callback address from the local settings.
    s.payDebugFlag = [] { return true; };
    s.payDebugValue = [] { return std::string("0.01"); };
    s.payCallbackUrl = [] { return std::string("https://downloaded/cb"); };
    engine::Settings::Instance().SetString(SDKManager::PayCallbackUrlKey, "https://local/cb");
    sdk().Pay(item, nullptr);
    EXPECT_EQ(Sent("PayItem")["real_price"], "30");
    EXPECT_EQ(Sent("PayItem")["cp_callback_url"], "https://local/cb");
    // Once admitted, the same order takes the debug price and the downloaded address, which goes
    // before the local one.
    s.admitted = [] { return true; };
    sdk().Pay(item, nullptr);
    EXPECT_EQ(Sent("PayItem", 1)["real_price"], "0.01");
    EXPECT_EQ(Sent("PayItem", 1)["cp_callback_url"], "https://downloaded/cb");
    // The switches are static, and the lambdas set here would otherwise stay in force for later
    // tests.
    s = {};
}

TEST_F(SdkTest, RoleReports) {
    // No role has entered the game yet, so the report is not sent.
    sdk().OnTutorialComplete();
    EXPECT_EQ(host->Count("SubmitGameData"), 0u);
    // Supplies the creation time that the report below carries as role_create_time.
    sdk().OnPlyerLogin(1600000000);
    sdk().OnSDKLoginGame("u1", "name", "tok");
    sdk().OnRoleLogin();
    auto enter = Sent("SubmitGameData");
    EXPECT_EQ(Keys(enter), (std::vector<std::string>{"data_ins_key", "data_type", "user_id", "user_name", "session_id", "server_id",
                                                     "server_name", "role_id", "role_name", "role_level", "role_levelup_time",
                                                     "role_create_time", "role_power", "vip_level", "party_name", "saved_balance"}));
    // The data types seen in this test are 1 for entering, 2 for a new role, 3 for a level-up and
    // 6 for the finished tutorial.
    EXPECT_EQ(enter["data_type"], "1");
    EXPECT_EQ(enter["role_id"], "777");
    EXPECT_EQ(enter["role_level"], "30");
    EXPECT_EQ(enter["role_create_time"], "1600000000");
    EXPECT_EQ(enter["role_power"], "9000");
    EXPECT_EQ(enter["vip_level"], "3");
    EXPECT_EQ(enter["party_name"], "");
    EXPECT_TRUE(HasLine("OnRoleLogin-->roleId:777roleLevel:30roleName:HeroroleCT:1600000000roleLUT:"));

    // The first level of a session is no level-up; a rise is; a fall is not.
    Player::Self().GetValues().OnSync(5, 30);
    // The second argument is the change, not the new value: 30 is the step from nothing to the
    // first level, and -1 a fall. Key 6 is the power, which sends no report.
    sdk().OnValueChanged(5, 30, 0);
    sdk().OnValueChanged(5, -1, 0);
    sdk().OnValueChanged(6, 1, 0);
    EXPECT_EQ(host->Count("SubmitGameData"), 1u);
    // The new level has to be stored before the manager is told, because the report reads it from
    // the player: 30 + 1 gives "31".
    Player::Self().GetValues().OnSync(5, 31);
    sdk().OnValueChanged(5, 1, 0);
    auto up = Sent("SubmitGameData", 1);
    EXPECT_EQ(up["data_type"], "3");
    EXPECT_EQ(up["role_level"], "31");
    EXPECT_NE(up["role_levelup_time"], "");

    sdk().OnTutorialComplete();
    EXPECT_EQ(Sent("SubmitGameData", 2)["data_type"], "6");
    sdk().OnRoleCreate(88, "New", 5);
    EXPECT_EQ(Sent("SubmitGameData", 3)["data_type"], "2");
    // A new role is reported at level 1, although the player's stored level is 31 at this point.
    EXPECT_EQ(Sent("SubmitGameData", 3)["role_level"], "1");

    // In a guild, the report names it.
    Player::Self().GuildId = 5;
    Player::Self().GetLua().GetMyGuild()->SetName("Owls");
    sdk().OnTutorialComplete();
    EXPECT_EQ(Sent("SubmitGameData", 4)["party_name"], "Owls");
    Player::Self().GetLua().GetMyGuild()->SetName("");
}

// Read without any initialisation reply from the host, so these values do not depend on a channel
// login.
TEST_F(SdkTest, ChannelValuesOfThisClient) {
    EXPECT_EQ(SDKManager::ChannelId(), 0);
    EXPECT_EQ(SDKManager::GetGroupChannel(), 50000);
    EXPECT_EQ(SDKManager::ChannelName(), "Trel");
}

// Just the integer 1 and the text "1" switch the activity on; 2, "yes", an empty text and a
// missing setting leave it off.
TEST_F(SdkTest, SwitchSettingsAreOnAsTheNumberOneOrItsText) {
    // A client option (--setting KEY=VALUE) sets text; a stored setting may hold the integer.
    struct Case {
        std::optional<int32_t> number;
        std::optional<std::string> text;
        bool on;
    } cases[] = {{{}, {}, false}, {1, {}, true}, {{}, "1", true}, {2, {}, false}, {{}, "yes", false}, {{}, "", false}};
    auto& settings = engine::Settings::Instance();
    for (const Case& c : cases) {
        // A value left by the case before would otherwise decide a case that sets nothing.
        settings.DeleteKey("trel_web_activity");
        if (c.number) settings.SetInt("trel_web_activity", *c.number);
        if (c.text) settings.SetString("trel_web_activity", *c.text);
        // The setting is read during this call, so each case has to repeat it to see its own
        // value.
        sdk().OnSDKLoginGame("u1", "name", "tok");
        EXPECT_EQ(SDKManager::SupportWebActivity, c.on) << (c.text ? *c.text : std::to_string(c.number.value_or(0)));
    }
}

TEST_F(SdkTest, AHostCallTheHostCannotTakeIsLogged) {
    // In strict mode the host refuses InitSDK, for which it has no answer. The manager must catch
    // that and log it, not let the exception out to its caller.
    host->strict = true;
    sdk().InitSDK();
    EXPECT_TRUE(LogMentions("[SDKManager] InitSDK failed"));
}

// The desktop host answers as a channel SDK: initialisation, login, pay, logout, never logging
// the session token.
TEST_F(SdkTest, DesktopHostAnswersLikeAChannelSdk) {
    // Both settings are stored before the desktop host exists, so they hold whenever it reads
    // them.
    engine::Settings::Instance().SetString(DesktopHost::Keys::SessionId, "tok-9");
    engine::Settings::Instance().SetInt(DesktopHost::Keys::PayResult, 502);
    // Replaces the recording host, so from here the test has no recorded calls to look at and
    // checks the manager's state and the log.
    engine::HostBridge::SetHost(std::make_shared<DesktopHost>());
    int loggedIn = 0;
    sdk().Login([&] { ++loggedIn; });
    // One login needs several frames, since the replies to the initialisation and then to the
    // login arrive as messages in later frames.
    Step(3);
    EXPECT_EQ(loggedIn, 1);
    EXPECT_EQ(SDKManager::platformConfig.GetData("extra_params"), DesktopHost::Defaults::ThirdPayUrl);
    auto login = nlohmann::json::parse(*SDKManager::loginSDKCBInfo);
    EXPECT_EQ(login["id"], DesktopHost::Defaults::UserId);
    EXPECT_EQ(login["token"], "tok-9");
    EXPECT_EQ(login["data"], DesktopHost::Defaults::Channel);

    sdk().OnSDKLoginGame("u", "n", "tok-9");
    sdk().OnRoleCreate(1, "R", 2);
    // -1 is no possible result of the mapping above, so it shows when no reply has come. The 502
    // set earlier arrives as 2.
    int paid = -1;
    sdk().Pay(R"({"pay_type": "3"})", [&](int32_t r) { paid = r; });
    Step();
    EXPECT_EQ(paid, 2);
    sdk().Logout();
    Step();
    EXPECT_TRUE(SDKManager::isLogoutSucc);
    EXPECT_EQ(engine::HostValueText(engine::HostBridge::Call("SDK_INT")), "28");
    // An unknown method is an error and not an empty answer, so a misspelt name cannot pass
    // unnoticed.
    EXPECT_THROW(engine::HostBridge::Call("NoSuchMethod"), engine::HostCallError);
    EXPECT_TRUE(LogMentions("[DesktopHost] SubmitGameData"));
    // The token went through the login reply and OnSDKLoginGame, and must not show in the log of
    // either side.
    EXPECT_FALSE(LogMentions("tok-9"));
}

}  // namespace
