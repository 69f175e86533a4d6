#pragma once
// The login phases: small stepwise tasks the login manager runs one after another, resumed once
// per frame on the main thread. Time-outs are measured on the monotonic clock and reached only
// when more than the limit has passed since the request went out.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/task.h"

// What a verifying phase waits for: the verdict callback, the lost-connection callback, a time-out.
class VerifyWait {
public:
    enum class ErrorCode : int32_t { ERROR_NONE = 0, ERROR_NETWORK = 1, ERROR_VERIFY = 2 };
    enum class Status : int32_t { NONE = 0, VERIFIED_SUCCESS = 1, VERIFIED_FAILED = 2 };

    ErrorCode errorcode() const { return _errorcode; }
    void OnDisconnect() { _closed = true; }
    virtual void OnVerified(bool success) { _status = success ? Status::VERIFIED_SUCCESS : Status::VERIFIED_FAILED; }
    virtual ~VerifyWait() = default;

protected:
    // The log lines of one wait: verified, refused, timed out, connection lost.
    struct Texts {
        const char* success;
        const char* failed;
        const char* timeout;
        const char* closed;
    };
    void Reset();
    // Waits frame by frame for the verdict (checked first), the time-out, then the lost connection;
    // a lost connection makes the result ERROR_NETWORK even after a verdict.
    engine::Task WaitVerdict(uint64_t timeoutMs, Texts texts);

    uint64_t _last_time = 0;
    bool _closed = false;
    Status _status = Status::NONE;
    ErrorCode _errorcode = ErrorCode::ERROR_NONE;
};

// Connect to a login server and have the account verified (LoginReq answered by LoginRep).
class ProcessLoginVerify : public VerifyWait {
public:
    static constexpr uint64_t kVerifyTimeout = 20000;
    engine::Task Start();
};

// Connect to a game server and present the login server's ticket (TokenLoginReq / TokenLoginRep),
// trying the game addresses in random order.
class ProcessGameVerify : public VerifyWait {
public:
    static constexpr uint64_t kVerifyTimeout = 10000;
    engine::Task Start();
    engine::Task Verify(std::string host, int32_t port);
};

// After a lost connection: reconnect to the same game server and present the ticket again. A
// successful verdict resends the unacknowledged packets at once, before anything else can take a
// send number.
class ProcessGameReverify : public VerifyWait {
public:
    static constexpr uint64_t kVerifyTimeout = 5000;
    engine::Task Start();
    void OnVerified(bool success) override;
    bool Resent() const { return _resent; }

private:
    bool _resent = false;
};

// Resends the packets the server had not acknowledged (unless the verdict already did).
class ProcessDataRetrans {
public:
    explicit ProcessDataRetrans(bool alreadyResent = false) : _already(alreadyResent) {}
    engine::Task Start();
    bool Success() const { return _success; }

private:
    bool _already;
    bool _success = false;
};

// The enter-game gate: waits for the game server's ready notice, shows the queue while the server
// reports a position, then asks for the role list. Made with std::make_shared.
class ProcessGameEnter : public std::enable_shared_from_this<ProcessGameEnter> {
public:
    enum class Status : int32_t { NONE = 0, WAIT = 1, QUEUE = 2, READY = 3, CANCEL = 4 };
    static constexpr uint64_t kQueueSyncInterval = 2000;
    static constexpr uint64_t kPannelRefreshInterval = 1000;

    engine::Task Start();
    void Wait();
    void Queue(int32_t waitnum);
    void Ready();
    void Close();
    void QueueInfoReq();
    Status status() const { return _status; }
    int32_t waitNumber() const { return _wait_number; }

private:
    engine::Task StartWait();
    engine::Task StartQueue();
    uint64_t _last_time_sync = 0;
    uint64_t _last_time_refresh = 0;
    int32_t _wait_number = 0;
    Status _status = Status::NONE;
};

// Watches for a lost connection and then starts the re-login, unless closed first.
class ProcessAutoReloginWait {
public:
    engine::Task Start();
    void Close() { _canceled = true; }
    void OnDisconnect() { _closed = true; }

private:
    bool _canceled = false;
    bool _closed = false;
};

// The hint text 39 with the queue position.
std::string QueueHintText(int32_t waitnum);
