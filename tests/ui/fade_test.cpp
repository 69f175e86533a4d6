/*
 * Drives the fade manager frame by frame and checks when its callbacks run, what colour it ends on
 * and whether it swallows touches. A button panel lies under the fade and counts the taps that
 * reach it, while a script table collects the notes of the Lua callbacks. Some tests wait for the
 * fade's panel before they ask for a fade; others ask first, to see what becomes of a request made
 * during the load.
 */
#include "ui/fade_in_out.h"

#include <gtest/gtest.h>

#include "engine/ui/selectable.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/panel_manager.h"

namespace {

using ClientFramework::PanelManager;

class FadeTest : public testing_support::DialogFixture {
protected:
    void SetUp() override {
        extraBundles = {{"ui_under_panel", {{"UI_Under_Panel.prefab", testing_support::kUnderButtonPanel}}}};
        scripts = "calls = {}\n"
                  "function Note(what) return function() calls[#calls + 1] = what end end\n";
        DialogFixture::SetUp();
        // The callback fills in under, so the load has to finish before the button is looked up on
        // it.
        PanelManager::CreatePanel("UI_Under_Panel", [this](engine::GameObject* panel) { under = panel; }, false);
        StepUntilIdle();
        under->GetComponent<engine::Button>()->onClick.AddListener([this] { ++clicks; });
    }
    // Waits up to 30 frames for the panel. A timeout is recorded as a failure but does not stop
    // the test, so the caller still gets the manager, without its panel.
    UI_FadeInOut_Manager* Fades() {
        UI_FadeInOut_Manager* m = UI_FadeInOut_Manager::GetInst();
        for (int i = 0; i < 30 && !m->m_UI_FadeInOut; ++i) Step();
        EXPECT_TRUE(m->m_UI_FadeInOut);
        return m;
    }
    // A script function noting the text in "calls".
    engine::lua::LuaFunction Note(const std::string& what) {
        auto out = lua->CallFunction("Note", what);
        return out.empty() || !out[0].AsRef() ? engine::lua::LuaFunction() : engine::lua::LuaFunction(*out[0].AsRef());
    }
    std::string Calls() {
        auto out = lua->CallFunction("table.concat", LuaGlobal("calls"), std::string(","));
        return out.empty() ? "" : out[0].AsString();
    }
    float Alpha(UI_FadeInOut_Manager* m) { return m->m_UI_FadeInOut->m_Image_Black->color().a; }
    // A tap that leaves the count unchanged was swallowed. The tap takes frames of its own, which
    // a test that counts frames must include.
    bool Blocked() {
        int before = clicks;
        Tap(ScreenCentre(under));
        return clicks == before;
    }

