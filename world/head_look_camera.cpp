/*
 * Turns a target and a view preset into a camera pose, one step per frame. SetTarget picks the
 * goal preset; FollowTarget eases a private working copy towards it, works out a destination and
 * hands position, rotation and field of view to the camera module. For player views the
 * destination is read off a Bezier path kept by the preset carrier, whose root is first moved to
 * the look point. FollowTarget returns early until there is a target and a goal, and the module is
 * enabled or the step forced.
 */
#include "world/head_look_camera.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/audio/audio.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/text/format.h"
#include "engine/world.h"
#include "world/bezier_curve.h"
#include "world/camera_module.h"
#include "world/world_hooks.h"

using engine::Mathf;
using engine::Quaternions;
using engine::Vectors;

// Zero doubles as "not chosen yet": Awake then fills in m_DistancePect_Init, while later cameras
// keep the zoom already in use.
float HeadLookCamera::Patch_DistancePect = 0;

namespace {
const bool g_headLookReset = engine::World::AddProcessReset([] { HeadLookCamera::Patch_DistancePect = 0; });

// The default shape of the player's path: (local position, handle) per point.
const glm::vec3 kDefaultPath[3][2] = {
    {{0, 0, 0}, {0, 3, 4}},
    {{0, -3, -18}, {0, 0, 2}},
    {{0, 0, -30}, {0, -2, 0}},
};
}  // namespace

// ---- HeadLookCameraConfig ----

HeadLookCameraConfig::HeadLookCameraConfig(const HeadLookCameraConfig& o)
    : engine::Object(o),
      m_HeadLookCameraType(o.m_HeadLookCameraType),
      m_CameraFOV(o.m_CameraFOV),
      m_Distance(o.m_Distance),
      m_YawAngle(o.m_YawAngle),
      m_PitchAngle(o.m_PitchAngle),
      m_CameraSpeed(o.m_CameraSpeed),
      m_CameraLookOffset(o.m_CameraLookOffset),
      m_ActionTimeDelay(o.m_ActionTimeDelay),
      m_AudioID(o.m_AudioID),
      m_MaxDis(o.m_MaxDis),
      m_HasCurve(o.m_HasCurve) {}

// Cloned carriers get their preset through this list, so a field left out would fall back to its
// default there.
void HeadLookCameraConfig::CopyAll(const HeadLookCameraConfig& o) {
    m_Name = o.m_Name;
    m_HeadLookCameraType = o.m_HeadLookCameraType;
    m_Level = o.m_Level;
    m_CameraFOV = o.m_CameraFOV;
    m_Distance = o.m_Distance;
    m_YawAngle = o.m_YawAngle;
    m_PitchAngle = o.m_PitchAngle;
    m_CameraSpeed = o.m_CameraSpeed;
    m_ChangeSpeed = o.m_ChangeSpeed;
    m_DistancePectMin = o.m_DistancePectMin;
    m_CameraLookOffset = o.m_CameraLookOffset;
    m_ActionTimeDelay = o.m_ActionTimeDelay;
    m_AudioID = o.m_AudioID;
    m_MaxDis = o.m_MaxDis;
    CurvePoints = o.CurvePoints;
    m_DistancePect = o.m_DistancePect;
    m_HasCurve = o.m_HasCurve;
}

void HeadLookCameraConfig::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    // Clamped to the enum's range before the cast: 7 becomes 3 (Area), -2 becomes 0 (None).
    m_HeadLookCameraType = HeadLookCameraType(std::clamp(NumberOr(f, "m_HeadLookCameraType", int(m_HeadLookCameraType)), 0, 3));
    m_Level = NumberOr(f, "m_Level", m_Level);
    m_CameraFOV = NumberOr(f, "m_CameraFOV", m_CameraFOV);
    m_Distance = NumberOr(f, "m_Distance", m_Distance);
    m_YawAngle = NumberOr(f, "m_YawAngle", m_YawAngle);
    m_PitchAngle = NumberOr(f, "m_PitchAngle", m_PitchAngle);
    m_CameraSpeed = NumberOr(f, "m_CameraSpeed", m_CameraSpeed);
    m_ChangeSpeed = NumberOr(f, "m_ChangeSpeed", m_ChangeSpeed);
    m_DistancePectMin = NumberOr(f, "m_DistancePectMin", m_DistancePectMin);
    if (auto it = f.find("m_CameraLookOffset"); it != f.end()) m_CameraLookOffset = engine::ReadVec3(*it, m_CameraLookOffset);
    m_ActionTimeDelay = NumberOr(f, "m_ActionTimeDelay", m_ActionTimeDelay);
    m_AudioID = NumberOr(f, "m_AudioID", m_AudioID);
    m_MaxDis = NumberOr(f, "m_MaxDis", m_MaxDis);
    if (auto it = f.find("CurvePoints"); it != f.end() && it->is_array()) {
        // An array replaces the whole list; an empty one leaves no target shape, which stops the
        // reshaping in FollowTarget.
        CurvePoints.clear();
        for (const auto& v : *it) CurvePoints.push_back(engine::ReadVec3(v, glm::vec3(0.0f)));
    }
    m_DistancePect = NumberOr(f, "m_DistancePect", m_DistancePect);
    m_HasCurve = f.value("m_HasCurve", m_HasCurve);
}

