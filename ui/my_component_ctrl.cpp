/*
 * Keeps a process-wide map from names to host objects, which Attach fills through HostFor and
 * Keep. The map holds handles, so an object destroyed elsewhere reads as absent while its entry
 * remains.
 */
#include "ui/my_component_ctrl.h"

#include "engine/world.h"

namespace {
// The registry names objects of one world: it ends with the process's world.
[[maybe_unused]] const bool g_registryReset = engine::World::AddProcessReset([] { MyComponentCtrl::DestoryAllObj(); });
}

std::map<std::string, engine::Ref<engine::GameObject>>& MyComponentCtrl::ComponentObjDic() {
    static std::map<std::string, engine::Ref<engine::GameObject>> registry;
    return registry;
}

engine::GameObject* MyComponentCtrl::HostFor(const std::string& name, bool newObject, engine::GameObject* host, bool asChild) {
    if (!newObject) return host ? host : engine::GameObject::Create(name);
    // A found object is returned where it stands; host and asChild matter only for one made here.
    if (engine::GameObject* found = engine::GameObject::Find(name)) return found;
    engine::GameObject* made = engine::GameObject::Create(name);
    if (host && asChild) made->transform()->SetParent(host->transform());
    return made;
}

void MyComponentCtrl::Keep(const std::string& name, engine::GameObject* go, bool keepAcrossLoads) {
    if (keepAcrossLoads) engine::DontDestroyOnLoad(go);
    // An existing entry is left alone, so a later host under the same name is used by its caller
    // but not registered.
    ComponentObjDic().try_emplace(name, go);
}

engine::GameObject* MyComponentCtrl::Registered(const std::string& name) {
    auto it = ComponentObjDic().find(name);
    return it == ComponentObjDic().end() ? nullptr : it->second.get();
}

void MyComponentCtrl::DestoryObj(const std::string& name) {
    auto it = ComponentObjDic().find(name);
    if (it == ComponentObjDic().end()) return;
    // Only the destruction depends on the object still existing; the entry is erased either way.
    if (engine::GameObject* go = it->second.get()) engine::Destroy(go);
    ComponentObjDic().erase(it);
}

void MyComponentCtrl::DestoryAllObj() {
    // After the world ended there is nothing left to destroy (the handles read as absent).
    if (engine::World::TryCurrent())
        for (auto& [name, go] : ComponentObjDic())
            if (go) engine::Destroy(go.get());
    ComponentObjDic().clear();
}
