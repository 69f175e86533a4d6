#pragma once
// The tutorial's trail in the town: arrow cells from a pooled template laid along the
// navigation path from the own character to a target, laid anew whenever the character moved.
#include <array>
#include <string>

#include <glm/glm.hpp>

#include "engine/nav/navigation.h"
#include "engine/task.h"
#include "resources/pool_module.h"

class TutorialNav : public engine::Behaviour {
public:
    static constexpr int kMaxCorners = 32;

    // The single instance, made on first use on a new scene object "__TutorialNav".
    static TutorialNav* Instance();

    float Distance = 1.5f;
    float ArrowHeight = -1.0f;
    engine::Ref<engine::Transform> _target;

    void SetTarget(const std::string& prefabName, engine::Transform* target);
    void SetTarget(const std::string& prefabName, const std::string& path);
    void Hide();
    GameBase::GameObjectPool* Pool() const { return _pool.get(); }

    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Task Display(std::string prefabName);
    // Lays the cells for a path's corners (the trail's geometry).
    void LayCells(const glm::vec3* corners, int count);

    engine::Ref<GameBase::GameObjectPool> _pool;
    bool m_poolRequested = false;
    engine::Ref<engine::NavMeshAgent> _agent;
    std::string m_prefabName;
    engine::NavMeshPath _navPath;
    std::array<glm::vec3, kMaxCorners> _corners{};
};
