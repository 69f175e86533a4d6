#pragma once
// The script download manager, registered as "DownloadManager" at start-up: fetches a text
// file over HTTP from one address into a script callback under a numbered id, with the
// waiting overlay shown while it runs and a retry box when it fails.
//
// The transfer, the overlay and the box live in folders above this one: the client installs
// a downloader maker (the update flow's downloader) and the UI part; until then a plain web
// downloader is used and the UI part only logs.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base.h"
#include "engine/task.h"

namespace ClientFramework {

// A downloader of the update flow's kind: Download (file path) requests each mirror address +
// file path + "?v=" + a time stamp, up to 5 times per address after waits of 0, 1, 2, 4 and 8
// seconds; afterwards bytes holds the body and error is empty on success.
class IHttpDownloader {
public:
    virtual ~IHttpDownloader() = default;
    virtual engine::Task Download(std::string filePath) = 0;
    virtual const std::vector<uint8_t>& bytes() const = 0;
    virtual const std::string& error() const = 0;
};

// The same over the engine's web requests.
class WebHttpDownloader : public IHttpDownloader {
public:
    explicit WebHttpDownloader(std::vector<std::string> mirrors) : m_mirrors(std::move(mirrors)) {}
    engine::Task Download(std::string filePath) override;
    const std::vector<uint8_t>& bytes() const override { return m_bytes; }
    const std::string& error() const override { return m_error; }
    // Waits before the tries of one address, in real seconds.
    static const std::vector<double>& RetryWaits();
    // The local time as "yyyymmddhhmmss" reads in the original: year, minute, day, 12-hour
    // hour, minute, second.
    static std::string TimeStamp();

private:
    std::vector<std::string> m_mirrors;
    std::vector<uint8_t> m_bytes;
    std::string m_error;
};

// The overlay and message box of the UI subsystem, as the download task uses them.
class IDownloadUi {
public:
    static constexpr int32_t NORMALWAITTING = 1;  // FloatType of the waiting overlay
    virtual ~IDownloadUi() = default;
    virtual void RequestWaiting(int32_t floatType);
    virtual void ReleaseWaiting(int32_t floatType);
    // An OK/Cancel box (empty title, default button texts, Cancel and the OK icon shown, unique
    // and pushed). False when it was not opened (a box with the same text is already up).
    virtual bool ShowRetryBox(const std::string& text, std::function<void()> onOk, std::function<void()> onCancel);
    virtual void CloseBox();
};

class DownloadManager : public Manager {
public:
    using TextCallBack = std::function<void(const std::string&)>;
    using DownloaderMaker = std::function<std::unique_ptr<IHttpDownloader>(std::vector<std::string> mirrors)>;

    // The client installs the update flow's downloader; without it a WebHttpDownloader serves.
    static DownloaderMaker& Downloaders();
    // The UI part (message boxes and waiting overlay); without it, one that logs.
    static IDownloadUi*& Ui();

    // Registers the callback under the next id (from 1, never reset), starts the download and
    // returns the id at once.
    int32_t HttpDownload(const std::string& address, const std::string& filePath, TextCallBack callback, int32_t hintId);
    // Forgets the id; the download goes on, its text then goes to nobody.
    void CloseCallBack(int32_t id) { m_kCallBackDict.erase(id); }

    // A retry box that cannot be opened is retried on its own after this many real seconds,
    // up to this many times in a row; then the download is given up.
    static constexpr double RefusedBoxWait = 2.0;
    static constexpr int RefusedBoxLimit = 3;

    bool HasCallBack(int32_t id) const { return m_kCallBackDict.contains(id); }

private:
    int32_t AddCallBack(TextCallBack callback);
    void DoCallBack(int32_t id, const std::string& text);
    engine::Task DownloadAsync(std::string address, std::string filePath, int32_t id, int32_t hintId);

    std::map<int32_t, TextCallBack> m_kCallBackDict;
    int32_t m_iCallBackID = 0;
};

}  // namespace ClientFramework
