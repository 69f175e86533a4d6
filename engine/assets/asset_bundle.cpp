/*
 * Turns zip archives into named bundles and builds their assets when they are first asked for.
 * Both loads read the zip entries and hand them to Open, which indexes them by lower-case name,
 * refuses a second live bundle of the same name and adds the new one to a shared list. Lookups run
 * through Find and Materialize, and an asset being built can come back through that pair to reach
 * its own bundle, then the others. The list holds weak references, so callers own the bundles,
 * except for one slot that keeps a finished bundle open for reuse.
 */
#include "engine/assets/asset_bundle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <utility>

#include "engine/assets/zip_archive.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/world.h"

namespace engine {

namespace {

// Weak, so being listed does not keep a bundle open. An element may have expired since the last
// Prune, so readers lock it and test the result.
std::vector<std::weak_ptr<AssetBundle>>& Loaded() {
    static std::vector<std::weak_ptr<AssetBundle>> loaded;
    return loaded;
}

// Drops freed bundles and also those unloaded while someone still holds a pointer to them;
// otherwise such a pointer would go on blocking the bundle's name.
void Prune() {
    auto& l = Loaded();
    std::erase_if(l, [](const std::weak_ptr<AssetBundle>& w) {
        auto b = w.lock();
        return !b || b->isUnloaded();
    });
}

// What a bundle file was when its bundle was kept: a later open takes the bundle only when the
// file is unchanged.
struct Stamp {
    std::filesystem::file_time_type written;
    uintmax_t size = 0;
    bool operator==(const Stamp&) const = default;
};

// Each call has its own error code, since a shared one would let a successful size query clear a
// failed time query. Nothing is returned when either fails, as for a deleted file.
std::optional<Stamp> StampOf(const std::string& path) {
    std::error_code ec, ec2;
    Stamp stamp{std::filesystem::last_write_time(path, ec), std::filesystem::file_size(path, ec2)};
    if (ec || ec2) return std::nullopt;
    return stamp;
}

// The one bundle kept open by UnloadKeepingOpen.
struct Kept {
    // A strong reference: after the caller lets go, this is what keeps the bundle alive. Null
    // means the slot is empty, whatever path and stamp still hold.
    std::shared_ptr<AssetBundle> bundle;
    std::string path;
    Stamp stamp;
    bool unloadObjects = false;
};

Kept& KeptBundle() {
    static Kept kept;
    return kept;
}

// The query must already be lower case. A name with a folder matches neither form, so callers
// compare the full path themselves.
bool MatchesName(std::string_view lowerQuery, const std::string& lowerFile, const std::string& lowerStem) {
    return lowerQuery == lowerFile || lowerQuery == lowerStem;
}

// Scenes of loaded bundles answer scene loads by name.
void InstallSceneProvider() {
    // Matching is exact in case, unlike asset lookup: "Scenes/Main.scene" answers "Main" but not
    // "main". The first match in load order wins.
    SceneManager::SetProvider([](std::string_view sceneName, SceneManager::Builder& out) {
        for (auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) {
            if (!bundle->isStreamedSceneAssetBundle()) continue;
            for (const std::string& path : bundle->GetAllScenePaths()) {
                if (AssetStem(path) != sceneName) continue;
                // The builder may run later than this lookup, so it holds the bundle weakly and
                // checks again when it runs, rather than keeping an unloaded bundle in memory.
                std::weak_ptr<AssetBundle> weak = bundle;
                std::string file = path;
                out = [weak, file](Scene&) {
                    auto b = weak.lock();
                    if (!b || b->isUnloaded()) {
                        Log::Error("[SceneManager] the bundle of scene " + file + " was unloaded");
                        return;
                    }
                    if (auto* desc = b->LoadAsset<SceneDescription>(file)) desc->BuildInto();
                };
                return true;
            }
        }
        return false;
    });
}

}  // namespace

// Nothing is registered until the entries are indexed and the name is known to be free, so a
// failed open leaves no trace in the list.
std::shared_ptr<AssetBundle> AssetBundle::Open(std::optional<std::vector<ZipEntry>> entries, const std::string& fallbackName,
                                               const std::string& what, const std::string& error) {
    if (!entries) {
        Log::Error("[AssetBundle] cannot open " + what + ": " + error);
        return nullptr;
    }
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    bundle->m_name = fallbackName;
    bool anyScene = false, anyOther = false;
    for (auto& z : *entries) {
        if (z.name == ".bundle") {
            try {
                auto j = nlohmann::json::parse(z.data.begin(), z.data.end());
                bundle->m_name = j.value("name", fallbackName);
            } catch (const std::exception& ex) {
                Log::Error("[AssetBundle] bad .bundle entry in " + what + ": " + ex.what());
                return nullptr;
            }
            continue;
        }
        // "UI/Icons/Gold.png" gets the path "ui/icons/gold.png", the file "gold.png" and the stem
        // "gold", and answers to each of the three in any case.
        Entry e;
        e.path = z.name;
        e.lowerPath = ToLowerAscii(z.name);
        size_t slash = e.lowerPath.rfind('/');
        e.lowerFile = slash == std::string::npos ? e.lowerPath : e.lowerPath.substr(slash + 1);
        e.lowerStem = std::string(AssetStem(e.lowerFile));
        e.kind = AssetKindForFile(e.lowerFile);
        (e.kind == AssetKind::Scene ? anyScene : anyOther) = true;
        e.data = std::move(z.data);
        bundle->m_entries.push_back(std::move(e));
    }
    // One entry of another kind is enough to make this false, and the scene provider then passes
    // the bundle over. The ".bundle" entry does not count, as the loop skips it.
    bundle->m_sceneBundle = anyScene && !anyOther;
    // A kept bundle is still in the list and not unloaded, so it has to be closed before the
    // duplicate check or it would make this open fail.
    if (auto& kept = KeptBundle().bundle; kept && kept->m_name == bundle->m_name) CloseKept();
    Prune();
    for (auto& w : Loaded())
        if (auto other = w.lock(); other && other->m_name == bundle->m_name) {
            Log::Error("[AssetBundle] The AssetBundle '" + what + "' can't be loaded because another AssetBundle with the same name '" +
                       bundle->m_name + "' is already loaded.");
            return nullptr;
        }
    Loaded().push_back(bundle);
    if (bundle->m_sceneBundle) InstallSceneProvider();
    return bundle;
}

namespace {
// An unset, zero or negative setting falls back to the default, so the limit cannot be switched
// off this way.
uint64_t MaxEntryBytes() {
    int32_t limit = Settings::Instance().GetInt(AssetBundle::MAX_ENTRY_BYTES_SETTING, 0);
    return limit > 0 ? uint64_t(limit) : kZipEntryLimitDefault;
}

// The bundle-loading boundary: whatever reading the archive throws (an allocation too large
// for this machine, say) fails this one open.
template <class Read>
std::shared_ptr<AssetBundle> OpenGuarded(const std::string& what, Read read) {
    try {
        return read();
    } catch (const std::exception& ex) {
        Log::Error("[AssetBundle] cannot open " + what + ": " + ex.what());
        return nullptr;
    }
}
}  // namespace

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    if (Kept& kept = KeptBundle(); kept.bundle && kept.path == path) {
        // A file that has gone gives no stamp, which never equals the kept one, so that case also
        // closes the kept bundle and goes on to a normal open. On a match the bundle returns with
        // its built objects, and emptying the slot puts it back among the loaded ones.
        if (StampOf(path) == kept.stamp) return std::exchange(kept.bundle, nullptr);
        CloseKept();
    }
    return OpenGuarded(path, [&] {
        std::string error;
        auto entries = ReadZipFile(path, &error, MaxEntryBytes());
        return Open(std::move(entries), std::filesystem::path(path).filename().string(), path, error);
    });
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::span<const uint8_t> bytes) {
    return OpenGuarded("bundle in memory", [&] {
        std::string error;
        auto entries = ReadZipMemory(bytes, &error, MaxEntryBytes());
        return Open(std::move(entries), "", "bundle in memory", error);
    });
}

