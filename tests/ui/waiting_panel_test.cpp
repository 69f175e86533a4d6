/*
 * Tests the overlay that UI_Waiting_Panel_Manager lays over the UI while plain waits or reconnects
 * are counted. The fixture opens a panel with a button underneath and counts its clicks, so a tap
 * that adds no click shows that input is blocked. Overlay() steps until the manager's own panel
 * has loaded; the tests then start and end waits and step time to either side of the 0.5 s display
 * delay. Blocking, visibility, text, counters and events are checked separately because they don't
 * change at the same moment.
 */
#include "ui/waiting_panel.h"

#include <gtest/gtest.h>

#include "engine/ui/selectable.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/panel_manager.h"

namespace {

using ClientFramework::PanelManager;

class WaitingPanelTest : public testing_support::DialogFixture {
protected:
    void SetUp() override {
        extraBundles = {{"ui_under_panel", {{"UI_Under_Panel.prefab", testing_support::kUnderButtonPanel}}}};
        DialogFixture::SetUp();
        PanelManager::CreatePanel("UI_Under_Panel", [this](engine::GameObject* panel) { under = panel; }, false);
        StepUntilIdle();
        // The panel arrives through the callback while frames are stepped. A fatal failure in
        // SetUp keeps gtest from running the test body, so the tests can use the pointer
        // unchecked.
        ASSERT_NE(under, nullptr);
        under->GetComponent<engine::Button>()->onClick.AddListener([this] { ++clicks; });
    }
    // The manager with its panel arrived.
    UI_Waiting_Panel_Manager* Overlay() {
        UI_Waiting_Panel_Manager* m = UI_Waiting_Panel_Manager::GetInstance();
        // The wait is limited to 30 frames so that a panel that never loads fails the test instead
        // of hanging it. The check below is an EXPECT because ASSERT can't be used in a function
        // that returns a value.
        for (int i = 0; i < 30 && !m->isLoadComplete; ++i) Step();
        EXPECT_TRUE(m->isLoadComplete);
        return m;
    }
    // Taps the button underneath and compares the count before and after, so it can be called
    // repeatedly in one test. When nothing blocks, the tap really clicks the button.
    bool Blocked() {
        int before = clicks;
        Tap(ScreenCentre(under));
        return clicks == before;
    }
    static bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }
    // Looks at the background, not at the root object: an overlay can already block touches while
    // this is still false.
    bool Visible(UI_Waiting_Panel_Manager* m) { return Active(m->UI_NetConnectingObjectBG); }
    // The text tells the reconnect look from the plain one. A missing child counts as not shown.
    bool TextShown(UI_Waiting_Panel_Manager* m) {
        engine::Transform* text = m->UI_NetConnectingObject->transform()->Find("Image_BG/Image/Text");
        return text && text->gameObject()->activeInHierarchy();
    }

    engine::GameObject* under = nullptr;
    int clicks = 0;
};

TEST_F(WaitingPanelTest, APlainWaitEndedWithinTheDelayBlocksInputAndNeverShows) {
    UI_Waiting_Panel_Manager* m = Overlay();
    EXPECT_FALSE(Blocked());
    m->ShowUI(FloatType::NORMALWAITTING);
    EXPECT_TRUE(Blocked());
    // 0.3 s is short of the 0.5 s delay, so input is blocked but nothing is drawn yet.
    StepSeconds(0.3f);
    EXPECT_FALSE(Visible(m));
    m->HideUI(FloatType::NORMALWAITTING);
    // Steps well past the moment the look was due: ending the wait must also cancel the display
    // that was still to come, leaving the hide event as the only one.
    StepSeconds(1.0f);
    EXPECT_EQ(Events(), "OnWaittingPanelVisible=false");
    EXPECT_FALSE(Visible(m));
    EXPECT_FALSE(Blocked());

    // Two plain waits: the first end leaves it up, the second hides it.
    ClearEvents();
    m->ShowUI(FloatType::NORMALWAITTING);
    m->ShowUI(FloatType::NORMALWAITTING);
    StepSeconds(0.6f);
    EXPECT_TRUE(Visible(m));
    EXPECT_FALSE(TextShown(m));
    m->HideUI(FloatType::NORMALWAITTING);
    EXPECT_TRUE(Visible(m));
    m->HideUI(FloatType::NORMALWAITTING);
    EXPECT_FALSE(Visible(m));
    // Each counted display raised its own event.
    EXPECT_EQ(Events(), "OnWaittingPanelVisible=true,OnWaittingPanelVisible=true,OnWaittingPanelVisible=false");
}

