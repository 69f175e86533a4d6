#pragma once
// Audio without sound: clips know their real length (decoded from WAV or OGG files with
// libsndfile), sources keep their playing state and time on the frame clock, one listener holds
// the global volume. Sources run on unscaled time (the time scale does not slow sound) times
// their pitch, so a clip of length L at pitch p stops playing L / p seconds after it started,
// unless it loops.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

class AudioClip : public Object {
public:
    float length = 0;  // seconds
    int frequency = 44100;
    int channels = 2;
    int samples() const { return int(length * float(frequency) + 0.5f); }
    // A clip of the given sample count.
    static AudioClip* Create(std::string name, int lengthSamples, int channels, int frequency);
};

// Reads a WAV or OGG file's length, rate and channels; false with the decoder's error text.
bool ReadAudioFile(std::span<const uint8_t> bytes, AudioClip& clip, std::string* error = nullptr);

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

class AudioSource : public Behaviour {
public:
    void Deserialize(const nlohmann::json& fields) override;
    AudioSource();
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    AudioClip* clip() const { return m_clip.get(); }
    void SetClip(AudioClip* c);
    float volume = 1.0f;
    float pitch() const { return m_pitch; }
    void SetPitch(float p);  // clamped to 0..3
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;
    int priority = 128;
    float spatialBlend = 0.0f;  // 0 flat, 1 placed in the world
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;

    bool isPlaying() const { return m_playing && !m_paused; }
    float time() const { return m_time; }
    void SetTime(float t);
    int timeSamples() const;
    void SetTimeSamples(int s);

    // From the start (again, when playing).
    void Play();
    void PlayDelayed(float seconds);
    void Pause();
    void UnPause();
    void Stop();
    // Another voice of the clip that ends by itself; Stop ends it too.
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
    int oneShotCount() const { return int(m_oneShots.size()); }

    void OnEnable() override;
    void Advance(float dt);

private:
    struct Voice {
        Ref<AudioClip> clip;
        float time;
    };
    Ref<AudioClip> m_clip;
    float m_pitch = 1.0f;
    bool m_playing = false;
    bool m_paused = false;
    float m_time = 0;
    float m_delay = 0;
    std::vector<Voice> m_oneShots;
};

// The one listener: its position is its object's; the global volume and pause are shared.
class AudioListener : public Behaviour {
public:
    AudioListener();
    ~AudioListener() override;
    static float volume();
    static void SetVolume(float v);
    static bool pause();
    static void SetPause(bool paused);
};

// The world's audio: sources advanced once per frame, listeners, global volume and pause.
class AudioWorld : public WorldService {
public:
    AudioWorld();
    static AudioWorld& Get() { return World::Current().Service<AudioWorld>(); }
    void Add(AudioSource* s) { m_sources.push_back(s); }
    void Remove(AudioSource* s) { std::erase(m_sources, s); }
    void Add(AudioListener* l) { m_listeners.push_back(l); }
    void Remove(AudioListener* l) { std::erase(m_listeners, l); }
    std::vector<AudioListener*> enabledListeners() const;
    void Step(float dt);
    float volume = 1.0f;
    bool paused = false;

private:
    std::vector<AudioSource*> m_sources;
    std::vector<AudioListener*> m_listeners;
    bool m_warned = false;
};

}  // namespace engine
