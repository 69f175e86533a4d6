// The launch sequence against the loopback file server: the launch files, the group, the
// failures and their boxes, the version decision, the patch base and the online check.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "core/debug_log.h"
#include "engine/application.h"
#include "launch/debug_config.h"
#include "launch/launch_manager.h"
#include "tests/launch/update_fixture.h"
#include "tools/bundlepack/pack.h"
#include "tools/devserver/file_server.h"

namespace {

using namespace testing_support;

// The client's package is listed under ids 2 and 5, and the first one counts. Added to the group
// channel 30 from the hook it gives channel 32, the one both groups in kGroups carry.
constexpr const char* kPackages = R"([{"id": 9, "packages": ["com.other"]}, {"id": 2, "packages": ["com.standin.client"]},
                                      {"id": 5, "packages": ["com.standin.client"]}])";
// Both groups have channel 32, so the version has to decide: 1.2.3 is above 1.1 and lands in g12.
// The first address of g12 is the one the force-update notice later offers.
constexpr const char* kGroups = R"([
    {"id": 1, "version": "1.1", "group": "g11", "channels": [{"id": 32, "urls": ["https://store/old"]}]},
    {"id": 2, "version": "1.2", "group": "g12", "channels": [{"id": 32, "urls": ["market://details?id=com.standin.client", "https://b/"]}]}])";
// The fixture's client version 1.2.3 is the upper end of this window. The empty patch address
// makes the patch base fall back to the file server.
constexpr const char* kServerList = R"({"id": 1, "name": "dev", "version_min": "1.2.0", "version_max": "1.2.3", "patch_url": "",
    "servers": [{"id": 1, "name": "One", "state": 1, "urls_login": ["127.0.0.1:1"], "urls_game": ["127.0.0.1:2"]}]})";

// Serves a complete, valid set of launch files and records what reaches the hooks. Each test then
// spoils a file, a hook or the client version and looks at how the sequence reacts.
class LaunchSequenceTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        srv = root / "srv";
        Put(srv / "package.json", kPackages);
        Put(srv / "group.json", kGroups);
        Put(srv / "g12" / "server_list.json", kServerList);
        Put(srv / "g12" / "notice.json", "[]");
        Put(srv / "g12" / "debug.json", R"({"login_scene_type": 2})");
        server = std::make_unique<devserver::FileServer>(srv.string());
        std::string error;
        // Port 0 asks the system for a free port, so the base address can only be read once the
        // server has started.
        ASSERT_TRUE(server->Start("127.0.0.1", 0, error)) << error;
        Client::m_ClientConfig.FileServerUrl = server->BaseUrl() + "/";
        Client::SetVersion("1.2.3");
        auto& l = LaunchHooks::Get();
        l.groupChannel = [] { return 30; };
        l.loadNotices = [this](const std::string& path) {
            // Lets a test make the notice step fail without touching the file, since parsing
            // notices is the hook's work here.
            noticePaths.push_back(path);
            return noticesOk;
        };
        l.showLoginSceneGroup = [this](int32_t type) { sceneTypes.push_back(type); };
        l.checkNoticeExist = [this](int32_t type) { return type == 4 && forceNotice; };
        l.showNoticeUI = [this](int32_t type, std::function<void()> action, const std::string&, const std::string& address, bool manual) {
            notices.push_back({type, address, manual});
            // Keeps the button's action so that a test can press it later, more than once if it
            // wants.
            noticeAction = std::move(action);
            return true;
        };
        l.openUrl = [this](const std::string& address) { opened.push_back(address); };
        host = engine::GameObject::Create("Host")->AddComponent<Host>();
        engine::DontDestroyOnLoad(host->gameObject());  // the update component loads the login scene
        launch.IsGetGroupOk = false;
        DebugLog::SetEnableState(true, false);
        DebugConfig::Instance().ResetForTests();
    }
    // The launch member is a reference to the process-wide manager, so assigning a new object
    // resets the shared instance for the next test. The reachable flag is process-wide as well and
    // is put back here even if a test stopped halfway.
    void TearDown() override {
        server->Stop();
        engine::Application::internetReachable = true;
        DebugConfig::Instance().ResetForTests();
        launch = LaunchManager();
        DebugLog::ResetState();
        UpdateFixture::TearDown();
    }
    struct Host : engine::Behaviour {};
    struct Notice {
        int32_t type;
        std::string address;
        bool manual;
    };
    // Runs a task of the sequence on frames of dt until it ends (false when it did not).
    bool Run(engine::Task task, float dt = 1.0f / 60.0f, int frames = 4000) {
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes the task and the flag as parameters, which the
        // coroutine frame keeps. Captures would die with the temporary lambda at the first
        // suspension. The flag is shared because the coroutine can outlive this call when the
        // frames run out.
        host->StartCoroutine([](engine::Task inner, std::shared_ptr<bool> flag) -> engine::Task {
            co_await inner;
            *flag = true;
        }(std::move(task), done));
        // The short sleep gives the transfers real time between frames. With the defaults a stuck
        // task is given up after 4000 frames, at least two seconds.
        for (int i = 0; i < frames && !*done; ++i) {
            Step(1, dt);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return *done;
    }
    LaunchManager& launch = LaunchManager::Instance();
    fs::path srv;
    std::unique_ptr<devserver::FileServer> server;
    Host* host = nullptr;
    bool noticesOk = true, forceNotice = false;
    std::vector<std::string> noticePaths, opened;
    std::vector<int32_t> sceneTypes;
    std::vector<Notice> notices;
    std::function<void()> noticeAction;
};

