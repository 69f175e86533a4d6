/*
 * Moves, turns, zooms and shakes the battle camera for the commands of a skill timeline. The pose
 * commands share one CameraModule: Play saves the pose and switches the BattleCamera off, Update
 * feeds an own clock into Step, and Stop puts the saved pose back and the BattleCamera on again.
 * The timed commands hand their work to timers instead, which may run on after an unforced Stop.
 * Following an actor is left to VeltBattleEngine. Step and the restoring part of Stop rely on
 * values that Play has saved.
 */
#include "battle/velt_cmt_camera.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "battle/battle_camera.h"
#include "battle/presentation_timers.h"
#include "battle/velt_battle_formation.h"
#include "battle/velt_cmt_fields.h"
#include "engine/json_read.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/world.h"
#include "world/camera_module.h"

namespace {

constexpr const char* kNoParent = "[VeltCmtCameraAnim]no camera parent node";
const glm::vec3 kUp{0, 1, 0};

using VeltCmtFields::Bool;
using VeltCmtFields::Enum;
using VeltCmtFields::Float;
using VeltCmtFields::Vec3;

glm::vec3 Position(const VeltActorCtrl& actor) { return actor.transform()->position(); }

float FrameTime() { return engine::Time::deltaTime(); }

}  // namespace

// Null when there is no camera or it carries no BattleCamera; switching it on or off then does
// nothing.
BattleCamera* CameraBattleCamera(CameraModule& module) {
    engine::Camera* camera = module.GetCamera();
    return camera ? camera->GetComponent<BattleCamera>() : nullptr;
}

void EnableCameraBattleCamera(CameraModule& module, bool enabled) {
    if (BattleCamera* battle = CameraBattleCamera(module)) battle->SetEnabled(enabled);
}

// ---------------- shared pose command ----------------

void VeltCmtCameraPose::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_kCammodule = CameraModule::FromGameManager();
    m_fCurTime = 0;
}

CameraModule& VeltCmtCameraPose::Module() {
    // Looked up again when missing: the command may outlive one game manager.
    if (!m_kCammodule) m_kCammodule = CameraModule::FromGameManager();
    // Thrown from Play, this reaches UpdateFrame, which logs the command and runs the frame again
    // on the next step.
    if (!m_kCammodule) throw std::runtime_error(std::string(TypeName()) + ": no CameraModule");
    return *m_kCammodule;
}

// Reports only. The command goes on without a parent node.
void VeltCmtCameraPose::CheckParentNode() {
    engine::Camera* camera = Module().GetCamera();
    if (!camera || !camera->transform()->parent()) engine::Log::Error(kNoParent);
}

VeltActorCtrl& VeltCmtCameraPose::Actor() const {
    if (!m_kActor) throw std::runtime_error(std::string(TypeName()) + ": no acting actor");
    return *m_kActor;
}

VeltActorCtrl& VeltCmtCameraPose::Target() const {
    if (!m_kTarget) throw std::runtime_error(std::string(TypeName()) + ": no target actor");
    return *m_kTarget;
}

// Gives the position at t, or false when the caller should leave the camera where it is. With a
// duration of 2 and FirstTime and ThirdTime 0.5, t = 0.25 is halfway to the end point, 1 is on it
// and 1.75 is halfway back. The tests against 0 keep a missing ease from dividing by zero.
bool VeltCmtCameraPose::EaseInHoldOut(float t, const glm::vec3& saved, const glm::vec3& end, glm::vec3& out) const {
    const float d = Duration(), f = FirstTime, l = ThirdTime;
    if (f != 0 && t <= f) {
        out = engine::Vectors::Lerp(saved, end, t / f);
    } else if (f < t && t < d - l) {
        out = end;
    } else if (l != 0 && t > d - l) {
        out = engine::Vectors::Lerp(end, saved, (t - (d - l)) / l);
    } else {
        // Reached at the seams, such as t = 0 without an ease-in, or t exactly at the start of the
        // ease-out (1.5 in the example above), where the pose set last simply stays.
        return false;
    }
    return true;
}

void VeltCmtCameraPose::OnPause(bool bIsPause) {
    // A repeated call with the same state must not switch the battle camera again.
    if (bIsPause == m_bIsPause) return;
    m_bIsPause = bIsPause;
    // The battle camera aims the camera while the battle is paused.
    if (CameraModule* module = m_kCammodule ? m_kCammodule : CameraModule::FromGameManager())
        EnableCameraBattleCamera(*module, bIsPause);
}

