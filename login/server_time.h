#pragma once
// The server's clocks as differences from the device's: set by the server's time sync, applied
// to the device clock on every read. Process-wide; a return to the update check keeps them.
#include <cstdint>

#include "net/message_sinks.h"

class ServerTime {
public:
    // Server UTC and server local time, milliseconds since 1970-01-01 00:00.
    static void Init(double serverUtcMillis, double serverLocalMillis);
    // Server UTC time now, milliseconds since the epoch.
    static uint64_t GetCurTime();
    // Server local (wall-clock) time now, milliseconds since the epoch.
    static uint64_t GetCurLocalTime();

    static int64_t DeltaUtc() { return _deltautctime; }
    static int64_t DeltaLocal() { return _deltalocaltime; }

private:
    static int64_t _deltalocaltime;
    static int64_t _deltautctime;
};

// PacketHandlerServerTimeSync's receiver.
class ServerTimeSyncReceiver : public VoskGame::Network::IServerTimeSink {
public:
    void OnServerTimeSync(const Packet::ServerTimeSync& msg) override;
};
