#pragma once
// Number-to-text conversions behind engine::text::Format. Each appends to `out` and returns
// false (appending nothing useful) when the format does not suit the number.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::text::detail {

// `bits` is the width of the argument's type (8..64): "X" shows the two's complement of it.
bool FormatSigned(std::string& out, int64_t value, int bits, std::string_view format);
bool FormatUnsigned(std::string& out, uint64_t value, int bits, std::string_view format);
bool FormatDouble(std::string& out, double value, std::string_view format);
bool FormatFloat(std::string& out, float value, std::string_view format);

}  // namespace engine::text::detail
