#pragma once
// Bytes to UTF-8 text the way the JSON readers take them: UTF-8 unless a byte-order mark says
// UTF-16 or UTF-32 (either byte order); the mark is dropped and ill-formed sequences become
// U+FFFD.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ClientFramework {

// A view of the bytes themselves when they are well-formed UTF-8, else of `storage`. Without
// `validate` UTF-8 bytes are only stripped of their mark (for readers that validate anyway).
std::string_view DecodeText(std::span<const uint8_t> bytes, std::string& storage, bool validate = true);

// Well-formed UTF-8 with every maximal ill-formed subsequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

}  // namespace ClientFramework
