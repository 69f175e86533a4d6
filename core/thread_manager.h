#pragma once
// The script worker thread and the timer manager, registered as "ThreadManager" and
// "TimeManager" at start-up.
//
// The worker takes script events from a locked queue, one per pass: "UpdateDownload" (address,
// local path) starts a download, "UpdateExtract" only reports. Results are notifications,
// queued under their own lock and delivered on the main thread at the manager's next update:
// first to the receiver of the latest AddEvent, then through the facade as a command message.
// A download ends with "UpdateDownload" (its path) or "UpdateDownloadError" (a text naming the
// path and the failure). The worker stops when the manager is destroyed or the game quits.
#include <any>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base.h"
#include "core/timer_manager.h"
#include "engine/net_request.h"

class ThreadEvent {
public:
    std::string Key;
    std::vector<std::any> evParams;
};

// A stopwatch on the engine's monotonic clock (virtual in tests).
class Stopwatch {
public:
    void Start();
    void Reset();
    double ElapsedSeconds() const;
    bool IsRunning() const { return m_running; }

private:
    bool m_running = false;
    int64_t m_startedAt = 0;
};

class ThreadManager : public Manager {
public:
    using Receiver = std::function<void(const NotiData&)>;
    // Failure of a download; its parameter reads "<path>: <error>".
    static constexpr const char* UPDATE_DOWNLOAD_ERROR = "UpdateDownloadError";

    ~ThreadManager() override;

    // Any thread: makes the receiver current and queues the event.
    void AddEvent(const ThreadEvent& ev, Receiver func);
    // Main thread: one notification to the receiver, then to the facade.
    void OnSyncEvent(const NotiData& data);

    // "{0:0.00} kb/s" of bytes / 1024 / seconds.
    static std::string SpeedText(uint64_t bytes, double seconds);
    const std::string& currDownFile() const { return m_currDownFile; }
    bool WorkerRunning() const { return m_thread.joinable(); }

    void Start() override;
    void Update() override;
    void OnApplicationQuit() override { StopWorker(); }
    void OnDestroy() override { StopWorker(); }

private:
    struct Download {
        std::shared_ptr<engine::WebRequest> request;
        std::string path;
        uint64_t reported = 0;
    };

    void WorkerLoop();
    void OnExtractFile(const std::vector<std::any>& params);
    void OnDownloadFile(const std::vector<std::any>& params);
    void BeginDownload(const std::string& url, const std::string& path);
    void PollDownloads();
    void Raise(std::string name, std::any param = {});
    void StopWorker();

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    Receiver func;
    Stopwatch sw;
    std::string m_currDownFile;
    engine::World* m_world = nullptr;
    engine::Ref<ThreadManager> m_self;
    std::vector<Download> m_downloads;  // main thread

    std::mutex m_notiLock;  // taken after m_lockObject when both are held
    std::vector<NotiData> m_pending;

    static std::mutex m_lockObject;
    static std::condition_variable m_wake;
    static std::deque<ThreadEvent> events;
};
