/*
 * Eases the camera module's pose towards a view of a target, and registers the battle component
 * and command types by name. CameraLook stores the target and loads the active view values; after
 * that, each late step turns them into a focus, a viewpoint and a rotation and moves the module
 * part of the way there. ImmediateCamera uses the same calculation without easing. The active
 * values are copies, so a later change to a record or a CamCfg takes effect at the next
 * CameraLook. cameraVelocity carries the position easing from one step to the next.
 */
#include "battle/battle_camera.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>

#include "battle/battle_hud.h"
#include "battle/velt_cmt_camera.h"
#include "battle/velt_cmt_fields.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/world.h"
#include "world/camera_module.h"

void RegisterBattleCameraTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::ComponentTypes;
        ComponentTypes::Register<CamCfg>("CamCfg");
        ComponentTypes::Register<BattleCamera>("BattleCamera");
        VeltCmtBase::RegisterCommand<VeltCmtCameraAnim>("VeltCmtCameraAnim");
        VeltCmtBase::RegisterCommand<VeltCmtCameraFocus>("VeltCmtCameraFocus");
        VeltCmtBase::RegisterCommand<VeltCmtCameraNearFar>("VeltCmtCameraNearFar");
        VeltCmtBase::RegisterCommand<VeltCmtCameraRotate>("VeltCmtCameraRotate");
        VeltCmtBase::RegisterCommand<VeltCmtCameraFollow>("VeltCmtCameraFollow");
        VeltCmtBase::RegisterCommand<VeltCmtCameraScale>("VeltCmtCameraScale");
        VeltCmtBase::RegisterCommand<VeltCmtCameraShake>("VeltCmtCameraShake");
        ComponentTypes::Register<BattleTextPoolCtrl>("BattleTextPoolCtrl");
        ComponentTypes::Register<TextHPValueCtrl>("TextHPValueCtrl");
        ComponentTypes::Register<HPBarFollow>("HPBarFollow");
        ComponentTypes::Register<HpBarFollow3DGameObject>("HpBarFollow3DGameObject");
        ComponentTypes::Register<BattleCountDown>("BattleCountDown");
    });
}

// A missing key or a value that is not an object gives the all-zero record, so the caller's
// earlier values are replaced rather than kept.
offset_cfg offset_cfg::Read(const nlohmann::json& fields, const char* key) {
    offset_cfg cfg;
    auto it = fields.find(key);
    if (it == fields.end() || !it->is_object()) return cfg;
    cfg.vectorOffset = VeltCmtFields::Vec3(*it, "vectorOffset", cfg.vectorOffset);
    cfg.rotationOffset = VeltCmtFields::Vec3(*it, "rotationOffset", cfg.rotationOffset);
    cfg.vectorSmooth = engine::NumberOr<float>(*it, "vectorSmooth", cfg.vectorSmooth);
    cfg.rotationSmooth = engine::NumberOr<float>(*it, "rotationSmooth", cfg.rotationSmooth);
    return cfg;
}

void CamCfg::Deserialize(const nlohmann::json& f) {
    offset_config = VeltCmtFields::Vec3(f, "offset_config", offset_config);
    vectorSmooth = engine::NumberOr<float>(f, "vectorSmooth", vectorSmooth);
    rotationSmooth = engine::NumberOr<float>(f, "rotationSmooth", rotationSmooth);
}

void BattleCamera::Deserialize(const nlohmann::json& f) {
    ZorblinDefaultOffset_ = offset_cfg::Read(f, "ZorblinDefaultOffset_");
    ZorblinEvolutionOffset_ = offset_cfg::Read(f, "ZorblinEvolutionOffset_");
    PlayerTargetOffset = VeltCmtFields::Vec3(f, "PlayerTargetOffset", PlayerTargetOffset);
    cameraPositionSmoothing = engine::NumberOr<float>(f, "cameraPositionSmoothing", cameraPositionSmoothing);
    cameraRotationSmoothing = engine::NumberOr<float>(f, "cameraRotationSmoothing", cameraRotationSmoothing);
}

