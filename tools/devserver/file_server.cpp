/*
 * Serves a folder over HTTP on the loopback interface for tests and can spoil chosen answers on
 * purpose. Start binds the port and runs the library's server on its own thread; Stop ends that
 * thread, and the destructor calls it. A GET is mapped to a file below the root, checked against
 * the list of faults, answered, and then recorded. Faults and recorded requests are shared between
 * the server's threads and the caller, and a mutex guards both lists.
 */
#include "tools/devserver/file_server.h"

#include <arpa/inet.h>
#include <fnmatch.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/path.h"

namespace fs = std::filesystem;

namespace devserver {

namespace {

// from_chars takes no leading plus, so it is removed first. The whole text has to be used up:
// "+12" gives 12, while "12x" and "" fail.
bool ParseInt(std::string_view text, int64_t& out) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// With flags 0 a star also matches slashes, so "*.txt" covers "/Android/files.txt".
bool Matches(const std::string& glob, const std::string& path) { return fnmatch(glob.c_str(), path.c_str(), 0) == 0; }

// The library listens with a backlog of 5: ten clients connecting at once lose connection
// attempts to the kernel, each retried a second later. The listening socket of the port gets
// a deeper backlog (listening again only changes the backlog).
void DeepenBacklog(int port) {
    std::error_code ec;
    for (auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int listening = 0;
        socklen_t optlen = sizeof listening;
        // Descriptors that are no sockets fail here and are skipped, and the next test drops
        // sockets that do not listen.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) continue;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optlen) != 0 || !listening) continue;
        int bound = addr.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
                    : addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                                 : -1;
        if (bound == port) ::listen(fd, SOMAXCONN);
    }
}

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

}  // namespace

// Reads text such as "*.txt=drop:100@2": the glob "*.txt", the kind Drop with value 100, for the
// first 2 matching requests. The split is at the last equals sign, so the glob may contain one
// itself. Without "@K", remaining keeps its default.
std::optional<FileFault> ParseFileFault(const std::string& text, std::string& error) {
    FileFault fault;
    fault.text = text;
    size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) {
        error = "a fault is GLOB=SPEC[@K]: " + text;
        return std::nullopt;
    }
    fault.glob = text.substr(0, eq);
    std::string spec = text.substr(eq + 1);
    if (size_t at = spec.rfind('@'); at != std::string::npos) {
        int64_t k = 0;
        if (!ParseInt(spec.substr(at + 1), k) || k <= 0) {
            error = "bad request count in fault: " + text;
            return std::nullopt;
        }
        fault.remaining = int(k);
        spec.resize(at);
    }
    std::string name = spec.substr(0, spec.find(':'));
    std::string value = spec.find(':') == std::string::npos ? "" : spec.substr(spec.find(':') + 1);
    bool ok = true;
    if (name == "drop") {
        fault.kind = FileFault::Kind::Drop;
        ok = ParseInt(value, fault.value) && fault.value >= 0;
    } else if (name == "corrupt" && value.empty()) {
        fault.kind = FileFault::Kind::Corrupt;
    } else if (name == "404" && value.empty()) {
        fault.kind = FileFault::Kind::NotFound;
    } else if (name == "length") {
        fault.kind = FileFault::Kind::Length;
        // The sign is mandatory, as it tells whether too much or too little is declared. Zero is
        // refused because it would change nothing.
        ok = (value.starts_with('+') || value.starts_with('-')) && ParseInt(value, fault.value) && fault.value != 0;
    } else if (name == "slow") {
        fault.kind = FileFault::Kind::Slow;
        ok = ParseInt(value, fault.value) && fault.value > 0;
    } else {
        ok = false;
    }
    if (!ok) {
        error = "unknown fault (drop:N, corrupt, 404, length:+N, length:-N, slow:BPS): " + spec;
        return std::nullopt;
    }
    return fault;
}

struct FileServer::Impl {
    httplib::Server server;
};

FileServer::FileServer(std::string root) : m_impl(std::make_unique<Impl>()), m_root(std::move(root)) {}

// The thread has to be joined before its member is destroyed, since destroying a joinable
// std::thread ends the program.
FileServer::~FileServer() { Stop(); }

std::string FileServer::BaseUrl() const {
    std::string host = m_host.find(':') != std::string::npos ? "[" + m_host + "]" : m_host;
    return "http://" + host + ":" + std::to_string(m_port);
}

void FileServer::AddFault(FileFault fault) {
    std::lock_guard lock(m_mutex);
    m_faults.push_back(std::move(fault));
}

void FileServer::ClearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

std::vector<FileServer::Request> FileServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t FileServer::Count(const std::string& glob) const {
    std::lock_guard lock(m_mutex);
    return size_t(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request& r) { return Matches(glob, r.path); }));
}

