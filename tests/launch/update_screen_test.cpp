// The update screen on its real template and the update run against the loopback file server:
// states, the loading pictures, the Connect step's bar, the close-server check, one host object
// per run and the hand-over to the login panel.
#include <gtest/gtest.h>

#include "core/base.h"
#include "core/game_manager.h"
#include "engine/tween/tween.h"
#include "launch/debug_config.h"
#include "launch/launch_flow.h"
#include "launch/launch_manager.h"
#include "launch/res_update_panel.h"
#include "tests/launch/update_fixture.h"
#include "tools/devserver/file_server.h"
#include "ui/panel_manager.h"
#include "ui/ui_manager.h"

namespace {

using namespace testing_support;
using State = UIResUpdateStateEnum;

// Every picture made here is a copy of one sample image, so the tests can tell them apart by name
// alone; that is why shown pictures are compared by texture name. copy_file throws when the target
// already exists, so a name can be used once per folder.
void Png(const fs::path& p) {
    fs::create_directories(p.parent_path());
    fs::copy_file(fs::path(CLIENT_SOURCE_DIR) / "content/package/Resources/LoadingImg/LoadingImg_1.png", p);
}

class UpdateScreenTest : public UpdateFixture {
protected:
    // The order matters: the server must run before client.json is written, because that file
    // holds the server's address, and client.json must be written before PackInto packs the
    // content. The hooks are assigned after LaunchFlow::Install, so these assignments replace
    // whatever it put in the same slots.
    void SetUp() override {
        UpdateFixture::SetUp();
        LaunchFlow::Install();  // the real panels, downloader and scenes
        UI_ResUpdate_Panel_Update::RegisterComponentType();
        fs::path resources = root / "package" / "Resources";
        fs::create_directories(resources / "UIPrefab");
        fs::copy_file(fs::path(CLIENT_SOURCE_DIR) / "content/package/Resources/UIPrefab/UI_ResUpdate_Panel.prefab",
                      resources / "UIPrefab" / "UI_ResUpdate_Panel.prefab");
        // Given by the resources in this order: numbered 3, 0, 2, 1 (and one without a number).
        for (const char* name : {"a_3.png", "b_0.png", "c_2.png", "d_1.png", "e_x.png"}) Png(resources / "LoadingImg" / name);

        srv = root / "srv";
        // The launch files refer to each other: group.json names the group g1, and the folder g1
        // holds that group's server list, notices and debug settings. The client's 1.0.0 lies in
        // the server list's range, whose two ends are both 1.0.0.
        Put(srv / "package.json", R"([{"id": 0, "packages": ["com.standin.client"]}])");
        Put(srv / "group.json", R"([{"id": 1, "version": "1.0", "group": "g1", "channels": [{"id": 0, "urls": ["https://store/"]}]}])");
        Put(srv / "g1" / "server_list.json", R"({"id": 1, "name": null, "version_min": "1.0.0", "version_max": "1.0.0", "servers": []})");
        Put(srv / "g1" / "notice.json", "[]");
        Put(srv / "g1" / "debug.json", "{}");
        server = std::make_unique<devserver::FileServer>(srv.string());
        std::string error;
        // Port 0 lets the system choose a free port, so the address is known only after Start and
        // has to be read from BaseUrl.
        ASSERT_TRUE(server->Start("127.0.0.1", 0, error)) << error;

        fs::path content = MakeContent("content", "1.0.0");
        Put(content / "config" / "client" / "client.json",
            R"({"id": [1], "version": ["1.0.0"], "urls": [")" + server->BaseUrl() + R"(/"], "loading_group_id": [4]})");
        PackInto(content, package);
        // The bundle start-up answers when the test says so.
        ClientFramework::ResourceManager::BundleStartUp() = [this](std::function<void()> done) { loaded = std::move(done); };
        auto& l = LaunchHooks::Get();
        l.openLocalPanel = [](const std::string& path, std::function<void(engine::GameObject*)> done) {
            ClientFramework::PanelManager::CreatePanel(path, std::move(done), true);
        };
        // The flags are read at the moment of the call, so a test can change them at any point of
        // a run. Types other than 1 report no notice.
        l.checkNoticeExist = [this](int32_t type) { return type == 1 && closeServer; };
        // Keeps the action instead of running it; a test presses the notice's button by calling
        // noticeAction. A later notice replaces the action of the one before.
        l.showNoticeUI = [this](int32_t type, std::function<void()> action, const std::string&, const std::string&, bool manual) {
            noticeManual = manual;
            noticeAction = std::move(action);
            ++noticesShown;
            return true;
        };
        l.closeNoticeUI = [this] { ++noticesClosed; };
        l.loginManagerExists = [this] { return loginReady; };
        l.showLoginPanel = [this] { ++loginShown; };
        ClientFramework::GameManager::IsPrivacyOk = false;
        // The manager is one shared object. A fresh value drops lastWay and IsGetGroupOk from an
        // earlier test, which could otherwise satisfy a wait at once.
        LaunchManager::Instance() = LaunchManager();
        DebugConfig::Instance().ResetForTests();
        UIManager::GetInst();
    }
    void TearDown() override {
        server->Stop();
        // The start-up function captures this fixture, so it is emptied before the fixture is
        // destroyed.
        ClientFramework::ResourceManager::BundleStartUp() = nullptr;
        ClientFramework::GameManager::IsPrivacyOk = false;
        LaunchManager::Instance() = LaunchManager();
        UpdateFixture::TearDown();
    }
    // Looks the panel up anew on each call and gives null while there is none, so a test can step
    // frame by frame until it appears.
    UI_ResUpdate_Panel_Update* Panel() {
        engine::GameObject* go = ClientFramework::PanelManager::FindPanel(UI_ResUpdate_Panel_Update::kPanel);
        return go ? go->GetComponent<UI_ResUpdate_Panel_Update>() : nullptr;
    }
    bool Active(const engine::Component* c) const { return c && c->gameObject()->activeSelf(); }
    // Counts Main components, not objects: two on one object would give 2, so a result of 1 rules
    // out a doubled component as well as a second host. Objects already on their way to
    // destruction are left out.
    int HostObjects() const {
        int n = 0;
        for (Main* m : engine::FindObjectsOfType<Main>()) n += m->gameObject()->name() == "GameManager" && !m->gameObject()->IsDestroying();
        return n;
    }

    fs::path srv;
    std::unique_ptr<devserver::FileServer> server;
    std::function<void()> loaded, noticeAction;
    bool closeServer = false, noticeManual = false, loginReady = false;
    int noticesShown = 0, noticesClosed = 0, loginShown = 0;
};

TEST_F(UpdateScreenTest, StatesShowTheirElements) {
    Launch();
    Step(2);
    UI_ResUpdate_Panel_Update* p = Panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Text_ResetCache->text(), "Clear Cache");
    EXPECT_FALSE(p->Node_LoadingImg->activeSelf());
    struct Case {
        State state;
        bool describe, speed, bar, file;
    };
    // After the state come describe, speed, bar and file. ResUpdating, for example, is 1, 1, 1, 0:
    // the file name alone is hidden. All rows run on the same panel, so each one also checks that
    // the elements of the row before are put away.
    const Case cases[] = {{State::None, 0, 0, 0, 0},         {State::ConnectServer, 1, 0, 1, 0}, {State::FirstRunUnzip, 1, 0, 1, 1},
                          {State::VerifyFiles, 1, 0, 1, 1},  {State::ResTryUpdate, 1, 0, 1, 0},  {State::ResUpdating, 1, 1, 1, 0},
                          {State::ForceUpdate, 0, 0, 0, 0},  {State::CloseServer, 0, 0, 0, 0},   {State::LoadResource, 1, 0, 0, 0}};
    for (const Case& c : cases) {
        p->ChangeState(c.state);
        EXPECT_EQ(Active(p->Text_LoadingDescribe.get()), c.describe) << int(c.state);
        EXPECT_EQ(Active(p->Text_LoadingSpeed.get()), c.speed) << int(c.state);
        EXPECT_EQ(p->m_ObjProcessBar->activeSelf(), c.bar) << int(c.state);
        EXPECT_EQ(Active(p->Text_LoadingFileName.get()), c.file) << int(c.state);
    }
    p->ChangeState(State::ResUpdating);
    // The second argument goes to a different field in each state: the speed in ResUpdating, the
    // file name in VerifyFiles.
    p->SetText("one", "two", "");
    EXPECT_EQ(p->Text_LoadingSpeed->text(), "two");
    p->ChangeState(State::VerifyFiles);
    p->SetText("three", "file", "");
    EXPECT_EQ(p->Text_LoadingFileName->text(), "file");
    p->ChangeState(State::ForceUpdate);
    // ForceUpdate shows no texts and SetText must leave them alone there, so the description still
    // reads "three" from the call before.
    p->SetText("ignored", "", "");
    EXPECT_EQ(p->Text_LoadingDescribe->text(), "three");
}

TEST_F(UpdateScreenTest, PicturesCycleOnRealTimeAndLinkButtonsFollowTheType) {
    // The result holds positions in the given list, not the numbers in the names: 3 is d_1, 0 is
    // a_3 and 2 is c_2. b_0 and the unnumbered e_x are left out.
    EXPECT_EQ(UI_ResUpdate_Panel_Update::PictureCycle({"a_3", "b_0", "c_2", "d_1", "e_x"}), (std::vector<int32_t>{3, 0, 2}));
    Launch();
    Step(5);
    UI_ResUpdate_Panel_Update* p = Panel();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Sprite_Loading_Index, (std::vector<int32_t>{3, 0, 2}));
    // Scaled time now stands still, so a cycle driven by it would change no picture in the loop
    // below.
    engine::Time::SetTimeScale(0.0f);
    p->SetLoadingImageState(0, "", "", 2);
    p->StartPlayLoadingImage(false);
    std::vector<std::string> shown;
    // 28 frames of 0.25 s make 7 s. With changes at 2, 4 and 6 s there are three names to record;
    // a fourth would need 8 s.
    for (int i = 0; i < 4 * 7; ++i) {
        engine::Sprite* before = p->Image_Loading->sprite();
        Step(1, 0.25f);
        if (p->Image_Loading->sprite() != before) shown.push_back(p->Image_Loading->sprite()->texture->name());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"d_1", "a_3", "c_2"}));  // every 2 s at time scale 0
    p->PausePlayLoadingImage();
    // These 3 s are longer than the 2 s interval, so a cycle that was still running would move the
    // index away from 0.
    Step(12, 0.25f);
    EXPECT_EQ(p->m_NowShowImgIndex, 0);
    engine::Time::SetTimeScale(1.0f);

    // Link buttons: hidden while the type is 0, shown and opening the given address after.
    std::vector<std::string> opened;
    LaunchHooks::Get().openUrl = [&](const std::string& a) { opened.push_back(a); };
    p->SetShowJumpButton(true);
    EXPECT_FALSE(p->Button_Jump[0]->gameObject()->activeSelf());
    p->SetLoadingImageState(1, "https://social.example/", "", 4);
    // The type changed after the last call, so the buttons are asked to show once more; the first
    // request came while the type was still 0.
    p->SetShowJumpButton(true);
    EXPECT_TRUE(p->Button_Jump[1]->gameObject()->activeSelf());
    p->OnButtonClick(p->Button_Jump[0]->gameObject());
    p->OnButtonClick(p->Button_Jump[1]->gameObject());
    EXPECT_EQ(opened, (std::vector<std::string>{"https://social.example/", UI_ResUpdate_Panel_Update::kJumpUrl2Default}));
}

