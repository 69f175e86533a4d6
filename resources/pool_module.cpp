/*
 * Keeps named pools of game objects cloned from a prefab, so that instances are reused instead of
 * destroyed. PoolModule finds or makes the pool for a name, loading the prefab from a bundle when
 * none is given, and the PoolCtrl on a spawned instance leads it back to its pool on release. A
 * pool records its instances in one list and the waiting ones in a queue with a matching set of
 * ids. A pool whose prefab came from a bundle owes that bundle one hold, given back on removal;
 * its instances must be destroyed before that. Idle pools are collected from OnUpdate by age.
 */
#include "resources/pool_module.h"

#include <exception>

#include "core/debug_log.h"
#include "core/facade.h"
#include "core/lua_manager.h"
#include "engine/log.h"
#include "engine/world.h"

namespace ResourcesScript {
// The trace is produced by a Lua snippet, so it shows the script call stack; without a Lua manager
// nothing is printed.
void Traceback(bool error) {
    auto* lua = AppFacade::Instance().GetManager<ClientFramework::LuaManager>(ManagerName::Lua);
    if (!lua) return;
    // Callers are in the middle of reporting a problem of their own, so a failing script is logged
    // here and does not interrupt them.
    try {
        lua->DoString(error ? "Debug.LogError(debug.traceback())" : "Debug.LogWarning(debug.traceback())");
    } catch (const std::exception& ex) {
        engine::Log::Error(std::string("[Traceback]") + ex.what());
    }
}
}  // namespace ResourcesScript

