// A town frame with 100 robots walking between the town's spots (each a doll whose model came
// from its bundle, walked by its movement component, with its name label and the controller's
// random-walk timers), against a frame of 100 bare navigation agents with the same settings
// making the same kind of walks on the same mesh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "engine/nav/navigation.h"
#include "engine/world.h"
#include "resources/asset_bundle_module.h"
#include "resources/pool_module.h"
#include "resources/resource_manager.h"
#include "tests/engine/assets/bundle_test_util.h"
#include "world/game_town_scene_control.h"
#include "world/hub_input.h"
#include "world/player_move_controller.h"
#include "world/town_types.h"

namespace {

using namespace engine;

constexpr int kWalkers = 100;
// Half the side of the floor, which is thus 40 x 40 units around the origin.
constexpr float kHalf = 20;
constexpr float kDt = 1.0f / 60.0f;

// Stands in for the update module: reads go to the streaming assets folder, saving does nothing,
// and the manifest is the one the scene builds. It keeps ownership of the manifest, and callers
// get null until it is set.
class Packaged : public IResourceUpdateModule {
public:
    std::string GetDataReadPath(const std::string&) override { return Application::streamingAssetsPath() + "/"; }
    bool SaveBytesToFile(const std::string&, const std::vector<uint8_t>&) override { return false; }
    std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>&) override { return ""; }
    AssetBundleManifest* GetMainBundleManifest() override { return manifest.get(); }
    std::unique_ptr<AssetBundleManifest> manifest;
};

void Floor() {
    auto* s = GameObject::Create("floor")->AddComponent<NavMeshSurface>();
    s->vertices = {{-kHalf, 0, -kHalf}, {-kHalf, 0, kHalf}, {kHalf, 0, kHalf}, {kHalf, 0, -kHalf}};
    s->polygons = {{0, 1, 2, 3}};
    s->Rebuild();
}

