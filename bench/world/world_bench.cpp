// Three hot paths of the world, each against a baseline from the same run:
// - a switch back to a cached scene set of 10,000 roots, per root, against one of 100 roots;
// - a follow-camera step whose blocker cast passes 2,000 colliders, against one nearest-hit cast
//   along the same line;
// - a Bezier curve of 10 points sampled near its end, against the plain way inline: every
//   segment's length sampled again, then the cubic at the point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/maths.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/world.h"
#include "world/bezier_curve.h"
#include "world/camera_module.h"
#include "world/head_look_camera.h"
#include "world/scene_scheduler.h"

namespace {

using namespace engine;

// ---- cached switches ----

// Two sets of `roots` root objects each, both loaded; every pair of switches hides one set's
// roots and shows the other's.
void CachedSwitches(benchmark::State& state, int roots, int pairsPerIteration) {
    World world;
    auto* scheduler = GameObject::Create("GameManager")->AddComponent<SceneSchedulerNative>();
    for (const char* name : {"Bench_A", "Bench_B"})
        SceneManager::Register(name, [roots](Scene&) {
            for (int i = 0; i < roots; ++i) GameObject::Create("r");
        });
    SceneSchedulerNative::AddScene(1, "Bench_A");
    SceneSchedulerNative::SetMainScene(1, "Bench_A");
    SceneSchedulerNative::AddScene(2, "Bench_B");
    SceneSchedulerNative::SetMainScene(2, "Bench_B");
    for (int alias : {1, 2}) {
        SceneSchedulerNative::Goto(alias, nullptr, nullptr, nullptr, 0);
        for (int i = 0; i < 20 && SceneSchedulerNative::IsBusy(); ++i) world.Step(1.0f / 60.0f);
    }
    for (auto _ : state)
        for (int i = 0; i < pairsPerIteration; ++i) {
            SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
            SceneSchedulerNative::Goto(2, nullptr, nullptr, nullptr, 0);
        }
    if (SceneSchedulerNative::IsBusy()) state.SkipWithError("a cached switch did not end at once");
    (void)scheduler;
    SceneManager::ClearRegistry();
}

// The same number of root toggles per iteration: 100 pairs of 100 roots, one pair of 10,000.
void BM_CachedSwitch100(benchmark::State& state) { CachedSwitches(state, 100, 100); }
void BM_CachedSwitch10000(benchmark::State& state) { CachedSwitches(state, 10000, 1); }
BENCHMARK(BM_CachedSwitch100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CachedSwitch10000)->Unit(benchmark::kMillisecond);

// ---- the follow camera's blocker cast ----

constexpr int kColliders = 2000;

struct FollowRig {
    std::unique_ptr<World> world = std::make_unique<World>();
    HeadLookCamera* follow = nullptr;
    Ray ray;
    float length = 0;

