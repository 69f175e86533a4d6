// Server notices: reading the notice file, the version and once-a-day rules with their one
// shared day mark, the message-box and panel forms, languages, paragraphs, and which addresses
// the buttons and links may open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/player_prefs.h"
#include "core/string_const.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/application.h"
#include "tests/login/login_fixture.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"

namespace {

class NoticeTest : public testing_support::LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        panels[NoticeConfig::kLocalPanel] = [] {
            return testing_support::ContentPanel("package/Resources/UIPrefab/UI_ServerNotice_Panel.prefab", NoticeConfig::kLocalPanel);
        };
        panels[NoticeConfig::kBundlePanel] = [] {
            return testing_support::ContentPanel("bundles/ui_servernotice2_panel/UI_ServerNotice2_Panel.prefab", NoticeConfig::kBundlePanel);
        };
        LoginHooks::Get().openUrl = [this](const std::string& a) { openedUrls.push_back(a); };
    }
    bool Load(const std::string& text) {
        auto path = root / "notice.json";
        std::ofstream(path) << text;
        return notices().Load(path.string());
    }
    static NoticeConfig& notices() { return NoticeConfig::Instance(); }
    bool Show(NoticeInfoType type, bool manual = false, const std::string& url = "") {
        return notices().ShowNoticeUI(type, {}, "", url, manual);
    }
    UI_LoginNotice_Panel_Update* Panel() { return notices().panel(); }
    std::string Seen() { return engine::Settings::Instance().GetString(NoticeConfig::NoticePrefsKeyStr); }
    void NextDay() { clock.Advance(24 * 3600 * 1000); }

    std::vector<std::string> openedUrls;
};

TEST_F(NoticeTest, TheNoticeFileAndWhatItPublishes) {
    EXPECT_TRUE(Load(R"([null, {"type": 3, "show": "1", "title": "first"}, {"type": 3, "show": 1, "title": "second"},
                         {"type": 2, "show": 0}, {"type": "4", "show": 1}, {"type": 5, "show": 1}])"));
    EXPECT_TRUE(notices().CheckNoticeExist(NoticeInfoType::LoginNotice));
    EXPECT_TRUE(notices().CheckNoticeExist(NoticeInfoType::ForceUpdateNotice));
    EXPECT_FALSE(notices().CheckNoticeExist(NoticeInfoType::UpdateNotice));
    EXPECT_FALSE(notices().CheckNoticeExist(NoticeInfoType(5)));
    EXPECT_EQ(notices().Find(NoticeInfoType::LoginNotice)->GetString(NoticeInfoValueEnum::title), "first");
    EXPECT_TRUE(log.Contains("ShowNoticeUI Error: Notice Type [LoginNotice] is exist!"));

    // Missing or not a list: nothing published, and the launch goes on.
    for (const char* bad : {"{}", "not json"}) {
        log.Clear();
        EXPECT_TRUE(Load(bad));
        EXPECT_FALSE(notices().CheckNoticeExist(NoticeInfoType::LoginNotice));
        EXPECT_TRUE(log.Contains("Notice Parse Error:base node is not list"));
    }
    EXPECT_TRUE(notices().Load((root / "missing.json").string()));
    // The sample content's login notice.
    ASSERT_TRUE(notices().Load((std::filesystem::path(CLIENT_SOURCE_DIR) / "content/launch/notice.json").string()));
    ASSERT_TRUE(notices().CheckNoticeExist(NoticeInfoType::LoginNotice));
    EXPECT_EQ(UI_LoginNotice_Panel_Update::SplitContent(notices().Find(NoticeInfoType::LoginNotice)->GetString(NoticeInfoValueEnum::content)).size(), 3u);
    // An element that cannot be read stops the launch.
    EXPECT_FALSE(Load(R"([{"type": 3}, 7])"));
    EXPECT_FALSE(Load(R"([{"type": "three"}])"));
    EXPECT_FALSE(Show(NoticeInfoType::CloseServerNotice));
    EXPECT_TRUE(log.Contains("ShowNoticeUI Error: can't find _eNoticeType[CloseServerNotice]"));
}

