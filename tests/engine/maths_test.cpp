/*
 * Checks the engine's maths helpers with fixed inputs whose results can be worked out by hand:
 * damping, rounding, angles, quaternions, vectors, planes, bounds and random numbers. The damping
 * tests run the float code beside a reference in double precision, passing the velocity from step
 * to step as a caller would. The other tests call the helpers directly and dwell on edges such as
 * zero vectors, opposite directions, wrapped angles and touching boxes. The random tests seed the
 * shared generator first, so their draws repeat from run to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/application.h"
#include "engine/maths.h"

using namespace engine;

namespace {

// An independent reading of the smoothing formula, in double.
struct RefDamp {
    // The result of one step; the velocity has to be passed into the next call for the motion to
    // continue.
    double value, velocity;
};
// Gives one damping step as new value and velocity, keeping no state of its own. With smoothTime
// equal to dt, x is 2 and e is 1 / (1 + 2 + 1.92 + 1.88) = 1/6.8, which is where the 6.8 in the
// fractions below comes from.
RefDamp ReferenceSmoothDamp(double current, double target, double velocity, double smoothTime, double dt,
                            double maxSpeed = INFINITY) {
    // The lower bound keeps the division on the next line finite when the smooth time is zero or
    // negative.
    smoothTime = std::max(0.0001, smoothTime);
    double omega = 2 / smoothTime, x = omega * dt;
    double e = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
    // Limiting the gap is what limits the speed: at speed 4 and smooth time 0.3 a gap of 5 counts
    // as 1.2. The infinite default leaves the gap as it is.
    double change = std::clamp(current - target, -maxSpeed * smoothTime, maxSpeed * smoothTime);
    double temp = (velocity + omega * change) * dt;
    double v = (velocity - omega * temp) * e;
    // current - change stands in for the target here, so a limited gap aims at a nearer point; the
    // overshoot test below still uses the real target.
    double out = (current - change) + (change + temp) * e;
    // Both sides agree when a rising step ends above the target or a falling one ends at or below
    // it. Starting on the target at rest also lands here, and gives velocity 0.
    if ((target - current > 0) == (out > target)) return {target, 0};
    return {out, v};
}

TEST(Mathf, SmoothDampSnapStepsKeepTheirFixedFractions) {
    // Smooth time = frame time from rest: the step keeps 3/6.8 of the gap, velocity -(4/6.8) gap/dt.
    // Smooth time = twice the frame time: 0.7366 of the gap stays, velocity 0.3683 gap/dt.
    const float dt = 1.0f / 60.0f;
    const float pos = 10.0f, target = 2.0f, gap = pos - target;
    struct Case {
        float smoothTime, kept, speedFactor;
    } cases[] = {{dt, 3.0f / 6.8f, 4.0f / 6.8f}, {2 * dt, 0.7366f, 0.3683f}};
    for (const auto& c : cases) {
        // Each case starts from rest; a velocity left over from the case before would change the
        // fractions.
        float velocity = 0;
        float out = Mathf::SmoothDamp(pos, target, velocity, c.smoothTime, Mathf::Infinity, dt);
        RefDamp ref = ReferenceSmoothDamp(pos, target, 0, c.smoothTime, dt);
        EXPECT_NEAR(out, ref.value, 1e-5);
        EXPECT_NEAR(velocity, ref.velocity, 1e-3);
        // Checks against the hand-worked fractions too, so a mistake shared by the engine and the
        // reference would still show.
        EXPECT_NEAR(out, target + c.kept * gap, 1e-3) << c.smoothTime;
        // gap/dt is 480, so a factor rounded to four digits can be off by 0.024; the tolerance has
        // to be wider than that.
        EXPECT_NEAR(velocity, -c.speedFactor * gap / dt, 0.05f) << c.smoothTime;
    }
    glm::vec3 velocity3(0.0f);
    // With movement along x alone, the vector form must give the same numbers as the scalar one.
    glm::vec3 out3 = Vectors::SmoothDamp(glm::vec3(pos, 0, 0), glm::vec3(target, 0, 0), velocity3, 2 * dt, Mathf::Infinity, dt);
    EXPECT_NEAR(out3.x, target + 0.7366f * gap, 1e-3);
    EXPECT_NEAR(velocity3.x, -0.3683f * gap / dt, 0.05f);
}

TEST(Mathf, SmoothDampOverManyFramesMatchesTheReferenceAndLimitsSpeed) {
    const float dt = 0.02f;
    float value = 0, velocity = 0;
    double refValue = 0, refVelocity = 0;
    // 120 frames of 0.02 are 2.4 seconds, eight smooth times, which is long enough to settle on
    // the target.
    for (int i = 0; i < 120; ++i) {
        value = Mathf::SmoothDamp(value, 5.0f, velocity, 0.3f, 4.0f, dt);
        // The reference continues from its own last result, not the engine's, so drift adds up and
        // is seen instead of being reset each frame.
        RefDamp r = ReferenceSmoothDamp(refValue, 5.0, refVelocity, 0.3, dt, 4.0);
        refValue = r.value;
        refVelocity = r.velocity;
        ASSERT_NEAR(value, refValue, 1e-4) << "frame " << i;
        EXPECT_LE(std::fabs(velocity), 4.0f + 1e-3f);
    }
    EXPECT_NEAR(value, 5.0f, 1e-3);

    // A step that would pass the target lands on it with velocity 0; a zero frame time stays put.
    float v = 100.0f;
    // Here x is 10, e is 1/294 and temp is (100 - 20) * 0.5 = 40, so the raw result is 1 + 39/294,
    // about 1.13. That is past 1, and the exact target is expected back.
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 1.0f, v, 0.1f, Mathf::Infinity, 0.5f), 1.0f);
    EXPECT_EQ(v, 0.0f);
    v = 0.0f;
    // The exact comparisons also fail on NaN, which a division by the zero frame time could bring
    // in.
    EXPECT_EQ(Mathf::SmoothDamp(1.0f, 1.0f, v, 0.1f, Mathf::Infinity, 0.0f), 1.0f);
    EXPECT_EQ(v, 0.0f);
}

TEST(Mathf, SmoothDampAngleTakesTheWrappedWay) {
    float velocity = 0;
    float out = Mathf::SmoothDampAngle(350.0f, 10.0f, velocity, 0.1f, Mathf::Infinity, 0.02f);
    // The wrapped difference from 350 to 10 is +20, so the reference aims at 370. The result is
    // about 351.2.
    RefDamp ref = ReferenceSmoothDamp(350, 370, 0, 0.1, 0.02);
    EXPECT_NEAR(out, ref.value, 1e-4);
    EXPECT_GT(out, 350.0f);  // up through 360, not down through 180
    EXPECT_GT(velocity, 0.0f);
}

TEST(Mathf, RoundingAndAngleHelpers) {
    struct RoundCase {
        float in;
        int out;
    } rounds[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2}, {2.4f, 2}, {2.6f, 3}};
    for (const auto& c : rounds) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.out) << c.in;
        EXPECT_EQ(Mathf::Round(c.in), float(c.out)) << c.in;
    }
    struct Case {
        float a, b, want;
    };
    // Differences lie above -180 and up to 180: 350 - 10 = 340 becomes -20, and a half turn stays
    // +180 even when given as 540.
    for (auto c : {Case{10, 350, -20}, Case{350, 10, 20}, Case{0, 180, 180}, Case{0, 540, 180}, Case{-30, 30, 60}})
        EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.a, c.b), c.want) << c.a << " -> " << c.b;
    // A negative input wraps into the range, so -1 gives 2 where std::fmod would give -1; the
    // length itself wraps to 0.
    for (auto c : {Case{7.5f, 3, 1.5f}, Case{-1, 3, 2}, Case{6, 3, 0}})
        EXPECT_FLOAT_EQ(Mathf::Repeat(c.a, c.b), c.want) << c.a;
    // The value climbs to the length and comes back down: 4 is one past 3, so it reads 2, and 6 is
    // back at 0.
    for (auto c : {Case{1, 3, 1}, Case{4, 3, 2}, Case{6, 3, 0}, Case{7.5f, 3, 1.5f}})
        EXPECT_FLOAT_EQ(Mathf::PingPong(c.a, c.b), c.want) << c.a;
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
    // A step longer than the way left stops on the target.
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 2, 3), 2);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -10, 3), -3);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355);
    // Near 1 the tolerance lies between 5e-7 and 1e-5. Near 0 a purely relative tolerance would
    // shrink to nothing, so the last two lines pin a tiny absolute one.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-44f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-40f));
}

// Compares by component, so a failure names the axis that is off.
void ExpectVec(const glm::vec3& got, const glm::vec3& want, float eps = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

TEST(Quaternions, EulerAppliesZThenXThenYAndReadsBackInRange) {
    // z 90 turns right to up; then x 90 turns up to forward; then y 90 turns forward to right.
    glm::quat q = Quaternions::Euler({90, 90, 90});
    ExpectVec(q * glm::vec3(1, 0, 0), {1, 0, 0});
    ExpectVec(Quaternions::Euler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    ExpectVec(Quaternions::Euler({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(350, 200, 5), glm::vec3(80, 300, 170), glm::vec3(0, 0, 0)}) {
        glm::vec3 back = Quaternions::ToEuler(Quaternions::Euler(e));
        // Compares rotations and not angles, because several angle triples can describe the same
        // turn.
        EXPECT_TRUE(Quaternions::Approximately(Quaternions::Euler(back), Quaternions::Euler(e))) << e.x << "," << e.y << "," << e.z;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            // A full turn has to read as 0, so 360 itself is out of range.
            EXPECT_LT(back[i], 360.0f);
        }
    }
    ExpectVec(Quaternions::ToEuler(Quaternions::Euler({-30, -90, 0})), {330, 270, 0}, 1e-3f);
}

TEST(Quaternions, LookFromToInterpolationAndAngles) {
    glm::quat look = Quaternions::LookRotation({1, 0, 1}, {0, 1, 0});
    ExpectVec(look * glm::vec3(0, 0, 1), glm::normalize(glm::vec3(1, 0, 1)));
    ExpectVec(look * glm::vec3(0, 1, 0), {0, 1, 0});
    glm::quat tilted = Quaternions::LookRotation({0, 0, 1}, {1, 1, 0});  // up kept as near as it can
    ExpectVec(tilted * glm::vec3(0, 1, 0), glm::normalize(glm::vec3(1, 1, 0)));
    // Looking straight up is a pitch of -90, read back as 270. Forward has no horizontal part
    // here, yet yaw and roll must come out as 0.
    ExpectVec(Quaternions::ToEuler(Quaternions::LookRotation({0, 1, 0})), {270, 0, 0}, 1e-3f);
    // A zero direction cannot be normalised; the identity is expected in place of NaN.
    EXPECT_TRUE(Quaternions::Approximately(Quaternions::LookRotation({0, 0, 0}), Quaternions::Identity()));

    // The target has length 3: the directions count, not the lengths.
    ExpectVec(Quaternions::FromToRotation({1, 0, 0}, {0, 0, 3}) * glm::vec3(1, 0, 0), {0, 0, 1});
    // Opposite vectors have a zero cross product, so the axis of the half turn has to be found
    // another way.
    ExpectVec(Quaternions::FromToRotation({0, 1, 0}, {0, -1, 0}) * glm::vec3(0, 1, 0), {0, -1, 0});

    glm::quat a = Quaternions::Euler({0, 10, 0}), b = Quaternions::Euler({0, 110, 0});
    EXPECT_NEAR(Quaternions::Angle(a, b), 100.0f, 1e-3);
    EXPECT_NEAR(Quaternions::Angle(Quaternions::Slerp(a, b, 0.25f), a), 25.0f, 1e-3);
    EXPECT_NEAR(Quaternions::Angle(Quaternions::Slerp(a, b, 2.0f), b), 0.0f, 1e-3);  // t clamped
    // -b is the same rotation as b. Halfway between yaw 10 and yaw 110 is yaw 60, and the blend
    // must come back at unit length.
    glm::quat n = Quaternions::Lerp(a, -b, 0.5f);  // the shorter arc even from the negated form
    EXPECT_NEAR(Quaternions::Angle(n, Quaternions::Euler({0, 60, 0})), 0.0f, 1e-2);
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-6);
    ExpectVec(Quaternions::Inverse(b) * (b * glm::vec3(1, 2, 3)), {1, 2, 3});
    EXPECT_NEAR(Quaternions::Angle(Quaternions::RotateTowards(a, b, 30.0f), a), 30.0f, 1e-3);
}

TEST(Vectors, SlerpProjectAndEquality) {
    // Direction and length are blended apart: halfway between lengths 2 and 4 is 3, where a
    // straight blend would give about 2.24.
    glm::vec3 s = Vectors::Slerp({2, 0, 0}, {0, 0, 4}, 0.5f);
    EXPECT_NEAR(glm::length(s), 3.0f, 1e-4);
    ExpectVec(glm::normalize(s), glm::normalize(glm::vec3(1, 0, 1)));
    ExpectVec(Vectors::Slerp({2, 0, 0}, {0, 0, 4}, 1.5f), {0, 0, 4});
    EXPECT_NEAR(glm::length(Vectors::Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f)), 1.0f, 1e-4);  // opposite: still turns
    ExpectVec(Vectors::ProjectOnPlane({1, 2, 3}, {0, 2, 0}), {1, 0, 3});
    // A zero normal defines no plane, so the vector comes back unchanged.
    ExpectVec(Vectors::ProjectOnPlane({1, 2, 3}, {0, 0, 0}), {1, 2, 3});
    EXPECT_TRUE(Vectors::Approximately(glm::vec3(1, 1, 1), glm::vec3(1, 1, 1 + 5e-6f)));
    EXPECT_FALSE(Vectors::Approximately(glm::vec3(1, 1, 1), glm::vec3(1, 1, 1 + 2e-5f)));
    EXPECT_NEAR(Vectors::Angle(glm::vec3(1, 0, 0), glm::vec3(1, 1, 0)), 45.0f, 1e-4);
    // The angle to a zero vector is undefined and reads as 0.
    EXPECT_EQ(Vectors::Angle(glm::vec3(0, 0, 0), glm::vec3(1, 1, 0)), 0.0f);
    EXPECT_NEAR(Vectors::Angle(glm::vec2(0, -1), glm::vec2(-1, 0)), 90.0f, 1e-4);
    ExpectVec(Vectors::MoveTowards({0, 0, 0}, {0, 0, 10}, 4), {0, 0, 4});
}

TEST(PlaneAndBounds, SidesRaysAndContainment) {
    // Camera-like frame: left, centre + forward, right points give an upward normal.
    Plane p(glm::vec3(-2, 0, 1), glm::vec3(0, 0, 2), glm::vec3(2, 0, 1));
    // The order of the points sets the sign: (2,0,1) x (4,0,0) is (0,4,0), so swapping two of them
    // would turn the normal down.
    ExpectVec(p.normal, {0, 1, 0});
    EXPECT_TRUE(p.GetSide({5, 1, 5}));
    EXPECT_FALSE(p.GetSide({5, -1, 5}));
    Plane ground({0, 1, 0}, glm::vec3(0, 2, 0));
    float enter = 0;
    EXPECT_TRUE(ground.Raycast(Ray({0, 10, 0}, {0, -4, 0}), enter));
    // The distance is in world units, 10 - 2 = 8, although the direction was given with length 4.
    EXPECT_FLOAT_EQ(enter, 8.0f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {0, 1, 0}), enter));
    // A plane behind the ray is a miss, but the signed distance is still written.
    EXPECT_FLOAT_EQ(enter, -8.0f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {1, 0, 0}), enter));
    // A parallel ray must overwrite the -8 left by the call before.
    EXPECT_EQ(enter, 0.0f);

    // Takes a centre and a full size, so this box runs from -1 to 1.
    Bounds b({0, 0, 0}, {2, 2, 2});
    b.Encapsulate(glm::vec3(3, 0, 0));
    ExpectVec(b.min(), {-1, -1, -1});
    ExpectVec(b.max(), {3, 1, 1});
    // The corner itself counts as inside.
    EXPECT_TRUE(b.Contains({3, 1, 1}));
    EXPECT_FALSE(b.Contains({3.01f, 0, 0}));
    EXPECT_TRUE(b.Intersects(Bounds({4, 0, 0}, {2, 2, 2})));  // touching faces
    EXPECT_FALSE(b.Intersects(Bounds({4.5f, 0, 0}, {2, 2, 2})));
    b.Encapsulate(Bounds({0, 5, 0}, {1, 1, 1}));
    ExpectVec(b.max(), {3, 5.5f, 1});
}

TEST(RandomSource, IntegerAndFloatRangesAndUnitShapes) {
    // The fixed seed makes the draws repeatable, so the coverage checks below cannot fail by
    // chance on some runs.
    Random::InitState(7);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(Random::Range(0, 4));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3}));  // max excluded
    seen.clear();
    for (int i = 0; i < 400; ++i) seen.insert(Random::Range(5, 2));
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));  // reversed: (max, min]
    // An empty range gives its first argument.
    EXPECT_EQ(Random::Range(3, 3), 3);
    for (int i = 0; i < 400; ++i) {
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        ASSERT_LE(glm::length(Random::insideUnitCircle()), 1.0f + 1e-6f);
        ASSERT_LE(glm::length(Random::insideUnitSphere()), 1.0f + 1e-6f);
        ASSERT_NEAR(glm::length(Random::onUnitSphere()), 1.0f, 1e-5f);
    }
    Random::InitState(99);
    glm::vec2 first = Random::insideUnitCircle();
    Random::InitState(99);
    // The same seed must give the same first point, bit for bit.
    EXPECT_EQ(Random::insideUnitCircle(), first);
}

}  // namespace
