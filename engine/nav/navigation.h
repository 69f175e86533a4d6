#pragma once
// Navigation on a mesh of convex polygons (Recast and Detour behind these classes).
//
// The walkable geometry comes from scene data: every enabled NavMeshSurface adds its polygons
// (in its object's space, with one area). The mesh is built, as a grid of tiles, the first time
// navigation is used after the surfaces changed; the walkable area keeps the bake radius away
// from edges and walls. Carving obstacles cut holes that follow them while they are enabled;
// the others stand in the agents' way, which steer round them or stop at them. A surface's
// off-mesh links join points of the mesh that no walkable polygon joins (a jump, a ladder);
// agents cross them in a straight line.
//
// Areas: 0 "Walkable", 1 "Not Walkable" (never part of the mesh), 2 "Jump", up to 31; an area
// mask has bit n for area n (AllAreas: every area).
//
// Agents move in the navigation phase of every frame (after the tasks, before the late update),
// on the scaled frame time: they accelerate towards their next corner, slow down for the end of
// their path, stop within their stopping distance, steer around each other and, when
// updateRotation is on, turn towards their movement at their angular speed.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/maths.h"
#include "engine/object.h"
#include "engine/world.h"

namespace engine {

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

class NavMeshPath {
public:
    NavMeshPathStatus status() const { return m_status; }
    const std::vector<glm::vec3>& corners() const { return m_corners; }
    // Copies up to size corners into buffer; returns how many it wrote.
    int GetCornersNonAlloc(glm::vec3* buffer, int size) const;
    void ClearCorners();

private:
    friend class NavMeshWorld;
    friend class NavMeshAgent;
    NavMeshPathStatus m_status = NavMeshPathStatus::PathInvalid;
    std::vector<glm::vec3> m_corners;
};

struct NavMeshHit {
    glm::vec3 position{std::numeric_limits<float>::infinity()};
    glm::vec3 normal{0.0f};
    float distance = std::numeric_limits<float>::infinity();
    int mask = 0;  // the area bit of the polygon found
    bool hit = false;
};

struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;  // degrees
    float voxelSize = 0.5f / 3.0f;
    int tileSize = 128;  // voxels per tile side (up to 255)
    float minRegionArea = 2.0f;
};

struct NavMesh {
    static constexpr int AllAreas = -1;
    static constexpr int WalkableArea = 0;
    static constexpr int NotWalkableArea = 1;
    // The nearest point of the mesh within maxDistance of source.
    static bool SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance, int areaMask);
    // A path between two points near the mesh; true for a complete or partial one.
    static bool CalculatePath(const glm::vec3& source, const glm::vec3& target, int areaMask, NavMeshPath& path);
    static int GetAreaFromName(std::string_view name);
};

// A link between two points near the mesh, in its surface's space.
struct NavMeshLink {
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    bool bidirectional = true;
    int area = NavMesh::WalkableArea;
};

// Walkable geometry of a scene: vertices and convex polygons (vertex indices), in the object's
// space, with one area. Template fields: "vertices" [[x, y, z], ...], "polygons" [[i, j, k, ...]],
// "area", "offMeshLinks" [{"start": [x, y, z], "end": [x, y, z], "bidirectional", "area"}], and
// optional "settings" {agentRadius, agentHeight, agentClimb, agentSlope, voxelSize, tileSize}
// (the first enabled surface's settings build the mesh).
class NavMeshSurface : public Behaviour {
public:
    NavMeshSurface() = default;
    NavMeshSurface(const NavMeshSurface&) = default;
    std::vector<glm::vec3> vertices;
    std::vector<std::vector<int>> polygons;
    std::vector<NavMeshLink> offMeshLinks;
    int area = NavMesh::WalkableArea;
    NavMeshBuildSettings settings;
    // Call after changing the geometry of an enabled surface.
    void Rebuild();

    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;
};

enum class ObstacleAvoidanceType { NoObstacleAvoidance = 0, LowQualityObstacleAvoidance = 1, MedQualityObstacleAvoidance = 2,
                                   GoodQualityObstacleAvoidance = 3, HighQualityObstacleAvoidance = 4 };

class NavMeshAgent : public Behaviour {
public:
    NavMeshAgent() = default;
    NavMeshAgent(const NavMeshAgent& other);
    ~NavMeshAgent() override;

    // ---- settings ----
    float speed() const { return m_speed; }
    void SetSpeed(float v);
    float acceleration() const { return m_acceleration; }
    void SetAcceleration(float v);
    float angularSpeed() const { return m_angularSpeed; }  // degrees per second
    void SetAngularSpeed(float v) { m_angularSpeed = v; }
    float radius() const { return m_radius; }
    void SetRadius(float v);
    float height() const { return m_height; }
    void SetHeight(float v);
    float baseOffset() const { return m_baseOffset; }
    void SetBaseOffset(float v) { m_baseOffset = v; }
    ObstacleAvoidanceType obstacleAvoidanceType() const { return m_avoidance; }
    void SetObstacleAvoidanceType(ObstacleAvoidanceType t);
    int avoidancePriority() const { return m_priority; }
    void SetAvoidancePriority(int p) { m_priority = p; }
    float stoppingDistance() const { return m_stoppingDistance; }
    // Taken only while the agent is active and enabled.
    void SetStoppingDistance(float v);
    bool autoBraking = true;
    bool updatePosition = true;
    bool updateRotation = true;
    int areaMask() const { return m_areaMask; }
    void SetAreaMask(int mask);

