// 1,000 rays into a world of 2,000 boxes, spheres and capsules, against Bullet's own collision
// world of the same shapes and its broadphase ray test.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;

// Times the same downward rays against the engine's physics and against a Bullet collision world,
// and prints the ratio. Scene::Build draws each collider once and adds it to both, then makes the
// rays, so the two hit counts can be compared. The engine's benchmark counts Bullet's hits before
// its timed loop and reports an error if its own count strays too far.
constexpr int kColliders = 2000;
constexpr int kRays = 1000;
constexpr float kReach = 1000.0f;

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }

// What a user of Bullet writes for the same colliders: a collision world with a tree broadphase.
struct BulletScene {
    // The world uses the three members above it, so they are declared first and destroyed after
    // it. It also holds raw pointers to the objects, which the vectors below own.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    void Add(const ColliderShape& s, const glm::vec3& position, const glm::quat& rotation) {
        switch (s.kind) {
        case ColliderShape::Kind::Box: shapes.push_back(std::make_unique<btBoxShape>(Bt(s.halfExtents))); break;
        case ColliderShape::Kind::Sphere: shapes.push_back(std::make_unique<btSphereShape>(s.radius)); break;
        case ColliderShape::Kind::Capsule: {
            // Bullet measures a capsule between the centres of its caps, not end to end. Height 2
            // with radius 0.5 gives 1; height 1 with radius 1 would give -1, so it is clamped to 0
            // and the shape is a sphere.
            float cylinder = std::max(0.0f, s.height - 2 * s.radius);
            if (s.axis == 0)
                shapes.push_back(std::make_unique<btCapsuleShapeX>(s.radius, cylinder));
            else if (s.axis == 2)
                shapes.push_back(std::make_unique<btCapsuleShapeZ>(s.radius, cylinder));
            else
                shapes.push_back(std::make_unique<btCapsuleShape>(s.radius, cylinder));
            break;
        }
        }
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        // Components are passed by name because Bullet takes w last. Shape and transform are set
        // before the object is added, since Bullet works out its bounds at that moment.
        o->setWorldTransform(btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), Bt(position)));
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    // The vectors are destroyed before the world, whose own destructor visits the objects it still
    // lists, so they are taken out while alive.
    ~BulletScene() {
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
};

struct Scene {
    BulletScene bullet;
    std::vector<Ray> rays;

    void Build() {
        Random::InitState(2024);
        for (int i = 0; i < kColliders; ++i) {
            GameObject* go = GameObject::Create("c");
            glm::vec3 pos(Random::Range(-100.0f, 100.0f), Random::Range(0.0f, 20.0f), Random::Range(-100.0f, 100.0f));
            glm::vec3 scale(Random::Range(1.0f, 4.0f), Random::Range(1.0f, 4.0f), Random::Range(1.0f, 4.0f));
            glm::quat rot = Quaternions::Euler({Random::Range(0.0f, 360.0f), Random::Range(0.0f, 360.0f), 0});
            go->transform()->SetPosition(pos);
            go->transform()->SetRotation(rot);
            go->transform()->SetLocalScale(scale);
            Collider* c = nullptr;
            // Kinds take turns: 667 boxes, 667 spheres and 666 capsules.
            switch (i % 3) {
            case 0: c = go->AddComponent<BoxCollider>(); break;
            case 1: c = go->AddComponent<SphereCollider>(); break;
            default: c = go->AddComponent<CapsuleCollider>(); break;
            }
            // A Bullet transform has no scale, so the scale goes into the shape. The objects have
            // no parent, so their local scale is the whole scale.
            bullet.Add(c->ShapeFor(scale), pos, rot);
        }
        bullet.world.updateAabbs();
        for (int i = 0; i < kRays; ++i) {
            // Rays start at height 40 and point down. The most slanted needs about 49 units to
            // reach height 0, far less than kReach.
            glm::vec3 origin(Random::Range(-100.0f, 100.0f), 40.0f, Random::Range(-100.0f, 100.0f));
            glm::vec3 dir(Random::Range(-0.5f, 0.5f), -1.0f, Random::Range(-0.5f, 0.5f));
            rays.emplace_back(origin, dir);
        }
        // Brings the physics up to date with the poses set above, outside the timed loop.
        Physics::SyncTransforms();
    }
};

int BulletHits(Scene& s) {
    int hits = 0;
    for (const Ray& ray : s.rays) {
        btVector3 from = Bt(ray.origin), to = Bt(ray.GetPoint(kReach));
        // The callback keeps the closest fraction found so far, so each ray needs a new one; a
        // used one would cut the next ray short.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        s.bullet.world.rayTest(from, to, cb);
        if (cb.hasHit()) ++hits;
    }
    return hits;
}

int PhysicsHits(const Scene& s) {
    int hits = 0;
    RaycastHit hit;
    for (const Ray& ray : s.rays)
        if (Physics::Raycast(ray, &hit, kReach)) ++hits;
    return hits;
}

void BM_BulletRayTests(benchmark::State& state) {
    World world;
    Scene s;
    s.Build();
    int hits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hits = BulletHits(s));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_BulletRayTests)->Unit(benchmark::kMillisecond);

void BM_PhysicsRays(benchmark::State& state) {
    World world;
    Scene s;
    s.Build();
    int expected = BulletHits(s);
    int hits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hits = PhysicsHits(s));
    // Allows 1000 / 100 = 10 hits of difference, for rays that graze an edge; 11 is an error. Only
    // the totals are compared, not what each ray hit.
    if (std::abs(hits - expected) > kRays / 100) state.SkipWithError("the physics world and Bullet's disagree");
    state.counters["hits"] = hits;
}
BENCHMARK(BM_PhysicsRays)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Bullet's benchmark is the baseline, so the ratio is the engine's time divided by Bullet's.
    return bench::RunWithRatio(argc, argv, "BM_BulletRayTests", "BM_PhysicsRays", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d rays into %d colliders: physics world / Bullet's ray test = %.2f (goal: at most 1.2)\n",
                      kRays, kColliders, ratio);
        return std::string(line);
    });
}
