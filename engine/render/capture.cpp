/*
 * Copies the screen's pixels on the frame thread and lets one worker thread hash, encode and write
 * them, with two policies on top: every Nth frame, or whenever the picture changed. A job goes
 * from Start to Run, which publishes its result in two steps under the mutex: first the verdict
 * from the hash, then the finished file. Verdict waits for the first step and Done for the second,
 * and Done also hands the outcome over once. The pixel copy itself has no lock: it is changed only
 * after Done, when the worker is idle.
 */
#include "engine/render/capture.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/render/png.h"
#include "engine/render/render_pipeline.h"

namespace engine {

namespace {

// FNV-1a, eight bytes at a time, with the size.
uint64_t PixelsHash(const Color32* pixels, int width, int height) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    size_t size = size_t(width) * size_t(height) * sizeof(Color32);
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // memcpy reads the word without asking for eight-byte alignment.
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    // The size is mixed in because the bytes alone can't tell shapes apart: a 2x8 and a 4x4
    // picture of one colour hold the same bytes.
    return h ^ (uint64_t(width) << 32 | uint32_t(height));
}

// The error text when the file cannot be written, else empty.
std::string WritePng(const std::string& path, int width, int height, const Color32* pixels) {
    std::vector<uint8_t> png = EncodePng(width, height, pixels, false, PngEncoding::Fast);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!png.empty() && out) out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (png.empty() || !out) return "[Capture] cannot write " + path;
    return {};
}

}  // namespace

bool WriteScreenPng(const std::string& path) {
    RenderTexture& screen = RenderPipeline::Get().screen();
    std::string error = WritePng(path, screen.width(), screen.height(), screen.readBuffer());
    if (!error.empty()) Log::Error(error);
    return error.empty();
}

uint64_t ScreenHash() {
    RenderTexture& screen = RenderPipeline::Get().screen();
    return PixelsHash(screen.readBuffer(), screen.width(), screen.height());
}

// ---- the worker ----

CaptureWorker::~CaptureWorker() {
    // Finishes and logs the last job first, so that the worker is back in its wait, or about to
    // be, when told to quit.
    Done();
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // The thread exists only once Start has run, so a worker never used has nothing to join.
    if (m_thread.joinable()) m_thread.join();
}

void CaptureWorker::Copy() {
    RenderPipeline& pipeline = RenderPipeline::Get();
    RenderTexture& screen = pipeline.screen();
    const Color32* from = screen.readBuffer();
    int w = screen.width(), h = screen.height();
    // Box copying is valid only onto a copy of the same size whose version is known; a resize or
    // no answer from the pipeline takes the full copy.
    auto boxes = w == m_width && h == m_height ? pipeline.ScreenDrawnSince(m_version) : std::nullopt;
    if (!boxes) {
        m_width = w;
        m_height = h;
        m_pixels.assign(from, from + size_t(w) * size_t(h));
    } else {
        // Only what the frames drew since the last copy.
        for (const PixelBox& b : *boxes)
            for (int y = b.y0; y < b.y1; ++y) {
                // Index of the row's first pixel: in a screen 100 wide, a box with x0 = 10 at row
                // y = 2 starts at 210.
                size_t at = size_t(y) * size_t(w) + size_t(b.x0);
                std::memcpy(m_pixels.data() + at, from + at, size_t(b.x1 - b.x0) * sizeof(Color32));
            }
    }
    m_version = screen.contentVersion();
}

void CaptureWorker::Start(std::string path, const uint64_t* comparedHash) {
    Done();  // the worker is idle and the copy is ours
    Copy();
    {
        std::lock_guard lock(m_mutex);
        m_path = std::move(path);
        m_compare = comparedHash != nullptr;
        // The hash is taken by value, so the caller's variable need not outlive this call or stay
        // unchanged during the job.
        m_compared = comparedHash ? *comparedHash : 0;
        // Back to Pending, or Verdict would return the previous job's outcome without waiting.
        m_outcome = Outcome::Pending;
        m_finished = false;
        m_error.clear();
        m_job = true;
        m_started = true;
    }
    // Created at the first job and reused for later ones. The job is already set, so the new
    // thread's first wait passes at once even if it misses the notify.
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    m_wake.notify_all();
}

void CaptureWorker::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_job || m_quit; });
        // Quit is obeyed only when no job is left: with both flags set, the job is done first.
        if (!m_job) return;
        m_job = false;
        // The frame thread leaves the copy and the job alone until the job is finished.
        std::string path = m_path;
        bool compare = m_compare;
        uint64_t compared = m_compared;
        // Hashing and encoding run unlocked, so that Poll and Verdict on the frame thread don't
        // block for their whole length.
        lock.unlock();
        uint64_t hash = PixelsHash(m_pixels.data(), m_width, m_height);
        bool unchanged = compare && hash == compared;
        lock.lock();
        m_hash = hash;
        // Written is provisional here: it says the file is going to be written, and turns into
        // Failed below if that goes wrong.
        m_outcome = unchanged ? Outcome::Unchanged : Outcome::Written;
        // An unchanged picture has no file to wait for, so verdict and finish come together.
        m_finished = unchanged;
        m_wake.notify_all();
        // Goes back with the lock held, as the wait at the top needs it.
        if (unchanged) continue;
        lock.unlock();
        std::string error = WritePng(path, m_width, m_height, m_pixels.data());
        lock.lock();
        if (!error.empty()) m_outcome = Outcome::Failed;
        m_error = std::move(error);
        m_finished = true;
        m_wake.notify_all();
    }
}

