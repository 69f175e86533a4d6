#pragma once
// Keeps a game-server session honest: pings after 10 s without a received or without a sent
// packet, and closes the connection when nothing arrives within 5 s of a ping. Measured on the
// monotonic clock.
#include <cstdint>
#include <memory>

#include "engine/task.h"
#include "net/messages.pb.h"

namespace VoskGame::Network {

class Net;

class TcpClientHeartBeat : public std::enable_shared_from_this<TcpClientHeartBeat> {
public:
    static constexpr uint64_t kHeartBeatInterval = 10000;
    static constexpr uint64_t kHeartBeatReplyTimeout = 5000;
    enum class Status { NONE = 0, PING_WAIT = 1, PING_REPLY_WAIT = 2 };

    explicit TcpClientHeartBeat(Net* hub) : _hub(hub) {}

    // The stepwise task; keeps the heartbeat alive while it runs.
    engine::Task Start();
    void Close() { _closed = true; }
    void OnDisconnect() { _closed = true; }
    void OnSendPacket();
    void OnRecvPacket();
    void SendPing();

    Status status() const { return _status; }
    bool closed() const { return _closed; }

private:
    static engine::Task Run(std::shared_ptr<TcpClientHeartBeat> self);
    void Begin();
    bool Poll();  // true when the task ends
    void End();

    static const Packet::ClientPing& kPacketPing();

    Net* _hub;
    uint64_t _last_time_send = 0;
    uint64_t _last_time_recv = 0;
    uint64_t _last_time_wait = 0;
    bool _closed = false;
    Status _status = Status::NONE;
    int _disconnect_token = 0;
};

}  // namespace VoskGame::Network
