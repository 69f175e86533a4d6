#pragma once
// The headless window: the composed screen written as PNG files.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// Writes the screen as it stands (after the frame's render phase) to a PNG file; false
// (logged) when it cannot be written.
bool WriteScreenPng(const std::string& path);

// Every Nth frame's screen into a folder, named by frame number ("frame-000060.png").
class ScreenCapture {
public:
    ScreenCapture(std::string folder, int every);
    // After a frame: writes it when its number is due; true when a file was written.
    bool AfterFrame(unsigned frame);
    int written() const { return m_written; }
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder;
    int m_every;
    int m_written = 0;
};

// The screen written whenever it changed, at most once per interval of frame time, and at the
// end when it changed since the last picture; named by a running number and a label of what is
// shown ("0003-UI_Login_Panel.png", the label reduced to letters, digits, '_', '-' and '.').
class ChangeCapture {
public:
    ChangeCapture(std::string folder, float minInterval, std::function<std::string()> label);
    // After a frame of dt seconds: true when a file was written.
    bool AfterFrame(float dt);
    // At the end of the run: the last picture, when the screen changed since the one before.
    bool Finish();
    int written() const { return m_written; }

private:
    bool Write(uint64_t hash);
    std::string m_folder;
    float m_minInterval;
    std::function<std::string()> m_label;
    float m_sinceWrite = 0;
    uint64_t m_lastHash = 0;
    int m_written = 0;
};

// A hash of the screen's pixels, to tell whether it changed.
uint64_t ScreenHash();

}  // namespace engine