void VeltCmtCameraPose::Update() {
    if (!m_bIsStart || m_bIsPause) return;
    // Steps before the time is added, so the first update after Init shows the pose at t = 0.
    // During a pause the clock stands still and the movement resumes where it was.
    Step(m_fCurTime);
    m_fCurTime += FrameTime();
}

// ---------------- camera animation ----------------

void VeltCmtCameraAnim::Deserialize(const nlohmann::json& f) {
    VeltCmtBase::Deserialize(f);
    StartPos = Enum(f, "StartPos", StartPos);
    MirrorCamera = Bool(f, "MirrorCamera", MirrorCamera);
    FirstTime = Float(f, "FirstTime", FirstTime);
    ThirdTime = Float(f, "ThirdTime", ThirdTime);
    // A reference that does not resolve leaves the clip as it was.
    if (auto* clip = engine::ReferenceField<engine::AnimationClip>(f, "m_kAnimClip")) m_kAnimClip = clip;
}

void VeltCmtCameraAnim::RemapReferences(const engine::ReferenceMap& map) {
    VeltCmtBase::RemapReferences(map);
    map.Remap(m_kAnim);
}

void VeltCmtCameraAnim::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtCameraPose::Init(timeline);
    // Dropped first, so that without a camera the command counts as inactive and does not use the
    // component of an earlier one.
    m_kAnim = nullptr;
    engine::Camera* camera = m_kCammodule ? m_kCammodule->GetCamera() : nullptr;
    if (!camera) return;
    m_kAnim = camera->GetComponent<engine::Animation>();
    if (!m_kAnim) m_kAnim = camera->gameObject()->AddComponent<engine::Animation>();
}

// Play, Stop and OnPause all ask this, so a skipped animation leaves the camera alone throughout.
// The camera mode is read here each time and not kept from Init, because the timeline settles it
// only after its commands have been initialised.
bool VeltCmtCameraAnim::Inactive() const {
    return !m_kAnim || !m_kAnimClip || !m_kTimeLineCtrl || m_kTimeLineCtrl->CameraMode() == CameraAnimMode::SKIP;
}

void VeltCmtCameraAnim::Play() {
    if (Inactive()) return;
    m_bIsStart = true;
    CameraModule& module = Module();
    CheckParentNode();
    // Registers Restore under this command's instance id. Stop does not call Restore itself but
    // passes the same id to StopCameraAnim.
    module.StartCameraAnim(GetInstanceID(), [self = engine::Ref<VeltCmtCameraAnim>(this)] {
        if (self) self->Restore();
    });
    VeltActorCtrl& actor = Actor();
    float m = 1;
    // Mirrors the shot for actors of the other force, in the default play mode only. The sign in m
    // goes into both the parent's x scale and the yaw, and the two must change together.
    if (m_kTimeLineCtrl->PlayMode() == PlayTimeLineMode::DEFAULT_MODE && actor.ForceID != VeltBattleEngine::PlayerForce &&
        MirrorCamera)
        m = -1;
    module.Enable = false;
    EnableCameraBattleCamera(module, false);
    // Read before the parent's scale, position and rotation are changed, since Restore puts
    // exactly these values back.
    m_kParentOrgPos = module.ParentPos();
    m_kParentOrgRot = module.ParentRot();
    m_kOrgPos = module.Pos();
    // The actor's x scale is used on all three axes: an actor of scale 2 gives (2, 2, 2), or (-2,
    // 2, 2) when mirrored.
    module.SetParentScale(glm::vec3(m, 1, 1) * actor.transform()->localScale().x);

    const glm::quat yaw = engine::Quaternions::AngleAxis(-90.0f * m, kUp);
    const engine::Transform& self = *actor.transform();
    switch (StartPos) {
        case CameraStartPos::SELF: {
            glm::vec3 pos = self.position();
            if (!actor.IsShow()) pos.y += 1000.0f;  // a hidden actor stands 1000 below its place
            module.SetParentPos(pos);
            glm::quat rot = self.rotation() * yaw;
            VeltActorCtrl& target = Target();
            // A skill aimed at the actor itself has no direction to turn to, so the turn is left
            // out.
            if (&target != &actor)
                rot = rot * engine::Quaternions::FromToRotation(self.forward(), engine::Vectors::Normalize(Position(target) - pos));
            module.SetParentRot(rot);
            glm::vec3 d = Position(target) - Position(actor);
            float distance = glm::length(d);
            glm::vec3 offset{0.0f};
            // Only the part beyond the default distance is travelled: at a distance of 8 with a
            // default of 5, the parent moves 3 units towards the target. At or below the default
            // the offset stays zero and the division is not reached.
            if (distance > VeltBattleFormation::DefaultDis()) offset = (distance - VeltBattleFormation::DefaultDis()) * (d / distance);
            m_kParentStartPos = module.ParentPos();
            m_kParentEndPos = m_kParentStartPos + offset;
            break;
        }
        case CameraStartPos::TARGET: {
            VeltActorCtrl& target = Target();
            module.SetParentPos(Position(target));
            module.SetParentRot(target.transform()->rotation() * yaw);
            break;
        }
        // The two centre cases set a position only; the parent keeps the rotation it had.
        case CameraStartPos::SELF_CENTER:
            module.SetParentPos(VeltBattleFormation::GetFormationCenterPos(actor.ForceID));
            break;
        case CameraStartPos::TARGET_CENTER:
            module.SetParentPos(VeltBattleFormation::GetFormationCenterPos(Target().ForceID));
            break;
        // Takes the actor's own rotation with the yaw, without the turn towards the target that
        // SELF adds, and so needs no target.
        case CameraStartPos::SELF_NO_ROTATE:
            module.SetParentPos(self.position());
            module.SetParentRot(self.rotation() * yaw);
            break;
    }
    // OnPause and Restore look the clip up by this same name.
    m_kAnim->AddClip(m_kAnimClip.get(), kClipName);
    m_kAnim->Play(kClipName);
}

