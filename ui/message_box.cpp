/*
 * Shows one message box at a time and keeps covered ones on a stack to bring back later. Request
 * refuses a repeated unique text, closes the shown box and hands over to Show, which stores the
 * request in m_info and creates the panel; OnPanelReady then fills the box from it. CloseUI either
 * shows the top of the stack or destroys the manager, so a later box needs a fresh GetInst. Clicks
 * reach the box component through a native LuaBehaviour action and run the callback stored for
 * that button.
 */
#include "ui/message_box.h"

#include <algorithm>

#include "core/string_const.h"
#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/panel_singleton.h"

namespace {

constexpr auto Instance = SingletonInstance<UI_MessageBox_Manager>;

// Shared by every manager of the process: it outlives the manager being forgotten.
std::vector<UI_MessageBox_Info>& Stack() {
    static std::vector<UI_MessageBox_Info> stack;
    return stack;
}

[[maybe_unused]] const bool g_boxesReset = engine::World::AddProcessReset([] { UI_MessageBox_Manager::ResetAll(); });

BoxAction Guarded(BoxAction fn) {
    return [fn = std::move(fn)] {
        if (fn) fn();
    };
}

// An empty caption falls back to the launcher text of that number, and to an empty string if there
// is none; an empty okBtnText thus shows text 106.
std::string Caption(const std::string& given, int32_t launcherText) {
    return given.empty() ? StringConst::GetText(launcherText).value_or("") : given;
}

template <class T>
void ReadRef(const nlohmann::json& fields, std::string_view key, engine::Ref<T>& out) {
    if (fields.contains(key)) out = engine::Ref<T>(engine::ReferenceField<T>(fields, key));
}

template <class T>
void Show(const engine::Ref<T>& ref, bool shown) {
    if (T* t = ref.get()) t->gameObject()->SetActive(shown);
}

void Write(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (engine::Text* t = text.get()) t->SetText(value);
}

}  // namespace

void UI_MessageBox_Manager::ResetAll() {
    Instance().reset();
    Stack().clear();
}

UI_MessageBox_Manager* UI_MessageBox_Manager::GetInst(engine::Object*) {
    if (!Instance()) Instance() = engine::New<UI_MessageBox_Manager>();
    return Instance().get();
}

// Unlike GetInst this creates nothing, so a caller can close a box without bringing a manager into
// being.
UI_MessageBox_Manager* UI_MessageBox_Manager::Existing() { return Instance().get(); }

size_t UI_MessageBox_Manager::PendingCount() { return Stack().size(); }

UI_MessageBox_Update* UI_MessageBox_Manager::Shown() const { return m_UI_MessageBox.get(); }

bool UI_MessageBox_Manager::ShowMessageBox_OKCancel(const std::string& title, const std::string& text, BoxAction ok, BoxAction cancel,
                                                    BoxAction close, BoxAction bg, bool cancelBtnShow, const std::string& okBtnText,
                                                    const std::string& cancelBtnText, bool showOkIcon, bool needUnique, bool isPush) {
    UI_MessageBox_Info info;
    info.TitleText = title;
    info.ContentText = text;
    info.OkFunc = Guarded(std::move(ok));
    info.CancelFunc = Guarded(std::move(cancel));
    info.CloseFunc = Guarded(std::move(close));
    info.BGFunc = Guarded(std::move(bg));
    info.CancelBtnShow = cancelBtnShow;
    info.OkBtnText = okBtnText;
    info.CancelBtnText = cancelBtnText;
    info.IsShowOkBtnIcon = showOkIcon;
    info.NeedUnique = needUnique;
    return Request(std::move(info), isPush);
}

bool UI_MessageBox_Manager::ShowMessageBox_OK(const std::string& title, const std::string& text, BoxAction ok,
                                              const std::string& okBtnText, const std::string& cancelBtnText, bool showOkIcon,
                                              bool needUnique, bool isPush) {
    return ShowMessageBox_OKCancel(title, text, std::move(ok), {}, {}, {}, false, okBtnText, cancelBtnText, showOkIcon, needUnique,
                                   isPush);
}

bool UI_MessageBox_Manager::ShowMessageBox_Tips(const std::string& text, BoxAction bg) {
    UI_MessageBox_Info info;
    info.ContentText = text;
    info.OkFunc = info.CancelFunc = info.CloseFunc = Guarded(nullptr);
    info.BGFunc = Guarded(std::move(bg));
    // Unique and pushed, so asking for a tip whose text is still listed returns false and shows
    // nothing new.
    info.NeedUnique = true;
    info.IsTips = true;
    return Request(std::move(info), true);
}

