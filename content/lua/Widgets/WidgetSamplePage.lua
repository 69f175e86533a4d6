-- The widgets and pages tabs of the widgets sample panel: on "Widgets" a drop-down filled by
-- AddOption, a snap picker, a 2D carousel of 7 slots over 12 entries and a hand of cards in a
-- scroll list with one drop target; on "Pages" a paged scroll with dots. The panel has one tab
-- bar: the selection of tabs is one for the whole client.
-- With the setting "WidgetSample", once the lists have come to rest, the demo's finger (touches
-- through the event system) picks the tab "Pages" and swipes the paged scroll, then picks
-- "Widgets", flicks the picker, swipes the carousel and drags card 4 onto the target.

WidgetSamplePage = {}

local ENTRIES = 12
local CARDS = 10
local PICKS = 12
local PICK_PITCH = 56
local OPTIONS = { "Gold", "Silver", "Bronze" }
local DOT_ON = { r = 0.95, g = 0.6, b = 0.2, a = 1 }
local DOT_OFF = { r = 0.4, g = 0.45, b = 0.55, a = 1 }

local function log(format, ...)
    DebugLog.LogFormat("WidgetSample: " .. format, ...)
end

local function Label(go, text)
    go.transform:Find("Label"):GetComponent("Text").text = text
end

local function Shown(t, path)
    return t:Find(path).gameObject.activeSelf
end

function WidgetSamplePage:OnCarouselItem(go, index)
    Label(go, string.format("Entry %d", index + 1))
end

function WidgetSamplePage:OnCarouselSelected(go, index, on)
    if on then log("the carousel has entry {0} in the middle", index + 1) end
end

function WidgetSamplePage:OnDot(go, index)
    go.transform.anchoredPosition = Vector2.New((index - 1) * 30, 0)
end

function WidgetSamplePage:OnShowDot(go, index, on)
    go:GetComponent("Image").color = on and DOT_ON or DOT_OFF
    if on and self.shownPage ~= index then
        self.shownPage = index
        log("the paged scroll shows page {0}", index + 1)
    end
end