void VeltCmtCameraAnim::Step(float t) {
    if (m_kTimeLineCtrl && m_kTimeLineCtrl->CameraMode() == CameraAnimMode::SKIP) return;
    const float d = Duration(), f = FirstTime, l = ThirdTime;
    // The slide fills the time between the eases: with a duration of 2 and both eases 0.5, t = 1
    // is halfway. The divisor cannot be zero, because a t between the two bounds exists only when
    // they differ. Other start positions stay where Play put them.
    if (StartPos == CameraStartPos::SELF && f < t && t < d - l)
        Module().SetParentPos(engine::Vectors::Lerp(m_kParentStartPos, m_kParentEndPos, (t - f) / (d - l - f)));
}

void VeltCmtCameraAnim::Stop(bool bForceStop) {
    (void)bForceStop;
    if (Inactive()) return;
    m_bIsStart = false;
    if (CameraModule* module = m_kCammodule) module->StopCameraAnim(GetInstanceID());
}

// Gives the camera back in a fixed order: the clip goes first so that it no longer drives the
// pose, then the parent's scale, the two controllers and the parent's pose.
void VeltCmtCameraAnim::Restore() {
    CameraModule* module = m_kCammodule ? m_kCammodule : CameraModule::FromGameManager();
    if (!module) return;
    if (engine::Animation* anim = m_kAnim.get(); anim && anim->GetState(kClipName)) {
        anim->Stop(kClipName);
        anim->RemoveClip(kClipName);
    }
    module->SetParentScale(glm::vec3(1.0f));
    module->Enable = true;
    EnableCameraBattleCamera(*module, true);
    module->SetParentPos(m_kParentOrgPos);
    module->SetParentRot(m_kParentOrgRot);
    module->OnLateUpdate();
    // Comes after OnLateUpdate, so the saved position is the one that stands in the end, whatever
    // that update did.
    module->SetPos(m_kOrgPos);
}

// While the clip is loaded a pause only freezes it and the battle camera stays off. Without a clip
// state the camera is handed to the module and the battle camera for the length of the pause and
// taken back afterwards.
void VeltCmtCameraAnim::OnPause(bool bIsPause) {
    if (Inactive() || bIsPause == m_bIsPause) return;
    m_bIsPause = bIsPause;
    if (engine::AnimationState* state = m_kAnim->GetState(kClipName)) {
        state->speed = bIsPause ? 0.0f : 1.0f;
        return;
    }
    CameraModule& module = Module();
    module.Enable = bIsPause;
    EnableCameraBattleCamera(module, bIsPause);
}

// ---------------- focus ----------------

void VeltCmtCameraFocus::Deserialize(const nlohmann::json& f) {
    VeltCmtBase::Deserialize(f);
    FirstTime = Float(f, "FirstTime", FirstTime);
    ThirdTime = Float(f, "ThirdTime", ThirdTime);
    TargetPos = Enum(f, "TargetPos", TargetPos);
}

