/*
 * Fills the click-sound hooks with lambdas that look the audio manager up at call time, so they
 * may be installed before it is registered; playing a sound currently ends in a logged warning.
 */
#include "device/device_managers.h"

#include "core/debug_log.h"
#include "ui/button_sound.h"

void AudioManager::Play(SoundType type, int32_t id) {
    DebugLog::LogWarningFormat("[AudioManager] no sound table loaded; sound {0} of type {1} not played", id,
                               int32_t(type));
}

namespace {
AudioManager* Audio() { return AppFacade::Instance().GetManager<AudioManager>(ManagerName::AudioMgr); }
}  // namespace

void InstallButtonSound() {
    ButtonSound& hooks = ButtonSound::Get();
    hooks.soundIdOf = [](engine::GameObject* go) -> std::optional<int32_t> {
        // A null object and one without the component both give nullopt, not the component's
        // default id.
        auto* id = go ? go->GetComponent<SoundID>() : nullptr;
        return id ? std::optional<int32_t>(id->soundID) : std::nullopt;
    };
    hooks.hasAudioManager = [] { return Audio() != nullptr; };
    hooks.playSE = [](int32_t id) {
        if (AudioManager* audio = Audio()) audio->Play(SoundType::SE, id);
    };
}
