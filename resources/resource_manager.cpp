/*
 * Stands between game code and the bundle manager: it loads templates, pools, actors,
 * configuration and scripts by name. A template request stores its callback under an id, and the
 * arrival looks that id up, so closing an id drops the answer without cancelling the load.
 * Alongside, a record per name counts uses and remembers whether it owns a root hold on the
 * bundle; ReleaseResource lowers the count and gives the hold back with the last use. Pool
 * requests are built on template requests, and actor requests on pool requests. The records,
 * callbacks and id counter are static, shared by the whole process and emptied by Reset.
 */
#include "resources/resource_manager.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/debug_log.h"
#include "core/util.h"
#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "resources/asset_bundle_module.h"

namespace ClientFramework {

// Keyed by the name exactly as the caller spelled it, while the root hold is given back under the
// lower-case name. A record exists from the first counted request, before anything has arrived,
// until its last release.
std::map<std::string, ResourceManager::PreloadCount> ResourceManager::m_kPreloadDict;
// One-shot: an entry is taken out before it is called, so an id answers at most once.
std::map<int32_t, ResourceManager::CallBack> ResourceManager::m_kCallBackDict;
int32_t ResourceManager::m_iCallBackID = 0;
std::string ResourceManager::m_ResourceVersionFileVar;

namespace {
// The first component to register stays the instance until it is destroyed; GetInst and Awake both
// respect one already set.
engine::Ref<ResourceManager> g_instance;
// Bumped by Reset: an arrival requested before it never serves an id handed out after it.
uint64_t g_generation = 0;

// May be null, so callers check it on every use instead of keeping the pointer.
AssetBundleModule* Bundles() { return AssetBundleModule::GetInst(); }

// Copies the bytes as they are; nothing is converted or validated.
std::string Utf8(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Pose {
    glm::vec3 position;
    glm::quat rotation;
};

// Looking along the horizontal direction (x, 0, z) with the world's up axis.
Pose MakePose(float x, float y, float z, float dirX, float dirY) {
    // dirY is the ground-plane z component, not height: (dirX, dirY) = (1, 0) faces along +x and
    // (0, 1) along +z.
    glm::vec3 dir(dirX, 0.0f, dirY);
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    // A direction of zero length cannot be normalized, so it keeps the identity rotation set above
    // (glm's constructor takes w first).
    if (glm::length(dir) > 1e-6f) rotation = glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0.0f, 1.0f, 0.0f));
    return {glm::vec3(x, y, z), rotation};
}

// Null when no hook is installed or when the hook has no root to offer; the pool is then asked for
// without a parent.
engine::Transform* ActorRoot() {
    auto& hook = AssetBundleModule::Hooks().actorRoot;
    engine::GameObject* root = hook ? hook() : nullptr;
    return root ? root->transform() : nullptr;
}

// Lets the script host read Lua files through the bundle manager; a file that cannot be loaded is
// nullopt, distinct from an empty script.
class ResourceScriptSource : public IScriptSource {
public:
    std::optional<std::string> LoadLuaFile(std::string_view name) override {
        auto bytes = ResourceManager::LoadLuaFile(std::string(name));
        if (!bytes) return std::nullopt;
        return Utf8(*bytes);
    }
};
}  // namespace

// ---------------- instance and launch ----------------

ResourceManager* ResourceManager::GetInst(engine::GameObject* parent) {
    // The parent matters just for the call that creates the instance; later calls ignore it.
    if (g_instance) return g_instance.get();
    engine::GameObject* host = parent ? parent : engine::GameObject::Create("_ResourceManager");
    engine::DontDestroyOnLoad(host);
    auto* created = host->AddComponent<ResourceManager>();
    g_instance = created;
    return created;
}

void ResourceManager::Awake() {
    if (!g_instance) g_instance = this;
}

void ResourceManager::OnDestroy() {
    // Destroying a second component must not unregister the one in use.
    if (g_instance.get() == this) g_instance.reset();
}

// Returned by reference so that start-up code can assign the function; it is empty until then, and
// LoadResource refuses to start without it.
std::function<void(std::function<void()>)>& ResourceManager::BundleStartUp() {
    static std::function<void(std::function<void()>)> startUp;
    return startUp;
}

