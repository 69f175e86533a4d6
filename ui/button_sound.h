#pragma once
// The click sounds of the view behaviour reach the audio manager and the objects' SoundID
// components of the device folder through these; device/ installs them at start-up. Not
// installed: no object has a sound id and there is no audio manager.
#include <cstdint>
#include <functional>
#include <optional>

namespace engine {
class GameObject;
}

struct ButtonSound {
    static ButtonSound& Get() {
        static ButtonSound hooks;
        return hooks;
    }
    // The soundID of the object's SoundID component, or nothing when it has none.
    std::function<std::optional<int32_t>(engine::GameObject*)> soundIdOf;
    // The audio manager (registered as "AudioMgr") exists.
    std::function<bool()> hasAudioManager;
    // Plays a sound effect (SoundType.SE) by id through the audio manager.
    std::function<void(int32_t)> playSE;
};
