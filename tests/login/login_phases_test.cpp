// The login phases on loopback: addresses that accept (a listening socket whose backlog takes the
// connection), addresses that refuse, verdicts delivered through the reply receivers, and the
// virtual monotonic clock for the time-outs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "login/login_process.h"
#include "login/role_controller.h"
#include "net/packet_id.h"
#include "tests/login/login_fixture.h"
#include "tests/net/loopback_peer.h"

using VoskGame::Network::MessageSinks;
using VoskGame::Network::PacketData;
using E = VerifyWait::ErrorCode;

namespace {

// A server that takes every connection and never says a word.
class SilentServer {
public:
    SilentServer() : thread([this] {
        while (!stop) {
            int fd = listener.Accept(20);
            if (fd >= 0) fds.push_back(fd);
        }
    }) {}
    ~SilentServer() {
        stop = true;
        thread.join();
        for (int fd : fds) ::close(fd);
    }
    nettest::Listener listener;
    std::atomic<bool> stop{false};
    std::vector<int> fds;
    std::thread thread;
    int port() const { return listener.port; }
};

class LoginPhasesTest : public testing_support::LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        {
            nettest::Listener gone;
            deadPort = gone.port;
        }
        hub->SetSendObserver([this](std::span<const uint8_t> bytes) {
            if (auto p = PacketData::FromPayload(bytes)) sent.push_back(*p);
        });
    }
    std::string Addr(int port) const { return "127.0.0.1:" + std::to_string(port); }
    size_t SentCount(uint16_t id) const {
        return size_t(std::count_if(sent.begin(), sent.end(), [id](const PacketData& p) { return p._head._id == id; }));
    }
    // Starts the phase on the manager; the flag turns true when it ends.
    template <class Phase>
    bool* Run(std::shared_ptr<Phase> phase) {
        auto done = std::make_shared<bool>(false);
        auto body = [](std::shared_ptr<Phase> p, std::shared_ptr<bool> flag) -> engine::Task {
            co_await p->Start();
            *flag = true;
        };
        manager->StartCoroutine(body(phase, done));
        flags.push_back(done);
        return done.get();
    }
    void LoginReply(Packet::LoginRep::ErrorCode code, bool withToken = true) {
        Packet::LoginRep rep;
        rep.set_errcode(code);
        if (withToken) rep.mutable_token()->set_accid(42);
        MessageSinks::login->OnLoginRep(rep);
    }
    void TokenReply(int code) {
        Packet::TokenLoginRep rep;
        rep.set_errcode(Packet::TokenLoginRep::ErrorCode(code));
        MessageSinks::login->OnTokenLoginRep(rep);
    }
    // Steps 100 ms frames (and one last frame of the remainder) until the clock moved by ms.
    void Advance(int ms) {
        for (; ms >= 100; ms -= 100) Step(1, 0.1f);
        if (ms > 0) Step(1, float(ms) / 1000.0f);
    }

    SilentServer serverA, serverB;
    struct {
        int port;
    } a{serverA.port()}, b{serverB.port()};
    int deadPort = 0;
    std::vector<PacketData> sent;
    std::vector<std::shared_ptr<bool>> flags;
};

TEST_F(LoginPhasesTest, AVerdictAndALostConnectionInOneFrameIsANetworkFailure) {
    Client::LoginUrls = {Addr(a.port)};
    auto phase = std::make_shared<ProcessLoginVerify>();
    bool* done = Run(phase);
    ASSERT_TRUE(StepUntil([&] { return SentCount(Packet::LOGIN_REQ) == 1; }));
    LoginReply(Packet::LoginRep::SUCCESS);
    hub->Disconnect();
    Step();
    ASSERT_TRUE(*done);
    EXPECT_EQ(phase->errorcode(), E::ERROR_NETWORK);
    EXPECT_TRUE(log.Contains("登录服务器验证成功"));
    EXPECT_TRUE(log.Contains("登录服务器验证断开"));
    EXPECT_EQ(Client::LoginUrls, std::vector<std::string>{Addr(a.port)});  // the client's list is left as it was
}

