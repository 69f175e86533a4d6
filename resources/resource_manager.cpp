#include "resources/resource_manager.h"

#include "engine/log.h"

namespace ClientFramework {

namespace {
engine::Ref<ResourceManager> g_instance;
}

ResourceManager* ResourceManager::GetInst() { return g_instance.get(); }

void ResourceManager::Awake() { g_instance = this; }

void ResourceManager::OnDestroy() {
    if (g_instance.get() == this) g_instance.reset();
}

std::function<void(std::function<void()>)>& ResourceManager::BundleStartUp() {
    static std::function<void(std::function<void()>)> startUp;
    return startUp;
}

void ResourceManager::LoadResource(std::function<void()> callback) {
    if (m_bIsResourceLoadOk) {
        if (callback) callback();
        return;
    }
    if (m_bIsResourceLoading) return;
    auto& startUp = BundleStartUp();
    if (!startUp) {
        engine::Log::Error("[ResourceManager] no bundle start-up is installed; resources stay unloaded");
        return;
    }
    m_bIsResourceLoading = true;
    engine::Ref<ResourceManager> self(this);
    startUp([self, callback = std::move(callback)] {
        if (!self) return;
        self->m_bIsResourceLoading = false;
        self->m_bIsResourceLoadOk = true;
        if (callback) callback();
    });
}

}  // namespace ClientFramework