    engine::GameObject* under = nullptr;
    int clicks = 0;
};

TEST_F(FadeTest, AFadeInActsOnceWhenItsTimeHasPassedInScaledTime) {
    UI_FadeInOut_Manager* m = Fades();
    std::vector<unsigned> actions;
    // At half speed a frame adds 1/120 s. A timer on unscaled time would add 1/60 s and act after
    // about 30 frames, failing the empty check below.
    engine::Time::SetTimeScale(0.5f);
    m->FadeIn(0.5f, Note("in"), [&actions] { actions.push_back(engine::Time::frameCount()); });
    unsigned start = engine::Time::frameCount();
    EXPECT_TRUE(Blocked());  // touches are swallowed while the colour changes
    Step(57);                // with the tap's two, 59 frames of 1/120 s: short of 0.5 s
    EXPECT_TRUE(actions.empty());
    Step(4);
    ASSERT_EQ(actions.size(), 1u);
    // The timer's first advance comes in the frame after the call: its 61st advance acts, the
    // sixty before it adding up to 0.5 s.
    EXPECT_EQ(actions[0], start + 61);
    EXPECT_EQ(Calls(), "in");
    engine::Time::SetTimeScale(1.0f);
    StepSeconds(1.0f);
    EXPECT_EQ(actions.size(), 1u);
    EXPECT_FLOAT_EQ(Alpha(m), 1.0f);  // black, and letting touches through
    EXPECT_FALSE(Blocked());

    // A second fade during the first: both callbacks run, each at its own time.
    m->FadeOut(0.5f, Note("out 0.5"), {});
    // The fade-out is due at 0.5 s and the fade-in, asked at 0.2 s, at 0.7 s. The checks fall at
    // 0.6 s, between the two, and at 1.0 s, after both.
    StepSeconds(0.2f);
    m->FadeIn(0.5f, Note("in 0.5"), {});
    StepSeconds(0.4f);
    EXPECT_EQ(Calls(), "in,out 0.5");
    StepSeconds(0.4f);
    EXPECT_EQ(Calls(), "in,out 0.5,in 0.5");
}

// Each case on a fresh world: only the first load of the panel comes after a request.
struct BeforePanel {
    const char* name;
    float fadeOut, fadeIn;  // the times asked for before the panel, the fade-out first; below 0: not asked
    const char* calls;
    float alpha;
};

class FadeBeforePanelTest : public FadeTest, public testing::WithParamInterface<BeforePanel> {};

TEST_P(FadeBeforePanelTest, RunsWhenThePanelArrives) {
    const BeforePanel& c = GetParam();
    UI_FadeInOut_Manager* m = UI_FadeInOut_Manager::GetInst();
    int outs = 0, ins = 0;
    const bool in = c.fadeIn >= 0, out = c.fadeOut >= 0;
    if (out) m->FadeOut(c.fadeOut, Note("out"), [&outs] { ++outs; });
    if (in) m->FadeIn(c.fadeIn, Note("in"), [&ins] { ++ins; });
    ASSERT_FALSE(m->m_UI_FadeInOut);
    StepUntilIdle();
    ASSERT_TRUE(m->m_UI_FadeInOut);
    // Longer than 0.3 s and 0.5 s one after the other, so a fade-out that was merely queued would
    // show up here too.
    StepSeconds(0.9f);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(ins, in ? 1 : 0);
    // With both asked, the fade-out's action is dropped: 0.3 and 0.5 must give ins 1 and outs 0.
    EXPECT_EQ(outs, out && !in ? 1 : 0);
    EXPECT_FLOAT_EQ(Alpha(m), c.alpha);
}

INSTANTIATE_TEST_SUITE_P(Requests, FadeBeforePanelTest,
                         testing::Values(BeforePanel{"FadeIn", -1, 0.5f, "in", 1.0f},
                                         BeforePanel{"AZeroSecondFadeIn", -1, 0, "in", 1.0f},
                                         BeforePanel{"FadeOutWithItsOwnTime", 0.3f, -1, "out", 0.0f},
                                         BeforePanel{"AZeroSecondFadeOut", 0, -1, "out", 0.0f},
                                         BeforePanel{"BothTheFadeInWithTheLaterCallbacks", 0.3f, 0.5f, "in", 1.0f},
                                         BeforePanel{"BothAtZeroTheFadeIn", 0, 0, "in", 1.0f}),
                         [](const testing::TestParamInfo<BeforePanel>& info) { return std::string(info.param.name); });

TEST_F(FadeTest, ClosingMidFadeRunsNoCallbackAndLeavesNoPanel) {
    UI_FadeInOut_Manager* m = Fades();
    int actions = 0;
    m->FadeIn(0.5f, Note("in"), [&actions] { ++actions; });
    StepSeconds(0.2f);
    m->CloseUI();
    EXPECT_FALSE(UI_FadeInOut_Manager::IsExist());
    StepSeconds(1.0f);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(PanelManager::FindPanel(UI_FadeInOut_Manager::kPanelPath), nullptr);
    EXPECT_FALSE(Blocked());
}

TEST_F(FadeTest, AManagerClosedWhileItsPanelLoadsDoesNotHoldUpTheNext) {
    UI_FadeInOut_Manager::GetInst()->FadeIn(0.5f, {}, [] { ADD_FAILURE() << "the closed manager's fade ran"; });
    // No frame passes between the request and the close, so the panel arrives after its manager
    // has gone and must not stay.
    UI_FadeInOut_Manager::GetInst()->CloseUI();
    StepUntilIdle();
    EXPECT_EQ(PanelManager::FindPanel(UI_FadeInOut_Manager::kPanelPath), nullptr);
    int done = 0;
    UI_FadeInOut_Manager::GetInst()->FadeIn(0.5f, {}, [&done] { ++done; });
    StepUntilIdle();
    StepSeconds(0.6f);
    EXPECT_EQ(done, 1);
}

}  // namespace
