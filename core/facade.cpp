/*
 * Implements message dispatch, the registry of named objects and the start-up path that joins
 * them. A message sent through the facade reaches the Controller singleton, which runs the command
 * registered for its name or, when there is none, hands it to the views listening for that name.
 * Creating AppFacade registers the start-up command; Main::Start then triggers it, and it runs the
 * installed manager registration. The registry is static and outlives a facade instance, so
 * Shutdown empties it explicitly.
 */
#include "core/facade.h"

#include <algorithm>

#include "core/base.h"
#include "core/debug_log.h"
#include "engine/input/gui.h"
#include "engine/log.h"
#include "engine/world.h"

// ---- Message ----

std::string AnyToString(const std::any& value) {
    if (!value.has_value()) return "null";
    // any_cast matches the exact stored type and converts nothing, so each supported type needs
    // its own line: an int body is found by the int test, never by the int64_t one. Other types
    // fall through to type().name(), whose text depends on the compiler.
    if (auto* s = std::any_cast<std::string>(&value)) return *s;
    // A string literal stored in std::any decays to const char* and lands here; a null pointer
    // reads as "null" because std::string cannot be built from one.
    if (auto* c = std::any_cast<const char*>(&value)) return *c ? *c : "null";
    if (auto* i = std::any_cast<int>(&value)) return std::to_string(*i);
    if (auto* l = std::any_cast<int64_t>(&value)) return std::to_string(*l);
    if (auto* d = std::any_cast<double>(&value)) return engine::text::ToString(*d);
    if (auto* f = std::any_cast<float>(&value)) return engine::text::ToString(*f);
    if (auto* b = std::any_cast<bool>(&value)) return *b ? "True" : "False";
    return value.type().name();
}

std::string Message::ToString() const {
    // The parentheses are needed because + binds tighter than ?:. An int body of 5 without a type
    // ends the text with "Body:5" and "Type:null".
    return "Notification Name: " + m_name + "\nBody:" + AnyToString(m_body) + "\nType:" + (m_hasType ? m_type : "null");
}

// ---- Controller ----

Controller& Controller::Instance() {
    static std::mutex staticSyncRoot;
    static Controller* instance = nullptr;
    if (!instance) {
        std::lock_guard lock(staticSyncRoot);
        if (!instance) instance = new Controller();
    }
    return *instance;
}

// Takes no lock itself, since Clear calls it with m_syncRoot held and a std::mutex must not be
// locked twice by one thread.
void Controller::InitializeController() {
    m_commandMap.clear();
    m_viewCmdMap.clear();
}

void Controller::Clear() {
    std::lock_guard lock(m_syncRoot);
    InitializeController();
}

void Controller::RegisterCommand(const std::string& messageName, CommandType commandType) {
    std::lock_guard lock(m_syncRoot);
    // Assignment replaces an earlier command, so a message name has at most one.
    m_commandMap[messageName] = std::move(commandType);
}

void Controller::RemoveCommand(const std::string& messageName) {
    std::lock_guard lock(m_syncRoot);
    m_commandMap.erase(messageName);
}

bool Controller::HasCommand(const std::string& messageName) {
    std::lock_guard lock(m_syncRoot);
    return m_commandMap.count(messageName) > 0;
}

// Merges the names into the view's single entry and skips those already there, so registering
// twice does not deliver a message twice. The view pointer is not owned.
void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    std::lock_guard lock(m_syncRoot);
    auto it = std::find_if(m_viewCmdMap.begin(), m_viewCmdMap.end(), [&](auto& e) { return e.first == view; });
    if (it == m_viewCmdMap.end()) it = m_viewCmdMap.insert(m_viewCmdMap.end(), {view, {}});
    for (const auto& name : commandNames)
        if (std::find(it->second.begin(), it->second.end(), name) == it->second.end()) it->second.push_back(name);
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    std::lock_guard lock(m_syncRoot);
    auto it = std::find_if(m_viewCmdMap.begin(), m_viewCmdMap.end(), [&](auto& e) { return e.first == view; });
    if (it == m_viewCmdMap.end()) return;
    // The entry stays even with no names left, so a view that registers again keeps its place in
    // the delivery order.
    for (const auto& name : commandNames) std::erase(it->second, name);
}

