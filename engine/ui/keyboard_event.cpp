/*
 * Turns one frame of keyboard input into a queue that readers drain through Event::PopEvent.
 * PopEvent and GetEventCount both call Refresh first, which rebuilds the shared list when the
 * world's frame number has changed and otherwise leaves it alone. All readers share one cursor, so
 * an event taken by one reader is gone for the others.
 */
#include "engine/ui/keyboard_event.h"

#include "engine/text/utf16.h"

namespace engine {

void KeyboardEvents::Refresh() {
    World& w = World::Current();
    // Later calls in the same frame keep the list and the cursor. A new frame drops the events
    // nobody took.
    if (frame == w.frame()) return;
    frame = w.frame();
    events.clear();
    next = 0;
    InputQueue& in = InputQueue::Get();
    int mods = EventModifiers::None;
    if (in.keyHeld(KeyCode::LeftShift) || in.keyHeld(KeyCode::RightShift)) mods |= EventModifiers::Shift;
    if (in.keyHeld(KeyCode::LeftControl) || in.keyHeld(KeyCode::RightControl)) mods |= EventModifiers::Control;
    if (in.keyHeld(KeyCode::LeftAlt) || in.keyHeld(KeyCode::RightAlt)) mods |= EventModifiers::Alt;
    if (in.keyHeld(kLeftCommand) || in.keyHeld(kRightCommand)) mods |= EventModifiers::Command;
    auto modifierKey = [](int k) {
        return (k >= int(KeyCode::RightShift) && k <= int(KeyCode::LeftAlt)) || k == int(kLeftCommand) || k == int(kRightCommand);
    };
    for (int k = 1; k < InputQueue::kKeyCount; ++k) {
        if (!in.keyDown(KeyCode(k)) || modifierKey(k)) continue;
        if (k >= int(KeyCode::Mouse0) && k <= int(KeyCode::Mouse6)) continue;
        Event e;
        e.type = EventType::KeyDown;
        e.keyCode = KeyCode(k);
        e.modifiers = mods;
        events.push_back(e);
    }
    const std::string& typed = in.inputString();
    for (size_t i = 0; i < typed.size();) {
        size_t n = 1;
        Event e;
        e.type = EventType::KeyDown;
        // Character events leave keyCode at None, so one keystroke can yield a key event and a
        // separate character event.
        e.character = text::DecodeUtf8(typed, i, n);
        e.modifiers = mods;
        events.push_back(e);
        i += n;
    }
    // A command pushed after this frame's first refresh stays in pendingCommands until the refresh
    // of a later frame.
    for (auto& c : pendingCommands) events.push_back(std::move(c));
    pendingCommands.clear();
}

bool Event::PopEvent(Event& out) {
    KeyboardEvents& k = World::Current().Service<KeyboardEvents>();
    k.Refresh();
    if (k.next >= k.events.size()) return false;
    out = k.events[k.next++];
    return true;
}

int Event::GetEventCount() {
    KeyboardEvents& k = World::Current().Service<KeyboardEvents>();
    k.Refresh();
    return int(k.events.size() - k.next);
}

void Event::PushCommand(std::string name, bool execute) {
    Event e;
    e.type = execute ? EventType::ExecuteCommand : EventType::ValidateCommand;
    e.commandName = std::move(name);
    World::Current().Service<KeyboardEvents>().pendingCommands.push_back(std::move(e));
}

}  // namespace engine
