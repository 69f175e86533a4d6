/*
 * Timeline commands that put pooled effects on an actor's node, on a formation point, in the
 * battle UI, or between two actors as a projectile or beam. Each registers itself by name at
 * start-up and shares a base that turns its Prefab into a pool and handles stopping, pausing and
 * releasing. Init forgets the effect of an earlier run, Play takes one from the pool, places it
 * and keeps a reference, and Stop drops that reference before giving the effect back. Everything
 * between Play and Stop works through that reference, so a Play that found no actor, node or
 * effect leaves the later calls with nothing to act on.
 */
#include "battle/velt_cmt_effect.h"

#include "battle/presentation_timers.h"
#include "battle/velt_battle_engine.h"
#include "battle/velt_battle_formation.h"
#include "battle/velt_cmt_fields.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/world.h"

namespace {

// Runs during static initialisation. The bool exists only so that the lambda has something to
// initialise; nothing reads it.
[[maybe_unused]] const bool g_effectCommands = [] {
    VeltCmtBase::RegisterCommand<VeltCmtEffectOnNode>("VeltCmtEffectOnNode");
    VeltCmtBase::RegisterCommand<VeltCmtEffectOnPos>("VeltCmtEffectOnPos");
    VeltCmtBase::RegisterCommand<VeltCmtUIEffect>("VeltCmtUIEffect");
    VeltCmtBase::RegisterCommand<VeltCmtTrack>("VeltCmtTrack");
    return true;
}();

using namespace VeltCmtFields;

glm::quat Facing(const engine::Transform* t) { return engine::Quaternions::LookRotation(t->forward()); }

}  // namespace

// ---------------- shared ----------------

void VeltCmtEffectBase::PreloadSync() {
    // Without a Prefab the pool stays null, so each later PoolName call tries again and logs
    // again.
    if (!Prefab) {
        engine::Log::Error("[" + std::string(TypeName()) + "]no Prefab on " + name());
        return;
    }
    m_kPrefabPool = CreatePoolByPrefab(Prefab->name(), PoolRootType::SKILL, Prefab.get());
}

std::string VeltCmtEffectBase::GetPrefabName() { return Prefab ? Prefab->name() : std::string(); }

std::string VeltCmtEffectBase::PoolName() {
    // Builds the pool on first use, so a Play that no preload preceded still works but pays for
    // the pool creation at that moment.
    if (!m_kPrefabPool) PreloadSync();
    return m_kPrefabPool ? std::string(m_kPrefabPool->Name()) : std::string();
}

void VeltCmtEffectBase::OnDestroy() {
    ClearPrefabPool(m_kPrefabPool.get());
    // Cleared so that a later PoolName call builds a new pool instead of naming the one just
    // cleared.
    m_kPrefabPool = nullptr;
}

void VeltCmtEffectBase::Deserialize(const nlohmann::json& fields) {
    VeltCmtBase::Deserialize(fields);
    // A missing key keeps the Prefab already set.
    if (fields.contains("Prefab")) Prefab = engine::ReferenceField<engine::GameObject>(fields, "Prefab");
}

// Ends emission only, so particles already alive play on; the release delay is what gives them
// time to do so. The loop visits the systems itself, hence the false passed to each Stop.
void VeltCmtEffectBase::StopEmitting(engine::GameObject* effect) {
    for (engine::ParticleSystem* ps : effect->GetComponentsInChildren<engine::ParticleSystem>(true))
        ps->Stop(false, engine::ParticleSystemStopBehavior::StopEmitting);
}

// Returns true when the effect is back in its pool on return, false when the release is still
// pending. With a delay of 0.5, force false schedules the release and returns false, while force
// true releases now and returns true. A delay of zero or less also releases at once.
bool VeltCmtEffectBase::ReleaseEffect(GameBase::PoolCtrl* effect, bool force, float delay) {
    if (!effect->IsInitialized()) return true;  // already back in its pool
    if (force || delay <= 0) {
        effect->Release();
        return true;
    }
    effect->Release(delay);
    return false;
}

// The scale of the acting actor, even for an effect that stands on the target; 1 on each axis when
// there is no actor.
glm::vec3 VeltCmtEffectBase::ActorScale() const { return m_kActor ? m_kActor->transform()->localScale() : glm::vec3(1.0f); }

// Acts only on a change of state, so a repeated pause or resume does not reach the effect twice.
// The flag changes even when the effect is null, and VeltCmtTrack::Update reads it to hold its
// flight.
void VeltCmtEffectBase::PauseEffect(engine::GameObject* effect, bool pause) {
    if (pause == m_bIsPause) return;
    m_bIsPause = pause;
    PasuseEffect(effect, pause);
}

// ---------------- on a node ----------------

