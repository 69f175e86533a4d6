/*
 * Counts plain waits and reconnects separately and drives one overlay panel from the two counters.
 * A request activates the panel and its input cover at once, then Display starts a task on the
 * panel's FloatDelayCtrl that reveals the background after the delay. Ending requests lowers the
 * counters, and the overlay goes down when neither kind is left. A reconnect takes precedence over
 * a plain wait, and the silent modes suppress the display while requests are still counted.
 */
#include "ui/waiting_panel.h"

#include "core/util_call.h"
#include "engine/assets/object_store.h"
#include "engine/log.h"
#include "engine/world.h"
#include "ui/panel_manager.h"
#include "ui/panel_singleton.h"

namespace {

constexpr auto Instance = SingletonInstance<UI_Waiting_Panel_Manager>;

void RaiseVisible(bool visible) {
    ClientFramework::CallMethod("EventManager", "OnGlobalEvent", std::string("OnWaittingPanelVisible"), visible);
}

// A null handle is skipped, so nodes the panel lacks need no test at the call.
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (engine::GameObject* g = go.get()) g->SetActive(on);
}

}  // namespace

UI_Waiting_Panel_Manager* UI_Waiting_Panel_Manager::GetInstance() {
    return PanelSingleton(kPanelPath, &UI_Waiting_Panel_Manager::OnPanelArrived);
}

UI_Waiting_Panel_Manager* UI_Waiting_Panel_Manager::Existing() { return Instance().get(); }

void UI_Waiting_Panel_Manager::OnPanelArrived(engine::GameObject* panel) {
    UI_NetConnectingObject = panel;
    engine::Transform* bg = panel->transform()->Find("Image_BG");
    engine::Transform* cover = panel->transform()->Find("Button_Recover");
    UI_NetConnectingObjectBG = bg ? bg->gameObject() : nullptr;
    UI_NetConnectingObjectButtonCover = cover ? cover->gameObject() : nullptr;
    // The delayed display runs on this component, so it is added when the template did not bring
    // one.
    if (!panel->GetComponent<FloatDelayCtrl>()) panel->AddComponent<FloatDelayCtrl>();
    SetActive(UI_NetConnectingObject, false);
    SetActive(UI_NetConnectingObjectBG, false);
    SetActive(UI_NetConnectingObjectButtonCover, false);
    // Set last: until then ShowUI neither shows nor counts anything.
    isLoadComplete = true;
}

bool UI_Waiting_Panel_Manager::ShowImageBG() {
    if (!isLoadComplete || !UI_NetConnectingObject || !UI_NetConnectingObjectButtonCover) return false;
    SetActive(UI_NetConnectingObject, true);
    SetActive(UI_NetConnectingObjectButtonCover, true);
    return true;
}

void UI_Waiting_Panel_Manager::ShowUI(FloatType type) {
    if (isLoadComplete) ShowUI(type, default_delay);
}

void UI_Waiting_Panel_Manager::ShowUI(FloatType type, float delay) {
    if (!ShowImageBG()) return;
    if (type == FloatType::NORMALWAITTING) {
        int32_t before = normal_count++;
        // A plain wait does not start a display while a reconnect is open, since that would take
        // away the reconnect text. It is counted all the same, so HideUI can return to the plain
        // look later.
        if (before >= 0 && !Silent() && reconnect_count <= 0) Display(delay, true);
    } else if (type == FloatType::NETCONNECTING) {
        int32_t before = reconnect_count++;
        if (before >= 0 && !Silent()) Display(delay, false);
    }
}

void UI_Waiting_Panel_Manager::HideUI(FloatType type) {
    if (type == FloatType::NORMALWAITTING) {
        --normal_count;
        if (normal_count <= 0 && reconnect_count <= 0) {
            HideFloatUI();
            normal_count = 0;
        }
    } else if (type == FloatType::NETCONNECTING) {
        // With one wait of each kind open, ending the reconnect takes its count from 1 to 0; the
        // plain count is still 1, so the overlay stays without the text. Ending the plain wait
        // then brings both to 0 and hides it.
        --reconnect_count;
        if (reconnect_count > 0) return;
        // Back to the plain-wait look while plain waits remain.
        if (normal_count >= 1)
            Display(default_delay, true);
        else
            HideFloatUI();
        reconnect_count = 0;
    }
}

void UI_Waiting_Panel_Manager::Display(float delay, bool hideText) {
    // Activates the panel again first, because HideFloatUI may have deactivated it, as when a
    // silent mode ends, and the delayed task needs an active panel.
    ShowImageBG();
    engine::GameObject* panel = UI_NetConnectingObject.get();
    if (!panel) return;
    if (auto* ctrl = panel->GetComponent<FloatDelayCtrl>()) ctrl->StartTimeCounter(delay, hideText);
}

void UI_Waiting_Panel_Manager::HideFloatUI() {
    if (!UI_NetConnectingObject || !UI_NetConnectingObjectBG || !UI_NetConnectingObjectButtonCover) return;
    RaiseVisible(false);
    // Deactivating the panel ends every delayed display still waiting on it.
    SetActive(UI_NetConnectingObject, false);
    SetActive(UI_NetConnectingObjectButtonCover, false);
    // The background is switched off itself, not just through its parent; otherwise the next
    // ShowImageBG would reveal it at once instead of after the delay.
    SetActive(UI_NetConnectingObjectBG, false);
}

void UI_Waiting_Panel_Manager::SetSilentMode(bool silent) {
    if (silent == silent_mode) return;
    silent_mode = silent;
    // Only reconnects are affected by this mode change; a plain wait already on screen stays.
    if (reconnect_count <= 0) return;
    if (silent)
        HideFloatUI();
    else
        Display(default_delay, false);
}

// Unlike SetSilentMode, this also hides a plain wait when it is switched on. Switching it off
// displays again only if a reconnect is still counted.
void UI_Waiting_Panel_Manager::SetForceSilentMode(bool silent) {
    if (silent == force_slient_mode) return;
    force_slient_mode = silent;
    if (silent)
        HideFloatUI();
    else if (reconnect_count > 0)
        Display(default_delay, false);
}

void UI_Waiting_Panel_Manager::CheckAndHideFloatUI() {
    if (normal_count <= 0 && reconnect_count <= 0) return;
    HideFloatUI();
    normal_count = reconnect_count = 0;
}

void UI_Waiting_Panel_Manager::ClosedUI() {
    if (engine::GameObject* panel = UI_NetConnectingObject.get()) ClientFramework::PanelManager::ClosePanelUI(panel, false);
    UI_NetConnectingObject.reset();
    // Only forgets itself: if the handle already points to another manager, that one is kept.
    if (Instance().get() == this) Instance().reset();
    engine::Destroy(this);
}

// ---------------- delayed display ----------------

void FloatDelayCtrl::StartTimeCounter(float delay, bool hideText) { StartCoroutine(Counter(delay, hideText)); }

engine::Task FloatDelayCtrl::Counter(float delay, bool hideText) {
    co_await engine::WaitForSeconds(delay);
    RaiseVisible(true);
    engine::Transform* root = transform();
    gameObject()->SetActive(true);
    for (const char* path : {"Image_BG", "Button_Recover"})
        if (engine::Transform* t = root->Find(path)) t->gameObject()->SetActive(true);
    // Set in both directions, because the text of an earlier reconnect may still be on when a
    // plain wait takes over.
    if (engine::Transform* text = root->Find("Image_BG/Image/Text")) text->gameObject()->SetActive(!hideText);
}
