/*
 * Runs HTTP transfers on a single libcurl worker thread and brings their results back to the main
 * thread. Send fills a State, queues it for the worker and gives World a poll function; the worker
 * drives the transfer, follows redirects hop by hop, hashes or stores the body and sets `done` as
 * its last step. The poll then calls Finish, which moves the outcome into the request. Between the
 * hand-over and `done`, the main thread keeps to the atomics and to what storeMutex guards.
 * Cancelling goes the other way: Abort raises a flag and wakes the worker, which ends the transfer
 * itself.
 */
#include "engine/net_request.h"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/log.h"
#include "engine/settings.h"
#include "engine/url.h"
#include "engine/world.h"

namespace engine {

// Held by shared_ptr from the request, its poll and the worker, so it outlives a request that is
// dropped in mid-transfer. The plain fields need no lock: they reach the worker through its queue
// mutex and come back through the store to `done`, which makes the earlier writes visible to a
// thread that reads it as true.
struct WebRequest::State {
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    // Counts the current hop's bytes; a followed redirect sets it back to 0.
    std::atomic<uint64_t> received{0};
    // Stays 0 until libcurl reports a size, which downloadProgress takes as unknown.
    std::atomic<uint64_t> total{0};
    // Written by the worker before `done`, read by the main thread after it.
    CURLcode code = CURLE_OK;
    std::string curlError;
    long status = 0;
    std::vector<uint8_t> body;
    uint64_t maxBytes = 0;
    bool tooLarge = false;
    // Opened by Send for a download to a file, closed by End or by the worker's destructor; null
    // while the body goes to memory.
    FILE* file = nullptr;
    // Set by Send when the temporary file cannot be opened, in which case no transfer starts, or
    // by OnWrite after a short write.
    bool writeFailed = false;
    EVP_MD_CTX* md5 = nullptr;  // the worker's alone while it runs
    bool workerHashes = false;  // the worker took over the digest (a long body, or a file)
    std::string bodyMd5;
    // The stored body: the worker writes it only while the request is not cancelled, and the
    // main thread removes it when the request goes before the file was taken.
    std::mutex storeMutex;
    // True while the file at storePath is this request's to remove; read and changed under
    // storeMutex.
    bool stored = false;
    // Set by Send before the worker takes the transfer; the worker's alone after.
    std::string url;  // the current hop's
    Method method = Method::Get;
    long timeoutSeconds = 0;
    long connectSeconds = 0;
    long lowSpeedLimit = 0;
    long lowSpeedSeconds = 0;
    bool hash = false;
    std::string postBody;
    std::string tempPath;
    std::string storePath;
    CURL* easy = nullptr;
    // libcurl writes here for as long as the easy handle exists, so the buffer must live as long
    // as the handle does.
    char errbuf[CURL_ERROR_SIZE] = {0};
    int hops = 0;
    // The reason FollowRedirect gave for stopping; End prefers it to libcurl's own text.
    std::string refused;
};

namespace {

using State = WebRequest::State;
using Method = WebRequest::Method;
constexpr int kMaxRedirects = WebRequest::kMaxRedirects;

// A redirect is followed to https, or over http from a loopback address to a loopback address.
bool MayRedirect(const std::string& from, const std::string& to) {
    return IsHttpsUrl(to) || (IsLoopbackHttpUrl(to) && IsLoopbackHttpUrl(from));
}

// Also called after a redirect, so that bytes hashed from the redirect's own body do not end up in
// the answer's digest. When the digest cannot be started the context is freed and set to null,
// which the later `s.md5` checks rely on.
void StartDigest(State& s) {
    s.workerHashes = false;
    if (s.md5 && EVP_DigestInit_ex(s.md5, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(s.md5);
        s.md5 = nullptr;
    }
}

// Two digits per byte, high half first: 0x4f becomes "4f", so the 16 bytes of an MD5 give 32
// characters.
std::string Hex(const unsigned char* bytes, unsigned int n) {
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int k = 0; k < n; ++k) {
        hex += kHex[bytes[k] >> 4];
        hex += kHex[bytes[k] & 15];
    }
    return hex;
}

// Called by libcurl on the worker for each piece of body. A return value other than `bytes` makes
// libcurl end the transfer with CURLE_WRITE_ERROR; the flags set before `return 0` record why.
size_t OnWrite(char* ptr, size_t size, size_t n, void* user) {
    auto* s = static_cast<State*>(user);
    size_t bytes = size * n;
    // Tested before the piece is kept, so what is held stays within maxBytes. With a limit of 100
    // and 90 received, 10 more are taken and 20 more are refused. The size check inside libcurl
    // does not cover a server that announces no length.
    if (s->received + bytes > s->maxBytes) {
        s->tooLarge = true;
        return 0;
    }
    if (s->file) {
        if (std::fwrite(ptr, 1, bytes, s->file) != bytes) {
            s->writeFailed = true;
            return 0;
        }
    } else {
        // as bytes, so the append is one copy rather than a conversion per char
        const auto* from = reinterpret_cast<const uint8_t*>(ptr);
        s->body.insert(s->body.end(), from, from + bytes);
    }
    // Once the worker has taken over the digest, each piece is added as it comes; before that, a
    // short body in memory is left for Finish to hash.
    if (s->md5 && s->workerHashes) {
        EVP_DigestUpdate(s->md5, ptr, bytes);
    } else if (s->md5 && (s->file || s->received + bytes > WebRequest::kMainThreadHashBytes)) {
        // from here on the worker hashes, starting with what it holds in memory
        s->workerHashes = true;
        // A file reaches this branch with its first piece, so that piece is all there is to hash.
        // In memory the piece was appended above, so the body already contains it: 250000 bytes
        // held plus 16000 new ones pass 262144, and all 266000 are hashed here in one go.
        if (s->file)
            EVP_DigestUpdate(s->md5, ptr, bytes);
        else
            EVP_DigestUpdate(s->md5, s->body.data(), s->body.size());
    }
    // Raised last, because the tests above add `bytes` to the old count.
    s->received += bytes;
    return bytes;
}

// A return value of 1 makes libcurl abort the transfer. libcurl passes 0 for an unknown size,
// which must not overwrite a known one.
int OnProgress(void* user, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<State*>(user);
    if (dltotal > 0) s->total = uint64_t(dltotal);
    return s->cancel ? 1 : 0;
}

// Every transfer runs on one worker thread over one multi handle, so transfers share its
// connections and no request pays for a thread of its own.
class TransferWorker {
public:
    // Built by the first Send; as a function static it is destroyed when the process ends, which
    // stops and joins the thread.
    static TransferWorker& Instance() {
        static TransferWorker worker;
        return worker;
    }
    // Wakes the worker if it runs (a request can go after it, while the process ends).
    static void Wake() {
        if (TransferWorker* w = s_running.load()) curl_multi_wakeup(w->m_multi);
    }
    void Add(std::shared_ptr<State> state) {
        {
            std::lock_guard lock(m_mutex);
            m_incoming.push_back(std::move(state));
        }
        // Ends a poll in progress, or makes the next one return at once, so a request added while
        // the worker is busy does not wait out the poll's time.
        curl_multi_wakeup(m_multi);
    }

private:
    TransferWorker() {
        // before the worker exists, so libcurl's own exit handlers run after it has stopped
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
        // Started once m_multi exists, since Run uses it straight away; the other members are
        // initialised before the constructor's body.
        m_thread = std::thread([this] { Run(); });
        s_running = this;
    }
    ~TransferWorker() {
        s_running = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        curl_multi_wakeup(m_multi);
        // m_active belongs to the worker, so it may be touched here only after the join. Easy
        // handles have to leave the multi handle and be cleaned up before the multi handle itself
        // is.
        m_thread.join();
        for (auto& s : m_active) {
            curl_multi_remove_handle(m_multi, s->easy);
            curl_easy_cleanup(s->easy);
            if (s->file) std::fclose(s->file);
            EVP_MD_CTX_free(s->md5);
        }
        curl_multi_cleanup(m_multi);
    }

