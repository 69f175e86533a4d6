/*
 * Loads the notice list, decides whether a notice of a given type is due, and puts its texts into
 * a message box or a panel. NoticeConfig::Load fills the map by type and the show flags;
 * ShowNoticeUI copies the matching entry, applies the once-a-day and version rules, then raises a
 * box or hands a fill closure to ShowInPanel. That closure runs at once on an open panel,
 * otherwise when the panel being created arrives, and ends in ShowByCustom. Seen versions are read
 * from the player prefs in Load and written back whenever a new one is met, so Load has to run
 * before ShowNoticeUI can find anything.
 */
#include "login/notice_config.h"

#include <algorithm>
#include <charconv>

#include "core/player_prefs.h"
#include "core/string_const.h"
#include "core/util.h"
#include "engine/log.h"
#include "engine/text/format.h"
#include "launch/client.h"
#include "launch/launch_json.h"
#include "login/login_hooks.h"
#include "resources/json_manager.h"
#include "resources/pool_module.h"

using Json = nlohmann::json;

namespace {
// Indexed by the numeric value of NoticeInfoValueEnum, so both lists must keep the same order: url
// is 7 and picks the eighth text. A key added to one must be added to the other at the same place.
constexpr const char* kKeyNames[] = {"type", "show", "skip", "title", "content", "btntext",
                                     "multilingual", "url", "onceoneday", "messagebox", "noticeversion", "stringconst"};

// The text form of a value: a text as itself, anything else as its JSON text.
std::string TextOf(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    // The replace handler swaps invalid UTF-8 for a replacement character, where the default
    // handler would throw. Indent -1 keeps the text on one line, so the number 42 becomes "42".
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string LauncherText(int32_t id) { return StringConst::GetText(id).value_or(std::string()); }

// -1, 0 or 1 by three dot-separated parts; a version that does not read counts as equal.
int32_t CompareVersions(const std::string& a, const std::string& b) {
    try {
        return ClientFramework::Util::VersionCompare(a, b, 3);
    } catch (const std::exception& e) {
        engine::Log::Warning("[Notice] version not comparable: " + a + " / " + b + " (" + e.what() + ")");
        return 0;
    }
}
}  // namespace

std::string NoticeInfoTypeName(int32_t type) {
    static const char* names[] = {"None", "CloseServerNotice", "UpdateNotice", "LoginNotice", "ForceUpdateNotice", "Num"};
    // Load passes the raw number from the file, so the range test protects the array: 3 gives
    // "LoginNotice", 9 gives "9".
    return type >= 0 && type <= 5 ? names[type] : std::to_string(type);
}

const char* NoticeKey(NoticeInfoValueEnum key) { return kKeyNames[size_t(key)]; }

// ---- one notice ----

int32_t NoticeInfo::GetInt(NoticeInfoValueEnum key) const {
    auto it = objDic.find(NoticeKey(key));
    if (it == objDic.end() || it->is_null()) return 0;
    // Tested before is_number, which is true for integers too; this keeps them off the double
    // path.
    if (it->is_number_integer()) return ClientFramework::Util::Int(it->get<int64_t>());
    if (it->is_number()) return ClientFramework::Util::Int(it->get<double>());
    if (it->is_string()) return ClientFramework::Util::ParseInt32(it->get<std::string>());
    // Reached by true, false, arrays and objects. Load catches this and stops reading there.
    throw std::invalid_argument(std::string("\"") + NoticeKey(key) + "\" is not an integer: " + LaunchJson::ExcerptOf(*it));
}

std::string NoticeInfo::GetString(NoticeInfoValueEnum key) const {
    const char* name = NoticeKey(key);
    // Only these three texts are translated. The search goes multilingual, language, key; a miss
    // at any step falls through to the plain member below.
    if (key == NoticeInfoValueEnum::title || key == NoticeInfoValueEnum::content || key == NoticeInfoValueEnum::btntext) {
        auto ml = objDic.find(NoticeKey(NoticeInfoValueEnum::multilingual));
        if (ml != objDic.end() && !ml->is_null()) {
            try {
                // The member may be an object or a text that itself holds JSON; the language entry
                // inside it is treated the same way.
                Json languages = ml->is_object() ? *ml : LaunchJson::Parse<Json>(TextOf(*ml));
                auto lang = languages.find(StringConst::GetNowLanguage());
                if (lang != languages.end()) {
                    Json texts = lang->is_object() ? *lang : LaunchJson::Parse<Json>(TextOf(*lang));
                    auto text = texts.find(name);
                    // A translation that is present wins even when it is empty; a null one gives
                    // an empty text and not the plain member.
                    if (text != texts.end()) return TextOf(*text);
                }
            } catch (const std::exception& e) {
                // A broken translation table costs only the translation: after the warning the
                // plain member is used.
                engine::Log::Warning(std::string("[Notice] unreadable \"multilingual\": ") + e.what());
            }
        }
    }
    auto it = objDic.find(name);
    return it == objDic.end() ? std::string() : TextOf(*it);
}

// ---- the panel ----

std::vector<std::string> UI_LoginNotice_Panel_Update::SplitContent(const std::string& content) {
    // Walks the text from separator to separator. "a\n|\n|b" gives "a" and "b", as the empty piece
    // between the two separators is dropped; a line feed without the bar stays inside its
    // paragraph.
    std::vector<std::string> out;
    const std::string_view sep = m_kSplitStrs;
    size_t start = 0;
    for (;;) {
        size_t at = content.find(sep, start);
        std::string piece = content.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!piece.empty()) out.push_back(std::move(piece));
        // Tested after the push, so the piece behind the last separator is kept, and a content
        // without separators comes out whole.
        if (at == std::string::npos) break;
        start = at + sep.size();
    }
    return out;
}

