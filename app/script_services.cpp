// What the scripts' entry points and the login flow reach above the core: the word filter, the
// server list and switch file, the server clock and session records, the update component's
// silent mode, and the shared dialogs the login flow shows.
#include <memory>
#include <stdexcept>

#include "app/wiring.h"
#include "battle/battle_presenters.h"
#include "core/client_hooks.h"
#include "core/lua_helper.h"
#include "launch/launch_config.h"
#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"
#include "login/login_hooks.h"
#include "login/player.h"
#include "login/server_time.h"
#include "ui/message_box.h"
#include "ui/waiting_panel.h"
#include "widgets/word_filter.h"
#include "world/game_town_scene_control.h"
#include "world/game_town_shader_control.h"
#include "world/guild_scene.h"

namespace ClientWiring {

namespace {

using ClientFramework::ScriptObject;

// Forwards the core's clock interface to ServerTime, so the core needs no knowledge of the login
// code that holds the time.
class ServerClock : public ClientFramework::IServerClock {
public:
    uint64_t GetCurTime() override { return ServerTime::GetCurTime(); }
    uint64_t GetCurLocalTime() override { return ServerTime::GetCurLocalTime(); }
};

// Answers the scripts' questions about the server list and the switch file from the launch code's
// current state, keeping no copy of its own.
class LaunchFiles : public ClientFramework::ILaunchFiles {
public:
    std::string GetServerNameByID(int32_t id) override {
        // The first entry with the id wins. A known server without a name gives an empty text,
        // while an unknown id gives the word "Error", so callers can tell the two apart.
        for (const auto& server : ServerListConfig::Instance().GetServerList())
            if (server.id == id) return server.name.value_or("");
        return "Error";
    }
    std::string DebugFilePath() override {
        LaunchManager& launch = LaunchManager::Instance();
        // The path is built from the group's name, so it cannot be formed before the launch
        // manager has a group; callers must expect an exception until then.
        if (!launch.group()) throw std::runtime_error(ClientFramework::LuaHelper::kLaunchFilesMissing);
        // The path is the group's name, a slash and the switch file's name. LocalPath may refuse
        // it, and that also ends in an exception, not in an empty path.
        std::optional<std::string> path = launch.LocalPath(launch.group()->group + "/" + LaunchManager::kDebugFile);
        if (!path) throw std::runtime_error("the switch file's path is refused");
        return *path;
    }
};

// Wraps the Lua side of the player and guild records for the core, looking up the current record
// on each call.
class SessionRecords : public ClientFramework::ISessionRecords {
public:
    ScriptObject GetMe() override { return ScriptObject::Of(&Player::Self().GetLua()); }
    ScriptObject GetMyGuild() override { return ScriptObject::Of(&Guild::Self().GetLua()); }
};

// The hub scenes' current controllers, none while a kind has none.
class SceneControllers : public ClientFramework::ISceneControllers {
public:
    // Each getter asks for the instance again, so no controller is held here across a scene
    // change.
    engine::Object* GetGameTownSceneControl() override { return GameTownSceneControl::GetInst(); }
    engine::Object* GetGameTownShaderControl() override { return GameTownShaderControl::GetInst(); }
    engine::Object* GetHomeSceneControl() override { return GameHomeSceneControl::GetInst(); }
    engine::Object* GetGuildSceneControl() override { return GameGuildSceneControl::GetInst(); }
};

// The login flow's boxes close before their action runs.
BoxAction Closing(std::function<void()> action) {
    // The box is closed first, so this close cannot fall on a box that the action itself opens. An
    // empty action is allowed, and the button then only closes.
    return [action = std::move(action)] {
        if (UI_MessageBox_Manager* boxes = UI_MessageBox_Manager::Existing()) boxes->CloseUI();
        if (action) action();
    };
}

// Fills the login flow's dialog hooks, which lets that flow show boxes and the waiting overlay
// without depending on the UI classes.
void InstallLoginDialogs() {
    auto& login = LoginHooks::Get();
    login.showMessageBoxOK = [](const std::string& text, std::function<void()> onOk, bool okIcon) {
        UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("", text, Closing(std::move(onOk)), "", "", okIcon, true, true);
    };
    login.showMessageBoxOKCancel = [](const std::string& text, std::function<void()> onOk, std::function<void()> onCancel,
                                      bool showCancel) {
        // Both buttons go through Closing, so cancelling also closes the box when the caller
        // passes no cancel action.
        UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel("", text, Closing(std::move(onOk)), Closing(std::move(onCancel)), {},
                                                                 {}, showCancel, "", "", true, true, true);
    };
    login.clearAllMessageBoxes = [] {
        // Clearing uses Existing() and tests it, so with no manager there is nothing to do.
        if (UI_MessageBox_Manager* boxes = UI_MessageBox_Manager::Existing()) boxes->ClearAll();
    };
    login.showWaiting = [](LoginWait kind, std::optional<float> delay) {
        UI_Waiting_Panel_Manager* overlay = UI_Waiting_Panel_Manager::GetInstance();
        // Without a delay the shorter call is made, which leaves the delay to the overlay; a given
        // 0 is still passed on as 0.
        if (delay)
            overlay->ShowUI(FloatType(kind), *delay);
        else
            overlay->ShowUI(FloatType(kind));
    };
    // Uses the same conversion of the kind as showWaiting, so a hide names the same kind as the
    // show it answers.
    login.hideWaiting = [](LoginWait kind) { UI_Waiting_Panel_Manager::GetInstance()->HideUI(FloatType(kind)); };
    login.closeWaiting = [] {
        if (UI_Waiting_Panel_Manager* overlay = UI_Waiting_Panel_Manager::Existing()) overlay->ClosedUI();
    };
}

}  // namespace

// Connects the core's script helpers and hooks to the implementations above; a script call that
// relies on one of these targets needs this to have run first.
void InstallScriptServices() {
    // The helper keeps the addresses of these objects, so they are static: they outlive this call,
    // and a second install hands out the same ones.
    static ServerClock clock;
    static SessionRecords session;
    static LaunchFiles launchFiles;
    static SceneControllers scenes;
    auto& helper = ClientFramework::LuaHelperTargets::Get();
    helper.scenes = &scenes;
    helper.launchFiles = &launchFiles;
    helper.serverClock = &clock;
    helper.session = &session;
    helper.hasFilterWord = [](std::string_view text) { return WordFilter::Instance().HasFilterWord(text); };
    helper.hasNontext = [](std::string_view text) { return WordFilter::Instance().HasNontext(text); };
    helper.filterWord = [](std::string_view text, char32_t mask) { return WordFilter::Instance().Filter(text, mask); };
    // The flag is read at each call, so a change made after the install is still seen.
    ClientHooks::Get().isIOSSPMode = [] { return ResourceUpdateModule::IsIOSSPMode; };
    InstallLoginDialogs();
    BattlePresenters::Install();
}

}  // namespace ClientWiring
