#pragma once
// The connection hub: one server connection at a time, packet numbering with the retransmission
// queue, per-frame dispatch of received packets, heartbeat, and the lost-connection notice.
// A component on the object "Net", kept across scene loads. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "engine/object.h"
#include "engine/task.h"
#include "net/packet.h"
#include "net/protobuf_serializer.h"
#include "net/tcp_client.h"
#include "net/tcp_client_heartbeat.h"

namespace VoskGame::Network {

class Net : public engine::Behaviour {
public:
    // The hub: the first Net component found, else a new object "Net" kept across scene loads.
    static Net* Instance();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Connects to the first address of the list that accepts, in random order ("host:port").
    engine::Task Open(std::vector<std::string> urls);
    // Replaces the current connection by a new one to that address.
    engine::Task Open(std::string host, int32_t port);
    // (Re)connects the current client; numbering, queue and heartbeat stay.
    engine::Task Connect();
    bool Connected() const { return _connected; }

    // Numbers, encodes and sends one message; retrans 1 keeps it until acknowledged. While a
    // restore of the send number is pending, a kept message only joins the queue (RetransCmd sends
    // it) and any other is dropped; the re-verification's own message still goes out.
    void Send(uint16_t msgid, const google::protobuf::Message& msg, int retrans);
    // Sends ready packet bytes as they are.
    void Send(std::span<const uint8_t> data);
    void RetransCmd();
    // The next packet received sets the send number; Close drops a restore still pending.
    void ResetSeqAndWaitRestore() { _seq_restore_wait = true; }
    void SetUseReverifyingSeq(bool use_referifying_seq) { _use_reverifying_seq = use_referifying_seq; }
    void StartHeartBeat();
    void Disconnect();
    void Close();

    // OnDisconnectHandler: notifications raised once, in order, when the loss is found.
    int AddDisconnectHandler(std::function<void()> handler);
    void RemoveDisconnectHandler(int token);

    // The per-frame step: takes every received payload, then checks for a lost connection.
    void ProcessReceived();
    // Numbering and dispatch of one received packet.
    void HandlePacket(const PacketData& packet) { HandlePacket(packet._head, packet._body); }
    void HandlePacket(const PacketHead& head, std::span<const uint8_t> body);
    // The same for a received payload, read in place; false (nothing done) when it is shorter
    // than the packet head.
    bool HandlePayload(std::span<const uint8_t> payload);

    const std::shared_ptr<TcpClient>& Client() const { return _client; }
    const std::shared_ptr<TcpClientHeartBeat>& HeartBeat() const { return _client_heartbeat; }
    uint16_t Seq() const { return _seq; }
    uint16_t Ack() const { return _ack; }
    const std::deque<PacketData>& SendQueue() const { return _snd_queue; }
    // Sees every packet handed to the transport (tests, debugging).
    void SetSendObserver(std::function<void(std::span<const uint8_t>)> observer) { _send_observer = std::move(observer); }
    // Splits "host:port" at the last ':'; false when there is no ':' or the port is not decimal.
    static bool SplitAddress(const std::string& entry, std::string& host, int32_t& port);

private:
    std::shared_ptr<TcpClient> _client;
    std::shared_ptr<TcpClientHeartBeat> _client_heartbeat;
    bool _seq_restore_wait = false;
    bool _use_reverifying_seq = false;
    uint16_t _seq = 0;
    uint16_t _ack = 0;
    std::deque<PacketData> _snd_queue;
    std::vector<uint8_t> _cipher;
    struct Handler {
        int token;
        std::function<void()> fn;
    };
    std::vector<Handler> OnDisconnectHandler;
    int _next_token = 0;
    bool _connected = false;
    std::function<void(std::span<const uint8_t>)> _send_observer;

    static engine::Ref<Net> _instance;
};

}  // namespace VoskGame::Network
