/*
 * Runs a scripted login server and game server on two loopback ports, answering framed, encrypted
 * protobuf packets as a Scenario dictates and keeping a log of what arrived. Start opens both
 * ports and gives each an accept thread; accepted connections get a thread of their own running
 * Serve, which reads frames and passes packets through Handle to HandleLogin or HandleGame, whose
 * answers leave through Send. A login hands out a token that the game side later looks up, so
 * accounts, tokens and sessions are shared by both ports under m_mutex. Send takes that mutex
 * itself, so callers must have released it.
 */
#include "tools/devserver/game_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/clock.h"
#include "engine/log.h"
#include "net/frame_codec.h"
#include "net/link_key.h"
#include "net/packet_id.h"
#include "net/protobuf_serializer.h"
#include "net/rc4.h"

namespace devserver {

using namespace VoskGame::Network;
using VoskGame::Util::ProtobufSerializer;

// State of one accepted connection, held by shared_ptr in m_conns, in its serving thread's lambda
// and briefly by PushToGame, so it outlives its removal from the list.
struct GameServer::Conn {
    int fd = -1;
    bool game = false;
    int index = 0;
    Crypt crypt;
    ZlibDeflater deflater;
    ZlibInflater inflater;
    // Held while a frame is numbered, packed and written, and again while the descriptor is
    // closed. It is taken before m_mutex, never while m_mutex is held; the opposite order could
    // deadlock with Send.
    std::mutex write;
    // Packet numbers of both directions. It is a shared pointer because a re-verifying connection
    // takes over the object of the earlier connection with the same token and continues its count.
    std::shared_ptr<Numbers> numbers = std::make_shared<Numbers>();
    // Stays empty until a token login succeeds on this connection; the role requests use that to
    // tell whether a player is known.
    std::string account;
    // Packets counted towards dropAfter; it moves only while that setting is above zero.
    int received = 0;
    std::thread thread;
    std::atomic<bool> open{true};  // cleared, under m_mutex, before fd is shut down or closed
    bool ended = false;            // Serve has returned its descriptor; m_mutex
};

namespace {
// Text made of blanks alone finds no first character, and the early empty result keeps substr from
// being called with npos, which would throw.
std::string Trim(std::string s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    size_t b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Accepts text only when stoi used all of it: "12" passes, "12ms" stops after two of four
// characters and fails. Empty, non-numeric and out-of-range text makes stoi throw, which also ends
// as false.
bool ParseInt(const std::string& text, int& out) {
    try {
        size_t used = 0;
        out = std::stoi(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// Empty text counts as true, so a bare key in a scenario file, such as "silent" without "=",
// switches the option on.
bool ParseBool(const std::string& text, bool& out) {
    if (text == "1" || text == "true" || text == "yes" || text.empty()) return out = true, true;
    if (text == "0" || text == "false" || text == "no") return out = false, true;
    return false;
}

// Yields two lower-case hex digits per byte, so 8 bytes give 16 characters; a byte of 0xA7 is
// split into 10 and 7 and becomes "a7". The generator is shared by all calling threads, hence the
// lock around its use.
std::string RandomHex(size_t bytes) {
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard<std::mutex> lock(m);
    static const char* d = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes; ++i) {
        uint8_t b = uint8_t(rng());
        out += d[b >> 4];
        out += d[b & 15];
    }
    return out;
}

Packet::ServerTimeSync ServerTimeNow() {
    Packet::ServerTimeSync time;
    time.set_time(engine::Clock::UtcNowMillis());
    time.set_local_time(engine::Clock::LocalNowMillis());
    return time;
}

// s is newer than last when it lies 1 to 32767 ahead in 16-bit serial order.
bool IsNewer(uint16_t s, uint16_t last) {
    // The cast back to 16 bits makes the distance wrap: from last 65535 to s 1 it is 2, so s is
    // newer. From last 7 to s 5 it is 65534, so s is old, and an equal number gives 0 and is a
    // repeat.
    uint16_t d = uint16_t(s - last);
    return d != 0 && d < 32768;
}
}  // namespace

// Applies one key and value to the scenario and returns false with a message if the key is unknown
// or the value does not parse. Inside, rc is 1 for applied, 0 for unknown and -1 for a bad value.
bool Scenario::Set(const std::string& rawKey, const std::string& rawValue, std::string& error) {
    std::string key = Trim(rawKey), value = Trim(rawValue);
    // Dashes and underscores are interchangeable in keys, so "login-error" and "login_error" name
    // the same setting.
    for (char& c : key)
        if (c == '-') c = '_';
    // Tries the three settings that both servers have. A result of 0 means the key is not one of
    // them, which lets the chain below go on to the other keys.
    auto behaviour = [&](Behaviour& b, const std::string& k) -> int {
        if (k == "silent") return ParseBool(value, b.silent) ? 1 : -1;
        if (k == "drop_after") return ParseInt(value, b.dropAfter) ? 1 : -1;
        if (k == "delay_ms") return ParseInt(value, b.delayMs) ? 1 : -1;
        return 0;
    };
    int rc = 0;
    // A prefix aims the setting at one server: "game.delay_ms" slows the game port alone, while
    // plain "delay_ms" is written to both. Prefixed keys reach just these three settings, so
    // "game.queue" is reported as unknown.
    if (key.rfind("login.", 0) == 0) rc = behaviour(login, key.substr(6));
    else if (key.rfind("game.", 0) == 0) rc = behaviour(game, key.substr(5));
    else if ((rc = behaviour(login, key)) != 0) behaviour(game, key);
    else if (key == "login_error") rc = ParseInt(value, loginError) ? 1 : -1;
    else if (key == "token_error") rc = ParseInt(value, tokenError) ? 1 : -1;
    else if (key == "reverify_error") rc = ParseInt(value, reverifyError) ? 1 : -1;
    else if (key == "queue") rc = ParseInt(value, queue) ? 1 : -1;
    else if (key == "roles") rc = ParseInt(value, roles) ? 1 : -1;
    else if (key == "password") rc = (password = value, 1);
    else if (key == "list_error") rc = ParseInt(value, listError) ? 1 : -1;
    else if (key == "create_error") rc = ParseInt(value, createError) ? 1 : -1;
    else if (key == "enter_error") rc = ParseInt(value, enterError) ? 1 : -1;
    else if (key == "no_ticket") rc = ParseBool(value, noTicket) ? 1 : -1;
    else if (key == "logout_reason") rc = ParseInt(value, logoutReason) ? 1 : -1;
    else if (key == "sdk_token") rc = (sdkToken = value, 1);
    else if (key == "refuse") {
        // A shorthand that makes both the login and the first token login fail with code 2. A
        // false value parses but leaves the two codes as they were.
        bool on = false;
        rc = ParseBool(value, on) ? 1 : -1;
        if (on) loginError = tokenError = 2;
    } else if (key == "overload") {
        // A shorthand for code 3 on the first token login; the login itself is not touched.
        bool on = false;
        rc = ParseBool(value, on) ? 1 : -1;
        if (on) tokenError = 3;
    }
    if (rc == 0) error = "unknown scenario key '" + key + "'";
    if (rc < 0) error = "bad value for '" + key + "'";
    return rc > 0;
}

// Reads one setting per line and stops at the first bad one, with the file name and line number
// put before the message. Settings from the lines above it stay applied.
bool Scenario::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // With no '#' in the line, find gives npos and substr keeps the whole line. A '#' starts a
        // comment wherever it stands, so a value cannot contain one.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        size_t eq = line.find('=');
        // A line without '=' is a key with an empty value, which works for switches and is refused
        // for numbers. Only the first '=' splits, so a value may hold further ones.
        std::string key = eq == std::string::npos ? line : line.substr(0, eq);
        std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (!Set(key, value, error)) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

GameServer::GameServer(ServerOptions options) : m_options(std::move(options)) {
    if (m_options.linkKey.empty()) m_options.linkKey = ParseLinkKeyHex(kDefaultLinkKeyHex);
}

GameServer::~GameServer() { Stop(); }

// Accepts numeric addresses and the word "localhost". AI_NUMERICHOST prevents a name lookup, so
// any other host name fails here instead of being resolved.
bool GameServer::IsLoopbackHost(const std::string& host) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    std::string h = host == "localhost" ? "127.0.0.1" : host;
    addrinfo* list = nullptr;
    if (getaddrinfo(h.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    bool loop = false;
    if (list->ai_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(list->ai_addr);
        loop = (ntohl(a->sin_addr.s_addr) >> 24) == 127;
    } else if (list->ai_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(list->ai_addr);
        loop = IN6_IS_ADDR_LOOPBACK(&a->sin6_addr);
    }
    freeaddrinfo(list);
    return loop;
}

// Opens a listening socket on the configured host, hands it back through fd and returns the port,
// or -1 with a message.
int GameServer::Listen(int port, int& fd, std::string& error) {
    std::string h = m_options.host == "localhost" ? "127.0.0.1" : m_options.host;
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(h.c_str(), service.c_str(), &hints, &list) != 0 || !list) {
        error = "bad address " + m_options.host;
        return -1;
    }
    fd = ::socket(list->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Lets a restarted server take the same fixed port while connections from the previous run
    // still linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || ::bind(fd, list->ai_addr, list->ai_addrlen) != 0 || ::listen(fd, 16) != 0) {
        error = "cannot listen on " + m_options.host + ":" + service + ": " + std::strerror(errno);
        freeaddrinfo(list);
        return -1;
    }
    freeaddrinfo(list);
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    // With port 0 the kernel picks a free port at bind, so the real number has to be read back
    // from the socket.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    if (bound.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
}

bool GameServer::Start(std::string& error) {
    if (!IsLoopbackHost(m_options.host)) {
        error = "refusing to listen on " + m_options.host + ": loopback addresses only";
        return false;
    }
    m_loginPort = Listen(m_options.loginPort, m_loginFd, error);
    if (m_loginPort < 0) return false;
    m_gamePort = Listen(m_options.gamePort, m_gameFd, error);
    if (m_gamePort < 0) return false;
    // Must be cleared before the threads start, since a flag left set by an earlier Stop would end
    // both accept loops at once.
    m_stop = false;
    m_loginThread = std::thread([this] { AcceptLoop(m_loginFd, false); });
    m_gameThread = std::thread([this] { AcceptLoop(m_gameFd, true); });
    return true;
}

// Ends both accept loops, then the connections. A second call, such as the destructor's after an
// explicit Stop, finds nothing left to join or close.
void GameServer::Stop() {
    m_stop = true;
    // The accept threads are joined before their listening descriptors are closed, so neither
    // polls a closed or reused number, and before m_conns is emptied, so no connection is added
    // afterwards.
    if (m_loginThread.joinable()) m_loginThread.join();
    if (m_gameThread.joinable()) m_gameThread.join();
    for (int* fd : {&m_loginFd, &m_gameFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    std::vector<std::shared_ptr<Conn>> conns;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& c : m_conns) {
            // Shutting the socket down wakes a Serve thread blocked in a read or write. The
            // descriptor itself is left for that thread to close.
            if (c->open) ::shutdown(c->fd, SHUT_RDWR);
            c->open = false;
        }
        conns.swap(m_conns);
    }
    // Joined without m_mutex, because a finishing Serve needs that mutex to mark its connection
    // closed.
    for (auto& c : conns)
        if (c->thread.joinable()) c->thread.join();
}

// Joins the threads of finished connections. Both accept loops call this; taking the ended entries
// out of the list under the lock means each is joined by one caller only.
void GameServer::Reap() {
    std::vector<std::shared_ptr<Conn>> ended;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto split = std::partition(m_conns.begin(), m_conns.end(), [](const auto& c) { return !c->ended; });
        ended.assign(split, m_conns.end());
        m_conns.erase(split, m_conns.end());
    }
    // Serve sets ended as its last step, so these joins wait for little more than the thread's
    // return, and they run with m_mutex free.
    for (auto& c : ended) c->thread.join();
}

void GameServer::AcceptLoop(int fd, bool game) {
    // Limits the warning to one per shortage; the next accepted connection clears it.
    bool exhausted = false;
    while (!m_stop) {
        Reap();
        pollfd p{fd, POLLIN, 0};
        // The 20 ms limit lets the loop notice m_stop and reap finished connections when no client
        // arrives.
        if (::poll(&p, 1, 20) <= 0) continue;
        int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays queued and poll keeps reporting it: wait for a descriptor
                // to come free instead of spinning.
                if (!exhausted) engine::Log::Warning(std::string("[devserver] accept: ") + std::strerror(errno));
                exhausted = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            continue;
        }
        exhausted = false;
        auto conn = std::make_shared<Conn>();
        conn->fd = client;
        conn->game = game;
        conn->crypt.SetKey(m_options.linkKey);
        // The thread is assigned before the connection is listed: the other accept loop's Reap
        // may join it as soon as it is listed and ended.
        std::lock_guard<std::mutex> lock(m_mutex);
        // The counter is shared by both ports, so an index identifies a connection across the
        // whole server.
        conn->index = m_nextConn++;
        try {
            // The lambda's copy of conn keeps the object alive until Serve returns, whoever drops
            // it from the list meanwhile.
            conn->thread = std::thread([this, conn] { Serve(conn); });
        } catch (const std::system_error& ex) {
            engine::Log::Warning(std::string("[devserver] cannot serve a connection: ") + ex.what());
            ::close(client);
            continue;
        }
        m_conns.push_back(conn);
    }
}

// Waits for a new connection to send something and returns false if it stays quiet for
// idleTimeoutMs. A negative timeout turns the limit off and leaves the waiting to the frame read.
bool GameServer::AwaitFirstBytes(Conn& conn) {
    if (m_options.idleTimeoutMs < 0) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.idleTimeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{conn.fd, POLLIN, 0};
        // The remaining time is worked out anew each round, so an interrupted poll does not extend
        // the deadline. It is clamped at 0 because a negative timeout would make poll wait without
        // end.
        int n = ::poll(&p, 1, int(std::max<int64_t>(left.count(), 0)));
        if (n > 0) return true;  // data, or a close the read will see
        if (n < 0 && errno == EINTR) continue;
        if (n == 0)
            engine::Log::Info("[devserver] connection " + std::to_string(conn.index) + " closed: no frame within " +
                              std::to_string(m_options.idleTimeoutMs) + " ms");
        return false;
    }
}

// Thread body of one connection: reads and handles packets one after another until the peer
// closes, an error or timeout occurs or the scenario drops it, then closes the descriptor.
void GameServer::Serve(std::shared_ptr<Conn> conn) {
    std::vector<uint8_t> payload;
    std::string error;
    // A connection that never speaks would keep its descriptor for ever.
    bool spoke = AwaitFirstBytes(*conn);
    while (spoke) {
        int rc = ReadFrameBlocking(conn->fd, &conn->crypt, conn->inflater, payload, error, m_options.frameTimeoutMs);
        // A result of -2 keeps the connection and moves on to the next frame; other results of 0
        // or less end the loop.
        if (rc == -2) continue;
        if (rc < 0 && errno == ETIMEDOUT)
            engine::Log::Info("[devserver] connection " + std::to_string(conn->index) + " closed: " + error);
        if (rc <= 0) break;
        auto packet = PacketData::FromPayload(payload);
        if (!packet) continue;
        Behaviour b;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Copied under the lock for each packet, since SetScenario may replace the settings at
            // any moment; a change therefore affects connections that are already open.
            b = BehaviourOf(*conn);
        }
        // The packet that reaches the limit is neither recorded nor answered: with drop_after=3
        // two packets are handled and the third closes the connection.
        if (b.dropAfter > 0 && ++conn->received >= b.dropAfter) break;
        Handle(*conn, *packet);
    }
    // The shutdown wakes a writer blocked on this socket, so the write lock comes free.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (conn->open) ::shutdown(conn->fd, SHUT_RDWR);
        conn->open = false;
    }
    // Waiting for the write lock ensures no Send is still using the descriptor when it is closed.
    // Otherwise the system could reuse the number and the rest of a frame would land in another
    // connection.
    std::lock_guard<std::mutex> writeLock(conn->write);
    std::lock_guard<std::mutex> lock(m_mutex);
    ::close(conn->fd);
    conn->fd = -1;
    conn->ended = true;
}