// The gating rules, one request after another on one device: each row is (what is asked, whether
// it shows, what "NoticePrefsKey" then holds).
TEST_F(NoticeTest, DeeplyNestedNoticesAreRefusedWithShortLogLines) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(Load("[" + deep + "]"));
    EXPECT_FALSE(notices().CheckNoticeExist(NoticeInfoType::LoginNotice));
    EXPECT_TRUE(log.Contains("nested deeper than 256 levels"));
    // the languages of a notice arrive as a text holding JSON: read with the same limit
    std::string languages = R"({\")" + StringConst::GetNowLanguage() + R"(\": {\"title\": )" + deep + "}}";
    ASSERT_TRUE(Load(R"([{"type": 3, "show": 1, "title": "plain", "multilingual": ")" + languages + R"("}])"));
    EXPECT_EQ(notices().Find(NoticeInfoType::LoginNotice)->GetString(NoticeInfoValueEnum::title), "plain");
    for (const auto& line : log.Lines()) EXPECT_LT(line.text.size(), 400u);
}

TEST_F(NoticeTest, VersionAndOnceADayRules) {
    PlayerPrefsX::Set(NoticeConfig::NoticePrefsKeyStr, PlayerPrefsX::Json::parse(R"([{"type": 3, "version": "1.0.0"}])"));
    ASSERT_TRUE(Load(R"([{"type": 3, "show": 1, "onceoneday": 1, "noticeversion": "1.0.1", "btntext": "OK"},
                         {"type": 2, "show": 1, "onceoneday": 1, "btntext": "OK"},
                         {"type": 1, "show": 1, "onceoneday": 1, "noticeversion": "0.0.0", "btntext": "OK"},
                         {"type": 4, "show": 1, "onceoneday": 0, "noticeversion": "9.9.9", "btntext": "OK"}])"));
    const std::string v101 = R"([{"type":3,"version":"1.0.1"}])";
    const std::string with000 = R"([{"type":3,"version":"1.0.1"},{"type":1,"version":"0.0.0"}])";
    struct Step {
        const char* what;
        NoticeInfoType type;
        bool manual, nextDay, shows;
        std::string seen;
    } steps[] = {
        {"a newer version shows though nothing was shown today", NoticeInfoType::LoginNotice, false, false, true, v101},
        {"the same version again that day", NoticeInfoType::LoginNotice, false, false, false, v101},
        {"no version: the day mark is shared with the login notice", NoticeInfoType::UpdateNotice, false, false, false, v101},
        {"a manual request shows whatever the mark", NoticeInfoType::LoginNotice, true, false, true, v101},
        {"and leaves the mark", NoticeInfoType::UpdateNotice, false, false, false, v101},
        {"0.0.0 counts as new every time", NoticeInfoType::CloseServerNotice, false, false, true, with000},
        {"0.0.0 again", NoticeInfoType::CloseServerNotice, false, false, true, with000},
        {"not once a day: always, nothing recorded", NoticeInfoType::ForceUpdateNotice, false, false, true, with000},
        {"a later day", NoticeInfoType::UpdateNotice, false, true, true, with000},
        {"that day's mark holds for the login notice too", NoticeInfoType::LoginNotice, false, false, false, with000},
        {"the login notice the day after", NoticeInfoType::LoginNotice, false, true, true, with000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.nextDay) NextDay();
        EXPECT_EQ(Show(s.type, s.manual), s.shows);
        EXPECT_EQ(Seen(), s.seen);
    }
    // The seen versions come back with the next load; the cache deletion forgets them.
    ASSERT_TRUE(notices().Load((root / "notice.json").string()));
    ASSERT_EQ(notices().seenVersions().size(), 2u);
    EXPECT_EQ(notices().seenVersions()[1].version, "0.0.0");
    NoticeConfig::ClearNoticeVersion();
    EXPECT_FALSE(engine::Settings::Instance().HasKey(NoticeConfig::NoticePrefsKeyStr));
}

