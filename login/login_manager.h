#pragma once
// The player's session with the servers: logs in with an account or an SDK login result by
// running the login phases in order, starts the heartbeat, the re-login watcher and the
// enter-game gate, re-logs in after a lost connection, logs out, reacts to the server's logout
// notice and leads every way back to the launcher (the return to the update check). It also
// holds the exit, switch-account and forced-logout confirmations, watches the back key and runs
// the third-pay query. A framework manager on the host object, registered as "LoginManager".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/base.h"
#include "engine/task.h"
#include "login/login_delegate.h"
#include "net/message_sinks.h"
#include "net/messages.pb.h"

class ProcessAutoReloginWait;
class ProcessGameEnter;
class UI_Login_Panel_Update;

class LoginManager : public Manager {
public:
    enum class ErrorCodeVerify : int32_t {
        VERIFY_ERROR_NONE = 0,
        VERIFY_ERROR_LOGIN_PARAM = 1,
        VERIFY_ERROR_LOGIN_PASSWORD = 2,
        VERIFY_ERROR_GAME_VERIFY = 5,
        VERIFY_ERROR_GAME_OVERLOAD = 6,
    };
    enum class ErrorCodeConnect : int32_t { CONNECT_ERROR_NONE = 0, CONNECT_ERROR_UNUSUAL = 1, CONNECT_ERROR_TIMEOUT = 2 };

    static constexpr const char* kLoginPanel = "ui_login_panel";
    static constexpr const char* kLastServerKey = "LastServer";
    // The account of a login with an SDK login result.
    static constexpr const char* kSdkAccount = "undefined";

    // The manager, or none before it started.
    static LoginManager* Instance();

    LoginDelegate<> LoginSuccessHandler;  // after each successful login, before the watcher and gate
    LoginDelegate<> GameReadyHandler;     // for the scripts; nothing invokes it
    LoginDelegate<bool> LoginVerifiedHandler;  // the outcome of every LoginRep
    LoginDelegate<bool> GameVerifiedHandler;   // the outcome of every TokenLoginRep
    bool LoginInited = false;
    // What the next LoginReq sends. Never logged.
    std::string Account;
    std::string Password;
    ErrorCodeConnect errorcode_connect = ErrorCodeConnect::CONNECT_ERROR_NONE;
    ErrorCodeVerify errorcode_verify = ErrorCodeVerify::VERIFY_ERROR_NONE;
    // The held ticket's account id; 0 while no ticket is held.
    uint64_t Accid() const { return _token ? _token->accid() : 0; }
    bool HasToken() const { return _token.has_value(); }

    void ShowLoginPanel();
    // Clears the player's values and vars and starts the login task.
    void Login();
    void Relogin();
    void LoginVerifyReq();
    void GameVerifyReq(bool first);
    void OnLoginVerifyRep(bool success, const Packet::Token* token);
    void OnGameVerifyRep(bool success);
    void QueueToEnterGame(int32_t leftnum);
    void ReadyToEnterGame();
    void WaitToEnterGame();
    // Logout with the return to the update check.
    void Logout();
    // Logout that stays in the current scene.
    void UnLogin();
    void OnLogout(int32_t reason);
    // SDK logout without waiting for its answer, then the return to the update check.
    void JumpToCheckUpdate();
    void InternalJumpToCheckUpdate();
    void CloseLogin();
    void SwitchAccount();
    void ExitGame();
    void ForceLogOut();
    bool IsInGame() const;
    void CheckIsSupportThirdPay(const std::string& userId);
    // A test hook for failure reporting: raises the null-reference failure to the calling script.
    [[noreturn]] void TestCSharpException();

    bool isReturning() const { return _isLogout; }
    UI_Login_Panel_Update* loginPanel() const;
    ProcessAutoReloginWait* reloginWatcher() const { return _auto_relogin_processor.get(); }
    ProcessGameEnter* gate() const { return _entergame_processor.get(); }

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Installs the receivers of the login, role, session and server-time messages.
    static void InstallMessageReceivers();
    // Registers the login screens' component types by name, for their templates.
    static void RegisterComponentTypes();

private:
    engine::Task LoginTask();
    engine::Task ReloginTask();
    engine::Task ReturnToLauncher();
    void ShowVerifyFailure();
    void ShowReloginNetworkFailure();
    void CloseWatcherAndGate();
    ProcessGameEnter& Gate();

    std::optional<Packet::Token> _token;
    std::shared_ptr<ProcessAutoReloginWait> _auto_relogin_processor;
    std::shared_ptr<ProcessGameEnter> _entergame_processor;
    engine::Ref<UI_Login_Panel_Update> m_LoginUI;
    bool _isLogout = false;
};

// The receiver of the login replies and notices.
class LoginMessageReceiver : public VoskGame::Network::ILoginMessageSink {
public:
    void OnLoginRep(const Packet::LoginRep& msg) override;
    void OnTokenLoginRep(const Packet::TokenLoginRep& msg) override;
    void OnLogoutNtf(const Packet::LogoutNtf& msg) override;
    void OnGameReadyNtf(const Packet::GameReadyNtf& msg) override;
    void OnQueueInfoSync(const Packet::QueueInfoSync& msg) override;
};
