// The login screen as its content template builds it: server groups and their toggles, the
// recommended and the selected server, the servers entered before, the views, the account login
// with the remembered password in protected storage, the SDK login and the login notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/credential_store.h"
#include "login/login_panel.h"
#include "tests/login/login_fixture.h"

namespace {

using State = UI_Login_Panel_Update::LoginState;

// Opens the real login panel from its content template, with a server list and SDK hooks supplied
// by the test. The hooks record gray images, blur balance and sounds. Servers must be filled
// before Open, because the panel reads the list through the hook when it is built.
class LoginPanelTest : public testing_support::LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        engine::SceneManager::CreateScene("Scenes_Login");
        panels[LoginManager::kLoginPanel] = [] {
            return testing_support::ContentPanel("bundles/ui_login_panel/ui_login_panel.prefab", LoginManager::kLoginPanel);
        };
        auto& h = LoginHooks::Get();
        // Each call returns a copy of the list, so later changes to `servers` do not reach into a
        // list the panel already holds.
        h.serverList = [this] { return std::make_shared<const std::vector<LoginServer>>(servers); };
        // An id that is not in the list gets state 0.
        h.serverState = [this](int32_t id) {
            for (auto& s : servers)
                if (s.id == id) return s.state;
            return 0;
        };
        h.setGrayImage = [this](engine::GameObject*, bool gray) { grays.push_back(gray); };
        // Mounting adds one and removing subtracts one, so zero means that no blur is left behind.
        h.blurShotMount = [this](engine::GameObject*) { ++blurs; };
        h.blurShotRemove = [this] { --blurs; };
        h.playSound = [this](int32_t id, int32_t type) { sounds.push_back(id); };
        // These three are static and survive from one test to the next in the same process.
        // Without the reset, a test would start with the selection and the login block of the one
        // before it.
        UILoginServerOption::serverOptionId = 0;
        UIServerItem::serverItemId = 0;
        UI_Login_Panel_Update::forbidAutoSDKLogin = false;
    }
    // The two arrays are parallel: the nth string belongs to the nth id. With 1003 as "{0} {1}"
    // server 9 is shown as "9 S9", and with 1008 as "{0}~{1}" the second group reads "9~16".
    std::string InterfaceTable() const override {
        return R"({"id": [521, 1003, 1008, 1011, 1012, 1013, 1014, 1021, 1024],
                   "string": ["reset?", "{0} {1}", "{0}~{1}", "last", "entered", "recommended", "list", "fill both", "OK"]})";
    }
    // Servers 1..n, all HOT except those listed as NEW.
    void Servers(int n, std::initializer_list<int> fresh = {}, std::initializer_list<std::pair<int, int>> states = {}) {
        servers.clear();
        for (int id = 1; id <= n; ++id) {
            LoginServer s;
            s.id = id;
            s.name = "S" + std::to_string(id);
            s.state = UI_Login_Panel_Update::HOT;
            for (int f : fresh)
                if (f == id) s.state = UI_Login_Panel_Update::NEW;
            // Applied after the NEW marks, so an explicit state wins when an id is in both lists.
            for (auto [sid, state] : states)
                if (sid == id) s.state = state;
            // The login and game addresses differ, so a test can tell which of the two lists was
            // taken over.
            s.urls_login = {"127.0.0.1:1"};
            s.urls_game = {"127.0.0.1:2"};
            servers.push_back(s);
        }
    }
    // The steps let the panel finish its start before the test looks at it. The pointer belongs to
    // the manager's current panel and must be fetched again after the login is closed.
    UI_Login_Panel_Update* Open() {
        manager->ShowLoginPanel();
        Step(2);
        return manager->loginPanel();
    }
    // Group toggles are named after their group number, so "2" finds the toggle of ids 9 to 16.
    // Returns null when there is no such toggle.
    static engine::Toggle* OptionToggle(UI_Login_Panel_Update* p, const std::string& name) {
        for (auto& t : p->m_serverOptionList)
            if (t.get() && t.get()->gameObject()->name() == name) return t.get();
        return nullptr;
    }
    // Slots that are not in use can remain in the list as inactive objects, so the active ones
    // alone count as shown.
    static std::vector<std::string> ShownSlots(UI_Login_Panel_Update* p) {
        std::vector<std::string> out;
        for (auto& slot : p->m_serverItemList)
            if (slot.get() && slot.get()->activeSelf()) out.push_back(slot.get()->name());
        return out;
    }
    // A missing node counts as not shown.
    static bool Shown(const engine::Ref<engine::GameObject>& node) { return node.get() && node.get()->activeSelf(); }

    std::vector<LoginServer> servers;
    std::vector<bool> grays;
    std::vector<int32_t> sounds;
    int blurs = 0;
};