// Moves the camera's parent node to an end point read once here, so an actor that moves later is
// not followed.
void VeltCmtCameraFocus::Play() {
    m_bIsStart = true;
    CameraModule& module = Module();
    CheckParentNode();
    EnableCameraBattleCamera(module, false);
    switch (TargetPos) {
        case CameraTargetPos::SELF: m_kEndPos = Position(Actor()); break;
        case CameraTargetPos::TARGET: m_kEndPos = Position(Target()); break;
        case CameraTargetPos::SELF_CENTER: m_kEndPos = VeltBattleFormation::GetFormationCenterPos(Actor().ForceID); break;
        case CameraTargetPos::TARGET_CENTER: m_kEndPos = VeltBattleFormation::GetFormationCenterPos(Target().ForceID); break;
    }
    m_kParentOrgPos = module.ParentPos();
}

void VeltCmtCameraFocus::Step(float t) {
    glm::vec3 pos;
    if (EaseInHoldOut(t, m_kParentOrgPos, m_kEndPos, pos)) Module().SetParentPos(pos);
}

void VeltCmtCameraFocus::Stop(bool bForceStop) {
    (void)bForceStop;
    if (!std::exchange(m_bIsStart, false)) return;  // nothing of this play to restore
    CameraModule& module = Module();
    module.SetParentPos(m_kParentOrgPos);
    EnableCameraBattleCamera(module, true);
}

// ---------------- near and far ----------------

void VeltCmtCameraNearFar::Deserialize(const nlohmann::json& f) {
    VeltCmtBase::Deserialize(f);
    OffsetY = Float(f, "OffsetY", OffsetY);
    FirstTime = Float(f, "FirstTime", FirstTime);
    ThirdTime = Float(f, "ThirdTime", ThirdTime);
    Distance = Float(f, "Distance", Distance);
}

// Works in the camera's own axes: the end point lies sideways at the middle between actor and
// target, shifted by OffsetY and Distance. With the actor at x = -1 and the target at x = 3, the
// camera moves 1 along its x axis. Their heights and depths play no part.
void VeltCmtCameraNearFar::Play() {
    m_bIsStart = true;
    CameraModule& module = Module();
    CheckParentNode();
    const glm::vec3 pos = module.Pos();
    const glm::quat rot = module.Rot();
    const glm::quat toLocal = glm::inverse(rot);
    const float xa = (toLocal * (Position(Actor()) - pos)).x;
    const float xt = (toLocal * (Position(Target()) - pos)).x;
    m_kEndPos = pos + rot * glm::vec3((xa + xt) * 0.5f, OffsetY, Distance);
    m_kOrgPos = pos;
    EnableCameraBattleCamera(module, false);
}

void VeltCmtCameraNearFar::Step(float t) {
    glm::vec3 pos;
    if (EaseInHoldOut(t, m_kOrgPos, m_kEndPos, pos)) Module().SetPos(pos);
}

void VeltCmtCameraNearFar::Stop(bool bForceStop) {
    (void)bForceStop;
    // Also reached by a command that never played; the saved position would then not belong to
    // this play.
    if (!std::exchange(m_bIsStart, false)) return;
    CameraModule& module = Module();
    module.SetPos(m_kOrgPos);
    EnableCameraBattleCamera(module, true);
}

// ---------------- rotate ----------------

void VeltCmtCameraRotate::Deserialize(const nlohmann::json& f) {
    VeltCmtBase::Deserialize(f);
    RotateType = Enum(f, "RotateType", RotateType);
    FirstTime = Float(f, "FirstTime", FirstTime);
    ThirdTime = Float(f, "ThirdTime", ThirdTime);
    // The keys of the last three fields differ from the member names, so renaming a member must
    // leave its key alone.
    m_kRotate = Vec3(f, "Rotate", m_kRotate);
    m_eRotationAxis = Enum(f, "RotationAxis", m_eRotationAxis);
    m_eEffectNode = Enum(f, "EffectNode", m_eEffectNode);
}

engine::GameObject* VeltCmtCameraRotate::RotationAxisTarget() {
    // Looked up once per play and kept until Stop clears it, so the next play finds the node of
    // its own actors.
    if (m_kRotationAxisTarget) return m_kRotationAxisTarget.get();
    VeltActorCtrl* owner = m_eRotationAxis == RotationAxisType::Self ? m_kActor.get() : m_kTarget.get();
    m_kRotationAxisTarget = owner ? owner->GetRoot(m_eEffectNode) : nullptr;
    return m_kRotationAxisTarget.get();
}

