// 200 navigation agents stepping one frame (steering, avoidance, corridor upkeep), against
// Detour's own crowd of the same 200 agents on the same floor and blocks, stepped the same way.
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/nav/navigation.h"

namespace {

using namespace engine;

// Times one navigation step of the engine and one update of a Detour crowd over the same random
// field, and prints their ratio. Field creates the engine's floor, blocks and agents and keeps the
// block centres and walking legs; DetourField bakes a mesh of its own from them and fills a crowd.
// Both benchmarks take one step before the timed loop, then keep stepping and turn round the
// agents that have arrived. Leg i must belong to agent i on both sides, since both loops swap legs
// by index.
constexpr int kAgents = 200;
constexpr float kDt = 1.0f / 30.0f;
constexpr float kHalf = 40;                      // the floor's half side
// Used for the carving obstacles and for the boxes cut from Detour's mesh, so both sides lose the
// same 4 x 2 x 4 blocks.
const glm::vec3 kBlockHalf(2, 1, 2);             // half of each carving block
constexpr float kAgentRadius = 0.3f;

// In each leg, second is the point the agent walks to now; arriving swaps the pair. The agents are
// raw pointers to components in the current world, so a Field must not be used after its World is
// gone.
struct Field {
    std::vector<NavMeshAgent*> agents;
    std::vector<std::pair<glm::vec3, glm::vec3>> legs;  // each agent walks between these
    std::vector<glm::vec3> blocks;

    void Build() {
        // The fixed seed gives both benchmarks the same layout, though each builds it in a world
        // of its own. An added or moved Random call shifts everything drawn after it.
        Random::InitState(7);
        auto* floor = GameObject::Create("floor")->AddComponent<NavMeshSurface>();
        floor->vertices = {{-kHalf, 0, -kHalf}, {-kHalf, 0, kHalf}, {kHalf, 0, kHalf}, {kHalf, 0, -kHalf}};
        floor->polygons = {{0, 1, 2, 3}};
        for (int i = 0; i < 12; ++i) {
            GameObject* block = GameObject::Create("block");
            // Centres stay within 30 and blocks reach 2 further, so none touches the floor's edge
            // at 40.
            blocks.emplace_back(Random::Range(-30.0f, 30.0f), 0, Random::Range(-30.0f, 30.0f));
            block->transform()->SetPosition(blocks.back());
            auto* o = block->AddComponent<NavMeshObstacle>();
            o->size = kBlockHalf * 2.0f;
            o->SetCarving(true);
        }
        for (int i = 0; i < kAgents; ++i) {
            glm::vec3 a(Random::Range(-35.0f, 35.0f), 0, Random::Range(-35.0f, 35.0f));
            glm::vec3 b(Random::Range(-35.0f, 35.0f), 0, Random::Range(-35.0f, 35.0f));
            NavMeshHit hit;
            // A random point may fall inside a block, so it is moved to walkable floor up to 5
            // units away; if none is found, it stays as drawn.
            if (NavMesh::SamplePosition(a, hit, 5, NavMesh::AllAreas)) a = hit.position;
            if (NavMesh::SamplePosition(b, hit, 5, NavMesh::AllAreas)) b = hit.position;
            GameObject* go = GameObject::Create("agent");
            go->transform()->SetPosition(a);
            auto* agent = go->AddComponent<NavMeshAgent>();
            agent->SetRadius(kAgentRadius);
            agent->SetObstacleAvoidanceType(ObstacleAvoidanceType::LowQualityObstacleAvoidance);
            agent->SetDestination(b);
            agents.push_back(agent);
            legs.emplace_back(a, b);
        }
    }
};

// What a user of Recast and Detour writes for the field: one baked mesh with the blocks cut out
// (a bake radius around them, as the carving keeps), and a crowd with the agents' parameters.
struct DetourField {
    struct Free {
        void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
        void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
        void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
    };
    // The query and the crowd keep raw pointers to the mesh. Members are destroyed in reverse
    // order, so the mesh has to be declared first to outlive them.
    std::unique_ptr<dtNavMesh, Free> mesh;
    std::unique_ptr<dtNavMeshQuery, Free> query;
    std::unique_ptr<dtCrowd, Free> crowd;
    dtQueryFilter filter;

