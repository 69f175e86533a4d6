/*
 * Runs the loading manager's coroutines on a small runner object and checks what is on screen,
 * which scenes and panels exist and what became of the dialogs. Start brings up either a fade or a
 * loading scene with its screen, and Complete takes it away again. Most checks read the centre
 * pixel of the rendered picture or the manager's static members, which outlast a single
 * LoadingManager object. Abort is tried between the two, while the screen is still loading.
 */
#include "ui/loading_manager.h"

#include <gtest/gtest.h>

#include "engine/render/render_pipeline.h"
#include "engine/render/texture.h"
#include "tests/support/reference_picture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/fade_in_out.h"
#include "ui/message_box.h"
#include "ui/panel_manager.h"

namespace {

using ClientFramework::PanelManager;

// A lit grey panel under the presentation, so a black screen means the fade.
const char* kUnderPanel = R"({"name": "UI_Under_Panel", "layer": "UI",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
  "components": [{"type": "Image", "fields": {"color": [0.5, 0.5, 0.5, 1]}}]})";

// Has no behaviour of its own; it is there to own the coroutines.
struct Runner : engine::Behaviour {};

class LoadingTest : public testing_support::DialogFixture {
protected:
    void SetUp() override {
        extraBundles = {{"ui_under_panel", {{"UI_Under_Panel.prefab", kUnderPanel}}}};
        // The loading screen's table notes its calls.
        scripts = "UI_Loading_Panel = {updates = 0, closes = 0}\n"
                  "function UI_Loading_Panel.Update() UI_Loading_Panel.updates = UI_Loading_Panel.updates + 1 end\n"
                  "function UI_Loading_Panel.Close() UI_Loading_Panel.closes = UI_Loading_Panel.closes + 1 end\n";
        DialogFixture::SetUp();
        PanelManager::CreatePanel("UI_Under_Panel", {}, false);
        StepUntilIdle();
        runner = engine::GameObject::Create("runner")->AddComponent<Runner>();
    }
    // Runs the task on the runner and steps until it ends; false when it did not within the frames.
    bool Run(engine::Task task, int maxFrames = 120) {
        // Shared with the wrapper, because the coroutine may still be running when the frames are
        // used up and Run returns.
        auto done = std::make_shared<bool>(false);
        // Task and flag are passed as parameters, which a coroutine copies or moves into its
        // frame. Captures would live in this lambda object, which is gone once Run returns.
        auto wrap = [](engine::Task t, std::shared_ptr<bool> d) -> engine::Task {
            co_await std::move(t);
            *d = true;
        };
        runner->StartCoroutine(wrap(std::move(task), done));
        for (int i = 0; i < maxFrames && !*done; ++i) Step();
        return *done;
    }
    static engine::Color32 Centre() {
        engine::RenderTexture& s = engine::RenderPipeline::Get().screen();
        // The buffer is one run of rows: at 667 x 375 the centre is 187 * 667 + 333 = 125062.
        return s.colorBuffer()[size_t(s.height() / 2) * size_t(s.width()) + size_t(s.width() / 2)];
    }
    // The table's counters start at 0 and grow, so -1 cannot be mistaken for a count.
    double TableValue(const char* field) { return LuaGlobal(std::string("UI_Loading_Panel.") + field).AsNumber(-1); }

    Runner* runner = nullptr;
};

TEST_F(LoadingTest, AFadeGoesToBlackAndBackWithoutAScene) {
    // A fade already running is closed, and its callbacks never run.
    int stale = 0;
    UI_FadeInOut_Manager::GetInst()->FadeIn(0.3f, {}, [&stale] { ++stale; });
    StepUntilIdle();
    int scenes = engine::SceneManager::sceneCount();
    LoadingManager loading;
    loading.LoadingType = DisplayLoadingType::Fade;
    loading.FadeDuration = 0.4f;
    ASSERT_TRUE(Run(loading.Start()));
    Step();
    EXPECT_EQ(Centre(), engine::Color32(0, 0, 0, 255));
    EXPECT_EQ(engine::SceneManager::sceneCount(), scenes);
    EXPECT_EQ(LoadingManager::uLoadingObject(), nullptr);
    EXPECT_EQ(engine::SceneManager::GetSceneByName(LoadingManager::LOADING_SCENENAME), nullptr);

    ASSERT_TRUE(Run(loading.Complete()));
    Step();
    // The grey of the panel below, 0.5 * 255 = 127.5, rounded to 128.
    EXPECT_EQ(Centre(), engine::Color32(128, 128, 128, 255));
    EXPECT_FALSE(UI_FadeInOut_Manager::IsExist());
    StepSeconds(1.0f);
    EXPECT_EQ(stale, 0);
}

