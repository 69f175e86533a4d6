#pragma once
// The engine's maths as the client reads its numbers back: float helpers (rounding half to even,
// critically damped smoothing, angle wrapping), vector and quaternion helpers in the engine's
// left-handed space (x right, y up, z forward; Euler angles applied z, then x, then y), rays,
// planes and axis-aligned bounds. All arithmetic is 32-bit float.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <limits>

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 57.29578f;
    static constexpr float Epsilon = 1.401298e-45f;  // the smallest positive float
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // Halves go to the even neighbour: Round(2.5) = 2, Round(3.5) = 4, Round(-0.5) = -0.
    static float Round(float f);
    static int RoundToInt(float f);
    static int FloorToInt(float f);
    static int CeilToInt(float f);
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
    static float Clamp(float v, float min, float max) { return v < min ? min : (v > max ? max : v); }
    static int Clamp(int v, int min, int max) { return v < min ? min : (v > max ? max : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float InverseLerp(float a, float b, float value);
    // Equal within a millionth of the larger magnitude (and a few ulps near zero).
    static bool Approximately(float a, float b);
    // Shortest signed difference from current to target, in (-180, 180].
    static float DeltaAngle(float current, float target);
    static float LerpAngle(float a, float b, float t);
    static float MoveTowards(float current, float target, float maxDelta);
    static float MoveTowardsAngle(float current, float target, float maxDelta);
    // t wrapped into [0, length].
    static float Repeat(float t, float length);
    // t bounced between 0 and length.
    static float PingPong(float t, float length);
    static float SmoothStep(float from, float to, float t);

    // Critically damped approach of target, carrying velocity between calls:
    //   smoothTime >= 0.0001; omega = 2 / smoothTime; x = omega * dt;
    //   e = 1 / (1 + x + 0.48 x^2 + 0.235 x^3); change clamped to maxSpeed * smoothTime;
    //   temp = (velocity + omega * change) * dt; velocity = (velocity - omega * temp) * e;
    //   result = (current - change) + (change + temp) * e, set to the target with velocity 0 when
    //   it would pass it.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                            float maxSpeed = Infinity, float deltaTime = DefaultDeltaTime());
    // As SmoothDamp, towards the target moved by the wrapped delta angle.
    static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                                 float maxSpeed = Infinity, float deltaTime = DefaultDeltaTime());

    // The current world's scaled frame time (0 without a world).
    static float DefaultDeltaTime();
};

struct Vectors {
    // Equality as the engine compares vectors: closer than 1e-5.
    static bool Approximately(const glm::vec3& a, const glm::vec3& b);
    static bool Approximately(const glm::vec2& a, const glm::vec2& b);
    static float SqrMagnitude(const glm::vec3& v) { return glm::dot(v, v); }
    static float Magnitude(const glm::vec3& v) { return glm::length(v); }
    // Unit length, or zero for vectors shorter than 1e-5.
    static glm::vec3 Normalize(const glm::vec3& v);
    static glm::vec2 Normalize(const glm::vec2& v);
    static glm::vec3 ClampMagnitude(const glm::vec3& v, float maxLength);
    static glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
    static glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistanceDelta);
    // Direction turned by the fraction t of the angle between a and b (about their common
    // normal), length interpolated linearly; t clamped to 0..1.
    static glm::vec3 Slerp(const glm::vec3& a, const glm::vec3& b, float t);
    static glm::vec3 SlerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t);
    static glm::vec3 Project(const glm::vec3& v, const glm::vec3& onNormal);
    static glm::vec3 ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal);
    static glm::vec3 Reflect(const glm::vec3& direction, const glm::vec3& normal);
    // Unsigned angle in degrees, 0 when either vector is (near) zero.
    static float Angle(const glm::vec3& from, const glm::vec3& to);
    static float Angle(const glm::vec2& from, const glm::vec2& to);
    // Angle with the sign of the turn about axis.
    static float SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis);
    static glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                                float maxSpeed = Mathf::Infinity, float deltaTime = Mathf::DefaultDeltaTime());
    static glm::vec2 SmoothDamp(const glm::vec2& current, const glm::vec2& target, glm::vec2& velocity, float smoothTime,
                                float maxSpeed = Mathf::Infinity, float deltaTime = Mathf::DefaultDeltaTime());
};

