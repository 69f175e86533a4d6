#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/nav/navigation.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class NavTest : public testing_support::WorldFixture {
protected:
    // A square floor from -half to half on x and z; with a hole, the middle square from -hole to
    // hole is left out (eight quads around it).
    NavMeshSurface* Floor(float half, float hole = 0) {
        auto* s = GameObject::Create("floor")->AddComponent<NavMeshSurface>();
        if (hole <= 0) {
            s->vertices = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
            s->polygons = {{0, 1, 2, 3}};
        } else {
            float xs[4] = {-half, -hole, hole, half};
            for (float z : xs)
                for (float x : xs) s->vertices.push_back({x, 0, z});
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    if (r != 1 || c != 1) {
                        int a = r * 4 + c;
                        s->polygons.push_back({a, a + 4, a + 5, a + 1});
                    }
        }
        s->Rebuild();
        return s;
    }
    NavMeshAgent* Agent(glm::vec3 at) {
        GameObject* go = GameObject::Create("agent");
        go->transform()->SetPosition(at);
        return go->AddComponent<NavMeshAgent>();
    }
    NavMeshWorld& nav() { return world->Service<NavMeshWorld>(); }

    struct Walk {
        std::vector<glm::vec3> positions;
        float remaining = 0;
    };
    // Ten seconds at 30 frames per second.
    Walk WalkFor(NavMeshAgent* agent) {
        Walk w;
        for (int i = 0; i < 300; ++i) {
            Step(1, 1.0f / 30.0f);
            w.positions.push_back(agent->transform()->position());
        }
        w.remaining = agent->remainingDistance();
        return w;
    }
};

TEST_F(NavTest, PathAroundAHoleHasItsCornersAndFitsABoundedBuffer) {
    Floor(10, 2);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0.3f}, {6, 0, 0.3f}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    const auto& c = path.corners();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c.front().x, -6, 0.01f);
    EXPECT_NEAR(c.back().x, 6, 0.01f);
    // Round the hole on the side the ends are nearer, kept the bake radius (0.5) off its edge:
    // the corners of the cut are rounded, so the turning points lie on the rounding.
    for (int i : {1, 2}) {
        glm::vec3 p = c[size_t(i)];
        EXPECT_NEAR(p.z, 2.5f, 0.2f) << i;  // within a voxel
        EXPECT_GE(std::fabs(p.x), 1.9f) << i;
        EXPECT_LE(std::fabs(p.x), 2.6f) << i;
    }
    EXPECT_LT(c[1].x, 0.0f);
    EXPECT_GT(c[2].x, 0.0f);
    glm::vec3 buffer[2];
    EXPECT_EQ(path.GetCornersNonAlloc(buffer, 2), 2);
    EXPECT_EQ(buffer[1], c[1]);

    // A target off the mesh (beyond the floor) gives a partial path to its nearest reachable point.
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {11, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);  // within the end search range
    EXPECT_FALSE(NavMesh::CalculatePath({-6, 0, 0}, {30, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(path.corners().empty());
}

TEST_F(NavTest, SamplingFindsTheNearestPointWithinReach) {
    Floor(10, 2);
    struct Case {
        glm::vec3 from;
        float reach;
        bool found;
        glm::vec3 at;
    } cases[] = {
        {{4, 1, 4}, 2, true, {4, 0, 4}},
        {{0, 0, 0}, 1, false, {}},       // in the hole, its edge 2.5 away
        {{0, 0, 0}, 3, true, {}},        // reaches the edge of the hole
        {{50, 0, 50}, 10, false, {}},    // far off the floor
        {{12, 0, 0}, 3, true, {9.5f, 0, 0}},
    };
    for (const auto& c : cases) {
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.from, hit, c.reach, NavMesh::AllAreas), c.found) << c.from.x << "," << c.from.z;
        EXPECT_EQ(hit.hit, c.found);
        if (!c.found) continue;
        EXPECT_NEAR(hit.distance, glm::length(hit.position - c.from), 1e-4f);
        EXPECT_LE(hit.distance, c.reach);
        if (c.at != glm::vec3(0.0f)) {
            EXPECT_NEAR(hit.position.x, c.at.x, 0.2f);
            EXPECT_NEAR(hit.position.z, c.at.z, 0.2f);
            EXPECT_NEAR(hit.position.y, c.at.y, 0.2f);
        }
        EXPECT_EQ(hit.mask, 1 << NavMesh::WalkableArea);
    }
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({4, 0, 4}, hit, 2, 1 << 2));  // no "Jump" polygons here
    nav().failSamplePosition = true;
    EXPECT_FALSE(NavMesh::SamplePosition({4, 0, 4}, hit, 2, NavMesh::AllAreas));
}

