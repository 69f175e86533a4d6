/*
 * Float, vector, quaternion, plane and box helpers for engine code, with angles taken and returned
 * in degrees and turned into radians for glm and the standard library. The later groups build on
 * the earlier ones: angle functions reduce to DeltaAngle and Repeat, rotations rely on
 * Vectors::Normalize giving an exact zero vector for degenerate input, and box growth goes through
 * SetMinMax. The smoothing functions share Damp and keep their state in the caller's velocity, so
 * the same variable has to be passed on every frame. Only DefaultDeltaTime looks outside its
 * arguments, at the current world.
 */
#include "engine/maths.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/world.h"

namespace engine {

// ---- Mathf ----

float Mathf::Round(float f) { return std::nearbyint(f); }  // the default rounding mode: nearest, ties to even
// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int Mathf::RoundToInt(float f) { return int(std::nearbyint(f)); }
int Mathf::FloorToInt(float f) { return int(std::floor(f)); }
int Mathf::CeilToInt(float f) { return int(std::ceil(f)); }

// Also works for a falling range: a = 10, b = 0, value = 2.5 gives -7.5 / -10 = 0.75. An empty
// range gives 0 instead of dividing by zero.
float Mathf::InverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return Clamp01((value - a) / (b - a));
}

// The tolerance grows with the larger magnitude, about 0.001 at 1000; the Epsilon term takes over
// near zero, where a relative tolerance would vanish.
bool Mathf::Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

// Flooring makes negative input wrap upwards: t = -30, length = 360 gives -30 + 360 = 330. The
// clamp catches rounding that would land just outside the range.
float Mathf::Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }

// Folds a sawtooth of twice the length into a triangle: t = 5, length = 3 gives 3 - |5 - 3| = 1.
float Mathf::PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// The shortest signed turn, above -180 and up to 180: from 10 to 350 Repeat gives 340, which
// becomes -20. An exact half turn comes out as +180.
float Mathf::DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// The result is not wrapped: from 350 to 10 at t = 1 it is 370.
float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

// The distance test comes first so that a step cannot overshoot. A negative maxDelta never passes
// it and moves away from the target.
float Mathf::MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

// Steps towards current + delta, the target's equivalent nearest to current, so 350 towards 10 by
// 5 gives 355 and does not go the long way round.
float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    float delta = DeltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return MoveTowards(current, current + delta, maxDelta);
}

// Eases with 3t² - 2t³, flat at both ends: t = 0.25 becomes 0.15625.
float Mathf::SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

namespace {
// The spring's stiffness and the share of the offset that is left after one step.
struct DampTerms {
    float omega;
    float e;
};
// The polynomial stands in for exp(-x): at x = 1 it gives 1 / 2.715, about 0.368. It stays between
// 0 and 1 for any x above zero, so long frames do not make the spring blow up. Callers raise
// smoothTime to at least 0.0001 first, because it divides here.
DampTerms Damp(float smoothTime, float deltaTime) {
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    return {omega, 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x)};
}
}  // namespace

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    auto [omega, e] = Damp(smoothTime, deltaTime);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits speed by pulling the working target closer: from 0 to 100 with smoothTime 0.5 and
    // maxSpeed 10, change becomes -5 and the target 5. The overshoot test below therefore needs
    // the saved originalTo.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // True when the output lies beyond the target in the direction of travel, or exactly on it
    // when moving down.
    if ((originalTo - current > 0.0f) == (output > originalTo)) {
        // Landed on (or passed) the target. The velocity is (output - target) / dt with output
        // already on the target, so 0; written as 0 so a zero frame time gives no NaN.
        output = originalTo;
        velocity = 0.0f;
    }
    return output;
}