// The open runs in one go inside the tracked task, not on another thread. The closure holds the
// request weakly, so if the request is gone by then the file is not opened. Progress reaches 1 on
// failure too, so test assetBundle.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto op = std::make_shared<AssetBundleCreateRequest>();
    std::weak_ptr<AssetBundleCreateRequest> weak = op;
    World::Current().Track(op, [weak, path] {
        if (auto o = weak.lock()) {
            o->assetBundle = LoadFromFile(path);
            o->SetProgress(1.0f);
        }
        return true;
    });
    return op;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<uint8_t> bytes) {
    auto op = std::make_shared<AssetBundleCreateRequest>();
    std::weak_ptr<AssetBundleCreateRequest> weak = op;
    // Shared, so that copying the closure does not copy the bundle's bytes.
    auto data = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    World::Current().Track(op, [weak, data] {
        if (auto o = weak.lock()) {
            o->assetBundle = LoadFromMemory(*data);
            o->SetProgress(1.0f);
        }
        return true;
    });
    return op;
}

// The strong references in this snapshot keep the bundles alive while a caller walks it, even if
// the shared list changes meanwhile. The kept bundle is left out, so neither scene loads nor
// dependency lookups reach it.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    Prune();
    std::vector<std::shared_ptr<AssetBundle>> out;
    for (auto& w : Loaded())
        if (auto b = w.lock(); b && b != KeptBundle().bundle) out.push_back(b);
    return out;
}