namespace GameBase {

namespace {
// The constant exists for the side effect of its initializer, which registers the component type
// under its name during static initialization.
const bool g_poolTypes = [] {
    engine::ComponentTypes::Register<PoolCtrl>("PoolCtrl");
    return true;
}();

// Parents are switched on before their children. The node itself is left alone; SetActive has
// already handled it.
void ActivateDescendants(engine::Transform* node) {
    for (engine::Transform* child : node->children()) {
        child->gameObject()->SetActive(true);
        ActivateDescendants(child);
    }
}

float GameTime() {
    auto* w = engine::World::TryCurrent();
    return w ? float(w->time().time) : 0.0f;
}
}  // namespace

// ---------------- pool ----------------

GameObjectPool::GameObjectPool(std::string name, engine::GameObject* prefab, int32_t initialCount, InitializeFunc initializeFunc,
                               bool setActiveRecursively, engine::Transform* parent, bool isCreateFromAB)
    : IsCreateFromAB(isCreateFromAB),
      m_sName(std::move(name)),
      m_kPrefab(prefab),
      m_kInitializeFunc(std::move(initializeFunc)),
      m_bSetActiveRecursively(setActiveRecursively),
      m_kParent(parent) {
    SetName(m_sName);
    // Each prewarmed instance ends up inactive, in the queue and in the id set, ready for Spawn.
    // The initialize function runs once per instance, before it is deactivated, and is not
    // repeated on reuse.
    for (int32_t i = 0; i < initialCount; ++i) {
        engine::GameObject* instance = prefab ? engine::Instantiate(prefab, parent, false) : nullptr;
        if (!instance) {
            engine::Log::Info("GameObjectPool null == kObject");
            continue;
        }
        instance->transform()->SetPosition(glm::vec3(0.0f));
        instance->transform()->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        m_kAllObjects.emplace_back(instance);
        if (m_kInitializeFunc) m_kInitializeFunc(instance);
        m_kUnspawnObjects.emplace_back(instance);
        m_queuedIds.insert(instance->GetInstanceID());
        instance->SetActive(false);
    }
}

// The new instance joins m_kAllObjects but not the queue, because Spawn hands it out at once.
engine::GameObject* GameObjectPool::Make(const glm::vec3& position, const glm::quat& rotation) {
    engine::GameObject* prefab = m_kPrefab.get();
    engine::GameObject* instance = prefab ? engine::Instantiate(prefab) : nullptr;
    if (!instance) {
        engine::Log::Error("Spawnnull == kObject AvailableObjects.Count:" + std::to_string(m_kUnspawnObjects.size()));
        return nullptr;
    }
    instance->transform()->SetPosition(position);
    instance->transform()->SetRotation(rotation);
    if (m_kParent) instance->transform()->SetParent(m_kParent.get(), true);
    m_kAllObjects.emplace_back(instance);
    if (m_kInitializeFunc) m_kInitializeFunc(instance);
    return instance;
}

// Takes the instance that has waited longest, since UnSpawn appends at the back, and makes a new
// one when the queue runs dry. Null comes back only when a new one can't be made.
engine::GameObject* GameObjectPool::Spawn(const glm::vec3& position, const glm::quat& rotation) {
    engine::GameObject* instance = nullptr;
    // An instance destroyed from outside while it waited is dropped; the next one (or a new
    // one) serves instead.
    while (!instance && !m_kUnspawnObjects.empty()) {
        engine::Ref<engine::GameObject> next = m_kUnspawnObjects.front();
        m_kUnspawnObjects.pop_front();
        if (!next) continue;
        // The id must leave the set together with the queue entry, or the next UnSpawn would be
        // refused as a repeated return.
        m_queuedIds.erase(next->GetInstanceID());
        instance = next.get();
        instance->transform()->SetPosition(position);
        instance->transform()->SetRotation(rotation);
    }
    if (!instance) instance = Make(position, rotation);
    if (!instance) return nullptr;
    // Activation comes last, so the instance is already placed when it becomes active.
    SetActive(instance, true);
    return instance;
}

void GameObjectPool::SetActive(engine::GameObject* instance, bool active) const {
    if (!instance) return;
    instance->SetActive(active);
    // Deactivation stops at the root, because an inactive parent already hides its descendants.
    // The recursive flag matters for activation, where children switched off on their own would
    // otherwise stay off.
    if (!active || !m_bSetActiveRecursively) return;
    ActivateDescendants(instance->transform());
}

bool GameObjectPool::UnSpawn(engine::GameObject* instance) {
    if (!instance) return false;
    // A second return would queue the same object twice and let two Spawn calls hand it to two
    // users.
    if (m_queuedIds.contains(instance->GetInstanceID())) {
        engine::Log::Error("Object has UnSpawn!" + instance->name());
        ResourcesScript::Traceback(true);
        return false;
    }
    m_kUnspawnObjects.emplace_back(instance);
    m_queuedIds.insert(instance->GetInstanceID());
    if (m_kParent) instance->transform()->SetParent(m_kParent.get(), true);
    SetActive(instance, false);
    return true;
}

// Makes sure that count instances are waiting. With 1 waiting and a count of 3, Spawn reuses that
// one and makes 2 more; with 5 waiting, none are made.
void GameObjectPool::PrePopulate(int32_t count) {
    std::vector<engine::GameObject*> spawned;
    for (int32_t i = 0; i < count; ++i) {
        engine::GameObject* instance = Spawn(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        if (!instance) continue;
        instance->SetActive(false);
        spawned.push_back(instance);
    }
    // Returned after the loop: given back one by one inside it, the same instance would be spawned
    // again and the pool would not grow.
    for (engine::GameObject* instance : spawned) UnSpawn(instance);
}

void GameObjectPool::UnSpawnAll() {
    // Walks by index, so the loop stays valid if deactivating an instance leads to a spawn that
    // extends the list.
    for (size_t i = 0; i < m_kAllObjects.size(); ++i) {
        engine::GameObject* instance = m_kAllObjects[i].get();
        if (!instance) {
            engine::Log::Error("[UnSpawnAll]error:" + m_sName);
            continue;
        }
        // Being active is taken as the sign of being in use; waiting instances are inactive and so
        // are not returned twice.
        if (instance->activeSelf()) UnSpawn(instance);
    }
}

void GameObjectPool::ClearAll(bool immediately) {
    m_kUnspawnObjects.clear();
    m_queuedIds.clear();
    // The list is moved out before anything is destroyed, so code that runs during destruction and
    // reaches this pool finds it empty. Instances in use are destroyed along with the waiting
    // ones.
    auto all = std::move(m_kAllObjects);
    m_kAllObjects.clear();
    for (auto& ref : all) {
        engine::GameObject* instance = ref.get();
        if (!instance) continue;
        if (immediately)
            engine::DestroyImmediate(instance);
        else
            engine::Destroy(instance);
    }
}

void GameObjectPool::ForEach(const Excute& action, bool activeOnly) const {
    if (!action) return;
    // Iterates over a copy, so the action may spawn from or clear this pool. Instances destroyed
    // along the way are skipped when their turn comes.
    for (const auto& ref : std::vector<engine::Ref<engine::GameObject>>(m_kAllObjects)) {
        engine::GameObject* instance = ref.get();
        if (!instance) continue;
        if (activeOnly && !instance->activeInHierarchy()) continue;
        action(instance);
    }
}

// ---------------- component ----------------

std::function<bool()>& PoolCtrl::BattlePaused() {
    // Empty until assigned from elsewhere; OnUpdate treats an empty function as not paused.
    static std::function<bool()> paused;
    return paused;
}

// Needed on each spawn, because Release clears the flag. It also cancels a delay left over from an
// earlier use.
void PoolCtrl::Initialize(bool allowPause) {
    m_bInitialized = true;
    m_fReleaseTime = 0;
    AllowPause = allowPause;
}

void PoolCtrl::Release() {
    // The flag lets one Initialize pay for one release; a further Release logs an error and does
    // not call the release function.
    if (m_bInitialized) {
        if (m_kReleaseFunc)
            m_kReleaseFunc(gameObject());
        else
            engine::Log::Error("m_kReleaseFunc == null");
    } else {
        engine::Log::Error("Release error!" + name());
    }
    m_bInitialized = false;
    // Drops a pending delay, so an object released early is not released again when the timer
    // would have run out.
    m_fReleaseTime = 0;
}

// A later call replaces the earlier delay. Zero releases at once, and a negative value releases
// nothing because OnUpdate counts down only from above zero.
void PoolCtrl::Release(float delaySeconds) {
    m_fReleaseTime = delaySeconds;
    if (delaySeconds == 0.0f) Release();
}

bool PoolCtrl::OnUpdate(float deltaTime) {
    auto& paused = BattlePaused();
    if (AllowPause && paused && paused()) return false;
    if (m_fReleaseTime > 0) {
        m_fReleaseTime -= deltaTime;
        if (m_fReleaseTime <= 0) {
            m_fReleaseTime = 0;
            engine::Transform* t = transform();
            // The transform is reset before the object goes back to the pool. The local position
            // is written last, so the object ends at its parent's origin. A direct Release() skips
            // this reset.
            t->SetPosition(glm::vec3(0.0f));
            t->SetLocalPosition(glm::vec3(0.0f));
            t->SetLocalScale(glm::vec3(1.0f));
            Release();
        }
    }
    return true;
}

void PoolCtrl::Update() { OnUpdate(engine::Time::deltaTime()); }

// ---------------- module ----------------

namespace {
PoolModule* g_current = nullptr;
}

// The module built last becomes the current one.
PoolModule::PoolModule() { g_current = this; }

PoolModule::~PoolModule() {
    // Destroying an older module must not unset a newer one that has taken its place.
    if (g_current == this) g_current = nullptr;
}

PoolModule* PoolModule::GetInst() { return g_current; }

engine::Object* PoolModule::CreatePoolForBundles(const std::string& name, engine::Transform* parent, InitializeFunc init) {
    PoolModule* module = GetInst();
    if (!module) {
        engine::Log::Error("[CreatePool]no pool module:" + name);
        return nullptr;
    }
    // The null prefab makes CreatePool load it by name, and a new pool starts with one instance.
    // If the pool already exists, init is not used.
    return module->CreatePool(name, nullptr, 1, false, parent, std::move(init));
}

engine::Transform* PoolModule::PoolRoot() {
    if (!m_kPoolRoot) {
        engine::GameObject* root = nullptr;
        // Before creating a root, an object of that name at the top level is adopted unless it is
        // being destroyed, which avoids a second "PoolRoot" in the scene.
        if (auto* w = engine::World::TryCurrent())
            for (engine::GameObject* go : w->objects())
                if (go->name() == "PoolRoot" && !go->transform()->parent() && !go->IsDestroying()) {
                    root = go;
                    break;
                }
        m_kPoolRoot = root ? root : engine::GameObject::Create("PoolRoot");
    }
    return m_kPoolRoot->transform();
}

// An existing pool is returned as it stands: count, parent, recursive flag and initialize function
// apply to a new pool only, and a given prefab is used only if the pool has lost its own.
GameObjectPool* PoolModule::CreatePool(const std::string& name, engine::GameObject* prefab, int32_t count, bool setActiveRecursively,
                                       engine::Transform* parent, InitializeFunc initializeFunc) {
    // Loads under ReferenceKey, the same key with which Remove gives the hold back.
    auto loadOwn = [&name]() -> engine::GameObject* {
        AssetBundleModule* bundles = AssetBundleModule::GetInst();
        engine::GameObject* loaded = bundles ? bundles->LoadPrefabSync(name, ReferenceKey) : nullptr;
        if (!loaded) engine::Log::Error("ResourceManager.Load:null == kPrefab : " + name);
        return loaded;
    };
    GameObjectPool* pool = m_kPools.Find(name);
    if (pool) {
        if (!pool->Prefab()) {
            if (prefab) {
                pool->SetPrefab(prefab);
            } else if (engine::GameObject* loaded = loadOwn()) {
                // The template went with its unloaded bundle, and any earlier hold with it; the
                // reload's hold is the one the pool gives back when it is cleared.
                pool->SetPrefab(loaded);
                pool->IsCreateFromAB = true;
            }
        }
    } else {
        bool fromBundle = false;
        if (!prefab) {
            prefab = loadOwn();
            if (!prefab) return nullptr;
            fromBundle = true;
        }
        pool = CreateGameObjectPool(name, prefab, count, setActiveRecursively, parent, std::move(initializeFunc), fromBundle);
        if (!pool) return nullptr;
    }
    // Looking a pool up counts as use, which restarts its age for Collect.
    pool->LastUseTime = GameTime();
    return pool;
}

const CreateCallback PoolModule::m_kEmptyCallback = [](GameObjectPool*) {};

// True for the first registration under a name and false for those that join it. A first caller
// without a callback gets the empty one, so the stored functions can be called without a check.
bool PoolModule::AddCreateCallback(const std::string& name, CreateCallback callback) {
    auto [it, added] = m_kCreateCallback.try_emplace(name);
    if (added)
        it->second.push_back(callback ? std::move(callback) : m_kEmptyCallback);
    else if (callback)
        it->second.push_back(std::move(callback));
    return added;
}

void PoolModule::InvokeCreateCallback(const std::string& name, GameObjectPool* pool) {
    // The list is taken out of the map before the calls, so each callback runs once, and one that
    // registers again under the same name starts a new list.
    auto waiting = m_kCreateCallback.extract(name);
    if (waiting.empty()) return;
    for (const CreateCallback& callback : waiting.mapped()) callback(pool);
}

GameObjectPool* PoolModule::CreateGameObjectPool(const std::string& name, engine::GameObject* prefab, int32_t count,
                                                 bool setActiveRecursively, engine::Transform* parent, InitializeFunc initializeFunc,
                                                 bool isCreateFromAB) {
    if (!prefab) {
        DebugLog::LogErrorFormat("CreateGameObjectPool[{0}]: null == _kPrefab", name);
        return nullptr;
    }
    // A pool replaced under its name is cleared first: dropped as it is, its instances would stay
    // in the scene for good and its bundle hold would never be given back.
    if (m_kPools.Contains(name)) Clear(false, name);
    m_kPools.Add(name, std::make_unique<GameObjectPool>(name, prefab, count, std::move(initializeFunc), setActiveRecursively, parent,
                                                         isCreateFromAB));
    // Held through a Ref because a callback may clear the pool; the function then returns null
    // instead of a dangling pointer.
    engine::Ref<GameObjectPool> pool(m_kPools.Find(name));
    InvokeCreateCallback(name, pool.get());
    if (pool) pool->LastUseTime = GameTime();
    return pool.get();
}

engine::GameObject* PoolModule::CreateObject(const std::string& name, engine::GameObject* prefab, bool setActiveRecursively,
                                             const glm::vec3& position, const glm::quat& rotation, engine::Transform* parent) {
    if (!parent) parent = PoolRoot();
    // A count of 0 means no prewarming: the Spawn below makes the first instance of a new pool.
    GameObjectPool* pool = CreatePool(name, prefab, 0, setActiveRecursively, parent, nullptr);
    if (!pool) {
        engine::Log::Error("CreatePool null : " + name);
        return nullptr;
    }
    engine::GameObject* instance = pool->Spawn(position, rotation);
    if (!instance) {
        engine::Log::Error("CreateObject null : " + name);
        return nullptr;
    }
    auto* ctrl = instance->GetComponent<PoolCtrl>();
    // A reused instance already carries the component from its first spawn.
    if (!ctrl) ctrl = instance->AddComponent<PoolCtrl>();
    engine::Ref<GameObjectPool> handle(pool);
    // The function holds a Ref, not the raw pointer, so releasing an object after its pool was
    // removed does nothing.
    ctrl->SetReleaseFunc([handle](engine::GameObject* go) {
        if (handle) handle->UnSpawn(go);
    });
    // With false the release delay keeps running while the battle is paused.
    ctrl->Initialize(false);
    return instance;
}

// Taking the pool out of the map makes this function its owner, so it is destroyed on return. The
// instances are not destroyed here, so callers run ClearAll first.
void PoolModule::Remove(const std::string& name) {
    auto pool = m_kPools.Take(name);
    if (pool && pool->IsCreateFromAB)
        if (AssetBundleModule* bundles = AssetBundleModule::GetInst()) bundles->ReleaseResource(engine::ToLowerAscii(name), ReferenceKey);
}

void PoolModule::Clear(bool immediately, const std::string& name) {
    GameObjectPool* pool = m_kPools.Find(name);
    if (!pool) return;
    pool->ClearAll(immediately);
    Remove(name);
}

void PoolModule::Clear(bool immediately) {
    // Works on a copy of the names, because each Clear removes an entry from the map.
    for (const std::string& name : std::vector<std::string>(m_kPools.Keys())) Clear(immediately, name);
    m_kPools.Clear();
}

// Returns active instances to their pools and keeps the pools, unlike Clear.
void PoolModule::Release() {
    for (const std::string& name : std::vector<std::string>(m_kPools.Keys()))
        if (GameObjectPool* pool = m_kPools.Find(name)) pool->UnSpawnAll();
}

// The pool count is checked before the interval, so a sweep is due at once when the count rises
// above GCAbove after a quiet time. The time is noted even if the sweep finds nothing to collect.
void PoolModule::OnUpdate() {
    if (!GCPoolActive) return;
    if (int32_t(m_kPools.Size()) <= GCAbove) return;
    float now = GameTime();
    if (now - m_fLastGCTime < GCInterval) return;
    m_fLastGCTime = now;
    Collect(GCTime);
}

void PoolModule::Collect(float ageLimit) {
    kReleaseList.clear();
    float now = GameTime();
    for (const std::string& name : std::vector<std::string>(m_kPools.Keys())) {
        // Listed pools are still in the map until the end, so they are subtracted. With 12 pools
        // and a GCAbove of 10 the loop stops after listing 2. The order of the names decides which
        // go, not their age.
        if (int32_t(m_kPools.Size() - kReleaseList.size()) <= GCAbove) break;
        GameObjectPool* pool = m_kPools.Find(name);
        if (!pool || pool->GetActiveCount() > 0) continue;
        // Age runs from the last creation or lookup of the pool; UnSpawn does not renew it.
        if (now - pool->LastUseTime <= ageLimit) continue;
        pool->ClearAll(GCImmediately);
        kReleaseList.push_back(name);
    }
    // Removed after the loop, since the count above relies on listed pools still being in the map.
    // Their instances are already destroyed, so this drops the pool and gives back its bundle
    // hold.
    for (const std::string& name : kReleaseList) Remove(name);
}

}  // namespace GameBase
