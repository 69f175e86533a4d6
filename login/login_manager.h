#pragma once
// The login and session manager: its return to the update check drives the launch-cycle reset.
#include "core/base.h"
#include "core/game_module.h"
#include "engine/task.h"

class LoginManager : public Manager {
public:
    static LoginManager* Instance();

    // Logged in and out of "Scenes_Login".
    bool IsInGame() const;
    void Logout();
    void JumpToCheckUpdate();
    void InternalJumpToCheckUpdate();
    void ShowLoginPanel();
    bool isReturning() const { return m_bIsLogout; }

    void Start() override;
    void OnDestroy() override;

private:
    engine::Task ReturnToLauncher();
    bool m_bIsLoginInit = false;
    bool m_bIsLogout = false;
};

// The role list, creation and entry; a game module with no operations of its own yet.
class RoleController : public ClientFramework::GameModule {
public:
    static std::shared_ptr<RoleController> Instance();
};