void FileServer::ClearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool FileServer::Start(const std::string& host, int port, std::string& error) {
    // Tested before any socket is opened, so a refused host leaves nothing to undo.
    if (!IsLoopback(host)) {
        error = "the file server serves loopback only, not " + host;
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(m_root, ec)) {
        error = "no folder to serve: " + m_root;
        return false;
    }
    m_host = host;
    auto& server = m_impl->server;
    // headers and body go out at once (no wait for the client's delayed acknowledgement)
    server.set_tcp_nodelay(true);
    // A connection ends after one request, so a fault that breaks a connection affects no other
    // request.
    server.set_keep_alive_max_count(1);
    // The third-pay query of the login flow: every user may pay through the third party.
    server.Post("/thirdpay", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content(R"({"code":100000})", "application/json");
        Request logged{req.method, req.path, 200, int64_t(res.body.size()), {}};
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(logged);
        }
        if (m_log) m_log(logged);
    });
    server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        // Starts as 404 and becomes 200 only once a regular file has been read.
        Request logged{req.method, req.path, 404, 0, {}};
        // All leading slashes are cut, because SafeJoin is given a path relative to the root:
        // "//a/b" becomes "a/b", and "/" becomes empty.
        std::optional<std::string> file = engine::SafeJoin(m_root, req.path.substr(req.path.find_first_not_of('/') == std::string::npos
                                                                                        ? req.path.size()
                                                                                        : req.path.find_first_not_of('/')));
        std::error_code fec;
        // Shared because the content provider below runs after this handler has returned and still
        // needs the bytes.
        auto body = std::make_shared<std::string>();
        if (file && fs::is_regular_file(*file, fec)) {
            std::ifstream in(*file, std::ios::binary);
            body->assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            logged.status = 200;
        }
        std::optional<FileFault> fault;
        {
            // The first matching fault in the order of adding wins. A positive count goes down by
            // one per match, zero means used up, and a negative count never ends. A match is
            // counted even when the file does not exist. The fault is copied so that the answer
            // can be built without the lock.
            std::lock_guard lock(m_mutex);
            for (FileFault& f : m_faults)
                if (f.remaining != 0 && Matches(f.glob, req.path)) {
                    if (f.remaining > 0) --f.remaining;
                    fault = f;
                    break;
                }
        }
        if (logged.status == 200 && fault) logged.fault = fault->text;
        if (logged.status != 200 || (fault && fault->kind == FileFault::Kind::NotFound)) {
            res.status = 404;
            logged.status = 404;
        } else if (!fault) {
            res.set_content(*body, "application/octet-stream");
            logged.bytes = int64_t(body->size());
        } else if (fault->kind == FileFault::Kind::Corrupt) {
            // An empty body gets one byte so that there is something to flip. Otherwise the length
            // stays the same and one byte in the middle changes, at index 5 of 10, so a size check
            // alone does not notice it.
            if (body->empty()) body->push_back('\0');
            (*body)[body->size() / 2] = char((*body)[body->size() / 2] ^ 0x5A);
            res.set_content(*body, "application/octet-stream");
            logged.bytes = int64_t(body->size());
        } else {
            // the body goes out through a provider: cut, mis-declared or slowed
            int64_t size = int64_t(body->size());
            // For a file of 100 bytes, "length:+20" declares 120 and sends 100, "length:-30"
            // declares and sends 70, and "drop:40" declares 100 and sends 40.
            int64_t declared = fault->kind == FileFault::Kind::Length ? std::max<int64_t>(0, size + fault->value) : size;
            int64_t send = fault->kind == FileFault::Kind::Drop ? std::min(fault->value, size) : std::min(declared, size);
            // In these cases less is sent than was declared, so the connection has to be broken
            // off or the client would go on waiting for the rest.
            bool closeAfter = fault->kind == FileFault::Kind::Drop || (fault->kind == FileFault::Kind::Length && fault->value > 0);
            int64_t bps = fault->kind == FileFault::Kind::Slow ? fault->value : 0;
            logged.bytes = send;
            res.set_content_provider(size_t(declared), "application/octet-stream",
                                     [body, send, closeAfter, bps](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Returning false makes the library abandon the answer,
                                         // which closes the connection.
                                         if (int64_t(offset) >= send) return !closeAfter;
                                         size_t chunk = size_t(send - int64_t(offset));
                                         if (bps > 0) {
                                             // Sends about a twentieth of a second's worth at a
                                             // time: at 1000 bytes per second, 50 bytes after a
                                             // wait of 50 ms. Below 20 bytes per second it is one
                                             // byte at a time with a longer wait.
                                             chunk = std::min(chunk, size_t(std::max<int64_t>(1, bps / 20)));
                                             std::this_thread::sleep_for(std::chrono::milliseconds(1000 * int64_t(chunk) / bps));
                                         }
                                         sink.write(body->data() + offset, chunk);
                                         return true;
                                     });
        }
        std::function<void(const Request&)> log;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(logged);
            // Copied under the lock and called after it is released, so the callback may itself
            // call Count or Requests without a deadlock.
            log = m_log;
        }
        if (log) log(logged);
    });
    // Port 0 lets the system choose a free port; m_port then holds the real one, which BaseUrl
    // uses.
    m_port = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (m_port <= 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port);
        return false;
    }
    // Has to come after the bind, as it looks for the listening socket of this port.
    DeepenBacklog(m_port);
    // Start waits until the server reports that it is running, so the caller can connect or call
    // Stop straight away.
    m_thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void FileServer::Stop() {
    // There is no thread to join when Start failed or Stop has already run, so repeated calls do
    // nothing.
    if (!m_thread.joinable()) return;
    // Stopping comes first, because the thread stays in listen_after_bind until then and the join
    // would never return.
    m_impl->server.stop();
    m_thread.join();
}

}  // namespace devserver