    // One pass takes in new requests, ends the cancelled ones, lets libcurl move data, deals with
    // finished hops and then sleeps until there is something to do.
    void Run() {
        std::vector<std::shared_ptr<State>> incoming;
        for (;;) {
            {
                // Held just long enough to swap the lists, so that Add on another thread does not
                // wait while transfers are set up.
                std::lock_guard lock(m_mutex);
                if (m_stop) return;
                incoming.swap(m_incoming);
            }
            for (auto& s : incoming) Start(std::move(s));
            incoming.clear();
            // `i` stays put after End, which moves the last entry into the gap: with A, B, C and A
            // cancelled, End(0) leaves C, B, and C is looked at next.
            for (size_t i = 0; i < m_active.size();) {
                if (m_active[i]->cancel) {
                    // Any code but CURLE_OK keeps End from storing a partial body.
                    m_active[i]->code = CURLE_ABORTED_BY_CALLBACK;
                    End(i);
                } else {
                    ++i;
                }
            }
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int queued = 0;
            // Both FollowRedirect and End take the handle out of the multi handle, after which the
            // message is no longer valid; its result is therefore copied first.
            while (CURLMsg* m = curl_multi_info_read(m_multi, &queued)) {
                if (m->msg != CURLMSG_DONE) continue;
                auto at = std::find_if(m_active.begin(), m_active.end(), [&](auto& s) { return s->easy == m->easy_handle; });
                if (at == m_active.end()) continue;
                (*at)->code = m->data.result;
                size_t i = size_t(at - m_active.begin());
                // False means that this hop was the last one, whether it succeeded, failed or was
                // refused a redirect.
                if (!FollowRedirect(**at)) End(i);
            }
            // Sleeps for at most 1000 ms, less when a socket has activity, libcurl has a timer due
            // or curl_multi_wakeup is called.
            curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        }
    }

