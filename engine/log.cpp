/*
 * Routes each message through one path: a level check without a lock, then every live capture,
 * then the sink if no capture holds the line back. The sink and the capture list are shared under
 * one global mutex, while each capture guards its stored lines with its own. Where both are needed
 * the global mutex is taken first, and new code must keep that order to avoid a deadlock.
 */
#include "engine/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace engine {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<Line> lines;
    bool passThrough = false;
};

namespace {
std::mutex g_mutex;
Log::Sink g_sink;
std::vector<LogCapture*> g_captures;
std::atomic<int> g_minLevel{0};

void WriteStderr(LogLevel level, std::string_view message) {
    // A string_view need not end in a null character, so the length is passed as the precision.
    std::fprintf(stderr, "[%.*s] %.*s\n", int(LogLevelName(level).size()), LogLevelName(level).data(),
                 int(message.size()), message.data());
}
}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
    // With the minimum at Warning (1), Info (0) stops here without taking the lock, while Warning
    // itself goes on.
    if (int(level) < g_minLevel.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(g_mutex);
    // A line reaches the sink unless a live capture holds it back.
    bool toSink = true;
    // The loop does not stop at the first capture that holds the line back, since the others must
    // still store it. With one capture passing through and one not, both get the line and the sink
    // does not.
    for (LogCapture* capture : g_captures) {
        capture->Add(level, message);
        if (!capture->m_state->passThrough) toSink = false;
    }
    if (!toSink) return;
    // The sink runs with g_mutex held, and that mutex is not recursive, so a sink must not log or
    // create or destroy a capture itself.
    if (g_sink)
        g_sink(level, message);
    else
        WriteStderr(level, message);
}

void Log::SetMinLevel(LogLevel level) { g_minLevel = int(level); }
LogLevel Log::MinLevel() { return LogLevel(g_minLevel.load()); }

void Log::SetSink(Sink sink) {
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

LogCapture::LogCapture() : m_state(new State) {
    std::lock_guard lock(g_mutex);
    g_captures.push_back(this);
}

LogCapture::~LogCapture() {
    {
        // Write calls Add under this same mutex, so once the capture is off the list no writer can
        // still be using m_state, and it can be deleted. Erasing by pointer lets captures end in
        // any order.
        std::lock_guard lock(g_mutex);
        std::erase(g_captures, this);
    }
    delete m_state;
}

void LogCapture::Add(LogLevel level, std::string_view text) {
    std::lock_guard lock(m_state->mutex);
    m_state->lines.push_back({level, std::string(text)});
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(m_state->mutex);
    // Returns a copy, so the caller can walk it while other threads go on logging.
    return m_state->lines;
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(m_state->mutex);
    return std::any_of(m_state->lines.begin(), m_state->lines.end(), [&](const Line& l) {
        return l.level == level && l.text.find(fragment) != std::string::npos;
    });
}

// Counts lines, not occurrences: a line "a a" counts once for "a". An empty fragment matches every
// line.
size_t LogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(m_state->mutex);
    return size_t(std::count_if(m_state->lines.begin(), m_state->lines.end(),
                                [&](const Line& l) { return l.text.find(fragment) != std::string::npos; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(m_state->mutex);
    m_state->lines.clear();
}

void LogCapture::SetPassThrough(bool on) {
    std::lock_guard lock(m_state->mutex);
    m_state->passThrough = on;
}

}  // namespace engine
