#pragma once
// The login screen: the bundle panel "ui_login_panel". The player picks a game server from the
// group's server list (or one entered before), the panel remembers the last one, runs the
// channel account login through the SDK manager or the account login, writes the chosen server
// into the client identity and hands the credentials to the login manager; it also shows the
// login notice, the version line and the logo, and offers the cache reset. UIServerItem sits on
// every server entry and UILoginServerOption on every group toggle.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/task.h"
#include "engine/text/format.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "login/login_hooks.h"
#include "login/login_ui.h"

// The template's references: type, name. Those the template may leave out are marked in
// kOptionalRefs.
#define LOGIN_PANEL_REFS(X)                         \
    X(engine::GameObject, Node_SwitchServer)        \
    X(engine::GameObject, Node_SelectServer)        \
    X(engine::GameObject, Node_Login)               \
    X(engine::GameObject, Node_Sdk_Login_UI)        \
    X(engine::Button, Button_Sdk_Login)             \
    X(engine::GameObject, Node_OpenNotice)          \
    X(engine::Button, Button_OpenNotice)            \
    X(engine::Image, Image_OpenNotice)              \
    X(engine::GameObject, Node_ResetCache)          \
    X(engine::InputField, InputField_Account)       \
    X(engine::InputField, InputField_Password)      \
    X(engine::Toggle, Toggle_RemPassword)           \
    X(engine::Text, Text_SelectServerName)          \
    X(engine::Image, Image_SelectServerState)       \
    X(engine::Button, Button_SelectServer)          \
    X(engine::Toggle, Toggle_ServerOption)          \
    X(engine::ToggleGroup, ToggleGroup_ServerOptionParent) \
    X(engine::Toggle, Toggle_MyServerOption)        \
    X(engine::RectTransform, Content_OptionScrollView) \
    X(engine::ScrollRect, ScrollView_Option)        \
    X(engine::GameObject, Button_ServerItem)        \
    X(engine::GameObject, Grid_ServerContainer)     \
    X(engine::GameObject, Grid_RoleServerContainer) \
    X(engine::GameObject, Button_FixServerItem)     \
    X(engine::Text, Text_FixServerItemName)         \
    X(engine::Image, Image_FixServerItemState)      \
    X(engine::Image, Image_ServerItemHighlight)     \
    X(engine::Text, Text_TitleRecommedServerName)   \
    X(engine::Text, Text_TitleRoleServerName)       \
    X(engine::Text, Text_VersionNumber)             \
    X(engine::Image, Obj_LogoImg)                   \
    X(engine::GameObject, Obj_LogoRoot)             \
    X(engine::Image, Image_LoginBG)

class UIServerItem;
class UILoginServerOption;

class UI_Login_Panel_Update : public engine::Behaviour {
public:
    enum class LoginState : int32_t { INITIAL = 0, SERVER_LOGIN = 1, SERVER_LIST = 2, LOGIN = 3, SDKLOGIN = 4 };

    static constexpr int32_t TEXT_AREA1 = 1003;
    static constexpr int32_t TEXT_AREA2 = 1008;
    static constexpr int32_t TEXT_LAST_LOGIN = 1011;
    static constexpr int32_t TEXT_ALL_ROLE = 1012;
    static constexpr int32_t TEXT_RECOMMAND_LOGIN = 1013;
    static constexpr int32_t TEXT_SERVER_LIST = 1014;
    static constexpr int32_t TEXT_LOGIN_ERROR = 1021;
    static constexpr int32_t TEXT_CONFIRM = 1024;
    static constexpr int32_t TEXT_LOGIN_MAINTAIN = 32;
    static constexpr int32_t STRING_VERSIONNUMBER = 41;
    static constexpr int32_t IMAGE_BASE = 202;
    static constexpr int32_t NEW = 1, BURST = 2, HOT = 3, SAFE = 4, HIDE = 5;
    static constexpr int32_t m_ServerOptionMax = 8;
    static constexpr const char* Obj_LogoName = "UI_P_Logo_01";
    static constexpr const char* m_sBgPath = "UIPrefab/Loa_BackPage_01";
    // The protected credential entry of the remembered password.
    static constexpr const char* kPasswordEntry = "login.password";
    static constexpr const char* kAccountKey = "Account";
    static constexpr const char* kRememberKey = "IsRemberPassword";

#define LOGIN_PANEL_DECLARE(T, name) engine::Ref<T> name;
    LOGIN_PANEL_REFS(LOGIN_PANEL_DECLARE)
#undef LOGIN_PANEL_DECLARE

    LoginState m_LoginState = LoginState::INITIAL;
    int32_t initServerId = 0;
    int32_t m_recommendServerId = 0;
    // The servers of the loaded list that are not hidden, in list order (into m_servers).
    std::vector<const LoginServer*> m_serverlist;
    // Group number and its servers (into m_groupedServers, or into m_serverlist itself when its
    // ids rise), groups in order of first appearance.
    std::vector<std::pair<int32_t, std::span<const LoginServer* const>>> m_optionNumberList;
    std::vector<const LoginServer*> m_groupedServers;  // the groups' servers, group after group
    std::vector<engine::Ref<engine::GameObject>> m_serverItemList;
    std::vector<engine::Ref<engine::Toggle>> m_serverOptionList;
    std::vector<engine::Ref<engine::GameObject>> m_roleList;
    int32_t sdkReloginCount = 0;
    bool showImgLogo = false;
    bool isHideLogo = false;
    static bool forbidAutoSDKLogin;