    void Start(std::shared_ptr<State> s) {
        // Completed here without entering m_active, so End never sees a request that has no easy
        // handle. The code and the text are set before `done`, as the main thread reads them after
        // it.
        if (s->writeFailed) {
            s->code = CURLE_WRITE_ERROR;
            s->curlError = "cannot create " + s->tempPath;
            s->done = true;
            return;
        }
        CURL* h = s->easy = curl_easy_init();
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, s->errbuf);
        // Keeps libcurl from using signals for its time-outs, which is not thread-safe in a
        // program with several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        // redirects are followed below, each target checked
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, s->connectSeconds);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, s->lowSpeedLimit);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, s->lowSpeedSeconds);
        // curl_off_t is signed, so a limit above INT64_MAX is cut to it rather than turning
        // negative.
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::min<uint64_t>(s->maxBytes, INT64_MAX)));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnWrite);
        // A raw pointer is enough: m_active holds the State until End or the destructor has
        // cleaned up the handle.
        curl_easy_setopt(h, CURLOPT_WRITEDATA, s.get());
        // libcurl calls the progress function only when this is 0.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, s.get());
        if (s->timeoutSeconds > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, s->timeoutSeconds);
        if (s->method == Method::Head) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        if (s->method == Method::Post) {
            // The size must be set before the body is copied: COPYPOSTFIELDS takes that many
            // bytes, and would otherwise measure the text up to its first zero byte.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(s->postBody.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, s->postBody.c_str());
        }
        if (s->hash) {
            s->md5 = EVP_MD_CTX_new();
            StartDigest(*s);
        }
        curl_easy_setopt(h, CURLOPT_URL, s->url.c_str());
        curl_multi_add_handle(m_multi, h);
        m_active.push_back(std::move(s));
    }

    // A finished hop that answered with a redirect the rules allow starts again at its target.
    bool FollowRedirect(State& s) {
        char* location = nullptr;
        long status = 0;
        curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(s.easy, CURLINFO_REDIRECT_URL, &location);
        // A redirect answering a POST, or one without a target, is the final answer. A POST
        // answered with 302 ends with CURLE_OK and status 302, which Finish counts as a success
        // because it is below 400.
        if (s.code != CURLE_OK || s.method == Method::Post || status < 300 || status >= 400 || !location) return false;
        // `hops` counts the redirects already followed: the fifth is followed while it is 4, and a
        // sixth finds it at 5 and fails.
        if (s.hops == kMaxRedirects) {
            s.code = CURLE_TOO_MANY_REDIRECTS;
            s.refused = "more than " + std::to_string(kMaxRedirects) + " redirects";
            return false;
        }
        if (!MayRedirect(s.url, location)) {
            s.code = CURLE_UNSUPPORTED_PROTOCOL;
            s.refused = "refused redirect to " + std::string(location) + " (https, or http from loopback to loopback only)";
            return false;
        }
        // Copied before the handle is used again, since `location` points into memory that the
        // handle owns.
        s.url = location;
        ++s.hops;
        // the redirect's own body is not the answer
        s.body.clear();
        s.received = 0;
        s.total = 0;
        // The flush empties the stdio buffer so that old bytes cannot land after the cut, and the
        // seek is needed because ftruncate leaves the position alone. After a redirect page of 300
        // bytes, the answer would otherwise start at offset 300 behind a gap.
        if (s.file && (std::fflush(s.file) != 0 || ftruncate(fileno(s.file), 0) != 0 || std::fseek(s.file, 0, SEEK_SET) != 0)) {
            s.code = CURLE_WRITE_ERROR;
            s.refused = "cannot write " + s.tempPath;
            return false;
        }
        StartDigest(s);
        // An easy handle begins a new transfer when it is added again, so it is removed, given the
        // new URL and put back. Open connections stay with the multi handle.
        curl_multi_remove_handle(m_multi, s.easy);
        curl_easy_setopt(s.easy, CURLOPT_URL, s.url.c_str());
        curl_multi_add_handle(m_multi, s.easy);
        return true;
    }

    // Ends the active transfer at `i`: its digest, its stored body and its file are finished
    // before the main thread sees it done.
    void End(size_t i) {
        // Takes its own reference first, then fills the gap with the last entry; the order of
        // m_active is not kept.
        std::shared_ptr<State> held = std::move(m_active[i]);
        m_active[i] = std::move(m_active.back());
        m_active.pop_back();
        State& s = *held;
        curl_multi_remove_handle(m_multi, s.easy);
        if (s.md5) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int n = 0;
            // Without the worker's takeover bodyMd5 stays empty, and Finish hashes the body.
            if (s.workerHashes && EVP_DigestFinal_ex(s.md5, digest, &n) == 1) s.bodyMd5 = Hex(digest, n);
            EVP_MD_CTX_free(s.md5);
            s.md5 = nullptr;
        }
        curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &s.status);
        // The most specific text wins: the size limit, then a refused redirect, then libcurl's
        // detail, then the general text for the code. It is filled in after a success too, but
        // Finish reads it only for a failed code.
        if (s.tooLarge || s.code == CURLE_FILESIZE_EXCEEDED)
            s.curlError = "the body is larger than " + std::to_string(s.maxBytes) + " bytes";
        else
            s.curlError = !s.refused.empty() ? s.refused : s.errbuf[0] ? s.errbuf : curl_easy_strerror(s.code);
        curl_easy_cleanup(s.easy);
        s.easy = nullptr;
        if (!s.storePath.empty() && s.code == CURLE_OK && s.status < 400) {
            // one write of the whole body, off the frame loop; when it fails the body stays in
            // memory for the caller to store its own way
            std::lock_guard lock(s.storeMutex);
            // The lock is held from this test to the end of the write. DropStoredFile sets
            // `cancel` under the same lock, so it either comes first and nothing is written, or
            // comes after and finds `stored` set.
            if (!s.cancel) {
                FILE* out = std::fopen(s.storePath.c_str(), "wb");
                bool ok = out && (s.body.empty() || std::fwrite(s.body.data(), 1, s.body.size(), out) == s.body.size());
                // fclose stands first so that the file is closed even when the write failed; it
                // also flushes, so a full disk may show up only here.
                ok = (out && std::fclose(out) == 0) && ok;
                std::error_code ec;
                if (!ok) std::filesystem::remove(s.storePath, ec);
                s.stored = ok;
            }
            // a body still to be hashed is let go once the main thread has
            if (s.stored && (!s.hash || s.workerHashes)) {
                s.body.clear();
                s.body.shrink_to_fit();
            }
        }
        if (s.file) {
            // Buffered bytes may fail to reach the disk only now, which turns a good transfer into
            // a failed one; an earlier error keeps its own code and text.
            bool ok = std::fflush(s.file) == 0;
            ok = std::fclose(s.file) == 0 && ok;
            s.file = nullptr;
            if (!ok && s.code == CURLE_OK) {
                s.code = CURLE_WRITE_ERROR;
                s.curlError = "cannot write " + s.tempPath;
            }
        }
        // Must stay last: from here on the main thread reads and moves the fields without a lock.
        s.done = true;
    }

    static inline std::atomic<TransferWorker*> s_running{nullptr};
    CURLM* m_multi = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<State>> m_incoming;  // under m_mutex
    bool m_stop = false;                              // under m_mutex
    std::vector<std::shared_ptr<State>> m_active;     // the worker's
};

}  // namespace

