#pragma once
// The local login and game server of the demo and the tests. It speaks the client's own frame,
// cipher, packet head and messages, numbers its packets and acknowledges by the client's scheme,
// and can be told to refuse, overload, stay silent, drop connections or delay.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/messages.pb.h"
#include "net/packet.h"

namespace devserver {

struct Behaviour {
    bool silent = false;  // accept and read, never answer
    int dropAfter = 0;    // close a connection when its Nth packet arrives, unhandled (0: never)
    int delayMs = 0;      // wait before each answer
};

struct Scenario {
    Behaviour login;
    Behaviour game;
    int loginError = 0;     // LoginRep.errcode for every login (0: success)
    int tokenError = 0;     // TokenLoginRep.errcode for a first verification (3: overload)
    int reverifyError = 0;  // TokenLoginRep.errcode for a re-verification
    int queue = 0;          // queue position reported at entry; each QueueInfoReq moves it up one, 0 is ready
    int roles = 1;          // roles an account starts with
    std::string password;   // when set, the only password accepted
    int listError = 0;      // ListRoleRep.errcode (0: the account's roles)
    int createError = 0;    // CreateRoleRep.errcode (0: created)
    int enterError = 0;     // EnterRoleRep.errcode (0: entered)
    bool noTicket = false;  // a successful LoginRep carries no token
    int logoutReason = -1;  // LogoutNtf.reason sent right after a role is entered (-1: none)
    // The channel SDK's session token: the account "undefined" logs in with a password whose
    // "token" is this (the SDK login result); the desktop host's default.
    std::string sdkToken = "desktop-session";

    // "key = value" lines; '#' starts a comment. Keys: login.silent, login.drop_after,
    // login.delay_ms, game.* likewise, silent/drop_after/delay_ms for both, login_error,
    // token_error, reverify_error, queue, roles, password, list_error, create_error, enter_error,
    // no_ticket, logout_reason, sdk_token; refuse (login and ticket refused), overload (ticket refused as
    // overloaded). False on an unknown key or bad value.
    bool Set(const std::string& key, const std::string& value, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int loginPort = 0;  // 0: any free port
    int gamePort = 0;
    std::vector<uint8_t> linkKey;  // empty: the client's default
    Scenario scenario;
    int frameTimeoutMs = 10000;             // a begun frame must be complete by then, else the connection is closed
    int idleTimeoutMs = 10000;              // a new connection must begin its first frame by then, else it is closed
    size_t recordLimit = 4096;              // received packets kept for ReceivedPackets, the latest ones
    size_t recordBytes = size_t(16) << 20;  // and at most this many body bytes among them
};

// One packet as the server took it.
struct Received {
    bool game;  // arrived on the game port
    int connection;
    VoskGame::Network::PacketHead head;
    std::vector<uint8_t> body;
    bool duplicate;  // already taken once (a resend): acknowledged, not handled again
};

class GameServer {
public:
    explicit GameServer(ServerOptions options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds both ports on a loopback address; false (with a reason) otherwise.
    bool Start(std::string& error);
    void Stop();
    int LoginPort() const { return m_loginPort; }
    int GamePort() const { return m_gamePort; }

    // The latest packets taken (see recordLimit and recordBytes), oldest first.
    std::vector<Received> ReceivedPackets() const;
    // Every packet with that id taken since the start, duplicates left out.
    size_t CountReceived(uint16_t id, bool game = true) const;
    // Sees every packet as it is taken, in the order of taking across all connections; called on a
    // connection's thread under the server's lock, so it must not call the server.
    void SetReceiveObserver(std::function<void(const Received&)> observer);
    // Waits (real time) until pred holds over the received packets.
    bool WaitFor(const std::function<bool(const std::vector<Received>&)>& pred, int ms = 5000) const;
    // Sends a message on every open game connection.
    void PushToGame(uint16_t id, const google::protobuf::Message& msg);
    // Cuts every open game connection at once, as a network loss would.
    void DropGameConnections();
    int OpenGameConnections() const;
    void SetScenario(const Scenario& scenario);

    static bool IsLoopbackHost(const std::string& host);

private:
    struct Numbers {
        uint16_t sendSeq = 0;
        uint16_t lastTaken = 0;
        bool any = false;
    };
    struct Account {
        uint64_t accid = 0;
        std::string name;
        std::vector<Packet::ListRoleRep::RoleInfo> roles;
        int queueLeft = 0;
    };
    struct Conn;

    int Listen(int port, int& fd, std::string& error);
    void AcceptLoop(int fd, bool game);
    // Joins the threads of connections that have ended and forgets them.
    void Reap();
    void Record(Received received);  // m_mutex held
    void Serve(std::shared_ptr<Conn> conn);
    // Whether the peer sends something within the idle time-out; logs a time-out.
    bool AwaitFirstBytes(Conn& conn);
    void Handle(Conn& conn, const VoskGame::Network::PacketData& packet);
    void HandleLogin(Conn& conn, const VoskGame::Network::PacketData& packet);
    void HandleGame(Conn& conn, const VoskGame::Network::PacketData& packet);
    void EnterWorld(Conn& conn, Account& account, uint64_t roleid);
    void Send(Conn& conn, uint16_t id, const google::protobuf::Message& msg);
    // The scenario's behaviour for the connection's port; m_mutex held.
    const Behaviour& BehaviourOf(const Conn& conn) const;

    ServerOptions m_options;
    std::atomic<bool> m_stop{false};
    int m_loginFd = -1, m_gameFd = -1;
    int m_loginPort = 0, m_gamePort = 0;
    std::thread m_loginThread, m_gameThread;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Conn>> m_conns;  // open connections and ended ones not yet reaped
    std::deque<Received> m_received;
    size_t m_receivedBytes = 0;
    std::map<uint32_t, size_t> m_counts;  // handled packets by (game << 16 | id)
    std::function<void(const Received&)> m_observer;
    std::map<std::string, std::shared_ptr<Numbers>> m_sessions;  // by token signature
    std::map<std::string, std::string> m_tokens;                 // signature -> account name
    std::map<std::string, Account> m_accounts;
    int m_nextConn = 0;
    uint64_t m_nextRole = 1000;
};

}  // namespace devserver
