/*
 * Converts packets between bytes and fields, and routes message bodies to handlers. Receiving
 * parses the 6-byte head first and takes the rest as the body; sending writes them back in the
 * same order. Handlers sit in one table for the whole process, keyed by message id, so a handler
 * must be registered before Process meets its id.
 */
#include "net/packet.h"

#include <cstring>
#include <string>

#include "engine/log.h"

namespace VoskGame::Network {

namespace {
// Assembles the value byte by byte, so neither host byte order nor alignment matters: bytes 34 12
// (hex) give 0x1234.
uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void WriteLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
}  // namespace

bool PacketHead::ParseFromArray(std::span<const uint8_t> bytes) {
    if (bytes.size() < kLength) return false;
    _id = ReadLE16(&bytes[0]);
    _seq = ReadLE16(&bytes[2]);
    _ack = ReadLE16(&bytes[4]);
    return true;
}

void PacketHead::WriteTo(uint8_t* out) const {
    WriteLE16(out, _id);
    WriteLE16(out + 2, _seq);
    WriteLE16(out + 4, _ack);
}

std::vector<uint8_t> PacketHead::ToArray() const {
    std::vector<uint8_t> out(kLength);
    WriteTo(out.data());
    return out;
}

std::optional<PacketData> PacketData::FromPayload(std::span<const uint8_t> payload) {
    PacketData data;
    if (!data._head.ParseFromArray(payload)) return std::nullopt;
    // Copies the body, so the packet stays valid after the receive buffer is gone; a payload of
    // exactly 6 bytes gives an empty body.
    data._body.assign(payload.begin() + PacketHead::kLength, payload.end());
    return data;
}

std::vector<uint8_t> PacketData::ToArray() const {
    std::vector<uint8_t> out(Length());
    _head.WriteTo(out.data());
    if (!_body.empty()) std::memcpy(out.data() + PacketHead::kLength, _body.data(), _body.size());
    return out;
}

void PacketHandler::Create(std::unique_ptr<PacketHandler> handler) { PacketHandlerFactory::Register(std::move(handler)); }

std::map<uint16_t, std::unique_ptr<PacketHandler>>& PacketHandlerFactory::handlers_() {
    // Built on first use, so handlers registered during static initialisation in other source
    // files find it ready.
    static std::map<uint16_t, std::unique_ptr<PacketHandler>> table;
    return table;
}

void PacketHandlerFactory::Register(std::unique_ptr<PacketHandler> handler) {
    if (!handler) return;
    // Read before the move below, which empties handler.
    uint16_t id = handler->id();
    handlers_()[id] = std::move(handler);
}

PacketHandler* PacketHandlerFactory::Find(uint16_t packetid) {
    auto it = handlers_().find(packetid);
    return it == handlers_().end() ? nullptr : it->second.get();
}

void PacketHandlerFactory::Process(uint16_t packetid, std::span<const uint8_t> content) {
    PacketHandler* handler = Find(packetid);
    if (!handler) {
        engine::Log::Info("[消息处理]消息未处理，消息ID = " + std::to_string(packetid));
        return;
    }
    handler->OnMessage(content);
}

void PacketHandlerFactory::Clear() { handlers_().clear(); }

}  // namespace VoskGame::Network
