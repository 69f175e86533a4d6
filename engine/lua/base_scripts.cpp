// The binding layer's own Lua code, run by LuaState::Start: events and the beats, stepwise
// helpers for scripts, the vector classes and IsNil.
#include "engine/lua/base_scripts.h"

namespace engine::lua {

// The chunk copies logError, time, frame and isDead out of its argument and calls setVectorClasses
// while it loads, so the table must hold them beforehand. In return it stores update, lateUpdate,
// fixedUpdate and tick there, which beat.cpp looks up by these exact strings; a rename must be
// made on both sides. Class tables for vectors and quaternions are reused if they exist, so native
// statics must be registered first, and a function defined here replaces one of the same name. The
// returned pointer is to a string literal and stays valid for the whole run.
const char* BaseScript() {
    // Removing a handler during a firing only marks it, as table.remove would shift entries under
    // the running loop; the list is compacted when the outermost firing ends and the counter is
    // back at 0. Clear swaps in a new list, so a running loop finishes over the old, marked one.
    // tick splits off the due waits before resuming any, so a coroutine that waits again joins the
    // new list and is not resumed twice in one tick: step(1) at frame 100 is due at 101. The
    // stopped check there catches a coroutine stopped by one resumed just before it.
    return R"LUA(
local native = ...
local xpcall, traceback, setmetatable, type, rawget = xpcall, debug.traceback, setmetatable, type, rawget
local logError = native.logError

-- Events: handlers (function[, self]) called in the order added. A handler added while the event
-- fires waits for the next firing; one removed while it fires is not called again.
local Event = {}
Event.__index = Event

function Event.New(name)
    return setmetatable({ name = name, list = {}, firing = 0, dirty = false }, Event)
end

function Event:Add(fn, obj)
    if type(fn) ~= "function" then error("Event.Add: a function is expected", 2) end
    local list = self.list
    list[#list + 1] = { fn = fn, obj = obj }
end

function Event:Remove(fn, obj)
    local list = self.list
    for i = 1, #list do
        local h = list[i]
        if h.fn == fn and h.obj == obj and not h.removed then
            h.removed = true
            if self.firing > 0 then self.dirty = true else table.remove(list, i) end
            return true
        end
    end
    return false
end

function Event:Count()
    local n = 0
    for _, h in ipairs(self.list) do if not h.removed then n = n + 1 end end
    return n
end

function Event:Clear()
    for _, h in ipairs(self.list) do h.removed = true end
    self.list = {}
end

function Event:__call(...)
    local list = self.list
    self.firing = self.firing + 1
    for i = 1, #list do
        local h = list[i]
        if not h.removed then
            local ok, err
            if h.obj ~= nil then ok, err = xpcall(h.fn, traceback, h.obj, ...)
            else ok, err = xpcall(h.fn, traceback, ...) end
            if not ok then logError(self.name .. ": " .. tostring(err)) end
        end
    end
    self.firing = self.firing - 1
    if self.firing == 0 and self.dirty then
        self.dirty = false
        local kept = {}
        for _, h in ipairs(self.list) do if not h.removed then kept[#kept + 1] = h end end
        self.list = kept
    end
end

function Event:__tostring() return "Event " .. tostring(self.name) end

event = Event.New
UpdateBeat = Event.New("UpdateBeat")
LateUpdateBeat = Event.New("LateUpdateBeat")
FixedUpdateBeat = Event.New("FixedUpdateBeat")
CoUpdateBeat = Event.New("CoUpdateBeat")

native.update = function(dt, unscaled) UpdateBeat(dt, unscaled) end
native.lateUpdate = function() LateUpdateBeat() CoUpdateBeat() end
native.fixedUpdate = function(dt) FixedUpdateBeat(dt) end

-- Stepwise helpers: coroutine.start / wait (game seconds) / step (frames) / stop, resumed by the
-- tick of the component that runs them.
local create, resume, yield, running, status = coroutine.create, coroutine.resume, coroutine.yield, coroutine.running, coroutine.status
local waiting = {}
local stopped = setmetatable({}, { __mode = "k" })
local nowTime, nowFrame = native.time, native.frame

local function report(co, ok, err)
    if not ok then logError("coroutine: " .. traceback(co, tostring(err))) end
end

function coroutine.start(f, ...)
    local co = create(f)
    report(co, resume(co, ...))
    return co
end

local function waitEntry(co, entry)
    if co == nil then error("coroutine.wait/step must be called inside coroutine.start", 3) end
    entry.co = co
    waiting[#waiting + 1] = entry
    return yield()
end

function coroutine.wait(t, co)
    return waitEntry(co or running(), { at = nowTime() + (t or 0) })
end

function coroutine.step(n, co)
    return waitEntry(co or running(), { frame = nowFrame() + (n or 1) })
end

function coroutine.stop(co)
    if co == nil then return end
    stopped[co] = true
    for i = #waiting, 1, -1 do
        if waiting[i].co == co then table.remove(waiting, i) end
    end
end

native.tick = function(t, frame)
    if #waiting == 0 then return end
    local due, kept = {}, {}
    for _, e in ipairs(waiting) do
        if (e.at and t >= e.at) or (e.frame and frame >= e.frame) then due[#due + 1] = e else kept[#kept + 1] = e end
    end
    waiting = kept
    for _, e in ipairs(due) do
        if not stopped[e.co] and status(e.co) == "suspended" then report(e.co, resume(e.co)) end
    end
end

native.pendingCount = function() return #waiting end

-- Vectors and quaternions: plain tables with x, y, z (w); native code reads any such table.
local sqrt = math.sqrt

-- Native statics registered before this script (Vector3.SmoothDamp, Quaternion.Euler, ...)
-- stay in the class tables.
local function classTable(name)
    local existing = rawget(_G, name)
    return type(existing) == "table" and existing or {}
end

local function vectorClass(name, fields)
    local V = classTable(name)
    V.__index = V
    V.__name = name
    local n = #fields
    V.New = function(...)
        local a = { ... }
        local v = {}
        for i = 1, n do v[fields[i]] = a[i] or 0 end
        return setmetatable(v, V)
    end
    V.Clone = function(a)
        local v = {}
        for i = 1, n do v[fields[i]] = a[fields[i]] end
        return setmetatable(v, V)
    end
    V.__add = function(a, b) local v = {} for i = 1, n do local f = fields[i] v[f] = a[f] + b[f] end return setmetatable(v, V) end
    V.__sub = function(a, b) local v = {} for i = 1, n do local f = fields[i] v[f] = a[f] - b[f] end return setmetatable(v, V) end
    V.__unm = function(a) local v = {} for i = 1, n do local f = fields[i] v[f] = -a[f] end return setmetatable(v, V) end
    V.__mul = function(a, b)
        if type(a) == "number" then a, b = b, a end
        local v = {} for i = 1, n do local f = fields[i] v[f] = a[f] * b end return setmetatable(v, V)
    end
    V.__div = function(a, b) local v = {} for i = 1, n do local f = fields[i] v[f] = a[f] / b end return setmetatable(v, V) end
    -- As the engine compares vectors: closer than 1e-5.
    V.__eq = function(a, b)
        local s = 0
        for i = 1, n do local f = fields[i] local d = a[f] - b[f] s = s + d * d end
        return s < 9.99999944e-11
    end
    V.__tostring = function(a)
        local parts = {}
        for i = 1, n do parts[i] = string.format("%.2f", a[fields[i]]) end
        return "(" .. table.concat(parts, ", ") .. ")"
    end
    V.Dot = function(a, b) local s = 0 for i = 1, n do local f = fields[i] s = s + a[f] * b[f] end return s end
    V.SqrMagnitude = function(a) return V.Dot(a, a) end
    V.Magnitude = function(a) return sqrt(V.Dot(a, a)) end
    V.Distance = function(a, b) return V.Magnitude(V.__sub(a, b)) end
    V.Normalize = function(a)
        local m = V.Magnitude(a)
        if m < 1e-5 then return V.New() end
        return V.__div(a, m)
    end
    return V
end

Vector2 = vectorClass("Vector2", { "x", "y" })
Vector3 = vectorClass("Vector3", { "x", "y", "z" })
Vector4 = vectorClass("Vector4", { "x", "y", "z", "w" })
Vector2.zero, Vector2.one = function() return Vector2.New(0, 0) end, function() return Vector2.New(1, 1) end
Vector3.zero, Vector3.one = function() return Vector3.New(0, 0, 0) end, function() return Vector3.New(1, 1, 1) end
Vector3.up, Vector3.forward, Vector3.right = function() return Vector3.New(0, 1, 0) end, function() return Vector3.New(0, 0, 1) end, function() return Vector3.New(1, 0, 0) end
Vector3.Cross = function(a, b)
    return Vector3.New(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x)
end

Quaternion = classTable("Quaternion")
Quaternion.__index = Quaternion
Quaternion.__name = "Quaternion"
Quaternion.New = function(x, y, z, w) return setmetatable({ x = x or 0, y = y or 0, z = z or 0, w = w or 1 }, Quaternion) end
Quaternion.identity = function() return Quaternion.New(0, 0, 0, 1) end
-- As the engine compares rotations: the same up to a dot product 1e-6 below 1.
Quaternion.__eq = function(a, b) return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w > 1 - 0.000001 end
Quaternion.__tostring = function(q) return string.format("(%.5f, %.5f, %.5f, %.5f)", q.x, q.y, q.z, q.w) end
Quaternion.__mul = function(a, b)
    return Quaternion.New(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z)
end

native.setVectorClasses(Vector2, Vector3, Vector4, Quaternion)

-- A destroyed native object still held by a script reads as nil here.
local isDead = native.isDead
function IsNil(x) return x == nil or isDead(x) end
)LUA";
}

}  // namespace engine::lua