TEST_F(WaitingPanelTest, AReconnectOverAPlainWaitShowsItsTextThenThePlainLook) {
    UI_Waiting_Panel_Manager* m = Overlay();
    m->ShowUI(FloatType::NORMALWAITTING);
    StepSeconds(0.6f);
    ASSERT_TRUE(Visible(m));
    EXPECT_FALSE(TextShown(m));
    m->ShowUI(FloatType::NETCONNECTING);
    StepSeconds(0.6f);
    EXPECT_TRUE(TextShown(m));
    // A plain wait while a reconnect is counted is counted and shows nothing of its own.
    ClearEvents();
    m->ShowUI(FloatType::NORMALWAITTING);
    StepSeconds(0.6f);
    EXPECT_EQ(Events(), "");
    EXPECT_EQ(m->normal_count, 2);
    // Two plain waits remain counted when the reconnect ends, so the overlay stays up and only
    // changes its look. The text is still there at 0.4 s and gone at 0.6 s.
    m->HideUI(FloatType::NETCONNECTING);
    StepSeconds(0.4f);
    EXPECT_TRUE(TextShown(m));  // the plain look comes 0.5 s after the reconnect ends
    StepSeconds(0.2f);
    EXPECT_TRUE(Visible(m));
    EXPECT_FALSE(TextShown(m));
    EXPECT_EQ(m->reconnect_count, 0);
}