HeadLookCameraConfig* HeadLookCameraConfig::New() { return engine::New<HeadLookCameraConfig>(); }
HeadLookCameraConfig* HeadLookCameraConfig::New(const HeadLookCameraConfig& copyFrom) {
    return engine::New<HeadLookCameraConfig>(copyFrom);
}

// ---- HeadLookCameraConfigObj ----

HeadLookCameraConfigObj::HeadLookCameraConfigObj() : m_Config(HeadLookCameraConfig::New()) {}

// A clone needs a preset of its own, since each carrier destroys its preset in OnDestroy.
// m_SoundPlayObj stays empty, so the clone cannot stop the source's sound.
HeadLookCameraConfigObj::HeadLookCameraConfigObj(const HeadLookCameraConfigObj& o)
    : engine::Behaviour(o),
      m_IsSetConfigToTarget(o.m_IsSetConfigToTarget),
      m_Config(HeadLookCameraConfig::New()),
      m_Curve(o.m_Curve),
      m_CurveRootObj(o.m_CurveRootObj) {
    if (o.m_Config) m_Config->CopyAll(*o.m_Config);
}

void HeadLookCameraConfigObj::Awake() {
    if (m_Config) m_Config->m_Name = gameObject()->name();
}

void HeadLookCameraConfigObj::OnDestroy() {
    StopSound();
    // The preset goes with its carrier; whoever still holds it sees it absent.
    if (HeadLookCameraConfig* c = m_Config.get()) engine::Destroy(c);
}

void HeadLookCameraConfigObj::Deserialize(const nlohmann::json& f) {
    m_IsSetConfigToTarget = f.value("m_IsSetConfigToTarget", m_IsSetConfigToTarget);
    // Read into the existing preset, not a new one, so pointers already handed out by config()
    // stay valid.
    if (auto it = f.find("m_Config"); it != f.end() && it->is_object() && m_Config) m_Config->Deserialize(*it);
    if (f.contains("m_Curve")) m_Curve = engine::ReferenceField<BezierCurve>(f, "m_Curve");
    if (f.contains("m_CurveRootObj")) m_CurveRootObj = engine::ReferenceField<engine::GameObject>(f, "m_CurveRootObj");
}

void HeadLookCameraConfigObj::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_Curve);
    map.Remap(m_CurveRootObj);
}

bool HeadLookCameraConfigObj::HasCurve() const { return m_Config && m_Config->m_HasCurve; }

void HeadLookCameraConfigObj::SetHasCurve(bool has) {
    if (m_Config) m_Config->m_HasCurve = has;
    if (has) {
        if (m_Curve) return;
        engine::GameObject* root = CurveRootObj();
        auto* curve = root->GetComponent<BezierCurve>();
        if (!curve) curve = root->AddComponent<BezierCurve>();
        m_Curve = curve;
        if (curve->pointCount() > 0) return;
        curve->drawColor = engine::Color(1, 0, 0, 1);
        // The points run from the root to 30 units behind it, so a low zoom percentage sits near
        // the look point and 100 at the far end.
        for (const auto& [position, handle] : kDefaultPath) {
            BezierPoint* p = curve->AddPointAt(glm::vec3(0.0f), true);
            p->SetLocalPosition(position);
            p->SetHandle1(handle);
        }
        if (m_Config)
            root->transform()->SetLocalRotation(Quaternions::Euler({m_Config->m_PitchAngle, m_Config->m_YawAngle, 0.0f}));
    } else {
        // Destroyed at once, so that a later CurveRootObj call does not find the old "CurveRoot"
        // child by name.
        if (engine::GameObject* root = m_CurveRootObj.get()) engine::DestroyImmediate(root);
        m_CurveRootObj.reset();
        m_Curve.reset();
    }
}