float Length(const NavMeshPath& path) {
    float total = 0;
    for (size_t i = 1; i < path.corners().size(); ++i) total += glm::length(path.corners()[i] - path.corners()[i - 1]);
    return total;
}

TEST_F(NavTest, CarvingObstaclesCutThePathWhileEnabled) {
    Floor(10);
    GameObject* block = GameObject::Create("block");
    auto* obstacle = block->AddComponent<NavMeshObstacle>();
    obstacle->size = {4, 2, 4};
    obstacle->SetCarving(true);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0.3f}, {6, 0, 0.3f}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.corners().size(), 4u);
    EXPECT_GT(Length(path), 12.5f);
    obstacle->SetEnabled(false);
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0.3f}, {6, 0, 0.3f}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.corners().size(), 2u);
    obstacle->SetEnabled(true);
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0.3f}, {6, 0, 0.3f}, NavMesh::AllAreas, path));
    EXPECT_GT(Length(path), 12.5f);
    block->transform()->SetPosition({0, 0, 7});  // moved out of the way: noticed at the next step
    Step();
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0.3f}, {6, 0, 0.3f}, NavMesh::AllAreas, path));
    EXPECT_LT(Length(path), 12.1f);
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 7}, {6, 0, 7}, NavMesh::AllAreas, path));
    EXPECT_GT(Length(path), 12.5f);
}

TEST_F(NavTest, AgentArrivesWithinItsStoppingDistanceOnTheFrameClock) {
    Floor(10, 2);
    NavMeshAgent* agent = Agent({-6, 0, 0.3f});
    EXPECT_TRUE(agent->isOnNavMesh());
    agent->SetStoppingDistance(1.0f);
    ASSERT_TRUE(agent->SetDestination({6, 0, 0.3f}));
    EXPECT_TRUE(agent->pathPending());
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));
    Step(1, 1.0f / 30.0f);
    EXPECT_FALSE(agent->pathPending());
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
    EXPECT_GT(agent->remainingDistance(), 12.0f);  // round the hole
    EXPECT_EQ(agent->path().corners().size(), 4u);
    Step(10, 1.0f / 30.0f);
    float speed = glm::length(agent->velocity());
    EXPECT_GT(speed, 0.5f);
    EXPECT_LE(speed, 3.5f + 1e-3f);
    EXPECT_GT(agent->transform()->forward().x, 0.3f);  // turning towards its way

    Walk walk = WalkFor(agent);
    EXPECT_LE(walk.remaining, 1.0f + 0.05f);
    EXPECT_GT(walk.remaining, 0.7f);
    EXPECT_LT(glm::length(agent->velocity()), 0.05f);
    glm::vec3 end = agent->transform()->position();
    EXPECT_NEAR(glm::length(end - agent->destination()), walk.remaining, 0.1f);
    EXPECT_TRUE(agent->hasPath());
    // Standing still, it leaves its transform alone (readers of the has-changed flag rely on it).
    agent->transform()->SetHasChanged(false);
    Step(3, 1.0f / 30.0f);
    EXPECT_FALSE(agent->transform()->hasChanged());

    // The same walk in a fresh world gives the same positions, frame by frame.
    std::vector<glm::vec3> first = walk.positions;
    world.reset();
    world = std::make_unique<World>();
    world->DriveClock(&clock);
    Floor(10, 2);
    NavMeshAgent* again = Agent({-6, 0, 0.3f});
    again->SetStoppingDistance(1.0f);
    again->SetDestination({6, 0, 0.3f});
    Step(11, 1.0f / 30.0f);
    EXPECT_EQ(WalkFor(again).positions, first);
}

