#include "engine/assets/resources.h"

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

}  // namespace

Object* Resources::Load(std::string_view path, const AssetType* type) {
    auto folder = SafeJoin(Application::dataPath(), "Resources");
    auto full = folder ? SafeJoin(*folder, path) : std::nullopt;
    if (!full || path.empty()) {
        Log::Error("[Resources] refused path: " + std::string(path));
        return nullptr;
    }
    std::filesystem::path target(*full);
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (auto& de : std::filesystem::directory_iterator(target.parent_path(), ec))
        if (de.is_regular_file() && AssetStem(de.path().filename().string()) == target.filename().string())
            files.push_back(de.path());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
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
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (auto& de : std::filesystem::directory_iterator(*full, ec))
        if (de.is_regular_file()) files.push_back(de.path());
    std::sort(files.begin(), files.end());
    for (auto& f : files)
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
}

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
    auto op = std::make_shared<AsyncOperation>();
    World& w = World::Current();
    unsigned startFrame = w.frame();
    w.Track(op, [startFrame] { return World::Current().frame() > startFrame; });
    return op;
}

}  // namespace engine