std::function<void()>& ResourceManager::LoadUIConfig() {
    static std::function<void()> load;
    return load;
}

void ResourceManager::LoadResource(std::function<void()> callback) {
    if (m_bIsResourceLoadOk) {
        if (callback) callback();
        return;
    }
    if (m_bIsResourceLoading) return;
    auto& startUp = BundleStartUp();
    if (!startUp) {
        engine::Log::Error("[ResourceManager] no bundle start-up is installed; resources stay unloaded");
        return;
    }
    // Set before the start-up runs, because the start-up may finish inside the call; set
    // afterwards, it would overwrite the cleared flag and the module would look busy for good.
    m_bIsResourceLoading = true;
    // The handle reads as absent once this component is destroyed, and a completion arriving after
    // that does nothing, not even the caller's callback.
    engine::Ref<ResourceManager> self(this);
    startUp([self, callback = std::move(callback)] {
        if (!self) return;
        self->m_bIsResourceLoadOk = true;
        self->m_bIsResourceLoading = false;
        // The UI configuration is loaded ahead of the caller's callback, which may therefore rely
        // on it.
        if (auto& ui = LoadUIConfig()) ui();
        if (callback) callback();
    });
}

// Ids start again at 1 after this, so a request still on its way with id 1 would match a new
// caller's id 1. Raising the generation makes such late arrivals recognizable.
void ResourceManager::Reset() {
    m_iCallBackID = 0;
    m_kCallBackDict = {};
    m_kPreloadDict = {};
    ++g_generation;
}

uint64_t ResourceManager::Generation() { return g_generation; }

// ---------------- callbacks and holds ----------------

int32_t ResourceManager::AddCallBack(CallBack callback) {
    ++m_iCallBackID;
    m_kCallBackDict[m_iCallBackID] = std::move(callback);
    return m_iCallBackID;
}

// An unknown or already served id is ignored. The use counted for the request stays counted and
// still needs its ReleaseResource.
void ResourceManager::CloseCallBack(int32_t id) { m_kCallBackDict.erase(id); }

void ResourceManager::GiveBackRootHold(const std::string& name) {
    if (AssetBundleModule* bundles = Bundles()) bundles->ReleaseResource(engine::ToLowerAscii(name), AssetBundleModule::RootReference);
}

void ResourceManager::GiveBackRecordHold(const std::string& name) {
    // Clears the flag before giving the hold back, so that a later ReleaseResource does not return
    // the same hold twice. The record and its count stay.
    auto it = m_kPreloadDict.find(name);
    if (it == m_kPreloadDict.end() || !it->second.rootHeld) return;
    it->second.rootHeld = false;
    GiveBackRootHold(name);
}

// Settles the root hold that came with an arrival. Two counted requests for "a" make count 2: the
// first arrival sets rootHeld, the second finds it set and returns its extra hold. The first
// ReleaseResource lowers the count to 1, the second erases the record and returns the remaining
// hold. An uncounted arrival keeps its hold until it is released by name.
void ResourceManager::DoCallBack(int32_t id, const std::string& name, engine::Object* object, bool counted) {
    auto it = m_kCallBackDict.find(id);
    if (it == m_kCallBackDict.end()) {
        GiveBackRootHold(name);
        return;
    }
    // Moved out and erased before the call, so the callback may add or close callbacks, including
    // its own id, without disturbing an iterator in use here.
    CallBack callback = std::move(it->second);
    m_kCallBackDict.erase(it);
    bool giveBack = false;
    if (counted) {
        // No record here means the name was released while the load was on its way, so the
        // arriving hold has no owner and goes straight back. A null object is treated the same
        // way.
        auto rec = m_kPreloadDict.find(name);
        if (object && rec != m_kPreloadDict.end() && !rec->second.rootHeld)
            rec->second.rootHeld = true;  // the record's one hold
        else
            giveBack = true;
    }
    if (callback) {
        // An exception from the callback is logged here so that the give-back below still happens.
        try {
            callback(object);
        } catch (const std::exception& ex) {
            engine::Log::Error("[ResourceManager.DoCallBack]" + name + ":" + ex.what());
        }
    }
    // Done after the callback, so the template is still held while the callback works with it.
    if (giveBack) GiveBackRootHold(name);
}

