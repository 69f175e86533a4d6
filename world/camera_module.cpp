/*
 * Keeps the main camera's pose and field of view as stored values, writes them to the engine in
 * the late phase, and sets up overlay cameras above it. The world pose accessors first check for a
 * changed main camera, so even a getter may adopt a new one and capture its values afresh.
 * Positions are stored in the parent's space and converted on the way in and out. The main
 * camera's culling mask has two writers: the module empties it to hide the camera, and an overlay
 * moves layer bits between it and its own mask.
 */
#include "world/camera_module.h"

#include <utility>

#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/world.h"
#include "world/world_hooks.h"

CameraModule* CameraModule::FromGameManager() {
    auto* gm = AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game);
    return gm ? gm->GetGameModule<CameraModule>("CameraModule") : nullptr;
}

// Looks at the adopted camera, not the engine's current one, so callers run CheckCamera first.
engine::Transform* CameraModule::Parent() const {
    engine::Camera* cam = m_kLastMainCamera.get();
    return cam ? cam->transform()->parent() : nullptr;
}

bool CameraModule::CheckCamera() {
    engine::Camera* main = engine::Camera::main();
    engine::Camera* last = m_kLastMainCamera.get();
    if (main == last) return false;
    // The old camera is put back while m_kLastMainCamera still points to it, because ActiveCamera
    // works through that field. The saved mask is also used up here, so it cannot end up on the
    // new camera.
    if (last) {
        if (auto* saver = last->GetComponent<ResetCameraTransform>()) saver->Reset();
        ActiveCamera(true);
    }
    m_kLastMainCamera = main;
    if (main) {
        m_kGCamCtrl.OnCameraChange(main);
        m_kAdjustCamFovCtrl.OnCameraChange(main);
    }
    // Capture comes after the field-of-view fit. The other way round, the late phase would write
    // the unfitted angle back, and the fit, already flagged as done, would not run again.
    OnStart();
    return true;
}

void CameraModule::OnStart() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    if (auto* saver = cam->GetComponent<ResetCameraTransform>()) saver->Save();
    m_fFov = cam->fieldOfView();
    engine::Transform* t = cam->transform();
    m_kPos = t->localPosition();
    m_kRot = t->localRotation();
    if (engine::Transform* parent = t->parent()) {
        m_kParentPos = parent->localPosition();
        m_kParentRot = parent->localRotation();
    }
    // Offsets restart at nothing, so the first composed pose equals the captured one.
    m_kParentPosOffset = glm::vec3(0.0f);
    m_kRotOffset = engine::Quaternions::Identity();
    m_fFovOffset = 0;
}

void CameraModule::OnLateUpdate() {
    if (!engine::Camera::main()) return;
    // When the check reports no change, the adopted camera is the engine's main one, which was
    // just found to exist; that is why cam is used without a null test.
    if (CheckCamera()) return;
    engine::Camera* cam = m_kLastMainCamera.get();
    engine::Transform* t = cam->transform();
    if (engine::Transform* parent = t->parent()) {
        parent->SetLocalPosition(m_kParentPos + m_kParentPosOffset);
        parent->SetLocalRotation(m_kParentRot);
    }
    // Runs even while Enable is false, so the baseline keeps following the device and switching
    // back on brings no jump.
    m_kGCamCtrl.OnLateUpdate();
    if (!Enable) return;
    t->SetLocalPosition(m_kPos);
    // The rightmost factor applies first: the tilt turns about the camera's own axes, then the
    // offset, then the stored rotation. GetFinalRot must keep the same order.
    t->SetLocalRotation((m_kRot * m_kRotOffset) * m_kGCamCtrl.GetGravityRotate());
    cam->SetFieldOfView(m_fFov + m_fFovOffset);
    // The listener stands where the camera is in the world, parented or not.
    if (auto& listener = WorldHooks::Get().setAudioListenerPos) listener(t->position());
}

// Uses the parent's present transform, so a new SetParentPos shows here only after the late phase
// has written it. With an unrotated, unscaled parent at (10, 0, 0) and m_kPos (0, 2, 0) the result
// is (10, 2, 0).
glm::vec3 CameraModule::Pos() {
    CheckCamera();
    engine::Transform* parent = Parent();
    return parent ? parent->TransformPoint(m_kPos) : m_kPos;
}

// Only stores the value; the camera itself moves in the next late phase that writes it.
void CameraModule::SetPos(const glm::vec3& world) {
    CheckCamera();
    engine::Transform* parent = Parent();
    m_kPos = parent ? parent->InverseTransformPoint(world) : world;
}

glm::quat CameraModule::Rot() {
    CheckCamera();
    engine::Transform* parent = Parent();
    return parent ? parent->rotation() * m_kRot : m_kRot;
}

