#include "device/device_tool.h"

#include <string>

#include "core/debug_log.h"
#include "engine/application.h"

int DeviceTool::s_scaledWidth = 0;
int DeviceTool::s_scaledHeight = 0;

std::string_view DeviceLevelName(DeviceLevel level) {
    switch (level) {
    case DeviceLevel::Low: return "Low";
    case DeviceLevel::Medium: return "Medium";
    default: return "High";
    }
}

DeviceLevel DeviceTool::MemoryLevel() {
    int memory = engine::SystemInfo::systemMemorySize();
    DeviceLevel level = memory <= 1024 ? DeviceLevel::Low : memory <= 2048 ? DeviceLevel::Medium : DeviceLevel::High;
    DebugLog::LogFormat("[DeviceTool]DeviceLevel:{0}, memory:{1}", DeviceLevelName(level), memory);
    return level;
}

void DeviceTool::SetScaledResolution(int width, int height) {
    s_scaledWidth = width;
    s_scaledHeight = height;
}

void DeviceTool::KeepResolution() {
    if (s_scaledWidth <= 0 || s_scaledHeight <= 0) return;
    if (engine::Screen::width() == s_scaledWidth || engine::Screen::height() == s_scaledHeight) return;
    DebugLog::LogFormat("ResolutionScale:{0}x{1}", s_scaledWidth, s_scaledHeight);
    engine::Screen::SetResolution(s_scaledWidth, s_scaledHeight, true);
}