// Without a stored last server the panel falls back to the recommendation. Server 9 is the single
// NEW one, so the choice is fixed and everything that follows from it can be checked: its group,
// its slot, the labels and the preselected id.
TEST_F(LoginPanelTest, AFirstStartShowsTheRecommendedGroup) {
    Servers(9, {9});
    UI_Login_Panel_Update* p = Open();
    ASSERT_TRUE(p);
    EXPECT_TRUE(manager->LoginInited);
    EXPECT_EQ(p->m_recommendServerId, 9);
    EXPECT_EQ(p->initServerId, 9);
    EXPECT_TRUE(log.Contains("9,9"));
    // Ids 1 to 8 share group 1, id 9 opens group 2, labelled with its first and last id.
    ASSERT_EQ(p->m_optionNumberList.size(), 2u);
    EXPECT_EQ(p->m_optionNumberList[1].first, 2);
    engine::Toggle* second = OptionToggle(p, "2");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->gameObject()->transform()->Find("Text_ServerOptionName")->gameObject()->GetComponent<engine::Text>()->text(), "9~16");
    EXPECT_TRUE(second->isOn());
    EXPECT_FALSE(OptionToggle(p, "1")->isOn());
    EXPECT_FALSE(p->Toggle_MyServerOption->gameObject()->activeSelf()) << "no servers of the player's own yet";
    // The player's own toggle keeps the first place in the list even while it is hidden.
    EXPECT_EQ(p->m_serverOptionList.front().get(), p->Toggle_MyServerOption.get());
    EXPECT_EQ(p->m_serverOptionList[1].get()->gameObject()->name(), "2") << "later groups stand above";
    // The server-list view holds the recommended group with the recommended server fixed on top.
    EXPECT_EQ(UILoginServerOption::serverOptionId, 2);
    EXPECT_EQ(ShownSlots(p), std::vector<std::string>{"9"});
    EXPECT_EQ(p->Button_FixServerItem->name(), "9");
    EXPECT_TRUE(p->Image_ServerItemHighlight->gameObject()->activeSelf());
    EXPECT_EQ(p->Text_TitleRecommedServerName->text(), "recommended");
    EXPECT_EQ(p->Text_SelectServerName->text(), "9 S9");
    // Two groups and the player's own toggle make three, few enough for the fixed height of 480
    // without scrolling.
    EXPECT_EQ(p->Content_OptionScrollView->sizeDelta(), glm::vec2(0, 480));
    EXPECT_FALSE(p->ScrollView_Option->enabled());
    EXPECT_EQ(sounds.back(), 6) << "the login music";
    // Without an SDK layer the channel login fails at once and its view waits with the retry.
    EXPECT_EQ(p->m_LoginState, State::SDKLOGIN);
    EXPECT_TRUE(Shown(p->Node_Sdk_Login_UI));
    EXPECT_TRUE(p->Button_Sdk_Login->gameObject()->activeSelf());
    EXPECT_TRUE(UI_Login_Panel_Update::forbidAutoSDKLogin);
    EXPECT_FALSE(Shown(p->Node_OpenNotice));

    // Picking group 1 and its third server, then entering: the client takes that server.
    OptionToggle(p, "1")->SetIsOn(true);
    EXPECT_EQ(ShownSlots(p).size(), 8u);
    // Slots follow the list from index 0, so index 2 of group 1 is server 3.
    p->m_serverItemList[2].get()->GetComponent<engine::Toggle>()->SetIsOn(true);
    EXPECT_EQ(p->initServerId, 3);
    EXPECT_EQ(p->Text_SelectServerName->text(), "3 S3");
    p->OnServerLoginButtonClick();
    EXPECT_EQ(Client::Zone, 3);
    EXPECT_EQ(Client::ZoneName, "S3");
    EXPECT_EQ(Client::GameUrls, std::vector<std::string>{"127.0.0.1:2"});
    // The entered server is stored, which makes the next start open on it instead of the
    // recommendation.
    EXPECT_EQ(engine::Settings::Instance().GetInt(LoginManager::kLastServerKey), 3);
}

