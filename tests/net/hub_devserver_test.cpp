// The hub against the dev server on loopback: login, game ticket, traffic both ways with
// compression, a lost connection, reconnect, re-verification and resending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <random>

#include "net/message_manager.h"
#include "net/net.h"
#include "net/packet_id.h"
#include "tests/net/loopback_peer.h"
#include "tests/support/world_fixture.h"
#include "tools/devserver/game_server.h"

using namespace VoskGame::Network;

namespace {
struct LoginSink : ILoginMessageSink, ISessionMessageSink {
    std::optional<Packet::LoginRep> login;
    std::vector<int> tokenReplies;
    int ready = 0;
    std::vector<std::string> calls;
    void OnLoginRep(const Packet::LoginRep& m) override { login = m; }
    std::function<void(const Packet::TokenLoginRep&)> onToken;
    void OnTokenLoginRep(const Packet::TokenLoginRep& m) override {
        tokenReplies.push_back(m.errcode());
        if (onToken) onToken(m);
    }
    void OnGameReadyNtf(const Packet::GameReadyNtf&) override { ++ready; }
    void OnScriptCallNtf(const Packet::ScriptCallNtf& m) override { calls.push_back(m.buff()); }
};

class HubDevServerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        PacketHandlerFactory::Clear();
        MessageManager::Instance()->OnStart();
        MessageSinks::login = &sink;
        MessageSinks::session = &sink;
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        hub = Net::Instance();
        {
            nettest::Listener gone;
            deadPort = gone.port;
        }
    }
    void TearDown() override {
        MessageSinks::login = nullptr;
        MessageSinks::session = nullptr;
        PacketHandlerFactory::Clear();
        world.reset();
        server.Stop();
        WorldFixture::TearDown();
    }
    // Runs a hub task to its end, stepping 100 ms frames; socket work happens in real time between them.
    bool Run(engine::Task task, int maxFrames = 400) {
        bool done = false;
        auto wrapper = [](engine::Task inner, bool* flag) -> engine::Task {
            co_await inner;
            *flag = true;
        };
        hub->StartCoroutine(wrapper(std::move(task), &done));
        for (int i = 0; i < maxFrames && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step(1, 0.1f);
        }
        return done;
    }
    // Steps small frames until cond holds (the server answers in real time).
    bool StepUntil(const std::function<bool()>& cond, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step(1, 0.001f);
        }
        return cond();
    }
    std::string Addr(int port) const { return "127.0.0.1:" + std::to_string(port); }

    void LoginAndEnterGame() {
        ASSERT_TRUE(Run(hub->Open(std::vector<std::string>{Addr(deadPort), Addr(server.LoginPort())})));
        ASSERT_TRUE(hub->Connected());
        Packet::LoginReq req;
        req.set_account("alice");
        req.set_password("pw-never-logged");
        hub->Send(Packet::LOGIN_REQ, req, 0);
        ASSERT_TRUE(StepUntil([&] { return sink.login.has_value(); }));
        ASSERT_EQ(sink.login->errcode(), Packet::LoginRep::SUCCESS);
        hub->Close();

        ASSERT_TRUE(Run(hub->Open(std::vector<std::string>{Addr(server.GamePort()), Addr(deadPort)})));
        ASSERT_TRUE(hub->Connected());
        Packet::TokenLoginReq token;
        *token.mutable_token() = sink.login->token();
        token.set_isfirst(true);
        hub->Send(Packet::TOKEN_LOGIN_REQ, token, 0);
        ASSERT_TRUE(StepUntil([&] { return sink.ready == 1; }));
        EXPECT_EQ(sink.tokenReplies, std::vector<int>{0});
    }

    engine::Task ReverifyTask() {
        hub->ResetSeqAndWaitRestore();
        co_await hub->Connect();
        if (!hub->Connected()) co_return;
        Packet::TokenLoginReq token;
        *token.mutable_token() = sink.login->token();
        hub->SetUseReverifyingSeq(true);
        hub->Send(Packet::TOKEN_LOGIN_REQ, token, 0);
        hub->SetUseReverifyingSeq(false);
    }

    LoginSink sink;
    devserver::GameServer server{devserver::ServerOptions{}};
    Net* hub = nullptr;
    int deadPort = 0;
};
}  // namespace

