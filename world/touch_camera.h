#pragma once
// The orbit camera of the battle's tactics view: while active, one finger orbits the camera
// around the centre "BattleCamera/Node5_BattleTactics" and two fingers pinch the distance, within
// pitch and distance limits; a line cast keeps the camera in front of scene obstacles. It writes
// the camera's pose through the camera module.
#include <glm/glm.hpp>

#include <optional>

#include "engine/object.h"

class CameraModule;

class TouchCamera : public engine::Behaviour {
public:
    enum class TouchOpType : int32_t { None = 0, Rotate = 1 };

    float RotateSpeed = 0.1f;     // degrees per pixel
    float ZoomSpeed = 5;          // distance per unit of the scroll wheel
    float MobileZoomSeepd = 1;    // distance per pixel of pinch
    float RotateYMin = 15, RotateYMax = 65;
    float DistanceMin = 8, DistanceMax = 20;

    // On: the orbit takes its distance and angles from the camera module's pose, without
    // moving the camera.
    void Active(bool active);
    bool isActive() const { return m_isActive; }
    float distance() const { return m_distance; }
    float yaw() const { return m_x; }
    float pitch() const { return m_y; }

    // One frame of touch input (run by the per-frame step while active).
    void MobileInput();
    // The desktop form: mouse drag and scroll wheel; the per-frame step does not run it.
    void DeskopInput();

    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    void Orbit(glm::vec2 moved);
    void Zoom(float delta);
    void Place();
    int ObstacleMask();

    bool m_isActive = false;
    float m_distance = 10;
    float m_x = 0, m_y = 0;
    engine::Ref<engine::GameObject> m_kCenter;
    std::optional<glm::vec2> oldTouchPositions[2];
    glm::vec2 oldTouchVector{0.0f};
    float oldTouchDistance = 0;
    TouchOpType m_eTouchOp = TouchOpType::None;
    bool m_bIsZoom = false;
    int m_nObstacleMask = -1;
    std::optional<glm::vec2> oldRotateMousePosition;
    CameraModule* m_kCameraModule = nullptr;
    bool m_moduleLooked = false;
};