// Answers an id with no hold accounting, for chained requests and for requests that never reached
// the bundle manager. False tells the caller that the id was closed or already served.
bool ResourceManager::ServeChained(int32_t id, engine::Object* object) {
    auto it = m_kCallBackDict.find(id);
    if (it == m_kCallBackDict.end()) return false;
    CallBack callback = std::move(it->second);
    m_kCallBackDict.erase(it);
    if (callback) callback(object);
    return true;
}

// The first use fixes the cache flag; later uses just raise the count. The pool flag can still be
// turned on later: a plain load followed by a pool load gives count 2, isPool true and cache
// false.
void ResourceManager::CountUse(const std::string& name, bool asPool, bool cache) {
    auto it = m_kPreloadDict.find(name);
    if (it != m_kPreloadDict.end()) {
        ++it->second.count;
        if (asPool) it->second.isPool = true;
        return;
    }
    PreloadCount record;
    record.count = 1;
    record.cache = asPool && cache;
    record.isPool = asPool;
    m_kPreloadDict.emplace(name, record);
}

void ResourceManager::RequestTemplate(const std::string& name, int32_t id, bool counted) {
    AssetBundleModule* bundles = Bundles();
    if (!bundles) {
        engine::Log::Error("[LoadPrefabAsync]no bundle manager:" + name);
        // No load began, so there is no hold to settle. The callback runs with null here, before
        // the requesting method has returned the id to its caller.
        ServeChained(id, nullptr);
        return;
    }
    // Captured by value at request time, to be compared with the current generation on arrival.
    uint64_t generation = g_generation;
    bundles->LoadPrefabAsync(
        name,
        [id, name, counted, generation](engine::GameObject* go) {
            if (generation != g_generation) {
                GiveBackRootHold(name);  // forgotten by Reset
                return;
            }
            DoCallBack(id, name, go, counted);
        },
        "");
}

// ---------------- templates ----------------

int32_t ResourceManager::LoadPrefabAsync(const std::string& name, CallBack callback) {
    // Names containing "_Panel" get no record on this path: every arrival with a waiting callback
    // keeps its own root hold, and ReleaseResource gives back one per call.
    bool counted = name.find("_Panel") == std::string::npos;
    // The use and the callback are registered before the request goes out, so an answer given
    // within the call finds both.
    if (counted) CountUse(name, false, false);
    int32_t id = AddCallBack(std::move(callback));
    RequestTemplate(name, id, counted);
    return id;
}

// Makes no record and counts no use, so this load needs no matching ReleaseResource on a record.
engine::GameObject* ResourceManager::LoadPrefabSync(const std::string& name) {
    AssetBundleModule* bundles = Bundles();
    return bundles ? bundles->LoadPrefabSync(name, "") : nullptr;
}

void ResourceManager::ReleaseResource(const std::string& name) {
    auto it = m_kPreloadDict.find(name);
    if (it != m_kPreloadDict.end()) {
        if (it->second.count > 1) {
            --it->second.count;
            return;
        }
        // Copied and erased first, so code reached by clearing the pool sees the name as already
        // released.
        PreloadCount record = it->second;
        m_kPreloadDict.erase(it);
        // The pool goes before the hold on its template is returned, so its instances are cleared
        // while the template is still held.
        if (record.isPool)
            if (GameBase::PoolModule* pools = GameBase::PoolModule::GetInst(); pools && pools->CheckPoolExist(name)) pools->Clear(true, name);
        // a request still on its way gives its hold back when it arrives
        if (record.rootHeld) GiveBackRootHold(name);
        return;
    }
    // Reached just when the name has no record. A panel loaded as a pool does have one and is
    // released by count above.
    if (name.find("_Panel") != std::string::npos) {
        GiveBackRootHold(name);
        return;
    }
    engine::Log::Error("[ReleaseResource]not preload this assetbundle:" + name);
    ResourcesScript::Traceback(false);
}

int32_t ResourceManager::LoadPrefabAsyncAndCreatePool(const std::string& name, CallBack callback) {
    return LoadPrefabAsyncAndCreatePool(name, std::move(callback), PoolRootType::OTHER, false);
}

