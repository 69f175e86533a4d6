#pragma once
// The adventure world map: the camera travels along the scene's one camera curve, whose point
// directions are the camera's Euler angles, so a single fraction of the curve's length gives the
// whole pose. Horizontal swipes move the target fraction; the shown fraction follows it
// smoothly. Taps on map objects report the object's name to the scripts.
//
// The challenge overlay on top of it pauses the map (disables its controller), glides the camera
// to a boss's anchor and back, and reports taps on the boss layer (17).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>
#include <string>

#include "engine/gesture/gesture.h"
#include "engine/lua/refs.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "world/bezier_curve.h"
#include "world/lerp_move_camera.h"

class CameraModule;

class AdventureMapCtrl : public engine::Behaviour {
public:
    using ClickMapFunc = std::function<void(const engine::lua::LuaTable&, const std::string&)>;

    AdventureMapCtrl() = default;
    AdventureMapCtrl(const AdventureMapCtrl& other);

    bool IsCanMoveCamera = false;
    float m_CurvePectSpeed = 1000;  // swipe pixels per whole curve
    float m_CameraLerpSpeed = 5;    // smoothing rate per second

    float CurvePect() const { return m_CurvePect; }
    void SetCurvePect(float pect) { m_CurvePect = pect; }
    float shownPect() const { return m_CurvePectTemp; }
    void InitCallback(ClickMapFunc callback, engine::lua::LuaTable self);
    // One smoothing step, then the pose at the smoothed fraction.
    void GetCurrentCamPosAndRot(glm::vec3& position, glm::quat& rotation);
    void GetCurrentCamPosAndRot(glm::vec3& position, glm::vec3& direction);
    void EnableTap(bool enable);
    bool tapRegistered() const { return m_bIsTapSetuped; }
    BezierCurve* curve() const { return m_Curve.get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void OnPan(engine::PanRecognizer& pan);
    void OnTap(engine::TapRecognizer& tap);

    CameraModule* m_CamModule = nullptr;
    engine::Ref<engine::Camera> m_MainCam;
    engine::Ref<BezierCurve> m_Curve;
    float m_CurvePect = 0;
    float m_CurvePectTemp = 0;
    std::shared_ptr<engine::PanRecognizer> m_PanRecognizer;
    std::shared_ptr<engine::TapRecognizer> m_TapRecognizer;
    ClickMapFunc m_kEventClickMapFunc;
    engine::lua::LuaTable m_LuaScripSelf;
    bool m_bIsTapSetuped = false;
};

class AdvChallengeCtrl : public engine::Behaviour {
public:
    static constexpr int kBossLayerMask = 1 << 17;

    AdvChallengeCtrl();
    AdvChallengeCtrl(const AdvChallengeCtrl& other);

    // Set on the scene object.
    engine::Ref<AdventureMapCtrl> m_kMapCtrl;
    engine::Ref<engine::GameObject> m_kMapFuncEnter;
    engine::Ref<engine::Transform> m_kBossAnchors;
    engine::Ref<LerpMoveCamera> m_kCamLerp;

    engine::lua::LuaTable LuaSelf;
    engine::lua::LuaFunction TapAction;

    void EnableCtrl(bool value);
    void Focus(int cloneId, bool immediate);
    void Back();
    void Reset();
    engine::Transform* GetBossAnchor(int id) const;
    bool moved() const { return m_isMoved; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void OnTap(engine::TapRecognizer& tap);
    void OnMoveFinished();

    CameraModule* m_CamModule = nullptr;
    std::shared_ptr<engine::TapRecognizer> m_TapRecognizer;
    engine::Ref<AdventureMapCtrl> m_MapCtrl;
    bool m_isBack = false;
    bool m_isMoved = false;
    glm::vec3 m_kRawPos{0.0f};
    glm::quat m_kRawRot{1, 0, 0, 0};
    engine::Ref<engine::Transform> m_kCameraAnchor;
};
