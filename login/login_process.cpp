#include "login/login_process.h"

#include <functional>
#include <vector>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/text/format.h"
#include "launch/client.h"
#include "login/login_hooks.h"
#include "login/login_manager.h"
#include "login/login_queue_ui.h"
#include "login/role_controller.h"
#include "net/net.h"
#include "net/network_helper.h"
#include "net/packet_id.h"
#include "resources/language_service.h"

using VoskGame::Network::Net;

namespace {

uint64_t Now() { return VoskGame::Util::NetworkHelper::GetMonotonicTickCount(); }

// A lost-connection callback, attached for the life of this object (also when its task is stopped).
class DisconnectListening {
public:
    explicit DisconnectListening(std::function<void()> fn) : m_net(Net::Instance()) {
        m_token = m_net->AddDisconnectHandler(std::move(fn));
    }
    ~DisconnectListening() {
        if (Net* net = m_net.get()) net->RemoveDisconnectHandler(m_token);
    }
    DisconnectListening(const DisconnectListening&) = delete;
    DisconnectListening& operator=(const DisconnectListening&) = delete;

private:
    engine::Ref<Net> m_net;
    int m_token = 0;
};

// A verifying phase's two callbacks: the lost connection and the verdict.
class Listening {
public:
    Listening(VerifyWait* phase, LoginDelegate<bool>& verdicts)
        : m_disconnect([phase] { phase->OnDisconnect(); }), m_verdicts(&verdicts), m_manager(LoginManager::Instance()) {
        m_verdict = verdicts.Add([phase](bool success) { phase->OnVerified(success); });
    }
    ~Listening() {
        if (m_manager.get()) m_verdicts->Remove(m_verdict);
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

private:
    DisconnectListening m_disconnect;
    LoginDelegate<bool>* m_verdicts;
    engine::Ref<LoginManager> m_manager;
    int m_verdict = 0;
};

}  // namespace

std::string QueueHintText(int32_t waitnum) { return LanguageService::Instance().GetFromFileWithParam(TextType::HINT, 39, waitnum); }

// ---- verifying phases ----

void VerifyWait::Reset() {
    _last_time = 0;
    _closed = false;
    _status = Status::NONE;
    _errorcode = ErrorCode::ERROR_NONE;
}

engine::Task VerifyWait::WaitVerdict(uint64_t timeoutMs, Texts texts) {
    for (;;) {
        co_await engine::NextFrame();
        if (_status == Status::VERIFIED_SUCCESS) {
            _errorcode = ErrorCode::ERROR_NONE;
            engine::Log::Info(texts.success);
            break;
        }
        if (_status == Status::VERIFIED_FAILED) {
            _errorcode = ErrorCode::ERROR_VERIFY;
            engine::Log::Info(texts.failed);
            break;
        }
        if (Now() > _last_time + timeoutMs) {
            _errorcode = ErrorCode::ERROR_NETWORK;
            engine::Log::Info(texts.timeout);
            break;
        }
        if (_closed) break;
    }
    if (_closed) {
        _errorcode = ErrorCode::ERROR_NETWORK;
        engine::Log::Info(texts.closed);
    }
}

engine::Task ProcessLoginVerify::Start() {
    Reset();
    LoginManager* manager = LoginManager::Instance();
    Net* net = Net::Instance();
    // The hub shuffles the list it is given; the copy keeps the client's order.
    std::vector<std::string> urls = Client::LoginUrls;
    engine::Log::Info("登录服务器连接中...");
    co_await net->Open(std::move(urls));
    if (!net->Connected() || !manager) {
        _errorcode = ErrorCode::ERROR_NETWORK;
        engine::Log::Info("登录服务器连接失败");
        co_return;
    }
    engine::Log::Info("登录服务器连接成功");
    Listening listening(this, manager->LoginVerifiedHandler);
    engine::Log::Info("登录服务器验证中...");
    manager->LoginVerifyReq();
    _last_time = Now();
    co_await WaitVerdict(kVerifyTimeout, {"登录服务器验证成功", "登录服务器验证失败", "登录服务器验证超时", "登录服务器验证断开"});
}

engine::Task ProcessGameVerify::Start() {
    std::vector<std::string> urls = Client::GameUrls;
    for (size_t i = 0; i + 1 < urls.size(); ++i) {
        size_t j = size_t(engine::Random::Range(int(i), int(urls.size())));
        std::swap(urls[i], urls[j]);
    }
    // No address at all, or none that can be tried, is a network failure, never a success.
    Reset();
    _errorcode = ErrorCode::ERROR_NETWORK;
    for (const std::string& entry : urls) {
        std::string host;
        int32_t port = 0;
        if (!Net::SplitAddress(entry, host, port)) {
            engine::Log::Warning("[Login] game server address without a decimal port skipped: " + entry);
            Reset();
            _errorcode = ErrorCode::ERROR_NETWORK;
            continue;
        }
        Reset();
        co_await Verify(host, port);
        if (_errorcode == ErrorCode::ERROR_NONE) break;
        if (_errorcode == ErrorCode::ERROR_VERIFY) {
            LoginManager* manager = LoginManager::Instance();
            if (!manager || manager->errorcode_verify != LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_OVERLOAD) break;
        }
    }
}

engine::Task ProcessGameVerify::Verify(std::string host, int32_t port) {
    LoginManager* manager = LoginManager::Instance();
    Net* net = Net::Instance();
    engine::Log::Info(engine::text::Format("游戏服务器[{0}:{1}]连接中...", host, port));
    co_await net->Open(host, port);
    if (!net->Connected() || !manager) {
        _errorcode = ErrorCode::ERROR_NETWORK;
        engine::Log::Info(engine::text::Format("游戏服务器[{0}:{1}]连接失败", host, port));
        co_return;
    }
    engine::Log::Info(engine::text::Format("游戏服务器[{0}:{1}]连接成功", host, port));
    Listening listening(this, manager->GameVerifiedHandler);
    engine::Log::Info("游戏服务器验证中...");
    manager->GameVerifyReq(true);
    _last_time = Now();
    co_await WaitVerdict(kVerifyTimeout, {"游戏服务器验证成功", "游戏服务器验证失败", "游戏服务器验证超时", "游戏服务器验证断开"});
}

void ProcessGameReverify::OnVerified(bool success) {
    VerifyWait::OnVerified(success);
    // Straight from the reply handler: a numbered send between the restore and the resend would
    // go out twice.
    if (success && !_resent) {
        Net::Instance()->RetransCmd();
        _resent = true;
    }
}

engine::Task ProcessGameReverify::Start() {
    Reset();
    _resent = false;
    LoginManager* manager = LoginManager::Instance();
    if (!manager) {
        _errorcode = ErrorCode::ERROR_NETWORK;
        co_return;
    }
    Net* net = Net::Instance();
    Listening listening(this, manager->GameVerifiedHandler);
    engine::Log::Info("游戏服务器重新连接中...");
    net->ResetSeqAndWaitRestore();
    co_await net->Connect();
    if (!net->Connected()) {
        _errorcode = ErrorCode::ERROR_NETWORK;
        engine::Log::Info("游戏服务器重新连接失败");
        co_return;
    }
    engine::Log::Info("游戏服务器重新连接成功");
    engine::Log::Info("游戏服务器重新验证中...");
    net->SetUseReverifyingSeq(true);
    manager->GameVerifyReq(false);
    net->SetUseReverifyingSeq(false);
    _last_time = Now();
    co_await WaitVerdict(kVerifyTimeout,
                         {"游戏服务器重新验证成功", "游戏服务器重新验证失败", "游戏服务器重新验证超时", "游戏服务器重新验证断开"});
}

engine::Task ProcessDataRetrans::Start() {
    if (!_already) Net::Instance()->RetransCmd();
    _success = true;
    co_await engine::NextFrame();
}

// ---- enter-game gate ----

void ProcessGameEnter::Wait() {
    if (_status == Status::NONE) _status = Status::WAIT;
}

void ProcessGameEnter::Queue(int32_t waitnum) {
    _wait_number = waitnum;
    if (_status == Status::NONE || _status == Status::WAIT) _status = Status::QUEUE;
}

void ProcessGameEnter::Ready() {
    if (_status != Status::CANCEL) _status = Status::READY;
}

void ProcessGameEnter::Close() { _status = Status::CANCEL; }

void ProcessGameEnter::QueueInfoReq() { Net::Instance()->Send(Packet::QUEUEINFO_REQ, Packet::QueueInfoReq(), 1); }

engine::Task ProcessGameEnter::Start() {
    if (_status == Status::WAIT) co_await StartWait();
    if (_status == Status::QUEUE) co_await StartQueue();
    if (_status == Status::READY) RoleController::Instance()->ListRole();
}

engine::Task ProcessGameEnter::StartWait() {
    engine::Log::Info("游戏等待开始");
    LoginHost::ShowWaiting(LoginWait::NETCONNECTING);
    while (_status == Status::WAIT) co_await engine::NextFrame();
    LoginHost::HideWaiting(LoginWait::NETCONNECTING);
    engine::Log::Info("游戏等待结束");
}

engine::Task ProcessGameEnter::StartQueue() {
    engine::Log::Info("游戏排队开始");
    // The panel may outlive the gate: its cancel holds the gate weakly.
    std::weak_ptr<ProcessGameEnter> self = weak_from_this();
    LoginQueueUI::Instance().ShowLoginQueueUI(QueueHintText(_wait_number), [self](engine::GameObject*) {
        if (auto gate = self.lock()) gate->Close();
        if (LoginManager* manager = LoginManager::Instance()) manager->UnLogin();
    });
    _last_time_sync = _last_time_refresh = Now();
    while (_status == Status::QUEUE) {
        co_await engine::NextFrame();
        if (_status != Status::QUEUE) break;
        uint64_t now = Now();
        if (now > _last_time_refresh + kPannelRefreshInterval) {
            LoginQueueUI::Instance().UpdateContent(QueueHintText(_wait_number));
            _last_time_refresh = now;
        }
        if (now > _last_time_sync + kQueueSyncInterval) {
            QueueInfoReq();
            _last_time_sync = now;
        }
    }
    LoginQueueUI::Instance().CloseNoticeUI();
    engine::Log::Info("游戏排队结束");
}

// ---- re-login watcher ----

engine::Task ProcessAutoReloginWait::Start() {
    _canceled = false;
    _closed = false;
    engine::Log::Info("等待自动重登开始");
    {
        DisconnectListening listening([this] { OnDisconnect(); });
        while (!_closed && !_canceled) co_await engine::NextFrame();
    }
    engine::Log::Info("等待自动重登结束");
    if (!_canceled)
        if (LoginManager* manager = LoginManager::Instance()) manager->Relogin();
}
