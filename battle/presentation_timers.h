#pragma once
// Timers behind some timeline commands, advanced by their command's timer list on scaled frame
// time: a field-of-view zoom and a camera shake written into the camera module (which composes
// them into the camera in the late phase), a straight flight of an object towards a point, and a
// material property moved from one value to another.
#include <string>

#include <glm/glm.hpp>

#include "core/timer_mgr.h"
#include "engine/object.h"

class CameraModule;

namespace GameBase {

enum class eShakeType : int32_t { LeftAndRight = 0, UpAndDown = 1, ZoomInAndOut = 2 };

class CameraScaleTimer : public Timer {
public:
    // The zoom in: remembers the present field of view, then moves to fovPara over time.
    CameraScaleTimer(float triggerTime, float fovPara, float time);
    // The way back, to the field of view the last zoom in remembered.
    CameraScaleTimer(float triggerTime, float time);

protected:
    void OnInit() override;
    void OnUpdate(float dt) override;

private:
    float m_fEndFov = 0;
    float m_fTime = 0;
    float m_fCurTime = 0;
    float m_fStartFov = 0;
    CameraModule* m_kCameraModule = nullptr;
};

class CameraShakeTimer : public Timer {
public:
    // A sine of the frequency whose amplitude changes by the acceleration per second and dies at
    // zero; ends by itself after shackTime.
    CameraShakeTimer(float triggerTime, float shackTime, eShakeType type, float amplitude, float frequency, float acceleration);
    // Also takes the position offset off the camera.
    void Stop() override;
    float Amplitude() const { return m_fAmplitude; }

protected:
    void OnInit() override {}
    void OnUpdate(float dt) override;

private:
    float m_fCurShackTime = 0;
    float m_fShackTime;
    eShakeType m_eType;
    float m_fAmplitude;
    float m_fFrequency;
    float m_fAcceleration;
    bool m_bPositive = true;
};

class LinearMoveTimer : public Timer {
public:
    // offset is from the target (in its local frame when local is set, keeping its length in
    // world units whatever the target's scale), or a world position without a target.
    LinearMoveTimer(float triggerTime, float holdTime, float moveTime, engine::GameObject* object, engine::GameObject* target,
                    const glm::vec3& offset, float accl, bool pointAt, bool follow, bool local);
    virtual void GetEndPos();
    const glm::vec3& EndPos() const { return m_kEndPos; }

protected:
    void OnInit() override;
    void OnUpdate(float dt) override;

private:
    float m_fDoTime;
    float m_fCurDoTime = 0;
    engine::Ref<engine::GameObject> m_kObject;
    engine::Ref<engine::GameObject> m_kTarget;
    glm::vec3 m_kOffect{0.0f};
    glm::vec3 m_kEndPos{0.0f};
    float m_fAccl;
    bool m_bPointAt;
    bool m_bFollow;
    bool m_bLocal = true;
};

// A float or four-component property of the material of the object's renderer (its own copy):
// the start value at the first action, then linearly towards the end value, reached once the
// acting time passes changeTime.
class MaterialTimer : public Timer {
public:
    MaterialTimer(float triggerTime, float holdTime, float changeTime, engine::GameObject* object, std::string property, float from,
                  float to);
    MaterialTimer(float triggerTime, float holdTime, float changeTime, engine::GameObject* object, std::string property,
                  const glm::vec4& from, const glm::vec4& to);

protected:
    void OnInit() override;
    void OnUpdate(float dt) override;

private:
    void Write(float fraction);

    float m_fChangeTime;
    float m_fCurTime = 0;
    engine::Ref<engine::GameObject> m_kObject;
    std::string m_sProperty;
    glm::vec4 m_kFrom;
    glm::vec4 m_kTo;
    bool m_bVector;
};

}  // namespace GameBase
