#pragma once
// The login queue panel: a text (the queue position) and one button that cancels the queue.
// LoginQueueUI is the process-wide front that opens, updates and closes the bundle panel
// "UI_LoginQueue_Panel"; UI_LoginQueue_Panel_Update is the panel's component.
#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "login/login_ui.h"

class UI_LoginQueue_Panel_Update : public engine::Behaviour {
public:
    using Action = LoginUi::Action;

    // Template references: the text, the button and the button's label (worded by the template).
    engine::Ref<engine::Text> m_TextContent;
    engine::Ref<engine::Button> m_Btn;
    engine::Ref<engine::Text> m_TextBtn;

    // Shows the text and binds the button to the action, or to ButtonFunc when none is given.
    void ShowContent(const std::string& text, Action action);
    void UpdateContent(const std::string& text);
    // Removes and destroys the panel as a local panel, so its bundle stays loaded.
    void CloseUI();
    void ButtonFunc(engine::GameObject* clicked) { CloseUI(); }
    void ButtonClick() {}

    UI_LoginQueue_Panel_Update() = default;
    UI_LoginQueue_Panel_Update(const UI_LoginQueue_Panel_Update& other)
        : engine::Behaviour(other), m_TextContent(other.m_TextContent), m_Btn(other.m_Btn), m_TextBtn(other.m_TextBtn) {}
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    LoginUi::ClickBinding m_click;
};

class LoginQueueUI {
public:
    static constexpr const char* kPanelPath = "UI_LoginQueue_Panel";
    static LoginQueueUI& Instance();

    void ShowLoginQueueUI(const std::string& text, UI_LoginQueue_Panel_Update::Action action);
    void UpdateContent(const std::string& text);
    void CloseNoticeUI();
    UI_LoginQueue_Panel_Update* panel() const { return m_UI_Ctrl.get(); }
    bool loading() const { return m_loading; }
    // Forgets the panel and a request still on its way (a new world).
    void Reset() { *this = LoginQueueUI(); }

private:
    engine::Ref<UI_LoginQueue_Panel_Update> m_UI_Ctrl;
    bool m_loading = false;         // the panel was requested and has not arrived
    bool m_closeOnArrival = false;  // closed while it loaded
    std::string m_text;
    UI_LoginQueue_Panel_Update::Action m_action;
};
