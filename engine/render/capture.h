#pragma once
// The headless window: the composed screen written as PNG files.
//
// A capture copies the screen's pixels once, on the frame that takes it (only the boxes drawn
// since its last copy, when the renderer can tell them), and a worker thread of its own tells
// whether the picture changed, encodes it (fast PNG) and writes the file, while the frames go
// on. A capture waits for the one before it to be written; Finish and the destructor wait for
// the last.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/types.h"

namespace engine {

// Writes the screen as it stands (after the frame's render phase) to a PNG file; false
// (logged) when it cannot be written.
bool WriteScreenPng(const std::string& path);

// A hash of the screen's pixels, to tell whether it changed.
uint64_t ScreenHash();

// A copy of the screen kept up to date by a capture, and the worker that writes it.
class CaptureWorker {
public:
    CaptureWorker() = default;
    ~CaptureWorker();
    CaptureWorker(const CaptureWorker&) = delete;
    CaptureWorker& operator=(const CaptureWorker&) = delete;

    enum class Outcome { Pending, Unchanged, Written, Failed };
    // Copies the screen (after the last job is done) and starts writing it to path: always, or,
    // with a compared hash, only when the picture's hash differs from it.
    void Start(std::string path, const uint64_t* comparedHash);
    // What the last job came to, waiting for as much as that takes: Verdict waits until it is
    // known whether the picture is to be written (the encoding may still run), Done until all
    // of it (then the job counts as taken: Pending until the next Start); Poll does not wait.
    Outcome Verdict();
    Outcome Done();
    Outcome Poll();
    // The hash of the last job's picture, once its verdict is known.
    uint64_t hash() const { return m_hash; }

private:
    void Run();
    void Copy();
    // The copy: the screen's pixels as of the screen's content version.
    std::vector<Color32> m_pixels;
    int m_width = 0, m_height = 0;
    uint64_t m_version = 0;
    // The job, shared with the worker under the mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_started = false;   // a job was started and its outcome not yet taken by Done
    bool m_job = false;       // the worker has a job to do
    bool m_quit = false;
    std::string m_path;
    bool m_compare = false;
    uint64_t m_compared = 0;
    uint64_t m_hash = 0;
    Outcome m_outcome = Outcome::Pending;
    bool m_finished = false;  // file written or given up
    std::string m_error;      // logged by the frame thread when it takes the outcome
};

// Every Nth frame's screen into a folder, named by frame number ("frame-000060.png").
class ScreenCapture {
public:
    ScreenCapture(std::string folder, int every);
    // After a frame: starts writing it when its number is due.
    void AfterFrame(unsigned frame);
    // Waits for the picture being written.
    void Finish();
    int written() const { return m_written; }
    const std::string& folder() const { return m_folder; }

private:
    void Collect(bool wait);
    std::string m_folder;
    int m_every;
    int m_written = 0;
    CaptureWorker m_worker;
};

// The screen written whenever it changed, at most once per interval of frame time, and at the
// end when it changed since the last picture; named by a running number and a label of what is
// shown ("0003-UI_Login_Panel.png", the label reduced to letters, digits, '_', '-' and '.').
class ChangeCapture {
public:
    ChangeCapture(std::string folder, float minInterval, std::function<std::string()> label);
    // After a frame of dt seconds.
    void AfterFrame(float dt);
    // At the end of the run: the last picture, when the screen changed since the one before;
    // returns once every picture is written. True when that last one was.
    bool Finish();
    // Waits until the pictures started so far are written.
    void Wait();
    int written() const { return m_written; }

private:
    // Starts the picture: written when it differs from the last one written (or is the first).
    void Start();
    // Counts the started picture's outcome, waiting for it to be written when asked.
    void Collect(bool wait);
    std::string m_folder;
    float m_minInterval;
    std::function<std::string()> m_label;
    float m_sinceWrite = 0;
    uint64_t m_lastHash = 0;
    int m_written = 0;
    uint64_t m_lookedAt = 0;  // the screen's content version at the last picture started
    bool m_lastFailed = false;
    bool m_pending = false;  // a started picture whose verdict is not taken yet
    bool m_counting = false;  // a picture counted as written whose file is not done yet
    CaptureWorker m_worker;
};

}  // namespace engine
