/*
 * Moves a field of view, a camera offset, an object's position or a material property a step
 * further on each update. Each timer counts its own elapsed time beside the base Timer and derives
 * the value to write from it. The camera timers write to the CameraModule, and the zoom out relies
 * on a field of view that an earlier zoom in saved there.
 */
#include "battle/presentation_timers.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "world/camera_module.h"

namespace GameBase {

// The present field of view is saved here, at construction, while the start value of the move is
// read later, in OnInit.
CameraScaleTimer::CameraScaleTimer(float triggerTime, float fovPara, float time)
    : Timer(triggerTime, -1.0f), m_fEndFov(fovPara), m_fTime(time), m_kCameraModule(CameraModule::FromGameManager()) {
    if (m_kCameraModule) m_kCameraModule->SaveFov();
}

CameraScaleTimer::CameraScaleTimer(float triggerTime, float time)
    : Timer(triggerTime, -1.0f), m_fTime(time), m_kCameraModule(CameraModule::FromGameManager()) {
    if (m_kCameraModule) m_fEndFov = m_kCameraModule->LoadFov();
}

void CameraScaleTimer::OnInit() {
    if (m_kCameraModule) m_fStartFov = m_kCameraModule->Fov();
}

void CameraScaleTimer::OnUpdate(float dt) {
    if (!m_kCameraModule) {
        Stop();
        return;
    }
    // Tested before the division, so a time of zero or less goes straight to the end value. The
    // last step writes that value exactly.
    if (m_fTime <= m_fCurTime) {
        m_kCameraModule->SetFov(m_fEndFov);
        Stop();
    } else {
        // From 60 to 40 over 2 seconds, 0.5 seconds in: 60 + (-20) * 0.5 / 2 = 55.
        m_kCameraModule->SetFov(m_fStartFov + (m_fEndFov - m_fStartFov) * m_fCurTime / m_fTime);
    }
    m_fCurTime += dt;
}

CameraShakeTimer::CameraShakeTimer(float triggerTime, float shackTime, eShakeType type, float amplitude, float frequency,
                                   float acceleration)
    : Timer(triggerTime, shackTime),
      m_fShackTime(shackTime),
      m_eType(type),
      m_fAmplitude(amplitude),
      m_fFrequency(frequency),
      m_fAcceleration(acceleration),
      m_bPositive(amplitude >= 0) {}

void CameraShakeTimer::OnUpdate(float dt) {
    float s = 0;
    if (m_fCurShackTime < m_fShackTime) {
        // The constant is two pi, so the frequency counts full swings per second; at 2, a swing
        // takes 0.5 seconds.
        s = std::sin(m_fCurShackTime * m_fFrequency * 6.2831855f);
        m_fAmplitude += m_fAcceleration * dt;
        // The sign of the starting amplitude decides which side counts as used up: 1 with an
        // acceleration of -2 reaches zero after 0.5 seconds and is held there.
        if ((m_bPositive && m_fAmplitude <= 0) || (!m_bPositive && m_fAmplitude >= 0)) m_fAmplitude = 0;
        s *= m_fAmplitude;
    }
    m_fCurShackTime += dt;
    CameraModule* module = CameraModule::FromGameManager();
    engine::Camera* camera = module ? module->GetCamera() : nullptr;
    if (!camera) return;
    switch (m_eType) {
    case eShakeType::ZoomInAndOut: module->SetFovOffset(s * camera->fieldOfView()); break;
    case eShakeType::LeftAndRight: module->SetParentPosOffset(camera->transform()->right() * s); break;
    default: module->SetParentPosOffset(camera->transform()->up() * s); break;
    }
}

void CameraShakeTimer::Stop() {
    Timer::Stop();
    if (CameraModule* module = CameraModule::FromGameManager()) module->SetParentPosOffset(glm::vec3(0.0f));
}

LinearMoveTimer::LinearMoveTimer(float triggerTime, float holdTime, float moveTime, engine::GameObject* object, engine::GameObject* target,
                                 const glm::vec3& offset, float accl, bool pointAt, bool follow, bool local)
    : Timer(triggerTime, holdTime),
      m_fDoTime(moveTime),
      m_kObject(object),
      m_kTarget(target),
      m_kOffect(offset),
      m_fAccl(accl),
      m_bPointAt(pointAt),
      m_bFollow(follow),
      m_bLocal(local) {
    if (local && target && offset != glm::vec3(0.0f)) {
        // Transformed by the target later: divided by its scale, the offset keeps its length.
        glm::vec3 scale = target->transform()->lossyScale();
        // An offset of 2 on an axis scaled by 4 is stored as 0.5, which TransformPoint makes 2
        // again. An axis of scale zero is left undivided.
        for (int i = 0; i < 3; ++i)
            if (scale[i] != 0.0f) m_kOffect[i] /= scale[i];
    }
}

void LinearMoveTimer::GetEndPos() {
    engine::GameObject* target = m_kTarget.get();
    if (!target)
        m_kEndPos = m_kOffect;
    else if (m_bLocal)
        m_kEndPos = target->transform()->TransformPoint(m_kOffect);
    else
        m_kEndPos = target->transform()->position() + m_kOffect;
}

void LinearMoveTimer::OnInit() {
    // Without follow the goal is fixed here once; with it, OnUpdate works it out anew each time.
    if (!m_bFollow) GetEndPos();
}

void LinearMoveTimer::OnUpdate(float dt) {
    engine::GameObject* object = m_kObject.get();
    if (!object) return;
    engine::Transform* t = object->transform();
    const float T = m_fDoTime;
    const float c = m_fCurDoTime;
    if (m_bFollow) GetEndPos();
    if (m_bPointAt) t->LookAt(m_kEndPos);
    if (c >= T) {
        t->SetPosition(m_kEndPos);
    } else if (c > 0.0001f && T - c + dt > 0.0001f) {
        // The time before the latest step. Without acceleration f is dt / (T - p), a share of the
        // way still left: with T = 1 and steps of 0.25 the shares are 1/4, 1/3 and 1/2, which adds
        // up to even motion.
        float p = c - dt;
        float ec = c, ep = p;
        if (m_fAccl != 0.0f) {
            ec = T * std::pow(c / T, m_fAccl);
            ep = p / T > 0.0001f ? T * std::pow(p / T, m_fAccl) : p / T;
        }
        float f = (ec - ep) / (T - p);
        f = f < 0 ? 0 : (f > 1 ? 1 : f);
        t->SetPosition(t->position() + (m_kEndPos - t->position()) * f);
    }
    m_fCurDoTime += dt;
}

MaterialTimer::MaterialTimer(float triggerTime, float holdTime, float changeTime, engine::GameObject* object, std::string property,
                             float from, float to)
    : Timer(triggerTime, holdTime),
      m_fChangeTime(changeTime),
      m_kObject(object),
      m_sProperty(std::move(property)),
      m_kFrom(from),
      m_kTo(to),
      m_bVector(false) {}

MaterialTimer::MaterialTimer(float triggerTime, float holdTime, float changeTime, engine::GameObject* object, std::string property,
                             const glm::vec4& from, const glm::vec4& to)
    : Timer(triggerTime, holdTime),
      m_fChangeTime(changeTime),
      m_kObject(object),
      m_sProperty(std::move(property)),
      m_kFrom(from),
      m_kTo(to),
      m_bVector(true) {}

void MaterialTimer::Write(float fraction) {
    engine::GameObject* object = m_kObject.get();
    engine::Renderer* renderer = object ? object->GetComponent<engine::Renderer>() : nullptr;
    engine::Material* material = renderer ? renderer->material() : nullptr;
    if (!material) return;
    const glm::vec4 value = m_kFrom + (m_kTo - m_kFrom) * fraction;
    if (m_bVector)
        material->SetVector(m_sProperty, value);
    else
        material->SetFloat(m_sProperty, value.x);
}

void MaterialTimer::OnInit() { Write(0.0f); }

void MaterialTimer::OnUpdate(float dt) {
    // Added before the write, because OnInit has already written the start value. With a change
    // time of 2 and 0.5 seconds gone, the fraction is 0.25.
    m_fCurTime += dt;
    // No change time: the end value at once.
    Write(m_fChangeTime > 0 ? std::clamp(m_fCurTime / m_fChangeTime, 0.0f, 1.0f) : 1.0f);
}

}  // namespace GameBase
