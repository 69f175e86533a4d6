-- The login panel's table: the view behaviour the panel manager adds calls Awake with the
-- panel, then Start. The panel's own component binds the login buttons; the scripts bind the
-- logo (a click) and the version line (held a second).
ui_login_panel = {}

function ui_login_panel.Awake(go)
    ui_login_panel.gameObject = go
    ui_login_panel.view = go:GetComponent("LuaBehaviour")
end

function ui_login_panel.Start()
    local root = ui_login_panel.gameObject.transform
    local view = ui_login_panel.view
    ui_login_panel.account = root:Find("Node_Login/Panel_Account/InputField_Account"):GetComponent("InputField")
    view:AddClick(root:Find("Obj_LogoImg").gameObject, ui_login_panel.OnLogoClick, ui_login_panel)
    view:AddLongClick(root:Find("Text_VersionNumber").gameObject, 1, ui_login_panel.OnVersionHeld)
end

function ui_login_panel:OnLogoClick(logo)
    local account = self.account.text
    local valid = ClientFramework.LuaHelper.IsValidName(account)
    DebugLog.LogFormat("ui_login_panel: logo clicked, account '{0}' {1}", account, valid and "valid" or "refused")
end

function ui_login_panel.OnVersionHeld(line)
    DebugLog.LogFormat("ui_login_panel: version {0}", Application.version)
end

function ui_login_panel.OnDestroy()
    ui_login_panel.gameObject = nil
    ui_login_panel.view = nil
end
