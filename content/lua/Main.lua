-- The script entry: the host runs this file, then calls Main.

require("Base/Str")

FrameCounter = { frames = 0 }

function FrameCounter:OnUpdate(dt)
    self.frames = self.frames + 1
    if self.frames % 60 == 0 then
        DebugLog.LogFormat("Main: {0} frames counted by the scripts", self.frames)
    end
end

-- A small stage the window shows until the scene scheduler loads real scenes: a camera, a
-- sun and three primitives; the cube turns as the frames go by.
Stage = {}

function Stage:Build()
    local cam = GameObject.New("StageCamera"):AddComponent("Camera")
    cam.transform.position = Vector3.New(0, 2.2, -7)
    cam.transform.eulerAngles = Vector3.New(12, 0, 0)
    cam.clearFlags = CameraClearFlags.SolidColor
    cam.backgroundColor = { r = 0.12, g = 0.14, b = 0.22, a = 1 }
    local sun = GameObject.New("StageSun"):AddComponent("Light")
    sun.type = LightType.Directional
    sun.transform.eulerAngles = Vector3.New(50, -30, 0)
    local colours = { { 0.9, 0.25, 0.2 }, { 0.25, 0.85, 0.35 }, { 0.25, 0.45, 0.95 } }
    local kinds = { PrimitiveType.Cube, PrimitiveType.Sphere, PrimitiveType.Capsule }
    for i = 1, 3 do
        local go = GameObject.CreatePrimitive(kinds[i])
        go.transform.position = Vector3.New((i - 2) * 2.2, 0.8, 0)
        local c = colours[i]
        go:GetComponent("MeshRenderer").material.color = { r = c[1], g = c[2], b = c[3], a = 1 }
        if i == 1 then self.cube = go.transform end
    end
    local ground = GameObject.CreatePrimitive(PrimitiveType.Plane)
    ground:GetComponent("MeshRenderer").material.color = { r = 0.55, g = 0.5, b = 0.45, a = 1 }
    ground.transform.position = Vector3.New(0, -0.3, 2)
end

function Stage:OnUpdate(dt)
    self.angle = ((self.angle or 0) + 45 * dt) % 360
    self.cube.eulerAngles = Vector3.New(20, self.angle, 0)
end

function Main()
    DebugLog.LogFormat("Main: scripts started (MODULE_GAMECLIENT = {0})", tostring(MODULE_GAMECLIENT))
    local game = AppFacade.Instance:GetManager("GameManager")
    if game ~= nil then
        DebugLog.LogFormat("Main: {0} answers, time scale {1}", tostring(game), game:GetTimeScale())
    else
        DebugLog.LogWarningFormat("Main: no GameManager is registered")
    end
    UpdateBeat:Add(FrameCounter.OnUpdate, FrameCounter)
    Stage:Build()
    UpdateBeat:Add(Stage.OnUpdate, Stage)
    require("Device/DeviceDemo")
    DeviceDemo.Start()
end
