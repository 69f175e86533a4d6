/*
 * Builds tweens, puts them in the current world's TweenRunner and advances them once per frame
 * through a hook on the tween phase. Each frame Step calls Advance on the listed tweens; a running
 * one takes the short path to Move, while starting, finishing and target checks go through
 * AdvanceSlowly. A subclass supplies Begin, which captures the start value, and Apply, which
 * writes the value for an eased fraction. Begin has to come before Apply, also when a tween is
 * completed early. Kills are tallied in one shared count, and the runner drops dead tweens from
 * its list only after that count has moved.
 */
#include "engine/tween/tween.h"

#include <cmath>

#include "engine/log.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// The list and the defaults belong to whichever world is current at the moment of the call, so
// creating a tween already needs a current world.
TweenRunner& Runner() { return World::Current().Service<TweenRunner>(); }

float BounceOut(float t) {
    const float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return t -= 1.5f / d, n * t * t + 0.75f;
    if (t < 2.5f / d) return t -= 2.25f / d, n * t * t + 0.9375f;
    return t -= 2.625f / d, n * t * t + 0.984375f;
}

// Runs a user callback so that a std::exception ends in the log instead of unwinding through the
// runner's loop, which would skip the remaining tweens of that frame. An empty function is
// ignored.
void Guarded(const char* what, const std::function<void()>& fn) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("[Tween] ") + what + " failed: " + e.what());
    }
}

}  // namespace

// The InOut curves join two halves at t = 0.5: InOutQuad gives 0.125 at 0.25 and 0.875 at 0.75. t
// has to lie in 0..1, since the Circ curves take the root of a term that turns negative beyond it.
float EaseValue(Ease ease, float t) {
    const float pi = Mathf::PI;
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1, c4 = 2 * pi / 3, c5 = 2 * pi / 4.5f;
    switch (ease) {
    // Unset can still arrive here when the defaults themselves hold it, and then acts as Linear.
    case Ease::Unset:
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * pi / 2);
    case Ease::OutSine: return std::sin(t * pi / 2);
    case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1 - std::pow(1 - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: return 1 - std::pow(1 - t, 5.0f);
    case Ease::InOutQuint: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
    // 2^-10 is about 0.001, not 0, so the start is pinned by hand; at t = 1 the power is exactly 1
    // and needs no such case.
    case Ease::InExpo: return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
        return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
        return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
    case Ease::InElastic:
        if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
        return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    case Ease::OutElastic:
        // The fading sine has not quite died out at the end: the formula would give about 1.0005
        // at t = 1. Pinning both ends makes the tween land on its exact values.
        if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
        return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    case Ease::InOutElastic:
        if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
        return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                        : std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5) / 2 + 1;
    // c3 - c1 is 1, so the curve still ends at 1 although it goes below 0 on the way.
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    case Ease::InOutBack:
        return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                        : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
    // An In bounce is the Out bounce mirrored in both time and value; InOutBounce squeezes one of
    // each into half the time and half the height.
    case Ease::InBounce: return 1 - BounceOut(1 - t);
    case Ease::OutBounce: return BounceOut(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) / 2 : (1 + BounceOut(2 * t - 1)) / 2;
    }
    return t;
}

// ---- Tween ----

Tween::Tween() {
    // Ease and auto-kill are copied here, so changing the defaults later leaves existing tweens as
    // they are. Safe mode is different: it is looked up when a target is found gone.
    const TweenDefaults& d = Tweens::defaults();
    m_ease = d.defaultEase;
    m_autoKill = d.autoKill;
}