void CameraModule::SetRot(const glm::quat& world) {
    CheckCamera();
    engine::Transform* parent = Parent();
    // World rotation is parent times local, so the inverse of the parent goes on the left.
    m_kRot = parent ? glm::inverse(parent->rotation()) * world : world;
}

glm::vec3 CameraModule::ParentPos() {
    CheckCamera();
    engine::Transform* parent = Parent();
    if (!parent) return glm::vec3(0.0f);
    engine::Transform* grand = parent->parent();
    // The stored position without m_kParentPosOffset, which is added only when the node is
    // written.
    return grand ? grand->TransformPoint(m_kParentPos) : m_kParentPos;
}

void CameraModule::SetParentPos(const glm::vec3& world) {
    CheckCamera();
    engine::Transform* parent = Parent();
    if (!parent) return;
    engine::Transform* grand = parent->parent();
    m_kParentPos = grand ? grand->InverseTransformPoint(world) : world;
}

// Getter and setter both deal in the parent node's local rotation; the grandparent is not applied,
// unlike in ParentPos.
glm::quat CameraModule::ParentRot() {
    CheckCamera();
    return Parent() ? m_kParentRot : engine::Quaternions::Identity();
}

void CameraModule::SetParentRot(const glm::quat& local) {
    CheckCamera();
    m_kParentRot = local;
}

glm::vec3 CameraModule::ParentScale() {
    CheckCamera();
    engine::Transform* parent = Parent();
    return parent ? parent->localScale() : glm::vec3(1.0f);
}

// The scale is not stored in the module, and the late phase does not touch it.
void CameraModule::SetParentScale(const glm::vec3& scale) {
    CheckCamera();
    if (engine::Transform* parent = Parent()) parent->SetLocalScale(scale);
}

engine::Camera* CameraModule::GetCamera() {
    CheckCamera();
    return m_kLastMainCamera.get();
}

glm::quat CameraModule::GetFinalRot() const { return m_kRot * m_kRotOffset * m_kGCamCtrl.GetGravityRotate(); }

// A cache of 0 means nothing is saved. Hiding a camera with mask 5 stores 5 and writes 0; showing
// it writes 5 back and clears the cache, so a second show changes nothing.
void CameraModule::ActiveCamera(bool active) {
    engine::Camera* cam = m_kLastMainCamera.get();
    if (!cam) return;
    if (!active) {
        // A second hide would save the emptied mask and lose the camera's own for good.
        if (m_iMaskCache != 0) {
            engine::Log::Error("[ActiveCamera]MaskCache not zero");
            // Emptied again, since bits may have been added after the first hide, as
            // ShowSubCamera(false) does.
            cam->SetCullingMask(0);
            return;
        }
        m_iMaskCache = cam->cullingMask();
        cam->SetCullingMask(0);
    } else if (m_iMaskCache != 0) {
        cam->SetCullingMask(m_iMaskCache);
        m_iMaskCache = 0;
    }
}

void CameraModule::SaveFov() {
    if (engine::Camera* cam = GetCamera()) m_fFovOld = cam->fieldOfView();
}

void CameraModule::CreateBlackCamera() {
    CheckCamera();
    if (!m_kBlackCamera) m_kBlackCamera = SubCamera::CreateSubCamera("BattleCamera/CameraNode/Camera/BlackCamera");
}

void CameraModule::ShowBlackCamera(bool show) {
    if (SubCamera* black = m_kBlackCamera.get()) black->ShowSubCamera(show);
}

void CameraModule::StartCameraAnim(int instanceId, std::function<void()> stopCallback) {
    if (m_iCameraAnimID != 0) {
        // Callback and id are cleared before the callback runs, so a stop that calls
        // StopCameraAnim with its own id finds no owner and does not run twice.
        auto stop = std::exchange(m_kCameraAnimStopCallBack, nullptr);
        m_iCameraAnimID = 0;
        if (stop) stop();
    }
    m_iCameraAnimID = instanceId;
    m_kCameraAnimStopCallBack = std::move(stopCallback);
}

void CameraModule::StopCameraAnim(int instanceId) {
    // A late stop from a former owner is ignored: after starts with 7 and then 9, stopping 7
    // leaves 9 running. An id of 0 stands for no animation.
    if (instanceId == 0 || instanceId != m_iCameraAnimID) return;
    auto stop = std::exchange(m_kCameraAnimStopCallBack, nullptr);
    m_iCameraAnimID = 0;
    if (stop) stop();
}

// ---- SubCamera ----

