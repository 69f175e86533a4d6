#pragma once
// A packet is the payload of one frame: a 6-byte head (message id, sequence number, acknowledge
// number, each unsigned 16-bit little-endian) and the protocol-buffer body of one message.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace VoskGame::Network {

class PacketHead {
public:
    static constexpr size_t kLength = 6;
    PacketHead() = default;
    PacketHead(uint16_t id, uint16_t req_snd, uint16_t req_rcv) : _id(id), _seq(req_snd), _ack(req_rcv) {}

    size_t Length() const { return kLength; }
    // Reads the three numbers from the first 6 bytes; false when fewer are given.
    bool ParseFromArray(std::span<const uint8_t> bytes);
    std::vector<uint8_t> ToArray() const;
    void WriteTo(uint8_t* out) const;

    uint16_t _id = 0;
    uint16_t _seq = 0;
    uint16_t _ack = 0;
};

class PacketData {
public:
    PacketData() = default;
    PacketData(PacketHead head, std::vector<uint8_t> body) : _head(head), _body(std::move(body)) {}
    // Parses a received payload; none when it is shorter than the head.
    static std::optional<PacketData> FromPayload(std::span<const uint8_t> payload);

    size_t Length() const { return _body.size() + PacketHead::kLength; }
    std::vector<uint8_t> ToArray() const;

    PacketHead _head;
    std::vector<uint8_t> _body;
};

class PacketHandler {
public:
    // Registers the new handler for its id with the factory, which then owns it.
    static void Create(std::unique_ptr<PacketHandler> handler);

    explicit PacketHandler(uint16_t packetid) : packetid_(packetid) {}
    virtual ~PacketHandler() = default;
    uint16_t id() const { return packetid_; }
    virtual void OnMessage(std::span<const uint8_t> content) = 0;

protected:
    uint16_t packetid_;
};

class PacketHandlerFactory {
public:
    // Stores the handler under its id, replacing an earlier one.
    static void Register(std::unique_ptr<PacketHandler> handler);
    // Hands the body to the id's handler; an id without one is logged and dropped.
    static void Process(uint16_t packetid, std::span<const uint8_t> content);
    static PacketHandler* Find(uint16_t packetid);
    static void Clear();  // for tests

private:
    static std::map<uint16_t, std::unique_ptr<PacketHandler>>& handlers_();
};

}  // namespace VoskGame::Network
