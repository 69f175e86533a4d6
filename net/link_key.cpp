#include "net/link_key.h"

#include "engine/log.h"
#include "engine/settings.h"

namespace VoskGame::Network {

std::vector<uint8_t> ParseLinkKeyHex(std::string_view hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> out;
    if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 512) return out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.push_back(uint8_t(hi << 4 | lo));
    }
    return out;
}

std::vector<uint8_t> LoadLinkKey() {
    std::string text = engine::Settings::Instance().GetString(kLinkKeySetting, kDefaultLinkKeyHex);
    std::vector<uint8_t> key = ParseLinkKeyHex(text);
    if (key.empty()) {
        engine::Log::Warning("[Net] setting NetLinkKey is not valid hexadecimal, using the default key");
        key = ParseLinkKeyHex(kDefaultLinkKeyHex);
    }
    return key;
}

}  // namespace VoskGame::Network
