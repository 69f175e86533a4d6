// The login manager against the dev server on loopback: the whole road from the account login to
// a role in game and back to the launcher, roles created by the scripts, the queue, a lost
// connection, the server's logout notice and every refusal's box; and, without a server, the
// login request's mode, the third-pay query and the back key.
#include <algorithm>
#include <gtest/gtest.h>

#include <httplib.h>

#include <mutex>

#include "engine/input/input.h"
#include "login/login_process.h"
#include "login/role_controller.h"
#include "net/packet_id.h"
#include "tests/login/login_fixture.h"
#include "tests/net/loopback_peer.h"
#include "tools/devserver/game_server.h"

using VoskGame::Network::PacketData;
using VoskGame::Util::ProtobufSerializer;

namespace {

constexpr const char* kScripts = R"LUA(
calls = {}
local function note(text) calls[#calls + 1] = text end
EnterGame = {}
function EnterGame.Enter(ok) note("Enter " .. tostring(ok)) end
Player = {}
function Player.OnLogin(p) me = p; note("OnLogin " .. tostring(p.Id)) end
function Player.OnLogout(p) note("OnLogout") end
function Player.OnRelease(p) note("OnRelease") end
Rpc = {}
function Rpc.OnCallScript(buf) note("Rpc " .. buf) end
function Calls() return table.concat(calls, "|") end
)LUA";

// Runs the login manager against a dev server living in the same process. Tests shape the server's
// answers through Scenario, start a login, and step the engine until a note, a box or a log line
// shows the outcome. A test that wants other addresses overwrites the Client lists after SetUp.
class LoginManagerTest : public testing_support::LoginFixture {
protected:
    // The order matters: the base fixture comes first because the rest builds on its manager,
    // scripts and panels, and the server must be started before its ports can be written into the
    // Client lists. A failed start ends SetUp with the server's own error text.
    void SetUp() override {
        LoginFixture::SetUp();
        engine::SceneManager::Register("Scenes_Launcher", [this](engine::Scene&) { ++launcherLoads; });
        StartScripts(kScripts);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        // Zone 3 reappears in the stored login record and in the login request, where tests check
        // it.
        Client::Zone = 3;
        Client::LoginUrls = {Addr(server.LoginPort())};
        Client::GameUrls = {Addr(server.GamePort())};
        manager->Account = "alice";
        // A text that is easy to search for: tests look for it in the captured log to prove that
        // the password is not written there.
        manager->Password = "pw-never-logged";
        // The SDK hooks write into one shared list, so a test can check that a role's creation is
        // reported before its entry.
        LoginHooks::Get().sdkRoleCreate = [this](uint64_t id, const std::string& name, uint64_t) {
            order.push_back("sdk create " + name);
        };
        LoginHooks::Get().sdkRoleLogin = [this] { order.push_back("sdk enter"); };
        panels[LoginQueueUI::kPanelPath] = [] { return testing_support::QueuePanel(); };
    }
    // The world goes while the server is still running, and the server stops before the base
    // fixture is taken down. The scene registry has to be cleared because its launcher entry
    // captures this fixture, which does not outlive the test.
    void TearDown() override {
        world.reset();
        server.Stop();
        engine::SceneManager::ClearRegistry();
        LoginFixture::TearDown();
    }
    std::string Addr(int port) const { return "127.0.0.1:" + std::to_string(port); }
    std::string Calls() { return Eval("Calls()"); }
    // Nothing in the scripts above empties `calls`, so this tells that a role has entered at some
    // point, not that one is in game now.
    bool Entered() { return Calls().find("OnLogin") != std::string::npos; }
    // The ASSERT leaves just this helper when it fails; the calling test carries on, so the
    // message prints the notes and the number of boxes to explain the failures that follow.
    void LoginAndEnter() {
        manager->Login();
        ASSERT_TRUE(StepUntil([&] { return Entered(); })) << Calls() << " boxes: " << boxes.size();
    }
    // Each call starts from a default scenario and hands the server the whole result, so settings
    // from an earlier call do not carry over. An edit that does nothing therefore brings back the
    // normal server.
    void Scenario(const std::function<void(devserver::Scenario&)>& edit) {
        devserver::Scenario s;
        edit(s);
        server.SetScenario(s);
    }

