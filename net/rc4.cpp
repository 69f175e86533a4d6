#include "net/rc4.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace VoskGame::Network {

namespace {
// RC4 lives in libcrypto's legacy provider. It is loaded into a library context of its own:
// loading a provider into the default context would keep the default provider from loading there.
// Null where the provider is missing. Kept for the process's life.
const EVP_CIPHER* LibraryCipher() {
    static const EVP_CIPHER* const cipher = []() -> const EVP_CIPHER* {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        EVP_CIPHER* found = nullptr;
        if (context && OSSL_PROVIDER_load(context, "legacy")) found = EVP_CIPHER_fetch(context, "RC4", nullptr);
        if (!found) {
            OSSL_LIB_CTX_free(context);
            ERR_clear_error();
        }
        return found;
    }();
    return cipher;
}
}  // namespace

void RC4::LibraryFree::operator()(evp_cipher_ctx_st* stream) const { EVP_CIPHER_CTX_free(stream); }

RC4::RC4(Backend backend) : _backend(backend) { SetKey({}); }
RC4::~RC4() = default;
RC4::RC4(RC4&&) noexcept = default;
RC4& RC4::operator=(RC4&&) noexcept = default;

void RC4::SetKey(std::span<const uint8_t> key) {
    // The library's schedule is the published one, as below; it takes no empty key.
    const EVP_CIPHER* cipher = _backend == Backend::Library && !key.empty() && key.size() <= INT_MAX ? LibraryCipher() : nullptr;
    if (cipher) {
        if (!_library) _library.reset(EVP_CIPHER_CTX_new());
        if (_library && EVP_CipherInit_ex2(_library.get(), cipher, nullptr, nullptr, 1, nullptr) &&
            EVP_CIPHER_CTX_set_key_length(_library.get(), int(key.size())) > 0 &&
            EVP_CipherInit_ex2(_library.get(), nullptr, key.data(), nullptr, 1, nullptr))
            return;
        ERR_clear_error();
    }
    _library.reset();

    for (int i = 0; i < 256; ++i) _key.state[i] = uint8_t(i);
    _key.x = 0;
    _key.y = 0;
    if (key.empty()) return;
    uint32_t j = 0;
    size_t p = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + key[p] + _key.state[i]) & 0xFF;
        Swap(_key.state[i], _key.state[j]);
        p = (p + 1) % key.size();
    }
}

namespace {
// The stream in locals, and data that cannot alias the state, so the compiler keeps the state's
// bytes out of reloads after every store; whole words of data are read and written at once.
void CryptLoop(RC4::KEY& key, uint8_t* __restrict data, size_t size) {
    uint8_t* __restrict s = key.state;
    uint32_t x = uint32_t(key.x), y = uint32_t(key.y);
    auto next = [&]() -> uint8_t {
        x = (x + 1) & 0xFF;
        uint32_t a = s[x];
        y = (y + a) & 0xFF;
        uint32_t b = s[y];
        s[y] = uint8_t(a);
        s[x] = uint8_t(b);
        return s[(a + b) & 0xFF];
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint8_t stream[8];
        for (uint8_t& k : stream) k = next();
        uint64_t word, mask;
        std::memcpy(&word, data + i, 8);
        std::memcpy(&mask, stream, 8);
        word ^= mask;
        std::memcpy(data + i, &word, 8);
    }
    for (; i < size; ++i) data[i] ^= next();
    key.x = int32_t(x);
    key.y = int32_t(y);
}
}  // namespace

void RC4::Crypt(uint8_t* data, size_t offset, size_t size) {
    uint8_t* b = data + offset;
    if (!_library) return CryptLoop(_key, b, size);
    while (size > 0) {
        int n = int(std::min<size_t>(size, size_t(1) << 30)), written = 0;
        EVP_CipherUpdate(_library.get(), b, &written, b, n);
        b += n;
        size -= size_t(n);
    }
}

void Crypt::SetKey(std::span<const uint8_t> key) {
    _rc4_enc.SetKey(key);
    _rc4_dec.SetKey(key);
}

}  // namespace VoskGame::Network
