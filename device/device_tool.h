#pragma once
// The device's memory tier and the graphics level: a resolution scale, a shader level of
// detail, multisampling and a texture limit; the scaled resolution kept after a resume; the
// power-saving frame rate. The host answers the API level ("SDK_INT") and the installed build's
// version code ("GetVersionCode").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class DeviceLevel : int32_t { Low = 0, Medium = 1, High = 2 };
enum class ShaderLodLevel : int32_t { Low = 0, Medium = 1, High = 2 };
enum class AntiAliasingLevel : int32_t { Low = 0, Medium = 1, High = 2 };
std::string_view DeviceLevelName(DeviceLevel level);

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
};

class DeviceTool {
public:
    static int DevWidth;
    static int DevHeight;

    static Resolution RelResolution();
    static int RealWidth() { return RelResolution().width; }
    static int RealHeight() { return RelResolution().height; }
    // The resolution of the first use, logged then; never refreshed.
    static Resolution RawResolution();

    // Computed (and logged) on every read.
    static DeviceLevel MemoryLevel();
    // The host's API level is exactly 19 (logged); false when the host cannot tell.
    static bool IsLowAndroidLevel();
    static std::string iOSGeneration() { return "Unknown"; }
    static std::string DeviceModel();
    static std::string GPUName();
    static AntiAliasingLevel eAALevel() { return m_eAALevel; }
    static ShaderLodLevel eLodLevel() { return m_eLodLevel; }

    // 1 best to 3 lowest.
    static void ApplyGraphicLevel(int32_t level);
    static void ResolutionScale(float factor);
    static void KeepResolution();
    static void SetShaerLodLevel(int32_t lod);
    static void SetAntiAliasing(int32_t level);
    static void EnableAntiAliasing(bool on);
    static void SetTextureQuality(int32_t quality);
    static void PowerSaveMode(bool save);

    static int scaledWidth() { return _scaledWidth; }
    static int scaledHeight() { return _scaledHeight; }
    static void ResetState();

private:
    static std::optional<Resolution> _rawResolution;
    static int _scaledWidth;
    static int _scaledHeight;
    static ShaderLodLevel m_eLodLevel;
    static AntiAliasingLevel m_eAALevel;
};

class AndroidNativeCode {
public:
    // The installed package's version code, from the host; raises engine::HostCallError when
    // the host cannot answer.
    static int32_t GetVersionCode();
};

class IOSNativeCode {
public:
    static std::optional<std::string> GetBuildNumber() { return std::nullopt; }
};
