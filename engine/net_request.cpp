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

struct WebRequest::State {
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> total{0};
    // Written by the worker before `done`, read by the main thread after it.
    CURLcode code = CURLE_OK;
    std::string curlError;
    long status = 0;
    std::vector<uint8_t> body;
    uint64_t maxBytes = 0;
    bool tooLarge = false;
    FILE* file = nullptr;
    bool writeFailed = false;
    EVP_MD_CTX* md5 = nullptr;  // the worker's alone while it runs
    std::string bodyMd5;
    // The stored body: the worker writes it only while the request is not cancelled, and the
    // main thread removes it when the request goes before the file was taken.
    std::mutex storeMutex;
    bool stored = false;
};

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A redirect is followed to https, or over http from a loopback address to a loopback address.
bool MayRedirect(const std::string& from, const std::string& to) {
    return IsHttpsUrl(to) || (IsLoopbackHttpUrl(to) && IsLoopbackHttpUrl(from));
}

void StartDigest(WebRequest::State& s) {
    if (s.md5 && EVP_DigestInit_ex(s.md5, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(s.md5);
        s.md5 = nullptr;
    }
}

size_t OnWrite(char* ptr, size_t size, size_t n, void* user) {
    auto* s = static_cast<WebRequest::State*>(user);
    size_t bytes = size * n;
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
        s->body.insert(s->body.end(), ptr, ptr + bytes);
    }
    if (s->md5) EVP_DigestUpdate(s->md5, ptr, bytes);
    s->received += bytes;
    return bytes;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<WebRequest::State*>(user);
    if (dltotal > 0) s->total = uint64_t(dltotal);
    return s->cancel ? 1 : 0;
}

}  // namespace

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

WebRequest::~WebRequest() { DropStoredFile(); }

void WebRequest::DropStoredFile() {
    if (!m_state) return;
    std::lock_guard lock(m_state->storeMutex);
    m_state->cancel = true;
    if (m_state->stored) {
        std::error_code ec;
        std::filesystem::remove(storeTo, ec);
        m_state->stored = false;
    }
    m_storedFile.clear();
}

std::string WebRequest::TakeStoredFile() {
    if (!m_state || m_storedFile.empty()) return {};
    std::lock_guard lock(m_state->storeMutex);
    m_state->stored = false;  // the caller's now
    return std::exchange(m_storedFile, {});
}