// Reads a whole file of the source tree's content folder, in binary mode so that the bytes stay as
// they are. A file that cannot be opened gives an empty string, not an error.
std::string Content(const std::string& relative) {
    std::ifstream in(std::string(CLIENT_SOURCE_DIR) + "/content/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Draws x, then z, each between -18 and 18, so points keep 2 units from the floor's edge. Each
// call moves the generator on by both draws, so the order of calls decides which point goes where.
glm::vec3 Spot(std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-kHalf + 2, kHalf - 2);
    return {d(rng), 0, d(rng)};
}

// The robots' spots, their bundle and the controller; every robot is walking when it returns.
struct TownScene {
    // Declared first, so it is made before the pools and destroyed after the other members.
    World world;
    Packaged update;
    std::unique_ptr<GameBase::PoolModule> pools = std::make_unique<GameBase::PoolModule>();
    GameTownSceneControl* town = nullptr;

    TownScene() {
        // The benchmark function can be called several times in one process, with a new scene each
        // time. The static resource state and the hooks are therefore emptied before they are set
        // up again.
        ClientFramework::ResourceManager::Reset();
        Resources::ClearCache();
        GameObject* actorRoot = GameObject::Create("ActorRoot");
        auto& hooks = AssetBundleModule::Hooks();
        hooks = {};
        // This hook captures the scene and the two below capture a raw object pointer, so the
        // destructor has to clear them before the scene and its world are gone.
        hooks.updateModule = [this] { return &update; };
        hooks.createPool = &GameBase::PoolModule::CreatePoolForBundles;
        hooks.actorRoot = [actorRoot] { return actorRoot; };
        hooks.skillRoot = [actorRoot] { return actorRoot; };
        ClientFramework::ResourceManager::ActorMaker() = [](GameObject* go, GameBase::ReleaseFunc release, int32_t, int32_t) {
            // An actor component already on the object is used again, so the object does not get a
            // second one.
            auto* actor = go->GetComponent<GameBase::PoolCtrl>();
            if (!actor) actor = go->AddComponent<GameBase::PoolCtrl>();
            actor->SetReleaseFunc(std::move(release));
            actor->Initialize(false);
            return actor;
        };
        auto dir = std::filesystem::path(Application::streamingAssetsPath()) / "Android";
        std::filesystem::create_directories(dir);
        // The file, the bundle and its entry below are all "robot", while the prefab inside has
        // the capitalized name that CreateOtherPlayer is given.
        testing_support::WriteBundle((dir / "robot").string(), "robot",
                                     {{"Robot.prefab", R"({"name": "Robot", "components": [{"type": "Animation", "fields": {}}],
                                        "children": [{"name": "Body"}, {"name": "Shadow"}]})"}});
        std::vector<AssetBundleManifest::Entry> entries{{"robot", {}, "", ""}};
        // the name labels' bundles, as the game packs them
        for (const char* prefab : {"UI_BubbleInfo_Item", "UI_BubblePlayerName_Item", "UI_BubbleWord_Item", "UI_BubbleTavrinTitle_Item",
                                   "UI_BubbleDrawEquip_Item"}) {
            std::string name = prefab;
            // Bundles go by the prefab's name in lower case: "UI_BubbleWord_Item" is packed as
            // "ui_bubbleword_item". The lambda takes an unsigned char because tolower is undefined
            // for negative values.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            testing_support::WriteBundle((dir / name).string(), name,
                                         {{std::string(prefab) + ".prefab", Content("bundles/" + name + "/" + prefab + ".prefab")}});
            // A label's bundle is listed under the same lower-case name as its file, beside the
            // robot's.
            entries.push_back({name, {}, "", ""});
        }
        // The manifest must be in place before Initialize, since Packaged returns null until then.
        update.manifest = std::make_unique<AssetBundleManifest>();
        update.manifest->SetEntries(entries);
        AssetBundleModule::Initialize();

        Floor();
        // The first draws from this seed place the spots, and BM_BareAgents starts the same way,
        // so both sides have the same spots. Another draw ahead of the loop below would break that
        // match.
        std::mt19937 rng(7);
        GameObject* objs = GameObject::Create("SceneObjs");
        GameObject* pf = GameObject::Create("PF_root");
        pf->transform()->SetParent(objs->transform(), false);
        // Walks the enum by number, so its values from PF_Arena to PF_Businessman have to be
        // consecutive. The spots get their names from Town::SceneObjName.
        for (int v = int(SceneObjEnum::PF_Arena); v <= int(SceneObjEnum::PF_Businessman); ++v) {
            GameObject* spot = GameObject::Create(std::string(Town::SceneObjName(SceneObjEnum(v))));
            spot->transform()->SetParent(pf->transform(), false);
            spot->transform()->SetPosition(Spot(rng));
        }
        GameObject* rig = GameObject::Create("Town");
        // The rig stays inactive while the component is added and its two roots are filled in, so
        // that it starts up with both set.
        rig->SetActive(false);
        town = rig->AddComponent<GameTownSceneControl>();
        town->m_SceneObjsRoot = Ref<GameObject>(objs);
        town->m_OtherHeroRoot = Ref<GameObject>(GameObject::Create("Others"));
        rig->SetActive(true);
        // Ids run from 1000 to 1099; BM_TownRobots finds the robots by the same numbers.
        for (int i = 0; i < kWalkers; ++i) town->CreateOtherPlayer("Robot", 100, 1000 + i, "robot", Spot(rng), false, true, 100);
        for (int i = 0; i < 30; ++i) world.Step(kDt);  // the models arrive; each robot's first walk began
    }
    ~TownScene() {
        // the robots give their models back while the preloads they hold are still counted
        DestroyImmediate(town->gameObject());
        // The pools are let go after the town, whose robots need them to take the models back, and
        // the hooks are cleared after that.
        pools.reset();
        AssetBundleModule::Hooks() = {};
        ClientFramework::ResourceManager::ActorMaker() = nullptr;
        ClientFramework::ResourceManager::Reset();
    }
};

void BM_TownRobots(benchmark::State& state) {
    TownScene t;
    std::mt19937 rng(11);
    // Counts robots whose doll and model are there and that still have more than half a unit to
    // go.
    int walking = 0;
    for (int i = 0; i < kWalkers; ++i)
        if (PlayerMoveController* p = t.town->Player(1000 + i); p && p->PlayerDoll() && p->PlayerDoll()->ModelObj() && p->remainingDistance() > 0.5f)
            ++walking;
    // Needs 90 of the 100 robots walking. With fewer, the frame would do less work than the
    // baseline's and the ratio would look too good, so the run ends with an error before the loop.
    if (walking < kWalkers * 9 / 10) {
        state.SkipWithError(("only " + std::to_string(walking) + " robots walk with their model").c_str());
        return;
    }
    // Looked up once ahead of the loop, so the arrival test in each frame costs no search by id.
    // The pointers hold because the town keeps its robots until the scene ends.
    std::vector<PlayerMoveController*> robots;
    for (int i = 0; i < kWalkers; ++i) robots.push_back(t.town->Player(1000 + i));
    for (auto _ : state) {
        // Times the whole world step: navigation, dolls, labels and the controller's timers
        // together.
        t.world.Step(kDt);
        // Robots that arrived before their next random walk set off again, so all keep walking.
        for (int i = 0; i < kWalkers; ++i)
            if (robots[size_t(i)]->remainingDistance() < 0.5f) t.town->OnePlayerGoto(1000 + i, Spot(rng));
    }
}
BENCHMARK(BM_TownRobots)->Unit(benchmark::kMicrosecond);

// The same walks without the town: every agent heads for a random point near one of the same
// ten spots at an interval of its own drawn from 5 to 10 s, and sets off again on arrival.
void BM_BareAgents(benchmark::State& state) {
    World world;
    Floor();
    // Same seed as the scene's, with the spots drawn first, so these are the town's spots again.
    // From there on the two sequences part, as interval draws come between the starting points
    // here.
    std::mt19937 rng(7);
    std::vector<glm::vec3> spots;
    for (int v = int(SceneObjEnum::PF_Arena); v <= int(SceneObjEnum::PF_Businessman); ++v) spots.push_back(Spot(rng));
    // The agent belongs to the world. The two times are in simulated seconds, counted in steps of
    // kDt.
    struct Walker {
        NavMeshAgent* agent;
        float interval, elapsed;
    };
    std::vector<Walker> walkers;
    std::uniform_real_distribution<float> interval(5, 10);
    for (int i = 0; i < kWalkers; ++i) {
        auto* go = GameObject::Create("agent");
        go->transform()->SetPosition(Spot(rng));
        auto* a = go->AddComponent<NavMeshAgent>();
        // The settings the movement component gives the town's agents.
        a->SetSpeed(8);
        a->SetAcceleration(8);
        a->SetHeight(1.65f);
        a->SetRadius(0.01f);
        a->SetAngularSpeed(1000);
        a->SetObstacleAvoidanceType(ObstacleAvoidanceType::LowQualityObstacleAvoidance);
        walkers.push_back({a, interval(rng), 0});
    }
    world.Step(kDt);
    // This distribution includes both ends, hence size() - 1 as the upper one.
    std::uniform_int_distribution<size_t> pick(0, spots.size() - 1);
    // Shares rng with the set-up by reference, so the choice of spot and the earlier draws form
    // one repeatable sequence.
    auto head = [&](NavMeshAgent* a) { a->SetDestination(HubInput::RandomPoint(spots[pick(rng)], 3)); };
    for (Walker& w : walkers) head(w.agent);
    // Arrivals draw from a generator of their own, seeded with 11 like the one in BM_TownRobots,
    // so they do not change which spots the timed walks pick.
    std::mt19937 again(11);
    for (auto _ : state) {
        world.Step(kDt);
        for (Walker& w : walkers) {
            w.elapsed += kDt;
            if (w.elapsed >= w.interval) {
                // Subtracting keeps the overshoot, where setting zero would lose it: with an
                // interval of 5 and 5.01 elapsed, 0.01 counts towards the next walk. One
                // subtraction is enough, as a step is far shorter than the shortest interval.
                w.elapsed -= w.interval;
                head(w.agent);
            }
            // An arrival sends the agent to a point anywhere on the floor, as the town's loop does
            // with OnePlayerGoto. It leaves elapsed alone, so the timer's next walk still comes
            // when due.
            if (w.agent->remainingDistance() < 0.5f) w.agent->SetDestination(Spot(again));
        }
    }
}
BENCHMARK(BM_BareAgents)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // A random number in the name keeps runs at the same time apart.
    auto root = std::filesystem::temp_directory_path() / ("town-bench-" + std::to_string(std::random_device{}()));
    DeviceProfile profile;
    profile.persistentDataPath = (root / "device").string();
    profile.streamingAssetsPath = (root / "package" / "StreamingAssets").string();
    profile.dataPath = (root / "package").string();
    // a small screen: the software stand-in's clear of it is not the town's work
    profile.screenWidth = 64;
    profile.screenHeight = 36;
    std::filesystem::create_directories(profile.persistentDataPath);
    // the package's materials the dolls and labels read
    std::filesystem::create_directories(root / "package" / "Resources" / "Material");
    // Content gives an empty string for a missing source, so a wrong name here shows up as an
    // empty material file.
    for (const char* material : {"UI_NoAlpha.mat", "MatOverlay.mat"})
        std::ofstream(root / "package" / "Resources" / "Material" / material) << Content(std::string("package/Resources/Material/") + material);
    // Has to come before the benchmarks run, because TownScene writes its bundles below the
    // streaming assets path of this profile.
    Application::SetProfile(profile);
    // The result is held in rc so that the folder can be removed before returning it. The
    // removal's own error is ignored and does not change the exit code.
    int rc = bench::RunWithRatio(argc, argv, "BM_BareAgents", "BM_TownRobots", [](double r) {
        char text[160];
        std::snprintf(text, sizeof text, "town frame of 100 walking robots against 100 bare agents: %.2fx (goal <= 1.3x)\n", r);
        return std::string(text);
    });
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return rc;
}