    // Bound to the template's controls.
    void OnSwitchServerButtonClick();
    void OnBackButtonClick();
    void DisplayServerList();
    void OnServerItemButtonClick();
    void OnServerLoginButtonClick();
    void OnLoginButtonClick();
    void OnOpenNotice();
    void OnResetCache();
    void OnClickLoginRetry();
    void SetEventDelay();
    void ResetSDKLoginUI(bool isCheckNotice);
    // Called by the login manager.
    void CloseUI();
    // Fills the panel: logo, fields, the server entries and group toggles, the servers entered
    // before and the view (the last step of the opening sequence).
    void Initialise();

    // The group of a server id: ceil(id / 8), on floats.
    static int32_t GroupOf(int32_t id);
    // The size the group-toggle list takes for n toggles, and whether it scrolls.
    static std::pair<float, bool> OptionListHeight(int32_t toggles);
    // The picture of a server state in the UI table: the base id, then the state's digits (2023).
    static int32_t StateSpriteId(int32_t state);
    // The server of the list with that id, or none.
    const LoginServer* FindServer(int32_t id) const;

    UI_Login_Panel_Update() = default;
    UI_Login_Panel_Update(const UI_Login_Panel_Update& other);
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

private:
    engine::Task Opening();
    engine::Task PauseResume(bool paused);
    void ShowLogo();
    void HideAllViews();
    void DisplayLoginUI();
    // newServers: how many of m_serverlist are NEW, counted as it was filled.
    void ChooseRecommendedServer(int newServers);
    bool ChooseSelectedServer();
    void BuildGroupToggles();
    void BuildRoleServers();
    // The entry's label from the entry text taken apart once, when the caller has it.
    void ShowServerEntry(engine::GameObject* entry, const LoginServer& server, const engine::text::PreparedFormat* label = nullptr);
    // The entry's own component (when it has one) first, then the panel's selection of the entry clicked.
    void BindEntry(engine::Toggle* toggle, UIServerItem* item);
    // The toggle's own component (when it has one) first, then the panel's list of its group.
    void BindOption(engine::Toggle* toggle, UILoginServerOption* option);
    void SetStateSprite(engine::Image* image, int32_t state);
    void SDKGameLogin();
    void SDKLogin(std::function<void()> extra);
    void CheckLoginNotice();
    void After(float seconds, std::function<void()> fn);
    std::string InterfaceText(int32_t id) const;

    // Buttons the template binds to the methods above, by method name.
    std::vector<std::pair<std::string, engine::Ref<engine::Button>>> m_clicks;
    std::vector<std::pair<float, std::function<void()>>> m_kTimeMgr;  // the panel's delays, in game seconds
    std::shared_ptr<const std::vector<LoginServer>> m_servers;  // the list m_serverlist points into
    // m_serverlist runs in strictly rising ids, as lists come: a server is found by halving it.
    bool m_idsRising = false;
    bool m_logoFromTemplate = false;
    bool m_bgLooked = false;
    // How often the server list was shown and for which group, so a build shows it once.
    uint32_t m_listShows = 0;
    int32_t m_listShownFor = 0;
};

// The component of every server entry: the entry last clicked.
class UIServerItem final : public engine::Behaviour {
public:
    static int32_t serverItemId;
    void OnToggleServerItemClick();
    // Binds the entry's toggle (once), then to what follows, a callable taking the new state.
    // The panel binds its copies itself, since an entry under a hidden view wakes only when
    // first shown.
    template <class Then = LoginUi::NoThen>
    void Bind(Then then = {}, engine::Toggle* toggle = nullptr) {
        LoginUi::BindOwnToggle<&UIServerItem::OnToggleServerItemClick>(this, m_bound, std::move(then), toggle);
    }
    void Awake() override { Bind(); }
    UIServerItem() = default;
    UIServerItem(const UIServerItem& other) : engine::Behaviour(other) {}  // a copy binds its own toggle

private:
    bool m_bound = false;
};

// The component of every group toggle: the group last selected (0: the player's own servers).
class UILoginServerOption final : public engine::Behaviour {
public:
    static int32_t serverOptionId;
    void OnServerOptionToggleClick();
    template <class Then = LoginUi::NoThen>
    void Bind(Then then = {}, engine::Toggle* toggle = nullptr) {
        LoginUi::BindOwnToggle<&UILoginServerOption::OnServerOptionToggleClick>(this, m_bound, std::move(then), toggle);
    }
    void Awake() override { Bind(); }
    UILoginServerOption() = default;
    UILoginServerOption(const UILoginServerOption& other) : engine::Behaviour(other) {}

private:
    bool m_bound = false;
};