TEST_F(LoginPanelTest, TheToggleListScrollsFromSevenToggles) {
    // Six toggles still fit in 480; the seventh raises the height to 510 and turns scrolling on.
    EXPECT_EQ(UI_Login_Panel_Update::OptionListHeight(6), (std::pair<float, bool>{480.0f, false}));
    EXPECT_EQ(UI_Login_Panel_Update::OptionListHeight(7), (std::pair<float, bool>{510.0f, true}));
    Servers(41);  // six groups and the player's own toggle
    UI_Login_Panel_Update* p = Open();
    // 41 / 8 is 5.125, rounded up to 6 groups; the player's own toggle makes 7.
    ASSERT_EQ(p->m_serverOptionList.size(), 7u);
    EXPECT_EQ(p->Content_OptionScrollView->sizeDelta(), glm::vec2(0, 510));
    EXPECT_TRUE(p->ScrollView_Option->enabled());
    // The group toggles stand below the first two children, the latest group first.
    std::string order;
    // Joins the names of the children in their order on screen, so one comparison covers the whole
    // arrangement.
    for (engine::Transform* c : p->ToggleGroup_ServerOptionParent->transform()->children()) order += c->gameObject()->name() + ",";
    EXPECT_EQ(order, "0,Toggle_ServerOption,6,5,4,3,2,1,");
    // No server is NEW: the one candidate of all the visible ones is drawn; here any of them.
    EXPECT_NE(p->FindServer(p->m_recommendServerId), nullptr);
}

// The ceiling rounds towards the larger number, also below zero: 9 / 8 = 1.125 gives 2, while -9 /
// 8 = -1.125 gives -1 and -1 / 8 gives 0. At the upper end, 2147483647 becomes 2147483648 as a
// float, and an eighth of that is 268435456.
TEST_F(LoginPanelTest, GroupsAreTheCeilingOfTheIdOverEightOnFloats) {
    // Past 2^24 the float quotient rounds: 2^24 + 1 falls in the group of 2^24.
    const std::pair<int32_t, int32_t> cases[] = {{1, 1},        {8, 1},         {9, 2},           {16, 2},
                                                 {17, 3},       {0, 0},         {-1, 0},          {-8, -1},
                                                 {-9, -1},      {-16, -2},      {16777216, 2097152}, {16777217, 2097152},
                                                 {16777232, 2097154}, {-16777217, -2097152}, {2147483647, 268435456},
                                                 {-2147483647 - 1, -268435456}};
    for (auto [id, group] : cases) EXPECT_EQ(UI_Login_Panel_Update::GroupOf(id), group) << id;

    // A list out of id order: groups in order of first appearance, servers in list order.
    Servers(17);
    // The indexes start at 0, so servers[8] is id 9. The new list is built from copies before it
    // replaces the old one.
    servers = {servers[8], servers[0], servers[16], servers[9], servers[1], servers[7]};  // ids 9, 1, 17, 10, 2, 8
    UI_Login_Panel_Update* p = Open();
    ASSERT_TRUE(p);
    std::string groups;
    for (const auto& [k, members] : p->m_optionNumberList) {
        groups += " " + std::to_string(k) + ":";
        for (const LoginServer* m : members) groups += std::to_string(m->id) + ",";
    }
    // Group 2 stands first because id 9 comes first in the list; id 10 joins it later, after ids 1
    // and 17 have opened their own groups.
    EXPECT_EQ(groups, " 2:9,10, 1:1,2,8, 3:17,");
}

