/*
 * Turns a graphics level into a render size, a shader detail cap, multisampling and a texture
 * limit, and reads integers such as the API level from the host. ApplyGraphicLevel drives the
 * separate setters; ResolutionScale stores a target size and KeepResolution applies it, so the
 * latter can be called again to restore that size. Scaled sizes derive from the first resolution
 * read since the last reset, so that read has to come before the screen is resized. The state is
 * static and a process reset restores its defaults.
 */
#include "device/device_tool.h"

#include <algorithm>
#include <cmath>

#include "engine/application.h"
#include "engine/host/host_bridge.h"
#include "engine/log.h"
#include "engine/render/lighting.h"
#include "engine/render/shader.h"
#include "engine/text/format.h"
#include "engine/world.h"

int DeviceTool::DevWidth = 800;
int DeviceTool::DevHeight = 450;
std::optional<Resolution> DeviceTool::_rawResolution;
int DeviceTool::_scaledWidth = 0;
int DeviceTool::_scaledHeight = 0;
ShaderLodLevel DeviceTool::m_eLodLevel = ShaderLodLevel::Low;
AntiAliasingLevel DeviceTool::m_eAALevel = AntiAliasingLevel::Low;

namespace {
const bool kDeviceToolReset = engine::World::AddProcessReset(&DeviceTool::ResetState);

// The host may answer as a 32-bit number, a 64-bit number or text, so 29 and "29" give the same
// result. Text without a leading number makes std::stoi throw; other value types raise
// HostCallError.
int32_t HostInt(const engine::HostValue& value) {
    if (auto* i = std::get_if<int32_t>(&value)) return *i;
    if (auto* l = std::get_if<int64_t>(&value)) return int32_t(*l);
    if (auto* s = std::get_if<std::string>(&value)) return std::stoi(*s);
    throw engine::HostCallError("the host answered no integer: " + engine::HostValueText(value));
}
}  // namespace

std::string_view DeviceLevelName(DeviceLevel level) {
    switch (level) {
        case DeviceLevel::Low: return "Low";
        case DeviceLevel::Medium: return "Medium";
        case DeviceLevel::High: return "High";
    }
    return "Unknown";
}

void DeviceTool::ResetState() {
    DevWidth = 800;
    DevHeight = 450;
    _rawResolution.reset();
    _scaledWidth = _scaledHeight = 0;
    m_eLodLevel = ShaderLodLevel::Low;
    m_eAALevel = AntiAliasingLevel::Low;
}

// The refresh rate is a fixed 60, not a value read from the screen.
Resolution DeviceTool::RelResolution() { return {engine::Screen::width(), engine::Screen::height(), 60}; }

Resolution DeviceTool::RawResolution() {
    // Cached because KeepResolution changes what Screen reports: a fresh read after scaling would
    // return the scaled size, and the next factor would shrink it further.
    if (!_rawResolution) {
        _rawResolution = RelResolution();
        engine::Log::Info(engine::text::Format("RawResolution:{0}x{1}", _rawResolution->width, _rawResolution->height));
    }
    return *_rawResolution;
}

bool DeviceTool::IsLowAndroidLevel() {
    int32_t level = 0;
    try {
        level = HostInt(engine::HostBridge::Call("SDK_INT"));
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("[DeviceTool]android version unknown: ") + e.what());
        // Counts as not low, which leaves MemoryLevel to decide by memory alone.
        return false;
    }
    engine::Log::Info("[DeviceTool]android version:" + std::to_string(level));
    return level == 19;
}

DeviceLevel DeviceTool::MemoryLevel() {
    const int memory = engine::SystemInfo::systemMemorySize();
    // The API level check comes first, so a device it flags is Low whatever its memory. The bounds
    // are inclusive: 1024 is Low, 1025 to 2048 Medium, 2049 High.
    DeviceLevel level = IsLowAndroidLevel() ? DeviceLevel::Low
                        : memory <= 1024   ? DeviceLevel::Low
                        : memory <= 2048   ? DeviceLevel::Medium
                                           : DeviceLevel::High;
    engine::Log::Info("[DeviceTool]DeviceLevel:" + std::string(DeviceLevelName(level)) + ", memory:" + std::to_string(memory));
    return level;
}

std::string DeviceTool::DeviceModel() { return engine::SystemInfo::deviceModel(); }
std::string DeviceTool::GPUName() { return engine::SystemInfo::graphicsDeviceName(); }

