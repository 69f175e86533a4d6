/*
 * Slides the camera along a curve as the player pans, reports the names of tapped objects to
 * scripts, and lends the camera to a boss view that glides to an anchor and back. A pan changes a
 * target fraction of the curve; each update eases a second fraction towards it and places the
 * camera there. The two controllers meet in the map's enabled state and its tap registration:
 * focusing a boss disables the map so that both don't drive the camera, and the end of the return
 * glide enables it again.
 */
#include "world/adventure_map.h"

#include <nlohmann/json.hpp>

#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/maths.h"
#include "engine/physics/physics.h"
#include "engine/world.h"
#include "ui/bubble_info.h"
#include "ui/delay_lua_fun.h"
#include "world/bezier_curve.h"
#include "world/camera_module.h"
#include "world/lerp_move_camera.h"

using ClientFramework::DelayLuaFun;

namespace {

// The object of the nearest collider under a screen point, or none.
engine::GameObject* TapHit(const engine::TapRecognizer& tap, int layerMask) {
    engine::Camera* cam = engine::Camera::main();
    engine::RaycastHit hit;
    if (!cam || !engine::Physics::Raycast(cam->ScreenPointToRay(glm::vec3(tap.position(), 0.0f)), &hit,
                                          engine::Mathf::Infinity, layerMask))
        return nullptr;
    return hit.gameObject();
}

}  // namespace

// ---- AdventureMapCtrl ----

AdventureMapCtrl::AdventureMapCtrl(const AdventureMapCtrl& o)
    : engine::Behaviour(o),
      IsCanMoveCamera(o.IsCanMoveCamera),
      m_CurvePectSpeed(o.m_CurvePectSpeed),
      m_CameraLerpSpeed(o.m_CameraLerpSpeed) {}

// A key missing from the JSON leaves the field at its current value.
void AdventureMapCtrl::Deserialize(const nlohmann::json& f) {
    IsCanMoveCamera = f.value("IsCanMoveCamera", IsCanMoveCamera);
    m_CurvePectSpeed = engine::NumberOr(f, "m_CurvePectSpeed", m_CurvePectSpeed);
    m_CameraLerpSpeed = engine::NumberOr(f, "m_CameraLerpSpeed", m_CameraLerpSpeed);
}

// Picks the camera route once: the camera module when a game manager exists, else the main camera.
// EnableTap does nothing until the tap recognizer is made here.
void AdventureMapCtrl::Awake() {
    BubbleInfo::SetUICanvas3DObjShow(true);
    if (AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game))
        m_CamModule = CameraModule::FromGameManager();
    else
        m_MainCam = engine::Camera::main();

    // The handlers hold a Ref and test it on every call, so a recognizer that outlives the
    // component calls nothing.
    engine::Ref<AdventureMapCtrl> self(this);
    m_PanRecognizer = std::make_shared<engine::PanRecognizer>(0.5f);
    m_PanRecognizer->OnRecognized.Add([self](engine::PanRecognizer& pan) {
        if (AdventureMapCtrl* me = self.get()) me->OnPan(pan);
    });
    if (engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer) m_PanRecognizer->minimumNumberOfTouches = 1;
    // Taps count anywhere on the screen (the whole screen is the tap frame).
    m_TapRecognizer = std::make_shared<engine::TapRecognizer>();
    m_TapRecognizer->OnRecognized.Add([self](engine::TapRecognizer& tap) {
        if (AdventureMapCtrl* me = self.get()) me->OnTap(tap);
    });
    m_Curve = engine::FindObjectOfType<BezierCurve>();
}

void AdventureMapCtrl::InitCallback(ClickMapFunc callback, engine::lua::LuaTable self) {
    m_kEventClickMapFunc = std::move(callback);
    m_LuaScripSelf = std::move(self);
}

// m_bIsTapSetuped keeps the recognizer from being added or removed twice. Enabling is ignored
// while the component is inactive; OnEnable asks again, so a later enable brings taps back even
// after an explicit EnableTap(false).
void AdventureMapCtrl::EnableTap(bool enable) {
    if (!m_TapRecognizer) return;
    if (enable) {
        if (m_bIsTapSetuped || !isActiveAndEnabled()) return;
        engine::Gestures::Add(m_TapRecognizer);
        m_bIsTapSetuped = true;
    } else if (m_bIsTapSetuped) {
        // During teardown there may be no world left to unregister from; the flag is cleared
        // either way.
        if (engine::World::TryCurrent()) engine::Gestures::Remove(m_TapRecognizer.get());
        m_bIsTapSetuped = false;
    }
}

void AdventureMapCtrl::OnEnable() {
    EnableTap(true);
    if (m_PanRecognizer) engine::Gestures::Add(m_PanRecognizer);
}

void AdventureMapCtrl::OnDisable() {
    EnableTap(false);
    if (m_PanRecognizer && engine::World::TryCurrent()) engine::Gestures::Remove(m_PanRecognizer.get());
}

void AdventureMapCtrl::OnDestroy() { EnableTap(false); }