CaptureWorker::Outcome CaptureWorker::Verdict() {
    std::unique_lock lock(m_mutex);
    if (!m_started) return Outcome::Pending;
    m_wake.wait(lock, [this] { return m_outcome != Outcome::Pending; });
    return m_outcome;
}

CaptureWorker::Outcome CaptureWorker::Done() {
    std::unique_lock lock(m_mutex);
    if (!m_started) return Outcome::Pending;
    m_wake.wait(lock, [this] { return m_finished; });
    // Taking the outcome clears the flag, so a second Done returns Pending and the same picture is
    // not counted twice.
    m_started = false;
    if (!m_error.empty()) Log::Error(m_error);
    return m_outcome;
}

CaptureWorker::Outcome CaptureWorker::Poll() {
    {
        std::lock_guard lock(m_mutex);
        // The lock ends with this block because Done locks the same mutex, which is not recursive.
        // Done then doesn't wait, since only Start resets m_finished.
        if (!m_started || !m_finished) return Outcome::Pending;
    }
    return Done();
}

// ---- every Nth frame ----

ScreenCapture::ScreenCapture(std::string folder, int every) : m_folder(std::move(folder)), m_every(every < 1 ? 1 : every) {
    // With an error code the call doesn't throw; a folder that could not be made shows up later,
    // when a file in it cannot be opened.
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
}

void ScreenCapture::Collect(bool wait) {
    if ((wait ? m_worker.Done() : m_worker.Poll()) == CaptureWorker::Outcome::Written) ++m_written;
}

void ScreenCapture::AfterFrame(unsigned frame) {
    Collect(false);
    if (frame % unsigned(m_every) != 0) return;
    // Start would also wait for the previous job, but would drop its outcome, and m_written would
    // miss that picture.
    Collect(true);
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", frame);
    m_worker.Start((std::filesystem::path(m_folder) / name).string(), nullptr);
}

void ScreenCapture::Finish() { Collect(true); }

// ---- whenever the screen changed ----

ChangeCapture::ChangeCapture(std::string folder, float minInterval, std::function<std::string()> label)
    : m_folder(std::move(folder)), m_minInterval(minInterval), m_label(std::move(label)) {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
}

void ChangeCapture::Collect(bool wait) {
    if (m_pending) {
        // Known within the frame: hashing is quick, the encoding goes on.
        CaptureWorker::Outcome verdict = m_worker.Verdict();
        m_pending = false;
        if (verdict == CaptureWorker::Outcome::Written) {
            // The interval runs from here, not from Start. An unchanged picture leaves the time
            // alone, so the next changed screen is looked at without a new wait.
            m_sinceWrite = 0;
            m_counting = true;
            ++m_written;
        } else {
            m_lastFailed = false;  // the screen is the last picture written again
        }
    }
    if (!m_counting) {
        if (wait) m_worker.Done();
        return;
    }
    CaptureWorker::Outcome done = wait ? m_worker.Done() : m_worker.Poll();
    if (done == CaptureWorker::Outcome::Pending) return;
    m_counting = false;
    m_lastFailed = done == CaptureWorker::Outcome::Failed;
    if (m_lastFailed)
        --m_written;  // tried again after the interval, as a picture not written
    else
        m_lastHash = m_worker.hash();
}

void ChangeCapture::Start() {
    // Settles the previous picture first: the number and the hash used below are final only then.
    Collect(true);
    std::string label = m_label ? m_label() : std::string();
    for (char& c : label)
        if (!std::isalnum(uint8_t(c)) && c != '_' && c != '-' && c != '.') c = '_';
    if (label.empty() || label.find_first_not_of('.') == std::string::npos) label = "screen";
    char number[16];
    // The number follows the pictures written, so unchanged and failed ones leave no gap: with 2
    // written the next is "0003-", and again "0003-" if that one fails.
    std::snprintf(number, sizeof number, "%04d-", m_written + 1);
    m_worker.Start((std::filesystem::path(m_folder) / (number + label + ".png")).string(), m_written > 0 ? &m_lastHash : nullptr);
    m_lookedAt = RenderPipeline::Get().screen().contentVersion();
    m_pending = true;
}

void ChangeCapture::AfterFrame(float dt) {
    Collect(false);
    m_sinceWrite += dt;
    // The first picture doesn't wait for the interval.
    if (m_written > 0 && m_sinceWrite < m_minInterval) return;
    // A screen no frame drew into since the last picture looked at is that picture: unchanged,
    // or already written (unless its writing failed).
    if (m_written > 0 && !m_lastFailed && RenderPipeline::Get().screen().contentVersion() == m_lookedAt) return;
    Start();
}

bool ChangeCapture::Finish() {
    Collect(true);
    // Read after collecting, so a picture already under way when Finish was called is not taken
    // for the last one.
    int before = m_written;
    if (m_written == 0 || m_lastFailed || RenderPipeline::Get().screen().contentVersion() != m_lookedAt) {
        Start();
        Collect(true);
    }
    return m_written > before;
}

void ChangeCapture::Wait() { Collect(true); }

}  // namespace engine