    bool Build(const Field& f) {
        const NavMeshBuildSettings s;
        const float cs = s.voxelSize, ch = cs * 0.5f;
        // Recast wants these in voxels: heights divide by ch, the radius by cs. Height and radius
        // round up and climb rounds down, which errs towards less walkable floor. With cs 0.25, a
        // radius of 0.6 is 2.4 cells and becomes 3.
        const int walkableHeight = int(std::ceil(s.agentHeight / ch)), walkableClimb = int(std::floor(s.agentClimb / ch));
        const int walkableRadius = int(std::ceil(s.agentRadius / cs));
        const float verts[] = {-kHalf, 0, -kHalf, -kHalf, 0, kHalf, kHalf, 0, kHalf, kHalf, 0, -kHalf};
        const int tris[] = {0, 1, 2, 0, 2, 3};
        unsigned char areas[2] = {RC_WALKABLE_AREA, RC_WALKABLE_AREA};
        float bmin[3], bmax[3];
        rcCalcBounds(verts, 4, bmin, bmax);
        // The flat floor gives bounds of zero height; this gives the heightfield some volume above
        // it.
        bmax[1] += 1;
        int gw = 0, gh = 0;
        rcCalcGridSize(bmin, bmax, cs, &gw, &gh);

        rcContext ctx(false);
        rcHeightfield* solid = rcAllocHeightfield();
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcContourSet* contours = rcAllocContourSet();
        rcPolyMesh* polys = rcAllocPolyMesh();
        rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
        // The chain stops at the first failing step and leaves ok false. Later steps test ok too,
        // so control still reaches the frees below.
        bool ok = rcCreateHeightfield(&ctx, *solid, gw, gh, bmin, bmax, cs, ch) &&
                  rcRasterizeTriangles(&ctx, verts, 4, tris, areas, 2, *solid, walkableClimb) &&
                  rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf) &&
                  rcErodeWalkableArea(&ctx, walkableRadius, *chf);
        // The erosion above has already run and only trims the floor's rim, so the agent radius is
        // added to each box by hand, sideways only. With radius 0.5, a block at x = 10 clears 7.5
        // to 12.5. In height the box covers -1 to 1, which includes the floor at 0.
        for (const glm::vec3& b : f.blocks) {
            glm::vec3 lo = b - kBlockHalf - glm::vec3(s.agentRadius, 0, s.agentRadius);
            glm::vec3 hi = b + kBlockHalf + glm::vec3(s.agentRadius, 0, s.agentRadius);
            if (ok) rcMarkBoxArea(&ctx, &lo.x, &hi.x, RC_NULL_AREA, *chf);
        }
        // The minimum region is converted from area to cells: an area of 2 with cs 0.25 is 2 /
        // 0.0625 = 32. The 6 vertices per polygon are the most Detour accepts.
        ok = ok && rcBuildDistanceField(&ctx, *chf) &&
             rcBuildRegions(&ctx, *chf, 0, int(s.minRegionArea / (cs * cs)), 400) &&
             rcBuildContours(&ctx, *chf, 1.3f, 12, *contours) && rcBuildPolyMesh(&ctx, *contours, 6, *polys) &&
             rcBuildPolyMeshDetail(&ctx, *polys, *chf, cs * 6, ch, *detail);
        unsigned char* data = nullptr;
        int size = 0;
        if (ok) {
            // Recast leaves the flags at zero, and Detour's default filter passes only polygons
            // with some flag set. Without this, no search would find a polygon.
            for (int i = 0; i < polys->npolys; ++i) polys->flags[i] = 1;
            dtNavMeshCreateParams p{};
            p.verts = polys->verts;
            p.vertCount = polys->nverts;
            p.polys = polys->polys;
            p.polyAreas = polys->areas;
            p.polyFlags = polys->flags;
            p.polyCount = polys->npolys;
            p.nvp = polys->nvp;
            p.detailMeshes = detail->meshes;
            p.detailVerts = detail->verts;
            p.detailVertsCount = detail->nverts;
            p.detailTris = detail->tris;
            p.detailTriCount = detail->ntris;
            // Unlike the Recast calls, these three are in world units, not voxels.
            p.walkableHeight = s.agentHeight;
            p.walkableRadius = s.agentRadius;
            p.walkableClimb = s.agentClimb;
            rcVcopy(p.bmin, polys->bmin);
            rcVcopy(p.bmax, polys->bmax);
            p.cs = cs;
            p.ch = ch;
            p.buildBvTree = true;
            ok = dtCreateNavMeshData(&p, &data, &size);
        }
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
        if (!ok) return false;
        mesh.reset(dtAllocNavMesh());
        // With DT_TILE_FREE_DATA the mesh owns the buffer once init succeeds; after a failure it
        // is still ours to free.
        if (dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
            dtFree(data);
            return false;
        }
        query.reset(dtAllocNavMeshQuery());
        crowd.reset(dtAllocCrowd());
        if (dtStatusFailed(query->init(mesh.get(), 2048)) || !crowd->init(kAgents, 2.0f, mesh.get())) return false;
        // The agents' low avoidance quality.
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        // Edits a copy of preset 0 and stores it back. The agents use that preset because their
        // zeroed parameters leave obstacleAvoidanceType at 0.
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 1;
        crowd->setObstacleAvoidanceParams(0, &avoid);

