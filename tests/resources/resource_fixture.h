/*
 * Gives resource tests a bundle environment on disk. A test describes its bundles to Start, which
 * packs them, builds the matching manifest and starts the bundle manager; the manager reaches the
 * fixture through static hooks set in SetUp. Loading is asynchronous, so a test then steps frames
 * with StepUntilIdle before it inspects holds through RootHolds and Releasable. TearDown takes the
 * parts down in a fixed order, because the hooks point into the fixture.
 */
#pragma once
// Packaged bundles read straight from the streaming-assets folder, the bundle manager of one
// launch cycle, a pool module and the battle roots; the resource manager's state starts fresh.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/assets/resources.h"
#include "resources/asset_bundle_module.h"
#include "resources/pool_module.h"
#include "resources/resource_manager.h"
#include "tests/engine/assets/bundle_test_util.h"
#include "tests/support/world_fixture.h"

namespace testing_support {

// The update component's part the bundle manager needs: everything is packaged.
class PackagedOnly : public IResourceUpdateModule {
public:
    std::string GetDataReadPath(const std::string&) override { return engine::Application::streamingAssetsPath() + "/"; }
    bool SaveBytesToFile(const std::string&, const std::vector<uint8_t>&) override { return false; }
    std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>&) override { return ""; }
    // The module keeps ownership; the result is null until Start has set a manifest.
    engine::AssetBundleManifest* GetMainBundleManifest() override { return manifest.get(); }
    std::unique_ptr<engine::AssetBundleManifest> manifest;
};

class ResourceFixture : public WorldFixture {
protected:
    // One bundle to pack: its name, and pairs of asset file name and content.
    struct Bundle {
        std::string name;
        std::vector<std::pair<std::string, std::string>> assets;
    };

    void SetUp() override {
        WorldFixture::SetUp();
        ClientFramework::ResourceManager::Reset();
        ClientFramework::ResourceManager::ForgetResourceVersion();
        engine::Resources::ClearCache();
        pools = std::make_unique<GameBase::PoolModule>();
        actorRoot = engine::GameObject::Create("ActorRoot");
        skillRoot = engine::GameObject::Create("SkillRoot");
        auto& hooks = AssetBundleModule::Hooks();
        // Emptied first, so that no hook set by an earlier test remains beside the ones assigned
        // here.
        hooks = {};
        hooks.updateModule = [this] { return &update; };
        hooks.createPool = &GameBase::PoolModule::CreatePoolForBundles;
        hooks.actorRoot = [this] { return actorRoot; };
        hooks.skillRoot = [this] { return skillRoot; };
    }
    void TearDown() override {
        // The pools go before the world their instances live in, and the hooks stay valid until
        // both are gone. They capture this, so they must be emptied before the fixture ends.
        pools.reset();
        world.reset();
        AssetBundleModule::Hooks() = {};
        ClientFramework::ResourceManager::Reset();
        WorldFixture::TearDown();
    }
    // Builds a prefab as JSON: the named root, a child "Body" and below it "RootBuff".
    static std::string Template(const std::string& name) {
        return R"({"name": ")" + name + R"(", "children": [{"name": "Body", "children": [{"name": "RootBuff"}]}]})";
    }
    // Packs the bundles (and a manifest of them) and starts the bundle manager.
    AssetBundleModule& Start(const std::vector<Bundle>& bundles) {
        auto dir = std::filesystem::path(engine::Application::streamingAssetsPath()) / "Android";
        std::filesystem::create_directories(dir);
        std::vector<engine::AssetBundleManifest::Entry> entries;
        for (const Bundle& b : bundles) {
            WriteBundle((dir / b.name).string(), b.name, b.assets);
            // The entry lists no dependencies, so each bundle loads on its own.
            entries.push_back({b.name, {}, "", ""});
        }
        // The manifest is in place before Initialize, so the manager can find it through the
        // update module from the start.
        update.manifest = std::make_unique<engine::AssetBundleManifest>();
        update.manifest->SetEntries(entries);
        AssetBundleModule::Initialize();
        return *AssetBundleModule::GetInst();
    }
    // Steps while bundles are loading, then once more, so at most 31 frames by default. It returns
    // without an error if loading has not ended by then.
    void StepUntilIdle(int maxFrames = 30) {
        for (int i = 0; i < maxFrames && AssetBundleModule::GetInst()->IsLoadingAB(); ++i) Step();
        Step();
    }
    LoadedAB* Loaded(const std::string& name) { return AssetBundleModule::GetInst()->GetLoadedAssetBundle(name, ""); }
    int RootHolds(const std::string& name) {
        LoadedAB* ab = Loaded(name);
        // -1 means not loaded, which keeps it apart from a loaded bundle with 0 root holds.
        return ab ? ab->m_iRootReferenceCount : -1;
    }
    // No holder is left: the bundle waits for removal (or is gone).
    bool Releasable(const std::string& name) {
        LoadedAB* ab = Loaded(name);
        return !ab || ab->IsNoDependenciesBy();
    }
    void WriteLocal(const std::string& file, const std::string& content) {
        auto path = std::filesystem::path(engine::Application::dataPath()) / "Resources" / file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        // Clears the cache so that a lookup made before the file was written does not hide it.
        engine::Resources::ClearCache();
    }

    PackagedOnly update;
    std::unique_ptr<GameBase::PoolModule> pools;
    engine::GameObject* actorRoot = nullptr;
    engine::GameObject* skillRoot = nullptr;
};

}  // namespace testing_support