// Settles which number sequence the packet belongs to, marks repeats and records the packet, all
// under one lock, then answers it unless it is a repeat or the server is silent. Silent packets
// are still recorded and still advance the sequence.
void GameServer::Handle(Conn& conn, const PacketData& packet) {
    bool duplicate = false;
    bool silent;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        silent = BehaviourOf(conn).silent;
        bool reverify = false;
        if (conn.game && packet._head._id == Packet::TOKEN_LOGIN_REQ) {
            auto req = ProtobufSerializer::Deserialize<Packet::TokenLoginReq>(packet._body);
            if (req && !req->isfirst()) {
                reverify = true;
                auto it = m_sessions.find(req->token().signature());
                // The new connection continues the session's numbering in both directions instead
                // of starting afresh. With an unknown token it keeps its own numbers, and
                // HandleGame refuses the request.
                if (it != m_sessions.end()) conn.numbers = it->second;
            } else if (req) {
                // A first login starts a fresh sequence. It is stored under the token's signature,
                // if the login server issued that token, so a later re-verification can find it.
                conn.numbers = std::make_shared<Numbers>();
                if (m_tokens.count(req->token().signature())) m_sessions[req->token().signature()] = conn.numbers;
            }
        }
        // A re-verification carries the placeholder number 1: it does not move what was taken.
        if (!reverify) {
            Numbers& n = *conn.numbers;
            // The first packet of a sequence is taken whatever its number; after that a number
            // must be ahead of the last one taken. After 7, another 7 or a 6 is a repeat and 8 is
            // new.
            if (n.any && !IsNewer(packet._head._seq, n.lastTaken)) {
                duplicate = true;
            } else {
                n.lastTaken = packet._head._seq;
                n.any = true;
            }
        }
        Record({conn.game, conn.index, packet._head, packet._body, duplicate});
    }
    if (duplicate || silent) return;
    if (conn.game) HandleGame(conn, packet);
    else HandleLogin(conn, packet);
}