    devserver::GameServer server{devserver::ServerOptions{}};
    int launcherLoads = 0;
    std::vector<std::string> order;
};

// Three roles are offered and the first of the list is entered without any choice by the player.
// After the checks in game, the second half logs out and follows the return until the launcher
// scene is loaded.
TEST_F(LoginManagerTest, LogsInEntersTheFirstRoleAndLogsOutToTheLauncher) {
    Scenario([](auto& s) { s.roles = 3; });
    int successes = 0;
    manager->LoginSuccessHandler.Add([&] { ++successes; });
    LoginAndEnter();
    EXPECT_EQ(successes, 1);
    // Comparing the whole string proves the order too: the entry gate runs before the player's
    // login, and neither of them runs twice.
    EXPECT_EQ(Calls(), "Enter true|OnLogin " + std::to_string(Player::Self().Id));
    ASSERT_TRUE(RoleController::Instance()->rolelist());
    EXPECT_EQ(RoleController::Instance()->rolelist()->size(), 3u);
    EXPECT_EQ(Player::Self().Id, RoleController::Instance()->rolelist()->front().id());
    EXPECT_NE(manager->Accid(), 0u);
    EXPECT_EQ(Player::Self().Accid, manager->Accid());
    // The account already had roles, so no creation may be reported to the SDK.
    EXPECT_EQ(order, std::vector<std::string>{"sdk enter"});
    EXPECT_EQ(Waits(), 1) << "the entry's overlay request is the scripts' to take down";
    ASSERT_EQ(LoginRecord::GetAll().size(), 1u);
    EXPECT_EQ(LoginRecord::GetAll()[0].zone, 3);
    EXPECT_TRUE(hub->HeartBeat());
    EXPECT_TRUE(manager->reloginWatcher());
    EXPECT_FALSE(log.Contains("pw-never-logged"));
    // One line for each stage, from the start of the login to the entry, so a failure names the
    // stage that was not logged.
    for (const char* line : {"登录开始", "登录服务器验证成功", "游戏服务器验证成功", "登录结束", "列举角色成功", "进入游戏成功"})
        EXPECT_TRUE(log.Contains(line)) << line;
    // The role from the list has its base information from the server's own sync.
    ASSERT_TRUE(StepUntil([&] { return !Player::Self().NickName.empty(); }));
    EXPECT_EQ(Player::Self().NickName, "alice_1");

    // The checks straight after this call run without a step in between: the return flag, the
    // stopped watcher, the dropped client and both script notes must be in place when Logout comes
    // back. Loading the launcher takes further steps.
    manager->Logout();
    EXPECT_TRUE(manager->isReturning());
    EXPECT_FALSE(manager->reloginWatcher());
    EXPECT_FALSE(hub->Client());
    EXPECT_TRUE(Calls().ends_with("|OnLogout|OnRelease")) << Calls();
    ASSERT_TRUE(StepUntil([&] { return launcherLoads == 1; }));
    EXPECT_FALSE(manager->isReturning());
    // The request travels on the connection's thread: wait until the server has taken it.
    ASSERT_TRUE(server.WaitFor([](const auto& got) {
        return std::any_of(got.begin(), got.end(), [](const auto& r) { return r.head._id == Packet::LOGOUT_REQ; });
    }));
    // Counted after the wait above, since the request may still be on its way when the launcher is
    // loaded.
    EXPECT_EQ(server.CountReceived(Packet::LOGOUT_REQ), 1u);
}

TEST_F(LoginManagerTest, ANameInAnotherEncodingLogsInAndComesBackByteForByte) {
    // "张三" in GBK: the server answers with it as the user name, in the ticket and in the role's
    // nickname; none of those is UTF-8.
    const std::string gbk = "\xD5\xC5\xC8\xFD";
    manager->Account = gbk;
    std::string sdkName;
    // The hook's second argument is the user name, caught here to compare it byte for byte with
    // what was typed.
    LoginHooks::Get().sdkLoginGame = [&](const std::string&, const std::string& name, const std::string&) { sdkName = name; };
    LoginAndEnter();
    EXPECT_EQ(sdkName, gbk);
    // The nickname is filled by a later sync, not by the entry itself, so it has to be waited for.
    ASSERT_TRUE(StepUntil([&] { return !Player::Self().NickName.empty(); }));
    EXPECT_EQ(Player::Self().NickName, gbk + "_1");
    ASSERT_TRUE(RoleController::Instance()->rolelist());
    EXPECT_EQ(RoleController::Instance()->rolelist()->front().nickname(), gbk + "_1");
    // The ticket goes back to the game server unchanged.
    bool ticketSeen = false;
    for (const auto& r : server.ReceivedPackets()) {
        if (r.head._id != Packet::TOKEN_LOGIN_REQ) continue;
        auto req = ProtobufSerializer::Deserialize<Packet::TokenLoginReq>(r.body);
        ASSERT_TRUE(req);
        EXPECT_EQ(req->token().accname(), gbk);
        ticketSeen = true;
    }
    // Without this flag the test would also pass if no ticket request had been received and the
    // loop had checked nothing.
    EXPECT_TRUE(ticketSeen);
}

// With an empty role list the gate gets `false` and the login comes to rest there until the
// scripts ask for a role. Creating one then leads into the game without a second login.
TEST_F(LoginManagerTest, AnAccountWithoutRolesCreatesOneFromTheScripts) {
    Scenario([](auto& s) { s.roles = 0; });
    manager->Login();
    // The exact match also proves that no OnLogin note was made for an account without roles.
    ASSERT_TRUE(StepUntil([&] { return Calls() == "Enter false"; }));
    EXPECT_EQ(Waits(), 0) << "no overlay request left counted";
    lua->DoString("RoleController.Instance:CreateRole('hero', 2)");
    // The creation raises the overlay at once, before any step has run.
    EXPECT_EQ(Waits(), 1);
    ASSERT_TRUE(StepUntil([&] { return Entered(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"sdk create hero", "sdk enter"}));
    EXPECT_EQ(RoleController::Instance()->nickname(), "hero");
    // One request proves that the new role is entered once, although both the creation and the
    // entry path lead there.
    EXPECT_EQ(server.CountReceived(Packet::ENTERROLE_REQ), 1u);
}

// The server starts the player at position 3 and the test collects what the queue panel shows on
// the way in.
TEST_F(LoginManagerTest, QueuePositionsAreShownUntilTheServerLetsThePlayerIn) {
    Scenario([](auto& s) { s.queue = 3; });
    manager->Login();
    std::vector<std::string> shown;
    // The condition doubles as a sampler: on each step it notes the panel's text if it differs
    // from the last one noted. A position that stays up for many steps is thus listed once, and
    // the steps without a panel add nothing.
    ASSERT_TRUE(StepUntil(
        [&] {
            if (auto* panel = LoginQueueUI::Instance().panel())
                if (shown.empty() || shown.back() != panel->m_TextContent->text()) shown.push_back(panel->m_TextContent->text());
            return Entered();
        },
        6000, 0.02f));
    // Positions 3, 2 and 1 give three texts and three queue requests. The panel must be gone once
    // the role has entered.
    EXPECT_EQ(shown, (std::vector<std::string>{"queue 3", "queue 2", "queue 1"}));
    EXPECT_FALSE(LoginQueueUI::Instance().panel());
    EXPECT_EQ(server.CountReceived(Packet::QUEUEINFO_REQ), 3u);
}

// The connection drops with one call taken by the server and unanswered, and one sent while the
// line is down: the watcher re-logs in, the ticket goes out with sequence number 1, and only the
// call the server never took is sent again, with a fresh number.
TEST_F(LoginManagerTest, ALostConnectionReverifiesAndResends) {
    LoginAndEnter();
    // The observer and the test body share both vectors, so each side takes this lock before
    // touching them.
    std::mutex lock;
    std::vector<std::string> taken;
    std::vector<uint16_t> reverifySeqs;
    // Set after the first entry, so the ticket of the first login is not in the list and whatever
    // is collected belongs to the re-login.
    server.SetReceiveObserver([&](const devserver::Received& r) {
        std::lock_guard<std::mutex> guard(lock);
        if (r.game && r.head._id == Packet::TOKEN_LOGIN_REQ) reverifySeqs.push_back(r.head._seq);
        // Packets the server marks as duplicates are left out, so `taken` holds each call as the
        // server first accepted it.
        if (r.game && !r.duplicate && r.head._id == Packet::SCRIPTCALL_NTF)
            taken.push_back(ProtobufSerializer::Deserialize<Packet::ScriptCallNtf>(r.body)->buff());
    });
    // A silent server takes call A without answering, which leaves A open on the client's side
    // when the line drops.
    Scenario([](auto& s) { s.game.silent = true; });
    lua->DoString("me:CallServerScript('A')");
    // The drop has to wait until A has arrived. Otherwise A would be a call the server never took,
    // and the test would check another case.
    ASSERT_TRUE(server.WaitFor([](auto& r) { return !r.empty() && r.back().head._id == Packet::SCRIPTCALL_NTF; }));
    server.DropGameConnections();
    // B may be sent only after the client has noticed the drop, so that it is queued and not
    // written to the old connection.
    ASSERT_TRUE(StepUntil([&] { return !hub->Connected(); }));
    lua->DoString("me:CallServerScript('B')");
    // The default scenario ends the silence, so the re-login and B get their answers.
    Scenario([](auto&) {});
    ASSERT_TRUE(StepUntil([&] { return HasLine("重登结束"); }, 6000, 0.01f));
    ASSERT_TRUE(StepUntil([&] { return Calls().find("Rpc B") != std::string::npos; }));
    std::lock_guard<std::mutex> guard(lock);
    // A appears once although it was unanswered, and B follows it.
    EXPECT_EQ(taken, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(reverifySeqs, std::vector<uint16_t>{1});
    EXPECT_TRUE(log.Contains("游戏服务器重新验证成功"));
    EXPECT_TRUE(manager->reloginWatcher()) << "a new watcher after the re-login";
    EXPECT_EQ(Waits(), 1) << "the re-login took its own overlay request down";
    // The first and the last match at the same place mean a single "Enter true" in the notes.
    EXPECT_EQ(Calls().find("Enter true"), Calls().rfind("Enter true")) << "the gate is not run again";
}

// Two reasons for the server's logout notice are tried in one session: a kick-out shows a box and
// returns when it is pressed, an active logout returns without one. The counters run on through
// the test, so the launcher loads are expected as 1, 2 and 3.
TEST_F(LoginManagerTest, TheServersLogoutNoticeReturnsAtOnceOrAfterItsBox) {
    Scenario([](auto& s) { s.logoutReason = Packet::LogoutNtf::LOGOUT_KICKOUT; });
    LoginAndEnter();
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"hint 15"});
    EXPECT_TRUE(log.Contains("您已被踢出游戏，请重新登陆"));
    // The box is still open here: the watcher has stopped already, but the return waits for the
    // player's answer.
    EXPECT_FALSE(manager->isReturning());
    EXPECT_FALSE(manager->reloginWatcher());
    // Gives a watcher that was wrongly left running some steps to react to the dropped line.
    Step(5);
    EXPECT_FALSE(HasLine("重登开始")) << "the dropped connection starts no re-login";
    Press(0);
    EXPECT_TRUE(manager->isReturning());
    EXPECT_EQ(sdkQuietLogouts, 1);
    ASSERT_TRUE(StepUntil([&] { return launcherLoads == 1; }));

    // LOGOUT_ACTIVE: back at once, no box.
    Scenario([](auto& s) { s.logoutReason = Packet::LogoutNtf::LOGOUT_ACTIVE; });
    LoginAndEnter();
    // Either state is accepted, because the return may already be finished by the time the
    // condition is first tested.
    ASSERT_TRUE(StepUntil([&] { return manager->isReturning() || launcherLoads == 2; }));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(log.Contains("退出游戏成功"));
    ASSERT_TRUE(StepUntil([&] { return launcherLoads == 2; }));

    // A logout while a return is running sends its request and drops the line, nothing more.
    manager->JumpToCheckUpdate();
    EXPECT_TRUE(manager->isReturning());
    manager->Logout();
    ASSERT_TRUE(StepUntil([&] { return launcherLoads == 3; }));
    // The extra steps would let a second return load the launcher a fourth time.
    Step(5);
    EXPECT_EQ(launcherLoads, 3);
}

// One row for each refusal, covering the account login, the ticket check, the role list and the
// role entry. The rows share one manager and one server, so the loop clears what the previous row
// left behind.
TEST_F(LoginManagerTest, RefusalsShowTheirBoxes) {
    struct Case {
        const char* name;
        std::function<void(devserver::Scenario&)> scenario;
        const char* box;
        // Null means that the row checks no log line.
        const char* failLog;
        // Overlay requests still counted after the failure.
        int waitsLeft;
    } cases[] = {
        {"password", [](auto& s) { s.password = "other"; }, "hint 1", "登录验证失败", 0},
        {"param", [](auto& s) { s.loginError = 1; }, "hint 1", "登录验证失败", 0},
        {"number limit", [](auto& s) { s.loginError = 5; }, "hint 40", "登录验证失败", 0},
        {"unknown login code", [](auto& s) { s.loginError = 6; }, "hint 38", "登录验证失败", 0},
        {"success without ticket", [](auto& s) { s.noTicket = true; }, "hint 38", "登录验证失败", 0},
        {"ticket refused", [](auto& s) { s.tokenError = 2; }, "hint 9", "游戏验证失败", 0},
        {"overloaded", [](auto& s) { s.tokenError = 3; }, "hint 40", "游戏验证失败", 0},
        // A failed list takes its overlay request down and says entering failed.
        {"role list refused", [](auto& s) { s.listError = 1; }, "hint 38", "列举角色失败，参数错误", 0},
        // A failed entry of an unlisted code keeps the request counted.
        {"entry refused", [](auto& s) { s.enterError = 7; }, "hint 38", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        waits.clear();
        log.Clear();
        // The verdict of the previous row stays in the manager, so it is set back before the next
        // login.
        manager->errorcode_verify = LoginManager::ErrorCodeVerify::VERIFY_ERROR_NONE;
        Scenario(c.scenario);
        manager->Login();
        ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }));
        // Some more steps after the first box: a second box for the same failure would then be in
        // the list and break the comparison below.
        Step(3);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
        if (c.failLog) {
            EXPECT_TRUE(log.Contains(c.failLog));
        }
        EXPECT_EQ(Waits(), c.waitsLeft);
        EXPECT_FALSE(Entered());
        EXPECT_FALSE(manager->isReturning());
    }
    // The entry box's OK logs the SDK account out; the refused ticket's box leaves for the launcher.
    Press(0);
    EXPECT_EQ(sdkLogouts, 1);
    // Unlike the rows above, this refusal's box is pressed, to see where it leads.
    Scenario([](auto& s) { s.tokenError = 2; });
    manager->Login();
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }));
    Press(0);
    EXPECT_TRUE(manager->isReturning());
    EXPECT_EQ(sdkQuietLogouts, 1);
}

