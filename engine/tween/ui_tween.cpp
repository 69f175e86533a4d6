/*
 * Components that animate a value, position, scale, alpha or colour on their own game object.
 * Update moves a factor between 0 and 1 by the frame's time, Sample clamps and eases it with
 * EaseValue, and the OnUpdate of each kind writes the blended result. The static Begin functions
 * reuse or add the component, take the object's present state as the start where there is one to
 * read, and pass on to UITweener::Begin. Playing and stopping are expressed by enabling and
 * disabling the component.
 */
#include "engine/tween/ui_tween.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace engine {

namespace {

glm::vec3 Vec3Field(const nlohmann::json& f, const char* key, glm::vec3 fallback) {
    // A missing key hands a null JSON value to the reader, along with the fallback. f itself must
    // be an object, since value() throws on other types.
    return ReadVec3(f.value(key, nlohmann::json()), fallback);
}

Color ColorField(const nlohmann::json& f, const char* key, Color fallback) {
    return Color(ReadVec4(f.value(key, nlohmann::json()), fallback.vec()));
}

}  // namespace

// ---- the base ----

void UITweener::Restart(float d) {
    duration = d;
    // Any looping style is reset here, so set the style after restarting.
    style = UITweenStyle::Once;
    m_factor = 0;
    m_direction = 1;
    m_started = false;
    SetEnabled(true);
    if (d <= 0) {
        // Nothing is left to run, so the end value is written now and the component is switched
        // off without going through onFinished.
        Sample(1.0f, true);
        SetEnabled(false);
    }
}

void UITweener::ResetToBeginning() {
    // The beginning depends on the direction: a tween playing backwards starts from 1. Clearing
    // m_started makes Update wait out the delay again.
    m_factor = m_direction < 0 ? 1.0f : 0.0f;
    m_started = false;
    Sample(m_factor, false);
}

void UITweener::Play(bool forward) {
    // The factor is left alone, so reversing a tween at 0.3 runs it back from 0.3 instead of
    // jumping to an end.
    m_direction = forward ? 1.0f : -1.0f;
    SetEnabled(true);
}

void UITweener::Sample(float factor, bool isFinished) {
    float f = Mathf::Clamp01(factor);
    // Clamping comes before easing, so the value passed on may still leave 0..1 on elastic and
    // back curves.
    OnUpdate(EaseValue(method, f), isFinished);
}

void UITweener::Update() {
    if (!m_started) {
        m_started = true;
        m_waited = 0;
    }
    float dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (m_waited < delay) {
        m_waited += dt;
        if (m_waited < delay) return;
        // The part of the frame beyond the delay is kept: a delay of 0.1 reached at 0.12 moves the
        // tween by 0.02.
        dt = m_waited - delay;
    }
    float step = duration > 0 ? dt / duration : 1.0f;
    m_factor += m_direction * step;
    bool finished = false;
    switch (style) {
    case UITweenStyle::Loop:
        if (m_factor > 1) m_factor -= std::floor(m_factor);
        // Taking off the floor also wraps backward play: -0.25 becomes 0.75.
        if (m_factor < 0) m_factor -= std::floor(m_factor);
        break;
    case UITweenStyle::PingPong:
        if (m_factor > 1) {
            // Overshoot is reflected: 1.2 becomes 0.8 and the direction flips, so no time is lost
            // at the turn.
            m_factor = 1 - (m_factor - std::floor(m_factor));
            m_direction = -m_direction;
        } else if (m_factor < 0) {
            m_factor = -m_factor;
            m_factor -= std::floor(m_factor);
            m_direction = -m_direction;
        }
        break;
    case UITweenStyle::Once:
        // The end depends on the direction. Clamping makes the last sample land exactly on 1 or 0;
        // the other styles never set finished, so only Once reaches the callbacks.
        if (m_direction > 0 ? m_factor >= 1 : m_factor <= 0) {
            m_factor = Mathf::Clamp01(m_factor);
            finished = true;
        }
        break;
    }
    Sample(m_factor, finished);
    if (!finished) return;
    // Must precede the callbacks: if one starts the tween again, disabling it afterwards would
    // stop the new run. The copy below also keeps the loop valid if a callback changes onFinished.
    SetEnabled(false);
    auto callbacks = onFinished;  // a callback may start the tween again
    for (auto& cb : callbacks) {
        if (!cb) continue;
        try {
            cb();
        } catch (const std::exception& e) {
            Log::Error(std::string("[UITweener] finish callback failed: ") + e.what());
        }
    }
}

void UITweener::Deserialize(const nlohmann::json& f) {
    duration = f.value("duration", duration);
    delay = f.value("delay", delay);
    // Out-of-range numbers are pulled to the nearest style, 7 to 2 for instance, so the cast
    // yields a value from 0 to 2. Absent keys keep the present settings.
    style = UITweenStyle(std::clamp(f.value("style", int(style)), 0, 2));
    ignoreTimeScale = f.value("ignoreTimeScale", ignoreTimeScale);
}

// ---- kinds ----

