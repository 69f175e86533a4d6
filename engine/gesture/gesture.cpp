/*
 * Turns the touches of each frame into tap, pan and touch-pad events. GestureSystem registers
 * itself with the input queue and, when called, hands the same touch list and time to its
 * recognisers; each runs its own small state machine over the frames. When a gesture starts, the
 * recogniser notes the UI under its first point. When one ends, it resets itself before raising
 * the closing event, so handlers find it ready for the next gesture, with its last position still
 * readable.
 */
#include "engine/gesture/gesture.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/ui/event_system.h"

namespace engine {

namespace {

std::vector<std::string>& Excluded() {
    static std::vector<std::string> names;
    return names;
}

bool InExcludedModule(GameObject* go) {
    const auto& names = Excluded();
    if (names.empty()) return false;
    // The walk goes up through the parents, so naming a panel also excludes everything below it.
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (std::find(names.begin(), names.end(), t->gameObject()->name()) != names.end()) return true;
    return false;
}

// A lifted finger can still be in the list as Ended or Canceled; such an entry no longer counts as
// down.
bool Live(const Touch& t) { return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled; }

const Touch* FindTouch(const std::vector<Touch>& touches, int finger) {
    for (const Touch& t : touches)
        if (t.fingerId == finger) return &t;
    return nullptr;
}

// Handlers run inside the input phase: a failing one is logged, the others still run.
template <class E, class R>
void Fire(E& event, R& recognizer) {
    try {
        event.Raise(recognizer);
    } catch (const std::exception& e) {
        Log::Error(std::string("[Gesture] a gesture handler failed: ") + e.what());
    }
}

}  // namespace

// ---- base ----

void GestureRecognizer::AddExcludeUIModuleList(const std::string& name) {
    auto& names = Excluded();
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

const std::vector<std::string>& GestureRecognizer::ExcludedUIModules() { return Excluded(); }
void GestureRecognizer::ClearExcludeUIModuleList() { Excluded().clear(); }

// One inch is 2.54 cm: at 254 dpi, 1 cm gives 100 pixels.
float GestureRecognizer::CentimetresToPixels(float cm) { return cm / 2.54f * Screen::dpi(); }

void GestureRecognizer::NoteStart(glm::vec2 screen) {
    m_onUI = false;
    m_uiObject = nullptr;
    EventSystem* es = EventSystem::current();
    if (!es) return;
    PointerEventData data(es);
    data.position = screen;
    std::vector<RaycastResult> hits;
    es->RaycastAll(data, hits);
    for (const RaycastResult& hit : hits) {
        if (!dynamic_cast<GraphicRaycaster*>(hit.module.get())) continue;  // 3D hits are not UI
        m_onUI = true;
        // m_onUI is set even if the hit is excluded; the search then goes on for the first object
        // outside the excluded modules.
        if (!m_uiObject && !InExcludedModule(hit.gameObject.get())) m_uiObject = hit.gameObject;
    }
}

glm::vec2 GestureRecognizer::Centroid(const std::vector<const Touch*>& touches) {
    glm::vec2 sum(0.0f);
    for (const Touch* t : touches) sum += t->position;
    return touches.empty() ? sum : sum / float(touches.size());
}

// ---- tap ----

TapRecognizer::TapRecognizer(float maxDurationSeconds, float maxDeltaMovementCm)
    : maxDuration(maxDurationSeconds), maxDeltaMovement(maxDeltaMovementCm) {}

void TapRecognizer::Reset() {
    m_state = State::Idle;
    m_fingers.clear();
    m_taps = 0;
}

void TapRecognizer::Process(const std::vector<Touch>& touches, double now) {
    std::vector<const Touch*> live;
    for (const Touch& t : touches)
        if (Live(t)) live.push_back(&t);
    switch (m_state) {
    case State::BetweenTaps:
        // After the delay the series is dropped, and the fall-through lets a press in this same
        // frame start a new one. Within the delay the state stays BetweenTaps and the count goes
        // on.
        if (now - m_releasedAt > maxDelayBetweenTaps) Reset();
        [[fallthrough]];
    case State::Idle: {
        bool began = std::any_of(live.begin(), live.end(), [](const Touch* t) { return t->phase == TouchPhase::Began; });
        // Needs a finger that lands now and the exact number down. With requiredFingerCount 2, a
        // first finger alone is passed over and the press starts when the second lands.
        if (!began || int(live.size()) != requiredFingerCount) return;
        m_fingers.clear();
        for (const Touch* t : live) m_fingers.push_back(t->fingerId);
        m_pressedAt = now;
        m_position = Centroid(live);
        // Only the first tap of a series sets the start point and the UI under it; m_tapStart is
        // set anew for every tap.
        if (m_state == State::Idle) {
            m_start = m_position;
            NoteStart(m_start);
        }
        m_tapStart = m_position;
        m_state = State::Pressed;
        return;
    }
    case State::Pressed: {
        std::vector<const Touch*> mine;
        bool stillDown = false, canceled = false, stranger = false;
        for (const Touch& t : touches) {
            bool tracked = std::find(m_fingers.begin(), m_fingers.end(), t.fingerId) != m_fingers.end();
            if (!tracked) {
                stranger |= Live(t);
                continue;
            }
            mine.push_back(&t);
            stillDown |= Live(t);
            canceled |= t.phase == TouchPhase::Canceled;
        }
        if (!mine.empty()) m_position = Centroid(mine);
        float limit = CentimetresToPixels(maxDeltaMovement);
        bool tooFar = glm::length(m_position - m_tapStart) > limit;
        bool tooLong = maxDuration > 0 && now - m_pressedAt > double(maxDuration) + 1e-6;  // frame times sum inexactly
        // A finger outside the tracked set spoils the tap, as do cancelling, moving too far and
        // holding too long. Failed then lasts until no finger is down, so the rest of a spoiled
        // touch cannot count as a tap.
        if (stranger || canceled || tooFar || tooLong) {
            m_state = State::Failed;
            if (live.empty()) Reset();
            return;
        }
        if (stillDown) return;
        // With requiredTaps 2, the first release makes 1 and waits; the second makes 2 and goes on
        // to the event.
        if (++m_taps < requiredTaps) {
            m_state = State::BetweenTaps;
            m_releasedAt = now;
            return;
        }
        Reset();
        Fire(OnRecognized, *this);
        return;
    }
    case State::Failed:
        if (live.empty()) Reset();
        return;
    }
}

// ---- pan ----

PanRecognizer::PanRecognizer(float minDistanceCm) : minDistance(minDistanceCm) {}

void PanRecognizer::Reset() {
    m_tracking = false;
    m_panning = false;
    m_count = 0;
    m_delta = glm::vec2(0.0f);
}

void PanRecognizer::Process(const std::vector<Touch>& touches, double) {
    std::vector<const Touch*> live, all;
    for (const Touch& t : touches) {
        all.push_back(&t);
        if (Live(t)) live.push_back(&t);
    }
    const int n = int(live.size());
    const bool inRange = n >= minimumNumberOfTouches && n <= maximumNumberOfTouches;
    if (!m_tracking) {
        // A pan starts only in a frame where a finger lands, so a finger left down after a
        // finished pan does not start another.
        bool began = std::any_of(live.begin(), live.end(), [](const Touch* t) { return t->phase == TouchPhase::Began; });
        if (!began || !inRange) return;
        m_tracking = true;
        m_count = n;
        m_start = m_last = m_position = Centroid(live);
        NoteStart(m_start);
        return;
    }
    if (!inRange) {
        if (m_panning) {
            // The full list still holds fingers lifted in this frame, so they count towards the
            // end point. If it is empty, the last known position serves.
            m_end = all.empty() ? m_position : Centroid(all);
            m_position = m_end;
            Reset();
            Fire(OnComplete, *this);
        } else {
            Reset();
        }
        return;
    }
    glm::vec2 c = Centroid(live);
    if (n != m_count) {  // a finger joined or left: measure from where the touches now are
        m_count = n;
        m_last = m_position = c;
        return;
    }
    m_position = c;
    if (!m_panning) {
        // m_last stays put below the threshold, so the first event carries the whole way. With a
        // threshold of 10 pixels, a start at x = 100 and frames at 105 and 112, the first delta is
        // 12.
        if (glm::length(c - m_start) < CentimetresToPixels(minDistance)) return;
        m_panning = true;
    } else if (c == m_last && !reportStationary) {
        return;
    }
    m_delta = c - m_last;
    m_last = c;
    Fire(OnRecognized, *this);
}

// ---- touch pad ----

TouchPadRecognizer::TouchPadRecognizer(Rect a) : area(a) {}
AnyTouchRecognizer::AnyTouchRecognizer(Rect a) : TouchPadRecognizer(a) { m_takeEntering = true; }

bool TouchPadRecognizer::Contains(glm::vec2 p) const {
    // While the area is empty every point is inside, so moving a touch raises no OnExited.
    if (area.width <= 0 || area.height <= 0) return true;
    return p.x >= area.xMin() && p.x <= area.xMax() && p.y >= area.yMin() && p.y <= area.yMax();
}

void TouchPadRecognizer::Reset() {
    m_finger = -1;
    m_inside = false;
    m_delta = glm::vec2(0.0f);
}

void TouchPadRecognizer::Process(const std::vector<Touch>& touches, double) {
    if (m_finger < 0) {
        std::vector<std::pair<int, bool>> seen;
        for (const Touch& t : touches) {
            if (!Live(t)) continue;
            bool in = Contains(t.position);
            // True only for a finger noted outside in an earlier pass, which tells sliding in from
            // having been inside already.
            bool wasOutside = std::any_of(m_seen.begin(), m_seen.end(), [&](const auto& s) { return s.first == t.fingerId && !s.second; });
            bool take = m_finger < 0 && in && (t.phase == TouchPhase::Began || (m_takeEntering && wasOutside));
            if (!take) {
                seen.emplace_back(t.fingerId, in);
                continue;
            }
            m_finger = t.fingerId;
            m_start = m_position = t.position;
            m_delta = glm::vec2(0.0f);
            m_inside = true;
            NoteStart(t.position);
            if (t.phase == TouchPhase::Began)
                Fire(OnBegan, *this);
            else
                Fire(OnEntered, *this);
            Fire(OnRecognized, *this);
        }
        m_seen = std::move(seen);
        return;
    }
    const Touch* t = FindTouch(touches, m_finger);
    // A finger missing from the list is treated as lifted. Because Reset comes first, the end
    // handlers see a zero delta and inside() false, while position() still gives the last point.
    if (!t || !Live(*t)) {
        if (t) m_position = t->position;
        Reset();
        Fire(OnEnded, *this);
        Fire(OnComplete, *this);
        return;
    }
    if (t->position == m_position) return;
    m_delta = t->position - m_position;
    m_position = t->position;
    bool in = Contains(m_position);
    // Crossing the border is reported before the move that caused it.
    if (in != m_inside) {
        m_inside = in;
        Fire(in ? OnEntered : OnExited, *this);
    }
    Fire(OnMoved, *this);
    Fire(OnRecognized, *this);
}

// ---- the system ----

GestureSystem::GestureSystem() { m_processor = InputQueue::Get().AddProcessor([this] { Process(); }); }

GestureSystem::~GestureSystem() {
    // The processor captures this, so it has to leave the queue when the object goes. TryCurrent
    // allows for there being no current world.
    if (World* w = World::TryCurrent())
        if (auto* input = w->FindService<InputQueue>()) input->RemoveProcessor(m_processor);
}

void GestureSystem::Add(const std::shared_ptr<GestureRecognizer>& r) {
    if (!r || Contains(r.get())) return;
    m_recognizers.push_back(r);
}

void GestureSystem::Remove(const GestureRecognizer* r) {
    for (auto& w : m_recognizers)
        if (auto live = w.lock(); live && live.get() == r) {
            // Drops a gesture in progress without raising its end event.
            live->Reset();
            w.reset();
        }
    std::erase_if(m_recognizers, [](const auto& w) { return w.expired(); });
}

bool GestureSystem::Contains(const GestureRecognizer* r) const {
    return std::any_of(m_recognizers.begin(), m_recognizers.end(), [&](const auto& w) { return !w.expired() && w.lock().get() == r; });
}

size_t GestureSystem::count() const {
    return size_t(std::count_if(m_recognizers.begin(), m_recognizers.end(), [](const auto& w) { return !w.expired(); }));
}

void GestureSystem::Process() {
    const std::vector<Touch> touches = InputQueue::Get().touches();
    double now = World::Current().time().unscaledTime;
    // A handler may add or remove recognisers: those added wait for the next frame.
    std::vector<std::weak_ptr<GestureRecognizer>> snapshot = m_recognizers;
    // Contains is asked again for each one because a handler earlier in this loop may have removed
    // it; the locked pointer keeps the recogniser alive while it runs.
    for (auto& w : snapshot)
        if (auto r = w.lock(); r && Contains(r.get())) r->Process(touches, now);
    std::erase_if(m_recognizers, [](const auto& w) { return w.expired(); });
}

}  // namespace engine