// The remaining distance is kept between corridor changes; each way of changing the corridor
// between two frames must be seen at once.
TEST_F(NavTest, RemainingDistanceFollowsChangesBetweenFrames) {
    Floor(10, 2);
    NavMeshAgent* agent = Agent({-6, 0, 0.3f});
    agent->SetStoppingDistance(0.5f);
    ASSERT_TRUE(agent->SetDestination({6, 0, 0.3f}));
    Step(5, 1.0f / 30.0f);
    auto fresh = [&] {
        std::vector<glm::vec3> c = agent->path().corners();
        float total = 0;
        for (size_t i = 1; i < c.size(); ++i) total += glm::length(c[i] - c[i - 1]);
        return total;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"Move", [&] { agent->Move({0, 0, -2}); }},
        {"object moved", [&] {
             agent->transform()->SetPosition({-6, 0, 5});
             Step(1, 1.0f / 30.0f);
         }},
        {"frame", [&] { Step(1, 1.0f / 30.0f); }},
        {"new path", [&] {
             ASSERT_TRUE(agent->SetDestination({6, 0, 6}));
             Step(1, 1.0f / 30.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float before = agent->remainingDistance();
        c.change();
        EXPECT_NE(agent->remainingDistance(), before);
        EXPECT_NEAR(agent->remainingDistance(), fresh(), 1e-4f);
    }
    EXPECT_TRUE(agent->Warp({-3, 0, -3}));
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
}

TEST_F(NavTest, AgentControlsAndFailures) {
    Floor(10);
    NavMeshAgent* off = Agent({40, 0, 0});
    EXPECT_FALSE(off->isOnNavMesh());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not close enough to the NavMesh"));
    EXPECT_FALSE(off->SetDestination({0, 0, 0}));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh."));
    EXPECT_TRUE(off->Warp({5, 0, 5}));  // warping onto the mesh places it
    EXPECT_TRUE(off->isOnNavMesh());

    NavMeshAgent* agent = Agent({0, 0, 0});
    EXPECT_FALSE(agent->SetDestination({40, 0, 0}));  // nothing of the mesh near the target
    nav().failSetDestination = true;
    EXPECT_FALSE(agent->SetDestination({5, 0, 0}));
    nav().failSetDestination = false;
    ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
    Step(10, 1.0f / 30.0f);
    glm::vec3 before = agent->transform()->position();
    EXPECT_GT(before.x, 0.1f);
    agent->SetIsStopped(true);
    Step(30, 1.0f / 30.0f);
    glm::vec3 stopped = agent->transform()->position();
    Step(10, 1.0f / 30.0f);
    EXPECT_EQ(agent->transform()->position(), stopped);
    agent->Resume();
    Step(10, 1.0f / 30.0f);
    EXPECT_GT(agent->transform()->position().x, stopped.x);

    // Warp drops the path; Move slides along the mesh and stops at its edge.
    EXPECT_TRUE(agent->Warp({-3, 0, -3}));
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0.0f);
    EXPECT_NEAR(agent->destination().x, -3, 1e-3f);
    agent->Move({20, 0, 0});
    EXPECT_NEAR(agent->transform()->position().x, 9.5f, 0.2f);
    EXPECT_NEAR(agent->transform()->position().z, -3, 1e-3f);
    ASSERT_TRUE(agent->SetDestination({0, 0, 0}));
    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath());

    // The stopping distance is taken only while the agent is active and enabled.
    agent->SetStoppingDistance(2.0f);
    agent->SetEnabled(false);
    agent->SetStoppingDistance(5.0f);
    EXPECT_EQ(agent->stoppingDistance(), 2.0f);
    EXPECT_FALSE(agent->isOnNavMesh());
}