TEST_F(LaunchSequenceTest, ConnectFetchesEveryLaunchFileAndLocatesTheGroup) {
    ASSERT_TRUE(Run(launch.Connect()));
    EXPECT_TRUE(launch.IsGetGroupOk);
    EXPECT_EQ(Client::ChannelToLocateGroup, 32);  // group channel + the first listing package group
    ASSERT_NE(launch.group(), nullptr);
    EXPECT_EQ(launch.group()->group, "g12");
    // Files are saved under the same relative paths as on the server, with those of the group in
    // its own folder, and must match byte for byte.
    fs::path data = ResourceUpdateModule::DataPath();
    for (const char* file : {"package.json", "group.json", "g12/server_list.json", "g12/notice.json", "g12/debug.json"})
        EXPECT_EQ(Slurp(data / file), Slurp(srv / file)) << file;
    EXPECT_EQ(noticePaths, std::vector<std::string>{(data / "g12" / "notice.json").string()});
    EXPECT_EQ(sceneTypes, std::vector<int32_t>{2});
    EXPECT_EQ(ServerListConfig::Instance().GetServerState(1), 1);
    EXPECT_TRUE(log.Contains("FindGroup:Url[" + Client::FileServerUrl() + "],Version[1.2.3],Channel[32]"));
}

// A saved launch file ends up a plain file holding the bytes: one that holds them already is kept
// as it is, anything else replaced (a link too, its target untouched).
TEST_F(LaunchSequenceTest, ASavedLaunchFileHoldsTheBytesAndAnEqualCopyIsKept) {
    const std::string text = R"({"login_scene_type": 2})";
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> before;
        bool kept;
    };
    const fs::path target = root / "elsewhere.json";
    // The third case has the right size but other content, so comparing sizes is not enough. In
    // the last one the bytes read through the link are already right, yet the link itself must
    // give way to a plain file.
    const Case cases[] = {
        {"absent, with its folder", [](const fs::path&) {}, false},
        {"the same bytes", [&](const fs::path& p) { Put(p, text); }, true},
        {"other bytes of the same size", [&](const fs::path& p) { Put(p, std::string(text.size(), 'x')); }, false},
        {"a link to the same bytes", [&](const fs::path& p) {
             Put(target, text);
             fs::create_directories(p.parent_path());
             fs::create_symlink(target, p);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = root / "saved" / c.what;
        const fs::path file = dir / "debug.json";
        c.before(file);
        // an old time on what is there tells a kept copy from a new one
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
        std::error_code ec;
        // symlink_status looks at the link and not at what it points to, so the target's time is
        // left alone. For a missing file nothing is set, and the time comparison below then has to
        // come out as not kept.
        if (fs::is_regular_file(fs::symlink_status(file))) fs::last_write_time(file, old);
        ASSERT_TRUE(LaunchManager::CreateFile(file.string(), bytes));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(Slurp(file), text);
        EXPECT_EQ(fs::last_write_time(file, ec) == old, c.kept);
    }
    // Writing through the link instead of replacing it would have changed this file.
    EXPECT_EQ(Slurp(target), text);
}

TEST_F(LaunchSequenceTest, UnreadableFilesEndConnectWithTheirError) {
    struct Case {
        const char* file;
        const char* text;
        const char* error;
    };
    // One entry for each of the five files, and two for group.json: an entry without a version,
    // and a folder name that climbs out with "..". The notice text is valid; that case fails
    // through the hook.
    const Case cases[] = {
        {"package.json", "[{", "Failed to load package config!"},
        {"group.json", R"([{"id": 2, "group": "g12", "channels": []}])", "Failed to load group config!"},
        {"group.json", R"([{"id": 2, "version": "1.2", "group": "../up", "channels": [{"id": 32, "urls": []}]}])", "Failed to load group config!"},
        {"g12/server_list.json", R"({"id": 1})", "Failed to load serverlist config!"},
        {"g12/debug.json", R"({"login_scene_type": "two"})", "Failed to load server debug config!"},
        {"g12/notice.json", "[]", "Failed to load server notice list config!"},
    };
    for (const Case& c : cases) {
        // Everything is put back first, so a case never inherits the file broken by the one before
        // it.
        Put(srv / "package.json", kPackages);
        Put(srv / "group.json", kGroups);
        Put(srv / "g12" / "server_list.json", kServerList);
        Put(srv / "g12" / "debug.json", "{}");
        Put(srv / c.file, c.text);
        noticesOk = std::string(c.error) != "Failed to load server notice list config!";
        // Set beforehand to show that these failures leave the flag alone. Finding no group, in a
        // later test, clears it.
        launch.IsGetGroupOk = true;
        log.Clear();
        ASSERT_TRUE(Run(launch.Connect())) << c.error;
        EXPECT_TRUE(launch.IsGetGroupOk) << c.error;  // left as it was
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error)) << c.error;
    }
    // A file that arrived but cannot be read ends the sequence with a log line only. The box that
    // asks for a repeat belongs to failed downloads.
    EXPECT_TRUE(boxes.empty());
}