TEST_F(NoticeTest, MessageBoxAndPanelForms) {
    ASSERT_TRUE(Load(R"([{"type": 2, "show": 1, "messagebox": 1, "stringconst": 0, "content": "ignored {0}"},
                         {"type": 1, "show": 1, "messagebox": 1, "stringconst": 1, "content": "close: {0}"},
                         {"type": 4, "show": 1, "stringconst": 0, "title": "own", "btntext": "own"},
                         {"type": 3, "show": 1, "skip": 1, "title": "plain title", "content": "A\n|B\n|\n|C", "btntext": "go",
                          "url": "https://example.org/news",
                          "multilingual": {"Nowhere": {"title": "elsewhere"}}}])"));
    // The update notice as a box with the built-in text 301: the size with two decimals.
    int confirmed = 0;
    EXPECT_TRUE(notices().ShowNoticeUI(NoticeInfoType::UpdateNotice, [&](engine::GameObject* o) { confirmed += o == nullptr; }, "",
                                       "12.5", false));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("12.50"), std::string::npos) << boxes[0].text;
    Press(0);
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(Show(NoticeInfoType::CloseServerNotice, false, "not a number"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"close: not a number"});

    // The force-update notice in the local panel, worded by the built-in texts 302 to 304.
    LoginHooks::Get().serverVersionWindow = [] { return std::pair<std::string, std::string>{"1.0.0", "1.0.2"}; };
    Client::SetVersion("0.9.0");
    EXPECT_TRUE(Show(NoticeInfoType::ForceUpdateNotice, false, "https://store.example/app"));
    EXPECT_EQ(opened.back(), NoticeConfig::kLocalPanel);
    ASSERT_TRUE(Panel());
    EXPECT_EQ(Panel()->m_TextTitle->text(), *StringConst::GetText(302));
    EXPECT_NE(Panel()->m_TextContent->text().find("[0.9.0]"), std::string::npos);
    EXPECT_NE(Panel()->m_TextContent->text().find("1.0.0-1.0.2"), std::string::npos);
    EXPECT_EQ(Panel()->m_TextBtn->text(), *StringConst::GetText(304));
    Panel()->m_ButtonGoto->onClick.Invoke();  // no action: the address opens; no skip: the panel stays
    EXPECT_EQ(openedUrls, std::vector<std::string>{"https://store.example/app"});
    EXPECT_TRUE(Panel());

    // The login notice fills the open panel; the language it lacks leaves the plain texts.
    int pressed = 0;
    EXPECT_TRUE(notices().ShowNoticeUI(NoticeInfoType::LoginNotice, [&](engine::GameObject*) { ++pressed; }, "", "", false));
    EXPECT_EQ(opened.size(), 1u) << "filled into the open panel";
    EXPECT_EQ(Panel()->m_TextTitle->text(), "plain title");
    EXPECT_EQ(Panel()->m_TextContent->text(), "A\n|B\n|\n|C");
    EXPECT_EQ(Panel()->m_SplitedContents, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Panel()->m_sBtnUrl, "https://example.org/news");
    Panel()->m_ButtonGoto->onClick.Invoke();  // the action, then the skip closes the panel
    EXPECT_EQ(pressed, 1);
    Step();
    EXPECT_FALSE(Panel());
    EXPECT_EQ(openedUrls.size(), 1u) << "with an action the address is not opened";
}

