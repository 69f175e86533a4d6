#pragma once
// Encodes and decodes message bodies; failures are logged and give nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/log.h"

namespace VoskGame::Util {

class ProtobufSerializer {
public:
    template <class T>
    static std::optional<std::vector<uint8_t>> Serialize(const T& instance) {
        std::vector<uint8_t> out(instance.ByteSizeLong());
        if (!instance.SerializeToArray(out.data(), int(out.size()))) {
            engine::Log::Info("Protobuf serialize error failed to encode " + instance.GetTypeName());
            return std::nullopt;
        }
        return out;
    }

    template <class T>
    static std::optional<T> Deserialize(std::span<const uint8_t> data) {
        T message;
        if (!message.ParseFromArray(data.data(), int(data.size()))) {
            engine::Log::Info("Protobuf deserialize error failed to decode " + message.GetTypeName() + " from " +
                              std::to_string(data.size()) + " bytes");
            return std::nullopt;
        }
        return message;
    }
};

}  // namespace VoskGame::Util
