#pragma once
// The headless window: the composed screen written as PNG files.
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

}  // namespace engine
