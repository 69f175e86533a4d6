-- The demo's player. With the setting "LoginDemo" ({"mode": ..., "login": "host:port",
-- "game": "host:port", "account": ..., "password": ...}) it drives the login screen as a player
-- would, once the screen is up:
--   "account"    types the account and password, keeps "remember" on and presses the login button;
--                once in game it logs out to the launcher and logs in again as "remembered";
--   "remembered" presses the login button with the fields as the screen filled them;
--   "channel"    waits for the channel login and presses the enter button.
-- The host then picks or creates a role and enters; once in game it calls a server script, the
-- call encoded with "pb" as a message of Rpc.proto (the dev server sends it back as it came).

LoginDemo = {}

local kReturned = "LoginDemo.Returned"
local pb = require("pb")
assert(pb.load(require("Login/RpcSchema")))

function LoginDemo.Start()
    local demo = PlayerPrefsX.Get("LoginDemo")
    if demo == nil then return end
    LoginDemo.demo = demo
    LoginDemo.mode = demo.mode or "account"
    -- Back from the launcher after the account login: in again from the remembered fields.
    if LoginDemo.mode == "account" and PlayerPrefsX.HasKey(kReturned) then
        PlayerPrefsX.DeleteKey(kReturned)
        LoginDemo.mode = "remembered"
        LoginDemo.back = true
    end
    LoginDemo.frames = 0
    LoginDemo.started = true
    if LoginDemo.mode ~= "channel" then
        -- The server the account logs in to; the enter button sets it from the chosen server.
        Client.Zone = 1
        Client.ZoneName = "dev"
        Client.LoginUrls = { demo.login }
        Client.GameUrls = { demo.game }
    end
    UpdateBeat:Add(LoginDemo.OnUpdate, LoginDemo)
end

local function Find(root, path)
    local t = root:Find(path)
    return t and t.gameObject
end

function LoginDemo:OnUpdate(dt)
    self.frames = self.frames + 1
    local panel = ui_login_panel and ui_login_panel.gameObject
    -- A few frames for the screen to fill its fields and the channel login to answer.
    if panel == nil or self.frames < 20 then return end
    local root = panel.transform
    if self.mode == "channel" then
        local enter = Find(root, "Node_SwitchServer/Button_EnterGame")
        if enter == nil or not enter.activeInHierarchy then return end
        DebugLog.LogFormat("LoginDemo: the channel login answered; pressing enter on {0}",
            Find(root, "Node_SwitchServer/Panel_Server/Text_SelectServerName"):GetComponent("Text").text)
        self:Press(enter)
        return
    end
    local account = Find(root, "Node_Login/Panel_Account/InputField_Account"):GetComponent("InputField")
    local password = Find(root, "Node_Login/Panel_Account/InputField_Password"):GetComponent("InputField")
    if self.mode == "account" then
        DebugLog.LogFormat("LoginDemo: typing the account {0}", self.demo.account)
        account.text = self.demo.account
        password.text = self.demo.password
        Find(root, "Node_Login/Panel_Account/Toggle_RemPassword"):GetComponent("Toggle").isOn = true
    else
        DebugLog.LogFormat("LoginDemo: the screen remembered the account {0} and {1}", account.text,
            password.text ~= "" and "its password" or "no password")
    end
    self:Press(Find(root, "Node_Login/Panel_Account/Button_Login"))
end

function LoginDemo:Press(button)
    UpdateBeat:Remove(LoginDemo.OnUpdate, LoginDemo)
    button:GetComponent("Button").onClick:Invoke()
end

function LoginDemo.OnEntered(player)
    if LoginDemo.started then player:CallServerScript(pb.encode("rpc.ScriptCall", { name = "hello", serial = 1 })) end
end

function LoginDemo.OnRpc(buff)
    local call, err = pb.decode("rpc.ScriptCall", buff)
    if call == nil then
        DebugLog.LogWarningFormat("LoginDemo: the server's answer does not read: {0}", err)
        return
    end
    DebugLog.LogFormat("LoginDemo: the server answered \"{0}\" to call {1}; third pay offered: {2}", call.name,
        call.serial, tostring(LuaHelper.IsSupporThirdPay()))
    if LoginDemo.mode == "account" and not LoginDemo.back then
        -- Once per account run: out to the launcher, whose login screen comes back.
        PlayerPrefsX.Set(kReturned, true)
        DebugLog.LogFormat("LoginDemo: logging out to the launcher")
        LoginManager.Instance:Logout()
    end
end
