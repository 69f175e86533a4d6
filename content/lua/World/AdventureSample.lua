-- The adventure sample: with the setting "AdventureSample" the scripts enter level 111, walk the
-- own player into the node range at the level's event root, let the monster come to the player
-- (its contact arrives through the area callback), then open the world map, focus the first
-- boss, go back and tap an entry of the map.

require("World/GL_AdventureLevelCtrl")

local M = GL_AdventureLevelCtrl
AdventureSample = { frames = 0, state = "loading", wait = 0 }
local A = AdventureSample

local function Log(text) DebugLog.LogFormat("AdventureSample: {0}", text) end

local function Go(state, wait)
    A.state, A.wait = state, wait or 0
end

function A.Start()
    if PlayerPrefsX.Get("AdventureSample") == nil then return end
    M.onEnter = A.OnEnter
    M.onMap = function() Go("focus", 10) end
    M.onMapTap = function(name)
        Log("the map took the tap on " .. name)
        Go("done")
    end
    UpdateBeat:Add(A.OnUpdate, A)
    M.AdventureEnter(nil, 1, 111)
end

function A.OnEnter(obj)
    if A.state == "walking" and obj.name == "Range_1" then
        Log("the player walked into " .. obj.name)
        M.CallMonster()
        Go("monster")
    elseif A.state == "monster" and obj.name == "Body" then
        Log("the monster touched the player (" .. obj.transform.parent.name .. ")")
        Go("to map", 30)
    end
end

local function ModelsArrived()
    local c = M.ctrl
    return c ~= nil and c.PlayerModelObj ~= nil and c:GetNodeModelObj(M.NPC) ~= nil and c:GetNodeModelObj(M.MONSTER) ~= nil
end

local function Tap(screen)
    Input.PushTouch(0, TouchPhase.Began, screen)
    A.pendingTap = screen
end

function A:OnUpdate()
    self.frames = self.frames + 1
    -- The sample takes the screen: the login screen goes once it is up.
    if ui_login_panel ~= nil and ui_login_panel.gameObject ~= nil then LoginManager.Instance:CloseLogin() end
    if self.pendingTap then
        Input.PushTouch(0, TouchPhase.Ended, self.pendingTap)
        self.pendingTap = nil
    end
    if self.wait > 0 then
        self.wait = self.wait - 1
        return
    end
    local state = self.state
    if state == "loading" then
        if ModelsArrived() then
            Log("player, pet and nodes are there")
            M.ctrl:LetOwnPlayerAutoGoTo(Vector3.New(12, 0, 0), nil)
            Go("walking")
        end
    elseif state == "to map" then
        M.ChangeScene(nil, 2)
        Go("map loading")
    elseif state == "focus" then
        M.challenge.EnableCtrl = true
        M.challenge:Focus(1, false)
        Log("focusing boss 1")
        Go("back", 90)
    elseif state == "back" then
        M.challenge:Back()
        M.challenge.EnableCtrl = false
        Go("tap", 90)
    elseif state == "tap" then
        local entry = SceneSchedulerNative.Find("MapFuncEnter/Entry_Level_111").transform.position
        local p = Camera.main:WorldToScreenPoint(entry)
        Tap(Vector2.New(p.x, p.y))
        Go("tapped")
    elseif state == "done" then
        Log("done after " .. self.frames .. " frames")
        UpdateBeat:Remove(A.OnUpdate, A)
        Go("finished")
    end
end