TEST_F(WaitingPanelTest, TheEndOfAReconnectLeavesThePlainLookWhileAPlainWaitRemains) {
    struct Case {
        int plainWaits, reconnects;  // counted before one reconnect ends
        bool visible, text;          // 0.6 s after it ended
    };
    UI_Waiting_Panel_Manager* m = Overlay();
    // After one reconnect ends, {0, 1} has nothing left and hides, {1, 1} and {2, 1} fall back to
    // the plain look, and {1, 2} still has a reconnect and keeps its text.
    for (const Case& c : {Case{0, 1, false, false}, Case{1, 1, true, false}, Case{2, 1, true, false}, Case{1, 2, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.plainWaits << " plain waits, " << c.reconnects << " reconnects");
        for (int i = 0; i < c.plainWaits; ++i) m->ShowUI(FloatType::NORMALWAITTING);
        for (int i = 0; i < c.reconnects; ++i) m->ShowUI(FloatType::NETCONNECTING);
        StepSeconds(0.6f, 0.1f);
        ASSERT_TRUE(TextShown(m));
        m->HideUI(FloatType::NETCONNECTING);
        StepSeconds(0.6f, 0.1f);
        EXPECT_EQ(Visible(m), c.visible);
        EXPECT_EQ(TextShown(m), c.text);
        EXPECT_EQ(Blocked(), c.visible);
        // Some cases end with waits still counted; the next one relies on this call to start
        // without them.
        m->CheckAndHideFloatUI();
    }
}

// The plain counter isn't held at 0, so an unmatched end is carried as a debt. The next plain wait
// pays it off, from -1 to 0, and blocks without a look; the one after goes from 0 to 1 and is
// shown.
TEST_F(WaitingPanelTest, APlainWaitEndedDuringAReconnectHoldsBackTheNextPlainWaitsLook) {
    UI_Waiting_Panel_Manager* m = Overlay();
    m->ShowUI(FloatType::NETCONNECTING);
    m->HideUI(FloatType::NORMALWAITTING);  // never asked for: the count goes below 0
    m->HideUI(FloatType::NETCONNECTING);
    ASSERT_EQ(m->normal_count, -1);
    m->ShowUI(FloatType::NORMALWAITTING);  // counted back to 0, blocking but never shown
    StepSeconds(0.6f, 0.1f);
    EXPECT_FALSE(Visible(m));
    EXPECT_TRUE(Blocked());
    m->ShowUI(FloatType::NORMALWAITTING);  // counted from 0: shown
    StepSeconds(0.6f, 0.1f);
    EXPECT_TRUE(Visible(m));
    EXPECT_FALSE(TextShown(m));
}

TEST_F(WaitingPanelTest, SilentModesDuringAReconnect) {
    UI_Waiting_Panel_Manager* m = Overlay();
    // Forced silence turned off while nothing is counted shows nothing; a check with nothing
    // counted changes nothing.
    m->SetForceSilentMode(true);
    m->SetForceSilentMode(false);
    m->CheckAndHideFloatUI();
    StepSeconds(0.6f);
    EXPECT_FALSE(Active(m->UI_NetConnectingObject));
    // The three calls together raise a single event.
    EXPECT_EQ(Events(), "OnWaittingPanelVisible=false");

    ClearEvents();
    m->ShowUI(FloatType::NETCONNECTING);
    StepSeconds(0.6f);
    ASSERT_TRUE(TextShown(m));
    // Silence takes down the overlay and frees input but doesn't end the reconnect, which is why
    // the text can come back below without a new request.
    m->SetSilentMode(true);
    EXPECT_FALSE(Active(m->UI_NetConnectingObject));
    EXPECT_FALSE(Blocked());
    m->SetSilentMode(false);
    // Leaving silence starts the delay afresh: nothing at 0.4 s, the text at 0.6 s.
    StepSeconds(0.4f);
    EXPECT_FALSE(Visible(m));
    StepSeconds(0.2f);
    EXPECT_TRUE(TextShown(m));
    // A request while silent still blocks input, showing nothing.
    m->SetForceSilentMode(true);
    m->ShowUI(FloatType::NETCONNECTING);
    StepSeconds(0.6f);
    EXPECT_FALSE(Visible(m));
    EXPECT_TRUE(Blocked());
    // The counter goes straight to 0 with one call, though two reconnects were asked for.
    m->CheckAndHideFloatUI();
    EXPECT_EQ(m->reconnect_count, 0);
    EXPECT_FALSE(Blocked());
}

TEST_F(WaitingPanelTest, HidingTheOverlayLeavesTheRequestsCounted) {
    UI_Waiting_Panel_Manager* m = Overlay();
    m->ShowUI(FloatType::NETCONNECTING);
    StepSeconds(0.6f);
    ASSERT_TRUE(TextShown(m));
    ClearEvents();
    m->HideFloatUI();
    EXPECT_FALSE(Active(m->UI_NetConnectingObject));
    EXPECT_FALSE(Blocked());
    EXPECT_EQ(Events(), "OnWaittingPanelVisible=false");
    // The request is still counted, so its own HideUI below brings the counter to 0 and not to -1.
    EXPECT_EQ(m->reconnect_count, 1);
    m->HideUI(FloatType::NETCONNECTING);
    EXPECT_EQ(m->reconnect_count, 0);
}

TEST_F(WaitingPanelTest, RequestsBeforeThePanelArrivesGoUncounted) {
    // Taken directly, because Overlay() would wait for the panel and the requests below must come
    // before it.
    UI_Waiting_Panel_Manager* m = UI_Waiting_Panel_Manager::GetInstance();
    m->ShowUI(FloatType::NETCONNECTING);
    m->ShowUI(FloatType::NORMALWAITTING, 0);
    EXPECT_EQ(m->normal_count + m->reconnect_count, 0);
    m->HideUI(FloatType::NORMALWAITTING);  // only the counter moves, and comes back to 0
    EXPECT_EQ(m->normal_count, 0);
    EXPECT_FALSE(Blocked());
    // Overlay() returns the same manager once its panel has loaded, so the count can be read
    // through m.
    Overlay()->ShowUI(FloatType::NORMALWAITTING);
    EXPECT_EQ(m->normal_count, 1);
    EXPECT_TRUE(Blocked());
}

TEST_F(WaitingPanelTest, AManagerClosedWhileItsPanelLoadsLeavesNoPanelBehind) {
    UI_Waiting_Panel_Manager::GetInstance()->ClosedUI();
    EXPECT_EQ(UI_Waiting_Panel_Manager::Existing(), nullptr);
    // Closing drops the manager at once while the load is still running; stepping until idle lets
    // it finish, so a panel arriving with no owner would be found here.
    StepUntilIdle();
    EXPECT_EQ(PanelManager::FindPanel(UI_Waiting_Panel_Manager::kPanelPath), nullptr);
    // The next manager gets its panel, and blocks input again.
    UI_Waiting_Panel_Manager* next = Overlay();
    EXPECT_EQ(PanelManager::FindPanel(UI_Waiting_Panel_Manager::kPanelPath), next->UI_NetConnectingObject.get());
    next->ShowUI(FloatType::NORMALWAITTING);
    EXPECT_TRUE(Blocked());
    // Closed, it raises nothing and lets touches through.
    ClearEvents();
    // A wait is still counted at this point, yet closing raises no event, unlike HideFloatUI.
    next->ClosedUI();
    Step();
    EXPECT_EQ(Events(), "");
    EXPECT_FALSE(Blocked());
}

}  // namespace
