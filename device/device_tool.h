#pragma once
// Device tier and resolution helpers.
#include <cstdint>
#include <string_view>

enum class DeviceLevel : int32_t { Low = 0, Medium = 1, High = 2 };
std::string_view DeviceLevelName(DeviceLevel level);

class DeviceTool {
public:
    // From the system memory: up to 1024 MB Low, up to 2048 MB Medium, else High. Logged on
    // every read.
    static DeviceLevel MemoryLevel();
    // Re-applies a chosen scaled resolution when the screen differs from it in both sides.
    static void KeepResolution();
    static void SetScaledResolution(int width, int height);

private:
    static int s_scaledWidth;
    static int s_scaledHeight;
};
