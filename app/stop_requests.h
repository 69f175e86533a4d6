#pragma once
// The stop requests of a run. SIGINT and SIGTERM ask the run to stop: the frame loop ends after
// the current frame, and a script running at that moment is interrupted (a debug hook raises an
// error in it until its outermost call returns). A second request ends the process at once: a
// loop the JIT compiled does not see the hook, and a script may catch the error again and again.
// A run with a frame or time limit must end even when one frame never does: a frame that has run
// for the stall limit counts as a request, and the same frame running as long again as a second.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class StopRequests {
public:
    // Installs the signal handlers on the calling thread, the one that runs the frames and the
    // scripts; the destructor puts the previous ones back. stallSeconds <= 0: no stall watch.
    explicit StopRequests(double stallSeconds);
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    bool requested() const;
    // Brackets one frame for the stall watch.
    void FrameStarted(int frame);
    void FrameEnded();

private:
    void Watch(std::chrono::nanoseconds limit);

    std::atomic<int64_t> m_frameStart{0};  // steady-clock nanoseconds; 0 between frames
    std::atomic<int> m_frame{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watch;
};