int32_t ResourceManager::LoadPrefabAsyncAndCreatePool(const std::string& name, CallBack callback, PoolRootType rootType, bool cache) {
    // Counted even for "_Panel" names, which is why the request below passes counted as true
    // without looking at the name.
    CountUse(name, true, cache);
    // The arriving template is ignored: its arrival is the signal to make the pool by name. The
    // caller's callback receives the pool, or null if there is none.
    int32_t id = AddCallBack([name, rootType, callback = std::move(callback)](engine::Object*) {
        AssetBundleModule* bundles = Bundles();
        engine::Object* pool = bundles ? bundles->PreloadPrefabSync(name, int32_t(rootType)) : nullptr;
        if (callback) callback(pool);
    });
    RequestTemplate(name, id, true);
    return id;
}

ResourceManager::ActorSetUp& ResourceManager::ActorMaker() {
    static ActorSetUp maker;
    return maker;
}

GameBase::PoolCtrl* ResourceManager::SetUpActor(engine::GameObject* instance, GameBase::GameObjectPool* pool, int32_t formationId,
                                                int32_t forceId, int32_t modelScale) {
    // modelScale is a percentage: 150 gives 1.5 on all three axes. The cast comes before the
    // division, which would otherwise drop the fraction.
    float scale = float(modelScale) / 100.0f;
    instance->transform()->SetLocalScale(glm::vec3(scale));
    // The release function may outlive the pool. Once the pool is cleared the handle reads as
    // absent and giving the instance back does nothing.
    engine::Ref<GameBase::GameObjectPool> handle(pool);
    GameBase::ReleaseFunc release = [handle](engine::GameObject* go) {
        if (handle) handle->UnSpawn(go);
    };
    if (!ActorMaker()) {
        engine::Log::Error("[CreateActor]no actor maker installed");
        // Without a maker nobody would own the spawned instance, so it returns to its pool.
        pool->UnSpawn(instance);
        return nullptr;
    }
    return ActorMaker()(instance, std::move(release), formationId, forceId);
}

GameBase::PoolCtrl* ResourceManager::LoadPrefabSyncAndCreateActorCtrl(int32_t formationId, int32_t forceId, float x, float y, float z,
                                                                 float dirX, float dirY, const std::string& name, int32_t modelScale) {
    Pose pose = MakePose(x, y, z, dirX, dirY);
    GameBase::PoolModule* pools = GameBase::PoolModule::GetInst();
    // A missing pool is logged with the Lua call stack but does not end the call; the null check
    // after CreatePool does.
    if (!pools || !pools->CheckPoolExist(name)) {
        engine::Log::Error("[LoadPrefabSyncAndCreateActorCtrl]pool not exist:" + name);
        ResourcesScript::Traceback(true);
    }
    // Passes no template of its own, since the pool is expected to have been preloaded. No use is
    // counted for the actor.
    GameBase::GameObjectPool* pool = pools ? pools->CreatePool(name, nullptr, 1, false, ActorRoot(), nullptr) : nullptr;
    if (!pool) {
        engine::Log::Error("CreateActor:kPool == null");
        return nullptr;
    }
    engine::GameObject* instance = pool->Spawn(pose.position, pose.rotation);
    if (!instance) {
        engine::Log::Error("CreateActor Spawn failed:" + name);
        return nullptr;
    }
    return SetUpActor(instance, pool, formationId, forceId, modelScale);
}

int32_t ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(int32_t formationId, int32_t forceId, float x, float y, float z, float dirX,
                                                           float dirY, const std::string& name, int32_t modelScale, CallBack callback) {
    Pose pose = MakePose(x, y, z, dirX, dirY);
    // Captures copies, because the answer may come after the caller's arguments are gone. This is
    // the outer callback, whose id the caller gets; the pool request below has its own id.
    int32_t id = AddCallBack([=](engine::Object* served) {
        // The cast gives null both for a missing object and for one that is not a pool, so both
        // end in the failure path below.
        if (auto* pool = dynamic_cast<GameBase::GameObjectPool*>(served)) {
            engine::GameObject* instance = pool->Spawn(pose.position, pose.rotation);
            if (!instance) {
                engine::Log::Error("CreateActor Spawn failed:" + name);
                return;
            }
            GameBase::PoolCtrl* actor = SetUpActor(instance, pool, formationId, forceId, modelScale);
            if (callback) callback(actor);
            return;
        }
        DebugLog::LogErrorFormat("CreateActor:kPool == null");
        if (callback) callback(nullptr);
    });
    // RequestTemplate already turns away arrivals from before a Reset. Checking again covers a
    // Reset that happens while the pool is being made, when the outer id may already belong to
    // someone else.
    uint64_t generation = g_generation;
    LoadPrefabAsyncAndCreatePool(
        name,
        [id, name, generation](engine::Object* pool) {
            if (generation != g_generation) return;
            // the caller closed its id: the pool stays, no actor, the hold goes back
            if (!ServeChained(id, pool)) GiveBackRecordHold(name);
        },
        PoolRootType::ACTOR, false);
    return id;
}