// The lock covers just the lookup. The factory and the view pointers are copied out and used after
// it is released, so a handler can register or remove commands without deadlocking on m_syncRoot.
// Such a change affects the next message, not the list already collected for this one.
void Controller::ExecuteCommand(const IMessage& message) {
    CommandType type;
    std::vector<IView*> views;
    {
        std::lock_guard lock(m_syncRoot);
        auto it = m_commandMap.find(message.Name());
        if (it != m_commandMap.end()) {
            type = it->second;
        } else {
            for (auto& [view, names] : m_viewCmdMap)
                if (std::find(names.begin(), names.end(), message.Name()) != names.end()) views.push_back(view);
        }
    }
    // The factory is empty when no command matched, and calling an empty std::function would
    // throw. The command object lives just for this one Execute call.
    if (type)
        if (auto command = type()) command->Execute(message);
    for (IView* view : views) view->OnMessage(message);
}

// ---- Facade ----

std::map<std::string, engine::Ref<engine::Object>> Facade::m_Managers;
engine::Ref<engine::GameObject> Facade::m_GameManager;

void Facade::InitFramework() {
    // The command methods use m_controller unchecked, so this must run before them.
    if (!m_controller) m_controller = &Controller::Instance();
}

void Facade::RegisterCommand(const std::string& commandName, CommandType commandType) {
    m_controller->RegisterCommand(commandName, std::move(commandType));
}
void Facade::RemoveCommand(const std::string& commandName) { m_controller->RemoveCommand(commandName); }
bool Facade::HasCommand(const std::string& commandName) { return m_controller->HasCommand(commandName); }

void Facade::RegisterMultiCommand(CommandType commandType, const std::vector<std::string>& commandNames) {
    for (const auto& name : commandNames) RegisterCommand(name, commandType);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& commandNames) {
    for (const auto& name : commandNames) RemoveCommand(name);
}

void Facade::SendMessageCommand(const std::string& message, std::any body) {
    m_controller->ExecuteCommand(Message(message, std::move(body)));
}

engine::GameObject* Facade::AppGameManager() {
    // A failed search leaves the reference empty, so the next call searches again.
    if (!m_GameManager) m_GameManager = engine::GameObject::Find("GameManager");
    return m_GameManager.get();
}

// Adds to s_order without looking for a duplicate, so callers check first that the name is new;
// otherwise it would be listed twice.
void Facade::Register(const std::string& typeName, engine::Object* obj) {
    m_Managers[typeName] = obj;
    s_order.push_back(typeName);
    ++s_registryVersion;
}

void Facade::AddManager(const std::string& typeName, engine::Object* obj) {
    // The first registration wins: a name already present keeps its object.
    if (!m_Managers.count(typeName)) Register(typeName, obj);
}

std::vector<std::string> Facade::RegisteredNames() {
    std::vector<std::string> names;
    for (const auto& name : s_order)
        if (m_Managers.count(name)) names.push_back(name);
    return names;
}

engine::Object* Facade::GetManagerObject(const std::string& typeName) const {
    auto it = m_Managers.find(typeName);
    return it == m_Managers.end() ? nullptr : it->second.get();
}

void Facade::RemoveManager(const std::string& typeName) {
    auto it = m_Managers.find(typeName);
    if (it == m_Managers.end()) return;
    // Only a Behaviour is destroyed; another kind of object is just dropped from the registry. The
    // cast gives null for an absent object, whose entry is still erased below.
    if (auto* behaviour = dynamic_cast<engine::Behaviour*>(it->second.get())) engine::Destroy(behaviour);
    m_Managers.erase(it);
    std::erase(s_order, typeName);
    ++s_registryVersion;
}

// ---- AppFacade ----

std::unique_ptr<AppFacade> AppFacade::_instance;

AppFacade& AppFacade::Instance() {
    if (!_instance) {
        // The constructor is private, so std::make_unique could not call it. InitFramework runs
        // after construction and registers through the controller.
        _instance.reset(new AppFacade());
        _instance->InitFramework();
    }
    return *_instance;
}

void AppFacade::InitFramework() {
    // Must come first, because it sets the controller that RegisterCommand uses.
    Facade::InitFramework();
    RegisterCommand(NotiConst::START_UP, CommandTypeOf<StartUpCommand>());
}

void AppFacade::StartUp() {
    // Dispatch is synchronous, so the command has finished before the next line removes it.
    SendMessageCommand(NotiConst::START_UP);
    RemoveMultiCommand({NotiConst::START_UP});
}

