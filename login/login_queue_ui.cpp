#include "login/login_queue_ui.h"

#include "engine/log.h"
#include "login/login_hooks.h"

void UI_LoginQueue_Panel_Update::ShowContent(const std::string& text, Action action) {
    m_TextContent = text;
    Action bound = action ? std::move(action) : Action([this](engine::GameObject* clicked) { ButtonFunc(clicked); });
    engine::GameObject* button = m_Btn.get() ? m_Btn.get() : gameObject();
    if (!LoginHost::AddClick(gameObject(), button, bound)) m_bound = std::move(bound);
}

void UI_LoginQueue_Panel_Update::OnButtonClicked() {
    if (!m_bound) return;
    Action action = m_bound;  // the action may close the panel
    action(m_Btn.get() ? m_Btn.get() : gameObject());
}

void UI_LoginQueue_Panel_Update::CloseUI() { LoginHost::ClosePanel(gameObject(), true); }

LoginQueueUI& LoginQueueUI::Instance() {
    static LoginQueueUI* instance = new LoginQueueUI();
    return *instance;
}

void LoginQueueUI::ShowLoginQueueUI(const std::string& text, UI_LoginQueue_Panel_Update::Action action) {
    if (UI_LoginQueue_Panel_Update* ctrl = m_UI_Ctrl.get()) {
        ctrl->ShowContent(text, std::move(action));
        return;
    }
    m_text = text;
    m_action = std::move(action);
    m_closeOnArrival = false;
    if (m_loading) return;  // the panel on its way shows the latest request
    m_loading = true;
    LoginHost::CreatePanel(kPanelPath, false, [this](engine::GameObject* panel) {
        m_loading = false;
        if (!panel) return;
        UI_LoginQueue_Panel_Update* ctrl = panel->GetComponent<UI_LoginQueue_Panel_Update>();
        if (m_closeOnArrival) {
            // Closed while it loaded: showing it now would offer a cancel that logs an entered
            // player out.
            m_closeOnArrival = false;
            LoginHost::ClosePanel(panel, true);
            return;
        }
        m_UI_Ctrl = ctrl;
        if (ctrl) ctrl->ShowContent(m_text, std::move(m_action));
        m_action = {};
    });
}

void LoginQueueUI::UpdateContent(const std::string& text) {
    if (UI_LoginQueue_Panel_Update* ctrl = m_UI_Ctrl.get()) ctrl->UpdateContent(text);
}

void LoginQueueUI::CloseNoticeUI() {
    if (UI_LoginQueue_Panel_Update* ctrl = m_UI_Ctrl.get()) {
        ctrl->CloseUI();
        m_UI_Ctrl.reset();
    } else if (m_loading) {
        m_closeOnArrival = true;
        m_action = {};
    }
}
