#include "engine/render/capture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "engine/render/png.h"
#include "engine/render/render_pipeline.h"

namespace engine {

bool WriteScreenPng(const std::string& path) {
    RenderTexture& screen = RenderPipeline::Get().screen();
    std::vector<uint8_t> png = EncodePng(screen.width(), screen.height(), screen.colorBuffer(), false);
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

}  // namespace engine
