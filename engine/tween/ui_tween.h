#pragma once
// The small tween package of the UI: a tween is a component on the object it moves. Each update
// (on the unscaled clock unless told otherwise) moves its factor from 0 to 1 over its duration,
// after its delay, and hands the eased factor to OnUpdate; a one-shot tween then samples its end
// state, disables itself and runs its finish callbacks.
#include <functional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/tween/tween.h"

namespace engine {

enum class UITweenStyle { Once = 0, Loop = 1, PingPong = 2 };

class UITweener : public Behaviour {
public:
    float duration = 1.0f;
    float delay = 0.0f;
    UITweenStyle style = UITweenStyle::Once;
    Ease method = Ease::Linear;
    bool ignoreTimeScale = true;
    std::vector<std::function<void()>> onFinished;

    // The factor before easing, 0..1.
    float tweenFactor() const { return m_factor; }
    bool playingForward() const { return m_direction > 0; }
    // Poses the object at a factor (eased here) as the tween would.
    void Sample(float factor, bool isFinished);
    void ResetToBeginning();
    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Play(bool forward);

    // Gets or adds the tween on the object and starts it from its beginning over duration; a
    // duration of 0 or less samples the end state at once and leaves the tween disabled.
    template <class T>
    static T* Begin(GameObject* go, float duration) {
        if (!go) return nullptr;
        T* t = go->GetComponent<T>();
        if (!t) t = go->AddComponent<T>();
        t->Restart(duration);
        return t;
    }

    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    UITweener() = default;
    UITweener(const UITweener&) = default;
    // The eased factor, 0..1 (beyond for the overshooting eases).
    virtual void OnUpdate(float factor, bool isFinished) = 0;

private:
    void Restart(float duration);
    float m_factor = 0;
    float m_direction = 1;
    float m_waited = 0;  // of the delay
    bool m_started = false;
};

// A value from `from` to `to`; onValue gets it each update.
class UITweenFloat : public UITweener {
public:
    float from = 0, to = 1;
    float value = 0;
    std::function<void(float)> onValue;
    static UITweenFloat* Begin(GameObject* go, float duration, float from, float to);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

class UITweenPosition : public UITweener {
public:
    glm::vec3 from{0.0f}, to{0.0f};
    bool worldSpace = false;
    // From where the object stands to pos.
    static UITweenPosition* Begin(GameObject* go, float duration, glm::vec3 pos);
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

class UITweenScale : public UITweener {
public:
    glm::vec3 from{1.0f}, to{1.0f};
    static UITweenScale* Begin(GameObject* go, float duration, glm::vec3 scale);
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// The alpha of the object's canvas group when it has one, else of its graphic.
class UITweenAlpha : public UITweener {
public:
    float from = 1, to = 1;
    static UITweenAlpha* Begin(GameObject* go, float duration, float alpha);
    float CurrentAlpha() const;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// The colour of the object's graphic.
class UITweenColor : public UITweener {
public:
    Color from = Color::white(), to = Color::white();
    static UITweenColor* Begin(GameObject* go, float duration, Color color);
    void Deserialize(const nlohmann::json& fields) override;

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace engine
