#pragma once
// The engine log: three levels, a sink (standard error by default) and a capture for tests.
// Safe to call from any thread.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

std::string_view LogLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Write(LogLevel level, std::string_view message);
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }

    // Messages below this level are dropped before reaching the sink or a capture.
    static void SetMinLevel(LogLevel level);
    static LogLevel MinLevel();
    // Replaces the sink; an empty sink restores standard error.
    static void SetSink(Sink sink);
};

// Collects every message written while it lives (nested captures all receive them).
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    size_t Count(std::string_view fragment) const;
    void Clear();
    // Let captured lines reach the sink as well (off by default, so tests stay quiet): a line
    // reaches the sink when every live capture passes it through.
    void SetPassThrough(bool on);

private:
    friend class Log;
    void Add(LogLevel level, std::string_view text);
    struct State;
    State* m_state;
};

}  // namespace engine
