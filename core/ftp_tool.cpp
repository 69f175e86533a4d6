/*
 * Sends and fetches files over FTP with libcurl. Both directions check the address first, take a
 * copy of the cached account and build their handle in NewTransfer; an upload then runs on its own
 * thread, a download on the caller's. One process-wide State, reached through Shared(), keeps the
 * account and the list of upload threads under a single mutex. A thread leaves that list when a
 * later UploadAsync finds it finished, when WaitForUploads takes it, or when State is destroyed.
 */
#include "core/ftp_tool.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/log.h"
#include "engine/settings.h"

namespace {

struct State {
    std::mutex mutex;
    // Empty until Credentials() first reads the settings, and again after ReloadAccount(); while
    // it holds a value, the settings are not consulted.
    std::optional<FTPTool::Account> credentials;
    struct Upload {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Upload> uploads;
    // Destroying a std::thread that is still joinable terminates the process, so the exit waits
    // here for uploads still in the list.
    ~State() {
        for (auto& u : uploads)
            if (u.thread.joinable()) u.thread.join();
    }
};

State& Shared() {
    static State state;
    return state;
}

// Only plain "ftp://" addresses with a host; TLS is negotiated on them explicitly.
void CheckAddress(std::string_view address) {
    CURLU* url = curl_url();
    std::string text(address);
    char* scheme = nullptr;
    char* host = nullptr;
    // With no flags set, the parser refuses text that has no scheme, such as "host/a.txt". The &&
    // order matters: scheme is compared only after curl_url_get has filled it, so a null pointer
    // never reaches the string_view.
    bool ok = curl_url_set(url, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK &&
              curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && std::string_view(scheme) == "ftp";
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(url);
    if (!ok) throw std::invalid_argument("Invalid URI: not an FTP address: " + FTPTool::LogSafeAddress(address));
}

struct Source {
    const std::vector<uint8_t>* bytes;
    size_t offset = 0;
};

// libcurl calls this until it returns 0, which ends the data. With 40,000 bytes and a 16,384-byte
// buffer the calls return 16,384, 16,384, 7,232 and then 0. The offset never passes the size, so
// the subtraction cannot wrap.
size_t ReadBytes(char* buffer, size_t size, size_t count, void* user) {
    auto* src = static_cast<Source*>(user);
    size_t n = std::min(size * count, src->bytes->size() - src->offset);
    std::copy_n(src->bytes->data() + src->offset, n, buffer);
    src->offset += n;
    return n;
}

size_t WriteText(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The options every transfer shares: the account, TLS required with full verification.
CURL* NewTransfer(const std::string& address, const FTPTool::Account& account, char* errbuf) {
    std::string caFile = engine::Settings::Instance().GetString(FTPTool::CAFileKey);
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    // libcurl copies the string options but keeps this pointer, so the caller's buffer has to
    // outlive the handle.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERNAME, account.user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, account.password.c_str());
    // Without TLS on both the control and the data connection the transfer fails; it does not fall
    // back to clear text.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    // There is no limit on the total time: a large file may take as long as it keeps moving, and
    // only 30 seconds below 1 byte per second end it.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    return h;
}

std::string Failure(CURLcode code, const char* errbuf) { return errbuf[0] ? std::string(errbuf) : curl_easy_strerror(code); }

void RunUpload(std::string address, FTPTool::Account account, std::vector<uint8_t> bytes, std::shared_ptr<std::atomic<bool>> done) {
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* h = NewTransfer(address, account, errbuf);
    Source src{&bytes};
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadBytes);
    curl_easy_setopt(h, CURLOPT_READDATA, &src);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(bytes.size()));
    CURLcode code = curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (code != CURLE_OK)
        engine::Log::Error("FTPTool upload to " + FTPTool::LogSafeAddress(address) + " failed: " + Failure(code, errbuf));
    // Set as the last step, so once UploadAsync reads true the thread has only to return and the
    // join there hardly waits.
    done->store(true);
}

}  // namespace

std::string FTPTool::LogSafeAddress(std::string_view address) {
    CURLU* url = curl_url();
    std::string text(address);
    std::string out;
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        curl_url_set(url, CURLUPART_USER, nullptr, 0);
        curl_url_set(url, CURLUPART_PASSWORD, nullptr, 0);
        char* clean = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &clean, 0) == CURLUE_OK) out = clean;
        curl_free(clean);
    } else {
        // Unparsable: keep only what follows any "user:password@".
        size_t at = text.rfind('@');
        // The last '@' counts, so a password containing one is cut as a whole: "u:p@q@host"
        // becomes "...host".
        out = at == std::string::npos ? text : "..." + text.substr(at + 1);
    }
    curl_url_cleanup(url);
    return out;
}

FTPTool::Account FTPTool::Credentials() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    if (!s.credentials) {
        auto& settings = engine::Settings::Instance();
        s.credentials = Account{settings.GetString(UserKey, UserDefault), settings.GetString(PasswordKey, PasswordDefault)};
    }
    return *s.credentials;
}

void FTPTool::ReloadAccount() {
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.credentials.reset();
}

void FTPTool::SetUsrPwd(std::string_view user, std::string_view password) {
    // Credentials() locks the same non-recursive mutex, so it has to be called before the lock
    // below is taken; UploadAsync keeps the same order.
    Account current = Credentials();
    if (current.user == user && current.password == password) return;
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    s.credentials = Account{std::string(user), std::string(password)};
}

void FTPTool::UploadStr(std::string_view address, std::string_view content) {
    UploadAsync(address, std::vector<uint8_t>(content.begin(), content.end()));
}

void FTPTool::UploadAsync(std::string_view address, std::vector<uint8_t> bytes) {
    CheckAddress(address);
    Account account = Credentials();
    State& s = Shared();
    std::lock_guard lock(s.mutex);
    // Finished uploads are joined here, so the list stays short.
    std::erase_if(s.uploads, [](State::Upload& u) {
        if (!u.done->load()) return false;
        // The join has to come before the entry is erased or overwritten, since either would
        // terminate the process on a joinable thread.
        u.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    s.uploads.push_back({std::thread(RunUpload, std::string(address), std::move(account), std::move(bytes), done), done});
}

void FTPTool::Download(std::string_view address) {
    CheckAddress(address);
    char errbuf[CURL_ERROR_SIZE] = {0};
    std::string text(address);
    CURL* h = NewTransfer(text, Credentials(), errbuf);
    std::string body;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteText);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    CURLcode code = curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (code != CURLE_OK) {
        engine::Log::Error("FTPTool download of " + LogSafeAddress(address) + " failed: " + Failure(code, errbuf));
        return;
    }
    engine::Log::Info(body);
}

void FTPTool::WaitForUploads() {
    std::vector<State::Upload> running;
    {
        State& s = Shared();
        std::lock_guard lock(s.mutex);
        // Taking the list out under the lock and joining outside it lets other threads read the
        // account or start uploads meanwhile; uploads started after the swap are not waited for.
        running.swap(s.uploads);
    }
    for (auto& u : running)
        if (u.thread.joinable()) u.thread.join();
}