namespace {
// The account of a channel SDK login; its password is the SDK's login result.
constexpr const char* kSdkAccount = "undefined";

// Parsing with exceptions off turns malformed text into a value that is not an object, and so into
// a mismatch. With no token configured nothing matches, so SDK logins are refused until sdk_token
// is set.
bool SdkTokenMatches(const std::string& loginResult, const std::string& token) {
    auto result = nlohmann::json::parse(loginResult, nullptr, false);
    return !token.empty() && result.is_object() && result.value("token", "") == token;
}
}  // namespace

// Answers pings and login requests; other ids and undecodable bodies get no reply.
void GameServer::HandleLogin(Conn& conn, const PacketData& packet) {
    if (packet._head._id == Packet::CLIENT_PING) {
        Send(conn, Packet::CLIENT_PING, Packet::ClientPing());
        return;
    }
    if (packet._head._id != Packet::LOGIN_REQ) return;
    auto req = ProtobufSerializer::Deserialize<Packet::LoginReq>(packet._body);
    if (!req) return;
    Packet::LoginRep rep;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Scenario& s = m_options.scenario;
        // A scripted error wins over the account and password checks. An ordinary account has its
        // password compared only if the scenario sets one, while the SDK account is judged by its
        // token.
        if (s.loginError != 0) {
            rep.set_errcode(Packet::LoginRep::ErrorCode(s.loginError));
        } else if (req->account().empty()) {
            rep.set_errcode(Packet::LoginRep::PARAM_ERROR);
        } else if (req->account() == kSdkAccount ? !SdkTokenMatches(req->password(), s.sdkToken)
                                                 : !s.password.empty() && req->password() != s.password) {
            rep.set_errcode(Packet::LoginRep::PASSWORD_ERROR);
        } else {
            Account& account = m_accounts[req->account()];
            // An accid of 0 marks an account just created by the lookup above. Its starting roles
            // are made this once, so a later change of the roles setting does not alter known
            // accounts.
            if (account.accid == 0) {
                // Derived from the name and cut to 40 bits, so the same account gets the same id
                // on each login in this run.
                account.accid = std::hash<std::string>{}(req->account()) & 0xFFFFFFFFFFull;
                account.name = req->account();
                for (int i = 0; i < s.roles; ++i) {
                    Packet::ListRoleRep::RoleInfo role;
                    role.set_id(m_nextRole++);
                    role.set_nickname(req->account() + "_" + std::to_string(i + 1));
                    role.set_role(1);
                    account.roles.push_back(role);
                }
            }
            rep.set_username(req->account());
            rep.set_usertoken(RandomHex(8));
            rep.set_userid(std::to_string(account.accid));
            if (!s.noTicket) {
                Packet::Token* token = rep.mutable_token();
                token->set_signature(RandomHex(16));
                token->set_accid(account.accid);
                token->set_zone(req->zone());
                token->set_platform(req->platform());
                // Milliseconds become seconds and one hour is added.
                token->set_expirytime(uint64_t(engine::Clock::UtcNowMillis() / 1000 + 3600));
                token->set_accname(req->account());
                // The game port recognises a token by this entry alone, so with no_ticket set the
                // login succeeds but gives the client nothing to enter the game with.
                m_tokens[token->signature()] = req->account();
            }
        }
    }
    Send(conn, Packet::LOGIN_REP, rep);
}

