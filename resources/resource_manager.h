#pragma once
// The resource interface of scripts and native code. This holds the load state that start-up
// reads; the template, pool and table services arrive with the bundle manager.
#include <functional>
#include <vector>

#include "core/base.h"

namespace ClientFramework {

class ResourceManager : public Manager {
public:
    // The resource manager made during the update, or the registered one; none before.
    static ResourceManager* GetInst();

    // Loads the resources through the bundle start-up, then calls the callback; at once when
    // already loaded, ignored while a load runs.
    void LoadResource(std::function<void()> callback);
    // The bundle start-up that LoadResource runs; without one there is nothing to load.
    static std::function<void(std::function<void()>)>& BundleStartUp();

    bool m_bIsResourceLoadOk = false;
    bool m_bIsResourceLoading = false;

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace ClientFramework
