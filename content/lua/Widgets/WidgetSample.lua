-- The widgets sample panel, a tab bar over three pages. The lists page: a recycling list of
-- 1,000 rows, a grouped list of three groups, a notice of paragraphs of their own heights whose
-- older pages this script answers, and a ring; the widgets and pages pages are
-- WidgetSamplePage's.
-- With the setting "WidgetSample" the scripts open it at the start and drag the 1,000-row list
-- to row 500, let it coast and snap, and log what the list asked this script to fill; then the
-- demo of the other two pages runs.

require("Widgets/WidgetSamplePage")

WidgetSample = { fills = 0, filled = {}, distinct = 0 }
UI_WidgetSample_Panel = {}

local ROWS = 1000
local PITCH = 60 -- row height 54 and gap 6
local GROUPS = { 4, 3, 5 }
local PARAGRAPHS = { 60, 120, 44, 90, 150, 70 }

function WidgetSample.Start()
    if PlayerPrefsX.Get("WidgetSample") == nil then return end
    ClientFramework.PanelManager.CreatePanel("UI_WidgetSample_Panel", WidgetSample.OnOpened, WidgetSample)
end

local function Label(go, text)
    go.transform:Find("Label"):GetComponent("Text").text = text
end

function WidgetSample:OnRow(go, index)
    self.fills = self.fills + 1
    local n = self.filled[index]
    if not n then self.distinct = self.distinct + 1 end
    self.filled[index] = (n or 0) + 1
    Label(go, string.format("Row %d - item %d", index, index + 1))
end

function WidgetSample:OnGroupRecord(go, name, index, open)
    if name == "GroupHeader" then
        Label(go, string.format("%s Group %d (%d)", open and "-" or "+", index, GROUPS[index + 1]))
    else
        local list = self.groups
        Label(go, string.format("  item %d of group %d", list:GetItemIndexInGroup(index), list:GetItemGroupId(index)))
    end
end

-- Paragraph texts in display order; an older page goes in front.
function WidgetSample:OnParagraph(go, index)
    local item = self.notice.lstData[index + 1]
    go.transform.sizeDelta = Vector2.New(300, item.itemSize.y)
    Label(go, self.texts[index + 1])
end

-- The older page: two paragraphs above the first, answered at once.
function WidgetSample:OnLoadHistory()
    self.pages = (self.pages or 0) + 1
    DebugLog.LogFormat("WidgetSample: the notice asks for older page {0}", self.pages)
    for i, h in ipairs({ 50, 80 }) do
        table.insert(self.texts, i, string.format("Older %d.%d (%d high)", self.pages, i, h))
        self.notice:AddItem(i - 1, Vector2.New(300, h), 0)
    end
end

function WidgetSample:OnHistoryAdded()
    DebugLog.LogFormat("WidgetSample: the notice holds {0} paragraphs", #self.notice.lstData)
end

function WidgetSample:OnOpened(panel)
    local t = panel.transform
    self.panel = panel
    self.scroll = t:Find("Lists/List1000"):GetComponent("ReScrollRect")
    self.list = t:Find("Lists/List1000"):GetComponent("UIWarpContent")
    self.list:AddInitFunction(self)
    self.list.onInitializeItemLua = WidgetSample.OnRow
    self.list:Init(ROWS)

    self.groups = t:Find("Lists/Groups"):GetComponent("UIGroupWarpContent")
    self.groups:AddInitFunction(self)
    self.groups.onInitializeItemLua = WidgetSample.OnGroupRecord
    self.groups:Init(GROUPS)
    self.groups:ClickHeader(0)

    self.notice = t:Find("Lists/Notice"):GetComponent("UIDiffSizeWarpContent")
    self.notice:SetSelf(self)
    self.notice.onInitializeItemLua = WidgetSample.OnParagraph
    self.notice.onLoadHistoryItemLua = WidgetSample.OnLoadHistory
    self.notice.onHistoryAddLua = WidgetSample.OnHistoryAdded
    self.notice.needMoveTop = false
    self.texts = {}
    for i, h in ipairs(PARAGRAPHS) do
        self.texts[i] = string.format("Paragraph %d (%d high)", i, h)
        self.notice:AddItem(i - 1, Vector2.New(300, h))
    end

    self.ring = t:Find("Lists/Ring"):GetComponent("UIRingWrapContent")
    self.ring.onInitializeItemLuaSelf = self
    self.ring.onInitializeItemLua = function(_, go, index) Label(go, tostring(index + 1)) end
    self.ring:InitItem(10)

    WidgetSamplePage.Open(panel)
    DebugLog.LogFormat("WidgetSample: opened with {0} rows, {1} groups, {2} paragraphs", ROWS, #GROUPS, #PARAGRAPHS)
    self.frame = 0
    UpdateBeat:Add(WidgetSample.Drive, self)
end

-- The demo's finger, through the scroll views' drag handlers: first a pull at the top of the
-- notice (its older page), then a long drag of the row list that slows down from row 480 and
-- lets go at row 499, so the list coasts on and snaps a row onto its top edge.
function WidgetSample:Drive()
    self.frame = self.frame + 1
    local f = self.frame
    if f == 5 then -- once the canvas has laid the panel out and the bars follow the content
        local notice = self.notice._ScrollRect
        notice:OnBeginDrag({ position = Vector2.New(990, 420) })
        notice:OnEndDrag({ position = Vector2.New(990, 380) })
        self.y = 100
        self.scroll:OnBeginDrag({ position = Vector2.New(230, self.y) })
    elseif self.y and not self.released then
        local line = self.list.GetCurrentScrollPerLineIndex
        self.y = self.y + (line < 480 and 900 or 20)
        self.scroll:OnDrag({ position = Vector2.New(230, self.y) })
        if line >= 499 then
            self.released = f
            self.scroll:OnEndDrag({ position = Vector2.New(230, self.y) })
            DebugLog.LogFormat("WidgetSample: let go at row {0}", line)
        end
    elseif self.released then
        local y = self.list.content.anchoredPosition.y
        self.still = (self.lastY == y) and (self.still or 0) + 1 or 0
        self.lastY = y
        if self.still == 10 then
            local row = math.floor(y / PITCH + 0.5)
            DebugLog.LogFormat("WidgetSample: at rest with row {0} on the top edge ({1} off); {2} fills for {3} rows that entered the window",
                row, string.format("%.2f", y - row * PITCH), self.fills, self.distinct)
            local rows, again = {}, {}
            for i, n in pairs(self.filled) do
                if n > 1 then rows[#rows + 1] = i end
            end
            table.sort(rows)
            for _, i in ipairs(rows) do again[#again + 1] = string.format("%d (%d times)", i, self.filled[i]) end
            DebugLog.LogFormat("WidgetSample: rows filled more than once: {0}", table.concat(again, ", "))
            UpdateBeat:Remove(WidgetSample.Drive, self)
            WidgetSamplePage.StartDemo()
        end
    end
end
