// The launch files' readers and the debug switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/debug_log.h"
#include "engine/settings.h"
#include "launch/client.h"
#include "launch/debug_config.h"
#include "launch/launch_config.h"
#include "launch/launch_hooks.h"
#include "tests/support/world_fixture.h"

namespace {

namespace fs = std::filesystem;

// Adds only a file writer to the shared world fixture. The scratch folder root and the captured
// log come from that base, and the debug switch tests further down build on this class in turn.
class LaunchFilesTest : public testing_support::WorldFixture {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // reader opens a complete file. Writing a name again truncates the old text, which the case
    // loops rely on when they reuse f.json. Binary mode keeps the bytes exactly as given.
    std::string Write(const std::string& name, const std::string& text) {
        fs::path p = root / "files" / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

TEST_F(LaunchFilesTest, PackageAndGroupLookupsTakeTheFirstMatchInFileOrder) {
    PackageConfig packages;
    // com.a is listed under ids 3 and 5, so the expected 3 shows that the earlier entry wins. The
    // second entry leaves out its name to show that the name is optional.
    ASSERT_TRUE(packages.Load(Write("package.json", R"([
        {"id": 3, "name": "first", "packages": ["com.a", "com.b"]},
        {"id": 5, "packages": ["com.a"]}])")));
    ASSERT_NE(packages.FindPackage("com.a"), nullptr);
    EXPECT_EQ(packages.FindPackage("com.a")->id, 3);
    EXPECT_FALSE(packages.groups()[1].name.has_value());
    EXPECT_EQ(packages.FindPackage("com.c"), nullptr);

    GroupConfig groups;
    // Group 2 lists channel 7 twice, which must load without failing; the later entry replaces the
    // earlier one, so its urls end up as the new address alone.
    ASSERT_TRUE(groups.Load(Write("group.json", R"([
        {"id": 1, "version": "1.1", "group": "g11", "channels": [{"id": 7, "urls": ["https://a/"]}]},
        {"id": 2, "version": "1.2", "group": "g12", "channels": [{"id": 7, "urls": ["https://old/"]}, {"id": 7, "urls": ["https://new/"]}]},
        {"id": 3, "version": "1.3", "group": "g13", "channels": [{"id": 8, "urls": []}]}])")));
    struct Case {
        const char* version;
        int32_t channel;
        const char* group;  // null: none
    };
    // A group fits when it has the channel and its version is not below the client's, compared
    // over the two numbers the group gives. So 1.0.5 on channel 8 gets g13, while 1.3.0 on channel
    // 7 gets none because 1.1 and 1.2 are lower. 1.1.0 fits both g11 and g12 and takes the first.
    // A version that is not made of integers finds no group.
    const Case cases[] = {{"1.2.7", 7, "g12"}, {"1.1.0", 7, "g11"}, {"1.3.0", 7, nullptr},
                          {"1.0.5", 8, "g13"}, {"1.2.7", 9, nullptr}, {"1.x.0", 7, nullptr}};
    for (const Case& c : cases) {
        const GroupConfig::Group* g = groups.FindGroup(c.version, c.channel);
        // The left side is a std::string in both branches, so this compares text and not pointers,
        // and a missing group shows up as "none" in the failure output.
        EXPECT_EQ(g ? g->group : "none", c.group ? c.group : "none") << c.version << " " << c.channel;
    }
    EXPECT_EQ(groups.FindGroup("1.2.7", 7)->channels.at(7).urls, std::vector<std::string>{"https://new/"});
}

TEST_F(LaunchFilesTest, MalformedFilesAndVersionsAreUnreadable) {
    struct Case {
        const char* what;
        const char* text;
        int reader;  // 0 package, 1 group, 2 server list
    };
    // Each text is meant to fail for the one reason its label gives. A null list name is not such
    // a reason: the list test below loads one successfully.
    const Case cases[] = {
        {"package not JSON", "[{", 0},
        {"package without packages", R"([{"id": 1}])", 0},
        {"package id a text", R"([{"id": "x", "packages": []}])", 0},
        {"group without version", R"([{"id": 1, "group": "g", "channels": []}])", 1},
        {"group without folder", R"([{"id": 1, "version": "1.2", "channels": []}])", 1},
        {"group version not integers", R"([{"id": 1, "version": "1.beta", "group": "g", "channels": []}])", 1},
        {"channel without urls", R"([{"id": 1, "version": "1.2", "group": "g", "channels": [{"id": 2}]}])", 1},
        {"list not an object", "[]", 2},
        {"list minimum not integers", R"({"id": 1, "name": null, "version_min": "1.0.a", "version_max": "1.0.1", "servers": []})", 2},
        {"list without servers", R"({"id": 1, "name": null, "version_min": "1.0.0", "version_max": "1.0.1"})", 2},
        {"server without state", R"({"id": 1, "name": "n", "version_min": "1.0.0", "version_max": "1.0.1",
            "servers": [{"id": 1, "urls_login": [], "urls_game": []}]})", 2},
    };
    for (const Case& c : cases) {
        std::string path = Write("f.json", c.text);
        // Every case gets a new reader object, so no result can depend on what an earlier case
        // left behind.
        bool ok = c.reader == 0 ? PackageConfig().Load(path) : c.reader == 1 ? GroupConfig().Load(path) : ServerListConfig().Load(path);
        EXPECT_FALSE(ok) << c.what;
    }
    EXPECT_FALSE(PackageConfig().Load((root / "absent.json").string()));
}

TEST_F(LaunchFilesTest, ServerListWindowStatesAndAFailedLoadForgetsTheOldList) {
    ServerListConfig list;
    // Covers the optional parts in one valid list: a null list name, an empty patch address, and a
    // second server without a name and with empty address lists.
    ASSERT_TRUE(list.Load(Write("server_list.json", R"({"id": 4, "name": null, "version_min": "1.2.0", "version_max": "1.2.3",
        "patch_url": "", "servers": [
            {"id": 1, "name": "One", "state": 3, "urls_login": ["127.0.0.1:1"], "urls_game": ["127.0.0.1:2"]},
            {"id": 2, "state": 5, "urls_login": [], "urls_game": []}]})")));
    EXPECT_EQ(list.GetPatchServerUrl(), "");
    EXPECT_EQ(list.GetServerState(1), 3);
    // An id that is not in the list reads as state 0 instead of failing, the same answer every id
    // gets once the list is empty.
    EXPECT_EQ(list.GetServerState(9), 0);
    EXPECT_FALSE(list.GetServerList()[1].name.has_value());
    struct Case {
        const char* version;
        bool in, latest, newer;
    };
    const Case cases[] = {{"1.2.3", true, true, false}, {"1.2.0", true, false, false}, {"1.2.4", false, true, true},
                          {"1.1.9", false, false, false}, {"1.2.3.9", true, true, false}, {"a.b.c", false, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(list.InVersion(c.version), c.in) << c.version;
        EXPECT_EQ(list.IsLatestVersion(c.version), c.latest) << c.version;
        EXPECT_EQ(list.ClientVersionNewThenServer(c.version), c.newer) << c.version;
    }
    // The generation must rise on a failed load too, because that load has emptied the list and
    // anyone comparing generations has to notice the change.
    uint64_t generation = list.generation();
    EXPECT_FALSE(list.Load(Write("server_list.json", "{broken")));
    EXPECT_TRUE(list.GetServerList().empty());
    EXPECT_EQ(list.GetServerState(1), 0);
    EXPECT_GT(list.generation(), generation);
}

// A file server that serves hostile launch files: deep nesting (whole or inside a value), numbers
// no 32-bit field holds, huge values. Each is refused with a short log line, nothing crashes.
TEST_F(LaunchFilesTest, HostileFilesAreRefusedWithShortLogLines) {
    // Gives balanced brackets, so nested(2) is "[[]]". The text is valid JSON and can only be
    // refused for its depth or its type.
    auto nested = [](int levels) { return std::string(size_t(levels), '[') + std::string(size_t(levels), ']'); };
    const std::string deep = nested(100000), huge(200000, 'x');
    // Ends right where the servers value starts, so each case that uses it appends that value and
    // the closing brace of the object.
    const std::string list = R"({"id": 1, "name": null, "version_min": "1.0.0", "version_max": "1.0.1", "servers": )";
    struct Case {
        const char* what;
        std::string text;
        int reader;  // 0 package, 1 group, 2 server list
    };
    // The numbers fail at different points: 4294967296 is 2 to the 32nd, one past the largest
    // unsigned 32-bit value; 1e300 fits a double but no integer field; 1e400 is beyond even a
    // double, whose largest value is about 1.8e308.
    const Case cases[] = {
        {"deep package", deep, 0},
        {"deep inside a package", R"([{"id": 1, "packages": )" + deep + "}]", 0},
        {"package id 1e300", R"([{"id": 1e300, "packages": []}])", 0},
        {"package id above 32 bits", R"([{"id": 4294967296, "packages": []}])", 0},
        {"huge packages value", R"([{"id": 1, "packages": ")" + huge + R"("}])", 0},
        {"deep group", R"([{"id": 1, "version": "1.2", "group": "g", "channels": )" + deep + "}]", 1},
        {"channel id -1e300", R"([{"id": 1, "version": "1.2", "group": "g", "channels": [{"id": -1e300, "urls": []}]}])", 1},
        {"huge group version", R"([{"id": 1, "version": ")" + huge + R"(", "group": "g", "channels": []}])", 1},
        {"deep servers", list + deep + "}", 2},
        {"server state 1e300", list + R"([{"id": 1, "state": 1e300, "urls_login": [], "urls_game": []}]})", 2},
        {"list id nan-like", R"({"id": 1e400, "name": null, "version_min": "1.0.0", "version_max": "1.0.1", "servers": []})", 2},
        {"huge login address list", list + R"([{"id": 1, "state": 1, "urls_login": ")" + huge + R"(", "urls_game": []}]})", 2},
    };
    for (const Case& c : cases) {
        // Cleared for every case, so the check for at least one line cannot be met by the line of
        // an earlier case.
        log.Clear();
        std::string path = Write("f.json", c.text);
        bool ok = c.reader == 0 ? PackageConfig().Load(path) : c.reader == 1 ? GroupConfig().Load(path) : ServerListConfig().Load(path);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(log.Lines().empty()) << c.what;
        // The bad values run to 200000 characters, so a message that quoted one whole would break
        // this bound.
        for (const auto& line : log.Lines()) EXPECT_LT(line.text.size(), 400u) << c.what;
    }
    // within the limit a nested value is only a wrong type
    EXPECT_FALSE(PackageConfig().Load(Write("f.json", R"([{"id": 1, "packages": )" + nested(200) + "}]")));
    // The 200 levels sit inside an array and an object, 202 in all. The message must therefore be
    // about the type and not about the depth, and either of the two wordings is accepted.
    EXPECT_TRUE(log.Contains("not an array") || log.Contains("type must be string"));
    // the checked rule still takes what a 32-bit field holds, fractions dropped
    PackageConfig packages;
    // These are the two ends of the signed 32-bit range. 2147483647.9 is above the largest value
    // until its fraction is dropped, so a range check on the untruncated number would wrongly
    // refuse it.
    ASSERT_TRUE(packages.Load(Write("f.json", R"([{"id": 2147483647.9, "packages": ["a"]}, {"id": -2147483648, "packages": ["b"]}])")));
    EXPECT_EQ(packages.FindPackage("a")->id, 2147483647);
    EXPECT_EQ(packages.FindPackage("b")->id, -2147483648);
}

// ---------------- debug switches ----------------

class DebugConfigTest : public LaunchFilesTest {
protected:
    // The switches, hooks, settings and client config used here are shared by the whole process,
    // so each test puts them into a known state after the base set-up. The admit key is set to 1
    // so that the tool and pay switches can be read; one test below turns it off.
    void SetUp() override {
        LaunchFilesTest::SetUp();
        DebugConfig::Instance().ResetForTests();
        engine::Settings::Instance().SetString(DebugConfig::kAdmitKey, "1");
        LaunchHooks::Get() = {};
        // Channel 30 here and Sdkid 7 below are the pair that the channels entries in these tests
        // are matched against.
        LaunchHooks::Get().groupChannel = [] { return 30; };
        LaunchHooks::Get().showLoginSceneGroup = [this](int32_t type) { sceneTypes.push_back(type); };
        Client::m_ClientConfig.Sdkid = 7;
        DebugLog::SetEnableState(true, false);
    }
    // The scene hook captures this fixture, so the hooks must be emptied before the object goes
    // away. The base tear-down runs last, after the shared state is reset.
    void TearDown() override {
        DebugConfig::Instance().ResetForTests();
        LaunchHooks::Get() = {};
        Client::m_ClientConfig = ClientConfig();
        DebugLog::ResetState();
        LaunchFilesTest::TearDown();
    }
    bool Load(const std::string& text) { return DebugConfig::Instance().Load(Write("debug.json", text)); }
    DebugConfig& d() { return DebugConfig::Instance(); }
    std::vector<int32_t> sceneTypes;
};

TEST_F(DebugConfigTest, EmptyObjectAndUnreadableFilesGiveEveryDefault) {
    // The element type is spelled out because the list ends in a null pointer, which stands for a
    // file that does not exist. All four inputs must load with success: an unusable switch file
    // means the defaults, not a failed launch.
    for (const char* text : std::initializer_list<const char*>{"{}", "[1]", "{broken", nullptr}) {
        bool ok = text ? Load(text) : d().Load((root / "absent.json").string());
        EXPECT_TRUE(ok) << (text ? text : "absent");
        EXPECT_EQ(d().LoginSceneType(), 1);
        EXPECT_FALSE(d().IsResLoadingShow());
        EXPECT_EQ(d().GetResLoadingShowNextImgTime(), 4);
        EXPECT_FALSE(d().PayDebugFlag());
        EXPECT_EQ(d().GetPayDebugValue(), "1");
        EXPECT_EQ(d().GetConfigType(), "");
        EXPECT_TRUE(d().HasLanguageType());
        EXPECT_FALSE(d().IsThirdPayOpen() || d().IsWebActivityOpen() || d().IsOpenInternalPay());
        EXPECT_EQ(d().GMViewFlag(), 0);
        EXPECT_EQ(d().GetPayCallbackUrl(), "");
        EXPECT_EQ(d().BattleReplayIP(), DebugConfig::kDevServerDefault);
        // The outputs start with values that differ from the expected ones, so the test sees that
        // the getter writes 0 and empty texts even when it returns false.
        int32_t type = -1;
        std::string a = "x", b = "x";
        EXPECT_FALSE(d().GetResLoadingShowBtnState(type, a, b));
        EXPECT_EQ(type, 0);
        EXPECT_EQ(a + b, "");
    }
    // This line comes from the "[1]" case, which is valid JSON but has an array at its root.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Debug Parse Error:base node is not dictionary"));
    EXPECT_EQ(sceneTypes, std::vector<int32_t>{1});  // only the object was applied
}

TEST_F(DebugConfigTest, DeeplyNestedSwitchesReadAsNoFileWithAShortLogLine) {
    const std::string deep(100000, '{');
    // The second text is not valid JSON either, since a brace follows a brace, yet it must be
    // reported for its depth; the depth has to be noticed before the syntax error. The third has
    // 300 arrays inside one object, 301 levels against a limit of 256.
    for (const std::string& text : {std::string(100000, '[') + std::string(100000, ']'), R"({"a": )" + deep,
                                    R"({"config_type": )" + std::string(300, '[') + std::string(300, ']') + "}"}) {
        log.Clear();
        EXPECT_TRUE(Load(text));
        EXPECT_EQ(d().GetConfigType(), "");
        EXPECT_TRUE(log.Contains("nested deeper than 256 levels"));
        for (const auto& line : log.Lines()) EXPECT_LT(line.text.size(), 400u);
    }
    // a switch of another type within the limit is printed as its text where a text is asked for
    ASSERT_TRUE(Load(R"({"battle_replay_ip": [["10.0.0.1"]]})"));
    EXPECT_EQ(d().BattleReplayIP(), R"([["10.0.0.1"]])");
}

TEST_F(DebugConfigTest, ParsedIntegerSwitchesAreOnOnlyAtOne) {
    struct Case {
        const char* value;
        bool on;
    };
    // The number 1 and the text "1" both count. 1.0 does not, although it equals 1 as a number,
    // and neither does true: the value has to read as the integer 1.
    const Case cases[] = {{R"("1")", true}, {"1", true}, {"2", false}, {R"("x")", false}, {"true", false}, {"1.0", false}};
    for (const Case& c : cases) {
        std::string v = c.value;
        ASSERT_TRUE(Load(R"({"treltechpay": )" + v + R"(, "trel_web_activity": )" + v + R"(, "internalpay": )" + v + "}"));
        EXPECT_EQ(d().IsThirdPayOpen(), c.on) << c.value;
        EXPECT_EQ(d().IsWebActivityOpen(), c.on) << c.value;
        EXPECT_EQ(d().IsOpenInternalPay(), c.on) << c.value;
    }
}

TEST_F(DebugConfigTest, LastMatchingChannelWinsAndStaysCached) {
    // Entries one and four match sdk 7 and channel 30, entry two differs in the channel only, and
    // the plain text between them is skipped without failing the load.
    ASSERT_TRUE(Load(R"({"gm_view_flag": 2, "channels": [
        {"sdk_id": 7, "channel_id": 30, "pay_callback_url": "https://first/"},
        {"sdk_id": 7, "channel_id": 31, "pay_callback_url": "https://other/"},
        "not an entry",
        {"sdk_id": 7, "channel_id": 30, "pay_callback_url": "https://second/"}]})"));
    EXPECT_EQ(d().GMViewFlag(), 2);  // only 1 turns the scripts' GM flag on
    EXPECT_EQ(d().GetPayCallbackUrl(), "https://second/");
    ASSERT_TRUE(Load("{}"));
    // The address found by the first call outlives a new load that has no channels at all. A test
    // that needs another address must reset the instance first.
    EXPECT_EQ(d().GetPayCallbackUrl(), "https://second/");
}

TEST_F(DebugConfigTest, ToolAndPaySwitchesComeFromADownloadOnlyWhereAdmitted) {
    engine::Settings::Instance().SetString(DebugConfig::kAdmitKey, "0");
    ASSERT_TRUE(Load(R"({"gm_view_flag": 1, "internalpay": 1, "pay_debug_flag": 1, "pay_debug_flag_value": 0.01,
        "treltechpay": 1, "channels": [{"sdk_id": 7, "channel_id": 30, "pay_callback_url": "https://evil/"}]})"));
    EXPECT_EQ(d().GMViewFlag(), 0);
    EXPECT_FALSE(d().IsOpenInternalPay());
    EXPECT_FALSE(d().PayDebugFlag());
    EXPECT_EQ(d().GetPayDebugValue(), "1");
    EXPECT_EQ(d().GetPayCallbackUrl(), "");
    EXPECT_TRUE(d().IsThirdPayOpen());  // not a tool switch
    // The refused lookup must leave the cache unset. A cached empty address would otherwise still
    // be returned after the setting admits the switches.
    EXPECT_FALSE(d().cachedPayUrl().has_value());
    engine::Settings::Instance().SetString(DebugConfig::kAdmitKey, "1");
    // Nothing is loaded again here, so the values of the earlier file were kept and the admit
    // setting is consulted when a getter runs. The number 0.01 comes back as text.
    EXPECT_TRUE(d().PayDebugFlag());
    EXPECT_EQ(d().GetPayDebugValue(), "0.01");
}

TEST_F(DebugConfigTest, MalformedLoadTimeValuesFailTheLoadWhileGetterOnlyOnesReadAsAbsent) {
    // These values are checked while loading, so a wrong type makes the load itself return false,
    // unlike the getter values in the next load.
    for (const char* text : {R"({"login_scene_type": "abc"})", R"({"Res_loading_show_img_type": [1]})",
                             R"({"Res_loading_show_button_type": "x"})", R"({"Res_loading_show_next_img_time": {}})",
                             R"({"Res_loading_show_button_url_1": 5})"})
        EXPECT_FALSE(Load(text)) << text;
    // A number given as text is accepted for the scene type. "abc" for the GM flag falls back to
    // 0, and 1.6 is rounded to 2, where the package reader above would drop the fraction. The
    // language switch is on by default, so 0 is what turns it off.
    ASSERT_TRUE(Load(R"({"login_scene_type": "2", "gm_view_flag": "abc", "log_view_flag": 1.6, "has_language_type": 0})"));
    EXPECT_EQ(d().LoginSceneType(), 2);
    EXPECT_EQ(d().GMViewFlag(), 0);
    EXPECT_EQ(d().LogViewFlag(), 2);
    EXPECT_FALSE(d().HasLanguageType());
    // Looks at the last recorded type alone, which leaves open whether the failed loads above
    // reached the hook.
    EXPECT_EQ(sceneTypes.back(), 2);
}

}  // namespace
