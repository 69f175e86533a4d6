-- Global events sent by the host ("OnWaittingPanelVisible", ...).
EventManager = { listeners = {} }

function EventManager.AddListener(name, fn)
    local list = EventManager.listeners[name] or {}
    list[#list + 1] = fn
    EventManager.listeners[name] = list
end

function EventManager.OnGlobalEvent(name, ...)
    for _, fn in ipairs(EventManager.listeners[name] or {}) do fn(...) end
end

DebugLog.LogFormat("EventManager: ready")
