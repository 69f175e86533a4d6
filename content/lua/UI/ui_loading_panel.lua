-- The loading screen's table: the host calls Update every frame while the screen is up and Close
-- when it goes. It counts the frames shown and notes what the scene switch had reached.

UI_Loading_Panel = { frames = 0 }

function UI_Loading_Panel.Update()
    UI_Loading_Panel.frames = UI_Loading_Panel.frames + 1
end

function UI_Loading_Panel.Close()
    DebugLog.LogFormat("UI_Loading_Panel: shown for {0} frames, progress {1}", UI_Loading_Panel.frames,
        SceneSchedulerNative.GetLoadProgress())
    UI_Loading_Panel.frames = 0
end