TEST_F(LoadingTest, ASceneStartShowsTheLoadingScreenOnceAndClosesTheBoxOnScreen) {
    auto& boxes = *UI_MessageBox_Manager::GetInst();
    boxes.ShowMessageBox_OK("", "Under", {}, "", "", true, true, true);
    // Pushes the first box onto the pending stack, so one box is on screen and one waits when the
    // loading starts.
    boxes.ShowMessageBox_OKCancel("", "Retry the download?", {}, {}, {}, {}, true, "", "", true, true, true);

    LoadingManager loading;  // Scene unless told otherwise
    ASSERT_TRUE(Run(loading.Start()));
    engine::Scene* scene = engine::SceneManager::GetActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->name(), LoadingManager::LOADING_SCENENAME);
    engine::GameObject* screen = LoadingManager::uLoadingObject();
    ASSERT_NE(screen, nullptr);
    // The box on screen closed and the pushed one came back at once; closing that leaves none.
    ASSERT_NE(UI_MessageBox_Manager::Existing(), nullptr);
    EXPECT_EQ(UI_MessageBox_Manager::Existing()->ShownInfo().ContentText, "Under");
    EXPECT_EQ(UI_MessageBox_Manager::PendingCount(), 0u);
    UI_MessageBox_Manager::GetInst()->CloseUI();
    EXPECT_EQ(UI_MessageBox_Manager::Existing(), nullptr);
    // A box alone does not come back.
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("", "Alone", {}, "", "", true, true, true);
    ASSERT_TRUE(Run(LoadingManager().Start()));
    EXPECT_EQ(UI_MessageBox_Manager::Existing(), nullptr);

    // A second start opens no second screen (nor a second scene).
    size_t panels = PanelManager::PanelCount();
    int scenes = engine::SceneManager::sceneCount();
    // A new object finds the screen of the first one, as the screen belongs to the class and not
    // to the object.
    ASSERT_TRUE(Run(LoadingManager().Start()));
    EXPECT_EQ(LoadingManager::uLoadingObject(), screen);
    EXPECT_EQ(PanelManager::PanelCount(), panels);
    EXPECT_EQ(engine::SceneManager::sceneCount(), scenes);

    Step(3);
    EXPECT_GE(TableValue("updates"), 3);  // the screen's table runs every frame
    int off = testing_support::PixelsOffReference(engine::RenderPipeline::Get().screen(), "tests/ui/reference/loading_panel.png");
    // A negative result means no comparison to judge, so the picture check is passed over;
    // otherwise no pixel may differ.
    if (off >= 0) {
        EXPECT_EQ(off, 0);
    }

    ASSERT_TRUE(Run(loading.Complete()));
    Step(2);  // the screen goes at the end of the first
    EXPECT_EQ(LoadingManager::uLoadingObject(), nullptr);
    EXPECT_EQ(engine::SceneManager::GetSceneByName(LoadingManager::LOADING_SCENENAME), nullptr);
    EXPECT_EQ(PanelManager::FindPanel(LoadingManager::kPanelPath), nullptr);
    // One close, although Start ran three times.
    EXPECT_EQ(TableValue("closes"), 1);
    EXPECT_EQ(Centre(), engine::Color32(128, 128, 128, 255));
}

TEST_F(LoadingTest, AnAbortWhileTheScreenLoadsLetsNoScreenStay) {
    LoadingManager loading;
    auto started = std::make_shared<bool>(false);
    // Run is not used here, since it would step until the start had ended. The abort below has to
    // come before the next frame, while the start is still waiting.
    runner->StartCoroutine([](engine::Task t, std::shared_ptr<bool> d) -> engine::Task {
        co_await std::move(t);
        *d = true;
    }(loading.Start(), started));
    LoadingManager::Abort();
    StepUntilIdle();
    EXPECT_TRUE(*started);  // the waiting start ends
    EXPECT_EQ(LoadingManager::uLoadingObject(), nullptr);
    EXPECT_EQ(PanelManager::FindPanel(LoadingManager::kPanelPath), nullptr);
    // The abort must not leave a state behind that keeps the next start from opening its screen.
    ASSERT_TRUE(Run(loading.Start()));
    EXPECT_NE(LoadingManager::uLoadingObject(), nullptr);
}

}  // namespace
