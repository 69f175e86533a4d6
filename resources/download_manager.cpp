/*
 * Fetches a text file in a coroutine and passes it to a callback registered under a number.
 * HttpDownload stores the callback and starts DownloadAsync, which repeats whole download rounds
 * until one succeeds, the user cancels or the retry box has been refused too often. The callback
 * map links the two: removing an id silences the callback without stopping the transfer. The
 * downloader maker and the UI part are process-wide slots with built-in fallbacks.
 */
#include "resources/download_manager.h"

#include <ctime>
#include <exception>

#include "core/debug_log.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/net_request.h"
#include "resources/language_service.h"

namespace ClientFramework {

// ---------------- plain downloader ----------------

const std::vector<double>& WebHttpDownloader::RetryWaits() {
    // The leading 0 makes the first try immediate; an address that fails all five tries costs 15
    // seconds of waiting besides the requests.
    static const std::vector<double> waits = {0, 1, 2, 4, 8};
    return waits;
}

std::string WebHttpDownloader::TimeStamp() {
    std::time_t seconds = std::time_t(engine::Clock::LocalNowMillis() / 1000);
    std::tm t{};
    gmtime_r(&seconds, &t);
    // Hours 0 and 12 both become 12, and 15 becomes 3.
    int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_min, t.tm_mday, hour12, t.tm_min, t.tm_sec);
    return buf;
}

engine::Task WebHttpDownloader::Download(std::string filePath) {
    m_bytes.clear();
    // Set in advance so that an empty mirror list ends as a failure; an empty error would read as
    // success.
    m_error = "no address to download from";
    for (const std::string& mirror : m_mirrors) {
        for (double wait : RetryWaits()) {
            if (wait > 0) co_await engine::WaitForSecondsRealtime(wait);
            auto request = engine::WebRequest::Get(mirror + filePath + "?v=" + TimeStamp());
            co_await engine::WaitFor(request->Send());
            if (request->error().empty()) {
                m_bytes = request->data();
                m_error.clear();
                co_return;
            }
            m_error = request->error();
            engine::Log::Warning("[HttpDownloader]" + request->url() + ":" + m_error);
        }
    }
}

// ---------------- logging UI part ----------------

void IDownloadUi::RequestWaiting(int32_t floatType) { engine::Log::Info("[DownloadManager]waiting overlay requested:" + std::to_string(floatType)); }

void IDownloadUi::ReleaseWaiting(int32_t floatType) { engine::Log::Info("[DownloadManager]waiting overlay released:" + std::to_string(floatType)); }

bool IDownloadUi::ShowRetryBox(const std::string& text, std::function<void()>, std::function<void()>) {
    engine::Log::Warning("[DownloadManager]no message box to ask for a retry:" + text);
    // False sends DownloadAsync into its timed retry, since neither handler will be called.
    return false;
}

void IDownloadUi::CloseBox() {}

// ---------------- manager ----------------

DownloadManager::DownloaderMaker& DownloadManager::Downloaders() {
    // Callers install a maker by assigning through the returned reference; until then it is empty
    // and DownloadAsync falls back to WebHttpDownloader.
    static DownloaderMaker maker;
    return maker;
}

IDownloadUi*& DownloadManager::Ui() {
    static IDownloadUi* ui = nullptr;
    return ui;
}

namespace {
IDownloadUi& CurrentUi() {
    static IDownloadUi logging;
    // Looked up on each call, so a UI part installed during a download is used from the next call
    // on. The pointer is not owned: it has to stay valid while it is installed.
    IDownloadUi* ui = DownloadManager::Ui();
    return ui ? *ui : logging;
}
}  // namespace

int32_t DownloadManager::AddCallBack(TextCallBack callback) {
    ++m_iCallBackID;
    m_kCallBackDict[m_iCallBackID] = std::move(callback);
    return m_iCallBackID;
}

void DownloadManager::DoCallBack(int32_t id, const std::string& text) {
    auto it = m_kCallBackDict.find(id);
    if (it == m_kCallBackDict.end()) return;
    // The callback leaves the map before it runs, so it runs at most once and may itself register
    // or close ids.
    TextCallBack callback = std::move(it->second);
    m_kCallBackDict.erase(it);
    if (!callback) return;
    // An exception escaping here would end DownloadAsync before it releases the waiting overlay.
    try {
        callback(text);
    } catch (const std::exception& ex) {
        engine::Log::Error(std::string("[DownloadManager]callback failed:") + ex.what());
    }
}

int32_t DownloadManager::HttpDownload(const std::string& address, const std::string& filePath, TextCallBack callback, int32_t hintId) {
    int32_t id = AddCallBack(std::move(callback));
    StartCoroutine(DownloadAsync(address, filePath, id, hintId));
    return id;
}

// The strings are taken by value because the coroutine outlives the call that started it, and
// references could dangle after the first wait.
engine::Task DownloadManager::DownloadAsync(std::string address, std::string filePath, int32_t id, int32_t hintId) {
    CurrentUi().RequestWaiting(IDownloadUi::NORMALWAITTING);
    int refusals = 0;
    while (true) {
        auto& maker = Downloaders();
        std::unique_ptr<IHttpDownloader> downloader = maker ? maker({address}) : nullptr;
        if (!downloader) downloader = std::make_unique<WebHttpDownloader>(std::vector<std::string>{address});
        co_await downloader->Download(filePath);
        if (downloader->error().empty()) {
            const auto& bytes = downloader->bytes();
            DoCallBack(id, std::string(bytes.begin(), bytes.end()));
            CurrentUi().ReleaseWaiting(IDownloadUi::NORMALWAITTING);
            co_return;
        }
        engine::Log::Error("[DownloadManager]" + downloader->error());

        // Shared with both button handlers, so the flags stay alive for as long as a handler still
        // exists.
        auto answer = std::make_shared<std::pair<bool, bool>>(false, false);  // answered, given up
        std::string text = LanguageService::Instance().GetFromFile(TextType::HINT, hintId);
        engine::Ref<DownloadManager> self(this);
        bool shown = CurrentUi().ShowRetryBox(
            text,
            [answer] {
                answer->first = true;
                CurrentUi().CloseBox();
            },
            [answer, self, id] {
                answer->first = answer->second = true;
                if (self) self->CloseCallBack(id);
                CurrentUi().CloseBox();
            });
        if (shown) {
            refusals = 0;
            auto answered = [answer] { return answer->first; };
            // After OK the second flag is still false, so the loop starts a new round with a new
            // downloader.
            co_await engine::WaitUntil(answered);
        } else if (++refusals > RefusedBoxLimit) {
            // no box can be shown to answer: end instead of waiting for ever
            engine::Log::Error("[DownloadManager]retry box refused, download given up:" + filePath);
            answer->second = true;
            CloseCallBack(id);
        } else {
            engine::Log::Warning("[DownloadManager]retry box refused, trying again:" + filePath);
            co_await engine::WaitForSecondsRealtime(RefusedBoxWait);
        }
        // The overlay is requested once before the loop, so each way out releases it exactly once.
        if (answer->second) {
            CurrentUi().ReleaseWaiting(IDownloadUi::NORMALWAITTING);
            co_return;
        }
    }
}

}  // namespace ClientFramework
