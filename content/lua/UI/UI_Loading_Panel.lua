-- The loading screen's table: the host calls Update every frame while the screen is up and Close
-- when it goes. The bar follows UI_Loading_Panel.progress (0 to 1), which the scene scripts set
-- while a switch loads; until they do it creeps towards nine tenths, so it never looks stuck.
UI_Loading_Panel = { progress = nil, shown = 0 }

function UI_Loading_Panel.Update()
    local self = UI_Loading_Panel
    if self.fill == nil then
        local panel = GameObject.Find("UI_Loading_Panel")
        if panel == nil then return end
        self.fill = panel.transform:Find("Bar/Fill")
        self.shown = 0
    end
    local target = self.progress or 0.9
    self.shown = self.shown + (target - self.shown) * 0.1
    self.fill.anchorMax = Vector2.New(self.shown, 1)
end

function UI_Loading_Panel.Close()
    UI_Loading_Panel.fill = nil
    UI_Loading_Panel.progress = nil
end
