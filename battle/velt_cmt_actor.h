#pragma once
// Timeline commands acting on the two actors of a skill: a clip, a sound or voice, a move to a
// point and back, a spin, a turn towards the target, an animation freeze and the evolution
// materials. Movements work on the timeline's owner object; the times of a command's shape
// (ease in over FirstTime, hold, ease back over ThirdTime) are in scaled game time.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "battle/animation_ctrl.h"
#include "battle/velt_cmt_base.h"
#include "device/audio_manager.h"

namespace engine {
class AudioClip;
class AudioSource;
class Renderer;
}  // namespace engine

class VeltCmtAnimation : public VeltCmtBase {
public:
    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    void Stop(bool bForceStop = false) override;
    void Deserialize(const nlohmann::json& fields) override;
    // The target when PlayForTarget, else the acting actor.
    VeltActorCtrl* AnimTarget() const;

    AnimType m_Anim = AnimType::IDLE;
    bool FadeToNone = false;
    bool PlayForTarget = false;
};

class VeltCmtAudio : public VeltCmtBase {
public:
    enum class AudioPosType : int32_t { SELF = 0, TARGET = 1 };
    enum class AudioTimeScaleState : int32_t { TRUE = 0, FALSE = 1 };

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    // A looping sound ends with its command; a one-shot plays out unless forced.
    void Stop(bool bForceStop = false) override;
    void OnPause(bool bIsPause) override;
    void Deserialize(const nlohmann::json& fields) override;
    engine::AudioSource* Source() const { return _audioSrc.get(); }

    AudioPosType PosType = AudioPosType::SELF;
    engine::Ref<engine::AudioClip> Audio;
    VoiceType Voice = VoiceType::None;
    VoiceType RandomVoice = VoiceType::None;
    bool IsLoop = false;
    AudioTimeScaleState TimeScaleState = AudioTimeScaleState::FALSE;

private:
    engine::Ref<engine::AudioSource> _audioSrc;
    engine::Ref<engine::AudioClip> _audioClip;  // what the source played for this command
    engine::Ref<AudioManager> _audioMgr;
};

// Moves the owner from where it stood at Init to an end point fixed at Init.
class VeltCmtMove : public VeltCmtBase {
public:
    enum class MovePosType : int32_t { SELF = 0, TARGET = 1, FORMATION = 2, TARGET_FRONT = 3 };

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    // Puts the owner on the end point, also when the command never played in this run.
    void Stop(bool bForceStop = false) override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    const glm::vec3& EndPos() const { return m_kEndPos; }

    MovePosType PosType = MovePosType::TARGET;
    glm::vec3 OffsetPos{0.0f};
    float Acceleration = 0;

protected:
    glm::vec3 PosAt(float t) const;
    engine::Transform* Owner() const;

    glm::vec3 m_kStartPos{0.0f};
    glm::vec3 m_kEndPos{0.0f};
    float m_fCurTime = 0;
};

// Back from where the owner stands when it plays to where it stood at Init.
class VeltCmtReturn : public VeltCmtMove {
public:
    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    void Deserialize(const nlohmann::json& fields) override;
};

class VeltCmtRotate : public VeltCmtBase {
public:
    void Init(VeltCmtTimeLineCtrl* timeline) override;
    // Back to the rotation at Init.
    void Stop(bool bForceStop = false) override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;

    float RotateSpeed = 180;
    float Acceleration = 90;

private:
    glm::quat m_kStartRot{1, 0, 0, 0};
    float m_fCurTime = 0;
};

class VeltCmtTurnTo : public VeltCmtBase {
public:
    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    // Back to the rotation saved by this run's Play; nothing when it did not play.
    void Stop(bool bForceStop = false) override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    engine::Transform* Owner() const;
    engine::Transform* Target() const;
    // The rotation at t: turn in, hold the target rotation, turn back (held at t = c when the
    // turn back takes no time, snapped back after it).
    glm::quat RotationAt(float t) const;

    float FirstTime = 0;
    float ThirdTime = 0;

private:
    glm::quat m_kTargetRotation{1, 0, 0, 0};
    glm::quat m_kOriginRotation{1, 0, 0, 0};
    float m_fCurTime = 0;
};

class VeltCmtPauseAnimation : public VeltCmtBase {
public:
    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    void Stop(bool bForceStop = false) override;
    // A hidden timeline lets the actor animate; shown, it freezes it again.
    void Show(bool bIsShow) override;
    void Deserialize(const nlohmann::json& fields) override;

    AnimType m_Anim = AnimType::IDLE;  // authored, not read
};

class VeltCmtEvolutionMaterial : public VeltCmtBase {
public:
    enum class CmtTarget : int32_t { SELF = 0, TARGET = 1 };

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    // The end value, then the normal materials back; nothing when it did not play.
    void Stop(bool bForceStop = false) override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;

    CmtTarget m_eTarget = CmtTarget::SELF;
    std::string ShaderProperty;
    float StartValue = 0;
    float EndValue = 0;
    float FirstTime = 0;
    float ThirdTime = 0;

private:
    void SetValue(float value);

    std::vector<engine::Ref<EvolutionMaterial>> m_kEvolutionMats;
    std::vector<engine::Ref<engine::Renderer>> m_kMesh;  // one per component, possibly none
    float m_fCurTime = 0;
};
