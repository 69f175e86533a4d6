-- The town sample, once the game is entered with the setting "TownSample": the scripts switch to
-- the town, create the own player at "PF_Born" (its model casting the projector's shadow), walk it
-- to "PF_Home", run the go-home sequence (the door opens with its sound, the player walks in) and,
-- when it completes, write a capture into the device folder.

local S = SceneSchedulerNative
local TOWN = 11 -- the town's scene-set alias

TownSample = {}

local function log(fmt, ...)
    DebugLog.LogFormat("TownSample: " .. fmt, ...)
end

function TownSample.Start()
    if TownSample.started or PlayerPrefsX.Get("TownSample") == nil then return end
    TownSample.started = true
    S.AddScene(TOWN, "Scenes_Town")
    S.SetMainScene(TOWN, "Scenes_Town")
    S.Goto(TOWN, nil, TownSample.Arrived, nil, 0)
end

function TownSample.Arrived()
    local town = GameTownSceneControl.GetInst()
    TownSample.town = town
    town:SetClickObjCallbackLuaFunc(TownSample, nil, nil, TownSample.OnStopMove, TownSample.OnSync, nil)
    town:SetLoadModelOkFunc(TownSample.OnModel)
    local _, born = town:GetSceneObjPos(SceneObjEnum.PF_Born)
    log("in the town, own player at PF_Born {0}", tostring(born))
    town:CreateOwnPlayer("TownRobot", 100, 1001, "Vosk", born, false, true, 100)
    town:EnterTownWithNoAni()
end

function TownSample.OnModel(id, kind)
    if kind ~= LoadModelType.OwnPlayer then return end
    local town = TownSample.town
    -- The model casts the projector's shadow in place of its blob.
    town:ResetModelShadowCaster()
    local _, home = town:GetSceneObj(SceneObjEnum.PF_Home)
    log("model of {0} arrived, walking to PF_Home: {1}", id, tostring(town:OwnPlayerGotoObj(home)))
end

function TownSample:OnSync(destination)
    log("destination reported {0}", tostring(destination))
end

function TownSample:OnStopMove(target)
    log("arrived at {0}, going home", target.name)
    self.town:TryPlayGoHome(2.5, TownSample.OnHome)
end

function TownSample.OnHome()
    local town = TownSample.town
    local _, pos = town:GetOwnPlayerPos()
    UITools.CaptureScreen({ x = 0, y = 0, width = Screen.width, height = Screen.height })
    log("home at {0}, capture {1}", tostring(pos), Application.persistentDataPath .. "/ScreenShot.png")
end