// Tries the stored reference, then a child named "CurveRoot", then creates one. Callers use the
// result without a null check, so it must not return null.
engine::GameObject* HeadLookCameraConfigObj::CurveRootObj() {
    engine::GameObject* root = m_CurveRootObj.get();
    if (!root) {
        if (engine::Transform* found = transform()->Find("CurveRoot"))
            root = found->gameObject();
        else {
            root = engine::GameObject::Create("CurveRoot", gameObject()->scene());
            root->transform()->SetParent(transform(), false);
            root->transform()->SetLocalPosition(glm::vec3(0.0f));
            root->transform()->SetLocalRotation(Quaternions::Identity());
            root->transform()->SetLocalScale(glm::vec3(1.0f));
        }
        m_CurveRootObj = root;
    }
    if (root->transform()->GetSiblingIndex() != 0) root->transform()->SetAsFirstSibling();
    return root;
}

// Needs both the flag and a live curve. Each failing call logs an error, even once per frame.
bool HeadLookCameraConfigObj::CurveReady() const {
    if (HasCurve() && m_Curve) return true;
    BezierCurve* c = m_Curve.get();
    engine::Log::Error(engine::text::Format("m_HasCurve[{0}],m_Curve == {1}", HasCurve() ? "True" : "False",
                                            c ? c->gameObject()->name() + " (BezierCurve)" : std::string("null")));
    return false;
}

// The list is checked before ClearPoint, so an empty or odd-length one leaves the old path whole.
// Six vectors give three points: 0, 2, 4 are positions and 1, 3, 5 their handles.
void HeadLookCameraConfigObj::LoadToCurve(const std::vector<glm::vec3>& points) {
    if (!CurveReady()) return;
    if (points.empty() || points.size() % CurveToConfigPetPtVNum != 0) return;
    BezierCurve* curve = m_Curve.get();
    curve->ClearPoint();
    for (size_t i = 0; i + 1 < points.size(); i += CurveToConfigPetPtVNum)
        curve->AddPointAt(points[i], true)->SetHandle1(points[i + 1]);
}

// Each call starts from the path's present shape, so repeated calls close in by shrinking steps:
// with t 0.1, a point at z -10 heading for -20 goes to -11, then -11.9.
void HeadLookCameraConfigObj::LerpToNewCurve(const std::vector<glm::vec3>& points, float t) {
    if (!CurveReady()) return;
    if (points.empty() || points.size() % CurveToConfigPetPtVNum != 0) return;
    BezierCurve* curve = m_Curve.get();
    if (size_t(curve->pointCount()) != points.size() / CurveToConfigPetPtVNum) return;
    for (int i = 0; i < curve->pointCount(); ++i) {
        BezierPoint* p = (*curve)[i];
        if (!p) continue;
        p->SetLocalPosition(Vectors::Lerp(p->localPosition(), points[size_t(2 * i)], t));
        p->SetHandle1(Vectors::Lerp(p->handle1(), points[size_t(2 * i + 1)], t));
    }
}

// A negative m_AudioID, the default, means no sound. A live m_SoundPlayObj blocks a second start,
// so repeated calls do not stack sounds.
void HeadLookCameraConfigObj::PlaySound() {
    if (!m_Config || m_Config->m_AudioID < 0 || m_SoundPlayObj) return;
    if (auto& play = WorldHooks::Get().playSoundAt)
        m_SoundPlayObj = play(m_Config->m_AudioID, transform()->position(), m_Config->m_MaxDis);
}

// The reference is cleared even when no stop hook is installed, which lets PlaySound start again.
void HeadLookCameraConfigObj::StopSound() {
    engine::AudioSource* source = m_SoundPlayObj.get();
    if (!source) return;
    if (auto& stop = WorldHooks::Get().stopSound) stop(source);
    m_SoundPlayObj.reset();
}

bool HeadLookCameraConfigObj::soundPlaying() const { return bool(m_SoundPlayObj); }

// ---- HeadLookCamera ----

HeadLookCamera::HeadLookCamera(const HeadLookCamera& o)
    : engine::Behaviour(o),
      m_DistancePect_Init(o.m_DistancePect_Init),
      m_ZoomScale(o.m_ZoomScale),
      IsUseCameraBlock(o.IsUseCameraBlock),
      m_ConfigPlayerObj(o.m_ConfigPlayerObj) {}

