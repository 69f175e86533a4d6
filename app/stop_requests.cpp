/*
 * Turns SIGINT, SIGTERM and a stalled frame into one stop flag. The constructor records the
 * calling thread, and the handler passes a signal caught elsewhere on to it. The watch thread
 * sends that same thread SIGTERM when a frame overruns, so a stall takes the path of a signal from
 * outside.
 */
#include "app/stop_requests.h"

#include <pthread.h>

#include <csignal>
#include <string>

#include "engine/log.h"
#include "engine/lua/state.h"
#include "engine/text/format.h"

namespace {

std::atomic<bool> g_stop{false};
pthread_t g_frameThread;
struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

void OnStopRequest(int sig) {
    if (!pthread_equal(pthread_self(), g_frameThread)) {
        pthread_kill(g_frameThread, sig);  // the hook must be set where the scripts run
        return;
    }
    if (g_stop.exchange(true)) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);  // delivered when this handler returns: the default action ends the process
        return;
    }
    engine::lua::LuaState::InterruptRunning();
}

int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

StopRequests::StopRequests(double stallSeconds) {
    g_stop = false;
    g_frameThread = pthread_self();
    struct sigaction action = {};
    action.sa_handler = OnStopRequest;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    if (stallSeconds > 0)
        m_watch = std::thread(&StopRequests::Watch, this,
                              std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(stallSeconds)));
}

StopRequests::~StopRequests() {
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    // Join before the old actions return: a SIGTERM from the watch must still meet OnStopRequest.
    if (m_watch.joinable()) m_watch.join();
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

bool StopRequests::requested() const { return g_stop; }

void StopRequests::FrameStarted(int frame) {
    // Stored before the start time, so a watch that sees the new time also reads the new number.
    m_frame = frame;
    m_frameStart = SteadyNanos();
}

void StopRequests::FrameEnded() { m_frameStart = 0; }

void StopRequests::Watch(std::chrono::nanoseconds limit) {
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_done; })) {
        int64_t start = m_frameStart;
        int64_t now = SteadyNanos();
        // With a limit of 5 s, a frame begun at 100 s draws a signal just after 105 s. The start
        // then moves to that moment, so the next follows after about 110 s. If the frame ended
        // meanwhile, the exchange fails and nothing is sent.
        if (start == 0 || now - start < limit.count()) continue;
        // The same frame must run as long again before the next request.
        if (!m_frameStart.compare_exchange_strong(start, now)) continue;
        engine::Log::Warning(engine::text::Format("[Client] frame {0} has run for {1} s of wall time; stopping the run",
                                                  m_frame.load(), std::chrono::duration<double>(limit).count()));
        pthread_kill(g_frameThread, SIGTERM);
    }
}
