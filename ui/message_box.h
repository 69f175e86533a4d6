#pragma once
// The host's modal dialog: one box on screen at a time, with a text, up to two captioned buttons
// (confirm, cancel), a full-screen background button and a hidden close button. A new box pushes
// the shown one onto a pending stack; closing brings the last pushed one back. A unique request
// whose text is already shown or pending is refused. Buttons only run their caller's actions;
// a caller that wants the box gone calls CloseUI. Native code only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

using BoxAction = std::function<void()>;

// One box request.
struct UI_MessageBox_Info {
    std::string TitleText;
    std::string ContentText;  // also what the unique test compares
    BoxAction OkFunc, CancelFunc, CloseFunc, BGFunc;
    bool CancelBtnShow = true;
    std::string OkBtnText;      // empty: launcher text 106
    std::string CancelBtnText;  // empty: launcher text 107
    bool IsShowOkBtnIcon = true;
    bool NeedUnique = false;
    // A tip box: only the background button. Kept with the request, so a tip that comes back
    // from the pending stack is still a tip whose button acts.
    bool IsTips = false;
};

class UI_MessageBox_Update;

// An engine object so that handles to a forgotten manager read as absent; it belongs to the
// world's object store and is destroyed at the end of the frame that forgets it.
class UI_MessageBox_Manager : public engine::Object {
public:
    static constexpr const char* kTemplatePath = "UIPrefab/UI_MessageBox_Local";

    // The manager, made on first use.
    static UI_MessageBox_Manager* GetInst(engine::Object* ignored = nullptr);
    // The manager when one exists.
    static UI_MessageBox_Manager* Existing();

    // The general request; any action may be absent. False when refused (unique and pushed, with
    // its text already shown or pending).
    bool ShowMessageBox_OKCancel(const std::string& title, const std::string& text, BoxAction ok, BoxAction cancel, BoxAction close,
                                 BoxAction bg, bool cancelBtnShow, const std::string& okBtnText, const std::string& cancelBtnText,
                                 bool showOkIcon, bool needUnique, bool isPush);
    // Confirm only.
    bool ShowMessageBox_OK(const std::string& title, const std::string& text, BoxAction ok, const std::string& okBtnText,
                           const std::string& cancelBtnText, bool showOkIcon, bool needUnique, bool isPush);
    // Only the background button, which runs the action; unique and pushing.
    bool ShowMessageBox_Tips(const std::string& text, BoxAction bg);
    // Closes the box on screen and shows the last pushed one, if any; else the manager goes.
    void CloseUI();
    // Closes the box on screen and forgets everything: the manager, the texts, the pending stack.
    void ClearAll();

    // The box on screen (absent once its panel was destroyed) and its request.
    UI_MessageBox_Update* Shown() const;
    const UI_MessageBox_Info& ShownInfo() const { return m_info; }
    static size_t PendingCount();
    const std::vector<std::string>& UniqueTexts() const { return UID_List; }

    // The end of a run of the engine: manager and stack forgotten.
    static void ResetAll();

private:
    // The request with its record made: the unique test when asked, the shown box pushed or
    // dropped, then the new one shown.
    bool Request(UI_MessageBox_Info info, bool isPush);
    void Show(UI_MessageBox_Info info);
    void OnPanelReady(engine::GameObject* panel);
    // Closes the shown panel; its text leaves the unique list.
    void CloseShown();
    void ShowNextOrForget();

    engine::Ref<UI_MessageBox_Update> m_UI_MessageBox;
    UI_MessageBox_Info m_info;
    std::vector<std::string> UID_List;  // texts of the unique boxes shown or pending
};

// The component of the box template; its node references are set in the template.
class UI_MessageBox_Update : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> node_dialog;
    engine::Ref<engine::Button> btn_bg, btn_close, btn_ok, btn_cancel;
    engine::Ref<engine::Text> text_btn_ok, text_btn_cancel, text_title, text_content;
    engine::Ref<engine::GameObject> image_btn_icon_obj, text_title_obj;
    engine::Ref<engine::Image> image_btn_icon;

    void SetTitleText(const std::string& text);
    void SetContentText(const std::string& text);
    void SetOkButtonText(const std::string& text);
    void SetCancelButtonText(const std::string& text);
    void SetOkBtnIconShowState(bool shown);
    void SetButtonOkFunc(BoxAction fn) { m_ActionOk = std::move(fn); }
    void SetButtonCancelFunc(BoxAction fn) { m_ActionCancel = std::move(fn); }
    void SetButtonCloseFunc(BoxAction fn) { m_ActionClose = std::move(fn); }
    void SetButtonBGFunc(BoxAction fn) { m_ActionBG = std::move(fn); }
    // Confirm, cancel and background buttons shown or not.
    void SetBtnShowState(bool ok, bool cancel, bool bg);
    // Closes its own panel, as a local one: nothing is released.
    void CloseUI();

    UI_MessageBox_Update() = default;
    UI_MessageBox_Update(const UI_MessageBox_Update& other);
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
    // Hides the close button and the title, and binds the four buttons to one handler.
    void Awake() override;

private:
    void OnClick(engine::GameObject* clicked);
    BoxAction m_ActionOk, m_ActionCancel, m_ActionClose, m_ActionBG;
};
