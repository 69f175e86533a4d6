#pragma once
// The component on every character model that the battle and the scene dolls move and animate:
// a pooled instance that knows its formation slot and side, finds its named nodes, owns its clip
// animation, plays hurt and death sequences on its own timers, hides by lowering itself,
// switches its toon shaders between orthographic and perspective rendering, plays effects at
// its nodes and speaks through the model's voice component.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "battle/animation_ctrl.h"
#include "core/timer_mgr.h"
#include "device/audio_manager.h"
#include "resources/pool_module.h"

enum class RootType : int32_t {
    ROOT = 0,
    BODY = 1,
    SHADOW = 2,
    SALARM = 3,
    CHEST = 4,
    CAST = 5,
    HEAD = 6,
    SOCKET_001 = 7,
    SOCKET_020 = 26,
    NAME_01 = 27,
    ROOT_BUFF = 28,
    COLLIDER = 29,
};
inline constexpr int32_t kRootTypeCount = 30;
// The node name of a root type ("Socket_Head", "Socket_007"); empty outside the table.
const std::string& RootTypeNodeName(RootType type);

class VeltActorCtrl : public GameBase::PoolCtrl {
public:
    VeltActorCtrl() = default;
    // A clone keeps the ids; nodes, animation, voices and timers are its own.
    VeltActorCtrl(const VeltActorCtrl& other) : GameBase::PoolCtrl(other), ForceID(other.ForceID), FormationID(other.FormationID) {}

    using GameBase::PoolCtrl::Initialize;
    using GameBase::PoolCtrl::Release;

    // Gives the actor back, then forgets its timers; it shows again on its next spawn.
    void Release() override;
    // The actor's timers, then the timed release, all frozen while it is paused or dead.
    bool OnUpdate(float deltaTime) override;
    // Prepares a spawned actor: in use, ids kept, clip names read again, idle playing.
    virtual void Initialize(int32_t formationId, int32_t forceId);

    // A direct child of the node's name first, else any descendant; found or not, remembered
    // (a miss is logged once).
    engine::GameObject* GetRoot(RootType type);

    void PlayAnim(AnimType type);
    void PlayAnim(AnimType type, float fade);
    void StopAnim();
    void StopAnim(AnimType type);
    void PauseAnime(bool pause);
    void Pause(bool pause);
    void Sample(AnimType type, float seconds);
    bool IsPlayingAnim(AnimType type);
    bool IsPlayingAnyAnim();
    void PlaySpeIdle();

    // The hurt clip, then idle one hurt-clip length after the latest hit.
    void Hurt();
    // The death clip; the effect at the body 1 s before its end (at its end when shorter than
    // 1 s); at its end the actor goes back to its pool and reads as dead.
    void Die(const std::string& effectName = "BCommon_Die_01");
    bool IsDie() const { return m_bIsDie; }
    // An effect at the node, facing the actor's forward; none when the node or effect is missing.
    GameBase::PoolCtrl* PlayEffect(const std::string& name, RootType node, bool follow = false, float releaseSeconds = 15.0f);
    // Hidden actors stay active and animated, 1000 units below their start height.
    void Show(bool show);
    bool IsShow() const { return m_bIsShow; }

    void OrthoGraphicMode(const std::string& sortingLayer, int32_t sortingOrder);
    void PerspectiveMode();

    engine::AudioSource* PlayVoice(VoiceType type);
    engine::AudioSource* PlayVoice(VoiceType type, const glm::vec3& position, bool loop, const AudioConfig::VolumeCtrl* ctrl);
    // One of the two voices drawn at random, the other when the model lacks the drawn one.
    engine::AudioSource* RandomPlayVoice(VoiceType first, VoiceType second);
    engine::AudioSource* RandomPlayVoice(VoiceType first, VoiceType second, const glm::vec3& position, bool loop,
                                         const AudioConfig::VolumeCtrl* ctrl);

    AnimationCtrl* GetAnimCtrl() const { return m_kAnimCtrl.get(); }
    void SetAnimCtrl(std::shared_ptr<AnimationCtrl> ctrl) { m_kAnimCtrl = std::move(ctrl); }
    const glm::vec3& BornPos() const { return m_kBornPos; }
    bool IsPaused() const { return m_bIsPause; }
    GameBase::TimerMgr& Timers() { return m_kTimerMgr; }

    int32_t ForceID = 0;
    int32_t FormationID = 0;

private:
    void EnsureAnimCtrl();
    // Runs the handler once after that many seconds of actor time.
    void FadeOut(std::function<void()> handler, float seconds);
    void SetToonMode(bool orthographic, const std::string& sortingLayer, int32_t sortingOrder);

    std::map<RootType, engine::Ref<engine::GameObject>> m_kRoots;
    std::shared_ptr<AnimationCtrl> m_kAnimCtrl;
    bool m_bIsDie = false;
    engine::Ref<engine::GameObject> m_kBody;
    GameBase::TimerMgr m_kDeathTimerMgr;
    GameBase::TimerMgr m_kTimerMgr;
    glm::vec3 m_kBornPos{0.0f};
    bool m_bIsShow = true;
    bool m_bIsPause = false;
    bool m_bIsPauseAnima = false;
    GameBase::TimerMgr::TimerPtr m_kHurtTimer;
    engine::Ref<AudioCtrl> m_kAudioCtrl;
};
