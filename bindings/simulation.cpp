// Engine physics, navigation, animation and UI tweens for the scripts. Results the engine hands
// back in out-parameters come back as values: a ray cast gives its hit table or nil, a sample
// its hit table or nil, a path calculation (found, path table).
#include <optional>
#include <tuple>

#include "bindings/bindings.h"
#include "bindings/physics_values.h"
#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/lua/binding.h"
#include "engine/lua/render_values.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/tween/ui_tween.h"

namespace engine::lua {

// Flat hits: {collider, transform, point, normal, distance, fraction}.
template <>
struct Stack<RaycastHit2D> {
    // Any table passes this test, whatever its fields. The specialization has no Get, so hits
    // travel from the engine to scripts and cannot be taken as arguments by bound functions.
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const RaycastHit2D& h) {
        // The table is created first and stays just below each value pushed after it, which is why
        // every lua_setfield uses -2. The 6 only reserves room for the named fields; a new field
        // also works without raising it, at the cost of a later rehash.
        lua_createtable(L, 0, 6);
        PushObject(L, h.collider);
        lua_setfield(L, -2, "collider");
        PushObject(L, h.transform());
        lua_setfield(L, -2, "transform");
        Stack<glm::vec2>::Push(L, h.point);
        lua_setfield(L, -2, "point");
        Stack<glm::vec2>::Push(L, h.normal);
        lua_setfield(L, -2, "normal");
        lua_pushnumber(L, h.distance);
        lua_setfield(L, -2, "distance");
        lua_pushnumber(L, h.fraction);
        lua_setfield(L, -2, "fraction");
    }
};

// Boxes: {center, extents, size, min, max}.
template <>
struct Stack<Bounds> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    // The script gets a snapshot. Size, min and max are worked out once here, so changing center
    // in the table neither moves the other fields nor reaches the collider the box came from.
    static void Push(lua_State* L, const Bounds& b) {
        lua_createtable(L, 0, 5);
        const std::pair<const char*, glm::vec3> fields[] = {
            {"center", b.center}, {"extents", b.extents}, {"size", b.size()}, {"min", b.min()}, {"max", b.max()}};
        // lua_setfield pops the vector, so the stack is back to just the table after each round
        // and the next name can again use -2.
        for (const auto& [name, v] : fields) {
            Stack<glm::vec3>::Push(L, v);
            lua_setfield(L, -2, name);
        }
    }
};

// Mesh samples: {position, normal, distance, mask, hit}.
template <>
struct Stack<NavMeshHit> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    // All fields are copied out, so the table stays valid after the native hit is gone.
    // NavMesh.SamplePosition pushes it only for a successful sample.
    static void Push(lua_State* L, const NavMeshHit& h) {
        lua_createtable(L, 0, 5);
        Stack<glm::vec3>::Push(L, h.position);
        lua_setfield(L, -2, "position");
        Stack<glm::vec3>::Push(L, h.normal);
        lua_setfield(L, -2, "normal");
        lua_pushnumber(L, h.distance);
        lua_setfield(L, -2, "distance");
        lua_pushnumber(L, h.mask);
        lua_setfield(L, -2, "mask");
        lua_pushboolean(L, h.hit);
        lua_setfield(L, -2, "hit");
    }
};

// Paths: {status, corners = {Vector3...}}.
template <>
struct Stack<NavMeshPath> {
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    // status is written as the plain integer of the enumerator. The table is a copy of the path:
    // editing its corners does not change the route of an agent.
    static void Push(lua_State* L, const NavMeshPath& p) {
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, int(p.status()));
        lua_setfield(L, -2, "status");
        Stack<std::vector<glm::vec3>>::Push(L, p.corners());
        lua_setfield(L, -2, "corners");
    }
};

