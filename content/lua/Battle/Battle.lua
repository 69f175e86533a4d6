-- The battle's actors as the scripts keep them, by force and formation slot. The skill timelines
-- hide and show them through Battle.ShowZorblin (a whole force, or the given slots of it).

Battle = Battle or {}
Battle.actors = Battle.actors or {}

function Battle.AddActor(actor)
    local force = actor.ForceID
    Battle.actors[force] = Battle.actors[force] or {}
    Battle.actors[force][actor.FormationID] = actor
end

function Battle.RemoveActor(actor)
    local force = Battle.actors[actor.ForceID]
    if force ~= nil and force[actor.FormationID] == actor then force[actor.FormationID] = nil end
end

function Battle.Clear()
    Battle.actors = {}
end

-- Shows or hides the actors of the force, only those in the given slots when ids is a list;
-- returns how many it reached.
function Battle.ShowZorblin(force, visible, ids)
    local actors = Battle.actors[force]
    if actors == nil then return 0 end
    local count = 0
    local function show(id)
        local actor = actors[id]
        if actor == nil then return end
        actor:Show(visible)
        count = count + 1
    end
    if ids ~= nil then
        for _, id in ipairs(ids) do show(id) end
    else
        local slots = {}
        for id in pairs(actors) do slots[#slots + 1] = id end
        for _, id in ipairs(slots) do show(id) end
    end
    return count
end