// With the content signed, every launch file must carry the content's signature: one unsigned,
// signed with another key or changed after signing is a failed download (the box, then again).
TEST_F(LaunchSequenceTest, SignedContentTakesOnlySignedLaunchFiles) {
    std::string error;
    // The private key goes to the file and the returned text is the public half, which becomes the
    // content key below. Once that setting is present, signatures are required.
    std::string key = bundlepack::GenerateKey((root / "a.key").string(), error);
    bundlepack::GenerateKey((root / "b.key").string(), error);
    engine::Settings::Instance().SetString("ContentPublicKey", key);
    const fs::path files[] = {srv / "package.json", srv / "group.json", srv / "g12" / "server_list.json", srv / "g12" / "notice.json",
                              srv / "g12" / "debug.json"};
    for (const fs::path& f : files) ASSERT_TRUE(bundlepack::SignFile(f.string(), (root / "a.key").string(), error)) << error;
    auto done = std::make_shared<bool>(false);
    // Starts the sequence without waiting for its end, because with a refused file it stays at the
    // box until the test confirms.
    auto connect = [&] {
        *done = false;
        host->StartCoroutine([](LaunchManager& l, std::shared_ptr<bool> flag) -> engine::Task {
            co_await l.Connect();
            *flag = true;
        }(launch, done));
    };
    connect();
    ASSERT_TRUE(StepUntil([&] { return *done; }));
    EXPECT_TRUE(launch.IsGetGroupOk);
    EXPECT_EQ(server->Count("/g12/server_list.json.sig"), 1u);

    // a server list changed after signing, then one signed with another key, then the right one
    launch.IsGetGroupOk = false;
    std::string list = Slurp(srv / "g12" / "server_list.json");
    // The added space leaves the list valid JSON, so nothing but the signature can refuse it.
    Put(srv / "g12" / "server_list.json", list + " ");
    connect();
    // The box comes only after the download has used up its tries, hence the much larger frame
    // budget.
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }, 400 * 60));
    EXPECT_EQ(boxes.back(), "Failed to load the server list. Please try again!");
    EXPECT_TRUE(log.Contains("[DownloadAndWriteToFile]g12/server_list.json: the signature does not match the content's key"));
    // The signature now fits the changed bytes but belongs to the other key, so the second attempt
    // must end in a second box. Signing with the first key afterwards lets the same bytes through.
    ASSERT_TRUE(bundlepack::SignFile((srv / "g12" / "server_list.json").string(), (root / "b.key").string(), error));
    ConfirmBox();
    ASSERT_TRUE(StepUntil([&] { return boxes.size() == 2; }, 400 * 60));
    ASSERT_TRUE(bundlepack::SignFile((srv / "g12" / "server_list.json").string(), (root / "a.key").string(), error));
    ConfirmBox();
    ASSERT_TRUE(StepUntil([&] { return *done; }));
    EXPECT_TRUE(launch.IsGetGroupOk);
    // a launch file without a signature is refused too
    fs::remove(srv / "package.json.sig");
    // The old boxes have to go first, or the wait below would end at once on one of them.
    boxes.clear();
    connect();
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }, 400 * 60));
    EXPECT_TRUE(log.Contains("[DownloadAndWriteToFile]package.json: no signature (.sig) where the content is signed"));
    EXPECT_FALSE(*done);
}

