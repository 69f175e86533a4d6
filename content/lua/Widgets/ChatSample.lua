-- The chat sample panel: chat lines with emoji and a system line with a link, an emoji-aware
-- input, the chat history file, a notice with an icon and a link, sprite numbers and a
-- count-down. With the setting "ChatSample" the scripts open it at the start, type and send a
-- line, save the history in the device folder, read it back and show what was read.

ChatSample = {}
UI_ChatSample_Panel = {}

local PLAYER, CHAT, FILE = "player_1001", "friend_2002", "history.txt"

function ChatSample.Start()
    if PlayerPrefsX.Get("ChatSample") == nil then return end
    ClientFramework.PanelManager.CreatePanel("UI_ChatSample_Panel", ChatSample.OnOpened, ChatSample)
end

-- The last lines of the history on the line labels.
function ChatSample:Show(history)
    local first = math.max(1, #history - #self.lines + 1)
    for i, line in ipairs(self.lines) do line.text = history[first + i - 1] or "" end
end

-- What a player typed is shown as typed: markup in it does not parse, emoji stay.
function ChatSample:Say(who, typed)
    self.history[#self.history + 1] = EmojiText.NeutraliseMarkup(who .. ": " .. typed)
end

function ChatSample:OnOpened(panel)
    local t = panel.transform
    self.lines = {}
    for i = 0, 4 do
        local line = t:Find("Lines/Line" .. i):GetComponent("EmojiText")
        line.HrefClickAction = function(target) DebugLog.LogFormat("ChatSample: link {0}", target) end
        self.lines[#self.lines + 1] = line
    end
    self.history = { "[System] Welcome [smile] visit <a href=guild:7>the guild hall</a>" }
    self:Say("Ann", "hi all [wave] <color=red>not red</color>")

    -- The input: a tag goes in at the recorded caret; the line is sent and the field cleared.
    local input = t:Find("Input")
    local field = input:GetComponent("ReInputField")
    local recorder = input:GetComponent("CaretPosRecorder")
    input:GetComponent("UICharLimit"):SetCharLimit(40)
    field.text = "me too"
    recorder.caretPosition = 2
    field.text = recorder:GetEmojiString(field.text, " [heart]")
    self:Say("Me", field.text)
    field.text = ""

    -- The history file, written and read back.
    local path = FriendChatTools.GetChatFileName(FILE, CHAT, PLAYER)
    local saved = table.concat(self.history, "\n")
    FriendChatTools.WriteChatHistory(path, saved)
    local back = FriendChatTools.ReadChatHistory(path)
    local reloaded = {}
    for line in (back .. "\n"):gmatch("(.-)\n") do reloaded[#reloaded + 1] = line end
    DebugLog.LogFormat("ChatSample: history {0}: {1} lines, {2} bytes in {3}", back == saved and "reloaded intact" or "CHANGED",
        #reloaded, #back, PLAYER .. "/" .. CHAT .. "/" .. FILE)
    self:Show(reloaded)

    local notice = t:Find("Notice"):GetComponent("TextPic")
    notice.luaFunction = function(target) DebugLog.LogFormat("ChatSample: notice link {0}", target) end
    notice.text = "<quad name=notice_icon size=32 width=1 /> Maintenance tonight. <a href=https://example.org/notice>Details</a>"
    self.numbers = t:Find("Numbers"):GetComponent("UIImageText")
    self.numbers:SetValue(305)
    -- The numerals load asynchronously; once they are in, the row is laid out to their widths.
    self.frames = 0
    UpdateBeat:Add(ChatSample.OnUpdate, ChatSample)
    DebugLog.LogFormat("ChatSample: opened with {0} lines", #reloaded)
end

function ChatSample:OnUpdate()
    self.frames = self.frames + 1
    if self.frames < 10 then return end
    UpdateBeat:Remove(ChatSample.OnUpdate, ChatSample)
    self.numbers:SetValue(305)
end
