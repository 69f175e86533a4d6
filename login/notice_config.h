#pragma once
// Server notices: the operators' "notice.json" of the server group, loaded once per launch
// cycle; whether a notice of a kind is published, whether it is shown now (version and
// once-a-day rules), and showing it as a message box or in the notice panel.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/object.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "login/login_ui.h"
#include "widgets/text_pic.h"
#include "widgets/ui_diff_size_warp_content.h"

enum class NoticeInfoType : int32_t { None = 0, CloseServerNotice = 1, UpdateNotice = 2, LoginNotice = 3, ForceUpdateNotice = 4, Num = 5 };
// The name of the kind ("LoginNotice"), or its number for a value outside the enumeration.
std::string NoticeInfoTypeName(int32_t type);

// The keys of a notice object; the value names are the key texts.
enum class NoticeInfoValueEnum : int32_t {
    type = 0, show, skip, title, content, btntext, multilingual, url, onceoneday, messagebox, noticeversion, stringconst
};
const char* NoticeKey(NoticeInfoValueEnum key);

// One notice object.
class NoticeInfo {
public:
    NoticeInfo() = default;
    explicit NoticeInfo(nlohmann::json object) : objDic(std::move(object)) {}
    // A JSON number or a text holding one, as a 32-bit integer; 0 when missing. Anything else
    // raises (std::exception).
    int32_t GetInt(NoticeInfoValueEnum key) const;
    // The text form of the member, empty when missing; "title", "content" and "btntext" take the
    // current launcher language's text from "multilingual" when it has one.
    std::string GetString(NoticeInfoValueEnum key) const;

    nlohmann::json objDic = nlohmann::json::object();
};

// The component of the notice panels ("UIPrefab/UI_ServerNotice_Panel", "UI_ServerNotice2_Panel").
// The content is text with links: in m_TextContent, or paragraph by paragraph in the panel's
// paragraph list (m_ContentWarp) when it has one. A tapped link opens its address.
class UI_LoginNotice_Panel_Update : public engine::Behaviour {
public:
    using Action = LoginUi::Action;
    // The paragraph separator: a line feed followed by "|".
    static constexpr const char* m_kSplitStrs = "\n|";
    // The content's paragraphs, empty pieces dropped.
    static std::vector<std::string> SplitContent(const std::string& content);

    engine::Ref<engine::Text> m_TextTitle;
    engine::Ref<TextPic> m_TextContent;
    engine::Ref<engine::Text> m_TextBtn;
    engine::Ref<engine::Button> m_ButtonGoto;
    engine::Ref<UIDiffSizeWarpContent> m_ContentWarp;
    std::string m_sBtnUrl;
    bool m_bSkip = false;
    NoticeInfoType m_eShowType = NoticeInfoType::None;
    std::vector<std::string> m_SplitedContents;

    void ShowByNoticeInfo(const NoticeInfo& notice, Action action, const std::string& btnText, const std::string& btnUrl);
    void ShowByCustom(const std::string& title, const std::string& content, const std::string& btnText,
                      const std::string& btnUrl, Action action, bool skip);
    // The button without an action: closes when skipping, then opens the address.
    void ButtonFunc(engine::GameObject* clicked);
    void CloseUI();
    // A link of the content: opened when it is an https address.
    void OnHrefClick(const std::string& target);
    // A paragraph item of the list: its text shows paragraph index, as tall as that needs.
    void OnInitContentItem(engine::GameObject* item, int32_t index);

    UI_LoginNotice_Panel_Update() = default;
    UI_LoginNotice_Panel_Update(const UI_LoginNotice_Panel_Update& other);
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // The list when it can show items: they come from the pool module, which the game manager
    // makes; before it (an update notice during the patch check) the content stays one text.
    UIDiffSizeWarpContent* ParagraphList() const;
    void ListenToLinks(TextPic* text);

    LoginUi::ClickBinding m_click;
    engine::UIEvent<const std::string&>::Id m_linkListener = 0;
    std::vector<engine::Ref<TextPic>> m_itemTexts;  // the list items' texts, each listened to once
};

class NoticeConfig {
public:
    struct NoticePrefsInfo {
        int32_t type = 0;
        std::string version;
    };
    static constexpr const char* LoginNoticeDataTimeTickKey = "LoginNoticeDataTimeTick";
    static constexpr const char* NoticePrefsKeyStr = "NoticePrefsKey";
    static constexpr const char* kLocalPanel = "UIPrefab/UI_ServerNotice_Panel";
    static constexpr const char* kBundlePanel = "UI_ServerNotice2_Panel";

    static NoticeConfig& Instance();

    // Reads a notice file; false only when an element cannot be read (logged).
    bool Load(const std::string& path);
    bool CheckNoticeExist(NoticeInfoType type) const;
    // Shows the notice of the type if its rules allow; true when it was shown (a box, or the
    // panel filled or on its way).
    bool ShowNoticeUI(NoticeInfoType type, UI_LoginNotice_Panel_Update::Action action, const std::string& btnText,
                      const std::string& btnUrl, bool isManual);
    void ShowNoticeUICustom(const std::string& title, const std::string& content, const std::string& btnText,
                            const std::string& btnUrl, UI_LoginNotice_Panel_Update::Action action, bool skip);
    void CloseNoticeUI();
    static void ClearNoticeVersion();

    const NoticeInfo* Find(NoticeInfoType type) const;
    UI_LoginNotice_Panel_Update* panel() const { return m_UI_Ctrl.get(); }
    const std::vector<NoticePrefsInfo>& seenVersions() const { return m_PrefsVersionDic; }
    // Forgets the notices, the panel and a panel request on its way (a new world).
    void Reset() { *this = NoticeConfig(); }

private:
    using Fill = std::function<void(UI_LoginNotice_Panel_Update&)>;
    void ShowInPanel(const char* path, bool local, Fill fill);
    void SaveSeenVersions() const;

    std::map<NoticeInfoType, NoticeInfo> NoticeDicByType;
    std::optional<std::array<bool, 5>> m_NoticeExistFlag;
    engine::Ref<UI_LoginNotice_Panel_Update> m_UI_Ctrl;
    std::vector<NoticePrefsInfo> m_PrefsVersionDic;  // in the order the types were first seen
    bool m_loading = false;
    bool m_closeOnArrival = false;
    Fill m_pendingFill;
};
