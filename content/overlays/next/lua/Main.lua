-- The script entry: the host runs this file, then calls Main.

FrameCounter = { frames = 0 }

function FrameCounter:OnUpdate(dt)
    self.frames = self.frames + 1
    if self.frames % 60 == 0 then
        DebugLog.LogFormat("Main: {0} frames counted by the scripts", self.frames)
    end
end

function Main()
    DebugLog.LogFormat("Main: scripts started (MODULE_GAMECLIENT = {0})", tostring(MODULE_GAMECLIENT))
    DebugLog.LogFormat("Main: content {0}", Client.Version)
    local game = AppFacade.Instance:GetManager("GameManager")
    if game ~= nil then
        DebugLog.LogFormat("Main: {0} answers, time scale {1}", tostring(game), game:GetTimeScale())
    else
        DebugLog.LogWarningFormat("Main: no GameManager is registered")
    end
    UpdateBeat:Add(FrameCounter.OnUpdate, FrameCounter)
end
