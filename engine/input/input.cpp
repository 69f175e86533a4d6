/*
 * Queues raw input events and turns them, once per frame, into the state that the Input queries
 * read. The Push methods only append; Deliver clears the last frame's one-frame flags, applies at
 * most one event per channel, derives the mouse from the first touch and then runs the processors,
 * which therefore see finished state. Touches and their change times lie in two vectors matched by
 * index, so an insertion or removal in one has to be made in the other.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <set>

#include "engine/log.h"

namespace engine {

InputQueue::InputQueue() {
    World::Current().AddHook(FramePhase::Input, [this] { Deliver(); });
}

void InputQueue::PushTouch(int fingerId, TouchPhase phase, glm::vec2 position) {
    Event e(Kind::Touch);
    e.code = fingerId;
    e.phase = phase;
    e.value = glm::vec3(position, 0.0f);
    m_queue.push_back(std::move(e));
}

void InputQueue::PushMouseButton(int button, bool down, glm::vec2 position) {
    // Apply uses the button as a bitset index without a check of its own, so a bad one has to be
    // stopped here.
    if (button < 0 || button >= kMouseButtons) {
        Log::Warning("[Input] mouse button out of range: " + std::to_string(button));
        return;
    }
    Event e(Kind::MouseButton);
    e.code = button;
    e.down = down;
    e.value = glm::vec3(position, 0.0f);
    m_queue.push_back(std::move(e));
}

void InputQueue::PushMouseMove(glm::vec2 position) {
    Event e(Kind::MouseMove);
    e.value = glm::vec3(position, 0.0f);
    m_queue.push_back(std::move(e));
}

void InputQueue::PushScroll(glm::vec2 delta) {
    Event e(Kind::Scroll);
    e.value = glm::vec3(delta, 0.0f);
    m_queue.push_back(std::move(e));
}

void InputQueue::PushKey(KeyCode key, bool down) {
    if (!InRange(key)) {
        Log::Warning("[Input] key code out of range: " + std::to_string(int(key)));
        return;
    }
    Event e(Kind::Key);
    e.code = int(key);
    e.down = down;
    m_queue.push_back(std::move(e));
}

void InputQueue::PushAcceleration(glm::vec3 g) {
    Event e(Kind::Acceleration);
    e.value = g;
    m_queue.push_back(std::move(e));
}

void InputQueue::PushText(std::string utf8) {
    Event e(Kind::Text);
    e.text = std::move(utf8);
    m_queue.push_back(std::move(e));
}

uint64_t InputQueue::AddProcessor(Processor fn) {
    // Ids count up from 1 and are not reused, so a stale id can't remove a later processor.
    m_processors.emplace_back(++m_nextProcessor, std::move(fn));
    return m_nextProcessor;
}

void InputQueue::RemoveProcessor(uint64_t id) {
    // Only empties the slot, because erasing would shift the entries while Deliver walks them by
    // index. Deliver erases the empty slots after its loop.
    for (auto& [pid, fn] : m_processors)
        if (pid == id) fn = nullptr;
}

void InputQueue::ApplyTouch(const Event& e) {
    double now = World::Current().time().unscaledTime;
    glm::vec2 pos(e.value);
    auto it = std::find_if(m_touches.begin(), m_touches.end(), [&](const Touch& t) { return t.fingerId == e.code; });
    if (e.phase == TouchPhase::Began) {
        if (it != m_touches.end()) {
            Log::Warning("[Input] finger " + std::to_string(e.code) + " began twice; the first touch ends");
            // The time goes first: its index is computed from the iterator, which the erase of the
            // touch invalidates.
            m_touchChanged.erase(m_touchChanged.begin() + (it - m_touches.begin()));
            m_touches.erase(it);
        }
        Touch t;
        t.fingerId = e.code;
        t.position = t.rawPosition = pos;
        t.phase = TouchPhase::Began;
        m_touches.push_back(t);
        m_touchChanged.push_back(now);
        return;
    }
    if (it == m_touches.end()) {
        Log::Warning("[Input] finger " + std::to_string(e.code) + " is not down; its event is dropped");
        return;
    }
    size_t index = size_t(it - m_touches.begin());
    Touch& t = *it;
    // Measures the time since this finger's last event, not the frame's length: begun at 1.00 s
    // and moved at 1.25 s gives 0.25.
    t.deltaTime = float(now - m_touchChanged[index]);
    m_touchChanged[index] = now;
    t.phase = e.phase;
    // A cancel carries no real position (CancelTouch passes zero), so the touch keeps its last
    // one.
    if (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Ended) {
        // The delta has to be taken before the position is overwritten: from (10, 10) to (14, 10)
        // it is (4, 0).
        t.deltaPosition = pos - t.position;
        t.position = t.rawPosition = pos;
    }
}

void InputQueue::Apply(const Event& e, bool& mouseEvent) {
    switch (e.kind) {
    case Kind::Touch: ApplyTouch(e); break;
    case Kind::MouseButton:
        mouseEvent = true;
        m_mousePosition = glm::vec2(e.value);
        // Down and up are set only on a change, so a second press of a held button raises no new
        // down. Keys below follow the same rule.
        if (e.down && !m_mouseHeld[size_t(e.code)]) m_mouseDown[size_t(e.code)] = true;
        if (!e.down && m_mouseHeld[size_t(e.code)]) m_mouseUp[size_t(e.code)] = true;
        m_mouseHeld[size_t(e.code)] = e.down;
        break;
    case Kind::MouseMove:
        mouseEvent = true;
        m_mousePosition = glm::vec2(e.value);
        break;
    case Kind::Scroll: m_scroll = glm::vec2(e.value); break;
    case Kind::Key:
        if (e.down && !m_keyHeld[size_t(e.code)]) m_keyDown[size_t(e.code)] = true;
        if (!e.down && m_keyHeld[size_t(e.code)]) m_keyUp[size_t(e.code)] = true;
        m_keyHeld[size_t(e.code)] = e.down;
        break;
    case Kind::Acceleration: m_acceleration = e.value; break;
    case Kind::Text: m_text = e.text; break;
    }
}

void InputQueue::Deliver() {
    // Last frame's ends are gone; the rest rests until an event moves it.
    for (size_t i = 0; i < m_touches.size();) {
        if (m_touches[i].phase == TouchPhase::Ended || m_touches[i].phase == TouchPhase::Canceled) {
            m_touches.erase(m_touches.begin() + long(i));
            m_touchChanged.erase(m_touchChanged.begin() + long(i));
            continue;
        }
        m_touches[i].phase = TouchPhase::Stationary;
        m_touches[i].deltaPosition = glm::vec2(0.0f);
        ++i;
    }
    m_mouseDown.reset();
    m_mouseUp.reset();
    m_keyDown.reset();
    m_keyUp.reset();
    m_scroll = glm::vec2(0.0f);
    m_text.clear();

    // One event per channel; later events of a used channel wait, keeping their order.
    std::set<std::pair<Kind, int>> used;
    bool mouseEvent = false;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        // Touches, buttons and keys have a channel per code; the other kinds leave the code at 0
        // and share one each. With A down, A up, B down queued, this frame takes A down and B
        // down, and the next takes A up.
        std::pair<Kind, int> channel{it->kind, it->code};
        if (!used.insert(channel).second) {
            ++it;
            continue;
        }
        Apply(*it, mouseEvent);
        it = m_queue.erase(it);
    }
    // Keeps the touch at the front, the earliest begun. Later events of a finger cut here find no
    // touch and are dropped with a warning.
    if (!multiTouchEnabled && m_touches.size() > 1) m_touches.resize(1), m_touchChanged.resize(1);
    // A real mouse button or move event in this frame takes precedence over the simulated mouse.
    if (simulateMouseWithTouches && !mouseEvent && !m_touches.empty()) {
        const Touch& primary = m_touches.front();
        m_mousePosition = primary.position;
        bool down = primary.phase != TouchPhase::Ended && primary.phase != TouchPhase::Canceled;
        if (primary.phase == TouchPhase::Began) m_mouseDown[0] = true;
        // An ended touch is still listed in this frame, which is what lets the button be released
        // before the next delivery erases it.
        if (!down && m_mouseHeld[0]) m_mouseUp[0] = true;
        m_mouseHeld[0] = down;
    }

    // The count is fixed first, so a processor added by another one runs from the next frame on.
    size_t count = m_processors.size();
    for (size_t i = 0; i < count; ++i) {
        // Runs a copy, since a processor may remove itself, or add one and make the vector
        // reallocate, during its own call.
        Processor fn = m_processors[i].second;
        if (fn) fn();
    }
    std::erase_if(m_processors, [](auto& p) { return !p.second; });
}

Touch Input::GetTouch(int index) {
    const auto& t = InputQueue::Get().touches();
    if (index < 0 || index >= int(t.size())) {
        Log::Error("[Input] GetTouch index out of bounds: " + std::to_string(index));
        return Touch{};
    }
    return t[size_t(index)];
}

namespace {
int MouseOf(KeyCode key) {
    // Mouse1, code 324, gives 1. Mouse3 to Mouse6 give indices at or above kMouseButtons, which
    // the queue answers with false.
    int k = int(key);
    return k >= int(KeyCode::Mouse0) && k <= int(KeyCode::Mouse6) ? k - int(KeyCode::Mouse0) : -1;
}
}  // namespace

float Input::GetAxisRaw(std::string_view axis) {
    auto& q = InputQueue::Get();
    auto pair = [&q](KeyCode plus, KeyCode plusAlt, KeyCode minus, KeyCode minusAlt) {
        // Either key of a side counts once, and opposite sides cancel: D with the left arrow gives
        // 1 - 1 = 0.
        return float(q.keyHeld(plus) || q.keyHeld(plusAlt)) - float(q.keyHeld(minus) || q.keyHeld(minusAlt));
    };
    if (axis == "Horizontal") return pair(KeyCode::RightArrow, KeyCode::D, KeyCode::LeftArrow, KeyCode::A);
    if (axis == "Vertical") return pair(KeyCode::UpArrow, KeyCode::W, KeyCode::DownArrow, KeyCode::S);
    return 0.0f;
}

bool Input::GetKey(KeyCode key) {
    // Mouse codes are answered from the button state, because mouse events do not set key bits.
    int m = MouseOf(key);
    return m >= 0 ? GetMouseButton(m) : InputQueue::Get().keyHeld(key);
}
bool Input::GetKeyDown(KeyCode key) {
    int m = MouseOf(key);
    return m >= 0 ? GetMouseButtonDown(m) : InputQueue::Get().keyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    int m = MouseOf(key);
    return m >= 0 ? GetMouseButtonUp(m) : InputQueue::Get().keyUp(key);
}

}  // namespace engine
