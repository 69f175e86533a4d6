#pragma once
// The immediate-mode GUI of debug overlays and test scenes: behaviours draw labels, boxes and
// buttons in their OnGUI pass, once per frame after layout; rectangles are pixels from the
// top-left corner, y down. A button reports true in the pass that follows a click inside its
// rectangle: a released mouse button 0 (or first touch) there, or a test's ClickAt/Click.
//
// What a pass drew is drawn over everything else on the screen in its order, tinted by
// GUI::color and cut to its rectangle: a label's text wraps from the top-left; a box is a dark
// panel with its text centred at the top, a button a grey one with its text in the middle.
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/render/types.h"
#include "engine/world.h"

namespace engine {

class GuiDrawer;

// A behaviour with a GUI pass.
class GuiBehaviour : public Behaviour {
public:
    GuiBehaviour();
    GuiBehaviour(const GuiBehaviour& other);
    virtual void OnGUI() {}
};

class ImmediateGui : public WorldService {
public:
    enum class Kind { Label, Box, Button };
    struct Element {
        Kind kind;
        Rect rect;
        std::string text;
        Color color;
    };
    ImmediateGui();
    ~ImmediateGui() override;
    static ImmediateGui& Get() { return World::Current().Service<ImmediateGui>(); }

    // A click at a GUI point (top-left origin) or at the centre of a rectangle, seen by the next pass.
    void ClickAt(glm::vec2 guiPoint) { m_clicks.push_back(guiPoint); }
    void Click(const Rect& rect) { ClickAt(rect.center()); }

    // What the last pass drew, in its order; its labels and buttons alone.
    const std::vector<Element>& elements() const { return m_elements; }
    std::vector<Element> labels() const { return Of(Kind::Label); }
    std::vector<Element> buttons() const { return Of(Kind::Button); }

    void Add(GuiBehaviour* b) { m_behaviours.emplace_back(b); }
    void RunPass();

    // Used by GUI::* inside a pass.
    void Add(Kind kind, const Rect& r, std::string text, Color color) { m_elements.push_back({kind, r, std::move(text), color}); }
    bool AddButton(const Rect& r, std::string text, Color color);

private:
    std::vector<Element> Of(Kind kind) const;
    std::vector<Ref<GuiBehaviour>> m_behaviours;
    std::vector<glm::vec2> m_clicks;    // waiting for the next pass
    std::vector<glm::vec2> m_current;   // seen by this pass
    std::vector<bool> m_taken;
    std::vector<Element> m_elements;
    std::unique_ptr<GuiDrawer> m_drawer;
};

struct GUI {
    static Color color;
    static void Label(const Rect& rect, std::string text) { ImmediateGui::Get().Add(ImmediateGui::Kind::Label, rect, std::move(text), color); }
    static void Box(const Rect& rect, std::string text) { ImmediateGui::Get().Add(ImmediateGui::Kind::Box, rect, std::move(text), color); }
    static bool Button(const Rect& rect, std::string text) { return ImmediateGui::Get().AddButton(rect, std::move(text), color); }
};

}  // namespace engine