TEST_F(LaunchSequenceTest, NoGroupShowsTheVersionBoxAndClearsTheFlag) {
    // 40 plus package id 2 gives channel 42, which no group has. The flag is set beforehand so
    // that its clearing can be seen.
    LaunchHooks::Get().groupChannel = [] { return 40; };
    launch.IsGetGroupOk = true;
    ASSERT_TRUE(Run(launch.Connect()));
    EXPECT_FALSE(launch.IsGetGroupOk);
    std::string url = Client::FileServerUrl();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The client version number does not match or the channel number is not found:\n Url[" + url +
                            "]\nClient.version[1.2.3],Channel[42]");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Failed to location group! Url[" + url + "],Client.version[1.2.3],Channel[42]"));
}

TEST_F(LaunchSequenceTest, FailedDownloadAndNoNetworkAskThenRepeat) {
    // The reachable flag is looked at again after each confirmation, so confirming while it is
    // still off brings up the same box once more.
    engine::Application::internetReachable = false;
    auto done = std::make_shared<bool>(false);
    host->StartCoroutine([](LaunchManager& l, std::shared_ptr<bool> flag) -> engine::Task {
        co_await l.Connect();
        *flag = true;
    }(launch, done));
    Step(3);
    ASSERT_EQ(boxes, std::vector<std::string>{"No Internet connection! Please check your network settings."});
    ConfirmBox();
    Step(3);
    EXPECT_EQ(boxes.size(), 2u);  // still no network: asked again
    engine::Application::internetReachable = true;
    // group.json fails five times on the only address, then the box; the repeat fetches it.
    std::string error;
    // The fault answers 404 five times and is then spent. Those five requests are one full round
    // of tries, so the box appears at a count of 5 and the confirmed repeat succeeds with the
    // sixth request.
    server->AddFault(*devserver::ParseFileFault("/group.json=404@5", error));
    ConfirmBox();
    ASSERT_TRUE(StepUntil([&] { return boxes.size() == 3; }, 400 * 60));
    EXPECT_EQ(boxes.back(), "Failed to load the server list. Please try again!");
    EXPECT_EQ(server->Count("/group.json"), 5u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[DownloadAndWriteToFile]"));
    ConfirmBox();
    ASSERT_TRUE(StepUntil([&] { return *done; }));
    EXPECT_TRUE(launch.IsGetGroupOk);
    EXPECT_EQ(server->Count("/group.json"), 6u);
}

TEST_F(LaunchSequenceTest, VersionDecisionByClientKind) {
    // The decision needs the server list's window and the group's addresses, so a complete connect
    // has to come first.
    ASSERT_TRUE(Run(launch.Connect()));
    forceNotice = true;
    struct Case {
        const char* version;
        bool mini;
        LaunchManager::Way way;
    };
    using W = LaunchManager::Way;
    // For a full client, 1.2.3 is the maximum and needs only the file check, 1.2.1 is inside the
    // window but older and is patched, and 1.1.9 is below the minimum and needs the whole
    // application. A mini client is patched at 1.1.9 and 1.2.3 alike. Above the maximum, at 1.2.4,
    // both kinds need the whole application.
    const Case cases[] = {{"1.2.3", false, W::FileCheck}, {"1.2.3", true, W::Patch},       {"1.2.4", false, W::WholeApplication},
                          {"1.2.4", true, W::WholeApplication}, {"1.1.9", false, W::WholeApplication}, {"1.1.9", true, W::Patch},
                          {"1.2.1", false, W::Patch}};
    for (const Case& c : cases) {
        Client::SetVersion(c.version);
        ResourceUpdateModule::SetIsMiniClient(c.mini);
        notices.clear();
        // Reset so that the way chosen in the previous case cannot pass for this one.
        launch.lastWay = W::None;
        host->StartCoroutine(launch.Download());
        Step();
        // One frame is enough for the decision; stopping here keeps the chosen way from going on
        // into the next case.
        host->StopAllCoroutines();
        EXPECT_EQ(launch.lastWay, c.way) << c.version << (c.mini ? " mini" : " full");
        EXPECT_EQ(notices.size(), c.way == W::WholeApplication ? 1u : 0u) << c.version;
    }
    // The force-update notice: shown under its once-a-day rule (not manual), its button opens the
    // channel's first address each time it is pressed.
    Client::SetVersion("1.2.4");
    host->StartCoroutine(launch.Download());
    Step();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, 4);
    EXPECT_FALSE(notices[0].manual);
    EXPECT_EQ(notices[0].address, "market://details?id=com.standin.client");
    noticeAction();
    noticeAction();
    EXPECT_EQ(opened.size(), 2u);
    host->StopAllCoroutines();
}