void HeadLookCamera::Deserialize(const nlohmann::json& f) {
    m_DistancePect_Init = engine::NumberOr(f, "m_DistancePect_Init", m_DistancePect_Init);
    m_ZoomScale = engine::NumberOr(f, "m_ZoomScale", m_ZoomScale);
    IsUseCameraBlock = f.value("IsUseCameraBlock", IsUseCameraBlock);
    if (f.contains("m_ConfigPlayerObj")) m_ConfigPlayerObj = engine::ReferenceField<HeadLookCameraConfigObj>(f, "m_ConfigPlayerObj");
}

void HeadLookCamera::RemapReferences(const engine::ReferenceMap& map) { map.Remap(m_ConfigPlayerObj); }

// A carrier on the same object is used, and its path built, only when m_ConfigPlayerObj is empty.
void HeadLookCamera::Awake() {
    if (Patch_DistancePect == 0) Patch_DistancePect = m_DistancePect_Init;
    if (!m_ConfigPlayerObj) {
        m_ConfigPlayerObj = GetComponent<HeadLookCameraConfigObj>();
        if (HeadLookCameraConfigObj* carrier = m_ConfigPlayerObj.get()) carrier->SetHasCurve(true);
    }
}

// m_NowConfig is this camera's own copy and ends with it. m_NowTargetConfig is borrowed, so it is
// left alone.
void HeadLookCamera::OnDestroy() {
    if (m_speedTween) m_speedTween->Kill();
    if (HeadLookCameraConfig* c = m_NowConfig.get()) engine::Destroy(c);
}

CameraModule* HeadLookCamera::Module() {
    if (!m_kCameraModule) m_kCameraModule = CameraModule::FromGameManager();
    return m_kCameraModule;
}

void HeadLookCamera::Update() { FollowTarget(engine::Time::deltaTime(), false); }

// Chooses the goal only; FollowTarget does the moving. Leaving a point view requests a full copy
// of the new goal, while a switch between area and player presets is blended. With neither preset
// nor carrier the goal is null and following stops.
void HeadLookCamera::SetTarget(engine::Transform* target, HeadLookCameraConfig* preset, bool inArea) {
    m_Target = target;
    if (preset && !inArea) {
        m_NowTargetConfig = preset;
        m_isPlayerConfig = false;
        // Zero marks the offset as unset, so the next point step in FollowTarget records a new
        // one.
        m_change_offset = glm::vec3(0.0f);
        m_LastConfigType = HeadLookCameraType::Point;
    } else {
        if (m_LastConfigType == HeadLookCameraType::Point) m_tryPlayerChangePFConfig = true;
        if (preset) {
            m_NowTargetConfig = preset;
            m_LastConfigType = HeadLookCameraType::Area;
        } else {
            HeadLookCameraConfigObj* carrier = m_ConfigPlayerObj.get();
            m_NowTargetConfig = carrier ? carrier->config() : nullptr;
            m_LastConfigType = HeadLookCameraType::Player;
        }
        m_isPlayerConfig = true;
    }
    // Made once, then reused for later targets. The copy constructor skips some fields;
    // m_tryPlayerChangePFConfig starts true, so the first full FollowTarget step fills in the
    // change speed and zoom values.
    if (!m_NowConfig)
        if (HeadLookCameraConfig* from = m_NowTargetConfig.get()) m_NowConfig = HeadLookCameraConfig::New(*from);
}

void HeadLookCamera::CameraAniState(bool on, bool force) {
    CameraModule* module = Module();
    if (!module) return;
    // Acts only on the change from paused to following; a repeated "off" call leaves the pose
    // alone.
    if (!on && !module->Enable) {
        if (engine::Camera* cam = module->GetCamera()) {
            m_trySetStartAniOffset = true;
            if (force) {
                // Enable is still false here, so only the force argument gets this step past the
                // check in FollowTarget.
                FollowTarget(engine::Time::deltaTime(), true);
            } else {
                m_startAni_StartPos = cam->transform()->position();
                module->SetPos(m_startAni_StartPos);
                module->SetRot(cam->transform()->rotation());
            }
        }
    }
    // Written last because the test above needs the old value.
    module->Enable = !on;
}

