#pragma once
// The one manager of a kind the process keeps. It lives in the world's object store and is held
// here by a weak handle: forgetting it destroys it at the end of the frame, so a caller still
// inside one of its operations finishes safely.
#include <string>

#include "engine/assets/object_store.h"
#include "ui/panel_manager.h"

template <class Manager>
engine::Ref<Manager>& SingletonInstance() {
    static engine::Ref<Manager> instance;
    return instance;
}

// The manager, made at the first call, which then asks the panel manager for its panel from the
// bundles; the panel reaches `arrived`. A panel that arrives for a manager forgotten meanwhile
// would stay registered and refuse the next manager's panel: it is closed at once.
template <class Manager>
Manager* PanelSingleton(const std::string& panelPath, void (Manager::*arrived)(engine::GameObject*)) {
    engine::Ref<Manager>& instance = SingletonInstance<Manager>();
    if (instance) return instance.get();
    auto* manager = engine::New<Manager>();
    instance = manager;
    engine::Ref<Manager> self(manager);
    ClientFramework::PanelManager::CreatePanel(
        panelPath,
        [self, arrived](engine::GameObject* panel) {
            Manager* m = self.get();
            if (!m || SingletonInstance<Manager>().get() != m) {
                ClientFramework::PanelManager::ClosePanelUI(panel, false);
                return;
            }
            (m->*arrived)(panel);
        },
        false);
    return manager;
}
