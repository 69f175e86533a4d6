-- A sample battle, once the game is entered with the setting "BattleSample": two 2 x 3 grids, one
-- Brambo on the owner's side and two on the other, the skill timeline played by the owner on the
-- target (its commands dash in, hide the target's side but the target, hit, shoot a bolt, slow
-- the game down and dash back); when it completes the target is hurt, then killed, and
-- everything goes back to its pool. Run twice: the second run takes the pooled instances again.

BattleDemo = { runs = 0, wanted = 2 }

local SKILL = "SSS_Brambo_Skill_01"

local function log(fmt, ...)
    DebugLog.LogFormat("BattleDemo: " .. fmt, ...)
end

function BattleDemo.Start()
    if BattleDemo.started or PlayerPrefsX.Get("BattleSample") == nil then return end
    BattleDemo.started = true
    UpdateBeat:Add(BattleDemo.OnUpdate, BattleDemo)
    BattleDemo.EnterArena(BattleDemo.LoadPools)
end

function BattleDemo.LoadPools()
    -- The timeline's and the effects' pools are made before the first play, as a battle's
    -- loading does.
    local pending = 0
    local function loaded(pool)
        pending = pending - 1
        if pending == 0 then
            log("pools ready")
            BattleDemo.Run()
        end
    end
    for _, name in ipairs({ SKILL, "BCommon_Hit_01", "BCommon_Die_01" }) do
        pending = pending + 1
        ClientFramework.ResourceManager.LoadPrefabAsyncAndCreatePool(name, loaded, PoolRootType.SKILL, true)
    end
end

function BattleDemo.SetUpGrid()
    VeltBattleFormation.SetFormationSize(2, 3, 6)
    VeltBattleFormation.SetPlayerForce(1)
    VeltBattleEngine.PlayerForce = 1
    for id = 1, 6 do
        local row, col = math.floor((id - 1) / 3), (id - 1) % 3
        VeltBattleFormation.SetFormationPos(1, id, (col - 1) * 2, 0, -3 - row * 2)
        VeltBattleFormation.SetFormationPos(2, id, (col - 1) * 2, 0, 3 + row * 2)
    end
end

function BattleDemo.Run()
    BattleDemo.runs = BattleDemo.runs + 1
    BattleDemo.SetUpGrid()
    BattleDemo.owner, BattleDemo.target, BattleDemo.bystander = nil, nil, nil
    Battle.Clear()
    local ownerPos = VeltBattleFormation.GetColumnFrontPos(1, 2)
    local targetPos = VeltBattleFormation.GetColumnFrontPos(2, 5)
    local bystanderPos = VeltBattleFormation.GetColumnFrontPos(2, 3)
    ClientFramework.ResourceManager.LoadPrefabAsyncAndCreateActorCtrl(2, 1, ownerPos.x, ownerPos.y, ownerPos.z, 0, 1, "Brambo", 100,
        function(actor) BattleDemo.OnActor("owner", actor) end)
    ClientFramework.ResourceManager.LoadPrefabAsyncAndCreateActorCtrl(5, 2, targetPos.x, targetPos.y, targetPos.z, 0, -1, "Brambo", 120,
        function(actor) BattleDemo.OnActor("target", actor) end)
    ClientFramework.ResourceManager.LoadPrefabAsyncAndCreateActorCtrl(3, 2, bystanderPos.x + 4, bystanderPos.y, bystanderPos.z, 0, -1,
        "Brambo", 110, function(actor) BattleDemo.OnActor("bystander", actor) end)
end

-- The scripts' side of the skill's hiding, written down.
local showZorblin = Battle.ShowZorblin
function Battle.ShowZorblin(force, visible, ids)
    local count = showZorblin(force, visible, ids)
    log("ShowZorblin force {0} visible {1}: {2} actors", force, tostring(visible), count)
    return count
end

function BattleDemo.OnActor(role, actor)
    if actor == nil then
        log("no {0} actor", role)
        return
    end
    BattleDemo[role] = actor
    Battle.AddActor(actor)
    log("run {0}: {1} {2} in slot {3} of force {4}", BattleDemo.runs, role, actor.name, actor.FormationID, actor.ForceID)
    if BattleDemo.owner ~= nil and BattleDemo.target ~= nil and BattleDemo.bystander ~= nil then BattleDemo.Skill() end
end

function BattleDemo.Skill()
    local owner, target = BattleDemo.owner, BattleDemo.target
    owner:PlayAnim(AnimType.ATTACK)
    owner:PlayVoice(VoiceType.Skill1)
    BattleDemo.OnSkillStart()
    local timeline = VeltBattleEngine.PlayTimeLine(SKILL, owner.gameObject, target.gameObject, PlayTimeLineMode.DEFAULT_MODE)
    if timeline == nil then
        log("no timeline {0}", SKILL)
        return
    end
    BattleDemo.timeline = timeline
    BattleDemo.completed = 0
    BattleDemo.home = owner.transform.position
    BattleDemo.slowest = 1
    timeline.CompleteCallFunc = function() BattleDemo.OnSkillComplete() end
    BattleDemo.phase, BattleDemo.clock = "skill", 0
    log("skill {0} started, {1} frames, {2} s", SKILL, timeline.Length, timeline.PersistTime)
end