// State info: its numbers and hashes, and IsName(name) answering from the hashes.
template <>
struct Stack<AnimatorStateInfo> {
    // Runs as a method of the state table, so info:IsName("Run") has the table at index 1 and the
    // name at index 2. Called with a dot instead of a colon, the name lands at index 1 and
    // luaL_checklstring raises a script error.
    static int IsName(lua_State* L) {
        size_t len = 0;
        const char* name = luaL_checklstring(L, 2, &len);
        int h = Animator::StringToHash(std::string_view(name, len));
        // The first upvalue is the short name's hash and the second the full path's, so either
        // spelling of the state matches. Both were fixed when the table was made: the answer is
        // about that moment, even if the animator has moved on or the script has changed the
        // table's hash fields.
        lua_pushboolean(L, h == int(lua_tonumber(L, lua_upvalueindex(1))) || h == int(lua_tonumber(L, lua_upvalueindex(2))));
        return 1;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE; }
    static void Push(lua_State* L, const AnimatorStateInfo& s) {
        // Eight slots: the six numbers in the list below, the loop flag and the IsName closure.
        lua_createtable(L, 0, 8);
        // The hashes go through double on their way to Lua. A double holds every 32-bit integer
        // exactly, so a script can compare them with the result of Animator.StringToHash without
        // rounding trouble.
        const std::pair<const char*, double> fields[] = {{"shortNameHash", s.shortNameHash}, {"fullPathHash", s.fullPathHash},
                                                         {"nameHash", s.nameHash()},         {"normalizedTime", s.normalizedTime},
                                                         {"length", s.length},               {"speed", s.speed}};
        for (const auto& [name, v] : fields) {
            lua_pushnumber(L, v);
            lua_setfield(L, -2, name);
        }
        lua_pushboolean(L, s.loop);
        lua_setfield(L, -2, "loop");
        // The push order decides the upvalue numbers: the first value becomes upvalue 1 and the
        // second upvalue 2. lua_pushcclosure pops both, which leaves the closure on top and the
        // table again at -2.
        lua_pushnumber(L, s.shortNameHash);
        lua_pushnumber(L, s.fullPathHash);
        lua_pushcclosure(L, &IsName, 2);
        lua_setfield(L, -2, "IsName");
    }
};

}  // namespace engine::lua