// The callback is handed to every entry, not called once for the list: three entries can bring
// three calls. A name listed twice counts two uses and needs two releases.
void ResourceManager::PreloadPrefabListAsync(const std::vector<std::pair<std::string, PoolRootType>>& list, CallBack callback) {
    for (const auto& [name, rootType] : list) LoadPrefabAsyncAndCreatePool(name, callback, rootType, true);
}

void ResourceManager::ClearPoolByList(const std::vector<std::string>& names) {
    GameBase::PoolModule* pools = GameBase::PoolModule::GetInst();
    // Which names have pools is settled before the first release, since releasing can clear pools.
    // A name listed twice is therefore released twice, and a pool whose record still has uses left
    // survives.
    std::vector<std::string> pooled;
    for (const std::string& name : names)
        if (pools && pools->CheckPoolExist(name)) pooled.push_back(name);
    for (const std::string& name : pooled) ReleaseResource(name);
}

void ResourceManager::Print() const {
    for (const auto& [name, record] : m_kPreloadDict) engine::Log::Info("[m_kPreloadDict]" + name);
}

// ---------------- local resources ----------------

std::vector<engine::Object*> ResourceManager::LoadAllLocal(const std::string& path, const engine::AssetType* type) {
    // A null type accepts everything. For an atlas the result is the atlas itself followed by its
    // sprites, each filtered by the type; an unknown path gives an empty list.
    std::vector<engine::Object*> out;
    engine::Object* main = engine::Resources::Load(path);
    if (!main) return out;
    if (auto* atlas = dynamic_cast<engine::SpriteAtlas*>(main)) {
        if (!type || type->matches(atlas)) out.push_back(atlas);
        for (auto& sprite : atlas->sprites)
            if (sprite && (!type || type->matches(sprite.get()))) out.push_back(sprite.get());
        return out;
    }
    if (!type || type->matches(main)) out.push_back(main);
    return out;
}

// ---------------- configuration tables and scripts ----------------

ResourceManager::ConfigFileClass& ResourceManager::m_ConfigFileClass() {
    // One loader for the process, so search paths added through it persist between calls.
    static ConfigFileClass loader;
    return loader;
}

std::optional<std::vector<uint8_t>> ResourceManager::ConfigFileClass::LoadBytesFromConfigFile(const std::string& path,
                                                                                            const std::string& extension) {
    AssetBundleModule* bundles = Bundles();
    return bundles ? bundles->LoadConfigBytes(path, extension) : std::nullopt;
}

std::optional<std::string> ResourceManager::ConfigFileClass::LoadStringFromConfigFile(const std::string& path,
                                                                                    const std::string& extension) {
    AssetBundleModule* bundles = Bundles();
    // Without a bundle manager this gives an empty string, where the byte loaders give nullopt; a
    // caller testing for nullopt alone will not notice the difference.
    if (!bundles) return std::string();
    return bundles->LoadConfigString(path, extension);
}

std::optional<std::vector<uint8_t>> ResourceManager::ConfigFileClass::LoadConfigFile(const std::string& path, const std::string& extension) {
    AssetBundleModule* bundles = Bundles();
    return bundles ? bundles->LoadConfigFile(path, extension) : std::nullopt;
}

std::optional<std::string> ResourceManager::ConfigFileClass::LoadConfigWithFunc(const std::string& path,
                                                                              const std::function<void(const std::string&)>& func,
                                                                              const std::string& extension) {
    std::optional<std::string> text = LoadStringFromConfigFile(path, extension);
    // Missing and empty texts both skip the function, yet the return value still tells them apart.
    if (func && text && !text->empty()) func(*text);
    return text;
}

