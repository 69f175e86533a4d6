#pragma once
// The dev server's file-server mode: serves a folder over HTTP on loopback (GET and HEAD; a
// query such as "?v=..." is ignored), logs every request and takes faults per path glob, for
// every matching request or the first k only.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace devserver {

struct FileFault {
    enum class Kind { Drop, Corrupt, NotFound, Length, Slow };
    std::string glob;  // shell pattern over the request path, e.g. "/Android/lua_*"
    Kind kind = Kind::NotFound;
    int64_t value = 0;    // drop: body bytes sent before the close; length: change of the declared
                          // length; slow: bytes per second
    int remaining = -1;   // requests still taking it; -1: all of them
    std::string text;     // as given
};

// "GLOB=SPEC" or "GLOB=SPEC@K" (first K matching requests), SPEC one of drop:N, corrupt, 404,
// length:+N, length:-N, slow:BPS.
std::optional<FileFault> ParseFileFault(const std::string& text, std::string& error);

class FileServer {
public:
    struct Request {
        std::string method;
        std::string path;
        int status = 0;
        int64_t bytes = 0;  // body bytes meant to be sent
        std::string fault;  // the fault taken, empty for none
    };

    explicit FileServer(std::string root);
    ~FileServer();
    FileServer(const FileServer&) = delete;
    FileServer& operator=(const FileServer&) = delete;

    // Loopback hosts only ("127.x.y.z", "::1", "localhost"); port 0 picks a free one.
    bool Start(const std::string& host, int port, std::string& error);
    void Stop();
    int Port() const { return m_port; }
    std::string BaseUrl() const;

    void AddFault(FileFault fault);
    void ClearFaults();
    std::vector<Request> Requests() const;
    // Requests whose path matches the glob.
    size_t Count(const std::string& glob) const;
    void ClearRequests();
    // Called on the server's threads after each request (the dev server prints them).
    void SetRequestLog(std::function<void(const Request&)> log) { m_log = std::move(log); }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_root;
    std::string m_host;
    int m_port = 0;
    std::thread m_thread;
    std::function<void(const Request&)> m_log;
    mutable std::mutex m_mutex;
    std::vector<FileFault> m_faults;
    std::vector<Request> m_requests;
};

}  // namespace devserver
