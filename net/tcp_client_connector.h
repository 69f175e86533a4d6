#pragma once
// Patient connect: up to five attempts after pauses of 0, 1, 2, 4 and 8 s, 2 s each. Durations
// are measured on the monotonic clock, so a change of the device's date neither stalls nor fires them.
#include <cstdint>
#include <memory>

#include "engine/task.h"
#include "net/tcp_client.h"

namespace VoskGame::Network {

class TcpClientConnector {
public:
    static constexpr uint64_t kConnectTimeout = 2000;

    explicit TcpClientConnector(std::shared_ptr<TcpClient> client) : _client(std::move(client)) {}

    // The stepwise task; it polls once per frame until the outcome is known.
    engine::Task Connect();
    // One poll; true once the connector has ended (Connected then holds the outcome).
    bool Poll();

    const TcpClient::PendingConnect* Pending() const { return _pending.get(); }
    int Attempts() const { return _times_tryopen; }

    bool Connected = false;

private:
    enum class Phase { Begin, Pause, Wait, Done };

    std::shared_ptr<TcpClient> _client;
    std::shared_ptr<TcpClient::PendingConnect> _pending;
    uint64_t _last_time = 0;
    int32_t _times_tryopen = 0;
    static constexpr uint64_t _time_tryopen[5] = {0, 1, 2, 4, 8};
    Phase _phase = Phase::Begin;
};

}  // namespace VoskGame::Network
