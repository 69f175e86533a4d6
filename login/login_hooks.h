#pragma once
// What the login flow calls in folders above it (device: SDK manager, audio) and in parts of
// the lower folders that are not built yet (message boxes, the waiting overlay, panels, the
// server list, the crash reporter, the browser). The client installs them at start-up; each
// default answers as noted, logging where something would have been shown or sent. Every call
// goes through LoginHost, which applies the default when a hook is not installed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class GameObject;
}

// The waiting overlay's request kinds (FloatType).
enum class LoginWait : int32_t { NETCONNECTING = 0, NORMALWAITTING = 1 };

// One entry of the group's server list.
struct LoginServer {
    int32_t id = 0;
    std::string name;
    int32_t state = 0;  // NEW 1, BURST 2, HOT 3, MAINTAIN 4, HIDE 5
    std::vector<std::string> urls_login;
    std::vector<std::string> urls_game;
};

struct LoginHooks {
    static LoginHooks& Get();

    // Message boxes: no title, default button texts, OK icon, unique by text, pushed over an
    // open box. Each button closes the box and then runs its action. Default: the text is logged.
    std::function<void(const std::string& text, std::function<void()> onOk, bool okIcon)> showMessageBoxOK;
    std::function<void(const std::string& text, std::function<void()> onOk, std::function<void()> onCancel,
                       bool showCancel)>
        showMessageBoxOKCancel;
    std::function<void()> clearAllMessageBoxes;  // default: nothing
    // Waiting overlay: a request counted per kind (delay: the manager's default when absent).
    // Default: counted here, nothing shown.
    std::function<void(LoginWait kind, std::optional<float> delaySeconds)> showWaiting;
    std::function<void(LoginWait kind)> hideWaiting;
    std::function<void()> closeWaiting;  // ClosedUI: counts forgotten
    // Panels (PanelManager): opens a panel template once per path (from the local resources or
    // from its bundle) and calls back with the panel object. Default: logged; no panel arrives.
    std::function<void(const std::string& path, bool local, std::function<void(engine::GameObject*)> done)> createPanel;
    // Removes the panel from the registries and destroys it; a bundle panel (local false) also
    // releases its bundle. Default: the object is destroyed.
    std::function<void(engine::GameObject* panel, bool local)> closePanel;
    // The view behaviour's click binding (LuaBehaviour.AddClick): a click plays the button sound and
    // calls the action with the button's object; binding again replaces. Default: kept by the panel
    // component that asks, which calls it when its button is clicked.
    std::function<void(engine::GameObject* panel, engine::GameObject* button, std::function<void(engine::GameObject*)> action)>
        addClick;

    // SDK manager. Defaults: no SDK layer, so a channel login fails at once and reports go nowhere.
    std::function<void(const std::string& userId, const std::string& userName, const std::string& userToken)>
        sdkLoginGame;  // OnSDKLoginGame
    std::function<void(uint64_t roleId, const std::string& nickname, uint64_t createTime)> sdkRoleCreate;
    std::function<void()> sdkRoleLogin;
    std::function<void(uint64_t createTime)> sdkPlayerLogin;  // OnPlyerLogin
    std::function<void(uint32_t key, int64_t change, int32_t source)> sdkValueChanged;
    std::function<void()> sdkLogout;
    std::function<void()> sdkLogoutDoNotNeedRep;
    std::function<void()> sdkExitGame;  // SDKManager.ExitGame; default: the login manager's exit box
    // platformConfig values ("app_id", "channel_id", "extra_params"); default: empty.
    std::function<std::string(const std::string& attribute)> sdkPlatformConfig;
    std::function<void(bool)> sdkSetSupportThirdPay;

