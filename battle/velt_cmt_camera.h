#pragma once
// Timeline commands that drive the main camera. Every pose they write goes through the camera
// module; the ones that move the camera switch the camera's BattleCamera off while they run and
// give it back when they stop. Commands that restore a pose restore it only when they started.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "battle/velt_actor_ctrl.h"
#include "battle/velt_cmt_base.h"
#include "core/timer_mgr.h"
#include "engine/anim/animation.h"
#include "engine/anim/clip.h"

class CameraModule;
class BattleCamera;
namespace GameBase {
enum class eShakeType : int32_t;
}

// What the pose commands share: the camera module, the elapsed time and their per-frame step.
class VeltCmtCameraPose : public VeltCmtBase {
public:
    float FirstTime = 0;
    float ThirdTime = 0;

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void OnPause(bool bIsPause) override;
    void Update() override;

protected:
    // The work of one frame at elapsed time t (before t grows).
    virtual void Step(float t) = 0;
    float Duration() const { return End - Start; }
    // The module, else an error that the timeline logs.
    CameraModule& Module();
    // Logged, not fatal: the parent-relative poses then read as zero.
    void CheckParentNode();
    VeltActorCtrl& Actor() const;
    VeltActorCtrl& Target() const;
    // Interpolates from the saved value to the end value over FirstTime, holds, and eases back
    // over the last ThirdTime; false when nothing is written at t.
    bool EaseInHoldOut(float t, const glm::vec3& saved, const glm::vec3& end, glm::vec3& out) const;

    CameraModule* m_kCammodule = nullptr;
    float m_fCurTime = 0;
};

// The camera's own BattleCamera (none when it has none).
BattleCamera* CameraBattleCamera(CameraModule& module);
void EnableCameraBattleCamera(CameraModule& module, bool enabled);

class VeltCmtCameraAnim : public VeltCmtCameraPose {
public:
    enum class CameraStartPos : int32_t { SELF = 0, TARGET = 1, SELF_CENTER = 2, TARGET_CENTER = 3, SELF_NO_ROTATE = 4 };
    CameraStartPos StartPos = CameraStartPos::SELF;
    engine::Ref<engine::AnimationClip> m_kAnimClip;
    bool MirrorCamera = true;

    static constexpr const char* kClipName = "CameraAnim";

    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Play() override;
    void Stop(bool bForceStop = false) override;
    void OnPause(bool bIsPause) override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

protected:
    void Step(float t) override;

private:
    bool Inactive() const;
    // The stop callback the camera module runs while this command owns the camera.
    void Restore();

    engine::Ref<engine::Animation> m_kAnim;
    glm::vec3 m_kOrgPos{0.0f};
    glm::vec3 m_kParentOrgPos{0.0f};
    glm::quat m_kParentOrgRot{1, 0, 0, 0};
    glm::vec3 m_kParentStartPos{0.0f};
    glm::vec3 m_kParentEndPos{0.0f};
};

class VeltCmtCameraFocus : public VeltCmtCameraPose {
public:
    enum class CameraTargetPos : int32_t { SELF = 0, TARGET = 1, SELF_CENTER = 2, TARGET_CENTER = 3 };
    CameraTargetPos TargetPos = CameraTargetPos::SELF;

    void Play() override;
    void Stop(bool bForceStop = false) override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void Step(float t) override;

private:
    glm::vec3 m_kParentOrgPos{0.0f};
    glm::vec3 m_kEndPos{0.0f};
};

class VeltCmtCameraNearFar : public VeltCmtCameraPose {
public:
    float OffsetY = 0;
    float Distance = 0;

    void Play() override;
    void Stop(bool bForceStop = false) override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void Step(float t) override;

private:
    glm::vec3 m_kOrgPos{0.0f};
    glm::vec3 m_kEndPos{0.0f};
};

class VeltCmtCameraRotate : public VeltCmtCameraPose {
public:
    enum class CameraRotateType : int32_t { ROTATE_TO = 0, ROTATE_BY = 1, ROTATE_TO_TARGET = 2 };
    enum class RotationAxisType : int32_t { Camera = 0, Self = 1, Target = 2 };
    CameraRotateType RotateType = CameraRotateType::ROTATE_TO;
    glm::vec3 m_kRotate{0.0f};
    RotationAxisType m_eRotationAxis = RotationAxisType::Camera;
    RootType m_eEffectNode = RootType::ROOT;

    // The orbit centre: the node of the acting actor (Self) or of the target (none when either is
    // missing); kept until Stop.
    engine::GameObject* RotationAxisTarget();
    // The rotation at elapsed time t.
    glm::quat RotationAt(float t) const;

    void Play() override;
    void Stop(bool bForceStop = false) override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void Step(float t) override;

private:
    glm::vec3 m_kOrgPosition{0.0f};
    glm::quat m_kOrgRotation{1, 0, 0, 0};
    glm::quat m_kEndRotation{1, 0, 0, 0};
    engine::Ref<engine::GameObject> m_kRotationAxisTarget;
    float m_fDistance = 0;
};

class VeltCmtCameraFollow : public VeltCmtBase {
public:
    void Play() override;
    void Stop(bool bForceStop = false) override;
    void OnPause(bool bIsPause) override;
};

// The commands whose work lives in their own timers. The timers outlive the command's end and
// run on; a forced stop, a new play or the object disabled ends them at their end state.
class VeltCmtCameraTimed : public VeltCmtBase {
public:
    void Init(VeltCmtTimeLineCtrl* timeline) override;
    void Stop(bool bForceStop = false) override;
    void Update() override;
    void OnDisable() override;
    const GameBase::TimerMgr& Timers() const { return m_kTimerMgr; }

protected:
    // Puts the camera where the pending timers would leave it.
    virtual void Finish(CameraModule& module) = 0;
    void EndTimers();
    GameBase::TimerMgr m_kTimerMgr;
};

class VeltCmtCameraScale : public VeltCmtCameraTimed {
public:
    float Fov = 1;
    float FirstMotionDuration = 0;
    float LastMotionDuration = 0;

    void Play() override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void Finish(CameraModule& module) override;
};

class VeltCmtCameraShake : public VeltCmtCameraTimed {
public:
    int32_t ShakeType = 1;  // GameBase::eShakeType, UpAndDown
    float Amplitude = 1;
    float Frequency = 1;
    float Acceleration = 0;

    void Play() override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void Finish(CameraModule& module) override;
};
