#include "login/login_queue_ui.h"

#include "engine/log.h"
#include "login/login_hooks.h"

void UI_LoginQueue_Panel_Update::ShowContent(const std::string& text, Action action) {
    UpdateContent(text);
    if (!action) action = [this](engine::GameObject* clicked) { ButtonFunc(clicked); };
    m_click.Bind(gameObject(), m_Btn.get(), std::move(action));
}

void UI_LoginQueue_Panel_Update::UpdateContent(const std::string& text) {
    if (engine::Text* t = m_TextContent.get()) t->SetText(text);
}

void UI_LoginQueue_Panel_Update::CloseUI() { LoginHost::ClosePanel(gameObject(), true); }

void UI_LoginQueue_Panel_Update::Deserialize(const nlohmann::json& fields) {
    LoginUi::ReadRef(fields, "m_TextContent", m_TextContent);
    LoginUi::ReadRef(fields, "m_Btn", m_Btn);
    LoginUi::ReadRef(fields, "m_TextBtn", m_TextBtn);
}

void UI_LoginQueue_Panel_Update::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_TextContent);
    map.Remap(m_Btn);
    map.Remap(m_TextBtn);
}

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