TEST_F(LoginPanelTest, AServerIsFoundByItsIdInAnyListOrder) {
    // Lists in strictly rising ids are searched by halving and grouped by runs; any other order,
    // or an id given twice, is walked in list order. Either way the first visible server of an id
    // is found, and the groups come in order of first appearance with their servers in list order.
    const int H = UI_Login_Panel_Update::HIDE;
    // The rows cover rising lists, negative ids, hidden servers, falling order and repeated ids,
    // including a repeated id whose first entry is hidden.
    struct Case {
        std::vector<std::pair<int, int>> servers;  // id, state
    } cases[] = {
        {{{1, 3}, {2, 3}, {3, 3}, {5, 3}, {8, 3}}},
        {{{1, 3}, {8, 3}, {9, 3}, {17, 3}, {30, 3}}},
        {{{-3, 3}, {-1, 3}, {0, 3}, {2, 3}}},
        {{{1, 3}, {2, H}, {3, 3}, {4, 3}}},
        {{{3, 3}, {1, 3}, {2, 3}}},
        {{{5, 3}, {4, 3}}},
        {{{1, 3}, {2, 3}, {2, 1}, {3, 3}}},
        {{{1, 3}, {2, H}, {2, 1}, {3, 3}}},
        {{{2, 3}, {2, 3}}},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        servers.clear();
        for (size_t i = 0; i < cases[c].servers.size(); ++i) {
            LoginServer s;
            s.id = cases[c].servers[i].first;
            s.state = cases[c].servers[i].second;
            // The name holds the position in the list, which tells two servers with the same id
            // apart.
            s.name = "at" + std::to_string(i);
            servers.push_back(s);
        }
        engine::GameObject* go = engine::GameObject::Create("panel");
        auto* p = go->AddComponent<UI_Login_Panel_Update>();
        // The component is added to a bare object without the template, so its initialisation has
        // to be called by hand.
        p->Initialise();
        // The range goes one past both ends of the ids used, -3 and 30, and includes the gaps
        // between them, so ids that do not exist are looked up as well.
        for (int id = -4; id <= 31; ++id) {
            // A plain walk gives the expected answer: the first visible server of the id. For the
            // list 1, 2 (hidden), 2, 3 and id 2 that is "at2".
            std::string expected;
            for (const LoginServer& s : servers)
                if (s.id == id && s.state != H) {
                    expected = s.name;
                    break;
                }
            const LoginServer* found = p->FindServer(id);
            EXPECT_EQ(found ? found->name : std::string(), expected) << "case " << c << ", id " << id;
        }
        // Builds the expected groups in the simplest way, one server after the other. A group is
        // appended when its first visible server appears, so hidden servers neither open a group
        // nor join one.
        std::vector<std::pair<int32_t, std::string>> groups;
        for (const LoginServer& s : servers) {
            if (s.state == H) continue;
            const int32_t k = UI_Login_Panel_Update::GroupOf(s.id);
            auto g = std::find_if(groups.begin(), groups.end(), [k](const auto& e) { return e.first == k; });
            if (g == groups.end()) g = groups.insert(groups.end(), {k, ""});
            g->second += s.name + ",";
        }
        std::vector<std::pair<int32_t, std::string>> built;
        for (const auto& [k, members] : p->m_optionNumberList) {
            built.emplace_back(k, "");
            for (const LoginServer* m : members) built.back().second += m->name + ",";
        }
        EXPECT_EQ(built, groups) << "case " << c;
        // Removed at once, so the next row does not run beside the panel of this one.
        engine::DestroyImmediate(go);
    }
}

// Server 3 is hidden, yet it is the stored last server and also has an entry record. Both traces
// must be ignored, and the stored one is cleared.
TEST_F(LoginPanelTest, HiddenServersAreListedNowhere) {
    Servers(4, {}, {{3, UI_Login_Panel_Update::HIDE}});
    engine::Settings::Instance().SetInt(LoginManager::kLastServerKey, 3);
    LoginRecord::Add({3, 1});
    LoginRecord::Add({2, 1});
    UI_Login_Panel_Update* p = Open();
    EXPECT_EQ(engine::Settings::Instance().GetInt(LoginManager::kLastServerKey), 0) << "a hidden last server is forgotten";
    EXPECT_EQ(p->m_serverlist.size(), 3u);
    EXPECT_FALSE(p->FindServer(3));
    // No server is NEW, so the recommendation is not fixed; all that can be required is that it is
    // not the hidden one.
    EXPECT_NE(p->m_recommendServerId, 3);
    ASSERT_EQ(p->m_roleList.size(), 1u);
    EXPECT_EQ(p->m_roleList[0].get()->name(), "2");
    EXPECT_FALSE(p->Toggle_MyServerOption->gameObject()->activeSelf()) << "behaves as a first start";

    // The player's own servers: the entered ones, the selected one on top.
    engine::Settings::Instance().SetInt(LoginManager::kLastServerKey, 2);
    // The toggle was hidden because the opening counted as a first start, so it has to be shown
    // before it can be picked.
    p->Toggle_MyServerOption->gameObject()->SetActive(true);
    p->Toggle_MyServerOption->SetIsOn(true);
    // Id 0 stands for the player's own servers. In this view the ordinary slots are all hidden and
    // the role server grid is shown instead.
    EXPECT_EQ(UILoginServerOption::serverOptionId, 0);
    EXPECT_TRUE(ShownSlots(p).empty());
    EXPECT_TRUE(p->Grid_RoleServerContainer->activeSelf());
    EXPECT_EQ(p->Text_TitleRoleServerName->text(), "entered");
    EXPECT_EQ(p->initServerId, 2);
    EXPECT_FALSE(p->Image_ServerItemHighlight->gameObject()->activeSelf());
}

