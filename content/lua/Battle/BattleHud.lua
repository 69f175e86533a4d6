-- The battle display (panel "UI_Battle_Effects_Panel"): a health bar over every actor, the
-- floating numbers of the hits, and the round's count-down. The battle reports hits through
-- Battle.OnHit.

Battle = Battle or {}
BattleHud = { bars = {} }
UI_Battle_Effects_Panel = {}

-- Opens the panel; done() runs once it is up.
function BattleHud.Open(done)
    if BattleHud.panel ~= nil then
        done()
        return
    end
    BattleHud.onOpened = done
    ClientFramework.PanelManager.CreatePanel("UI_Battle_Effects_Panel", BattleHud.OnOpened, BattleHud)
end

function BattleHud:OnOpened(panel)
    local t = panel.transform
    self.panel = panel
    self.texts = t:Find("Node_EffectsParent"):GetComponent("TextHPValueCtrl")
    self.texts:SetPoolItemData()
    self.barTemplate = t:Find("Templates/HPBar").gameObject
    self.barRoot = t:Find("Bars")
    self.countDown = t:Find("CountDown"):GetComponent("BattleCountDown")
    local done = self.onOpened
    self.onOpened = nil
    if done then done() end
end

-- A bar over the actor's buff node (its head), full.
function Battle.AddBar(actor, hp)
    local hud = BattleHud
    if hud.panel == nil then return end
    local bar = Object.Instantiate(hud.barTemplate, hud.barRoot)
    bar:SetActive(true)
    local anchor = actor:GetRoot(RootType.ROOT_BUFF) or actor.gameObject
    bar:GetComponent("HPBarFollow").FollowGameObject = anchor
    hud.bars[actor:GetInstanceID()] = { bar = bar, fill = bar.transform:Find("Fill"), hp = hp, max = hp }
end

-- The actor's bar follows it a little longer, then goes.
function Battle.RemoveBar(actor)
    local entry = BattleHud.bars[actor:GetInstanceID()]
    if entry == nil then return end
    BattleHud.bars[actor:GetInstanceID()] = nil
    entry.bar:GetComponent("HPBarFollow"):Delete()
end

-- A hit: the number stacks over the actor's bar, which shrinks to what is left.
function Battle.OnHit(actor, damage, critical)
    local entry = BattleHud.bars[actor:GetInstanceID()]
    if entry == nil then return end
    if critical then
        BattleHud.texts:DisplayTexCritical(damage, entry.bar)
    else
        BattleHud.texts:DisplayTextDamage(damage, entry.bar)
    end
    entry.hp = math.max(0, entry.hp - math.abs(damage))
    entry.fill.localScale = Vector3.New(entry.hp / entry.max, 1, 1)
end

-- A new round: the count-down from seconds, the damage numbers unstacked.
function Battle.StartRound(seconds)
    if BattleHud.panel == nil then return end
    BattleHud.countDown:SetStartTime(seconds)
    BattleHud.texts:ResetDamageOffset()
end
