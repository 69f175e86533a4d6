#include "net/net.h"

#include <charconv>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/world.h"
#include "net/link_key.h"
#include "net/tcp_client_connector.h"

namespace VoskGame::Network {

engine::Ref<Net> Net::_instance;

Net* Net::Instance() {
    if (Net* hub = _instance.get()) return hub;
    Net* hub = engine::FindObjectOfType<Net>();
    if (!hub) {
        engine::GameObject* go = engine::GameObject::Create("Net");
        engine::DontDestroyOnLoad(go);
        hub = go->AddComponent<Net>();
    }
    _instance = hub;
    return hub;
}

void Net::Awake() {
    // Read once: the key is shared with the servers and does not change while the client runs.
    _cipher = LoadLinkKey();
    if (!_instance) _instance = this;
}

void Net::Update() { ProcessReceived(); }

void Net::OnDestroy() {
    Close();
    if (_instance.get() == this) _instance.reset();
}

bool Net::SplitAddress(const std::string& entry, std::string& host, int32_t& port) {
    size_t colon = entry.rfind(':');
    if (colon == std::string::npos) return false;
    std::string_view digits(entry.data() + colon + 1, entry.size() - colon - 1);
    if (digits.empty()) return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535) return false;
    host = entry.substr(0, colon);
    return true;
}

engine::Task Net::Open(std::vector<std::string> urls) {
    for (size_t i = 0; i + 1 < urls.size(); ++i) {
        size_t r = size_t(engine::Random::Range(int(i), int(urls.size())));
        std::swap(urls[i], urls[r]);
    }
    for (const std::string& entry : urls) {
        engine::Log::Info("服务器[" + entry + "]连接中...");
        std::string host;
        int32_t port = 0;
        if (!SplitAddress(entry, host, port)) {
            engine::Log::Warning("[Net] skipping address without a decimal port: " + entry);
            continue;
        }
        co_await Open(host, port);
        if (_connected) co_return;
    }
}

engine::Task Net::Open(std::string host, int32_t port) {
    if (_client) Close();
    _client = std::make_shared<TcpClient>(host, port, true);
    co_await Connect();
}

engine::Task Net::Connect() {
    if (!_client) co_return;
    if (_cipher.empty()) _cipher = LoadLinkKey();
    _client->SetKey(_cipher);
    auto client = _client;
    auto connector = std::make_shared<TcpClientConnector>(client);
    co_await connector->Connect();
    // A Close or Open while connecting has replaced the client: its outcome is not ours.
    if (_client == client) _connected = connector->Connected;
}

void Net::Send(uint16_t msgid, const google::protobuf::Message& msg, int retrans) {
    // Until the server's acknowledge number restores the send number, any number taken could be
    // one the server has taken already, and a packet sent with it would be dropped as a resend.
    // Such a packet waits in the queue for RetransCmd to number it; one that is not kept is dropped.
    const bool hold = _seq_restore_wait && !_use_reverifying_seq;
    if (hold && retrans != 1) {
        engine::Log::Info("[Net] message " + std::to_string(msgid) + " not sent: the send number is being restored");
        return;
    }
    uint16_t seq;
    if (_use_reverifying_seq) {
        seq = 1;
    } else if (hold) {
        seq = uint16_t(_seq + 1);  // after every number in use, so the restore trims nothing of it
    } else {
        seq = ++_seq;
    }
    auto body = Util::ProtobufSerializer::Serialize(msg);
    if (!body) return;
    PacketData packet(PacketHead(msgid, seq, _ack), std::move(*body));
    if (!hold) Send(packet.ToArray());
    if (retrans == 1) _snd_queue.push_back(std::move(packet));
}

void Net::Send(std::span<const uint8_t> data) {
    if (_client_heartbeat) _client_heartbeat->OnSendPacket();
    if (_send_observer) _send_observer(data);
    if (_client) _client->Send(data);
}

void Net::RetransCmd() {
    for (PacketData& packet : _snd_queue) {
        packet._head._seq = ++_seq;
        packet._head._ack = _ack;
        Send(packet.ToArray());
    }
}

bool Net::HandlePayload(std::span<const uint8_t> payload) {
    PacketHead head;
    if (!head.ParseFromArray(payload)) return false;
    HandlePacket(head, payload.subspan(PacketHead::kLength));
    return true;
}

void Net::HandlePacket(const PacketHead& head, std::span<const uint8_t> body) {
    if (_seq_restore_wait) {
        _seq = head._ack;
        _seq_restore_wait = false;
    }
    _ack = head._seq;
    const uint16_t a = head._ack;
    // s is acknowledged by a when it equals a or lies up to 32767 before it (16-bit serial order).
    while (!_snd_queue.empty() && uint16_t(a - _snd_queue.front()._head._seq) < 32768) _snd_queue.pop_front();
    PacketHandlerFactory::Process(head._id, body);
}

void Net::ProcessReceived() {
    if (!_client) return;
    std::shared_ptr<TcpClient> client = _client;
    while (auto payload = client->DequeuePacket()) {
        if (_client_heartbeat) _client_heartbeat->OnRecvPacket();
        if (!HandlePayload(*payload)) {
            // The rest waits for the next frame, and so does the lost-connection check.
            engine::Log::Error("[Net] payload of " + std::to_string(payload->size()) +
                               " bytes is shorter than the packet head, dropped");
            return;
        }
        if (_client != client) return;  // a handler closed the hub
    }
    if (_connected && !_client->Connected()) {
        _connected = false;
        std::vector<Handler> handlers = OnDisconnectHandler;
        for (auto& h : handlers) h.fn();
    }
}

void Net::StartHeartBeat() {
    if (_client_heartbeat) _client_heartbeat->Close();
    _client_heartbeat = std::make_shared<TcpClientHeartBeat>(this);
    StartCoroutine(_client_heartbeat->Start());
}

void Net::Disconnect() {
    if (_client) _client->Close();
}

void Net::Close() {
    if (!_client) return;
    _client->Close();
    _client.reset();
    if (_client_heartbeat) {
        _client_heartbeat->Close();
        _client_heartbeat.reset();
    }
    _snd_queue.clear();
    _seq = 0;
    _ack = 0;
    _seq_restore_wait = false;  // the next session numbers from 1: nothing to restore
    _connected = false;
}

int Net::AddDisconnectHandler(std::function<void()> handler) {
    int token = ++_next_token;
    OnDisconnectHandler.push_back({token, std::move(handler)});
    return token;
}

void Net::RemoveDisconnectHandler(int token) {
    std::erase_if(OnDisconnectHandler, [token](const Handler& h) { return h.token == token; });
}

}  // namespace VoskGame::Network
