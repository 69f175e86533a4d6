-- The loading screen's table: the host calls Update every frame while the screen is up and Close
-- when it goes. The bar's fill follows the scene switch's progress; the frames shown and what the
-- switch had reached are noted when the screen goes.

UI_Loading_Panel = { frames = 0 }

local function Fill()
    if UI_Loading_Panel.fill == nil then
        local panel = GameObject.Find("UI_Loading_Panel")
        UI_Loading_Panel.fill = panel and panel.transform:Find("Bar/Fill")
    end
    return UI_Loading_Panel.fill
end

function UI_Loading_Panel.Update()
    UI_Loading_Panel.frames = UI_Loading_Panel.frames + 1
    local fill = Fill()
    if fill then fill.anchorMax = Vector2.New(SceneSchedulerNative.GetLoadProgress(), 1) end
end

function UI_Loading_Panel.Close()
    DebugLog.LogFormat("UI_Loading_Panel: shown for {0} frames, progress {1}", UI_Loading_Panel.frames,
        SceneSchedulerNative.GetLoadProgress())
    UI_Loading_Panel.frames = 0
    UI_Loading_Panel.fill = nil
end
