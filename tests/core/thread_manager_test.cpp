#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/facade.h"
#include "core/thread_manager.h"
#include "core/util.h"
#include "tests/support/world_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Noti {
    std::string name;
    std::string param;
    bool hasParam;
};

// Records the messages the facade routes to views.
class RecordingView : public IView {
public:
    void OnMessage(const IMessage& m) override { seen.push_back({m.Name(), AnyToString(m.Body()), m.Body().has_value()}); }
    std::vector<Noti> seen;
};

class LoopbackServer {
public:
    LoopbackServer() {
        server.Get("/file.bin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(200000, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
                std::string part(std::min<size_t>(50000, 200000 - offset), 'z');
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                sink.write(part.data(), part.size());
                return true;
            });
        });
        // one request per connection: the client keeps idle connections open, which would hold
        // stop() for the keep-alive time
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer() {
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

class ThreadManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Controller::Instance().RegisterViewCommand(&view, {NotiConst::UPDATE_DOWNLOAD, NotiConst::UPDATE_PROGRESS,
                                                           ThreadManager::UPDATE_DOWNLOAD_ERROR});
        manager = engine::GameObject::Create("GameManager")->AddComponent<ThreadManager>();
        Step();
    }
    void TearDown() override {
        WorldFixture::TearDown();
    }
    ThreadManager::Receiver Into(std::vector<Noti>& out) {
        return [&out](const NotiData& d) { out.push_back({d.evName, AnyToString(d.evParam), d.evParam.has_value()}); };
    }
    static ThreadEvent Event(std::string key, std::vector<std::any> params = {}) { return ThreadEvent{std::move(key), std::move(params)}; }
    // Real transfers and the worker run on their own threads; frames are stepped meanwhile.
    void StepUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done());
    }
    static bool Has(const std::vector<Noti>& v, const std::string& name) {
        return std::any_of(v.begin(), v.end(), [&](const Noti& n) { return n.name == name; });
    }

    RecordingView view;
    ThreadManager* manager = nullptr;
};

TEST_F(ThreadManagerTest, ExtractReportsAndOtherEventsAreDropped) {
    std::vector<Noti> got;
    manager->AddEvent(Event("Nothing", {1}), Into(got));
    manager->AddEvent(Event("UpdateExtract", {1, 2, 3}), Into(got));
    manager->AddEvent(Event("UpdateExtract", {std::string("x")}), Into(got));
    StepUntil([&] { return got.size() >= 2; });
    Step(3);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "UpdateDownload");
    EXPECT_FALSE(got[0].hasParam);
    ASSERT_EQ(view.seen.size(), 2u);
    EXPECT_EQ(view.seen[0].name, "UpdateDownload");
    // One per pass, in the order added.
    auto lines = log.Lines();
    std::vector<std::string> warnings;
    for (auto& l : lines)
        if (l.level == engine::LogLevel::Warning) warnings.push_back(l.text);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Thread evParams: >>3", "Thread evParams: >>1"}));
}