// Copies the references only. The listener id, click binding, listened item texts and paragraphs
// start fresh, since they belong to the source panel: with a copied id, OnDisable would try to
// remove a listener this object never added.
UI_LoginNotice_Panel_Update::UI_LoginNotice_Panel_Update(const UI_LoginNotice_Panel_Update& other)
    : engine::Behaviour(other),
      m_TextTitle(other.m_TextTitle),
      m_TextContent(other.m_TextContent),
      m_TextBtn(other.m_TextBtn),
      m_ButtonGoto(other.m_ButtonGoto),
      m_ContentWarp(other.m_ContentWarp) {}

void UI_LoginNotice_Panel_Update::Deserialize(const nlohmann::json& fields) {
    LoginUi::ReadRef(fields, "m_TextTitle", m_TextTitle);
    LoginUi::ReadRef(fields, "m_TextContent", m_TextContent);
    LoginUi::ReadRef(fields, "m_TextBtn", m_TextBtn);
    LoginUi::ReadRef(fields, "m_ButtonGoto", m_ButtonGoto);
    LoginUi::ReadRef(fields, "m_ContentWarp", m_ContentWarp);
}

// The copy constructor takes the references unchanged, and here each one goes through the map. A
// new reference field has to be added in three places: the copy constructor, Deserialize and this
// method.
void UI_LoginNotice_Panel_Update::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(m_TextTitle);
    map.Remap(m_TextContent);
    map.Remap(m_TextBtn);
    map.Remap(m_ButtonGoto);
    map.Remap(m_ContentWarp);
}

// The list asks for its items through this callback, so it must be set before ShowByCustom adds
// paragraphs.
void UI_LoginNotice_Panel_Update::Awake() {
    if (UIDiffSizeWarpContent* list = m_ContentWarp.get())
        list->onInitializeItem = [this](engine::GameObject* item, int32_t index) { OnInitContentItem(item, index); };
}

// Pairs with OnDisable, which needs the stored id to take the listener off again; without the
// removal, each further enabling would add one more and a tap would open its link several times.
void UI_LoginNotice_Panel_Update::OnEnable() {
    if (TextPic* text = m_TextContent.get())
        m_linkListener = text->onHrefClick().AddListener([this](const std::string& target) { OnHrefClick(target); });
}

void UI_LoginNotice_Panel_Update::OnDisable() {
    if (TextPic* text = m_TextContent.get()) text->onHrefClick().RemoveListener(m_linkListener);
    m_linkListener = 0;
}