TEST_F(NoticeTest, LanguagesButtonsLinksAndClosing) {
    const std::string lang = StringConst::GetNowLanguage();
    ASSERT_TRUE(Load(R"([{"type": 3, "show": 1, "title": "plain", "btntext": "", "url": "http://example.org",
                          "multilingual": "{\")" + lang + R"(\": \"{\\\"title\\\": \\\"translated\\\"}\"}"}])"));
    EXPECT_TRUE(Show(NoticeInfoType::LoginNotice));
    ASSERT_TRUE(Panel());
    EXPECT_EQ(Panel()->m_TextTitle->text(), "translated");
    EXPECT_FALSE(Panel()->m_ButtonGoto->gameObject()->activeSelf()) << "no label, no button";
    // Only https addresses open, from the button as from the links (TapsOnLinks).
    Panel()->ButtonFunc(nullptr);
    EXPECT_TRUE(openedUrls.empty());
    EXPECT_TRUE(log.Contains("refused to open a non-https address: http://example.org"));

    // The logout closes the panel; one on its way is closed when it arrives.
    manager->Logout();
    Step();
    EXPECT_FALSE(Panel());
    panelsAtOnce = false;
    EXPECT_TRUE(Show(NoticeInfoType::LoginNotice));
    notices().CloseNoticeUI();
    DeliverPanels();
    EXPECT_FALSE(Panel());
    EXPECT_EQ(closed.size(), 2u);
}

// The shipped templates under the UI root on a screen of the captures' size, links tapped
// through the event system: the sample login notice in the bundle panel, one paragraph per item
// of its list, and a notice in the local panel's one text. A link that is not https opens nothing.
class NoticeLinkTest : public NoticeTest {
protected:
    void SetUp() override {
        NoticeTest::SetUp();
        RegisterUIFrameworkTypes();
        ASSERT_NE(UIManager::GetInst(), nullptr);
        for (auto& [path, make] : panels) {
            make = [make = make] {
                engine::GameObject* panel = make();
                panel->transform()->SetParent(UIManager::GUIRoot()->transform(), false);
                return panel;
            };
        }
    }
    // Taps the middle of the text's link, as a finger would.
    void TapLink(TextPic& text, size_t link = 0) {
        ASSERT_LT(link, text.hrefInfos().size()) << text.text();
        ASSERT_FALSE(text.hrefInfos()[link].boxes.empty());
        glm::vec3 world = text.transform()->TransformPoint(glm::vec3(text.hrefInfos()[link].boxes[0].center(), 0.0f));
        glm::vec2 point(UIManager::UICamera()->WorldToScreenPoint(world));
        engine::InputQueue::Get().BeginTouch(0, point);
        Step();
        engine::InputQueue::Get().EndTouch(0, point);
        Step();
    }
};

TEST_F(NoticeLinkTest, TapsOnLinksOpenTheirAddresses) {
    ASSERT_EQ(engine::Screen::width(), 1334);
    ASSERT_TRUE(notices().Load((std::filesystem::path(CLIENT_SOURCE_DIR) / "content/launch/notice.json").string()));
    ASSERT_TRUE(Show(NoticeInfoType::LoginNotice));
    Step(2);
    ASSERT_TRUE(Panel());
    EXPECT_FALSE(Panel()->m_TextContent->gameObject()->activeSelf()) << "the list shows the paragraphs";
    std::vector<TextPic*> items;
    for (engine::Transform* item : Panel()->m_ContentWarp->_Content()->children())
        if (item->gameObject()->activeSelf()) items.push_back(item->gameObject()->GetComponentInChildren<TextPic>());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]->text(), Panel()->m_SplitedContents[1]);
    TapLink(*items[1]);
    EXPECT_EQ(openedUrls, std::vector<std::string>{"https://example.org/news"});

    notices().CloseNoticeUI();
    Step();
    notices().ShowNoticeUICustom("local", "see <a href=https://example.org/local>here</a> or <a href=http://example.org>there</a>",
                                 "", "", {}, true);
    Step(2);
    ASSERT_TRUE(Panel());
    TapLink(*Panel()->m_TextContent, 1);
    EXPECT_TRUE(log.Contains("refused to open a non-https address: http://example.org"));
    TapLink(*Panel()->m_TextContent);
    EXPECT_EQ(openedUrls, (std::vector<std::string>{"https://example.org/news", "https://example.org/local"}));
}

}  // namespace