// The whole text has to be a number: "15" gives 15, while "15s" stops after 2 of 3 characters and
// gives the fallback. A number too large for the type throws and ends there too.
int64_t WebRequest::NumberSetting(const char* key, int64_t fallback) {
    const Settings& settings = Settings::Instance();
    std::string text = settings.GetString(key);
    int64_t value = 0;
    if (text.empty()) {
        value = settings.GetInt(key, 0);
    } else {
        try {
            size_t used = 0;
            value = std::stoll(text, &used);
            if (used != text.size()) value = 0;
        } catch (const std::exception&) {
            value = 0;
        }
    }
    return value > 0 ? value : fallback;
}

// The constructor is private, so make_shared cannot call it. The other factories start from here,
// and Send needs the shared_ptr made here for shared_from_this.
std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    std::shared_ptr<WebRequest> r(new WebRequest());
    r->m_url = std::move(url);
    return r;
}

std::shared_ptr<WebRequest> WebRequest::GetFile(std::string url, std::string path) {
    auto r = Get(std::move(url));
    r->m_path = std::move(path);
    return r;
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
    auto r = Get(std::move(url));
    r->m_method = Method::Head;
    return r;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, Form form) {
    auto r = Get(std::move(url));
    r->m_method = Method::Post;
    r->m_form = std::move(form);
    return r;
}