UIDiffSizeWarpContent* UI_LoginNotice_Panel_Update::ParagraphList() const {
    return GameBase::PoolModule::GetInst() ? m_ContentWarp.get() : nullptr;
}

// OnInitContentItem calls this each time an item is filled, and the same item can be filled again
// for another paragraph. Without the search, a tap on such an item would open the address once per
// fill.
void UI_LoginNotice_Panel_Update::ListenToLinks(TextPic* text) {
    for (const engine::Ref<TextPic>& seen : m_itemTexts)
        if (seen.get() == text) return;
    m_itemTexts.emplace_back(text);
    text->onHrefClick().AddListener([this](const std::string& target) { OnHrefClick(target); });
}

void UI_LoginNotice_Panel_Update::ShowByNoticeInfo(const NoticeInfo& notice, Action action, const std::string& btnText,
                                                   const std::string& btnUrl) {
    using K = NoticeInfoValueEnum;
    m_eShowType = NoticeInfoType(notice.GetInt(K::type));
    std::string title = notice.GetString(K::title);
    std::string content = notice.GetString(K::content);
    // A text or address given by the caller wins over the one in the notice; an empty one means
    // "take the notice's".
    std::string button = btnText.empty() ? notice.GetString(K::btntext) : btnText;
    std::string address = btnUrl.empty() ? notice.GetString(K::url) : btnUrl;
    bool skip = notice.GetInt(K::skip) != 0;
    // With stringconst at 0, a forced update takes title, content and button from the launcher
    // texts, even over a button text given by the caller. Address and skip stay as worked out
    // above.
    if (notice.GetInt(K::stringconst) == 0 && m_eShowType == NoticeInfoType::ForceUpdateNotice) {
        auto [low, high] = LoginHost::ServerVersionWindow();
        title = LauncherText(302);
        content = engine::text::Format(LauncherText(303), Client::Version(), low, high);
        button = LauncherText(304);
    }
    ShowByCustom(title, content, button, address, std::move(action), skip);
}

void UI_LoginNotice_Panel_Update::ShowByCustom(const std::string& title, const std::string& content, const std::string& btnText,
                                               const std::string& btnUrl, Action action, bool skip) {
    // Stored before any item is added, because OnInitContentItem looks its paragraph up here by
    // index.
    m_SplitedContents = SplitContent(content);
    TextPic* text = m_TextContent.get();
    if (UIDiffSizeWarpContent* list = ParagraphList(); list && text) {
        // Each paragraph is measured in the content text, whose width the items share. A notice
        // shown into an open panel replaces the paragraphs of the one before.
        list->ClearItems();
        // An earlier pass through this branch left the text inactive. It is switched on for
        // measuring and off again after the loop, so the content does not appear twice.
        text->gameObject()->SetActive(true);
        const float width = text->rectTransform()->rect().width;
        for (size_t i = 0; i < m_SplitedContents.size(); ++i) {
            text->SetText(m_SplitedContents[i]);
            list->AddItem(int32_t(i), glm::vec2(width, text->preferredHeight()), 1);
        }
        text->gameObject()->SetActive(false);
    } else if (text) {
        // Undoes the hiding done by a previous list pass. The content is set whole here,
        // separators included.
        text->gameObject()->SetActive(true);
        text->SetText(content);
    }
    // The click handlers read this member when clicked and do not capture the parameter, so they
    // follow the latest notice shown.
    m_bSkip = skip;
    if (engine::Text* t = m_TextTitle.get()) t->SetText(title);
    if (engine::Text* t = m_TextBtn.get()) t->SetText(btnText);
    // An empty button text hides the button.
    LoginUi::SetShown(m_ButtonGoto, !btnText.empty());
    m_sBtnUrl = btnUrl;
    Action bound;
    // A caller's action replaces the default click: the address is then not opened from here, only
    // ButtonFunc does that. The action runs before the panel is closed.
    if (action) {
        bound = [this, action](engine::GameObject* clicked) {
            action(clicked);
            if (m_bSkip) CloseUI();
        };
    } else {
        bound = [this](engine::GameObject* clicked) { ButtonFunc(clicked); };
    }
    m_click.Bind(gameObject(), m_ButtonGoto.get(), std::move(bound));
}