// A channel login's reply clears the SDK flags the enter button tests: when the game server then
// fails the login, the next press must start a fresh channel login.
TEST_F(LoginManagerTest, AChannelLoginThatTheGameServerFailsCanStartAgain) {
    std::vector<bool> requests;
    // Records each time the flag is set. The length of the list tells whether a failure asked for
    // a new channel login.
    LoginHooks::Get().sdkSetHasCallSDKLogin = [&](bool on) { requests.push_back(on); };
    // This account name selects the channel login, where the password field carries the channel's
    // result instead of a typed password.
    manager->Account = LoginManager::kSdkAccount;
    manager->Password = R"({"id":"u","token":"desktop-session"})";  // the channel's login result
    Scenario([](auto& s) { s.tokenError = 3; });
    manager->Login();
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"hint 40"});
    EXPECT_EQ(requests, std::vector<bool>{true});

    // The old box has to go first, or the wait below would end at once on it.
    boxes.clear();
    Scenario([](auto& s) { s.tokenError = 2; });  // a refused ticket leaves for the launcher instead
    manager->Login();
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(requests.size(), 1u);

    boxes.clear();
    Scenario([](auto&) {});
    int dead = 0;
    {
        // The listener is used to obtain a free port; leaving the block closes it, so that nothing
        // listens there when the address is used.
        nettest::Listener gone;
        dead = gone.port;
    }
    // Only the game address is dead. The login server still answers, so the failure happens after
    // the channel's result has been used.
    Client::GameUrls = {Addr(dead)};
    manager->Login();
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }, 3000, 0.05f));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"hint 10"});
    EXPECT_EQ(requests.size(), 1u) << "only its Cancel gives up";
    // The second argument `false` presses Cancel instead of OK. That adds the second `true` to the
    // list.
    Press(0, false);
    EXPECT_EQ(requests, (std::vector<bool>{true, true}));
}

