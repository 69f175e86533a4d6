#pragma once
// Input: a queue that tests and the client's window fill (touches, mouse, keys, accelerometer,
// typed text), turned into one frame's state in the input phase of the frame loop and read
// through the `Input` queries. Each channel (a finger, a mouse button, a key, the pointer
// position, the scroll wheel, the accelerometer, typed text) takes at most one queued event
// per frame, so a press and a release queued together are seen in two frames, each phase once.
// Processors of delivered input (the event system, gesture recognisers) run right after.
#include <glm/glm.hpp>

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/world.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 rawPosition{0.0f};
    glm::vec2 deltaPosition{0.0f};
    float deltaTime = 0;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

// Key codes by their platform numbers (letters are lower-case ASCII).
enum class KeyCode : int {
    None = 0, Backspace = 8, Tab = 9, Clear = 12, Return = 13, Pause = 19, Escape = 27, Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod = 266, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter, KeypadEquals,
    UpArrow = 273, DownArrow, RightArrow, LeftArrow, Insert, Home, End, PageUp, PageDown,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    RightShift = 303, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt,
    Menu = 319,
    Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
};

// The world's input: the queue, this frame's state and the processors of delivered input.
class InputQueue : public WorldService {
public:
    static constexpr int kKeyCount = 512;
    static constexpr int kMouseButtons = 3;

    InputQueue();
    static InputQueue& Get() { return World::Current().Service<InputQueue>(); }

    // ---- filling the queue (tests, the client's window) ----
    void PushTouch(int fingerId, TouchPhase phase, glm::vec2 position);
    void BeginTouch(int fingerId, glm::vec2 position) { PushTouch(fingerId, TouchPhase::Began, position); }
    void MoveTouch(int fingerId, glm::vec2 position) { PushTouch(fingerId, TouchPhase::Moved, position); }
    void EndTouch(int fingerId, glm::vec2 position) { PushTouch(fingerId, TouchPhase::Ended, position); }
    void CancelTouch(int fingerId) { PushTouch(fingerId, TouchPhase::Canceled, {}); }
    void PushMouseButton(int button, bool down, glm::vec2 position);
    void PushMouseMove(glm::vec2 position);
    void PushScroll(glm::vec2 delta);
    void PushKey(KeyCode key, bool down);
    // Down in one frame, up in the next.
    void TapKey(KeyCode key) {
        PushKey(key, true);
        PushKey(key, false);
    }
    void PushAcceleration(glm::vec3 g);
    void PushText(std::string utf8);
    size_t pendingCount() const { return m_queue.size(); }

    // Processors run in the input phase after this frame's state is set, in the order added.
    using Processor = std::function<void()>;
    uint64_t AddProcessor(Processor fn);
    void RemoveProcessor(uint64_t id);

    // ---- this frame's state ----
    const std::vector<Touch>& touches() const { return m_touches; }
    bool mouseHeld(int b) const { return b >= 0 && b < kMouseButtons && m_mouseHeld[size_t(b)]; }
    bool mouseDown(int b) const { return b >= 0 && b < kMouseButtons && m_mouseDown[size_t(b)]; }
    bool mouseUp(int b) const { return b >= 0 && b < kMouseButtons && m_mouseUp[size_t(b)]; }
    glm::vec2 mousePosition() const { return m_mousePosition; }
    glm::vec2 scrollDelta() const { return m_scroll; }
    bool keyHeld(KeyCode k) const { return InRange(k) && m_keyHeld[size_t(k)]; }
    bool keyDown(KeyCode k) const { return InRange(k) && m_keyDown[size_t(k)]; }
    bool keyUp(KeyCode k) const { return InRange(k) && m_keyUp[size_t(k)]; }
    bool anyKey() const { return m_keyHeld.any() || m_mouseHeld.any(); }
    bool anyKeyDown() const { return m_keyDown.any() || m_mouseDown.any(); }
    const std::string& inputString() const { return m_text; }
    glm::vec3 acceleration() const { return m_acceleration; }