WebRequest::~WebRequest() {
    Abort();
    DropStoredFile();
}

// Waits for a store that the worker has in progress, then removes its file; `cancel`, set under
// the lock, stops one that has not begun.
void WebRequest::DropStoredFile() {
    if (!m_state) return;
    std::lock_guard lock(m_state->storeMutex);
    m_state->cancel = true;
    if (m_state->stored) {
        std::error_code ec;
        std::filesystem::remove(m_state->storePath, ec);
        m_state->stored = false;
    }
    m_storedFile.clear();
}

std::string WebRequest::TakeStoredFile() {
    if (!m_state || m_storedFile.empty()) return {};
    std::lock_guard lock(m_state->storeMutex);
    // With the flag down, a later Dispose or the destructor leaves the file alone.
    m_state->stored = false;  // the caller's now
    return std::exchange(m_storedFile, {});
}

// A second call returns the same operation without starting another transfer.
std::shared_ptr<WebRequest> WebRequest::Send() {
    auto self = shared_from_this();
    if (m_sent) return self;
    m_sent = true;
    m_state = std::make_shared<State>();
    auto state = m_state;
    state->url = m_url;
    state->method = m_method;
    state->timeoutSeconds = timeout;
    state->hash = hashBody;
    state->storePath = storeTo;
    state->maxBytes = maxBytes > 0 ? maxBytes : uint64_t(NumberSetting(kMaxBytesKey, kMaxBytesDefault));
    state->connectSeconds = long(NumberSetting(kConnectTimeoutKey, kConnectTimeoutDefault));
    state->lowSpeedLimit = long(NumberSetting(kLowSpeedLimitKey, kLowSpeedLimitDefault));
    state->lowSpeedSeconds = long(NumberSetting(kLowSpeedTimeKey, kLowSpeedTimeDefault));
    if (!m_path.empty()) {
        // "a/b.bin" is downloaded to "a/b.bin.download"; the same directory lets the final rename
        // replace the target in one step.
        state->tempPath = m_path + ".download";
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
        state->file = std::fopen(state->tempPath.c_str(), "wb");
        // Not reported here: Start turns it into a finished request, so the caller learns of it
        // the same way as of any other failure.
        if (!state->file) state->writeFailed = true;
    }
    // Builds a form-encoded body: the pairs a = "1 2" and b = "&" become "a=1%202&b=%26".
    for (auto& [k, v] : m_form) {
        if (!state->postBody.empty()) state->postBody += '&';
        char* ek = curl_easy_escape(nullptr, k.c_str(), int(k.size()));
        char* ev = curl_easy_escape(nullptr, v.c_str(), int(v.size()));
        state->postBody += std::string(ek) + "=" + ev;
        curl_free(ek);
        curl_free(ev);
    }
    TransferWorker::Instance().Add(state);
    std::weak_ptr<WebRequest> weak = self;
    // Captures the request weakly, so the function itself does not keep it alive, and the State
    // strongly. It returns false while the transfer runs, and true once Finish has run or the
    // request is gone.
    World::Current().Track(self, [weak, state] {
        auto r = weak.lock();
        if (!r) return true;
        if (!state->done) {
            r->SetProgress(r->downloadProgress());
            return false;
        }
        r->Finish();
        return true;
    });
    return self;
}

