#pragma once
// A fresh engine world per test: virtual clock driven by the frame loop, a temporary device
// folder with its settings store, a captured log, and the sample content's project settings
// (its layers, tags and sorting layers), as the shipped client's worlds have them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/project_settings.h"
#include "engine/settings.h"
#include "engine/world.h"

namespace testing_support {

inline std::filesystem::path MakeTempDir(const std::string& prefix = "client-test") {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The project settings the sample content ships.
inline engine::ProjectSettings SampleProjectSettings() {
    std::string error;
    auto settings = engine::ProjectSettings::Load(std::string(CLIENT_SOURCE_DIR) + "/content/package/Resources/ProjectSettings.json", error);
    EXPECT_TRUE(settings) << error;
    return settings ? std::move(*settings) : engine::ProjectSettings::BuiltIn();
}

// The layer the current world's project settings give a name; a test failure where they give none.
inline int Layer(const char* name) {
    int layer = engine::LayerMask::NameToLayer(name);
    EXPECT_GE(layer, 0) << "no layer named " << name;
    return layer;
}

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::ProjectSettings::Use(SampleProjectSettings());
        root = MakeTempDir();
        engine::DeviceProfile profile;
        profile.persistentDataPath = (root / "device").string();
        profile.streamingAssetsPath = (root / "package" / "StreamingAssets").string();
        profile.dataPath = (root / "package").string();
        std::filesystem::create_directories(profile.persistentDataPath);
        std::filesystem::create_directories(profile.streamingAssetsPath);
        Customize(profile);
        engine::Application::SetProfile(profile);
        engine::Settings::Instance().Open((root / "device" / "prefs.db").string());
        world = std::make_unique<engine::World>();
        world->DriveClock(&clock);
    }
    void TearDown() override {
        world.reset();
        engine::Settings::Instance().Close();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        engine::ProjectSettings::Use(engine::ProjectSettings::BuiltIn());
    }
    virtual void Customize(engine::DeviceProfile&) {}
    // Ends the world and starts the next one, as the next run of the process would.
    void NextWorld() {
        world.reset();
        world = std::make_unique<engine::World>();
        world->DriveClock(&clock);
    }

    // Steps n frames of dt seconds.
    void Step(int n = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world->Step(dt);
    }
    std::string DevicePath() const { return engine::Application::persistentDataPath(); }

    std::filesystem::path root;
    engine::VirtualClock clock;
    engine::ScopedClock scopedClock{clock};
    engine::LogCapture log;
    std::unique_ptr<engine::World> world;
};

}  // namespace testing_support
