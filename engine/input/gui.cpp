/*
 * Runs the GUI pass in each frame's layout phase: it gathers the waiting clicks, empties the
 * element list and calls OnGUI on the live, enabled behaviours, whose draw calls fill the list
 * again. Buttons are tested against the pass's clicks while they are being added, so drawing and
 * hit testing are one step. The list stays after the pass, for the drawer to read.
 */
#include "engine/input/gui.h"

#include "engine/application.h"
#include "engine/input/gui_drawer.h"
#include "engine/input/input.h"

namespace engine {

Color GUI::color = Color::white();

GuiBehaviour::GuiBehaviour() { ImmediateGui::Get().Add(this); }
GuiBehaviour::GuiBehaviour(const GuiBehaviour& other) : Behaviour(other) { ImmediateGui::Get().Add(this); }

// The pass runs before the frame is drawn, so that the frame shows what it drew.
ImmediateGui::ImmediateGui() : m_drawer(std::make_unique<GuiDrawer>(*this)) {
    World::Current().AddHook(FramePhase::Layout, [this] { RunPass(); });
}

ImmediateGui::~ImmediateGui() = default;

std::vector<ImmediateGui::Element> ImmediateGui::Of(Kind kind) const {
    std::vector<Element> out;
    for (const Element& e : m_elements)
        if (e.kind == kind) out.push_back(e);
    return out;
}

bool ImmediateGui::AddButton(const Rect& r, std::string text, Color color) {
    Add(Kind::Button, r, std::move(text), color);
    // Buttons are tested in draw order, so where two overlap, the one drawn first gets the click.
    for (size_t i = 0; i < m_current.size(); ++i)
        if (!m_taken[i] && r.Contains(m_current[i])) {
            m_taken[i] = true;  // one click presses one button
            return true;
        }
    return false;
}

void ImmediateGui::RunPass() {
    m_current = std::move(m_clicks);
    m_clicks.clear();
    if (World* w = World::TryCurrent(); w && w->FindService<InputQueue>()) {
        InputQueue& input = InputQueue::Get();
        // The flip turns y up into y down: on a screen 600 high, a release at y 590 becomes a
        // click at 10.
        if (input.mouseUp(0)) m_current.push_back({input.mousePosition().x, float(Screen::height()) - input.mousePosition().y});
    }
    m_taken.assign(m_current.size(), false);
    m_elements.clear();
    std::erase_if(m_behaviours, [](const Ref<GuiBehaviour>& b) { return !b; });
    auto behaviours = m_behaviours;  // a pass may add behaviours
    for (auto& ref : behaviours)
        if (GuiBehaviour* b = ref.get(); b && b->isActiveAndEnabled() && !b->IsDestroying()) b->OnGUI();
    m_current.clear();
}

}  // namespace engine
