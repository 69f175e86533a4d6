#pragma once
// The content's signatures. The packer signs "files.txt" and the launch files (Ed25519, the
// signature in a file of the same name + ".sig" beside each); the client checks them against the
// content's public key: the setting "ContentPublicKey" when it is set, else the key the packer
// wrote into the package ("content.pub" in the platform folder). Without either nothing is
// checked. A signed "files.txt" states the version of the content it lists ("version 1.0.1", a
// line every list reader passes over), so an older list signed with the same key is refused.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/task.h"

namespace ContentSignature {

inline constexpr const char* kPublicKeyKey = "ContentPublicKey";
inline constexpr const char* kPackagedKeyFile = "content.pub";
inline constexpr const char* kSuffix = ".sig";
inline constexpr const char* kVersionLine = "version ";

// The public key in force (hex), empty when nothing is checked. The packaged key is read once.
std::string PublicKey();
// Drops the packaged key read so far, as a new process would.
void ForgetPackagedKey();
// Empty when the bytes may be taken: no key in force, or a valid signature of them under it;
// otherwise why not. No signature (none) fails wherever a key is in force.
std::string Check(std::span<const uint8_t> bytes, const std::optional<std::vector<uint8_t>>& signature);
// One plain request for the signature beside a file (`fileUrl` without a query); `out` stays
// none when it does not arrive.
engine::Task Fetch(std::string fileUrl, std::optional<std::vector<uint8_t>>* out);
// The content version a list states, none when it states none.
std::optional<std::string> ListVersion(std::string_view filesTxt);

}  // namespace ContentSignature