// With skip off, the panel stays open while the address is opened; with no address, the click at
// most closes the panel.
void UI_LoginNotice_Panel_Update::ButtonFunc(engine::GameObject*) {
    std::string address = m_sBtnUrl;  // closing may take the panel away
    if (m_bSkip) CloseUI();
    if (!address.empty()) LoginHost::OpenUrl(address);
}

void UI_LoginNotice_Panel_Update::CloseUI() { LoginHost::ClosePanel(gameObject(), true); }

void UI_LoginNotice_Panel_Update::OnHrefClick(const std::string& target) { LoginHost::OpenUrl(target); }

void UI_LoginNotice_Panel_Update::OnInitContentItem(engine::GameObject* item, int32_t index) {
    // An item whose index lies outside the current paragraphs is left untouched.
    if (!item || index < 0 || size_t(index) >= m_SplitedContents.size()) return;
    auto* text = item->GetComponentInChildren<engine::Text>();
    if (!text) return;
    text->SetText(m_SplitedContents[size_t(index)]);
    // Link clicks exist on TextPic only; a plain text still gets its paragraph and height.
    if (auto* links = dynamic_cast<TextPic*>(text)) ListenToLinks(links);
    // Keeps the width and fits the height. It must follow SetText, as the preferred height depends
    // on the text.
    if (auto* rect = dynamic_cast<engine::RectTransform*>(item->transform()))
        rect->SetSizeDelta(glm::vec2(rect->sizeDelta().x, text->preferredHeight()));
}

// ---- the notices ----

NoticeConfig& NoticeConfig::Instance() {
    // Allocated once and not deleted, so the pointer captured by the callback in ShowInPanel stays
    // valid. Reset assigns into the same object and keeps the address.
    static NoticeConfig* instance = new NoticeConfig();
    return *instance;
}

bool NoticeConfig::Load(const std::string& path) {
    // Both lists are emptied before reading, so a failed load leaves no notices of the previous
    // one.
    NoticeDicByType.clear();
    m_PrefsVersionDic.clear();
    try {
        if (std::optional<PlayerPrefsX::Json> seen = PlayerPrefsX::Get(NoticePrefsKeyStr)) {
            // get_ref throws when the stored value is not an array, and at() when a member is
            // missing. Either way the handler drops the whole list, including entries already
            // read.
            for (const auto& entry : seen->get_ref<const PlayerPrefsX::Json::array_t&>()) {
                const auto& version = entry.at("version");
                m_PrefsVersionDic.push_back({entry.at("type").get<int32_t>(), version.is_string() ? version.get<std::string>() : version.dump()});
            }
        }
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("[Notice] seen versions unreadable, forgotten: ") + e.what());
        m_PrefsVersionDic.clear();
    }
    std::optional<Json> file;
    try {
        std::vector<uint8_t> bytes = ClientFramework::json_detail::ReadFileBytes(path);
        std::string storage;
        std::string_view text = ClientFramework::DecodeText(bytes, storage);
        // An empty file leaves the optional unset and is handled below like a file that is not a
        // list.
        if (!text.empty()) file = LaunchJson::Parse<Json>(text);
    } catch (const std::exception& e) {
        engine::Log::Error("[Notice] " + path + ": " + LaunchJson::Excerpt(e.what()));
    }
    // A file that is missing, unreadable or not a list counts as "no notices": the flags are all
    // false and the result is still true.
    if (!file || !file->is_array()) {
        engine::Log::Error("Notice Parse Error:base node is not list");
        m_NoticeExistFlag = std::array<bool, 5>{};
        return true;
    }
    m_NoticeExistFlag = std::array<bool, 5>{};
    try {
        for (const Json& element : *file) {
            if (element.is_null()) continue;
            // Ends the loop through the handler below, which returns false; notices read before
            // this element stay in the map with their flags.
            if (!element.is_object()) throw std::invalid_argument("a notice is not an object: " + LaunchJson::ExcerptOf(element));
            NoticeInfo info(element);
            int32_t show = info.GetInt(NoticeInfoValueEnum::show);
            int32_t type = info.GetInt(NoticeInfoValueEnum::type);
            // The first notice of a type wins; later ones are logged and skipped.
            if (NoticeDicByType.count(NoticeInfoType(type))) {
                engine::Log::Error("ShowNoticeUI Error: Notice Type [" + NoticeInfoTypeName(type) + "] is exist!");
                continue;
            }
            // Stored whatever its show value, so ShowNoticeUI can find a notice that
            // CheckNoticeExist denies. Show and type were read beforehand because info is moved
            // from here.
            NoticeDicByType.emplace(NoticeInfoType(type), std::move(info));
            // The flags are indexed by the type number and operator[] does not check, so the range
            // test must stay; slot 0 is unused.
            if (show == 1 && type >= 1 && type <= 4) (*m_NoticeExistFlag)[size_t(type)] = true;
        }
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[Notice] ") + path + ": " + LaunchJson::Excerpt(e.what()));
        return false;
    }
    return true;
}

