#pragma once
// The keyboard events of a frame, taken one at a time by text fields: a key-down event for each
// key that went down this frame (with the modifiers held), then one per typed character, then
// the editing commands the host sent ("SelectAll", "Copy", ...). Built from the input queue on
// first use in a frame.
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/world.h"

namespace engine {

enum class EventType { KeyDown = 4, KeyUp = 5, ValidateCommand = 13, ExecuteCommand = 14, Ignore = 11 };

struct EventModifiers {
    static constexpr int None = 0, Shift = 1, Control = 2, Alt = 4, Command = 8, Numeric = 16, CapsLock = 32, FunctionKey = 64;
};

// The command keys of desktop keyboards, by their platform numbers.
inline constexpr KeyCode kRightCommand = KeyCode(309);
inline constexpr KeyCode kLeftCommand = KeyCode(310);

class Event {
public:
    EventType type = EventType::Ignore;
    KeyCode keyCode = KeyCode::None;
    char32_t character = 0;
    int modifiers = EventModifiers::None;
    std::string commandName;

    bool shift() const { return modifiers & EventModifiers::Shift; }
    bool control() const { return modifiers & EventModifiers::Control; }
    bool alt() const { return modifiers & EventModifiers::Alt; }
    bool command() const { return modifiers & EventModifiers::Command; }

    // Takes the next event of this frame; false when none is left.
    static bool PopEvent(Event& out);
    static int GetEventCount();
    // An editing command for the next frame (a host menu or a test).
    static void PushCommand(std::string name, bool execute = true);
};

// The frame's event list (world service).
class KeyboardEvents : public WorldService {
public:
    std::vector<Event> events;
    size_t next = 0;
    unsigned frame = ~0u;
    std::vector<Event> pendingCommands;
    void Refresh();
};

}  // namespace engine