// Covers a first login that cannot connect and a re-login that cannot connect. Both show the same
// box, but Cancel on the second one leaves for the launcher.
TEST_F(LoginManagerTest, NetworkFailuresOfferToTryAgain) {
    int dead = 0;
    {
        nettest::Listener gone;
        dead = gone.port;
    }
    Client::LoginUrls = {Addr(dead)};
    manager->Login();
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }, 3000, 0.05f));
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{"hint 10"});
    EXPECT_TRUE(log.Contains("登录服务器连接失败"));
    EXPECT_EQ(Waits(), 0);
    // OK tries again, now against the server.
    Client::LoginUrls = {Addr(server.LoginPort())};
    // The retry reads the address list again, so the change made while the box was open takes
    // effect.
    Press(0);
    ASSERT_TRUE(StepUntil([&] { return Entered(); }));

    // A re-login that cannot connect: OK tries again, Cancel returns to the launcher.
    server.Stop();
    ASSERT_TRUE(StepUntil([&] { return !boxes.empty(); }, 3000, 0.05f));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"hint 10"});
    EXPECT_TRUE(log.Contains("游戏重新验证失败"));
    Press(0, false);
    EXPECT_TRUE(manager->isReturning());
}

TEST_F(LoginManagerTest, TheLoginRequestCarriesTheAccountAndTheMode) {
    std::vector<Packet::LoginReq> sent;
    // Looks at the payloads as they are sent, decodes each one and keeps the login requests, so
    // the test needs no answer from the server.
    hub->SetSendObserver([&](std::span<const uint8_t> bytes) {
        auto p = PacketData::FromPayload(bytes);
        if (p && p->_head._id == Packet::LOGIN_REQ) sent.push_back(*ProtobufSerializer::Deserialize<Packet::LoginReq>(p->_body));
    });
    // Pairs of server id and state. Server 7 is in state 2, the one state here that changes the
    // mode; server 9 is missing on purpose.
    serverStates = {{7, 2}, {8, 3}};
    struct Case {
        int lastServer;
        Packet::LoginReq::Mode mode;
    } cases[] = {{0, Packet::LoginReq::MODE_LOGIN_REGISTER},
                 {7, Packet::LoginReq::MODE_LOGIN_ONLY},  // bursting: known accounts only
                 {8, Packet::LoginReq::MODE_LOGIN_REGISTER},
                 {9, Packet::LoginReq::MODE_LOGIN_REGISTER}};
    for (const Case& c : cases) {
        // The setting persists from row to row, so the row with 0, which stands for no stored
        // server, has to come first.
        if (c.lastServer) engine::Settings::Instance().SetInt(LoginManager::kLastServerKey, c.lastServer);
        manager->LoginVerifyReq();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().mode(), c.mode) << c.lastServer;
    }
    EXPECT_EQ(sent.back().account(), "alice");
    EXPECT_EQ(sent.back().password(), "pw-never-logged");
    EXPECT_EQ(sent.back().zone(), 3);
}

