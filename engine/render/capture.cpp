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

bool WriteScreenPng(const std::string& path) {
    RenderTexture& screen = RenderPipeline::Get().screen();
    std::vector<uint8_t> png = EncodePng(screen.width(), screen.height(), screen.readBuffer(), false);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!png.empty() && out) out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (png.empty() || !out) {
        Log::Error("[Capture] cannot write " + path);
        return false;
    }
    return true;
}

ScreenCapture::ScreenCapture(std::string folder, int every) : m_folder(std::move(folder)), m_every(every < 1 ? 1 : every) {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
}

bool ScreenCapture::AfterFrame(unsigned frame) {
    if (frame % unsigned(m_every) != 0) return false;
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", frame);
    if (!WriteScreenPng((std::filesystem::path(m_folder) / name).string())) return false;
    ++m_written;
    return true;
}

uint64_t ScreenHash() {
    RenderTexture& screen = RenderPipeline::Get().screen();
    const auto* bytes = reinterpret_cast<const uint8_t*>(screen.readBuffer());
    size_t size = size_t(screen.width()) * size_t(screen.height()) * sizeof(Color32);
    uint64_t h = 1469598103934665603ull;  // FNV-1a, eight bytes at a time
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h ^ (uint64_t(screen.width()) << 32 | uint32_t(screen.height()));
}

ChangeCapture::ChangeCapture(std::string folder, float minInterval, std::function<std::string()> label)
    : m_folder(std::move(folder)), m_minInterval(minInterval), m_label(std::move(label)) {
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
}

bool ChangeCapture::AfterFrame(float dt) {
    m_sinceWrite += dt;
    if (m_written > 0 && m_sinceWrite < m_minInterval) return false;
    uint64_t hash = ScreenHash();
    if (m_written > 0 && hash == m_lastHash) return false;
    return Write(hash);
}

bool ChangeCapture::Finish() {
    uint64_t hash = ScreenHash();
    return (m_written == 0 || hash != m_lastHash) && Write(hash);
}

bool ChangeCapture::Write(uint64_t hash) {
    std::string label = m_label ? m_label() : std::string();
    for (char& c : label)
        if (!std::isalnum(uint8_t(c)) && c != '_' && c != '-' && c != '.') c = '_';
    if (label.empty() || label.find_first_not_of('.') == std::string::npos) label = "screen";
    char number[16];
    std::snprintf(number, sizeof number, "%04d-", m_written + 1);
    if (!WriteScreenPng((std::filesystem::path(m_folder) / (number + label + ".png")).string())) {
        m_sinceWrite = 0;  // tried again after the interval, not every frame
        return false;
    }
    m_lastHash = hash;
    m_sinceWrite = 0;
    ++m_written;
    return true;
}

}  // namespace engine
