/*
 * Runs the TCP client against a hand-driven peer on loopback: framing, the cipher in both
 * directions, the ways a connection ends, reconnecting, failed connects and the cap on inflated
 * data. Connecting and receiving go on in other threads, so the tests poll with WaitUntil instead
 * of expecting a result at once. Both ends hold the same key and run a stream cipher, so each side
 * has to read frames in exactly the order they were enciphered.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/log.h"
#include "engine/settings.h"
#include "net/tcp_client.h"
#include "tests/net/loopback_peer.h"

using namespace VoskGame::Network;
using nettest::WaitUntil;

namespace {
const std::vector<uint8_t> kKey = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

class TcpClientTest : public ::testing::Test {
protected:
    // Connects the client (keying it first when asked) and accepts its peer.
    std::unique_ptr<nettest::Peer> Open(bool key = true) {
        if (key) client.SetKey(kKey);
        auto pending = client.ConnectAsync();
        EXPECT_TRUE(pending);
        int fd = listener.Accept();
        EXPECT_GE(fd, 0);
        // The peer can accept before the client has noticed that its connect finished, so
        // Connected() is only checked after completion.
        EXPECT_TRUE(WaitUntil([&] { return pending->IsCompleted(); }));
        EXPECT_TRUE(client.Connected());
        // The peer owns the descriptor from here: destroying it closes the connection, which
        // several tests use to end it from the far side. It starts its ciphers fresh from the key.
        return std::make_unique<nettest::Peer>(fd, kKey);
    }
    // Polls until the receive thread has queued a payload. After the default 3 s it returns
    // nothing, so a lost frame fails the comparison instead of hanging.
    std::optional<std::vector<uint8_t>> Next() {
        std::optional<std::vector<uint8_t>> p;
        WaitUntil([&] { return (p = client.DequeuePacket()).has_value(); });
        return p;
    }

    engine::LogCapture log;
    nettest::Listener listener;
    // Declared after the listener because it needs the port that the listener was given.
    TcpClient client{"127.0.0.1", listener.port, true};
};

// Values step by 7 modulo 256, so lost or shifted bytes show, and the seed tells payloads apart:
// Pattern(3, 1) is 1, 8, 15.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
    return v;
}
}  // namespace

TEST_F(TcpClientTest, SendsFramesBothWaysThroughTheCipher) {
    auto peer = Open();
    client.Send(Pattern(6, 1));
    // The second frame can only be read if both ciphers carry on where the first frame left them.
    client.Send(Pattern(300, 2));
    EXPECT_EQ(peer->ReadFrame(), Pattern(6, 1));
    EXPECT_EQ(peer->ReadFrame(), Pattern(300, 2));

    // Two frames in one segment, the second with stray high bits in its length word.
    auto a = peer->Frame(5, Pattern(5, 3));
    auto b = peer->Frame(0x80FF0004u, Pattern(4, 4));
    // The frames are joined in the order they were built, since Frame advances the peer's cipher
    // with each call.
    a.insert(a.end(), b.begin(), b.end());
    peer->Write(a);
    EXPECT_EQ(Next(), Pattern(5, 3));
    EXPECT_EQ(Next(), Pattern(4, 4));
}

TEST_F(TcpClientTest, FrameArrivingInPiecesIsReadWhole) {
    auto peer = Open();
    auto frame = peer->Frame(40, Pattern(40, 9));
    std::span<const uint8_t> all(frame);
    // The frame is 4 + 40 = 44 bytes, sent as 2, 10 and 32. The pauses let the client see each
    // piece by itself.
    peer->Write(all.subspan(0, 2));  // length word split
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    peer->Write(all.subspan(2, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Twelve bytes hold the length word and eight payload bytes; an unfinished payload must not be
    // handed out.
    EXPECT_FALSE(client.DequeuePacket());
    peer->Write(all.subspan(12));
    EXPECT_EQ(Next(), Pattern(40, 9));
}

TEST_F(TcpClientTest, PeerCloseKeepsQueuedPayloads) {
    auto peer = Open();
    peer->Write(peer->Frame(3, Pattern(3, 1)));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("Close Socket") == 0 && client.Connected(); }));
    // Gives the receive thread time to queue the payload before the peer goes away.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    peer.reset();
    ASSERT_TRUE(WaitUntil([&] { return !client.Connected(); }));
    EXPECT_TRUE(WaitUntil([&] { return log.Contains("Close Socket"); }));
    EXPECT_FALSE(client.HasSocket());
    // Closing by the peer removes the socket but not what was already received.
    EXPECT_EQ(client.DequeuePacket(), Pattern(3, 1));
    client.Close();  // nothing left to close
}

TEST_F(TcpClientTest, ReadErrorInsideAFrameClosesTheConnection) {
    auto peer = Open();
    auto frame = peer->Frame(50, Pattern(50, 1));
    // The length word and 16 of the 50 payload bytes, so the read is waiting in the middle of the
    // frame.
    peer->Write(std::span<const uint8_t>(frame).subspan(0, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // A reset makes that read fail with an error, where an orderly close would end the stream.
    peer->Reset();
    ASSERT_TRUE(WaitUntil([&] { return !client.HasSocket(); }));
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.DequeuePacket());
    EXPECT_TRUE(log.Contains("[TcpClient] receive"));
}

TEST_F(TcpClientTest, CloseDuringABlockedReadReturns) {
    auto peer = Open();
    auto frame = peer->Frame(50, Pattern(50, 1));
    peer->Write(std::span<const uint8_t>(frame).subspan(0, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the thread now waits inside the frame
    // Close has to wake the receive thread out of its read; otherwise this call or the client's
    // destruction could hang.
    client.Close();
    EXPECT_FALSE(client.HasSocket());
    EXPECT_FALSE(client.Connected());
    // That line belongs to a close by the peer, as tested above; a local Close does not log it
    // here.
    EXPECT_FALSE(log.Contains("Close Socket"));
}

TEST_F(TcpClientTest, ReconnectStartsAfreshWithoutANewKey) {
    auto peer = Open();
    client.Send(Pattern(10, 1));
    ASSERT_EQ(peer->ReadFrame(), Pattern(10, 1));
    peer->Write(peer->Frame(2, Pattern(2, 5)));
    ASSERT_EQ(Next(), Pattern(2, 5));
    peer->Write(peer->Frame(2, Pattern(2, 7)));  // still queued when the connection ends
    peer.reset();
    ASSERT_TRUE(WaitUntil([&] { return !client.HasSocket(); }));  // read it, then the close

    // As a connector's retry does: no SetKey, yet a fresh peer reads the first frame, and the
    // payload of the old connection is gone.
    auto again = Open(false);
    // Connecting again empties the receive queue, so an answer from the old connection can't be
    // taken for one from the new.
    EXPECT_FALSE(client.DequeuePacket());
    client.Send(Pattern(10, 2));
    // The new peer's cipher is at its start, so this only reads correctly if the client restarted
    // its own from the stored key.
    EXPECT_EQ(again->ReadFrame(), Pattern(10, 2));
    again->Write(again->Frame(2, Pattern(2, 6)));
    EXPECT_EQ(Next(), Pattern(2, 6));
}

TEST(TcpClientConnect, SendWhileTheConnectIsInFlightIsDroppedBeforeTheCipher) {
    engine::LogCapture log;
    // Backlog 0: one connection waits unaccepted; the SYN of the next is dropped until there is room.
    nettest::Listener listener(0);
    // This socket is connected but not accepted, which fills the listener's queue and holds up the
    // client's connect.
    auto waiting = std::make_unique<nettest::Peer>(::socket(AF_INET, SOCK_STREAM, 0), kKey);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(listener.port));
    ASSERT_EQ(::connect(waiting->fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    TcpClient client("127.0.0.1", listener.port, true);
    client.SetKey(kKey);
    auto pending = client.ConnectAsync();
    ASSERT_TRUE(pending);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(pending->IsCompleted());
    // Dropped before it is enciphered. Had it passed through the cipher, the stream would stand 14
    // bytes further (4 of length, 10 of payload), and the peer could not read the frame sent
    // later.
    client.Send(Pattern(10, 1));
    EXPECT_TRUE(client.HasSocket());  // the attempt goes on
    EXPECT_FALSE(log.Contains("[TcpClient] send"));

    ::close(listener.Accept());
    // The first connection is taken out of the queue and closed, so there is room for the client.
    waiting.reset();
    int fd = listener.Accept();  // the client's SYN retry gets in
    ASSERT_GE(fd, 0);
    nettest::Peer peer(fd, kKey);
    ASSERT_TRUE(WaitUntil([&] { return client.Connected(); }));
    client.Send(Pattern(10, 2));
    EXPECT_EQ(peer.ReadFrame(), Pattern(10, 2));  // enciphered from the start of the stream
}

TEST(TcpClientConnect, RefusedAndUnresolvable) {
    int port;
    {
        nettest::Listener gone;
        port = gone.port;
    }
    engine::LogCapture log;
    TcpClient refused("127.0.0.1", port, true);
    auto pending = refused.ConnectAsync();
    ASSERT_TRUE(pending);
    ASSERT_TRUE(WaitUntil([&] { return pending->IsCompleted(); }));
    // A refused attempt completes like any other, so completion alone does not mean connected.
    EXPECT_FALSE(pending->Succeeded());
    EXPECT_FALSE(refused.Connected());
    EXPECT_TRUE(log.Contains("refused"));
    refused.Close();

    TcpClient nowhere("", 80, true);
    // No pending operation is returned at all, so a caller has to check the result before polling
    // it.
    EXPECT_FALSE(nowhere.ConnectAsync());
    EXPECT_FALSE(nowhere.HasSocket());
    nowhere.Send(Pattern(3, 1));  // no socket: dropped quietly
}

TEST(TcpClientLimits, InflateCapComesFromTheSetting) {
    engine::Settings& settings = engine::Settings::Instance();
    engine::LogCapture log;
    // A cap of 0 is refused with a warning when the client is constructed.
    settings.SetInt(TcpClient::MAX_INFLATED_SETTING, 0);
    { TcpClient ignored("127.0.0.1", 1, true); }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "NetMaxInflatedBytes must be positive"));

    settings.SetInt(TcpClient::MAX_INFLATED_SETTING, 2000);
    nettest::Listener listener;
    TcpClient client("127.0.0.1", listener.port, true);
    // The client has read its cap on construction, so deleting the setting leaves it at 2000. It
    // also keeps the shared settings from affecting other tests.
    settings.DeleteKey(TcpClient::MAX_INFLATED_SETTING);
    client.SetKey(kKey);
    auto pending = client.ConnectAsync();
    ASSERT_TRUE(pending);
    nettest::Peer peer(listener.Accept(), kKey);
    ASSERT_TRUE(WaitUntil([&] { return client.Connected(); }));

    ZlibDeflater deflater;
    // The size over the limit goes first: the second frame then shows that dropping one keeps the
    // connection and the cipher stream intact. Exactly 2000 bytes is still allowed.
    for (size_t size : {size_t(2001), size_t(2000)}) {
        std::vector<uint8_t> zipped;
        ASSERT_TRUE(deflater.Compress(Pattern(size, 1), zipped));
        // The length word carries the compressed size, with the flag bit telling the client to
        // inflate.
        peer.Write(peer.Frame(Frame::PACKET_ZIP | uint32_t(zipped.size()), zipped));
    }
    std::optional<std::vector<uint8_t>> got;
    ASSERT_TRUE(WaitUntil([&] { return (got = client.DequeuePacket()).has_value(); }));
    EXPECT_EQ(got, Pattern(2000, 1));
    EXPECT_TRUE(log.Contains("inflate failed, frame dropped: inflated size exceeds the limit of 2000 bytes"));
    EXPECT_TRUE(client.Connected());
}
