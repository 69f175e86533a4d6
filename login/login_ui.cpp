#include "login/login_ui.h"

#include "login/login_hooks.h"

namespace LoginUi {

void ClickBinding::Bind(engine::GameObject* panel, engine::Button* button, Action action) {
    if (!button) return;
    engine::GameObject* target = button->gameObject();
    if (LoginHost::AddClick(panel, target, action)) return;
    Unbind();
    m_button = button;
    engine::Ref<engine::GameObject> clicked(target);
    m_listener = button->onClick.AddListener([action, clicked] {
        if (action) action(clicked.get());
    });
}

void ClickBinding::Unbind() {
    if (engine::Button* b = m_button.get()) b->onClick.RemoveListener(m_listener);
    m_button.reset();
    m_listener = 0;
}

}  // namespace LoginUi
