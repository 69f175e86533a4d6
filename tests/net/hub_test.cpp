/*
 * Checks how the network hub numbers, keeps, acknowledges and resends packets, and how its
 * heartbeat, address parsing and connector behave over time. An observer set on the hub records
 * what it sends, while Receive feeds it hand-made packets whose acknowledge number prunes the send
 * queue or restores the send number. Time is the fixture's virtual clock, moved by Step, so pauses
 * of many seconds pass quickly. The connector case also makes real connection attempts on loopback
 * and has to wait for another thread between frames.
 */
#include <gtest/gtest.h>

#include "net/net.h"
#include "net/packet_id.h"
#include "net/tcp_client_connector.h"
#include "tests/net/loopback_peer.h"
#include "tests/support/world_fixture.h"

using namespace VoskGame::Network;

namespace {
class HubTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        hub = Net::Instance();
        // The payload is parsed back into head and body, so the tests compare the numbers as they
        // stand in the sent bytes. Both vectors grow together: sentAt[i] is the time of sent[i].
        hub->SetSendObserver([this](std::span<const uint8_t> bytes) {
            sent.push_back(*PacketData::FromPayload(bytes));
            sentAt.push_back(engine::Clock::MonotonicMillis());
        });
    }
    // A received packet with the given numbers, through the hub's numbering.
    void Receive(uint16_t seq, uint16_t ack, uint16_t id = 9999) { hub->HandlePacket(PacketData(PacketHead(id, seq, ack), {})); }
    // Uses the hub's own restore path: after the reset, the acknowledge number of the next
    // received packet becomes the send number, so the following Send carries seq + 1. The packet
    // itself has sequence 0, which leaves the hub's acknowledge number at 0. It also acknowledges
    // whatever is queued up to seq.
    void SetSendNumber(uint16_t seq) {
        hub->ResetSeqAndWaitRestore();
        Receive(0, seq);
    }
    // Front to back, which is the order of sending. A packet kept while the number awaits its
    // restore is in the queue as well.
    std::vector<uint16_t> QueuedSeqs() const {
        std::vector<uint16_t> out;
        for (const auto& p : hub->SendQueue()) out.push_back(p._head._seq);
        return out;
    }

    Net* hub = nullptr;
    std::vector<PacketData> sent;
    std::vector<int64_t> sentAt;
};

Packet::ListRoleReq kRoleReq;
}  // namespace

TEST_F(HubTest, InstanceIsOneKeptObject) {
    EXPECT_EQ(hub->gameObject()->name(), "Net");
    EXPECT_EQ(hub->gameObject()->scene(), world->keptScene());
    EXPECT_EQ(Net::Instance(), hub);
}

TEST_F(HubTest, NumberingStartsAtOneAndWraps) {
    hub->Send(Packet::LISTROLE_REQ, kRoleReq, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]._head._seq, 1);
    EXPECT_EQ(sent[0]._head._ack, 0);

    // The next numbers are 65535 and then 0; zero is not skipped at the wrap. The restoring
    // acknowledge of 65534 leaves queued packet 1 alone, because 65534 - 1 = 65533 is more than
    // half the 16-bit range and so counts as behind it.
    SetSendNumber(65534);
    hub->Send(Packet::CLIENT_PING, Packet::ClientPing(), 0);
    hub->Send(Packet::CLIENT_PING, Packet::ClientPing(), 0);
    EXPECT_EQ(sent[1]._head._seq, 65535);
    EXPECT_EQ(sent[2]._head._seq, 0);
    EXPECT_EQ(sent[2]._head._ack, 0);
    EXPECT_EQ(QueuedSeqs(), std::vector<uint16_t>{1});  // pings are never queued
}

TEST_F(HubTest, AcknowledgeComparisonAcrossTheWrap) {
    struct Case {
        uint16_t ack;
        std::vector<uint16_t> left;
    };
    // An entry is acknowledged when ack minus its number, modulo 65536, is at most 32767. 65534 +
    // 32767 wraps to 32765 and clears all three. 65534 + 32768 wraps to 32766: the front entry is
    // now 32768 away and stays, and 65535 stays behind it although its own distance is only 32767.
    const Case cases[] = {
        {65533, {65534, 65535, 0}},
        {65535, {0}},
        {0, {}},
        {uint16_t(65534 + 32768), {65534, 65535, 0}},  // 32768 ahead: nothing
        {uint16_t(65534 + 32767), {}},
    };
    for (const Case& c : cases) {
        hub = engine::GameObject::Create("hub")->AddComponent<Net>();  // fresh numbers and queue
        SetSendNumber(65533);
        for (int i = 0; i < 3; ++i) hub->Send(Packet::LISTROLE_REQ, kRoleReq, 1);
        ASSERT_EQ(QueuedSeqs(), (std::vector<uint16_t>{65534, 65535, 0}));
        // 77 is the packet's own sequence number, which the hub must report as Ack() whatever the
        // acknowledge number does to the queue.
        Receive(77, c.ack);
        EXPECT_EQ(QueuedSeqs(), c.left) << "ack " << c.ack;
        EXPECT_EQ(hub->Ack(), 77);
    }
}

