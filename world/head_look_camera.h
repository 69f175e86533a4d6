#pragma once
// The follow camera of the hub and map scenes. Each frame it moves the main camera, through the
// camera module, towards a view of one target: for the own player (and area presets) along a
// spline path hanging behind the look point, the zoom a percentage along it; for a point of
// interest at a fixed distance along the preset's yaw and pitch. Switching presets blends every
// value over time; an optional ray cast keeps the camera in front of blockers.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "widgets/ray_hit_comparer.h"
#include "world/bezier_curve.h"

class CameraModule;

namespace engine {
class AudioSource;
}

enum class HeadLookCameraType : int32_t { None = 0, Player = 1, Point = 2, Area = 3 };

// One view preset. An engine object owned by the world, so that presets made by the scripts
// and those of carriers read as absent once their owner is gone.
class HeadLookCameraConfig : public engine::Object {
public:
    HeadLookCameraConfig() = default;
    // From the defaults, with kind, view, speed, offset, action delay, sound and curve flag
    // copied (not the name, level, change speed, zoom range or curve points).
    HeadLookCameraConfig(const HeadLookCameraConfig& other);
    // Every field, as a template or scene gives it.
    void CopyAll(const HeadLookCameraConfig& other);
    void Deserialize(const nlohmann::json& fields);

    std::string m_Name;
    HeadLookCameraType m_HeadLookCameraType = HeadLookCameraType::None;
    int32_t m_Level = 0;
    float m_CameraFOV = 45;
    float m_Distance = 20;
    float m_YawAngle = -15;
    float m_PitchAngle = 30;
    float m_CameraSpeed = 10;
    float m_ChangeSpeed = 1;
    float m_DistancePectMin = 20;
    glm::vec3 m_CameraLookOffset{0.0f};
    float m_ActionTimeDelay = -1;
    int32_t m_AudioID = -1;
    float m_MaxDis = -1;
    // The target shape of the player's path: (point local position, point handle) pairs.
    std::vector<glm::vec3> CurvePoints;
    float m_DistancePect = 100;
    bool m_HasCurve = false;

    float CameraSpeed() const { return m_CameraSpeed; }
    void SetCameraSpeed(float v) { m_CameraSpeed = v; }
    const glm::vec3& CameraLookOffset() const { return m_CameraLookOffset; }
    void SetCameraLookOffset(const glm::vec3& v) { m_CameraLookOffset = v; }

    // A new preset owned by the current world.
    static HeadLookCameraConfig* New();
    static HeadLookCameraConfig* New(const HeadLookCameraConfig& copyFrom);
};

// The preset carrier on a scene object, with the spline path on its child "CurveRoot" and an
// optional looping positional sound.
class HeadLookCameraConfigObj : public engine::Behaviour {
public:
    static constexpr int CurveToConfigPetPtVNum = 2;

    HeadLookCameraConfigObj();
    HeadLookCameraConfigObj(const HeadLookCameraConfigObj& other);

    bool m_IsSetConfigToTarget = true;
    HeadLookCameraConfig* config() const { return m_Config.get(); }
    BezierCurve* curve() const { return m_Curve.get(); }

    bool HasCurve() const;
    // True builds the default path (unless one exists); false removes it with its root.
    void SetHasCurve(bool has);
    engine::GameObject* CurveRootObj();
    void PlaySound();
    void StopSound();
    bool soundPlaying() const;
    // Replaces the path's points by the (position, handle) pairs.
    void LoadToCurve(const std::vector<glm::vec3>& points);
    // Moves every point and handle the fraction t towards the pairs (same number of points only).
    void LerpToNewCurve(const std::vector<glm::vec3>& points, float t);

    void Awake() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    bool CurveReady() const;

    engine::Ref<HeadLookCameraConfig> m_Config;
    engine::Ref<BezierCurve> m_Curve;
    engine::Ref<engine::GameObject> m_CurveRootObj;
    engine::Ref<engine::AudioSource> m_SoundPlayObj;
};

