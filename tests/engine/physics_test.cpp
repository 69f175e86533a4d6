/*
 * Checks the engine's 3D ray queries, its trigger events and its 2D line queries by building small
 * scenes and comparing each answer with hand-worked geometry. Helper templates place an object and
 * add one collider, and the tests then cast through the static query functions. The trigger tests
 * advance time with Step and read what recorder components wrote to a log held by the fixture.
 * That log is emptied on each read, so the order of steps and reads decides what each expectation
 * sees.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class PhysicsTest : public testing_support::WorldFixture {
protected:
    // The pose is set before the component is added, so the collider is created with its final
    // position, scale and turn. The object has no parent here, which makes the local scale its
    // world scale too. Sizes are left at the component's defaults for the caller to change through
    // the returned pointer.
    template <class C>
    C* Make(const char* name, glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f), glm::vec3 euler = glm::vec3(0.0f)) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        go->transform()->SetLocalScale(scale);
        go->transform()->SetRotation(Quaternions::Euler(euler));
        return go->AddComponent<C>();
    }
};

// Compares component by component, so a failure names the axis that is off. The default tolerance
// leaves room for rounding from rotations and square roots.
void ExpectClose(const glm::vec3& got, const glm::vec3& want, float eps = 2e-3f) {
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

TEST_F(PhysicsTest, RaysMeetEachShapeUnderRotationAndNonUniformScale) {
    // Box 2x2x2 scaled (1, 3, 1) and turned 90 degrees about z: 6 wide along world x, 2 high.
    auto* box = Make<BoxCollider>("box", {0, 0, 10}, {1, 3, 1}, {0, 0, 90});
    box->SetSize({2, 2, 2});
    // Sphere of radius 0.5 under scale (1, 4, 2): radius 2 (the largest component).
    auto* sphere = Make<SphereCollider>("sphere", {20, 0, 10}, {1, 4, 2});
    // Capsule along local x, radius 0.5, height 2, under scale (3, 1, 2): radius 1, height 6;
    // turned 90 degrees about z it stands along world y, its caps centred at y = +-2.
    auto* capsule = Make<CapsuleCollider>("capsule", {40, 0, 10}, {3, 1, 2}, {0, 0, 90});
    capsule->SetDirection(0);
    capsule->SetRadius(0.5f);
    capsule->SetHeight(2.0f);

    // All rays run along +z towards shapes centred at z = 10, so the x and y of the expected point
    // equal those of the origin. The edge cases are worked from the circle: 1.9 off the axis of a
    // radius 2 sphere gives a normal x of 1.9 / 2 = 0.95. At y = 2.5 the capsule's upper cap,
    // centred at y = 2 with radius 1, is met 0.5 off its centre, at a depth of sqrt(0.75) before z
    // = 10.
    struct Case {
        const char* what;
        glm::vec3 origin;
        Collider* want;  // null: a miss
        glm::vec3 point, normal;
    } cases[] = {
        {"box face", {2.5f, 0, 0}, box, {2.5f, 0, 9}, {0, 0, -1}},
        {"box beyond its scaled width", {3.2f, 0, 0}, nullptr, {}, {}},
        {"box above its unscaled height", {0, 1.2f, 0}, nullptr, {}, {}},
        {"sphere front", {20, 0, 0}, sphere, {20, 0, 8}, {0, 0, -1}},
        {"sphere edge", {21.9f, 0, 0}, sphere, {21.9f, 0, 10 - std::sqrt(4 - 1.9f * 1.9f)}, {0.95f, 0, -std::sqrt(1 - 0.95f * 0.95f)}},
        {"sphere beyond radius", {22.1f, 0, 0}, nullptr, {}, {}},
        {"capsule side", {40, 0, 0}, capsule, {40, 0, 9}, {0, 0, -1}},
        {"capsule cap", {40, 2.5f, 0}, capsule, {40, 2.5f, 10 - std::sqrt(0.75f)}, {0, 0.5f, -std::sqrt(0.75f)}},
        {"capsule above its caps", {40, 3.2f, 0}, nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        bool got = Physics::Raycast(c.origin, {0, 0, 1}, &hit, 100.0f);
        // A wrong hit or miss ends the test here, before hit or a null c.want can be read below.
        ASSERT_EQ(got, c.want != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider, c.want);
        EXPECT_EQ(hit.transform(), c.want->transform());
        EXPECT_EQ(hit.gameObject(), c.want->gameObject());
        ExpectClose(hit.point, c.point);
        ExpectClose(hit.normal, c.normal);
        // The ray direction is a unit vector along z, so the distance is just the difference in z.
        EXPECT_NEAR(hit.distance, c.point.z - c.origin.z, 2e-3f);
    }
    // The same shapes through the colliders' own ray test, and their world boxes.
    RaycastHit own;
    EXPECT_TRUE(sphere->Raycast(Ray({20, 0, 0}, {0, 0, 1}), own, 100.0f));
    EXPECT_NEAR(own.distance, 8.0f, 2e-3f);
    // The sphere's front is 8 away, so a limit of 7 must turn the same ray into a miss.
    EXPECT_FALSE(sphere->Raycast(Ray({20, 0, 0}, {0, 0, 1}), own, 7.0f));
    // Extents are half sizes along the world axes: the turned box is 6 x 2 x 2, hence 3, 1, 1. The
    // capsule stands 6 high with radius 1, hence 1, 3, 1.
    ExpectClose(box->bounds().extents, {3, 1, 1});
    ExpectClose(capsule->bounds().extents, {1, 3, 1});
}

TEST_F(PhysicsTest, NearestVersusAllAndDistanceLimit) {
    // The walls are created out of distance order, so the nearest hit cannot come out right merely
    // by following creation order. Each is one unit deep by default, which puts the front faces at
    // 4.5, 9.5 and 14.5.
    for (float z : {5.0f, 15.0f, 10.0f}) Make<BoxCollider>("wall", {0, 0, z});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    auto all = Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}));
    std::vector<float> distances;
    for (auto& h : all) distances.push_back(h.distance);
    // Sorted here because the test does not rely on the order in which RaycastAll returns its
    // hits.
    std::sort(distances.begin(), distances.end());
    ASSERT_EQ(distances.size(), 3u);
    EXPECT_NEAR(distances[0], 4.5f, 1e-3f);
    EXPECT_NEAR(distances[1], 9.5f, 1e-3f);
    EXPECT_NEAR(distances[2], 14.5f, 1e-3f);
    EXPECT_EQ(Physics::RaycastAll(Ray({0, 0, 0}, {0, 0, 1}), 10.0f).size(), 2u);
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit, 4.0f));
    // A linecast is limited by its end point: z = 6 lies past the first face at 4.5, while z = 4
    // stops short of it.
    EXPECT_TRUE(Physics::Linecast({0, 0, 0}, {0, 0, 6}, &hit));
    EXPECT_FALSE(Physics::Linecast({0, 0, 0}, {0, 0, 4}));
    // A ray that starts inside a collider does not hit it, only what lies beyond.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 5}, {0, 0, 1}), &hit));
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
    EXPECT_EQ(Physics::RaycastAll(Ray({0, 0, 5}, {0, 0, 1})).size(), 2u);
    // A filtered cast passes the colliders it refuses: the nearest accepted one answers.
    auto far = [](const Collider& c) { return c.transform()->position().z > 7; };
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit, 100.0f, Physics::AllLayers, QueryTriggerInteraction::UseGlobal, far));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit, 9.0f, Physics::AllLayers, QueryTriggerInteraction::UseGlobal, far));
}

TEST_F(PhysicsTest, LayerMasksAndTriggerInteraction) {
    // Four colliders stand in line along the ray, each on a different combination of layer and
    // trigger flag, so the name of the first one hit shows exactly which were skipped.
    auto* ignored = Make<BoxCollider>("ignored", {0, 0, 5});
    ignored->gameObject()->SetLayer(2);
    auto* water = Make<BoxCollider>("water", {0, 0, 10});
    water->gameObject()->SetLayer(4);
    auto* trigger = Make<SphereCollider>("trigger", {0, 0, 15});
    trigger->SetIsTrigger(true);
    auto* ground = Make<BoxCollider>("ground", {0, 0, 20});

    // Returns the name of the nearest object hit under the mask, or "-" for a miss, so each rule
    // below reads as one comparison.
    auto first = [](int mask, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) -> std::string {
        RaycastHit hit;
        if (!Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit, 100.0f, mask, q)) return "-";
        return hit.gameObject()->name();
    };
    EXPECT_EQ(first(Physics::DefaultRaycastLayers), "water");  // layer 2 skipped unless named
    EXPECT_EQ(first(Physics::AllLayers), "ignored");
    EXPECT_EQ(first(1 << 0), "trigger");  // triggers are hit by default
    EXPECT_EQ(first(1 << 0, QueryTriggerInteraction::Ignore), "ground");
    // The global switch matters only for queries that pass UseGlobal. An explicit Collide still
    // hits the trigger, as checked two lines further on.
    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(first(1 << 0), "ground");
    EXPECT_EQ(first(1 << 0, QueryTriggerInteraction::Collide), "trigger");
    EXPECT_EQ(first(1 << 8), "-");
    (void)ground;
}

TEST_F(PhysicsTest, CollidersFollowTheirObjectsAndLeaveWhenDisabled) {
    auto* box = Make<BoxCollider>("box", {0, 0, 10});
    GameObject* parent = GameObject::Create("parent");
    box->transform()->SetParent(parent->transform());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit));
    parent->transform()->SetPosition({0, 0, 5});  // moved within the same frame: seen at once
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit));
    EXPECT_NEAR(hit.distance, 14.5f, 1e-3f);
    // The centre is now at z = 15 and the depth is 5, so the front face moves to 15 - 2.5 = 12.5.
    box->SetSize({1, 1, 5});
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit));
    EXPECT_NEAR(hit.distance, 12.5f, 1e-3f);

    box->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1})));
    box->SetEnabled(true);
    // Deactivating the parent must take the child's collider out of queries although the collider
    // itself stays enabled. Its bounds then collapse to zero extents.
    parent->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1})));
    EXPECT_EQ(box->bounds().extents, glm::vec3(0.0f));
    parent->SetActive(true);
    EXPECT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1})));
    GameObject* copy = Instantiate(box->gameObject());
    // The copy keeps the depth of 5, so its front is at 0.5 and it is met before the original at
    // 12.5.
    copy->transform()->SetPosition({0, 0, 3});
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit));
    EXPECT_EQ(hit.gameObject(), copy);
    // Removal has to be immediate, as the next cast runs in the same frame and must reach the
    // original again.
    DestroyImmediate(copy);
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), &hit));
    EXPECT_EQ(hit.collider, box);
}

// Writes each trigger event as "receiver event other", for example "area enter capsule". The log
// pointer must be set before the first event arrives, since Add uses it directly.
class TriggerRecorder : public Behaviour, public TriggerHandler {
public:
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(Collider* other) override { Add("enter", other); }
    void OnTriggerStay(Collider* other) override { Add("stay", other); }
    void OnTriggerExit(Collider* other) override { Add("exit", other); }

private:
    void Add(const char* what, Collider* other) {
        log->push_back(gameObject()->name() + " " + what + " " + (other ? other->gameObject()->name() : "null"));
    }
};

class TriggerTest : public PhysicsTest {
protected:
    void SetUp() override {
        // The base setup has to run first, because the objects below are created in the world it
        // prepares.
        PhysicsTest::SetUp();
        area = Make<BoxCollider>("area", {0, 0, 0});
        area->SetSize({4, 4, 4});
        area->SetIsTrigger(true);
        area->gameObject()->AddComponent<TriggerRecorder>()->log = &log;
        // The player: a kinematic body on the root, its capsule on a child.
        player = GameObject::Create("player");
        auto* body = player->AddComponent<Rigidbody>();
        body->isKinematic = true;
        body->useGravity = false;
        body->constraints = RigidbodyConstraints::FreezeAll;
        // The recorder sits with the body on the root, not on the child that owns the capsule.
        // Events therefore read "player enter area" on one side and "area enter capsule" on the
        // other, which names the collider's own object.
        player->AddComponent<TriggerRecorder>()->log = &log;
        GameObject* shape = GameObject::Create("capsule");
        shape->transform()->SetParent(player->transform());
        capsule = shape->AddComponent<CapsuleCollider>();
        // Moved after the child is attached, so the capsule goes along and starts well outside the
        // area, which ends at x = 2.
        player->transform()->SetPosition({10, 0, 0});
    }
    // One frame of 0.02 seconds, which amounts to one fixed step and so one check of the trigger
    // pairs.
    void FixedStep() { Step(1, 0.02f); }
    // Hands over the entries so far and leaves the log empty, so each expectation covers only what
    // happened since the previous call. The vector itself stays in place, which keeps the
    // recorders' pointers valid.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    BoxCollider* area = nullptr;
    GameObject* player = nullptr;
    CapsuleCollider* capsule = nullptr;
    std::vector<std::string> log;
};

TEST_F(TriggerTest, EnterStayAndExitOverFixedSteps) {
    FixedStep();
    EXPECT_TRUE(Take().empty());
    player->transform()->SetPosition({2.4f, 0, 0});  // the capsule's radius reaches x = 1.9
    FixedStep();
    EXPECT_EQ(Take(), (std::vector<std::string>{"area enter capsule", "player enter area"}));
    Step(2, 0.01f);  // one fixed step in two frames
    EXPECT_EQ(Take(), (std::vector<std::string>{"area stay capsule", "player stay area"}));
    Step(1, 0.005f);  // no fixed step this frame: nothing is checked
    EXPECT_TRUE(Take().empty());
    player->transform()->SetPosition({2.6f, 0, 0});
    // The 0.005 left over from the previous frame and this 0.015 add up to one fixed step. The
    // capsule's near side is now at 2.6 - 0.5 = 2.1, past the area's edge at 2.
    Step(1, 0.015f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"area exit capsule", "player exit area"}));
    FixedStep();
    EXPECT_TRUE(Take().empty());
}

TEST_F(TriggerTest, DisablingDeactivatingOrDestroyingMidContactSendsExitsAtOnce) {
    player->transform()->SetPosition({0, 0, 0});
    FixedStep();
    // Drops the enter events, so that the next read holds only what disabling the capsule causes.
    Take();
    capsule->SetEnabled(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"area exit capsule", "player exit area"}));
    FixedStep();
    EXPECT_TRUE(Take().empty());
    capsule->SetEnabled(true);
    EXPECT_TRUE(Take().empty());  // enters wait for the next check
    FixedStep();
    EXPECT_EQ(Take(), (std::vector<std::string>{"area enter capsule", "player enter area"}));

    area->gameObject()->SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"area exit capsule", "player exit area"}));
    area->gameObject()->SetActive(true);
    FixedStep();
    Take();
    Destroy(player);
    EXPECT_TRUE(Take().empty());  // still there until the end of the frame
    // A frame too short for a fixed step: the exits come from the object being removed at the end
    // of the frame, not from a contact check.
    Step(1, 0.001f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"area exit capsule", "player exit area"}));
    FixedStep();
    EXPECT_TRUE(Take().empty());
}

TEST_F(TriggerTest, PairsNeedATriggerAndARigidBody) {
    // Takes away the only rigid body, leaving a trigger and a collider that overlap but are both
    // static. It must be gone at once, because the very next step checks the pair.
    DestroyImmediate(player->GetComponent<Rigidbody>());
    player->transform()->SetPosition({0, 0, 0});
    FixedStep();
    EXPECT_TRUE(Take().empty());  // static trigger against a static collider: nothing
    area->SetIsTrigger(false);
    player->AddComponent<Rigidbody>();
    FixedStep();
    EXPECT_TRUE(Take().empty());  // two solid colliders: no trigger events
    // The trigger flag has now moved from the area to the capsule. One trigger on either side is
    // enough, and both sides still get their event.
    capsule->SetIsTrigger(true);
    FixedStep();
    EXPECT_EQ(Take(), (std::vector<std::string>{"area enter capsule", "player enter area"}));
    // The last trigger turned solid mid-contact: the contact still ends, once.
    capsule->SetIsTrigger(false);
    FixedStep();
    EXPECT_EQ(Take(), (std::vector<std::string>{"area exit capsule", "player exit area"}));
    FixedStep();
    EXPECT_TRUE(Take().empty());
}

}  // namespace

namespace {

class Physics2DTest : public testing_support::WorldFixture {
protected:
    // Same idea as the 3D helper, kept in the xy plane: z position is 0, z scale is 1, and the
    // turn is about z alone. Objects go on layer 5 by default, the layer that the casts below
    // select with 1 << 5.
    template <class C>
    C* Flat(const char* name, glm::vec2 at, glm::vec2 scale, float zDegrees, int layer = 5) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetPosition({at, 0});
        go->transform()->SetLocalScale({scale, 1});
        go->transform()->SetRotation(Quaternions::Euler({0, 0, zDegrees}));
        return go->AddComponent<C>();
    }
};

TEST_F(Physics2DTest, LineCastsMeetTurnedScaledBoxesAndCircles) {
    // Box 2 x 1 under scale (2, 1), turned 90 degrees: 1 wide, 4 high.
    Flat<BoxCollider2D>("post", {0, 0}, {2, 1}, 90)->size = {2, 1};
    Flat<CircleCollider2D>("ball", {10, 0}, {4, 2}, 0);  // radius 0.5 x 4 = 2
    // Covers x from 0 to 10 and y from -5 to 5, so the line at x = 0.7 starts inside it. That case
    // can only miss if the mask really leaves layer 0 out.
    Flat<BoxCollider2D>("elsewhere", {5, 0}, {1, 1}, 0, 0)->size = {10, 10};  // layer 0: not in the mask

    struct Case {
        glm::vec2 from, to;
        const char* hit;
        glm::vec2 point, normal;
    } cases[] = {
        {{-5, 0.5f}, {5, 0.5f}, "post", {-0.5f, 0.5f}, {-1, 0}},
        {{0, -5}, {0, 5}, "post", {0, -2}, {0, -1}},
        {{0.7f, -5}, {0.7f, 5}, nullptr, {}, {}},
        {{10, -5}, {10, 5}, "ball", {10, -2}, {0, -1}},
        {{0, 0.5f}, {0, 9}, "post", {0, 0.5f}, {0, -1}},  // starts inside: hit where it starts
    };
    for (const auto& c : cases) {
        RaycastHit2D hit = Physics2D::Linecast(c.from, c.to, 1 << 5);
        ASSERT_EQ(bool(hit), c.hit != nullptr) << c.from.x << "," << c.from.y;
        if (!hit) {
            // A miss must also leave the point at zero, not at the end of the line.
            EXPECT_EQ(hit.point, glm::vec2(0.0f));
            continue;
        }
        EXPECT_EQ(hit.transform()->gameObject()->name(), c.hit);
        EXPECT_NEAR(hit.point.x, c.point.x, 1e-4f);
        EXPECT_NEAR(hit.point.y, c.point.y, 1e-4f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f);
        EXPECT_NEAR(hit.distance, glm::length(hit.point - c.from), 1e-4f);
    }
    // With this off, the post that contains the start point is passed over, so the same line that
    // hit it above now finds nothing.
    Physics2D::SetQueriesStartInColliders(false);
    EXPECT_FALSE(Physics2D::Linecast({0, 0.5f}, {0, 9}, 1 << 5));
    // At x = 4 the line passes between the post, which ends at 0.5, and the ball, which begins at
    // 8. With the default layers it meets the large box, whose top is at y = 5; the start at y = 8
    // is outside, so the switch above plays no part.
    EXPECT_FALSE(Physics2D::Linecast({4, 8}, {4, -8}, 1 << 5));
    EXPECT_EQ(Physics2D::Linecast({4, 8}, {4, -8}, Physics2D::DefaultRaycastLayers).transform()->gameObject()->name(), "elsewhere");
    // The ball's radius is 2, so 1.9 above its centre is inside and 2.1 is outside, where the
    // answer is null.
    EXPECT_EQ(Physics2D::OverlapPoint({10, 1.9f}, 1 << 5)->gameObject()->name(), "ball");
    EXPECT_EQ(Physics2D::OverlapPoint({10, 2.1f}, 1 << 5), nullptr);
}

}  // namespace