// Follows the password through three openings of the panel: stored with the toggle on, filled in
// again, and removed by a login with the toggle off.
TEST_F(LoginPanelTest, TheAccountLoginAndTheRememberedPassword) {
    Servers(2, {}, {{2, UI_Login_Panel_Update::SAFE}});
    engine::Settings::Instance().SetInt(LoginManager::kLastServerKey, 1);
    UI_Login_Panel_Update* p = Open();
    EXPECT_EQ(p->InputField_Password->text(), "");
    EXPECT_TRUE(p->Toggle_RemPassword->isOn());

    // Empty fields, then a server under maintenance: a box each, nothing stored.
    p->OnLoginButtonClick();
    p->InputField_Account->SetText("alice");
    p->InputField_Password->SetText("s3cret");
    // Server 2 is in the SAFE state, which must stop the login even though both fields are filled.
    p->initServerId = 2;
    p->OnLoginButtonClick();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"fill both", "hint 32"}));
    EXPECT_FALSE(boxes[0].hasCancel);
    EXPECT_FALSE(engine::Settings::Instance().HasKey(UI_Login_Panel_Update::kAccountKey));

    p->initServerId = 1;
    p->OnLoginButtonClick();
    // The account name and the flag go to the ordinary settings, while the password is found in
    // the credential store.
    EXPECT_EQ(engine::Settings::Instance().GetString(UI_Login_Panel_Update::kAccountKey), "alice");
    EXPECT_EQ(engine::Settings::Instance().GetInt(UI_Login_Panel_Update::kRememberKey), 1);
    EXPECT_EQ(engine::CredentialStore::Read(UI_Login_Panel_Update::kPasswordEntry), "s3cret");
    EXPECT_EQ(manager->Password, "s3cret");
    // The click stores the account and the password immediately, but the login itself starts
    // later, so it must not be in the log yet.
    EXPECT_FALSE(HasLine("登录开始"));
    Step(40);  // half a second later
    EXPECT_TRUE(HasLine("登录开始"));
    EXPECT_FALSE(log.Contains("s3cret"));

    // The next panel fills both fields; with the toggle off the stored password goes.
    manager->CloseLogin();
    Step();
    // The old pointer belongs to the closed panel, so it is replaced before the fields are read.
    p = Open();
    EXPECT_EQ(p->InputField_Account->text(), "alice");
    EXPECT_EQ(p->InputField_Password->text(), "s3cret");
    p->Toggle_RemPassword->SetIsOn(false);
    p->OnLoginButtonClick();
    EXPECT_EQ(engine::Settings::Instance().GetInt(UI_Login_Panel_Update::kRememberKey), 0);
    EXPECT_FALSE(engine::CredentialStore::Read(UI_Login_Panel_Update::kPasswordEntry));
    manager->CloseLogin();
    Step();
    p = Open();
    EXPECT_EQ(p->InputField_Password->text(), "");
    // The toggle comes up switched on although the stored flag is 0.
    EXPECT_TRUE(p->Toggle_RemPassword->isOn());
}

