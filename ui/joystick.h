#pragma once
// The on-screen joystick: a background ring, a knob that follows the finger up to a radius and
// a pointer stretched from the centre to the knob, driven by a one-finger pan. Its direction
// (x from the screen's x, z from the screen's y) and power (0 to 100) are kept for a reader and
// handed to OnJoystickMoveFunc.
#include <cstdint>
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "engine/gesture/gesture.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

enum class JoystickModeEnum : int32_t { JME_Fix = 0, JME_Free = 1, JME_Follow = 2 };

class UI_Joystick_Ctrl : public engine::Behaviour {
public:
    UI_Joystick_Ctrl() = default;
    UI_Joystick_Ctrl(const UI_Joystick_Ctrl& o)
        : Behaviour(o), m_eMode(o.m_eMode), m_HideTime(o.m_HideTime), Image_Bg(o.Image_Bg), Image_Fg(o.Image_Fg), Image_Point(o.Image_Point),
          m_Radium(o.m_Radium) {}

    std::function<void(glm::vec3 direction, float power)> OnJoystickMoveFunc;
    JoystickModeEnum m_eMode = JoystickModeEnum::JME_Follow;
    float m_HideTime = 0.5f;
    engine::Ref<engine::Camera> Camera_UI;
    engine::Ref<engine::Image> Image_Bg, Image_Fg, Image_Point;
    float m_Radium = 80.0f;

    const glm::vec3& Direction() const { return m_vDirection; }
    float Power() const { return m_fPower; }
    bool panning() const { return m_bInTouArea; }
    void SetImage(engine::Image* bg, engine::Image* fg, engine::Image* point);
    bool CheckValid(float x, float y, float z) const;
    static void ChangeImageAlpha(engine::Image* image, float from, float to, float duration);

    void PanRecognizedEvent(engine::PanRecognizer& pan);
    void PanCompleteEvent(engine::PanRecognizer& pan);
    void OnDragBg(glm::vec2 screen);
    void OnMove(float x, float y, float power);
    engine::PanRecognizer* Recognizer() const { return m_PanRecognizer.get(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void UpdateTransAndCollider();
    // A screen point through the UI camera, in the background's local space.
    glm::vec3 ToBackground(glm::vec2 screen) const;
    void MoveBackground(glm::vec2 localOffset);

    engine::Ref<engine::Transform> m_Trans_Bg, m_Trans_Fg;
    engine::Ref<engine::RectTransform> m_RcTrans_Point;
    engine::Ref<engine::BoxCollider> m_Collider;
    bool m_bInTouArea = false;
    glm::vec3 m_vDirection{0.0f};
    float m_fPower = 0;
    std::shared_ptr<engine::PanRecognizer> m_PanRecognizer;
};
