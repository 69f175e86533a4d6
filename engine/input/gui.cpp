#include "engine/input/gui.h"

#include "engine/application.h"
#include "engine/input/input.h"

namespace engine {

Color GUI::color = Color::white();

GuiBehaviour::GuiBehaviour() { ImmediateGui::Get().Add(this); }
GuiBehaviour::GuiBehaviour(const GuiBehaviour& other) : Behaviour(other) { ImmediateGui::Get().Add(this); }

ImmediateGui::ImmediateGui() {
    World::Current().AddHook(FramePhase::Render, [this] { RunPass(); });
}

bool ImmediateGui::AddButton(const Rect& r, std::string text) {
    m_buttons.push_back({r, std::move(text)});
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
        if (input.mouseUp(0)) m_current.push_back({input.mousePosition().x, float(Screen::height()) - input.mousePosition().y});
    }
    m_taken.assign(m_current.size(), false);
    m_labels.clear();
    m_buttons.clear();
    std::erase_if(m_behaviours, [](const Ref<GuiBehaviour>& b) { return !b; });
    auto behaviours = m_behaviours;  // a pass may add behaviours
    for (auto& ref : behaviours)
        if (GuiBehaviour* b = ref.get(); b && b->isActiveAndEnabled() && !b->IsDestroying()) b->OnGUI();
    m_current.clear();
}

}  // namespace engine
