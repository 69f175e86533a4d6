#pragma once
// Touch gestures: tap, pan, touch-pad and any-touch recognisers fed from the input queue in the
// input phase. Distances are given in centimetres and measured in pixels through the screen's
// density (pixels = cm / 2.54 * dpi). A recogniser works while it is added to the gesture system
// of the world (Gestures::Add); the system holds it weakly, so dropping the last handle removes
// it too.
//
// Each gesture notes, where its first touch began, whether that point was over the UI (a hit of a
// graphic raycaster) and the first UI object there that does not belong to an excluded UI module
// (an object, or one above it, named on the process-wide exclusion list).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/world.h"

namespace engine {

// Handlers in the order added; removable by the token Add returns, also while the event fires.
template <class... A>
class GestureEvent {
public:
    using Fn = std::function<void(A...)>;
    int Add(Fn fn) {
        m_handlers.emplace_back(++m_next, std::move(fn));
        return m_next;
    }
    void Remove(int token) {
        for (auto& h : m_handlers)
            if (h.first == token) h.second = nullptr;
    }
    size_t count() const {
        size_t n = 0;
        for (auto& h : m_handlers) n += h.second ? 1 : 0;
        return n;
    }
    void Raise(A... args) {
        for (size_t i = 0, n = m_handlers.size(); i < n; ++i)
            if (auto fn = m_handlers[i].second) fn(args...);
        std::erase_if(m_handlers, [](const auto& h) { return !h.second; });
    }

private:
    std::vector<std::pair<int, Fn>> m_handlers;
    int m_next = 0;
};

class GestureRecognizer {
public:
    virtual ~GestureRecognizer() = default;

    // The first touch began over the UI / the UI object under it (none when only excluded
    // modules lie there).
    bool isOnUGUI() const { return m_onUI; }
    GameObject* isOnUGUI_Obj() const { return m_uiObject.get(); }
    // Screen pixels, from the bottom-left.
    glm::vec2 position() const { return m_position; }
    glm::vec2 startPosition() const { return m_start; }

    // The process-wide list of UI module names left out of the UI object test (each name once).
    static void AddExcludeUIModuleList(const std::string& name);
    static const std::vector<std::string>& ExcludedUIModules();
    static void ClearExcludeUIModuleList();
    static float CentimetresToPixels(float cm);

    // One input phase; the gesture system calls it.
    virtual void Process(const std::vector<Touch>& touches, double now) = 0;
    // Forgets any gesture in progress (also when the recogniser leaves the system).
    virtual void Reset() = 0;

protected:
    // Notes the UI under the point where a gesture's first touch began.
    void NoteStart(glm::vec2 screen);
    static glm::vec2 Centroid(const std::vector<const Touch*>& touches);
    glm::vec2 m_position{0.0f};
    glm::vec2 m_start{0.0f};

private:
    bool m_onUI = false;
    Ref<GameObject> m_uiObject;
};

// Taps: the fingers touch and leave again within the maximum duration, moving no more than the
// maximum movement; with several taps, each within the delay of the last.
class TapRecognizer : public GestureRecognizer {
public:
    TapRecognizer(float maxDurationSeconds = 0.5f, float maxDeltaMovementCm = 1.0f);
    float maxDuration;        // seconds; 0: no limit
    float maxDeltaMovement;   // centimetres
    int requiredFingerCount = 1;
    int requiredTaps = 1;
    float maxDelayBetweenTaps = 0.25f;  // seconds
    GestureEvent<TapRecognizer&> OnRecognized;

    void Process(const std::vector<Touch>& touches, double now) override;
    void Reset() override;

private:
    enum class State { Idle, Pressed, Failed, BetweenTaps } m_state = State::Idle;
    std::vector<int> m_fingers;
    double m_pressedAt = 0, m_releasedAt = 0;
    glm::vec2 m_tapStart{0.0f};  // where the current tap began
    int m_taps = 0;
};

// Pans: between the minimum and maximum number of touches moving together once they moved the
// minimum distance; a recognised event on every move (with the movement since the last one) and
// a complete event when the touches end.
class PanRecognizer : public GestureRecognizer {
public:
    explicit PanRecognizer(float minDistanceCm = 0.25f);
    float minDistance;  // centimetres
    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 2;
    // Also report frames in which the touches stood still.
    bool reportStationary = false;
    glm::vec2 deltaMove() const { return m_delta; }
    glm::vec2 endPosition() const { return m_end; }
    bool panning() const { return m_panning; }
    GestureEvent<PanRecognizer&> OnRecognized;
    GestureEvent<PanRecognizer&> OnComplete;

    void Process(const std::vector<Touch>& touches, double now) override;
    void Reset() override;

private:
    bool m_tracking = false;
    bool m_panning = false;
    int m_count = 0;
    glm::vec2 m_last{0.0f};
    glm::vec2 m_delta{0.0f};
    glm::vec2 m_end{0.0f};
};

// One touch that begins inside a screen rectangle, followed until it ends: began, moved (also
// outside), entered and exited as it crosses the rectangle's border, ended. Recognised fires on
// the beginning and on every move; complete at the end.
class TouchPadRecognizer : public GestureRecognizer {
public:
    explicit TouchPadRecognizer(Rect area = Rect(0, 0, 0, 0));
    Rect area;  // empty: the whole screen
    glm::vec2 deltaMove() const { return m_delta; }
    bool inside() const { return m_inside; }
    GestureEvent<TouchPadRecognizer&> OnBegan, OnMoved, OnEnded, OnEntered, OnExited;
    GestureEvent<TouchPadRecognizer&> OnRecognized, OnComplete;

    void Process(const std::vector<Touch>& touches, double now) override;
    void Reset() override;

protected:
    bool Contains(glm::vec2 p) const;
    // A touch that begins outside and then enters is taken up (any-touch).
    bool m_takeEntering = false;

private:
    int m_finger = -1;
    bool m_inside = false;
    glm::vec2 m_delta{0.0f};
    std::vector<std::pair<int, bool>> m_seen;  // untracked touches and whether they were inside
};

// As the touch pad, and a touch that began outside is taken up when it enters the rectangle.
class AnyTouchRecognizer : public TouchPadRecognizer {
public:
    explicit AnyTouchRecognizer(Rect area = Rect(0, 0, 0, 0));
};

// The recognisers of one engine world, run as an input-queue processor.
class GestureSystem : public WorldService {
public:
    GestureSystem();
    ~GestureSystem() override;
    void Add(const std::shared_ptr<GestureRecognizer>& r);
    void Remove(const GestureRecognizer* r);
    bool Contains(const GestureRecognizer* r) const;
    size_t count() const;
    void Process();

private:
    std::vector<std::weak_ptr<GestureRecognizer>> m_recognizers;
    uint64_t m_processor = 0;
};

// The gesture system of the current world.
struct Gestures {
    static void Add(const std::shared_ptr<GestureRecognizer>& r) { World::Current().Service<GestureSystem>().Add(r); }
    static void Remove(const GestureRecognizer* r) { World::Current().Service<GestureSystem>().Remove(r); }
    static bool Contains(const GestureRecognizer* r) { return World::Current().Service<GestureSystem>().Contains(r); }
};

}  // namespace engine
