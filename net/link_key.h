#pragma once
// The link key of the RC4 streams: a setting shared with the servers, stored as hexadecimal text
// under "NetLinkKey". Its default is the deployment value. Never logged.
#include <cstdint>
#include <string_view>
#include <vector>

namespace VoskGame::Network {

inline constexpr std::string_view kLinkKeySetting = "NetLinkKey";
inline constexpr std::string_view kDefaultLinkKeyHex = "5a3c9e17b2d4f068";

// Hex text to bytes; empty when the text is not an even number of hex digits (1 to 256 bytes).
std::vector<uint8_t> ParseLinkKeyHex(std::string_view hex);
// The configured key, falling back (with a warning that does not show the value) to the default.
std::vector<uint8_t> LoadLinkKey();

}  // namespace VoskGame::Network
