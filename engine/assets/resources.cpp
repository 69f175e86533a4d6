#include "engine/assets/resources.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/path.h"
#include "engine/world.h"

namespace engine {

namespace {

struct Cached {
    std::unique_ptr<AssetStore> store = std::make_unique<AssetStore>();
    std::vector<Ref<Object>> objects;
};

std::map<std::string, Cached, std::less<>>& Cache() {
    static std::map<std::string, Cached, std::less<>> cache;
    return cache;
}

const std::vector<Ref<Object>>* LoadFile(const std::filesystem::path& file) {
    std::string key = file.string();
    auto& cache = Cache();
    auto it = cache.find(key);
    if (it != cache.end()) {
        bool alive = !it->second.objects.empty();
        for (auto& r : it->second.objects) alive = alive && bool(r);
        if (alive) return &it->second.objects;
        cache.erase(it);
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Cached c;
    for (Object* o : MaterializeAsset(file.filename().string(), bytes, *c.store)) c.objects.emplace_back(o);
    return &cache.emplace(key, std::move(c)).first->second.objects;
}

// A folder's regular files in name order, as listed after its last change.
struct Listing {
    timespec changed{};
    bool settled = false;  // listed well after that change: any later one moves the stamp
    std::vector<std::filesystem::path> files;
};

std::map<std::string, Listing, std::less<>>& Listings() {
    static std::map<std::string, Listing, std::less<>> listings;
    return listings;
}

// The folder's files; nothing when there is no such folder. A listing is used again while the
// folder's modification time stays where it was, so a file added or removed is seen at once,
// and a missing picture costs one status look-up instead of opening its folder.
const std::vector<std::filesystem::path>* FilesIn(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return nullptr;
    auto [it, added] = Listings().try_emplace(folder);
    Listing& listing = it->second;
    if (!added && listing.settled && listing.changed.tv_sec == st.st_mtim.tv_sec && listing.changed.tv_nsec == st.st_mtim.tv_nsec)
        return &listing.files;
    listing.files.clear();
    std::error_code ec;
    for (auto& de : std::filesystem::directory_iterator(folder, ec))
        if (de.is_regular_file()) listing.files.push_back(de.path());
    std::sort(listing.files.begin(), listing.files.end());
    listing.changed = st.st_mtim;
    // Modification times are coarse: a change within the same tick as this listing could leave
    // the stamp as it is, so a folder changed only just now is listed again next time.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    listing.settled = st.st_mtim.tv_sec + 2 < now.tv_sec;
    return &listing.files;
}

}  // namespace

Object* Resources::Load(std::string_view path, const AssetType* type) {
    auto folder = SafeJoin(Application::dataPath(), "Resources");
    auto full = folder ? SafeJoin(*folder, path) : std::nullopt;
    if (!full || path.empty()) {
        Log::Error("[Resources] refused path: " + std::string(path));
        return nullptr;
    }
    const size_t slash = full->rfind('/');  // the join put one in
    const std::vector<std::filesystem::path>* files = FilesIn(full->substr(0, slash));
    if (!files) return nullptr;
    const std::string_view name = std::string_view(*full).substr(slash + 1);
    for (auto& f : *files) {
        if (AssetStem(f.filename().string()) != name) continue;
        const auto* objects = LoadFile(f);
        if (!objects) continue;
        for (auto& r : *objects)
            if (r && (!type || type->matches(r.get()))) return r.get();
    }
    return nullptr;
}

std::vector<Object*> Resources::LoadAll(std::string_view folder, const AssetType* type) {
    std::vector<Object*> found;
    auto base = SafeJoin(Application::dataPath(), "Resources");
    auto full = base ? SafeJoin(*base, folder) : std::nullopt;
    if (!full) {
        Log::Error("[Resources] refused folder: " + std::string(folder));
        return found;
    }
    if (const auto* files = FilesIn(*full))
        for (auto& f : *files)
            if (const auto* objects = LoadFile(f))
                for (auto& r : *objects)
                    if (r && (!type || type->matches(r.get()))) found.push_back(r.get());
    return found;
}

std::shared_ptr<AssetBundleRequest> Resources::LoadAsync(std::string path, const AssetType* type) {
    auto op = std::make_shared<AssetBundleRequest>();
    std::weak_ptr<AssetBundleRequest> weak = op;
    World::Current().Track(op, [weak, path, type] {
        if (auto o = weak.lock()) {
            if (Object* asset = Load(path, type)) o->allAssets.emplace_back(asset);
            o->SetProgress(1.0f);
        }
        return true;
    });
    return op;
}

void Resources::ClearCache() {
    for (auto& [k, c] : Cache()) c.store->Abandon();
    Cache().clear();
    Listings().clear();
}

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
    auto op = std::make_shared<AsyncOperation>();
    World& w = World::Current();
    unsigned startFrame = w.frame();
    w.Track(op, [startFrame] { return World::Current().frame() > startFrame; });
    return op;
}

}  // namespace engine