void AdventureMapCtrl::OnPan(engine::PanRecognizer& pan) {
    if (DelayLuaFun::IsInCountDown() || pan.isOnUGUI()) return;
    // Dragging right moves back towards the start of the curve, and a larger m_CurvePectSpeed
    // makes the drag slower: from 0.5, a move of 100 with a speed of 1000 gives 0.4. The clamp
    // keeps the fraction within 0 to 1.
    m_CurvePect = engine::Mathf::Clamp01(m_CurvePect - pan.deltaMove().x / m_CurvePectSpeed);
}

void AdventureMapCtrl::OnTap(engine::TapRecognizer& tap) {
    if (DelayLuaFun::IsInCountDown()) return;
    // Comes before the UI test, so a tap that lands on the UI passes through here too.
    DelayLuaFun::SetNow();
    if (tap.isOnUGUI()) return;
    engine::GameObject* hit = TapHit(tap, engine::Physics::DefaultRaycastLayers);
    if (hit && m_kEventClickMapFunc) m_kEventClickMapFunc(m_LuaScripSelf, hit->name());
}

void AdventureMapCtrl::GetCurrentCamPosAndRot(glm::vec3& position, glm::vec3& direction) {
    // Each call advances the eased fraction, so this is more than a getter. With the fraction at
    // 0.2, the target at 0.6, a frame of 0.02 s and a speed of 5, the step is 0.1 of the gap and
    // gives 0.24.
    m_CurvePectTemp = engine::Mathf::Lerp(m_CurvePectTemp, m_CurvePect, engine::Time::deltaTime() * m_CameraLerpSpeed);
    direction = glm::vec3(0.0f);
    position = m_Curve ? m_Curve->GetPointAt(m_CurvePectTemp, direction) : glm::vec3(0.0f);
}

void AdventureMapCtrl::GetCurrentCamPosAndRot(glm::vec3& position, glm::quat& rotation) {
    glm::vec3 direction;
    GetCurrentCamPosAndRot(position, direction);
    // The vector filled in by the curve is read as Euler angles, not as a heading.
    rotation = engine::Quaternions::Euler(direction);
}

void AdventureMapCtrl::Update() {
    // While movement is off the eased fraction stands still but pans still shift the target, so
    // the camera glides to the new place once movement is allowed.
    if (!IsCanMoveCamera || !m_Curve) return;
    glm::vec3 pos;
    glm::quat rot;
    GetCurrentCamPosAndRot(pos, rot);
    if (m_CamModule) {
        // Skips the module when the pose is practically unchanged, as when the easing has settled.
        if (engine::Vectors::Approximately(m_CamModule->Pos(), pos) && engine::Quaternions::Approximately(m_CamModule->Rot(), rot))
            return;
        m_CamModule->SetPos(pos);
        m_CamModule->SetRot(rot);
        m_CamModule->OnLateUpdate();
    } else if (engine::Camera* cam = m_MainCam.get()) {
        // This route eases a second time, towards a point that is itself eased, so the main camera
        // trails further behind than the module does.
        float t = engine::Time::deltaTime() * m_CameraLerpSpeed;
        engine::Transform* tr = cam->transform();
        tr->SetPosition(engine::Vectors::Lerp(tr->position(), pos, t));
        tr->SetRotation(engine::Quaternions::Lerp(tr->rotation(), rot, t));
    }
}

// ---- AdvChallengeCtrl ----

AdvChallengeCtrl::AdvChallengeCtrl() : m_TapRecognizer(std::make_shared<engine::TapRecognizer>()) {}

// The copy gets a recognizer of its own, so adding or removing it leaves the source's registration
// alone. Script callbacks and focus state are not carried over.
AdvChallengeCtrl::AdvChallengeCtrl(const AdvChallengeCtrl& o)
    : engine::Behaviour(o),
      m_kMapCtrl(o.m_kMapCtrl),
      m_kMapFuncEnter(o.m_kMapFuncEnter),
      m_kBossAnchors(o.m_kBossAnchors),
      m_kCamLerp(o.m_kCamLerp),
      m_TapRecognizer(std::make_shared<engine::TapRecognizer>()) {}

void AdvChallengeCtrl::Deserialize(const nlohmann::json& f) {
    if (f.contains("m_kMapCtrl")) m_kMapCtrl = engine::ReferenceField<AdventureMapCtrl>(f, "m_kMapCtrl");
    if (f.contains("m_kMapFuncEnter")) m_kMapFuncEnter = engine::ReferenceField<engine::GameObject>(f, "m_kMapFuncEnter");
    if (f.contains("m_kBossAnchors")) m_kBossAnchors = engine::ReferenceField<engine::Transform>(f, "m_kBossAnchors");
    if (f.contains("m_kCamLerp")) m_kCamLerp = engine::ReferenceField<LerpMoveCamera>(f, "m_kCamLerp");
}

void AdvChallengeCtrl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_kMapCtrl);
    map.Remap(m_kMapFuncEnter);
    map.Remap(m_kBossAnchors);
    map.Remap(m_kCamLerp);
}