        dtCrowdAgentParams ap{};
        ap.radius = kAgentRadius;
        ap.height = 2;
        ap.maxAcceleration = 8;
        ap.maxSpeed = 3.5f;
        ap.collisionQueryRange = std::max(2.0f, kAgentRadius * 12);
        ap.pathOptimizationRange = std::max(10.0f, kAgentRadius * 30);
        ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;
        // A new crowd hands out slots from 0 upwards, so agent i gets leg i, which the benchmark's
        // loop relies on.
        for (const auto& [a, b] : f.legs) {
            int index = crowd->addAgent(&a.x, &ap);
            if (index < 0 || !MoveTo(index, b)) return false;
        }
        return true;
    }

    // Snaps the target to the nearest polygon before asking for a path. The search can succeed and
    // still find nothing, leaving ref at 0, so ref is tested as well.
    bool MoveTo(int index, const glm::vec3& target) {
        const float extents[3] = {2, 4, 2};
        dtPolyRef ref = 0;
        float nearest[3];
        return dtStatusSucceed(query->findNearestPoly(&target.x, extents, &filter, &ref, nearest)) && ref &&
               crowd->requestMoveTarget(index, ref, nearest);
    }
};

void BM_DetourCrowdStep(benchmark::State& state) {
    World world;
    Field f;
    f.Build();
    DetourField d;
    if (!d.Build(f)) {
        state.SkipWithError("Detour's field did not build");
        return;
    }
    d.crowd->update(kDt, nullptr);  // paths computed
    for (auto _ : state) {
        d.crowd->update(kDt, nullptr);
        for (int i = 0; i < kAgents; ++i) {
            const dtCrowdAgent* a = d.crowd->getAgent(i);
            // An agent whose path request is still being worked on is left alone, and the distance
            // ignores height.
            if (a->targetState == DT_CROWDAGENT_TARGET_VALID && dtVdist2D(a->npos, a->targetPos) < 0.5f) {  // arrived: walk back
                std::swap(f.legs[size_t(i)].first, f.legs[size_t(i)].second);
                d.MoveTo(i, f.legs[size_t(i)].second);
            }
        }
    }
    state.counters["agents"] = double(d.crowd->getAgentCount());
}
BENCHMARK(BM_DetourCrowdStep)->Unit(benchmark::kMicrosecond);

void BM_AgentsStepOneFrame(benchmark::State& state) {
    World world;
    Field f;
    f.Build();
    NavMeshWorld& nav = world.Service<NavMeshWorld>();
    nav.Step(kDt);  // paths computed
    for (auto _ : state) {
        // Steps the navigation service alone, not the whole world, so other systems stay out of
        // the time.
        nav.Step(kDt);
        for (size_t i = 0; i < f.agents.size(); ++i) {
            NavMeshAgent* a = f.agents[i];
            // The remaining distance is read only once the path is ready. The turn-round is timed
            // here as it is in the Detour loop.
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
    // The baseline's name comes first and the measured one second; both must match the registered
    // functions. The goal is only printed, not tested here.
    return bench::RunWithRatio(argc, argv, "BM_DetourCrowdStep", "BM_AgentsStepOneFrame", [](double ratio) {
        char line[160];
        std::snprintf(line, sizeof line, "%d agents, one frame: navigation step / Detour's crowd step = %.2f (goal: at most 1.5)\n",
                      kAgents, ratio);
        return std::string(line);
    });
}
