/*
 * Drives a bounded series of connection attempts as a state machine that advances only when
 * polled. Connect resumes once per frame and calls Poll, which moves from Begin through Pause to
 * Wait, and then either to Done or back to Begin for the next attempt.
 */
#include "net/tcp_client_connector.h"

#include "engine/log.h"
#include "net/network_helper.h"

namespace VoskGame::Network {

using Util::NetworkHelper;

engine::Task TcpClientConnector::Connect() {
    while (!Poll()) co_await engine::NextFrame();
}

bool TcpClientConnector::Poll() {
    for (;;) {
        uint64_t now = NetworkHelper::GetMonotonicTickCount();
        switch (_phase) {
        case Phase::Done:
            return true;
        case Phase::Begin:
            ++_times_tryopen;
            _last_time = now;
            _phase = Phase::Pause;
            [[fallthrough]];
        case Phase::Pause:
            // Before the third attempt the table gives 2, so 2 * 1000 = 2000 ms must pass; the
            // first entry is 0 and lets the attempt start in the same poll.
            if (now < _last_time + _time_tryopen[_times_tryopen - 1] * 1000) return false;
            engine::Log::Info("第" + std::to_string(_times_tryopen) + "次尝试连接...");
            _pending = _client ? _client->ConnectAsync() : nullptr;
            if (!_pending) {
                // The transport has closed its socket already.
                _phase = _times_tryopen >= 5 ? Phase::Done : Phase::Begin;
                continue;
            }
            _last_time = now;
            _phase = Phase::Wait;
            return false;
        case Phase::Wait:
            if (!_pending->IsCompleted() && now < _last_time + kConnectTimeout) return false;
            if (_client->Connected()) {
                Connected = true;
                _phase = Phase::Done;
                return true;
            }
            _client->Close();
            _pending.reset();
            _phase = _times_tryopen >= 5 ? Phase::Done : Phase::Begin;
            continue;
        }
    }
}

}  // namespace VoskGame::Network
