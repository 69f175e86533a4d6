#pragma once
// Encodes and decodes message bodies; failures are logged and give nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <google/protobuf/message.h>

namespace VoskGame::Util {

class ProtobufSerializer {
public:
    // The bytes of the message, without the fields that hold their default: proto2 writes every
    // field that was set, the peers expect a default to be left out.
    static std::optional<std::vector<uint8_t>> Serialize(const google::protobuf::Message& instance);

    template <class T>
    static std::optional<T> Deserialize(std::span<const uint8_t> data) {
        T message;
        if (!DeserializeInto(message, data)) return std::nullopt;
        return message;
    }
    // Replaces what message holds by the decoded data, keeping its storage; false when the data
    // does not decode.
    static bool DeserializeInto(google::protobuf::Message& message, std::span<const uint8_t> data);
};

}  // namespace VoskGame::Util
