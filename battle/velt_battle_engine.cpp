/*
 * Plays pooled battle effects and skill timelines, and holds the battle-wide pause flag, events
 * and root objects. An effect and a timeline take much the same path: get a pool by name, spawn an
 * instance, hand it a callback that returns it to that pool, then start it. Pause sets the flag
 * and raises an event, while Clear and Release raise the stop event before they touch the pools.
 * The state is static, so a process reset hook puts it back to its initial values.
 */
#include "battle/velt_battle_engine.h"

#include "battle/velt_cmt_base.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/timeline_module.h"
#include "engine/log.h"
#include "engine/render/particles.h"
#include "engine/world.h"
#include "resources/pool_module.h"

bool VeltBattleEngine::IsPause = false;
VeltBattleEngine::PauseEvent VeltBattleEngine::OnPause;
VeltBattleEngine::StopEvent VeltBattleEngine::OnStop;
int32_t VeltBattleEngine::PlayerForce = 0;

namespace {

engine::Ref<engine::GameObject> g_actorRoot, g_psRoot, g_skillRoot;

// Pooled instances made pausable stand still while the battle is paused.
[[maybe_unused]] const bool g_pauseInstalled = [] {
    GameBase::PoolCtrl::BattlePaused() = [] { return VeltBattleEngine::IsPause; };
    return true;
}();

// Listeners are dropped along with the flags, so nothing subscribed before a reset is called after
// it.
[[maybe_unused]] const bool g_reset = engine::World::AddProcessReset([] {
    VeltBattleEngine::IsPause = false;
    VeltBattleEngine::OnPause.Clear();
    VeltBattleEngine::OnStop.Clear();
    VeltBattleEngine::PlayerForce = 0;
    g_actorRoot = g_psRoot = g_skillRoot = nullptr;
});

// A cached root that is already being destroyed counts as gone, so nothing new is parented to a
// dying object. The search by name comes before the creation, which lets a scene supply its own
// root.
engine::GameObject* Root(engine::Ref<engine::GameObject>& cached, const char* name) {
    if (engine::GameObject* root = cached.get(); root && !root->IsDestroying()) return root;
    engine::GameObject* root = engine::GameObject::Find(name);
    if (!root) {
        root = engine::GameObject::Create(name);
        engine::DontDestroyOnLoad(root);
    }
    cached = root;
    return root;
}

// The release callbacks capture this handle and test it before use, so giving an instance back
// after its pool has gone does nothing.
engine::Ref<GameBase::GameObjectPool> PoolHandle(GameBase::GameObjectPool* pool) { return engine::Ref<GameBase::GameObjectPool>(pool); }

}  // namespace

engine::GameObject* VeltBattleEngine::GetActorRoot() { return Root(g_actorRoot, "ActorRoot"); }
engine::GameObject* VeltBattleEngine::GetSkillRoot() { return Root(g_skillRoot, "SkillRoot"); }
engine::GameObject* VeltBattleEngine::GetPSRoot() { return Root(g_psRoot, "ParticleSystemRoot"); }

GameBase::PoolModule* VeltBattleEngine::Pools() { return GameBase::PoolModule::GetInst(); }

TimelineModule* VeltBattleEngine::Timelines() {
    auto* gm = AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game);
    return gm ? gm->GetGameModule<TimelineModule>("TimelineModule") : nullptr;
}