float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                             float deltaTime) {
    // Moves the target to within half a turn of current, so the linear spring takes the short way;
    // the result may leave 0 to 360.
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

// Without a current world the step is 0, so smoothing stands still.
float Mathf::DefaultDeltaTime() {
    World* w = World::TryCurrent();
    return w ? w->time().deltaTime : 0.0f;
}

// ---- Vectors ----

bool Vectors::Approximately(const glm::vec3& a, const glm::vec3& b) {
    // Compares squared lengths: the limit is a distance of about 0.00001, absolute and not scaled
    // by the size of the vectors.
    glm::vec3 d = a - b;
    return glm::dot(d, d) < 9.99999944e-11f;
}

bool Vectors::Approximately(const glm::vec2& a, const glm::vec2& b) {
    glm::vec2 d = a - b;
    return glm::dot(d, d) < 9.99999944e-11f;
}

// Vectors too short to have a reliable direction give exactly zero. The quaternion functions below
// compare with that zero to detect degenerate input.
glm::vec3 Vectors::Normalize(const glm::vec3& v) {
    float m = glm::length(v);
    return m > 1e-5f ? v / m : glm::vec3(0.0f);
}

glm::vec2 Vectors::Normalize(const glm::vec2& v) {
    float m = glm::length(v);
    return m > 1e-5f ? v / m : glm::vec2(0.0f);
}

glm::vec3 Vectors::ClampMagnitude(const glm::vec3& v, float maxLength) {
    float sq = glm::dot(v, v);
    // A zero vector never gets past this test, so the division is by a positive length.
    if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
    return v;
}

glm::vec3 Vectors::MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistanceDelta) {
    glm::vec3 d = target - current;
    float sq = glm::dot(d, d);
    // Squaring loses the sign of maxDistanceDelta, hence the separate test: a negative step must
    // move away from the target, not snap to it. The zero test keeps the division below valid.
    if (sq == 0.0f || (maxDistanceDelta >= 0.0f && sq <= maxDistanceDelta * maxDistanceDelta)) return target;
    return current + d / std::sqrt(sq) * maxDistanceDelta;
}

namespace {
// Any unit vector perpendicular to v (v of unit length).
glm::vec3 Perpendicular(const glm::vec3& v) {
    // The helper axis must not be nearly parallel to v, or the cross product would shrink to
    // nothing. With |x| at 0.9 or more, |y| is at most about 0.44, so the y axis will do.
    glm::vec3 axis = std::fabs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    return glm::normalize(glm::cross(v, axis));
}
}  // namespace

// Turns the direction at an even rate and blends the length separately: (1,0,0) to (0,3,0) at t =
// 0.5 gives length 2 at 45 degrees, about (1.41, 1.41, 0). If either vector is almost zero there
// is no direction to turn, so it blends linearly.
glm::vec3 Vectors::SlerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t) {
    float la = glm::length(a);
    float lb = glm::length(b);
    if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
    glm::vec3 da = a / la;
    glm::vec3 db = b / lb;
    float length = la + (lb - la) * t;
    float cosAngle = std::clamp(glm::dot(da, db), -1.0f, 1.0f);
    // Below about 0.8 degrees the cross product is too small to give a good axis, and a normalized
    // linear blend is practically the same.
    if (cosAngle > 0.9999f) return Normalize(da + (db - da) * t) * length;
    float angle = std::acos(cosAngle);
    // Opposite directions have no unique plane of rotation, so any perpendicular axis serves.
    glm::vec3 axis = cosAngle < -0.9999f ? Perpendicular(da) : glm::normalize(glm::cross(da, db));
    glm::vec3 dir = glm::angleAxis(angle * t, axis) * da;
    return dir * length;
}

