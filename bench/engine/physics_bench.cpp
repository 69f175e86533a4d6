// 1,000 rays into a world of 2,000 boxes, spheres and capsules, against a brute-force loop that
// tests every ray against every shape.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;

constexpr int kColliders = 2000;
constexpr int kRays = 1000;

struct Placed {
    ColliderShape shape;
    glm::vec3 position;
    glm::quat inverseRotation;
};

// Nearest entry distance of a ray (local frame) into a shape, or a negative value.
float RayBox(const glm::vec3& o, const glm::vec3& d, const glm::vec3& h) {
    float tmin = 0, tmax = 1e30f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return -1;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return -1;
    }
    return tmin;
}

float RaySphere(const glm::vec3& o, const glm::vec3& d, float r) {
    float b = glm::dot(o, d), c = glm::dot(o, o) - r * r;
    float disc = b * b - c;
    if (c < 0 || disc < 0) return -1;
    float t = -b - std::sqrt(disc);
    return t >= 0 ? t : -1;
}

float RayCapsule(const glm::vec3& o, const glm::vec3& d, float r, float half, int axis) {
    float best = -1;
    auto keep = [&](float t) {
        if (t >= 0 && (best < 0 || t < best)) best = t;
    };
    for (float end : {-half, half}) {
        glm::vec3 c(0.0f);
        c[axis] = end;
        keep(RaySphere(o - c, d, r));
    }
    // The cylinder between the caps.
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    float a = d[u] * d[u] + d[v] * d[v];
    if (a > 1e-12f) {
        float b = o[u] * d[u] + o[v] * d[v], c = o[u] * o[u] + o[v] * o[v] - r * r;
        float disc = b * b - a * c;
        if (disc >= 0) {
            float t = (-b - std::sqrt(disc)) / a;
            if (t >= 0 && std::fabs(o[axis] + d[axis] * t) <= half) keep(t);
        }
    }
    return best;
}

float RayShape(const Placed& p, const Ray& ray) {
    glm::vec3 o = p.inverseRotation * (ray.origin - p.position);
    glm::vec3 d = p.inverseRotation * ray.direction;
    switch (p.shape.kind) {
    case ColliderShape::Kind::Box: return RayBox(o, d, p.shape.halfExtents);
    case ColliderShape::Kind::Sphere: return RaySphere(o, d, p.shape.radius);
    case ColliderShape::Kind::Capsule:
        return RayCapsule(o, d, p.shape.radius, std::max(0.0f, p.shape.height * 0.5f - p.shape.radius), p.shape.axis);
    }
    return -1;
}

struct Scene {
    std::vector<Placed> shapes;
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
            switch (i % 3) {
            case 0: c = go->AddComponent<BoxCollider>(); break;
            case 1: c = go->AddComponent<SphereCollider>(); break;
            default: c = go->AddComponent<CapsuleCollider>(); break;
            }
            shapes.push_back({c->ShapeFor(scale), pos, glm::inverse(rot)});
        }
        for (int i = 0; i < kRays; ++i) {
            glm::vec3 origin(Random::Range(-100.0f, 100.0f), 40.0f, Random::Range(-100.0f, 100.0f));
            glm::vec3 dir(Random::Range(-0.5f, 0.5f), -1.0f, Random::Range(-0.5f, 0.5f));
            rays.emplace_back(origin, dir);
        }
        Physics::SyncTransforms();
    }
};

int BruteForceHits(const Scene& s) {
    int hits = 0;
    for (const Ray& ray : s.rays) {
        float best = -1;
        for (const Placed& p : s.shapes) {
            float t = RayShape(p, ray);
            if (t >= 0 && t <= 1000.0f && (best < 0 || t < best)) best = t;
        }
        if (best >= 0) ++hits;
    }
    return hits;
}

int PhysicsHits(const Scene& s) {
    int hits = 0;
    RaycastHit hit;
    for (const Ray& ray : s.rays)
        if (Physics::Raycast(ray, &hit, 1000.0f)) ++hits;
    return hits;
}

void BM_BruteForceRays(benchmark::State& state) {
    World world;
    Scene s;
    s.Build();
    int hits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hits = BruteForceHits(s));
    state.counters["hits"] = hits;
}
BENCHMARK(BM_BruteForceRays)->Unit(benchmark::kMillisecond);

void BM_PhysicsRays(benchmark::State& state) {
    World world;
    Scene s;
    s.Build();
    int expected = BruteForceHits(s);
    int hits = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hits = PhysicsHits(s));
    if (std::abs(hits - expected) > kRays / 100) state.SkipWithError("the physics world and the brute-force loop disagree");
    state.counters["hits"] = hits;
}
BENCHMARK(BM_PhysicsRays)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_BruteForceRays", "BM_PhysicsRays", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d rays into %d colliders: physics world / brute force = %.3f (goal: 0.1 or less)\n",
                      kRays, kColliders, ratio);
        return std::string(line);
    });
}
