/*
 * Runs the login screen: it builds the server lists from templates, switches the views by
 * m_LoginState and hands the account or SDK result to LoginManager. Awake binds the buttons and
 * starts Opening, which begins an SDK login if none is pending and ends in Initialise, where
 * servers, selection, group toggles and role entries are built in that order because each step
 * uses the one before. Clicks on entries and toggles leave a number in two static ids, which the
 * panel reads to pick a server or show a group. Entering copies the chosen server into Client and
 * the settings before the login starts. Callbacks that can outlast the panel hold it by Ref and
 * test it.
 */
#include "login/login_panel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>

#include "core/client_hooks.h"
#include "core/util_call.h"
#include "core/service_hooks.h"
#include "engine/assets/resources.h"
#include "engine/credential_store.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/text/format.h"
#include "engine/world.h"
#include "launch/bundle_load_manager.h"
#include "launch/client.h"
#include "launch/resource_update_module.h"
#include "login/login_manager.h"
#include "login/login_record.h"
#include "login/notice_config.h"
#include "resources/language_service.h"
#include "resources/resource_manager.h"

namespace {
constexpr int32_t kUIOtherTable = 3;  // UIConfigTypeEnum of the UI table "UIOther"
constexpr int32_t kSoundBGM = 0, kSoundSE = 1;
// These must be spelled exactly like the fields in LOGIN_PANEL_REFS, since Opening compares them
// with the field names as text. A name that matches no field would never be reported.
constexpr const char* kRequiredRefs[] = {"Node_SwitchServer", "Node_SelectServer", "Node_Login", "Node_Sdk_Login_UI",
                                         "InputField_Password", "Toggle_RemPassword", "Text_SelectServerName",
                                         "Button_ServerItem", "Grid_ServerContainer", "Grid_RoleServerContainer"};
constexpr std::string_view kEntryLabel = "Text_ServerItemName";

// The number a name reads as, if it is one.
std::optional<int32_t> NameNumber(const std::string& name) {
    if (name.empty()) return std::nullopt;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    // The whole name has to be the number: "12" gives 12, while "12a" and "ServerItem3" give
    // nothing, and so does a number beyond 32 bits.
    if (ec != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return value;
}

// The object's first component of the graphic type T, as GetComponent finds it: a component
// without the graphic mark is none, so it takes no cast.
template <class T>
T* FirstGraphic(engine::GameObject* go) {
    for (const auto& c : go->components())
        if (c->kindBits() & engine::UIKind::Graphic)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

engine::Text* ChildText(engine::GameObject* go, std::string_view child) {
    // A missing object or child ends in null, which SetText accepts, so a template without this
    // label simply shows no text.
    engine::Transform* t = go ? go->transform()->Find(child) : nullptr;
    return t ? FirstGraphic<engine::Text>(t->gameObject()) : nullptr;
}

engine::Image* ChildImage(engine::GameObject* go, std::string_view child) {
    engine::Transform* t = go ? go->transform()->Find(child) : nullptr;
    return t ? FirstGraphic<engine::Image>(t->gameObject()) : nullptr;
}

// What the panel fills and binds on a server entry or a group toggle: its toggle, its label and
// its own component. Found once on the template; each copy gives the clones of those.
template <class Own>
struct Parts {
    engine::Toggle* toggle = nullptr;
    engine::Text* label = nullptr;
    Own* own = nullptr;

    static Parts Of(engine::GameObject* go, std::string_view labelName) {
        if (!go) return {};
        return {go->GetComponent<engine::Toggle>(), ChildText(go, labelName), LoginUi::OwnComponent<Own>(go)};
    }
};

// A copy of the template under the parent, at local position zero and scale one, with the
// copy's clones of the template's parts.
template <class Own>
engine::GameObject* CopyUnder(engine::GameObject* templ, const Parts<Own>& of, engine::GameObject* parent, const std::string& name,
                              Parts<Own>& parts) {
    if (!templ) return nullptr;
    // The order must stay toggle, label, own in both arrays: Instantiate puts the clone of
    // originals[i] into clones[i], and the casts below rely on the position alone. A part the
    // template lacks is passed as null.
    const engine::Object* originals[] = {of.toggle, of.label, of.own};
    engine::Object* clones[std::size(originals)] = {};
    engine::GameObject* copy = engine::Instantiate(templ, parent ? parent->transform() : nullptr, originals, clones);
    if (!copy) return nullptr;
    parts = {static_cast<engine::Toggle*>(clones[0]), static_cast<engine::Text*>(clones[1]), static_cast<Own*>(clones[2])};
    copy->SetName(name);
    copy->transform()->SetLocalPosition(glm::vec3(0));
    copy->transform()->SetLocalScale(glm::vec3(1));
    return copy;
}

void SetText(engine::Text* text, std::string value) {
    if (text) text->SetText(std::move(value));
}

// A label from an interface text taken apart once: the usual short text goes straight into the
// label; anything else takes FormatWithParam, which logs a fault.
template <class... A>
void SetFormatted(engine::Text* text, int32_t id, const engine::text::PreparedFormat& format, const A&... args) {
    const engine::text::FormatArg list[] = {engine::text::FormatArg(args)...};
    char buffer[64];
    // Works when the finished text fits the 64 characters of the buffer. The result is a view into
    // that buffer, so it is copied into a string before the function ends.
    if (std::optional<std::string_view> shortText = format.TryApplyShort(list, buffer)) {
        if (text) text->SetText(std::string(*shortText));
        return;
    }
    SetText(text, LanguageService::FormatWithParam(TextType::INTERFACE, id, format, std::span<const engine::text::FormatArg>(list)));
}
}  // namespace

// Static, so a failed SDK login is remembered even if the panel that started it is gone by then.
bool UI_Login_Panel_Update::forbidAutoSDKLogin = false;
int32_t UIServerItem::serverItemId = 0;
// 0 is the number of the own-servers toggle. As a static it keeps the last choice when the list is
// closed and opened again.
int32_t UILoginServerOption::serverOptionId = 0;

// ---- template ----

UI_Login_Panel_Update::UI_Login_Panel_Update(const UI_Login_Panel_Update& other)
    : engine::Behaviour(other)
#define LOGIN_PANEL_COPY(T, name) , name(other.name)
      LOGIN_PANEL_REFS(LOGIN_PANEL_COPY)
#undef LOGIN_PANEL_COPY
      , m_clicks(other.m_clicks) {
}

// LOGIN_PANEL_REFS is the one list of references: the copy constructor, the reading, the remapping
// and the check in Opening all expand it, so a new reference is added there alone. m_clicks is
// outside the list and needs its own line in each of the first three.
void UI_Login_Panel_Update::Deserialize(const nlohmann::json& fields) {
#define LOGIN_PANEL_READ(T, name) LoginUi::ReadRef(fields, #name, name);
    LOGIN_PANEL_REFS(LOGIN_PANEL_READ)
#undef LOGIN_PANEL_READ
    // "clicks": {"OnBackButtonClick": {"ref": "..."}, ...}: what the buttons call.
    auto clicks = fields.find("clicks");
    // Only the method name and the button are kept here; Awake turns the name into a call.
    if (clicks != fields.end() && clicks->is_object())
        for (auto it = clicks->begin(); it != clicks->end(); ++it)
            m_clicks.emplace_back(it.key(), engine::Ref<engine::Button>(engine::ReferenceField<engine::Button>(*clicks, it.key())));
}

// A copied panel starts with the references of its original. Without this step it would go on
// driving the original's labels and buttons.
void UI_Login_Panel_Update::RemapReferences(const engine::ReferenceMap& map) {
#define LOGIN_PANEL_REMAP(T, name) map.Remap(name);
    LOGIN_PANEL_REFS(LOGIN_PANEL_REMAP)
#undef LOGIN_PANEL_REMAP
    for (auto& [method, button] : m_clicks) map.Remap(button);
}

void UI_Login_Panel_Update::Awake() {
    // Ties the method names written in the template to code. A new button handler has to be added
    // here as well, otherwise its click entry is skipped with a warning.
    const std::pair<const char*, void (UI_Login_Panel_Update::*)()> methods[] = {
        {"OnSwitchServerButtonClick", &UI_Login_Panel_Update::OnSwitchServerButtonClick},
        {"OnBackButtonClick", &UI_Login_Panel_Update::OnBackButtonClick},
        {"DisplayServerList", &UI_Login_Panel_Update::DisplayServerList},
        {"OnServerItemButtonClick", &UI_Login_Panel_Update::OnServerItemButtonClick},
        {"OnServerLoginButtonClick", &UI_Login_Panel_Update::OnServerLoginButtonClick},
        {"OnLoginButtonClick", &UI_Login_Panel_Update::OnLoginButtonClick},
        {"OnOpenNotice", &UI_Login_Panel_Update::OnOpenNotice},
        {"OnResetCache", &UI_Login_Panel_Update::OnResetCache},
        {"OnClickLoginRetry", &UI_Login_Panel_Update::OnClickLoginRetry},
        {"SetEventDelay", &UI_Login_Panel_Update::SetEventDelay},
    };
    for (auto& [name, button] : m_clicks) {
        auto m = std::find_if(std::begin(methods), std::end(methods), [&name = name](const auto& e) { return name == e.first; });
        if (m == std::end(methods) || !button.get()) {
            engine::Log::Warning("[Login] the panel binds no method " + name);
            continue;
        }
        // The button may outlive the panel, so the listener checks the Ref at each click and does
        // nothing once the panel is gone.
        engine::Ref<UI_Login_Panel_Update> self(this);
        auto method = m->second;
        button.get()->onClick.AddListener([self, method] {
            if (UI_Login_Panel_Update* p = self.get()) (p->*method)();
        });
    }
    StartCoroutine(Opening());
}

void UI_Login_Panel_Update::Start() {}

void UI_Login_Panel_Update::Update() {
    if (m_kTimeMgr.empty()) return;
    const float dt = engine::Time::deltaTime();
    // Due callbacks are gathered first and run after the walk, because one that calls After would
    // change the list in the middle of it. With frames of 0.2 s, a delay of 0.5 s falls to 0.3,
    // 0.1 and -0.1 and runs in the third frame.
    std::vector<std::function<void()>> due;
    for (auto it = m_kTimeMgr.begin(); it != m_kTimeMgr.end();) {
        it->first -= dt;
        if (it->first <= 0) {
            due.push_back(std::move(it->second));
            it = m_kTimeMgr.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& fn : due) fn();
}

void UI_Login_Panel_Update::After(float seconds, std::function<void()> fn) { m_kTimeMgr.emplace_back(seconds, std::move(fn)); }

std::string UI_Login_Panel_Update::InterfaceText(int32_t id) const {
    return LanguageService::Instance().GetFromFileWithParam(TextType::INTERFACE, id);
}

// ---- opening ----

engine::Task UI_Login_Panel_Update::Opening() {
    if (ResourceUpdateModule* update = ResourceUpdateModule::GetInst()) update->ReleaseModule();
    co_await engine::WaitForEndOfFrame();
    SetText(Text_VersionNumber.get(), "v" + Client::Version() + " build " +
                                          ClientFramework::ResourceManager::GetResourceSaveLastVersion() + " " +
                                          LanguageService::Instance().GetFromFileWithParam(TextType::HINT, STRING_VERSIONNUMBER));
    // Either flag means that a login with the SDK is already pending or answered, so no second one
    // is started.
    const bool received = LoginHost::SdkHasReceiveRelogin(), should = LoginHost::SdkIsShouldRelogin();
    engine::Log::Info(std::string("SDKManager.hasReceiveRelogin:") + (received ? "True" : "False") +
                      "SDKManager.isShouldRelogin:" + (should ? "True" : "False"));
    if (received || should) {
        // Sets only the state; the view is drawn when Initialise reaches DisplayLoginUI.
        if (!LoginHost::SdkLoginResult()) m_LoginState = LoginState::SDKLOGIN;
    } else {
        engine::Log::Info("SDKLogin----");
        HideAllViews();
        // Called before Initialise, so the state it sets already decides which view Initialise
        // draws. With no extra callback, success goes on to the login notice.
        SDKLogin(nullptr);
    }
    for (const char* name : kRequiredRefs) {
        bool missing = false;
// Expands to one comparison for each reference in the list. Missing parts are only logged, each by
// name, and the panel goes on, which is why the code below tests references before use.
#define LOGIN_PANEL_CHECK(T, field) \
        if (std::string_view(#field) == name && !field.get()) missing = true;
        LOGIN_PANEL_REFS(LOGIN_PANEL_CHECK)
#undef LOGIN_PANEL_CHECK
        if (missing) engine::Log::Error(std::string("[Login] the login panel's template lacks ") + name);
    }
    Initialise();
}

void UI_Login_Panel_Update::ShowLogo() {
    const int32_t logo = Client::LogoID();
    // Three cases: a positive id shows that sprite, -1 shows no logo at all, and 0 or another
    // negative id loads the logo prefab under Obj_LogoRoot.
    showImgLogo = logo > 0;
    isHideLogo = logo == -1;
    if (isHideLogo) {
        LoginUi::SetShown(Obj_LogoImg, false);
        if (engine::GameObject* root = Obj_LogoRoot.get()) root->SetActive(false);
        return;
    }
    if (showImgLogo) {
        LoginUi::SetShown(Obj_LogoImg, true);
        if (engine::Image* img = Obj_LogoImg.get()) LoginHost::SetImageSprite(img->gameObject(), kUIOtherTable, logo);
        if (engine::GameObject* root = Obj_LogoRoot.get()) root->SetActive(false);
        return;
    }
    engine::GameObject* root = Obj_LogoRoot.get();
    if (!root) return;
    root->SetActive(true);
    // Set when the prefab is requested, not when it arrives, so CloseUI knows that it has a
    // resource to release.
    m_logoFromTemplate = true;
    engine::Ref<engine::GameObject> parent(root);
    // The load may finish after the panel has closed. The callback therefore holds only the
    // parent, by Ref, and makes no logo when that is gone.
    ClientFramework::ResourceManager::LoadPrefabAsync(Obj_LogoName, [parent](engine::Object* templ) {
        auto* go = dynamic_cast<engine::GameObject*>(templ);
        if (go && parent.get()) BundleLoadManager::InstantiateObject(go, "Logo", parent.get()->transform());
    });
}

void UI_Login_Panel_Update::Initialise() {
    ShowLogo();
    HideAllViews();
    if (engine::InputField* account = InputField_Account.get())
        account->SetText(engine::Settings::Instance().GetString(kAccountKey));
    if (engine::InputField* password = InputField_Password.get())
        password->SetText(engine::CredentialStore::Read(kPasswordEntry).value_or(std::string()));
    if (engine::Toggle* remember = Toggle_RemPassword.get()) remember->SetIsOn(true);

    m_serverlist.clear();
    // m_serverlist and the groups hold plain pointers into this list. m_servers keeps it for them,
    // so the list must not be exchanged without rebuilding both.
    m_servers = LoginHost::ServerList();
    m_serverlist.reserve(m_servers->size());
    bool rising = true;
    int newServers = 0;
    int64_t last = INT64_MIN;  // the id before, below any id
    const LoginServer* const servers = m_servers->data();
    for (size_t i = 0, n = m_servers->size(); i < n; ++i) {
        // A big list is read once, from memory the copies above have pushed out of the caches.
        constexpr size_t kAhead = 8;
        if (i + kAhead < n) __builtin_prefetch(&servers[i + kAhead].state);
        const LoginServer& s = servers[i];
        if (s.state != HIDE) {
            // Strictly greater, so a repeated id also counts as not rising. Visible ids 1, 2, 5
            // set the flag; 1, 5, 2 or 1, 1 clear it, and then FindServer and BuildGroupToggles
            // take their general paths. Hidden servers have no say.
            rising &= s.id > last;
            last = s.id;
            newServers += s.state == NEW;
            m_serverlist.push_back(&s);
        }
    }
    m_idsRising = rising;
    // With no visible server there are no slots or toggles to build, and the views stay hidden as
    // HideAllViews left them.
    if (m_serverlist.empty()) return;

    const auto entry = Parts<UIServerItem>::Of(Button_ServerItem.get(), kEntryLabel);
    m_serverItemList.reserve(m_serverItemList.size() + size_t(m_ServerOptionMax));
    // The slots are made once and switched off; DisplayServerList fills and shows them for each
    // group. One slot per possible id of a group is enough, because a group spans
    // m_ServerOptionMax ids.
    for (int32_t i = 0; i < m_ServerOptionMax; ++i) {
        Parts<UIServerItem> parts;
        engine::GameObject* slot = CopyUnder(Button_ServerItem.get(), entry, Grid_ServerContainer.get(), "ServerItem" + std::to_string(i), parts);
        if (!slot) break;
        slot->SetActive(false);
        BindEntry(parts.toggle, parts.own);
        m_serverItemList.emplace_back(slot);
    }
    // This order matters: the selection falls back on the recommended server, and the toggles need
    // the recommended group as well as the last server, which the selection may have reset to 0.
    ChooseRecommendedServer(newServers);
    ChooseSelectedServer();
    BuildGroupToggles();
    BuildRoleServers();
    DisplayLoginUI();
    LoginHost::PlaySound(6, kSoundBGM);
}

void UI_Login_Panel_Update::HideAllViews() {
    for (auto* node : {Node_SwitchServer.get(), Node_SelectServer.get(), Node_Login.get(), Node_Sdk_Login_UI.get(),
                       Node_OpenNotice.get(), Node_ResetCache.get()})
        if (node) node->SetActive(false);
}

// ---- servers ----

const LoginServer* UI_Login_Panel_Update::FindServer(int32_t id) const {
    if (m_idsRising) {
        // Finds the first id not below the wanted one, so the match still has to be checked: among
        // 1, 3 and 7 a search for 5 stops at 7 and gives null. This needs the rising order that
        // Initialise established.
        auto it = std::lower_bound(m_serverlist.begin(), m_serverlist.end(), id, [](const LoginServer* s, int32_t v) { return s->id < v; });
        return it != m_serverlist.end() && (*it)->id == id ? *it : nullptr;
    }
    for (const LoginServer* s : m_serverlist)
        if (s->id == id) return s;
    return nullptr;
}

int32_t UI_Login_Panel_Update::GroupOf(int32_t id) {
    // Below 2^24 a float holds the id exactly and the quotient's ceiling is the integer one.
    constexpr int32_t kExact = 1 << 24;
    // Rounds the quotient up. With 8 servers per group, ids 1 to 8 give group 1 and 9 gives (9 +
    // 7) / 8 = 2. For 0 and below, integer division already rounds towards zero, which is up: -3
    // gives 0.
    if (id > -kExact && id < kExact) return id > 0 ? (id + m_ServerOptionMax - 1) / m_ServerOptionMax : id / m_ServerOptionMax;
    // Beyond that range the id is rounded to a float first: 16777217 becomes 16777216 and gives
    // group 2097152.
    return int32_t(std::ceil(float(id) / float(m_ServerOptionMax)));
}

std::pair<float, bool> UI_Login_Panel_Update::OptionListHeight(int32_t toggles) {
    // Six toggles give 435, which is below 451, so the content is set to 480 and does not scroll;
    // seven give 510 and scroll.
    const float h = 75.0f * float(toggles) - 15.0f;
    return h < 451.0f ? std::pair{480.0f, false} : std::pair{h, true};
}

void UI_Login_Panel_Update::ChooseRecommendedServer(int newServers) {
    // A random new server, else a random one of all: counted, drawn, then found in list order.
    const auto isNew = [](const LoginServer* s) { return s->state == NEW; };
    // Must be the number of NEW entries in m_serverlist, as Initialise counts them; a larger
    // number could draw a position that the walk below never reaches.
    int count = newServers;
    const bool anyNew = count > 0;
    if (!anyNew) count = int(m_serverlist.size());
    if (count == 0) return;
    int pick = engine::Random::Range(0, count);
    // pick falls only at servers that take part in the draw, because the state test comes first.
    // With new servers at positions 2 and 5 and a draw of 1, the one at 2 lowers it to 0 and the
    // one at 5 is taken.
    for (const LoginServer* s : m_serverlist)
        if ((!anyNew || isNew(s)) && pick-- == 0) {
            m_recommendServerId = s->id;
            return;
        }
}

int32_t UI_Login_Panel_Update::StateSpriteId(int32_t state) {
    // The state's digits written after the base's; a negative state's sign ends the number there.
    if (state < 0) return IMAGE_BASE;
    // Grows to the first power of ten above the state, at least 10. State 7 gives IMAGE_BASE * 10
    // + 7, and state 12 gives IMAGE_BASE * 100 + 12. 64 bits keep the scale from overflowing for
    // large states.
    int64_t scale = 10;
    while (scale <= state) scale *= 10;
    return int32_t(int64_t(IMAGE_BASE) * scale + state);
}

void UI_Login_Panel_Update::SetStateSprite(engine::Image* image, int32_t state) {
    if (!image) return;
    LoginHost::SetImageSprite(image->gameObject(), kUIOtherTable, StateSpriteId(state));
}

bool UI_Login_Panel_Update::ChooseSelectedServer() {
    auto& settings = engine::Settings::Instance();
    const LoginServer* selected = FindServer(settings.GetInt(LoginManager::kLastServerKey, 0));
    if (!selected) {
        // A remembered server that is no longer visible is forgotten. BuildGroupToggles then reads
        // 0 and treats this as a first start.
        settings.SetInt(LoginManager::kLastServerKey, 0);
        selected = FindServer(m_recommendServerId);
        if (!selected) return false;
    }
    if (engine::Log::MinLevel() <= engine::LogLevel::Info)  // a dropped line is not put together
        engine::Log::Info(engine::text::Format("{0},{1}", selected->id, m_recommendServerId));
    // The server that the enter button will use until the player picks another one.
    initServerId = selected->id;
    const std::string label = LanguageService::Instance().GetFromFileWithParam(TextType::INTERFACE, TEXT_AREA1, selected->id, selected->name);
    SetText(Text_SelectServerName.get(), label);
    SetText(Text_FixServerItemName.get(), label);
    // The object name carries the server id; a click handler such as OnToggleServerItemClick reads
    // it back from there.
    if (engine::GameObject* fixed = Button_FixServerItem.get()) fixed->SetName(std::to_string(selected->id));
    LoginUi::SetShown(Image_ServerItemHighlight, false);
    SetStateSprite(Image_FixServerItemState.get(), selected->state);
    SetStateSprite(Image_SelectServerState.get(), selected->state);
    return true;
}

void UI_Login_Panel_Update::BuildGroupToggles() {
    // Read after ChooseSelectedServer, so a remembered server that has vanished counts as a first
    // start too.
    const bool firstStart = engine::Settings::Instance().GetInt(LoginManager::kLastServerKey, 0) == 0;
    m_serverOptionList.clear();
    if (engine::Toggle* mine = Toggle_MyServerOption.get()) {
        // The name becomes serverOptionId when the toggle is clicked, and 0 makes
        // DisplayServerList show the player's own servers.
        mine->gameObject()->SetName("0");
        BindOption(mine, LoginUi::OwnComponent<UILoginServerOption>(mine->gameObject()));
        m_serverOptionList.emplace_back(mine);
    }
    // Each server's group first, then the groups' servers laid out in one block (a group's in list order).
    m_optionNumberList.clear();
    m_optionNumberList.reserve(m_serverlist.size() / size_t(m_ServerOptionMax) + 1);  // ids mostly run on, a group per eight
    if (m_idsRising) {
        // Rising ids give rising groups: each group is a run of the list, already in list order,
        // so the groups view the list itself.
        m_groupedServers.clear();
        const std::vector<const LoginServer*>& list = m_serverlist;
        // Ids 1, 2, 9, 10, 17 give the runs 1 and 2, then 9 and 10, then 17, as groups 1, 2 and 3.
        for (size_t i = 0, n = list.size(); i < n;) {
            const int32_t group = GroupOf(list[i]->id);
            // Groups rise with the ids: when the eighth server on is still in it, so is every one between.
            size_t end = i + 1;
            // For ids 1 to 8 this one test replaces seven: the eighth is still in group 1, and the
            // loop after it stops at 9.
            if (const size_t eighth = i + size_t(m_ServerOptionMax) - 1; eighth < n && GroupOf(list[eighth]->id) == group)
                end = eighth + 1;
            while (end < n && GroupOf(list[end]->id) == group) ++end;
            // The span points into m_serverlist itself, so that list must stay unchanged for as
            // long as the groups are used.
            m_optionNumberList.emplace_back(group, std::span<const LoginServer* const>(list.data() + i, end - i));
            i = end;
        }
    } else {
        // A counting sort by group that keeps the list order within each one. Ids 9, 1, 10 give
        // groups 2, 1, 2, so the counts are 2 and 1, the groups start at 0 and 2, and the block
        // becomes 9, 10, 1.
        std::vector<uint32_t> groupOf(m_serverlist.size());  // index into m_optionNumberList
        std::vector<uint32_t> counts;                        // per group: its size, then where it fills next
        counts.reserve(m_optionNumberList.capacity());
        int32_t highest = 0;  // of the groups so far
        for (size_t i = 0; i < m_serverlist.size(); ++i) {
            const int32_t group = GroupOf(m_serverlist[i]->id);
            // Lists run in id order: the group is the last one, or a new one above all so far.
            size_t g = m_optionNumberList.size();
            // The search is needed only for a group that is neither the last one nor above the
            // highest so far. If it finds nothing, g equals the size and the group is added below.
            if (g && m_optionNumberList.back().first == group) --g;
            else if (g && group <= highest)
                g = size_t(std::find_if(m_optionNumberList.begin(), m_optionNumberList.end(), [group](const auto& o) { return o.first == group; }) -
                           m_optionNumberList.begin());
            if (g == m_optionNumberList.size()) {
                // The first group is taken as it is, since it can be below the initial 0.
                highest = g == 0 ? group : std::max(highest, group);
                m_optionNumberList.emplace_back(group, std::span<const LoginServer* const>());
                counts.push_back(0);
            }
            ++counts[g];
            groupOf[i] = uint32_t(g);
        }
        // Sized before the spans are made, because a later growth could move the block they point
        // into.
        m_groupedServers.resize(m_serverlist.size());
        uint32_t at = 0;
        for (size_t g = 0; g < counts.size(); ++g) {
            const uint32_t n = counts[g];
            m_optionNumberList[g].second = {m_groupedServers.data() + at, n};
            // From here on the entry no longer holds the group's size but the position where its
            // next server goes.
            counts[g] = at;
            at += n;
        }
        for (size_t i = 0; i < m_serverlist.size(); ++i) m_groupedServers[counts[groupOf[i]]++] = m_serverlist[i];
    }
    engine::GameObject* parent = ToggleGroup_ServerOptionParent.get() ? ToggleGroup_ServerOptionParent.get()->gameObject() : nullptr;
    const int32_t recommendedGroup = GroupOf(m_recommendServerId);
    m_serverOptionList.reserve(m_serverOptionList.size() + m_optionNumberList.size());
    engine::GameObject* templ = Toggle_ServerOption.get() ? Toggle_ServerOption.get()->gameObject() : nullptr;
    const auto option = Parts<UILoginServerOption>::Of(templ, "Text_ServerOptionName");
    // One look-up and one reading of the format for all the labels.
    const engine::text::PreparedFormat label(LanguageService::Instance().GetFromFile(TextType::INTERFACE, TEXT_AREA2));
    // The labels' usual short texts are written in one go before the copies, while the format is
    // still in the cache (each copy pushes it out); a label the short path cannot write is made at
    // its copy, with the fault logged there.
    struct Written {
        uint32_t at = 0, size = 0;
        bool done = false;
    };
    // Empty without a template. The copy loop then stops at its first failed copy, before it would
    // read an entry.
    std::vector<Written> written(templ ? m_optionNumberList.size() : 0);
    // Room for 16 characters a label on average, shared by all: a short one leaves the rest to
    // those that follow. A label that no longer fits stays not done.
    std::string labelChars(written.size() * 16, '\0');
    for (size_t i = 0, used = 0; i < written.size(); ++i) {
        const int32_t k = m_optionNumberList[i].first;
        // The first and last id of the group: with 8 per group, group 2 is labelled 9 and 16.
        const engine::text::FormatArg args[] = {m_ServerOptionMax * (k - 1) + 1, m_ServerOptionMax * k};
        if (auto text = label.TryApplyShort(args, std::span<char>(labelChars.data() + used, labelChars.size() - used))) {
            written[i] = {uint32_t(used), uint32_t(text->size()), true};
            used += text->size();
        }
    }
    // Switching a toggle on below may run DisplayServerList at once. The counter shows afterwards
    // whether that happened, so the list is not filled twice.
    const uint32_t showsBefore = m_listShows;
    // Each copy goes to sibling index 2: below two children, that is the copies newest first,
    // put so at once after the loop.
    engine::Transform* content = parent ? parent->transform() : nullptr;
    // With children X and Y, inserting A, B and C at index 2 one by one gives X, Y, C, B, A;
    // appending them and turning round all from index 2 gives the same. With another number of
    // children each copy is moved on its own.
    const bool reverseAfter = content && content->childCount() == 2;
    for (size_t i = 0; i < m_optionNumberList.size(); ++i) {
        const int32_t k = m_optionNumberList[i].first;
        Parts<UILoginServerOption> parts;
        engine::GameObject* copy = CopyUnder(templ, option, parent, std::to_string(k), parts);
        if (!copy) break;
        // Labelled while the copy is still off: its activation marks the text for layout and mesh anyway.
        if (!written[i].done) SetFormatted(parts.label, TEXT_AREA2, label, m_ServerOptionMax * (k - 1) + 1, m_ServerOptionMax * k);
        else if (parts.label) parts.label->SetText(std::string(labelChars, written[i].at, written[i].size));
        copy->SetActive(true);
        engine::Toggle* toggle = parts.toggle;
        m_serverOptionList.emplace_back(toggle);
        if (!reverseAfter) copy->transform()->SetSiblingIndex(2);
        if (toggle) {
            BindOption(toggle, parts.own);
            // Comes after BindOption, so the listener is in place when the recommended group is
            // switched on.
            if (firstStart && k == recommendedGroup) toggle->SetIsOn(true);
        }
    }
    if (reverseAfter) content->ReverseChildren(2);
    // Each new toggle goes second (first when there is no own-servers toggle): the newest
    // group comes right after the head. Turned around at once, not shifted in one by one.
    if (m_serverOptionList.size() > 2) std::reverse(m_serverOptionList.begin() + 1, m_serverOptionList.end());
    if (firstStart) {
        if (engine::Toggle* mine = Toggle_MyServerOption.get()) mine->gameObject()->SetActive(false);
        // Selecting the recommended group showed its list already, unless the toggle was on before.
        if (m_listShows == showsBefore || m_listShownFor != UILoginServerOption::serverOptionId) DisplayServerList();
    }
    auto [height, scrolls] = OptionListHeight(int32_t(m_serverOptionList.size()));
    if (engine::RectTransform* content = Content_OptionScrollView.get()) content->SetSizeDelta(glm::vec2(0, height));
    if (engine::ScrollRect* scroll = ScrollView_Option.get()) scroll->SetEnabled(scrolls);
}

void UI_Login_Panel_Update::BindEntry(engine::Toggle* toggle, UIServerItem* item) {
    auto select = [self = engine::Ref<UI_Login_Panel_Update>(this)](bool on) {
        // A toggle also reports being switched off, as when another entry takes over; only
        // switching on picks a server.
        if (on && self.get()) self.get()->OnServerItemButtonClick();
    };
    if (item) item->Bind(std::move(select), toggle);
    else if (toggle) toggle->onValueChanged.AddListener(std::move(select));
}

void UI_Login_Panel_Update::BindOption(engine::Toggle* toggle, UILoginServerOption* option) {
    auto show = [self = engine::Ref<UI_Login_Panel_Update>(this)](bool on) {
        if (on && self.get()) self.get()->DisplayServerList();
    };
    // Unlike BindEntry this does not test the toggle: both callers have checked it already.
    if (option) option->Bind(std::move(show), toggle);
    else toggle->onValueChanged.AddListener(std::move(show));
}

void UI_Login_Panel_Update::ShowServerEntry(engine::GameObject* entry, const LoginServer& server, const engine::text::PreparedFormat* label) {
    if (!entry) return;
    // Slots are reused, so the name has to change with the server: a click reads the id from it.
    entry->SetName(std::to_string(server.id));
    if (label) SetFormatted(ChildText(entry, kEntryLabel), TEXT_AREA1, *label, server.id, server.name);
    else SetText(ChildText(entry, kEntryLabel), LanguageService::Instance().GetFromFileWithParam(TextType::INTERFACE, TEXT_AREA1, server.id, server.name));
    SetStateSprite(ChildImage(entry, "Image_ServerItemState"), server.state);
}

void UI_Login_Panel_Update::BuildRoleServers() {
    m_roleList.clear();
    const auto& record = LoginRecord::GetAll();
    // A player with no recorded login gets no entries, and the own-servers list stays empty.
    if (record.empty()) return;
    const auto of = Parts<UIServerItem>::Of(Button_ServerItem.get(), kEntryLabel);
    for (const LoginServer* s : m_serverlist)
        for (const LoginRecord::Data& d : record) {
            // The entries follow the server list's order, not the record's. A recorded server that
            // is hidden or gone matches nothing and gets no entry.
            if (d.zone != s->id) continue;
            Parts<UIServerItem> parts;
            engine::GameObject* entry = CopyUnder(Button_ServerItem.get(), of, Grid_RoleServerContainer.get(), std::to_string(s->id), parts);
            if (!entry) return;
            entry->SetActive(true);
            ShowServerEntry(entry, *s);
            BindEntry(parts.toggle, parts.own);
            m_roleList.emplace_back(entry);
        }
}

void UI_Login_Panel_Update::DisplayServerList() {
    const int32_t k = UILoginServerOption::serverOptionId;
    ++m_listShows;
    // Kept with the counter, so that BuildGroupToggles can tell which group was shown last.
    m_listShownFor = k;
    if (k == 0) {
        // Fills the fixed entry with the remembered server, or the recommended one. It also sets
        // initServerId again, so a pick made in another group does not survive the return to the
        // own servers.
        ChooseSelectedServer();
        SetText(Text_TitleRecommedServerName.get(), InterfaceText(TEXT_LAST_LOGIN));
        SetText(Text_TitleRoleServerName.get(), InterfaceText(TEXT_ALL_ROLE));
        for (auto& slot : m_serverItemList)
            if (slot.get()) slot.get()->SetActive(false);
        if (engine::GameObject* grid = Grid_RoleServerContainer.get()) grid->SetActive(true);
        return;
    }
    if (engine::GameObject* grid = Grid_RoleServerContainer.get()) grid->SetActive(false);
    SetText(Text_TitleRecommedServerName.get(), InterfaceText(TEXT_RECOMMAND_LOGIN));
    SetText(Text_TitleRoleServerName.get(), InterfaceText(TEXT_SERVER_LIST));
    // In a numbered group the fixed entry offers the recommended server. If there is none, the
    // entry keeps what it showed before.
    if (const LoginServer* recommended = FindServer(m_recommendServerId)) {
        SetText(Text_FixServerItemName.get(),
                LanguageService::Instance().GetFromFileWithParam(TextType::INTERFACE, TEXT_AREA1, recommended->id, recommended->name));
        SetStateSprite(Image_FixServerItemState.get(), recommended->state);
        if (engine::GameObject* fixed = Button_FixServerItem.get()) fixed->SetName(std::to_string(recommended->id));
        LoginUi::SetShown(Image_ServerItemHighlight, true);
    }
    // Stays empty when no group has this number, and then all slots are switched off.
    std::span<const LoginServer* const> group;
    for (const auto& [number, servers] : m_optionNumberList)
        if (number == k) group = servers;
    // The entry text read once for the slots; a missing one takes the logged look-up per entry.
    std::optional<engine::text::PreparedFormat> label;
    if (!group.empty())
        if (std::optional<std::string> text = LanguageService::Instance().Find(TextType::INTERFACE, TEXT_AREA1)) label.emplace(*text);
    for (size_t i = 0; i < m_serverItemList.size(); ++i) {
        engine::GameObject* slot = m_serverItemList[i].get();
        if (!slot) continue;
        // A group of three shows slots 0 to 2 and hides the rest, which may still hold another
        // group's servers. Servers beyond the last slot are not shown.
        const bool used = i < group.size();
        slot->SetActive(used);
        if (used) ShowServerEntry(slot, *group[i], label ? &*label : nullptr);
    }
}

// ---- views ----

void UI_Login_Panel_Update::DisplayLoginUI() {
    if (engine::Image* bg = Image_LoginBG.get(); bg && !bg->sprite() && !m_bgLooked) {
        m_bgLooked = true;  // a package without the picture does not look again at every draw
        if (auto* sprite = engine::Resources::Load<engine::Sprite>(m_sBgPath)) bg->SetSprite(sprite);
    }
    HideAllViews();
    auto show = [](const engine::Ref<engine::GameObject>& node) {
        if (engine::GameObject* go = node.get()) go->SetActive(true);
    };
    switch (m_LoginState) {
        case LoginState::SERVER_LOGIN:
            // Takes away the blurred picture that the server list mounted; apart from that this
            // view is the same as INITIAL.
            LoginHost::BlurShotRemove();
            [[fallthrough]];
        case LoginState::INITIAL:
            show(Node_SwitchServer);
            break;
        case LoginState::SERVER_LIST:
            LoginHost::BlurShotMount(Node_SelectServer.get());
            show(Node_SelectServer);
            break;
        case LoginState::LOGIN:
            show(Node_SwitchServer);
            show(Node_Login);
            break;
        case LoginState::SDKLOGIN:
            show(Node_Sdk_Login_UI);
            break;
    }
    // While the SDK login is showing, the notice and cache buttons stay hidden with the other
    // views.
    if (m_LoginState != LoginState::SDKLOGIN) {
        show(Node_OpenNotice);
        show(Node_ResetCache);
    }
}

void UI_Login_Panel_Update::OnSwitchServerButtonClick() {
    m_LoginState = LoginState::SERVER_LIST;
    // serverOptionId is still the last chosen group, so the list opens where the player left it.
    DisplayServerList();
    DisplayLoginUI();
}

void UI_Login_Panel_Update::OnBackButtonClick() {
    m_LoginState = LoginState::SERVER_LOGIN;
    DisplayLoginUI();
}

void UI_Login_Panel_Update::OnServerItemButtonClick() {
    // Only the display and initServerId change here. The choice is not stored, and Client is not
    // touched, until the enter button is pressed.
    const LoginServer* s = FindServer(UIServerItem::serverItemId);
    if (!s) return;
    SetText(Text_SelectServerName.get(), LanguageService::Instance().GetFromFileWithParam(TextType::INTERFACE, TEXT_AREA1, s->id, s->name));
    SetStateSprite(Image_SelectServerState.get(), s->state);
    if (engine::Text* label = Text_SelectServerName.get()) label->gameObject()->SetName(std::to_string(s->id));
    initServerId = s->id;
}

// ---- entering ----

void UI_Login_Panel_Update::OnServerLoginButtonClick() {
    m_LoginState = LoginState::LOGIN;  // not redrawn
    const LoginServer* s = FindServer(initServerId);
    if (!s) return;
    // Must be set before the login starts: LoginVerifyReq sends the zone from Client and looks up
    // the server state through the stored id.
    Client::Zone = s->id;
    Client::ZoneName = s->name;
    Client::LoginUrls = s->urls_login;
    Client::GameUrls = s->urls_game;
    engine::Settings::Instance().SetInt(LoginManager::kLastServerKey, s->id);
    // Each press of the enter button gets its full number of SDK attempts.
    sdkReloginCount = 0;
    SDKGameLogin();
}

void UI_Login_Panel_Update::SDKGameLogin() {
    const bool reset = LoginHost::SdkHasCallInitialize();
    // Goes on only if one of these flags says that an SDK login is due. LoginManager sets the
    // first one again after a failed channel login, because without it the next press would end
    // here.
    if (!LoginHost::SdkHasCallSDKLogin() && !LoginHost::SdkIsShouldRelogin() && !LoginHost::SdkHasReceiveRelogin() && !reset) return;
    if (reset) LoginHost::SdkClearHasCallInitialize();
    engine::Log::Info("SDK login game start");
    LoginManager* manager = LoginManager::Instance();
    if (std::optional<std::string> result = LoginHost::SdkLoginResult()) {
        if (!manager) return;
        // The SDK result travels as the password, under the fixed account name by which LoginTask
        // recognises this path.
        manager->Account = LoginManager::kSdkAccount;
        sdkReloginCount = 0;
        manager->Password = *result;
        manager->Login();
        return;
    }
    // Counted before the attempt. Callbacks that see 1 to 5 try again, so without a result one
    // press leads to at most six SDK logins.
    ++sdkReloginCount;
    engine::Ref<UI_Login_Panel_Update> self(this);
    SDKLogin([self] {
        UI_Login_Panel_Update* p = self.get();
        if (p && p->sdkReloginCount <= 5) p->SDKGameLogin();
    });
}

void UI_Login_Panel_Update::SDKLogin(std::function<void()> extra) {
    forbidAutoSDKLogin = false;
    m_LoginState = LoginState::SDKLOGIN;
    LoginUi::SetShown(Button_Sdk_Login, false);
    LoginHost::SdkSetHasCallSDKLogin(true);
    engine::Ref<UI_Login_Panel_Update> self(this);
    // Registered before SdkLogin is called, so that even an immediate failure finds it.
    LoginHost::SdkSetLoginFailedListener([self] {
        UI_Login_Panel_Update* p = self.get();
        // Set before the panel is tested, so the failure counts even without a panel. It stops
        // PauseResume from logging in again by itself until SDKLogin is called anew.
        forbidAutoSDKLogin = true;
        if (!p) return;
        p->m_LoginState = LoginState::SDKLOGIN;
        p->DisplayLoginUI();
        // The retry button appears only after a failure; SDKLogin hides it at the start of each
        // attempt.
        LoginUi::SetShown(p->Button_Sdk_Login, true);
    });
    LoginHost::SdkLogin([self, extra] {
        UI_Login_Panel_Update* p = self.get();
        if (!p) return;
        p->m_LoginState = LoginState::INITIAL;
        p->DisplayLoginUI();
        // A caller with its own continuation, such as SDKGameLogin, goes straight on and skips the
        // notice.
        if (extra) extra();
        else p->CheckLoginNotice();
    });
}

void UI_Login_Panel_Update::OnClickLoginRetry() { SDKLogin(nullptr); }

void UI_Login_Panel_Update::OnLoginButtonClick() {
    const std::string account = InputField_Account.get() ? InputField_Account.get()->text() : std::string();
    const std::string password = InputField_Password.get() ? InputField_Password.get()->text() : std::string();
    auto refuse = [](const std::string& text) { LoginHost::ShowOKCancel(text, {}, {}, false); };
    if (account.empty() || password.empty()) return refuse(InterfaceText(TEXT_LOGIN_ERROR));
    // The state is looked up at the moment of the press, not taken from the list built at opening.
    // A server in this state is refused before anything is stored.
    if (LoginHost::ServerState(initServerId) == SAFE)
        return refuse(LanguageService::Instance().GetFromFileWithParam(TextType::HINT, TEXT_LOGIN_MAINTAIN));
    auto& settings = engine::Settings::Instance();
    settings.SetString(kAccountKey, account);
    const bool remember = Toggle_RemPassword.get() && Toggle_RemPassword.get()->isOn();
    settings.SetInt(kRememberKey, remember ? 1 : 0);
    // The password lives only in the protected storage, and only while the player asks for it.
    if (remember) engine::CredentialStore::Store(kPasswordEntry, password);
    else engine::CredentialStore::Delete(kPasswordEntry);
    LoginManager* manager = LoginManager::Instance();
    if (!manager) return;
    manager->Account = account;
    manager->Password = password;
    // The timer runs in this panel's Update, so the login starts only if the panel is still being
    // updated then. The manager is looked up again because it may have gone in the meantime.
    After(0.5f, [] {
        if (LoginManager* m = LoginManager::Instance()) m->Login();
    });
}

// ---- notice, cache, delays ----

void UI_Login_Panel_Update::CheckLoginNotice() {
    NoticeConfig& notices = NoticeConfig::Instance();
    const bool exists = notices.CheckNoticeExist(NoticeInfoType::LoginNotice);
    if (exists) notices.ShowNoticeUI(NoticeInfoType::LoginNotice, [](engine::GameObject*) {}, InterfaceText(TEXT_CONFIRM), "", false);
    // The notice button is greyed when there is no login notice; pressing it then leads to the
    // hint in OnOpenNotice.
    if (engine::Image* img = Image_OpenNotice.get()) LoginHost::SetGrayImage(img->gameObject(), !exists);
}

void UI_Login_Panel_Update::OnOpenNotice() {
    NoticeConfig& notices = NoticeConfig::Instance();
    if (notices.CheckNoticeExist(NoticeInfoType::LoginNotice)) {
        notices.ShowNoticeUI(NoticeInfoType::LoginNotice, [](engine::GameObject*) {}, InterfaceText(TEXT_CONFIRM), "", true);
        return;
    }
    ClientFramework::CallMethod("UICtrlManager", "ShowNoLoginNoticeHint");
}

void UI_Login_Panel_Update::OnResetCache() {
    LoginHost::ShowOKCancel(InterfaceText(521), [] {
        // Nothing is deleted before the player confirms. The cache goes first and the return to
        // the launcher follows, so the start-up finds it already cleared.
        ResourceUpdateModule::DeleteLocalCache();
        if (LoginManager* m = LoginManager::Instance()) m->JumpToCheckUpdate();
        if (auto& gc = CoreServiceHooks::Get().luaFullGC) gc();
    }, {});
}

void UI_Login_Panel_Update::SetEventDelay() {
    LoginHost::ShowWaiting(LoginWait::NORMALWAITTING);
    // The waiting display ends through the panel's own timer, half a second after the press.
    After(0.5f, [] { LoginHost::HideWaiting(LoginWait::NORMALWAITTING); });
}

void UI_Login_Panel_Update::ResetSDKLoginUI(bool isCheckNotice) {
    m_LoginState = LoginState::INITIAL;
    DisplayLoginUI();
    // Leads to the same view as a successful SDKLogin, but leaves it to the caller whether the
    // notice is checked.
    if (isCheckNotice) CheckLoginNotice();
}

void UI_Login_Panel_Update::CloseUI() {
    if (engine::Image* bg = Image_LoginBG.get(); bg && bg->sprite()) bg->SetSprite(nullptr);
    LoginHost::ClosePanel(gameObject(), false);
    // Only the logo prefab requested in ShowLogo is given back; a sprite logo or a hidden one has
    // nothing to release here.
    if (m_logoFromTemplate) ClientFramework::ResourceManager::ReleaseResource(Obj_LogoName);
}

void UI_Login_Panel_Update::OnApplicationPause(bool paused) { StartCoroutine(PauseResume(paused)); }

engine::Task UI_Login_Panel_Update::PauseResume(bool paused) {
    // Only the return to the foreground acts. The conditions are read after the wait, so an SDK
    // result that arrives within that half second prevents a second login, and after a failure the
    // player has to press retry.
    if (!paused) {
        co_await engine::WaitForSeconds(0.5);
        if (m_LoginState == LoginState::SDKLOGIN && !LoginHost::SdkLoginResult() && !forbidAutoSDKLogin) SDKLogin(nullptr);
    }
    co_await engine::WaitForEndOfFrame();
}

// ---- entries and group toggles ----

void UIServerItem::OnToggleServerItemClick() {
    // A slot that has never been filled is still called something like "ServerItem3"; that is no
    // number, so the last id stays.
    if (std::optional<int32_t> id = NameNumber(gameObject()->name())) serverItemId = *id;
}

void UILoginServerOption::OnServerOptionToggleClick() {
    auto* toggle = gameObject()->GetComponent<engine::Toggle>();
    // The toggle being switched off gets this call too. Without the test it could overwrite the
    // number of the one just switched on.
    if (!toggle || !toggle->isOn()) return;
    LoginHost::PlaySound(201, kSoundSE);
    if (std::optional<int32_t> id = NameNumber(gameObject()->name())) serverOptionId = *id;
}
