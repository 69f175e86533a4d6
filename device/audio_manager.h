#pragma once
// Music, sound effects and voices by entry of the sound table "ui/AudioConfig" or by clip, on
// pooled sources under the child "AudioSource"; music fades and ducking; the one listener of
// the process, which silences the listeners a loaded scene brings. Around it: AudioCtrl (a
// model's voices by VoiceType), PlaySoundID (a control's click sound) and SoundID (the click
// sound id the view behaviour plays).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "core/base.h"
#include "engine/audio/audio.h"
#include "engine/object.h"

namespace engine {
class Tween;
}

enum class SoundType : int32_t { BGM = 0, SE = 1, Skill = 2 };

class AudioConfig {
public:
    struct ClipUnit {
        std::string ClipPath;  // the clip's name; for music also its bundle's
        float Volume = 1.0f;
        int32_t PlayTimes = 1;  // 0 or less: loops until stopped
    };
    struct VolumeCtrl {
        float VolumeRate = 0.5f;  // the music's factor while the sound plays
        float CtrlTime = 0;       // seconds the music stays ducked after the last such sound
    };
    int32_t Priority = 0;
    std::vector<ClipUnit> m_Clips;
    float FadeinTime = 0;
    float FadeoutTime = 0;
    VolumeCtrl BgmCtrl;
};

// One-shot timers advanced by their owner (the sound timing runs on unscaled time).
class AudioTimers {
public:
    struct Timer {
        float remaining = 0;
        std::function<void()> action;
        bool stopped = false;
        void Stop() { stopped = true; }
    };
    using Handle = std::shared_ptr<Timer>;
    Handle Wait(float seconds, std::function<void()> action);
    void OnUpdate(float seconds);
    size_t pending() const { return m_timers.size(); }

private:
    std::vector<Handle> m_timers;
};

class AudioManager : public Manager {
public:
    struct PlayingInfo {
        int32_t Id = 0;
        AudioConfig::ClipUnit Clip;
        engine::Ref<engine::AudioSource> Source;
        SoundType Type = SoundType::SE;
        AudioTimers::Handle Timer;
        uint64_t use = 0;  // which request holds the source (changes on every take)
    };

    AudioManager() = default;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    void Init();
    void Clear();
    // By table entry; none before Init, for an unknown id, or when nothing could play.
    engine::AudioSource* Play(SoundType type, int32_t id);
    engine::AudioSource* Play(SoundType type, int32_t id, const glm::vec3& position, float maxDistance);
    // By clip (the Skill channel: timelines and voices).
    engine::AudioSource* Play(SoundType type, engine::AudioClip* clip, const glm::vec3& position, bool isLoop,
                              const AudioConfig::VolumeCtrl* ctrl);
    void Stop(engine::AudioSource* source);
    void StopBGM();
    void SetBgmVolume(float v);
    void SetSEVolume(float v);
    void FadeBGMTo(float factor, bool isFadein, std::function<void()> onFinish);
    void _FadeOut(engine::AudioSource* source, std::function<void(engine::Tween*)> finish);

    static void SetAudioListenerPosCameraModule(const glm::vec3& position);
    static void SetAudioListenerPos(const glm::vec3& position);

    float BgmVolume = 0;
    float SEVolume = 0;
    float SkillVolume = 0;
    static bool CameraModuleMode;

    bool IsInited() const { return m_bIsInited; }
    engine::AudioSource* CurrentBGM() const { return m_CurBGM.get(); }
    const PlayingInfo* Info(engine::AudioSource* source) const;
    size_t ActiveCount() const { return m_ActiveSrcs.size(); }
    size_t PooledCount() const { return m_CacheSrc.size(); }
    static engine::AudioListener* Listener() { return m_kListener.get(); }
    const std::unordered_map<int32_t, AudioConfig>& Configs() const { return m_Configs; }

    void Update() override;
    void OnDestroy() override;
    static void ResetProcessState();

private:
    PlayingInfo* GetEmptyPlayInfo();
    static void _SetMaxDistance(engine::AudioSource* source, float maxDistance);
    engine::AudioSource* _Play(PlayingInfo* info, const AudioConfig::VolumeCtrl* ctrl);
    bool _Play(PlayingInfo* info, int32_t count);
    void _PlayBGM(PlayingInfo* info);
    void CtrlBGM(const AudioConfig::VolumeCtrl* ctrl);
    void _ResetBGMVolume() { FadeBGMTo(1.0f, true, {}); }
    void RetrieveSource(engine::AudioSource* source);
    void CreateAudioListener();
    void SilenceSceneListeners();
    void LoadTable();

    AudioTimers m_Timer;
    std::unordered_map<int32_t, AudioConfig> m_Configs;
    engine::Ref<engine::GameObject> m_AudioSourceRoot;
    engine::Ref<engine::AudioSource> m_CurBGM;
    std::unordered_map<engine::AudioSource*, PlayingInfo*> m_ActiveSrcs;
    std::deque<PlayingInfo*> m_CacheSrc;
    std::vector<std::unique_ptr<PlayingInfo>> m_infos;  // every info made, pooled or in use
    std::unordered_map<std::string, engine::Ref<engine::AudioClip>> m_CacheClips;
    bool m_bIsInited = false;
    std::shared_ptr<engine::Tween> _bgmFadeTween;
    AudioTimers::Handle _resetTimer;
    int m_lastLoadedScene = 0;  // the handle of the scene whose listeners wait to be silenced
    bool m_bTryRemoveAL = false;
    uint64_t m_sceneListener = 0;
    uint64_t m_uses = 0;
    uint64_t m_bgmRequest = 0;  // the newest music request; a StopBGM counts as one
    static engine::Ref<engine::AudioListener> m_kListener;
};

enum class VoiceType : int32_t {
    None = 0, Idle1, Idle2, Die, EvoFront, EvoAfter, Skill1, Skill2, Skill3, Skill4, Skill5, Skill6, Skill7, Skill8, Skill9, Skill10
};
std::string_view VoiceTypeName(VoiceType type);

// The voices of one character model.
class AudioCtrl : public engine::Behaviour {
public:
    static constexpr const char* AudioPrefix = "vo_";
    static const std::vector<std::string>& Suffixes();

    void Deserialize(const nlohmann::json& fields) override;
    void InitAudio();
    engine::AudioClip* GetClip(VoiceType type, bool hideLog) const;
    engine::AudioSource* Play(VoiceType type, const glm::vec3& position, bool isLoop, const AudioConfig::VolumeCtrl* ctrl, bool hideLog);
    engine::AudioSource* Play(VoiceType type) { return Play(type, glm::vec3(0), false, nullptr, false); }

    std::vector<engine::Ref<engine::AudioClip>> Clips;

private:
    std::unordered_map<int32_t, engine::Ref<engine::AudioClip>> _nameDict;
    engine::Ref<AudioManager> _audioMgr;
};

// Plays its sound on its object's button click, or on its toggle's changes.
class PlaySoundID : public engine::Behaviour {
public:
    void Deserialize(const nlohmann::json& fields) override;
    void Start() override;
    void PlayButtonSound();
    int32_t soundID = 201;
};

// The click sound id that the view behaviour plays.
class SoundID : public engine::Behaviour {
public:
    void Deserialize(const nlohmann::json& fields) override;
    int32_t soundID = 201;
};
