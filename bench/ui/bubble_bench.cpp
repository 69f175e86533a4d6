// 500 live name bubbles (placed, turned to the camera, sized and view-tested every frame) against
// 500 plain behaviours that write a pose each frame, one frame each; a frame of 5,000 bubbles
// against ten of 500 (the cost per bubble as the count grows); and the count-down's formatting of
// 10,000 counts against fmt into a reused buffer.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/project_settings.h"
#include "engine/render/camera.h"
#include "engine/world.h"
#include "resources/asset_bundle_module.h"
#include "resources/resource_manager.h"
#include "tests/engine/assets/bundle_test_util.h"
#include "ui/bubble_info.h"
#include "ui/delay_components.h"
#include "ui/ui_types.h"
#include "ui/world_reads.h"

namespace {

constexpr int kCount = 500, kMany = 5000;
// A walker's whole loop: 0.01 a frame from 10 to past 40, then back 30.
constexpr int kLoopFrames = 3000;

class Packaged : public IResourceUpdateModule {
public:
    std::string GetDataReadPath(const std::string&) override { return engine::Application::streamingAssetsPath() + "/"; }
    bool SaveBytesToFile(const std::string&, const std::vector<uint8_t>&) override { return false; }
    std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>&) override { return ""; }
    engine::AssetBundleManifest* GetMainBundleManifest() override { return manifest.get(); }
    std::unique_ptr<engine::AssetBundleManifest> manifest;
};

