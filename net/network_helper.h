#pragma once
// Clocks of the network layer and debugging dumps of packets.
#include <cstdint>
#include <span>
#include <string>

namespace VoskGame::Util {

class NetworkHelper {
public:
    // Milliseconds since 1970-01-01 00:00 UTC; a date, so it moves when the device clock is set.
    static uint64_t GetTickCount();
    // Milliseconds on the monotonic clock; every time-out is measured on this one.
    static uint64_t GetMonotonicTickCount();

    // Dumps one payload at information level. Release builds (NDEBUG) print the head only: the
    // body may carry passwords and tokens.
    static void PrintDataSend(std::span<const uint8_t> payload);
    static void PrintDataRecv(std::span<const uint8_t> payload);

    // "yyyy-MM-dd HH:mm:ss.ffff" of the local time.
    static std::string FormatLocalTime(int64_t localMillis);
    // Every byte as two upper-case hexadecimal characters followed by one blank.
    static std::string HexDump(std::span<const uint8_t> bytes);
};

}  // namespace VoskGame::Util