TEST_F(LoginPanelTest, TheEnterButtonAndTheChannelLogin) {
    int logins = 0;
    std::optional<std::string> result;
    bool requested = false;
    auto& h = LoginHooks::Get();
    h.sdkHasCallSDKLogin = [&] { return requested; };
    h.sdkSetHasCallSDKLogin = [&](bool on) { requested = on; };
    h.sdkLoginResult = [&] { return result; };
    h.sdkSetLoginFailedListener = [](std::function<void()>) {};
    // The success callback runs inside the login call itself, before the panel's own call has
    // returned. With no result to pick up, the panel has a reason to try again, which is what the
    // limit below is tested with.
    h.sdkLogin = [&](std::function<void()> ok) {
        ++logins;
        ok();  // a login that succeeds without leaving a result
    };
    Servers(3);
    UI_Login_Panel_Update* p = Open();
    EXPECT_EQ(logins, 1) << "the opening starts one";
    EXPECT_EQ(p->m_LoginState, State::INITIAL);
    EXPECT_TRUE(Shown(p->Node_SwitchServer));
    EXPECT_TRUE(Shown(p->Node_OpenNotice));
    EXPECT_EQ(grays, std::vector<bool>{true}) << "no login notice: the notice button is gray";

    // Leaves the login made by the opening out of the count for the button.
    logins = 0;
    p->OnServerLoginButtonClick();
    EXPECT_EQ(logins, 6) << "at most six channel logins per press";
    EXPECT_EQ(p->m_LoginState, State::INITIAL);

    result = "channel-result";
    p->OnServerLoginButtonClick();
    // A channel result takes the place of the typed login: a fixed account name, with the result
    // itself as the password.
    EXPECT_EQ(manager->Account, "undefined");
    EXPECT_EQ(manager->Password, "channel-result");
    // A successful attempt sets the retry count back, so the next press has its full number of
    // tries.
    EXPECT_EQ(p->sdkReloginCount, 0);
    Step();
    EXPECT_TRUE(HasLine("登录开始"));
    EXPECT_FALSE(log.Contains("channel-result"));

    // Nothing requested, pending or reset: the enter button does nothing.
    requested = false;
    // Earlier presses may have left the same line in the log. The channel result is still set at
    // this point, so the cleared request flag is what keeps the button quiet.
    log.Clear();
    p->OnServerLoginButtonClick();
    EXPECT_FALSE(log.Contains("SDK login game start"));
}

TEST_F(LoginPanelTest, ViewsAndTheNoticeButton) {
    // The script function counts its calls, which shows that the hint for a missing notice is
    // asked for exactly once.
    StartScripts("UICtrlManager = {}\nfunction UICtrlManager.ShowNoLoginNoticeHint() hinted = (hinted or 0) + 1 end");
    Servers(3);
    UI_Login_Panel_Update* p = Open();
    // Called with `false`, it goes to the server view without opening the login notice; further
    // down, `true` opens it.
    p->ResetSDKLoginUI(false);
    EXPECT_TRUE(Shown(p->Node_SwitchServer));
    p->OnSwitchServerButtonClick();
    EXPECT_EQ(p->m_LoginState, State::SERVER_LIST);
    EXPECT_TRUE(Shown(p->Node_SelectServer));
    EXPECT_FALSE(Shown(p->Node_SwitchServer));
    // The server list puts a blur behind itself, and going back must take it away again, so the
    // balance returns to 0.
    EXPECT_EQ(blurs, 1);
    p->OnBackButtonClick();
    EXPECT_EQ(p->m_LoginState, State::SERVER_LOGIN);
    EXPECT_TRUE(Shown(p->Node_SwitchServer));
    EXPECT_TRUE(Shown(p->Node_ResetCache));
    EXPECT_EQ(blurs, 0);

    p->OnOpenNotice();
    EXPECT_EQ(Eval("hinted"), "1");
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the next line loads it.
    std::ofstream(root / "notice.json") << R"([{"type": 3, "show": 1, "onceoneday": 1, "title": "t", "content": "c"}])";
    ASSERT_TRUE(NoticeConfig::Instance().Load((root / "notice.json").string()));
    panels[NoticeConfig::kBundlePanel] = [] {
        auto* go = engine::GameObject::Create("UI_ServerNotice2_Panel");
        go->AddComponent<UI_LoginNotice_Panel_Update>();
        return go;
    };
    p->ResetSDKLoginUI(true);
    // With a notice loaded, the button is no longer gray.
    EXPECT_EQ(grays.back(), false);
    EXPECT_EQ(opened.back(), NoticeConfig::kBundlePanel);
    NoticeConfig::Instance().CloseNoticeUI();
    p->OnOpenNotice();  // on demand: the day mark does not hold it back
    // One opening came with the reset and one from the button.
    EXPECT_EQ(std::count(opened.begin(), opened.end(), NoticeConfig::kBundlePanel), 2);

    manager->CloseLogin();
    EXPECT_FALSE(manager->loginPanel());
    EXPECT_EQ(closed.back(), LoginManager::kLoginPanel);
}

}  // namespace