TEST_F(HubTest, ReverificationNumberingAndRetransmission) {
    SetSendNumber(5);
    // While the flag is on, a packet goes out as number 1 and the normal counter stands still.
    // Switched off again, the next request continues from 5 with 6.
    hub->SetUseReverifyingSeq(true);
    Packet::TokenLoginReq reverify;
    hub->Send(Packet::TOKEN_LOGIN_REQ, reverify, 0);
    hub->SetUseReverifyingSeq(false);
    EXPECT_EQ(sent.back()._head._seq, 1);
    EXPECT_EQ(hub->Seq(), 5);
    hub->Send(Packet::LISTROLE_REQ, kRoleReq, 1);
    EXPECT_EQ(sent.back()._head._seq, 6);

    // The first packet after a restore request sets the send number from its acknowledge number.
    hub->ResetSeqAndWaitRestore();
    Receive(300, 20);
    EXPECT_EQ(hub->Seq(), 20);
    EXPECT_TRUE(QueuedSeqs().empty());  // 6 lies before 20: acknowledged
}

TEST_F(HubTest, NothingIsNumberedWhileTheSendNumberAwaitsItsRestore) {
    SetSendNumber(5);
    hub->Send(Packet::LISTROLE_REQ, kRoleReq, 1);  // 6, lost with the connection
    // From here until a packet is received, Seq() still reads 6, but ordinary packets get no
    // number. The login packet passes because the reverifying number does not depend on the
    // counter.
    hub->ResetSeqAndWaitRestore();
    sent.clear();
    hub->Send(Packet::LISTROLE_REQ, kRoleReq, 1);       // kept for RetransCmd, not sent
    hub->Send(Packet::CLIENT_PING, Packet::ClientPing(), 0);  // not kept: dropped
    hub->SetUseReverifyingSeq(true);
    hub->Send(Packet::TOKEN_LOGIN_REQ, Packet::TokenLoginReq(), 0);
    hub->SetUseReverifyingSeq(false);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]._head._id, Packet::TOKEN_LOGIN_REQ);
    EXPECT_EQ(sent[0]._head._seq, 1);
    EXPECT_EQ(hub->Seq(), 6);
    EXPECT_TRUE(log.Contains("message 1 not sent: the send number is being restored"));

    // Restoring to 5 leaves both requests queued: the lost 6 lies after 5, and the other was never
    // sent. RetransCmd then sends them as 6 and 7, and the new request follows as 8, which with
    // the login makes four packets.
    Receive(40, 5);  // the server had taken up to 5
    EXPECT_EQ(hub->Seq(), 5);
    EXPECT_EQ(hub->SendQueue().size(), 2u);
    hub->RetransCmd();
    hub->Send(Packet::LISTROLE_REQ, kRoleReq, 1);
    ASSERT_EQ(sent.size(), 4u);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(sent[i]._head._seq, 5 + i) << i;
}

TEST_F(HubTest, RetransCmdRenumbersAndKeepsTheQueue) {
    for (int i = 0; i < 3; ++i) hub->Send(Packet::QUEUEINFO_REQ, Packet::QueueInfoReq(), 1);
    hub->ResetSeqAndWaitRestore();
    Receive(8, 0);  // acknowledges none of 1..3; the send number goes back to 0, then on to 40
    // Pings use up numbers without entering the queue, so the counter moves on to 40 while the
    // queued requests still carry 1 to 3.
    for (int i = 0; i < 37; ++i) hub->Send(Packet::CLIENT_PING, Packet::ClientPing(), 0);
    ASSERT_EQ(hub->Seq(), 37);
    hub->Send(Packet::CLIENT_PING, Packet::ClientPing(), 0);
    hub->Send(Packet::CLIENT_PING, Packet::ClientPing(), 0);
    hub->Send(Packet::CLIENT_PING, Packet::ClientPing(), 0);
    ASSERT_EQ(hub->Seq(), 40);
    sent.clear();
    // Resending under the old numbers 1 to 3 would put them behind the 40 already used. Each gets
    // the next number and the current acknowledge number 8, and the queue must hold the new
    // numbers so that later acknowledgements match.
    hub->RetransCmd();
    ASSERT_EQ(sent.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent[i]._head._id, Packet::QUEUEINFO_REQ);
        EXPECT_EQ(sent[i]._head._seq, 41 + i);
        EXPECT_EQ(sent[i]._head._ack, 8);
    }
    EXPECT_EQ(QueuedSeqs(), (std::vector<uint16_t>{41, 42, 43}));
}

