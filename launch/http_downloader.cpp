#include "launch/http_downloader.h"

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/net_request.h"
#include "engine/url.h"

namespace VoskGame::Network {

HttpDownloader::HttpDownloader(const std::vector<std::string>& urls) : _urls(urls.begin(), urls.end()) {}

bool HttpDownloader::IsAllowedDownloadUrl(const std::string& url) {
    return engine::IsHttpsUrl(url) || engine::IsLoopbackHttpUrl(url);
}

engine::Task HttpDownloader::Download(std::string file) {
    if (_urls.empty()) {
        m_error = "no address to download from";
        co_return;
    }
    for (size_t tried = 0; tried < _urls.size();) {
        // No separator is added: the base addresses and file names bring their own.
        std::string url = _urls.front() + file + "?v=" + ClientFramework::WebHttpDownloader::TimeStamp();
        _times_trydownload = 0;
        if (!IsAllowedDownloadUrl(url)) {
            m_error = "refused address (https, or http to loopback only): " + _urls.front();
            engine::Log::Error("[HttpDownloader]" + m_error);
        }
        while (IsAllowedDownloadUrl(url) && _times_trydownload < kTriesPerAddress) {
            _last_time = uint64_t(engine::Clock::MonotonicMillis());
            uint64_t waitMillis = _time_trydownload[_times_trydownload] * 1000;
            ++_times_trydownload;
            if (waitMillis > 0) {
                auto waited = [this, waitMillis] { return uint64_t(engine::Clock::MonotonicMillis()) - _last_time >= waitMillis; };
                co_await engine::WaitUntil(waited);
            }
            m_error.clear();
            m_lastUrl = url;
            auto request = engine::WebRequest::Get(url);
            request->maxBytes = uint64_t(engine::WebRequest::NumberSetting(kMaxBytesKey, kMaxBytesDefault));
            co_await engine::WaitFor(request->Send());
            if (request->error().empty()) {
                m_bytes = request->data();
                co_return;
            }
            m_error = request->error();
            engine::Log::Warning("[HttpDownloader]try " + std::to_string(_times_trydownload) + " " + url + ": " + m_error);
        }
        _urls.push_back(std::move(_urls.front()));
        _urls.pop_front();
        ++tried;
    }
}

}  // namespace VoskGame::Network