namespace Bindings {

namespace lua = engine::lua;
using namespace engine;

namespace {

using Hit = std::optional<RaycastHit>;
// Only an absent mask is replaced. A mask of 0 given by the script is passed on as 0 and does not
// turn into the default layers.
int Mask(std::optional<int> m) { return m.value_or(Physics::DefaultRaycastLayers); }
// A cast without a distance has no limit. As with the mask, a given 0 stays 0.
float Reach(std::optional<float> d) { return d.value_or(Mathf::Infinity); }

// LayerMask.GetMask("A", "B", ...)
int LayerGetMask(lua_State* L) {
    return lua::Guard(L, [L] {
        // Each known name sets one bit: if A is layer 8 and B is layer 10, the result is 256 +
        // 1024 = 1280. A name with a negative layer is skipped, a repeated name changes nothing,
        // and no names at all give 0.
        int mask = 0;
        // The arguments are read in place and nothing is pushed during the loop, so lua_gettop
        // stays equal to the number of names passed. An argument that is neither string nor number
        // raises a script error instead of being skipped.
        for (int i = 1; i <= lua_gettop(L); ++i)
            if (int layer = LayerMask::NameToLayer(luaL_checkstring(L, i)); layer >= 0) mask |= 1 << layer;
        lua_pushnumber(L, mask);
        return 1;
    });
}

void RegisterPhysics(lua_State* L) {
    // GetMask is registered raw because it takes any number of names, which a lambda with a fixed
    // parameter list cannot express.
    lua::Class<LayerMask>(L, "LayerMask")
        .Static("NameToLayer", [](std::string_view name) { return LayerMask::NameToLayer(name); })
        .Static("LayerToName", [](int layer) { return LayerMask::LayerToName(layer); })
        .RawStatic("GetMask", &LayerGetMask);

    // queriesHitTriggers is a static setting: a script that changes it changes it for everyone, so
    // a temporary change has to be put back by the script that made it.
    lua::Class<Physics>(L, "Physics")
        .Value("IgnoreRaycastLayer", Physics::IgnoreRaycastLayer)
        .Value("DefaultRaycastLayers", Physics::DefaultRaycastLayers)
        .Value("AllLayers", Physics::AllLayers)
        .StaticProperty("queriesHitTriggers", [] { return Physics::queriesHitTriggers(); },
                        [](bool hit) { Physics::SetQueriesHitTriggers(hit); })
        .Static("Raycast",
                [](Ray ray, std::optional<float> maxDistance, std::optional<int> mask, std::optional<QueryTriggerInteraction> q) -> Hit {
                    // The engine fills this local through a pointer. It leaves the function only
                    // when the cast reports a hit, so a script never receives a hit table made
                    // from an unfilled one.
                    RaycastHit hit;
                    // The ray is rebuilt with its two-argument constructor, so the cast uses what
                    // the constructor makes of origin and direction and not the argument object as
                    // it came. RaycastAll and Collider.Raycast do the same; keep the three alike.
                    if (!Physics::Raycast(Ray(ray.origin, ray.direction), &hit, Reach(maxDistance), Mask(mask),
                                          q.value_or(QueryTriggerInteraction::UseGlobal)))
                        return std::nullopt;
                    return hit;
                })
        .Static("RaycastAll", [](Ray ray, std::optional<float> maxDistance, std::optional<int> mask, std::optional<QueryTriggerInteraction> q) {
            // The settings are defaulted one by one, so a mask can be given while the distance is
            // absent. Unlike Raycast, the native result is returned as it is and a miss is not
            // turned into nil here.
            return Physics::RaycastAll(Ray(ray.origin, ray.direction), Reach(maxDistance), Mask(mask), q.value_or(QueryTriggerInteraction::UseGlobal));
        })
        .Static("Linecast", [](glm::vec3 start, glm::vec3 end, std::optional<int> mask) -> Hit {
            RaycastHit hit;
            // There is no distance argument because the two end points already bound the segment.
            // The trigger setting cannot be chosen here either and is left to the native call.
            if (!Physics::Linecast(start, end, &hit, Mask(mask))) return std::nullopt;
            return hit;
        })
        .Static("SyncTransforms", [] { Physics::SyncTransforms(); });
    lua::Enum<QueryTriggerInteraction>(L, "QueryTriggerInteraction",
                                       {{"UseGlobal", QueryTriggerInteraction::UseGlobal},
                                        {"Ignore", QueryTriggerInteraction::Ignore},
                                        {"Collide", QueryTriggerInteraction::Collide}});

    // attachedRigidbody and bounds are registered with a getter alone, so scripts can read but not
    // assign them. Each read of bounds builds a new table through the Stack specialization above.
    lua::Class<Collider, Behaviour>(L, "Collider")
        .Property<&Collider::isTrigger, &Collider::SetIsTrigger>("isTrigger")
        .Property("center", [](const Collider& c) { return c.center(); }, [](Collider& c, glm::vec3 v) { c.SetCenter(v); })
        .Property<&Collider::attachedRigidbody>("attachedRigidbody")
        .Property<&Collider::bounds>("bounds")
        .Method("Raycast", [](const Collider& c, Ray ray, float maxDistance) -> Hit {
            RaycastHit hit;
            // maxDistance is a required argument here, unlike in Physics.Raycast, and Reach is not
            // applied. A script that wants no limit has to pass a large distance itself.
            if (!c.Raycast(Ray(ray.origin, ray.direction), hit, maxDistance)) return std::nullopt;
            return hit;
        });
    lua::Class<BoxCollider, Collider>(L, "BoxCollider")
        .Property("size", [](const BoxCollider& c) { return c.size(); }, [](BoxCollider& c, glm::vec3 v) { c.SetSize(v); });
    lua::Class<SphereCollider, Collider>(L, "SphereCollider").Property<&SphereCollider::radius, &SphereCollider::SetRadius>("radius");
    // Shape values of the 3D colliders are written through their setters, so whatever a setter
    // does besides storing the value also happens for script writes. Binding one as a plain Field
    // would bypass that.
    lua::Class<CapsuleCollider, Collider>(L, "CapsuleCollider")
        .Property<&CapsuleCollider::radius, &CapsuleCollider::SetRadius>("radius")
        .Property<&CapsuleCollider::height, &CapsuleCollider::SetHeight>("height")
        .Property<&CapsuleCollider::direction, &CapsuleCollider::SetDirection>("direction");
    // These are bound as plain fields, so a script write stores the value without running a
    // setter.
    lua::Class<Rigidbody, Component>(L, "Rigidbody")
        .Field<&Rigidbody::isKinematic>("isKinematic")
        .Field<&Rigidbody::useGravity>("useGravity")
        .Field<&Rigidbody::mass>("mass")
        .Field<&Rigidbody::constraints>("constraints")
        .Field<&Rigidbody::velocity>("velocity");
    // queriesStartInColliders is shared by all 2D queries, not held per collider, so a script that
    // flips it for one query should restore it afterwards.
    lua::Class<Physics2D>(L, "Physics2D")
        .StaticProperty("queriesStartInColliders", [] { return Physics2D::queriesStartInColliders(); },
                        [](bool on) { Physics2D::SetQueriesStartInColliders(on); })
        .Static("Linecast", [](glm::vec2 start, glm::vec2 end, std::optional<int> mask) -> std::optional<RaycastHit2D> {
            // The 2D default layers come from Physics2D, which is why the Mask helper is not used:
            // its fallback is the 3D constant. The 2D call returns its hit by value, and the hit's
            // own truth test tells whether anything was struck.
            RaycastHit2D hit = Physics2D::Linecast(start, end, mask.value_or(Physics2D::DefaultRaycastLayers));
            if (!hit) return std::nullopt;
            return hit;
        })
        .Static("OverlapPoint", [](glm::vec2 p, std::optional<int> mask) {
            // The native result is passed straight on, without the optional used by Linecast.
            return Physics2D::OverlapPoint(p, mask.value_or(Physics2D::DefaultRaycastLayers));
        });
    // In contrast to the 3D colliders, offset, isTrigger, size and radius are written directly to
    // the members in these three 2D classes.
    lua::Class<Collider2D, Behaviour>(L, "Collider2D").Field<&Collider2D::offset>("offset").Field<&Collider2D::isTrigger>("isTrigger");
    lua::Class<BoxCollider2D, Collider2D>(L, "BoxCollider2D").Field<&BoxCollider2D::size>("size");
    lua::Class<CircleCollider2D, Collider2D>(L, "CircleCollider2D").Field<&CircleCollider2D::radius>("radius");
    lua::Enum<RigidbodyConstraints>(L, "RigidbodyConstraints",
                                    {{"None", RigidbodyConstraints::None},
                                     {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
                                     {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
                                     {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
                                     {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
                                     {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
                                     {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
                                     {"FreezePosition", RigidbodyConstraints::FreezePosition},
                                     {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
                                     {"FreezeAll", RigidbodyConstraints::FreezeAll}});
}

void RegisterNavigation(lua_State* L) {
    // The area mask has no default in these calls. A script that does not want to limit the areas
    // passes NavMesh.AllAreas.
    lua::Class<NavMesh>(L, "NavMesh")
        .Value("AllAreas", NavMesh::AllAreas)
        .Static("SamplePosition", [](glm::vec3 source, float maxDistance, int mask) -> std::optional<NavMeshHit> {
            NavMeshHit hit;
            // Results follow the pattern of the ray casts: the local is filled by reference and
            // returned on success, and a failed sample becomes nil.
            if (!NavMesh::SamplePosition(source, hit, maxDistance, mask)) return std::nullopt;
            return hit;
        })
        .Static("CalculatePath", [](glm::vec3 source, glm::vec3 target, int mask) {
            NavMeshPath path;
            bool found = NavMesh::CalculatePath(source, target, mask, path);
            // The script receives two values, as in local found, path = NavMesh.CalculatePath(a,
            // b, mask). The path table comes even when found is false, so check found or
            // path.status before using the corners.
            return std::make_tuple(found, path);
        })
        .Static("GetAreaFromName", [](std::string_view name) { return NavMesh::GetAreaFromName(name); });
    // These names correspond to the status field of a path table, which holds the enumerator's
    // integer value.
    lua::Enum<NavMeshPathStatus>(L, "NavMeshPathStatus",
                                 {{"PathComplete", NavMeshPathStatus::PathComplete},
                                  {"PathPartial", NavMeshPathStatus::PathPartial},
                                  {"PathInvalid", NavMeshPathStatus::PathInvalid}});
    lua::Enum<ObstacleAvoidanceType>(L, "ObstacleAvoidanceType",
                                     {{"NoObstacleAvoidance", ObstacleAvoidanceType::NoObstacleAvoidance},
                                      {"LowQualityObstacleAvoidance", ObstacleAvoidanceType::LowQualityObstacleAvoidance},
                                      {"MedQualityObstacleAvoidance", ObstacleAvoidanceType::MedQualityObstacleAvoidance},
                                      {"GoodQualityObstacleAvoidance", ObstacleAvoidanceType::GoodQualityObstacleAvoidance},
                                      {"HighQualityObstacleAvoidance", ObstacleAvoidanceType::HighQualityObstacleAvoidance}});

    // Entries registered with a getter alone, such as velocity, nextPosition and path, are
    // read-only for scripts. Assigning destination calls SetDestination but drops its result; the
    // method of that name is the form to use when the result matters. The path read here is a
    // table copy, so editing it does not steer the agent.
    lua::Class<NavMeshAgent, Behaviour>(L, "NavMeshAgent")
        .Property<&NavMeshAgent::speed, &NavMeshAgent::SetSpeed>("speed")
        .Property<&NavMeshAgent::acceleration, &NavMeshAgent::SetAcceleration>("acceleration")
        .Property<&NavMeshAgent::angularSpeed, &NavMeshAgent::SetAngularSpeed>("angularSpeed")
        .Property<&NavMeshAgent::radius, &NavMeshAgent::SetRadius>("radius")
        .Property<&NavMeshAgent::height, &NavMeshAgent::SetHeight>("height")
        .Property<&NavMeshAgent::baseOffset, &NavMeshAgent::SetBaseOffset>("baseOffset")
        .Property<&NavMeshAgent::stoppingDistance, &NavMeshAgent::SetStoppingDistance>("stoppingDistance")
        .Property<&NavMeshAgent::obstacleAvoidanceType, &NavMeshAgent::SetObstacleAvoidanceType>("obstacleAvoidanceType")
        .Property<&NavMeshAgent::avoidancePriority, &NavMeshAgent::SetAvoidancePriority>("avoidancePriority")
        .Property<&NavMeshAgent::areaMask, &NavMeshAgent::SetAreaMask>("areaMask")
        .Field<&NavMeshAgent::autoBraking>("autoBraking")
        .Field<&NavMeshAgent::updatePosition>("updatePosition")
        .Field<&NavMeshAgent::updateRotation>("updateRotation")
        .Property("destination", [](const NavMeshAgent& a) { return a.destination(); },
                  [](NavMeshAgent& a, glm::vec3 v) { a.SetDestination(v); })
        .Property<&NavMeshAgent::isOnNavMesh>("isOnNavMesh")
        .Property<&NavMeshAgent::hasPath>("hasPath")
        .Property<&NavMeshAgent::pathPending>("pathPending")
        .Property<&NavMeshAgent::pathStatus>("pathStatus")
        .Property<&NavMeshAgent::remainingDistance>("remainingDistance")
        .Property<&NavMeshAgent::isStopped, &NavMeshAgent::SetIsStopped>("isStopped")
        .Property<&NavMeshAgent::velocity>("velocity")
        .Property<&NavMeshAgent::desiredVelocity>("desiredVelocity")
        .Property<&NavMeshAgent::nextPosition>("nextPosition")
        .Property<&NavMeshAgent::path>("path")
        .Method<&NavMeshAgent::SetDestination>("SetDestination")
        .Method<&NavMeshAgent::Resume>("Resume")
        .Method<&NavMeshAgent::Stop>("Stop")
        .Method<&NavMeshAgent::ResetPath>("ResetPath")
        .Method<&NavMeshAgent::Warp>("Warp")
        .Method<&NavMeshAgent::Move>("Move")
        .Method("CalculatePath", [](const NavMeshAgent& a, glm::vec3 target) {
            // The path is computed into a local and handed out as a copy. This lambda does not
            // assign it to the agent, so a script can test a target without giving the order to go
            // there. No mask is passed, unlike in NavMesh.CalculatePath.
            NavMeshPath path;
            bool found = a.CalculatePath(target, path);
            return std::make_tuple(found, path);
        });

    // Only carving goes through a setter. The shape fields are stored directly, and Refresh is a
    // separate call that these writes do not make.
    lua::Class<NavMeshObstacle, Behaviour>(L, "NavMeshObstacle")
        .Property<&NavMeshObstacle::carving, &NavMeshObstacle::SetCarving>("carving")
        .Field<&NavMeshObstacle::center>("center")
        .Field<&NavMeshObstacle::size>("size")
        .Field<&NavMeshObstacle::radius>("radius")
        .Field<&NavMeshObstacle::height>("height")
        .Method<&NavMeshObstacle::Refresh>("Refresh");
}

void RegisterAnimation(lua_State* L) {
    lua::Enum<WrapMode>(L, "WrapMode",
                        {{"Default", WrapMode::Default}, {"Once", WrapMode::Once}, {"Clamp", WrapMode::Clamp},
                         {"Loop", WrapMode::Loop}, {"PingPong", WrapMode::PingPong}, {"ClampForever", WrapMode::ClampForever}});
    lua::Enum<PlayMode>(L, "PlayMode", {{"StopSameLayer", PlayMode::StopSameLayer}, {"StopAll", PlayMode::StopAll}});
    lua::Enum<QueueMode>(L, "QueueMode", {{"CompleteOthers", QueueMode::CompleteOthers}, {"PlayNow", QueueMode::PlayNow}});

    lua::Class<AnimationClip, Object>(L, "AnimationClip")
        .Field<&AnimationClip::length>("length")
        .Field<&AnimationClip::frameRate>("frameRate")
        .Field<&AnimationClip::wrapMode>("wrapMode")
        .Method<&AnimationClip::SampleAnimation>("SampleAnimation");

    // The clip, normalizedSpeed and length of a state can only be read. enabled and normalizedTime
    // are written through setters, while time, speed, weight, layer and wrapMode are plain fields.
    lua::Class<AnimationState, Object>(L, "AnimationState")
        .Property("clip", [](const AnimationState& s) { return s.clip(); })
        .Field<&AnimationState::time>("time")
        .Field<&AnimationState::speed>("speed")
        .Field<&AnimationState::weight>("weight")
        .Field<&AnimationState::layer>("layer")
        .Field<&AnimationState::wrapMode>("wrapMode")
        .Property<&AnimationState::enabled, &AnimationState::SetEnabled>("enabled")
        .Property<&AnimationState::normalizedTime, &AnimationState::SetNormalizedTime>("normalizedTime")
        .Property<&AnimationState::normalizedSpeed>("normalizedSpeed")
        .Property<&AnimationState::length>("length");

    // Play, Stop and Rewind are bound as overloads because each exists with and without a clip
    // name. Those with optional settings use one lambda that fills in the defaults, so the
    // fallback values scripts rely on stand in this block.
    lua::Class<Animation, Behaviour>(L, "Animation")
        .Property("clip", [](const Animation& a) { return a.clip(); }, [](Animation& a, AnimationClip* c) { a.SetClip(c); })
        .Field<&Animation::playAutomatically>("playAutomatically")
        .Field<&Animation::wrapMode>("wrapMode")
        .Property<&Animation::isPlaying>("isPlaying")
        .Overload(
            "Play", [](Animation& a) { return a.Play(); }, [](Animation& a, std::string_view name) { return a.Play(name); },
            [](Animation& a, std::string_view name, PlayMode mode) { return a.Play(name, mode); })
        .Method("CrossFade", [](Animation& a, std::string_view name, std::optional<float> fade, std::optional<PlayMode> mode) {
            // A short call such as anim:CrossFade("run") becomes CrossFade("run", 0.3,
            // StopSameLayer). A fade of 0 is a given value and is kept.
            a.CrossFade(name, fade.value_or(0.3f), mode.value_or(PlayMode::StopSameLayer));
        })
        .Method("Blend", [](Animation& a, std::string_view name, std::optional<float> weight, std::optional<float> fade) {
            // Blend without further arguments goes to weight 1 with the same 0.3 fade as
            // CrossFade. To set only the fade, the script has to leave the weight empty in front
            // of it.
            a.Blend(name, weight.value_or(1.0f), fade.value_or(0.3f));
        })
        .Method("CrossFadeQueued", [](Animation& a, std::string_view name, std::optional<float> fade, std::optional<QueueMode> queue,
                                      std::optional<PlayMode> mode) {
            // Left-out settings mean a fade of 0.3, waiting in the queue behind the others, and
            // stopping only the same layer. The native result is returned, which CrossFade and
            // Blend do not do.
            return a.CrossFadeQueued(name, fade.value_or(0.3f), queue.value_or(QueueMode::CompleteOthers), mode.value_or(PlayMode::StopSameLayer));
        })
        .Method("PlayQueued", [](Animation& a, std::string_view name, std::optional<QueueMode> queue, std::optional<PlayMode> mode) {
            // There is no fade argument here, so the queue mode directly follows the name, whereas
            // in CrossFadeQueued it comes one place later. Mind the shift when changing a script
            // from one to the other.
            return a.PlayQueued(name, queue.value_or(QueueMode::CompleteOthers), mode.value_or(PlayMode::StopSameLayer));
        })
        .Overload("Stop", [](Animation& a) { a.Stop(); }, [](Animation& a, std::string_view name) { a.Stop(name); })
        .Overload("Rewind", [](Animation& a) { a.Rewind(); }, [](Animation& a, std::string_view name) { a.Rewind(name); })
        .Method("IsPlaying", [](const Animation& a, std::string_view name) { return a.IsPlaying(name); })
        .Method<&Animation::Sample>("Sample")
        .Method("AddClip", [](Animation& a, AnimationClip* clip, std::string name) { a.AddClip(clip, name); })
        .Method("RemoveClip", [](Animation& a, std::string_view name) { a.RemoveClip(name); })
        .Method<&Animation::GetClipCount>("GetClipCount")
        .Method("GetState", [](const Animation& a, std::string_view name) { return a.GetState(name); });

    // The script name differs from the native type name. No members are bound, so scripts can only
    // use a controller as a value, for example to move it from one Animator to another through
    // runtimeAnimatorController.
    lua::Class<AnimatorController, Object>(L, "RuntimeAnimatorController");
    // The two state info getters give tables made by the AnimatorStateInfo specialization above.
    // Such a table does not follow the animator, so a script that polls for progress has to ask
    // again each time.
    lua::Class<Animator, Behaviour>(L, "Animator")
        .Static("StringToHash", [](std::string_view name) { return Animator::StringToHash(name); })
        .Field<&Animator::speed>("speed")
        .Field<&Animator::updateMode>("updateMode")
        .Property("runtimeAnimatorController", [](const Animator& a) { return a.runtimeAnimatorController(); },
                  [](Animator& a, AnimatorController* c) { a.SetRuntimeAnimatorController(c); })
        .Property<&Animator::layerCount>("layerCount")
        .Property<&Animator::parameterCount>("parameterCount")
        .Method<&Animator::SetBool>("SetBool")
        .Method<&Animator::GetBool>("GetBool")
        .Method<&Animator::SetTrigger>("SetTrigger")
        .Method<&Animator::ResetTrigger>("ResetTrigger")
        .Method<&Animator::SetFloat>("SetFloat")
        .Method<&Animator::GetFloat>("GetFloat")
        .Method<&Animator::SetInteger>("SetInteger")
        .Method<&Animator::GetInteger>("GetInteger")
        .Method<&Animator::GetLayerName>("GetLayerName")
        .Method<&Animator::GetCurrentAnimatorStateInfo>("GetCurrentAnimatorStateInfo")
        .Method<&Animator::GetNextAnimatorStateInfo>("GetNextAnimatorStateInfo")
        .Method<&Animator::IsInTransition>("IsInTransition")
        .Method<&Animator::HasState>("HasState")
        .Method("Play", [](Animator& a, std::string_view state, std::optional<int> layer, std::optional<float> t) {
            // Negative infinity marks a start time that was not given. Every finite number, 0
            // included, stays usable as a real time, so the marker cannot collide with one.
            a.Play(state, layer.value_or(-1), t.value_or(-std::numeric_limits<float>::infinity()));
        })
        .Method("CrossFadeInFixedTime", [](Animator& a, std::string_view state, float duration, std::optional<int> layer) {
            // The duration is required, in contrast to the optional fade of Animation.CrossFade.
            // Only the layer may be left out, and it then falls back to the same -1 as in Play.
            a.CrossFadeInFixedTime(state, duration, layer.value_or(-1));
        })
        .Method<&Animator::Rebind>("Rebind");
    lua::Enum<AnimatorUpdateMode>(L, "AnimatorUpdateMode",
                                  {{"Normal", AnimatorUpdateMode::Normal},
                                   {"AnimatePhysics", AnimatorUpdateMode::AnimatePhysics},
                                   {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
}

void RegisterUITweens(lua_State* L) {
    lua::Enum<UITweenStyle>(L, "UITweenStyle", {{"Once", UITweenStyle::Once}, {"Loop", UITweenStyle::Loop}, {"PingPong", UITweenStyle::PingPong}});
    // The members shared by all tweens are bound once on this base, and the classes below add
    // their end values and a Begin function. tweenFactor can be read but not assigned.
    lua::Class<UITweener, Behaviour>(L, "UITweener")
        .Field<&UITweener::duration>("duration")
        .Field<&UITweener::delay>("delay")
        .Field<&UITweener::style>("style")
        .Field<&UITweener::ignoreTimeScale>("ignoreTimeScale")
        .Property<&UITweener::tweenFactor>("tweenFactor")
        .Method<&UITweener::Sample>("Sample")
        .Method<&UITweener::ResetToBeginning>("ResetToBeginning")
        .Method<&UITweener::PlayForward>("PlayForward")
        .Method<&UITweener::PlayReverse>("PlayReverse")
        .Method("AddOnFinished", [](UITweener& t, std::function<void()> fn) {
            // An empty function is dropped here, because calling an empty std::function throws
            // std::bad_function_call. Others are appended, not swapped in: adding the same
            // function twice stores it twice, so a script that reuses a tween should not add its
            // handler on every run.
            if (fn) t.onFinished.push_back(std::move(fn));
        });
    // Begin takes both ends for a float, and the running value can be read from the value field.
    // The other tweens below take only the target in Begin.
    lua::Class<UITweenFloat, UITweener>(L, "UITweenFloat")
        .Field<&UITweenFloat::from>("from")
        .Field<&UITweenFloat::to>("to")
        .Field<&UITweenFloat::value>("value")
        .Static("Begin", [](GameObject* go, float duration, float from, float to) { return UITweenFloat::Begin(go, duration, from, to); });
    // The single vector is the target. The from, to and worldSpace fields remain open to the
    // script on the tween itself.
    lua::Class<UITweenPosition, UITweener>(L, "UITweenPosition")
        .Field<&UITweenPosition::from>("from")
        .Field<&UITweenPosition::to>("to")
        .Field<&UITweenPosition::worldSpace>("worldSpace")
        .Static("Begin", [](GameObject* go, float duration, glm::vec3 pos) { return UITweenPosition::Begin(go, duration, pos); });
    lua::Class<UITweenScale, UITweener>(L, "UITweenScale")
        .Field<&UITweenScale::from>("from")
        .Field<&UITweenScale::to>("to")
        .Static("Begin", [](GameObject* go, float duration, glm::vec3 scale) { return UITweenScale::Begin(go, duration, scale); });
    lua::Class<UITweenAlpha, UITweener>(L, "UITweenAlpha")
        .Field<&UITweenAlpha::from>("from")
        .Field<&UITweenAlpha::to>("to")
        .Static("Begin", [](GameObject* go, float duration, float alpha) { return UITweenAlpha::Begin(go, duration, alpha); });
    // Same shape as the alpha tween, but the target is a whole Color and not a single number.
    lua::Class<UITweenColor, UITweener>(L, "UITweenColor")
        .Field<&UITweenColor::from>("from")
        .Field<&UITweenColor::to>("to")
        .Static("Begin", [](GameObject* go, float duration, Color color) { return UITweenColor::Begin(go, duration, color); });
}

}  // namespace

// The only entry point of these bindings, since the four helpers are local to this source. They
// share nothing but the Lua state. Inside each helper a base class such as Collider or UITweener
// is registered before the classes that name it as their base; keep that order when adding a type.
void RegisterSimulation(lua_State* L) {
    RegisterPhysics(L);
    RegisterNavigation(L);
    RegisterAnimation(L);
    RegisterUITweens(L);
}

}  // namespace Bindings