// Each verifying phase waits exactly its limit: at the limit it still waits, one millisecond later
// it has timed out. A TokenLoginRep of a code nobody knows invokes nothing and runs into it.
TEST_F(LoginPhasesTest, TimeOutsAreStrict) {
    struct Case {
        const char* name;
        int limit;
        const char* timeoutLog;
    } cases[] = {{"login", 20000, "登录服务器验证超时"}, {"game", 10000, "游戏服务器验证超时"}, {"reverify", 5000, "游戏服务器重新验证超时"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        log.Clear();
        Client::LoginUrls = {Addr(a.port)};
        Client::GameUrls = {Addr(a.port)};
        std::shared_ptr<VerifyWait> phase;
        bool* done = nullptr;
        uint16_t request = Packet::LOGIN_REQ;
        if (std::string(c.name) == "login") {
            auto p = std::make_shared<ProcessLoginVerify>();
            done = Run(p);
            phase = p;
        } else if (std::string(c.name) == "game") {
            auto p = std::make_shared<ProcessGameVerify>();
            done = Run(p);
            phase = p;
            request = Packet::TOKEN_LOGIN_REQ;
        } else {
            // The re-login follows a loss the hub has noticed.
            hub->Disconnect();
            Step(1, 0.0f);
            ASSERT_FALSE(hub->Connected());
            auto p = std::make_shared<ProcessGameReverify>();
            done = Run(p);
            phase = p;
            request = Packet::TOKEN_LOGIN_REQ;
        }
        ASSERT_TRUE(StepUntil([&] { return SentCount(request) == 1; }, 3000, 0.0f));
        TokenReply(9);  // no verdict
        Advance(c.limit);
        EXPECT_FALSE(*done) << "waits at the limit";
        Step(1, 0.001f);
        EXPECT_TRUE(*done);
        EXPECT_EQ(phase->errorcode(), E::ERROR_NETWORK);
        EXPECT_TRUE(log.Contains(c.timeoutLog));
    }
}

TEST_F(LoginPhasesTest, GameAddressesOverloadedUnreachableAndAcceptingEndVerified) {
    Client::Zone = 3;
    Client::GameUrls = {Addr(a.port), Addr(deadPort), Addr(b.port)};
    auto phase = std::make_shared<ProcessGameVerify>();
    bool* done = Run(phase);
    size_t answered = 0;
    ASSERT_TRUE(StepUntil([&] {
        if (SentCount(Packet::TOKEN_LOGIN_REQ) > answered) {
            ++answered;
            TokenReply(hub->Client()->Port() == a.port ? Packet::TokenLoginRep::LOAD_ERROR : Packet::TokenLoginRep::SUCCESS);
        }
        return *done;
    }, 3000, 0.05f));  // the unreachable address is tried five times, 15 s apart in all
    EXPECT_EQ(phase->errorcode(), E::ERROR_NONE);
    for (int port : {a.port, deadPort, b.port}) EXPECT_TRUE(log.Contains("游戏服务器[127.0.0.1:" + std::to_string(port) + "]连接中..."));
    EXPECT_TRUE(log.Contains("游戏服务器[127.0.0.1:" + std::to_string(deadPort) + "]连接失败"));
    EXPECT_EQ(manager->errorcode_verify, LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_OVERLOAD);
    ASSERT_EQ(LoginRecord::GetAll().size(), 1u);  // the accepted ticket recorded the zone
    EXPECT_EQ(LoginRecord::GetAll()[0].zone, 3);
}

TEST_F(LoginPhasesTest, ARefusedTicketStopsAtOnceAndNoAddressIsANetworkFailure) {
    Client::GameUrls = {Addr(a.port), Addr(b.port)};
    auto phase = std::make_shared<ProcessGameVerify>();
    bool* done = Run(phase);
    ASSERT_TRUE(StepUntil([&] { return SentCount(Packet::TOKEN_LOGIN_REQ) == 1; }));
    TokenReply(Packet::TokenLoginRep::VERIFY_ERROR);
    Step();
    ASSERT_TRUE(*done);
    EXPECT_EQ(phase->errorcode(), E::ERROR_VERIFY);
    EXPECT_EQ(log.Count("]连接中..."), 1u);
    EXPECT_EQ(manager->errorcode_verify, LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_VERIFY);

    for (std::vector<std::string> urls : {std::vector<std::string>{}, std::vector<std::string>{"127.0.0.1", "host:port"}}) {
        Client::GameUrls = urls;
        auto none = std::make_shared<ProcessGameVerify>();
        bool* ended = Run(none);
        Step();
        ASSERT_TRUE(*ended);
        EXPECT_EQ(none->errorcode(), E::ERROR_NETWORK) << urls.size() << " addresses";
    }
}

TEST_F(LoginPhasesTest, NoticesBeforeTheGateGoStraightToTheRoleList) {
    manager->QueueToEnterGame(5);
    manager->ReadyToEnterGame();
    auto gate = std::make_shared<ProcessGameEnter>();
    gate->Queue(5);
    gate->Ready();
    gate->Wait();
    bool* done = Run(gate);
    EXPECT_TRUE(*done);
    EXPECT_EQ(SentCount(Packet::LISTROLE_REQ), 1u);
    EXPECT_FALSE(log.Contains("游戏等待开始"));
    EXPECT_TRUE(opened.empty()) << "no queue panel";
    EXPECT_EQ(Waits(), 1) << "only the list request's overlay";
}

class QueuePanelTest : public LoginPhasesTest {
protected:
    void SetUp() override {
        LoginPhasesTest::SetUp();
        panels[LoginQueueUI::kPanelPath] = [] { return testing_support::QueuePanel(); };
    }
    UI_LoginQueue_Panel_Update* Panel() { return LoginQueueUI::Instance().panel(); }
    std::string Shown() { return Panel()->m_TextContent->text(); }
    void Click() { Panel()->m_Btn->onClick.Invoke(); }
};

// 2.5 s in the queue: the text refreshes after more than 1 s and 2 s, the one queue request
// goes out after more than 2 s; the panel closes when the server lets the player in.
TEST_F(QueuePanelTest, AQueueRefreshesTheTextAndAsksForItsPlace) {
    auto gate = std::make_shared<ProcessGameEnter>();
    gate->Wait();
    bool* done = Run(gate);
    Advance(500);
    EXPECT_EQ(log.Count("游戏等待开始"), 1u);
    EXPECT_EQ(Waits(), 1);
    gate->Queue(4);
    Step(1, 0.1f);
    EXPECT_EQ(Waits(), 0);
    ASSERT_TRUE(Panel());
    std::vector<std::string> shown{Shown()};
    for (int ms = 0; ms < 2500; ms += 100) {
        if (ms == 500) gate->Queue(3);
        if (ms == 1500) gate->Queue(2);
        Step(1, 0.1f);
        if (Shown() != shown.back()) shown.push_back(Shown());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"queue 4", "queue 3", "queue 2"}));
    EXPECT_EQ(SentCount(Packet::QUEUEINFO_REQ), 1u);
    gate->Ready();
    Step(2);
    EXPECT_TRUE(*done);
    EXPECT_FALSE(Panel());
    EXPECT_EQ(closed, std::vector<std::string>{"UI_LoginQueue_Panel"});
    EXPECT_EQ(SentCount(Packet::LISTROLE_REQ), 1u);
}