Tween& Tween::SetDelay(float seconds) {
    // The delay is consulted only until the tween starts; setting it afterwards has no effect.
    m_delay = std::max(0.0f, seconds);
    return *this;
}
Tween& Tween::SetEase(Ease ease) {
    m_ease = ease == Ease::Unset ? Tweens::defaults().defaultEase : ease;
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    // 0 becomes 1 and any negative count becomes -1, the single value for endless. Set the loops
    // before the tween starts, because AdvanceSlowly works out m_end from them once, at the start.
    m_loops = loops == 0 ? 1 : loops < 0 ? -1 : loops;
    m_loopType = type;
    return *this;
}
Tween& Tween::SetUpdate(bool unscaledTime) {
    m_unscaled = unscaledTime;
    return *this;
}
Tween& Tween::SetTarget(Object* target) {
    // Clearing the target of a tween that has no cold block does not allocate one. A set
    // m_hasTarget therefore implies m_cold exists, which TargetGone and Tweens::Kill rely on when
    // they dereference it.
    if (target || m_cold) cold().target = target;
    m_hasTarget = target != nullptr;
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    m_autoKill = autoKill;
    return *this;
}
// Allocated on first need, so a tween without target or callbacks carries only a null pointer.
// Setting a callback again replaces the previous one.
Tween::Cold& Tween::cold() {
    if (!m_cold) m_cold = std::make_unique<Cold>();
    return *m_cold;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    cold().complete = std::move(fn);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
    // Must be read before fn is moved from. The flag lets Move skip the cold block when there is
    // no update callback, and it guarantees the block exists when there is one.
    m_hasUpdate = fn != nullptr;
    cold().update = std::move(fn);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
    cold().kill = std::move(fn);
    return *this;
}

// With a duration of 2 and a position of 5, two loops are done and the result is 1. The cap keeps
// rounding from reporting more than one loop's length.
float Tween::Elapsed() const {
    if (m_duration <= 0) return 0;
    int loop = CompletedLoops();
    return std::min(m_position - float(loop) * m_duration, m_duration);
}

int Tween::CompletedLoops() const {
    // Without a duration there is nothing to divide by, so the completed flag stands in for the
    // single loop.
    if (m_duration <= 0) return m_completed ? 1 : 0;
    int done = int(m_position / m_duration);
    return m_loops > 0 ? std::min(done, m_loops) : done;
}

// Jumps to the final value, whatever the position was. An endless tween is treated as having one
// loop.
void Tween::Finish() {
    int last = std::max(1, m_loops) - 1;
    // A Yoyo tween with an even number of loops ends where it began: with 2 loops the last index
    // is 1, which runs backwards, so the fraction applied is 0.
    bool backAtStart = m_loopType == LoopType::Yoyo && (last % 2 == 1);
    if (!TargetGone()) Apply(EaseValue(m_ease, backAtStart ? 0.0f : 1.0f), last);
    m_position = m_duration * float(std::max(1, m_loops));
    // The state is settled before the callbacks run, so a Complete() called from one of them
    // returns at once. The callbacks run even when the target is gone; only the write is skipped.
    m_completed = true;
    m_running = false;
    if (m_cold) {
        Guarded("update callback", m_cold->update);
        Guarded("completion callback", m_cold->complete);
    }
    // With auto-kill off, the finished tween stays in the runner's list until it is killed
    // explicitly.
    if (m_autoKill) Kill();
}

void Tween::Kill(bool complete) {
    if (m_killed) return;
    if (complete && !m_completed) {
        // A tween still in its delay has no start value yet, and Apply needs one for Yoyo and
        // Incremental ends.
        if (!m_started && !TargetGone()) Begin();
        m_started = true;
        Finish();
        // With auto-kill on, Finish has already come through Kill; going on would count the kill
        // twice and run the kill callback a second time.
        if (m_killed) return;
    }
    // Set before the callback, so a Kill from inside it returns at the top. The raised count makes
    // the runner sweep its list at the end of its next pass.
    m_killed = true;
    m_running = false;
    ++s_kills;
    if (m_cold) Guarded("kill callback", m_cold->kill);
}

void Tween::Complete() {
    if (m_killed || m_completed) return;
    if (!m_started && !TargetGone()) Begin();
    m_started = true;
    Finish();
}

