#include "world/adventure_level.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/maths.h"
#include "engine/world.h"
#include "ui/delay_lua_fun.h"
#include "ui/screen_switch.h"
#include "ui/ui_manager.h"
#include "widgets/ray_hit_comparer.h"
#include "world/camera_module.h"

using ClientFramework::DelayLuaFun;

AdventureLevelCtrl::AdventureLevelCtrl() = default;
AdventureLevelCtrl::~AdventureLevelCtrl() = default;

AdventureLevelCtrl::AdventureLevelCtrl(const AdventureLevelCtrl& o)
    : SceneDollBase(o),
      m_MainCameraOrginPos(o.m_MainCameraOrginPos),
      m_CameraAndPlayerOffset(o.m_CameraAndPlayerOffset),
      SceneObj(o.SceneObj),
      PlayerRoot(o.PlayerRoot),
      EventRoot(o.EventRoot),
      m_CameraPosOffset(o.m_CameraPosOffset),
      m_CameraRot(o.m_CameraRot),
      m_CameraOriginPos(o.m_CameraOriginPos),
      PlayerMoveSpeed(o.PlayerMoveSpeed),
      MoveIsUseTimeDelta(o.MoveIsUseTimeDelta),
      MoveDisPerFrame(o.MoveDisPerFrame),
      PetMoveIsUseTimeDelta(o.PetMoveIsUseTimeDelta),
      PetMoveDisPerFrame(o.PetMoveDisPerFrame),
      PetMoveSpeed(o.PetMoveSpeed),
      IsPetUseJoystickMode(o.IsPetUseJoystickMode),
      PlayerMoveAcceleration(o.PlayerMoveAcceleration),
      PlayerMoveAniSpeed(o.PlayerMoveAniSpeed),
      OffsetOfDesAndMaster(o.OffsetOfDesAndMaster),
      OffsetOfPetAndMaster(o.OffsetOfPetAndMaster),
      NpcForwardHalfAngle(o.NpcForwardHalfAngle),
      IsCanJoyStickUntilAutoGoto(o.IsCanJoyStickUntilAutoGoto),
      NodeMoveSpeed(o.NodeMoveSpeed),
      NodeMoveAcceleration(o.NodeMoveAcceleration),
      CanClick(o.CanClick) {}

void AdventureLevelCtrl::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    auto vec = [&](const char* key, glm::vec3& v) {
        if (auto it = f.find(key); it != f.end()) v = engine::ReadVec3(*it, v);
    };
    vec("m_MainCameraOrginPos", m_MainCameraOrginPos);
    vec("m_CameraAndPlayerOffset", m_CameraAndPlayerOffset);
    vec("m_CameraPosOffset", m_CameraPosOffset);
    vec("m_CameraRot", m_CameraRot);
    vec("m_CameraOriginPos", m_CameraOriginPos);
    auto ref = [&](const char* key, engine::Ref<engine::GameObject>& r) {
        if (f.contains(key)) r = engine::ReferenceField<engine::GameObject>(f, key);
    };
    ref("SceneObj", SceneObj);
    ref("PlayerRoot", PlayerRoot);
    ref("EventRoot", EventRoot);
    PlayerMoveSpeed = NumberOr(f, "PlayerMoveSpeed", PlayerMoveSpeed);
    MoveIsUseTimeDelta = f.value("MoveIsUseTimeDelta", MoveIsUseTimeDelta);
    MoveDisPerFrame = NumberOr(f, "MoveDisPerFrame", MoveDisPerFrame);
    PetMoveIsUseTimeDelta = f.value("PetMoveIsUseTimeDelta", PetMoveIsUseTimeDelta);
    PetMoveDisPerFrame = NumberOr(f, "PetMoveDisPerFrame", PetMoveDisPerFrame);
    PetMoveSpeed = NumberOr(f, "PetMoveSpeed", PetMoveSpeed);
    IsPetUseJoystickMode = f.value("IsPetUseJoystickMode", IsPetUseJoystickMode);
    PlayerMoveAcceleration = NumberOr(f, "PlayerMoveAcceleration", PlayerMoveAcceleration);
    PlayerMoveAniSpeed = NumberOr(f, "PlayerMoveAniSpeed", PlayerMoveAniSpeed);
    OffsetOfDesAndMaster = NumberOr(f, "OffsetOfDesAndMaster", OffsetOfDesAndMaster);
    OffsetOfPetAndMaster = NumberOr(f, "OffsetOfPetAndMaster", OffsetOfPetAndMaster);
    NpcForwardHalfAngle = NumberOr(f, "NpcForwardHalfAngle", NpcForwardHalfAngle);
    IsCanJoyStickUntilAutoGoto = f.value("IsCanJoyStickUntilAutoGoto", IsCanJoyStickUntilAutoGoto);
    NodeMoveSpeed = NumberOr(f, "NodeMoveSpeed", NodeMoveSpeed);
    NodeMoveAcceleration = NumberOr(f, "NodeMoveAcceleration", NodeMoveAcceleration);
    CanClick = f.value("CanClick", CanClick);
}