void GameServer::HandleGame(Conn& conn, const PacketData& packet) {
    const auto& body = packet._body;
    switch (packet._head._id) {
    case Packet::CLIENT_PING:
        Send(conn, Packet::CLIENT_PING, Packet::ClientPing());
        return;
    case Packet::TOKEN_LOGIN_REQ: {
        auto req = ProtobufSerializer::Deserialize<Packet::TokenLoginReq>(body);
        if (!req) return;
        Packet::TokenLoginRep rep;
        bool first = req->isfirst();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const Scenario& s = m_options.scenario;
            auto token = m_tokens.find(req->token().signature());
            // Scripted codes apply only to a token that would otherwise pass. An unissued token,
            // or a re-verification without an earlier first login, gives VERIFY_ERROR in any case.
            int scripted = first ? s.tokenError : s.reverifyError;
            if (token == m_tokens.end() || (!first && !m_sessions.count(req->token().signature())))
                rep.set_errcode(Packet::TokenLoginRep::VERIFY_ERROR);
            else if (scripted != 0)
                rep.set_errcode(Packet::TokenLoginRep::ErrorCode(scripted));
            if (rep.errcode() == Packet::TokenLoginRep::SUCCESS) {
                conn.account = token->second;
                // Each accepted first login puts the account back at the scenario's queue
                // position; a re-verification leaves the queue alone and gets just the reply.
                if (first) m_accounts[conn.account].queueLeft = s.queue;
            }
        }
        Send(conn, Packet::TOKEN_LOGIN_REP, rep);
        if (rep.errcode() == Packet::TokenLoginRep::SUCCESS && first) {
            Send(conn, Packet::SERVERTIME_SYNC, ServerTimeNow());
            int queued;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                queued = m_accounts[conn.account].queueLeft;
            }
            // A queued account hears its position first and is let in once it reaches the front.
            if (queued > 0) {
                Packet::QueueInfoSync sync;
                sync.set_waitnum(queued);
                Send(conn, Packet::QUEUEINFO_SYNC, sync);
            } else {
                Send(conn, Packet::GAMEREADY_NTF, Packet::GameReadyNtf());
            }
        }
        return;
    }
    case Packet::QUEUEINFO_REQ: {
        Packet::QueueInfoSync sync;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Account& a = m_accounts[conn.account];
            // Each request moves the account one place forward. With queue=2 the login reports 2,
            // the first request reports 1, and the second reaches 0 and gets GAMEREADY_NTF
            // instead.
            if (a.queueLeft > 0) --a.queueLeft;
            sync.set_waitnum(a.queueLeft);
        }
        if (sync.waitnum() > 0) Send(conn, Packet::QUEUEINFO_SYNC, sync);
        else Send(conn, Packet::GAMEREADY_NTF, Packet::GameReadyNtf());
        return;
    }
    case Packet::LISTROLE_REQ: {
        Packet::ListRoleRep rep;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Without a successful token login there is no account to list, and that error comes
            // before the scripted one.
            if (conn.account.empty()) rep.set_errcode(Packet::ListRoleRep::PARAM_ERROR);
            else if (m_options.scenario.listError != 0) rep.set_errcode(Packet::ListRoleRep::ErrorCode(m_options.scenario.listError));
            else
                for (const auto& r : m_accounts[conn.account].roles) *rep.add_rolelist() = r;
        }
        Send(conn, Packet::LISTROLE_REP, rep);
        return;
    }
    case Packet::CREATEROLE_REQ: {
        auto req = ProtobufSerializer::Deserialize<Packet::CreateRoleReq>(body);
        if (!req) return;
        Packet::CreateRoleRep rep;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (req->nickname().empty() || conn.account.empty()) {
                rep.set_errcode(Packet::CreateRoleRep::PARAM_ERROR);
            } else if (m_options.scenario.createError != 0) {
                rep.set_errcode(Packet::CreateRoleRep::ErrorCode(m_options.scenario.createError));
            } else {
                Packet::ListRoleRep::RoleInfo role;
                // Ids come from one counter shared with the roles made at login, so no two
                // accounts hold the same role id.
                role.set_id(m_nextRole++);
                role.set_nickname(req->nickname());
                role.set_role(req->role());
                m_accounts[conn.account].roles.push_back(role);
                rep.set_roleid(role.id());
                rep.set_nickname(role.nickname());
                rep.set_create_time(uint64_t(engine::Clock::UtcNowMillis()));
            }
        }
        Send(conn, Packet::CREATEROLE_REP, rep);
        return;
    }
    case Packet::REMOVEROLE_REQ: {
        auto req = ProtobufSerializer::Deserialize<Packet::RemoveRoleReq>(body);
        if (!req) return;
        Packet::RemoveRoleRep rep;
        // Set before the lookup, so the reply names the requested role on failure too.
        rep.set_roleid(req->roleid());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto& roles = m_accounts[conn.account].roles;
            auto it = std::find_if(roles.begin(), roles.end(), [&](auto& r) { return r.id() == req->roleid(); });
            if (it == roles.end()) rep.set_errcode(Packet::RemoveRoleRep::PARAM_ERROR);
            else roles.erase(it);
        }
        Send(conn, Packet::REMOVEROLE_REP, rep);
        return;
    }
    case Packet::ENTERROLE_REQ: {
        auto req = ProtobufSerializer::Deserialize<Packet::EnterRoleReq>(body);
        if (!req) return;
        Account account;
        bool found = false;
        int scripted, logoutReason;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A copy, so that the packets of EnterWorld can be built and sent without holding
            // m_mutex.
            account = m_accounts[conn.account];
            // The role must belong to the account of this connection; another account's id ends in
            // PARAM_ERROR.
            for (const auto& r : account.roles) found = found || r.id() == req->roleid();
            scripted = m_options.scenario.enterError;
            logoutReason = m_options.scenario.logoutReason;
        }
        Packet::EnterRoleRep rep;
        if (!found) rep.set_errcode(Packet::EnterRoleRep::PARAM_ERROR);
        else if (scripted != 0) rep.set_errcode(Packet::EnterRoleRep::ErrorCode(scripted));
        Send(conn, Packet::ENTERROLE_REP, rep);
        if (rep.errcode() != Packet::EnterRoleRep::SUCCESS) return;
        EnterWorld(conn, account, req->roleid());
        // A negative value means no logout, which leaves 0 usable as a reason. The notice goes out
        // after the entry packets, so the client has received a full entry first.
        if (logoutReason >= 0) {
            Packet::LogoutNtf ntf;
            ntf.set_reason(Packet::LogoutNtf::Reason(logoutReason));
            Send(conn, Packet::LOGOUT_NTF, ntf);
        }
        return;
    }
    case Packet::SCRIPTCALL_NTF: {
        auto req = ProtobufSerializer::Deserialize<Packet::ScriptCallNtf>(body);
        if (req) Send(conn, Packet::SCRIPTCALL_NTF, *req);  // the scripts pair call and answer
        return;
    }
    case Packet::LOGOUT_REQ: {
        Packet::LogoutNtf ntf;
        ntf.set_reason(Packet::LogoutNtf::LOGOUT_ACTIVE);
        // The notice does not close the connection; Serve goes on reading until the client leaves.
        Send(conn, Packet::LOGOUT_NTF, ntf);
        return;
    }
    // Other ids have already been recorded by Handle, so tests can still see them although no
    // reply follows.
    default:
        return;
    }
}

