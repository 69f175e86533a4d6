/*
 * Ties a pooled character instance to its formation and force, and finds its named nodes on
 * demand. Initialize runs the pooled set-up first, then records the ids and birth position;
 * GetRoot fills its cache as nodes are asked for.
 */
#include "resources/velt_actor_ctrl.h"

#include "core/util.h"
#include "engine/log.h"

namespace {
// The initialiser runs for its side effect: it registers the component type by name during static
// initialisation.
const bool g_actorTypes = [] {
    engine::ComponentTypes::Register<VeltActorCtrl>("VeltActorCtrl");
    return true;
}();
}  // namespace

const char* RootTypeNodeName(RootType type) {
    switch (type) {
    case RootType::ROOT_BUFF: return "RootBuff";
    case RootType::NAME_01: return "Name_01";
    }
    return "";
}

void VeltActorCtrl::Initialize(int32_t formationId, int32_t forceId) {
    GameBase::PoolCtrl::Initialize(false);
    m_iFormationId = formationId;
    m_iForceId = forceId;
    // Taken from the transform as it stands now, so the instance must be placed before this call.
    m_kBirthPosition = transform()->position();
}

// The battle presentation adds its own steps (animation, effects) around the pooled ones.
void VeltActorCtrl::Release() { GameBase::PoolCtrl::Release(); }

bool VeltActorCtrl::OnUpdate(float deltaTime) { return GameBase::PoolCtrl::OnUpdate(deltaTime); }

engine::GameObject* VeltActorCtrl::GetRoot(RootType type) {
    auto it = m_kRoots.find(type);
    // An entry whose reference has become empty is searched for again and overwritten below.
    if (it != m_kRoots.end() && it->second) return it->second.get();
    const std::string node = RootTypeNodeName(type);
    engine::Transform* found = nullptr;
    for (engine::Transform* child : transform()->children())
        if (child->gameObject()->name() == node) {
            found = child;
            break;
        }
    if (!found) found = ClientFramework::Util::FindInChildren(transform(), node);
    if (!found) {
        engine::Log::Error("[GetRoot]no this node On Actor:" + name() + ",node:" + node);
        // A miss is not cached, so the next call searches and logs again.
        return nullptr;
    }
    m_kRoots[type] = found->gameObject();
    return found->gameObject();
}
