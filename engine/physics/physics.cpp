/*
 * Mirrors enabled colliders as Bullet collision objects and answers ray, bounds and trigger
 * questions from that mirror; Bullet itself moves nothing. Ray and bounds queries first run
 * Impl::Sync, which copies changed poses and shapes over, then rays are cut to the occupied space,
 * cast, and turned into hits with the help of the collider's own shape. Register and Unregister
 * keep Collider::m_slot equal to the body's index, on which the lookups rest. After a fixed step
 * CheckTriggers compares the touching pairs with those of its last check and hands exit, enter and
 * stay events to DeliverTrigger.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <map>

#include <btBulletCollisionCommon.h>
#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/log.h"

namespace engine {

namespace {

btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(float(v.x()), float(v.y()), float(v.z())); }

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

PhysicsWorld& PhysicsOfWorld() { return World::Current().Service<PhysicsWorld>(); }

// Each capsule axis needs its own Bullet class.
std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s) {
    std::unique_ptr<btCollisionShape> shape;
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        shape = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
        shape->setMargin(0);  // the box is exactly its size; Bullet's default would round its edges
        break;
    case ColliderShape::Kind::Sphere:
        shape = std::make_unique<btSphereShape>(s.radius);
        break;
    case ColliderShape::Kind::Capsule: {
        // Bullet wants the distance between the two cap centres, not the full height: height 2
        // with radius 0.5 gives 1. A capsule shorter than its own diameter gets 0 and becomes a
        // sphere.
        float cylinder = std::max(0.0f, s.height - 2.0f * s.radius);
        if (s.axis == 0)
            shape = std::make_unique<btCapsuleShapeX>(s.radius, cylinder);
        else if (s.axis == 2)
            shape = std::make_unique<btCapsuleShapeZ>(s.radius, cylinder);
        else
            shape = std::make_unique<btCapsuleShape>(s.radius, cylinder);
        break;
    }
    }
    return shape;
}

// Strictly inside the shape, in the shape's own frame.
bool ContainsLocal(const ColliderShape& s, const glm::vec3& p) {
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        return std::fabs(p.x) < s.halfExtents.x && std::fabs(p.y) < s.halfExtents.y && std::fabs(p.z) < s.halfExtents.z;
    case ColliderShape::Kind::Sphere:
        return glm::dot(p, p) < s.radius * s.radius;
    case ColliderShape::Kind::Capsule: {
        float half = std::max(0.0f, s.height * 0.5f - s.radius);
        glm::vec3 q = p;
        // Folds the point onto one half of the axis and keeps only what sticks out past the cap
        // centre. With height 2 and radius 0.5, half is 0.5, so a point 0.9 along the axis leaves
        // 0.4, and 0.16 < 0.25 puts it inside.
        q[s.axis] = std::max(0.0f, std::fabs(q[s.axis]) - half);
        return glm::dot(q, q) < s.radius * s.radius;
    }
    }
    return false;
}

// The outward normal at a surface point, in the shape's own frame. The convex cast finds the hit
// and its distance; its normal is only as good as its last iteration, so it is taken from the
// shape itself.
glm::vec3 SurfaceNormalLocal(const ColliderShape& s, const glm::vec3& p) {
    switch (s.kind) {
    case ColliderShape::Kind::Box: {
        int best = 0;
        float bestRatio = -1.0f;
        for (int i = 0; i < 3; ++i) {
            // The face hit is the one whose axis comes closest to its full extent: for half
            // extents (1, 2, 3) and point (1, 0.5, 0) the ratios are 1, 0.25 and 0, so x wins. An
            // axis of zero thickness counts as infinite, which gives a flat box the normal of its
            // flat side and avoids a division by zero.
            float ratio = s.halfExtents[i] > 0 ? std::fabs(p[i]) / s.halfExtents[i] : Mathf::Infinity;
            if (ratio > bestRatio) bestRatio = ratio, best = i;
        }
        glm::vec3 n(0.0f);
        n[best] = p[best] < 0 ? -1.0f : 1.0f;
        return n;
    }
    case ColliderShape::Kind::Sphere:
        return Vectors::Normalize(p);
    case ColliderShape::Kind::Capsule: {
        float half = std::max(0.0f, s.height * 0.5f - s.radius);
        glm::vec3 q = p;
        // Subtracts the nearest point of the segment between the cap centres. On the cylinder wall
        // this removes the whole axial part, on a cap it leaves the direction from that cap's
        // centre.
        q[s.axis] -= std::clamp(q[s.axis], -half, half);
        return Vectors::Normalize(q);
    }
    }
    return glm::vec3(0.0f);
}

// The world box of a shape placed at position with rotation.
Bounds WorldBoundsOf(const ColliderShape& s, const glm::vec3& position, const glm::quat& rotation) {
    glm::mat3 r = glm::mat3_cast(rotation);
    // With absolute matrix entries, the product below adds up the reach of each local axis along
    // each world axis. Half extents (2, 1, 1) turned 90 degrees about y become (1, 1, 2).
    glm::mat3 absR;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) absR[c][row] = std::fabs(r[c][row]);
    glm::vec3 extents(0.0f);
    switch (s.kind) {
    case ColliderShape::Kind::Box:
        extents = absR * s.halfExtents;
        break;
    case ColliderShape::Kind::Sphere:
        extents = glm::vec3(s.radius);
        break;
    case ColliderShape::Kind::Capsule: {
        glm::vec3 axis(0.0f);
        // Only the segment between the cap centres needs rotating; the radius reaches equally far
        // in each direction and is added afterwards.
        axis[s.axis] = std::max(0.0f, s.height * 0.5f - s.radius);
        extents = absR * axis + glm::vec3(s.radius);
        break;
    }
    }
    Bounds b;
    b.center = position;
    b.extents = extents;
    return b;
}

// Distance along the ray at which it leaves the box, or -1 when it misses it.
float ExitDistance(const Bounds& box, const Ray& ray) {
    // Narrows the interval of distances lying between both planes of each axis. For a box from 2
    // to 4 on x and a ray from 0 along +x the interval is 2 to 4, so 4 is returned. A box wholly
    // behind the origin yields a negative exit other than -1, so callers test for < 0.
    float tmin = -Mathf::Infinity, tmax = Mathf::Infinity;
    glm::vec3 lo = box.min(), hi = box.max();
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these two planes cannot cross them: it either lies between them for
        // its whole length or misses the box. Skipping the axis also avoids dividing by a value
        // near zero.
        if (std::fabs(ray.direction[i]) < 1e-12f) {
            if (ray.origin[i] < lo[i] || ray.origin[i] > hi[i]) return -1.0f;
            continue;
        }
        float inv = 1.0f / ray.direction[i];
        float t1 = (lo[i] - ray.origin[i]) * inv, t2 = (hi[i] - ray.origin[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return -1.0f;
    }
    return tmax;
}

// Logs an exception derived from std::exception and swallows it, so that one failing handler does
// not keep the remaining receivers from their call.
void SafeCall(const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("[Physics] ") + what + " failed: " + e.what());
    }
}

}  // namespace

// ---- the Bullet world ----

struct PhysicsWorld::Impl {
    // Held through unique_ptr because the Bullet world keeps the address of object: growing or
    // reordering the vector must not move it.
    struct Body {
        Collider* collider = nullptr;  // registered colliders are alive: they leave on disable
        btCollisionObject object;
        std::unique_ptr<btCollisionShape> shape;
        // The description the present Bullet shape was built from. Place compares against it to
        // detect a change, and the exact shape tests read it instead of the Bullet shape.
        ColliderShape key;
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool placed = false;
    };
    struct Pair {
        Ref<Collider> a, b;
    };

    // These members are declared in the order they depend on each other, since each constructor
    // takes the addresses of earlier ones. The bodies come after the world and therefore die
    // before it, which is why ~PhysicsWorld takes their objects out first.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btNullPairCache pairs;  // queries use the tree only; no pair bookkeeping
    btDbvtBroadphase broadphase{&pairs};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<Body>> bodies;  // by Collider::m_slot
    // The contacts found by the last CheckTriggers, less those ended by Unregister since. Ordering
    // the ids makes (7, 3) and (3, 7) the same entry, so a pair of two triggers is held once.
    std::map<std::pair<int, int>, Pair> touching;  // by instance ids, lower first
    // Transform::poseStamp() as it was after the last sync. The dirty flag starts as true, so the
    // first Sync does its work whatever the stamp says.
    uint64_t syncedStamp = ~uint64_t(0);
    bool dirty = true;
    Bounds allBounds;
    bool hitsAnything = false;
    World::HookId hook = 0;

    Impl() { world.setForceUpdateAllAabbs(false); }

    // Places the body on its collider's present pose and shape; true when it moved or changed.
    bool Place(Body& body) {
        Transform* t = body.collider->transform();
        ColliderShape key = body.collider->ShapeFor(t->lossyScale());
        glm::vec3 position = t->TransformPoint(body.collider->center());
        glm::quat rotation = t->rotation();
        // A body without a shape counts as changed, so the first call from Register always builds
        // one.
        bool shapeChanged = !body.shape || !(key == body.key);
        if (!shapeChanged && body.placed && position == body.position && rotation == body.rotation) return false;
        if (shapeChanged) {
            bool inWorld = body.object.getBroadphaseHandle() != nullptr;
            // The object leaves the world while its old shape still exists. Insert then makes a
            // new broadphase entry from the new shape; only after that is the old pose replaced
            // below.
            if (inWorld) world.removeCollisionObject(&body.object);
            body.shape = MakeShape(key);
            body.key = key;
            body.object.setCollisionShape(body.shape.get());
            if (inWorld) Insert(body);
        }
        btTransform tr;
        tr.setIdentity();
        tr.setOrigin(ToBt(position));
        // Bullet takes x, y, z, w, whereas the glm constructor used for Body::rotation takes w
        // first.
        tr.setRotation(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w));
        body.object.setWorldTransform(tr);
        body.position = position;
        body.rotation = rotation;
        body.placed = true;
        // Ray tests walk the tree of boxes, so a stale box would hide the body at its new place.
        // During Register there is no handle yet, and Insert computes the box instead.
        if (body.object.getBroadphaseHandle()) world.updateSingleAabb(&body.object);
        return true;
    }

    void Insert(Body& body) {
        // Left to the tree's own incremental placement: a top-down rebuild of it after bulk
        // inserts made ray tests half as slow again.
        world.addCollisionObject(&body.object);
    }

    // Brings all bodies up to date, or returns at once when no pose and no collider has changed
    // since the last call. It has to run before anything reads Body::key, position or rotation.
    void Sync() {
        if (!dirty && Transform::poseStamp() == syncedStamp) return;
        bool moved = dirty;  // a collider came or went
        // |= evaluates its right side even when moved is already true; a short-circuiting || would
        // leave the later bodies unplaced.
        for (auto& body : bodies) moved |= Place(*body);
        syncedStamp = Transform::poseStamp();
        dirty = false;
        if (moved) RecomputeBounds();
    }

    // Refreshes the box that Clip cuts rays against. With no bodies allBounds keeps its old value,
    // and hitsAnything tells Clip not to read it.
    void RecomputeBounds() {
        hitsAnything = !bodies.empty();
        if (!hitsAnything) return;
        Bounds all = WorldBoundsOf(bodies[0]->key, bodies[0]->position, bodies[0]->rotation);
        for (size_t i = 1; i < bodies.size(); ++i)
            all.Encapsulate(WorldBoundsOf(bodies[i]->key, bodies[i]->position, bodies[i]->rotation));
        // Leaves some room around the outermost surfaces, so that a ray cut at this box does not
        // end exactly on the face it should hit.
        all.Expand(1.0f);
        allBounds = all;
    }

    static Collider* ColliderOf(const btCollisionObject* o) { return static_cast<Collider*>(o->getUserPointer()); }
    // Valid only for a registered collider: a slot of -1 would turn into a huge index. Callers
    // check the slot or start from an object that Bullet reported.
    Body& BodyOf(const Collider& c) { return *bodies[size_t(c.m_slot)]; }

    bool StartsInside(const btCollisionObject* o, const glm::vec3& origin) {
        const Collider* c = ColliderOf(o);
        Body& body = BodyOf(*c);
        // Undoes the body's placement, translation first and rotation second, because
        // ContainsLocal works in the shape's own frame. Scale needs no undoing, as it is already
        // part of key.
        glm::vec3 local = glm::inverse(body.rotation) * (origin - body.position);
        return ContainsLocal(body.key, local);
    }

    static bool HitsTriggers(PhysicsWorld& pw, QueryTriggerInteraction q) {
        return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && pw.queriesHitTriggers);
    }

    // Ray filter and result collection shared by the nearest and the all-hits casts.
    struct RayCallback : btCollisionWorld::RayResultCallback {
        Impl* impl;
        glm::vec3 origin;
        int mask;
        bool hitTriggers;
        bool all;
        // Null means that the caller gave no filter of its own.
        const std::function<bool(const Collider&)>* accept = nullptr;
        btVector3 from, to;
        std::vector<std::pair<const btCollisionObject*, btCollisionWorld::LocalRayResult>> hits;
        btVector3 bestNormal;
        btScalar bestFraction = 1;

        // Replaces Bullet's own group and mask test, and is asked before the exact shape test. A
        // false here drops the object from the cast altogether, so it cannot block what lies
        // behind it.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            Collider* c = ColliderOf(o);
            if (!c) return false;
            int layer = c->gameObject()->layer();
            // The range check comes first because shifting by a negative or too large layer is
            // undefined.
            if (layer < 0 || layer > 31 || !(mask & (1 << layer))) return false;
            if (c->isTrigger() && !hitTriggers) return false;
            // The caller's filter runs last and so sees only colliders that passed the layer and
            // trigger tests.
            return !accept || (*accept)(*c);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // A ray that begins inside a collider does not hit it. Returning the unchanged
            // fraction keeps the ray at its present length, so farther colliders can still be
            // found.
            if (impl->StartsInside(r.m_collisionObject, origin)) return m_closestHitFraction;
            btVector3 normal = normalInWorldSpace ? r.m_hitNormalLocal
                                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            if (all) {
                btCollisionWorld::LocalRayResult copy = r;
                copy.m_hitNormalLocal = normal;
                hits.emplace_back(r.m_collisionObject, copy);
                // Returning the hit's own fraction would shorten the ray and lose the colliders
                // behind it. m_collisionObject stays unset in this mode, so hasHit() remains false
                // and the results are read from hits.
                return m_closestHitFraction;  // keep all
            }
            // Pulls the end of the ray in to this hit, so that later candidates count only when
            // they are nearer.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            bestNormal = normal;
            bestFraction = r.m_hitFraction;
            return r.m_hitFraction;
        }
    };

    RaycastHit MakeHit(const btCollisionObject* o, btScalar fraction, const btVector3& castNormal, const btVector3& from,
                       const btVector3& to, float length) {
        RaycastHit hit;
        hit.collider = ColliderOf(o);
        hit.point = ToGlm(from.lerp(to, fraction));
        // length must be the clipped distance that was used to place the end point, not the one
        // first asked for: fraction 0.25 of a ray cut to 40 gives 10.
        hit.distance = float(fraction) * length;
        Body& body = BodyOf(*hit.collider);
        glm::vec3 local = glm::inverse(body.rotation) * (hit.point - body.position);
        glm::vec3 n = SurfaceNormalLocal(body.key, local);
        // Zero means that the shape offered no direction at this point. The normal from the cast
        // then stands in, and it is normalized only when it has a length, to avoid dividing by
        // zero.
        if (n != glm::vec3(0.0f)) {
            hit.normal = body.rotation * n;
        } else {
            btVector3 c = castNormal;
            if (c.length2() > 0) c.normalize();
            hit.normal = ToGlm(c);
        }
        return hit;
    }

    // Shortens an endless ray to the space colliders occupy; false when it cannot hit anything.
    bool Clip(const Ray& ray, float& maxDistance) {
        if (!hitsAnything) return false;
        float exit = ExitDistance(allBounds, ray);
        if (exit < 0) return false;
        // This also makes an infinite distance finite, which the cast needs: Bullet takes a real
        // end point, and the hit distance is a fraction of the length. A limit of infinity with an
        // exit at 40 becomes 40.
        maxDistance = std::min(maxDistance, exit);
        return maxDistance > 0;
    }
};

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {
    m_impl->hook = World::Current().AddHook(FramePhase::AfterFixedStep, [this] { CheckTriggers(); });
}

// Detaches the objects before members are destroyed and resets the slots, so a collider that
// outlives this world does not try to unregister from it later.
PhysicsWorld::~PhysicsWorld() {
    for (auto& body : m_impl->bodies) {
        if (body->object.getBroadphaseHandle()) m_impl->world.removeCollisionObject(&body->object);
        body->collider->m_slot = -1;
    }
}

size_t PhysicsWorld::colliderCount() const { return m_impl->bodies.size(); }

// Adds a collider to the mirror; a second call for a registered one does nothing. The slot is set
// to the vector's size before the push, which is the index the body then gets.
void PhysicsWorld::Register(Collider* collider) {
    if (collider->m_slot >= 0) return;
    auto body = std::make_unique<Impl::Body>();
    body->collider = collider;
    // The way back from a Bullet object to its collider; ColliderOf reads it in every callback.
    body->object.setUserPointer(collider);
    body->object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    collider->m_slot = int(m_impl->bodies.size());
    // Refers to the heap object, so it stays valid after the unique_ptr has been moved into the
    // vector.
    Impl::Body& b = *body;
    m_impl->bodies.push_back(std::move(body));
    // Place has to come first, because adding an object to the world reads its shape and transform
    // to compute its box.
    m_impl->Place(b);
    m_impl->Insert(b);
    // The body is already placed, but allBounds does not cover it until the next Sync.
    m_impl->dirty = true;
}

// Removes a collider and ends its contacts; a call for one that is not registered does nothing.
// All bookkeeping is finished before a handler runs, so handlers may enable or disable colliders
// themselves.
void PhysicsWorld::Unregister(Collider* collider) {
    if (collider->m_slot < 0) return;
    auto& bodies = m_impl->bodies;
    size_t slot = size_t(collider->m_slot);
    if (bodies[slot]->object.getBroadphaseHandle()) m_impl->world.removeCollisionObject(&bodies[slot]->object);
    // Fills the gap with the last body so that no other slot shifts. Removing slot 1 of 4 moves
    // the body from slot 3 to slot 1 and updates its collider; the last body itself is simply
    // popped.
    if (slot + 1 != bodies.size()) {
        std::swap(bodies[slot], bodies.back());
        bodies[slot]->collider->m_slot = int(slot);
    }
    bodies.pop_back();
    collider->m_slot = -1;
    m_impl->dirty = true;

    // Its contacts end now, while both sides still answer.
    std::vector<Impl::Pair> ended;
    // Collected and erased first, delivered afterwards: a handler may call back into this class
    // and change the map, which would upset the loop.
    int id = collider->GetInstanceID();
    for (auto it = m_impl->touching.begin(); it != m_impl->touching.end();) {
        if (it->first.first == id || it->first.second == id) {
            ended.push_back(it->second);
            it = m_impl->touching.erase(it);
        } else {
            ++it;
        }
    }
    World* w = World::TryCurrent();
    if (!w || w->isQuitting()) return;
    for (auto& p : ended) {
        DeliverTrigger(TriggerEvent::Exit, p.a.get(), p.b.get());
        DeliverTrigger(TriggerEvent::Exit, p.b.get(), p.a.get());
    }
}

// Needed because a new radius or size does not alter a transform, so the pose stamp alone would
// let Sync return early. The rebuilding waits for the next Sync, and several changes in a row cost
// one rebuild.
void PhysicsWorld::MarkShapeChanged(Collider* collider) {
    if (collider->m_slot >= 0) m_impl->dirty = true;
}

void PhysicsWorld::Sync() { m_impl->Sync(); }

// Finds the nearest hit. The answer is the return value; hit may be null when only that matters,
// and is left untouched on a miss.
bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask, QueryTriggerInteraction q,
                           const std::function<bool(const Collider&)>* accept) {
    m_impl->Sync();
    // Shortens maxDistance in place. The end point and MakeHit below both rely on the shortened
    // value.
    if (!m_impl->Clip(ray, maxDistance)) return false;
    Impl::RayCallback cb;
    cb.impl = m_impl.get();
    cb.origin = ray.origin;
    cb.mask = layerMask;
    cb.hitTriggers = Impl::HitsTriggers(*this, q);
    cb.all = false;
    cb.accept = accept;
    cb.from = ToBt(ray.origin);
    cb.to = ToBt(ray.GetPoint(maxDistance));
    m_impl->world.rayTest(cb.from, cb.to, cb);
    if (!cb.hasHit()) return false;
    if (hit) *hit = m_impl->MakeHit(cb.m_collisionObject, cb.bestFraction, cb.bestNormal, cb.from, cb.to, maxDistance);
    return true;
}

// Returns one entry for each hit reported by the cast, in the order Bullet delivers them; nothing
// here sorts them by distance.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    m_impl->Sync();
    if (!m_impl->Clip(ray, maxDistance)) return out;
    Impl::RayCallback cb;
    cb.impl = m_impl.get();
    cb.origin = ray.origin;
    cb.mask = layerMask;
    cb.hitTriggers = Impl::HitsTriggers(*this, q);
    cb.all = true;
    cb.from = ToBt(ray.origin);
    cb.to = ToBt(ray.GetPoint(maxDistance));
    m_impl->world.rayTest(cb.from, cb.to, cb);
    out.reserve(cb.hits.size());
    for (auto& [o, r] : cb.hits) out.push_back(m_impl->MakeHit(o, r.m_hitFraction, r.m_hitNormalLocal, cb.from, cb.to, maxDistance));
    return out;
}

// Casts against a single collider without searching the tree. The cut uses the collider's own box,
// so colliders elsewhere do not lengthen the ray.
bool PhysicsWorld::RaycastOne(const Collider& collider, const Ray& ray, RaycastHit& hit, float maxDistance) {
    if (collider.m_slot < 0) return false;
    m_impl->Sync();
    Impl::Body& body = m_impl->BodyOf(collider);
    Bounds box = WorldBoundsOf(body.key, body.position, body.rotation);
    box.Expand(1.0f);
    float exit = ExitDistance(box, ray);
    if (exit < 0) return false;
    maxDistance = std::min(maxDistance, exit);
    if (maxDistance <= 0) return false;
    Impl::RayCallback cb;
    cb.impl = m_impl.get();
    cb.origin = ray.origin;
    cb.mask = Physics::AllLayers;
    cb.hitTriggers = true;
    cb.all = false;
    cb.from = ToBt(ray.origin);
    cb.to = ToBt(ray.GetPoint(maxDistance));
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(cb.from);
    to.setOrigin(cb.to);
    // This call goes straight to the shape and does not ask needsCollision, so layer and trigger
    // settings play no part. The rule about starting inside still holds, since it sits in
    // addSingleResult.
    btCollisionWorld::rayTestSingle(from, to, &body.object, body.shape.get(), body.object.getWorldTransform(), cb);
    if (!cb.hasHit()) return false;
    hit = m_impl->MakeHit(cb.m_collisionObject, cb.bestFraction, cb.bestNormal, cb.from, cb.to, maxDistance);
    return true;
}

// Syncs first, so a collider moved a moment ago reports its new box. One that is not registered
// gets a default Bounds.
Bounds PhysicsWorld::BoundsOf(const Collider& collider) {
    if (collider.m_slot < 0) return Bounds();
    m_impl->Sync();
    Impl::Body& body = m_impl->BodyOf(collider);
    return WorldBoundsOf(body.key, body.position, body.rotation);
}

// Works in three stages: find the pairs touching now, derive the events from the difference to the
// last check, then deliver them. No handler runs during the first two, so the containers cannot
// change under the loops.
void PhysicsWorld::CheckTriggers() {
    World* w = World::TryCurrent();
    if (!w || w->isQuitting()) return;
    // With no trigger and no contact left to end there is nothing to check, and no need to move
    // the bodies now: every query places them first.
    auto& bodies = m_impl->bodies;
    if (m_impl->touching.empty() && std::none_of(bodies.begin(), bodies.end(), [](auto& b) { return b->collider->isTrigger(); })) return;
    m_impl->Sync();

    struct Finder : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* self;
        Collider* selfCollider;
        bool selfHasBody;
        std::vector<Collider*> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            Collider* other = Impl::ColliderOf(o);
            // A pair counts only if at least one side has a rigidbody; two colliders without one
            // never raise trigger events. The trigger itself is left out as well.
            return o != self && other && (selfHasBody || other->attachedRigidbody());
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int, const btCollisionObjectWrapper* b, int,
                                 int) override {
            // Bullet also reports points that are close but still apart; a distance of exactly 0
            // counts as touching.
            if (cp.getDistance() > 0) return 0;
            // The trigger may be passed as either of the two objects, so the other side is picked
            // by comparison.
            const btCollisionObject* other = a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
            Collider* c = Impl::ColliderOf(other);
            // One pair can produce several contact points, yet it must be listed once.
            if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
            return 0;
        }
    };

    std::map<std::pair<int, int>, Impl::Pair> now;
    for (auto& body : m_impl->bodies) {
        Collider* c = body->collider;
        if (!c->isTrigger()) continue;
        Finder finder;
        finder.self = &body->object;
        finder.selfCollider = c;
        finder.selfHasBody = c->attachedRigidbody() != nullptr;
        m_impl->world.contactTest(&body->object, finder);
        for (Collider* other : finder.found) {
            int ida = c->GetInstanceID(), idb = other->GetInstanceID();
            auto key = ida < idb ? std::make_pair(ida, idb) : std::make_pair(idb, ida);
            // Two overlapping triggers find each other in turn; the second find meets an existing
            // key and is dropped. The pair is stored in the same order as its key.
            if (!now.count(key)) now.emplace(key, ida < idb ? Impl::Pair{c, other} : Impl::Pair{other, c});
        }
    }

    struct Event {
        TriggerEvent kind;
        // Held as Ref, because an earlier handler may destroy a collider that a later event names.
        Ref<Collider> a, b;
    };
    std::vector<Event> events;
    // Pairs known before but not found now have ended. Of those found now, a known pair stays and
    // an unknown one enters: with (1, 2) before and (1, 3) now, the events are an exit for (1, 2)
    // and an enter for (1, 3).
    for (auto& [key, pair] : m_impl->touching)
        if (!now.count(key)) events.push_back({TriggerEvent::Exit, pair.a, pair.b});
    for (auto& [key, pair] : now)
        events.push_back({m_impl->touching.count(key) ? TriggerEvent::Stay : TriggerEvent::Enter, pair.a, pair.b});
    // Groups events by the numeric order of TriggerEvent; being stable, the sort keeps the pairs
    // of one kind in id order.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return int(x.kind) < int(y.kind); });
    // Replaced before delivery, so that an Unregister called from a handler looks through the
    // current contacts and ends the right ones.
    m_impl->touching = std::move(now);

    for (auto& e : events) {
        // Sent even if a collider was unregistered by an earlier handler: the pair is no longer in
        // touching, so Unregister did not send this exit.
        if (e.kind == TriggerEvent::Exit) {
            DeliverTrigger(e.kind, e.a.get(), e.b.get());
            DeliverTrigger(e.kind, e.b.get(), e.a.get());
            continue;
        }
        // A collider that left the world during an earlier handler has sent its exits already.
        auto live = [&] { return e.a && e.b && e.a->m_slot >= 0 && e.b->m_slot >= 0; };
        if (live()) DeliverTrigger(e.kind, e.a.get(), e.b.get());
        // Checked again because the first handler may have disabled or destroyed either side.
        if (live()) DeliverTrigger(e.kind, e.b.get(), e.a.get());
    }
}

// Calls the handlers on the collider's object and on that of its rigidbody. Only self is checked
// for null; other is passed on as it is.
void PhysicsWorld::DeliverTrigger(TriggerEvent kind, Collider* self, Collider* other) {
    if (!self) return;
    // The receivers are gathered before the first call, since a handler may add or remove
    // components and so change the list being walked.
    std::vector<Ref<Component>> receivers;
    auto collect = [&](GameObject* go) {
        for (auto& c : go->components())
            if (dynamic_cast<TriggerHandler*>(c.get())) receivers.emplace_back(c.get());
    };
    collect(self->gameObject());
    // The object test prevents double delivery when the rigidbody sits on the collider's own
    // object. With a collider on a child and the rigidbody on its parent, handlers on both are
    // called.
    if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != self->gameObject()) collect(rb->gameObject());
    for (auto& ref : receivers) {
        // Cast anew because an earlier handler may have destroyed this component; a null pointer
        // stays null through the cast and is skipped.
        auto* handler = dynamic_cast<TriggerHandler*>(ref.get());
        if (!handler) continue;
        SafeCall("trigger handler", [&] {
            switch (kind) {
            case TriggerEvent::Exit: handler->OnTriggerExit(other); break;
            case TriggerEvent::Enter: handler->OnTriggerEnter(other); break;
            case TriggerEvent::Stay: handler->OnTriggerStay(other); break;
            }
        });
    }
}

// ---- Physics ----

bool Physics::queriesHitTriggers() { return PhysicsOfWorld().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool hit) { PhysicsOfWorld().queriesHitTriggers = hit; }

bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
    // Written as !(x > 0) so that NaN is refused along with zero and negative distances. A zero
    // direction has no ray to follow.
    if (!(maxDistance > 0) || ray.direction == glm::vec3(0.0f)) return false;
    return PhysicsOfWorld().Raycast(ray, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask, QueryTriggerInteraction q,
                      const std::function<bool(const Collider&)>& accept) {
    if (!(maxDistance > 0) || ray.direction == glm::vec3(0.0f)) return false;
    return PhysicsOfWorld().Raycast(ray, hit, maxDistance, layerMask, q, &accept);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit* hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    return Raycast(Ray(origin, direction), hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q) {
    if (!(maxDistance > 0) || ray.direction == glm::vec3(0.0f)) return {};
    return PhysicsOfWorld().RaycastAll(ray, maxDistance, layerMask, q);
}

bool Physics::Linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit* hit, int layerMask, QueryTriggerInteraction q) {
    glm::vec3 d = end - start;
    float length = glm::length(d);
    // Coinciding points leave no direction to cast along, so the answer is no hit.
    if (length <= 0) return false;
    return Raycast(Ray(start, d), hit, length, layerMask, q);
}

void Physics::SyncTransforms() { PhysicsOfWorld().Sync(); }

// ---- hits ----

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// ---- colliders ----

Collider::Collider(const Collider& other) : Behaviour(other), m_center(other.m_center), m_isTrigger(other.m_isTrigger) {}

// Covers a collider destroyed while still registered. The world or its physics service may already
// be gone at this point, so both are looked up in a way that can yield null.
Collider::~Collider() {
    if (m_slot >= 0)
        if (auto* pw = World::TryCurrent() ? World::TryCurrent()->FindService<PhysicsWorld>() : nullptr) pw->Unregister(this);
}

void Collider::OnEnable() { PhysicsOfWorld().Register(this); }

// The slot check skips a collider whose PhysicsWorld has already been destroyed, as that resets
// the slot to -1.
void Collider::OnDisable() {
    if (m_slot >= 0) PhysicsOfWorld().Unregister(this);
}

void Collider::SetCenter(const glm::vec3& center) {
    m_center = center;
    ShapeChanged();
}

// An unregistered collider needs no mark: Register builds its shape from the values present then.
void Collider::ShapeChanged() {
    if (m_slot >= 0) PhysicsOfWorld().MarkShapeChanged(this);
}

Rigidbody* Collider::attachedRigidbody() const { return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr; }

Bounds Collider::bounds() const { return m_slot >= 0 ? PhysicsOfWorld().BoundsOf(*this) : Bounds(); }

// Tests this collider alone, whatever its layer or trigger setting; while it is not registered
// nothing is hit.
bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    if (!(maxDistance > 0) || m_slot < 0) return false;
    return PhysicsOfWorld().RaycastOne(*this, ray, hit, maxDistance);
}

// Fields absent from the JSON keep their present values, and the derived classes follow the same
// rule after calling this.
void Collider::Deserialize(const nlohmann::json& f) {
    if (auto it = f.find("center"); it != f.end()) m_center = ReadVec3(*it, m_center);
    m_isTrigger = f.value("isTrigger", m_isTrigger);
}

void BoxCollider::SetSize(const glm::vec3& size) {
    m_size = size;
    ShapeChanged();
}

ColliderShape BoxCollider::ShapeFor(const glm::vec3& s) const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Box;
    // Taking the absolute value keeps the extents positive under a mirrored scale: size (2, 1, 1)
    // with scale (-3, 1, 1) gives (3, 0.5, 0.5).
    shape.halfExtents = glm::abs(m_size * s) * 0.5f;
    return shape;
}

void BoxCollider::Deserialize(const nlohmann::json& f) {
    Collider::Deserialize(f);
    if (auto it = f.find("size"); it != f.end()) m_size = ReadVec3(*it, m_size);
}

void SphereCollider::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}

ColliderShape SphereCollider::ShapeFor(const glm::vec3& s) const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Sphere;
    // A sphere cannot be stretched, so the largest scale of the three axes counts: radius 0.5 with
    // scale (1, -3, 2) gives 1.5.
    shape.radius = std::fabs(m_radius) * std::max(MaxAbs(s.x, s.y), std::fabs(s.z));
    return shape;
}

void SphereCollider::Deserialize(const nlohmann::json& f) {
    Collider::Deserialize(f);
    m_radius = f.value("radius", m_radius);
}

void CapsuleCollider::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    m_height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int direction) {
    // The value is used as an index into vectors of three components, so it must stay within 0 to
    // 2.
    m_direction = std::clamp(direction, 0, 2);
    ShapeChanged();
}

ColliderShape CapsuleCollider::ShapeFor(const glm::vec3& s) const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Capsule;
    shape.axis = m_direction;
    // The radius follows the larger scale of the two axes across the capsule, the height only the
    // one along it.
    float across = m_direction == 0 ? MaxAbs(s.y, s.z) : m_direction == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y);
    shape.radius = std::fabs(m_radius) * across;
    // The height never drops below the diameter. Direction 1, radius 0.5, height 2 and scale (3,
    // 1, 1) give radius 1.5 and height 3, which is a sphere.
    shape.height = std::max(std::fabs(m_height * s[m_direction]), 2.0f * shape.radius);
    return shape;
}

void CapsuleCollider::Deserialize(const nlohmann::json& f) {
    Collider::Deserialize(f);
    m_radius = f.value("radius", m_radius);
    m_height = f.value("height", m_height);
    m_direction = std::clamp(f.value("direction", m_direction), 0, 2);
}

void Rigidbody::Deserialize(const nlohmann::json& f) {
    isKinematic = f.value("isKinematic", isKinematic);
    useGravity = f.value("useGravity", useGravity);
    mass = f.value("mass", mass);
    // The constraints are read as a plain integer and cast to the enum; the present value serves
    // as the default.
    constraints = RigidbodyConstraints(f.value("constraints", int(constraints)));
}

namespace {
// The variable exists so that its initializer runs at program start and makes the four component
// types known by name.
const bool g_physicsTypes = [] {
    ComponentTypes::Register<BoxCollider>("BoxCollider");
    ComponentTypes::Register<SphereCollider>("SphereCollider");
    ComponentTypes::Register<CapsuleCollider>("CapsuleCollider");
    ComponentTypes::Register<Rigidbody>("Rigidbody");
    return true;
}();
}  // namespace

}  // namespace engine