void VeltCmtEffectOnNode::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_kEffectPoolCtrl = nullptr;  // a Stop of this run finds no effect of an earlier one
}

void VeltCmtEffectOnNode::Play() {
    // Set before the checks, so the command counts as started even when no effect can be shown.
    m_bIsStart = true;
    VeltActorCtrl* holder = EffectTarget == eEffectTarget::TARGET ? m_kTarget.get() : m_kActor.get();
    if (!holder) {
        engine::Log::Error("[VeltCmtEffectOnNode]no actor for " + name());
        return;
    }
    engine::GameObject* node = holder->GetRoot(EffectNode);
    if (!node) return;  // logged by GetRoot
    const bool canPause = m_kTimeLineCtrl && m_kTimeLineCtrl->IsCanPause;
    GameBase::PoolCtrl* effect = VeltBattleEngine::CreateEffect(PoolName(), nullptr, false, 0.0f, canPause);
    if (!effect) return;
    m_kEffectPoolCtrl = effect;
    engine::Transform* t = effect->transform();
    // The world pose is written while the effect has no parent of ours yet; following only
    // attaches it afterwards. The effect faces the way its holder faces, not the way the node is
    // turned.
    t->SetPosition(node->transform()->position());
    t->SetRotation(Facing(holder->transform()));
    t->SetLocalScale(ActorScale());
    if (IsFollow) {
        t->SetParent(node->transform(), true);
        // An identity local rotation replaces the holder's facing with the node's own orientation,
        // which the effect then keeps relative to the node.
        if (IsResetRot) t->SetLocalRotation(engine::Quaternions::Identity());
    } else if (!holder->IsShow()) {
        // A hidden actor stands 1000 below its place; a free effect shows where it would be.
        t->SetPosition(t->position() + glm::vec3(0, 1000.0f, 0));
    }
}

void VeltCmtEffectOnNode::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    GameBase::PoolCtrl* effect = m_kEffectPoolCtrl.get();
    if (!effect) return;
    // Dropped before the release, so a second Stop, Show or pause no longer touches an effect that
    // another command may have taken from the pool.
    m_kEffectPoolCtrl = nullptr;
    StopEmitting(effect->gameObject());
    // Hidden through Show: shown again so that its particles die out visibly.
    if (!effect->isActiveAndEnabled()) effect->gameObject()->SetActive(true);
    ReleaseEffect(effect, bForceStop, DelayReleaseTime);
}

void VeltCmtEffectOnNode::Show(bool bIsShow) {
    if (GameBase::PoolCtrl* effect = m_kEffectPoolCtrl.get()) effect->gameObject()->SetActive(bIsShow);
}

void VeltCmtEffectOnNode::OnPause(bool bIsPause) {
    PauseEffect(m_kEffectPoolCtrl ? m_kEffectPoolCtrl->gameObject() : nullptr, bIsPause);
}

void VeltCmtEffectOnNode::Deserialize(const nlohmann::json& fields) {
    VeltCmtEffectBase::Deserialize(fields);
    EffectTarget = Enum(fields, "EffectTarget", EffectTarget);
    EffectNode = Enum(fields, "EffectNode", EffectNode);
    IsFollow = Bool(fields, "IsFollow", IsFollow);
    IsResetRot = Bool(fields, "IsResetRot", IsResetRot);
    DelayReleaseTime = Float(fields, "DelayReleaseTime", DelayReleaseTime);
}

// ---------------- on a formation point ----------------

void VeltCmtEffectOnPos::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_kEffectPoolCtrl = nullptr;
}

// Maps PosType to a world point. TARGET_COLUMN with a target of ForceID 2 and FormationID 5
// becomes GetColumnFrontPos(2, 5). A missing actor reads as force 0 and id 0, and a value outside
// the listed cases gives the origin.
glm::vec3 VeltCmtEffectOnPos::Position() const {
    using P = EffectPosType;
    // SCENE_CENTER counts as not self and so looks at the target, but its case uses neither force
    // nor id.
    const bool self = PosType == P::SELF_COLUMN || PosType == P::SELF_ROW_CENTER || PosType == P::SELF_FORMATION_CENTER;
    const VeltActorCtrl* actor = self ? m_kActor.get() : m_kTarget.get();
    const int32_t force = actor ? actor->ForceID : 0;
    const int32_t id = actor ? actor->FormationID : 0;
    switch (PosType) {
        case P::SELF_COLUMN:
        case P::TARGET_COLUMN:
            return VeltBattleFormation::GetColumnFrontPos(force, id);
        case P::SELF_ROW_CENTER:
        case P::TARGET_ROW_CENTER:
            return VeltBattleFormation::GetRowCenter(force, id);
        case P::SELF_FORMATION_CENTER:
        case P::TARGET_FORMATION_CENTER:
            return VeltBattleFormation::GetFormationCenterPos(force);
        case P::SCENE_CENTER:
            return VeltBattleFormation::SceneCenter();
    }
    return glm::vec3(0.0f);
}