[[gnu::always_inline]] inline void Tween::Move() {
    // Multiplies by the stored reciprocal instead of dividing. With a duration of 2, several Yoyo
    // loops and a position of 2.5, t is 1.25: loop 1, fraction 0.25, turned round to 0.75.
    float t = m_position * m_perSecond;
    int loop = 0;
    if (m_loops != 1) {  // the loop count only matters for loops (and costs two conversions)
        loop = int(t);
        t -= float(loop);
        if (m_loopType == LoopType::Yoyo && loop % 2 == 1) t = 1 - t;
    }
    Apply(m_ease == Ease::Linear ? t : EaseValue(m_ease, t), loop);
    if (m_hasUpdate) Guarded("update callback", m_cold->update);
}

// A started tween within its last loop, its target known alive: the frame's common case, kept
// inline in the runner's loop.
[[gnu::always_inline]] inline void Tween::Advance(float scaledDt, float unscaledDt) {
    // m_running sums up the started, paused, completed and killed flags in one test. An unchanged
    // count of cleared handles means the target seen alive last time still is, so its handle need
    // not be read.
    if (m_running && (!m_hasTarget || m_targetCheckedAt == Object::handlesCleared())) {
        float position = m_position + (m_unscaled ? unscaledDt : scaledDt);
        // The new position is stored only on this path. AdvanceSlowly adds the frame time itself,
        // so storing it before falling through would count the frame twice. An endless tween has
        // an infinite m_end and always passes this test.
        if (position < m_end) {
            m_position = position;
            Move();
            return;
        }
    }
    AdvanceSlowly(scaledDt, unscaledDt);
}

void Tween::AdvanceSlowly(float scaledDt, float unscaledDt) {
    if (m_killed || m_paused || m_completed) return;
    // The target's handle is read only when some object with handles went since the last look.
    if (m_hasTarget && m_targetCheckedAt != Object::handlesCleared()) {
        // Noted before the check, so the handle is not read again until another object's handles
        // are cleared. The initial value of all ones makes the first pass look at the target.
        m_targetCheckedAt = Object::handlesCleared();
        if (TargetGone()) {
            if (!Tweens::defaults().useSafeMode) Log::Error("[Tween] the target of a tween was destroyed; the tween is killed");
            Kill();
            return;
        }
    }
    float dt = m_unscaled ? unscaledDt : scaledDt;
    if (!m_started) {
        if (m_delay > 0) {
            // Counted up, so a delay made of whole frames ends on its last frame.
            m_waited += dt;
            if (m_waited < m_delay) return;
            // Only the time beyond the delay goes into the tween: with a delay of 0.5, 0.48 waited
            // and a frame of 0.05, it starts 0.03 in.
            dt = m_waited - m_delay;
        }
        // Comes after the target check above, so Begin in the bound kinds can use its object
        // without testing it.
        Begin();
        m_started = true;
        m_running = true;
        // Three loops of 2 seconds give 6. A zero duration gives 0 and finishes in this same call,
        // even when the loops are endless.
        m_end = m_duration <= 0 ? 0.0f : m_loops > 0 ? m_duration * float(m_loops) : Mathf::Infinity;
        m_perSecond = m_duration > 0 ? 1.0f / m_duration : 0.0f;
    }
    m_position += dt;
    if (m_duration <= 0 || m_position >= m_end) {
        Finish();
        return;
    }
    Move();
}

// ---- tween kinds ----

