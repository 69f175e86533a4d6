#include "login/role_controller.h"

#include <algorithm>

#include "core/util_call.h"
#include "engine/log.h"
#include "engine/text/format.h"
#include "login/login_hooks.h"
#include "login/player.h"
#include "net/net.h"
#include "net/packet_id.h"
#include "resources/language_service.h"

using VoskGame::Network::Net;

namespace {
std::string Hint(int32_t id) { return LanguageService::Instance().GetFromFileWithParam(TextType::HINT, id); }

// Hint 38; its OK logs the SDK account out.
void ShowEnterFailure() { LoginHost::ShowOK(Hint(38), [] { LoginHost::SdkLogout(); }); }
}  // namespace

std::shared_ptr<RoleController> RoleController::Instance() {
    static std::shared_ptr<RoleController> instance = std::make_shared<RoleController>();
    return instance;
}

void RoleController::ListRole() {
    engine::Log::Info("列举角色列表...");
    LoginHost::ShowWaiting(LoginWait::NETCONNECTING);
    Net::Instance()->Send(Packet::LISTROLE_REQ, Packet::ListRoleReq(), 1);
}

void RoleController::OnListRoleResponse(const std::vector<Packet::ListRoleRep::RoleInfo>& rolelist) {
    _rolelist = rolelist;
    if (!_rolelist->empty()) {
        SelectRoleToEnterGame(_rolelist->front().id());
        return;
    }
    LoginHost::HideWaiting(LoginWait::NETCONNECTING);
    ClientFramework::CallMethod("EnterGame", "Enter", false);
}

void RoleController::CreateRole(const std::string& nickname, int32_t role) {
    engine::Log::Info(engine::text::Format("创建角色{0}...", nickname));
    LoginHost::ShowWaiting(LoginWait::NETCONNECTING, 0.0f);
    _nickname = nickname;
    Packet::CreateRoleReq req;
    req.set_nickname(nickname);
    req.set_role(role);
    Net::Instance()->Send(Packet::CREATEROLE_REQ, req, 1);
}

void RoleController::OnCreateRoleResponse(uint64_t roleid) { SelectRoleToEnterGame(roleid); }

void RoleController::RemoveRole(uint64_t roleid) {
    engine::Log::Info(engine::text::Format("删除角色{0}...", roleid));
    Packet::RemoveRoleReq req;
    req.set_roleid(roleid);
    Net::Instance()->Send(Packet::REMOVEROLE_REQ, req, 1);
}

void RoleController::OnRemoveRoleResponse(uint64_t roleid) {
    if (!_rolelist) return;
    auto it = std::find_if(_rolelist->begin(), _rolelist->end(), [roleid](const auto& r) { return r.id() == roleid; });
    if (it != _rolelist->end()) _rolelist->erase(it);
}

void RoleController::SelectRoleToEnterGame(uint64_t roleid) {
    Player::Self().Id = roleid;
    engine::Log::Info(engine::text::Format("登陆角色{0}...", roleid));
    Packet::EnterRoleReq req;
    req.set_roleid(roleid);
    Net::Instance()->Send(Packet::ENTERROLE_REQ, req, 1);
}

void RoleReplyReceiver::OnListRoleRep(const Packet::ListRoleRep& msg) {
    switch (msg.errcode()) {
        case Packet::ListRoleRep::SUCCESS:
            engine::Log::Info("列举角色成功");
            RoleController::Instance()->OnListRoleResponse({msg.rolelist().begin(), msg.rolelist().end()});
            return;
        case Packet::ListRoleRep::PARAM_ERROR:
            engine::Log::Info("列举角色失败，参数错误");
            break;
        case Packet::ListRoleRep::UNKNOWN_ERROR:
            engine::Log::Info("列举角色失败，未知错误");
            break;
        default:
            return;
    }
    // A failed list would leave the input blocked with nothing on screen: take the request down
    // and say that entering failed.
    LoginHost::HideWaiting(LoginWait::NETCONNECTING);
    ShowEnterFailure();
}

void RoleReplyReceiver::OnCreateRoleRep(const Packet::CreateRoleRep& msg) {
    switch (msg.errcode()) {
        case Packet::CreateRoleRep::SUCCESS:
            engine::Log::Info("创建角色成功");
            RoleController::Instance()->OnCreateRoleResponse(msg.roleid());
            LoginHost::SdkRoleCreate(msg.roleid(), msg.nickname(), msg.create_time());
            return;
        case Packet::CreateRoleRep::PARAM_ERROR:
            LoginHost::ShowOK(Hint(42));
            engine::Log::Info("创建角色失败，参数错误");
            LoginHost::HideWaiting(LoginWait::NETCONNECTING);
            return;
        case Packet::CreateRoleRep::UNKNOWN_ERROR:
            LoginHost::ShowOK(Hint(43));
            engine::Log::Info("创建角色失败，未知错误");
            LoginHost::HideWaiting(LoginWait::NETCONNECTING);
            return;
        default:
            return;
    }
}

void RoleReplyReceiver::OnRemoveRoleRep(const Packet::RemoveRoleRep& msg) {
    switch (msg.errcode()) {
        case Packet::RemoveRoleRep::SUCCESS:
            engine::Log::Info("删除角色成功");
            RoleController::Instance()->OnRemoveRoleResponse(msg.roleid());
            return;
        case Packet::RemoveRoleRep::PARAM_ERROR:
            engine::Log::Info("删除角色失败，参数错误");
            return;
        case Packet::RemoveRoleRep::UNKNOWN_ERROR:
            engine::Log::Info("删除角色失败，未知错误");
            return;
        default:
            return;
    }
}

void RoleReplyReceiver::OnEnterRoleRep(const Packet::EnterRoleRep& msg) {
    switch (msg.errcode()) {
        case Packet::EnterRoleRep::SUCCESS:
            engine::Log::Info("进入游戏成功");
            ClientFramework::CallMethod("EnterGame", "Enter", true);
            Player::Self().OnLogin();
            LoginHost::SdkRoleLogin();
            return;
        case Packet::EnterRoleRep::PARAM_ERROR:
            LoginHost::HideWaiting(LoginWait::NETCONNECTING);
            engine::Log::Info("进入游戏失败，参数错误");
            break;
        case Packet::EnterRoleRep::UNKNOWN_ERROR:
            LoginHost::HideWaiting(LoginWait::NETCONNECTING);
            engine::Log::Info("进入游戏失败，未知错误");
            break;
        default:
            break;
    }
    ShowEnterFailure();
}
