/*
 * Signs and checks messages with libsodium, taking and giving keys as hex text and using raw bytes
 * only inside a call. Each public function first starts the library through Init; Sign and Verify
 * then decode the key with FromHex and report a malformed one by their result.
 */
#include "engine/signature.h"

#include <sodium.h>

#include <stdexcept>

namespace engine::signature {

namespace {

void Init() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot start");
}

std::string Hex(const unsigned char* bytes, size_t size) {
    // sodium_bin2hex ends its text with a NUL, so the buffer has one character more, dropped
    // below: 32 bytes need 65, then 64 remain.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

// Exactly `size` bytes from the hex text, or nothing.
std::optional<std::vector<unsigned char>> FromHex(std::string_view hex, size_t size) {
    std::vector<unsigned char> out(size);
    size_t written = 0;
    const char* end = nullptr;
    // With `end` given, sodium_hex2bin stops at a bad character without reporting failure; the
    // test of `written` catches that.
    if (hex.size() != size * 2 ||
        sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &written, &end) != 0 || written != size)
        return std::nullopt;
    return out;
}

}  // namespace

KeyPair Generate() {
    Init();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    KeyPair pair{Hex(pk, sizeof pk), Hex(sk, sizeof sk)};
    sodium_memzero(sk, sizeof sk);
    return pair;
}

std::optional<std::vector<uint8_t>> Sign(std::span<const uint8_t> message, std::string_view secretKeyHex) {
    Init();
    auto sk = FromHex(secretKeyHex, crypto_sign_SECRETKEYBYTES);
    if (!sk) return std::nullopt;
    std::vector<uint8_t> sig(crypto_sign_BYTES);
    crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), sk->data());
    sodium_memzero(sk->data(), sk->size());
    return sig;
}

bool Verify(std::span<const uint8_t> message, std::span<const uint8_t> signature, std::string_view publicKeyHex) {
    Init();
    auto pk = FromHex(publicKeyHex, crypto_sign_PUBLICKEYBYTES);
    // The verify call takes no signature length, so a short one must be refused first.
    if (!pk || signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), pk->data()) == 0;
}

}  // namespace engine::signature