bool UI_MessageBox_Manager::Request(UI_MessageBox_Info info, bool isPush) {
    // The test covers the content text only; a different title does not make a box distinct. On
    // false the box on screen and the stack are unchanged.
    if (info.NeedUnique && isPush) {
        if (std::find(UID_List.begin(), UID_List.end(), info.ContentText) != UID_List.end()) return false;
        UID_List.push_back(info.ContentText);
    }
    // With A on screen, pushing B gives the stack [A]; pushing C then gives [A, B], so closing C
    // brings back B and then A. Without a push the shown box is closed and not kept. CloseShown
    // would not do for a pushed box, because it takes the text off the list.
    if (UI_MessageBox_Update* box = m_UI_MessageBox.get()) {
        // A pushed box is still pending: its text stays listed.
        if (isPush) Stack().push_back(m_info);
        box->CloseUI();
        m_UI_MessageBox.reset();
    }
    Show(std::move(info));
    return true;
}

void UI_MessageBox_Manager::Show(UI_MessageBox_Info info) {
    // Stored before the panel is created, because OnPanelReady reads it during CreatePanel.
    m_info = std::move(info);
    engine::Ref<UI_MessageBox_Manager> self(this);
    // A local panel: ready before the call returns.
    ClientFramework::PanelManager::CreatePanel(
        kTemplatePath,
        [self](engine::GameObject* panel) {
            if (UI_MessageBox_Manager* m = self.get()) m->OnPanelReady(panel);
        },
        true);
}

void UI_MessageBox_Manager::OnPanelReady(engine::GameObject* panel) {
    auto* box = panel->GetComponentInChildren<UI_MessageBox_Update>(true);
    // Without the component there is nothing to fill: the panel is closed again and
    // m_UI_MessageBox stays empty, so a later CloseShown returns early.
    if (!box) {
        engine::Log::Error(std::string("[MessageBox] the template has no UI_MessageBox_Update: ") + kTemplatePath);
        ClientFramework::PanelManager::ClosePanelUI(panel, true);
        return;
    }
    m_UI_MessageBox = box;
    box->SetTitleText(m_info.TitleText);
    box->SetContentText(m_info.ContentText);
    box->SetButtonOkFunc(m_info.OkFunc);
    box->SetButtonCancelFunc(m_info.CancelFunc);
    box->SetButtonCloseFunc(m_info.CloseFunc);
    box->SetButtonBGFunc(m_info.BGFunc);
    // Tips react to btn_bg alone. An ordinary box hides it and shows the OK button, with cancel as
    // requested.
    if (m_info.IsTips)
        box->SetBtnShowState(false, false, true);
    else
        box->SetBtnShowState(true, m_info.CancelBtnShow, false);
    box->SetOkButtonText(Caption(m_info.OkBtnText, 106));
    box->SetCancelButtonText(Caption(m_info.CancelBtnText, 107));
    box->SetOkBtnIconShowState(m_info.IsShowOkBtnIcon);
}

void UI_MessageBox_Manager::CloseShown() {
    UI_MessageBox_Update* box = m_UI_MessageBox.get();
    if (!box) return;
    box->CloseUI();
    m_UI_MessageBox.reset();
    // m_info still describes the box that was just closed, so its text can be taken off the list
    // after the reference is gone.
    if (!m_info.NeedUnique) return;
    if (auto it = std::find(UID_List.begin(), UID_List.end(), m_info.ContentText); it != UID_List.end()) UID_List.erase(it);
}

void UI_MessageBox_Manager::ShowNextOrForget() {
    if (!Stack().empty()) {
        // Shown again as it was: no unique test and nothing pushed; its text is still listed.
        UI_MessageBox_Info next = std::move(Stack().back());
        // Taken off before Show, whose callback runs at once, so this box no longer counts as
        // pending when it appears.
        Stack().pop_back();
        Show(std::move(next));
        return;
    }
    // The slot is emptied only if it still holds this manager, since another may have taken its
    // place; no member is touched after Destroy.
    if (Instance().get() == this) Instance().reset();
    engine::Destroy(this);
}

void UI_MessageBox_Manager::CloseUI() {
    CloseShown();
    ShowNextOrForget();
}

// Drops the pending boxes as well, so unlike CloseUI nothing returns; the stack has to be cleared
// by hand because it would outlive the manager.
void UI_MessageBox_Manager::ClearAll() {
    CloseShown();
    UID_List.clear();
    Stack().clear();
    if (Instance().get() == this) Instance().reset();
    engine::Destroy(this);
}

// ---------------- the box component ----------------

UI_MessageBox_Update::UI_MessageBox_Update(const UI_MessageBox_Update& other)
    : engine::Behaviour(other),
      node_dialog(other.node_dialog),
      btn_bg(other.btn_bg),
      btn_close(other.btn_close),
      btn_ok(other.btn_ok),
      btn_cancel(other.btn_cancel),
      text_btn_ok(other.text_btn_ok),
      text_btn_cancel(other.text_btn_cancel),
      text_title(other.text_title),
      text_content(other.text_content),
      image_btn_icon_obj(other.image_btn_icon_obj),
      text_title_obj(other.text_title_obj),
      image_btn_icon(other.image_btn_icon) {}

