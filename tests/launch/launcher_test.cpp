/*
 * Steps a test world frame by frame to check two things: the launcher's path from logo to update
 * object, and a downloader that tries several addresses against a loopback file server. The
 * launcher half loads a small scene holding an inactive object, then watches when that object
 * becomes active and which graphic levels reach a hook. The downloader half runs each download as
 * a coroutine and recovers the time and address of failed tries from the captured log. Launch
 * hooks and the first-launch flag are process-wide, so the launcher fixture resets them on both
 * sides of a test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/player_prefs.h"
#include "engine/settings.h"
#include "engine/world.h"
#include "launch/http_downloader.h"
#include "launch/launch_hooks.h"
#include "launch/logo_manager.h"
#include "tests/support/world_fixture.h"
#include "tools/devserver/file_server.h"
#include "ui/panel_manager.h"
#include "ui/ui_manager.h"

namespace {

namespace fs = std::filesystem;

// Writes binary, so the bytes on disk equal the text on every platform and sizes can be compared
// exactly. An existing file is replaced.
void Put(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class LauncherTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // This static flag outlives a scene and a test. A value left false would make the launcher
        // skip the logo.
        LogoManager::isFirst = true;
        engine::ComponentTypes::Register<UI_Logo_Panel>("UI_Logo_Panel");
        Put(root / "package" / "Resources" / "UIPrefab" / "UI_Logo_Panel.prefab",
            R"({"name": "UI_Logo_Panel", "components": [{"type": "UI_Logo_Panel"}],
                "children": [{"name": "Logo"}, {"name": "Studio"}]})");
        LaunchHooks::Get() = {};
        LaunchHooks::Get().applyGraphicLevel = [this](int32_t level) { levels.push_back(level); };
        // The launcher scene with a plain stand-in for the update object.
        engine::SceneManager::Register("LauncherTest", [this](engine::Scene&) {
            // The builder runs on each load of the scene, so both references below are bound anew
            // and a second load never looks at the first load's objects.
            auto* update = engine::GameObject::Create("ResourceUpdate");
            // Starts inactive, so being active later can only come from the code under test.
            update->SetActive(false);
            updateObject = engine::Ref<engine::GameObject>(update);
            auto* launcher = engine::GameObject::Create("Launcher")->AddComponent<LogoManager>();
            launcher->m_ResourceUpdate = updateObject;
            this->launcher = engine::Ref<LogoManager>(launcher);
        });
    }
    void TearDown() override {
        // The graphic level hook captures this fixture, so it must go before the fixture does.
        LaunchHooks::Get() = {};
        LogoManager::isFirst = true;
        WorldFixture::TearDown();
    }
    void LoadLauncher() {
        ASSERT_TRUE(engine::SceneManager::LoadScene("LauncherTest"));
        Step(2);  // the launcher starts, then the panel it opened
    }
    // A reference that no longer holds an object counts as not active.
    bool UpdateActive() const { return updateObject && updateObject->activeSelf(); }

    std::vector<int32_t> levels;
    engine::Ref<engine::GameObject> updateObject;
    engine::Ref<LogoManager> launcher;
};

TEST_F(LauncherTest, FirstLaunchShowsTheLogoThenLaterReturnsGoOnAtOnce) {
    LoadLauncher();
    EXPECT_TRUE(levels.empty());  // no saved settings: no level call at all
    EXPECT_TRUE(log.Contains("===> LogoManager start PlayerPrefsX GameSetting False"));
    UI_Logo_Panel* logo = UI_Logo_Panel::GetInst();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(log.Contains("Start International."));
    for (engine::Transform* child : logo->gameObject()->transform()->children()) EXPECT_FALSE(child->gameObject()->activeSelf());
    EXPECT_EQ(launcher->m_LogoUI.get(), logo);
    // These 55 frames and the 6 after them bracket the delay: the update must still be inactive
    // after the first group and active after the second.
    Step(55);  // under a second since the panel arrived
    EXPECT_FALSE(UpdateActive());
    Step(6);
    EXPECT_TRUE(UpdateActive());
    EXPECT_FALSE(LogoManager::isFirst);

    logo->CloseUI();
    // The close is checked one frame later, and the second load then starts without a logo panel.
    Step();
    EXPECT_EQ(UI_Logo_Panel::GetInst(), nullptr);
    PlayerPrefsX::Set(LogoManager::kGameSettingKey, std::string(R"({"GraphicLevel": 3, "LanguageType": "English"})"));
    LoadLauncher();
    EXPECT_TRUE(UpdateActive());  // at once
    // The list is not cleared between the loads, so a single 3 also proves that the first load
    // made no call.
    EXPECT_EQ(levels, std::vector<int32_t>{3});
    EXPECT_EQ(UI_Logo_Panel::GetInst(), nullptr);
    EXPECT_EQ(ClientFramework::PanelManager::FindPanel(LogoManager::kLogoPanel), nullptr);
}

// The setting is normally JSON text stored inside a JSON string. An object without a usable level
// gives 2, as with {} or "high", while a numeric string such as "3" is converted. Anything that is
// not an object in the end gives no level.
TEST_F(LauncherTest, SavedGraphicLevelReadsTheTextOrTakesDamagedDataAsAbsent) {
    struct Case {
        const char* stored;  // raw text in the settings store; null: absent
        std::optional<int32_t> level;
    };
    const Case cases[] = {
        {nullptr, std::nullopt},
        {R"("{}")", 2},
        {R"("{\"GraphicLevel\": 1}")", 1},
        {R"("{\"GraphicLevel\": \"3\"}")", 3},
        {R"("{\"GraphicLevel\": \"high\"}")", 2},
        {R"({"GraphicLevel": 1})", 1},  // an object stored as such, not as text
        {R"("not json")", std::nullopt},
        {R"("[1, 2]")", std::nullopt},
        {R"({broken)", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.stored)
            engine::Settings::Instance().SetString(LogoManager::kGameSettingKey, c.stored);
        else
            engine::Settings::Instance().DeleteKey(LogoManager::kGameSettingKey);
        EXPECT_EQ(LogoManager::SavedGraphicLevel(), c.level) << (c.stored ? c.stored : "absent");
    }
    engine::Settings::Instance().SetString(LogoManager::kGameSettingKey, R"("{}")");
    LoadLauncher();
    EXPECT_TRUE(log.Contains("===> LogoManager start lv: 2"));
    EXPECT_EQ(levels, std::vector<int32_t>{2});
}

TEST_F(LauncherTest, DestroyedLauncherNeverActivatesTheUpdate) {
    LoadLauncher();
    ASSERT_NE(UI_Logo_Panel::GetInst(), nullptr);
    // Destroys the launcher while its delay is still running, then steps well past the point where
    // the update would have been activated.
    Step(30);
    engine::Destroy(launcher->gameObject());
    Step(120);
    EXPECT_FALSE(UpdateActive());
}

// ---------------- mirror downloader ----------------

class MirrorTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Put(root / "www" / "a.txt", "A");
        Put(root / "www" / "b.txt", "B");
        server = std::make_unique<devserver::FileServer>((root / "www").string());
        std::string error;
        ASSERT_TRUE(server->Start("127.0.0.1", 0, error)) << error;
        host = engine::GameObject::Create("Host")->AddComponent<Host>();
    }
    void TearDown() override {
        server->Stop();
        WorldFixture::TearDown();
    }
    // Has no behaviour of its own; it is there to carry the coroutine that Run starts.
    struct Host : engine::Behaviour {};
    // Runs the download to its end on frames of dt, giving the transfers real time; after each
    // frame the tries that failed meanwhile are noted with the monotonic time.
    void Run(VoskGame::Network::HttpDownloader& d, const std::string& file, float dt = 0.05f) {
        bool done = false;
        // Captures nothing and takes parameters instead: a coroutine's frame keeps its parameters,
        // but not the captures of the lambda that made it.
        auto watch = [](VoskGame::Network::HttpDownloader& dl, std::string f, bool* flag) -> engine::Task {
            co_await dl.Download(std::move(f));
            *flag = true;
        };
        host->StartCoroutine(watch(d, file, &done));
        for (int i = 0; i < 20000 && !done; ++i) {
            Step(1, dt);
            for (const auto& line : log.Lines())
                if (line.text.starts_with("[HttpDownloader]try ")) {
                    failedAt.push_back(engine::Clock::MonotonicMillis());
                    // The prefix is 20 characters long, so the search skips the next word and
                    // lands on the address. The address ends at a colon followed by a space, which
                    // the colons of the scheme and port do not match.
                    size_t from = line.text.find(' ', 20) + 1;
                    failedUrls.push_back(line.text.substr(from, line.text.find(": ", from) - from));
                }
            // Without this, the next frame would count the same failed tries again.
            log.Clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        ASSERT_TRUE(done);
    }
    std::vector<int64_t> failedAt;
    std::vector<std::string> failedUrls;
    std::unique_ptr<devserver::FileServer> server;
    Host* host = nullptr;
};

TEST_F(MirrorTest, StampReadsTheOriginalPatternOfLocalTime) {
    // 14:07:09 on 5 March 2024, local time (UTC+8 on the fixture's clock).
    clock.SetUtc(1709647629000 - 8 * 3600 * 1000);
    // Read in order: year 2024, minutes 07, day 05, hour 02 on a 12-hour clock, minutes 07,
    // seconds 09.
    EXPECT_EQ(ClientFramework::WebHttpDownloader::TimeStamp(), "20240705020709");
}

TEST_F(MirrorTest, FirstAddressDownFailsOverWithGrowingWaitsAndStaysBehind) {
    std::string good = server->BaseUrl() + "/";
    VoskGame::Network::HttpDownloader d({"http://127.0.0.1:1/", good});
    int64_t start = engine::Clock::MonotonicMillis();
    Run(d, "a.txt");
    ASSERT_TRUE(d.error().empty()) << d.error();
    EXPECT_EQ(std::string(d.bytes().begin(), d.bytes().end()), "A");
    ASSERT_EQ(failedAt.size(), 5u);
    // An address gets five tries, with the wait doubling from one second: 1 + 2 + 4 + 8 makes 15
    // seconds before the next address is tried.
    const int64_t waits[] = {0, 1000, 2000, 4000, 8000};
    int64_t previous = start;
    for (size_t i = 0; i < 5; ++i) {
        // The first try has no wait before it, only the start-up of a loaded machine.
        if (i > 0) {
            EXPECT_NEAR(double(failedAt[i] - previous), double(waits[i]), 200.0) << i;
        }
        previous = failedAt[i];
        EXPECT_EQ(failedUrls[i], failedUrls[0]);  // one stamp for every try of an address
    }
    EXPECT_TRUE(d.lastUrl().starts_with(good + "a.txt?v="));
    EXPECT_NE(d.lastUrl().substr(d.lastUrl().find("?v=")), failedUrls[0].substr(failedUrls[0].find("?v=")));  // a fresh stamp
    // The address that worked has moved to the front of the downloader's own list, which is why
    // the second download below has no failures.
    EXPECT_EQ(d.urls().front(), good);

    failedAt.clear();
    Run(d, "b.txt");
    EXPECT_TRUE(d.error().empty());
    EXPECT_EQ(std::string(d.bytes().begin(), d.bytes().end()), "B");
    EXPECT_TRUE(failedAt.empty());  // straight from the address that worked
}

TEST_F(MirrorTest, FailureKeepsTheLastBodyAndRefusedSchemesAreNeverFetched) {
    VoskGame::Network::HttpDownloader d({"ftp://127.0.0.1/", "http://example.com/", server->BaseUrl() + "/"});
    // A capture of its own, because Run clears the fixture's log after each frame and the refusals
    // would be lost.
    engine::LogCapture refusals;
    Run(d, "a.txt");
    ASSERT_TRUE(d.error().empty());
    EXPECT_EQ(server->Requests().size(), 1u);
    EXPECT_TRUE(refusals.Contains(engine::LogLevel::Error, "[HttpDownloader]refused address (https, or http to loopback only): ftp://127.0.0.1/"));
    EXPECT_TRUE(refusals.Contains(engine::LogLevel::Error, "[HttpDownloader]refused address (https, or http to loopback only): http://example.com/"));
    Run(d, "missing.txt", 0.25f);
    EXPECT_FALSE(d.error().empty());
    // Only the server's address is fetched from, so its five tries are the whole download.
    EXPECT_EQ(server->Count("/missing.txt"), 5u);
    // A failed download leaves the earlier body in place, so callers must look at the error before
    // using the bytes.
    EXPECT_EQ(std::string(d.bytes().begin(), d.bytes().end()), "A");
}

// The limit is inclusive: 5000 bytes fail against 4999 and pass against 5000. The same downloader
// is used for both runs, so the setting must be read again after construction.
TEST_F(MirrorTest, ABodyOverTheLimitFailsEveryTry) {
    Put(root / "www" / "big.txt", std::string(5000, 'b'));
    engine::Settings::Instance().SetString(VoskGame::Network::HttpDownloader::kMaxBytesKey, "4999");
    VoskGame::Network::HttpDownloader d({server->BaseUrl() + "/"});
    Run(d, "big.txt", 0.25f);
    EXPECT_NE(d.error().find("larger than 4999 bytes"), std::string::npos) << d.error();
    EXPECT_EQ(server->Count("/big.txt"), 5u);
    engine::Settings::Instance().SetString(VoskGame::Network::HttpDownloader::kMaxBytesKey, "5000");
    Run(d, "big.txt", 0.25f);
    EXPECT_EQ(d.bytes().size(), 5000u);
}

}  // namespace
