#pragma once
// Pooled template instances: the game module "PoolModule" keeps one pool per name (no reference
// counting: a pool cleared by name is gone for every user); a pool hands out its oldest
// available instance or makes a new one and takes instances back deactivated under its parent;
// PoolCtrl on an instance gives it back, at once or after a delay in scaled time that stops
// while the battle is paused.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/game_module.h"
#include "engine/object.h"
#include "resources/asset_bundle_module.h"

enum class PoolRootType : int32_t { ACTOR = 0, SKILL = 1, OTHER = 2 };

namespace GameBase {

using InitializeFunc = std::function<void(engine::GameObject*)>;
using ReleaseFunc = std::function<void(engine::GameObject*)>;
using Excute = std::function<void(engine::GameObject*)>;
class GameObjectPool;
using CreateCallback = std::function<void(GameObjectPool*)>;

// An engine object only so that handles to a pool read as absent once it is cleared.
class GameObjectPool : public engine::Object {
public:
    GameObjectPool(std::string name, engine::GameObject* prefab, int32_t initialCount, InitializeFunc initializeFunc,
                   bool setActiveRecursively, engine::Transform* parent, bool isCreateFromAB);

    engine::GameObject* Spawn(const glm::vec3& position, const glm::quat& rotation);
    bool UnSpawn(engine::GameObject* instance);
    void PrePopulate(int32_t count);
    void UnSpawnAll();
    void ClearAll(bool immediately);
    void ForEach(const Excute& action, bool activeOnly) const;

    int32_t GetActiveCount() const { return GetAllCount() - GetAvailableCount(); }
    int32_t GetAvailableCount() const { return int32_t(m_kUnspawnObjects.size()); }
    int32_t GetAllCount() const { return int32_t(m_kAllObjects.size()); }

    const std::string& Name() const { return m_sName; }
    engine::GameObject* Prefab() const { return m_kPrefab.get(); }
    void SetPrefab(engine::GameObject* prefab) { m_kPrefab = prefab; }
    const std::deque<engine::Ref<engine::GameObject>>& GetUnspawnObjects() const { return m_kUnspawnObjects; }
    const std::vector<engine::Ref<engine::GameObject>>& GetAllObjects() const { return m_kAllObjects; }
    engine::Transform* Parent() const { return m_kParent.get(); }

    float LastUseTime = 0;
    bool IsCreateFromAB = false;

private:
    engine::GameObject* Make(const glm::vec3& position, const glm::quat& rotation);
    void SetActive(engine::GameObject* instance, bool active) const;

    std::string m_sName;
    engine::Ref<engine::GameObject> m_kPrefab;
    std::deque<engine::Ref<engine::GameObject>> m_kUnspawnObjects;
    std::unordered_set<int> m_queuedIds;  // instance ids in the queue, for the double give-back check
    std::vector<engine::Ref<engine::GameObject>> m_kAllObjects;
    InitializeFunc m_kInitializeFunc;
    bool m_bSetActiveRecursively = false;
    engine::Ref<engine::Transform> m_kParent;
};

class PoolCtrl : public engine::Behaviour {
public:
    // Whether the battle presentation is paused; the battle installs it (false when not).
    static std::function<bool()>& BattlePaused();

    struct PoolTransform {
        PoolTransform(glm::vec3 position, glm::quat rotation, glm::vec3 scale)
            : Position(position), Rotation(rotation), Scale(scale) {}
        glm::vec3 Position;
        glm::quat Rotation;
        glm::vec3 Scale;
    };

    void SetReleaseFunc(ReleaseFunc func) { m_kReleaseFunc = std::move(func); }
    bool IsInitialized() const { return m_bInitialized; }
    float ReleaseTime() const { return m_fReleaseTime; }

    virtual void Initialize(bool allowPause);
    virtual void Release();
    virtual void Release(float delaySeconds);
    virtual bool OnUpdate(float deltaTime);

    bool AllowPause = true;

    void Update() override;

protected:
    ReleaseFunc m_kReleaseFunc;
    bool m_bInitialized = false;
    float m_fReleaseTime = 0;
};

class PoolModule : public ClientFramework::GameModule {
public:
    static constexpr const char* ReferenceKey = "_Pool";
    using PoolTable = OrderedTable<GameObjectPool>;

    // The game manager makes one module for the process; the latest one made is the current.
    PoolModule();
    ~PoolModule() override;
    PoolModule(const PoolModule&) = delete;
    PoolModule& operator=(const PoolModule&) = delete;
    static PoolModule* GetInst();
    // The bundle manager's pool maker (AssetBundleModule::Hooks().createPool): a pool of the
    // name with one instance under the parent, the template loaded from its bundle.
    static engine::Object* CreatePoolForBundles(const std::string& name, engine::Transform* parent, InitializeFunc init);

    GameObjectPool* CreatePool(const std::string& name, engine::GameObject* prefab, int32_t count, bool setActiveRecursively,
                               engine::Transform* parent, InitializeFunc initializeFunc = nullptr);
    engine::GameObject* CreateObject(const std::string& name, engine::GameObject* prefab, bool setActiveRecursively,
                                     const glm::vec3& position, const glm::quat& rotation, engine::Transform* parent = nullptr);
    bool CheckPoolExist(const std::string& name) const { return m_kPools.Contains(name); }
    GameObjectPool* GetPool(const std::string& name) { return m_kPools.Find(name); }
    const PoolTable& GetPools() const { return m_kPools; }
    void Clear(bool immediately);
    void Clear(bool immediately, const std::string& name);
    void Release();
    void GCNow() { Collect(0); }
    void OnUpdate() override;

    bool GCPoolActive = false;
    bool GCImmediately = true;
    int32_t GCAbove = 5;
    float GCInterval = 30;
    float GCTime = 30;

protected:
    // One-shot callbacks waiting for a pool of a name (nothing in the client waits so far):
    // true when the name had none yet; a missing callback stands for the shared one that does
    // nothing, or is ignored when the name has callbacks already.
    bool AddCreateCallback(const std::string& name, CreateCallback callback);
    // Calls the name's callbacks with the pool and forgets them.
    void InvokeCreateCallback(const std::string& name, GameObjectPool* pool);
    // Makes and stores the pool of the name, then calls its waiting callbacks; nothing without a
    // template.
    GameObjectPool* CreateGameObjectPool(const std::string& name, engine::GameObject* prefab, int32_t count, bool setActiveRecursively,
                                         engine::Transform* parent, InitializeFunc initializeFunc, bool isCreateFromAB);

private:
    void Collect(float ageLimit);
    void Remove(const std::string& name);
    engine::Transform* PoolRoot();

    engine::Ref<engine::GameObject> m_kPoolRoot;
    PoolTable m_kPools;
    float m_fLastGCTime = 0;
    std::vector<std::string> kReleaseList;
    std::unordered_map<std::string, std::vector<CreateCallback>> m_kCreateCallback;
    static const CreateCallback m_kEmptyCallback;
};

}  // namespace GameBase

// Runs "Debug.LogError(debug.traceback())" (or LogWarning) through the Lua host when one is
// registered, so that the script call stack reaches the log.
namespace ResourcesScript {
void Traceback(bool error);
}
