#pragma once
// The device managers the start-up registers: sounds, push and share.
#include <cstdint>

#include "core/base.h"

enum class SoundType : int32_t { BGM = 0, SE = 1, Skill = 2 };

class AudioManager : public Manager {
public:
    // Plays the sound-table entry on the channel of the type; nothing before the table is
    // loaded or for an unknown id (a warning says so).
    void Play(SoundType type, int32_t id);
    bool SoundTableLoaded() const { return false; }
};

// The click-sound id of a UI object.
class SoundID : public engine::Behaviour {
public:
    int32_t soundID = 201;
};

// Points the view behaviour's click sounds at the audio manager and the SoundID components.
void InstallButtonSound();

class SDKPushXG : public Manager {};
class VoskShareManager : public Manager {};
