#pragma once
// One TCP connection to a login or game server: asynchronous connect, framed and enciphered
// sends, and a receive thread that queues whole payloads for the main thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "net/frame_codec.h"
#include "net/rc4.h"

namespace VoskGame::Network {

class TcpClient {
public:
    static constexpr size_t PH_LEN = Frame::PH_LEN;
    static constexpr size_t PACKET_ZIP_MIN = Frame::PACKET_ZIP_MIN;
    static constexpr uint32_t PACKET_ZIP = Frame::PACKET_ZIP;
    static constexpr size_t TRUNK_SIZE = Frame::TRUNK_SIZE;
    static constexpr uint32_t PACKET_MASK = Frame::PACKET_MASK;
    // Setting: the most bytes one received payload may inflate to (default
    // Frame::MAX_INFLATED_DEFAULT); a frame that inflates further is dropped.
    static constexpr std::string_view MAX_INFLATED_SETTING = "NetMaxInflatedBytes";

    // The handle of a connect in flight; its completion flag is set by the completion thread.
    class PendingConnect {
    public:
        bool IsCompleted() const { return m_completed.load(); }
        bool Succeeded() const { return m_succeeded.load(); }

    private:
        friend class TcpClient;
        std::atomic<bool> m_completed{false};
        std::atomic<bool> m_succeeded{false};
        std::atomic<bool> m_cancelled{false};
    };

    TcpClient(std::string host, int32_t port, bool compress);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    const std::string& Host() const { return _host; }
    int32_t Port() const { return _port; }

    // Keys both cipher streams; every later connect restarts them from this key.
    void SetKey(std::span<const uint8_t> key);
    // Starts a new connection with an empty receive queue and both cipher streams afresh.
    std::shared_ptr<PendingConnect> ConnectAsync();
    bool Connected() const;
    bool HasSocket() const;
    // Frames and writes one payload. Until the connection is up it is dropped before framing, so
    // the send stream stays at the start for the connection that follows.
    void Send(std::span<const uint8_t> payload);
    std::optional<std::vector<uint8_t>> DequeuePacket();
    void Close();

    // Internal steps, public for the codec tests.
    bool PackPacket(std::span<const uint8_t> payload, std::vector<uint8_t>& frame);

private:
    struct Socket;
    struct AddrList;

    bool PostSend(const std::vector<uint8_t>& frame);
    void OnConnectCallback(std::shared_ptr<Socket> socket, std::shared_ptr<AddrList> addrs,
                           std::shared_ptr<PendingConnect> pending);
    void CloseSocket();
    void CheckReceive(std::shared_ptr<Socket> socket);
    void JoinThreads();

    std::string _host;
    int32_t _port;
    std::shared_ptr<Socket> _socket;
    std::thread _thread;
    std::thread _connect_thread;
    std::shared_ptr<PendingConnect> _pending;
    std::deque<std::vector<uint8_t>> _rcv_queue;
    mutable std::mutex _rcv_lock;
    std::unique_ptr<Crypt> _crypt;
    std::vector<uint8_t> _key;
    bool _compress;
    std::atomic<bool> _complete{true};
    mutable std::mutex _lock;
    ZlibDeflater _deflater;  // main thread
    std::vector<uint8_t> _send_frame;  // main thread, reused by every send
    ZlibInflater _inflater;  // receive thread
};

}  // namespace VoskGame::Network
