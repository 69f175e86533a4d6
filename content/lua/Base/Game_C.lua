-- The game table the host calls by name: OnInitOK after the start, Clear before a reset.
Game = {}

require("Login/LoginGame")
require("Login/LoginDemo")

function Game.OnInitOK()
    DebugLog.LogFormat("Game.OnInitOK: {0}", json.encode({ frames = FrameCounter.frames }))
    -- The update screen waits for the privacy consent before the login.
    ClientFramework.GameManager.IsPrivacyOk = true
    -- The login screen, until the login flow opens it itself.
    require("UI/ui_login_panel")
    ClientFramework.PanelManager.CreatePanel("ui_login_panel", function(self, panel)
        DebugLog.LogFormat("Game.OnInitOK: {0} is open", panel.name)
    end, Game)
    LoginDemo.Start()
end

function Game.Clear()
    UpdateBeat:Remove(FrameCounter.OnUpdate, FrameCounter)
    DebugLog.LogFormat("Game.Clear: after {0} frames", FrameCounter.frames)
end
