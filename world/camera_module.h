#pragma once
// The camera module (game module "CameraModule"): the one owner of the engine's main camera's
// pose, field of view and culling mask. Users write its stored values and offsets; the late
// phase composes them with the accelerometer tilt and writes the camera and its parent node.
// A change of main camera is adopted at the first check after it (the next late phase, or an
// earlier accessor): the old camera gets its saved pose and mask back, the new one is captured
// and is not written in that late phase.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "world/camera_helpers.h"

class SubCamera;

class CameraModule : public ClientFramework::GameModule {
public:
    // The module registered with the game manager, or none (no game manager, or not registered).
    static CameraModule* FromGameManager();

    // False: the late phase leaves the camera's local pose, field of view and the listener
    // alone (the parent node is still written).
    bool Enable = true;

    // World position and rotation of the camera (through its parent when it has one).
    glm::vec3 Pos();
    void SetPos(const glm::vec3& world);
    glm::quat Rot();
    void SetRot(const glm::quat& world);
    // The parent node's pose (through the grandparent when there is one); ignored and zero
    // without a parent.
    glm::vec3 ParentPos();
    void SetParentPos(const glm::vec3& world);
    glm::quat ParentRot();
    void SetParentRot(const glm::quat& local);
    // Read and written on the parent node at once; one and ignored without a parent.
    glm::vec3 ParentScale();
    void SetParentScale(const glm::vec3& scale);
    const glm::vec3& ParentPosOffset() const { return m_kParentPosOffset; }
    void SetParentPosOffset(const glm::vec3& v) { m_kParentPosOffset = v; }
    const glm::quat& RotOffset() const { return m_kRotOffset; }
    void SetRotOffset(const glm::quat& q) { m_kRotOffset = q; }
    float Fov() const { return m_fFov; }
    void SetFov(float degrees) { m_fFov = degrees; }
    float FovOffset() const { return m_fFovOffset; }
    void SetFovOffset(float degrees) { m_fFovOffset = degrees; }

    engine::Camera* GetCamera();
    // Capture of the main camera's present pose; the scripts may call it to re-capture.
    void OnStart() override;
    // Compose and write; the scripts may call it to write at once.
    void OnLateUpdate() override;
    glm::quat GetFinalRot() const;
    // Hides (mask 0, the mask saved) or shows (the saved mask back) the adopted camera.
    void ActiveCamera(bool active);
    void SaveFov();
    float LoadFov() const { return m_fFovOld; }
    void CreateBlackCamera();
    void ShowBlackCamera(bool show);
    // One camera animation owns the camera at a time; a new owner first runs the old one's stop.
    void StartCameraAnim(int instanceId, std::function<void()> stopCallback);
    void StopCameraAnim(int instanceId);
    int CameraAnimID() const { return m_iCameraAnimID; }
    // Forgets the saved culling mask without restoring it.
    void ResetModule() { m_iMaskCache = 0; }
    int savedCullingMask() const { return m_iMaskCache; }
    GravityCameraCtrl& gravity() { return m_kGCamCtrl; }

private:
    // Adopts a changed main camera; true when it changed.
    bool CheckCamera();
    engine::Transform* Parent() const;

    engine::Ref<engine::Camera> m_kLastMainCamera;
    engine::Ref<SubCamera> m_kBlackCamera;
    GravityCameraCtrl m_kGCamCtrl;
    AdjustCameraFovCtrl m_kAdjustCamFovCtrl;
    int m_iCameraAnimID = 0;
    std::function<void()> m_kCameraAnimStopCallBack;
    int m_iMaskCache = 0;
    glm::vec3 m_kParentPos{0.0f};
    glm::quat m_kParentRot{1, 0, 0, 0};
    glm::vec3 m_kPos{0.0f};
    glm::vec3 m_kParentPosOffset{0.0f};
    glm::quat m_kRot{1, 0, 0, 0};
    glm::quat m_kRotOffset{1, 0, 0, 0};
    float m_fFov = 60;
    float m_fFovOffset = 0;
    float m_fFovOld = 0;
};

// An overlay camera on the main camera: it copies its settings, draws after it and takes chosen
// layers from it while shown.
class SubCamera : public engine::Behaviour {
public:
    // Finds the object by path (or makes one named after the path's last part), gives it the
    // component and sets it up hidden; layer names (none or empty: the default four).
    static SubCamera* CreateSubCamera(const std::string& path, const std::vector<std::string>& layerNames = {});
    void _CreateSubCamera(engine::GameObject* object, const std::string& name, const std::vector<std::string>& layerNames);
    void SetSubCameraClearFlags(engine::CameraClearFlags flags);
    void ShowSubCamera(bool show);
    // The camera module's camera, else the engine's main camera; remembered.
    engine::Camera* LastMainCamera();
    engine::Camera* Sub_Camera() const { return m_kSubCamera.get(); }
    // The main camera's pose at once: through the module when there is one, and on the camera.
    void SetMainCameraPos(const glm::vec3& world);
    void SetMainCameraRot(const glm::vec3& eulerDegrees);

    std::vector<std::string> m_kSubLayerNames{"Character", "EffectSkill", "Bubble3DUI", "ShadowCaster"};

private:
    engine::Ref<engine::GameObject> m_kSubCameraObj;
    engine::Ref<engine::Camera> m_kSubCamera;
    engine::Ref<engine::Camera> m_kLastCamera;
    CameraModule* m_kCameraModule = nullptr;
};
