/*
 * Watches one session by comparing the times of the last sent and the last received packet with
 * the clock, once per frame. Begin sets both times and subscribes to disconnects, Poll sends pings
 * and decides when to stop, and End unsubscribes. OnSendPacket and OnRecvPacket supply the times
 * between polls.
 */
#include "net/tcp_client_heartbeat.h"

#include "engine/log.h"
#include "net/net.h"
#include "net/network_helper.h"
#include "net/packet_id.h"

namespace VoskGame::Network {

using Util::NetworkHelper;

const Packet::ClientPing& TcpClientHeartBeat::kPacketPing() {
    static const Packet::ClientPing ping;
    return ping;
}

engine::Task TcpClientHeartBeat::Start() { return Run(shared_from_this()); }

// The coroutine takes self by value, so its frame owns a reference while it is suspended.
engine::Task TcpClientHeartBeat::Run(std::shared_ptr<TcpClientHeartBeat> self) {
    self->Begin();
    while (!self->Poll()) co_await engine::NextFrame();
    self->End();
}

void TcpClientHeartBeat::Begin() {
    engine::Log::Info("心跳检测开始");
    _status = Status::PING_WAIT;
    _last_time_send = _last_time_recv = NetworkHelper::GetMonotonicTickCount();
    // The handler holds a weak reference, so the hub's list does not keep the heartbeat alive.
    std::weak_ptr<TcpClientHeartBeat> weak = weak_from_this();
    _disconnect_token = _hub->AddDisconnectHandler([weak] {
        if (auto hb = weak.lock()) hb->OnDisconnect();
    });
}

bool TcpClientHeartBeat::Poll() {
    if (_closed) return true;
    uint64_t now = NetworkHelper::GetMonotonicTickCount();
    if (_status == Status::PING_WAIT && now > _last_time_recv + kHeartBeatInterval) {
        SendPing();
        _status = Status::PING_REPLY_WAIT;
        _last_time_wait = now;
    } else if (_status == Status::PING_REPLY_WAIT && now > _last_time_wait + kHeartBeatReplyTimeout) {
        if (auto client = _hub->Client()) client->Close();
        return true;
    }
    if (now > _last_time_send + kHeartBeatInterval) {
        SendPing();
        _status = Status::PING_REPLY_WAIT;
        _last_time_wait = now;
    }
    return false;
}

void TcpClientHeartBeat::End() {
    _hub->RemoveDisconnectHandler(_disconnect_token);
    engine::Log::Info("心跳检测结束");
}

void TcpClientHeartBeat::OnSendPacket() { _last_time_send = NetworkHelper::GetMonotonicTickCount(); }

void TcpClientHeartBeat::OnRecvPacket() {
    _last_time_recv = NetworkHelper::GetMonotonicTickCount();
    // Whatever packet arrives ends the wait for a reply, not just an answer to the ping.
    _status = Status::PING_WAIT;
}

void TcpClientHeartBeat::SendPing() { _hub->Send(Packet::CLIENT_PING, kPacketPing(), 0); }

}  // namespace VoskGame::Network
