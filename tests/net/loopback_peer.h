#pragma once
// A raw server end on loopback for transport tests: accepts one client and speaks frames by hand.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "net/frame_codec.h"
#include "net/rc4.h"

namespace nettest {

// Waits for something another thread (the receive thread, a socket peer) will do.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class Listener {
public:
    explicit Listener(int backlog = 8) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, backlog);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    // The accepted end gives up on a read after 3 s, so a test fails instead of hanging.
    int Accept(int ms = 3000) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return -1;
        int peer = ::accept(fd, nullptr, nullptr);
        timeval tv{3, 0};
        if (peer >= 0) setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        return peer;
    }
    int fd = -1;
    int port = 0;
};

class Peer {
public:
    Peer(int f, std::span<const uint8_t> key) : fd(f) {
        send.SetKey(key);
        recv.SetKey(key);
    }
    ~Peer() {
        if (fd >= 0) ::close(fd);
    }
    std::vector<uint8_t> Frame(uint32_t word, std::span<const uint8_t> payload) {
        std::vector<uint8_t> frame(4 + payload.size());
        VoskGame::Network::WriteLE32(frame.data(), word);
        std::copy(payload.begin(), payload.end(), frame.begin() + 4);
        send.Encrypt(frame);
        return frame;
    }
    void Write(std::span<const uint8_t> bytes) { VoskGame::Network::WriteFully(fd, bytes.data(), bytes.size()); }
    std::optional<std::vector<uint8_t>> ReadFrame() {
        std::vector<uint8_t> payload;
        std::string error;
        if (VoskGame::Network::ReadFrameBlocking(fd, &recv, inflater, payload, error) != 1) return std::nullopt;
        return payload;
    }
    // Closes with a reset instead of an orderly end.
    void Reset() {
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
        fd = -1;
    }
    int fd;
    VoskGame::Network::Crypt send, recv;
    VoskGame::Network::ZlibInflater inflater;
};

}  // namespace nettest