// Sends the state a client receives on entering: player, guild and server time, then one level
// change. These are eight separate sends and each waits for the scenario's delay, so delay_ms=50
// spreads them over at least 400 ms.
void GameServer::EnterWorld(Conn& conn, Account& account, uint64_t roleid) {
    Packet::PlayerBaseInfoSync base;
    base.set_id(roleid);
    base.set_role(1);
    for (const auto& r : account.roles)
        if (r.id() == roleid) base.set_nickname(r.nickname());
    base.set_createtime(uint64_t(engine::Clock::UtcNowMillis()));
    Send(conn, Packet::PLAYER_BASEINFO_SYNC, base);

    Packet::PlayerValuesSync values;
    const std::pair<uint32_t, int64_t> start[] = {{1, 1}, {2, 1000}, {3, 50}, {5, 30}};
    for (auto [k, v] : start) {
        auto* e = values.add_values();
        e->set_key(k);
        e->set_value(v);
    }
    values.set_source(-1);
    Send(conn, Packet::PLAYER_VALUES_SYNC, values);

    Packet::PlayerVarsSync vars;
    auto* var = vars.add_vars();
    // The shift binds before the or, so the key has 1 in its upper and 1 in its lower 32 bits:
    // 4294967297.
    var->set_key(uint64_t(1) << 32 | 1);
    var->set_value(1);
    Send(conn, Packet::PLAYER_VARS_SYNC, vars);

    Packet::GuildBaseInfoSync guild;
    guild.set_id(77);
    guild.set_name("DevGuild");
    guild.set_declaration("local test guild");
    guild.set_joinlimit(10);
    Send(conn, Packet::GUILD_BASEINFO_SYNC, guild);
    Packet::GuildValuesSync gvalues;
    auto* gv = gvalues.add_values();
    gv->set_key(1);
    gv->set_value(3);
    gvalues.set_source(-1);
    Send(conn, Packet::GUILD_VALUES_SYNC, gvalues);
    Send(conn, Packet::GUILD_VARS_SYNC, Packet::GuildVarsSync());

    Send(conn, Packet::SERVERTIME_SYNC, ServerTimeNow());

    // A level gained right after the entry, as a first fight would give.
    Packet::PlayerValuesSync levelUp;
    auto* level = levelUp.add_values();
    level->set_key(5);
    // One above the 30 sent for key 5 in the starting values, and with source 1 instead of -1, so
    // the client sees a change and not another initial load.
    level->set_value(31);
    levelUp.set_source(1);
    Send(conn, Packet::PLAYER_VALUES_SYNC, levelUp);
}

