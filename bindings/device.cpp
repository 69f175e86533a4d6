// The device folder's script-facing classes: the audio manager and its companions, the device
// tier and graphics level, and the push and share managers.
#include "bindings/bindings.h"
#include "device/audio_manager.h"
#include "device/device_tool.h"
#include "device/sdk_push.h"
#include "device/share_manager.h"
#include "engine/lua/binding.h"

namespace Bindings {

namespace lua = engine::lua;

namespace {

void RegisterAudio(lua_State* L) {
    lua::Enum<SoundType>(L, "SoundType", {{"BGM", SoundType::BGM}, {"SE", SoundType::SE}, {"Skill", SoundType::Skill}});
    lua::Enum<VoiceType>(L, "VoiceType",
                         {{"None", VoiceType::None},       {"Idle1", VoiceType::Idle1},       {"Idle2", VoiceType::Idle2},
                          {"Die", VoiceType::Die},         {"EvoFront", VoiceType::EvoFront}, {"EvoAfter", VoiceType::EvoAfter},
                          {"Skill1", VoiceType::Skill1},   {"Skill2", VoiceType::Skill2},     {"Skill3", VoiceType::Skill3},
                          {"Skill4", VoiceType::Skill4},   {"Skill5", VoiceType::Skill5},     {"Skill6", VoiceType::Skill6},
                          {"Skill7", VoiceType::Skill7},   {"Skill8", VoiceType::Skill8},     {"Skill9", VoiceType::Skill9},
                          {"Skill10", VoiceType::Skill10}});
    lua::Class<AudioManager, Manager>(L, "AudioManager")
        .Method<&AudioManager::Init>("Init")
        .Method<&AudioManager::Clear>("Clear")
        .Method("Play", [](AudioManager& m, SoundType type, int32_t id) { return m.Play(type, id); })
        .Method<&AudioManager::Stop>("Stop")
        .Method<&AudioManager::StopBGM>("StopBGM")
        .Method<&AudioManager::SetBgmVolume>("SetBgmVolume")
        .Method<&AudioManager::SetSEVolume>("SetSEVolume")
        .Method("FadeBGMTo", [](AudioManager& m, float factor, bool isFadein, std::function<void()> onFinish) {
            m.FadeBGMTo(factor, isFadein, std::move(onFinish));
        })
        .Property("BgmVolume", [](const AudioManager& m) { return m.BgmVolume; })
        .Property("SEVolume", [](const AudioManager& m) { return m.SEVolume; })
        .Field<&AudioManager::SkillVolume>("SkillVolume")
        .StaticVar<&AudioManager::CameraModuleMode>("CameraModuleMode");
    lua::Class<AudioCtrl, engine::Behaviour>(L, "AudioCtrl")
        .Method<&AudioCtrl::InitAudio>("InitAudio")
        .Method("Play", [](AudioCtrl& c, VoiceType type) { return c.Play(type); });
    lua::Class<PlaySoundID, engine::Behaviour>(L, "PlaySoundID").Field<&PlaySoundID::soundID>("soundID");
    lua::Class<SoundID, engine::Behaviour>(L, "SoundID").Field<&SoundID::soundID>("soundID");
}

void RegisterDeviceTool(lua_State* L) {
    lua::Enum<DeviceLevel>(L, "DeviceLevel", {{"Low", DeviceLevel::Low}, {"Medium", DeviceLevel::Medium}, {"High", DeviceLevel::High}});
    lua::Class<DeviceTool>(L, "DeviceTool")
        .StaticVar<&DeviceTool::DevWidth>("DevWidth")
        .StaticVar<&DeviceTool::DevHeight>("DevHeight")
        .StaticProperty("RealWidth", [] { return DeviceTool::RealWidth(); })
        .StaticProperty("RealHeight", [] { return DeviceTool::RealHeight(); })
        .StaticProperty("MemoryLevel", [] { return DeviceTool::MemoryLevel(); })
        .StaticProperty("IsLowAndroidLevel", [] { return DeviceTool::IsLowAndroidLevel(); })
        .StaticProperty("iOSGeneration", [] { return DeviceTool::iOSGeneration(); })
        .StaticProperty("DeviceModel", [] { return DeviceTool::DeviceModel(); })
        .StaticProperty("GPUName", [] { return DeviceTool::GPUName(); })
        .StaticProperty("eAALevel", [] { return int32_t(DeviceTool::eAALevel()); })
        .Static<&DeviceTool::ApplyGraphicLevel>("ApplyGraphicLevel")
        .Static<&DeviceTool::ResolutionScale>("ResolutionScale")
        .Static<&DeviceTool::KeepResolution>("KeepResolution")
        .Static<&DeviceTool::SetShaerLodLevel>("SetShaerLodLevel")
        .Static<&DeviceTool::SetAntiAliasing>("SetAntiAliasing")
        .Static<&DeviceTool::EnableAntiAliasing>("EnableAntiAliasing")
        .Static<&DeviceTool::SetTextureQuality>("SetTextureQuality")
        .Static<&DeviceTool::PowerSaveMode>("PowerSaveMode");
}

void RegisterPushAndShare(lua_State* L) {
    lua::Class<SDKPushXG, Manager>(L, "SDKPushXG")
        .Method<&SDKPushXG::DisableDebug>("DisableDebug")
        .Method<&SDKPushXG::ShowNotifyDelay>("ShowNotifyDelay")
        .Method<&SDKPushXG::CancelNotify>("CancelNotify")
        .Method<&SDKPushXG::ShowNotifyWhenRepeat>("ShowNotifyWhenRepeat")
        .Method<&SDKPushXG::ToggleOnBootUpAuto>("ToggleOnBootUpAuto")
        .Method<&SDKPushXG::TogglePushSets>("TogglePushSets");
    lua::Class<VoskShareManager, Manager>(L, "VoskShareManager")
        .Method("OpenSomeChange",
                [](VoskShareManager& m, std::optional<std::vector<int32_t>> ids, std::string text, std::function<void()> start,
                   std::function<void()> end) { m.OpenSomeChange(ids ? &*ids : nullptr, text, std::move(start), std::move(end)); })
        .Method<&VoskShareManager::OnShareResultHandler>("OnShareResultHandler")
        .Method<&VoskShareManager::EditorImpl>("EditorImpl");
}

}  // namespace

void RegisterDevice(lua_State* L) {
    RegisterAudio(L);
    RegisterDeviceTool(L);
    RegisterPushAndShare(L);
}

}  // namespace Bindings
