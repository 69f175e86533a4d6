-- The world sample: with the setting "WorldSample" the scripts define the scene sets of the town,
-- the map and the tactics view, switch to the town behind the loading screen while their own
-- preparation counts as the progress contributor, let the town's follow camera take the player,
-- then go to the map, back to the town, which is loaded already, and on to the tactics view.

require("UI/ui_loading_panel")

local S = SceneSchedulerNative
local PLACES = {
    { name = "town", scene = "Scenes_Town", ctrl = "TownCtrl", player = "Player", camera = "CameraRig/CameraNode/Main Camera" },
    { name = "map", scene = "Scenes_Map", ctrl = "MapCtrl", player = "Marker", camera = "MapRig/CameraNode/Main Camera" },
    { name = "tactics", scene = "Scenes_Tactics" },
}
local ROUTE = { 1, 2, 1, 3 } -- town, map, town again, tactics

WorldSample = { frames = 0, visits = 0, falls = 0, prepared = {} }

function WorldSample.Start()
    if PlayerPrefsX.Get("WorldSample") == nil then return end
    for alias, place in ipairs(PLACES) do
        S.AddScene(alias, place.scene)
        S.SetMainScene(alias, place.scene)
    end
    UpdateBeat:Add(WorldSample.OnUpdate, WorldSample)
    WorldSample.Go(ROUTE[1])
end

-- The scripts' preparation for a place takes 20 asks the first time, none later.
function WorldSample.Go(alias)
    local asks = 0
    local function contributor()
        asks = asks + 1
        if asks >= 20 then WorldSample.prepared[alias] = true end
        return WorldSample.prepared[alias] == true
    end
    WorldSample.switchFrame = WorldSample.frames
    WorldSample.lastProgress = 0
    S.Goto(alias, nil, function() WorldSample.Arrived(alias) end, contributor, 0.3)
end

function WorldSample.Arrived(alias)
    local place = PLACES[alias]
    WorldSample.visits = WorldSample.visits + 1
    DebugLog.LogFormat("WorldSample: in the {0} after {1} frames, progress {2}, fell {3} times", place.name,
        WorldSample.frames - WorldSample.switchFrame, S.GetLoadProgress(), WorldSample.falls)
    WorldSample.arrivedFrame = WorldSample.frames
    if place.ctrl == nil then return end
    -- The scene's follow camera takes the scene's player.
    local ctrl = S.Find(place.ctrl):GetComponent("GenericMapSceneCtrl")
    ctrl.CameraCtrl:CameraFollowTarget(S.Find(place.player).transform)
    WorldSample.camera = S.Find(place.camera).transform
    WorldSample.cameraAtArrival = WorldSample.camera.position
end

function WorldSample:OnUpdate(dt)
    self.frames = self.frames + 1
    if S.IsBusy() then
        local p = S.GetLoadProgress()
        if p < self.lastProgress then self.falls = self.falls + 1 end
        self.lastProgress = p
        return
    end
    if self.arrivedFrame == nil or self.frames - self.arrivedFrame ~= 30 or self.camera == nil then return end
    local moved = Vector3.Distance(self.cameraAtArrival, self.camera.position)
    DebugLog.LogFormat("WorldSample: the follow camera moved the camera {0} units in 30 frames", string.format("%.1f", moved))
    self.camera = nil
    local next = ROUTE[self.visits + 1]
    if next then WorldSample.Go(next) end
end