// Numbers, packs and writes one message, from the connection's own thread or from a caller of
// PushToGame. It locks m_mutex itself, which is not recursive, so calling it with that mutex held
// would deadlock.
void GameServer::Send(Conn& conn, uint16_t id, const google::protobuf::Message& msg) {
    int delay;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        delay = BehaviourOf(conn).delayMs;
    }
    // Sleeps before taking the write lock, so a delayed answer does not hold up another sender on
    // the same connection.
    if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    auto body = ProtobufSerializer::Serialize(msg);
    if (!body) return;
    std::lock_guard<std::mutex> writeLock(conn.write);
    // Checked under the write lock: Serve needs that lock to close the descriptor, so an fd seen
    // open here stays valid until the write is over.
    if (!conn.open) return;
    PacketHead head;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The head carries the next outgoing number and, as acknowledgement, the last number taken
        // from the client. Taking it under the write lock makes frames leave this connection in
        // the order of their numbers.
        head = PacketHead(id, ++conn.numbers->sendSeq, conn.numbers->lastTaken);
    }
    PacketData packet(head, std::move(*body));
    std::vector<uint8_t> frame;
    if (!PackFrame(packet.ToArray(), true, conn.deflater, &conn.crypt, frame)) return;
    WriteFully(conn.fd, frame.data(), frame.size());
}

