/*
 * Steps DownloadManager through its coroutines frame by frame, with a scripted downloader and a
 * recording UI plugged into its static hooks. Each fake download takes the next outcome from the
 * shared script; a failure leads to a retry box, which a test answers by calling the stored ok or
 * cancel, or to an automatic retry when the box is refused. The checks then compare delivered
 * texts, requests made and overlay requests against releases. The final tests use the real
 * WebHttpDownloader, which needs both stepped time and running request threads.
 */
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "resources/download_manager.h"
#include "resources/language_service.h"
#include "tests/support/world_fixture.h"

namespace {

using ClientFramework::DownloadManager;
using ClientFramework::IDownloadUi;
using ClientFramework::IHttpDownloader;

// Outcomes handed to the downloaders made, in order: empty text = the body "payload".
struct Script {
    std::deque<std::string> errors;
    std::vector<std::string> requests;
};

class FakeDownloader : public IHttpDownloader {
public:
    FakeDownloader(Script& script, std::string mirror) : m_script(script), m_mirror(std::move(mirror)) {}
    engine::Task Download(std::string filePath) override {
        // Logged before the suspension, while the outcome is taken on a later frame; overlapping
        // downloads therefore consume outcomes in the order they resume.
        m_script.requests.push_back(m_mirror + filePath);
        co_await engine::NextFrame();
        std::string outcome = m_script.errors.empty() ? "" : m_script.errors.front();
        if (!m_script.errors.empty()) m_script.errors.pop_front();
        m_error = outcome;
        if (outcome.empty()) m_bytes = {'p', 'a', 'y', 'l', 'o', 'a', 'd'};
    }
    const std::vector<uint8_t>& bytes() const override { return m_bytes; }
    const std::string& error() const override { return m_error; }

private:
    Script& m_script;
    std::string m_mirror;
    std::vector<uint8_t> m_bytes;
    std::string m_error;
};

class RecordingUi : public IDownloadUi {
public:
    void RequestWaiting(int32_t type) override { requested += type == NORMALWAITTING; }
    void ReleaseWaiting(int32_t type) override { released += type == NORMALWAITTING; }
    bool ShowRetryBox(const std::string& text, std::function<void()> onOk, std::function<void()> onCancel) override {
        // A refusal returns before anything is stored: boxes does not grow, and ok and cancel keep
        // their earlier values.
        if (refuse) return false;
        boxes.push_back(text);
        ok = std::move(onOk);
        cancel = std::move(onCancel);
        return true;
    }
    void CloseBox() override { ++closed; }
    int requested = 0, released = 0, closed = 0;
    bool refuse = false;
    std::vector<std::string> boxes;
    std::function<void()> ok, cancel;
};

class DownloadManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        LanguageService::ClearIfAny();
        DownloadManager::Downloaders() = [this](std::vector<std::string> mirrors) {
            EXPECT_EQ(mirrors.size(), 1u);
            return std::make_unique<FakeDownloader>(script, mirrors.at(0));
        };
        DownloadManager::Ui() = &ui;
        manager = engine::GameObject::Create("GameManager")->AddComponent<DownloadManager>();
    }
    void TearDown() override {
        // The factory captures this fixture and the UI hook points at its member, and both hooks
        // are static, so they are cleared before the fixture is destroyed.
        DownloadManager::Downloaders() = nullptr;
        DownloadManager::Ui() = nullptr;
        LanguageService::ClearIfAny();
        WorldFixture::TearDown();
    }
    DownloadManager::TextCallBack Collect() {
        return [this](const std::string& text) { texts.push_back(text); };
    }

    Script script;
    RecordingUi ui;
    DownloadManager* manager = nullptr;
    std::vector<std::string> texts;
};

TEST_F(DownloadManagerTest, IdsCountFromOneAndSuccessShowsTheOverlayOnce) {
    EXPECT_EQ(manager->HttpDownload("http://h/", "notice.txt", Collect(), 7), 1);
    EXPECT_EQ(ui.requested, 1);
    Step(3);
    EXPECT_EQ(texts, std::vector<std::string>{"payload"});
    EXPECT_EQ(ui.released, 1);
    EXPECT_EQ(script.requests, std::vector<std::string>{"http://h/notice.txt"});
    EXPECT_EQ(manager->HttpDownload("http://h/", "b.txt", nullptr, 7), 2);
    EXPECT_EQ(manager->HttpDownload("http://h/", "c.txt", nullptr, 7), 3);
    Step(3);
    // Counts from the start of the test: one release for the first download and one each for the
    // two that overlapped.
    EXPECT_EQ(ui.released, 3);
}

