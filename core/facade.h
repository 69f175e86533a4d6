#pragma once
// The process-wide facade: a registry of named managers, the host object "GameManager", and a
// small command and message dispatcher.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/world.h"

class IMessage {
public:
    virtual ~IMessage() = default;
    virtual const std::string& Name() const = 0;
    virtual const std::any& Body() const = 0;
    virtual void SetBody(std::any body) = 0;
    virtual const std::string* Type() const = 0;  // null when absent
    virtual void SetType(std::string type) = 0;
    virtual std::string ToString() const = 0;
};

class Message : public IMessage {
public:
    explicit Message(std::string name, std::any body = {}) : m_name(std::move(name)), m_body(std::move(body)) {}
    Message(std::string name, std::any body, std::string type)
        : m_name(std::move(name)), m_type(std::move(type)), m_hasType(true), m_body(std::move(body)) {}
    const std::string& Name() const override { return m_name; }
    const std::any& Body() const override { return m_body; }
    void SetBody(std::any body) override { m_body = std::move(body); }
    const std::string* Type() const override { return m_hasType ? &m_type : nullptr; }
    void SetType(std::string type) override {
        m_type = std::move(type);
        m_hasType = true;
    }
    // "Notification Name: " + name + "\nBody:" + body or "null" + "\nType:" + type or "null".
    std::string ToString() const override;

private:
    std::string m_name;
    std::string m_type;
    bool m_hasType = false;
    std::any m_body;
};

// The text form of a message body: texts and numbers as themselves, nothing as "null".
std::string AnyToString(const std::any& value);

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute(const IMessage& message) = 0;
};

class ControllerCommand : public ICommand {
public:
    void Execute(const IMessage&) override {}
};

class StartUpCommand : public ControllerCommand {
public:
    void Execute(const IMessage& message) override;
};

// A command type: makes a fresh command object for every message.
using CommandType = std::function<std::unique_ptr<ICommand>()>;
template <class T>
CommandType CommandTypeOf() {
    return [] { return std::unique_ptr<ICommand>(new T()); };
}

class IView {
public:
    virtual ~IView() = default;
    virtual void OnMessage(const IMessage& message) = 0;
};

class IController {
public:
    virtual ~IController() = default;
    virtual void RegisterCommand(const std::string& messageName, CommandType commandType) = 0;
    virtual void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
    virtual void ExecuteCommand(const IMessage& message) = 0;
    virtual void RemoveCommand(const std::string& messageName) = 0;
    virtual void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
    virtual bool HasCommand(const std::string& messageName) = 0;
};

class Controller : public IController {
public:
    static Controller& Instance();

    void RegisterCommand(const std::string& messageName, CommandType commandType) override;
    void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
    void ExecuteCommand(const IMessage& message) override;
    void RemoveCommand(const std::string& messageName) override;
    void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
    bool HasCommand(const std::string& messageName) override;
    // Forgets every command and view (process end).
    void Clear();

protected:
    Controller() { InitializeController(); }
    virtual void InitializeController();

private:
    std::map<std::string, CommandType> m_commandMap;
    // Views in the order they were first registered; an entry is never removed.
    std::vector<std::pair<IView*, std::vector<std::string>>> m_viewCmdMap;
    std::mutex m_syncRoot;
};

class Facade {
public:
    virtual ~Facade() = default;

    virtual void InitFramework();
    virtual void RegisterCommand(const std::string& commandName, CommandType commandType);
    virtual void RemoveCommand(const std::string& commandName);
    virtual bool HasCommand(const std::string& commandName);
    void RegisterMultiCommand(CommandType commandType, const std::vector<std::string>& commandNames);
    void RemoveMultiCommand(const std::vector<std::string>& commandNames);
    void SendMessageCommand(const std::string& message, std::any body = {});

    // The host object "GameManager", found by name among the active objects and remembered.
    engine::GameObject* AppGameManager();

