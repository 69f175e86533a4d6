#pragma once
// Detached Ed25519 signatures (libsodium): content lists are signed by the packer and checked
// by the client against a public key from its settings. Keys travel as lower-case hex text.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::signature {

struct KeyPair {
    std::string publicKeyHex;  // 32 bytes
    std::string secretKeyHex;  // 64 bytes
};

KeyPair Generate();
// The 64-byte signature of the message; nothing when the secret key is not valid hex of 64 bytes.
std::optional<std::vector<uint8_t>> Sign(std::span<const uint8_t> message, std::string_view secretKeyHex);
// True only for a valid signature of the message under a well-formed public key.
bool Verify(std::span<const uint8_t> message, std::span<const uint8_t> signature, std::string_view publicKeyHex);

}  // namespace engine::signature