    FollowRig() {
        auto& makers = ClientFramework::GameManager::ModuleMakers();
        makers.clear();
        makers.emplace_back("CameraModule", [] { return std::make_shared<CameraModule>(); });
        auto* gm = GameObject::Create("GameManager")->AddComponent<ClientFramework::GameManager>();
        AppFacade::Instance().AddManager(ManagerName::Game, gm);
        auto* cam = GameObject::Create("Cam");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
        auto* rig = GameObject::Create("Rig");
        auto* carrier = rig->AddComponent<HeadLookCameraConfigObj>();
        follow = rig->AddComponent<HeadLookCamera>();
        follow->IsUseCameraBlock = true;
        Transform* player = GameObject::Create("Player")->transform();
        follow->SetTarget(player, nullptr, false);
        follow->CameraAniState(true, false);
        follow->CameraAniState(false, false);
        for (int i = 0; i < 180; ++i) world->Step(1.0f / 60.0f);
        // Plates across the line from the player to its destination on the path, none a blocker.
        glm::vec3 dir;
        glm::vec3 des = carrier->curve()->GetPointAt(HeadLookCamera::Patch_DistancePect / 100.0f, dir);
        glm::vec3 look = player->position() + follow->NowConfig()->m_CameraLookOffset;
        des.y = std::max(des.y, look.y);
        ray = Ray(player->position(), des - look);
        length = glm::distance(player->position(), des);
        for (int i = 0; i < kColliders; ++i) {
            auto* go = GameObject::Create("Plate");
            go->transform()->SetPosition(ray.GetPoint(length * (0.05f + 0.9f * float(i) / kColliders)));
            go->transform()->SetRotation(Quaternions::LookRotation(ray.direction));
            go->AddComponent<BoxCollider>()->SetSize({10, 10, 0.001f});
        }
        Physics::SyncTransforms();
    }
    ~FollowRig() {
        ClientFramework::GameManager::ModuleMakers().clear();
        world.reset();
    }
};

// What a user writes to find a blocker on the line: one nearest-hit cast along it.
void BM_NearestHitCast(benchmark::State& state) {
    FollowRig rig;
    bool hit = false;
    RaycastHit first;
    for (auto _ : state) {
        hit = Physics::Raycast(rig.ray, &first, rig.length, Physics::AllLayers);
        benchmark::DoNotOptimize(first);
    }
    if (!hit) state.SkipWithError("the cast missed the plates");
}

void BM_FollowStep(benchmark::State& state) {
    FollowRig rig;
    for (auto _ : state) rig.follow->FollowTarget(1.0f / 60.0f, false);
    if (rig.follow->isBlocked()) state.SkipWithError("a plate blocked the camera");
}
BENCHMARK(BM_NearestHitCast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FollowStep)->Unit(benchmark::kMicrosecond);

// ---- Bezier sampling ----

constexpr int kPoints = 10;
constexpr float kAt = 0.95f;  // on the last segment: the plain way samples every segment's length

struct Curve {
    World world;
    BezierCurve* curve = GameObject::Create("Curve")->AddComponent<BezierCurve>();
    Curve() {
        for (int i = 0; i < kPoints; ++i) {
            BezierPoint* p = curve->AddPointAt({float(i) * 4.0f, 0.0f, 0.0f}, true);
            p->SetHandle1({-1.0f, 1.0f, 0.0f});
        }
        curve->length();
    }
};

void BM_InlineCubic(benchmark::State& state) {
    Curve c;
    std::vector<glm::vec3> ctrl;  // four per segment, in the world
    for (int i = 0; i + 1 < kPoints; ++i) {
        BezierPoint *a = (*c.curve)[i], *b = (*c.curve)[i + 1];
        ctrl.insert(ctrl.end(), {a->position(), a->globalHandle2(), b->globalHandle1(), b->position()});
    }
    const int res = c.curve->resolution;
    for (auto _ : state) {
        float total = 0;
        for (size_t s = 0; s < ctrl.size(); s += 4) {
            glm::vec3 previous = ctrl[s];
            for (int i = 0; i <= res; ++i) {
                glm::vec3 p = BezierCurve::GetCubicCurvePoint(ctrl[s], ctrl[s + 1], ctrl[s + 2], ctrl[s + 3], float(i) / float(res));
                total += glm::distance(p, previous);
                previous = p;
            }
        }
        size_t last = ctrl.size() - 4;
        glm::vec3 p = BezierCurve::GetCubicCurvePoint(ctrl[last], ctrl[last + 1], ctrl[last + 2], ctrl[last + 3], total * 1e-9f + 0.5f);
        benchmark::DoNotOptimize(p);
    }
}

void BM_GetPointAt(benchmark::State& state) {
    Curve c;
    glm::vec3 dir;
    for (auto _ : state) {
        glm::vec3 p = c.curve->GetPointAt(kAt, dir);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_InlineCubic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetPointAt)->Unit(benchmark::kMicrosecond);

std::string Line(const char* what, double ratio, double goal) {
    char text[200];
    std::snprintf(text, sizeof text, "%s: %.2fx (goal <= %.1fx)\n", what, ratio, goal);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(
        argc, argv,
        {{"BM_CachedSwitch100", "BM_CachedSwitch10000",
          [](double r) { return Line("cached switch per root, 10,000 roots against 100", r, 1.2); }},
         {"BM_NearestHitCast", "BM_FollowStep",
          [](double r) { return Line("follow step against one nearest-hit cast through its 2,000 plates", r, 1.5); }},
         {"BM_InlineCubic", "BM_GetPointAt",
          [](double r) { return Line("GetPointAt on 10 points against the cubic evaluations inline", r, 1.2); }}});
}
