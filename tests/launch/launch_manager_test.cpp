/*
 * Runs the game manager's online check against a real HTTP server on the loopback address and
 * compares the state it leaves with the answer given. The fixture starts the server on its own
 * thread and a free port; the tests then step frames until the callback has run, because the
 * transfer and the frames advance separately. A definite answer sets the state and calls back, a
 * server error is asked again, and an unusable address only logs.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "app/wiring.h"
#include "core/debug_log.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "launch/launch_manager.h"
#include "tests/support/world_fixture.h"

namespace {

class OnlineCheckTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ClientWiring::Install();
        // A HEAD request is answered by the GET handler.
        server.Get(R"(/packages/(.*))", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.status = status;
            if (status == 500) status = 200;  // a server error once, then an answer
        });
        // one request per connection: the client keeps idle connections open, which would hold
        // stop() for the keep-alive time
        server.set_keep_alive_max_count(1);
        // Binding happens before the thread starts, so the port is already known and only the
        // accept loop runs on the other thread.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gm = engine::GameObject::Create("GameManager")->AddComponent<ClientFramework::GameManager>();
        Client::OnlineState = 0;
        DebugLog::SetEnableState(true, false);
    }
    // The loop must be stopped before the join, which would otherwise wait forever, and the join
    // must come before the server and the counter are destroyed.
    void TearDown() override {
        server.stop();
        thread.join();
        Client::m_ClientConfig = ClientConfig();
        DebugLog::ResetState();
        WorldFixture::TearDown();
    }
    // Steps frames (with a little real time for the transfer) until the condition holds.
    bool StepUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    httplib::Server server;
    std::thread thread;
    int port = 0;
    int status = 200;
    std::atomic<int> requests{0};
    ClientFramework::GameManager* gm = nullptr;
};

TEST_F(OnlineCheckTest, AnswersSetTheOnlineStateThenCallTheScript) {
    for (auto [answer, state] : {std::pair{200, 1}, std::pair{404, 2}, std::pair{500, 1}}) {
        status = answer;
        requests = 0;
        // Addresses are separated by semicolons; the tests' server is the first, and the second
        // points at port 1.
        Client::m_ClientConfig.FileServerUrl = "http://127.0.0.1:" + std::to_string(port) + "/;http://127.0.0.1:1/";
        int called = 0;
        gm->CheckIAPConn([&] { ++called; });
        ASSERT_TRUE(StepUntil([&] { return called > 0; })) << answer;
        EXPECT_EQ(Client::OnlineState, state) << answer;
        EXPECT_TRUE(log.Contains("[CheckAppState responseCode:]" + std::to_string(answer)));
        EXPECT_EQ(requests, answer == 500 ? 2 : 1) << answer;  // a server error is asked again
    }
}

TEST_F(OnlineCheckTest, AnInvalidAddressEndsWithoutCallingTheScript) {
    Client::m_ClientConfig.FileServerUrl = "ftp://nowhere/";
    int called = 0;
    gm->CheckIAPConn([&] { ++called; });
    // With an invalid address there is no callback to wait for, so a fixed number of frames is
    // stepped instead.
    Step(5);
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[CheckAppState Error:url is invalid ]ftp://nowhere/packages/"));
}

}  // namespace
