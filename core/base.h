#pragma once
// Component bases with cached access to the facade and to five named managers.
#include <array>
#include <string>
#include <vector>

#include "core/facade.h"
#include "engine/object.h"

class Base : public engine::Behaviour {
public:
    AppFacade& facade();
    // Each re-asks the facade when the cached manager is absent or destroyed; may be nothing.
    engine::Object* LuaManager() { return Cached(0, ManagerName::Lua); }
    engine::Object* ResManager() { return Cached(1, ManagerName::Resource); }
    engine::Object* TimerManager() { return Cached(2, ManagerName::Timer); }
    engine::Object* ThreadManager() { return Cached(3, ManagerName::Thread); }
    engine::Object* InputManager() { return Cached(4, ManagerName::UserInput); }

    void RegisterMessage(IView* view, const std::vector<std::string>& messages);
    void RemoveMessage(IView* view, const std::vector<std::string>& messages);

private:
    engine::Object* Cached(size_t slot, const char* name);
    AppFacade* m_Facade = nullptr;
    std::array<engine::Ref<engine::Object>, 5> m_cache;  // m_LuaMgr, m_ResMgr, m_TimerMgr, m_ThreadMgr, m_InputMgr
};

class Manager : public Base {};

class View : public Base, public IView {
public:
    void OnMessage(const IMessage&) override {}
};

// Development view: shows the worker thread's latest notice under a few hints, as labels of the
// immediate-mode GUI.
class AppView : public View {
public:
    void Awake() override;
    void OnDestroy() override;
    void OnMessage(const IMessage& message) override;
    const std::string& text() const { return m_text; }
    // The labels, drawn in the GUI pass.
    void DrawGUI() const;

private:
    std::string m_text;
    engine::Ref<engine::Component> m_gui;  // the pass runs on a companion: views are plain behaviours
};

// Placed by scene content: two seconds after start it activates its two objects.
class LazyMain : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> gameManager;
    engine::Ref<engine::GameObject> skillObj;
    void Start() override;

private:
    engine::Task Activate();
};

// The entry component on the host object "GameManager".
class Main : public engine::Behaviour {
public:
    Main();
    void Start() override;
};
