#pragma once
// The actor component of a character model: a pooled instance that knows its formation and
// force, its birth position and its named nodes. The battle presentation grows it (animation,
// audio, body); the resource manager only finds or adds it, sets its release function and
// initialises it.
#include <cstdint>
#include <map>
#include <string>

#include "resources/pool_module.h"

enum class RootType : int32_t { ROOT_BUFF = 0, NAME_01 = 1 };
// The node name of a root type ("RootBuff", "Name_01").
const char* RootTypeNodeName(RootType type);

class VeltActorCtrl : public GameBase::PoolCtrl {
public:
    using GameBase::PoolCtrl::Initialize;
    using GameBase::PoolCtrl::Release;

    void Release() override;
    bool OnUpdate(float deltaTime) override;
    // Marks the instance in use without pause permission and keeps the two ids.
    virtual void Initialize(int32_t formationId, int32_t forceId);

    // The child node for the root type: a direct child of that name first, else anywhere
    // below; found once and kept. None (logged) when the model has no such node.
    engine::GameObject* GetRoot(RootType type);

    int32_t FormationId() const { return m_iFormationId; }
    int32_t ForceId() const { return m_iForceId; }
    const glm::vec3& BirthPosition() const { return m_kBirthPosition; }

private:
    int32_t m_iFormationId = 0;
    int32_t m_iForceId = 0;
    glm::vec3 m_kBirthPosition{0.0f};
    std::map<RootType, engine::Ref<engine::GameObject>> m_kRoots;
};