TEST_F(HubTest, AddressesSplitAtTheLastColon) {
    struct Case {
        const char* entry;
        bool ok;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1:7000", true, "127.0.0.1", 7000}, {"::1:8000", true, "::1", 8000},
        {"game.example:0", true, "game.example", 0}, {"nohost", false, "", 0},
        {"h:x1", false, "", 0},                      {"h:", false, "", 0},
        {"h:70000", false, "", 0},                   {"h:-1", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        // A start value that no case expects, so a port left unwritten on success shows up. For
        // rejected entries only the return value is checked, not what the outputs hold.
        int32_t port = -5;
        EXPECT_EQ(Net::SplitAddress(c.entry, host, port), c.ok) << c.entry;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST_F(HubTest, OpenOverAnEmptyListEndsAtOnce) {
    bool done = false;
    // The coroutine reaches its captures through this lambda object, so the lambda has to outlive
    // the coroutine; as a named local it does.
    auto run = [&]() -> engine::Task {
        co_await hub->Open(std::vector<std::string>{});
        done = true;
    };
    hub->StartCoroutine(run());
    // No Step has run, so the whole coroutine must finish inside StartCoroutine, without waiting
    // for a frame.
    EXPECT_TRUE(done);
    EXPECT_FALSE(hub->Client());
    EXPECT_FALSE(log.Contains("尝试连接"));
}

TEST_F(HubTest, HeartbeatPingsAndGivesUpOnTheMonotonicClock) {
    hub->StartHeartBeat();
    EXPECT_TRUE(log.Contains("心跳检测开始"));
    clock.SetUtc(0);  // the device date jumps back: durations must not care
    Step(1000, 0.01f);  // 10 000 ms exactly: no ping yet (strict comparison)
    EXPECT_TRUE(sent.empty());
    // One more frame of 10 ms makes 10 010 ms, which is over the limit.
    Step(1, 0.01f);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]._head._id, Packet::CLIENT_PING);
    int64_t pingAt = sentAt[0];
    EXPECT_GT(pingAt, 10000);
    EXPECT_EQ(hub->HeartBeat()->status(), TcpClientHeartBeat::Status::PING_REPLY_WAIT);

    // A packet while the ping is out ends the wait for the reply.
    hub->HeartBeat()->OnRecvPacket();
    EXPECT_EQ(hub->HeartBeat()->status(), TcpClientHeartBeat::Status::PING_WAIT);

    // Steady receiving but no sending: still a ping once more than 10 s passed since the last send.
    for (int i = 0; i < 1100 && sent.size() < 2; ++i) {
        hub->HeartBeat()->OnRecvPacket();
        Step(1, 0.01f);
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_GT(sentAt[1] - pingAt, 10000);
    // The hub only looks at the clock once a frame, so the ping may be late by one frame of 10 ms.
    EXPECT_LE(sentAt[1] - pingAt, 10000 + 10);

    // Then total silence: more than 5 s without any packet ends the heartbeat.
    int64_t lastPing = sentAt[1];
    // 6 s of frames at most, enough for the 5 s limit and its last frame. No further ping may go
    // out in that time.
    for (int i = 0; i < 600 && !log.Contains("心跳检测结束"); ++i) Step(1, 0.01f);
    ASSERT_TRUE(log.Contains("心跳检测结束"));
    EXPECT_GT(engine::Clock::MonotonicMillis() - lastPing, 5000);
    EXPECT_LE(engine::Clock::MonotonicMillis() - lastPing, 5000 + 10);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(HubTest, ConnectorPausesBetweenRefusedAttempts) {
    int port;
    {
        // Binding and closing again yields a port number on which nothing listens, so connecting
        // to it is refused.
        nettest::Listener gone;
        port = gone.port;
    }
    auto client = std::make_shared<TcpClient>("127.0.0.1", port, true);
    TcpClientConnector connector(client);
    std::vector<int64_t> starts;
    int attempts = 0;
    bool done = false;
    // 400 frames of 100 ms give 40 s of virtual time, well beyond the 15 s that the four pauses
    // add up to.
    for (int frame = 0; frame < 400 && !done; ++frame) {
        done = connector.Poll();
        // An attempt is timed in the frame in which its log line appears, once per attempt.
        if (connector.Attempts() != attempts && log.Count("次尝试连接...") > starts.size()) {
            starts.push_back(engine::Clock::MonotonicMillis());
            attempts = connector.Attempts();
        }
        // The refusal arrives on the completion thread; let it land before the next frame.
        if (auto* p = connector.Pending()) nettest::WaitUntil([p] { return p->IsCompleted(); });
        Step(1, 0.1f);
    }
    EXPECT_TRUE(done);
    EXPECT_FALSE(connector.Connected);
    ASSERT_EQ(starts.size(), 5u);
    EXPECT_TRUE(log.Contains("第1次尝试连接..."));
    EXPECT_TRUE(log.Contains("第5次尝试连接..."));
    // The pause doubles each time, so the attempts start at about 0, 1, 3, 7 and 15 s. The 200 ms
    // allowed on top are two frames.
    const int64_t pauses[] = {1000, 2000, 4000, 8000};
    for (int i = 0; i < 4; ++i) {
        // A refusal ends its attempt within a frame, not after 2 s.
        EXPECT_GE(starts[i + 1] - starts[i], pauses[i]) << i;
        EXPECT_LE(starts[i + 1] - starts[i], pauses[i] + 200) << i;
    }
    EXPECT_EQ(starts[0], 0);
}