// With a duration of 2 and both eases 0.5, t = 0.25 is halfway in, 1 holds the end rotation and
// 1.75 is halfway back. The ease-out is tested first and so wins where the two eases overlap.
glm::quat VeltCmtCameraRotate::RotationAt(float t) const {
    const float c = Duration() - ThirdTime;
    if (t >= c) {
        // Without an ease-out the end rotation holds at c and the saved one is back after it.
        if (ThirdTime == 0) return t > c ? m_kOrgRotation : m_kEndRotation;
        return engine::Quaternions::Lerp(m_kEndRotation, m_kOrgRotation, (t - c) / ThirdTime);
    }
    // With a FirstTime of 0 this already returns for t = 0, so the division below is not reached.
    if (t >= FirstTime) return m_kEndRotation;
    return engine::Quaternions::Lerp(m_kOrgRotation, m_kEndRotation, t / FirstTime);
}

void VeltCmtCameraRotate::Play() {
    m_bIsStart = true;
    CameraModule& module = Module();
    CheckParentNode();
    EnableCameraBattleCamera(module, false);
    const glm::quat rot = module.Rot();
    const glm::vec3 pos = module.Pos();
    switch (RotateType) {
        case CameraRotateType::ROTATE_TO: m_kEndRotation = engine::Quaternions::Euler(m_kRotate); break;
        // Multiplied from the left, so the angles turn the camera about the world's axes and not
        // its own.
        case CameraRotateType::ROTATE_BY: m_kEndRotation = engine::Quaternions::Euler(m_kRotate) * rot; break;
        case CameraRotateType::ROTATE_TO_TARGET: {
            glm::quat q = engine::Quaternions::FromToRotation(rot * glm::vec3(0, 0, 1),
                                                              engine::Vectors::Normalize(Position(Target()) - pos));
            // Only the y angle of the turn is used: the camera swings about the vertical and keeps
            // its pitch, even when the target stands higher or lower.
            m_kEndRotation = engine::Quaternions::AngleAxis(engine::Quaternions::ToEuler(q).y, kUp) * rot;
            break;
        }
    }
    m_kOrgRotation = rot;
    m_kOrgPosition = pos;
    engine::GameObject* centre = RotationAxisTarget();
    // Only an orbit needs its centre; a rotation in place goes on without one.
    if (!centre && m_eRotationAxis != RotationAxisType::Camera)
        throw std::runtime_error("VeltCmtCameraRotate: no orbit node " + RootTypeNodeName(m_eEffectNode));
    // The radius is fixed here for the whole play, while Step reads the centre anew.
    m_fDistance = centre ? glm::distance(pos, centre->transform()->position()) : 0.0f;
}

void VeltCmtCameraRotate::Step(float t) {
    CameraModule& module = Module();
    glm::quat r = RotationAt(t);
    // If the node is gone during the play, the step falls back to turning the camera in place.
    engine::GameObject* node = m_eRotationAxis != RotationAxisType::Camera ? RotationAxisTarget() : nullptr;
    if (node) {
        const glm::vec3 centre = node->transform()->position();
        // Places the camera behind the centre as seen along r: with no rotation, a centre of (0,
        // 1, 0) and a distance of 5 it stands at (0, 1, -5). Its position at Play therefore counts
        // only through the distance. The rotation is then replaced by one that looks at the
        // centre.
        const glm::vec3 pos = centre + r * glm::vec3(0, 0, -1) * m_fDistance;
        module.SetPos(pos);
        r = engine::Quaternions::LookRotation(centre - pos);
    }
    module.SetRot(r);
}

void VeltCmtCameraRotate::Stop(bool bForceStop) {
    (void)bForceStop;
    const bool started = std::exchange(m_bIsStart, false);
    // Dropped before the early return, so a node cached without a play is not carried over either.
    m_kRotationAxisTarget = nullptr;
    if (!started) return;
    CameraModule& module = Module();
    module.SetPos(m_kOrgPosition);
    module.SetRot(m_kOrgRotation);
    EnableCameraBattleCamera(module, true);
}

// ---------------- follow ----------------

void VeltCmtCameraFollow::Play() {
    m_bIsStart = true;
    VeltBattleEngine::CameraLookAtActor(m_kActor.get(), false);
}

