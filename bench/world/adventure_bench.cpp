// A frame of an adventure level with 100 wandering event nodes (each a doll node with its
// movement controller, sent to a new random point of the mesh whenever it stands) against the
// same frame of 100 bare navigation agents of the nodes' settings sent to random points the same
// way.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/resources/ratio_reporter.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "engine/maths.h"
#include "engine/nav/navigation.h"
#include "engine/world.h"
#include "resources/pool_module.h"
#include "world/adventure_level.h"

namespace {

using namespace engine;

constexpr int kNodes = 100;
constexpr float kRange = 8;

// One square polygon of 120 x 120 units. The homes reach 45 units from the centre along each axis,
// and with kRange added that is 53, still inside the edge at 60.
void Floor() {
    auto* s = GameObject::Create("floor")->AddComponent<NavMeshSurface>();
    const float h = 60;
    s->vertices = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
    s->polygons = {{0, 1, 2, 3}};
    s->Rebuild();
}

// The local material every doll loads, in a package folder of the bench's own.
struct MaterialFolder {
    // The process id in the name keeps two runs at the same time out of each other's folder.
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("adventure-bench-" + std::to_string(::getpid()));
    // Starts from the current profile and changes the data path alone. The cache is cleared after
    // the switch, so that the dolls' material is looked up in the new folder.
    MaterialFolder() {
        std::filesystem::create_directories(root / "Resources" / "Material");
        std::ofstream(root / "Resources" / "Material" / "UI_NoAlpha.mat") << R"({"shader": "UI/Default"})";
        DeviceProfile profile = Application::profile();
        profile.dataPath = root.string();
        Application::SetProfile(profile);
        Resources::ClearCache();
    }
    // The error_code overload is used because a failed removal must not throw out of a destructor.
    ~MaterialFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// A grid of ten homes per row, 10 units apart and centred on the origin: i = 37 has column 7 and
// row 3, which gives (25, 0, -15).
glm::vec3 Home(int i) { return {float(i % 10) * 10 - 45, 0, float(i / 10) * 10 - 45}; }

bool Standing(const NavMeshAgent* agent) { return !agent->pathPending() && agent->remainingDistance() <= agent->stoppingDistance(); }

// The baseline uses the same seed, floor, homes and frame time as BM_LevelNodes, and picks its
// points in the loop itself where the other asks the level.
void BM_BareAgents(benchmark::State& state) {
    World world;
    Random::InitState(7);
    Floor();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < kNodes; ++i) {
        auto* go = GameObject::Create("agent");
        go->transform()->SetPosition(Home(i));
        // The nodes' agent settings.
        auto* agent = go->AddComponent<NavMeshAgent>();
        agent->SetSpeed(8);
        agent->SetAcceleration(1000);
        agent->SetStoppingDistance(1.5f);
        agent->SetRadius(0.01f);
        agent->SetHeight(1.65f);
        agent->SetAngularSpeed(1000);
        agent->SetObstacleAvoidanceType(ObstacleAvoidanceType::LowQualityObstacleAvoidance);
        agents.push_back(agent);
    }
    world.Step(1.0f / 60.0f);
    int walks = 0;
    for (auto _ : state) {
        for (int i = 0; i < kNodes; ++i)
            if (Standing(agents[i])) {
                // Counts the times an agent was found standing, whether or not a destination is
                // then accepted.
                ++walks;
                // The level's rule: a mesh point within the range, more than 2 units away.
                glm::vec3 at = agents[i]->transform()->position();
                // If all 30 attempts fail, the agent stays where it is and gets another round in
                // the next frame.
                for (int attempt = 0; attempt < 30; ++attempt) {
                    glm::vec2 p = Random::insideUnitCircle();
                    NavMeshHit hit;
                    // The unit circle is scaled by 8 / 2 = 4, so candidates lie within 4 units of
                    // home. On this flat floor that leaves the 2-unit test against the agent's own
                    // position to turn points down.
                    if (!NavMesh::SamplePosition(Home(i) + glm::vec3(p.x, 0, p.y) * kRange / 2.0f, hit, 1.0f, -1)) continue;
                    if (glm::distance(hit.position, Home(i)) >= kRange || glm::distance(hit.position, at) <= 2.0f) continue;
                    // The search ends when the agent accepts the point; a refusal uses up one
                    // attempt.
                    if (agents[i]->SetDestination(hit.position)) break;
                }
            }
        world.Step(1.0f / 60.0f);
    }
    state.counters["walks"] = walks;
}

void BM_LevelNodes(benchmark::State& state) {
    World world;
    MaterialFolder material;
    Random::InitState(7);
    Floor();
    auto* level = GameObject::Create("Level")->AddComponent<AdventureLevelCtrl>();
    level->EventRoot = GameObject::Create("EventRoot");
    // One transform serves as the placement of all the nodes and is moved to each home just before
    // that node is loaded.
    auto* placement = GameObject::Create("placement")->transform();
    for (int i = 0; i < kNodes; ++i) {
        placement->SetPosition(Home(i));
        // A node whose model stands in as an actor that is already there.
        level->LoadNode("", 100, placement, i, true, true, nullptr);
        auto* model = GameObject::Create("model")->AddComponent<GameBase::PoolCtrl>();
        level->node(i)->PlayerDoll()->SetActorCtrl(model);
    }
    world.Step(1.0f / 60.0f);
    int walks = 0;
    for (auto _ : state) {
        for (int i = 0; i < kNodes; ++i)
            if (Standing(level->node(i)->NavAgent())) {
                // The centre is the node's home, not its present position, so repeated walks do
                // not drift across the floor.
                level->LetNpcRandomWalk(i, Home(i), kRange);
                ++walks;
            }
        world.Step(1.0f / 60.0f);
    }
    int away = 0;
    // The comparison adds 0 or 1, so away is the number of nodes more than half a unit from home
    // at the end.
    for (int i = 0; i < kNodes; ++i) away += glm::distance(level->node(i)->transform()->position(), Home(i)) > 0.5f;
    // The benchmark library also makes short trial runs, in which nodes have hardly moved. The
    // distance check therefore waits for 120 frames, 2 simulated seconds, and then wants at least
    // 50 of the 100 nodes away from home.
    if (walks < kNodes || (state.iterations() >= 120 && away < kNodes / 2)) state.SkipWithError("the nodes did not wander");
    state.counters["walks"] = walks;
}

BENCHMARK(BM_BareAgents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelNodes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {{"BM_BareAgents", "BM_LevelNodes", [](double r) {
                                                  char text[160];
                                                  std::snprintf(text, sizeof text,
                                                                "level frame with 100 wandering nodes against 100 bare agents: %.2fx (goal <= 1.3x)\n", r);
                                                  // The text is copied into a string because the
                                                  // buffer ends with the lambda.
                                                  return std::string(text);
                                              }}});
}