void DeviceTool::ApplyGraphicLevel(int32_t level) {
    // Level 1 gives factor 1.0, detail 300 and anti-aliasing 3; level 2 gives 0.5, 200 and 2;
    // level 3 gives 0.0, 100 and 1. Texture quality follows as level - 1, except that a Low memory
    // tier gets 2 at any level.
    ResolutionScale(float(3 - level) * 0.5f);
    SetShaerLodLevel(400 - 100 * level);
    SetAntiAliasing(4 - level);
    SetTextureQuality(MemoryLevel() == DeviceLevel::Low ? 2 : level - 1);
}

void DeviceTool::ResolutionScale(float factor) {
    engine::Log::Info(engine::text::Format("ResolutionScale:{0}", factor));
    const Resolution raw = RawResolution();
    if (factor >= 1.0f) {
        _scaledWidth = raw.width;
        _scaledHeight = raw.height;
    } else {
        // The design size fitted to the screen's aspect, then part of the way back to the screen.
        const float aspect = float(raw.width) / float(raw.height);
        const float design = float(DevWidth) / float(DevHeight);
        float targetW = float(DevWidth), targetH = float(DevHeight);
        // One design side is kept and the other stretched. A 2400x1080 screen has aspect 2.22
        // against the design's 1.78, so 800x450 becomes 1000x450, and factor 0.5 then gives
        // 1700x765.
        if (aspect > design)
            targetW = float(DevHeight) * aspect;
        else if (aspect < design)
            targetH = float(DevWidth) / aspect;
        const float t = std::clamp(factor, 0.0f, 1.0f);
        const float w = targetW + (float(raw.width) - targetW) * t;
        const float h = targetH + (float(raw.height) - targetH) * t;
        // A screen no larger than the fitted design size would be scaled up, so the stored size
        // stays as it was. The negated comparisons also return on a NaN factor.
        if (!(w < float(raw.width)) || !(h < float(raw.height))) return;
        _scaledWidth = int(std::ceil(w));
        _scaledHeight = int(std::ceil(h));
    }
    KeepResolution();
}

void DeviceTool::KeepResolution() {
    // Zero means that no scale has been stored yet, so a call before the first ResolutionScale
    // leaves the screen alone.
    if (_scaledWidth <= 0 || _scaledHeight <= 0) return;
    // One matching side is enough to count as already applied.
    if (engine::Screen::width() == _scaledWidth || engine::Screen::height() == _scaledHeight) return;
    engine::Log::Info(engine::text::Format("ResolutionScale:{0}x{1}", _scaledWidth, _scaledHeight));
    engine::Screen::SetResolution(_scaledWidth, _scaledHeight, true);
}

void DeviceTool::SetShaerLodLevel(int32_t lod) {
    // Other values, such as the 400 that graphic level 0 would produce, leave the cap alone and
    // only log the current one.
    if (lod == 100 || lod == 200 || lod == 300) {
        engine::Shader::SetGlobalMaximumLOD(lod);
        m_eLodLevel = lod == 100 ? ShaderLodLevel::Low : lod == 200 ? ShaderLodLevel::Medium : ShaderLodLevel::High;
    }
    engine::Log::Info("[SetShaerLodLevel]" + std::to_string(engine::Shader::globalMaximumLOD()));
}

void DeviceTool::SetAntiAliasing(int32_t level) {
    if (level >= 1 && level <= 3) {
        m_eAALevel = AntiAliasingLevel(level - 1);
        // Levels 1 and 2 both switch multisampling off and differ only in the stored level.
        engine::QualitySettings::SetAntiAliasing(level == 3 ? 2 : 0);
    }
    engine::Log::Info("[SetAntiAliasing]" + std::to_string(engine::QualitySettings::antiAliasing));
}

void DeviceTool::EnableAntiAliasing(bool on) {
    // The stored level is not changed, so switching off and on again at High returns to 2 samples;
    // at lower levels the call only logs.
    if (m_eAALevel == AntiAliasingLevel::High) engine::QualitySettings::SetAntiAliasing(on ? 2 : 0);
    engine::Log::Info("[EnableAntiAliasing]" + std::to_string(engine::QualitySettings::antiAliasing));
}

void DeviceTool::SetTextureQuality(int32_t quality) {
    // Qualities 0 and 1 have the same effect; the limit starts at 2.
    engine::QualitySettings::masterTextureLimit = quality >= 2 ? 1 : 0;
    engine::Log::Info("[SetTextureQuality]" + std::to_string(engine::QualitySettings::masterTextureLimit));
}

void DeviceTool::PowerSaveMode(bool save) {
    engine::Application::SetTargetFrameRate(save ? 30 : 60);
    engine::Log::Info("[PowerSaveMode]" + std::to_string(engine::Application::targetFrameRate()));
}

int32_t AndroidNativeCode::GetVersionCode() { return HostInt(engine::HostBridge::Call("GetVersionCode")); }
