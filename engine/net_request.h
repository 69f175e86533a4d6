#pragma once
// Web requests over libcurl: GET to memory or to a file with progress, HEAD with status, POST
// of a form, time-outs and cancel. Every request runs on one shared worker thread, whose
// connections later requests to the same server reuse; it is completed on the main thread in the
// frame's task phase (World::Track), where its continuations run. A request dropped or aborted
// before it ends is cancelled.
//
// Every request speaks http or https only, stops at a body size limit, gives up on a server that
// does not connect or that sends too slowly, and follows a GET's or HEAD's redirects only to https,
// or from loopback to loopback over http (the limits are settings, below).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/task.h"

namespace engine {

class WebRequest : public AsyncOperation, public std::enable_shared_from_this<WebRequest> {
public:
    enum class Method { Get, Head, Post };
    // Settings read when a request is sent (integers, or texts holding one), with defaults.
    static constexpr const char* kMaxBytesKey = "WebRequest.MaxBytes";  // a body limit where none is set
    static constexpr int64_t kMaxBytesDefault = 256 << 20;
    static constexpr const char* kConnectTimeoutKey = "WebRequest.ConnectTimeoutSeconds";
    static constexpr int64_t kConnectTimeoutDefault = 15;
    // A transfer slower than the limit for that many seconds fails.
    static constexpr const char* kLowSpeedLimitKey = "WebRequest.LowSpeedBytesPerSecond";
    static constexpr int64_t kLowSpeedLimitDefault = 64;
    static constexpr const char* kLowSpeedTimeKey = "WebRequest.LowSpeedSeconds";
    static constexpr int64_t kLowSpeedTimeDefault = 30;
    static constexpr int kMaxRedirects = 5;
    // An integer setting, also when it was stored as text (a command-line setting); the fallback
    // when it is absent, not a number or not above 0.
    static int64_t NumberSetting(const char* key, int64_t fallback);
    enum class Result { InProgress, Success, ConnectionError, ProtocolError };
    using Form = std::vector<std::pair<std::string, std::string>>;

    static std::shared_ptr<WebRequest> Get(std::string url);
    // Writes the body to a temporary file next to `path` and renames it on success; nothing is
    // left under `path` after a failure.
    static std::shared_ptr<WebRequest> GetFile(std::string url, std::string path);
    static std::shared_ptr<WebRequest> Head(std::string url);
    static std::shared_ptr<WebRequest> Post(std::string url, Form form);
    ~WebRequest() override;

    // Whole-request time-out in seconds (0: none); set before sending.
    int timeout = 0;
    // The most body bytes taken (0: the setting "WebRequest.MaxBytes"); a longer body fails the
    // request as soon as it passes the limit. Set before sending.
    uint64_t maxBytes = 0;
    // Hash the body (MD5); set before sending. A body of up to kMainThreadHashBytes is hashed
    // on the main thread as the request completes: the one worker serves every transfer, and
    // hashing there holds up the others (ten bundles of a patch at a time). A longer one, or one
    // written to a file, is hashed on the worker as it arrives, so that no frame waits on it.
    bool hashBody = false;
    static constexpr uint64_t kMainThreadHashBytes = 256 << 10;
    // Where the worker stores a successful body, in one write, instead of handing it over in
    // memory (empty: in memory; also when the write fails); set before sending. Once done the
    // file is the caller's to take (TakeStoredFile); a request that fails, or is dropped or
    // disposed before then, removes it.
    std::string storeTo;
    // Starts the transfer; returns itself (an operation to wait for).
    std::shared_ptr<WebRequest> Send();
    // Cancels a running transfer; it completes with the error "Request aborted".
    void Abort();
    // Abort and drop the received bytes.
    void Dispose();

    const std::string& url() const { return m_url; }
    Method method() const { return m_method; }
    Result result() const { return m_result; }
    bool isNetworkError() const { return m_result == Result::ConnectionError; }
    bool isHttpError() const { return m_result == Result::ProtocolError; }
    // Empty on success.
    const std::string& error() const { return m_error; }
    long responseCode() const { return m_responseCode; }
    // 0..1 while running (0 while the size is unknown), 1 when done.
    float downloadProgress() const;
    uint64_t downloadedBytes() const;
    const std::vector<uint8_t>& data() const { return m_data; }
    // The file the body was stored in (storeTo), now the caller's; empty when none was stored or
    // it was taken before.
    std::string TakeStoredFile();
    std::string text() const { return std::string(m_data.begin(), m_data.end()); }
    // With hashBody: the MD5 of the body as 32 lower-case hexadecimal characters once the request
    // has succeeded; empty otherwise.
    const std::string& bodyMd5() const { return m_bodyMd5; }

    struct State;

private:
    WebRequest() = default;
    void Finish();
    void DropStoredFile();
    std::string m_url;
    std::string m_path;
    Method m_method = Method::Get;
    Form m_form;
    bool m_sent = false;
    Result m_result = Result::InProgress;
    std::string m_error;
    long m_responseCode = 0;
    std::vector<uint8_t> m_data;
    std::string m_bodyMd5;
    std::string m_storedFile;
    std::shared_ptr<State> m_state;
};

}  // namespace engine
