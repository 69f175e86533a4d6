#pragma once
// What the world calls for the loading presentation of a scene switch (UI) and the audio manager
// (device): hooks, so that tests can watch them. The client installs the real ones at start-up
// (InstallClientServices); a part that is not installed answers as noted.
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/task.h"

namespace engine {
class AudioSource;
}

// The loading presentation of one scene switch. Start ends once it shows, Complete once it is
// gone; the scheduler runs both as tasks on its own component.
class ISceneLoadingScreen {
public:
    enum Type : int32_t { Scene = 0, Fade = 1 };
    virtual ~ISceneLoadingScreen() = default;
    virtual engine::Task Start() = 0;
    virtual engine::Task Complete() = 0;
};

struct WorldHooks {
    static WorldHooks& Get();
    // Points the hooks at the UI's loading presentation and the device's audio manager ("AudioMgr").
    static void InstallClientServices();

    // A new presentation of that type with that fade time. Not installed: no screen, the switch
    // runs with nothing shown.
    std::function<std::unique_ptr<ISceneLoadingScreen>(ISceneLoadingScreen::Type type, float fadeDuration)> makeLoadingScreen;
    // Closes a loading panel that is open (a cleared switch); nothing when not installed.
    std::function<void()> abortLoadingScreen;

    // The audio listener follows the camera module while the audio manager says so; nothing
    // when not installed.
    std::function<void(const glm::vec3& worldPosition)> setAudioListenerPos;
    // A positional sound-effect of the sound table at a place, heard up to maxDistance; the
    // source playing it, or none (also when not installed).
    std::function<engine::AudioSource*(int32_t audioId, const glm::vec3& position, float maxDistance)> playSoundAt;
    std::function<void(engine::AudioSource*)> stopSound;
    // A sound effect of the sound table; nothing when not installed.
    std::function<void(int32_t audioId)> playSound;
    // The listener back at the origin and following the camera module again (a hub scene that
    // moved it to its player leaves); nothing when not installed.
    std::function<void()> resetAudioListener;
};