void WebRequest::Finish() {
    State& s = *m_state;
    m_responseCode = s.status;
    m_data = std::move(s.body);
    const std::string& tempPath = s.tempPath;
    // Tested first, so an abort wins even over a transfer that had already succeeded.
    if (s.cancel) {
        m_result = Result::ConnectionError;
        m_error = "Request aborted";
    } else if (s.code != CURLE_OK) {
        m_result = Result::ConnectionError;
        m_error = s.curlError;
    } else if (s.status >= 400) {
        m_result = Result::ProtocolError;
        m_error = "HTTP/1.1 " + std::to_string(s.status);
    } else {
        m_result = Result::Success;
        m_bodyMd5 = std::move(s.bodyMd5);
        // Has to come before the stored body is cleared below; End keeps a stored body in memory
        // for exactly this case.
        if (s.hash && !s.workerHashes) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int n = 0;
            if (EVP_Digest(m_data.data(), m_data.size(), digest, &n, EVP_md5(), nullptr) == 1) m_bodyMd5 = Hex(digest, n);
        }
    }
    {
        // an abort that came after the store leaves no file behind
        std::lock_guard lock(s.storeMutex);
        // `stored` stays true here, so the destructor still removes the file until TakeStoredFile
        // hands it over.
        if (s.stored && m_result == Result::Success) {
            m_storedFile = s.storePath;
            m_data.clear();
            m_data.shrink_to_fit();
        } else if (s.stored) {
            std::error_code ec;
            std::filesystem::remove(s.storePath, ec);
            s.stored = false;
        }
    }
    std::error_code ec;
    if (!tempPath.empty()) {
        if (m_result == Result::Success) {
            std::filesystem::rename(tempPath, m_path, ec);
            if (ec) {
                m_result = Result::ConnectionError;
                m_error = "cannot rename " + tempPath + ": " + ec.message();
            }
        }
        // Also reached when the rename above failed, since that changed the result.
        if (m_result != Result::Success) std::filesystem::remove(tempPath, ec);
    }
    SetProgress(1.0f);
}

void WebRequest::Abort() {
    if (!m_state) return;
    m_state->cancel = true;
    // a cancelled transfer ends at once instead of at its next progress call
    if (!m_state->done) TransferWorker::Wake();
}

// The result, error text and response code stay readable; the body, its digest and a file not yet
// taken go.
void WebRequest::Dispose() {
    Abort();
    DropStoredFile();
    m_data.clear();
    m_data.shrink_to_fit();
    m_bodyMd5.clear();
}

float WebRequest::downloadProgress() const {
    if (isDone()) return 1.0f;
    if (!m_state) return 0.0f;
    uint64_t total = m_state->total, got = m_state->received;
    return total ? std::min(1.0f, float(double(got) / double(total))) : 0.0f;
}

// The body in memory may be empty after completion because it went to a file or was disposed of;
// the worker's counter then still gives the size.
uint64_t WebRequest::downloadedBytes() const {
    if (isDone()) return m_data.empty() && m_state ? m_state->received.load() : m_data.size();
    return m_state ? m_state->received.load() : 0;
}

}  // namespace engine
