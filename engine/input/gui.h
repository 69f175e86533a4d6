#pragma once
// The immediate-mode GUI of debug overlays and test scenes: behaviours draw labels and buttons
// in their OnGUI pass, once per frame after rendering; rectangles are pixels from the top-left
// corner, y down. A button reports true in the pass that follows a click inside its rectangle:
// a released mouse button 0 (or first touch) there, or a test's ClickAt/Click.
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/world.h"

namespace engine {

// A behaviour with a GUI pass.
class GuiBehaviour : public Behaviour {
public:
    GuiBehaviour();
    GuiBehaviour(const GuiBehaviour& other);
    virtual void OnGUI() {}
};

class ImmediateGui : public WorldService {
public:
    struct Label {
        Rect rect;
        std::string text;
        Color color;
    };
    struct Button {
        Rect rect;
        std::string text;
    };
    ImmediateGui();
    static ImmediateGui& Get() { return World::Current().Service<ImmediateGui>(); }

    // A click at a GUI point (top-left origin) or at the centre of a rectangle, seen by the next pass.
    void ClickAt(glm::vec2 guiPoint) { m_clicks.push_back(guiPoint); }
    void Click(const Rect& rect) { ClickAt(rect.center()); }

    // What the last pass drew.
    const std::vector<Label>& labels() const { return m_labels; }
    const std::vector<Button>& buttons() const { return m_buttons; }

    void Add(GuiBehaviour* b) { m_behaviours.emplace_back(b); }
    void RunPass();

    // Used by GUI::* inside a pass.
    void AddLabel(const Rect& r, std::string text, Color color) { m_labels.push_back({r, std::move(text), color}); }
    bool AddButton(const Rect& r, std::string text);

private:
    std::vector<Ref<GuiBehaviour>> m_behaviours;
    std::vector<glm::vec2> m_clicks;    // waiting for the next pass
    std::vector<glm::vec2> m_current;   // seen by this pass
    std::vector<bool> m_taken;
    std::vector<Label> m_labels;
    std::vector<Button> m_buttons;
};

struct GUI {
    static Color color;
    static void Label(const Rect& rect, std::string text) { ImmediateGui::Get().AddLabel(rect, std::move(text), color); }
    static bool Button(const Rect& rect, std::string text) { return ImmediateGui::Get().AddButton(rect, std::move(text)); }
};

}  // namespace engine
