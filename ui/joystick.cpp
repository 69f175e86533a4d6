/*
 * Turns a pan gesture into a direction and a power for an on-screen stick made of a background, a
 * knob and a pointer image. A recognizer is registered while the component is enabled: its first
 * report shows the stick, each report places the knob and ends in OnMove, and completion centres
 * the knob and hides the images. Offsets are measured in the background's local space, so its
 * origin is the centre of the stick. m_bInTouArea tells the first report of a drag from the later
 * ones.
 */
#include "ui/joystick.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/assets/template.h"
#include "engine/input/input.h"
#include "engine/tween/ui_tween.h"
#include "ui/ui_manager.h"

void UI_Joystick_Ctrl::Awake() {
    UpdateTransAndCollider();
    // Fading from 0 to 0 hides the images at once, because ChangeImageAlpha applies the start
    // value immediately.
    ChangeImageAlpha(Image_Bg.get(), 0, 0, m_HideTime);
    ChangeImageAlpha(Image_Fg.get(), 0, 0, m_HideTime);
    if (Image_Point) Image_Point->gameObject()->SetActive(false);
    Camera_UI = UIManager::UICamera();
}

void UI_Joystick_Ctrl::UpdateTransAndCollider() {
    if (Image_Bg) {
        m_Trans_Bg = Image_Bg->transform();
        // A collider already on the object is reused. Its size comes from the background's parent,
        // so the touch area can be larger than the visible stick.
        m_Collider = GetComponent<engine::BoxCollider>();
        if (!m_Collider) m_Collider = gameObject()->AddComponent<engine::BoxCollider>();
        if (auto* parent = dynamic_cast<engine::RectTransform*>(m_Trans_Bg->parent()))
            m_Collider->SetSize({parent->rect().width, parent->rect().height, 0});
    }
    if (Image_Fg) m_Trans_Fg = Image_Fg->transform();
    // The cast gives null if the image has no RectTransform, and OnDragBg then leaves the pointer
    // out.
    if (Image_Point) m_RcTrans_Point = dynamic_cast<engine::RectTransform*>(Image_Point->transform());
}

void UI_Joystick_Ctrl::SetImage(engine::Image* bg, engine::Image* fg, engine::Image* point) {
    Image_Bg = bg;
    Image_Fg = fg;
    Image_Point = point;
    // The drag code works on cached transforms and not on the images, so they must be fetched
    // again after a change.
    UpdateTransAndCollider();
}

// Compares x and y with the collider's bounds, edges included, and ignores the third value.
// Without a collider no point is valid.
bool UI_Joystick_Ctrl::CheckValid(float x, float y, float) const {
    if (!m_Collider) return false;
    engine::Bounds b = m_Collider->bounds();
    return x >= b.min().x && x <= b.max().x && y >= b.min().y && y <= b.max().y;
}

void UI_Joystick_Ctrl::ChangeImageAlpha(engine::Image* image, float from, float to, float duration) {
    if (!image) return;
    // A duration of exactly 0 becomes a millisecond, so the tween always has some length to run
    // over.
    if (duration == 0) duration = 0.001f;
    engine::UITweenAlpha* t = engine::UITweenAlpha::Begin(image->gameObject(), duration, to);
    t->from = from;
    t->delay = 0;
    // Applies the start alpha now, so the old alpha is not seen until the tween's first update.
    t->Sample(0, false);
}

void UI_Joystick_Ctrl::OnEnable() {
    // An existing recognizer means this one is already registered; a second would report each drag
    // twice.
    if (m_PanRecognizer) return;
    m_PanRecognizer = std::make_shared<engine::PanRecognizer>(0.1f);
    m_PanRecognizer->reportStationary = true;
    // The callbacks hold a handle and test it, so a report that arrives after the component is
    // destroyed does nothing.
    engine::Ref<UI_Joystick_Ctrl> self(this);
    m_PanRecognizer->OnRecognized.Add([self](engine::PanRecognizer& p) {
        if (self) self->PanRecognizedEvent(p);
    });
    m_PanRecognizer->OnComplete.Add([self](engine::PanRecognizer& p) {
        if (self) self->PanCompleteEvent(p);
    });
    if (engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer) m_PanRecognizer->minimumNumberOfTouches = 1;
    engine::Gestures::Add(m_PanRecognizer);
}

void UI_Joystick_Ctrl::OnDisable() {
    if (!m_PanRecognizer) return;
    // Removal goes by the raw pointer, so it has to come before the reset.
    engine::Gestures::Remove(m_PanRecognizer.get());
    m_PanRecognizer.reset();
}

glm::vec3 UI_Joystick_Ctrl::ToBackground(glm::vec2 screen) const {
    // With no camera or background the offset is zero, which the callers treat as the centre.
    if (!Camera_UI || !m_Trans_Bg) return glm::vec3(0.0f);
    glm::vec3 world = Camera_UI->ScreenToWorldPoint(glm::vec3(screen, 0.0f));
    return m_Trans_Bg->InverseTransformPoint(world);
}