void UI_MessageBox_Update::Deserialize(const nlohmann::json& fields) {
    ReadRef(fields, "node_dialog", node_dialog);
    ReadRef(fields, "btn_bg", btn_bg);
    ReadRef(fields, "btn_close", btn_close);
    ReadRef(fields, "btn_ok", btn_ok);
    ReadRef(fields, "btn_cancel", btn_cancel);
    ReadRef(fields, "text_btn_ok", text_btn_ok);
    ReadRef(fields, "text_btn_cancel", text_btn_cancel);
    ReadRef(fields, "text_title", text_title);
    ReadRef(fields, "text_content", text_content);
    ReadRef(fields, "image_btn_icon_obj", image_btn_icon_obj);
    ReadRef(fields, "text_title_obj", text_title_obj);
    ReadRef(fields, "image_btn_icon", image_btn_icon);
}

// The copy constructor takes the template's references as they are, and this points them at the
// copy's own objects. The same twelve fields appear there, in Deserialize and here, so a new
// reference belongs in all three. The button actions are not copied.
void UI_MessageBox_Update::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(node_dialog);
    map.Remap(btn_bg);
    map.Remap(btn_close);
    map.Remap(btn_ok);
    map.Remap(btn_cancel);
    map.Remap(text_btn_ok);
    map.Remap(text_btn_cancel);
    map.Remap(text_title);
    map.Remap(text_content);
    map.Remap(image_btn_icon_obj);
    map.Remap(text_title_obj);
    map.Remap(image_btn_icon);
}

void UI_MessageBox_Update::Awake() {
    Show(btn_close, false);
    if (engine::GameObject* title = text_title_obj.get()) title->SetActive(false);
    engine::Ref<UI_MessageBox_Update> self(this);
    for (const engine::Ref<engine::Button>* button : {&btn_ok, &btn_cancel, &btn_close, &btn_bg}) {
        engine::GameObject* go = button->get() ? (*button)->gameObject() : nullptr;
        if (!go) continue;
        auto* view = go->GetComponent<ClientFramework::LuaBehaviour>();
        if (!view) view = go->AddComponent<ClientFramework::LuaBehaviour>();
        // This overload replaces the button's onClick listeners and applies no throttle; the click
        // sound follows the action. The listener holds the box by reference only and ignores the
        // click once that is empty.
        view->AddClick(go, [self](engine::GameObject* clicked) {
            if (UI_MessageBox_Update* box = self.get()) box->OnClick(clicked);
        });
    }
}

void UI_MessageBox_Update::OnClick(engine::GameObject* clicked) {
    // An unset button never matches, so it cannot claim the click; with no match the action stays
    // empty.
    auto is = [clicked](const engine::Ref<engine::Button>& b) { return b.get() && b->gameObject() == clicked; };
    // Copied first: the action may close this box and show another.
    BoxAction action = is(btn_ok) ? m_ActionOk : is(btn_cancel) ? m_ActionCancel : is(btn_close) ? m_ActionClose : is(btn_bg) ? m_ActionBG : nullptr;
    // Running the action is all a click does; closing the box is left to the action.
    if (action) action();
}

void UI_MessageBox_Update::SetTitleText(const std::string& text) { Write(text_title, text); }
void UI_MessageBox_Update::SetContentText(const std::string& text) { Write(text_content, text); }
void UI_MessageBox_Update::SetOkButtonText(const std::string& text) { Write(text_btn_ok, text); }
void UI_MessageBox_Update::SetCancelButtonText(const std::string& text) { Write(text_btn_cancel, text); }

void UI_MessageBox_Update::SetOkBtnIconShowState(bool shown) {
    engine::GameObject* icon = image_btn_icon_obj.get();
    if (icon && icon->activeSelf() != shown) icon->SetActive(shown);
}

void UI_MessageBox_Update::SetBtnShowState(bool ok, bool cancel, bool bg) {
    Show(btn_ok, ok);
    Show(btn_cancel, cancel);
    Show(btn_bg, bg);
}

void UI_MessageBox_Update::CloseUI() {
    // Used when no object up the chain is the registered panel.
    engine::GameObject* panel = gameObject();
    // The panel is the object the panel manager registered: the box's own or one above it.
    for (engine::Transform* t = transform(); t; t = t->parent())
        if (ClientFramework::PanelManager::FindPanel(UI_MessageBox_Manager::kTemplatePath) == t->gameObject()) {
            panel = t->gameObject();
            break;
        }
    // True matches the flag the box's panel was created with.
    ClientFramework::PanelManager::ClosePanelUI(panel, true);
}