SubCamera* SubCamera::CreateSubCamera(const std::string& path, const std::vector<std::string>& layerNames) {
    engine::GameObject* go = engine::GameObject::Find(path);
    if (!go) {
        // For "BattleCamera/CameraNode/Camera/BlackCamera" the new object is named "BlackCamera";
        // the nodes above it are not created.
        size_t slash = path.rfind('/');
        go = engine::GameObject::Create(slash == std::string::npos ? path : path.substr(slash + 1));
    }
    auto* sub = go->GetComponent<SubCamera>();
    if (!sub) sub = go->AddComponent<SubCamera>();
    sub->_CreateSubCamera(go, path, layerNames);
    return sub;
}

void SubCamera::_CreateSubCamera(engine::GameObject* object, const std::string& name, const std::vector<std::string>& layerNames) {
    if (!layerNames.empty()) m_kSubLayerNames = layerNames;
    m_kSubCameraObj = object;
    if (!object) {
        engine::Log::Error("[CreateSubCamera]no No " + name + " Camera node");
        return;
    }
    auto* cam = object->GetComponent<engine::Camera>();
    if (!cam) cam = object->AddComponent<engine::Camera>();
    m_kSubCamera = cam;
    engine::Camera* main = LastMainCamera();
    if (main) {
        // The copy goes first, because the depth, mask and clear flags set below have to override
        // what it brings.
        cam->CopyFrom(*main);
        cam->SetDepth(main->depth() + 1);
        object->transform()->SetParent(main->transform(), true);
        object->transform()->SetLocalPosition(glm::vec3(0.0f));
    } else {
        engine::Log::Error("[CreateSubCamera]no main camera to copy for " + name);
    }
    // Draws nothing until ShowSubCamera fills the mask, and clears nothing, so the main camera's
    // picture stays beneath.
    cam->SetCullingMask(0);
    cam->SetClearFlags(engine::CameraClearFlags::Nothing);
    object->SetActive(false);
}

void SubCamera::SetSubCameraClearFlags(engine::CameraClearFlags flags) {
    if (engine::Camera* cam = m_kSubCamera.get()) cam->SetClearFlags(flags);
}

void SubCamera::ShowSubCamera(bool show) {
    engine::Camera* sub = m_kSubCamera.get();
    if (!sub) return;
    if (engine::GameObject* go = m_kSubCameraObj.get()) go->SetActive(show);
    // Rebuilt from zero on each call, so layers dropped from m_kSubLayerNames do not linger in the
    // overlay.
    sub->SetCullingMask(0);
    engine::Camera* main = engine::Camera::main();
    for (const std::string& name : m_kSubLayerNames) {
        int layer = engine::LayerMask::NameToLayer(name);
        if (layer < 0) continue;  // an unknown name has no bit to move
        // The shift is done unsigned because layer 31 would reach the sign bit. Layer 8 gives 256.
        int bit = int(1u << unsigned(layer % 32));
        if (show) {
            if (main) main->SetCullingMask(main->cullingMask() & ~bit);
            sub->SetCullingMask(sub->cullingMask() | bit);
        } else if (main) {
            main->SetCullingMask(main->cullingMask() | bit);
        }
    }
}

// Also fills m_kCameraModule, which the two setters below rely on, so they call it first. The
// engine's main camera is used only without a module; a module that has no camera gives null.
engine::Camera* SubCamera::LastMainCamera() {
    if (engine::Camera* known = m_kLastCamera.get()) return known;
    engine::Camera* cam = nullptr;
    if (AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game)) {
        m_kCameraModule = CameraModule::FromGameManager();
        if (m_kCameraModule) cam = m_kCameraModule->GetCamera();
    }
    if (!m_kCameraModule) cam = engine::Camera::main();
    m_kLastCamera = cam;
    return cam;
}

void SubCamera::SetMainCameraPos(const glm::vec3& world) {
    engine::Camera* cam = LastMainCamera();
    if (m_kCameraModule) {
        // The module has to learn the position too, or its next late phase would put the old one
        // back; the direct write below makes it visible at once.
        m_kCameraModule->SetPos(world);
        // Asked again, as the module may have adopted a newer camera than the remembered one.
        cam = m_kCameraModule->GetCamera();
    }
    if (cam) cam->transform()->SetPosition(world);
}

void SubCamera::SetMainCameraRot(const glm::vec3& eulerDegrees) {
    glm::quat q = engine::Quaternions::Euler(eulerDegrees);
    engine::Camera* cam = LastMainCamera();
    if (m_kCameraModule) {
        m_kCameraModule->SetRot(q);
        if ((cam = m_kCameraModule->GetCamera())) cam->transform()->SetRotation(m_kCameraModule->Rot());
    } else if (cam) {
        cam->transform()->SetRotation(q);
    }
}
