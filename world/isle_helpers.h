#pragma once
// Helpers of the conquest isle and the map scenes: the isle screen's pooled pointer arrows and
// cell scrolling, a camera's near-plane geometry (to bring targets behind the camera in front of
// it), and a per-map value the scripts read.
#include <glm/glm.hpp>

#include <functional>
#include <memory>

#include "engine/maths.h"
#include "engine/object.h"
#include "resources/pool_module.h"

namespace engine {
class Camera;
class ScrollRect;
}  // namespace engine

class UIIsleCtrl : public engine::Behaviour {
public:
    UIIsleCtrl() = default;
    UIIsleCtrl(const UIIsleCtrl& other);
    ~UIIsleCtrl() override;

    engine::Ref<engine::Transform> _pointerParent;
    engine::Ref<engine::GameObject> _pointerPrefab;
    engine::Ref<engine::ScrollRect> _cellScroll;
    std::function<void()> CellScrolledAction;

    // An arrow from the pool: active, at the world origin, not turned.
    engine::GameObject* GetPointer();
    void ReleasePointer(engine::GameObject* pointer);
    GameBase::GameObjectPool* pointerPool() const { return _pointerPool.get(); }

    void Awake() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    std::unique_ptr<GameBase::GameObjectPool> _pointerPool;
    uint64_t m_scrollListener = 0;
};

class CameraNearPlane {
public:
    CameraNearPlane() : NearPlane(glm::vec3(0.0f), 0.0f) {}
    explicit CameraNearPlane(const engine::Camera& camera) : CameraNearPlane() { SetCamera(camera); }

    void SetCamera(const engine::Camera& camera);
    // Carries a point along Forward onto the near plane; false when the plane does not lie
    // ahead of it.
    bool ProjectPoint(const glm::vec3& point, glm::vec3& projected);

    engine::Plane NearPlane;
    glm::vec3 Center{0.0f};
    glm::vec3 Forward{0.0f};

private:
    engine::Ray _projectRay;
};

class DungeonMapPect : public engine::Component {
public:
    float AreaPect() const { return m_AreaPect; }
    void Deserialize(const nlohmann::json& fields) override;

private:
    float m_AreaPect = -1;
};
