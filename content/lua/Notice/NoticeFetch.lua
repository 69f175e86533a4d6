-- The launch notice: with the setting "NoticeDemo" ({"address": "http://host:port/", "file":
-- "notice.json"}) it fetches the notice text through the download manager once the waiting
-- overlay's panel is up, then fades to black and back once and logs what it got.

NoticeFetch = { frames = 0 }

local LuaHelper = ClientFramework.LuaHelper

function NoticeFetch.Start()
    NoticeFetch.setting = PlayerPrefsX.Get("NoticeDemo")
    if NoticeFetch.setting == nil then return end
    UpdateBeat:Add(NoticeFetch.OnUpdate, NoticeFetch)
end

-- A request before the overlay's panel arrives would not block input: wait a few frames.
function NoticeFetch:OnUpdate(dt)
    self.frames = self.frames + 1
    if self.frames ~= 20 then return end
    UpdateBeat:Remove(NoticeFetch.OnUpdate, NoticeFetch)
    local downloads = LuaHelper.GetDownloadManager()
    if downloads == nil then
        DebugLog.LogWarningFormat("NoticeFetch: no download manager")
        return
    end
    EventManager.AddListener("OnWaittingPanelVisible", function(visible)
        DebugLog.LogFormat("NoticeFetch: the waiting overlay {0}", visible and "shows" or "hides")
    end)
    self.id = downloads:HttpDownload(self.setting.address, self.setting.file, NoticeFetch.OnText, 105)
end

function NoticeFetch.OnText(text)
    local notices = json.decode(text)
    local fades = LuaHelper.GetFadeInOutControl()
    fades:FadeIn(0.5, function()
        DebugLog.LogFormat("NoticeFetch: {0} notices, the first \"{1}\"", #notices, notices[1] and notices[1].title or "")
        fades:FadeOut(0.5)
    end)
end
