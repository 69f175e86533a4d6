/*
 * Turns touch, mouse and wheel input into a yaw, a pitch and a distance around a centre node, then
 * writes the resulting pose to the camera module. Active seeds these three values from the current
 * camera pose, and the input methods change them through Orbit and Zoom. Both end in Place, the
 * one method here that moves the camera. The old touch and mouse samples carry over between
 * frames, so a gesture's first frame only records and later ones act on the difference.
 */
#include "world/touch_camera.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/input/input.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/physics/physics.h"
#include "engine/world.h"
#include "world/camera_module.h"

void TouchCamera::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    RotateSpeed = NumberOr(f, "RotateSpeed", RotateSpeed);
    ZoomSpeed = NumberOr(f, "ZoomSpeed", ZoomSpeed);
    MobileZoomSeepd = NumberOr(f, "MobileZoomSeepd", MobileZoomSeepd);
    RotateYMin = NumberOr(f, "RotateYMin", RotateYMin);
    RotateYMax = NumberOr(f, "RotateYMax", RotateYMax);
    DistanceMin = NumberOr(f, "DistanceMin", DistanceMin);
    DistanceMax = NumberOr(f, "DistanceMax", DistanceMax);
}

// Each call, on or off, retries whichever of the centre and the module has not been found yet.
// Switching on also drops old touch and mouse samples, so the first drag cannot jump from a stale
// position.
void TouchCamera::Active(bool active) {
    m_isActive = active;
    if (!m_kCenter) {
        m_kCenter = engine::GameObject::Find("BattleCamera/Node5_BattleTactics");
        if (!m_kCenter) engine::Log::Error("[TouchCamera]no this node:BattleCamera\\Node5_BattleTactics");
    }
    if (!m_moduleLooked) {
        m_kCameraModule = CameraModule::FromGameManager();
        m_moduleLooked = m_kCameraModule != nullptr;
    }
    if (!active) return;
    oldTouchPositions[0].reset();
    oldTouchPositions[1].reset();
    oldRotateMousePosition.reset();
    m_eTouchOp = TouchOpType::None;
    // Without a centre or a module there is nothing to orbit: the camera stays where it is.
    if (!m_kCenter || !m_kCameraModule) return;
    // Clamping here changes only the stored distance: a camera 30 away is stored as 20 with the
    // default limits, and moves there at the first Orbit or Zoom.
    m_distance = std::clamp(glm::distance(m_kCenter->transform()->position(), m_kCameraModule->Pos()), DistanceMin, DistanceMax);
    glm::vec3 euler = engine::Quaternions::ToEuler(m_kCameraModule->Rot());
    m_x = euler.y;
    m_y = std::clamp(euler.x, RotateYMin, RotateYMax);
}

void TouchCamera::Update() {
    if (m_isActive) MobileInput();
}

void TouchCamera::MobileInput() {
    const auto& touches = engine::Input::touches();
    if (touches.empty()) {
        oldTouchPositions[0].reset();
        oldTouchPositions[1].reset();
        m_eTouchOp = TouchOpType::None;
        return;
    }
    if (touches.size() == 1) {
        glm::vec2 p = touches[0].position;
        // A set second slot means the last frame was a pinch. The remaining finger may not be the
        // one stored in slot 0, so that frame must not orbit.
        if (oldTouchPositions[0] && !oldTouchPositions[1]) {
            if (m_eTouchOp == TouchOpType::Rotate) Orbit(p - *oldTouchPositions[0]);
            oldTouchPositions[0] = p;
        } else {
            // A new touch, or one finger left of a pinch: this frame only records it.
            oldTouchPositions[0] = p;
            m_eTouchOp = TouchOpType::Rotate;
            oldTouchPositions[1].reset();
        }
        return;
    }
    glm::vec2 a = touches[0].position, b = touches[1].position;
    glm::vec2 v = a - b;
    float d = glm::length(v);
    // Spreading the fingers from 200 to 203 pixels gives +3 at the default speed, which brings the
    // camera 3 closer. Touches beyond the first two are ignored.
    if (oldTouchPositions[1]) Zoom((d - oldTouchDistance) * MobileZoomSeepd);
    oldTouchPositions[0] = a;
    oldTouchPositions[1] = b;
    oldTouchVector = v;
    oldTouchDistance = d;
}

void TouchCamera::DeskopInput() {
    if (engine::Input::GetMouseButton(0)) {
        glm::vec2 mouse(engine::Input::mousePosition());
        if (!oldRotateMousePosition) {
            oldRotateMousePosition = mouse;
        } else if (mouse != *oldRotateMousePosition) {
            Orbit(mouse - *oldRotateMousePosition);
            oldRotateMousePosition = mouse;
        }
    } else {
        oldRotateMousePosition.reset();
    }
    float wheel = engine::Input::mouseScrollDelta().y;
    if (wheel != 0) Zoom(wheel * ZoomSpeed);
}

void TouchCamera::Orbit(glm::vec2 moved) {
    m_x += moved.x * RotateSpeed;
    // Pitch falls as the y coordinate grows: at the default speed a move of (10, 20) adds 1 degree
    // of yaw and takes 2 degrees of pitch. Yaw is not wrapped.
    m_y = std::clamp(m_y - moved.y * RotateSpeed, RotateYMin, RotateYMax);
    Place();
}

void TouchCamera::Zoom(float delta) {
    m_distance = std::clamp(m_distance - delta, DistanceMin, DistanceMax);
    Place();
    // Set after Place, so it is a later placement that sees the flag, when the module already
    // holds the position this zoom led to.
    m_bIsZoom = true;
}

int TouchCamera::ObstacleMask() {
    // -1 marks a mask not looked up yet. A missing layer is cached as 0 and not searched again;
    // layer 8 gives 256.
    if (m_nObstacleMask == -1) {
        int layer = engine::LayerMask::NameToLayer("SceneObstacle");
        m_nObstacleMask = layer < 0 ? 0 : int(1u << unsigned(layer % 32));
    }
    return m_nObstacleMask;
}

void TouchCamera::Place() {
    if (!m_kCenter || !m_kCameraModule) return;
    glm::vec3 centre = m_kCenter->transform()->position();
    glm::quat rot = engine::Quaternions::Euler({m_y, m_x, 0.0f});
    // The camera sits m_distance behind the centre along its own view axis, so it looks at the
    // centre.
    glm::vec3 wanted = centre + rot * glm::vec3(0, 0, -m_distance);
    m_kCameraModule->SetRot(rot);
    engine::RaycastHit hit;
    if (engine::Physics::Linecast(centre, wanted, &hit, ObstacleMask())) {
        if (m_bIsZoom) {
            // Pos() is still the previous placement, since SetPos comes last. Taking its distance
            // lets the next pinch start from where the camera was actually held, not from behind
            // the obstacle; a camera held at 5 is stored as 8 by default.
            m_distance = std::clamp(glm::distance(centre, m_kCameraModule->Pos()), DistanceMin, DistanceMax);
            m_bIsZoom = false;
        }
        wanted = hit.point;
    }
    m_kCameraModule->SetPos(wanted);
}