// The third-pay form goes to https, or plain http on loopback; its answer's "code" switches the
// option on only for 100000, as text or number.
TEST_F(LoginManagerTest, TheThirdPayQuery) {
    httplib::Server pay;
    std::string answer;
    std::string form;
    // The handler notes the three form fields, so a non-empty `form` proves that a request really
    // arrived.
    pay.Post("/pay", [&](const httplib::Request& req, httplib::Response& res) {
        form = req.get_param_value("userId") + "," + req.get_param_value("appId") + "," + req.get_param_value("channelId");
        res.set_content(answer, "application/json");
    });
    // Binding before the thread starts makes the port known here, in time for the addresses in the
    // table.
    int port = pay.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { pay.listen_after_bind(); });
    while (!pay.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::string address = "http://127.0.0.1:" + std::to_string(port) + "/pay";
    // Empty until the hook is called, which tells "switched off" apart from "no verdict yet".
    std::optional<bool> option;
    LoginHooks::Get().sdkSetSupportThirdPay = [&](bool on) { option = on; };
    // `address` is captured by reference, so each row changes what the platform configuration
    // returns.
    LoginHooks::Get().sdkPlatformConfig = [&](const std::string& key) {
        return key == "extra_params" ? address : key == "app_id" ? std::string("app") : std::string("chan");
    };
    struct Case {
        std::string address, answer;
        bool on;
    } cases[] = {
        {address, R"({"code": "100000"})", true},  {address, R"({"code": 100000})", true},
        {address, R"({"code": "100001"})", false}, {address, "not json", false},
        {address, R"({"other": 1})", false},       {"http://192.0.2.1/pay", R"({"code": 100000})", false},
        {"no address", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " " + c.answer);
        option.reset();
        form.clear();
        address = c.address;
        answer = c.answer;
        manager->CheckIsSupportThirdPay("u1");
        // A verdict must come in each case, including the rows where the address is refused and no
        // request is sent.
        ASSERT_TRUE(StepUntil([&] { return option.has_value(); }));
        EXPECT_EQ(*option, c.on);
        // The form is filled for the loopback address and stays empty for the other two, which
        // shows that a refused address is not contacted.
        EXPECT_EQ(form.empty(), c.address != "http://127.0.0.1:" + std::to_string(port) + "/pay");
    }
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "get treltech thirdpay exception:"));
    EXPECT_TRUE(log.Contains("third-pay address refused (not https): http://192.0.2.1/pay"));
    EXPECT_EQ(form, "");
    // Stopping makes the listening call return; joining before that would wait forever.
    pay.stop();
    thread.join();
}

