#pragma once
// Glides the main camera, through the camera module, to a target pose and reports the arrival;
// reports finished pans. The fraction applied per frame is small at first and grows with the
// frame time once every axis is near the target.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>

#include "engine/gesture/gesture.h"
#include "engine/object.h"

class CameraModule;

class LerpMoveCamera : public engine::Behaviour {
public:
    LerpMoveCamera() = default;
    LerpMoveCamera(const LerpMoveCamera& other);

    float m_fSpeed = 0.01f;
    float m_fFinishEpsilon = 0.005f;
    float m_fSpeedUpEpsilon = 0.1f;
    std::function<void()> OnMoveFinished;
    std::function<void(glm::vec3)> OnPanFinished;

    void MoveTo(engine::Transform* target);
    void MoveTo(const glm::vec3& position, const glm::quat& rotation);
    // Jumps there at once and stops any move.
    void SetTarget(engine::Transform* target);
    void StopMove() { m_bDoFocus = false; }
    void EnableCameraModule(bool enable);
    bool moving() const { return m_bDoFocus; }
    CameraModule* cameraModule() const { return m_CamModule; }
    engine::PanRecognizer* panRecognizer() const { return m_PanRecognizer.get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void OnPan(engine::PanRecognizer& pan);

    std::shared_ptr<engine::PanRecognizer> m_PanRecognizer;
    CameraModule* m_CamModule = nullptr;
    bool m_bDoFocus = false;
    glm::vec3 m_kTargetPos{0.0f};
    glm::quat m_kTargetRot{1, 0, 0, 0};
    float m_fRealSpeed = 0.01f;
};
