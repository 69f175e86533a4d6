#pragma once
// The link cipher: RC4 exactly as published (standard key schedule, no keystream bytes dropped),
// one stream per direction of a server connection.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct evp_cipher_ctx_st;

namespace VoskGame::Network {

class RC4 {
public:
    struct KEY {
        uint8_t state[256];
        int32_t x = 0;
        int32_t y = 0;
    };
    // Library: libcrypto's cipher (its legacy provider), about twice the speed of the loop here,
    // which it falls back to where that provider is missing. Portable: always the loop.
    enum class Backend { Library, Portable };

    explicit RC4(Backend backend = Backend::Library);
    ~RC4();
    RC4(RC4&&) noexcept;
    RC4& operator=(RC4&&) noexcept;

    // (Re)initialises the stream from the key; an empty key leaves the identity permutation.
    void SetKey(std::span<const uint8_t> key);
    // Transforms size bytes of data from offset on, in place; the stream position carries over.
    void Crypt(uint8_t* data, size_t offset, size_t size);
    void Crypt(std::span<uint8_t> data) { Crypt(data.data(), 0, data.size()); }
    // Whether the current key runs on libcrypto's cipher.
    bool OnLibrary() const { return _library != nullptr; }

    static void Swap(uint8_t& a, uint8_t& b) {
        uint8_t t = a;
        a = b;
        b = t;
    }

private:
    struct LibraryFree {
        void operator()(evp_cipher_ctx_st* stream) const;
    };

    Backend _backend;
    KEY _key;
    std::unique_ptr<evp_cipher_ctx_st, LibraryFree> _library;
};

class Crypt {
public:
    // Keys the send stream and then the receive stream with the same key; both restart.
    void SetKey(std::span<const uint8_t> key);
    void Encrypt(std::span<uint8_t> data) { _rc4_enc.Crypt(data); }
    void Decrpty(std::span<uint8_t> data) { _rc4_dec.Crypt(data); }

private:
    RC4 _rc4_enc;
    RC4 _rc4_dec;
};

}  // namespace VoskGame::Network
