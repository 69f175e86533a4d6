// The device tier and the graphics level: memory tiers and the API level, the level's shader
// detail, multisampling and texture limit, the resolution scale on several screens, the kept
// resolution and the power-saving frame rate.
#include <gtest/gtest.h>

#include <memory>

#include "device/device_tool.h"
#include "engine/application.h"
#include "engine/host/host_bridge.h"
#include "engine/render/lighting.h"
#include "engine/render/shader.h"
#include "tests/support/world_fixture.h"

namespace {

// Runs DeviceTool on a bare world without bundles, against a host that reports Android API level
// 28 unless a case answers otherwise.
class DeviceToolTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        host = std::make_shared<engine::RecordingHost>();
        // The answer is in place before the host is installed, so the first query for the API
        // level already finds it.
        host->Answer("SDK_INT", int32_t(28));
        engine::HostBridge::SetHost(host);
    }
    void TearDown() override {
        engine::HostBridge::SetHost(nullptr);
        WorldFixture::TearDown();
    }
    // Turns the test machine into another device. The current profile is copied, so fields other
    // than memory and screen size keep their values. ResetState comes last, so that a test can go
    // through several devices in a row without results from the one before.
    void Device(int memoryMB, int width = 1920, int height = 1080) {
        engine::DeviceProfile profile = engine::Application::profile();
        profile.systemMemoryMB = memoryMB;
        profile.screenWidth = width;
        profile.screenHeight = height;
        engine::Application::SetProfile(profile);
        engine::Screen::SetResolution(width, height, true);
        DeviceTool::ResetState();
    }
    std::shared_ptr<engine::RecordingHost> host;
};

// Each tier's upper bound belongs to it: 1024 MB is Low and 1025 Medium, 2048 Medium and 2049
// High. The last two cases show the API level: 4096 MB would be High, yet API 19 makes it Low.
TEST_F(DeviceToolTest, MemoryTiersAndTheOldAndroidLevel) {
    struct Case {
        int memory, api;
        DeviceLevel level;
    };
    for (Case c : {Case{1024, 28, DeviceLevel::Low}, {1025, 28, DeviceLevel::Medium}, {2048, 28, DeviceLevel::Medium},
                   {2049, 28, DeviceLevel::High}, {4096, 19, DeviceLevel::Low}, {512, 18, DeviceLevel::Low}}) {
        Device(c.memory);
        host->Answer("SDK_INT", int32_t(c.api));
        EXPECT_EQ(DeviceTool::MemoryLevel(), c.level) << c.memory << " MB, API " << c.api;
    }
    // Both lines come from the last case, 512 MB with API 18, so changing the order of the table
    // changes these texts.
    EXPECT_TRUE(log.Contains("[DeviceTool]DeviceLevel:Low, memory:512"));
    EXPECT_TRUE(log.Contains("[DeviceTool]android version:18"));
}

// Level 1 is the best quality and 3 the lowest. The shader detail falls from 300 to 200 between
// levels 1 and 2, multisampling goes from 2 to 0, and the texture limit rises to 1 at level 3.
TEST_F(DeviceToolTest, GraphicLevelsSetDetailMultisamplingAndTextures) {
    Device(4096);
    DeviceTool::ApplyGraphicLevel(1);
    EXPECT_EQ(engine::Shader::globalMaximumLOD(), 300);
    EXPECT_EQ(engine::QualitySettings::antiAliasing, 2);
    EXPECT_EQ(engine::QualitySettings::masterTextureLimit, 0);
    EXPECT_EQ(DeviceTool::eAALevel(), AntiAliasingLevel::High);
    DeviceTool::ApplyGraphicLevel(2);
    EXPECT_EQ(engine::Shader::globalMaximumLOD(), 200);
    EXPECT_EQ(DeviceTool::eLodLevel(), ShaderLodLevel::Medium);
    EXPECT_EQ(engine::QualitySettings::antiAliasing, 0);
    DeviceTool::EnableAntiAliasing(true);  // only the high level may switch it on
    EXPECT_EQ(engine::QualitySettings::antiAliasing, 0);
    DeviceTool::ApplyGraphicLevel(3);
    EXPECT_EQ(engine::QualitySettings::masterTextureLimit, 1);

    Device(1024);
    DeviceTool::ApplyGraphicLevel(1);  // a low tier always halves the textures
    EXPECT_EQ(engine::QualitySettings::masterTextureLimit, 1);
    // 250 is none of the detail steps seen above; it ends on 300, the step above it, not on 200.
    DeviceTool::SetShaerLodLevel(250);
    EXPECT_EQ(engine::Shader::globalMaximumLOD(), 300);
}

// The picture shrinks with its shape kept: at level 2, 1360 * 1080 / 1920 = 765. At level 3 a 16:9
// screen gets 800x450, while the 2:1 screen keeps the height of 450 and gets 900 across, since a
// width of 800 would leave 400 lines. Level 1 and a screen already at 800x450 change nothing.
TEST_F(DeviceToolTest, ResolutionScaleOnScreensOfSeveralShapes) {
    struct Case {
        int w, h, level, expectW, expectH;
    };
    for (Case c : {Case{1920, 1080, 2, 1360, 765}, {1920, 1080, 3, 800, 450}, {2160, 1080, 3, 900, 450}, {1280, 720, 3, 800, 450},
                   {1920, 1080, 1, 1920, 1080}, {800, 450, 3, 800, 450}}) {
        Device(4096, c.w, c.h);
        DeviceTool::ApplyGraphicLevel(c.level);
        EXPECT_EQ(engine::Screen::width(), c.expectW) << c.w << "x" << c.h << " level " << c.level;
        EXPECT_EQ(engine::Screen::height(), c.expectH) << c.w << "x" << c.h << " level " << c.level;
    }
    // A screen no larger than the design size is left alone: nothing is kept for it.
    EXPECT_EQ(DeviceTool::scaledWidth(), 0);
}

TEST_F(DeviceToolTest, TheScaledResolutionIsKeptAfterAResume) {
    Device(4096, 1920, 1080);
    DeviceTool::KeepResolution();  // nothing scaled yet
    EXPECT_EQ(engine::Screen::width(), 1920);
    DeviceTool::ApplyGraphicLevel(2);
    // Stands for what happens on a resume: the screen is back at full size while DeviceTool still
    // holds 1360x765.
    engine::Screen::SetResolution(1920, 1080, true);  // the platform restored it
    DeviceTool::KeepResolution();
    EXPECT_EQ(engine::Screen::width(), 1360);
    // The width equals the kept 1360, and that is enough for KeepResolution to leave the screen
    // alone, so the height stays 1080 and does not go to 765.
    engine::Screen::SetResolution(1360, 1080, true);  // one side already matches
    DeviceTool::KeepResolution();
    EXPECT_EQ(engine::Screen::height(), 1080);
}

TEST_F(DeviceToolTest, PowerSavingAndTheVersionCode) {
    DeviceTool::PowerSaveMode(true);
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    DeviceTool::PowerSaveMode(false);
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    host->Answer("GetVersionCode", int32_t(57));
    EXPECT_EQ(AndroidNativeCode::GetVersionCode(), 57);
    host->strict = true;
    // Text in place of the number makes the reading throw, so a caller cannot mistake it for a
    // version code.
    host->Answer("GetVersionCode", engine::HostValue(std::string("n/a")));
    EXPECT_ANY_THROW(AndroidNativeCode::GetVersionCode());
}

}  // namespace