function BattleDemo.OnSkillComplete()
    BattleDemo.completed = BattleDemo.completed + 1
    log("skill {0} complete at frame {1} (completions {2})", SKILL, BattleDemo.timeline:GetCurrentFrame(), BattleDemo.completed)
    local owner, bystander = BattleDemo.owner, BattleDemo.bystander
    local at, home = owner.transform.position, BattleDemo.home
    local back = math.abs(at.x - home.x) + math.abs(at.y - home.y) + math.abs(at.z - home.z) < 0.001
    log("owner back home: {0}, bystander shown: {1}, slowest time scale {2}, time scale now {3}", tostring(back),
        tostring(bystander.transform.position.y > -1), string.format("%.2f", BattleDemo.slowest), Time.timeScale)
    local target = BattleDemo.target
    target:Hurt()
    target:PlayEffect("BCommon_Hit_01", RootType.BODY, false, 1)
    log("target hurt")
    BattleDemo.phase, BattleDemo.clock = "hurt", 0
end

function BattleDemo:OnUpdate(dt)
    BattleDemo.Presentation(self)
    if self.phase == nil then return end
    self.clock = self.clock + dt
    if self.phase == "skill" and Time.timeScale < self.slowest then self.slowest = Time.timeScale end
    local target = self.target
    if self.phase == "skill" and self.clock >= 0.5 and not self.timeline:IsStopLoop() then
        -- The skill loops on its charge until told to go on.
        log("loop left at frame {0}", self.timeline:GetCurrentFrame())
        self.timeline:StopLoop()
    elseif self.phase == "hurt" and self.clock >= 0.5 then
        target:Die("BCommon_Die_01")
        log("target dying")
        self.phase, self.clock = "dying", 0
    elseif self.phase == "dying" and target:IsDie() then
        log("target dead, back in its pool: {0}", tostring(not target.gameObject.activeSelf))
        self.owner:Release()
        self.bystander:Release()
        log("owner back in its pool: {0}", tostring(not self.owner.gameObject.activeSelf))
        self.phase = nil
        if self.runs < self.wanted then
            self.Run()
        else
            ClientFramework.ResourceManager.ReleaseResource("Brambo")
            log("done after {0} runs", self.runs)
        end
    end
end

-- The arena and its display: the battle scene with its camera rig, the battle camera on the
-- default look node, then the display panel.
local ARENA = 40
function BattleDemo.EnterArena(done)
    local S = SceneSchedulerNative
    S.AddScene(ARENA, "Scenes_Battle")
    S.SetMainScene(ARENA, "Scenes_Battle")
    S.Goto(ARENA, nil, function()
        log("in the arena, battle camera {0}", tostring(VeltBattleEngine.GetBattleCameraRoot() ~= nil))
        VeltBattleEngine.CameraLookAtPos(2, true)
        BattleHud.Open(function()
            log("display open")
            done()
        end)
    end, nil, 0.3)
end

-- What the camera module holds: pose, parent pose and scale, field of view and both offsets.
local function cameraState()
    local m = ClientFramework.LuaHelper.GetGameManager():GetGameModule("CameraModule")
    return { pos = m.Pos, rot = m.Rot, parent = m.ParentPos, scale = m.ParentScale, fov = m.Fov, fovOffset = m.FovOffset,
        shake = m.ParentPosOffset }
end

local function cameraChange(a, b)
    local function d(u, v) return Vector3.Distance(u, v) end
    return math.max(d(a.pos, b.pos), d(a.parent, b.parent), d(a.scale, b.scale), d(a.shake, b.shake),
        Quaternion.Angle(a.rot, b.rot), math.abs(a.fov - b.fov), math.abs(a.fovOffset - b.fovOffset))
end

function BattleDemo.OnSkillStart()
    local self = BattleDemo
    self.cameraBefore = cameraState()
    self.hits, self.captured, self.cameraChecked, self.cameraMoved = 0, false, false, 0
    for _, actor in ipairs({ self.owner, self.target }) do Battle.AddBar(actor, 1000) end
    Battle.StartRound(30)
end

-- The display and the camera through the skill: the target is hit at 0.3 s and 0.45 s, the
-- middle of the skill is marked for the capture, and once the skill is over the camera must be
-- where it began.
local HITS = { { at = 0.3, damage = -180 }, { at = 0.45, damage = -95 } }
function BattleDemo.Presentation(self)
    if self.phase == "skill" then
        local hit = HITS[self.hits + 1]
        if hit ~= nil and self.clock >= hit.at then
            self.hits = self.hits + 1
            Battle.OnHit(self.target, hit.damage)
        end
        self.cameraMoved = math.max(self.cameraMoved, cameraChange(self.cameraBefore, cameraState()))
        if not self.captured and self.clock >= 0.6 then
            self.captured = true
            log("mid-skill at frame {0}: {1} hits shown", Time.frameCount, self.hits)
            -- The screen as last drawn, into the device folder's screenshot file (the second run: the
            -- first plays while the entry into the game still fades in).
            if self.runs == 2 then UITools.CaptureScreen({ x = 0, y = 0, width = Screen.width, height = Screen.height }) end
        end
    elseif self.phase == "hurt" and not self.cameraChecked then
        self.cameraChecked = true
        log("camera moved up to {0} during the skill, back where it began: {1}", string.format("%.2f", self.cameraMoved),
            tostring(cameraChange(self.cameraBefore, cameraState()) < 0.001))
    elseif self.phase == "dying" and self.target:IsDie() then
        Battle.RemoveBar(self.target)
        Battle.RemoveBar(self.owner)
    end
end