namespace {

// f is not clamped: elastic and back curves pass fractions outside 0..1, and Step passes whole
// loop numbers.
template <class V>
V Mix(const V& a, const V& b, float f) {
    return a + (b - a) * f;
}
template <>
Color Mix(const Color& a, const Color& b, float f) {
    return Color(a.vec() + (b.vec() - a.vec()) * f);
}
template <class V>
V Step(const V& start, const V& end, int loop) {
    return Mix(start, end, float(loop)) - start;  // how far Incremental loops have moved on
}

// A value read at the start and written every frame through two functions.
template <class V>
class AccessorTween : public Tween {
public:
    AccessorTween(std::function<V()> get, std::function<void(V)> set, V end, float duration)
        : m_get(std::move(get)), m_set(std::move(set)), m_end(end) {
        m_duration = duration;
    }

protected:
    // Without a getter the tween starts from V{}.
    void Begin() override { m_start = m_get ? m_get() : V{}; }
    void Apply(float f, int loop) override {
        if (!m_set) return;
        V shift = m_loopType == LoopType::Incremental ? Step(m_start, m_end, loop) : V{};
        m_set(Mix(m_start, m_end, f) + shift);
    }

private:
    std::function<V()> m_get;
    std::function<void(V)> m_set;
    V m_start{}, m_end;
};

template <>
void AccessorTween<Color>::Apply(float f, int) {
    if (m_set) m_set(Mix(m_start, m_end, f));
}

// Transform shortcuts without function objects in the way, one class per kind so each applies
// without a branch on the kind.
enum class TransformKind { Position, LocalPosition, LocalScale };

template <TransformKind K>
class TransformTween : public Tween {
public:
    // m_t is a plain pointer, unlike the Ref in the kinds below, so the tween must stay bound to
    // t.
    TransformTween(Transform* t, glm::vec3 end, float duration) : m_t(t), m_end(end) {
        // The tween is bound to t: it is killed before it could write to t once t is gone.
        m_duration = duration;
        SetTarget(t);
    }

protected:
    void Begin() override {
        Transform* t = m_t;
        if constexpr (K == TransformKind::Position) m_start = t->position();
        else if constexpr (K == TransformKind::LocalPosition) m_start = t->localPosition();
        else m_start = t->localScale();
    }
    void Apply(float f, int loop) override {
        glm::vec3 v = Mix(m_start, m_end, f);
        // The shift is zero in the first loop, so the common single-loop tween skips computing it.
        if (loop != 0 && m_loopType == LoopType::Incremental) v += Step(m_start, m_end, loop);
        if constexpr (K == TransformKind::Position) m_t->SetPosition(v);
        else if constexpr (K == TransformKind::LocalPosition) m_t->SetLocalPosition(v);
        else m_t->SetLocalScale(v);
    }

private:
    Transform* m_t;
    glm::vec3 m_start{0.0f}, m_end;
};

class RotationTween : public Tween {
public:
    RotationTween(Transform* t, glm::quat end, float duration) : m_t(t), m_end(end) {
        m_duration = duration;
        SetTarget(t);
    }

protected:
    void Begin() override { m_start = m_t->rotation(); }
    void Apply(float f, int) override {
        // slerp takes the shorter way round and falls back to a plain blend for nearly equal
        // rotations, which can lose unit length; normalizing restores it. The loop number is
        // ignored, so Incremental acts like Restart.
        if (Transform* t = m_t.get()) t->SetRotation(glm::normalize(glm::slerp(m_start, m_end, f)));
    }

private:
    Ref<Transform> m_t;
    glm::quat m_start{1.0f, 0.0f, 0.0f, 0.0f}, m_end;
};

class AnchoredTween : public Tween {
public:
    AnchoredTween(RectTransform* t, glm::vec2 end, float duration) : m_t(t), m_end(end) {
        m_duration = duration;
        SetTarget(t);
    }

protected:
    void Begin() override { m_start = m_t->anchoredPosition(); }
    void Apply(float f, int loop) override {
        if (RectTransform* t = m_t.get())
            t->SetAnchoredPosition(Mix(m_start, m_end, f) + (m_loopType == LoopType::Incremental ? Step(m_start, m_end, loop) : glm::vec2(0.0f)));
    }

private:
    Ref<RectTransform> m_t;
    glm::vec2 m_start{0.0f}, m_end;
};

class MaterialColorTween : public Tween {
public:
    MaterialColorTween(Material* m, std::string property, Color end, float duration)
        : m_m(m), m_property(property.empty() ? "_Color" : std::move(property)), m_end(end) {
        m_duration = duration;
        SetTarget(m);
    }

protected:
    void Begin() override { m_start = m_m->GetColor(m_property); }
    void Apply(float f, int) override {
        if (Material* m = m_m.get()) m->SetColor(m_property, Mix(m_start, m_end, f));
    }

private:
    Ref<Material> m_m;
    std::string m_property;
    Color m_start, m_end;
};

// Has no Begin, as the start is given rather than read, and no target, so Tweens::Kill finds it
// only after a SetTarget.
class FloatTween : public Tween {
public:
    FloatTween(float from, float to, float duration, std::function<void(float)> onValue) : m_from(from), m_to(to), m_on(std::move(onValue)) {
        m_duration = duration;
    }

protected:
    void Apply(float f, int) override {
        if (m_on) m_on(Mix(m_from, m_to, f));
    }

private:
    float m_from, m_to;
    std::function<void(float)> m_on;
};

// Keeps the duration at 0, so it finishes in the frame its delay runs out; the completion callback
// is its whole effect.
class CallTween : public Tween {
protected:
    void Apply(float, int) override {}
};

// The caller gets a null handle and must test it before chaining setters.
TweenHandle Refuse(const char* what) {
    Log::Warning(std::string("[Tween] ") + what + " of a missing object is not started");
    return nullptr;
}

}  // namespace