TEST_F(LoginManagerTest, WhatTheScriptsSeeOfTheManager) {
    EXPECT_EQ(Eval("LoginManager.Instance == AppFacade.Instance:GetManager('LoginManager') or LoginManager.Instance.Account"), "alice");
    EXPECT_EQ(Eval("LoginManager.Instance.errorcode_verify == LoginManager.ErrorCodeVerify.VERIFY_ERROR_NONE"), "true");
    EXPECT_EQ(Eval("LoginManager.ErrorCodeVerify.VERIFY_ERROR_GAME_OVERLOAD"), "6");
    // The failure-report hook raises a script error, never a real fault.
    EXPECT_EQ(Eval("select(2, pcall(function() LoginManager.Instance:TestCSharpException() end))"
                   ":find('Object reference not set', 1, true) ~= nil"),
              "true");
    // A script's verdict handler replaces the list and hears every login reply.
    lua->DoString("LoginManager.Instance.LoginVerifiedHandler = function(ok) verdict = ok end");
    // Reading the property back gives the function that the script assigned.
    EXPECT_EQ(Eval("type(LoginManager.Instance.LoginVerifiedHandler)"), "function");
    Packet::LoginRep refused;
    refused.set_errcode(Packet::LoginRep::PASSWORD_ERROR);
    // The refusal is handed directly to the message sink, so this test needs no login and no reply
    // from the server.
    VoskGame::Network::MessageSinks::login->OnLoginRep(refused);
    EXPECT_EQ(Eval("verdict"), "false");
    EXPECT_EQ(Eval("LoginManager.Instance.errorcode_verify"), "2");
    lua->DoString("LoginManager.Instance.errorcode_connect = LoginManager.ErrorCodeConnect.CONNECT_ERROR_TIMEOUT");
    // The value set by the script is read on the C++ side, which proves that the assignment
    // reaches the manager itself.
    EXPECT_EQ(manager->errorcode_connect, LoginManager::ErrorCodeConnect::CONNECT_ERROR_TIMEOUT);
    EXPECT_EQ(Eval("LoginManager.Instance:IsInGame()"), "false");
}

// The key is tried in three situations: before the login screen exists, behind a loading scene,
// and on the login screen. It may ask only in the last one, and the box's OK requests the quit.
TEST_F(LoginManagerTest, TheBackKeyAsksToExitOnlyOnTheLoginScreen) {
    auto tap = [&] {
        engine::InputQueue::Get().TapKey(engine::KeyCode::Escape);
        Step(2);
    };
    tap();
    EXPECT_TRUE(boxes.empty()) << "no login panel yet";
    // Sets the flag by hand, which spares this test from building the real panel.
    manager->LoginInited = true;
    engine::SceneManager::CreateScene("Loading");
    tap();
    EXPECT_TRUE(boxes.empty()) << "a loading screen is up";
    engine::SceneManager::UnloadSceneAsync(engine::SceneManager::GetSceneByName("Loading"));
    // The unload is asynchronous, so the scene may still count as loaded until some steps have
    // run.
    Step(3);
    tap();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"hint 13"});
    EXPECT_TRUE(log.Contains("ExitGame--->"));
    Press(0);
    EXPECT_TRUE(engine::World::Current().quitRequested());
}

}  // namespace