std::string Content(const std::string& relative) {
    std::ifstream in(std::string(CLIENT_SOURCE_DIR) + "/content/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Moves its object a little every frame.
class Walker : public engine::Behaviour {
public:
    void Update() override {
        glm::vec3 p = transform()->position();
        transform()->SetPosition({p.x, p.y, p.z + (p.z > 40 ? -30.0f : 0.01f)});
        transform()->SetLocalEulerAngles({0, p.z, 0});
    }
};

struct Worlds {
    const int count;
    std::filesystem::path root = std::filesystem::temp_directory_path() / "client-bubble-bench";
    Packaged update;
    std::unique_ptr<engine::World> bubbles, plain;
    std::vector<BubbleInfo*> list;
    int made = 0;
    CountDownTimer* timer = nullptr;

    explicit Worlds(int n) : count(n) {
        std::filesystem::remove_all(root);
        engine::DeviceProfile profile;
        profile.persistentDataPath = (root / "device").string();
        profile.streamingAssetsPath = (root / "StreamingAssets").string();
        profile.dataPath = root.string();
        profile.screenWidth = 64;
        profile.screenHeight = 36;
        std::filesystem::create_directories(profile.streamingAssetsPath + "/Android");
        std::filesystem::create_directories(profile.persistentDataPath);
        engine::Application::SetProfile(profile);
        // The shipped project settings: the bubbles' root takes its layer from them.
        std::string error;
        auto settings = engine::ProjectSettings::Load(std::string(CLIENT_SOURCE_DIR) + "/content/package/Resources/ProjectSettings.json", error);
        if (!settings) throw std::runtime_error(error);
        engine::ProjectSettings::Use(std::move(*settings));
        bubbles = std::make_unique<engine::World>();
        std::vector<engine::AssetBundleManifest::Entry> entries;
        for (const char* prefab : {"UI_BubbleInfo_Item", "UI_BubblePlayerName_Item", "UI_BubbleWord_Item", "UI_BubbleTavrinTitle_Item",
                                   "UI_BubbleDrawEquip_Item"}) {
            std::string name = prefab;
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            testing_support::WriteBundle(profile.streamingAssetsPath + "/Android/" + name, name,
                                         {{std::string(prefab) + ".prefab", Content("bundles/" + name + "/" + prefab + ".prefab")}});
            entries.push_back({name, {}, "", ""});
        }
        std::filesystem::create_directories(root / "Resources" / "Material");
        std::ofstream(root / "Resources" / "Material" / "MatOverlay.mat") << Content("package/Resources/Material/MatOverlay.mat");
        update.manifest = std::make_unique<engine::AssetBundleManifest>();
        update.manifest->SetEntries(entries);
        RegisterUIFrameworkTypes();
        AssetBundleModule::Hooks().updateModule = [this] { return &update; };
        AssetBundleModule::Initialize();
        auto* cam = engine::GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        engine::Camera* camera = cam->AddComponent<engine::Camera>();
        camera->SetCullingMask(0);
        UIWorldReads::Get().cameraModuleCamera = [camera] { return camera; };
        for (int i = 0; i < count; ++i) {
            engine::GameObject* go = engine::GameObject::Create("Npc" + std::to_string(i));
            go->transform()->SetPosition({float(i % 25) - 12.0f, 0, 5.0f + float(i / 25)});
            go->AddComponent<Walker>();
            auto* b = go->AddComponent<BubbleInfo>();
            b->EBubbleType = BubbleInfo::BubbbleTypeEnum::BUBBLE_PLAYERNAME;
            b->RotateSameCamera = true;
            b->CheckCameraCanViewLength = 30;
            b->UIOffset = {0, 2, 0};
            list.push_back(b);
        }
        for (int f = 0; f < 60 && made < count; ++f) {
            bubbles->Step(1.0f / 60.0f);
            made = 0;
            for (BubbleInfo* b : list) made += b->UIRootObj() ? 1 : 0;
        }
        for (BubbleInfo* b : list) b->SetText(b->gameObject()->name(), "");
        // Once round the loop before anything is timed, every count alike: each bubble has then
        // come into view and left it, so a frame costs what it does for live bubbles, without their
        // first showings (laying out each text), which 5,000 would spread over their few timed frames.
        for (int f = 0; f < kLoopFrames; ++f) bubbles->Step(1.0f / 60.0f);

        plain = std::make_unique<engine::World>();
        engine::World::Scope scope(*plain);
        for (int i = 0; i < count; ++i) {
            engine::GameObject* go = engine::GameObject::Create("Npc" + std::to_string(i));
            go->transform()->SetPosition({float(i % 25) - 12.0f, 0, 5.0f + float(i / 25)});
            go->AddComponent<Walker>();
        }
        for (int f = 0; f < kLoopFrames; ++f) plain->Step(1.0f / 60.0f);
    }
};

// The worlds of count bubbles; one count at a time (the bubbles' shared root is process-wide).
// The last stays to the end of the process: the modules it started outlive any static.
Worlds& TheWorlds(int count = kCount) {
    static Worlds* w = nullptr;
    if (!w || w->count != count) {
        delete w;
        w = new Worlds(count);
    }
    return *w;
}

void BM_PlainPoseWriters(benchmark::State& st) {
    Worlds& w = TheWorlds();
    engine::World::Scope scope(*w.plain);
    for (auto _ : st) w.plain->Step(1.0f / 60.0f);
}

void BM_LiveBubbles(benchmark::State& st) {
    Worlds& w = TheWorlds(int(st.range(0)));
    if (w.made != w.count) st.SkipWithError("the bubbles were not all made");
    for (auto _ : st) w.bubbles->Step(1.0f / 60.0f);
    st.counters["live"] = double(BubbleInfo::LiveCount());
}

// The bubbles' own per-frame work (placing, turning, sizing and the view test), without the frame.
void BM_BubbleUpdatesOnly(benchmark::State& st) {
    Worlds& w = TheWorlds();
    for (auto _ : st)
        for (BubbleInfo* b : w.list) b->UpdateUI();
}

void BM_FmtIntoReusedBuffer(benchmark::State& st) {
    fmt::memory_buffer buffer;
    for (auto _ : st) {
        for (int t = 0; t < 10000; ++t) {
            buffer.clear();
            fmt::format_to(std::back_inserter(buffer), "{}:{:02}:{:02}", t / 3600, (t % 3600) / 60, t % 60);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
}

void BM_CountDownFormat(benchmark::State& st) {
    Worlds& w = TheWorlds();
    if (!w.timer) w.timer = engine::GameObject::Create("Count")->AddComponent<CountDownTimer>();
    for (auto _ : st)
        for (int t = 0; t < 10000; ++t) benchmark::DoNotOptimize(w.timer->FormatIntToHours(t).data());
}

BENCHMARK(BM_PlainPoseWriters);
BENCHMARK(BM_LiveBubbles)->Arg(kCount)->Arg(kMany);
BENCHMARK(BM_BubbleUpdatesOnly);
BENCHMARK(BM_FmtIntoReusedBuffer);
BENCHMARK(BM_CountDownFormat);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_PlainPoseWriters", "BM_LiveBubbles/500",
          [](double r) { return "bubbles: a frame of 500 live bubbles takes " + std::to_string(r) + " x 500 pose writers (goal <= 3)\n"; }},
         {"BM_LiveBubbles/500", "BM_LiveBubbles/5000",
          [](double r) {
              return "bubbles: one of 5,000 takes " + std::to_string(r * kCount / kMany) + " x one of 500 in a frame (goal <= 1.1)\n";
          }},
         {"BM_PlainPoseWriters", "BM_BubbleUpdatesOnly",
          [](double r) { return "bubbles: their own updates alone take " + std::to_string(r) + " x a frame of 500 pose writers\n"; }},
         {"BM_FmtIntoReusedBuffer", "BM_CountDownFormat",
          [](double r) { return "count-down: formatting 10,000 counts takes " + std::to_string(r) + " x fmt into a reused buffer (goal <= 1.5)\n"; }}});
}
