#pragma once
// Flat colliders in the x-y plane of world space (UI space: canvases lie in it) and line casts
// against them. A box turns with its object's rotation about z and scales with its x and y
// scale; a circle's radius takes the larger of the two. A cast that starts inside a collider hits
// it where it starts (distance 0), unless queriesStartInColliders is off.
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/maths.h"
#include "engine/object.h"
#include "engine/world.h"

namespace engine {

class Collider2D;

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    glm::vec2 point{0.0f};
    glm::vec2 normal{0.0f};
    float distance = 0;
    float fraction = 0;  // of the cast's length
    Transform* transform() const;
    explicit operator bool() const { return collider != nullptr; }
};

class Collider2D : public Behaviour {
public:
    glm::vec2 offset{0.0f};
    bool isTrigger = false;
    // The nearest entry of the segment from a to b (false when it misses); inside gives t 0.
    bool Cast(glm::vec2 a, glm::vec2 b, float& t, glm::vec2& normal, bool hitInside) const;
    bool OverlapPoint(glm::vec2 p) const;

    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    Collider2D() = default;
    Collider2D(const Collider2D&) = default;
    // The shape's own frame: centre and axes in the world plane, and the scale along them.
    struct Frame {
        glm::vec2 center, xAxis, yAxis, scale;
    };
    Frame WorldFrame() const;
    virtual bool CastLocal(const Frame& f, glm::vec2 a, glm::vec2 b, float& t, glm::vec2& normal, bool hitInside) const = 0;
    virtual bool ContainsLocal(const Frame& f, glm::vec2 p) const = 0;
};

class BoxCollider2D : public Collider2D {
public:
    BoxCollider2D() = default;
    BoxCollider2D(const BoxCollider2D&) = default;
    glm::vec2 size{1.0f};
    void Deserialize(const nlohmann::json& fields) override;

protected:
    bool CastLocal(const Frame& f, glm::vec2 a, glm::vec2 b, float& t, glm::vec2& normal, bool hitInside) const override;
    bool ContainsLocal(const Frame& f, glm::vec2 p) const override;
};

class CircleCollider2D : public Collider2D {
public:
    CircleCollider2D() = default;
    CircleCollider2D(const CircleCollider2D&) = default;
    float radius = 0.5f;
    void Deserialize(const nlohmann::json& fields) override;

protected:
    bool CastLocal(const Frame& f, glm::vec2 a, glm::vec2 b, float& t, glm::vec2& normal, bool hitInside) const override;
    bool ContainsLocal(const Frame& f, glm::vec2 p) const override;
};

struct Physics2D {
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static bool queriesStartInColliders();
    static void SetQueriesStartInColliders(bool on);
    // The nearest hit on the segment; an empty hit when nothing lies on it.
    static RaycastHit2D Linecast(glm::vec2 start, glm::vec2 end, int layerMask = DefaultRaycastLayers);
    static RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance = Mathf::Infinity,
                                int layerMask = DefaultRaycastLayers);
    static Collider2D* OverlapPoint(glm::vec2 point, int layerMask = DefaultRaycastLayers);
};

// The flat colliders of one engine world.
class Physics2DWorld : public WorldService {
public:
    std::vector<Collider2D*> colliders;
    bool queriesStartInColliders = true;
};

}  // namespace engine