void AdventureLevelCtrl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(SceneObj);
    map.Remap(PlayerRoot);
    map.Remap(EventRoot);
}

void AdventureLevelCtrl::OnEnable() { SetupGestures(); }

void AdventureLevelCtrl::OnDisable() { ResetAll(); }

void AdventureLevelCtrl::Update() {
    m_TimeMgr.OnUpdate(engine::Time::deltaTime());
    SceneDollBase::Update();
    UpdateCameraPos();
}

void AdventureLevelCtrl::OnDestroy() { SceneDollBase::OnDestroy(); }

void AdventureLevelCtrl::ResetAll() {
    m_TimeMgr.Clear();
    ReleaseGestures();
}

void AdventureLevelCtrl::DelayCallLuaFunction(float seconds, std::function<void()> callback) {
    if (callback) m_TimeMgr.Wait(seconds, std::move(callback));
}

// ---- camera ----

bool AdventureLevelCtrl::overlayMode() const { return m_bUseSubCamera && m_kPlayerCamera; }

void AdventureLevelCtrl::SetUseSubCamera(bool use) {
    m_bUseSubCamera = use;
    SetupCamera();
}

void AdventureLevelCtrl::InitLevel() {
    SetupCamera();
    SetupSwitchScreen();
}

void AdventureLevelCtrl::AddCameraLayerNames(const std::string& layerName) {
    if (std::find(m_CameraLayerNames.begin(), m_CameraLayerNames.end(), layerName) == m_CameraLayerNames.end())
        m_CameraLayerNames.push_back(layerName);
}

void AdventureLevelCtrl::SetupCamera() {
    if (m_bUseSubCamera) {
        if (!m_kPlayerCamera) {
            m_kPlayerCamera = SubCamera::CreateSubCamera("PlayerCamera", m_CameraLayerNames);
            if (SubCamera* sub = m_kPlayerCamera.get()) {
                sub->SetSubCameraClearFlags(engine::CameraClearFlags::Depth);
                if (engine::Camera* main = sub->LastMainCamera()) m_MainCameraOrginPos = main->transform()->position();
            }
        }
        if (SubCamera* sub = m_kPlayerCamera.get()) sub->ShowSubCamera(true);
        return;
    }
    if (m_kCameraModule || !AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game)) return;
    m_kCameraModule = CameraModule::FromGameManager();
    engine::Camera* cam = m_kCameraModule ? m_kCameraModule->GetCamera() : nullptr;
    if (!cam) return;
    int mask = cam->cullingMask();
    for (const std::string& name : m_CameraLayerNames)
        if (int layer = engine::LayerMask::NameToLayer(name); layer >= 0) mask |= 1 << layer;
    cam->SetCullingMask(mask);
}

void AdventureLevelCtrl::SetupSwitchScreen() {
    UI_SwitchScreen_Update* sw = UI_SwitchScreen_Update::Instance();
    if (!sw) return;
    sw->ClearCamera();
    sw->AddCamera(GetUICamera());
    if (SubCamera* sub = overlayMode() ? m_kPlayerCamera.get() : nullptr) {
        sw->AddCamera(sub->Sub_Camera());
        sw->AddCamera(sub->LastMainCamera());
    } else if (m_kCameraModule) {
        sw->AddCamera(m_kCameraModule->GetCamera());
    }
}

void AdventureLevelCtrl::SetMainCameraPos(const glm::vec3& position) {
    if (overlayMode()) {
        m_kPlayerCamera->SetMainCameraPos(position);
    } else if (m_kCameraModule) {
        m_kCameraModule->SetPos(position);
        if (engine::Camera* cam = m_kCameraModule->GetCamera()) cam->transform()->SetPosition(position);
    }
}

void AdventureLevelCtrl::SetMainCameraRot(const glm::vec3& eulerDegrees) {
    if (overlayMode()) {
        m_kPlayerCamera->SetMainCameraRot(eulerDegrees);
    } else if (m_kCameraModule) {
        m_kCameraModule->SetRot(engine::Quaternions::Euler(eulerDegrees));
        if (engine::Camera* cam = m_kCameraModule->GetCamera()) cam->transform()->SetRotation(m_kCameraModule->Rot());
    }
}

glm::vec3 AdventureLevelCtrl::GetMainCamreaPos() {
    if (overlayMode()) {
        engine::Camera* main = m_kPlayerCamera->LastMainCamera();
        return main ? main->transform()->position() : glm::vec3(0.0f);
    }
    return m_kCameraModule ? m_kCameraModule->Pos() : glm::vec3(0.0f);
}

