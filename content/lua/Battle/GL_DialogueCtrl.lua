-- The dialogue module the native stages call: every action's line is typed into the dialogue
-- panel with the typewriter, the first speaker is shown through a render-texture model, and a tap
-- shows the whole line or, once it is shown, moves the stage on (the step goes on when its last
-- action is gone; the last line of stage 1001 goes to stage 1002). With the setting
-- "DialogueSample" the game, once entered, plays stage 1001 and taps through it by itself.

GL_DialogueCtrl = { queue = {}, lines = {} }
UI_Dialogue_Panel = {}

local PANEL, SPEED = "UI_Dialogue_Panel", 40
local NEXT_STAGE = { [1001] = 1002 }

local function log(fmt, ...)
    DebugLog.LogFormat("GL_DialogueCtrl: " .. fmt, ...)
end

local function Manager() return ClientFramework.LuaHelper.GetDialogueMgr() end

-- The stage's lines by entry value, from the dialogue table.
local function ReadLines(stageId)
    local text = ClientFramework.ResourceManager.LoadMultiVersionConfig("normal/DialogueBase")
    local lines = {}
    if text == nil then return lines end
    local t = json.decode(text)
    for row, id in ipairs(t.id) do
        if id == stageId then
            local entries = t.step_index[row]
            for k, index in ipairs(entries) do
                lines[index] = { speaker = t.speaker[row][k], text = t.content[row][k], last = k == #entries }
            end
        end
    end
    return lines
end

function GL_DialogueCtrl.Play(stageId)
    local self = GL_DialogueCtrl
    if self.panel ~= nil then
        Manager():PlayStage(stageId)
        return
    end
    ClientFramework.PanelManager.CreatePanel(PANEL, function(_, panel)
        self:OnOpened(panel)
        Manager():PlayStage(stageId)
    end, self)
end

function GL_DialogueCtrl:OnOpened(panel)
    self.panel = panel
    local t = panel.transform
    self.speaker = t:Find("Box/Speaker"):GetComponent("Text")
    self.text = t:Find("Box/Line"):GetComponent("TextPic")
    self.typer = t:Find("Box/Line"):GetComponent("DramaWordPlay")
    self.typer.onPlayFinishedLua = function() self:OnLineShown() end
    self.portrait = t:Find("Portrait")
    t:Find("TapArea"):GetComponent("Button").onClick:AddListener(function() self:OnTap() end)
    UpdateBeat:Add(self.OnUpdate, self)
end

function GL_DialogueCtrl:ShowNext()
    local action = table.remove(self.queue, 1)
    self.current, self.shown = action, false
    if action == nil then return end
    local stage, index = action:DStageID(), action:GetStepInfo().step_index
    self.lines[stage] = self.lines[stage] or ReadLines(stage)
    local line = self.lines[stage][index] or { speaker = "", text = "..." }
    self.line = line
    self.speaker.text = line.speaker
    self.text.text = ""
    self.typer:PlayDrama(line.text, SPEED)
    log("stage {0} line {1} ({2}): {3}", stage, index, line.speaker, line.text)
    if self.model == nil then self:ShowSpeaker() end
end

-- The speaker's model in the portrait, through its own render-texture camera: Brambo, or what the
-- dialogue test scene chose, laid out as it asks (CustomPlayStage).
local SPEAKER = { model = "Brambo", scale = 100, at = Vector3.New(0, -0.9, 2.6), rotate = 160, width = 256, height = 256 }

function GL_DialogueCtrl:ShowSpeaker()
    local s = self.choice or SPEAKER
    if ShowUIModel == nil or s.model == nil then return end
    local image = self.portrait:GetComponent("RawImage")
    if s.size ~= nil then
        local centre = Vector2.New(0.5, 0.5)
        self.portrait.anchorMin, self.portrait.anchorMax, self.portrait.pivot = centre, centre, centre
        self.portrait.sizeDelta, self.portrait.anchoredPosition = s.size, s.pos
    end
    self.model = ShowUIModel.GetInst():CreateUIModelRT(1, s.model, true, s.scale, s.at, Vector3.New(0, s.rotate, 0), nil,
        s.width, s.height, image, false, function(node)
            image.color = { r = 1, g = 1, b = 1, a = 1 }
            log("speaker model arrived: {0}", node.name)
        end)
end

function GL_DialogueCtrl:OnLineShown()
    self.shown = true
    log("line shown: {0}", self.text.text)
end

function GL_DialogueCtrl:OnTap()
    local action = self.current
    if action == nil then return end
    if not self.shown then
        log("tap: the whole line")
        self.typer:ShowAllText()
        return
    end
    self.current = nil
    local next = NEXT_STAGE[action:DStageID()]
    if self.line.last and next ~= nil then
        log("tap: on to stage {0}", next)
        action:DialogueFireEvent(DialogueMgr.eEventType.ET_GO_NEXT_STAGE, next)
    else
        log("tap: next")
        action:DialogueFireEvent(DialogueMgr.eEventType.ET_DESTROY)
    end
    if self.current == nil then self:ShowNext() end
end

function GL_DialogueCtrl.OnStartCallBack(action)
    local self = GL_DialogueCtrl
    self.queue[#self.queue + 1] = action
    if self.current == nil and self.panel ~= nil then self:ShowNext() end
end

function GL_DialogueCtrl.OnEndCallBack(stageId, index)
    log("OnEndCallBack {0} {1}", stageId, index)
end

-- Also called on a change of stage: the panel closes once a frame later no stage is playing.
function GL_DialogueCtrl.OnCloseUICallBack()
    local self = GL_DialogueCtrl
    log("OnCloseUICallBack")
    self.closing = true
end

function GL_DialogueCtrl:OnUpdate(dt)
    if self.closing then
        self.closing = false
        if Manager():GetCurStepActionCount() < 0 and self.panel ~= nil then
            self.queue, self.current = {}, nil
            if self.model ~= nil then ShowUIModel.GetInst():RemoveModelDoll(self.model) end
            self.model = nil
            ClientFramework.PanelManager.ClosePanelUI(self.panel)
            self.panel = nil
            UpdateBeat:Remove(self.OnUpdate, self)
            log("closed")
            return
        end
    end
    if self.demo then self:DemoStep(dt) end
end

-- The "model" of a configuration table's row of that id; nil when there is none.
local function ModelOf(path, id)
    local text = ClientFramework.ResourceManager.LoadMultiVersionConfig(path)
    if text == nil then return nil end
    local t = json.decode(text)
    for row, rowId in ipairs(t.id) do
        if rowId == id then return t.model[row] end
    end
    return nil
end

-- The dialogue test scene's entry point: the stage with the chosen trainer (any id but 0) or
-- creature in the portrait, which takes the scene's size and place; the render texture is that
-- size times the ratio, with that many samples, and the model stands at the scene's position
-- before its camera, moved by (x, y).
function GL_DialogueCtrl.CustomPlayStage(stageId, actorId, x, y, scale, qaltorId, imageSize, imagePos, ratio, modelPos, rotate, samples)
    local self = GL_DialogueCtrl
    local model = qaltorId ~= 0 and ModelOf("normal/Qaltor", qaltorId) or ModelOf("normal/Unit", actorId)
    log("CustomPlayStage {0} creature {1} trainer {2}: model {3}", stageId, actorId, qaltorId, tostring(model))
    self.choice = { model = model, scale = scale, at = Vector3.New(modelPos.x + x, modelPos.y + y, modelPos.z), rotate = rotate,
        size = imageSize, pos = imagePos, width = math.floor(imageSize.x * ratio + 0.5), height = math.floor(imageSize.y * ratio + 0.5) }
    RTCameraCtrl.antiAliasing = samples
    -- Reload, Pre and Next start the stage again with the new choice.
    if self.model ~= nil then ShowUIModel.GetInst():RemoveModelDoll(self.model) end
    self.model, self.queue, self.current = nil, {}, nil
    self.Play(stageId)
end

-- ---- the sample's player ----

-- Once the game is entered with the setting "DialogueSample": taps the first line halfway, the
-- others a little after they are shown.
function GL_DialogueCtrl.StartSample()
    local self = GL_DialogueCtrl
    if self.demo or PlayerPrefsX.Get("DialogueSample") == nil then return end
    self.demo, self.wait = true, 0
    log("sample: stage 1001")
    self.Play(1001)
end

function GL_DialogueCtrl:DemoStep(dt)
    if self.current == nil then return end
    self.wait = self.wait + dt
    local halfway = not self.tappedEarly and string.len(self.text.text) >= string.len(self.line.text) / 2
    if halfway or (self.shown and self.wait >= 0.3) then
        self.tappedEarly = true
        self.wait = 0
        self.panel.transform:Find("TapArea"):GetComponent("Button").onClick:Invoke()
    end
    if not self.shown then self.wait = 0 end
end
