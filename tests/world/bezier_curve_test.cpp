/*
 * Checks a curve made of point objects: how handles shape a segment, how a fraction of the whole
 * length maps to a place and direction, and when cached lengths are measured again. Changes to the
 * curve or its handles mark it dirty, and length() measures it and clears the mark. A point moved
 * through its transform is noticed in the next frame, so tests that move one call Step before they
 * read.
 */
#include <gtest/gtest.h>

#include "core/debug_log.h"
#include "engine/maths.h"
#include "tests/support/world_fixture.h"
#include "world/bezier_curve.h"

namespace {

class BezierTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        DebugLog::SetEnableState(true, false);  // the curve reports through the logging helper
        curve = engine::GameObject::Create("Curve")->AddComponent<BezierCurve>();
    }
    void TearDown() override {
        DebugLog::ResetState();
        WorldFixture::TearDown();
    }
    BezierPoint* Add(glm::vec3 p, glm::vec3 dir = glm::vec3(0.0f)) {
        BezierPoint* point = curve->AddPointAt(p, false);
        point->SetDirection(dir);
        return point;
    }
    BezierCurve* curve = nullptr;
};

// For computed values; the tests use EXPECT_EQ instead where a point or direction has to come back
// exactly.
void ExpectVec(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(BezierTest, PointsAreNamedInOrderAndPlacedLocallyOrInTheWorld) {
    // Offsets the curve so that the two kinds of placement differ: local (1, 0, 0) lands at world
    // x = 11.
    curve->transform()->SetPosition({10, 0, 0});
    BezierPoint* local = curve->AddPointAt({1, 0, 0}, true);
    BezierPoint* world = curve->AddPointAt({1, 0, 0}, false);
    for (int i = 2; i < 11; ++i) curve->AddPointAt(glm::vec3(float(i)), true);
    EXPECT_EQ(local->gameObject()->name(), "Point_00");
    EXPECT_EQ(world->gameObject()->name(), "Point_01");
    EXPECT_EQ((*curve)[10]->gameObject()->name(), "Point_10");
    EXPECT_EQ(local->transform()->parent(), curve->transform());
    ExpectVec(local->position(), {11, 0, 0});
    ExpectVec(world->position(), {1, 0, 0});
    EXPECT_EQ(local->curve(), curve);
    EXPECT_EQ(curve->pointCount(), 11);
    EXPECT_EQ(curve->lastPt(), (*curve)[10]);
    EXPECT_EQ((*curve)[11], nullptr);
    // Starts out non-null to show that a failed lookup clears the output.
    BezierPoint* out = local;
    EXPECT_FALSE(curve->TryGetPointByIndex(-1, out));
    EXPECT_EQ(out, nullptr);
}

TEST_F(BezierTest, HandleStylesDecideWhatTheOtherHandleDoes) {
    BezierPoint* p = Add({0, 0, 0});
    // Called for its side effect of clearing the dirty mark.
    curve->length();
    ASSERT_FALSE(curve->dirty());
    p->SetHandle1({1, 0, 0});
    ExpectVec(p->handle2(), {-1, 0, 0});
    EXPECT_TRUE(curve->dirty());
    curve->length();
    p->SetHandle1({1, 0, 0});  // the same value: nothing changes
    EXPECT_FALSE(curve->dirty());

    BezierPoint* q = Add({5, 0, 0});
    // With None the other handle is left alone, and the first write turns the style into Broken.
    q->handleStyle = BezierPoint::HandleStyle::None;
    q->SetHandle1({0, 1, 0});
    ExpectVec(q->handle2(), {0, 0, 0});
    EXPECT_EQ(q->handleStyle, BezierPoint::HandleStyle::Broken);
    q->SetHandle2({0, 0, 3});
    ExpectVec(q->handle1(), {0, 1, 0});

    // Global handles carry the point object's pose.
    q->transform()->SetLocalScale({2, 2, 2});
    ExpectVec(q->globalHandle1(), {5, 2, 0});
    // Scale and position are taken out again on the way in: (4 - 0) / 2 gives a local y of 2.
    q->SetGlobalHandle1({5, 4, 0});
    ExpectVec(q->handle1(), {0, 2, 0});
}

TEST_F(BezierTest, TheEndsAreExactAndAStraightSegmentMeasuresItsDistance) {
    Add({0, 0, 0}, {1, 0, 0});
    BezierPoint* b = Add({3, 4, 0}, {0, 1, 0});
    BezierPoint* c = Add({3, 4, 10}, {0, 0, 1});
    EXPECT_FLOAT_EQ(BezierCurve::ApproximateLength((*curve)[0], b, 30), 5.0f);
    EXPECT_NEAR(curve->length(), 15.0f, 1e-4f);
    glm::vec3 dir;
    for (float t : {0.0f, -2.0f}) {
        EXPECT_EQ(curve->GetPointAt(t, dir), glm::vec3(0, 0, 0));
        EXPECT_EQ(dir, glm::vec3(1, 0, 0));
    }
    for (float t : {1.0f, 7.0f}) {
        EXPECT_EQ(curve->GetPointAt(t, dir), c->position());
        EXPECT_EQ(dir, glm::vec3(0, 0, 1));
    }
    // A fifth of the length lies on the first segment; directions blend with it.
    ExpectVec(curve->GetPointAt(0.2f, dir), {1.8f, 2.4f, 0});
    // The segments measure 5 and 10, so 0.2 x 15 = 3 units, which is 0.6 of the first one. The
    // directions mix by the same 0.6 and the result is not normalised.
    ExpectVec(dir, {0.4f, 0.6f, 0});
    EXPECT_EQ(BezierCurve::ApproximateLength((*curve)[0], b, -1), 0.0f);
    EXPECT_FLOAT_EQ(BezierCurve::ApproximateLength((*curve)[0], b, 0), 5.0f);  // 0 counts as 1
}

TEST_F(BezierTest, HandlesBendTheSegmentByTheFacingHandles) {
    BezierPoint* a = Add({0, 0, 0});
    BezierPoint* b = Add({4, 0, 0});
    glm::vec3 dir;
    // The default style mirrors this into handle1, which faces away from the segment and has no
    // influence. The midpoint is (1, 1, 0).
    a->SetHandle2({0, 2, 0});  // only the outgoing one: quadratic
    ExpectVec(BezierCurve::GetPoint(a, b, 0.5f, dir), BezierCurve::GetQuadraticCurvePoint({0, 0, 0}, {0, 2, 0}, {4, 0, 0}, 0.5f));
    // Broken keeps the next write from mirroring into handle2.
    b->handleStyle = BezierPoint::HandleStyle::Broken;
    b->SetHandle1({0, 2, 0});  // both: cubic through the global handles
    ExpectVec(BezierCurve::GetPoint(a, b, 0.25f, dir),
              BezierCurve::GetCubicCurvePoint({0, 0, 0}, {0, 2, 0}, {4, 2, 0}, {4, 0, 0}, 0.25f));
    EXPECT_GT(BezierCurve::ApproximateLength(a, b, 30), 4.0f);
    // The cubic clamps its parameter; the line does not.
    ExpectVec(BezierCurve::GetCubicCurvePoint({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, 2.0f), {3, 0, 0});
    ExpectVec(BezierCurve::GetLinearPoint({0, 0, 0}, {1, 0, 0}, 2.0f), {2, 0, 0});
}

TEST_F(BezierTest, AFractionOnABoundaryBelongsToTheNextSegment) {
    // A zero-length segment between equal halves: at 0.5 the next segment with length answers.
    Add({0, 0, 0});
    Add({2, 0, 0}, {1, 0, 0});
    Add({2, 0, 0}, {0, 1, 0});
    Add({4, 0, 0}, {0, 1, 0});
    glm::vec3 dir;
    ExpectVec(curve->GetPointAt(0.5f, dir), {2, 0, 0});
    // Tells the segments apart, as the position is the same for all three: the first one ends with
    // (1, 0, 0), the last one starts with (0, 1, 0).
    EXPECT_EQ(dir, glm::vec3(0, 1, 0));

    // A closed curve's last stretch runs back to the first point.
    curve->ClearPoint();
    Add({0, 0, 0});
    Add({4, 0, 0});
    curve->SetClose(true);
    EXPECT_TRUE(curve->dirty());
    // The way back adds another 4, so 0.75 x 8 = 6 lies 2 units into it, at x = 2.
    EXPECT_NEAR(curve->length(), 8.0f, 1e-4f);
    ExpectVec(curve->GetPointAt(0.75f, dir), {2, 0, 0});
}

TEST_F(BezierTest, DegenerateCurvesAnswerWithTheirFirstPoint) {
    // A value no answer would contain, to show that dir is written even without points.
    glm::vec3 dir{9.0f};
    EXPECT_EQ(curve->GetPointAt(0.5f, dir), glm::vec3(0.0f));  // no points
    EXPECT_EQ(dir, glm::vec3(0.0f));
    Add({1, 1, 1}, {1, 0, 0});
    Add({1, 1, 1}, {0, 1, 0});
    EXPECT_EQ(curve->GetPointAt(0.5f, dir), glm::vec3(1, 1, 1));
    EXPECT_EQ(dir, glm::vec3(1, 0, 0));
    // Zero length and zero resolution together must not lead to a division by zero.
    curve->resolution = 0;
    EXPECT_FALSE(std::isnan(curve->GetPointAt(0.3f, dir).x));
}

TEST_F(BezierTest, AMovedPointDirtiesTheCurveOnTheNextFrame) {
    Add({0, 0, 0});
    BezierPoint* b = Add({3, 0, 0});
    Step();  // the points note where they stand
    EXPECT_NEAR(curve->length(), 3.0f, 1e-4f);
    b->transform()->SetPosition({0, 5, 0});
    EXPECT_NEAR(curve->length(), 3.0f, 1e-4f);  // still the cached length
    Step();
    EXPECT_TRUE(curve->dirty());
    EXPECT_NEAR(curve->length(), 5.0f, 1e-4f);
    Step();
    EXPECT_FALSE(curve->dirty());

    curve->RemovePoint(b);
    EXPECT_EQ(curve->length(), 0.0f);
    curve->ClearPoint();
    EXPECT_EQ(curve->pointCount(), 0);
}

TEST_F(BezierTest, TheSegmentsSharesAreMeasuredAgainWithTheWholeLength) {
    Add({0, 0, 0});
    // Both segments hold half of the length at first. The move below makes them 1 and 3 while the
    // total stays 4, so a stale share would go unnoticed in length() but put the fraction 0.25 at
    // x = 0.5 instead of 1.
    BezierPoint* middle = Add({2, 0, 0});
    Add({4, 0, 0});
    Step();
    glm::vec3 dir;
    ExpectVec(curve->GetPointAt(0.25f, dir), {1, 0, 0});
    // The middle point moves to 1: the first segment is now a quarter of the length.
    middle->transform()->SetPosition({1, 0, 0});
    Step();
    ExpectVec(curve->GetPointAt(0.25f, dir), {1, 0, 0});
    ExpectVec(curve->GetPointAt(0.5f, dir), {2, 0, 0});
    // No Step follows: a removal counts at once, unlike a moved transform.
    curve->RemovePoint(middle);
    ExpectVec(curve->GetPointAt(0.5f, dir), {2, 0, 0});
}

TEST_F(BezierTest, ADestroyedPointIsLoggedAndGivesNothing) {
    BezierPoint* a = Add({0, 0, 0});
    BezierPoint* b = Add({3, 0, 0});
    engine::DestroyImmediate(b->gameObject());
    glm::vec3 dir;
    // Reads the slot through the curve, since b must not be used after its object is destroyed.
    EXPECT_EQ(BezierCurve::GetPoint(a, (*curve)[1], 0.5f, dir), glm::vec3(0.0f));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "p2 == null"));
    EXPECT_EQ(curve->length(), 0.0f);
}

}  // namespace