    // Process-wide text services: the clipboard and the input method's composition.
    std::string clipboard;
    std::string compositionString;
    // The first touch also drives mouse button 0 and the pointer position.
    bool simulateMouseWithTouches = true;
    bool multiTouchEnabled = true;

    // The input phase (run by the frame loop's hook).
    void Deliver();

private:
    enum class Kind : uint8_t { Touch, MouseButton, MouseMove, Scroll, Key, Acceleration, Text };
    struct Event {
        explicit Event(Kind k) : kind(k) {}
        Kind kind;
        int code = 0;  // finger, button or key
        TouchPhase phase = TouchPhase::Began;
        bool down = false;
        glm::vec3 value{0.0f};
        std::string text;
    };
    static bool InRange(KeyCode k) { return int(k) >= 0 && int(k) < kKeyCount; }
    void Apply(const Event& e, bool& mouseEvent);
    void ApplyTouch(const Event& e);

    std::deque<Event> m_queue;
    std::vector<Touch> m_touches;
    std::vector<double> m_touchChanged;  // time of each touch's last change
    std::bitset<kMouseButtons> m_mouseHeld, m_mouseDown, m_mouseUp;
    std::bitset<kKeyCount> m_keyHeld, m_keyDown, m_keyUp;
    glm::vec2 m_mousePosition{0.0f};
    glm::vec2 m_scroll{0.0f};
    glm::vec3 m_acceleration{0.0f, 0.0f, -1.0f};  // a phone lying flat, screen up
    std::string m_text;
    std::vector<std::pair<uint64_t, Processor>> m_processors;
    uint64_t m_nextProcessor = 0;
};

// The per-frame queries, named as the client reads them.
struct Input {
    static int touchCount() { return int(InputQueue::Get().touches().size()); }
    // The touch at that index this frame; a default touch when out of range.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches() { return InputQueue::Get().touches(); }
    static bool touchSupported() { return true; }
    static bool mousePresent() { return true; }
    static bool multiTouchEnabled() { return InputQueue::Get().multiTouchEnabled; }
    static void SetMultiTouchEnabled(bool on) { InputQueue::Get().multiTouchEnabled = on; }
    static bool simulateMouseWithTouches() { return InputQueue::Get().simulateMouseWithTouches; }
    static void SetSimulateMouseWithTouches(bool on) { InputQueue::Get().simulateMouseWithTouches = on; }
    static bool GetMouseButton(int button) { return InputQueue::Get().mouseHeld(button); }
    static bool GetMouseButtonDown(int button) { return InputQueue::Get().mouseDown(button); }
    static bool GetMouseButtonUp(int button) { return InputQueue::Get().mouseUp(button); }
    static glm::vec3 mousePosition() { return glm::vec3(InputQueue::Get().mousePosition(), 0.0f); }
    static glm::vec2 mouseScrollDelta() { return InputQueue::Get().scrollDelta(); }
    static bool GetKey(KeyCode key);
    // The keyboard's axis pair, unsmoothed: "Horizontal" (right and D +1, left and A -1) and
    // "Vertical" (up and W +1, down and S -1); 0 for any other name.
    static float GetAxisRaw(std::string_view axis);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKey() { return InputQueue::Get().anyKey(); }
    static bool anyKeyDown() { return InputQueue::Get().anyKeyDown(); }
    static const std::string& inputString() { return InputQueue::Get().inputString(); }
    static glm::vec3 acceleration() { return InputQueue::Get().acceleration(); }
    static const std::string& compositionString() { return InputQueue::Get().compositionString; }
};

// The system clipboard, as the text widgets copy and paste.
struct GUIUtility {
    static const std::string& systemCopyBuffer() { return InputQueue::Get().clipboard; }
    static void SetSystemCopyBuffer(std::string text) { InputQueue::Get().clipboard = std::move(text); }
};

}  // namespace engine
