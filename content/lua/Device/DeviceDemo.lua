-- The device services the sample scripts use: the sound table with the login music, a pay with
-- its callback, a screenshot share once the share package is there, and the push token handler.

local LuaHelper = ClientFramework.LuaHelper

MessagePush = {}

-- The host's push registration hands the token over here (as a value, never as script text).
function MessagePush:RequestSubmitTokenAndPhone(token, kind)
    DebugLog.LogFormat("MessagePush: a token of {0} characters, kind {1}", #token, kind)
end

DeviceDemo = { frames = 0 }

function DeviceDemo.Start()
    local audio = LuaHelper.GetAudioManager()
    if audio == nil then
        DebugLog.LogWarningFormat("DeviceDemo: no audio manager")
        return
    end
    local ok, err = pcall(audio.Init, audio)
    if not ok then
        DebugLog.LogWarningFormat("DeviceDemo: no sound table ({0})", tostring(err))
        return
    end
    audio:SetBgmVolume(1)
    audio:SetSEVolume(1)
    audio:Play(SoundType.BGM, 6)
    local item = { pay_type = "1", id = "1001", item_local_id = "gem_60", amount = "6", desc = "60 gems", ratio = "10",
                   type = 1, count = 60, name = "Gems", cp_order = "demo-order-1" }
    LuaHelper.PayItem(require("cjson").encode(item), function(result)
        DebugLog.LogFormat("DeviceDemo: pay result {0}", result)
    end)
    UpdateBeat:Add(DeviceDemo.OnUpdate, DeviceDemo)
end

function DeviceDemo:OnUpdate(dt)
    self.frames = self.frames + 1
    if self.frames == 90 then
        LuaHelper.GetVoskShareManager():OpenSomeChange({ 1, 22 }, "A look at the stage", nil, function()
            DebugLog.LogFormat("DeviceDemo: the screenshot is written")
        end)
    end
end