// Dropping the last pointer without calling Unload acts like Unload(false): the loaded objects
// live on.
AssetBundle::~AssetBundle() {
    if (!m_unloaded) m_store.Abandon();
}

// Names come back in lower case with their folders, whereas GetAllScenePaths keeps the stored
// case.
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (auto& e : m_entries)
        if (e.kind != AssetKind::Scene) out.push_back(e.lowerPath);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    for (auto& e : m_entries)
        if (e.kind == AssetKind::Scene) out.push_back(e.path);
    return out;
}

// Looks at entries only and builds nothing, so a sprite inside an atlas is not reported although
// LoadAsset can find it by name.
bool AssetBundle::Contains(std::string_view assetName) const {
    std::string q = ToLowerAscii(assetName);
    for (auto& e : m_entries)
        if (MatchesName(q, e.lowerFile, e.lowerStem) || q == e.lowerPath) return true;
    return false;
}

// Builds an entry's objects on first use and hands out the same ones afterwards. If any of them
// has been destroyed, the whole entry is built again, so the survivors are replaced by new objects
// too. An entry that yielded no objects counts as built and is not tried again.
const std::vector<Ref<Object>>& AssetBundle::Materialize(Entry& entry) {
    bool alive = entry.loaded && std::all_of(entry.objects.begin(), entry.objects.end(), [](const Ref<Object>& r) { return bool(r); });
    if (!alive) {
        entry.objects.clear();
        // Set before building: if the asset refers back to itself, directly or through others, the
        // nested lookup sees a built entry with an empty list and stops instead of recursing
        // forever.
        entry.loaded = true;
        // This bundle first, then the other loaded ones (its dependencies are loaded before it).
        AssetResolver resolver = [weak = weak_from_this()](std::string_view name, const AssetType* type) -> Object* {
            auto self = weak.lock();
            if (!self) return nullptr;
            if (Object* o = self->Find(name, type)) return o;
            for (auto& other : GetAllLoadedAssetBundles())
                if (other != self)
                    if (Object* o = other->Find(name, type)) return o;
            return nullptr;
        };
        for (Object* o : MaterializeAsset(entry.path, entry.data, m_store, resolver)) entry.objects.emplace_back(o);
    }
    return entry.objects;
}

