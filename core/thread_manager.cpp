/*
 * Runs script events on a worker thread, brings their results back to the main thread, and ticks a
 * list of timer records. A download event goes from the shared queue to the worker, which only
 * posts the start to the world; the main thread then sends the request, polls it on each update
 * and delivers the notifications. One lock guards the queue, the receiver and the stopwatch, a
 * second one the pending notifications. The timer half uses neither and reschedules one delayed
 * call after each run.
 */
#include "core/thread_manager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/util.h"
#include "engine/application.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/lua/script_files.h"
#include "engine/path.h"
#include "engine/text/format.h"

namespace fs = std::filesystem;

std::mutex ThreadManager::m_lockObject;
std::condition_variable ThreadManager::m_wake;
std::deque<ThreadEvent> ThreadManager::events;

// ---- Stopwatch ----

void Stopwatch::Start() {
    if (m_running) return;
    m_running = true;
    m_startedAt = engine::Clock::MonotonicMillis();
}

void Stopwatch::Reset() { m_running = false; }

double Stopwatch::ElapsedSeconds() const {
    int64_t ms = m_running ? engine::Clock::MonotonicMillis() - m_startedAt : 0;
    return double(ms) / 1000.0;
}

// ---- ThreadManager ----

namespace {

std::string ParamText(const std::vector<std::any>& params, size_t i) {
    return i < params.size() ? AnyToString(params[i]) : std::string();
}

// The local path when it stays inside the data folder or the persistent data folder, out of the
// folders scripts may only read (the cached content).
std::optional<std::string> CheckedLocalPath(const std::string& path) {
    if (path.empty() || path.find('\\') != std::string::npos) return std::nullopt;
    if (path.size() >= 2 && path[1] == ':' && !path.starts_with(ClientFramework::Util::DataPath())) return std::nullopt;
    std::error_code ec;
    // Links in the part of the path that exists are resolved here, and the roots get the same
    // treatment below, so that real locations are compared. The file itself need not exist yet.
    fs::path full = fs::weakly_canonical(fs::path(path).lexically_normal(), ec);
    if (ec || engine::lua::InReadOnlyScriptFolder(full.string())) return std::nullopt;
    for (const std::string& root : {ClientFramework::Util::DataPath(), engine::Application::persistentDataPath()}) {
        if (root.empty()) continue;
        fs::path base = fs::weakly_canonical(fs::path(root), ec);
        if (ec) continue;
        auto rel = full.lexically_relative(base);
        // For a root /data, /data/a/b gives a/b and passes; /other gives ../other and is refused,
        // as is the root itself, which gives a single dot.
        if (!rel.empty() && rel != "." && *rel.begin() != "..") return full.string();
    }
    return std::nullopt;
}

}  // namespace

ThreadManager::~ThreadManager() { StopWorker(); }

std::string ThreadManager::SpeedText(uint64_t bytes, double seconds) {
    // A stopped stopwatch reports 0 seconds, which gives speed 0 instead of a division by zero.
    // 51200 bytes in 2 seconds read 25.00 kb/s.
    double speed = seconds > 0 ? double(bytes) / 1024.0 / seconds : 0.0;
    return engine::text::Format("{0:0.00} kb/s", speed);
}

void ThreadManager::AddEvent(const ThreadEvent& ev, Receiver receiver) {
    {
        std::lock_guard lock(m_lockObject);
        func = std::move(receiver);
        events.push_back(ev);
    }
    m_wake.notify_all();
}

void ThreadManager::OnSyncEvent(const NotiData& data) {
    Receiver receiver;
    {
        // The receiver is copied and called after the lock is released: it may call AddEvent,
        // which takes the same non-recursive lock.
        std::lock_guard lock(m_lockObject);
        receiver = func;
    }
    if (receiver) receiver(data);
    facade().SendMessageCommand(data.evName, data.evParam);
}

void ThreadManager::Start() {
    m_world = &engine::World::Current();
    m_self = this;
    // Cleared before the thread starts, or a restart after StopWorker would leave the loop at
    // once.
    m_stop = false;
    if (!m_thread.joinable()) m_thread = std::thread([this] { WorkerLoop(); });
}

void ThreadManager::StopWorker() {
    m_stop = true;
    m_wake.notify_all();
    // Join without holding m_lockObject: the worker needs it to finish its pass, so holding it
    // here would deadlock.
    if (m_thread.joinable()) m_thread.join();
    // Events left for a stopped worker go with it, not to the next manager.
    std::lock_guard lock(m_lockObject);
    events.clear();
}

