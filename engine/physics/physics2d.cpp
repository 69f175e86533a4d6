/*
 * Enabled colliders put themselves on the current world's flat list and leave it when disabled,
 * and queries walk that list. A query filters by layer, then the collider rebuilds its frame from
 * its transform, so a moved or scaled object needs no separate sync, and the shape tests the
 * segment or point against that frame. Raycast reduces to Linecast, which keeps the hit with the
 * smallest segment parameter. Triggers are hit like other colliders, since isTrigger plays no part
 * in these tests.
 */
#include "engine/physics/physics2d.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"

namespace engine {

namespace {

Physics2DWorld& Flat() { return World::Current().Service<Physics2DWorld>(); }

// A quarter turn counterclockwise: (1, 0) becomes (0, 1).
glm::vec2 Perp(glm::vec2 v) { return {-v.y, v.x}; }

}  // namespace

Transform* RaycastHit2D::transform() const { return collider ? collider->transform() : nullptr; }

// ---- colliders ----

void Collider2D::OnEnable() {
    auto& list = Flat().colliders;
    // The search keeps a collider from being listed twice if it is enabled again.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Collider2D::OnDisable() {
    // FindService can give null, and then there is no list to leave.
    if (auto* flat = World::Current().FindService<Physics2DWorld>()) std::erase(flat->colliders, this);
}

Collider2D::Frame Collider2D::WorldFrame() const {
    Transform* t = transform();
    Frame f;
    f.center = glm::vec2(t->TransformPoint(glm::vec3(offset, 0.0f)));
    glm::vec2 x = glm::vec2(t->rotation() * glm::vec3(1, 0, 0));
    // An object turned 90 degrees about y has no x axis left in the plane, and normalizing that
    // would divide by zero, so the world's x axis stands in.
    f.xAxis = glm::length(x) > 1e-6f ? glm::normalize(x) : glm::vec2(1, 0);
    f.yAxis = Perp(f.xAxis);
    f.scale = glm::abs(glm::vec2(t->lossyScale()));
    return f;
}

bool Collider2D::Cast(glm::vec2 a, glm::vec2 b, float& t, glm::vec2& normal, bool hitInside) const {
    return CastLocal(WorldFrame(), a, b, t, normal, hitInside);
}

bool Collider2D::OverlapPoint(glm::vec2 p) const { return ContainsLocal(WorldFrame(), p); }

void Collider2D::Deserialize(const nlohmann::json& f) {
    offset = ReadVec2(f.value("offset", nlohmann::json()), offset);
    isTrigger = f.value("isTrigger", isTrigger);
}

bool BoxCollider2D::ContainsLocal(const Frame& f, glm::vec2 p) const {
    glm::vec2 half = glm::abs(size * f.scale) * 0.5f, d = p - f.center;
    return std::fabs(glm::dot(d, f.xAxis)) <= half.x && std::fabs(glm::dot(d, f.yAxis)) <= half.y;
}

bool BoxCollider2D::CastLocal(const Frame& f, glm::vec2 a, glm::vec2 b, float& t, glm::vec2& normal, bool hitInside) const {
    glm::vec2 half = glm::abs(size * f.scale) * 0.5f;
    glm::vec2 o(glm::dot(a - f.center, f.xAxis), glm::dot(a - f.center, f.yAxis));
    glm::vec2 d(glm::dot(b - a, f.xAxis), glm::dot(b - a, f.yAxis));
    // The edge counts as inside, as in ContainsLocal.
    if (std::fabs(o.x) <= half.x && std::fabs(o.y) <= half.y) {
        if (!hitInside) return false;
        t = 0;
        normal = -Vectors::Normalize(b - a);
        return true;
    }
    // Each axis narrows the span of t in which the segment lies between its two faces; an empty
    // span is a miss. With half.x 1, o.x -3 and d.x 4, t1 is 0.5 and t2 is 1, so it enters halfway
    // along, through the negative x face.
    float tmin = 0, tmax = 1;
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 2; ++i) {
        // Parallel to these faces there is nothing to divide by: the segment is between them for
        // its whole length or never.
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > half[i]) return false;
            continue;
        }
        float t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
        float s = -1;
        // Travel towards negative enters by the positive face, so the times swap and the normal's
        // sign flips.
        if (t1 > t2) std::swap(t1, t2), s = 1;
        if (t1 > tmin) tmin = t1, axis = i, sign = s;
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    if (axis < 0) return false;
    t = tmin;
    normal = (axis == 0 ? f.xAxis : f.yAxis) * sign;
    return true;
}

