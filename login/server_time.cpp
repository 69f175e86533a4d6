#include "login/server_time.h"

#include <cstdint>

#include "engine/clock.h"

int64_t ServerTime::_deltalocaltime = 0;
int64_t ServerTime::_deltautctime = 0;

namespace {
// The device's clocks as plain calendar values: the local one runs ahead by the zone offset.
double DeviceUtc() { return double(engine::Clock::UtcNowMillis()); }
double DeviceLocal() { return double(engine::Clock::LocalNowMillis()); }

// Truncation toward zero; values a 64-bit integer cannot hold saturate instead of being undefined.
int64_t ToInt64(double v) {
    if (!(v > -9223372036854775808.0)) return v != v ? 0 : INT64_MIN;
    if (v >= 9223372036854775808.0) return INT64_MAX;
    return int64_t(v);
}
uint64_t ToUint64(double v) {
    if (!(v > 0)) return 0;
    if (v >= 18446744073709551616.0) return UINT64_MAX;
    return uint64_t(v);
}
}  // namespace

void ServerTime::Init(double serverUtcMillis, double serverLocalMillis) {
    _deltautctime = ToInt64(serverUtcMillis - DeviceUtc());
    _deltalocaltime = ToInt64(serverLocalMillis - DeviceLocal());
}

uint64_t ServerTime::GetCurTime() { return ToUint64(DeviceUtc() + double(_deltautctime)); }

uint64_t ServerTime::GetCurLocalTime() { return ToUint64(DeviceLocal() + double(_deltalocaltime)); }

void ServerTimeSyncReceiver::OnServerTimeSync(const Packet::ServerTimeSync& msg) {
    ServerTime::Init(double(msg.time()), double(msg.local_time()));
}