void AppFacade::Shutdown() {
    _instance.reset();
    m_Managers.clear();
    s_order.clear();
    // Counting on instead of restarting at zero lets callers notice the change: a lookup cached at
    // version 7 sees 8 and is repeated.
    ++s_registryVersion;
    m_GameManager.reset();
    // The controller is never deleted, so its commands and views have to be cleared by hand.
    Controller::Instance().Clear();
}

// The registry names objects of one world: it ends with the process's world.
[[maybe_unused]] static const bool g_registryReset = engine::World::AddProcessReset([] { AppFacade::Shutdown(); });

std::function<void(AppFacade&)>& StartUpManagers::Register() {
    // A function-local static is built on first use, so the hook can be installed even during
    // static initialisation.
    static std::function<void(AppFacade&)> hook;
    return hook;
}

void StartUpCommand::Execute(const IMessage&) {
    // Happens before the hook is checked, so the view is added even when no registration is
    // installed.
    if (engine::GameObject* generator = engine::GameObject::Find("GlobalGenerator")) generator->AddComponent<AppView>();
    auto& registerManagers = StartUpManagers::Register();
    if (!registerManagers) {
        engine::Log::Error("[StartUp] no manager registration is installed");
        return;
    }
    registerManagers(AppFacade::Instance());
}

// ---- Base, views, entry ----

AppFacade& Base::facade() {
    if (!m_Facade) m_Facade = &AppFacade::Instance();
    return *m_Facade;
}

// The slot alone identifies the cached object, so it must always be used with the same name; a
// filled slot ignores the name. A manager not found leaves the slot empty and is looked up again
// next time.
engine::Object* Base::Cached(size_t slot, const char* name) {
    if (!m_cache[slot]) m_cache[slot] = facade().GetManagerObject(name);
    return m_cache[slot].get();
}

void Base::RegisterMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    Controller::Instance().RegisterViewCommand(view, messages);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    Controller::Instance().RemoveViewCommand(view, messages);
}

namespace {
const std::vector<std::string> kAppViewMessages = {NotiConst::UPDATE_MESSAGE, NotiConst::UPDATE_EXTRACT,
                                                   NotiConst::UPDATE_DOWNLOAD, NotiConst::UPDATE_PROGRESS};

// Passes the GUI callback on to an AppView and draws nothing once the reference yields null.
class AppViewGui : public engine::GuiBehaviour {
public:
    engine::Ref<AppView> view;
    void OnGUI() override {
        if (AppView* v = view.get()) v->DrawGUI();
    }
};
}  // namespace

void AppView::Awake() {
    RemoveMessage(this, kAppViewMessages);
    RegisterMessage(this, kAppViewMessages);
    auto* gui = gameObject()->AddComponent<AppViewGui>();
    gui->view = this;
    m_gui = gui;
}

void AppView::OnDestroy() {
    // The controller holds a raw pointer to this view, so its names must be removed before it is
    // freed, or the next update message would call a dead object.
    RemoveMessage(this, kAppViewMessages);
    if (engine::Component* gui = m_gui.get()) engine::Destroy(gui);
}

void AppView::DrawGUI() const {
    // The drawing call comes from a separate component, so the view's own enabled state has to be
    // tested here.
    if (!isActiveAndEnabled()) return;
    engine::GUI::Label(engine::Rect(10, 10, 960, 30), "Development view: the script worker's notices");
    engine::GUI::Label(engine::Rect(10, 40, 960, 30), "UpdateMessage, UpdateExtract, UpdateDownload, UpdateProgress");
    engine::GUI::Label(engine::Rect(10, 120, 960, 50), m_text);
}

void AppView::OnMessage(const IMessage& message) { m_text = AnyToString(message.Body()); }

void LazyMain::Start() { StartCoroutine(Activate()); }

engine::Task LazyMain::Activate() {
    co_await engine::WaitForSeconds(2.0);
    // Both references are tested after the wait, so an object that is unset or gone by then is
    // skipped.
    if (skillObj) skillObj->SetActive(true);
    if (gameManager) gameManager->SetActive(true);
}

Main::Main() {
    // The static initialiser runs once, with the first Main constructed, so later instances do not
    // overwrite log settings changed since.
    static const bool once = [] {
        DebugLog::SetEnableState(true, false);
        FileLogDebug::SetIsEditorState(false, true);
        return true;
    }();
    (void)once;
}

void Main::Start() { AppFacade::Instance().StartUp(); }