UITweenFloat* UITweenFloat::Begin(GameObject* go, float d, float from, float to) {
    auto* t = go ? go->GetComponent<UITweenFloat>() : nullptr;
    if (go && !t) t = go->AddComponent<UITweenFloat>();
    if (!t) return nullptr;
    // The ends are set before UITweener::Begin, so anything sampled from there on already uses
    // them.
    t->from = from;
    t->to = to;
    t->value = from;
    UITweener::Begin<UITweenFloat>(go, d);
    return t;
}

void UITweenFloat::OnUpdate(float f, bool) {
    value = from + (to - from) * f;
    if (onValue) onValue(value);
}

UITweenPosition* UITweenPosition::Begin(GameObject* go, float d, glm::vec3 pos) {
    if (!go) return nullptr;
    auto* t = go->GetComponent<UITweenPosition>();
    if (!t) t = go->AddComponent<UITweenPosition>();
    // An existing component's worldSpace setting decides how pos is read. The start is taken now,
    // not after the delay, so retargeting a moving object continues from where it is.
    t->from = t->worldSpace ? go->transform()->position() : go->transform()->localPosition();
    t->to = pos;
    UITweener::Begin<UITweenPosition>(go, d);
    return t;
}

void UITweenPosition::OnUpdate(float f, bool) {
    glm::vec3 p = from + (to - from) * f;
    if (worldSpace)
        transform()->SetPosition(p);
    else
        transform()->SetLocalPosition(p);
}

void UITweenPosition::Deserialize(const nlohmann::json& f) {
    UITweener::Deserialize(f);
    from = Vec3Field(f, "from", from);
    to = Vec3Field(f, "to", to);
    worldSpace = f.value("worldSpace", worldSpace);
}

UITweenScale* UITweenScale::Begin(GameObject* go, float d, glm::vec3 scale) {
    if (!go) return nullptr;
    auto* t = go->GetComponent<UITweenScale>();
    if (!t) t = go->AddComponent<UITweenScale>();
    t->from = go->transform()->localScale();
    t->to = scale;
    UITweener::Begin<UITweenScale>(go, d);
    return t;
}

void UITweenScale::OnUpdate(float f, bool) { transform()->SetLocalScale(from + (to - from) * f); }

void UITweenScale::Deserialize(const nlohmann::json& f) {
    UITweener::Deserialize(f);
    from = Vec3Field(f, "from", from);
    to = Vec3Field(f, "to", to);
}

float UITweenAlpha::CurrentAlpha() const {
    // The order must match OnUpdate, where a CanvasGroup also wins over a Graphic; otherwise a
    // tween would start from one alpha and write to the other.
    if (auto* g = GetComponent<CanvasGroup>()) return g->alpha();
    if (auto* g = GetComponent<Graphic>()) return g->color().a;
    return 1.0f;
}

UITweenAlpha* UITweenAlpha::Begin(GameObject* go, float d, float alpha) {
    if (!go) return nullptr;
    auto* t = go->GetComponent<UITweenAlpha>();
    if (!t) t = go->AddComponent<UITweenAlpha>();
    t->from = t->CurrentAlpha();
    t->to = alpha;
    UITweener::Begin<UITweenAlpha>(go, d);
    return t;
}

void UITweenAlpha::OnUpdate(float f, bool) {
    float a = from + (to - from) * f;
    if (auto* g = GetComponent<CanvasGroup>()) {
        g->SetAlpha(a);
    } else if (auto* g = GetComponent<Graphic>()) {
        // The colour is read afresh each frame and only its alpha replaced, so changes others make
        // to red, green and blue are kept.
        Color c = g->color();
        c.a = a;
        g->SetColor(c);
    }
}

void UITweenAlpha::Deserialize(const nlohmann::json& f) {
    UITweener::Deserialize(f);
    from = f.value("from", from);
    to = f.value("to", to);
}

UITweenColor* UITweenColor::Begin(GameObject* go, float d, Color color) {
    if (!go) return nullptr;
    auto* t = go->GetComponent<UITweenColor>();
    if (!t) t = go->AddComponent<UITweenColor>();
    auto* g = go->GetComponent<Graphic>();
    // Without a Graphic the start is white, and OnUpdate then has nothing to write to.
    t->from = g ? g->color() : Color::white();
    t->to = color;
    UITweener::Begin<UITweenColor>(go, d);
    return t;
}

void UITweenColor::OnUpdate(float f, bool) {
    // Blends the whole vector, so alpha is overwritten too, unlike in UITweenAlpha.
    if (auto* g = GetComponent<Graphic>()) g->SetColor(Color(from.vec() + (to.vec() - from.vec()) * f));
}

void UITweenColor::Deserialize(const nlohmann::json& f) {
    UITweener::Deserialize(f);
    from = ColorField(f, "from", from);
    to = ColorField(f, "to", to);
}

namespace {
// The constant exists for its initializer, which registers the component types during static
// initialization, before anything asks for them by hand.
const bool g_uiTweenTypes = [] {
    ComponentTypes::Register<UITweenFloat>("UITweenFloat");
    ComponentTypes::Register<UITweenPosition>("UITweenPosition");
    ComponentTypes::Register<UITweenScale>("UITweenScale");
    ComponentTypes::Register<UITweenAlpha>("UITweenAlpha");
    ComponentTypes::Register<UITweenColor>("UITweenColor");
    return true;
}();
}  // namespace

}  // namespace engine
