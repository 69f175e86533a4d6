#include "login/login_manager.h"

#include "core/debug_log.h"
#include "core/game_manager.h"
#include "engine/world.h"
#include "net/messages.pb.h"
#include "net/net.h"
#include "net/packet_id.h"
#include "resources/resource_manager.h"

namespace {
engine::Ref<LoginManager> g_instance;
}

LoginManager* LoginManager::Instance() { return g_instance.get(); }

void LoginManager::Start() { g_instance = this; }

void LoginManager::OnDestroy() {
    if (g_instance.get() == this) g_instance.reset();
}

bool LoginManager::IsInGame() const {
    return m_bIsLoginInit && !engine::SceneManager::GetSceneByName("Scenes_Login");
}

void LoginManager::Logout() {
    // The logout request is not kept for retransmission: the connection closes right after it.
    if (auto* net = VoskGame::Network::Net::Instance()) {
        net->Send(Packet::LOGOUT_REQ, Packet::LogoutReq(), 0);
        net->Disconnect();
    }
    InternalJumpToCheckUpdate();
}

void LoginManager::JumpToCheckUpdate() { InternalJumpToCheckUpdate(); }

void LoginManager::InternalJumpToCheckUpdate() {
    if (m_bIsLogout) return;
    m_bIsLogout = true;
    m_bIsLoginInit = false;
    if (auto* resources = ClientFramework::ResourceManager::GetInst()) {
        resources->m_bIsResourceLoadOk = false;
        resources->m_bIsResourceLoading = false;
    }
    StartCoroutine(ReturnToLauncher());
}

engine::Task LoginManager::ReturnToLauncher() {
    if (auto* gm = AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game))
        co_await gm->Reset();
    engine::SceneManager::LoadScene("Scenes_Launcher");
    m_bIsLogout = false;
}

void LoginManager::ShowLoginPanel() {
    if (!engine::SceneManager::GetSceneByName("Scenes_Login")) return;
    if (auto* gm = AppFacade::Instance().AddManager<ClientFramework::GameManager>(ManagerName::Game)) gm->Init();
    m_bIsLoginInit = true;
}

std::shared_ptr<RoleController> RoleController::Instance() {
    static std::shared_ptr<RoleController> instance = std::make_shared<RoleController>();
    return instance;
}
