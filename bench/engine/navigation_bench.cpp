// 200 navigation agents stepping one frame (steering, avoidance, corridor upkeep), against 200
// plain walks along precomputed path corners at the same speed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/nav/navigation.h"

namespace {

using namespace engine;

constexpr int kAgents = 200;
constexpr float kDt = 1.0f / 30.0f;

struct Field {
    std::vector<NavMeshAgent*> agents;
    std::vector<std::pair<glm::vec3, glm::vec3>> legs;  // each agent walks between these

    void Build() {
        Random::InitState(7);
        auto* floor = GameObject::Create("floor")->AddComponent<NavMeshSurface>();
        const float h = 40;
        floor->vertices = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
        floor->polygons = {{0, 1, 2, 3}};
        for (int i = 0; i < 12; ++i) {
            GameObject* block = GameObject::Create("block");
            block->transform()->SetPosition({Random::Range(-30.0f, 30.0f), 0, Random::Range(-30.0f, 30.0f)});
            auto* o = block->AddComponent<NavMeshObstacle>();
            o->size = {4, 2, 4};
            o->SetCarving(true);
        }
        for (int i = 0; i < kAgents; ++i) {
            glm::vec3 a(Random::Range(-35.0f, 35.0f), 0, Random::Range(-35.0f, 35.0f));
            glm::vec3 b(Random::Range(-35.0f, 35.0f), 0, Random::Range(-35.0f, 35.0f));
            NavMeshHit hit;
            if (NavMesh::SamplePosition(a, hit, 5, NavMesh::AllAreas)) a = hit.position;
            if (NavMesh::SamplePosition(b, hit, 5, NavMesh::AllAreas)) b = hit.position;
            GameObject* go = GameObject::Create("agent");
            go->transform()->SetPosition(a);
            auto* agent = go->AddComponent<NavMeshAgent>();
            agent->SetRadius(0.3f);
            agent->SetObstacleAvoidanceType(ObstacleAvoidanceType::LowQualityObstacleAvoidance);
            agent->SetDestination(b);
            agents.push_back(agent);
            legs.emplace_back(a, b);
        }
    }
};

void BM_PlainCornerWalks(benchmark::State& state) {
    World world;
    Field f;
    f.Build();
    struct Walker {
        std::vector<glm::vec3> corners;
        size_t next = 1;
        glm::vec3 pos;
    };
    std::vector<Walker> walkers;
    for (auto& [a, b] : f.legs) {
        NavMeshPath path;
        NavMesh::CalculatePath(a, b, NavMesh::AllAreas, path);
        Walker w;
        w.corners = path.corners();
        if (w.corners.size() < 2) w.corners = {a, b};
        w.pos = w.corners[0];
        walkers.push_back(std::move(w));
    }
    for (auto _ : state) {
        for (Walker& w : walkers) {
            float step = 3.5f * kDt;
            while (step > 0) {
                glm::vec3 d = w.corners[w.next] - w.pos;
                float len = glm::length(d);
                if (len > step) {
                    w.pos += d / len * step;
                    break;
                }
                w.pos = w.corners[w.next];
                step -= len;
                if (++w.next == w.corners.size()) {  // turn round
                    std::reverse(w.corners.begin(), w.corners.end());
                    w.next = 1;
                }
            }
        }
        benchmark::DoNotOptimize(walkers.data());
    }
}
BENCHMARK(BM_PlainCornerWalks)->Unit(benchmark::kMicrosecond);

void BM_AgentsStepOneFrame(benchmark::State& state) {
    World world;
    Field f;
    f.Build();
    NavMeshWorld& nav = world.Service<NavMeshWorld>();
    nav.Step(kDt);  // paths computed
    for (auto _ : state) {
        nav.Step(kDt);
        for (size_t i = 0; i < f.agents.size(); ++i) {
            NavMeshAgent* a = f.agents[i];
            if (!a->pathPending() && a->remainingDistance() < 0.5f) {  // arrived: walk back
                std::swap(f.legs[i].first, f.legs[i].second);
                a->SetDestination(f.legs[i].second);
            }
        }
    }
    state.counters["agents"] = double(nav.agentCount());
}
BENCHMARK(BM_AgentsStepOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatio(argc, argv, "BM_PlainCornerWalks", "BM_AgentsStepOneFrame", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d agents, one frame: navigation step / plain corner walks = %.1f\n", kAgents, ratio);
        return std::string(line);
    });
}
