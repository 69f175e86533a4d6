/*
 * Fills hook tables, factory lists and switches with small functions through which one part of the
 * client calls another. Install does the whole set-up and calls InstallSdkLoginSide and
 * InstallScriptServices on the way. Managers are looked up inside the lambdas, at call time, so
 * storing a hook does not need its target to exist yet. Where a lookup may give null, the lambda
 * tests it and then does nothing or returns a plain default such as false, null or an empty
 * string.
 */
#include "app/wiring.h"

#include <memory>

#include "app/dev_server_list.h"
#include "battle/battle_camera.h"
#include "battle/dialogue_scene_test.h"
#include "battle/velt_actor_ctrl.h"
#include "battle/velt_battle_engine.h"
#include "battle/velt_cmt_base.h"
#include "battle/world_services.h"
#include "bindings/bindings.h"
#include "core/lua_manager.h"
#include "core/client_hooks.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/input_manager.h"
#include "core/script_timer.h"
#include "core/thread_manager.h"
#include "core/timeline_module.h"
#include "device/audio_manager.h"
#include "device/device_services.h"
#include "device/device_tool.h"
#include "device/sdk_manager.h"
#include "device/sdk_push.h"
#include "device/share_manager.h"
#include "engine/lua/script_files.h"
#include "launch/bundle_load_manager.h"
#include "core/string_const.h"
#include "launch/debug_config.h"
#include "launch/launch_config.h"
#include "launch/launch_flow.h"
#include "launch/launch_hooks.h"
#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"
#include "login/login_hooks.h"
#include "login/login_manager.h"
#include "login/login_scene_ctrl.h"
#include "login/notice_config.h"
#include "login/player.h"
#include "login/role_controller.h"
#include "login/server_time.h"
#include "resources/asset_bundle_module.h"
#include "net/message_manager.h"
#include "net/net.h"
#include "resources/download_manager.h"
#include "core/service_hooks.h"
#include "resources/language_service.h"
#include "resources/pool_module.h"
#include "resources/resource_manager.h"
#include "ui/dialog_hooks.h"
#include "ui/lua_behaviour.h"
#include "ui/message_box.h"
#include "ui/panel_manager.h"
#include "ui/ui_hooks.h"
#include "ui/world_reads.h"
#include "ui/waiting_panel.h"
#include "widgets/widget_types.h"
#include "widgets/word_filter.h"
#include "world/camera_module.h"
#include "world/doll_control.h"
#include "world/game_town_scene_control.h"
#include "world/scene_scheduler.h"
#include "world/world_hooks.h"
#include "world/world_types.h"