TEST_F(DownloadManagerTest, FailuresAskForRetryUntilTheTextArrives) {
    // Two failures and then an exhausted script make three requests: timeout, 404, payload. The
    // overlay spans all of them, hence one request and one release, while the box closes once per
    // accepted retry.
    script.errors = {"timeout", "404"};
    manager->HttpDownload("http://h/", "a.txt", Collect(), 12);
    Step(3);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0], "ERROR_TEXT");  // HINT 12 is not in any table here
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[DownloadManager]timeout"));
    Step(5);
    EXPECT_EQ(ui.boxes.size(), 1u);  // waits for an answer
    ui.ok();
    Step(3);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[DownloadManager]404"));
    EXPECT_TRUE(texts.empty());
    ui.ok();
    Step(3);
    EXPECT_EQ(texts, std::vector<std::string>{"payload"});
    EXPECT_EQ(ui.requested, 1);
    EXPECT_EQ(ui.released, 1);
    EXPECT_EQ(ui.closed, 2);
    EXPECT_EQ(script.requests.size(), 3u);
}

TEST_F(DownloadManagerTest, CancelEndsWithoutCallback) {
    script.errors = {"down"};
    int32_t id = manager->HttpDownload("http://h/", "a.txt", Collect(), 1);
    Step(3);
    ASSERT_EQ(ui.boxes.size(), 1u);
    ui.cancel();
    Step(3);
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(manager->HasCallBack(id));
    EXPECT_EQ(ui.released, 1);
    EXPECT_EQ(script.requests.size(), 1u);
}

TEST_F(DownloadManagerTest, ClosedCallbackGetsNothingButTheOverlayIsReleased) {
    int32_t id = manager->HttpDownload("http://h/", "a.txt", Collect(), 1);
    // Closed while the fake is still suspended, so the download finishes with nobody to deliver
    // to.
    manager->CloseCallBack(id);
    Step(3);
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(ui.released, 1);
}

TEST_F(DownloadManagerTest, RefusedRetryBoxNeverLeavesTheDownloadWaiting) {
    struct Case {
        std::deque<std::string> errors;
        bool delivered;
        size_t requests;
    };
    // Expected requests are the failures plus any success: a and b fail, then the empty script
    // succeeds, giving 3. With five errors, the first try and three retries use a to d, giving 4,
    // and e is never taken.
    const Case cases[] = {
        {{"a", "b"}, true, 3},                // two refusals, then the automatic retry succeeds
        {{"a", "b", "c", "d", "e"}, false, 4},  // refused past the limit: given up
    };
    for (const Case& c : cases) {
        // Assigned in place, because the UI hook and the downloader factory keep referring to
        // these same members.
        ui = RecordingUi();
        ui.refuse = true;
        script = Script();
        script.errors = c.errors;
        texts.clear();
        int32_t id = manager->HttpDownload("http://h/", "a.txt", Collect(), 1);
        // 60 steps of 0.25 give 15 seconds of stepped time, leaving room for timed retries.
        Step(60, 0.25f);
        EXPECT_EQ(!texts.empty(), c.delivered);
        EXPECT_EQ(script.requests.size(), c.requests);
        EXPECT_EQ(ui.requested, 1);
        EXPECT_EQ(ui.released, 1);
        EXPECT_FALSE(manager->HasCallBack(id));
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[DownloadManager]retry box refused, download given up:a.txt"));
}

TEST(WebHttpDownloaderTest, TimeStampHasFourteenDigits) {
    std::string stamp = ClientFramework::WebHttpDownloader::TimeStamp();
    EXPECT_EQ(stamp.size(), 14u);
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
}

class WebDownloaderTest : public testing_support::WorldFixture {};

// Loopback port 1 refuses at once: five tries, waits of 1 + 2 + 4 + 8 real seconds in all.
TEST_F(WebDownloaderTest, RefusedAddressIsTriedFiveTimesThenReportsItsError) {
    struct Host : engine::Behaviour {};
    auto* host = engine::GameObject::Create("Host")->AddComponent<Host>();
    ClientFramework::WebHttpDownloader downloader({"http://127.0.0.1:1/"});
    bool done = false;
    // The closure is a named local because a lambda coroutine reads its captures through the
    // closure object, which must live until the coroutine ends.
    auto run = [&]() -> engine::Task {
        co_await downloader.Download("files.txt");
        done = true;
    };
    host->StartCoroutine(run());
    double stepped = 0;
    // At most 4000 steps of 0.01, or 40 seconds, so a downloader that never finishes fails the
    // test instead of hanging it.
    for (int i = 0; i < 4000 && !done; ++i) {
        Step(1, 0.01f);
        stepped += 0.01;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the request threads
    }
    ASSERT_TRUE(done);
    EXPECT_FALSE(downloader.error().empty());
    EXPECT_TRUE(downloader.bytes().empty());
    // The tolerance absorbs the rounding from summing 0.01 some 1500 times.
    EXPECT_GE(stepped, 15.0 - 1e-6);
    EXPECT_EQ(log.Count("[HttpDownloader]http://127.0.0.1:1/files.txt?v="), 5u);
}

}  // namespace