bool CircleCollider2D::ContainsLocal(const Frame& f, glm::vec2 p) const {
    float r = std::fabs(radius) * std::max(f.scale.x, f.scale.y);
    return glm::dot(p - f.center, p - f.center) <= r * r;
}

bool CircleCollider2D::CastLocal(const Frame& f, glm::vec2 a, glm::vec2 b, float& t, glm::vec2& normal, bool hitInside) const {
    float r = std::fabs(radius) * std::max(f.scale.x, f.scale.y);
    glm::vec2 o = a - f.center, d = b - a;
    float c = glm::dot(o, o) - r * r;
    if (c <= 0) {
        if (!hitInside) return false;
        t = 0;
        normal = -Vectors::Normalize(d);
        return true;
    }
    // Solves |o + d * t| = r with half the usual linear term; the smaller root is the entry. For o
    // (-3, 0), d (4, 0) and r 1: c is 8, disc 144 - 128 = 16, and t is (12 - 4) / 16 = 0.5. A
    // segment of no length has qa 0 and misses.
    float qa = glm::dot(d, d), qb = glm::dot(o, d);
    float disc = qb * qb - qa * c;
    if (qa <= 0 || disc < 0) return false;
    t = (-qb - std::sqrt(disc)) / qa;
    if (t < 0 || t > 1) return false;
    normal = Vectors::Normalize(o + d * t);
    return true;
}

void BoxCollider2D::Deserialize(const nlohmann::json& f) {
    Collider2D::Deserialize(f);
    size = ReadVec2(f.value("size", nlohmann::json()), size);
}

void CircleCollider2D::Deserialize(const nlohmann::json& f) {
    Collider2D::Deserialize(f);
    radius = f.value("radius", radius);
}

// ---- queries ----

bool Physics2D::queriesStartInColliders() { return Flat().queriesStartInColliders; }
void Physics2D::SetQueriesStartInColliders(bool on) { Flat().queriesStartInColliders = on; }

RaycastHit2D Physics2D::Linecast(glm::vec2 start, glm::vec2 end, int layerMask) {
    RaycastHit2D best;
    const Physics2DWorld& flat = Flat();
    // Above any t a cast returns, so the first hit always wins; on a tie the collider listed
    // earlier stays.
    float bestT = 2;
    for (Collider2D* c : flat.colliders) {
        int layer = c->gameObject()->layer();
        // The range check comes first because shifting by a negative or too large count is
        // undefined.
        if (layer < 0 || layer > 31 || !(layerMask & (1 << layer))) continue;
        float t = 0;
        glm::vec2 n;
        if (!c->Cast(start, end, t, n, flat.queriesStartInColliders) || t >= bestT) continue;
        bestT = t;
        best.collider = c;
        best.point = start + (end - start) * t;
        best.normal = n;
        best.fraction = t;
        best.distance = glm::length(end - start) * t;
    }
    return best;
}

RaycastHit2D Physics2D::Raycast(glm::vec2 origin, glm::vec2 direction, float distance, int layerMask) {
    glm::vec2 dir = Vectors::Normalize(direction);
    if (dir == glm::vec2(0.0f)) return {};
    float reach = std::min(distance, 1e6f);  // UI space is small; an endless cast ends far beyond it
    RaycastHit2D hit = Linecast(origin, origin + dir * reach, layerMask);
    // Linecast measured the fraction against the shortened reach. With distance 2e6, a hit at 5e5
    // goes from 0.5 to 0.25; with an infinite distance it becomes 0.
    if (hit) hit.fraction = distance > reach ? hit.distance / distance : hit.fraction;
    return hit;
}

// Returns the first match in list order, whatever queriesStartInColliders says.
Collider2D* Physics2D::OverlapPoint(glm::vec2 point, int layerMask) {
    for (Collider2D* c : Flat().colliders) {
        int layer = c->gameObject()->layer();
        if (layer >= 0 && layer <= 31 && (layerMask & (1 << layer)) && c->OverlapPoint(point)) return c;
    }
    return nullptr;
}

namespace {
const bool g_physics2DTypes = [] {
    ComponentTypes::Register<BoxCollider2D>("BoxCollider2D");
    ComponentTypes::Register<CircleCollider2D>("CircleCollider2D");
    return true;
}();
}  // namespace

}  // namespace engine
