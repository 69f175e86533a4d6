/*
 * Tests the development server over real loopback sockets, mostly inside the test process and
 * twice as a separate executable. Dial opens a client end and Ping makes one round trip on it,
 * which also proves that the server has accepted the connection and is serving it. Timeout tests
 * shorten the server's limits to 200 ms and then look at the socket, the captured log and the
 * count of open connections. ServerProcess runs the executable under a descriptor limit that must
 * not touch the test process itself.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "net/link_key.h"
#include "net/packet_id.h"
#include "net/protobuf_serializer.h"
#include "tests/net/loopback_peer.h"
#include "tools/devserver/game_server.h"

using devserver::GameServer;
using devserver::Scenario;
using namespace VoskGame::Network;

namespace {
// A client end speaking the dev server's frames; reads give up after 3 s.
std::unique_ptr<nettest::Peer> Dial(int port) {
    // Close-on-exec, so that a program started while the socket is open does not inherit it and
    // keep the connection alive.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // After these 3 s a plain recv returns -1, which tells a timeout apart from the 0 of a
    // connection the server closed.
    timeval tv{3, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return std::make_unique<nettest::Peer>(fd, ParseLinkKeyHex(kDefaultLinkKeyHex));
}

std::vector<uint8_t> PingPayload(uint16_t seq) { return PacketData(PacketHead(Packet::CLIENT_PING, seq, 0), {}).ToArray(); }

// Sends a ping and waits for the server's echo.
bool Ping(nettest::Peer& peer, uint16_t seq) {
    auto payload = PingPayload(seq);
    peer.Write(peer.Frame(uint32_t(payload.size()), payload));
    auto reply = peer.ReadFrame();
    // A missing reply, an unreadable payload and a packet with another id all count as failure;
    // the sequence number is not compared.
    auto packet = reply ? PacketData::FromPayload(*reply) : std::nullopt;
    return packet && packet->_head._id == Packet::CLIENT_PING;
}

// The listing holds a descriptor of its own while it is read, and it is counted on each call, so
// two results can be compared.
size_t OpenDescriptors() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}
}  // namespace

TEST(DevServerScenario, KeysFilesAndErrors) {
    Scenario s;
    std::string error;
    EXPECT_TRUE(s.Set("game.drop_after", "3", error));
    // A key without a login. or game. prefix applies to both servers, so both delays become 20
    // below.
    EXPECT_TRUE(s.Set("delay-ms", "20", error));
    EXPECT_TRUE(s.Set("overload", "", error));
    EXPECT_EQ(s.game.dropAfter, 3);
    EXPECT_EQ(s.login.delayMs, 20);
    EXPECT_EQ(s.game.delayMs, 20);
    // Set by the overload key above, which takes no value.
    EXPECT_EQ(s.tokenError, 3);
    // The value while no logout reason has been set.
    EXPECT_EQ(s.logoutReason, -1);
    EXPECT_TRUE(s.Set("logout_reason", "1", error));
    EXPECT_TRUE(s.Set("no_ticket", "", error));
    EXPECT_TRUE(s.Set("enter_error", "7", error));
    EXPECT_EQ(s.logoutReason, 1);
    EXPECT_TRUE(s.noTicket);
    EXPECT_EQ(s.enterError, 7);
    EXPECT_FALSE(s.Set("queue", "many", error));
    EXPECT_FALSE(s.Set("nonsense", "1", error));
    EXPECT_NE(error.find("nonsense"), std::string::npos);

    auto path = std::filesystem::temp_directory_path() / "devserver-scenario-test.txt";
    // Covers the syntax in one file: a comment line, spaces around the equals sign, a bare flag, a
    // blank line and a comment after a value.
    std::ofstream(path) << "# a refusing login server\nlogin_error = 2\nlogin.silent\n\nqueue=2  # two places\n";
    Scenario f;
    ASSERT_TRUE(f.LoadFile(path.string(), error)) << error;
    EXPECT_EQ(f.loginError, 2);
    EXPECT_TRUE(f.login.silent);
    EXPECT_FALSE(f.game.silent);
    EXPECT_EQ(f.queue, 2);
    // The first line is valid and the second is not, so the error must carry line number 2.
    std::ofstream(path) << "queue = 1\nbogus = 2\n";
    EXPECT_FALSE(f.LoadFile(path.string(), error));
    EXPECT_NE(error.find(":2:"), std::string::npos);
    std::filesystem::remove(path);
}

TEST(DevServer, LoopbackOnly) {
    EXPECT_TRUE(GameServer::IsLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(GameServer::IsLoopbackHost("localhost"));
    EXPECT_TRUE(GameServer::IsLoopbackHost("::1"));
    EXPECT_FALSE(GameServer::IsLoopbackHost("0.0.0.0"));
    EXPECT_FALSE(GameServer::IsLoopbackHost("192.168.1.5"));
    devserver::ServerOptions options;
    options.host = "0.0.0.0";
    GameServer server(options);
    std::string error;
    // The host is refused when the server starts, not when it is constructed.
    EXPECT_FALSE(server.Start(error));
    EXPECT_NE(error.find("loopback"), std::string::npos);
}

TEST(DevServer, ExecutablePrintsThePortsItPicked) {
    // Waits for the two lines rather than a fixed time: a loaded or instrumented machine starts slowly.
    std::string cmd = "f=$(mktemp); " + std::string(DEVSERVER_BIN) +
                      " --login-port 0 --game-port 0 >\"$f\" & pid=$!; "
                      "for i in $(seq 200); do [ \"$(wc -l <\"$f\")\" -ge 2 ] && break; sleep 0.05; done; "
                      "kill $pid; wait $pid; cat \"$f\"; rm -f \"$f\"";
    // The shell polls up to 200 times, 0.05 s apart, so about 10 s at most. The server is stopped
    // before its output file is printed, so reading here ends by itself.
    FILE* out = popen(cmd.c_str(), "r");
    ASSERT_TRUE(out);
    char line[128];
    std::vector<std::string> lines;
    while (fgets(line, sizeof line, out)) lines.push_back(line);
    pclose(out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("login 127.0.0.1:", 0), 0u);
    EXPECT_EQ(lines[1].rfind("game 127.0.0.1:", 0), 0u);
    // Port 0 asks the system to choose; the line must show the port really bound.
    EXPECT_NE(lines[0], "login 127.0.0.1:0\n");
}

TEST(DevServer, EndedConnectionsGiveTheirDescriptorsBack) {
    GameServer server{devserver::ServerOptions{}};
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    // Taken after Start, so the listening sockets are part of the baseline. The server shares this
    // process, so its descriptors are counted here too.
    const size_t before = OpenDescriptors();
    for (uint16_t i = 1; i <= 40; ++i) {
        auto peer = Dial(server.GamePort());
        // The round trip makes sure that the server really holds a descriptor for this connection
        // before the client end goes away.
        ASSERT_TRUE(Ping(*peer, i)) << i;
    }
    // The server notices a closed peer in its own time, so the count is polled.
    EXPECT_TRUE(nettest::WaitUntil([&] { return server.OpenGameConnections() == 0 && OpenDescriptors() <= before; }))
        << OpenDescriptors() - before << " descriptors kept";
    server.Stop();
}

TEST(DevServer, TruncatedFrameIsCutOffButAnIdleConnectionStays) {
    devserver::ServerOptions options;
    options.frameTimeoutMs = 200;
    GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    engine::LogCapture log;
    auto idle = Dial(server.GamePort());
    auto truncated = Dial(server.GamePort());
    auto payload = PingPayload(1);
    auto frame = truncated->Frame(uint32_t(payload.size()), payload);
    // Starts a frame and leaves it unfinished, which is what sets the 200 ms limit running.
    truncated->Write(std::span<const uint8_t>(frame).subspan(0, 5));
    uint8_t byte;
    EXPECT_EQ(::recv(truncated->fd, &byte, 1, 0), 0);  // closed by the server, well within 3 s
    EXPECT_TRUE(nettest::WaitUntil([&] { return log.Contains("frame incomplete after 200 ms"); }));
    EXPECT_EQ(server.OpenGameConnections(), 1);
    // This connection has sent nothing for longer than 200 ms, so the frame limit cannot run from
    // the moment of connecting.
    EXPECT_TRUE(Ping(*idle, 1));
    server.Stop();
}

TEST(DevServer, AConnectionThatNeverSpeaksIsClosedOneThatSpokeStays) {
    devserver::ServerOptions options;
    options.idleTimeoutMs = 200;
    GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    engine::LogCapture log;
    auto spoke = Dial(server.GamePort());
    // Must be done before the wait below: a first frame within 200 ms is what exempts this
    // connection from the limit.
    ASSERT_TRUE(Ping(*spoke, 1));
    auto silent = Dial(server.GamePort());
    uint8_t byte;
    EXPECT_EQ(::recv(silent->fd, &byte, 1, 0), 0);  // closed by the server, well within 3 s
    EXPECT_TRUE(nettest::WaitUntil([&] { return log.Contains("closed: no frame within 200 ms"); }));
    EXPECT_EQ(server.OpenGameConnections(), 1);
    EXPECT_TRUE(Ping(*spoke, 2));  // idle longer than that since its first frame, and still served
    server.Stop();
}

TEST(DevServer, RecordKeepsTheLatestPacketsAndCountsAll) {
    devserver::ServerOptions options;
    options.recordLimit = 8;
    GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    auto peer = Dial(server.GamePort());
    for (uint16_t seq = 1; seq <= 20; ++seq) ASSERT_TRUE(Ping(*peer, seq));
    EXPECT_EQ(server.CountReceived(Packet::CLIENT_PING), 20u);
    auto kept = server.ReceivedPackets();
    ASSERT_EQ(kept.size(), 8u);
    // Of sequences 1 to 20 the last 8 are kept, so the oldest is 20 - 8 + 1 = 13, while the count
    // above still covers all 20.
    EXPECT_EQ(kept.front().head._seq, 13);
    EXPECT_EQ(kept.back().head._seq, 20);
    server.Stop();
}

namespace {
// The dev server executable with a descriptor limit, its log discarded.
class ServerProcess {
public:
    // Returns once the child has printed its game port or closed its output. On failure gamePort
    // stays 0, which the test asserts against.
    explicit ServerProcess(rlim_t files) {
        int out[2];
        if (pipe(out) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            // Set between fork and exec, so the limit binds the child alone and carries over into
            // the server program.
            rlimit limit{files, files};
            setrlimit(RLIMIT_NOFILE, &limit);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execl(DEVSERVER_BIN, DEVSERVER_BIN, "--login-port", "0", "--game-port", "0", static_cast<char*>(nullptr));
            // Reached only if exec failed. _exit skips the exit handlers and stdio buffers copied
            // from the test process.
            _exit(127);
        }
        // While the parent held this end open, fgets would not see the end of the output if the
        // child died without printing a port.
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[128];
        while (fgets(line, sizeof line, lines)) {
            if (std::sscanf(line, "game 127.0.0.1:%d", &gamePort) == 1) break;
        }
        fclose(lines);
    }
    ~ServerProcess() {
        // m_pid is -1 when the pipe or the fork failed, and kill with -1 would signal every
        // process this user may signal.
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        // Reaps the child, so that no zombie is left behind.
        waitpid(m_pid, nullptr, 0);
    }
    // User and system time the process has used so far.
    double CpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The program name in parentheses may itself hold spaces or brackets, so splitting starts
        // after the last one, at field 3.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        // Fields 14 and 15 are in clock ticks: at 100 ticks a second, 20 user and 5 system ticks
        // give 0.25 s.
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    int gamePort = 0;

private:
    pid_t m_pid = -1;
};
}  // namespace

TEST(DevServerProcess, OutOfDescriptorsItWaitsAndRecovers) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer runtime needs descriptors of its own (it probes memory through a pipe)";
#endif
    ServerProcess server(16);
    ASSERT_GT(server.gamePort, 0);
    std::vector<std::unique_ptr<nettest::Peer>> held;
    // The kernel completes these connects in the listen queue, so they succeed even where the
    // server has no descriptor left to accept with.
    for (int i = 0; i < 20; ++i) held.push_back(Dial(server.gamePort));  // more than it can accept
    // Gives the server time to run into its limit, so that the second measured below holds the
    // waiting alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double cpu = server.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LT(server.CpuSeconds() - cpu, 0.25);  // a spinning accept loop burns the whole second

    // Closing the clients lets the server free descriptors; it must then accept and answer a new
    // connection without a restart.
    held.clear();
    auto peer = Dial(server.gamePort);
    EXPECT_TRUE(Ping(*peer, 1));
}

// The channel SDK's account: "undefined" gets in only with the shared session token in its
// login result.
TEST(DevServer, TheSdkAccountNeedsTheSessionToken) {
    devserver::ServerOptions options;
    options.scenario.sdkToken = "tok-1";
    GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    // Each call uses a connection of its own. It gives -1 when there is no readable reply, so that
    // silence is not taken for an error code.
    auto login = [&](const std::string& account, const std::string& password) {
        auto peer = Dial(server.LoginPort());
        Packet::LoginReq req;
        req.set_account(account);
        req.set_password(password);
        auto body = VoskGame::Util::ProtobufSerializer::Serialize(req);
        auto payload = PacketData(PacketHead(Packet::LOGIN_REQ, 1, 0), std::move(*body)).ToArray();
        peer->Write(peer->Frame(uint32_t(payload.size()), payload));
        auto reply = peer->ReadFrame();
        auto packet = reply ? PacketData::FromPayload(*reply) : std::nullopt;
        auto rep = packet ? VoskGame::Util::ProtobufSerializer::Deserialize<Packet::LoginRep>(packet->_body) : std::nullopt;
        return rep ? int(rep->errcode()) : -1;
    };
    EXPECT_EQ(login("undefined", R"({"id":"u","token":"tok-1","data":"c","version":"1"})"), int(Packet::LoginRep::SUCCESS));
    EXPECT_EQ(login("undefined", R"({"id":"u","token":"other"})"), int(Packet::LoginRep::PASSWORD_ERROR));
    // The right token on its own is refused: it has to be inside the JSON login result.
    EXPECT_EQ(login("undefined", "tok-1"), int(Packet::LoginRep::PASSWORD_ERROR));
    // Any other account gets in without the token, as nothing in this scenario refuses it.
    EXPECT_EQ(login("player", "anything"), int(Packet::LoginRep::SUCCESS));
    server.Stop();
}
