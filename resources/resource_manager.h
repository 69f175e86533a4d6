#pragma once
// The resource interface of scripts and native code, in front of the bundle manager: templates
// loaded asynchronously into callbacks under numbered ids, use counts per template name so the
// last release gives the bundle back, pools and battle actors made from templates,
// configuration tables and script files by path, built-in local resources, the built-in
// resource version, and the bundle start-up of the launch flow.
//
// Bundle holds: a counted name keeps exactly one root hold on its bundle for the life of its use
// record. Every request's arrival brings one hold; the first one that arrives for a record
// with no hold is kept, every other (repeated requests, closed ids, records already released) is
// given back at once. The last release of the name gives the kept one back. Names containing
// "_Panel" are not counted: each request keeps its hold and each release gives one back.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lua_loader.h"
#include "engine/assets/resources.h"
#include "engine/object.h"
#include "resources/pool_module.h"

namespace ClientFramework {

class ResourceManager : public engine::Behaviour {
public:
    using CallBack = std::function<void(engine::Object*)>;

    struct PreloadCount {
        int32_t count = 0;
        bool cache = false;
        bool isPool = false;
        bool rootHeld = false;  // the record's one root hold on the name's bundle is taken
    };

    class ConfigFileClass {
    public:
        std::optional<std::vector<uint8_t>> LoadBytesFromConfigFile(const std::string& path, const std::string& extension);
        // Empty text when the bundle manager does not exist yet; nothing when the table is missing.
        std::optional<std::string> LoadStringFromConfigFile(const std::string& path, const std::string& extension);
        std::optional<std::vector<uint8_t>> LoadConfigFile(const std::string& path, const std::string& extension);
        std::optional<std::string> LoadConfigWithFunc(const std::string& path, const std::function<void(const std::string&)>& func,
                                                      const std::string& extension);
        // False when listed already; raises std::invalid_argument ("<path> is not a full path")
        // for a relative path, which the script binding turns into a script error.
        bool AddSearchPath(const std::string& fullPath, bool atFront);
        void InitConfigPath() {}
        void RefreshConfigPath() {}

        std::vector<std::string> searchPaths;
    };

    static constexpr const char* BVFileName = "BundleVer";

    // ---- instance and launch ----
    // The cached instance; else the component is attached under the name "_ResourceManager" to
    // the given object or to a new object of that name, kept across scene loads.
    static ResourceManager* GetInst(engine::GameObject* parent = nullptr);
    bool ResourceLoadOk() const { return m_bIsResourceLoadOk; }
    void SetResourceLoadOk(bool ok) { m_bIsResourceLoadOk = ok; }
    bool ResourceLoading() const { return m_bIsResourceLoading; }
    void SetResourceLoading(bool loading) { m_bIsResourceLoading = loading; }
    // Loaded: calls back at once. Running: ignored (the callback is not kept). Else runs the
    // bundle start-up, then the UI root's UI tables, then the callback.
    void LoadResource(std::function<void()> callback);
    // The bundle start-up of the update flow (BundleLoadManager::ABLoadMgrInit), installed by
    // the client; without one there is nothing to load (logged).
    static std::function<void(std::function<void()>)>& BundleStartUp();
    // The UI root's load of its UI bundle tables (UIManager::LoadUIConfig), installed by the client.
    static std::function<void()>& LoadUIConfig();
    // Ids from 1 again; new, empty callback and use-record maps. Holds already taken stay.
    static void Reset();
    // Counts the resets: ids and use records taken before the current one are gone.
    static uint64_t Generation();

    bool m_bIsResourceLoadOk = false;
    bool m_bIsResourceLoading = false;

    // ---- templates ----
    static int32_t LoadPrefabAsync(const std::string& name, CallBack callback);
    static engine::GameObject* LoadPrefabSync(const std::string& name);
    static void CloseCallBack(int32_t id);
    static void ReleaseResource(const std::string& name);
    static int32_t LoadPrefabAsyncAndCreatePool(const std::string& name, CallBack callback);
    static int32_t LoadPrefabAsyncAndCreatePool(const std::string& name, CallBack callback, PoolRootType rootType, bool cache);
    // Makes a spawned template instance a battle actor: takes or adds its actor component, gives
    // it the release function and initialises it with its slot and side. The battle installs it
    // at start-up; without it no actor is made (logged).
    using ActorSetUp = std::function<GameBase::PoolCtrl*(engine::GameObject* instance, GameBase::ReleaseFunc release,
                                                         int32_t formationId, int32_t forceId)>;
    static ActorSetUp& ActorMaker();
    static GameBase::PoolCtrl* LoadPrefabSyncAndCreateActorCtrl(int32_t formationId, int32_t forceId, float x, float y, float z, float dirX,
                                                           float dirY, const std::string& name, int32_t modelScale);
    static int32_t LoadPrefabAsyncAndCreateActorCtrl(int32_t formationId, int32_t forceId, float x, float y, float z, float dirX,
                                                     float dirY, const std::string& name, int32_t modelScale, CallBack callback);
    // The scripts' table, as (name, root type) in the order the table yields them.
    void PreloadPrefabListAsync(const std::vector<std::pair<std::string, PoolRootType>>& list, CallBack callback);
    void ClearPoolByList(const std::vector<std::string>& names);
    void Print() const;
    static void PreloadLog() {}

