/*
 * Supplies the network layer's timestamps and logs packets for debugging. Both print functions go
 * through Dump, which decodes the head, stamps the entry with the local time and, in builds
 * without NDEBUG, adds the payload as hexadecimal. No state is kept between calls.
 */
#include "net/network_helper.h"

#include <ctime>

#include <fmt/format.h>

#include "engine/clock.h"
#include "engine/log.h"
#include "net/packet.h"

namespace VoskGame::Util {

uint64_t NetworkHelper::GetTickCount() { return uint64_t(engine::Clock::UtcNowMillis()); }

uint64_t NetworkHelper::GetMonotonicTickCount() { return uint64_t(engine::Clock::MonotonicMillis()); }

std::string NetworkHelper::FormatLocalTime(int64_t localMillis) {
    // Rounds down rather than toward zero, so the remainder stays within 0 to 999: -1 gives secs
    // -1 and ms 999.
    int64_t secs = localMillis >= 0 ? localMillis / 1000 : (localMillis - 999) / 1000;
    int64_t ms = localMillis - secs * 1000;
    time_t t = time_t(secs);
    tm parts{};
    // localMillis already includes the zone offset, so the UTC breakdown is used; localtime_r
    // would add the offset twice.
    gmtime_r(&t, &parts);
    // The four fraction digits come from ms * 10: 7 ms prints as .0070.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:04}", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, ms * 10);
}

std::string NetworkHelper::HexDump(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    static const char* digits = "0123456789ABCDEF";
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

namespace {
void Dump(std::span<const uint8_t> payload, bool send) {
    Network::PacketHead head;
    // A payload under 6 bytes leaves the head at its zeros, which are then printed.
    head.ParseFromArray(payload);
    std::string now = NetworkHelper::FormatLocalTime(engine::Clock::LocalNowMillis());
    engine::Log::Info(fmt::format(fmt::runtime(send ? "{0}：[消息发送]，消息ID:{1}, 消息序号:{2}, 确认序号:{3}"
                                       : "{0}：[消息接收], 消息ID:{1}, 消息序号:{2}, 确认序号:{3}"),
                                  now, head._id, head._seq, head._ack));
#ifdef NDEBUG
    (void)payload;
#else
    std::string hex = NetworkHelper::HexDump(payload);
    if (send) engine::Log::Info(fmt::format("{0}：[发送数据], 长度:{1}, 内容:{2}", now, payload.size(), hex));
    else engine::Log::Info(fmt::format("{0}：[接收数据], 内容:{1}", now, hex));
#endif
}
}  // namespace

void NetworkHelper::PrintDataSend(std::span<const uint8_t> payload) { Dump(payload, true); }
void NetworkHelper::PrintDataRecv(std::span<const uint8_t> payload) { Dump(payload, false); }

}  // namespace VoskGame::Util