BattleCamera::View BattleCamera::ViewPose(const engine::Transform& target) const {
    View v;
    // The angles are added per axis, in degrees, before the conversion. They are the target's
    // local ones, so a rotation of its parents does not enter the view's rotation.
    v.rotation = engine::Quaternions::Euler(target.localEulerAngles() + _rotOffset);
    v.focus = target.position() + target.TransformDirection(_posOffset);
    // Subtracting the turned offset puts positive z behind the view: with no rotation, a focus at
    // (0, 1, 0) and camera_cfg (0, 0, 5) give the point (0, 1, -5).
    v.point = v.focus - v.rotation * camera_cfg;
    return v;
}

// Also overwrites the component's own smoothing fields, so the values Deserialize gave them last
// until a view is chosen.
void BattleCamera::Apply(const offset_cfg& cfg) {
    camera_cfg = cfg.vectorOffset;
    _rotOffset = cfg.rotationOffset;
    cameraPositionSmoothing = cfg.vectorSmooth;
    cameraRotationSmoothing = cfg.rotationSmooth;
    _posOffset = PlayerTargetOffset;
}

void BattleCamera::CameraLook(engine::Transform* target, bool evolution, bool immediate) {
    _target = target;
    // Cleared first because the CamCfg branch sets neither; offsets of an earlier record would
    // otherwise leak into its view.
    _rotOffset = _posOffset = glm::vec3(0.0f);
    CamCfg* cfg = target ? target->GetComponent<CamCfg>() : nullptr;
    if (evolution) {
        Apply(ZorblinEvolutionOffset_);
    } else if (cfg) {
        camera_cfg = cfg->offset_config;
        cameraPositionSmoothing = cfg->vectorSmooth;
        cameraRotationSmoothing = cfg->rotationSmooth;
    } else {
        Apply(ZorblinDefaultOffset_);
    }
    // A divisor of 0 would divide by zero; a tiny one snaps the rotation within a frame.
    if (cameraRotationSmoothing == 0) cameraRotationSmoothing = 0.01f;
    // Without the jump, cameraVelocity keeps its value, so a change of target in mid-move bends
    // the path instead of starting from rest.
    if (immediate) ImmediateCamera();
}

void BattleCamera::ImmediateCamera() {
    CameraModule* module = CameraModule::FromGameManager();
    engine::Transform* target = _target.get();
    if (!module || !target) {
        engine::Log::Error("[BattleCamera.ImmediateCamera]no camera module or target");
        return;
    }
    View v = ViewPose(*target);
    module->SetPos(v.point);
    // Reads the position back from the module, so it has to follow SetPos.
    module->SetRot(engine::Quaternions::LookRotation(v.focus - module->Pos()));
    // Speed left from an earlier move would make the next late step drift off the new pose.
    cameraVelocity = glm::vec3(0.0f);
    module->OnLateUpdate();
}

void BattleCamera::LateUpdate() {
    // Looked up on each step rather than held: the game manager (and its modules) may go first.
    CameraModule* module = CameraModule::FromGameManager();
    engine::Transform* target = _target.get();
    if (!module || !target) return;
    View v = ViewPose(*target);
    float dt = engine::Time::deltaTime();
    module->SetPos(engine::Vectors::SmoothDamp(module->Pos(), v.point, cameraVelocity, cameraPositionSmoothing,
                                               engine::Mathf::Infinity, dt));
    // Aims from the final viewpoint, not from the module's lagging position, so the rotation does
    // not swing while the position catches up.
    glm::quat look = engine::Quaternions::LookRotation(v.focus - v.point);
    // Covers a share of the remaining turn: a step of 0.02 s with smoothing 8 covers 0.0025 of it.
    // The cap at 1 prevents overshooting on a long frame.
    module->SetRot(engine::Quaternions::Lerp(module->Rot(), look, std::min(dt / cameraRotationSmoothing, 1.0f)));
}
