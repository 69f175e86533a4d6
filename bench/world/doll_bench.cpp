// The dolls' pose step: 500 dolls whose models have arrived, each putting its model on its
// node's pose, against a plain loop copying the same poses between the same transforms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/world.h"
#include "resources/asset_bundle_module.h"
#include "resources/pool_module.h"
#include "resources/resource_manager.h"
#include "tests/engine/assets/bundle_test_util.h"
#include "world/doll_control.h"

namespace {

constexpr int kDolls = 500;

// Takes the update module's place for the bundle code: reads go to the streaming assets folder,
// nothing is saved, and the manifest comes from memory. It owns the manifest and hands out a plain
// pointer, which is null until the manifest has been filled in.
class Packaged : public IResourceUpdateModule {
public:
    std::string GetDataReadPath(const std::string&) override { return engine::Application::streamingAssetsPath() + "/"; }
    bool SaveBytesToFile(const std::string&, const std::vector<uint8_t>&) override { return false; }
    std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>&) override { return ""; }
    engine::AssetBundleManifest* GetMainBundleManifest() override { return manifest.get(); }
    std::unique_ptr<engine::AssetBundleManifest> manifest;
};

struct Actor : GameBase::PoolCtrl {};

// The constructor works in a fixed order: folders and profile, world and pools, the bundle and its
// manifest, the hooks, then the dolls that need all of these. The hooks and the arrival callbacks
// capture this, so the object has to stay at one address for as long as they can be called.
struct Dolls {
    std::filesystem::path root = std::filesystem::temp_directory_path() / "client-doll-bench";
    Packaged update;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<GameBase::PoolModule> pools;
    engine::GameObject* actorRoot = nullptr;
    std::vector<DollControl*> dolls;
    int arrived = 0;

    Dolls() {
        // The folder name is the same in each run, and copy_file throws when its target exists, so
        // what an earlier run left is removed first.
        std::filesystem::remove_all(root);
        engine::DeviceProfile profile;
        profile.persistentDataPath = (root / "device").string();
        profile.streamingAssetsPath = (root / "StreamingAssets").string();
        profile.dataPath = root.string();
        std::filesystem::create_directories(profile.streamingAssetsPath + "/Android");
        std::filesystem::create_directories(profile.persistentDataPath);
        // the package's material the dolls' pictures are drawn with
        std::filesystem::create_directories(root / "Resources" / "Material");
        std::filesystem::copy_file(std::filesystem::path(CLIENT_SOURCE_DIR) / "content/package/Resources/Material/UI_NoAlpha.mat",
                                   root / "Resources" / "Material" / "UI_NoAlpha.mat");
        // The profile goes in before the world and the modules are made; Packaged takes its read
        // path from it.
        engine::Application::SetProfile(profile);
        world = std::make_unique<engine::World>();
        pools = std::make_unique<GameBase::PoolModule>();
        actorRoot = engine::GameObject::Create("ActorRoot");
        // The file, the bundle name and the manifest entry below are all "hero", and the prefab
        // inside carries the name the dolls ask for. They have to be changed together.
        testing_support::WriteBundle(profile.streamingAssetsPath + "/Android/hero", "hero",
                                     {{"Hero.prefab", R"({"name": "Hero", "children": [{"name": "Body", "children": [{"name": "RootBuff"}]}]})"}});
        update.manifest = std::make_unique<engine::AssetBundleManifest>();
        update.manifest->SetEntries({{"hero", {}, "", ""}});
        auto& hooks = AssetBundleModule::Hooks();
        // Hands out the address of a member, so ownership stays with this struct.
        hooks.updateModule = [this] { return &update; };
        hooks.createPool = &GameBase::PoolModule::CreatePoolForBundles;
        hooks.actorRoot = [this] { return actorRoot; };
        AssetBundleModule::Initialize();
        // Gives the actor its release function before initializing it. The two numbers are not
        // needed here and are ignored.
        ClientFramework::ResourceManager::ActorMaker() = [](engine::GameObject* go, GameBase::ReleaseFunc release, int32_t, int32_t) {
            auto* actor = go->AddComponent<Actor>();
            actor->SetReleaseFunc(std::move(release));
            actor->Initialize(false);
            return static_cast<GameBase::PoolCtrl*>(actor);
        };
        for (int i = 0; i < kDolls; ++i) {
            // Rows of 25: doll 60 starts at (10, 0, 2). The turn about y is the index, so the
            // dolls do not share one rotation.
            glm::vec3 at(float(i % 25), 0, float(i / 25));
            dolls.push_back(DollControl::CreateDollAsync("Hero", 100, "Npc_" + std::to_string(i), nullptr, at, {0, float(i), 0},
                                                         DollTypeEnum::Npc, false, false, false, [this](DollControl*) { ++arrived; }));
        }
        // Models arrive over several frames. The wait ends as soon as all 500 have called back, or
        // after 60 frames, and BM_DollPoseStep then checks the count.
        for (int f = 0; f < 60 && arrived < kDolls; ++f) world->Step(1.0f / 60.0f);
    }
};

// Built on the first call and kept until the program ends, so both benchmarks work on the same
// dolls and the slow set-up happens once, before a timed loop.
Dolls& TheDolls() {
    static Dolls d;
    return d;
}

// Moves every node a little, so each copy writes a new pose.
void Nudge(Dolls& d, float t) {
    // The whole local position is replaced, not added to: with t = 0.002 the nodes are at x =
    // 0.002 whatever their place was. Rotation and scale are left alone.
    for (DollControl* doll : d.dolls) doll->DollObj()->transform()->SetLocalPosition({t, 0, 0});
}

void BM_PlainPoseCopy(benchmark::State& st) {
    Dolls& d = TheDolls();
    // The pairs are collected ahead of the loop, so the baseline times the copying and not the
    // lookups through the doll.
    std::vector<std::pair<engine::Transform*, engine::Transform*>> pairs;
    for (DollControl* doll : d.dolls) pairs.emplace_back(doll->DollObj()->transform(), doll->ModelObj()->transform());
    float t = 0;
    for (auto _ : st) {
        // Nudge runs inside both timed loops with the same step, so its cost is part of both sides
        // of the ratio.
        Nudge(d, t += 0.001f);
        for (auto& [from, to] : pairs) {
            to->SetPosition(from->position());
            to->SetLocalRotation(from->localRotation());
            to->SetLocalScale(from->localScale());
        }
    }
}

void BM_DollPoseStep(benchmark::State& st) {
    Dolls& d = TheDolls();
    // After SkipWithError the loop below makes no passes, so no time is reported for dolls without
    // a model.
    if (d.arrived != kDolls) st.SkipWithError("not every model arrived");
    float t = 0;
    for (auto _ : st) {
        Nudge(d, t += 0.001f);
        // Update is called directly, without a world step, which keeps the other work of a frame
        // out of the time.
        for (DollControl* doll : d.dolls) doll->Update();
    }
}

BENCHMARK(BM_PlainPoseCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DollPoseStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_PlainPoseCopy", "BM_DollPoseStep", [](double r) {
                                      char text[120];
                                      std::snprintf(text, sizeof text, "dolls: the pose step of 500 dolls takes %.2fx a plain pose copy (goal <= 1.2x)\n", r);
                                      return std::string(text);
                                  }}});
}