bool NoticeConfig::CheckNoticeExist(NoticeInfoType type) const {
    int32_t t = int32_t(type);
    // Before the first Load the optional is empty and the answer is false.
    return m_NoticeExistFlag && t >= 1 && t <= 4 && (*m_NoticeExistFlag)[size_t(t)];
}

// The pointer leads into the map and is good only until Load or Reset empties it.
const NoticeInfo* NoticeConfig::Find(NoticeInfoType type) const {
    auto it = NoticeDicByType.find(type);
    return it == NoticeDicByType.end() ? nullptr : &it->second;
}

void NoticeConfig::SaveSeenVersions() const {
    PlayerPrefsX::Json array = PlayerPrefsX::Json::array();
    // The braces build one object per entry, in the shape Load reads back; the whole list is
    // rewritten each time.
    for (const NoticePrefsInfo& seen : m_PrefsVersionDic) array.push_back({{"type", seen.type}, {"version", seen.version}});
    PlayerPrefsX::Set(NoticePrefsKeyStr, array);
}

bool NoticeConfig::ShowNoticeUI(NoticeInfoType type, UI_LoginNotice_Panel_Update::Action action, const std::string& btnText,
                                const std::string& btnUrl, bool isManual) {
    using K = NoticeInfoValueEnum;
    const NoticeInfo* found = Find(type);
    if (!found) {
        engine::Log::Error("ShowNoticeUI Error: can't find _eNoticeType[" + NoticeInfoTypeName(int32_t(type)) + "]");
        return false;
    }
    // A copy, because the panel closure below may run after a later Load has emptied the map.
    NoticeInfo notice = *found;
    try {
        if (notice.GetInt(K::onceoneday) == 1) {
            std::string version = notice.GetString(K::noticeversion);
            auto seen = std::find_if(m_PrefsVersionDic.begin(), m_PrefsVersionDic.end(),
                                     [&](const NoticePrefsInfo& s) { return s.type == int32_t(type); });
            // New means never seen for this type, or seen in a lower version: 1.2.0 seen and 1.3.0
            // published is new, 1.3.0 seen again is not. A version equal to 0.0.0 is new on every
            // call, and an empty one never is.
            bool isNew = !version.empty() && (seen == m_PrefsVersionDic.end() || CompareVersions(seen->version, version) < 0 ||
                                              CompareVersions(version, "0.0.0") == 0);
            if (isNew) {
                if (seen == m_PrefsVersionDic.end()) m_PrefsVersionDic.push_back({int32_t(type), version});
                else seen->version = version;
                SaveSeenVersions();
            }
            // A manual request ignores the day rule and leaves the day mark alone, so it does not
            // use up the automatic showing. Otherwise a new version is shown even if the day's
            // notice was already given. The mark is one key shared by all types.
            if (!isManual) {
                if (!isNew && !PlayerPrefsX::ChecIsNewDayByKey(LoginNoticeDataTimeTickKey)) return false;
                PlayerPrefsX::SaveNowTickByKey(LoginNoticeDataTimeTickKey);
            }
        }
        if (notice.GetInt(K::messagebox) == 1) {
            std::string format = notice.GetInt(K::stringconst) != 0 ? notice.GetString(K::content) : LauncherText(301);
            // For a box, btnUrl is the format argument and not an address. It counts as a number
            // only if the whole text parses: "30" is passed as 30.0, "30 min" stays text because
            // parsing stops before its end.
            double number = 0;
            auto [end, ec] = std::from_chars(btnUrl.data(), btnUrl.data() + btnUrl.size(), number);
            bool isNumber = !btnUrl.empty() && ec == std::errc() && end == btnUrl.data() + btnUrl.size();
            std::string text = isNumber ? engine::text::Format(format, number) : engine::text::Format(format, btnUrl);
            LoginHost::ShowOK(text, [action] {
                if (action) action(nullptr);
            }, false);
            return true;
        }
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[Notice] ") + NoticeInfoTypeName(int32_t(type)) + ": " + e.what());
        return false;
    }
    // These two types use the local panel, all others the bundle panel.
    bool local = type == NoticeInfoType::CloseServerNotice || type == NoticeInfoType::ForceUpdateNotice;
    ShowInPanel(local ? kLocalPanel : kBundlePanel, local, [notice, action, btnText, btnUrl](UI_LoginNotice_Panel_Update& panel) {
        panel.ShowByNoticeInfo(notice, action, btnText, btnUrl);
    });
    // The panel may still be loading at this point; true means the request was accepted.
    return true;
}