    // ---- state ----
    bool isOnNavMesh() const;
    // The path's end on the mesh; the agent's own position without a path; infinity off the mesh.
    glm::vec3 destination() const;
    // Asks for a path to the point; false when the agent is off the mesh or the point has no
    // mesh near it.
    bool SetDestination(const glm::vec3& target);
    bool hasPath() const { return m_hasPath; }
    // The path is requested and not computed yet (it is at the next navigation step).
    bool pathPending() const;
    NavMeshPathStatus pathStatus() const { return m_pathStatus; }
    // Distance left along the path; 0 without one; infinity while pending or off the mesh.
    float remainingDistance() const;
    bool isStopped() const { return m_stopped; }
    void SetIsStopped(bool stopped);
    void Resume() { SetIsStopped(false); }
    void Stop() { SetIsStopped(true); }
    void ResetPath();
    // Moves the agent to the mesh point nearest position, dropping its path.
    bool Warp(const glm::vec3& position);
    // Moves the agent by offset along the mesh surface (it stops at edges); keeps its path.
    void Move(const glm::vec3& offset);
    glm::vec3 velocity() const;
    glm::vec3 desiredVelocity() const;
    glm::vec3 nextPosition() const;
    bool CalculatePath(const glm::vec3& target, NavMeshPath& path) const;
    // The current path's corners (from the agent's position).
    NavMeshPath path() const;

    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    friend class NavMeshWorld;
    bool Usable(const char* what) const;

    float m_speed = 3.5f;
    float m_acceleration = 8.0f;
    float m_angularSpeed = 120.0f;
    float m_radius = 0.5f;
    float m_height = 2.0f;
    float m_baseOffset = 0.0f;
    float m_stoppingDistance = 0.0f;
    ObstacleAvoidanceType m_avoidance = ObstacleAvoidanceType::HighQualityObstacleAvoidance;
    int m_priority = 50;
    int m_areaMask = NavMesh::AllAreas;

    // Run-time state, not copied.
    int m_crowdIndex = -1;
    bool m_hasPath = false;
    bool m_stopped = false;
    bool m_braking = false;  // inside the stopping distance
    glm::vec3 m_destination{0.0f};
    NavMeshPathStatus m_pathStatus = NavMeshPathStatus::PathInvalid;
    glm::vec3 m_writtenPosition{std::numeric_limits<float>::infinity()};
};

enum class NavMeshObstacleShape { Capsule = 0, Box = 1 };

// A carving obstacle cuts the mesh where it stands while it is enabled; paths go round it. A
// non-carving one leaves the mesh as it is and stands in the agents' way: agents that avoid
// obstacles steer round it, or stop at it where there is no way round.
class NavMeshObstacle : public Behaviour {
public:
    NavMeshObstacle() = default;
    NavMeshObstacle(const NavMeshObstacle& other);
    ~NavMeshObstacle() override;
    NavMeshObstacleShape shape = NavMeshObstacleShape::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};  // box
    float radius = 0.5f;   // capsule
    float height = 2.0f;   // capsule
    bool carving() const { return m_carving; }
    void SetCarving(bool carve);
    // Call after changing the shape of an enabled obstacle (moves are noticed on their own).
    void Refresh();

    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    friend class NavMeshWorld;
    bool m_carving = false;
    unsigned int m_ref = 0;    // the cut in the tile cache
    std::vector<int> m_posts;  // not carving: the crowd's unmoving agents that cover it
    glm::mat4 m_placedPose{0.0f};
};

// The navigation state of one engine world (World::Service<NavMeshWorld>()).
class NavMeshWorld : public WorldService {
public:
    NavMeshWorld();
    ~NavMeshWorld() override;

    // Test hooks: make the next requests fail so callers' fallbacks run.
    bool failSetDestination = false;
    bool failSamplePosition = false;

    bool hasMesh();
    // Builds the mesh now when the surfaces changed.
    void EnsureBuilt();
    // The navigation phase (the world runs it each frame).
    void Step(float dt);

    bool SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance, int areaMask);
    bool CalculatePath(const glm::vec3& source, const glm::vec3& target, int areaMask, NavMeshPath& path);
    size_t agentCount() const;

private:
    friend class NavMeshSurface;
    friend class NavMeshAgent;
    friend class NavMeshObstacle;
    void AddSurface(NavMeshSurface* s);
    void RemoveSurface(NavMeshSurface* s);
    void SurfacesChanged() { m_dirty = true; }
    void AddAgent(NavMeshAgent* a);
    void RemoveAgent(NavMeshAgent* a);
    void PlaceAgent(NavMeshAgent& a);
    void UnplaceAgent(NavMeshAgent& a);
    void ApplyParams(NavMeshAgent& a);
    bool RequestPath(NavMeshAgent& a);
    void AddObstacle(NavMeshObstacle* o);
    void RemoveObstacle(NavMeshObstacle* o);
    void Carve(NavMeshObstacle& o);
    void Uncarve(NavMeshObstacle& o);
    void Post(NavMeshObstacle& o);
    void Unpost(NavMeshObstacle& o);
    // Places the obstacle as it is now: a cut, or posts in the crowd.
    void PlaceObstacle(NavMeshObstacle& o);
    void UnplaceObstacle(NavMeshObstacle& o);
    // Room in the crowd for n more; a full crowd is made again, larger, with everyone in it.
    void ReserveCrowd(int n);
    void SyncObstacles();
    void FlushCuts();
    void Rebuild();
    void FinishAgentStep(NavMeshAgent& a, float dt);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::vector<NavMeshSurface*> m_surfaces;
    std::vector<NavMeshAgent*> m_agents;
    std::vector<NavMeshObstacle*> m_obstacles;
    bool m_dirty = false;
    World::HookId m_hook = 0;
};

}  // namespace engine