TEST_F(ThreadManagerTest, EventsLeftForAStoppedWorkerDoNotReachTheNextManager) {
    engine::DestroyImmediate(manager);  // its worker stops
    std::vector<Noti> got;
    auto* idle = engine::GameObject::Create("idle")->AddComponent<ThreadManager>();  // its worker never starts
    idle->AddEvent(Event("UpdateExtract", {1}), Into(got));
    NextWorld();
    auto* next = engine::GameObject::Create("GameManager")->AddComponent<ThreadManager>();
    next->AddEvent(Event("UpdateExtract", {1, 2}), Into(got));
    StepUntil([&] { return !got.empty(); });
    for (int i = 0; i < 50; ++i) {  // time for a second event, were there one
        Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(got.size(), 1u);
    EXPECT_TRUE(log.Contains("Thread evParams: >>2"));
    EXPECT_FALSE(log.Contains("Thread evParams: >>1"));
}

TEST_F(ThreadManagerTest, DownloadReportsSpeedThenThePathToTheLatestReceiver) {
    LoopbackServer server;
    const std::string path = DevicePath() + "/got.bin";
    std::vector<Noti> first, second;
    manager->AddEvent(Event("UpdateDownload", {server.Url("/file.bin"), path}), Into(first));
    manager->AddEvent(Event("Nothing"), Into(second));
    StepUntil([&] { return Has(second, "UpdateDownload"); });
    EXPECT_TRUE(first.empty());
    ASSERT_GE(second.size(), 2u);
    const std::regex speed(R"(\d+\.\d\d kb/s)");
    for (size_t i = 0; i + 1 < second.size(); ++i) {
        EXPECT_EQ(second[i].name, "UpdateProgress");
        EXPECT_TRUE(std::regex_match(second[i].param, speed)) << second[i].param;
    }
    EXPECT_EQ(second.back().name, "UpdateDownload");
    EXPECT_EQ(second.back().param, path);
    EXPECT_EQ(manager->currDownFile(), path);
    EXPECT_EQ(fs::file_size(path), 200000u);
    EXPECT_EQ(view.seen.back().param, path);
}

TEST_F(ThreadManagerTest, FailedDownloadsReportTheError) {
    LoopbackServer server;
    // A port that was free a moment ago and has nobody listening.
    int closedPort = 0;
    {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        closedPort = ntohs(addr.sin_port);
        ::close(fd);
    }
    struct Case {
        std::string url;
        std::string path;
        std::string fragment;
    };
    const Case cases[] = {
        {server.Url("/missing"), DevicePath() + "/a.bin", "404"},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/file.bin", DevicePath() + "/b.bin", ": "},
        {server.Url("/file.bin"), DevicePath() + "/../escape.bin", "refused path"},
        {server.Url("/file.bin"), "/tmp/escape.bin", "refused path"},
        {server.Url("/file.bin"), "relative.bin", "refused path"},
    };
    for (const auto& c : cases) {
        std::vector<Noti> got;
        manager->AddEvent(Event("UpdateDownload", {c.url, c.path}), Into(got));
        StepUntil([&] { return Has(got, ThreadManager::UPDATE_DOWNLOAD_ERROR); });
        ASSERT_FALSE(got.empty()) << c.url << " " << c.path;
        EXPECT_FALSE(Has(got, "UpdateDownload")) << c.url;
        const Noti& failure = got.back();
        EXPECT_TRUE(failure.param.starts_with(c.path + ": ")) << failure.param;
        EXPECT_NE(failure.param.find(c.fragment), std::string::npos) << failure.param;
        EXPECT_FALSE(fs::exists(c.path)) << c.path;
    }
    EXPECT_FALSE(fs::exists(root / "escape.bin"));
    EXPECT_TRUE(Has(view.seen, ThreadManager::UPDATE_DOWNLOAD_ERROR));
}

TEST_F(ThreadManagerTest, WorkerStopsAtQuit) {
    EXPECT_TRUE(manager->WorkerRunning());
    world->Quit();
    EXPECT_FALSE(manager->WorkerRunning());
}

TEST(ThreadManagerSpeed, Text) {
    EXPECT_EQ(ThreadManager::SpeedText(512, 0.25), "2.00 kb/s");
    EXPECT_EQ(ThreadManager::SpeedText(38420, 1.0), "37.52 kb/s");
    EXPECT_EQ(ThreadManager::SpeedText(100, 0.0), "0.00 kb/s");
}

struct CountingTarget : ITimerBehaviour {
    int calls = 0;
    void TimerUpdate() override { ++calls; }
};

class TimerManagerTest : public testing_support::WorldFixture {};

TEST_F(TimerManagerTest, TicksRecordsOnceASecond) {
    auto* timers = engine::GameObject::Create("GameManager")->AddComponent<TimerManager>();
    timers->Run();  // an empty list does nothing
    CountingTarget a, b, c;
    auto ra = std::make_shared<TimerInfo>("A", &a);
    auto rb = std::make_shared<TimerInfo>("B", &b);
    auto rc = std::make_shared<TimerInfo>("C", &c);
    timers->AddTimerEvent(ra);
    timers->AddTimerEvent(ra);
    timers->AddTimerEvent(rb);
    timers->AddTimerEvent(rc);
    EXPECT_EQ(timers->objects().size(), 3u);
    Step();  // Start: one run at once
    EXPECT_EQ(a.calls, 1);
    timers->StopTimerEvent(rb);
    timers->RemoveTimerEvent(rc);
    timers->StopTimerEvent(std::make_shared<TimerInfo>("X", &a));  // not in the list: left alone
    Step(60, 1.0f / 60.0f);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(ra->tick, 2u);
    EXPECT_EQ(rb->tick, 1u);
    EXPECT_EQ(timers->objects().size(), 2u);
    timers->ResumeTimerEvent(rb);
    Step(60, 1.0f / 60.0f);
    EXPECT_EQ(b.calls, 2);
    timers->StopTimer();
    Step(120, 1.0f / 60.0f);
    EXPECT_EQ(a.calls, 3);
}

}  // namespace

namespace {

// A timer whose update adds more timers: the list grows while it runs.
struct SpawningTarget : ITimerBehaviour {
    TimerManager* timers = nullptr;
    std::vector<std::unique_ptr<CountingTarget>> spawned;
    std::vector<std::shared_ptr<TimerInfo>> infos;
    void TimerUpdate() override {
        for (int i = 0; i < 64; ++i) {
            spawned.push_back(std::make_unique<CountingTarget>());
            infos.push_back(std::make_shared<TimerInfo>("S" + std::to_string(infos.size()), spawned.back().get()));
            timers->AddTimerEvent(infos.back());
        }
    }
};

TEST_F(TimerManagerTest, TimersAddedDuringARunWaitForTheNextRun) {
    auto* timers = engine::GameObject::Create("GameManager")->AddComponent<TimerManager>();
    SpawningTarget spawner;
    spawner.timers = timers;
    timers->AddTimerEvent(std::make_shared<TimerInfo>("spawner", &spawner));
    timers->Run();
    ASSERT_EQ(spawner.spawned.size(), 64u);
    EXPECT_EQ(spawner.spawned.front()->calls, 0);
    timers->Run();
    EXPECT_EQ(spawner.spawned.front()->calls, 1);
}

}  // namespace