    // The registered manager; else an active component of T anywhere is adopted under the host
    // object; else a new T is added to the host object. Registered under the name either way.
    template <class T>
    T* AddManager(const std::string& typeName);
    void AddManager(const std::string& typeName, engine::Object* obj);
    // The object registered under the name (absent when destroyed), or nothing.
    template <class T>
    T* GetManager(const std::string& typeName) const {
        return dynamic_cast<T*>(GetManagerObject(typeName));
    }
    engine::Object* GetManagerObject(const std::string& typeName) const;
    bool IsRegistered(const std::string& typeName) const { return m_Managers.count(typeName) > 0; }
    void RemoveManager(const std::string& typeName);
    // Changes whenever a name is registered or removed, so callers can cache a lookup.
    static uint64_t RegistryVersion() { return s_registryVersion; }
    // The registered names in the order they were first registered.
    static std::vector<std::string> RegisteredNames();

protected:
    static void Register(const std::string& typeName, engine::Object* obj);
    static inline uint64_t s_registryVersion = 0;
    static inline std::vector<std::string> s_order;
    Facade() = default;
    IController* m_controller = nullptr;
    static std::map<std::string, engine::Ref<engine::Object>> m_Managers;
    static engine::Ref<engine::GameObject> m_GameManager;
};

class AppFacade : public Facade {
public:
    static AppFacade& Instance();
    void InitFramework() override;
    // Sends "StartUp" and removes its command: the start-up runs once per process.
    void StartUp();
    // The end of the process: the registry, the commands and the instance are forgotten.
    static void Shutdown();

private:
    AppFacade() = default;
    static std::unique_ptr<AppFacade> _instance;
};

// The fourteen framework managers are created by the "StartUp" command; their types live in
// folders above this one, so the client installs the registration at start-up.
struct StartUpManagers {
    static std::function<void(AppFacade&)>& Register();
};

template <class T>
T* Facade::AddManager(const std::string& typeName) {
    auto it = m_Managers.find(typeName);
    if (it != m_Managers.end()) return dynamic_cast<T*>(it->second.get());
    engine::GameObject* host = AppGameManager();
    if (T* existing = engine::FindObjectOfType<T>()) {
        if (host) existing->transform()->SetParent(host->transform());
        Register(typeName, existing);
        return existing;
    }
    if (!host) return nullptr;
    T* created = host->AddComponent<T>();
    Register(typeName, created);
    return created;
}

namespace NotiConst {
inline constexpr const char* START_UP = "StartUp";
inline constexpr const char* DISPATCH_MESSAGE = "DispatchMessage";
inline constexpr const char* UPDATE_MESSAGE = "UpdateMessage";
inline constexpr const char* UPDATE_EXTRACT = "UpdateExtract";
inline constexpr const char* UPDATE_DOWNLOAD = "UpdateDownload";
inline constexpr const char* UPDATE_PROGRESS = "UpdateProgress";
}  // namespace NotiConst

namespace ManagerName {
inline constexpr const char* Lua = "LuaManager";
inline constexpr const char* Game = "GameManager";
inline constexpr const char* Timer = "TimeManager";
inline constexpr const char* Panel = "PanelManager";
inline constexpr const char* Network = "NetworkManager";
inline constexpr const char* Resource = "ResourceManager";
inline constexpr const char* Thread = "ThreadManager";
inline constexpr const char* ObjectPool = "ObjectPoolManager";
inline constexpr const char* UserInput = "UserInput";
inline constexpr const char* SceneLoad = "SceneLoadManager";
inline constexpr const char* PushMgr = "PushMgr";
inline constexpr const char* AudioMgr = "AudioMgr";
inline constexpr const char* BundleManager = "BundleManager";
inline constexpr const char* LoginManager = "LoginManager";
inline constexpr const char* SceneScheduler = "SceneScheduler";
inline constexpr const char* DownloadManager = "DownloadManager";
inline constexpr const char* VoskShareManager = "VoskShareManager";
}  // namespace ManagerName

struct NotiData {
    NotiData(std::string name, std::any param) : evName(std::move(name)), evParam(std::move(param)) {}
    std::string evName;
    std::any evParam;
};