class HeadLookCamera : public engine::Behaviour {
public:
    HeadLookCamera() = default;
    HeadLookCamera(const HeadLookCamera& other);

    // The zoom percentage shared by every follow camera: 0 at the look point, 100 at the far end.
    static float Patch_DistancePect;
    float m_DistancePect_Init = 50;
    float m_ZoomScale = 0.02f;
    bool IsUseCameraBlock = false;

    // A preset with the area flag off is a point view; else the player's path, shaped by an
    // area preset when one is given.
    void SetTarget(engine::Transform* target, HeadLookCameraConfig* preset, bool inArea);
    // On: a scene animation takes the camera (following pauses); off: following restarts from
    // the camera's present pose, smoothly or, with force, by one immediate step.
    void CameraAniState(bool on, bool force);
    void ChangeCameraDistanceByOffset(float offset);
    void FollowTarget(float deltaTime, bool force);

    HeadLookCameraConfig* NowConfig() const { return m_NowConfig.get(); }
    HeadLookCameraConfig* NowTargetConfig() const { return m_NowTargetConfig.get(); }
    engine::Transform* Target() const { return m_Target.get(); }
    HeadLookCameraConfigObj* playerCarrier() const { return m_ConfigPlayerObj.get(); }
    bool ChangeCameraImmediately() const { return m_ChangeCameraImmediately; }
    void SetChangeCameraImmediately(bool v) { m_ChangeCameraImmediately = v; }
    float tempCameraChangeSpeed() const { return m_tempCameraChangeSpeed; }
    void SetTempCameraChangeSpeed(float v) { m_tempCameraChangeSpeed = v; }
    bool isBlocked() const { return m_IsBlockCamera; }
    bool leavingCameraAnimation() const { return m_isLeaveHomeCameraAni; }

    // Curve helpers without state.
    static glm::vec3 GetDesPos(float heightFloor, const glm::vec3& n0, const glm::vec3& n1, const glm::vec3& n2,
                               const glm::vec3& n3, float t);
    static glm::vec3 GetDesPos(float heightFloor, const std::vector<glm::vec3>& nodes, float t);
    static glm::vec3 GetDesPos(const glm::vec3& n0, const glm::vec3& n1, const glm::vec3& n2, float t);
    static glm::vec3 getPoint(const std::vector<glm::vec3>& nodes, float t);
    static glm::vec3 CRSpline(const std::vector<glm::vec3>& nodes, float t);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    CameraModule* Module();
    // The nearest hit tagged "Block_01" between the target and the destination.
    bool FindBlock(const glm::vec3& lookPoint, glm::vec3& blockPoint) const;

    engine::Ref<engine::Transform> m_Target;
    engine::Ref<HeadLookCameraConfigObj> m_ConfigPlayerObj;
    engine::Ref<HeadLookCameraConfig> m_NowTargetConfig;
    engine::Ref<HeadLookCameraConfig> m_NowConfig;  // a private copy, made on the first target
    bool m_isPlayerConfig = true;
    HeadLookCameraType m_LastConfigType = HeadLookCameraType::None;
    bool m_tryPlayerChangePFConfig = true;
    bool m_ChangeCameraImmediately = false;
    float m_speedOffset = 0;
    glm::vec3 m_node0{0.0f};
    glm::vec3 m_now_cameraDesPos{0.0f};
    glm::vec3 m_change_offset{0.0f};
    glm::vec3 m_last_CameraDesPos{0.0f};
    glm::vec3 m_cameraDesPos{0.0f};
    glm::vec3 m_cameraLookPos{0.0f};
    bool m_IsBlockCamera = false;
    glm::vec3 m_startAni_StartPos{0.0f};
    glm::vec3 m_startAni_PosOffset{0.0f};
    bool m_trySetStartAniOffset = false;
    bool m_isLeaveHomeCameraAni = true;
    float m_tempCameraChangeSpeed = 0;
    engine::TweenHandle m_speedTween;
    CameraModule* m_kCameraModule = nullptr;
    bool m_moduleLooked = false;
};