bool ResourceManager::ConfigFileClass::AddSearchPath(const std::string& fullPath, bool atFront) {
    if (!std::filesystem::path(fullPath).is_absolute()) throw std::invalid_argument(fullPath + " is not a full path");
    // A path already listed keeps its place: adding it again with atFront returns false and does
    // not move it.
    if (std::find(searchPaths.begin(), searchPaths.end(), fullPath) != searchPaths.end()) return false;
    if (atFront)
        searchPaths.insert(searchPaths.begin(), fullPath);
    else
        searchPaths.push_back(fullPath);
    return true;
}

std::optional<std::vector<uint8_t>> ResourceManager::LoadMultiVersionConfigBytes(const std::string& path) {
    return m_ConfigFileClass().LoadBytesFromConfigFile(path, ".json");
}

std::optional<std::vector<uint8_t>> ResourceManager::LoadMultiLngConfigBytes(const std::string& path) {
    return m_ConfigFileClass().LoadBytesFromConfigFile(path, ".json");
}

std::optional<std::string> ResourceManager::LoadMultiVersionConfig(const std::string& path) {
    auto bytes = LoadMultiVersionConfigBytes(path);
    // A missing file is logged here, while LoadMultiLngConfig returns nullopt silently.
    if (!bytes) {
        engine::Log::Error("LoadMultiVersionConfigBytes找不到配置：" + path);
        return std::nullopt;
    }
    return Utf8(*bytes);
}

std::optional<std::string> ResourceManager::LoadMultiLngConfig(const std::string& path) {
    auto bytes = LoadMultiLngConfigBytes(path);
    if (!bytes) return std::nullopt;
    return Utf8(*bytes);
}

std::optional<std::string> ResourceManager::LoadConfig(const std::string& path) {
    return m_ConfigFileClass().LoadConfigWithFunc(path, nullptr, ".json");
}

std::optional<std::vector<uint8_t>> ResourceManager::LoadConfigFile(const std::string& path, const std::string& extension) {
    AssetBundleModule* bundles = Bundles();
    return bundles ? bundles->LoadConfigFile(path, extension) : std::nullopt;
}

std::optional<std::vector<uint8_t>> ResourceManager::LoadLuaFile(const std::string& path) {
    AssetBundleModule* bundles = Bundles();
    return bundles ? bundles->LoadLua(path) : std::nullopt;
}

// A missing configuration hashes as empty text, so the result does not reveal whether the file
// exists.
std::string ResourceManager::GetConfigFileMD5(const std::string& path) { return Util::md5(LoadConfig(path).value_or("")); }

std::string ResourceManager::GetConfigVariantName() {
    AssetBundleModule* bundles = Bundles();
    return bundles ? bundles->ConfigVariantName() : std::string();
}

bool ResourceManager::CheckAndListenLoadFinish(std::function<void()> callback) {
    AssetBundleModule* bundles = Bundles();
    // Also false when there is no bundle manager, in which case the callback is dropped.
    return bundles && bundles->CheckAndListenLoadFinish(std::move(callback));
}

IScriptSource& ResourceManager::ScriptSource() {
    static ResourceScriptSource source;
    return source;
}

// ---------------- resource version ----------------

void ResourceManager::LoadResourceVersionFile() {
    // If the file cannot be loaded the stored version is left as it was. While it is empty, the
    // getters below try again on each call.
    if (auto* text = engine::Resources::Load<engine::TextAsset>(BVFileName)) m_ResourceVersionFileVar = std::string(TrimBlanks(text->text()));
}

std::string ResourceManager::GetResourceSaveVersion() {
    if (m_ResourceVersionFileVar.empty()) LoadResourceVersionFile();
    return m_ResourceVersionFileVar;
}

std::string ResourceManager::GetResourceSaveLastVersion() {
    if (m_ResourceVersionFileVar.empty()) LoadResourceVersionFile();
    std::vector<std::string_view> parts = SplitText(m_ResourceVersionFileVar, '.');
    return parts.size() >= 4 ? std::string(parts[3]) : std::string("0");
}

}  // namespace ClientFramework
