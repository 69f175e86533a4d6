#include "login/login_hooks.h"

#include <array>
#include <utility>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/url.h"
#include "login/login_manager.h"

LoginHooks& LoginHooks::Get() {
    static LoginHooks hooks;
    return hooks;
}

namespace LoginHost {

namespace {
LoginHooks& H() { return LoginHooks::Get(); }
std::array<int32_t, 2> g_waitCounts{};
std::function<void()> g_loginFailed;  // the failure listener while no SDK layer is installed
}  // namespace

void ShowOK(const std::string& text, std::function<void()> onOk, bool okIcon) {
    if (H().showMessageBoxOK) return H().showMessageBoxOK(text, std::move(onOk), okIcon);
    engine::Log::Info("[Login] message box (no box manager): " + text);
}

void ShowOKCancel(const std::string& text, std::function<void()> onOk, std::function<void()> onCancel, bool showCancel) {
    if (H().showMessageBoxOKCancel) return H().showMessageBoxOKCancel(text, std::move(onOk), std::move(onCancel), showCancel);
    engine::Log::Info("[Login] message box (no box manager): " + text);
}

void ClearAllBoxes() {
    if (H().clearAllMessageBoxes) H().clearAllMessageBoxes();
}

void ShowWaiting(LoginWait kind, std::optional<float> delaySeconds) {
    if (H().showWaiting) return H().showWaiting(kind, delaySeconds);
    ++g_waitCounts[size_t(kind)];
}

void HideWaiting(LoginWait kind) {
    if (H().hideWaiting) return H().hideWaiting(kind);
    // As the overlay does: surplus hides leave the count at 0.
    int32_t& n = g_waitCounts[size_t(kind)];
    if (n > 0) --n;
}

void CloseWaiting() {
    if (H().closeWaiting) return H().closeWaiting();
    g_waitCounts = {};
}

void CreatePanel(const std::string& path, bool local, std::function<void(engine::GameObject*)> done) {
    if (H().createPanel) return H().createPanel(path, local, std::move(done));
    engine::Log::Info("[Login] panel " + path + " not opened: no panel manager");
}

void ClosePanel(engine::GameObject* panel, bool local) {
    if (!panel) return;
    if (H().closePanel) return H().closePanel(panel, local);
    engine::Destroy(panel);
}

bool AddClick(engine::GameObject* panel, engine::GameObject* button, std::function<void(engine::GameObject*)> action) {
    if (!H().addClick) return false;
    H().addClick(panel, button, std::move(action));
    return true;
}

int32_t FallbackWaitCount(LoginWait kind) { return g_waitCounts[size_t(kind)]; }

void SdkLoginGame(const std::string& userId, const std::string& userName, const std::string& userToken) {
    if (H().sdkLoginGame) H().sdkLoginGame(userId, userName, userToken);
}

void SdkRoleCreate(uint64_t roleId, const std::string& nickname, uint64_t createTime) {
    if (H().sdkRoleCreate) H().sdkRoleCreate(roleId, nickname, createTime);
}

void SdkRoleLogin() {
    if (H().sdkRoleLogin) H().sdkRoleLogin();
}

void SdkPlayerLogin(uint64_t createTime) {
    if (H().sdkPlayerLogin) H().sdkPlayerLogin(createTime);
}

void SdkValueChanged(uint32_t key, int64_t change, int32_t source) {
    if (H().sdkValueChanged) H().sdkValueChanged(key, change, source);
}

void SdkLogout() {
    if (H().sdkLogout) return H().sdkLogout();
    engine::Log::Info("[Login] no SDK layer: account logout skipped");
}

void SdkLogoutDoNotNeedRep() {
    if (H().sdkLogoutDoNotNeedRep) H().sdkLogoutDoNotNeedRep();
}

void SdkExitGame() {
    if (H().sdkExitGame) return H().sdkExitGame();
    engine::Log::Info("ExitGame--->");
    if (LoginManager* login = LoginManager::Instance()) login->ExitGame();
}

std::string SdkPlatformConfig(const std::string& attribute) {
    return H().sdkPlatformConfig ? H().sdkPlatformConfig(attribute) : std::string();
}

void SdkSetSupportThirdPay(bool on) {
    if (H().sdkSetSupportThirdPay) H().sdkSetSupportThirdPay(on);
}

bool SdkHasCallSDKLogin() { return H().sdkHasCallSDKLogin && H().sdkHasCallSDKLogin(); }

void SdkSetHasCallSDKLogin(bool on) {
    if (H().sdkSetHasCallSDKLogin) H().sdkSetHasCallSDKLogin(on);
}

bool SdkIsShouldRelogin() { return H().sdkIsShouldRelogin && H().sdkIsShouldRelogin(); }
bool SdkHasReceiveRelogin() { return H().sdkHasReceiveRelogin && H().sdkHasReceiveRelogin(); }
bool SdkHasCallInitialize() { return H().sdkHasCallInitialize && H().sdkHasCallInitialize(); }

void SdkClearHasCallInitialize() {
    if (H().sdkClearHasCallInitialize) H().sdkClearHasCallInitialize();
}

std::optional<std::string> SdkLoginResult() { return H().sdkLoginResult ? H().sdkLoginResult() : std::nullopt; }

void SdkLogin(std::function<void()> onSuccess) {
    if (H().sdkLogin) return H().sdkLogin(std::move(onSuccess));
    engine::Log::Info("[Login] no SDK layer: the channel login fails");
    if (auto failed = std::exchange(g_loginFailed, nullptr)) failed();
}

void SdkSetLoginFailedListener(std::function<void()> onFailed) {
    if (H().sdkSetLoginFailedListener) return H().sdkSetLoginFailedListener(std::move(onFailed));
    g_loginFailed = std::move(onFailed);
}

void PlaySound(int32_t soundId, int32_t soundType) {
    if (H().playSound) return H().playSound(soundId, soundType);
    engine::Log::Info("[Login] sound " + std::to_string(soundId) + (soundType == 0 ? " (music)" : "") + " (no audio manager)");
}

void SetImageSprite(engine::GameObject* image, int32_t table, int32_t id) {
    if (H().setImageSprite && image) H().setImageSprite(image, table, id);
}

void SetGrayImage(engine::GameObject* image, bool gray) {
    if (H().setGrayImage && image) H().setGrayImage(image, gray);
}

void BlurShotMount(engine::GameObject* target) {
    if (H().blurShotMount && target) H().blurShotMount(target);
}

void BlurShotRemove() {
    if (H().blurShotRemove) H().blurShotRemove();
}

void CrashReporterUserId(const std::string& userId) {
    if (H().crashReporterUserId) H().crashReporterUserId(userId);
}

std::shared_ptr<const std::vector<LoginServer>> ServerList() {
    std::shared_ptr<const std::vector<LoginServer>> list = H().serverList ? H().serverList() : nullptr;
    return list ? list : std::make_shared<const std::vector<LoginServer>>();
}

int32_t ServerState(int32_t id) { return H().serverState ? H().serverState(id) : 0; }

std::pair<std::string, std::string> ServerVersionWindow() {
    return H().serverVersionWindow ? H().serverVersionWindow() : std::pair<std::string, std::string>{};
}

void OpenUrl(const std::string& address) {
    // Notices come from a download: their buttons and links may open web pages, nothing else.
    if (!engine::IsHttpsUrl(address)) {
        engine::Log::Warning("[Login] refused to open a non-https address: " + address);
        return;
    }
    if (H().openUrl) return H().openUrl(address);
    engine::Log::Info("[Login] open " + address + " (no browser on this host)");
}

}  // namespace LoginHost