void VeltCmtEffectOnPos::Play() {
    m_bIsStart = true;
    const glm::vec3 p = Position();
    GameBase::PoolCtrl* effect = VeltBattleEngine::PlayEffectOnPosition(PoolName(), p.x, p.y, p.z, 0.0f);
    if (!effect) return;
    m_kEffectPoolCtrl = effect;
    engine::Transform* t = effect->transform();
    // The facing comes from the acting actor even for target positions; without an actor the
    // rotation is left as it was created.
    if (m_kActor) t->SetRotation(Facing(m_kActor->transform()));
    // Written in both cases, so a reused effect cannot carry over the scale of an earlier play.
    t->SetLocalScale(IsScale ? ActorScale() : glm::vec3(1.0f));
}

void VeltCmtEffectOnPos::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    GameBase::PoolCtrl* effect = m_kEffectPoolCtrl.get();
    if (!effect) return;
    m_kEffectPoolCtrl = nullptr;
    StopEmitting(effect->gameObject());
    ReleaseEffect(effect, bForceStop, DelayReleaseTime);
}

void VeltCmtEffectOnPos::OnPause(bool bIsPause) {
    PauseEffect(m_kEffectPoolCtrl ? m_kEffectPoolCtrl->gameObject() : nullptr, bIsPause);
}

void VeltCmtEffectOnPos::Deserialize(const nlohmann::json& fields) {
    VeltCmtEffectBase::Deserialize(fields);
    PosType = Enum(fields, "PosType", PosType);
    DelayReleaseTime = Float(fields, "DelayReleaseTime", DelayReleaseTime);
    IsScale = Bool(fields, "IsScale", IsScale);
}

// ---------------- in the battle UI ----------------

void VeltCmtUIEffect::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_kEffect = nullptr;
    m_kOrgParent = nullptr;
}

void VeltCmtUIEffect::Play() {
    m_bIsStart = true;
    engine::GameObject* node = engine::GameObject::Find(kUINodePath);
    if (!node) {
        engine::Log::Error("[VeltCmtUIEffect]no UI node:UICanvas//GUIRoot//UI_Battle_Effects_Panel//Node_EffectsParent");
        return;
    }
    GameBase::PoolCtrl* effect = VeltBattleEngine::CreateEffect(PoolName(), node, true, 0.0f, false);
    if (!effect) return;
    m_kEffect = effect;
    engine::Transform* t = effect->transform();
    // Must be read before the reparenting below, because Stop hands the effect back to this
    // parent.
    m_kOrgParent = t->parent();
    t->SetParent(node->transform(), false);
    t->SetLocalPosition(glm::vec3(0.0f));
}

void VeltCmtUIEffect::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    GameBase::PoolCtrl* effect = m_kEffect.get();
    if (!effect) return;
    m_kEffect = nullptr;
    engine::Transform* t = effect->transform();
    // The old parent is restored before the release, so the pooled object does not stay under the
    // UI node.
    t->SetParent(m_kOrgParent.get(), false);
    t->SetLocalPosition(glm::vec3(0.0f));
    // Released at once whatever bForceStop says; there is no fading out here.
    ReleaseEffect(effect, true, 0.0f);
}

void VeltCmtUIEffect::OnPause(bool bIsPause) { PauseEffect(m_kEffect ? m_kEffect->gameObject() : nullptr, bIsPause); }

// ---------------- projectile and beam ----------------

void VeltCmtTrack::Init(VeltCmtTimeLineCtrl* timeline) {
    VeltCmtBase::Init(timeline);
    m_kEffectObj = nullptr;
}