TEST_F(HubDevServerTest, LoginEnterAndExchangeCompressedCalls) {
    LoginAndEnterGame();
    EXPECT_TRUE(log.Contains("服务器[" + Addr(server.GamePort()) + "]连接中..."));
    EXPECT_FALSE(log.Contains("pw-never-logged"));
    EXPECT_FALSE(log.Contains(sink.login->token().signature()));

    std::string big(1000, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = char('a' + i % 26);
    Packet::ScriptCallNtf call;
    call.set_buff(big);
    hub->Send(Packet::SCRIPTCALL_NTF, call, 1);
    EXPECT_EQ(hub->SendQueue().size(), 1u);
    ASSERT_TRUE(StepUntil([&] { return sink.calls.size() == 1; }));
    EXPECT_EQ(sink.calls[0], big);
    EXPECT_TRUE(hub->SendQueue().empty());  // the echo acknowledged it
    auto got = server.ReceivedPackets();
    EXPECT_EQ(got.back().head._id, Packet::SCRIPTCALL_NTF);
    EXPECT_EQ(got.back().body.size(), call.ByteSizeLong());

    int raised = 0;
    hub->AddDisconnectHandler([&] { ++raised; });
    hub->Disconnect();
    EXPECT_TRUE(hub->Connected());  // found in the next frame
    Step(1);
    EXPECT_FALSE(hub->Connected());
    Step(2);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(hub->Client());  // kept for a reconnect
}

TEST_F(HubDevServerTest, LossReconnectReverifyAndResend) {
    LoginAndEnterGame();
    int raised = 0;
    hub->AddDisconnectHandler([&] { ++raised; });

    // A: the server takes it but says nothing, so it stays queued on our side.
    devserver::Scenario quiet;
    quiet.game.silent = true;
    server.SetScenario(quiet);
    Packet::ScriptCallNtf a;
    a.set_buff("A");
    hub->Send(Packet::SCRIPTCALL_NTF, a, 1);
    uint16_t seqA = hub->Seq();
    ASSERT_TRUE(server.WaitFor([&](auto& r) { return !r.empty() && r.back().head._seq == seqA; }));
    server.DropGameConnections();
    ASSERT_TRUE(StepUntil([&] { return !hub->Connected(); }));
    Step(3);
    EXPECT_EQ(raised, 1);

    // B: sent while the line is down; only the queue has it.
    Packet::ScriptCallNtf b;
    b.set_buff("B");
    hub->Send(Packet::SCRIPTCALL_NTF, b, 1);
    ASSERT_EQ(hub->SendQueue().size(), 2u);

    server.SetScenario(devserver::Scenario{});
    ASSERT_TRUE(Run(ReverifyTask()));
    ASSERT_TRUE(hub->Connected());
    ASSERT_TRUE(StepUntil([&] { return sink.tokenReplies.size() == 2; }));
    EXPECT_EQ(sink.tokenReplies[1], 0);
    EXPECT_EQ(hub->Seq(), seqA);  // restored from the server's acknowledge number
    ASSERT_EQ(hub->SendQueue().size(), 1u);  // A was taken, B was not
    EXPECT_EQ(sink.ready, 1);                // a re-verification is not a new entry

    hub->RetransCmd();
    ASSERT_TRUE(StepUntil([&] { return !sink.calls.empty(); }));
    EXPECT_EQ(sink.calls, std::vector<std::string>{"B"});
    EXPECT_TRUE(hub->SendQueue().empty());
    auto got = server.ReceivedPackets();
    EXPECT_EQ(got.back().head._seq, uint16_t(seqA + 1));
    EXPECT_FALSE(got.back().duplicate);
}

TEST_F(HubDevServerTest, SilentServerIsDroppedByTheHeartbeat) {
    LoginAndEnterGame();
    int raised = 0;
    hub->AddDisconnectHandler([&] { ++raised; });
    devserver::Scenario quiet;
    quiet.game.silent = true;
    server.SetScenario(quiet);
    hub->StartHeartBeat();
    for (int i = 0; i < 200 && raised == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Step(1, 0.1f);
    }
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(hub->Connected());
    EXPECT_EQ(server.CountReceived(Packet::CLIENT_PING), 1u);
    EXPECT_TRUE(log.Contains("心跳检测结束"));
}

TEST_F(HubDevServerTest, RefusalsAndAHandlerThatClosesTheHub) {
    devserver::Scenario refuse;
    refuse.loginError = Packet::LoginRep::PASSWORD_ERROR;
    server.SetScenario(refuse);
    ASSERT_TRUE(Run(hub->Open(Addr(server.LoginPort()).substr(0, 9), server.LoginPort())));
    Packet::LoginReq req;
    req.set_account("bob");
    hub->Send(Packet::LOGIN_REQ, req, 0);
    ASSERT_TRUE(StepUntil([&] { return sink.login.has_value(); }));
    EXPECT_EQ(sink.login->errcode(), Packet::LoginRep::PASSWORD_ERROR);
    EXPECT_FALSE(sink.login->has_token());

    // A handler that closes the hub ends that frame's step quietly; the packets behind it stay unread.
    struct Closer : PacketHandler {
        Closer() : PacketHandler(Packet::CLIENT_PING) {}
        void OnMessage(std::span<const uint8_t>) override { Net::Instance()->Close(); }
    };
    PacketHandler::Create(std::make_unique<Closer>());
    server.SetScenario(devserver::Scenario{});
    hub->Send(Packet::CLIENT_PING, Packet::ClientPing(), 0);
    hub->Send(Packet::CLIENT_PING, Packet::ClientPing(), 0);
    ASSERT_TRUE(server.WaitFor([](auto& r) { return r.size() >= 3; }));
    ASSERT_TRUE(StepUntil([&] { return !hub->Client(); }));
    EXPECT_FALSE(hub->Connected());
    EXPECT_EQ(hub->Seq(), 0);
}

TEST_F(HubDevServerTest, AClosedHubForgetsAPendingRestore) {
    LoginAndEnterGame();
    hub->ResetSeqAndWaitRestore();
    hub->Close();
    ASSERT_TRUE(Run(hub->Open("127.0.0.1", server.LoginPort())));
    sink.login.reset();
    Packet::LoginReq req;
    req.set_account("alice");
    hub->Send(Packet::LOGIN_REQ, req, 0);  // a new session sends at once, numbered from 1
    ASSERT_TRUE(StepUntil([&] { return sink.login.has_value(); }));
    EXPECT_EQ(server.ReceivedPackets().back().head._seq, 1);
}

// Script calls with the retransmit flag, each with its own counter, while the connection is cut
// every 30 to 70 calls by the server, by the client or by both. After a cut made by the client the
// hub reconnects at once, before the lost-connection notice; otherwise on the notice. Calls go on
// being sent while it reconnects. Every reconnect re-verifies and resends. The server must take
// each call once, in order, and every re-verification must get its verdict.
// HUB_SOAK_CALLS sets the number of calls (70000 passes the 16-bit wrap).
TEST_F(HubDevServerTest, SoakNoCallLostDuplicatedOrReordered) {
    const char* env = std::getenv("HUB_SOAK_CALLS");
    const int calls = env ? std::max(1, std::atoi(env)) : 1500;
    std::mutex takenLock;
    std::vector<int> taken;
    server.SetReceiveObserver([&](const devserver::Received& r) {
        if (!r.game || r.duplicate || r.head._id != Packet::SCRIPTCALL_NTF) return;
        auto call = VoskGame::Util::ProtobufSerializer::Deserialize<Packet::ScriptCallNtf>(r.body);
        std::lock_guard<std::mutex> lock(takenLock);
        taken.push_back(call ? std::atoi(call->buff().c_str()) : -1);
    });
    LoginAndEnterGame();

    enum class Link { Up, Down, Reconnecting } link = Link::Up;
    bool connecting = false;
    int drops = 0, reconnects = 0, stalls = 0;
    int verifyFrames = 0;  // frames spent waiting for the current verdict
    // A notice that comes while connecting is the old connection's (a cut made by the client).
    hub->AddDisconnectHandler([&] {
        if (!connecting) link = Link::Down;
    });
    // Resent straight from the verdict, before anything else can take a fresh number.
    sink.onToken = [&](const Packet::TokenLoginRep& rep) {
        ASSERT_EQ(rep.errcode(), 0);
        hub->RetransCmd();
        link = Link::Up;
    };
    auto reverify = [&]() -> engine::Task {
        ++reconnects;
        link = Link::Reconnecting;
        hub->ResetSeqAndWaitRestore();
        connecting = true;
        co_await hub->Connect();
        connecting = false;
        if (!hub->Connected()) {
            link = Link::Down;
            co_return;
        }
        Packet::TokenLoginReq token;
        *token.mutable_token() = sink.login->token();
        hub->SetUseReverifyingSeq(true);
        hub->Send(Packet::TOKEN_LOGIN_REQ, token, 0);
        hub->SetUseReverifyingSeq(false);
        verifyFrames = 1;
    };
    std::mt19937 rng(10);
    int sent = 0, nextDrop = 50;
    auto allTaken = [&] {
        std::lock_guard<std::mutex> lock(takenLock);
        return taken.size() >= size_t(calls);
    };
    for (int frame = 0; frame < calls * 40 && !(sent == calls && link == Link::Up && allTaken()); ++frame) {
        // While the link is up, a window of 20 unacknowledged calls keeps the queue short.
        if (sent < calls && (link != Link::Up || hub->SendQueue().size() < 20)) {
            Packet::ScriptCallNtf call;
            call.set_buff(std::to_string(++sent));
            hub->Send(Packet::SCRIPTCALL_NTF, call, 1);
        }
        if (link == Link::Up && sent >= nextDrop) {
            nextDrop = sent + 30 + int(rng() % 41);
            ++drops;
            int how = int(rng() % 3);
            if (how != 1) server.DropGameConnections();
            if (how != 0) {
                hub->Disconnect();
                hub->StartCoroutine(reverify());
            }
        }
        if (link == Link::Down) hub->StartCoroutine(reverify());
        if (link != Link::Reconnecting) verifyFrames = 0;
        if (verifyFrames > 0 && ++verifyFrames > 2000) {  // about 2 s: the request was not understood
            ++stalls;
            verifyFrames = 0;
            hub->Disconnect();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Step(1, 0.001f);
    }

    std::lock_guard<std::mutex> lock(takenLock);
    std::vector<int> seen(size_t(calls) + 1, 0);
    int duplicated = 0, reordered = 0, stray = 0;
    for (size_t i = 0; i < taken.size(); ++i) {
        if (taken[i] < 1 || taken[i] > calls) {
            ++stray;
            continue;
        }
        if (seen[size_t(taken[i])]++) ++duplicated;
        if (i > 0 && taken[i] < taken[i - 1]) ++reordered;
    }
    int missing = int(std::count(seen.begin() + 1, seen.end(), 0));
    EXPECT_EQ(sent, calls);
    EXPECT_EQ(missing, 0) << "lost calls";
    EXPECT_EQ(duplicated, 0) << "duplicated calls";
    EXPECT_EQ(reordered, 0) << "reordered calls";
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(stalls, 0) << "re-verifications without a verdict";
    EXPECT_GE(drops, calls / 80);
    std::printf("soak: %d calls, %d drops, %d reconnects, %d lost, %d duplicated, %d reordered, %d stalled\n", calls,
                drops, reconnects, missing, duplicated, reordered, stalls);
}
