// The client identity as the scripts see it: the table "Client" with its writable subset.
#include <gtest/gtest.h>

#include "launch/client.h"
#include "launch/debug_config.h"
#include "tests/bindings/script_host_fixture.h"

namespace {

// Checks that the client identity and the debug configuration set from C++ read back correctly
// through Lua, and that script writes land in the same C++ state. SetUp starts the sample scripts
// and then fills Client; the tests talk to the scripts through Eval. Client is static state, so
// TearDown closes the scripts and puts back the fields the tests change, or they would leak into
// the next test.
class LaunchBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartSampleScripts());
        Client::SetClientVersionAndFileServerUrl("1.2.3.4", "http://a/;http://b/", "app", 7, "g", 3, 2);
    }
    void TearDown() override {
        CloseScripts();
        Client::m_ClientConfig = ClientConfig();
        Client::Zone = 0;
        Client::ZoneName.clear();
        Client::LoginUrls.clear();
        Client::OnlineState = 1;
        WorldFixture::TearDown();
    }
};

TEST_F(LaunchBindings, ClientReadsEverythingAndWritesOnlyItsWritableSubset) {
    EXPECT_EQ(Eval("Client.Version .. '|' .. Client.FileServerUrl .. '|' .. Client.AnalyticsAppID .. '|' .. Client.sdkid .. '|' .. "
                   "Client.GameID .. '|' .. Client.LoadingGroupID .. '|' .. Client.LogoID .. '|' .. Client.Channel .. '|' .. "
                   "Client.OnlineState .. '|' .. Client.groupSuffix"),
              "1.2.3.4|http://a/;http://b/|app|7|g|3|2|0|1|2");
    // Eval puts its text inside a tostring call, which takes an expression, so the assignments are
    // wrapped in a function called on the spot.
    Eval("(function() Client.Version = '9.9'; Client.Zone = 12; Client.ZoneName = 'East'; Client.OnlineState = 2; "
         "Client.LoginUrls = {'10.0.0.1:1', '10.0.0.2:2'} end)()");
    EXPECT_EQ(Client::Version(), "9.9");
    EXPECT_EQ(Client::Zone, 12);
    EXPECT_EQ(Client::ZoneName, "East");
    EXPECT_EQ(Client::OnlineState, 2);
    EXPECT_EQ(Client::LoginUrls, (std::vector<std::string>{"10.0.0.1:1", "10.0.0.2:2"}));
    EXPECT_EQ(Eval("#Client.LoginUrls"), "2");
    // A refused write raises a Lua error, which pcall turns into false; the streamed name tells
    // which field let the write through.
    for (const char* readOnly : {"FileServerUrl", "sdkid", "GameID", "Channel", "LogoID"})
        EXPECT_EQ(Eval(std::string("pcall(function() Client.") + readOnly + " = 1 end)"), "false") << readOnly;
    EXPECT_EQ(Client::FileServerUrl(), "http://a/;http://b/");
}

TEST_F(LaunchBindings, DebugConfigAnswersTheScriptsWithEveryGetter) {
    DebugConfig::Instance().Apply(DebugConfig::Json::parse(
        R"({"login_scene_type": 2, "Res_loading_show_button_type": 1, "Res_loading_show_button_url_1": "https://a/", "cw_requesturl": 5})"));
    EXPECT_EQ(Eval("DebugConfig.Instance:LoginSceneType() .. '|' .. DebugConfig.Instance:GetCWRequestUrl() .. '|' .. "
                   "tostring(DebugConfig.Instance:HasLanguageType())"),
              "2|5|true");
    // tostring would keep just the first of the four results, so a function joins them. The JSON
    // gives no second url, and the expected text therefore ends in a bare separator.
    EXPECT_EQ(Eval("(function() local ok, t, a, b = DebugConfig.Instance:GetResLoadingShowBtnState() "
                   "return tostring(ok) .. '|' .. t .. '|' .. a .. '|' .. b end)()"),
              "true|1|https://a/|");
    Eval("DebugConfig.Instance:Clear()");
    EXPECT_EQ(DebugConfig::Instance().LoginSceneType(), 1);
    // TearDown resets Client but not this singleton, so the test has to clear it itself.
    DebugConfig::Instance().ResetForTests();
}

}  // namespace
