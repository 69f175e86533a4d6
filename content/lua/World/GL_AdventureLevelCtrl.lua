-- The scripts' adventure module: enters an adventure level (scene set, own player and pet,
-- event nodes, the node range at the level's event root, wandering non-player characters and a
-- monster that walks to the player), switches between the level and the world map "Kestova",
-- and previews creatures for the development test scene.

local S = SceneSchedulerNative

GL_AdventureLevelCtrl = {
    LEVEL = 11, MAP = 12, -- scene aliases
    NPC = 1, MONSTER = 2, PREVIEW = 99, -- event node indexes
    USER = 7001,
    entered = {}, -- what the level reported to the scripts, in order
}
local M = GL_AdventureLevelCtrl

local function Note(text)
    M.entered[#M.entered + 1] = text
    DebugLog.LogFormat("GL_AdventureLevelCtrl: {0}", text)
end

function M.DefineScenes()
    if M.defined then return end
    M.defined = true
    S.AddScene(M.LEVEL, "Scenes_Adventure")
    S.SetMainScene(M.LEVEL, "Scenes_Adventure")
    S.AddScene(M.MAP, "Scenes_Kestova")
    S.SetMainScene(M.MAP, "Scenes_Kestova")
end

-- ---- entering the level ----

function M.AdventureEnter(self, areaId, cloneId)
    M.areaId, M.cloneId = areaId, cloneId
    M.DefineScenes()
    S.Goto(M.LEVEL, nil, function() M.OnLevelLoaded() end, nil, 0)
end

function M.ChangeScene(self, which)
    if which == 1 then
        S.Goto(M.LEVEL, nil, function() M.OnLevelLoaded() end, nil, 0)
    elseif which == 2 then
        S.Goto(M.MAP, nil, function() M.OnMapLoaded() end, nil, 0)
    end
end

function M.OnLevelLoaded()
    if not M.listening then -- the event table is there once the start has completed
        M.listening = true
        EventManager.AddListener("AdventureNpcRandomWalkTargetPos", M.OnWander)
    end
    local ctrl = S.Find("AdventureLevel"):GetComponent("AdventureLevelCtrl")
    M.ctrl = ctrl
    ctrl:SetEventRangeFunc(M.OnAreaEnter, M.OnAreaExit, M.OnAreaStay)
    ctrl:InitLevel()
    local born = Vector3.New(0, 0, 0)
    ctrl:CreateOwnPlayer("Pilgrim", 100, M.USER, "Pilgrim", born, 0, false, false)
    ctrl:CreatePet("Pilgrim", 60, M.USER, born, false)
    ctrl:ResetCameraPos(born)
    ctrl:SetCameraPosLeftLimitObj(S.Find("LeftLimit"))
    ctrl:SetCameraPosRightLimitObj(S.Find("RightLimit"))
    -- The node range at the event root: a box the player walks into, facing the node.
    local range = S.Find("EventRootNode/Range_1"):GetComponent("NodeRange")
    range:SetRangeType(eNodeRangeType.Box)
    range:SetRangeLength(4, 6, 4)
    M.LoadNodes()
    Note("level " .. tostring(M.cloneId) .. " entered")
end

function M.LoadNodes()
    local ctrl = M.ctrl
    ctrl:LoadNode("Pilgrim", 100, S.Find("NodePos_1").transform, M.NPC, true, true, M.OnNodeModel)
    ctrl:LoadNode("Mossback", 120, S.Find("NodePos_2").transform, M.MONSTER, true, true, M.OnNodeModel)
    ctrl:LetNodeStartMonsterEvent(M.MONSTER)
end

function M.OnNodeModel(index, model, node)
    Note("node " .. index .. " model " .. (model and model.name or "none") .. " on " .. node.name)
    if index == M.NPC then M.ctrl:LetNpcRandomWalk(M.NPC, S.Find("NodePos_1").transform.position, 6) end
end

-- ---- area, monster and wandering reports ----

function M.OnAreaEnter(obj)
    Note("enter " .. obj.name)
    if M.onEnter then M.onEnter(obj) end
end

function M.OnAreaExit(obj) Note("exit " .. obj.name) end

function M.OnAreaStay(obj, facing)
    if M.lastFacing ~= facing then
        M.lastFacing = facing
        Note("stay " .. obj.name .. (facing and " facing" or " not facing"))
    end
end

function M.OnWander(index, target)
    M.wanders = (M.wanders or 0) + 1
    if M.wanders == 1 then Note("node " .. index .. " wanders") end
end

-- The monster comes to the player; its contact arrives through the enter callback.
function M.CallMonster()
    local ok, inRange = M.ctrl:NodeMonsterMoveToPlayer(M.MONSTER)
    Note("monster walks " .. tostring(ok) .. " in range " .. tostring(inRange))
    if not ok and inRange then M.ctrl:CallNodeStartMonsterEvent(M.MONSTER) end
end

-- ---- the world map ----

function M.OnMapLoaded()
    M.map = S.Find("Kestova"):GetComponent("AdventureMapCtrl")
    M.challenge = S.Find("Challenge"):GetComponent("AdvChallengeCtrl")
    M.map:InitCallback(M.OnMapTap, M)
    M.map.IsCanMoveCamera = true
    M.challenge.LuaSelf = M
    M.challenge.TapAction = M.OnBossTap
    Note("map opened")
    if M.onMap then M.onMap() end
end

function M.OnMapTap(self, name)
    Note("map tap " .. name)
    if M.onMapTap then M.onMapTap(name) end
end

function M.OnBossTap(self, name) Note("boss tap " .. name) end

-- ---- the development test scene ----

function M.Test() M.CallMonster() end

function M.Test2() M.ChangeScene(nil, 2) end

local function UnitRow(id)
    local bytes = ClientFramework.ResourceManager.LoadMultiVersionConfig("normal/Unit")
    if bytes == nil then return nil end
    local t = json.decode(bytes)
    for i, rowId in ipairs(t.id) do
        if rowId == id then return { model = t.model[i], scale = t.scale[i], name = t.name[i] } end
    end
end

function M.DebugShowBossShow(id, yOffset, needMask)
    local row = UnitRow(id)
    Note("boss show " .. id .. " " .. (row and row.name or "unknown"))
end

function M.DebugLoadNode(id, move)
    local row = UnitRow(id)
    if row == nil or M.ctrl == nil then return end
    M.ctrl:LoadNode(row.model, row.scale, S.Find("NodePos_1").transform, M.PREVIEW, true, move, M.OnNodeModel)
end
