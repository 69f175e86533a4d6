#pragma once
// A packaged folder of bundles with their manifest, the update component and the bundle
// manager of one launch cycle.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "launch/resource_update_module.h"
#include "resources/asset_bundle_module.h"
#include "tests/engine/assets/bundle_test_util.h"
#include "tests/support/world_fixture.h"

namespace testing_support {

struct BundleSpec {
    std::string name;
    std::vector<std::string> dependencies;
    std::vector<std::pair<std::string, std::string>> assets;
};

class BundleFixture : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        AssetBundleModule::Hooks() = {};
        AssetBundleModule::Hooks().isGCInThisLoading = [this] { return gcSwitch; };
        AssetBundleModule::Hooks().isHighMemoryDevice = [this] { return highTier; };
        AssetBundleModule::Hooks().nowLanguage = [this] { return language; };
        AssetBundleModule::Hooks().showMessageBoxOK = [this](const std::string& text, std::function<void()> ok) {
            boxes.push_back(text);
            boxOk = std::move(ok);
        };
        platformDir = std::filesystem::path(engine::Application::streamingAssetsPath()) / "Android";
        std::filesystem::create_directories(platformDir);
    }
    void TearDown() override {
        world.reset();  // the manager and the update component go with their world
        AssetBundleModule::Hooks() = {};
        WorldFixture::TearDown();
    }
    // Writes the bundles and the manifest into the packaged folder.
    void Pack(const std::vector<BundleSpec>& bundles) {
        std::vector<engine::AssetBundleManifest::Entry> entries;
        for (auto& b : bundles) {
            WriteBundle((platformDir / b.name).string(), b.name, b.assets);
            size_t dot = b.name.find('.');
            entries.push_back({b.name, b.dependencies, "", dot == std::string::npos ? "" : b.name.substr(dot + 1)});
        }
        auto* manifest = new engine::AssetBundleManifest();
        manifest->SetEntries(entries);
        WriteBundle((platformDir / "Android").string(), "Android", {{"AssetBundleManifest.manifest", manifest->ToJson()}});
        delete manifest;
        std::ofstream(platformDir / "zipinfo.txt") << "0\n0\n";  // loose bundles
    }
    // The update component with the packaged copy in use, then the manager's start for one
    // launch cycle.
    AssetBundleModule& Start() {
        if (!update) {
            auto* go = engine::GameObject::Create("ResUpdate");
            update = go->AddComponent<ResourceUpdateModule>();
            Step();  // its start-up: bundle mode and packaged manifest
        }
        update->SetClientVersionType(ClientVersionNewType::SPathNew);
        update->LoadSPathABManifestFile();
        AssetBundleModule::Initialize();
        return *AssetBundleModule::GetInst();
    }
    void StepUntilIdle(int maxFrames = 50) {
        for (int i = 0; i < maxFrames && AssetBundleModule::GetInst()->IsLoadingAB(); ++i) Step();
    }
    LoadedAB* Loaded(const std::string& name) { return AssetBundleModule::GetInst()->GetLoadedAssetBundle(name, ""); }

    std::filesystem::path platformDir;
    ResourceUpdateModule* update = nullptr;
    bool gcSwitch = false;
    bool highTier = false;
    std::string language = "English";
    std::vector<std::string> boxes;
    std::function<void()> boxOk;
};

}  // namespace testing_support
