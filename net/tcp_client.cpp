/*
 * Runs one TCP connection with framing, optional compression and optional encryption. ConnectAsync
 * resolves the host on the calling thread, then starts a connect thread; on success that thread
 * starts the receive thread, which puts decoded payloads in a queue that DequeuePacket empties.
 * Send packs and writes on the caller's thread. _lock guards the current socket, the pending
 * connect and the receive thread's handle, while _rcv_lock guards the queue. Threads are joined
 * outside _lock.
 */
#include "net/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "engine/log.h"
#include "engine/settings.h"

namespace VoskGame::Network {

namespace {
std::string ErrnoText(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

size_t MaxInflatedSetting() {
    int32_t limit = engine::Settings::Instance().GetInt(TcpClient::MAX_INFLATED_SETTING, int32_t(Frame::MAX_INFLATED_DEFAULT));
    // Only a positive limit is converted: -1 cast to size_t would become an enormous one.
    if (limit > 0) return size_t(limit);
    engine::Log::Warning("[TcpClient] setting NetMaxInflatedBytes must be positive, using " +
                         std::to_string(Frame::MAX_INFLATED_DEFAULT));
    return Frame::MAX_INFLATED_DEFAULT;
}
}  // namespace

// The socket is closed when its last user lets go, so a thread still inside a call on it never
// sees its descriptor reused; shutting it down is what wakes such a call.
struct TcpClient::Socket {
    int fd = -1;
    std::atomic<bool> connected{false};
    explicit Socket(int f) : fd(f) {}
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    void Shutdown() {
        connected = false;
        ::shutdown(fd, SHUT_RDWR);
    }
};

struct TcpClient::AddrList {
    addrinfo* list = nullptr;
    ~AddrList() {
        if (list) freeaddrinfo(list);
    }
};

TcpClient::TcpClient(std::string host, int32_t port, bool compress)
    : _host(std::move(host)), _port(port), _compress(compress), _inflater(MaxInflatedSetting()) {}

TcpClient::~TcpClient() {
    Close();
    // Close returns early once the receive thread has dropped the socket, yet that thread is still
    // joinable, and destroying a joinable std::thread ends the process.
    JoinThreads();
}

void TcpClient::SetKey(std::span<const uint8_t> key) {
    if (!_crypt) _crypt = std::make_unique<Crypt>();
    _key.assign(key.begin(), key.end());
    _crypt->SetKey(_key);
}

bool TcpClient::HasSocket() const {
    std::lock_guard<std::mutex> lock(_lock);
    return _socket != nullptr;
}

bool TcpClient::Connected() const {
    std::lock_guard<std::mutex> lock(_lock);
    return _socket && _socket->connected.load();
}

std::shared_ptr<TcpClient::PendingConnect> TcpClient::ConnectAsync() {
    // A previous socket or connect still around is dropped first. What it received belongs to the
    // old connection: handled now, its numbers would pass for the new one's.
    Close();
    // Threads left from a lost connection are joined before the queue is cleared, so no old
    // payload can enter it afterwards.
    JoinThreads();
    {
        std::lock_guard<std::mutex> lock(_rcv_lock);
        _rcv_queue.clear();
    }
    // A retry after a failed attempt must not continue streams that the failed one advanced.
    if (_crypt) _crypt->SetKey(_key);

    auto addrs = std::make_shared<AddrList>();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    std::string port = std::to_string(_port);
    int rc = getaddrinfo(_host.c_str(), port.c_str(), &hints, &addrs->list);
    if (rc != 0 || !addrs->list) {
        engine::Log::Info("[TcpClient] resolve " + _host + ": " + (rc ? gai_strerror(rc) : "no address"));
        CloseSocket();
        return nullptr;
    }
    int fd = ::socket(addrs->list->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        engine::Log::Info(ErrnoText("[TcpClient] socket", errno));
        CloseSocket();
        return nullptr;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto socket = std::make_shared<Socket>(fd);
    auto pending = std::make_shared<PendingConnect>();
    {
        // Published before the connect starts so that Close can cancel it; connected stays false
        // until it succeeds.
        std::lock_guard<std::mutex> lock(_lock);
        _socket = socket;
        _pending = pending;
    }
    _connect_thread = std::thread([this, socket, addrs, pending] { OnConnectCallback(socket, addrs, pending); });
    return pending;
}

// Tries the resolved addresses in turn on the one socket and takes the first that accepts. The
// shared pointers keep socket, list and result alive even if the client lets go of them meanwhile.
void TcpClient::OnConnectCallback(std::shared_ptr<Socket> socket, std::shared_ptr<AddrList> addrs,
                                  std::shared_ptr<PendingConnect> pending) {
    int family = addrs->list->ai_family;
    std::string lastError = "no address";
    bool ok = false;
    for (addrinfo* a = addrs->list; a && !ok && !pending->m_cancelled; a = a->ai_next) {
        // The socket was created for the first address's family and cannot take an address of
        // another: with IPv6 first, IPv4 entries are skipped.
        if (a->ai_family != family) continue;
        int rc = ::connect(socket->fd, a->ai_addr, a->ai_addrlen);
        if (rc == 0) {
            ok = true;
            break;
        }
        if (errno != EINPROGRESS) {
            lastError = ErrnoText("connect", errno);
            continue;
        }
        for (;;) {
            // Waits in steps of 20 ms so that a cancel is noticed quickly instead of after the
            // system's connect time-out.
            pollfd p{socket->fd, POLLOUT, 0};
            int n = ::poll(&p, 1, 20);
            if (pending->m_cancelled) break;
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) continue;
            // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(socket->fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (n > 0 && err == 0) ok = true;
            else lastError = ErrnoText("connect", n < 0 ? errno : err);
            break;
        }
    }
    if (!ok || pending->m_cancelled) {
        if (!pending->m_cancelled) engine::Log::Info("[TcpClient] " + _host + ":" + std::to_string(_port) + " " + lastError);
        pending->m_completed = true;
        return;
    }
    // Back to blocking mode: inside a frame the receive thread waits for the missing bytes.
    int flags = fcntl(socket->fd, F_GETFL);
    fcntl(socket->fd, F_SETFL, flags & ~O_NONBLOCK);
    // Blocking sends give up after 5 seconds without room in the socket buffer, so a stalled peer
    // cannot hold the sender forever.
    timeval tv{5, 0};
    setsockopt(socket->fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    {
        std::lock_guard<std::mutex> lock(_lock);
        // Checked under _lock, where Close cancels too, so no receive thread starts for a
        // connection already closed.
        if (_socket == socket && !pending->m_cancelled) {
            socket->connected = true;
            _complete = false;
            _thread = std::thread([this, socket] { CheckReceive(socket); });
            pending->m_succeeded = true;
        }
    }
    // Set last, so whoever sees it can read the final m_succeeded.
    pending->m_completed = true;
}

// With a key set, packing advances the send cipher, so frames must reach the socket in the order
// they were packed.
bool TcpClient::PackPacket(std::span<const uint8_t> payload, std::vector<uint8_t>& frame) {
    return PackFrame(payload, _compress, _deflater, _crypt.get(), frame);
}

void TcpClient::Send(std::span<const uint8_t> payload) {
    // A write into a connect in flight fails and would close it, with the frame already enciphered.
    if (!Connected()) return;
    if (!PackPacket(payload, _send_frame)) return;
    PostSend(_send_frame);
}

bool TcpClient::PostSend(const std::vector<uint8_t>& frame) {
    // This reference keeps the descriptor open while writing without _lock, so CloseSocket on
    // another thread can shut the socket down and end a blocked write.
    std::shared_ptr<Socket> socket;
    {
        std::lock_guard<std::mutex> lock(_lock);
        socket = _socket;
    }
    if (!socket) return false;
    if (!WriteFully(socket->fd, frame.data(), frame.size())) {
        // Logged before CloseSocket, whose system calls could change errno. Part of the frame may
        // already be sent, so the connection cannot continue.
        engine::Log::Info(ErrnoText("[TcpClient] send", errno));
        CloseSocket();
        return false;
    }
    return true;
}

// Payloads received before a loss can still be taken afterwards; the next ConnectAsync discards
// the rest.
std::optional<std::vector<uint8_t>> TcpClient::DequeuePacket() {
    std::lock_guard<std::mutex> lock(_rcv_lock);
    if (_rcv_queue.empty()) return std::nullopt;
    std::vector<uint8_t> p = std::move(_rcv_queue.front());
    _rcv_queue.pop_front();
    return p;
}

void TcpClient::CloseSocket() {
    std::lock_guard<std::mutex> lock(_lock);
    if (_socket) {
        _socket->Shutdown();
        _socket.reset();
    }
}

void TcpClient::Close() {
    std::shared_ptr<PendingConnect> pending;
    {
        std::lock_guard<std::mutex> lock(_lock);
        if (!_socket) return;
        // Set before the shutdown so that the receive thread, once woken, ends without logging an
        // error.
        _complete = true;
        pending = _pending;
        if (pending) pending->m_cancelled = true;
        _socket->Shutdown();
        _socket.reset();
    }
    JoinThreads();
}

void TcpClient::JoinThreads() {
    // Never under _lock: both threads may need it to finish.
    if (_connect_thread.joinable() && _connect_thread.get_id() != std::this_thread::get_id()) _connect_thread.join();
    // The connect thread is joined first because it may still assign _thread; the handle is then
    // moved out under _lock and joined without it.
    std::thread receive;
    {
        std::lock_guard<std::mutex> lock(_lock);
        receive = std::move(_thread);
    }
    if (receive.joinable()) {
        if (receive.get_id() == std::this_thread::get_id()) receive.detach();
        else receive.join();
    }
}

void TcpClient::CheckReceive(std::shared_ptr<Socket> socket) {
    const int fd = socket->fd;
    auto peerClosed = [&] {
        if (!_complete) engine::Log::Info("Close Socket");
        CloseSocket();
    };
    while (!_complete) {
        {
            std::lock_guard<std::mutex> lock(_lock);
            if (_socket != socket) return;
        }
        pollfd p{fd, POLLIN, 0};
        int n = ::poll(&p, 1, 0);
        // Input is tested before hang-up, so bytes that arrived before the peer left are still
        // read.
        if (n > 0 && (p.revents & POLLIN)) {
            // Readable with 0 bytes waiting is how an orderly close by the peer shows.
            int avail = 0;
            if (ioctl(fd, FIONREAD, &avail) == 0 && avail == 0) {
                peerClosed();
                return;
            }
            std::vector<uint8_t> payload;
            std::string error;
            int rc = ReadFrameBlocking(fd, _crypt.get(), _inflater, payload, error);
            if (rc > 0) {
                std::lock_guard<std::mutex> lock(_rcv_lock);
                _rcv_queue.push_back(std::move(payload));
            } else if (rc == -2) {
                // The receive stream has run over the whole frame: the next one still deciphers.
                engine::Log::Info("[TcpClient] inflate failed, frame dropped: " + error);
            } else if (rc == 0) {
                peerClosed();
                return;
            } else {
                // Part of a frame is gone: the byte stream and the receive cipher are out of step,
                // so nothing after it can be trusted.
                if (!_complete) engine::Log::Info("[TcpClient] receive: " + error);
                CloseSocket();
                return;
            }
        } else if (n > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            if (!_complete) engine::Log::Info("SelectError Close Socket");
            CloseSocket();
            return;
        } else if (n < 0 && errno != EINTR) {
            engine::Log::Info(ErrnoText("[TcpClient] poll", errno));
        }
        // Each pass takes at most one frame, so the 5 ms pause caps reception near 200 frames a
        // second.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace VoskGame::Network
