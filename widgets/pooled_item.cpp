/*
 * Wraps a pool so that each spawned object knows how to return itself: SpawnItem installs the
 * release function, and RecycleItem triggers it.
 */
#include "widgets/pooled_item.h"

namespace Widgets {

GameBase::PoolCtrl* SpawnItem(GameBase::GameObjectPool* pool) {
    engine::GameObject* go = pool ? pool->Spawn(glm::vec3(0.0f), glm::quat(1, 0, 0, 0)) : nullptr;
    if (!go) return nullptr;
    engine::Transform* t = go->transform();
    t->SetLocalScale(glm::vec3(1.0f));
    t->SetLocalPosition(glm::vec3(0.0f));
    auto* ctrl = go->GetComponent<GameBase::PoolCtrl>();
    if (!ctrl) ctrl = go->AddComponent<GameBase::PoolCtrl>();
    engine::Ref<GameBase::GameObjectPool> owner(pool);
    // The function holds a Ref and tests it, so a release after the pool is gone does nothing.
    ctrl->SetReleaseFunc([owner](engine::GameObject* instance) {
        if (owner) owner->UnSpawn(instance);
    });
    ctrl->Initialize(false);
    return ctrl;
}

void RecycleItem(engine::Ref<GameBase::PoolCtrl>& held, const std::string* name) {
    GameBase::PoolCtrl* ctrl = held.get();
    // Cleared before the release, so the record no longer points at the object while it goes back.
    held.reset();
    if (!ctrl) return;
    engine::GameObject* go = ctrl->gameObject();
    ctrl->Release();
    if (name) go->SetName(*name);
}

}  // namespace Widgets