void AdventureLevelCtrl::ResetCameraPos(const glm::vec3& playerPos) {
    m_CameraOriginPos = playerPos - m_CameraPosOffset;
    SetMainCameraPos(m_CameraOriginPos);
    SetMainCameraRot(m_CameraRot);
    m_CameraAndPlayerOffset = playerPos - GetMainCamreaPos();
}

void AdventureLevelCtrl::SetCameraPosLimit(const glm::vec3& left, const glm::vec3& right) {
    m_vCameraLeftLimit = left;
    m_vCameraRightLimit = right;
}

void AdventureLevelCtrl::ResetLastOkCameraPos() {
    m_LastOkCameraPos_Left = glm::vec3(0.0f);
    m_LastOkCameraPos_Right = glm::vec3(0.0f);
}

engine::Camera* AdventureLevelCtrl::GetSubCamera() const {
    if (overlayMode()) return m_kPlayerCamera->Sub_Camera();
    return m_kCameraModule ? m_kCameraModule->GetCamera() : nullptr;
}

engine::Camera* AdventureLevelCtrl::GetUICamera() const { return UIManager::UICamera(); }

void AdventureLevelCtrl::SetSwitchScreenParam(int depth, int height) {
    if (auto* sw = UI_SwitchScreen_Update::Instance()) sw->SetSwitchScreenParam(depth, height);
}

void AdventureLevelCtrl::DoSwitchScreen(float startDelay, float endDelay, bool autoCloseBlackBG, std::function<void()> callback) {
    if (auto* sw = UI_SwitchScreen_Update::Instance()) sw->DoCaptureAndPlay(startDelay, endDelay, autoCloseBlackBG, std::move(callback));
}

void AdventureLevelCtrl::SetSwitchScreenBlackBGShow(bool show) {
    if (auto* sw = UI_SwitchScreen_Update::Instance()) sw->SetBlackBGShow(show);
}

void AdventureLevelCtrl::SetSwitchScreenPrefabName(const std::string& prefab, const std::string& doorPrefab) {
    UI_SwitchScreen_Update::SetPrefabName(prefab, doorPrefab);
}

void AdventureLevelCtrl::ReleaseSwitchScreen() { UI_SwitchScreen_Update::ReleaseAll(); }

engine::Transform* AdventureLevelCtrl::OwnPlayerTransform() const {
    engine::GameObject* player = PlayerMoveObj.get();
    return player ? player->transform() : nullptr;
}

void AdventureLevelCtrl::UpdateCameraPos() {
    if (!m_CanUpdateCameraPos) return;
    engine::Transform* player = OwnPlayerTransform();
    if (!player) return;
    glm::vec3 p = player->position();
    glm::vec3 candidate(p.x - m_CameraAndPlayerOffset.x, p.y - m_CameraAndPlayerOffset.y, m_CameraOriginPos.z);
    SetMainCameraPos(CheckCamrea(candidate));
}

glm::vec3 AdventureLevelCtrl::CheckCamrea(const glm::vec3& c) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return c;
    const int w = engine::Screen::width(), h = engine::Screen::height();
    const engine::Ray centre = cam->ScreenPointToRay(glm::vec3(float(w / 2), float(h / 2), 0));
    const engine::Ray left = cam->ScreenPointToRay(glm::vec3(0, float(h / 2), 0));
    const engine::Ray right = cam->ScreenPointToRay(glm::vec3(float(w), float(h / 2), 0));
    // The horizontal plane of the view: through the left and right rays' origins and a point ahead.
    glm::vec3 a = left.origin, b = centre.origin + cam->transform()->forward(), d = right.origin;
    glm::vec3 normal = engine::Vectors::Normalize(glm::cross(b - a, d - a));

    auto inView = [&](engine::GameObject* marker, const engine::Ray& edge) {
        glm::vec3 m = marker->transform()->position();
        glm::vec3 onPlane = engine::Vectors::ProjectOnPlane(glm::vec3(m.x - c.x, 0, m.z - c.z), normal);
        float edgeAngle = std::acos(std::clamp(glm::dot(edge.direction, centre.direction), -1.0f, 1.0f));
        float markerAngle =
            std::acos(std::clamp(glm::dot(engine::Vectors::Normalize(onPlane), centre.direction), -1.0f, 1.0f));
        return edgeAngle > markerAngle;
    };
    auto hold = [&](glm::vec3& lastOk) {
        if (lastOk == glm::vec3(0.0f)) lastOk = c;
        return lastOk;
    };
    if (engine::GameObject* marker = m_vCameraLeftLimitObj.get(); marker && inView(marker, left)) return hold(m_LastOkCameraPos_Left);
    if (engine::GameObject* marker = m_vCameraRightLimitObj.get(); marker && inView(marker, right))
        return hold(m_LastOkCameraPos_Right);
    ResetLastOkCameraPos();
    return c;
}