void VeltCmtCameraFollow::Stop(bool bForceStop) {
    (void)bForceStop;
    if (!std::exchange(m_bIsStart, false)) return;
    VeltBattleEngine::CameraLookAtPos(3, false);
}

void VeltCmtCameraFollow::OnPause(bool bIsPause) {
    if (bIsPause == m_bIsPause) return;
    m_bIsPause = bIsPause;
    // Only the end of a pause needs work: the view is set on the actor again in case it was turned
    // elsewhere meanwhile.
    if (!bIsPause) VeltBattleEngine::CameraLookAtActor(m_kActor.get(), false);
}

// ---------------- timed commands ----------------

void VeltCmtCameraTimed::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    // An unforced Stop leaves timers running, so those of an earlier play are ended before a new
    // one adds its own.
    EndTimers();
}

void VeltCmtCameraTimed::EndTimers() {
    // With no timers left there is nothing to undo, and Finish must not overwrite a camera setting
    // made by someone else.
    if (m_kTimerMgr.empty()) return;
    m_kTimerMgr.Clear();
    if (CameraModule* module = CameraModule::FromGameManager()) Finish(*module);
}

void VeltCmtCameraTimed::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    // Unforced, the timers play out, as Update does not ask for m_bIsStart.
    if (bForceStop) EndTimers();
}

// A disabled command gets no more updates, so its timers would otherwise leave the camera in
// mid-effect.
void VeltCmtCameraTimed::OnDisable() { EndTimers(); }

void VeltCmtCameraTimed::Update() {
    if (!m_bIsPause && !m_kTimerMgr.empty()) m_kTimerMgr.OnUpdate(FrameTime());
}

void VeltCmtCameraScale::Deserialize(const nlohmann::json& f) {
    VeltCmtBase::Deserialize(f);
    Fov = Float(f, "Fov", Fov);
    FirstMotionDuration = Float(f, "FirstMotionDuration", FirstMotionDuration);
    LastMotionDuration = Float(f, "LastMotionDuration", LastMotionDuration);
}

void VeltCmtCameraScale::Play() {
    m_bIsStart = true;
    using GameBase::CameraScaleTimer;
    const float d = End - Start;
    // One nonzero duration is enough for this branch. With an interval of 2, a first duration of
    // 0.3 and a last of 0.5, the zoom in runs from 0 to 0.3 and the return from 1.5 to 2. With
    // both at zero, each takes half of the interval.
    if (FirstMotionDuration != 0 || LastMotionDuration != 0) {
        m_kTimerMgr.AddTimer(GameBase::TimerMgr::Make<CameraScaleTimer>(0.0f, Fov, FirstMotionDuration));
        m_kTimerMgr.AddTimer(GameBase::TimerMgr::Make<CameraScaleTimer>(d - LastMotionDuration, LastMotionDuration));
        return;
    }
    // The zoom in is built first (it saves the field of view the return reads); the return
    // still comes first in the list.
    auto zoomIn = GameBase::TimerMgr::Make<CameraScaleTimer>(0.0f, Fov, d / 2);
    auto back = GameBase::TimerMgr::Make<CameraScaleTimer>(d / 2, d / 2);
    m_kTimerMgr.AddTimer(back);
    m_kTimerMgr.AddTimer(zoomIn);
}

void VeltCmtCameraScale::Finish(CameraModule& module) { module.SetFov(module.LoadFov()); }

void VeltCmtCameraShake::Deserialize(const nlohmann::json& f) {
    VeltCmtBase::Deserialize(f);
    ShakeType = engine::NumberOr<int32_t>(f, "ShakeType", ShakeType);
    Amplitude = Float(f, "Amplitude", Amplitude);
    Frequency = Float(f, "Frequency", Frequency);
    Acceleration = Float(f, "Acceleration", Acceleration);
}

void VeltCmtCameraShake::Play() {
    m_bIsStart = true;
    // One timer covers the whole interval, from the moment of Play.
    m_kTimerMgr.AddTimer(GameBase::TimerMgr::Make<GameBase::CameraShakeTimer>(0.0f, End - Start, GameBase::eShakeType(ShakeType),
                                                                              Amplitude, Frequency, Acceleration));
}

// The shake is undone by clearing the offsets, which are kept apart from the field of view and the
// parent's position, so no saved pose is needed.
void VeltCmtCameraShake::Finish(CameraModule& module) {
    module.SetFovOffset(0);
    module.SetParentPosOffset(glm::vec3(0.0f));
}