// The handler is added once here, while registration follows enable and disable; the constructor
// makes the recognizer so that OnEnable can register it before Start has run.
void AdvChallengeCtrl::Start() {
    m_CamModule = CameraModule::FromGameManager();
    engine::Ref<AdvChallengeCtrl> self(this);
    m_TapRecognizer->OnRecognized.Add([self](engine::TapRecognizer& tap) {
        if (AdvChallengeCtrl* me = self.get()) me->OnTap(tap);
    });
    if (LerpMoveCamera* lerp = m_kCamLerp.get())
        lerp->OnMoveFinished = [self] {
            if (AdvChallengeCtrl* me = self.get()) me->OnMoveFinished();
        };
}

void AdvChallengeCtrl::OnEnable() {
    engine::Gestures::Add(m_TapRecognizer);
    // This map, looked up by name on each enable, supplies the pose for the way back; m_kMapCtrl
    // is the one that gets enabled, disabled and has its taps switched.
    engine::GameObject* map = engine::GameObject::Find("Kestova");
    m_MapCtrl = map ? map->GetComponent<AdventureMapCtrl>() : nullptr;
}

void AdvChallengeCtrl::OnDisable() {
    if (engine::World::TryCurrent()) engine::Gestures::Remove(m_TapRecognizer.get());
    if (LerpMoveCamera* lerp = m_kCamLerp.get()) lerp->StopMove();
}

// True shows the boss anchors and takes taps from the map; false reverses this. Without
// m_kMapFuncEnter nothing changes at all.
void AdvChallengeCtrl::EnableCtrl(bool value) {
    engine::GameObject* enter = m_kMapFuncEnter.get();
    if (!enter) return;
    enter->SetActive(!value);
    AdventureMapCtrl* map = m_kMapCtrl.get();
    if (map) map->EnableTap(!value);
    if (engine::Transform* anchors = m_kBossAnchors.get()) anchors->gameObject()->SetActive(value);
    // EnableTap(true) is ignored on a disabled map, so enabling it here is what lets its OnEnable
    // register the taps.
    if (!value && map) map->SetEnabled(true);
}

void AdvChallengeCtrl::OnTap(engine::TapRecognizer& tap) {
    if (tap.isOnUGUI() || !TapAction.valid()) return;
    if (engine::GameObject* hit = TapHit(tap, kBossLayerMask)) TapAction.Call(LuaSelf, hit->name());
}

// Runs after glides in both directions; m_isBack tells them apart, so arriving at a boss leaves
// the map disabled.
void AdvChallengeCtrl::OnMoveFinished() {
    if (!m_isBack) return;
    if (AdventureMapCtrl* map = m_kMapCtrl.get()) map->SetEnabled(true);
}

void AdvChallengeCtrl::Focus(int cloneId, bool immediate) {
    engine::Transform* anchor = transform()->Find("CameraAnchors/boss_" + std::to_string(cloneId));
    m_kCameraAnchor = anchor;
    // An unknown boss leaves here before the map or the camera is touched, though the stored
    // anchor is already cleared.
    if (!anchor) return;
    if (AdventureMapCtrl* map = m_kMapCtrl.get()) map->SetEnabled(false);
    m_isBack = false;
    if (m_CamModule) {
        // Back returns to this pose when no map was found by name.
        m_kRawPos = m_CamModule->Pos();
        m_kRawRot = m_CamModule->Rot();
    }
    m_isMoved = true;
    LerpMoveCamera* lerp = m_kCamLerp.get();
    if (immediate) {
        if (lerp) lerp->SetTarget(anchor);
        // m_isBack is false by now, so the map stays disabled after the jump.
        OnMoveFinished();
    } else if (lerp) {
        lerp->MoveTo(anchor);
    }
}

void AdvChallengeCtrl::Back() {
    m_isBack = true;
    if (!m_isMoved) {
        OnMoveFinished();
        return;  // nothing glides back, so the map keeps its taps
    }
    LerpMoveCamera* lerp = m_kCamLerp.get();
    if (AdventureMapCtrl* map = m_MapCtrl.get()) {
        glm::vec3 pos;
        glm::quat rot;
        // Works on a disabled map too, and moves its easing on by one step.
        map->GetCurrentCamPosAndRot(pos, rot);
        if (lerp) lerp->MoveTo(pos, rot);
    } else if (lerp) {
        lerp->MoveTo(m_kRawPos, m_kRawRot);
    }
    // Taps stay off during the glide; enabling the map at its end registers them again.
    if (AdventureMapCtrl* map = m_kMapCtrl.get()) map->EnableTap(false);
}

// Back must run before EnableCtrl, which restores the taps that Back switches off, and before
// m_isMoved is cleared, since Back uses it to decide whether to glide.
void AdvChallengeCtrl::Reset() {
    LuaSelf.reset();
    TapAction.reset();
    Back();
    EnableCtrl(false);
    m_isMoved = false;
}

// Id 7 looks for a child called "boss_7"; without an anchor root the result is null.
engine::Transform* AdvChallengeCtrl::GetBossAnchor(int id) const {
    engine::Transform* anchors = m_kBossAnchors.get();
    return anchors ? anchors->Find("boss_" + std::to_string(id)) : nullptr;
}