    // The SDK manager's login state, as the login screen reads and drives it. Defaults: no SDK
    // layer: no login requested, no result, and a channel login fails at once.
    std::function<bool()> sdkHasCallSDKLogin;
    std::function<void(bool)> sdkSetHasCallSDKLogin;
    std::function<bool()> sdkIsShouldRelogin;
    std::function<bool()> sdkHasReceiveRelogin;
    std::function<bool()> sdkHasCallInitialize;
    std::function<void()> sdkClearHasCallInitialize;
    std::function<std::optional<std::string>()> sdkLoginResult;  // loginSDKCBInfo; never logged
    std::function<void(std::function<void()> onSuccess)> sdkLogin;
    std::function<void(std::function<void()> onFailed)> sdkSetLoginFailedListener;  // one-shot
    // Audio manager: play a sound of a kind (0 BGM, 1 SE). Default: logged.
    std::function<void(int32_t soundId, int32_t soundType)> playSound;
    // UI tools: an image's sprite from a row of a UI table (asynchronous, latest request wins) and
    // its gray look. Defaults: nothing.
    std::function<void(engine::GameObject* image, int32_t table, int32_t id)> setImageSprite;
    std::function<void(engine::GameObject* image, bool gray)> setGrayImage;
    // Blurred shot of the screen: take and mount under a target, or remove. Defaults: nothing.
    std::function<void(engine::GameObject* target)> blurShotMount;
    std::function<void()> blurShotRemove;

    // Crash reporter: the user id text of the player. Default: nothing.
    std::function<void(const std::string& userId)> crashReporterUserId;
    // Server list of the group: every server (shared, so a reload leaves a reader's copy whole),
    // and the state of one (0 when unknown). Default: none.
    std::function<std::shared_ptr<const std::vector<LoginServer>>()> serverList;
    std::function<int32_t(int32_t id)> serverState;
    // The server list's client version window ("version_min", "version_max"). Default: empty.
    std::function<std::pair<std::string, std::string>()> serverVersionWindow;
    // The platform call that opens an address in the browser or store. Default: logged.
    std::function<void(const std::string& address)> openUrl;
};

namespace LoginHost {
void ShowOK(const std::string& text, std::function<void()> onOk = {}, bool okIcon = true);
void ShowOKCancel(const std::string& text, std::function<void()> onOk, std::function<void()> onCancel,
                  bool showCancel = true);
void ClearAllBoxes();
void ShowWaiting(LoginWait kind, std::optional<float> delaySeconds = std::nullopt);
void HideWaiting(LoginWait kind);
void CloseWaiting();
void CreatePanel(const std::string& path, bool local, std::function<void(engine::GameObject*)> done);
void ClosePanel(engine::GameObject* panel, bool local);
// False when no binding hook is installed (the caller keeps the action itself).
bool AddClick(engine::GameObject* panel, engine::GameObject* button, std::function<void(engine::GameObject*)> action);
// The default overlay's count of a kind (only while no overlay hook is installed).
int32_t FallbackWaitCount(LoginWait kind);

void SdkLoginGame(const std::string& userId, const std::string& userName, const std::string& userToken);
void SdkRoleCreate(uint64_t roleId, const std::string& nickname, uint64_t createTime);
void SdkRoleLogin();
void SdkPlayerLogin(uint64_t createTime);
void SdkValueChanged(uint32_t key, int64_t change, int32_t source);
void SdkLogout();
void SdkLogoutDoNotNeedRep();
void SdkExitGame();
std::string SdkPlatformConfig(const std::string& attribute);
void SdkSetSupportThirdPay(bool on);

bool SdkHasCallSDKLogin();
void SdkSetHasCallSDKLogin(bool on);
bool SdkIsShouldRelogin();
bool SdkHasReceiveRelogin();
bool SdkHasCallInitialize();
void SdkClearHasCallInitialize();
std::optional<std::string> SdkLoginResult();
void SdkLogin(std::function<void()> onSuccess);
void SdkSetLoginFailedListener(std::function<void()> onFailed);
void PlaySound(int32_t soundId, int32_t soundType);
void SetImageSprite(engine::GameObject* image, int32_t table, int32_t id);
void SetGrayImage(engine::GameObject* image, bool gray);
void BlurShotMount(engine::GameObject* target);
void BlurShotRemove();

void CrashReporterUserId(const std::string& userId);
std::shared_ptr<const std::vector<LoginServer>> ServerList();
int32_t ServerState(int32_t id);
std::pair<std::string, std::string> ServerVersionWindow();
// Opens an https address; any other is logged and refused.
void OpenUrl(const std::string& address);
}  // namespace LoginHost
