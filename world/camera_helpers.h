#pragma once
// Small camera helpers that scenes put on their cameras: the one-time field-of-view fit to the
// screen, the split fit of a camera's viewport, the saver of a camera's local pose, and the
// accelerometer tilt with its configuration.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/object.h"

namespace engine {
class Camera;
}

// The longer screen side over the shorter one.
float ScreenAspect();

// Marks a camera whose field of view is widened once on screens narrower than the reference.
class AdjustCamFovCfg : public engine::Component {
public:
    float DefaultWidth = 1334;
    float DefaultHeight = 750;
    bool IsAdjust() const { return m_IsAdjust; }
    void SetIsAdjust(bool adjusted) { m_IsAdjust = adjusted; }
    void Deserialize(const nlohmann::json& fields) override;

private:
    bool m_IsAdjust = false;
};

// The camera module's fitter of adopted cameras.
class AdjustCameraFovCtrl {
public:
    // Reference aspect over screen aspect when the reference is wider; else the last rate.
    float GetAdjustHFovRate(float referenceWidth, float referenceHeight);
    // Widens the camera's field of view once when it carries AdjustCamFovCfg.
    void OnCameraChange(engine::Camera* camera);

private:
    float m_fAdjustHFovRate = 1;
};

// Fits its own camera once when created: a wider field of view on narrower screens, else a
// viewport narrowed to the reference aspect and centred.
class AdjustSplitCamera : public engine::Behaviour {
public:
    float DefaultWidth = 1334;
    float DefaultHeight = 750;
    bool isAdjust = false;
    void Awake() override;
    void Deserialize(const nlohmann::json& fields) override;
};

// Remembers a camera's and its parent's local pose and puts them back.
class ResetCameraTransform : public engine::Component {
public:
    void Save();
    void Reset();

    glm::vec3 m_kPos{0.0f}, m_kScale{1.0f};
    glm::quat m_kRot{1, 0, 0, 0};
    glm::vec3 m_kParentPos{0.0f}, m_kParentScale{1.0f};
    glm::quat m_kParentRot{1, 0, 0, 0};
};

// Switches the accelerometer tilt on for the camera it is on.
class GravityCameraCfg : public engine::Component {
public:
    float XSpeed = 5;    // degrees about the camera's horizontal axis per g of y change
    float YSpeed = 7.5f;  // degrees about the vertical axis per g of x change
    float SmoothRotateSpeed = 5;
    void Deserialize(const nlohmann::json& fields) override;
};

// The camera module's tilt: follows quick movements of the device against a lagging baseline.
class GravityCameraCtrl {
public:
    // Takes the camera's configuration (may be none) and the present acceleration as baseline.
    void OnCameraChange(engine::Camera* camera);
    void OnLateUpdate();
    // Identity without a configuration, and until the first update has set a tilt.
    glm::quat GetGravityRotate() const;
    const GravityCameraCfg* config() const { return m_kGCamCfg.get(); }

private:
    engine::Ref<GravityCameraCfg> m_kGCamCfg;
    float base_x = 0, base_y = 0;
    glm::quat rotate{0, 0, 0, 0};  // empty until the first update
};