std::shared_ptr<WebRequest> WebRequest::Send() {
    auto self = shared_from_this();
    if (m_sent) return self;
    m_sent = true;
    GlobalInit();
    m_state = std::make_shared<State>();
    auto state = m_state;
    std::string tempPath = m_path.empty() ? std::string() : m_path + ".download";
    if (!tempPath.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ec);
        state->file = std::fopen(tempPath.c_str(), "wb");
        if (!state->file) state->writeFailed = true;
    }
    std::string url = m_url;
    Method method = m_method;
    int timeoutSeconds = timeout;
    bool hash = hashBody;
    state->maxBytes = maxBytes > 0 ? maxBytes : uint64_t(NumberSetting(kMaxBytesKey, kMaxBytesDefault));
    const long connectSeconds = long(NumberSetting(kConnectTimeoutKey, kConnectTimeoutDefault));
    const long lowSpeedLimit = long(NumberSetting(kLowSpeedLimitKey, kLowSpeedLimitDefault));
    const long lowSpeedSeconds = long(NumberSetting(kLowSpeedTimeKey, kLowSpeedTimeDefault));
    std::string postBody;
    if (method == Method::Post) {
        CURL* esc = curl_easy_init();
        for (auto& [k, v] : m_form) {
            if (!postBody.empty()) postBody += '&';
            char* ek = curl_easy_escape(esc, k.c_str(), int(k.size()));
            char* ev = curl_easy_escape(esc, v.c_str(), int(v.size()));
            postBody += std::string(ek) + "=" + ev;
            curl_free(ek);
            curl_free(ev);
        }
        curl_easy_cleanup(esc);
    }
    std::string storePath = storeTo;
    std::thread([state, url, method, timeoutSeconds, hash, postBody, tempPath, storePath, connectSeconds, lowSpeedLimit, lowSpeedSeconds] {
        if (state->writeFailed) {
            state->code = CURLE_WRITE_ERROR;
            state->curlError = "cannot create " + tempPath;
            state->done = true;
            return;
        }
        CURL* h = curl_easy_init();
        char errbuf[CURL_ERROR_SIZE] = {0};
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        // redirects are followed below, each target checked
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectSeconds);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, lowSpeedLimit);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::min<uint64_t>(state->maxBytes, INT64_MAX)));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, state.get());
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, state.get());
        if (timeoutSeconds > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, long(timeoutSeconds));
        if (method == Method::Head) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        if (method == Method::Post) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(postBody.size()));
            curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, postBody.c_str());
        }
        if (hash) {
            state->md5 = EVP_MD_CTX_new();
            StartDigest(*state);
        }
        std::string current = url;
        std::string refused;
        for (int hop = 0;; ++hop) {
            curl_easy_setopt(h, CURLOPT_URL, current.c_str());
            state->code = curl_easy_perform(h);
            char* location = nullptr;
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
            if (state->code != CURLE_OK || method == Method::Post || status < 300 || status >= 400 || !location) break;
            if (hop == kMaxRedirects) {
                state->code = CURLE_TOO_MANY_REDIRECTS;
                refused = "more than " + std::to_string(kMaxRedirects) + " redirects";
                break;
            }
            if (!MayRedirect(current, location)) {
                state->code = CURLE_UNSUPPORTED_PROTOCOL;
                refused = "refused redirect to " + std::string(location) + " (https, or http from loopback to loopback only)";
                break;
            }
            current = location;
            // the redirect's own body is not the answer
            state->body.clear();
            state->received = 0;
            state->total = 0;
            if (state->file && (std::fflush(state->file) != 0 || ftruncate(fileno(state->file), 0) != 0 || std::fseek(state->file, 0, SEEK_SET) != 0)) {
                state->code = CURLE_WRITE_ERROR;
                refused = "cannot write " + tempPath;
                break;
            }
            StartDigest(*state);
        }
        if (state->md5) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int n = 0;
            if (EVP_DigestFinal_ex(state->md5, digest, &n) == 1) {
                static const char* const kHex = "0123456789abcdef";
                for (unsigned int i = 0; i < n; ++i) {
                    state->bodyMd5 += kHex[digest[i] >> 4];
                    state->bodyMd5 += kHex[digest[i] & 15];
                }
            }
            EVP_MD_CTX_free(state->md5);
            state->md5 = nullptr;
        }
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &state->status);
        if (state->tooLarge || state->code == CURLE_FILESIZE_EXCEEDED)
            state->curlError = "the body is larger than " + std::to_string(state->maxBytes) + " bytes";
        else
            state->curlError = !refused.empty() ? refused : errbuf[0] ? errbuf : curl_easy_strerror(state->code);
        curl_easy_cleanup(h);
        if (!storePath.empty() && state->code == CURLE_OK && state->status < 400) {
            // one write of the whole body, off the frame loop; when it fails the body stays in
            // memory for the caller to store its own way
            std::lock_guard lock(state->storeMutex);
            if (!state->cancel) {
                FILE* out = std::fopen(storePath.c_str(), "wb");
                bool ok = out && (state->body.empty() || std::fwrite(state->body.data(), 1, state->body.size(), out) == state->body.size());
                ok = (out && std::fclose(out) == 0) && ok;
                std::error_code ec;
                if (!ok) std::filesystem::remove(storePath, ec);
                state->stored = ok;
            }
            if (state->stored) {
                state->body.clear();
                state->body.shrink_to_fit();
            }
        }
        if (state->file) {
            bool ok = std::fflush(state->file) == 0;
            ok = std::fclose(state->file) == 0 && ok;
            state->file = nullptr;
            if (!ok && state->code == CURLE_OK) {
                state->code = CURLE_WRITE_ERROR;
                state->curlError = "cannot write " + tempPath;
            }
        }
        state->done = true;
    }).detach();
    std::weak_ptr<WebRequest> weak = self;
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
    std::string tempPath = m_path.empty() ? std::string() : m_path + ".download";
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
    }
    {
        // an abort that came after the store leaves no file behind
        std::lock_guard lock(s.storeMutex);
        if (s.stored && m_result == Result::Success) {
            m_storedFile = storeTo;
        } else if (s.stored) {
            std::error_code ec;
            std::filesystem::remove(storeTo, ec);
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
        if (m_result != Result::Success) std::filesystem::remove(tempPath, ec);
    }
    SetProgress(1.0f);
}

void WebRequest::Abort() {
    if (m_state) m_state->cancel = true;
}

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

uint64_t WebRequest::downloadedBytes() const {
    if (isDone()) return m_data.empty() && m_state ? m_state->received.load() : m_data.size();
    return m_state ? m_state->received.load() : 0;
}

}  // namespace engine