// The offset is measured in the background's own space but added to its local position, so the two
// agree only while the background is unrotated and at scale 1.
void UI_Joystick_Ctrl::MoveBackground(glm::vec2 localOffset) {
    if (!m_Trans_Bg) return;
    glm::vec3 worldBefore = m_Trans_Bg->position();
    m_Trans_Bg->SetLocalPosition(m_Trans_Bg->localPosition() + glm::vec3(localOffset, 0.0f));
    if (m_Collider) {
        // The touch box moves with the background (its centre is in the box's own space).
        glm::vec3 moved = transform()->InverseTransformPoint(m_Trans_Bg->position()) - transform()->InverseTransformPoint(worldBefore);
        m_Collider->SetCenter(m_Collider->center() + glm::vec3(moved.x, moved.y, 0.0f));
    }
}

void UI_Joystick_Ctrl::PanRecognizedEvent(engine::PanRecognizer& pan) {
    if (!m_bInTouArea) {
        // Except in the fixed mode, the background's centre jumps to the touch. This must precede
        // OnDragBg, which measures from that centre.
        if (m_eMode != JoystickModeEnum::JME_Fix) MoveBackground(glm::vec2(ToBackground(pan.position())));
        ChangeImageAlpha(Image_Bg.get(), 0.15f, 1, m_HideTime);
        ChangeImageAlpha(Image_Fg.get(), 0.15f, 1, m_HideTime);
        ChangeImageAlpha(Image_Point.get(), 0.15f, 1, m_HideTime);
        m_bInTouArea = true;
    }
    OnDragBg(glm::vec2(engine::Input::mousePosition()));
}

void UI_Joystick_Ctrl::OnDragBg(glm::vec2 screen) {
    glm::vec2 d(ToBackground(screen));
    float length = glm::length(d);
    // With a radius of 100 and an offset of (120, 160), the length is 200. The follow mode moves
    // the background by half the offset, (60, 80), and the knob is then set at (60, 80), exactly
    // on the rim.
    if (length > m_Radium) {
        if (m_eMode == JoystickModeEnum::JME_Follow) MoveBackground(d * ((length - m_Radium) / length));
        d *= m_Radium / length;
    }
    if (m_Trans_Fg) m_Trans_Fg->SetLocalPosition({d.x, d.y, 0});
    float distance = glm::length(d);
    if (m_RcTrans_Point) {
        if (d.x == 0 || d.y == 0) {
            m_RcTrans_Point->gameObject()->SetActive(false);
        } else {
            m_RcTrans_Point->SetSizeDelta({distance, m_RcTrans_Point->sizeDelta().y});
            // Subtracting 180 turns the pointer's x axis back towards the centre: an offset of
            // (60, 80) gives about 53.1 - 180 = -126.9 degrees.
            float degrees = std::atan2(d.y, d.x) * 180.0f / float(M_PI) - 180.0f;
            m_RcTrans_Point->SetLocalEulerAngles({0, 0, degrees});
            if (!m_RcTrans_Point->gameObject()->activeSelf()) m_RcTrans_Point->gameObject()->SetActive(true);
        }
    }
    OnMove(d.x, d.y, distance);
}

void UI_Joystick_Ctrl::OnMove(float x, float y, float power) {
    // Normalizing a zero vector would divide by zero, so the centre gets a zero direction instead.
    glm::vec2 dir = (x == 0 && y == 0) ? glm::vec2(0.0f) : glm::normalize(glm::vec2(x, y));
    // Screen up becomes z and y stays 0, which gives a direction on the horizontal plane.
    m_vDirection = {dir.x, 0.0f, dir.y};
    // Power is a percentage of the radius: 40 out of 80 gives 50. OnDragBg limits the distance, so
    // 100 is the top; the radius must not be 0.
    m_fPower = power * 100.0f / m_Radium;
    if (OnJoystickMoveFunc) OnJoystickMoveFunc(m_vDirection, m_fPower);
}

void UI_Joystick_Ctrl::PanCompleteEvent(engine::PanRecognizer&) {
    // Completion can come without a drag having been shown, and then there is nothing to undo.
    if (!m_bInTouArea) return;
    m_bInTouArea = false;
    if (m_Trans_Fg) m_Trans_Fg->SetLocalPosition({0, 0, 0});
    // Release does not go through OnMove; it shows only as a zero direction.
    m_vDirection = glm::vec3(0.0f);
    ChangeImageAlpha(Image_Bg.get(), 0.15f, 0, m_HideTime);
    ChangeImageAlpha(Image_Fg.get(), 0.15f, 0, m_HideTime);
    if (Image_Point) Image_Point->gameObject()->SetActive(false);
}

void UI_Joystick_Ctrl::Deserialize(const nlohmann::json& fields) {
    // The mode is stored as an integer and cast without a range check. Fields missing from the
    // template keep their current values.
    m_eMode = JoystickModeEnum(fields.value("m_eMode", int32_t(m_eMode)));
    m_HideTime = fields.value("m_HideTime", m_HideTime);
    m_Radium = fields.value("m_Radium", m_Radium);
    if (fields.contains("Image_Bg")) Image_Bg = engine::ReferenceField<engine::Image>(fields, "Image_Bg");
    if (fields.contains("Image_Fg")) Image_Fg = engine::ReferenceField<engine::Image>(fields, "Image_Fg");
    if (fields.contains("Image_Point")) Image_Point = engine::ReferenceField<engine::Image>(fields, "Image_Point");
}

// Only the images are remapped, since UpdateTransAndCollider derives the cached transforms from
// them.
void UI_Joystick_Ctrl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(Image_Bg);
    map.Remap(Image_Fg);
    map.Remap(Image_Point);
}
