#pragma once
// The login screen: the bundle panel "ui_login_panel" and its component.
#include "engine/object.h"

class UI_Login_Panel_Update : public engine::Behaviour {
public:
    // Closes the panel as a bundle panel.
    void CloseUI();
};
