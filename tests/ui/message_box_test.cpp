#include "ui/message_box.h"

#include <gtest/gtest.h>

#include "core/string_const.h"
#include "engine/render/render_pipeline.h"
#include "resources/download_manager.h"
#include "tests/support/reference_picture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/panel_manager.h"

namespace {

using ClientFramework::PanelManager;

class MessageBoxTest : public testing_support::DialogFixture {
protected:
    void TearDown() override {
        StringConst::Reset();
        DialogFixture::TearDown();
    }
    UI_MessageBox_Manager& Boxes() { return *UI_MessageBox_Manager::GetInst(); }
    UI_MessageBox_Update* Shown() { return UI_MessageBox_Manager::Existing() ? UI_MessageBox_Manager::Existing()->Shown() : nullptr; }
    std::string ShownText() { return Shown() && Shown()->text_content ? Shown()->text_content->text() : "<none>"; }
    static bool Visible(const engine::Ref<engine::Button>& b) { return b && b->gameObject()->activeInHierarchy(); }
    // Asks for a unique, pushing confirm-and-cancel box whose buttons note their text and close it.
    bool Ask(const std::string& text, std::vector<std::string>& answers) {
        return Boxes().ShowMessageBox_OKCancel(
            "", text,
            [&answers, text] {
                answers.push_back("ok " + text);
                UI_MessageBox_Manager::GetInst()->CloseUI();
            },
            [&answers, text] {
                answers.push_back("cancel " + text);
                UI_MessageBox_Manager::GetInst()->CloseUI();
            },
            {}, {}, true, "", "", true, true, true);
    }
};

TEST_F(MessageBoxTest, BoxesComeBackLastInFirstOutWithTheirOwnActions) {
    std::vector<std::string> answers;
    ASSERT_TRUE(Ask("A", answers));
    UI_MessageBox_Update* first = Shown();
    ASSERT_NE(first, nullptr);
    // The title node and the close button are hidden; the captions are launcher texts 106 and 107.
    EXPECT_FALSE(first->text_title_obj->activeInHierarchy());
    EXPECT_FALSE(Visible(first->btn_close));
    EXPECT_FALSE(Visible(first->btn_bg));
    EXPECT_EQ(first->text_btn_ok->text(), "CONFIRM");
    EXPECT_EQ(first->text_btn_cancel->text(), "CANCEL");
    EXPECT_EQ(first->text_btn_ok->text(), StringConst::GetText(106).value_or("?"));
    ASSERT_TRUE(Ask("B", answers));
    ASSERT_TRUE(Ask("C", answers));
    EXPECT_EQ(UI_MessageBox_Manager::PendingCount(), 2u);
    EXPECT_EQ(ShownText(), "C");

    Shown()->btn_ok->onClick.Invoke();
    EXPECT_EQ(ShownText(), "B");
    Shown()->btn_cancel->onClick.Invoke();
    EXPECT_EQ(ShownText(), "A");
    EXPECT_TRUE(Visible(Shown()->btn_cancel));  // back with its own buttons
    Shown()->btn_ok->onClick.Invoke();
    EXPECT_EQ(answers, (std::vector<std::string>{"ok C", "cancel B", "ok A"}));
    EXPECT_EQ(UI_MessageBox_Manager::Existing(), nullptr);  // the last close forgets the manager
    Step();
    EXPECT_EQ(PanelManager::FindPanel(UI_MessageBox_Manager::kTemplatePath), nullptr);
}

TEST_F(MessageBoxTest, AShownOrPendingTextIsRefusedUntilItsBoxCloses) {
    std::vector<std::string> answers;
    ASSERT_TRUE(Ask("Retry?", answers));
    ASSERT_TRUE(Boxes().ShowMessageBox_Tips("Tip", {}));
    // Shown or pending, in any form, the same text is refused and changes nothing.
    EXPECT_FALSE(Ask("Retry?", answers));
    EXPECT_FALSE(Boxes().ShowMessageBox_Tips("Retry?", {}));
    EXPECT_FALSE(Boxes().ShowMessageBox_Tips("Tip", {}));
    EXPECT_EQ(ShownText(), "Tip");
    EXPECT_EQ(UI_MessageBox_Manager::PendingCount(), 1u);
    // Texts that a 31-multiplier string hash maps alike are told apart.
    EXPECT_TRUE(Boxes().ShowMessageBox_Tips("Aa", {}));
    EXPECT_TRUE(Boxes().ShowMessageBox_Tips("BB", {}));
    Boxes().ClearAll();
    // After the boxes closed, the texts can be asked again; without the unique flag there is no test.
    EXPECT_TRUE(Ask("Retry?", answers));
    EXPECT_TRUE(Boxes().ShowMessageBox_OK("", "Retry?", {}, "", "", true, false, true));
    Shown()->btn_ok->onClick.Invoke();  // no action given: nothing happens, the box stays
    EXPECT_EQ(ShownText(), "Retry?");
    EXPECT_FALSE(Visible(Shown()->btn_cancel));  // confirm only
    Boxes().CloseUI();
    Shown()->btn_ok->onClick.Invoke();
    EXPECT_TRUE(Ask("Retry?", answers));
}

TEST_F(MessageBoxTest, AClosedBoxsTextCanBeAskedAgainWhileAnotherIsPending) {
    std::vector<std::string> answers;
    ASSERT_TRUE(Ask("Under", answers));
    ASSERT_TRUE(Ask("Retry?", answers));
    Shown()->btn_ok->onClick.Invoke();
    ASSERT_EQ(ShownText(), "Under");
    EXPECT_FALSE(Ask("Under", answers));  // back on screen: still listed
    EXPECT_TRUE(Ask("Retry?", answers));
    EXPECT_EQ(ShownText(), "Retry?");
    EXPECT_EQ(UI_MessageBox_Manager::PendingCount(), 1u);

    // A box outside the unique test closing takes no text off the list: the pending unique
    // box of the same text keeps it.
    ASSERT_TRUE(Boxes().ShowMessageBox_OK("", "Retry?", {}, "", "", true, false, true));
    Boxes().CloseUI();
    ASSERT_EQ(ShownText(), "Retry?");
    EXPECT_FALSE(Ask("Retry?", answers));
    Shown()->btn_ok->onClick.Invoke();
    Shown()->btn_ok->onClick.Invoke();
    EXPECT_EQ(answers, (std::vector<std::string>{"ok Retry?", "ok Retry?", "ok Under"}));
    EXPECT_EQ(UI_MessageBox_Manager::Existing(), nullptr);
}

TEST_F(MessageBoxTest, ATipBackFromThePendingStackKeepsItsLiveBackground) {
    int tipped = 0;
    ASSERT_TRUE(Boxes().ShowMessageBox_Tips("Tap anywhere", [&tipped] {
        ++tipped;
        UI_MessageBox_Manager::GetInst()->CloseUI();
    }));
    EXPECT_FALSE(Visible(Shown()->btn_ok));
    EXPECT_TRUE(Visible(Shown()->btn_bg));
    std::vector<std::string> answers;
    ASSERT_TRUE(Ask("Over it", answers));
    Shown()->btn_ok->onClick.Invoke();
    ASSERT_EQ(ShownText(), "Tap anywhere");
    EXPECT_FALSE(Visible(Shown()->btn_ok));
    EXPECT_FALSE(Visible(Shown()->btn_cancel));
    ASSERT_TRUE(Visible(Shown()->btn_bg));
    Shown()->btn_bg->onClick.Invoke();
    EXPECT_EQ(tipped, 1);
    EXPECT_EQ(UI_MessageBox_Manager::Existing(), nullptr);
}

TEST_F(MessageBoxTest, ABoxTheResetDestroyedIsNotOnScreen) {
    std::vector<std::string> answers;
    ASSERT_TRUE(Ask("Lost", answers));
    PanelManager::Clear();
    Step();
    EXPECT_EQ(Shown(), nullptr);
    // Neither pushed nor closed by the next request; closing that one leaves nothing pending.
    ASSERT_TRUE(Ask("Next", answers));
    EXPECT_EQ(UI_MessageBox_Manager::PendingCount(), 0u);
    Shown()->btn_ok->onClick.Invoke();
    EXPECT_EQ(UI_MessageBox_Manager::Existing(), nullptr);
    Step();
    EXPECT_EQ(PanelManager::PanelCount(), 0u);
}

// The script download manager's retry box, as the player sees it over a wait.
TEST_F(MessageBoxTest, TheDownloadRetryBoxAsDrawn) {
    ClientFramework::IDownloadUi* ui = ClientFramework::DownloadManager::Ui();
    ASSERT_NE(ui, nullptr);
    int retries = 0;
    ASSERT_TRUE(ui->ShowRetryBox("The download failed. Try again?", [&retries] { ++retries; }, {}));
    EXPECT_FALSE(ui->ShowRetryBox("The download failed. Try again?", {}, {}));  // one box per text
    Step();
    int off = testing_support::PixelsOffReference(engine::RenderPipeline::Get().screen(), "tests/ui/reference/retry_box.png");
    if (off >= 0) {
        EXPECT_EQ(off, 0);
    }
    Shown()->btn_ok->onClick.Invoke();
    EXPECT_EQ(retries, 1);
    ui->CloseBox();
    EXPECT_EQ(UI_MessageBox_Manager::Existing(), nullptr);
}

}  // namespace
