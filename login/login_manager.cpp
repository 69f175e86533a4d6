/*
 * Runs the two-step login, the re-login and the way back to the launcher as coroutines, and owns
 * what outlives them: the ticket, the re-login watcher and the enter-game gate. The receivers near
 * the end turn server messages into calls on the manager, which keeps the ticket and the reason of
 * a refusal and passes the outcome on through its delegates. After a successful login the
 * heartbeat, the watcher and the gate run until a logout closes them. Returns to the launcher meet
 * in InternalJumpToCheckUpdate, which takes the session down once and then loads the launcher
 * scene.
 */
#include "login/login_manager.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "core/client_hooks.h"
#include "core/game_manager.h"
#include "core/util.h"
#include "core/utility_help.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/text/format.h"
#include "engine/url.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "launch/client.h"
#include "login/login_hooks.h"
#include "login/login_panel.h"
#include "login/login_scene_ctrl.h"
#include "login/login_process.h"
#include "login/login_queue_ui.h"
#include "login/login_record.h"
#include "login/notice_config.h"
#include "login/player.h"
#include "login/role_controller.h"
#include "login/server_time.h"
#include "net/net.h"
#include "net/packet_id.h"
#include "resources/language_service.h"
#include "resources/resource_manager.h"
#include "widgets/widget_types.h"

using VoskGame::Network::Net;

