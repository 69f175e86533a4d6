#pragma once
// Collision detection on the engine's objects (no dynamics): box, sphere and capsule colliders
// that follow their object's pose and scale, rigid bodies that never move, ray and line casts,
// and trigger events.
//
// Shapes under scale: a box scales along its own axes, a sphere's radius by the largest scale
// component, a capsule's height by the scale along its axis and its radius by the larger of the
// other two.
//
// Ray casts skip colliders on layer 2 ("Ignore Raycast") unless the mask names it, hit triggers
// unless asked not to (or queriesHitTriggers is off), and never hit a collider the ray starts in.
//
// Triggers: after every fixed update the pairs of enabled colliders that overlap are compared
// with the last check's, and enter, stay (every later check) and exit are sent to every
// TriggerHandler component on both objects, and on the object of the rigid body a collider
// belongs to, enabled or not. A pair counts when at least one of its colliders is a trigger and
// at least one belongs to a rigid body. A collider that is disabled, deactivated or destroyed
// while it touches others sends their exits at once; enabling one sends its enters at the next
// check.
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/maths.h"
#include "engine/object.h"
#include "engine/world.h"

namespace engine {

class Collider;
class Rigidbody;

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Transform* transform() const;
    GameObject* gameObject() const;
    Rigidbody* rigidbody() const;
};

// Receives trigger events: implement it on a component of a collider's object.
class TriggerHandler {
public:
    virtual ~TriggerHandler() = default;
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
};

// The shape a collider has in the world, after its object's scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule } kind = Kind::Box;
    glm::vec3 halfExtents{0.0f};  // box
    float radius = 0.0f;          // sphere, capsule
    float height = 0.0f;          // capsule, end to end
    int axis = 1;                 // capsule: 0 x, 1 y, 2 z
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return m_isTrigger; }
    void SetIsTrigger(bool trigger) { m_isTrigger = trigger; }
    const glm::vec3& center() const { return m_center; }
    void SetCenter(const glm::vec3& center);
    // The rigid body on this object or the nearest parent, none without.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider; empty while it is not in the world.
    Bounds bounds() const;
    // A ray against this collider alone.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

    // The shape for a lossy scale; Bullet-free so tests and tools can reason about it.
    virtual ColliderShape ShapeFor(const glm::vec3& lossyScale) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    Collider() = default;
    Collider(const Collider& other);  // fields only; the copy joins the world when enabled
    // A size, radius, height or direction changed.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    glm::vec3 m_center{0.0f};
    bool m_isTrigger = false;
    int m_slot = -1;  // index in the physics world while registered
};

class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider&) = default;
    const glm::vec3& size() const { return m_size; }
    void SetSize(const glm::vec3& size);
    ColliderShape ShapeFor(const glm::vec3& lossyScale) const override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    glm::vec3 m_size{1.0f};
};

class SphereCollider : public Collider {
public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider&) = default;
    float radius() const { return m_radius; }
    void SetRadius(float radius);
    ColliderShape ShapeFor(const glm::vec3& lossyScale) const override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    float m_radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    CapsuleCollider() = default;
    CapsuleCollider(const CapsuleCollider&) = default;
    float radius() const { return m_radius; }
    void SetRadius(float radius);
    float height() const { return m_height; }
    void SetHeight(float height);
    // 0 along x, 1 along y, 2 along z.
    int direction() const { return m_direction; }
    void SetDirection(int direction);
    ColliderShape ShapeFor(const glm::vec3& lossyScale) const override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    float m_radius = 0.5f;
    float m_height = 2.0f;
    int m_direction = 1;
};

enum class RigidbodyConstraints {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

// A body that colliders below it belong to. Nothing is simulated: it never moves by itself; it
// makes its colliders' trigger pairs count.
class Rigidbody : public Component {
public:
    Rigidbody() = default;
    Rigidbody(const Rigidbody&) = default;
    bool isKinematic = false;
    bool useGravity = true;
    float mass = 1.0f;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    glm::vec3 velocity{0.0f};
    void Deserialize(const nlohmann::json& fields) override;
};

struct Physics {
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;

    // Whether ray casts hit triggers when a query does not say (true by default; per world).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    // The nearest hit within maxDistance.
    static bool Raycast(const Ray& ray, RaycastHit* hit = nullptr, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit = nullptr,
                        float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // The nearest hit within maxDistance among the colliders accept takes; the ray passes the others.
    static bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask, QueryTriggerInteraction q,
                        const std::function<bool(const Collider&)>& accept);
    // Every hit within maxDistance, in no particular order.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // The nearest hit on the segment from start to end.
    static bool Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit* hit = nullptr,
                         int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Brings every collider to its object's present pose (queries and trigger checks do it too).
    static void SyncTransforms();
};

// The collision world of one engine world (World::Service<PhysicsWorld>()).
class PhysicsWorld : public WorldService {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    void Register(Collider* collider);
    void Unregister(Collider* collider);
    void MarkShapeChanged(Collider* collider);
    void Sync();
    bool queriesHitTriggers = true;

    bool Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask, QueryTriggerInteraction q,
                 const std::function<bool(const Collider&)>* accept = nullptr);
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q);
    bool RaycastOne(const Collider& collider, const Ray& ray, RaycastHit& hit, float maxDistance);
    Bounds BoundsOf(const Collider& collider);
    // Runs the trigger check (the world does it after each fixed update).
    void CheckTriggers();
    size_t colliderCount() const;

private:
    enum class TriggerEvent { Exit, Enter, Stay };  // the order they are sent in within one check
    void DeliverTrigger(TriggerEvent kind, Collider* self, Collider* other);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
