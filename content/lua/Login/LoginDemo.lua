-- The demo's player: with the setting "LoginDemo" ({"login": "host:port", "game": "host:port",
-- "account": ..., "password": ...}) it logs in with the dev account as soon as the scripts run,
-- lets the host pick or create a role, and once in game calls a server script.

LoginDemo = {}

function LoginDemo.Start()
    local demo = PlayerPrefsX.Get("LoginDemo")
    if demo == nil then return end
    Client.Zone = 1
    Client.ZoneName = "dev"
    Client.LoginUrls = { demo.login }
    Client.GameUrls = { demo.game }
    local login = LoginManager.Instance
    login.Account = demo.account
    login.Password = demo.password
    LoginDemo.started = true
    DebugLog.LogFormat("LoginDemo: logging in as {0}", demo.account)
    login:Login()
end

function LoginDemo.OnEntered(player)
    if LoginDemo.started then player:CallServerScript("hello") end
end

function LoginDemo.OnRpc(buff)
    DebugLog.LogFormat("LoginDemo: the server answered \"{0}\"", buff)
end