// A name match of the wrong type does not end the search. With "gold.png" stored before
// "gold.txt", asking for "gold" as text passes the texture and returns the text, while asking
// without a type returns the texture.
Object* AssetBundle::Find(std::string_view assetName, const AssetType* type) {
    std::string q = ToLowerAscii(assetName);
    for (auto& e : m_entries) {
        // Has to open the atlas to learn its sprite names, so a sprite lookup builds each atlas
        // stored ahead of the match. The first object is skipped here and can be reached by the
        // entry's name below.
        if (e.kind == AssetKind::Atlas && type == AssetType::Of<Sprite>()) {
            // sprites of an atlas answer by their own names
            for (auto& r : Materialize(e))
                if (r && r.get() != e.objects.front().get() && ToLowerAscii(r->name()) == q) return r.get();
        }
        if (!MatchesName(q, e.lowerFile, e.lowerStem) && q != e.lowerPath) continue;
        for (auto& r : Materialize(e))
            if (r && (!type || type->matches(r.get()))) return r.get();
    }
    return nullptr;
}

Object* AssetBundle::LoadAsset(std::string_view assetName, const AssetType* type) {
    if (m_unloaded) {
        Log::Error("[AssetBundle] load from an unloaded bundle: " + m_name);
        return nullptr;
    }
    return Find(assetName, type);
}

// An unloaded bundle gives an empty list without logging, unlike LoadAsset.
std::vector<Object*> AssetBundle::LoadAllAssets(const AssetType* type) {
    std::vector<Object*> out;
    if (m_unloaded) return out;
    for (auto& e : m_entries) {
        if (e.kind == AssetKind::Scene) continue;
        for (auto& r : Materialize(e))
            if (r && (!type || type->matches(r.get()))) out.push_back(r.get());
    }
    return out;
}

// The name is copied because the lookup runs later; the type is kept as a bare pointer and must
// stay valid until then. If the bundle is gone or the asset is absent, the request still
// completes, with a null asset().
std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string assetName, const AssetType* type) {
    auto op = std::make_shared<AssetBundleRequest>();
    std::weak_ptr<AssetBundleRequest> weakOp = op;
    std::weak_ptr<AssetBundle> weakSelf = weak_from_this();
    World::Current().Track(op, [weakOp, weakSelf, assetName, type] {
        auto o = weakOp.lock();
        auto self = weakSelf.lock();
        if (o && self)
            if (Object* asset = self->LoadAsset(assetName, type)) o->allAssets.emplace_back(asset);
        if (o) o->SetProgress(1.0f);
        return true;
    });
    return op;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(const AssetType* type) {
    auto op = std::make_shared<AssetBundleRequest>();
    std::weak_ptr<AssetBundleRequest> weakOp = op;
    std::weak_ptr<AssetBundle> weakSelf = weak_from_this();
    World::Current().Track(op, [weakOp, weakSelf, type] {
        auto o = weakOp.lock();
        auto self = weakSelf.lock();
        if (o && self)
            for (Object* asset : self->LoadAllAssets(type)) o->allAssets.emplace_back(asset);
        if (o) o->SetProgress(1.0f);
        return true;
    });
    return op;
}

void AssetBundle::UnloadKeepingOpen(const std::string& path, bool unloadAllLoadedObjects) {
    if (m_unloaded) return;
    std::optional<Stamp> stamp = StampOf(path);
    // Without a stamp a later open could not tell whether the file changed, so the bundle is
    // unloaded at once.
    if (!stamp) {
        Unload(unloadAllLoadedObjects);
        return;
    }
    // Keeping the same bundle twice just refreshes the slot; closing it here would unload the very
    // bundle being kept.
    if (KeptBundle().bundle.get() != this) CloseKept();
    KeptBundle() = {shared_from_this(), path, *stamp, unloadAllLoadedObjects};
}

void AssetBundle::CloseKept() {
    // The slot is emptied first, and the local copy keeps the bundle alive until its Unload has
    // returned.
    Kept kept = std::exchange(KeptBundle(), {});
    if (kept.bundle) kept.bundle->Unload(kept.unloadObjects);
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (m_unloaded) return;
    // Set first so that a second call or the destructor leaves the store alone, and so that Prune
    // below drops this bundle.
    m_unloaded = true;
    if (unloadAllLoadedObjects)
        m_store.DestroyAll();
    else
        m_store.Abandon();
    // The entries themselves stay, so name queries still work on an unloaded bundle.
    for (auto& e : m_entries) {
        e.objects.clear();
        e.data.clear();
    }
    Prune();
}

}  // namespace engine