void NoticeConfig::ShowNoticeUICustom(const std::string& title, const std::string& content, const std::string& btnText,
                                      const std::string& btnUrl, UI_LoginNotice_Panel_Update::Action action, bool skip) {
    // Everything is captured by value, since the fill may run after the caller's strings are gone.
    ShowInPanel(kLocalPanel, true, [=](UI_LoginNotice_Panel_Update& panel) { panel.ShowByCustom(title, content, btnText, btnUrl, action, skip); });
}

void NoticeConfig::ShowInPanel(const char* path, bool local, Fill fill) {
    // An open panel is refilled whatever path was asked for.
    if (UI_LoginNotice_Panel_Update* open = m_UI_Ctrl.get()) {
        fill(*open);
        return;
    }
    m_pendingFill = std::move(fill);
    // A new request overrides a close asked for while the panel was loading.
    m_closeOnArrival = false;
    if (m_loading) return;  // the panel on its way shows the latest notice
    // Set before the call: if CreatePanel called back before returning, setting it afterwards
    // would leave it true and block all later requests.
    m_loading = true;
    LoginHost::CreatePanel(path, local, [this](engine::GameObject* panel) {
        // Cleared before any return, so a failed creation can be tried again by the next request.
        m_loading = false;
        // Empties the member before the fill runs, so nothing stale is left for the next panel.
        Fill pending = std::exchange(m_pendingFill, nullptr);
        if (!panel) return;
        if (m_closeOnArrival) {
            m_closeOnArrival = false;
            LoginHost::ClosePanel(panel, true);
            return;
        }
        // Stored before the fill runs, so a notice requested from inside the fill finds the panel
        // open.
        m_UI_Ctrl = panel->GetComponent<UI_LoginNotice_Panel_Update>();
        if (UI_LoginNotice_Panel_Update* ctrl = m_UI_Ctrl.get(); ctrl && pending) pending(*ctrl);
    });
}

void NoticeConfig::CloseNoticeUI() {
    if (UI_LoginNotice_Panel_Update* open = m_UI_Ctrl.get()) {
        open->CloseUI();
        // Dropped at once, so the next notice creates a new panel and does not fill the one being
        // closed.
        m_UI_Ctrl.reset();
    } else if (m_loading) {
        // A creation under way is not cancelled; the mark makes its callback close the panel on
        // arrival, and the pending notice is discarded.
        m_closeOnArrival = true;
        m_pendingFill = nullptr;
    }
}

// Deletes the stored list only; the one in memory stays until the next Load.
void NoticeConfig::ClearNoticeVersion() { PlayerPrefsX::DeleteKey(NoticePrefsKeyStr); }
