/*
 * Glides the camera module to a target pose and reports finished pans as screen displacements.
 * MoveTo only stores the goal; LateUpdate closes in on it frame by frame and calls OnMoveFinished
 * on arrival. SetTarget jumps there at once and cancels a glide.
 */
#include "world/lerp_move_camera.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/json_read.h"
#include "engine/maths.h"
#include "engine/world.h"
#include "world/camera_module.h"

LerpMoveCamera::LerpMoveCamera(const LerpMoveCamera& other)
    : engine::Behaviour(other),
      m_fSpeed(other.m_fSpeed),
      m_fFinishEpsilon(other.m_fFinishEpsilon),
      m_fSpeedUpEpsilon(other.m_fSpeedUpEpsilon) {}

void LerpMoveCamera::Deserialize(const nlohmann::json& f) {
    m_fSpeed = engine::NumberOr(f, "m_fSpeed", m_fSpeed);
    m_fFinishEpsilon = engine::NumberOr(f, "m_fFinishEpsilon", m_fFinishEpsilon);
    m_fSpeedUpEpsilon = engine::NumberOr(f, "m_fSpeedUpEpsilon", m_fSpeedUpEpsilon);
}

void LerpMoveCamera::Awake() {
    m_PanRecognizer = std::make_shared<engine::PanRecognizer>(0.5f);
    // Without the game manager the recognizer exists but has no handler, and with no camera module
    // LateUpdate does nothing.
    if (!AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game)) return;
    m_CamModule = CameraModule::FromGameManager();
    engine::Ref<LerpMoveCamera> self(this);
    m_PanRecognizer->OnComplete.Add([self](engine::PanRecognizer& pan) {
        if (LerpMoveCamera* me = self.get()) me->OnPan(pan);
    });
}

void LerpMoveCamera::OnEnable() {
    if (m_PanRecognizer) engine::Gestures::Add(m_PanRecognizer);
}

void LerpMoveCamera::OnDisable() {
    if (m_PanRecognizer) engine::Gestures::Remove(m_PanRecognizer.get());
}

void LerpMoveCamera::OnPan(engine::PanRecognizer& pan) {
    if (pan.isOnUGUI() || !OnPanFinished) return;
    // A pan from (100, 200) to (300, 150) reports (200, -50, 0).
    glm::vec2 moved = pan.endPosition() - pan.startPosition();
    OnPanFinished(glm::vec3(moved, 0.0f));
}

void LerpMoveCamera::MoveTo(engine::Transform* target) {
    if (!target) return;
    // The pose is read once, so later movement of the target is not followed.
    MoveTo(target->position(), target->rotation());
}

void LerpMoveCamera::MoveTo(const glm::vec3& position, const glm::quat& rotation) {
    m_kTargetPos = position;
    m_kTargetRot = rotation;
    // Starts again from the configured speed, since the previous glide may have raised it.
    m_fRealSpeed = m_fSpeed;
    m_bDoFocus = true;
}

void LerpMoveCamera::SetTarget(engine::Transform* target) {
    if (!m_CamModule || !target) return;
    m_CamModule->SetPos(target->position());
    m_CamModule->SetRot(target->rotation());
    m_bDoFocus = false;
}

void LerpMoveCamera::EnableCameraModule(bool enable) {
    if (m_CamModule) m_CamModule->Enable = enable;
}

void LerpMoveCamera::LateUpdate() {
    if (!m_bDoFocus || !m_CamModule) return;
    // The speed is the fraction of the remaining way covered per frame: at 0.1, a position going
    // straight out from length 10 to 20 reaches 11, then 11.9.
    glm::vec3 pos = engine::Vectors::Slerp(m_CamModule->Pos(), m_kTargetPos, m_fRealSpeed);
    m_CamModule->SetPos(pos);
    m_CamModule->SetRot(engine::Quaternions::Slerp(m_CamModule->Rot(), m_kTargetRot, m_fRealSpeed));
    auto within = [&](float eps) {
        glm::vec3 d = glm::abs(pos - m_kTargetPos);
        return d.x <= eps && d.y <= eps && d.z <= eps;
    };
    if (within(m_fFinishEpsilon)) {
        // Cleared before the callback, so that the callback can start the next move. Arrival is
        // judged by position alone, on each axis.
        m_bDoFocus = false;
        if (OnMoveFinished) OnMoveFinished();
    } else if (within(m_fSpeedUpEpsilon)) {
        // Fractional steps shrink near the goal, so the fraction grows by the frame time to
        // shorten the tail.
        m_fRealSpeed += engine::Time::deltaTime();
    }
}
