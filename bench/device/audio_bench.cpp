// 1,000 sound-effect plays and stops on the audio manager's pooled sources against creating
// and destroying 1,000 sources for the same plays; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "core/facade.h"
#include "device/audio_manager.h"
#include "engine/application.h"
#include "engine/assets/asset_types.h"
#include "engine/world.h"
#include "resources/asset_bundle_module.h"
#include "tests/engine/assets/bundle_test_util.h"

namespace {

// Measures how much the audio manager saves by reusing its sources. The baseline creates, plays,
// stops and destroys 1,000 source objects per iteration, while the pooled side plays and stops the
// same number through AudioManager. PackagedSounds writes the sound table and the clip as bundles
// in a temporary folder and hooks itself in as the update module. The bundles must be loaded
// before the manager's Init, and one untimed round precedes the measurement.
constexpr int kPlays = 1000;
// Id 201 is the one the pooled benchmark plays, and its path matches the click.audio entry in the
// second bundle.
const char* kTable = R"({"id": [201], "ctrl_bgm": [100], "content": [[{"path": "click", "times": 1, "volume": 100}]]})";
// At 0.2 s and 44,100 samples a second this is 8,820 samples, the length the baseline gives its
// own clip.
const char* kClip = R"({"length": 0.2, "frequency": 44100, "channels": 1})";

// The packaged sound table and clip, read by a bundle manager of a fresh world.
class PackagedSounds : public IResourceUpdateModule {
public:
    PackagedSounds() {
        dir = std::filesystem::temp_directory_path() / "audio-bench";
        std::filesystem::create_directories(dir / "Android");
        engine::DeviceProfile profile;
        profile.streamingAssetsPath = dir.string();
        profile.persistentDataPath = (dir / "device").string();
        engine::Application::SetProfile(profile);
        testing_support::WriteBundle((dir / "Android" / "lua_config_ui").string(), "lua_config_ui", {{"AudioConfig.json.bytes", kTable}});
        testing_support::WriteBundle((dir / "Android" / "audiose").string(), "audiose", {{"click.audio", kClip}});
        manifest = std::make_unique<engine::AssetBundleManifest>();
        manifest->SetEntries({{"lua_config_ui", {}, "", ""}, {"audiose", {}, "", ""}});
        // The hook returns a pointer to this object, so the object must stay alive while bundles
        // are loaded. The destructor clears the hook.
        AssetBundleModule::Hooks().updateModule = [this] { return this; };
    }
    ~PackagedSounds() override {
        AssetBundleModule::Hooks() = {};
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        std::filesystem::remove_all(dir, ec);
    }
    // Every bundle name resolves to the same folder, with the trailing slash included.
    std::string GetDataReadPath(const std::string&) override { return dir.string() + "/"; }
    bool SaveBytesToFile(const std::string&, const std::vector<uint8_t>&) override { return false; }
    std::string SaveNetAssetBundleManifestToCache(const std::vector<uint8_t>&) override { return ""; }
    engine::AssetBundleManifest* GetMainBundleManifest() override { return manifest.get(); }
    std::filesystem::path dir;
    std::unique_ptr<engine::AssetBundleManifest> manifest;
};

void BM_CreateAndDestroySources(benchmark::State& state) {
    engine::World world;
    auto* clip = engine::AudioClip::Create("click", 8820, 1, 44100);
    auto* root = engine::GameObject::Create("AudioSource");
    std::vector<engine::GameObject*> made(kPlays);
    for (auto _ : state) {
        for (int i = 0; i < kPlays; ++i) {
            made[i] = engine::GameObject::Create("AudioSource");
            made[i]->transform()->SetParent(root->transform(), false);
            auto* source = made[i]->AddComponent<engine::AudioSource>();
            source->SetClip(clip);
            source->Play();
        }
        // Stopping waits until every source has been made, so all 1,000 are alive together, just
        // as the pooled round holds all its plays before the first stop.
        for (engine::GameObject* go : made) {
            go->GetComponent<engine::AudioSource>()->Stop();
            // Destroys at once, so the cost falls inside the timed iteration instead of being put
            // off to a later frame.
            engine::DestroyImmediate(go);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlays);
}
BENCHMARK(BM_CreateAndDestroySources);

void BM_PooledPlayAndStop(benchmark::State& state) {
    engine::World world;
    PackagedSounds sounds;
    AssetBundleModule::Initialize();
    AssetBundleModule::GetInst()->SetAssetBundleManifestObject(sounds.manifest.get());
    for (const char* b : {"lua_config_ui", "audiose"})
        AssetBundleModule::GetInst()->LoadAssetBundleAsync(b, "", LoadedABType::RESIDENT, nullptr);
    // Loading advances as the world steps. The loop ends as soon as nothing is pending, and the
    // limit of 30 frames keeps a stuck load from hanging the run.
    for (int i = 0; i < 30 && AssetBundleModule::GetInst()->IsLoadingAB(); ++i) world.Step(0.016f);
    auto* host = engine::GameObject::Create("GameManager");
    auto* audio = host->AddComponent<AudioManager>();
    audio->Init();
    audio->SetSEVolume(1.0f);
    std::vector<engine::AudioSource*> playing(kPlays);
    // Plays everything before stopping anything, so the pool has to provide 1,000 sources at once
    // rather than hand out the same one repeatedly.
    auto round = [&] {
        for (int i = 0; i < kPlays; ++i) playing[i] = audio->Play(SoundType::SE, 201);
        for (engine::AudioSource* s : playing) audio->Stop(s);
        audio->Update();  // the frame's timer pass drops the stopped timers
    };
    round();  // fills the pool
    // The first round doubles as a check of the bundles and the table. After SkipWithError the
    // timed loop runs no iterations.
    if (!playing[0]) state.SkipWithError("no sound played");
    for (auto _ : state) round();
    // Counts a play and its stop as one item, as the baseline does, so the two item rates can be
    // compared.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPlays);
}
BENCHMARK(BM_PooledPlayAndStop);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_CreateAndDestroySources", "BM_PooledPlayAndStop", [](double r) {
        return "audio: 1,000 pooled sound-effect plays and stops take " + std::to_string(r) +
               " x the time of creating and destroying 1,000 sources (goal <= 0.2)\n";
    });
}