// ---- the package ----

TweenDefaults& Tweens::defaults() { return Runner().defaults; }

TweenHandle Tweens::Add(TweenHandle tween) {
    // The list shares ownership, so a caller may drop its handle and the tween still runs.
    if (tween) Runner().Add(tween);
    return tween;
}

TweenHandle Tweens::To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
    return Add(std::make_shared<AccessorTween<float>>(std::move(get), std::move(set), end, duration));
}
TweenHandle Tweens::To(std::function<glm::vec2()> get, std::function<void(glm::vec2)> set, glm::vec2 end, float duration) {
    return Add(std::make_shared<AccessorTween<glm::vec2>>(std::move(get), std::move(set), end, duration));
}
TweenHandle Tweens::To(std::function<glm::vec3()> get, std::function<void(glm::vec3)> set, glm::vec3 end, float duration) {
    return Add(std::make_shared<AccessorTween<glm::vec3>>(std::move(get), std::move(set), end, duration));
}
TweenHandle Tweens::To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
    return Add(std::make_shared<AccessorTween<Color>>(std::move(get), std::move(set), end, duration));
}
TweenHandle Tweens::Float(float from, float to, float duration, std::function<void(float)> onValue) {
    return Add(std::make_shared<FloatTween>(from, to, duration, std::move(onValue)));
}

TweenHandle Tweens::Position(Transform* t, glm::vec3 to, float duration) {
    if (!t) return Refuse("a position tween");
    return Add(std::make_shared<TransformTween<TransformKind::Position>>(t, to, duration));
}
TweenHandle Tweens::LocalPosition(Transform* t, glm::vec3 to, float duration) {
    if (!t) return Refuse("a local position tween");
    return Add(std::make_shared<TransformTween<TransformKind::LocalPosition>>(t, to, duration));
}
TweenHandle Tweens::Rotation(Transform* t, glm::quat to, float duration) {
    if (!t) return Refuse("a rotation tween");
    return Add(std::make_shared<RotationTween>(t, to, duration));
}
TweenHandle Tweens::Rotation(Transform* t, glm::vec3 eulerDegrees, float duration) {
    return Rotation(t, Quaternions::Euler(eulerDegrees), duration);
}
TweenHandle Tweens::LocalScale(Transform* t, glm::vec3 to, float duration) {
    if (!t) return Refuse("a scale tween");
    return Add(std::make_shared<TransformTween<TransformKind::LocalScale>>(t, to, duration));
}
TweenHandle Tweens::LocalScale(Transform* t, float to, float duration) { return LocalScale(t, glm::vec3(to), duration); }
TweenHandle Tweens::AnchoredPosition(RectTransform* t, glm::vec2 to, float duration) {
    if (!t) return Refuse("an anchored position tween");
    return Add(std::make_shared<AnchoredTween>(t, to, duration));
}
TweenHandle Tweens::MaterialColor(Material* m, Color to, float duration, const std::string& property) {
    if (!m) return Refuse("a colour tween");
    return Add(std::make_shared<MaterialColorTween>(m, property, to, duration));
}

