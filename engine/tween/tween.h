#pragma once
// Tweens: values moved from where they stand to an end value over a duration, after a delay,
// along an ease curve, once or in loops, on the scaled or the unscaled clock; then a completion
// callback. A tween starts (takes its start value) when its delay has passed. Tweens advance in
// the tween phase of every frame (after the tasks, before navigation); one made before that
// phase advances in it by that frame's time.
//
// A tween bound to a target object (the shortcut tweens are bound to what they move) is killed
// once the target is destroyed; with the package's safe mode off that is also logged as an error.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/maths.h"
#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/world.h"

namespace engine {

class Material;
class RectTransform;
class Renderer;

enum class Ease : uint8_t {
    Unset = 0, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint, InExpo, OutExpo, InOutExpo, InCirc, OutCirc,
    InOutCirc, InElastic, OutElastic, InOutElastic, InBack, OutBack, InOutBack, InBounce, OutBounce, InOutBounce
};
// The eased fraction of t in 0..1 (the elastic and back curves leave 0..1 on the way).
float EaseValue(Ease ease, float t);

enum class LoopType : uint8_t { Restart = 0, Yoyo = 1, Incremental = 2 };

class Tween {
public:
    Tween();
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease ease);
    // loops: how many times the tween runs (-1: for ever).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: the unscaled clock (time scale 0 does not stop it).
    Tween& SetUpdate(bool unscaledTime);
    Tween& SetTarget(Object* target);
    Tween& SetAutoKill(bool autoKill);
    Tween& OnComplete(std::function<void()> fn);
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnKill(std::function<void()> fn);

    // Stops the tween where it is; with complete, first jumps to its end and completes it.
    void Kill(bool complete = false);
    // Jumps to the end, completes (and, with auto-kill, is killed).
    void Complete();
    void Pause() {
        m_paused = true;
        m_running = false;
    }
    void Play() {
        m_paused = false;
        m_running = m_started && !m_completed && !m_killed;
    }

    bool IsActive() const { return !m_killed; }
    bool IsPlaying() const { return !m_killed && !m_paused && !m_completed; }
    bool IsComplete() const { return m_completed; }
    float duration() const { return m_duration; }
    // Counts kills in the process, so the runner sweeps its list only after one.
    static uint64_t kills() { return s_kills; }
    // Seconds run in the current loop (the delay not counted).
    float Elapsed() const;
    int CompletedLoops() const;
    Object* target() const { return m_cold ? m_cold->target.get() : nullptr; }

protected:
    // Takes the start value (once the delay has passed).
    virtual void Begin() {}
    // Writes the value at eased fraction f of loop number loop (loop counts for Incremental).
    virtual void Apply(float f, int loop) = 0;
    float m_duration = 0;
    LoopType m_loopType = LoopType::Restart;

private:
    friend class TweenRunner;
    // The tween phase calls this with the frame's scaled and unscaled times.
    void Advance(float scaledDt, float unscaledDt);
    void AdvanceSlowly(float scaledDt, float unscaledDt);
    // Applies the value at m_position (inside the last loop).
    void Move();
    void Finish();
    bool TargetGone() const { return m_hasTarget && !m_cold->target; }
    // Per-frame state first; the target's handle and the callbacks live apart.
    float m_position = 0;  // seconds since the start, all loops
    float m_end = 0;        // the position where the last loop ends (taken at the start)
    float m_perSecond = 0;  // loops per second
    float m_delay = 0;
    float m_waited = 0;  // of the delay
    int m_loops = 1;
    Ease m_ease = Ease::Linear;
    bool m_unscaled = false;
    bool m_autoKill = true;
    bool m_started = false;
    bool m_completed = false;
    bool m_killed = false;
    bool m_paused = false;
    bool m_running = false;  // started, neither paused, completed nor killed
    bool m_hasTarget = false;
    bool m_hasUpdate = false;  // an update callback is set
    uint64_t m_targetCheckedAt = ~uint64_t(0);  // Object::handlesCleared() when the target was last seen alive
    struct Cold {
        Ref<Object> target;
        std::function<void()> complete, update, kill;
    };
    std::unique_ptr<Cold> m_cold;
    Cold& cold();
    static inline uint64_t s_kills = 0;  // main thread
    friend struct Tweens;
};

using TweenHandle = std::shared_ptr<Tween>;

struct TweenDefaults {
    Ease defaultEase = Ease::OutQuad;
    bool useSafeMode = false;  // kill tweens of destroyed targets silently
    bool autoKill = true;
};

// The package's operations on the current world's tweens.
struct Tweens {
    static TweenDefaults& defaults();

    // A value between a getter and a setter.
    static TweenHandle To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
    static TweenHandle To(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 end, float duration);
    static TweenHandle To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end, float duration);
    static TweenHandle To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
    // A plain value from start to end, handed to onValue each frame.
    static TweenHandle Float(float from, float to, float duration, std::function<void(float)> onValue);

    static TweenHandle Position(Transform* t, glm::vec3 to, float duration);
    static TweenHandle LocalPosition(Transform* t, glm::vec3 to, float duration);
    static TweenHandle Rotation(Transform* t, glm::quat to, float duration);
    static TweenHandle Rotation(Transform* t, glm::vec3 eulerDegrees, float duration);
    static TweenHandle LocalScale(Transform* t, glm::vec3 to, float duration);
    static TweenHandle LocalScale(Transform* t, float to, float duration);
    static TweenHandle AnchoredPosition(RectTransform* t, glm::vec2 to, float duration);
    // A colour property of a material ("_Color" when property is empty).
    static TweenHandle MaterialColor(Material* m, Color to, float duration, const std::string& property = "_Color");
    // The same on the renderer's own material instance (made on first use).
    static TweenHandle MaterialColor(Renderer* r, Color to, float duration, const std::string& property = "_Color");

    // Calls fn once after delay seconds.
    static TweenHandle DelayedCall(float delay, std::function<void()> fn, bool unscaledTime = false);

    // Kills the tweens bound to target; returns how many.
    static int Kill(Object* target, bool complete = false);
    static void KillAll(bool complete = false);
    static int TotalPlayingTweens();

    static TweenHandle Add(TweenHandle tween);
};

// The running tweens of one engine world (World::Service<TweenRunner>()).
class TweenRunner : public WorldService {
public:
    TweenRunner();
    TweenDefaults defaults;
    void Add(TweenHandle t) { m_tweens.push_back(std::move(t)); }
    void Step(float scaledDt, float unscaledDt);
    const std::vector<TweenHandle>& tweens() const { return m_tweens; }

private:
    std::vector<TweenHandle> m_tweens;
    uint64_t m_sweptAt = 0;  // Tween::kills() at the last sweep
    World::HookId m_hook = 0;
};

}  // namespace engine