    static const std::map<std::string, PreloadCount>& PreloadDict() { return m_kPreloadDict; }
    static bool HasCallBack(int32_t id) { return m_kCallBackDict.contains(id); }

    // ---- built-in local resources ----
    template <class T>
    static T* LoadFromLocalRes(const std::string& path) {
        return engine::Resources::Load<T>(path);
    }
    // Every asset of the kind at the path (an atlas gives its sprites), the one at the index.
    template <class T>
    static T* LoadAllFromLocalRes(const std::string& path, int32_t index) {
        std::vector<engine::Object*> all = LoadAllLocal(path, engine::AssetType::Of<T>());
        if (index < 0 || size_t(index) >= all.size()) return nullptr;
        return static_cast<T*>(all[size_t(index)]);
    }
    static engine::GameObject* LoadPrefabFromResource(const std::string& path) { return LoadFromLocalRes<engine::GameObject>(path); }

    // ---- configuration tables and script files ----
    static std::optional<std::vector<uint8_t>> LoadMultiVersionConfigBytes(const std::string& path);
    static std::optional<std::vector<uint8_t>> LoadMultiLngConfigBytes(const std::string& path);
    static std::optional<std::string> LoadMultiVersionConfig(const std::string& path);
    static std::optional<std::string> LoadMultiLngConfig(const std::string& path);
    static std::optional<std::string> LoadConfig(const std::string& path);
    static std::optional<std::vector<uint8_t>> LoadConfigFile(const std::string& path, const std::string& extension);
    static std::optional<std::vector<uint8_t>> LoadLuaFile(const std::string& path);
    // The script byte buffer; the binding raises a script error when it is nothing.
    static std::optional<std::vector<uint8_t>> LoadFile(const std::string& path, const std::string& extension) {
        return LoadConfigFile(path, extension);
    }
    static std::string GetConfigFileMD5(const std::string& path);
    static std::string GetConfigVariantName();
    static bool CheckAndListenLoadFinish(std::function<void()> callback);
    static ConfigFileClass& m_ConfigFileClass();
    // The Lua host's script reader in bundle mode reads through LoadLuaFile.
    static IScriptSource& ScriptSource();

    // ---- resource version ----
    static void LoadResourceVersionFile();
    static std::string GetResourceSaveVersion();
    static std::string GetResourceSaveLastVersion();
    static void SaveBundleVersionAndSaveToFile(const std::string&) {}
    // Forgets the cached version text (a new package, or tests).
    static void ForgetResourceVersion() { m_ResourceVersionFileVar.clear(); }

    void Awake() override;
    void OnDestroy() override;

private:
    static int32_t AddCallBack(CallBack callback);
    // Serves an arrival: the id's callback, then the bundle hold it brought (kept or given back).
    static void DoCallBack(int32_t id, const std::string& name, engine::Object* object, bool counted);
    // Serves a chained id (no bundle arrival): the callback when still registered.
    static bool ServeChained(int32_t id, engine::Object* object);
    static void CountUse(const std::string& name, bool asPool, bool cache);
    static void RequestTemplate(const std::string& name, int32_t id, bool counted);
    static void GiveBackRootHold(const std::string& name);
    static void GiveBackRecordHold(const std::string& name);
    static GameBase::PoolCtrl* SetUpActor(engine::GameObject* instance, GameBase::GameObjectPool* pool, int32_t formationId, int32_t forceId,
                                     int32_t modelScale);
    static std::vector<engine::Object*> LoadAllLocal(const std::string& path, const engine::AssetType* type);

    static std::map<std::string, PreloadCount> m_kPreloadDict;
    static std::map<int32_t, CallBack> m_kCallBackDict;
    static int32_t m_iCallBackID;
    static std::string m_ResourceVersionFileVar;
};

}  // namespace ClientFramework