TweenHandle Tweens::MaterialColor(Renderer* r, Color to, float duration, const std::string& property) {
    // The tween is bound to the material, not to the renderer, so Tweens::Kill has to be given the
    // material to find it.
    Material* m = r ? r->material() : nullptr;
    if (!m) return Refuse("a colour tween");
    return MaterialColor(m, to, duration, property);
}

TweenHandle Tweens::DelayedCall(float delay, std::function<void()> fn, bool unscaledTime) {
    auto t = std::make_shared<CallTween>();
    // Even with no delay, fn runs in a later pass of the runner and not inside this call.
    t->SetDelay(delay).SetUpdate(unscaledTime).OnComplete(std::move(fn));
    return Add(t);
}

int Tweens::Kill(Object* target, bool complete) {
    int n = 0;
    // Works on a copy, because kill and completion callbacks may add tweens and so reallocate the
    // runner's list. The copied handles also keep each tween alive throughout.
    std::vector<TweenHandle> all = Runner().tweens();
    for (auto& t : all)
        if (t->IsActive() && t->m_hasTarget && t->m_cold->target.get() == target) {
            t->Kill(complete);
            ++n;
        }
    return n;
}

void Tweens::KillAll(bool complete) {
    // Tweens added by callbacks during this loop are not in the copy and survive.
    std::vector<TweenHandle> all = Runner().tweens();
    for (auto& t : all) t->Kill(complete);
}

int Tweens::TotalPlayingTweens() {
    int n = 0;
    // Tweens still waiting out their delay count as playing.
    for (auto& t : Runner().tweens()) n += t->IsPlaying() ? 1 : 0;
    return n;
}

// ---- runner ----

TweenRunner::TweenRunner() {
    // The hook captures this, so the runner must not go away while the hook can still fire.
    m_hook = World::Current().AddHook(FramePhase::Tweens, [this] {
        const TimeState& t = World::Current().time();
        Step(t.deltaTime, t.unscaledDeltaTime);
    });
}

void TweenRunner::Step(float scaledDt, float unscaledDt) {
    // By index over the count taken first: tweens made by callbacks start next frame.
    // The tweens stay owned by the list until the sweep below, so plain pointers serve.
    constexpr size_t kAhead = 8;  // tweens are separate allocations of two cache lines
    for (size_t i = 0, n = m_tweens.size(); i < n; ++i) {
        if (i + kAhead < n) {
            const char* next = reinterpret_cast<const char*>(m_tweens[i + kAhead].get());
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
        }
        // The list is indexed afresh each time, since a callback that adds a tween may move the
        // vector's storage; the tween itself stays put on the heap.
        m_tweens[i].get()->Advance(scaledDt, unscaledDt);
    }
    // Erasing waits until the loop is over, as it would shift the indices. The count spans the
    // process, so a kill in another world merely costs one needless sweep here.
    if (m_sweptAt != Tween::kills()) {
        m_sweptAt = Tween::kills();
        std::erase_if(m_tweens, [](const TweenHandle& t) { return !t->IsActive(); });
    }
}

}  // namespace engine