void VeltCmtTrack::Play() {
    m_bIsStart = true;
    if (!m_kActor || !m_kTarget) {
        engine::Log::Error("[VeltCmtTrack]no actor or target for " + name());
        return;
    }
    engine::GameObject* startNode = m_kActor->GetRoot(SelfNode);
    engine::GameObject* endNode = m_kTarget->GetRoot(TargetNode);
    if (!startNode || !endNode) return;  // logged by GetRoot
    GameBase::PoolCtrl* effect = VeltBattleEngine::CreateEffect(PoolName(), nullptr, false, 0.0f, false, Prefab.get());
    if (!effect) return;
    engine::GameObject* projectile = effect->gameObject();
    m_kEffectObj = projectile;
    // A flight of an earlier play would pull this one along: one projectile flies at a time.
    m_kTimerMgr.Clear();
    engine::Transform* t = projectile->transform();
    const glm::vec3 from = startNode->transform()->position();
    const glm::vec3 to = endNode->transform()->position();
    // The position comes before LookAt, since the direction is taken from where the projectile
    // stands.
    t->SetPosition(from);
    t->SetLocalScale(ActorScale());
    // Equal points give no direction to look along, so the rotation is left alone.
    if (from != to) t->LookAt(to);
    // Undoes what Stop did to a reused projectile: its particles were cleared and its meshes
    // disabled.
    for (engine::ParticleSystem* ps : projectile->GetComponentsInChildren<engine::ParticleSystem>(true)) ps->Play(false);
    for (engine::MeshRenderer* mesh : projectile->GetComponentsInChildren<engine::MeshRenderer>(true)) mesh->SetEnabled(true);

    // The flight gets the command's own length: Start 1.2 and End 1.7 give 0.5.
    const float d = End - Start;
    auto fly = [&](engine::GameObject* target, const glm::vec3& offset) {
        m_kTimerMgr.AddTimer(GameBase::TimerMgr::Make<GameBase::LinearMoveTimer>(0.0f, d, d, projectile, target, offset, Acceleration,
                                                                                 false, false, false));
    };
    // Sets only z and keeps the actor's x and y scale. A distance of 25 gives a z scale of 2.5.
    auto stretch = [&](float distance) {
        glm::vec3 s = t->localScale();
        t->SetLocalScale(glm::vec3(s.x, s.y, distance / 10.0f));
    };
    // The FLY modes start a timer that moves the projectile; the POINT modes start none and
    // stretch it from its start node towards the end point.
    switch (Mode) {
        case TrackMode::FLY_TO_TARGET:
            fly(endNode, glm::vec3(0.0f));
            break;
        case TrackMode::FLY_TO_TARGET_ROW_CENTER:
            // With no object at the row centre to aim for, the projectile is its own target and
            // the offset carries the way. From (2, 0, 0) to a centre at (10, 0, 4) the offset is
            // (8, 0, 4).
            fly(projectile, VeltBattleFormation::GetRowCenter(m_kTarget->ForceID, m_kTarget->FormationID) - t->position());
            break;
        case TrackMode::FLY_TO_TARGET_FORMATION_CENTER:
            fly(projectile, VeltBattleFormation::GetFormationCenterPos(m_kTarget->ForceID) - t->position());
            break;
        case TrackMode::POINT_TO_POINT:
            stretch(glm::distance(from, to));
            break;
        case TrackMode::POINT_TO_TARGET_FORMATION_CENTER: {
            const glm::vec3 c = VeltBattleFormation::GetFormationCenterPos(m_kTarget->ForceID);
            // Turned again because the LookAt above aimed at the target's node, not at the
            // formation centre.
            if (from != c) t->LookAt(c);
            stretch(glm::distance(from, c));
            break;
        }
    }
}

void VeltCmtTrack::Update() {
    // The flight's timers advance only here, so returning early holds the projectile in mid-air
    // until the pause ends.
    if (m_bIsPause) return;
    m_kTimerMgr.OnUpdate(engine::Time::deltaTime());
}

// Unlike the other effects, the projectile vanishes at once: particles and trails are cleared and
// meshes disabled, even when its release is delayed. With a delay the timers are kept, and the
// next Play that gets a projectile clears them.
void VeltCmtTrack::Stop(bool bForceStop) {
    VeltCmtBase::Stop(bForceStop);
    engine::GameObject* projectile = m_kEffectObj.get();
    if (!projectile) return;
    m_kEffectObj = nullptr;
    for (engine::ParticleSystem* ps : projectile->GetComponentsInChildren<engine::ParticleSystem>(true))
        ps->Stop(false, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    for (engine::MeshRenderer* mesh : projectile->GetComponentsInChildren<engine::MeshRenderer>(true)) mesh->SetEnabled(false);
    for (engine::TrailRenderer* trail : projectile->GetComponentsInChildren<engine::TrailRenderer>(true)) trail->Clear();
    if (auto* effect = projectile->GetComponent<GameBase::PoolCtrl>())
        // Back in its pool at once, the flight has nothing left to move.
        if (ReleaseEffect(effect, bForceStop, DelayReleaseTime)) m_kTimerMgr.Clear();
}

void VeltCmtTrack::OnPause(bool bIsPause) { PauseEffect(m_kEffectObj.get(), bIsPause); }

void VeltCmtTrack::Deserialize(const nlohmann::json& fields) {
    VeltCmtEffectBase::Deserialize(fields);
    Mode = Enum(fields, "Mode", Mode);
    SelfNode = Enum(fields, "SelfNode", SelfNode);
    TargetNode = Enum(fields, "TargetNode", TargetNode);
    DelayReleaseTime = Float(fields, "DelayReleaseTime", DelayReleaseTime);
    Acceleration = Float(fields, "Acceleration", Acceleration);
}
