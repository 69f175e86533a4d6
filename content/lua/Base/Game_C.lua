-- The game table the host calls by name: OnInitOK after the start, Clear before a reset.
Game = {}

require("Login/LoginGame")
require("Login/LoginDemo")
require("Notice/NoticeFetch")
require("Widgets/WidgetSample")
-- The battle's actors by force and slot, shown and hidden by the skill timelines.
require("Battle/Battle")
-- The sample battle starts once the game is entered (EnterGame) with the setting "BattleSample".
-- The battle display: health bars, floating numbers, the count-down.
require("Battle/BattleHud")
require("Battle/BattleDemo")
-- The dialogue module the native stages call; its sample plays once the game is entered with the
-- setting "DialogueSample".
require("Battle/GL_DialogueCtrl")
require("UI/TutorialSample")
require("World/WorldSample")
require("World/AdventureSample")
-- The town sample starts once the game is entered, with the setting "TownSample".
require("World/TownSample")
require("Widgets/ChatSample")

function Game.OnInitOK()
    DebugLog.LogFormat("Game.OnInitOK: {0}", json.encode({ frames = FrameCounter.frames }))
    -- The update screen waits for the privacy consent before the login.
    ClientFramework.GameManager.IsPrivacyOk = true
    -- The login screen's script side; the update screen opens the panel once the update is done.
    require("UI/ui_login_panel")
    LoginDemo.Start()
    WidgetSample.Start()
    TutorialSample.Start()
    WorldSample.Start()
    AdventureSample.Start()
    ChatSample.Start()
    NoticeFetch.Start()
end

function Game.Clear()
    UpdateBeat:Remove(FrameCounter.OnUpdate, FrameCounter)
    DebugLog.LogFormat("Game.Clear: after {0} frames", FrameCounter.frames)
end
