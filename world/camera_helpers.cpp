/*
 * Fits cameras to the shape of the screen, saves and restores a camera's local pose, and turns
 * changes in device acceleration into a small tilt. Both fits keep a done flag on the component,
 * so a repeated call does not widen an angle already widened. The tilt carries state between
 * frames: a camera change takes the baseline, the late update moves baseline and rotation, and the
 * getter only reads. A pose must be saved before it is reset, or the fields' defaults are written.
 */
#include "world/camera_helpers.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/application.h"
#include "engine/input/input.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/render/camera.h"

namespace {
constexpr float kDeg2Rad = 0.017453292f;
constexpr float kRad2Deg = 57.29578f;
}  // namespace

// Orientation does not matter: 1920 x 1080 and 1080 x 1920 both give 1.78. A screen without a size
// gives 1, which spares callers a division by zero.
float ScreenAspect() {
    float w = float(engine::Screen::width()), h = float(engine::Screen::height());
    if (w <= 0 || h <= 0) return 1.0f;
    float a = w / h;
    return a < 1.0f ? 1.0f / a : a;
}

void AdjustCamFovCfg::Deserialize(const nlohmann::json& f) {
    DefaultWidth = engine::NumberOr(f, "DefaultWidth", DefaultWidth);
    DefaultHeight = engine::NumberOr(f, "DefaultHeight", DefaultHeight);
    m_IsAdjust = f.value("IsAdjust", m_IsAdjust);
}

// With a 1334 x 750 reference (1.779) on a 1024 x 768 screen (1.333) the rate is 1.334.
float AdjustCameraFovCtrl::GetAdjustHFovRate(float referenceWidth, float referenceHeight) {
    float reference = referenceWidth / referenceHeight, screen = ScreenAspect();
    if (reference > screen) m_fAdjustHFovRate = reference / screen;
    return m_fAdjustHFovRate;
}

void AdjustCameraFovCtrl::OnCameraChange(engine::Camera* camera) {
    if (!camera) {
        engine::Log::Error("_kCamera == null");
        return;
    }
    auto* cfg = camera->GetComponent<AdjustCamFovCfg>();
    if (!cfg || cfg->IsAdjust()) return;
    float rate = GetAdjustHFovRate(cfg->DefaultWidth, cfg->DefaultHeight);
    // The visible extent grows with the tangent of the half angle, not with the angle. So 60
    // degrees at rate 1.334 becomes about 75.2, where scaling the angle itself would give 80.
    camera->SetFieldOfView(2.0f * std::atan(std::tan(camera->fieldOfView() * 0.5f * kDeg2Rad) * rate) * kRad2Deg);
    cfg->SetIsAdjust(true);
}

void AdjustSplitCamera::Deserialize(const nlohmann::json& f) {
    DefaultWidth = engine::NumberOr(f, "DefaultWidth", DefaultWidth);
    DefaultHeight = engine::NumberOr(f, "DefaultHeight", DefaultHeight);
    isAdjust = f.value("isAdjust", isAdjust);
}

void AdjustSplitCamera::Awake() {
    auto* camera = GetComponent<engine::Camera>();
    if (isAdjust || !camera) return;
    float r = DefaultWidth / DefaultHeight, a = ScreenAspect();
    if (r > a) {
        camera->SetFieldOfView(2.0f * std::atan(r * std::tan(camera->fieldOfView() * 0.5f * kDeg2Rad) / a) * kRad2Deg);
    } else {
        engine::Rect rect = camera->rect();
        // Shrinks the viewport about the screen's centre by r / a. With r 1.779 and a 2, a
        // full-width viewport becomes x 0.055, width 0.889, and a right half still starts at 0.5.
        rect.x = r * rect.x / a + (1.0f - r / a) * 0.5f;
        rect.width = r * rect.width / a;
        camera->SetRect(rect);
    }
    isAdjust = true;
}

void ResetCameraTransform::Save() {
    if (!GetComponent<engine::Camera>()) return;
    engine::Transform* t = transform();
    m_kPos = t->localPosition();
    m_kRot = t->localRotation();
    m_kScale = t->localScale();
    if (engine::Transform* parent = t->parent()) {
        m_kParentPos = parent->localPosition();
        m_kParentRot = parent->localRotation();
        m_kParentScale = parent->localScale();
    }
}

void ResetCameraTransform::Reset() {
    if (!GetComponent<engine::Camera>()) return;
    engine::Transform* t = transform();
    t->SetLocalPosition(m_kPos);
    t->SetLocalRotation(m_kRot);
    t->SetLocalScale(m_kScale);
    if (engine::Transform* parent = t->parent()) {
        parent->SetLocalPosition(m_kParentPos);
        parent->SetLocalRotation(m_kParentRot);
        parent->SetLocalScale(m_kParentScale);
    }
}

void GravityCameraCfg::Deserialize(const nlohmann::json& f) {
    XSpeed = engine::NumberOr(f, "XSpeed", XSpeed);
    YSpeed = engine::NumberOr(f, "YSpeed", YSpeed);
    SmoothRotateSpeed = engine::NumberOr(f, "SmoothRotateSpeed", SmoothRotateSpeed);
}

void GravityCameraCtrl::OnCameraChange(engine::Camera* camera) {
    m_kGCamCfg = camera ? camera->GetComponent<GravityCameraCfg>() : nullptr;
    // Starting from the present reading means a device already held at a slant shows no tilt.
    glm::vec3 a = engine::Input::acceleration();
    base_x = a.x;
    base_y = a.y;
}

void GravityCameraCtrl::OnLateUpdate() {
    const GravityCameraCfg* cfg = m_kGCamCfg.get();
    if (!cfg) return;
    glm::vec3 a = engine::Input::acceleration();
    float f = engine::Time::deltaTime() * cfg->SmoothRotateSpeed;
    // The target is measured from the baseline before this frame's step. A reading 0.2 above
    // base_x with YSpeed 7.5 asks for -1.5 degrees; held still, the baseline catches up and the
    // tilt fades.
    float bx = base_x, by = base_y;
    base_x = engine::Mathf::Lerp(base_x, a.x, f);
    base_y = engine::Mathf::Lerp(base_y, a.y, f);
    glm::quat target = engine::Quaternions::Euler({(a.y - by) * cfg->XSpeed, -((a.x - bx) * cfg->YSpeed), 0.0f});
    bool empty = glm::dot(rotate, rotate) == 0.0f;
    // From the empty start any step takes the target at once; a step of 0 leaves it empty.
    if (empty)
        rotate = f > 0 ? target : rotate;
    else
        rotate = engine::Quaternions::Lerp(rotate, target, f);
}

glm::quat GravityCameraCtrl::GetGravityRotate() const {
    if (!m_kGCamCfg || glm::dot(rotate, rotate) == 0.0f) return engine::Quaternions::Identity();
    return rotate;
}
