#pragma once
// The mirror downloader of the launch files, the client-configuration bundle and the scripts'
// text downloads: each base address gets five tries after waits of 0, 1, 2, 4 and 8 seconds
// (monotonic clock, checked once a frame); an address that failed moves to the back, so later
// downloads with the same downloader start at the one that last worked.
//
// Only "https:" addresses, and "http:" ones on loopback (the dev server), are fetched; any other
// base address counts as failed at once, logged. A body longer than the setting
// "HttpDownloader.MaxBytes" (8 MiB) fails its try.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/task.h"
#include "resources/download_manager.h"

namespace VoskGame::Network {

class HttpDownloader : public ClientFramework::IHttpDownloader {
public:
    static constexpr int kTriesPerAddress = 5;
    static constexpr uint64_t _time_trydownload[kTriesPerAddress] = {0, 1, 2, 4, 8};
    static constexpr const char* kMaxBytesKey = "HttpDownloader.MaxBytes";
    static constexpr int64_t kMaxBytesDefault = 8 << 20;

    explicit HttpDownloader(const std::vector<std::string>& urls);
    // One caller at a time; afterwards error() is empty on success and bytes() holds the body.
    // A failed download leaves the bytes of the last success.
    engine::Task Download(std::string file) override;
    const std::vector<uint8_t>& bytes() const override { return m_bytes; }
    const std::string& error() const override { return m_error; }
    const std::deque<std::string>& urls() const { return _urls; }
    // The request address of the last try.
    const std::string& lastUrl() const { return m_lastUrl; }
    // Whether an address may be fetched: https, or http to loopback.
    static bool IsAllowedDownloadUrl(const std::string& url);

private:
    std::deque<std::string> _urls;
    int32_t _times_trydownload = 0;
    uint64_t _last_time = 0;
    std::vector<uint8_t> m_bytes;
    std::string m_error;
    std::string m_lastUrl;
};

}  // namespace VoskGame::Network
