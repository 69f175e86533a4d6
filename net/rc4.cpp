#include "net/rc4.h"

namespace VoskGame::Network {

RC4::RC4() { SetKey({}); }

void RC4::SetKey(std::span<const uint8_t> key) {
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

void RC4::Crypt(uint8_t* data, size_t offset, size_t size) {
    uint8_t* s = _key.state;
    uint32_t x = uint32_t(_key.x);
    uint32_t y = uint32_t(_key.y);
    uint8_t* b = data + offset;
    for (size_t i = 0; i < size; ++i) {
        x = (x + 1) & 0xFF;
        y = (y + s[x]) & 0xFF;
        Swap(s[x], s[y]);
        b[i] ^= s[(s[x] + s[y]) & 0xFF];
    }
    _key.x = int32_t(x);
    _key.y = int32_t(y);
}

void Crypt::SetKey(std::span<const uint8_t> key) {
    _rc4_enc.SetKey(key);
    _rc4_dec.SetKey(key);
}

}  // namespace VoskGame::Network