struct Quaternions {
    static glm::quat Identity() { return glm::quat(1.0f, 0.0f, 0.0f, 0.0f); }
    // Rotation of Euler angles in degrees: about z, then x, then y (Qy * Qx * Qz).
    static glm::quat Euler(const glm::vec3& degrees);
    // The Euler angles of a rotation, each in [0, 360).
    static glm::vec3 ToEuler(const glm::quat& q);
    static glm::quat AngleAxis(float degrees, const glm::vec3& axis);
    // +z along forward, +y as near to up as it can; identity for a zero forward.
    static glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});
    // The shortest rotation that turns from onto to.
    static glm::quat FromToRotation(const glm::vec3& from, const glm::vec3& to);
    // Spherical interpolation along the shorter arc; t clamped to 0..1.
    static glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
    // Normalised linear interpolation along the shorter arc; t clamped to 0..1.
    static glm::quat Lerp(const glm::quat& a, const glm::quat& b, float t);
    static glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegreesDelta);
    static glm::quat Inverse(const glm::quat& q) { return glm::inverse(q); }
    static float Dot(const glm::quat& a, const glm::quat& b) { return glm::dot(a, b); }
    // Angle in degrees between two rotations (0 for rotations equal by the engine's test).
    static float Angle(const glm::quat& a, const glm::quat& b);
    // Equality as the engine compares rotations: dot product above 1 - 1e-6.
    static bool Approximately(const glm::quat& a, const glm::quat& b);
};

// A half-line; the direction is normalised on construction.
struct Ray {
    Ray() = default;
    Ray(const glm::vec3& origin, const glm::vec3& direction) : origin(origin), direction(Vectors::Normalize(direction)) {}
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

// The points p with dot(normal, p) + distance = 0.
struct Plane {
    Plane() = default;
    Plane(const glm::vec3& inNormal, const glm::vec3& inPoint);
    Plane(const glm::vec3& inNormal, float d);
    // Through three points; the normal follows (b - a) x (c - a).
    Plane(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
    float GetDistanceToPoint(const glm::vec3& p) const { return glm::dot(normal, p) + distance; }
    // True on the side the normal points to.
    bool GetSide(const glm::vec3& p) const { return GetDistanceToPoint(p) > 0.0f; }
    bool SameSide(const glm::vec3& a, const glm::vec3& b) const;
    glm::vec3 ClosestPointOnPlane(const glm::vec3& p) const { return p - normal * GetDistanceToPoint(p); }
    // Distance along the ray to the plane; false (enter 0) for a ray parallel to the plane, false
    // with a negative enter for a plane behind the ray.
    bool Raycast(const Ray& ray, float& enter) const;
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
};

// An axis-aligned box by centre and half size.
struct Bounds {
    Bounds() = default;
    Bounds(const glm::vec3& center, const glm::vec3& size) : center(center), extents(size * 0.5f) {}
    glm::vec3 size() const { return extents * 2.0f; }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    void SetMinMax(const glm::vec3& min, const glm::vec3& max);
    void Encapsulate(const glm::vec3& point);
    void Encapsulate(const Bounds& other);
    void Expand(float amount) { extents += glm::vec3(amount * 0.5f); }
    // Points on the faces count as inside.
    bool Contains(const glm::vec3& point) const;
    // Touching boxes intersect.
    bool Intersects(const Bounds& other) const;
    bool IntersectRay(const Ray& ray, float* distance = nullptr) const;
    glm::vec3 ClosestPoint(const glm::vec3& point) const;
    float SqrDistance(const glm::vec3& point) const;
    // The box around this one after a transform.
    Bounds Transformed(const glm::mat4& m) const;
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};
};

}  // namespace engine