// With the default scale of 0.02, an offset of 500 moves the zoom by 10, say from 50 to 60. The
// lower limit comes from the goal preset, so without one only the upper limit applies.
void HeadLookCamera::ChangeCameraDistanceByOffset(float offset) {
    Patch_DistancePect += m_ZoomScale * offset;
    if (Patch_DistancePect > 100)
        Patch_DistancePect = 100;
    else if (HeadLookCameraConfig* target = m_NowTargetConfig.get(); target && Patch_DistancePect < target->m_DistancePectMin)
        Patch_DistancePect = target->m_DistancePectMin;
}

// Needs a live m_Target and this frame's m_cameraDesPos; FollowTarget settles both before the
// call. blockPoint is written only on a hit, so read it only when the result is true.
bool HeadLookCamera::FindBlock(const glm::vec3& lookPoint, glm::vec3& blockPoint) const {
    glm::vec3 origin = m_Target->position();
    float length = glm::distance(origin, m_cameraDesPos);
    // The nearest blocker: the cast passes every other collider.
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(engine::Ray(origin, m_cameraDesPos - lookPoint), &hit, length, engine::Physics::AllLayers,
                                  engine::QueryTriggerInteraction::UseGlobal,
                                  [](const engine::Collider& c) { return c.CompareTag("Block_01"); }))
        return false;
    blockPoint = hit.point;
    return true;
}

