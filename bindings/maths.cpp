// Engine maths for the scripts: Mathf, the statics of the script vector and quaternion classes
// (smoothing, spherical interpolation, projection, look and from-to rotations) and the seeded
// random source. Values whose engine form passes a velocity by reference return it as a second
// result: local v, vel = Mathf.SmoothDamp(cur, target, vel, smoothTime).
#include <cmath>
#include <optional>
#include <tuple>

#include "bindings/bindings.h"
#include "engine/application.h"
#include "engine/lua/binding.h"
#include "engine/maths.h"

namespace Bindings {

namespace lua = engine::lua;
using namespace engine;

namespace {

// Without a limit the speed is infinite, so the smoothing is not capped.
float MaxSpeed(std::optional<float> s) { return s.value_or(Mathf::Infinity); }
// DefaultDeltaTime is called just when no step was given. Presence is tested and not the value, so
// an explicit 0 is used as 0 and does not fall back to the frame time. As dt comes after maxSpeed,
// a script that sets dt alone has to fill the earlier place, for example with math.huge.
float FrameTime(std::optional<float> dt) { return dt ? *dt : Mathf::DefaultDeltaTime(); }

// Arguments arrive as 32-bit floats although Lua numbers are doubles, so whole numbers above
// 16777216 may be rounded before the function sees them: 16777217 arrives as 16777216. That
// applies to RoundToInt, FloorToInt and CeilToInt as well.
void RegisterMathf(lua_State* L) {
    lua::Class<Mathf>(L, "Mathf")
        .Value("PI", Mathf::PI)
        .Value("Deg2Rad", Mathf::Deg2Rad)
        .Value("Rad2Deg", Mathf::Rad2Deg)
        .Value("Epsilon", Mathf::Epsilon)
        .Value("Infinity", Mathf::Infinity)
        .Static("Round", [](float f) { return Mathf::Round(f); })
        .Static("RoundToInt", [](float f) { return Mathf::RoundToInt(f); })
        .Static("FloorToInt", [](float f) { return Mathf::FloorToInt(f); })
        .Static("CeilToInt", [](float f) { return Mathf::CeilToInt(f); })
        .Static("Sign", [](float f) { return Mathf::Sign(f); })
        .Static("Clamp", [](float v, float lo, float hi) { return Mathf::Clamp(v, lo, hi); })
        .Static("Clamp01", [](float v) { return Mathf::Clamp01(v); })
        .Static("Lerp", [](float a, float b, float t) { return Mathf::Lerp(a, b, t); })
        .Static("LerpUnclamped", [](float a, float b, float t) { return Mathf::LerpUnclamped(a, b, t); })
        .Static("InverseLerp", [](float a, float b, float v) { return Mathf::InverseLerp(a, b, v); })
        .Static("LerpAngle", [](float a, float b, float t) { return Mathf::LerpAngle(a, b, t); })
        .Static("Approximately", [](float a, float b) { return Mathf::Approximately(a, b); })
        .Static("DeltaAngle", [](float a, float b) { return Mathf::DeltaAngle(a, b); })
        .Static("MoveTowards", [](float c, float t, float d) { return Mathf::MoveTowards(c, t, d); })
        .Static("MoveTowardsAngle", [](float c, float t, float d) { return Mathf::MoveTowardsAngle(c, t, d); })
        .Static("Repeat", [](float t, float len) { return Mathf::Repeat(t, len); })
        .Static("PingPong", [](float t, float len) { return Mathf::PingPong(t, len); })
        .Static("SmoothStep", [](float a, float b, float t) { return Mathf::SmoothStep(a, b, t); })
        .Static("SmoothDamp",
                [](float cur, float target, float vel, float smoothTime, std::optional<float> maxSpeed, std::optional<float> dt) {
                    // vel is the lambda's own copy of the argument. SmoothDamp updates that copy
                    // by reference, and the script's variable stays as it was.
                    float v = Mathf::SmoothDamp(cur, target, vel, smoothTime, MaxSpeed(maxSpeed), FrameTime(dt));
                    // The new velocity has to be passed in again on the next call, as in pos, vel
                    // = Mathf.SmoothDamp(pos, target, vel, 0.3). A script that drops the second
                    // result restarts each step from its old velocity.
                    return std::make_tuple(v, vel);
                })
        .Static("SmoothDampAngle",
                [](float cur, float target, float vel, float smoothTime, std::optional<float> maxSpeed, std::optional<float> dt) {
                    float v = Mathf::SmoothDampAngle(cur, target, vel, smoothTime, MaxSpeed(maxSpeed), FrameTime(dt));
                    return std::make_tuple(v, vel);
                });
}

// These are added one by one under dotted names, with no lua::Class for the vector and quaternion
// types. Vectors are taken by value, so none of the functions changes the script's own operands;
// each gives its answer as a result. The parameter types also select the overload:
// Vectors::SmoothDamp and Vectors::Angle serve both vec3 and vec2.
void RegisterVectors(lua_State* L) {
    using V3 = glm::vec3;
    lua::Function(L, "Vector3.SmoothDamp",
                  [](V3 cur, V3 target, V3 vel, float smoothTime, std::optional<float> maxSpeed, std::optional<float> dt) {
                      V3 v = Vectors::SmoothDamp(cur, target, vel, smoothTime, MaxSpeed(maxSpeed), FrameTime(dt));
                      return std::make_tuple(v, vel);
                  });
    lua::Function(L, "Vector3.Slerp", [](V3 a, V3 b, float t) { return Vectors::Slerp(a, b, t); });
    lua::Function(L, "Vector3.SlerpUnclamped", [](V3 a, V3 b, float t) { return Vectors::SlerpUnclamped(a, b, t); });
    // Lerp follows the straight line and Slerp the arc: halfway from (1,0,0) to (0,1,0), Lerp
    // gives (0.5,0.5,0) with a length of about 0.707, while Slerp keeps length 1.
    lua::Function(L, "Vector3.Lerp", [](V3 a, V3 b, float t) { return Vectors::Lerp(a, b, t); });
    // The last argument is a distance to move, not a fraction from 0 to 1 as in Lerp.
    lua::Function(L, "Vector3.MoveTowards", [](V3 a, V3 b, float d) { return Vectors::MoveTowards(a, b, d); });
    lua::Function(L, "Vector3.Project", [](V3 v, V3 n) { return Vectors::Project(v, n); });
    lua::Function(L, "Vector3.ProjectOnPlane", [](V3 v, V3 n) { return Vectors::ProjectOnPlane(v, n); });
    lua::Function(L, "Vector3.Reflect", [](V3 d, V3 n) { return Vectors::Reflect(d, n); });
    lua::Function(L, "Vector3.Angle", [](V3 a, V3 b) { return Vectors::Angle(a, b); });
    // The axis settles the sign: swapping a and b, or reversing the axis, flips it.
    lua::Function(L, "Vector3.SignedAngle", [](V3 a, V3 b, V3 axis) { return Vectors::SignedAngle(a, b, axis); });
    lua::Function(L, "Vector3.ClampMagnitude", [](V3 v, float m) { return Vectors::ClampMagnitude(v, m); });
    lua::Function(L, "Vector2.SmoothDamp",
                  [](glm::vec2 cur, glm::vec2 target, glm::vec2 vel, float smoothTime, std::optional<float> maxSpeed, std::optional<float> dt) {
                      glm::vec2 v = Vectors::SmoothDamp(cur, target, vel, smoothTime, MaxSpeed(maxSpeed), FrameTime(dt));
                      return std::make_tuple(v, vel);
                  });
    lua::Function(L, "Vector2.Angle", [](glm::vec2 a, glm::vec2 b) { return Vectors::Angle(a, b); });

    using Q = glm::quat;
    // Scripts pass three separate numbers, which are packed into the single vector that
    // Quaternions::Euler takes.
    lua::Function(L, "Quaternion.Euler", [](float x, float y, float z) { return Quaternions::Euler({x, y, z}); });
    lua::Function(L, "Quaternion.ToEulerAngles", [](Q q) { return Quaternions::ToEuler(q); });
    lua::Function(L, "Quaternion.AngleAxis", [](float degrees, V3 axis) { return Quaternions::AngleAxis(degrees, axis); });
    lua::Function(L, "Quaternion.LookRotation", [](V3 forward, std::optional<V3> up) {
        // Without an up vector the Y axis is used.
        return Quaternions::LookRotation(forward, up.value_or(V3(0, 1, 0)));
    });
    lua::Function(L, "Quaternion.FromToRotation", [](V3 a, V3 b) { return Quaternions::FromToRotation(a, b); });
    lua::Function(L, "Quaternion.Slerp", [](Q a, Q b, float t) { return Quaternions::Slerp(a, b, t); });
    lua::Function(L, "Quaternion.Lerp", [](Q a, Q b, float t) { return Quaternions::Lerp(a, b, t); });
    lua::Function(L, "Quaternion.RotateTowards", [](Q a, Q b, float d) { return Quaternions::RotateTowards(a, b, d); });
    lua::Function(L, "Quaternion.Angle", [](Q a, Q b) { return Quaternions::Angle(a, b); });
    lua::Function(L, "Quaternion.Dot", [](Q a, Q b) { return Quaternions::Dot(a, b); });
    lua::Function(L, "Quaternion.Inverse", [](Q q) { return Quaternions::Inverse(q); });
    // The quaternion has to stand on the left: in glm, v * q rotates by the inverse. The product
    // assumes a unit quaternion, and one of another length would distort the vector.
    lua::Function(L, "Quaternion.MulVec3", [](Q q, V3 v) { return q * v; });
}

// Integer arguments take the integer form (max excluded), others the float form (max included).
int RandomRange(lua_State* L) {
    return lua::Guard(L, [L] {
        // Both bounds are required, and anything that is not a number or numeric text raises a Lua
        // error.
        double a = luaL_checknumber(L, 1), b = luaL_checknumber(L, 2);
        // The form is chosen by value, since 1 and 1.0 are the same number to this test. Range(1,
        // 6) gives 1 to 5, Range(1, 6.5) gives a fraction, and Range(0, 1.0) is still the integer
        // form and so gives 0. The limit of 2147483648 keeps the casts to int within range; it
        // also sends infinity to the float form, which floor alone would pass as whole.
        bool integral = std::floor(a) == a && std::floor(b) == b && std::fabs(a) < 2147483648.0 && std::fabs(b) < 2147483648.0;
        // The casts pick the overload of Random::Range, so both bounds must be cast to the same
        // type.
        if (integral)
            lua_pushnumber(L, Random::Range(int(a), int(b)));
        else
            lua_pushnumber(L, Random::Range(float(a), float(b)));
        return 1;
    });
}

void RegisterRandom(lua_State* L) {
    // value and the three point properties run their function on each read, so a script that needs
    // one draw twice has to keep it in a local. InitState widens the seed with its sign: 5 stays 5
    // and -1 becomes 18446744073709551615, so different seeds remain different.
    lua::Class<Random>(L, "Random")
        .RawStatic("Range", &RandomRange)
        .StaticProperty("value", [] { return Random::value(); })
        .StaticProperty("insideUnitCircle", [] { return Random::insideUnitCircle(); })
        .StaticProperty("insideUnitSphere", [] { return Random::insideUnitSphere(); })
        .StaticProperty("onUnitSphere", [] { return Random::onUnitSphere(); })
        .Static("InitState", [](int seed) { Random::InitState(uint64_t(int64_t(seed))); });
}

}  // namespace

// The one function here that is visible outside the file. The three groups register under separate
// names and none reads what another has added.
void RegisterMaths(lua_State* L) {
    RegisterMathf(L);
    RegisterVectors(L);
    RegisterRandom(L);
}

}  // namespace Bindings