namespace ClientWiring {

namespace {

// Wraps a module that is owned elsewhere in a shared_ptr whose deleter does nothing, so dropping
// the last reference leaves the object alive. The module must outlive the pointers made from it.
template <class T>
std::shared_ptr<ClientFramework::GameModule> Unowned(T* module) {
    return std::shared_ptr<ClientFramework::GameModule>(module, [](ClientFramework::GameModule*) {});
}

void RegisterManagers(AppFacade& f) {
    f.AddManager<LoginManager>(ManagerName::LoginManager);
    f.AddManager<ClientFramework::LuaManager>(ManagerName::Lua);
    f.AddManager<SceneSchedulerNative>(ManagerName::SceneScheduler);
    f.AddManager<BundleLoadManager>(ManagerName::BundleManager);
    f.AddManager<ClientFramework::PanelManager>(ManagerName::Panel);
    f.AddManager<TimerManager>(ManagerName::Timer);
    f.AddManager<ClientFramework::ResourceManager>(ManagerName::Resource);
    f.AddManager<ThreadManager>(ManagerName::Thread);
    f.AddManager<ClientFramework::GameManager>(ManagerName::Game);
    f.AddManager<ClientFramework::InputManager>(ManagerName::UserInput);
    f.AddManager<AudioManager>(ManagerName::AudioMgr);
    f.AddManager<SDKPushXG>(ManagerName::PushMgr);
    f.AddManager<VoskShareManager>(ManagerName::VoskShareManager);
    f.AddManager<ClientFramework::DownloadManager>(ManagerName::DownloadManager);
}

// Asks the facade afresh on each call instead of keeping a pointer. The result may be null, and
// resetCameraModule tests it before use.
ClientFramework::GameManager* Game() {
    return AppFacade::Instance().GetManager<ClientFramework::GameManager>(ManagerName::Game);
}

}  // namespace

void Install() {
    // Stores the function without calling it, so no manager is added by this line. They are added
    // when the stored function is called with a facade.
    StartUpManagers::Register() = RegisterManagers;

    auto& modules = ClientFramework::GameManager::ModuleMakers();
    // The makers below are appended, so without this a second Install would list the modules
    // twice.
    modules.clear();
    // A maker runs only when called, and one that uses make_shared builds a new module each time.
    // MessageManager instead hands out its single instance through Unowned, so releasing the
    // module list does not delete it.
    modules.emplace_back("PoolModule", [] { return std::make_shared<GameBase::PoolModule>(); });
    modules.emplace_back("MessageManager", [] { return Unowned(MessageManager::Instance()); });
    modules.emplace_back("RoleController", [] { return std::shared_ptr<ClientFramework::GameModule>(RoleController::Instance()); });
    modules.emplace_back("CameraModule", [] { return std::make_shared<CameraModule>(); });
    modules.emplace_back("TimelineModule", [] { return std::make_shared<TimelineModule>(); });
    modules.emplace_back("ScalableScriptTimer", [] { return std::make_shared<ScalableScriptTimer>(); });
    modules.emplace_back("NormalScriptTimer", [] { return std::make_shared<NormalScriptTimer>(); });

    auto& h = ClientHooks::Get();
    // With no resource manager the answer is false, the same as while resources are still loading.
    h.resourcesLoaded = [] {
        auto* r = ClientFramework::ResourceManager::GetInst();
        return r && r->m_bIsResourceLoadOk;
    };
    // The callback moves on to the resource manager. If there is none, it is dropped without being
    // run, so a caller cannot take its call for granted.
    h.loadResources = [](std::function<void()> done) {
        if (auto* r = ClientFramework::ResourceManager::GetInst()) r->LoadResource(std::move(done));
    };
    h.resetResourceManager = [] { ClientFramework::ResourceManager::Reset(); };
    h.clearTextTables = [] { LanguageService::Instance().Clear(); };
    // The hook speaks in plain integers and the cast to TextType checks no range, so the type
    // passed must already be a value of that enum.
    CoreServiceHooks::Get().tableText = [](int32_t type, int32_t id) {
        return LanguageService::Instance().Find(TextType(type), id);
    };
    ClientFramework::IScriptSource::SetInstance(&ClientFramework::ResourceManager::ScriptSource());
    ClientFramework::ResourceManager::ActorMaker() = [](engine::GameObject* go, GameBase::ReleaseFunc release, int32_t formation,
                                                        int32_t force) -> GameBase::PoolCtrl* {
        auto* actor = go->GetComponent<VeltActorCtrl>();
        // The object may already carry the component, for example when it is used again. Adding
        // one without looking first would leave two controllers on the same actor.
        if (!actor) actor = go->AddComponent<VeltActorCtrl>();
        // Set before Initialize, so the release function is in place for whatever Initialize does.
        actor->SetReleaseFunc(std::move(release));
        actor->Initialize(formation, force);
        return actor;
    };
    VeltWorldServices::Install();
    h.isInGame = [] { return LoginManager::Instance() && LoginManager::Instance()->IsInGame(); };
    h.logout = [] {
        if (auto* login = LoginManager::Instance()) login->Logout();
    };
    h.jumpToCheckUpdate = [] {
        if (auto* login = LoginManager::Instance()) login->JumpToCheckUpdate();
    };
    h.checkAppState = [](std::function<void()> finish) { return LaunchManager::Instance().CheckAppState(std::move(finish)); };
    // Both steps can come back empty, the game manager or its camera module, and then there is
    // nothing to reset.
    h.resetCameraModule = [] {
        if (auto* gm = Game())
            if (auto* camera = gm->GetGameModule<CameraModule>("CameraModule")) camera->ResetModule();
    };
    h.isLoadingAB = [] {
        auto* bundles = AssetBundleModule::GetInst();
        return bundles && bundles->IsLoadingAB();
    };
    h.resetBundleModule = [] {
        if (auto* bundles = AssetBundleModule::GetInst()) bundles->AssetBundleModuleReset();
    };
    h.forgetLauncherLanguage = [] { StringConst::Reset(); };
    h.initWordFilter = [] { return WordFilter::Instance().Initialize(); };
    h.releaseWordFilter = [] { WordFilter::Instance().Release(); };

    DeviceServices::Install();
    // The launch flow: the notices are the login flow's.
    auto& launch = LaunchHooks::Get();
    launch.netClose = [] {
        if (auto* net = VoskGame::Network::Net::Instance()) net->Close();
    };
    launch.checkNoticeExist = [](int32_t type) { return NoticeConfig::Instance().CheckNoticeExist(NoticeInfoType(type)); };
    launch.showNoticeUI = [](int32_t type, std::function<void()> onConfirm, const std::string& buttonText,
                             const std::string& address, bool manual) {
        // Adapts the callback: the notice passes an object that onConfirm does not take. The test
        // is needed because calling an empty std::function throws, and a notice may come without
        // an action.
        auto action = [onConfirm](engine::GameObject*) {
            if (onConfirm) onConfirm();
        };
        return NoticeConfig::Instance().ShowNoticeUI(NoticeInfoType(type), action, buttonText, address, manual);
    };
    launch.clearNoticeVersion = [] { NoticeConfig::ClearNoticeVersion(); };
    launch.applyGraphicLevel = &DeviceTool::ApplyGraphicLevel;
    launch.loadNotices = [](const std::string& path) { return NoticeConfig::Instance().Load(path); };
    launch.closeNoticeUI = [] { NoticeConfig::Instance().CloseNoticeUI(); };
    // This hook can only show a group, as the state passed on is fixed to true. Without a login
    // scene the call has no effect.
    launch.showLoginSceneGroup = [](int32_t type) {
        if (LoginSceneCtrl* scene = LoginSceneCtrl::GetInst()) scene->SetSceneObjectShowState(type, true);
    };
    launch.loginManagerExists = [] { return LoginManager::Instance() != nullptr; };
    launch.showLoginPanel = [] {
        if (LoginManager* login = LoginManager::Instance()) login->ShowLoginPanel();
    };
    LaunchFlow::Install();
    auto& switches = SDKManager::switches();
    // The switches ask DebugConfig again on each call, so a setting that changes after Install is
    // still seen. Copying the values here would freeze them.
    switches.isThirdPayOpen = [] { return DebugConfig::Instance().IsThirdPayOpen(); };
    switches.isWebActivityOpen = [] { return DebugConfig::Instance().IsWebActivityOpen(); };
    switches.admitted = &DebugConfig::DownloadedSwitchesAdmitted;
    switches.payDebugFlag = [] { return DebugConfig::Instance().PayDebugFlag(); };
    switches.payDebugValue = [] { return DebugConfig::Instance().GetPayDebugValue(); };
    switches.payCallbackUrl = [] { return DebugConfig::Instance().GetPayCallbackUrl(); };
    InstallSdkLoginSide();
    // The login screen reads the group's server list, converted once per load.
    auto& servers = LoginHooks::Get();
    servers.serverList = [] {
        // Starts at the largest 64-bit value so that the first call converts even at generation 0.
        // Then seen is 0 and later calls return the same pointer until the generation moves, say
        // to 1.
        static uint64_t seen = ~uint64_t(0);
        static std::shared_ptr<const std::vector<LoginServer>> converted;
        const ServerListConfig& list = ServerListConfig::Instance();
        if (seen != list.generation()) {
            // Builds a new vector instead of editing the old one: a caller still holding the
            // earlier shared_ptr keeps an unchanged list while it iterates.
            auto out = std::make_shared<std::vector<LoginServer>>();
            // A server without a name gets an empty one, so the login side has no optional to deal
            // with.
            for (const auto& s : list.GetServerList()) out->push_back({s.id, s.name.value_or(""), s.state, s.urls_login, s.urls_game});
            converted = std::move(out);
            // Noted last, so that a conversion that throws is tried again on the next call.
            seen = list.generation();
        }
        return converted;
    };
    servers.serverState = [](int32_t id) { return ServerListConfig::Instance().GetServerState(id); };
    servers.serverVersionWindow = [] {
        const ServerListConfig& list = ServerListConfig::Instance();
        // The order is minimum first, maximum second; the pair carries no names to tell them
        // apart.
        return std::pair{list.GetServerMinVersoin(), list.GetServerMaxVersoin()};
    };

    // The bundle manager is fetched when start-up calls this, not now. It must exist by then,
    // because its pointer is used directly.
    ClientFramework::ResourceManager::BundleStartUp() = [](std::function<void()> done) {
        BundleLoadManager::GetInst()->ABLoadMgrInit(std::move(done));
    };

    auto& b = AssetBundleModule::Hooks();
    b.isHighMemoryDevice = [] { return DeviceTool::MemoryLevel() == DeviceLevel::High; };
    b.isGCInThisLoading = [] { return SceneSchedulerNative::IsGCInThisLoading(); };
    b.actorRoot = [] { return VeltBattleEngine::GetActorRoot(); };
    b.skillRoot = [] { return VeltBattleEngine::GetSkillRoot(); };
    // A missing text becomes an empty string here, so the bundle side cannot tell it from a text
    // that is empty.
    b.launcherText = [](int32_t id) { return StringConst::GetText(id).value_or(""); };
    b.nowLanguage = [] { return StringConst::GetNowLanguage(); };
    b.createPool = &GameBase::PoolModule::CreatePoolForBundles;
    // Objects without a timeline control are passed over, so the hook can be called on a loaded
    // object without asking first what it is. The object itself must not be null.
    b.preloadTimeline = [](engine::GameObject* go) {
        if (auto* timeline = go->GetComponent<VeltCmtTimeLineCtrl>()) timeline->PreloadSync();
    };

    LoginManager::InstallMessageReceivers();
    UIFramework::InstallHooks();
    auto& reads = UIWorldReads::Get();
    reads.isInLoading = [] { return SceneSchedulerNative::IsInLoading(); };
    reads.serverMillis = [] { return ServerTime::GetCurTime(); };
    reads.cameraModuleCamera = []() -> engine::Camera* {
        CameraModule* module = CameraModule::FromGameManager();
        return module ? module->GetCamera() : nullptr;
    };
    // Gives null when there is no town scene, no own doll in it, or a doll whose model object is
    // not there yet. Readers must expect null between scenes and while the model is missing.
    reads.townPlayerAgent = []() -> engine::NavMeshAgent* {
        GameTownSceneControl* town = GameTownSceneControl::GetInst();
        DollControl* doll = town ? town->OwnPlayerDC() : nullptr;
        return doll && doll->ModelObj() ? doll->NavAgent() : nullptr;
    };
    UIDialogs::InstallHooks();
    LoginManager::RegisterComponentTypes();
    // The same table as servers above. This part adds the dialog and panel entries next to the
    // server ones.
    auto& login = LoginHooks::Get();
    InstallDevServerList();
    login.createPanel = [](const std::string& path, bool local, std::function<void(engine::GameObject*)> done) {
        // The argument order changes here: the hook takes local before the callback, CreatePanel
        // takes it last.
        ClientFramework::PanelManager::CreatePanel(path, std::move(done), local);
    };
    login.closePanel = [](engine::GameObject* panel, bool local) { ClientFramework::PanelManager::ClosePanelUI(panel, local); };
    // Boxes: every button closes its box, then runs the action.
    auto closing = [](std::function<void()> action) {
        // The wrapper is a valid function even when action is empty, so a button without an action
        // still closes its box.
        return [action = std::move(action)] {
            // Closing comes first because the action may open another box. Closed afterwards, that
            // new box would be the one to go.
            if (UI_MessageBox_Manager* boxes = UI_MessageBox_Manager::Existing()) boxes->CloseUI();
            if (action) action();
        };
    };
    // Captures closing by value: the hook outlives Install, and a reference to the local would
    // dangle by the time a box is shown.
    login.showMessageBoxOK = [closing](const std::string& text, std::function<void()> onOk, bool okIcon) {
        UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("", text, closing(std::move(onOk)), "", "", okIcon, true, true);
    };
    // Both callbacks are wrapped, so cancelling closes the box as well, even if the caller passes
    // no onCancel.
    login.showMessageBoxOKCancel = [closing](const std::string& text, std::function<void()> onOk, std::function<void()> onCancel,
                                             bool showCancel) {
        UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel("", text, closing(std::move(onOk)), closing(std::move(onCancel)),
                                                                  nullptr, nullptr, showCancel, "", "", true, true, true);
    };
    login.clearAllMessageBoxes = [] {
        if (UI_MessageBox_Manager* boxes = UI_MessageBox_Manager::Existing()) boxes->ClearAll();
    };
    // The kinds are converted by number, so LoginWait values must match those of FloatType. Show
    // and hide convert alike, which lets a hide reach what the same kind has shown.
    login.showWaiting = [](LoginWait kind, std::optional<float> delay) {
        // No delay is not the same as a delay of 0: without one the shorter call is made and the
        // panel applies its own default.
        if (delay) UI_Waiting_Panel_Manager::GetInstance()->ShowUI(FloatType(kind), *delay);
        else UI_Waiting_Panel_Manager::GetInstance()->ShowUI(FloatType(kind));
    };
    login.hideWaiting = [](LoginWait kind) { UI_Waiting_Panel_Manager::GetInstance()->HideUI(FloatType(kind)); };
    login.closeWaiting = [] {
        if (UI_Waiting_Panel_Manager* overlay = UI_Waiting_Panel_Manager::Existing()) overlay->ClosedUI();
    };
    // The panel's view behaviour binds the button, or one added to the button's object.
    login.addClick = [](engine::GameObject* panel, engine::GameObject* button, std::function<void(engine::GameObject*)> action) {
        using ClientFramework::LuaBehaviour;
        // Tries the panel's behaviour, then the button's, and adds one to the button last. The
        // panel may be null, but the button must exist.
        LuaBehaviour* view = panel ? panel->GetComponent<LuaBehaviour>() : nullptr;
        // A second call for the same button finds the behaviour the first one added, so the button
        // does not collect several.
        if (!view) view = button->GetComponent<LuaBehaviour>();
        if (!view) view = button->AddComponent<LuaBehaviour>();
        view->AddClick(button, std::move(action));
    };
    RegisterWidgetTypes();
    RegisterWorldTypes();
    RegisterBattleCameraTypes();
    RegisterDialogueSceneTestType();
    WorldHooks::InstallClientServices();

    ClientFramework::LuaManager::StartSetup().registerBindings = &Bindings::RegisterAll;
    // The hot-update cache holds checked bundles: scripts read it but cannot change it.
    engine::lua::SetReadOnlyScriptFolders([] { return std::vector<std::string>{ResourceUpdateModule::DataPath()}; });
    ClientFramework::LuaManager::InstallHooks();
    InstallScriptServices();
}

// Declared in the header, which lets Install call it above this definition. The player hooks read
// Player::Self() at each call, so values that change with a login or a switch of role are picked
// up without installing again.
void InstallSdkLoginSide() {
    auto& side = SDKManager::login();
    // Without a login manager this request and the pay check below are silently dropped.
    side.exitGame = [] {
        if (LoginManager* login = LoginManager::Instance()) login->ExitGame();
    };
    side.checkIsSupportThirdPay = [](const std::string& userId) {
        if (LoginManager* login = LoginManager::Instance()) login->CheckIsSupportThirdPay(userId);
    };
    side.playerId = [] { return Player::Self().Id; };
    side.playerName = [] { return Player::Self().NickName; };
    side.playerValue = [](uint32_t key) { return Player::Self().GetValues().GetValue(key); };
    // A player without a guild yields an empty name, so the caller has no null to handle.
    side.guildName = [] {
        LuaGuild* guild = Player::Self().GetLua().GetMyGuild();
        return guild ? guild->Name() : std::string();
    };
    side.serverMillis = &ServerTime::GetCurTime;
}

}  // namespace ClientWiring