void HeadLookCamera::FollowTarget(float dt, bool force) {
    engine::Transform* target = m_Target.get();
    HeadLookCameraConfig* goal = m_NowTargetConfig.get();
    HeadLookCameraConfig* view = m_NowConfig.get();
    // The form !(dt > 0) turns away zero, negative and NaN steps alike.
    if (!(dt > 0) || !target || !goal || !view) return;
    CameraModule* module = Module();
    if (!module || !(module->Enable || force)) return;

    // 1. A requested copy takes the preset's values at once.
    if (m_tryPlayerChangePFConfig || m_ChangeCameraImmediately) {
        // Only this request ends here. m_ChangeCameraImmediately stays set because the player
        // branch below still has to make its jump.
        m_tryPlayerChangePFConfig = false;
        view->m_CameraSpeed = goal->m_CameraSpeed;
        view->m_ChangeSpeed = goal->m_ChangeSpeed;
        view->m_CameraFOV = goal->m_CameraFOV;
        view->m_Distance = goal->m_Distance;
        view->m_YawAngle = goal->m_YawAngle;
        view->m_PitchAngle = goal->m_PitchAngle;
        view->m_DistancePect = goal->m_DistancePect;
        view->m_CameraLookOffset = goal->m_CameraLookOffset;
        view->m_DistancePectMin = goal->m_DistancePectMin;
    }
    // 2. Blend the view towards the preset.
    m_speedOffset = goal->m_ChangeSpeed;
    // The share of the remaining gap closed this frame: change speed 1 and dt 0.02 give 0.02, so a
    // distance of 10 heading for 20 becomes 10.2.
    float f = m_speedOffset * dt;
    view->m_CameraSpeed = Mathf::Lerp(view->m_CameraSpeed, goal->m_CameraSpeed, f);
    view->m_CameraFOV = Mathf::Lerp(view->m_CameraFOV, goal->m_CameraFOV, f);
    view->m_Distance = Mathf::Lerp(view->m_Distance, goal->m_Distance, f);
    view->m_YawAngle = Mathf::Lerp(view->m_YawAngle, goal->m_YawAngle, f);
    view->m_PitchAngle = Mathf::Lerp(view->m_PitchAngle, goal->m_PitchAngle, f);
    view->m_DistancePect = Mathf::Lerp(view->m_DistancePect, goal->m_DistancePect, f);
    view->m_CameraLookOffset = Vectors::Lerp(view->m_CameraLookOffset, goal->m_CameraLookOffset, f);
    // 3. The look point.
    const glm::vec3 targetPos = target->position();
    m_node0 = targetPos + view->m_CameraLookOffset;

    if (m_isPlayerConfig) {
        // 4. Along the player's path.
        HeadLookCameraConfigObj* carrier = m_ConfigPlayerObj.get();
        BezierCurve* path = carrier ? carrier->curve() : nullptr;
        if (carrier) {
            // Written only when it changes: a moved transform makes physics place every collider again.
            engine::Transform* root = carrier->CurveRootObj()->transform();
            // The path hangs from its root, so the root must be placed and turned before
            // GetPointAt samples the curve.
            glm::quat turn = Quaternions::Euler({view->m_PitchAngle, view->m_YawAngle, 0.0f});
            if (root->position() != m_node0) root->SetPosition(m_node0);
            if (root->rotation() != turn) root->SetRotation(turn);
            if (!goal->CurvePoints.empty()) carrier->LerpToNewCurve(goal->CurvePoints, f);
        }
        // A zoom below the goal's minimum is eased up, not clamped, so a preset with a larger
        // minimum causes no jump.
        if (Patch_DistancePect < goal->m_DistancePectMin)
            Patch_DistancePect = Mathf::Lerp(Patch_DistancePect, goal->m_DistancePectMin, f);
        // Replaces the value blended in step 2: on the path, the shared zoom decides.
        view->m_DistancePect = Patch_DistancePect;
        glm::vec3 dir;
        glm::vec3 raw = path ? path->GetPointAt(Patch_DistancePect / 100.0f, dir) : glm::vec3(0.0f);
        raw.y = std::max(raw.y, m_node0.y);
        m_now_cameraDesPos = raw;
        // The jump skips all smoothing; the return keeps later steps from easing the pose just
        // set.
        if (m_ChangeCameraImmediately) {
            module->SetPos(raw);
            module->SetRot(Quaternions::LookRotation(m_node0 - raw));
            m_change_offset = glm::vec3(0.0f);
            m_ChangeCameraImmediately = false;
            m_startAni_StartPos = raw;
            return;
        }
        // After a point view this offset starts the destination off the path, then shrinks so the
        // camera glides back. If the path put it at z -10 and the point at z -4, the offset is 6
        // and the return starts near -10 + 6 = -4.
        m_change_offset = Vectors::Lerp(m_change_offset, glm::vec3(0.0f), f);
        m_cameraDesPos = raw + m_change_offset;
    } else {
        // 5. At the point preset's own distance, yaw and pitch.
        glm::vec3 back = Quaternions::Euler({goal->m_PitchAngle, goal->m_YawAngle, 0.0f}) * glm::vec3(0, 0, -1);
        // Uses the goal's values, not the blended ones, since the Lerp below already smooths the
        // destination. Distance 20 at 50 percent gives 10 units from the target.
        glm::vec3 raw = targetPos + back * goal->m_Distance * goal->m_DistancePect / 100.0f;
        m_now_cameraDesPos = raw;
        if (m_change_offset == glm::vec3(0.0f)) m_change_offset = raw - m_last_CameraDesPos;
        m_cameraDesPos = Vectors::Lerp(m_last_CameraDesPos, raw, f);
    }
    // 6.
    m_last_CameraDesPos = m_cameraDesPos;
    // m_last_CameraDesPos was stored before blocking and the height limit alter the destination,
    // so neither feeds into the next frame's blend.
    m_cameraLookPos = m_node0 - m_cameraDesPos;
    // 7. Stay in front of blockers.
    if (IsUseCameraBlock) {
        glm::vec3 block;
        if (FindBlock(m_node0, block)) {
            m_cameraDesPos = block;
            m_cameraLookPos = m_node0 - block;
            m_IsBlockCamera = true;
        } else {
            // With no blocker, the destination is eased from the module's present position, which
            // softens the move away from one.
            m_cameraDesPos = Vectors::Lerp(module->Pos(), m_cameraDesPos, view->m_CameraSpeed * dt);
            m_IsBlockCamera = false;
        }
    }
    // 8.
    if (m_cameraDesPos.y < targetPos.y) m_cameraDesPos.y = targetPos.y;
    // 9. Hand-back after a camera animation: the gap shrinks while the speed rises 1 -> 10 in 1 s.
    if (m_trySetStartAniOffset) {
        // Chosen so that destination plus offset equals the stored start position: start y 10 and
        // destination y 4 give 6. Step 11 then shrinks it.
        m_startAni_PosOffset = m_startAni_StartPos - m_cameraDesPos;
        m_trySetStartAniOffset = false;
        m_tempCameraChangeSpeed = 1;
        m_isLeaveHomeCameraAni = true;
        // A tween left from an earlier hand-back would write the same speed, so it is ended before
        // a new one starts.
        if (m_speedTween) m_speedTween->Kill();
        engine::Ref<HeadLookCamera> self(this);
        m_speedTween = engine::Tweens::To([self] { return self ? self->m_tempCameraChangeSpeed : 0.0f; },
                                          [self](float v) {
                                              if (HeadLookCamera* me = self.get()) me->m_tempCameraChangeSpeed = v;
                                          },
                                          10.0f, 1.0f);
        m_speedTween->SetEase(engine::Ease::Linear).SetTarget(this).OnComplete([self] {
            if (HeadLookCamera* me = self.get()) me->m_isLeaveHomeCameraAni = false;
        });
    }
    // 10.
    if (!m_isLeaveHomeCameraAni) m_tempCameraChangeSpeed = view->m_CameraSpeed;
    // 11.
    m_startAni_PosOffset = Vectors::Lerp(m_startAni_PosOffset, glm::vec3(0.0f), f);
    // 12.
    float g = m_tempCameraChangeSpeed * dt;
    // Moves from the module's present position, so speed 10 and dt 0.02 (g = 0.2) cover a fifth of
    // the gap this frame.
    module->SetPos(Vectors::Lerp(module->Pos(), m_cameraDesPos + m_startAni_PosOffset, g));
    module->SetFov(view->m_CameraFOV);
    // 13.
    if (!m_IsBlockCamera) module->SetRot(Quaternions::Lerp(module->Rot(), Quaternions::LookRotation(m_cameraLookPos), g));
}

