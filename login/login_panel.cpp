#include "login/login_panel.h"

#include "login/login_hooks.h"

void UI_Login_Panel_Update::CloseUI() { LoginHost::ClosePanel(gameObject(), false); }