const Behaviour& GameServer::BehaviourOf(const Conn& conn) const {
    return conn.game ? m_options.scenario.game : m_options.scenario.login;
}

// Must be called with m_mutex held. Adds the packet to the totals and the log, then drops the
// oldest entries until both the count and the byte limit are met.
void GameServer::Record(Received received) {
    // Runs under m_mutex and sees repeats too. An observer must not call methods of this server
    // that lock, such as CountReceived, or the thread blocks on itself.
    if (m_observer) m_observer(received);
    // Port and id share one key: id 0x0102 counts under 0x10102 for the game port and 0x0102 for
    // the login port. Repeats are left out of the totals.
    if (!received.duplicate) ++m_counts[uint32_t(received.game) << 16 | received.head._id];
    // Added before the move below, which would leave the body empty and its size lost.
    m_receivedBytes += received.body.size();
    m_received.push_back(std::move(received));
    // The newest entry is not exempt: with recordBytes at 100, a single body of 150 bytes empties
    // the log, though its count remains.
    while (!m_received.empty() &&
           (m_received.size() > m_options.recordLimit || m_receivedBytes > m_options.recordBytes)) {
        m_receivedBytes -= m_received.front().body.size();
        m_received.pop_front();
    }
}

std::vector<Received> GameServer::ReceivedPackets() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_received.begin(), m_received.end()};
}