glm::vec3 Vectors::Slerp(const glm::vec3& a, const glm::vec3& b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Dividing by the squared length means onNormal need not be a unit vector: (3,4,0) on (2,0,0)
// gives (2,0,0) * 6 / 4 = (3,0,0).
glm::vec3 Vectors::Project(const glm::vec3& v, const glm::vec3& onNormal) {
    float sq = glm::dot(onNormal, onNormal);
    if (sq < Mathf::Epsilon) return glm::vec3(0.0f);
    return onNormal * glm::dot(v, onNormal) / sq;
}

glm::vec3 Vectors::ProjectOnPlane(const glm::vec3& v, const glm::vec3& planeNormal) {
    float sq = glm::dot(planeNormal, planeNormal);
    // With no usable normal there is nothing to remove, so v comes back whole, where Project gives
    // zero.
    if (sq < Mathf::Epsilon) return v;
    return v - planeNormal * glm::dot(v, planeNormal) / sq;
}

// The normal must have unit length, as it is not normalized here. (1,-1,0) off (0,1,0) gives
// (1,1,0).
glm::vec3 Vectors::Reflect(const glm::vec3& direction, const glm::vec3& normal) {
    return -2.0f * glm::dot(normal, direction) * normal + direction;
}

float Vectors::Angle(const glm::vec3& from, const glm::vec3& to) {
    float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the cosine just past 1, for which acos would give NaN.
    return std::acos(std::clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vectors::Angle(const glm::vec2& from, const glm::vec2& to) {
    float denominator = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    if (denominator < 1e-15f) return 0.0f;
    return std::acos(std::clamp(glm::dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// Positive when from turns to to counter-clockwise as seen with axis pointing at the viewer: x to
// y about z is +90.
float Vectors::SignedAngle(const glm::vec3& from, const glm::vec3& to, const glm::vec3& axis) {
    float angle = Angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

namespace {
// The scalar spring for vectors. The speed limit shortens the whole offset instead of each
// component, which keeps its direction.
template <class V>
V SmoothDampVector(const V& current, V target, V& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    auto [omega, e] = Damp(smoothTime, deltaTime);
    V change = current - target;
    V originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    float sq = glm::dot(change, change);
    if (sq > maxChange * maxChange) change = change / std::sqrt(sq) * maxChange;
    target = current - change;
    V temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    V output = target + (change + temp) * e;
    // The output has passed the target when the rest beyond it points the same way as the travel.
    if (glm::dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        velocity = V(0.0f);
    }
    return output;
}
}  // namespace

glm::vec3 Vectors::SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                              float maxSpeed, float deltaTime) {
    return SmoothDampVector(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

glm::vec2 Vectors::SmoothDamp(const glm::vec2& current, const glm::vec2& target, glm::vec2& velocity, float smoothTime,
                              float maxSpeed, float deltaTime) {
    return SmoothDampVector(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

// ---- Quaternions ----

glm::quat Quaternions::AngleAxis(float degrees, const glm::vec3& axis) {
    glm::vec3 n = Vectors::Normalize(axis);
    // glm::angleAxis needs a unit axis, so a degenerate one means no rotation.
    if (n == glm::vec3(0.0f)) return Identity();
    return glm::angleAxis(degrees * Mathf::Deg2Rad, n);
}

glm::quat Quaternions::Euler(const glm::vec3& degrees) {
    glm::vec3 r = degrees * Mathf::Deg2Rad;
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // Applied to a vector, z turns first, then x, then y. ToEuler takes its matrix apart in this
    // same order, so the two must change together.
    return qy * qx * qz;
}

glm::vec3 Quaternions::ToEuler(const glm::quat& q) {
    // Rotation matrix of Ry * Rx * Rz; m[col][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // This element is -sin(x) for that order; the clamp keeps rounding from making asin return
    // NaN.
    float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {  // looking straight up or down: the z turn folds into y
        // Here only one combination of y and z can be recovered: Euler angles (90, 30, 10) come
        // back as about (90, 20, 0), the same rotation.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    auto wrap = [](float radians) {
        float d = radians * Mathf::Rad2Deg;
        d = std::fmod(d, 360.0f);
        if (d < 0.0f) d += 360.0f;
        // Adding 360 to a tiny negative angle can round to exactly 360, which has to become 0 to
        // stay below 360.
        return d >= 360.0f ? 0.0f : d;
    };
    return {wrap(x), wrap(y), wrap(z)};
}

glm::quat Quaternions::FromToRotation(const glm::vec3& from, const glm::vec3& to) {
    glm::vec3 a = Vectors::Normalize(from);
    glm::vec3 b = Vectors::Normalize(to);
    if (a == glm::vec3(0.0f) || b == glm::vec3(0.0f)) return Identity();
    float d = glm::dot(a, b);
    if (d > 0.999999f) return Identity();
    // For opposite directions the quaternion built below would be zero and could not be
    // normalized, so turn half way round about any perpendicular axis.
    if (d < -0.999999f) return glm::angleAxis(Mathf::PI, Perpendicular(a));
    glm::vec3 c = glm::cross(a, b);
    // (1 + cos, sin * axis) is a multiple of the half-angle quaternion, so normalizing it yields
    // the rotation without trigonometry.
    return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

// Maps +z to forward and keeps +y as close to up as it can; up need not be a unit vector or
// perpendicular to forward.
glm::quat Quaternions::LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    glm::vec3 z = Vectors::Normalize(forward);
    if (z == glm::vec3(0.0f)) return Identity();
    glm::vec3 x = glm::cross(up, z);
    float lx = glm::length(x);
    if (lx < 1e-6f) return FromToRotation(glm::vec3(0, 0, 1), z);  // forward along up: no roll to keep
    x /= lx;
    glm::vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

glm::quat Quaternions::Slerp(const glm::quat& a, const glm::quat& b, float t) { return glm::slerp(a, b, Mathf::Clamp01(t)); }

glm::quat Quaternions::Lerp(const glm::quat& a, const glm::quat& b, float t) {
    t = Mathf::Clamp01(t);
    // q and -q are the same rotation; flipping the sign blends along the shorter way.
    glm::quat to = glm::dot(a, b) < 0.0f ? -b : b;
    glm::quat r(a.w + (to.w - a.w) * t, a.x + (to.x - a.x) * t, a.y + (to.y - a.y) * t, a.z + (to.z - a.z) * t);
    return glm::normalize(r);
}

float Quaternions::Angle(const glm::quat& a, const glm::quat& b) {
    float d = std::min(std::fabs(glm::dot(a, b)), 1.0f);
    // Differences below about 0.16 degrees count as exactly 0, which RotateTowards tests for
    // before it divides by the angle.
    return d > 1.0f - 0.000001f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

bool Quaternions::Approximately(const glm::quat& a, const glm::quat& b) { return glm::dot(a, b) > 1.0f - 0.000001f; }

glm::quat Quaternions::RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    // A fraction of the full turn: 30 of 90 degrees gives t = 1/3. The cap at 1 prevents
    // overshooting.
    return glm::slerp(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

// ---- Plane ----

Plane::Plane(const glm::vec3& inNormal, const glm::vec3& inPoint)
    : normal(Vectors::Normalize(inNormal)), distance(-glm::dot(normal, inPoint)) {}

// The distance is kept as given, so it must already refer to the unit normal.
Plane::Plane(const glm::vec3& inNormal, float d) : normal(Vectors::Normalize(inNormal)), distance(d) {}

// The order of the points picks the facing: (0,0,0), (1,0,0), (0,1,0) gives +z. The distance is
// computed from normal, so normal has to be declared before distance in the class.
Plane::Plane(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
    : normal(Vectors::Normalize(glm::cross(b - a, c - a))), distance(-glm::dot(normal, a)) {}

// A point exactly on the plane counts with the negative side.
bool Plane::SameSide(const glm::vec3& a, const glm::vec3& b) const {
    float da = GetDistanceToPoint(a);
    float db = GetDistanceToPoint(b);
    return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
}

// Solves dot(origin + t * direction, normal) + distance = 0 for t. From y = 5 straight down to the
// plane y = 0 it is -5 / -1 = 5. A plane behind the origin returns false with a negative enter, a
// parallel ray false with 0.
bool Plane::Raycast(const Ray& ray, float& enter) const {
    float vdot = glm::dot(ray.direction, normal);
    float ndot = -glm::dot(ray.origin, normal) - distance;
    if (Mathf::Approximately(vdot, 0.0f)) {
        enter = 0.0f;
        return false;
    }
    enter = ndot / vdot;
    return enter > 0.0f;
}

// ---- Bounds ----

void Bounds::SetMinMax(const glm::vec3& lo, const glm::vec3& hi) {
    extents = (hi - lo) * 0.5f;
    // Uses the extents just set: corners 0 and 4 give extents 2 and center 2.
    center = lo + extents;
}

void Bounds::Encapsulate(const glm::vec3& point) { SetMinMax(glm::min(min(), point), glm::max(max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
    SetMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

bool Bounds::Contains(const glm::vec3& p) const {
    glm::vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Boxes that only touch intersect too.
bool Bounds::Intersects(const Bounds& o) const {
    glm::vec3 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
    return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

bool Bounds::IntersectRay(const Ray& ray, float* distance) const {
    // Slabs; a ray starting inside hits at 0.
    float tmin = 0.0f, tmax = Mathf::Infinity;
    glm::vec3 lo = min(), hi = max();
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this slab never crosses its faces, so it only has to start between
        // them; this also avoids dividing by almost zero.
        if (std::fabs(ray.direction[i]) < 1e-12f) {
            if (ray.origin[i] < lo[i] || ray.origin[i] > hi[i]) return false;
            continue;
        }
        float inv = 1.0f / ray.direction[i];
        float t1 = (lo[i] - ray.origin[i]) * inv;
        float t2 = (hi[i] - ray.origin[i]) * inv;
        // A negative direction meets the high face first, so order them as entry and exit.
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // Written only on a hit, in multiples of the direction's length.
    if (distance) *distance = tmin;
    return true;
}

glm::vec3 Bounds::ClosestPoint(const glm::vec3& p) const { return glm::clamp(p, min(), max()); }

// The axis-aligned box around the transformed one: the absolute matrix columns add up the farthest
// reach on each axis. Extents of 1 turned 45 degrees about z become about 1.41 in x and y, so
// repeated transforms can grow the box. There is no division by w, so m should be affine.
Bounds Bounds::Transformed(const glm::mat4& m) const {
    glm::mat3 a(m);
    glm::vec3 e(0.0f);
    for (int i = 0; i < 3; ++i) e += glm::abs(a[i]) * extents[i];
    Bounds out;
    out.center = glm::vec3(m * glm::vec4(center, 1.0f));
    out.extents = e;
    return out;
}

// Zero for a point inside, since ClosestPoint then returns the point itself.
float Bounds::SqrDistance(const glm::vec3& p) const {
    glm::vec3 d = p - ClosestPoint(p);
    return glm::dot(d, d);
}

}  // namespace engine