namespace {
// Set by Start and dropped by OnDestroy, so Instance() can give null at either end of the
// manager's life; the message receivers below test for that before each use.
engine::Ref<LoginManager> g_instance;

std::string Hint(int32_t id) { return LanguageService::Instance().GetFromFileWithParam(TextType::HINT, id); }

// A decimal integer text as a 32-bit integer; anything else reads 0.
int32_t IntOrZero(const std::string& text) {
    // The parser's exceptions end here: an SDK channel that is no number goes out as platform 0,
    // and an unreadable third-pay code can never equal the expected one.
    try {
        return ClientFramework::Util::ParseInt32(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// Runs a task of the manager to its end and keeps the phase alive until then.
template <class Phase>
engine::Task RunPhase(std::shared_ptr<Phase> phase) {
    // The parameter is a share of its own inside the coroutine frame. CloseWatcherAndGate may
    // therefore reset the manager's pointer while Start is still suspended without destroying the
    // phase under it.
    co_await phase->Start();
}
}  // namespace

LoginManager* LoginManager::Instance() { return g_instance.get(); }

void LoginManager::Start() {
    // The object has to survive scene changes, because the session goes on after the login scene
    // and ReturnToLauncher still clears _isLogout here after it has asked for another scene.
    g_instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

void LoginManager::OnDestroy() {
    // Only the registered manager clears the slot; if another one has taken it in Start meanwhile,
    // that one stays reachable.
    if (g_instance.get() == this) g_instance.reset();
}

void LoginManager::Update() {
    // The back key counts only once the login panel exists, and not while the "Loading" scene is
    // there. The press goes to the SDK's exit, not to the confirmation in ExitGame.
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && !engine::SceneManager::GetSceneByName("Loading") && LoginInited)
        LoginHost::SdkExitGame();
}

UI_Login_Panel_Update* LoginManager::loginPanel() const { return m_LoginUI.get(); }

// LoginInited stays true when the login scene is left and falls in InternalJumpToCheckUpdate, so
// the flag without that scene means the player is past the login.
bool LoginManager::IsInGame() const { return LoginInited && !engine::SceneManager::GetSceneByName("Scenes_Login"); }

// ---- login panel ----

void LoginManager::ShowLoginPanel() {
    if (engine::SceneManager::GetSceneByName("Scenes_Login")) {
        if (auto* gm = AppFacade::Instance().AddManager<ClientFramework::GameManager>(ManagerName::Game)) gm->Init();
        // The panel comes through a callback, by which time the manager may be gone; the Ref shows
        // that where a captured this could not.
        engine::Ref<LoginManager> self(this);
        LoginHost::CreatePanel(kLoginPanel, false, [self](engine::GameObject* panel) {
            LoginManager* manager = self.get();
            if (!manager || !panel) return;
            manager->m_LoginUI = panel->GetComponent<UI_Login_Panel_Update>();
            // Set only when the panel has really been created, since the back key and IsInGame
            // both depend on it. A null panel leaves it unchanged.
            manager->LoginInited = true;
        });
    }
    // The hook is optional. It runs on both paths, even when there is no login scene and thus no
    // panel was requested.
    if (auto& overlay = ClientHooks::Get().createWaitingOverlay) overlay();
}

void LoginManager::CloseLogin() {
    // Dropping the reference makes a second call do nothing. Logout relies on that: it closes the
    // panel itself and then again through InternalJumpToCheckUpdate.
    if (UI_Login_Panel_Update* panel = m_LoginUI.get()) panel->CloseUI();
    m_LoginUI.reset();
}

// ---- login ----

void LoginManager::Login() {
    Player::Self().Init();
    StartCoroutine(LoginTask());
}

void LoginManager::Relogin() { StartCoroutine(ReloginTask()); }

// Verifies at the login server first and then, over a new connection, at the game server with the
// ticket. A refusal shows the text chosen by errorcode_verify; any other failure offers a retry
// that starts a whole new task. Success is only noted on the way and acted on at the end, so the
// waiting display is taken down at one place for all outcomes.
engine::Task LoginManager::LoginTask() {
    engine::Log::Info("登录开始");
    LoginHost::ShowWaiting(LoginWait::NETCONNECTING);
    bool success = false;
    auto login = std::make_shared<ProcessLoginVerify>();
    co_await login->Start();
    if (login->errorcode() == ProcessLoginVerify::ErrorCode::ERROR_NONE) {
        Net::Instance()->Close();  // the login server is left
        auto game = std::make_shared<ProcessGameVerify>();
        co_await game->Start();
        success = game->errorcode() == ProcessGameVerify::ErrorCode::ERROR_NONE;
        if (!success) {
            // The login reply cleared every SDK flag the enter button tests; a channel login that
            // ends here asks for a fresh one at the next press (a refused ticket leaves for the
            // launcher, which starts over anyway).
            const bool sdkPath = Account == kSdkAccount;
            if (game->errorcode() == ProcessGameVerify::ErrorCode::ERROR_VERIFY) {
                if (sdkPath && errorcode_verify != ErrorCodeVerify::VERIFY_ERROR_GAME_VERIFY) LoginHost::SdkSetHasCallSDKLogin(true);
                ShowVerifyFailure();
            } else {
                // A retry reuses the Account and Password still held here, so it needs no new SDK
                // login. Only Cancel sets the flag again, for the next press of the enter button.
                LoginHost::ShowOKCancel(Hint(10), [this] { Login(); }, [sdkPath] {
                    if (sdkPath) LoginHost::SdkSetHasCallSDKLogin(true);
                });
            }
            engine::Log::Info("游戏验证失败");
        }
    } else {
        // Here Cancel has nothing to restore, and after a refusal the player just stays on the
        // panel.
        if (login->errorcode() == ProcessLoginVerify::ErrorCode::ERROR_VERIFY) ShowVerifyFailure();
        else LoginHost::ShowOKCancel(Hint(10), [this] { Login(); }, {});
        engine::Log::Info("登录验证失败");
    }
    engine::Log::Info("登录结束");
    if (success) {
        Net::Instance()->StartHeartBeat();
        LoginSuccessHandler.Invoke();
        // The manager keeps one share so that a logout can close the watcher; RunPhase takes
        // another for as long as the phase runs.
        _auto_relogin_processor = std::make_shared<ProcessAutoReloginWait>();
        StartCoroutine(RunPhase(_auto_relogin_processor));
        // This must come before the next line: it goes through Gate(), which creates the processor
        // if no queue or ready notice has done so yet, so RunPhase is not handed a null pointer.
        WaitToEnterGame();
        StartCoroutine(RunPhase(_entergame_processor));
    }
    LoginHost::HideWaiting(LoginWait::NETCONNECTING);
}

// Verifies the existing session again, then sends once more what the reverify phase reports as
// Resent(). Unlike LoginTask it neither invokes LoginSuccessHandler nor touches the gate; it only
// restarts the heartbeat and a new watcher.
engine::Task LoginManager::ReloginTask() {
    engine::Log::Info("重登开始");
    LoginHost::ShowWaiting(LoginWait::NETCONNECTING);
    bool success = false;
    auto reverify = std::make_shared<ProcessGameReverify>();
    co_await reverify->Start();
    if (reverify->errorcode() == ProcessGameReverify::ErrorCode::ERROR_NONE) {
        auto retrans = std::make_shared<ProcessDataRetrans>(reverify->Resent());
        co_await retrans->Start();
        success = true;
    } else {
        // A refusal is final for this attempt, while a failure of another kind lets the player
        // choose between one more try and the launcher.
        if (reverify->errorcode() == ProcessGameReverify::ErrorCode::ERROR_VERIFY) ShowVerifyFailure();
        else ShowReloginNetworkFailure();
        engine::Log::Info("游戏重新验证失败");
    }
    LoginHost::HideWaiting(LoginWait::NETCONNECTING);
    engine::Log::Info("重登结束");
    if (success) {
        Net::Instance()->StartHeartBeat();
        _auto_relogin_processor = std::make_shared<ProcessAutoReloginWait>();
        StartCoroutine(RunPhase(_auto_relogin_processor));
    }
}

void LoginManager::ShowVerifyFailure() {
    // Of these reasons only VERIFY_ERROR_GAME_VERIFY leads back to the launcher, and only after OK
    // is pressed. For example, a TokenLoginRep with PARAM_ERROR is stored as that reason and shows
    // hint 9, while LOAD_ERROR becomes VERIFY_ERROR_GAME_OVERLOAD, shows hint 40 and leaves the
    // player where he is.
    switch (errorcode_verify) {
        case ErrorCodeVerify::VERIFY_ERROR_LOGIN_PARAM:
        case ErrorCodeVerify::VERIFY_ERROR_LOGIN_PASSWORD:
            LoginHost::ShowOK(Hint(1));
            return;
        case ErrorCodeVerify::VERIFY_ERROR_GAME_VERIFY:
            LoginHost::ShowOK(Hint(9), [this] {
                Net::Instance()->Disconnect();
                JumpToCheckUpdate();
            });
            return;
        case ErrorCodeVerify::VERIFY_ERROR_GAME_OVERLOAD:
            LoginHost::ShowOK(Hint(40));
            return;
        default:
            LoginHost::ShowOK(Hint(38));
            return;
    }
}

void LoginManager::ShowReloginNetworkFailure() {
    // Cancel gives the session up: without a renewed connection there is nothing to go back to but
    // the launcher.
    LoginHost::ShowOKCancel(Hint(10), [this] { Relogin(); }, [this] { JumpToCheckUpdate(); });
}

void LoginManager::LoginVerifyReq() {
    Packet::LoginReq req;
    req.set_zone(Client::Zone);
    req.set_platform(IntOrZero(Client::SDKChannel()));
    req.set_account(Account);
    req.set_password(Password);
    req.set_sdk_id(Client::sdkid());
    // A server that is bursting takes logins only from accounts it knows.
    const int32_t lastServer = engine::Settings::Instance().GetInt(kLastServerKey, 0);
    constexpr int32_t kBurst = 2;
    // The panel stores the chosen server under this key before it logs in. With 0, no server is
    // remembered, so the state is not looked up and registration stays allowed.
    req.set_mode(lastServer != 0 && LoginHost::ServerState(lastServer) == kBurst ? Packet::LoginReq::MODE_LOGIN_ONLY
                                                                                  : Packet::LoginReq::MODE_LOGIN_REGISTER);
    Net::Instance()->Send(Packet::LOGIN_REQ, req, 0);
}

void LoginManager::GameVerifyReq(bool first) {
    Packet::TokenLoginReq req;
    // Without a held ticket the field stays unset and the request goes out all the same.
    if (_token) *req.mutable_token() = *_token;
    req.set_isfirst(first);
    Net::Instance()->Send(Packet::TOKEN_LOGIN_REQ, req, 0);
}

void LoginManager::OnLoginVerifyRep(bool success, const Packet::Token* token) {
    // The ticket is replaced or dropped before the handlers run, so a listener already sees the
    // new HasToken() and Accid(). Refusals pass null, which keeps an old ticket from outliving
    // them.
    if (token) _token = *token;
    else _token.reset();
    if (!LoginVerifiedHandler.empty()) LoginVerifiedHandler.Invoke(success);
}

void LoginManager::OnGameVerifyRep(bool success) {
    // The ticket is left as it is, whatever the outcome.
    if (!GameVerifiedHandler.empty()) GameVerifiedHandler.Invoke(success);
}

ProcessGameEnter& LoginManager::Gate() {
    // Made on demand because a queue or ready notice may arrive before LoginTask reaches
    // WaitToEnterGame. Such a notice only sets the gate's state; it is LoginTask that runs the
    // phase.
    if (!_entergame_processor) _entergame_processor = std::make_shared<ProcessGameEnter>();
    return *_entergame_processor;
}

void LoginManager::WaitToEnterGame() { Gate().Wait(); }
void LoginManager::QueueToEnterGame(int32_t leftnum) { Gate().Queue(leftnum); }
void LoginManager::ReadyToEnterGame() { Gate().Ready(); }

// ---- logout and the return to the update check ----

void LoginManager::CloseWatcherAndGate() {
    // Close has to come before reset: the running coroutine holds its own share, so dropping the
    // pointer alone would not end the phase. Afterwards both pointers are null and a repeated call
    // does nothing.
    if (_auto_relogin_processor) _auto_relogin_processor->Close();
    _auto_relogin_processor.reset();
    if (_entergame_processor) _entergame_processor->Close();
    _entergame_processor.reset();
}

void LoginManager::Logout() {
    CloseLogin();
    NoticeConfig::Instance().CloseNoticeUI();
    // The logout request needs the connection, so it goes out before InternalJumpToCheckUpdate
    // closes the network. The SDK is not logged out on this path.
    UnLogin();
    InternalJumpToCheckUpdate();
}

void LoginManager::UnLogin() {
    // Not kept for retransmission: the connection is dropped right after it.
    Net::Instance()->Send(Packet::LOGOUT_REQ, Packet::LogoutReq(), 0);
    // The watcher is closed before the disconnect, so that it is no longer there to react to a
    // connection lost on purpose.
    CloseWatcherAndGate();
    Net::Instance()->Disconnect();
}

void LoginManager::OnLogout(int32_t reason) {
    if (_auto_relogin_processor) _auto_relogin_processor->Close();
    _auto_relogin_processor.reset();
    Net::Instance()->Disconnect();
    if (_entergame_processor) _entergame_processor->Close();
    _entergame_processor.reset();
    // Stays 0 for an active, unknown or unlisted reason; those return to the launcher at once.
    // Being kicked out, replaced or closed down shows a hint first, and the return waits for OK.
    int32_t hint = 0;
    switch (Packet::LogoutNtf::Reason(reason)) {
        case Packet::LogoutNtf::LOGOUT_KICKOUT: hint = 15; break;
        case Packet::LogoutNtf::LOGOUT_REPLACE: hint = 11; break;
        case Packet::LogoutNtf::LOGOUT_CLOSE: hint = 32; break;
        default: break;
    }
    if (hint == 0) {
        JumpToCheckUpdate();
        return;
    }
    LoginHost::ShowOK(Hint(hint), [this] { JumpToCheckUpdate(); });
}

void LoginManager::JumpToCheckUpdate() {
    LoginHost::SdkLogoutDoNotNeedRep();
    InternalJumpToCheckUpdate();
}

void LoginManager::InternalJumpToCheckUpdate() {
    // Several ways can lead here at about the same time, such as a logout notice and a button. The
    // flag lets the first through and holds the others off until ReturnToLauncher has asked for
    // the scene.
    if (_isLogout) return;
    _isLogout = true;
    LoginInited = false;
    LoginHost::CloseWaiting();
    CloseLogin();
    CloseWatcherAndGate();
    Net::Instance()->Close();
    Player::Self().OnLogout();
    Player::Self().Release();
    if (auto* resources = ClientFramework::ResourceManager::GetInst()) {
        // Both flags go back, so that resources count as neither loaded nor loading when the
        // launcher starts over.
        resources->SetResourceLoadOk(false);
        resources->SetResourceLoading(false);
    }
    StartCoroutine(ReturnToLauncher());
    // A box left open would keep its callback, and a press on it could start a login or another
    // return from the launcher.
    LoginHost::ClearAllBoxes();
}

engine::Task LoginManager::ReturnToLauncher() {
    // The game manager's reset is awaited, so the scene is not requested while the reset is still
    // going on. Without a game manager the scene follows directly.
    if (auto* gm = AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game)) co_await gm->Reset();
    engine::SceneManager::LoadScene("Scenes_Launcher");
    _isLogout = false;
}

// ---- confirmations ----

void LoginManager::SwitchAccount() {
    // Confirming only asks the SDK to log out; nothing here closes the session or changes the
    // scene.
    LoginHost::ShowOKCancel(Hint(12), [] { LoginHost::SdkLogout(); }, {});
}

void LoginManager::ExitGame() {
    LoginHost::ShowOKCancel(Hint(13), [] { engine::World::Current().RequestQuit(); }, {});
}

void LoginManager::ForceLogOut() {
    // The box has no Cancel, so the player can only acknowledge the logout.
    LoginHost::ShowOK(Hint(45), [] { LoginHost::SdkLogout(); });
}

void LoginManager::TestCSharpException() { throw std::invalid_argument(ClientFramework::kNullReference); }

// ---- third pay ----

void LoginManager::CheckIsSupportThirdPay(const std::string& userId) {
    const std::string appId = LoginHost::SdkPlatformConfig("app_id");
    const std::string channelId = LoginHost::SdkPlatformConfig("channel_id");
    const std::string address = LoginHost::SdkPlatformConfig("extra_params");
    // The form carries the user id: it goes only to an https address, or plain http on loopback
    // (the dev server).
    if (!engine::IsHttpsUrl(address) && !engine::IsLoopbackHttpUrl(address)) {
        // An address without "http" in it, such as an unset option, is turned down without a
        // warning.
        if (address.find("http") != std::string::npos)
            engine::Log::Warning("[Login] third-pay address refused (not https): " + address);
        LoginHost::SdkSetSupportThirdPay(false);
        return;
    }
    engine::WebRequest::Form form = {{"userId", userId}, {"appId", appId}, {"channelId", channelId}};
    StartCoroutine(UtilityHelp::PostWWW(address, form, [](engine::WebRequest& request) {
        int32_t code = 0;
        try {
            // An empty or broken body makes parse throw, and an answer without a code throws by
            // hand; both end in the catch below and count as not supported.
            nlohmann::json answer = nlohmann::json::parse(request.data().begin(), request.data().end());
            if (!answer.is_object() || !answer.contains("code")) throw std::runtime_error("no code in the answer");
            const nlohmann::json& value = answer["code"];
            // The code may come as text or as a number: "100000" and 100000 both read as 100000,
            // while null becomes the text "null" and reads as 0.
            std::string text = value.is_string() ? value.get<std::string>() : value.dump();
            code = IntOrZero(text);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("get treltech thirdpay exception:") + e.what());
            code = 0;
        }
        LoginHost::SdkSetSupportThirdPay(code == 100000);
    }));
}

// ---- message receivers ----

void LoginMessageReceiver::OnLoginRep(const Packet::LoginRep& msg) {
    LoginManager* manager = LoginManager::Instance();
    if (!manager) return;
    using E = LoginManager::ErrorCodeVerify;
    switch (msg.errcode()) {
        case Packet::LoginRep::SUCCESS:
            if (msg.has_token()) {
                // Stored before the outcome is announced, so a listener to LoginVerifiedHandler
                // finds the new account id.
                Player::Self().Accid = msg.token().accid();
                engine::Log::Info(
                    engine::text::Format("登陆成功，accid = {0}, expiretime = {1}", msg.token().accid(), msg.token().expirytime()));
                manager->OnLoginVerifyRep(true, &msg.token());
                LoginHost::SdkLoginGame(msg.userid(), msg.username(), msg.usertoken());
                return;
            }
            // A success without a ticket cannot enter any game server: a refusal of unknown code.
            engine::Log::Info("登陆失败，未知错误");
            manager->OnLoginVerifyRep(false, nullptr);
            return;
        case Packet::LoginRep::PARAM_ERROR:
            engine::Log::Info("登陆失败，参数错误");
            manager->OnLoginVerifyRep(false, nullptr);
            manager->errorcode_verify = E::VERIFY_ERROR_LOGIN_PARAM;
            return;
        case Packet::LoginRep::PASSWORD_ERROR:
            engine::Log::Info("登陆失败，密码错误");
            manager->OnLoginVerifyRep(false, nullptr);
            manager->errorcode_verify = E::VERIFY_ERROR_LOGIN_PASSWORD;
            return;
        case Packet::LoginRep::NUMLIMIT_ERROR:
            engine::Log::Info("登陆失败，数量限制");
            manager->OnLoginVerifyRep(false, nullptr);
            // Shares its reason with the game server's LOAD_ERROR, so both show hint 40.
            manager->errorcode_verify = E::VERIFY_ERROR_GAME_OVERLOAD;
            return;
        default:
            engine::Log::Info("登陆失败，未知错误");
            manager->OnLoginVerifyRep(false, nullptr);
            return;
    }
}

void LoginMessageReceiver::OnTokenLoginRep(const Packet::TokenLoginRep& msg) {
    LoginManager* manager = LoginManager::Instance();
    if (!manager) return;
    using E = LoginManager::ErrorCodeVerify;
    const char* text = nullptr;
    // The reason for each refusal except LOAD_ERROR, so a refused ticket sends the player back to
    // the launcher.
    E reason = E::VERIFY_ERROR_GAME_VERIFY;
    switch (msg.errcode()) {
        case Packet::TokenLoginRep::SUCCESS:
            manager->OnGameVerifyRep(true);
            // The record is what the login panel later reads to list the servers the player has
            // been on.
            LoginRecord::Add({Client::Zone, 1});
            return;
        case Packet::TokenLoginRep::PARAM_ERROR: text = "登陆失败，参数错误"; break;
        case Packet::TokenLoginRep::VERIFY_ERROR: text = "登陆失败，验证错误"; break;
        case Packet::TokenLoginRep::LOAD_ERROR:
            text = "登陆失败，超过负载";
            reason = E::VERIFY_ERROR_GAME_OVERLOAD;
            break;
        case Packet::TokenLoginRep::UNKNOWN_ERROR: text = "登陆失败，未知错误"; break;
        default: return;  // unknown: the waiting phase runs into its time-out
    }
    engine::Log::Info(text);
    manager->OnGameVerifyRep(false);
    manager->errorcode_verify = reason;
}

void LoginMessageReceiver::OnLogoutNtf(const Packet::LogoutNtf& msg) {
    // The switch only writes the log; what the player sees is decided in OnLogout from the same
    // reason.
    switch (msg.reason()) {
        case Packet::LogoutNtf::LOGOUT_ACTIVE: engine::Log::Info("退出游戏成功"); break;
        case Packet::LogoutNtf::LOGOUT_KICKOUT: engine::Log::Info("您已被踢出游戏，请重新登陆"); break;
        case Packet::LogoutNtf::LOGOUT_REPLACE: engine::Log::Info("该账号已在其它地方登陆，请重新登陆"); break;
        case Packet::LogoutNtf::LOGOUT_CLOSE: engine::Log::Info("服务器关闭"); break;
        case Packet::LogoutNtf::LOGOUT_UNKNOWN: engine::Log::Info("退出游戏，未知原因"); break;
        default: break;
    }
    if (LoginManager* manager = LoginManager::Instance()) manager->OnLogout(msg.reason());
}

void LoginMessageReceiver::OnGameReadyNtf(const Packet::GameReadyNtf&) {
    if (LoginManager* manager = LoginManager::Instance()) manager->ReadyToEnterGame();
}

void LoginMessageReceiver::OnQueueInfoSync(const Packet::QueueInfoSync& msg) {
    if (LoginManager* manager = LoginManager::Instance()) manager->QueueToEnterGame(msg.waitnum());
}

void LoginManager::RegisterComponentTypes() {
    engine::RegisterUIComponentTypes();
    RegisterWidgetTypes();  // the notice panels' linked text and paragraph list
    // Only the login types are guarded here; the two calls above run each time. The names are the
    // keys under which templates ask for these components.
    static std::once_flag once;
    std::call_once(once, [] {
        engine::ComponentTypes::Register<UI_LoginQueue_Panel_Update>("UI_LoginQueue_Panel_Update");
        engine::ComponentTypes::Register<UI_LoginNotice_Panel_Update>("UI_LoginNotice_Panel_Update");
        engine::ComponentTypes::Register<UI_Login_Panel_Update>("UI_Login_Panel_Update");
        engine::ComponentTypes::Register<UIServerItem>("UIServerItem");
        engine::ComponentTypes::Register<UILoginServerOption>("UILoginServerOption");
        engine::ComponentTypes::Register<LoginSceneCtrl>("LoginSceneCtrl");
    });
}

void LoginManager::InstallMessageReceivers() {
    using VoskGame::Network::MessageSinks;
    // The sinks hold plain pointers, so the receivers are function statics that last to the end of
    // the program. The login receiver looks the manager up for each message and can be installed
    // before one exists.
    static LoginMessageReceiver login;
    static RoleReplyReceiver role;
    static SessionSyncReceiver session;
    static ServerTimeSyncReceiver time;
    MessageSinks::login = &login;
    MessageSinks::role = &role;
    MessageSinks::session = &session;
    MessageSinks::serverTime = &time;
}