// Reads the running totals and not the log, so packets trimmed by the record limits still count.
size_t GameServer::CountReceived(uint16_t id, bool game) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_counts.find(uint32_t(game) << 16 | id);
    return it == m_counts.end() ? 0 : it->second;
}

void GameServer::SetReceiveObserver(std::function<void(const Received&)> observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

// Polls until the predicate accepts the log or ms have passed; the predicate runs at least once,
// even with ms at 0. It gets a copy and runs without the lock, so it may call the server, but it
// sees only packets the limits have kept.
bool GameServer::WaitFor(const std::function<bool(const std::vector<Received>&)>& pred, int ms) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (pred(ReceivedPackets())) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Sends a message nobody asked for to the open game connections. They are collected first because
// Send needs m_mutex; one that closes in between is skipped by Send's own check.
void GameServer::PushToGame(uint16_t id, const google::protobuf::Message& msg) {
    std::vector<std::shared_ptr<Conn>> conns;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& c : m_conns)
            if (c->game && c->open) conns.push_back(c);
    }
    for (auto& c : conns) Send(*c, id, msg);
}

// Cuts the game connections as a network loss would. Each Serve thread wakes, closes its
// descriptor and is reaped later, while tokens and sessions stay, so a client can return with a
// re-verification.
void GameServer::DropGameConnections() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& c : m_conns)
        if (c->game && c->open) {
            c->open = false;
            ::shutdown(c->fd, SHUT_RDWR);
        }
}

// Connections that have been shut down but not yet reaped are not counted.
int GameServer::OpenGameConnections() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (auto& c : m_conns) n += c->game && c->open;
    return n;
}

// Takes effect on running connections from their next packet or send. Roles and queue positions
// already given to accounts stay as they are.
void GameServer::SetScenario(const Scenario& scenario) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_options.scenario = scenario;
}

}  // namespace devserver
