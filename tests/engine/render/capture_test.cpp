// Screen captures: pictures copied on their frame and written by a worker, named and counted as
// the frames go, each file the screen of its own frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/object_store.h"
#include "engine/log.h"
#include "engine/render/capture.h"
#include "engine/render/png.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/world_fixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class CaptureTest : public testing_support::WorldFixture {
protected:
    void Customize(DeviceProfile& p) override {
        p.screenWidth = 96;
        p.screenHeight = 64;
    }
    void SetUp() override {
        WorldFixture::SetUp();
        folder = fs::temp_directory_path() / ("capture-test-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        camera = GameObject::Create("Camera")->AddComponent<Camera>();
        camera->SetClearFlags(CameraClearFlags::SolidColor);
        camera->SetBackgroundColor(Color(0.1f, 0.2f, 0.3f));
        // A small image that moves over the camera's picture: each frame draws a little of the
        // screen again.
        GameObject* canvas = GameObject::CreateWith<RectTransform>("Canvas");
        canvas->AddComponent<Canvas>();
        marker = GameObject::CreateWith<RectTransform>("Marker");
        marker->transform()->SetParent(canvas->transform(), false);
        static_cast<RectTransform*>(marker->transform())->SetSizeDelta({10, 8});
        marker->AddComponent<Image>()->SetColor(Color(1, 0.8f, 0.2f));
        MoveMarker(0);
    }
    void TearDown() override {
        WorldFixture::TearDown();
        fs::remove_all(folder);
    }
    void MoveMarker(float x) { static_cast<RectTransform*>(marker->transform())->SetAnchoredPosition({x * 10.0f, 0}); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Whether a file holds the picture (colour channels) of the screen as it was copied.
    static bool Holds(const fs::path& file, const std::vector<Color32>& screen) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        PngImage image;
        if (!DecodePng(bytes, image) || image.pixels.size() != screen.size()) return false;
        for (size_t i = 0; i < screen.size(); ++i)
            if (image.pixels[i].r != screen[i].r || image.pixels[i].g != screen[i].g || image.pixels[i].b != screen[i].b) return false;
        return true;
    }
    static std::vector<Color32> Screen() {
        RenderTexture& s = RenderPipeline::Get().screen();
        return {s.readBuffer(), s.readBuffer() + size_t(s.width()) * size_t(s.height())};
    }
    fs::path folder;
    Camera* camera = nullptr;
    GameObject* marker = nullptr;
};

TEST_F(CaptureTest, ChangesAreWrittenOncePerIntervalNamedInOrderAndTheLastAtTheEnd) {
    std::string label = "UI_Login_Panel";
    ChangeCapture capture(folder.string(), 0.25f, [&] { return label; });
    std::vector<std::vector<Color32>> written;
    for (int frame = 1; frame <= 40; ++frame) {
        // The marker moves on frames 1 to 16, then the screen stands still; the label changes.
        if (frame <= 16) MoveMarker(float(frame) * 0.05f);
        if (frame == 10) label = "UI Loading/Panel";
        Step();
        int before = capture.written();
        capture.AfterFrame(1.0f / 60.0f);
        capture.Wait();
        if (capture.written() > before) written.push_back(Screen());
    }
    // Frame 1, then the first frame 0.25 s (15 frames) later; none after, as the screen stands
    // still since.
    std::vector<std::string> expected = {"0001-UI_Login_Panel.png", "0002-UI_Loading_Panel.png"};
    EXPECT_EQ(Files(), expected);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(Holds(folder / expected[0], written[0]));
    EXPECT_TRUE(Holds(folder / expected[1], written[1]));
    // The end writes the screen when it changed since the last picture, and not again.
    MoveMarker(2);
    Step();
    EXPECT_TRUE(capture.Finish());
    EXPECT_TRUE(Holds(folder / "0003-UI_Loading_Panel.png", Screen()));
    EXPECT_FALSE(capture.Finish());
    EXPECT_EQ(capture.written(), 3);
}

TEST_F(CaptureTest, EveryNthFrameIsTheScreenOfItsFrameWhateverWasDrawnBetween) {
    std::vector<std::vector<Color32>> screens;
    {
        ScreenCapture capture(folder.string(), 3);
        for (int frame = 1; frame <= 9; ++frame) {
            MoveMarker(float(frame) * 0.3f);
            if (frame == 5) RenderPipeline::Get().screen().colorBuffer()[0] = Color32{255, 0, 255, 255};  // written outside a frame
            Step();
            capture.AfterFrame(world->frame());
            if (world->frame() % 3 == 0) screens.push_back(Screen());
        }
        capture.Finish();
        EXPECT_EQ(capture.written(), 3);
    }
    std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 3u);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(Holds(folder / files[i], screens[i])) << files[i];
}

TEST_F(CaptureTest, APictureThatCannotBeWrittenIsLoggedNotCountedAndTriedAgain) {
    LogCapture log;
    fs::create_directories(folder);
    fs::create_directories(folder / "0001-screen.png");  // a folder where the file should go
    ChangeCapture capture(folder.string(), 0.0f, {});
    Step();
    capture.AfterFrame(1.0f / 60.0f);
    capture.Wait();
    EXPECT_EQ(capture.written(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[Capture] cannot write"));
    fs::remove(folder / "0001-screen.png");
    Step();
    capture.AfterFrame(1.0f / 60.0f);
    capture.Wait();
    EXPECT_EQ(capture.written(), 1);
    EXPECT_TRUE(Holds(folder / "0001-screen.png", Screen()));
}

}  // namespace