// ---- curve helpers ----

glm::vec3 HeadLookCamera::GetDesPos(float heightFloor, const glm::vec3& n0, const glm::vec3& n1, const glm::vec3& n2,
                                    const glm::vec3& n3, float t) {
    glm::vec3 p = BezierCurve::GetCubicCurvePoint(n0, n1, n2, n3, t);
    p.y = std::max(p.y, heightFloor);
    return p;
}

// Needs at least four nodes and t not below 0. Four neighbouring nodes are picked by t: with six
// nodes, t 0.5 gives i = 1, nodes 1 to 4. At t 1 the min holds i at 2, where floor alone would
// give 3 and run past the end.
glm::vec3 HeadLookCamera::GetDesPos(float heightFloor, const std::vector<glm::vec3>& nodes, float t) {
    int n = int(nodes.size());
    int i = std::min(int(std::floor(float(n - 3) * t)), n - 4);
    return GetDesPos(heightFloor, nodes[size_t(i)], nodes[size_t(i + 1)], nodes[size_t(i + 2)], nodes[size_t(i + 3)], t);
}

glm::vec3 HeadLookCamera::GetDesPos(const glm::vec3& n0, const glm::vec3& n1, const glm::vec3& n2, float t) {
    return BezierCurve::GetQuadraticCurvePoint(n0, n1, n2, t);
}

// Neighbouring segments share an end node, so the list holds 3k + 1 nodes, at least four. With
// seven, t 0.75 scales to 1.5: segment 1, nodes 3 to 6, at 0.5. The end is handled apart because
// floor would pick a segment past the last.
glm::vec3 HeadLookCamera::getPoint(const std::vector<glm::vec3>& nodes, float t) {
    int segments = (int(nodes.size()) - 1) / 3;
    if (t >= 1) {
        size_t s = size_t(segments - 1) * 3;
        return BezierCurve::GetCubicCurvePoint(nodes[s], nodes[s + 1], nodes[s + 2], nodes[s + 3], 1.0f);
    }
    t = std::max(t, 0.0f);
    float scaled = float(segments) * t;
    int i = int(std::floor(scaled));
    size_t s = size_t(i) * 3;
    return BezierCurve::GetCubicCurvePoint(nodes[s], nodes[s + 1], nodes[s + 2], nodes[s + 3], scaled - float(i));
}

// Catmull-Rom spline: u = 0 gives exactly b and u = 1 exactly c, so the first and last nodes only
// shape the ends. Needs four nodes or more; with six, t 0.5 gives i = 1 and u = 0.5, between nodes
// 2 and 3.
glm::vec3 HeadLookCamera::CRSpline(const std::vector<glm::vec3>& nodes, float t) {
    int n = int(nodes.size());
    int i = std::min(int(std::floor(float(n - 3) * t)), n - 4);
    float u = float(n - 3) * t - float(i);
    const glm::vec3 &a = nodes[size_t(i)], &b = nodes[size_t(i + 1)], &c = nodes[size_t(i + 2)], &d = nodes[size_t(i + 3)];
    return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * (u * u * u) + (2.0f * a - 5.0f * b + 4.0f * c - d) * (u * u) +
                   (-a + c) * u + 2.0f * b);
}