GameBase::PoolCtrl* VeltBattleEngine::CreateEffect(const std::string& name, engine::GameObject* posNode, bool follow,
                                                   float releaseSeconds, bool allowPause, engine::GameObject* prefab) {
    GameBase::PoolModule* pools = Pools();
    // The follow flag decides the parent, not the place: the spawn below uses the node's position
    // either way. Without follow the effect stays where the node stood at that moment.
    engine::Transform* parent = follow && posNode ? posNode->transform() : GetPSRoot()->transform();
    GameBase::GameObjectPool* pool = pools ? pools->CreatePool(name, prefab, 1, false, parent, nullptr) : nullptr;
    if (!posNode) posNode = GetPSRoot();
    if (!pool) {
        engine::Log::Error("CreateEffect:kPool == null");
        return nullptr;
    }
    engine::GameObject* instance = pool->Spawn(posNode->transform()->position(), glm::quat(1, 0, 0, 0));
    if (!instance) {
        engine::Log::Error("Create ParticleSystem Spawn failed:" + name);
        return nullptr;
    }
    auto* ctrl = instance->GetComponent<GameBase::PoolCtrl>();
    if (!ctrl) ctrl = instance->AddComponent<GameBase::PoolCtrl>();
    // Set before the countdown below can start, so the way back to the pool is known whenever the
    // release comes.
    ctrl->SetReleaseFunc([handle = PoolHandle(pool)](engine::GameObject* go) {
        if (handle) handle->UnSpawn(go);
    });
    ctrl->Initialize(allowPause);
    for (engine::ParticleSystem* ps : instance->GetComponentsInChildren<engine::ParticleSystem>(false)) ps->Play(false);
    if (releaseSeconds != 0.0f) ctrl->Release(releaseSeconds);
    return ctrl;
}

GameBase::PoolCtrl* VeltBattleEngine::PlayEffectOnPosition(const std::string& name, float x, float y, float z, float releaseSeconds) {
    GameBase::PoolCtrl* effect = CreateEffect(name, nullptr, false, releaseSeconds, false, nullptr);
    // With no node given, the effect was spawned at the effect root; it is moved to its world
    // position here, within the same call.
    if (effect) effect->transform()->SetPosition(glm::vec3(x, y, z));
    return effect;
}

void VeltBattleEngine::Pause(bool pause) {
    // The flag changes before the event, so a listener that reads IsPause sees the new state. The
    // event is raised even when the value is unchanged, so listeners must accept repeats, as
    // VeltCmtAudio::OnPause does.
    IsPause = pause;
    OnPause.Raise(pause);
}

void VeltBattleEngine::StopAllTimeLine() { OnStop.Raise(); }

void VeltBattleEngine::Clear() {
    // The stop goes first, so that timelines end their commands while the pooled instances still
    // exist.
    StopAllTimeLine();
    if (GameBase::PoolModule* pools = Pools()) pools->Clear(true);
}

void VeltBattleEngine::Release() {
    StopAllTimeLine();
    if (GameBase::PoolModule* pools = Pools()) pools->Release();
}

VeltCmtTimeLineCtrl* VeltBattleEngine::PlayTimeLine(const std::string& name, engine::GameObject* owner, engine::GameObject* target,
                                                    PlayTimeLineMode mode, bool playFromLoopStart, CameraAnimMode cameraMode) {
    GameBase::PoolModule* pools = Pools();
    engine::GameObject* root = GetSkillRoot();
    GameBase::GameObjectPool* pool = pools ? pools->CreatePool(name, nullptr, 1, false, root->transform(), nullptr) : nullptr;
    if (!pool) {
        engine::Log::Error("[PlayTimeLine]PlayTimeLine:kPool == null");
        return nullptr;
    }
    engine::GameObject* instance = pool->Spawn(root->transform()->position(), glm::quat(1, 0, 0, 0));
    if (!instance) {
        engine::Log::Error("[PlayTimeLine]Create TimeLine Spawn failed:" + name);
        return nullptr;
    }
    auto* timeline = instance->GetComponent<VeltCmtTimeLineCtrl>();
    // An effect gets a missing PoolCtrl added, but a timeline instance without its controller is
    // refused.
    if (!timeline) {
        engine::Log::Error("[PlayTimeLine]no VeltCmtTimeLineCtrl:" + name);
        pool->UnSpawn(instance);  // nothing would ever give it back
        return nullptr;
    }
    // Given before the start: a play that ends inside Initialize (Length 0) still goes back.
    timeline->SetReleaseFunc([handle = PoolHandle(pool)](engine::GameObject* go) {
        if (handle) handle->UnSpawn(go);
    });
    timeline->Initialize(owner, target, mode, playFromLoopStart, cameraMode);
    // A play of Length 0 has already ended here, so the returned pointer may name an instance that
    // is back in its pool.
    return timeline;
}