TEST_F(LaunchSequenceTest, PatchBaseAndOpenedAddressesAreChecked) {
    Launch();
    ASSERT_TRUE(Run(launch.Connect()));
    struct Case {
        const char* patchUrl;
        std::string base;
    };
    std::string fallback = Client::FileServerUrl() + "g12/assets";
    // An https address is used as given, while plain http is accepted for the loopback host only
    // and otherwise replaced by the fallback, the group's assets folder on the file server.
    const Case cases[] = {{"", fallback}, {"https://cdn.example/p", "https://cdn.example/p"}, {"http://example.com/p", fallback},
                          {"http://127.0.0.1:9/p", "http://127.0.0.1:9/p"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ServerListConfig::Instance().Parse(std::string(R"({"id": 1, "name": null, "version_min": "1.0.0",
            "version_max": "1.0.0", "servers": [], "patch_url": ")") + c.patchUrl + "\"}"));
        launch.SetPatchDownloadUrl("g12");
        EXPECT_EQ(update->Url, c.base) << c.patchUrl;
    }
    for (const char* address : {"https://store/a", "market://details?id=x", "http://store/a", "javascript:alert(1)", "file:///etc/passwd"})
        LaunchUi::OpenUrl(address);
    // Of the five addresses only the https and the market one reach the hook; plain http is
    // dropped here as well, along with the script and file schemes.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store/a", "market://details?id=x"}));
}

TEST_F(LaunchSequenceTest, OnlineCheckBacksOffThenGivesUpWithoutCallingBack) {
    // The number of tries is a setting; four keeps the test short and still gives three waits to
    // measure.
    engine::Settings::Instance().SetInt(LaunchManager::kOnlineCheckTriesKey, 4);
    Client::m_ClientConfig.FileServerUrl = "http://127.0.0.1:1/";
    int called = 0;
    std::vector<int64_t> tries;
    bool gaveUp = false;
    host->StartCoroutine(launch.CheckAppState([&] { ++called; }));
    for (int i = 0; i < 4000 && tries.size() < 4; ++i) {
        Step(1, 0.05f);
        // The log is read and cleared on every frame, so each attempt is counted once and timed at
        // the frame in which it was reported. The loop ends with the fourth attempt, so the
        // give-up line has to appear in that same frame.
        for (const auto& line : log.Lines())
            if (line.text.find("[CheckAppState responseCode:]") != std::string::npos) tries.push_back(engine::Clock::MonotonicMillis());
        gaveUp = log.Contains(engine::LogLevel::Error, "[CheckAppState]no answer after 4 tries, given up: http://127.0.0.1:1/packages/");
        log.Clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(gaveUp);
    Step(800, 0.05f);  // long past any further wait
    EXPECT_EQ(log.Count("[CheckAppState responseCode:]"), 0u);
    ASSERT_EQ(tries.size(), 4u);
    // The wait doubles each time: 1000, 2000 and 4000 milliseconds for i of 1, 2 and 3, each
    // allowed to be 250 off because attempts are noticed only between frames.
    for (size_t i = 1; i < tries.size(); ++i) EXPECT_NEAR(double(tries[i] - tries[i - 1]), 1000.0 * (1 << (i - 1)), 250.0) << i;
    EXPECT_EQ(called, 0);
}

}  // namespace
