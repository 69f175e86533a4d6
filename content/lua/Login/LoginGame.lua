-- The scripts' side of the login flow: the host calls these tables by name when a role has been
-- entered or must be created, when the player logs in or out, for every reported value change,
-- for the server's script calls, and when the player asks for a login notice there is none of.

EnterGame = {}

-- ok: a role was entered; false: the account has no role yet and one is created.
function EnterGame.Enter(ok)
    if not ok then
        local name = "Hero" .. tostring(os.time() % 10000)
        DebugLog.LogFormat("EnterGame: the account has no role, creating {0}", name)
        RoleController.Instance:CreateRole(name, 1)
        return
    end
    DebugLog.LogFormat("EnterGame: entered the game")
    -- The game takes over the screen: the login screen goes, and the connecting overlay's last
    -- request (left for the scripts) is taken down.
    LoginManager.Instance:CloseLogin()
    if UI_Waiting_Panel_Manager ~= nil then
        UI_Waiting_Panel_Manager.GetInstance():HideUI(FloatType.NETCONNECTING)
    end
    if BattleDemo ~= nil then BattleDemo.Start() end
    if TownSample ~= nil then TownSample.Start() end
    if GL_DialogueCtrl ~= nil then GL_DialogueCtrl.StartSample() end
end

Player = {}

function Player.OnLogin(player)
    Player.view = player
    DebugLog.LogFormat("Player: in game as role {0}", tostring(player.Id))
    if LoginDemo ~= nil then LoginDemo.OnEntered(player) end
end

function Player.OnLogout(player)
    DebugLog.LogFormat("Player: logged out")
end

function Player.OnRelease(player)
    Player.view = nil
end

function Player.OnValueChange(player, key, change, source)
    DebugLog.LogFormat("Player: value {0} changed by {1} (source {2})", key, tostring(change), source)
end

Guild = {}

function Guild.OnValueChange(guild, key, change, source)
    DebugLog.LogFormat("Guild: {0} value {1} changed by {2}", guild.Name, key, tostring(change))
end

Rpc = {}

-- The server's answers to CallServerScript: opaque bytes the scripts pair themselves.
function Rpc.OnCallScript(buff)
    DebugLog.LogFormat("Rpc: {0} bytes from the server", #buff)
    if LoginDemo ~= nil then LoginDemo.OnRpc(buff) end
end

UICtrlManager = {}

function UICtrlManager.ShowNoLoginNoticeHint()
    DebugLog.LogFormat("UICtrlManager: there is no login notice")
end