TEST_F(QueuePanelTest, CancellingTheQueueLogsOutWithoutAskingForRoles) {
    manager->QueueToEnterGame(9);
    manager->WaitToEnterGame();
    ProcessGameEnter* gate = manager->gate();
    bool* done = Run(std::shared_ptr<ProcessGameEnter>(gate->shared_from_this()));
    ASSERT_TRUE(Panel());
    EXPECT_EQ(Shown(), "queue 9");
    Click();
    EXPECT_EQ(gate->status(), ProcessGameEnter::Status::CANCEL);
    EXPECT_FALSE(manager->gate()) << "the manager forgot the gate";
    EXPECT_EQ(SentCount(Packet::LOGOUT_REQ), 1u);
    Step(2);
    EXPECT_TRUE(*done);
    EXPECT_FALSE(Panel());
    EXPECT_EQ(SentCount(Packet::LISTROLE_REQ), 0u);
}

// A close while the panel is on its way closes the late panel on arrival: it never offers its
// cancel (which would log an entered player out).
TEST_F(QueuePanelTest, APanelClosedWhileLoadingIsClosedOnArrival) {
    panelsAtOnce = false;
    int cancels = 0;
    LoginQueueUI::Instance().ShowLoginQueueUI("queue 1", [&](engine::GameObject*) { ++cancels; });
    LoginQueueUI::Instance().CloseNoticeUI();
    DeliverPanels();
    EXPECT_FALSE(Panel());
    EXPECT_EQ(closed, std::vector<std::string>{"UI_LoginQueue_Panel"});

    // Shown twice after arrival: the text and the action are replaced; no action closes it.
    panelsAtOnce = true;
    LoginQueueUI::Instance().ShowLoginQueueUI("first", [&](engine::GameObject*) { ++cancels; });
    LoginQueueUI::Instance().ShowLoginQueueUI("second", {});
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(Shown(), "second");
    Click();
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(closed.size(), 2u);
}

TEST_F(LoginPhasesTest, AClosedWatcherStartsNoRelogin) {
    hub->StartCoroutine(hub->Open("127.0.0.1", a.port));
    ASSERT_TRUE(StepUntil([&] { return hub->Connected(); }));
    auto watcher = std::make_shared<ProcessAutoReloginWait>();
    bool* done = Run(watcher);
    watcher->Close();
    hub->Disconnect();
    Step(3);
    EXPECT_TRUE(*done);
    EXPECT_TRUE(HasLine("等待自动重登结束"));
    EXPECT_FALSE(HasLine("重登开始"));

    // Not closed: the loss starts the re-login.
    hub->StartCoroutine(hub->Connect());
    ASSERT_TRUE(StepUntil([&] { return hub->Connected(); }));
    auto next = std::make_shared<ProcessAutoReloginWait>();
    Run(next);
    hub->Disconnect();
    Step(3);
    EXPECT_TRUE(HasLine("重登开始"));
}

}  // namespace