// ---- touch ----

void AdventureLevelCtrl::SetupGestures() {
    engine::Ref<AdventureLevelCtrl> self(this);
    if (!m_TapRecognizer) {
        m_TapRecognizer = std::make_shared<engine::TapRecognizer>(TapMaxDuration, TapMaxDeltaMovement);
        m_TapRecognizer->OnRecognized.Add([self](engine::TapRecognizer& tap) {
            if (AdventureLevelCtrl* me = self.get()) me->OnTap(tap);
        });
        engine::Gestures::Add(m_TapRecognizer);
    }
    if (!m_PanRecognizer) {
        // Registered so that pans are recognised as such; the level reads touches through the pad.
        m_PanRecognizer = std::make_shared<engine::PanRecognizer>(0.5f);
        m_PanRecognizer->minDistance = 0.5f;
        m_PanRecognizer->OnRecognized.Add([](engine::PanRecognizer&) { (void)DelayLuaFun::IsInCountDown(); });
        engine::Gestures::Add(m_PanRecognizer);
    }
    if (!m_TouchPadRecognizer) {
        m_TouchPadRecognizer = std::make_shared<engine::TouchPadRecognizer>(
            engine::Rect(0, 0, float(engine::Screen::width()), float(engine::Screen::height())));
        m_TouchPadRecognizer->OnRecognized.Add([self](engine::TouchPadRecognizer& pad) {
            if (AdventureLevelCtrl* me = self.get()) me->OnPan(pad);
        });
        m_TouchPadRecognizer->OnComplete.Add([self](engine::TouchPadRecognizer&) {
            if (AdventureLevelCtrl* me = self.get()) me->OnPanEnd();
        });
        engine::Gestures::Add(m_TouchPadRecognizer);
    }
}

void AdventureLevelCtrl::ReleaseGestures() {
    bool live = engine::World::TryCurrent() != nullptr;
    auto drop = [&](auto& recognizer) {
        if (recognizer && live) engine::Gestures::Remove(recognizer.get());
        recognizer.reset();
    };
    drop(m_TapRecognizer);
    drop(m_PanRecognizer);
    drop(m_TouchPadRecognizer);
}

void AdventureLevelCtrl::SetPanCheckMoveValue(float threshold, float panDistanceCm) {
    m_fPanCheckMoveValue = threshold;
    if (m_PanRecognizer) m_PanRecognizer->minDistance = panDistanceCm;
}

void AdventureLevelCtrl::AddExcludeOnUGUIModuleList(const std::string& moduleName) {
    if (m_TapRecognizer) engine::GestureRecognizer::AddExcludeUIModuleList(moduleName);
}

engine::Camera* AdventureLevelCtrl::CurCamera() {
    if (engine::Camera* cam = m_currentCam.get()) return cam;
    CameraModule* module = CameraModule::FromGameManager();
    engine::Camera* cam = module ? module->GetCamera() : nullptr;
    if (!cam) cam = engine::Camera::main();
    m_currentCam = cam;
    return cam;
}

void AdventureLevelCtrl::OnTap(engine::TapRecognizer& tap) {
    if (DelayLuaFun::IsInCountDown()) return;
    DelayLuaFun::SetNow();
    if (!CanClick || m_IsPan) return;
    engine::Camera* cam = CurCamera();
    if (!cam) return;
    m_Ray = cam->ScreenPointToRay(glm::vec3(tap.position(), 0.0f));
    m_Hits = engine::Physics::RaycastAll(m_Ray, 1000.0f, ~0);
    if (m_Hits.empty()) return;
    std::sort(m_Hits.begin(), m_Hits.end(), RayHitComparer::Comparer);
    for (const engine::RaycastHit& hit : m_Hits)
        if (m_TapCallback) m_TapCallback(hit.collider ? hit.collider->gameObject() : nullptr);
}

void AdventureLevelCtrl::OnPan(engine::TouchPadRecognizer& pad) {
    if (DelayLuaFun::IsInCountDown() || !CanClick) return;
    if (!m_BeginTouch) {
        m_BeginTouch = true;
        m_TouchPan_StartPos = pad.position();
    }
    if (glm::distance(m_TouchPan_StartPos, pad.position()) > m_fPanCheckMoveValue) {
        m_IsPan = true;
        if (m_PanLeftCallback) m_PanLeftCallback(m_TouchPan_StartPos);
    }
}

void AdventureLevelCtrl::OnPanEnd() {
    m_BeginTouch = false;
    m_IsPan = false;
    m_TouchPan_StartPos = glm::vec2(0.0f);
}