// Obstacles that do not carve leave the paths as they are and stand in the agents' way: an agent
// steers round a pillar, stops at a closed door that fills a corridor, and walks through once the
// door's obstacle is off.
TEST_F(NavTest, NonCarvingObstaclesStandInTheAgentsWay) {
    Floor(10);
    GameObject* pillar = GameObject::Create("pillar");
    pillar->transform()->SetPosition({0, 1, 0});
    pillar->AddComponent<NavMeshObstacle>()->size = {2, 2, 2};
    NavMeshPath straight;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0.2f}, {6, 0, 0.2f}, NavMesh::AllAreas, straight));
    EXPECT_EQ(straight.corners().size(), 2u);  // the path goes through it
    NavMeshAgent* walker = Agent({-6, 0, 0.2f});
    ASSERT_TRUE(walker->SetDestination({6, 0, 0.2f}));
    Walk round = WalkFor(walker);
    float nearest = 1e9f;
    for (const glm::vec3& p : round.positions) nearest = std::min(nearest, std::max(std::fabs(p.x), std::fabs(p.z)));
    EXPECT_GT(nearest, 1.0f + 0.4f);  // outside the pillar by most of the agent's radius
    EXPECT_LT(round.remaining, 0.1f);

    world.reset();
    world = std::make_unique<World>();
    world->DriveClock(&clock);
    auto* corridor = GameObject::Create("corridor")->AddComponent<NavMeshSurface>();
    corridor->vertices = {{-1.5f, 0, -8}, {-1.5f, 0, 8}, {1.5f, 0, 8}, {1.5f, 0, -8}};
    corridor->polygons = {{0, 1, 2, 3}};
    corridor->Rebuild();
    GameObject* door = GameObject::Create("door");
    door->transform()->SetPosition({0, 1.2f, 0});
    door->transform()->SetLocalScale({2.4f, 2.4f, 0.3f});
    auto* obstacle = door->AddComponent<NavMeshObstacle>();
    obstacle->size = {1.25f, 1, 2};
    NavMeshAgent* agent = Agent({0, 0, -6});
    ASSERT_TRUE(agent->SetDestination({0, 0, 6}));
    Walk blocked = WalkFor(agent);
    EXPECT_GT(blocked.positions[60].z, -4.0f);  // it set off
    EXPECT_LT(agent->transform()->position().z, -0.3f - 0.4f);
    EXPECT_TRUE(agent->hasPath());
    obstacle->SetEnabled(false);
    Walk through = WalkFor(agent);
    EXPECT_LT(through.remaining, 0.1f);
    EXPECT_NEAR(agent->transform()->position().z, 6.0f, 0.1f);
}

// A surface's off-mesh link joins two floors no polygon joins: paths and agents cross it.
TEST_F(NavTest, OffMeshLinksJoinFloorsApart) {
    auto* s = GameObject::Create("floors")->AddComponent<NavMeshSurface>();
    s->vertices = {{-8, 0, -2}, {-8, 0, 2}, {-2, 0, 2}, {-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {8, 0, 2}, {8, 0, -2}};
    s->polygons = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    s->Rebuild();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);

    s->offMeshLinks = {{{-2.8f, 0, 0}, {2.8f, 0, 0}, false, NavMesh::WalkableArea}};
    s->Rebuild();
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, 0}, {6, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    ASSERT_TRUE(NavMesh::CalculatePath({6, 0, 0}, {-6, 0, 0}, NavMesh::AllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);  // one way only
    NavMeshAgent* agent = Agent({-6, 0, 0});
    ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
    WalkFor(agent);
    EXPECT_NEAR(agent->transform()->position().x, 6.0f, 0.1f);
}

}  // namespace