TEST_F(UpdateScreenTest, ConnectBarTakesASecondThenTheRunHandsOverOnce) {
    Launch();
    UI_ResUpdate_Panel_Update* p = nullptr;
    int frame = 0;
    // The panel is awaited one frame at a time so that startTime is taken close to the start of
    // the Connect step; the time checks below are measured from it.
    for (; frame < 10 && !(p = Panel()); ++frame) Step();
    ASSERT_NE(p, nullptr);
    float startTime = engine::Time::time();
    ASSERT_EQ(p->m_UI_State, State::ConnectServer);
    EXPECT_EQ(p->Text_LoadingDescribe->text(), "Connecting...");
    // the launch files arrive within the second; the bar still takes it
    while (engine::Time::time() - startTime < 0.99f) {
        Step();
        // Step moves engine time, but the loopback transfer needs real time, so each frame also
        // sleeps a little.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The bar grows by 0.9 per second: after 0.99 s about 0.89 is expected, and 0.03 leaves room
    // for the length of a frame.
    EXPECT_NEAR(p->Slider_ProcessBar->value(), 0.9f * (engine::Time::time() - startTime), 0.03f);
    EXPECT_EQ(p->m_UI_State, State::ConnectServer);
    ASSERT_TRUE(StepUntil([&] { return p->m_UI_State != State::ConnectServer; }));
    EXPECT_GE(engine::Time::time() - startTime, 1.0f);
    Step(7);
    EXPECT_FLOAT_EQ(p->Slider_ProcessBar->value(), 1.0f);
    EXPECT_TRUE(LaunchManager::Instance().IsGetGroupOk);
    EXPECT_EQ(LaunchManager::Instance().lastWay, LaunchManager::Way::FileCheck);
    EXPECT_EQ(p->m_UI_State, State::ResTryUpdate);

    // A reset while the Download step waits starts a new run: only one of them makes the host.
    p->StartConnectServer();
    // lastWay was already FileCheck in the first run, so by itself it could not show that the
    // second run has got this far; the state is checked with it.
    ASSERT_TRUE(StepUntil([&] { return LaunchManager::Instance().lastWay == LaunchManager::Way::FileCheck && p->m_UI_State == State::ResTryUpdate; }));
    Step(5);
    // Lets the Download step go on. The first run was waiting at this same step when it was
    // replaced, so if it were still alive it would make a second host here.
    update->isDown = true;
    Step(3);
    EXPECT_EQ(HostObjects(), 1);
    // Privacy consent alone must not open the login panel: the run keeps waiting and opens it once
    // loginReady is true as well.
    ClientFramework::GameManager::IsPrivacyOk = true;
    Step(3);
    EXPECT_EQ(loginShown, 0);  // no login manager yet
    loginReady = true;
    Step(2);
    EXPECT_EQ(loginShown, 1);
    EXPECT_EQ(p->Text_LoadingDescribe->text(), "Loading...");
    EXPECT_FALSE(p->runActive());
    EXPECT_EQ(HostObjects(), 1);
}

TEST_F(UpdateScreenTest, CloseServerNoticeStopsTheRunUnlessTheMarkerFileIsThere) {
    closeServer = true;
    Launch();
    ASSERT_TRUE(StepUntil([&] { return noticesShown == 1; }));
    UI_ResUpdate_Panel_Update* p = Panel();
    EXPECT_FALSE(noticeManual);  // under the once-a-day rule
    EXPECT_EQ(p->m_UI_State, State::ForceUpdate);
    EXPECT_FALSE(p->m_CanShowLoadingImg);
    EXPECT_FALSE(p->runActive());
    // Thirty frames give a run that had not really stopped the time to go on; lastWay and the
    // single request for package.json show that it did not.
    Step(30);
    EXPECT_EQ(LaunchManager::Instance().lastWay, LaunchManager::Way::None);
    EXPECT_EQ(server->Count("/package.json"), 1u);
    // Its button: the notice closes and the whole run starts again, launch files included.
    noticeAction();
    EXPECT_EQ(noticesClosed, 1);
    // closeServer is still true, so the restarted run ends at a notice again.
    ASSERT_TRUE(StepUntil([&] { return noticesShown == 2; }));
    EXPECT_EQ(server->Count("/package.json"), 2u);

    // The marker has to be on disk before the action restarts the run. closeServer stays true, so
    // reaching FileCheck without a third notice is due to the file and not to the flag.
    Put(fs::path(DevicePath()) / "zq.tmp", "");
    noticeAction();
    ASSERT_TRUE(StepUntil([&] { return LaunchManager::Instance().lastWay == LaunchManager::Way::FileCheck; }));
    EXPECT_EQ(noticesShown, 2);
}

}  // namespace