function WidgetSamplePage.Open(panel)
    local self = WidgetSamplePage
    local t = panel.transform:Find("Widgets")
    self.root = t

    self.choice = t:Find("Choice"):GetComponent("DropDownHelper")
    for i, name in ipairs(OPTIONS) do self.choice:AddOption(name, i == 1, i == #OPTIONS) end
    self.choice.OnOptionsChanged = function(index) log("the drop-down picks {0}", OPTIONS[index + 1]) end

    self.picker = t:Find("Picker/View"):GetComponent("ScrollViewLayout")
    local content = t:Find("Picker/View/Content")
    content.sizeDelta = Vector2.New(300, 300 + PICK_PITCH * (PICKS - 1))
    for i = 1, PICKS do
        self.picker:Create(function(go)
            go.transform.anchoredPosition = Vector2.New(0, -150 - PICK_PITCH * (i - 1))
            Label(go, string.format("Pick %d", i))
        end)
    end
    self.picker:SetRefreshFunc(function()
        log("the picker rests on pick {0}", self.picker:getClosestIndex() + 1)
    end)

    self.paged = panel.transform:Find("Pages/Paged/View"):GetComponent("PageScrollTool")
    self.paged:SetSelf(self)
    self.paged.onInitBottomItemLua = WidgetSamplePage.OnDot
    self.paged.OnShowBottomItemLua = WidgetSamplePage.OnShowDot
    self.paged:InitPages(3)

    self.carousel = t:Find("Carousel/Slots"):GetComponent("EnhancedScrollView2D")
    self.carousel:SetSelf(self)
    self.carousel.onInitializeItemLua = WidgetSamplePage.OnCarouselItem
    self.carousel.onItemSelectedLua = WidgetSamplePage.OnCarouselSelected
    self.carousel:InitItems(ENTRIES)

    -- Cards move only upwards out of the hand; sideways drags scroll the hand.
    local layer = t:Find("DragLayer")
    local target = t:Find("Target")
    local drop = target:GetComponent("DropHandCard")
    drop.receivingObject = target:Find("Glow").gameObject
    drop.GetDropFun = function(card)
        log("card {0} dropped on the target", card)
        Label(target.gameObject, string.format("Card %d played", card))
    end
    local cards = t:Find("Hand/Content")
    for i = 1, CARDS do
        local go = cards:Find(string.format("Slot%d/Card", i - 1)).gameObject
        Label(go, string.format("Card %d", i))
        local card = go:AddComponent("DragHandCard")
        card.isDragX = false
        card.hasScroll = true
        card.DragParam = i
        card:SetParent(layer)
    end
end

-- ---- the demo's finger ----

local function ScreenAt(t, offset)
    local p = RectTransformUtility.WorldToScreenPoint(ClientFramework.Util.GetUICamera(), t.position)
    return offset and Vector2.New(p.x + offset.x, p.y + offset.y) or Vector2.New(p.x, p.y)
end

-- A stroke: touch down at the first point, one move per frame, lift at the last.
local function Stroke(points)
    local steps = {}
    for i, p in ipairs(points) do
        local phase = i == 1 and TouchPhase.Began or (i == #points and TouchPhase.Ended or TouchPhase.Moved)
        steps[#steps + 1] = function() Input.PushTouch(0, phase, p) end
    end
    return steps
end

local function Line(from, dx, dy, n)
    local points = {}
    for i = 0, n do points[#points + 1] = Vector2.New(from.x + dx * i, from.y + dy * i) end
    return points
end

function WidgetSamplePage.StartDemo()
    local self = WidgetSamplePage
    local t = self.root
    local steps = {}
    local function add(list) for _, s in ipairs(list) do steps[#steps + 1] = s end end
    local function wait(n) for _ = 1, n do steps[#steps + 1] = false end end
    local function call(fn) steps[#steps + 1] = fn end

    local panel = t.parent
    local function pick(tab) return Stroke({ ScreenAt(panel:Find(tab)), ScreenAt(panel:Find(tab)) }) end
    add(pick("MainTabs/TabPages"))
    wait(3)
    call(function()
        log("tab Pages picked: Pages page shown {0}, Widgets page shown {1}", tostring(Shown(panel, "Pages")),
            tostring(Shown(panel, "Widgets")))
        -- Over a third of the way to the left, then let go: the view glides on to page 2.
        return Stroke(Line(ScreenAt(panel:Find("Pages/Paged/View"), Vector2.New(120, 0)), -45, 0, 6))
    end)
    wait(40)
    call(function() return pick("MainTabs/TabWidgets") end)
    wait(3)
    call(function()
        log("tab Widgets picked: Widgets page shown {0}, Pages page shown {1}, Lists page shown {2}",
            tostring(Shown(panel, "Widgets")), tostring(Shown(panel, "Pages")), tostring(Shown(panel, "Lists")))
        self.choice:SetValue(1)
    end)
    -- Flick the picker up by about two and a half picks; it coasts and snaps.
    call(function() return Stroke(Line(ScreenAt(t:Find("Picker/View")), 0, 28, 5)) end)
    wait(60)
    call(function() return Stroke(Line(ScreenAt(t:Find("Carousel"), Vector2.New(150, 0)), -40, 0, 6)) end)
    wait(40)
    -- Card 4: straight up out of the hand, then over to the target.
    call(function()
        local from = ScreenAt(t:Find("Hand/Content/Slot3/Card"))
        local to = ScreenAt(t:Find("Target"))
        local up = Line(from, 0, 24, 5)
        local last = up[#up]
        for i = 1, 8 do
            up[#up + 1] = Vector2.New(last.x + (to.x - last.x) * i / 8, last.y + (to.y - last.y) * i / 8)
        end
        return Stroke(up)
    end)
    wait(30)
    call(function()
        log("at the end: Widgets page shown {0}, Pages page shown {1}", tostring(Shown(panel, "Widgets")),
            tostring(Shown(panel, "Pages")))
    end)
    self.steps, self.step = steps, 0
    UpdateBeat:Add(WidgetSamplePage.Drive, self)
end

-- One step a frame; a step may answer the steps that follow it at once (a stroke measured when
-- its time comes).
function WidgetSamplePage:Drive()
    self.step = self.step + 1
    local s = self.steps[self.step]
    local more = s and s()
    for i, m in ipairs(more or {}) do table.insert(self.steps, self.step + i, m) end
    if self.step >= #self.steps then UpdateBeat:Remove(WidgetSamplePage.Drive, self) end
end