void ThreadManager::WorkerLoop() {
    while (!m_stop) {
        {
            std::unique_lock lock(m_lockObject);
            if (!events.empty()) {
                ThreadEvent ev = std::move(events.front());
                events.pop_front();
                // The handlers run under m_lockObject, so AddEvent waits meanwhile. An exception
                // caught here costs one event; uncaught it would end the process.
                try {
                    if (ev.Key == NotiConst::UPDATE_EXTRACT)
                        OnExtractFile(ev.evParams);
                    else if (ev.Key == NotiConst::UPDATE_DOWNLOAD)
                        OnDownloadFile(ev.evParams);
                } catch (const std::exception& e) {
                    engine::Log::Error(e.what());
                }
            }
            // One event per pass; wake early for a new event or the stop.
            m_wake.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
}

void ThreadManager::OnExtractFile(const std::vector<std::any>& params) {
    engine::Log::Warning("Thread evParams: >>" + std::to_string(params.size()));
    Raise(NotiConst::UPDATE_DOWNLOAD);
}

void ThreadManager::OnDownloadFile(const std::vector<std::any>& params) {
    std::string url = ParamText(params, 0);
    std::string path = ParamText(params, 1);
    m_currDownFile = path;
    sw.Start();
    // Web requests belong to the main thread: the download starts in its next task phase.
    engine::Ref<ThreadManager> self = m_self;
    m_world->Post([self, url, path] {
        // The manager may be gone when the task runs, hence the check on the reference.
        if (ThreadManager* manager = self.get()) manager->BeginDownload(url, path);
    });
}

void ThreadManager::BeginDownload(const std::string& url, const std::string& path) {
    auto checked = CheckedLocalPath(path);
    if (!checked) {
        engine::Log::Error("ThreadManager: refused download path [" + path + "]");
        Raise(UPDATE_DOWNLOAD_ERROR, path + ": refused path");
        return;
    }
    auto request = engine::WebRequest::GetFile(url, *checked);
    request->Send();
    m_downloads.push_back({request, path, 0});
}

void ThreadManager::PollDownloads() {
    for (auto it = m_downloads.begin(); it != m_downloads.end();) {
        Download& d = *it;
        const uint64_t received = d.request->downloadedBytes();
        // The worker starts the stopwatch under this lock, so it is read and reset under it as
        // well. Raise takes m_notiLock inside, which is the allowed order.
        std::lock_guard lock(m_lockObject);
        // Progress is raised only when the byte count changed, and before the final notification
        // of the same poll.
        if (received != d.reported) {
            d.reported = received;
            Raise(NotiConst::UPDATE_PROGRESS, SpeedText(received, sw.ElapsedSeconds()));
        }
        if (!d.request->isDone()) {
            ++it;
            continue;
        }
        sw.Reset();
        if (d.request->result() == engine::WebRequest::Result::Success) {
            Raise(NotiConst::UPDATE_DOWNLOAD, d.path);
        } else {
            engine::Log::Error("ThreadManager: download of " + d.request->url() + " failed: " + d.request->error());
            Raise(UPDATE_DOWNLOAD_ERROR, d.path + ": " + d.request->error());
        }
        it = m_downloads.erase(it);
    }
}

void ThreadManager::Raise(std::string name, std::any param) {
    std::lock_guard lock(m_notiLock);
    m_pending.emplace_back(std::move(name), std::move(param));
}

void ThreadManager::Update() {
    PollDownloads();
    std::vector<NotiData> ready;
    {
        std::lock_guard lock(m_notiLock);
        // Swapping the list out lets the lock go before delivery; whatever is raised during
        // delivery waits for the next update.
        ready.swap(m_pending);
    }
    for (const NotiData& data : ready) OnSyncEvent(data);
}

// ---- TimerManager ----

bool TimerManager::Contains(const std::shared_ptr<TimerInfo>& info) const {
    return std::find(m_objects.begin(), m_objects.end(), info) != m_objects.end();
}

void TimerManager::StartTimer(float seconds) {
    interval = seconds;
    // An earlier repetition is stopped first, or two would run side by side. The first run comes
    // at once: with 1 second, runs fall at 0, 1, 2 and so on.
    StopTimer();
    Run();
    Schedule(seconds);
}

void TimerManager::Schedule(float period) {
    engine::Ref<TimerManager> self = this;
    m_call = engine::World::Current().CallLater(period, [self, period] {
        if (TimerManager* manager = self.get()) {
            manager->Run();
            manager->Schedule(period);
        }
    }, false, this);
}

void TimerManager::StopTimer() {
    if (m_call) m_call->cancelled = true;
    m_call.reset();
}

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    // A record marked for removal counts as contained until a run erases it, so adding it again
    // changes nothing; ResumeTimerEvent clears the mark.
    if (info && !Contains(info)) m_objects.push_back(info);
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    // Only a mark: Run walks the list by index, and erasing in the middle of it would shift the
    // records.
    if (info && Contains(info)) info->delete_ = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (info && Contains(info)) info->stop = true;
}

void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (info && Contains(info)) {
        info->stop = false;
        info->delete_ = false;
    }
}

void TimerManager::Run() {
    if (m_objects.empty()) return;
    // A timer's update may add timers: they wait for the next run, and the list may grow.
    size_t count = m_objects.size();
    for (size_t i = 0; i < count; ++i) {
        // Held by value: a reference into the vector would dangle once TimerUpdate adds a timer
        // and the storage moves.
        std::shared_ptr<TimerInfo> info = m_objects[i];
        if (info->delete_ || info->stop) continue;
        if (info->target) info->target->TimerUpdate();
        ++info->tick;
    }
    std::erase_if(m_objects, [](const std::shared_ptr<TimerInfo>& info) { return info->delete_; });
}
