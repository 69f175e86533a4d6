#pragma once
// How the recycling lists take an item object from their pool and give it back.
#include <string>

#include "resources/pool_module.h"

namespace Widgets {

// An object from the pool at the origin with local scale 1 and local position zero, with its
// PoolCtrl (found or added) in use and releasing into that pool; none when the pool has none.
GameBase::PoolCtrl* SpawnItem(GameBase::GameObjectPool* pool);
// Gives the record's object back through its PoolCtrl and forgets it; the object takes the
// given name (the template's) when one is given.
void RecycleItem(engine::Ref<GameBase::PoolCtrl>& held, const std::string* name = nullptr);

}  // namespace Widgets
