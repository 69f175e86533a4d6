-- The tutorial sample: with the setting "TutorialSample" the scripts take a blurred shot of the
-- login screen, open the tutorial overlay, find the login button by its path, frame it with the
-- overlay's hole, point at it from the left, forward a click in the hole to it and mount the
-- blurred shot behind the overlay.

TutorialSample = {}

local LOGIN_BUTTON = "UICanvas/GUIRoot/ui_login_panel/Node_SwitchServer/Button_EnterGame"

function TutorialSample.Start()
    if PlayerPrefsX.Get("TutorialSample") == nil then return end
    ClientFramework.PanelManager.CreatePanel("UI_Tutorial_Panel", TutorialSample.OnOpened, TutorialSample)
end

function TutorialSample:OnOpened(panel)
    self.panel = panel
    self.helper = panel:GetComponent("TutorialHelper")
    self.helper.FindAction = function(button) TutorialSample:OnFound(button) end
    self.helper.EventAction = function() DebugLog.Log("TutorialSample: the login button was clicked through the hole") end
    self.helper:FindGameObject(LOGIN_BUTTON, 0.5, 10, false)
end

function TutorialSample:OnFound(button)
    if button == nil then
        DebugLog.LogWarning("TutorialSample: no login button")
        return
    end
    local helper = self.helper
    helper:SetTarget(button.transform, true)
    helper:ArrowFollow(ElementSide.Left)
    helper:ForwardEvent(button)
    -- The shot draws the main camera and then the UI camera: the stage's camera serves as main.
    local stage = GameObject.Find("StageCamera")
    if stage ~= nil and Camera.main == nil then stage.tag = "MainCamera" end
    -- The shot is taken while the overlay hides, so it shows the login screen alone.
    self.panel:SetActive(false)
    BlurShotManager.Lua_Snapshot(1, 1, 2)
    self.panel:SetActive(true)
    BlurShotManager.Lua_Mount(self.panel, 0)
    DebugLog.Log("TutorialSample: framed " .. button.name)
end
