/*
 * Tests the life of game objects and their behaviours: hook order, activation, deferred and
 * immediate destruction, cloning, lookups, transforms, frame time, scenes, world hooks and
 * services. Small behaviours write their hooks into a shared event list through g_events, or count
 * them, and the tests compare the result after stepping the world frame by frame. The fixture
 * points g_events at its own list before a test body runs, since the hooks use the pointer
 * unchecked. Many tests are tables whose rows build on the state the row before left, so the order
 * of such rows matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

#include "engine/maths.h"
#include "engine/object.h"
#include "engine/world.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

// A global because AddComponent and Instantiate make the behaviours themselves, leaving no place
// to hand in a list. It must be set before a logging behaviour wakes.
std::vector<std::string>* g_events = nullptr;

// Logs its one-off hooks with the object's name in front and counts its frame hooks, so order and
// number can be checked apart. A clone logs under its own object's name.
class Probe : public Behaviour {
public:
    // Plain data, changed from its default in the cloning test to show that fields are copied.
    std::string tagName = "p";
    void Awake() override { g_events->push_back(name() + ".Awake"); }
    void OnEnable() override { g_events->push_back(name() + ".OnEnable"); }
    void Start() override { g_events->push_back(name() + ".Start"); }
    void Update() override { ++updates; }
    void LateUpdate() override { ++lateUpdates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { g_events->push_back(name() + ".OnDisable"); }
    void OnDestroy() override { g_events->push_back(name() + ".OnDestroy"); }
    int updates = 0, lateUpdates = 0, fixedUpdates = 0;
};

// Adds a probe to another object during its own update.
class Spawner : public Behaviour {
public:
    // The guard makes this happen in one update only; otherwise each frame would add another
    // object of the same name.
    void Update() override {
        if (!spawned) spawned = GameObject::Create("spawned")->AddComponent<Probe>();
    }
    Probe* spawned = nullptr;
};

class ObjectTest : public testing_support::WorldFixture {
protected:
    // The base set-up runs first; the list is then connected before a test can add a probe.
    // Registering the class makes it reachable by the name "Probe".
    void SetUp() override {
        WorldFixture::SetUp();
        g_events = &events;
        ComponentTypes::Register<Probe>("Probe");
    }
    std::vector<std::string> events;
};

TEST_F(ObjectTest, AddOnActiveObjectRunsAwakeThenEnableInsideTheCall) {
    auto* go = GameObject::Create("a");
    go->AddComponent<Probe>();
    // Read before any Step, so both hooks must have run inside AddComponent, while Start is still
    // waiting.
    EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Step();
    EXPECT_EQ(events.back(), "a.Start");
}

TEST_F(ObjectTest, AwakeOnInactiveObjectWaitsForActivation) {
    auto* go = GameObject::Create("a");
    go->SetActive(false);
    auto* p = go->AddComponent<Probe>();
    // Being added is not enough: on an inactive object even Awake is held back.
    EXPECT_TRUE(events.empty());
    Step(2);
    EXPECT_EQ(p->updates, 0);
    go->SetActive(true);
    // Activation runs the held hooks at once, before SetActive returns.
    EXPECT_EQ(events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Step();
    EXPECT_EQ(p->updates, 1);
}

TEST_F(ObjectTest, StartRunsBeforeFirstUpdateAndLateSpawnsStartNextFrame) {
    auto* spawner = GameObject::Create("s")->AddComponent<Spawner>();
    Step();  // spawner starts and updates, creating the probe during the update phase
    ASSERT_NE(spawner->spawned, nullptr);
    // The probe came into being in the middle of the update phase and must not be picked up by
    // that same pass.
    EXPECT_EQ(spawner->spawned->updates, 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "spawned.Start"), 0);
    Step();
    EXPECT_EQ(std::count(events.begin(), events.end(), "spawned.Start"), 1);
    EXPECT_EQ(spawner->spawned->updates, 1);
    // A total of one after two frames shows that the late update of the frame it was made in was
    // skipped as well.
    EXPECT_EQ(spawner->spawned->lateUpdates, 1);
}

// Switching a parent off disables what lies below it without touching the children's own setting,
// which is why they come back with it.
TEST_F(ObjectTest, DeactivationDisablesHierarchyAndReactivationEnables) {
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    parent->AddComponent<Probe>();
    child->AddComponent<Probe>();
    // Drops the Awake and OnEnable entries from the set-up, so the list holds just what SetActive
    // causes.
    events.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    // The parent comes first here, unlike destruction, where the children go first.
    EXPECT_EQ(events, (std::vector<std::string>{"parent.OnDisable", "child.OnDisable"}));
    events.clear();
    parent->SetActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"parent.OnEnable", "child.OnEnable"}));
}

TEST_F(ObjectTest, DestroyIsDeferredChildrenFirstAndHandlesReadAbsent) {
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(parent->transform());
    auto* p = parent->AddComponent<Probe>();
    child->AddComponent<Probe>();
    // Handles that read as empty once their object is gone; the raw pointers must not be used
    // after that.
    Ref<GameObject> parentRef(parent), childRef(child);
    Ref<Probe> probeRef(p);
    // Lets the probes start first, so that Destroy meets behaviours that are already running.
    Step();
    events.clear();
    Destroy(parent);
    EXPECT_TRUE(parentRef);  // still answers until the end of the frame
    // Lookups pass over a marked object at once, although its handle still answers.
    EXPECT_EQ(GameObject::Find("parent"), nullptr);
    Step();
    // Each object finishes both of its hooks before the next one begins, so the child is gone by
    // the time the parent is disabled.
    EXPECT_EQ(events, (std::vector<std::string>{"child.OnDisable", "child.OnDestroy", "parent.OnDisable",
                                                "parent.OnDestroy"}));
    EXPECT_TRUE(parentRef == nullptr);
    EXPECT_TRUE(childRef == nullptr);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(probeRef.get(), nullptr);
}

TEST_F(ObjectTest, DestroyImmediateAndComponentDestroy) {
    auto* go = GameObject::Create("a");
    auto* p = go->AddComponent<Probe>();
    Ref<Probe> ref(p);
    // Removing a component this way empties its handle and its place on the object inside the
    // call, with no frame in between.
    DestroyImmediate(p);
    EXPECT_FALSE(ref);
    EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
    Ref<GameObject> goRef(go);
    DestroyImmediate(go);
    EXPECT_FALSE(goRef);
}

// The copy is a tree of its own: fields, layer and local pose are carried over, and the hooks run
// from the root down.
TEST_F(ObjectTest, InstantiateClonesTreeAndRunsHooksParentsFirst) {
    auto* tmpl = GameObject::Create("tmpl");
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(tmpl->transform());
    child->transform()->SetLocalPosition({1, 2, 3});
    auto* probe = child->AddComponent<Probe>();
    probe->tagName = "copied";
    // Added after the child's probe on purpose of the check below: the hooks must follow the tree
    // and not the order in which the components were added.
    tmpl->AddComponent<Probe>();
    tmpl->SetLayer(5);
    events.clear();
    GameObject* copy = Instantiate(tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "tmpl(Clone)");
    EXPECT_EQ(copy->layer(), 5);
    // Only the root's name gains the suffix, so the child is still found under its old name.
    Transform* c = copy->transform()->Find("child");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(c->GetComponent<Probe>()->tagName, "copied");
    // Equal data but another component: the copy must not share the original's.
    EXPECT_NE(c->GetComponent<Probe>(), probe);
    EXPECT_EQ(events, (std::vector<std::string>{"tmpl(Clone).Awake", "tmpl(Clone).OnEnable", "child.Awake",
                                                "child.OnEnable"}));
}

TEST_F(ObjectTest, InstantiateGivesTheClonesOfTheNamedPartsOfTheOriginal) {
    auto* tmpl = GameObject::Create("tmpl");
    auto* child = GameObject::Create("child");
    child->transform()->SetParent(tmpl->transform());
    auto* probe = child->AddComponent<Probe>();
    auto* parent = GameObject::Create("parent");
    auto* outside = GameObject::Create("outside");
    // Covers a component, a game object, a transform, an object outside the tree and a null. Each
    // answer is expected at the same index in clones.
    const Object* originals[] = {probe, child, tmpl->transform(), outside, nullptr};
    Object* clones[5] = {};
    GameObject* copy = Instantiate(tmpl, parent->transform(), originals, clones);
    ASSERT_NE(copy, nullptr);
    // The parent passed in becomes the parent of the copy's root.
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    Transform* c = copy->transform()->Find("child");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(clones[0], c->GetComponent<Probe>());
    EXPECT_EQ(clones[1], c->gameObject());
    EXPECT_EQ(clones[2], copy->transform());
    EXPECT_EQ(clones[3], nullptr);  // not part of the copied tree
    EXPECT_EQ(clones[4], nullptr);
}

// An index past the end means last and a negative one means first. The rows are cumulative: each
// starts from the order the row before left.
TEST_F(ObjectTest, SiblingIndicesMoveOneChildAndClampToTheEnds) {
    auto* parent = GameObject::Create("parent");
    for (const char* name : {"a", "b", "c", "d"}) GameObject::Create(name)->transform()->SetParent(parent->transform());
    // Joins the one-letter names into a word, so a whole order can be compared at once.
    auto order = [&] {
        std::string out;
        for (Transform* c : parent->transform()->children()) out += c->gameObject()->name();
        return out;
    };
    // The index counts places after the child is taken out: moving a to 2 in "adbc" first leaves
    // "dbc", then gives "dbac". Moving b to 2 or c to 3 changes nothing, as they are there
    // already.
    const struct {
        const char* child;
        int index;
        const char* after;
    } moves[] = {{"d", 1, "adbc"}, {"a", 10, "dbca"}, {"a", -3, "adbc"}, {"b", 2, "adbc"}, {"c", 3, "adbc"}, {"a", 2, "dbac"}};
    for (const auto& m : moves) {
        parent->transform()->Find(m.child)->SetSiblingIndex(m.index);
        EXPECT_EQ(order(), m.after) << m.child << " to " << m.index;
    }
    EXPECT_EQ(parent->transform()->Find("a")->GetSiblingIndex(), 2);
    // Reversing the children from an index on: fewer than two there leave the order as it is.
    const std::pair<int, const char*> reversals[] = {{1, "dcab"}, {3, "dcab"}, {9, "dcab"}, {-1, "dcab"}, {0, "bacd"}};
    // Starts from "dbac": from index 1 the part "bac" turns into "cab". A negative start is not
    // clamped to 0; it leaves the order alone, while 0 reverses all four.
    for (auto [first, after] : reversals) {
        parent->transform()->ReverseChildren(first);
        EXPECT_EQ(order(), after) << "from " << first;
    }
}

// Compares global lookups, which take a path or a bare name at any depth, with those that start
// from one object.
TEST_F(ObjectTest, LookupsByNamePathTagAndType) {
    auto* root = GameObject::Create("UI");
    auto* a = GameObject::Create("a");
    a->transform()->SetParent(root->transform());
    auto* b = GameObject::Create("b");
    b->transform()->SetParent(a->transform());
    b->SetTag("Player");
    b->AddComponent<Probe>();
    EXPECT_EQ(GameObject::Find("UI/a/b"), b);
    EXPECT_EQ(GameObject::Find("b"), b);
    EXPECT_EQ(GameObject::FindWithTag("Player"), b);
    EXPECT_EQ(FindObjectOfType<Probe>(), b->GetComponent<Probe>());
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), b->GetComponent<Probe>());
    EXPECT_EQ(b->GetComponent("Probe"), b->GetComponent<Probe>());
    // Switches off a, which hides b below it from the global lookups although b itself is still
    // set active.
    a->SetActive(false);
    EXPECT_EQ(GameObject::Find("b"), nullptr);
    EXPECT_EQ(root->transform()->Find("a/b"), b->transform());  // transform lookups see inactive ones
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
    // Passing true includes components on inactive objects.
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 1u);
}

namespace names {
// The classes sit in a namespace that must not show up in the type name: names::Alpha reads as
// "Alpha" without being registered.
class Alpha : public Behaviour {};
class Beta : public Behaviour {};
class Renamed : public Behaviour {};
// Not registered itself, while its base is, so a lookup that fell back to the base's name would be
// caught.
class DerivedProbe : public Probe {};
}  // namespace names

TEST_F(ObjectTest, TypeNamesStayValidAndLookupsByNameMatchTheExactType) {
    // A registered name replaces the class name: the component answers to "UI_Renamed" and no
    // longer to "Renamed".
    ComponentTypes::Register<names::Renamed>("UI_Renamed");
    auto* go = GameObject::Create("a");
    auto* alpha = go->AddComponent<names::Alpha>();
    auto* beta = go->AddComponent<names::Beta>();
    auto* renamed = go->AddComponent<names::Renamed>();
    auto* derived = go->AddComponent<names::DerivedProbe>();
    // Both views are taken before either is compared; a buffer shared between the calls would make
    // the first read as the second.
    std::string_view a = alpha->TypeName(), b = beta->TypeName();
    EXPECT_EQ(a, "Alpha");  // both names held at once
    EXPECT_EQ(b, "Beta");
    EXPECT_EQ(renamed->TypeName(), "UI_Renamed");
    struct Case {
        const char* name;
        Component* expected;
    } cases[] = {
        {"Alpha", alpha}, {"Beta", beta}, {"UI_Renamed", renamed}, {"Renamed", nullptr},
        {"DerivedProbe", derived}, {"Probe", nullptr},  // a registered base name is not its subclass
        {"Transform", go->transform()}, {"", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(go->GetComponent(c.name), c.expected) << c.name;
}

// With true the local pose is recomputed so the world pose stays; with false the local pose stays
// and the world pose moves.
TEST_F(ObjectTest, WorldPoseSurvivesReparentingWhenAsked) {
    auto* parent = GameObject::Create("p");
    parent->transform()->SetLocalPosition({10, 0, 0});
    parent->transform()->SetLocalScale({2, 2, 2});
    auto* child = GameObject::Create("c");
    child->transform()->SetLocalPosition({1, 1, 1});
    child->transform()->SetParent(parent->transform(), true);
    EXPECT_NEAR(child->transform()->position().x, 1.0f, 1e-5f);
    // Undoes the parent's shift and scale: (1 - 10) / 2 = -4.5.
    EXPECT_NEAR(child->transform()->localPosition().x, -4.5f, 1e-5f);
    auto* other = GameObject::Create("o");
    other->transform()->SetLocalPosition({1, 1, 1});
    other->transform()->SetParent(parent->transform(), false);
    // The local value is now read inside the parent: 10 + 2 * 1 = 12.
    EXPECT_NEAR(other->transform()->position().x, 12.0f, 1e-5f);
}

// Reports the index of the component that is off, next to whatever trace the caller has set.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST_F(ObjectTest, EulerAnglesTurnZThenXThenYAndReadBackInZeroTo360) {
    // Axes of Ry(45) Rx(30) Rz(60), worked out by hand: forward does not depend on z, up and
    // right do; any other order moves them.
    Transform* t = GameObject::Create("t")->transform();
    t->SetLocalEulerAngles({30, 45, 60});
    // Worked through: x 30 takes forward to (0, -0.5, 0.866), and y 45 then splits the 0.866
    // evenly between x and z, 0.612 each.
    ExpectNear(t->forward(), {0.612372f, -0.5f, 0.612372f});
    ExpectNear(t->up(), {-0.435596f, 0.433013f, 0.789149f});
    ExpectNear(t->right(), {0.659739f, 0.75f, -0.047367f});
    ExpectNear(t->localEulerAngles(), {30, 45, 60});

    // The angles set and those expected back, which differ where another triple in range names the
    // same turn. In the last row, at the pole, y reads 30 - 20 = 10 and z reads 0.
    struct Case {
        glm::vec3 set, readBack;
    } cases[] = {
        {{0, -90, 0}, {0, 270, 0}},       // a negative yaw
        {{-30, 0, -45}, {330, 0, 315}},
        {{0, 360, 720}, {0, 0, 0}},
        {{100, 0, 0}, {80, 180, 180}},     // past the pole: the same turn, other angles
        {{90, 30, 20}, {90, 10, 0}},       // at the pole y takes what is left of z about the vertical
    };
    for (const auto& c : cases) {
        t->SetLocalEulerAngles(c.set);
        SCOPED_TRACE(testing::Message() << c.set.x << "," << c.set.y << "," << c.set.z);
        glm::vec3 back = t->localEulerAngles();
        ExpectNear(back, c.readBack, 2e-3f);
        // Turning by the angles read back must give the transform's own axes; this holds even in
        // the rows where the angles differ from those set.
        ExpectNear(Quaternions::Euler(back) * glm::vec3(0, 0, 1), t->forward());
        ExpectNear(Quaternions::Euler(back) * glm::vec3(0, 1, 0), t->up());
    }

    // World angles go through the parent's rotation.
    Transform* parent = GameObject::Create("parent")->transform();
    parent->SetEulerAngles({0, 90, 0});
    t->SetParent(parent, false);
    t->SetLocalEulerAngles({0, 90, 0});
    // Both turns are about y, so they add: 90 + 90 = 180.
    ExpectNear(t->eulerAngles(), {0, 180, 0}, 2e-3f);
    t->SetEulerAngles({0, -45, 0});
    // The parent's 90 is taken off the world angle: -45 - 90 = -135, which reads as 225.
    ExpectNear(t->localEulerAngles(), {0, 225, 0}, 2e-3f);
}

// The world matrix composed from the local poses, without any cache.
glm::mat4 ComposedWorld(const Transform* t) {
    // Scale is applied first, then rotation, then translation. Swapping the factors would scale or
    // turn the offset as well.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), t->localPosition()) * glm::mat4_cast(t->localRotation()) *
                      glm::scale(glm::mat4(1.0f), t->localScale());
    // Goes up to the root by recursion, so the outermost parent's matrix ends up leftmost.
    return t->parent() ? ComposedWorld(t->parent()) * local : local;
}

TEST_F(ObjectTest, CachedWorldValuesFollowEveryChangeAtOrAboveATransform) {
    // root -> a -> a1 -> a2, root -> b: each step changes one transform, then every world value
    // must match the one composed afresh (reads in between leave parts of the tree cached).
    std::vector<Transform*> t;
    // The steps below use these indices: 0 root, 1 a, 2 a1, 3 a2, 4 b.
    for (const char* name : {"root", "a", "a1", "a2", "b"}) t.push_back(GameObject::Create(name)->transform());
    t[1]->SetParent(t[0]);
    t[2]->SetParent(t[1]);
    t[3]->SetParent(t[2]);
    t[4]->SetParent(t[0]);
    // The steps share one tree and build on each other; those that just read are there to leave
    // some branches cached and others stale before the next change.
    std::vector<std::function<void()>> steps = {
        [&] { t[0]->SetLocalPosition({1, 2, 3}); },
        [&] { (void)t[3]->position(); },  // caches the a branch only
        [&] { t[1]->SetLocalRotation(Quaternions::Euler({0, 90, 0})); },
        [&] { (void)t[4]->rotation(); },  // caches root and b, a stays stale
        [&] { t[0]->SetLocalScale({2, 2, 2}); },
        [&] { t[2]->SetLocalEulerAngles({30, 0, 0}); },
        [&] { t[3]->SetPosition({5, 5, 5}); },
        [&] { t[2]->SetParent(t[4], true); },  // the branch moves under b, keeping its pose
        [&] { ExpectNear(t[3]->position(), {5, 5, 5}, 1e-3f); },
        [&] { t[4]->SetRotation(Quaternions::Euler({0, 0, 45})); },
        [&] { t[2]->SetParent(t[0], false); },
        [&] { t[0]->SetLocalPosition({0, 0, 0}); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i]();
        // The place alone, read first while poses are stale, is the full pose's to the bit.
        std::vector<glm::vec3> placeOnly;
        // Must come before the position() calls: those may refresh the cached poses, and the stale
        // case would go untested.
        for (const Transform* x : t) placeOnly.push_back(x->PositionOnly());
        // Exact equality, as both ways of reading the place are expected to do the same
        // arithmetic.
        for (size_t k = 0; k < t.size(); ++k) EXPECT_EQ(placeOnly[k], t[k]->position()) << "after step " << i << ", " << k;
        for (const Transform* x : t) {
            SCOPED_TRACE(testing::Message() << "after step " << i << ", " << x->gameObject()->name());
            glm::mat4 expected = ComposedWorld(x);
            // glm matrices are indexed by column, then row. The ASSERT ends the test at the first
            // wrong entry, since later steps would repeat the same failure.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) ASSERT_NEAR(x->localToWorldMatrix()[c][r], expected[c][r], 1e-4f);
            ExpectNear(x->position(), glm::vec3(expected[3]));
            // A round trip through the matrix and its inverse catches an inverse left stale after
            // a change.
            ExpectNear(x->InverseTransformPoint(x->TransformPoint({1, 2, 3})), {1, 2, 3}, 1e-3f);
            // The third column is the forward axis times the scale, so it is normalised before
            // comparing.
            ExpectNear(x->forward(), glm::normalize(glm::vec3(expected[2])));
        }
    }
}

TEST_F(ObjectTest, HasChangedIsSetByAnyChangeAtOrAboveAndClearedOnlyByItsReader) {
    Transform* parent = GameObject::Create("parent")->transform();
    Transform* child = GameObject::Create("child")->transform();
    Transform* other = GameObject::Create("other")->transform();
    child->SetParent(parent);
    EXPECT_TRUE(child->hasChanged());  // new transforms start changed
    // Clears all three flags before each case, so a flag found set comes from that case's change
    // alone.
    auto clearAll = [&] {
        for (Transform* x : {parent, child, other}) x->SetHasChanged(false);
    };
    // The expected flags depend on the cases before: the child moves under other partway through,
    // and from then on changes to its old parent must not reach it.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool parentChanged, childChanged;
    } cases[] = {
        {"reads", [&] { (void)child->position(); (void)parent->lossyScale(); }, false, false},
        {"parent position", [&] { parent->SetPosition({1, 0, 0}); }, true, true},
        {"parent rotation", [&] { parent->SetEulerAngles({0, 10, 0}); }, true, true},
        {"child scale", [&] { child->SetLocalScale({3, 3, 3}); }, false, true},
        {"child moved out", [&] { child->SetParent(other); }, false, true},
        {"parent flag set by hand", [&] { parent->SetHasChanged(true); }, true, false},
        {"old parent moved", [&] { parent->SetLocalPosition({2, 0, 0}); }, true, false},
        {"new parent moved", [&] { other->SetLocalPosition({2, 0, 0}); }, false, true},
    };
    for (const auto& c : cases) {
        clearAll();
        c.change();
        EXPECT_EQ(parent->hasChanged(), c.parentChanged) << c.what;
        EXPECT_EQ(child->hasChanged(), c.childChanged) << c.what;
    }
    // A reader that does not clear the flag sees it stay set through later frames.
    clearAll();
    // The parent stood at x 2 after the last cases, so this is a real change of place.
    parent->SetLocalPosition({0, 0, 0});
    Step(2);
    EXPECT_TRUE(parent->hasChanged());
    // Stepping the world must not set flags by itself.
    EXPECT_FALSE(other->hasChanged());
}

TEST_F(ObjectTest, FixedUpdatesFollowAccumulatedScaledTime) {
    auto* p = GameObject::Create("a")->AddComponent<Probe>();
    Step();  // start
    // Forgets what the starting frame may have counted, so the next frame is measured alone.
    p->fixedUpdates = 0;
    world->time().timeScale = 1;
    Step(1, 0.1f);  // 0.1 / 0.02 = 5 fixed steps
    EXPECT_EQ(p->fixedUpdates, 5);
    world->time().timeScale = 0;
    Step(1, 0.1f);
    // With a time scale of 0 no scaled time builds up, so the count stays at 5.
    EXPECT_EQ(p->fixedUpdates, 5);
}

TEST_F(ObjectTest, ScaledFrameTimeIsCappedUnscaledIsNot) {
    world->time().timeScale = 2;
    Step(1, 1.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f);
    // The frame time is cut to a third of a second before the scale of 2 is applied, hence 2/3.
    // Capping after scaling would give 1/3.
    EXPECT_FLOAT_EQ(Time::deltaTime(), 2.0f / 3.0f);
    // The clock follows the full second, not the capped or scaled time.
    EXPECT_EQ(clock.MonotonicMillis(), 1000);
}

TEST_F(ObjectTest, FixedStepsRunWhenTheAccumulatedTimeReachesTheStepExactly) {
    auto* p = GameObject::Create("a")->AddComponent<Probe>();
    Step();
    world->time().fixedDeltaTime = 0.25f;  // binary fractions: the sums are exact
    // Drops what the first Step left over; any remainder would bring the fixed steps forward.
    world->time().fixedAccumulator = 0;
    p->fixedUpdates = 0;
    // The total is cumulative. The two eighths together reach 0.25 and give the second step; then
    // 0.0625 + 0.3125 = 0.375 gives the third and leaves 0.125.
    struct Case {
        float dt;
        int total;
    } cases[] = {{0.25f, 1}, {0.125f, 1}, {0.125f, 2}, {0.0625f, 2}, {0.3125f, 3}};
    for (const auto& c : cases) {
        Step(1, c.dt);
        EXPECT_EQ(p->fixedUpdates, c.total) << "after " << c.dt;
    }
}

TEST_F(ObjectTest, FrameTimesThatAreNotFiniteAreRefusedAndTheClocksStayExact) {
    Step(3, 0.25f);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float dt : bad) {
        // Clears the log so the message has to come from this frame and not from the bad value
        // before it.
        log.Clear();
        Step(1, dt);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "refused a frame time")) << dt;
        // A refused frame time counts as 0, so NaN or infinity cannot get into the sums, where it
        // would stay for good.
        EXPECT_EQ(Time::deltaTime(), 0.0f);
    }
    EXPECT_EQ(Time::frameCount(), 6u);  // the frames ran
    // Just the three good frames of 0.25 count, and as binary fractions they add up without error.
    EXPECT_EQ(Time::timeAsDouble(), 0.75);
    EXPECT_EQ(world->time().realtimeSinceStartup, 0.75);
    EXPECT_EQ(clock.MonotonicMillis(), 750);
    Time::SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "refused a time scale"));
    Step(1, 0.25f);
    // A quarter second adds exactly 0.25, which shows that the refused scale left the old one of 1
    // in force.
    EXPECT_EQ(Time::timeAsDouble(), 1.0);
}

TEST_F(ObjectTest, TheDrivenClockAddsUpFrameTimesWithoutRounding) {
    // A row checks the sum over many frames. Ten frames of 0.4 ms make 4 ms, but rounding each to
    // whole milliseconds would add 0 every time.
    struct Case {
        float dt;
        int frames;
        int64_t millis;
    } cases[] = {
        {1.0f / 60.0f, 600, 10000},  // whole milliseconds per step would make 10,200
        {0.0004f, 10, 4},
        {1.0f / 30.0f, 90, 3000},
    };
    for (const auto& c : cases) {
        // The rows share one clock, so each is measured from where the last one ended.
        int64_t mono = clock.MonotonicMillis(), utc = clock.UtcMillis();
        Step(c.frames, c.dt);
        EXPECT_EQ(clock.MonotonicMillis() - mono, c.millis) << c.dt;
        EXPECT_EQ(clock.UtcMillis() - utc, c.millis) << c.dt;
    }
}

// A behaviour that runs an action from its destroy hook.
class DestroyHook : public Behaviour {
public:
    // Set by the test and left empty on objects that should merely log; it receives the behaviour
    // so it can reach its own object and parent.
    std::function<void(DestroyHook&)> then;
    void OnDestroy() override {
        // Logged before the action runs, so a second entry into the hook would show up as a second
        // line.
        g_events->push_back(name() + ".OnDestroy");
        if (then) then(*this);
    }
};

// Destruction asked for from inside a destroy hook meets objects that are already half gone.
// Whatever the route, both objects must end and each hook must run once.
TEST_F(ObjectTest, DestroyHooksThatDestroyAgainRunEachHookOnce) {
    struct Case {
        const char* what;
        std::function<void(DestroyHook&)> childHook;
        // Chooses where destruction starts: at the child, at once, or at the parent, at the end of
        // the frame.
        bool destroyChildAlone;
    } cases[] = {
        {"the child destroys its parent while the parent's tree goes",
         [](DestroyHook& h) { DestroyImmediate(h.transform()->parent()->gameObject()); }, false},
        {"the child, destroyed alone, destroys its parent",
         [](DestroyHook& h) { DestroyImmediate(h.transform()->parent()->gameObject()); }, true},
        {"the child destroys itself and its component again",
         [](DestroyHook& h) {
             // The component, its object at once, and its object again deferred: three requests
             // for something already being destroyed.
             DestroyImmediate(&h);
             DestroyImmediate(h.gameObject());
             Destroy(h.gameObject());
         },
         true},
        {"the child asks for a deferred destroy of its parent", [](DestroyHook& h) { Destroy(h.transform()->parent()->gameObject()); }, false},
    };
    for (const auto& c : cases) {
        events.clear();
        auto* parent = GameObject::Create("parent");
        auto* child = GameObject::Create("child");
        child->transform()->SetParent(parent->transform());
        parent->AddComponent<DestroyHook>();
        child->AddComponent<DestroyHook>()->then = c.childHook;
        // Handles instead of the raw pointers, since either object may be gone after the next
        // lines.
        Ref<GameObject> parentRef(parent), childRef(child);
        if (c.destroyChildAlone)
            DestroyImmediate(child);
        else
            Destroy(parent);
        Step();
        // When the child destroys just itself the parent is still alive here, so it is destroyed
        // now and the checks below hold for all rows.
        if (parentRef) Destroy(parentRef.get());
        Step();
        EXPECT_FALSE(parentRef) << c.what;
        EXPECT_FALSE(childRef) << c.what;
        EXPECT_EQ(std::count(events.begin(), events.end(), "child.OnDestroy"), 1) << c.what;
        EXPECT_EQ(std::count(events.begin(), events.end(), "parent.OnDestroy"), 1) << c.what;
    }
}

// An object counts as being destroyed when it, or something above it, was asked for. Moving it
// elsewhere therefore changes the answer, unless it was asked for itself.
TEST_F(ObjectTest, TheDestroyingMarkCoversASubtreeAndFollowsAChildMovedOut) {
    auto* root = GameObject::Create("root");
    auto* mid = GameObject::Create("mid");
    auto* leaf = GameObject::Create("leaf");
    auto* asked = GameObject::Create("asked");
    auto* other = GameObject::Create("other");
    mid->transform()->SetParent(root->transform());
    leaf->transform()->SetParent(mid->transform());
    asked->transform()->SetParent(mid->transform());
    for (auto* go : {mid, leaf, asked}) go->SetTag("Marked");
    mid->AddComponent<Probe>();
    // Asked for on its own, before the root, so it carries its own mark besides the one it gets
    // from above.
    Destroy(asked);
    Destroy(root);
    for (auto* go : {root, mid, leaf, asked}) EXPECT_TRUE(go->IsDestroying()) << go->name();
    // The subtree is hidden from lookups by name, path, tag and type, not just the root that was
    // named.
    EXPECT_EQ(GameObject::Find("leaf"), nullptr);
    EXPECT_EQ(GameObject::Find("root/mid/leaf"), nullptr);
    EXPECT_EQ(GameObject::FindWithTag("Marked"), nullptr);
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);

    mid->transform()->SetParent(other->transform());  // out of the marked tree, before the frame ends
    EXPECT_FALSE(mid->IsDestroying());
    EXPECT_FALSE(leaf->IsDestroying());
    EXPECT_TRUE(asked->IsDestroying());  // asked for by name
    // The lookups find the rescued branch again at its new path, within the same frame.
    EXPECT_EQ(GameObject::Find("other/mid/leaf"), leaf);
    EXPECT_EQ(GameObject::FindWithTag("Marked"), mid);
    EXPECT_EQ(FindObjectOfType<Probe>(), mid->GetComponent<Probe>());

    auto* joined = GameObject::Create("joined");
    joined->transform()->SetParent(root->transform());  // into it: goes with it
    EXPECT_TRUE(joined->IsDestroying());
    Ref<GameObject> rootRef(root), joinedRef(joined), askedRef(asked);
    Step();
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(joinedRef);
    EXPECT_FALSE(askedRef);
    EXPECT_EQ(GameObject::Find("leaf"), leaf);
    // Only leaf is left under mid, because asked was destroyed although its parent was saved.
    EXPECT_EQ(mid->transform()->childCount(), 1);
}

// Awake does not depend on the enabled flag, but OnEnable and Start do; Start then runs once in
// the behaviour's life however often it is switched.
TEST_F(ObjectTest, StartAndEnableWaitForADisabledBehaviourToBeEnabled) {
    struct Case {
        const char* what;
        std::function<Probe*(GameObject*)> add;
        // How often OnEnable ran before the test enables the probe: once if it was added enabled
        // and then switched off, otherwise not at all.
        int enablesBefore;
    } cases[] = {
        {"disabled in the frame it was added",
         [](GameObject* go) {
             auto* p = go->AddComponent<Probe>();
             p->SetEnabled(false);
             return p;
         },
         1},
        {"added disabled",
         [](GameObject* go) {
             // Built outside the object so it can be disabled before Attach, which AddComponent
             // gives no chance to do.
             auto made = std::make_unique<Probe>();
             made->SetEnabled(false);
             return static_cast<Probe*>(go->Attach(std::move(made)));
         },
         0},
        {"cloned disabled",
         [](GameObject* go) {
             auto* tmpl = GameObject::Create("tmpl");
             // The template is switched off before it gets its probe, so that probe stays asleep
             // and the single Awake counted below belongs to the copy.
             tmpl->SetActive(false);
             tmpl->AddComponent<Probe>()->SetEnabled(false);
             GameObject* copy = Instantiate(tmpl, go->transform());
             // The copy takes over the template's inactive state, so it has to be switched on
             // before its probe can wake.
             copy->SetActive(true);
             return copy->GetComponent<Probe>();
         },
         0},
    };
    // Each case has one probe: its hooks are counted whatever its object is named.
    auto count = [&](const std::string& hook) {
        return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.ends_with(hook); });
    };
    for (const auto& c : cases) {
        auto* go = GameObject::Create("a");
        events.clear();
        Probe* p = c.add(go);
        // Two frames, so a Start or update that came merely a frame late would be noticed too.
        Step(2);
        EXPECT_EQ(count(".Awake"), 1) << c.what;
        EXPECT_EQ(count(".OnEnable"), c.enablesBefore) << c.what;
        EXPECT_EQ(count(".Start"), 0) << c.what;
        EXPECT_EQ(p->updates, 0) << c.what;
        p->SetEnabled(true);
        // OnEnable runs inside SetEnabled, while Start waits for the next frame.
        EXPECT_TRUE(events.back().ends_with(".OnEnable")) << c.what;
        Step();
        EXPECT_EQ(count(".Start"), 1) << c.what;
        EXPECT_EQ(p->updates, 1) << c.what;
        // Off and on again within one frame must not queue a second Start.
        p->SetEnabled(false);
        p->SetEnabled(true);
        Step();
        EXPECT_EQ(count(".Start"), 1) << c.what;  // once for good
        Destroy(go);
        Step();
    }
}

// Loading a scene in single mode ends the objects of the one before, except those marked to be
// kept.
TEST_F(ObjectTest, KeptObjectsSurviveSingleLoads) {
    SceneManager::Register("A", [](Scene&) { GameObject::Create("fromA"); });
    SceneManager::Register("B", [](Scene&) { GameObject::Create("fromB"); });
    SceneManager::LoadScene("A");
    auto* kept = GameObject::Create("kept");
    DontDestroyOnLoad(kept);
    // Held by handle so the test can tell that this very object is gone after the second load.
    Ref<GameObject> fromA(GameObject::Find("fromA"));
    SceneManager::LoadScene("B");
    Step();
    EXPECT_FALSE(fromA);
    EXPECT_NE(GameObject::Find("kept"), nullptr);
    EXPECT_NE(GameObject::Find("fromB"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "B");
    // The registry is shared between tests, so the scenes added here are taken out again.
    SceneManager::ClearRegistry();
}

}  // namespace

namespace {
// Counts its living instances in a static member, which can still be read after the world that
// owned the service is gone.
struct CountingService : engine::WorldService {
    static inline int alive = 0;
    CountingService() { ++alive; }
    ~CountingService() override { --alive; }
};
}  // namespace

TEST_F(ObjectTest, HooksRunInTheirPhaseAndCanBeRemovedWhileRunning) {
    std::vector<std::string> seen;
    // Declared before the first hook because that hook captures it by reference; its value is
    // filled in once the second hook has been added.
    engine::World::HookId second = 0;
    world->AddHook(engine::FramePhase::Input, [&] {
        seen.push_back("input");
        world->RemoveHook(second);  // removed before it runs in this pass
        // A hook added during a pass waits for the next one, so "late" shows up once in two
        // frames: the one added in the second frame has not run yet.
        world->AddHook(engine::FramePhase::Input, [&] { seen.push_back("late"); });
    });
    second = world->AddHook(engine::FramePhase::Input, [&] { seen.push_back("removed"); });
    // One that removes itself still has what it holds until it returns.
    engine::World::HookId self = 0;
    self = world->AddHook(engine::FramePhase::Render, [&, word = std::string("render, a word held by the hook")] {
        // Removal comes before the use of word, which lives inside the hook's own closure. If the
        // closure were freed right away, the next line would read freed memory.
        world->RemoveHook(self);
        seen.push_back(word);
    });
    world->Step(0.01f);
    world->Step(0.01f);
    // In the second frame the first hook removes an id that is already gone, and that must have no
    // effect.
    EXPECT_EQ(seen, (std::vector<std::string>{"input", "render, a word held by the hook", "input", "late"}));
}

TEST_F(ObjectTest, ServicesAreMadeOnceAndEndWithTheirWorld) {
    auto& a = world->Service<CountingService>();
    // A second request returns the same object and does not build another.
    EXPECT_EQ(&a, &world->Service<CountingService>());
    EXPECT_EQ(world->FindService<CountingService>(), &a);
    EXPECT_EQ(CountingService::alive, 1);
    world.reset();
    // The count falls back to 0, so the world destroys its services along with itself.
    EXPECT_EQ(CountingService::alive, 0);
}

TEST_F(ObjectTest, ABehaviourDestroyedBeforeItsFirstStartIsNeverStarted) {
    auto* go = GameObject::Create("short");
    go->AddComponent<Probe>();
    DestroyImmediate(go);  // its Start was still pending
    world->Step(0.01f);
    EXPECT_EQ(std::count(events.begin(), events.end(), "short.Start"), 0);
}

namespace hooks {
// Overrides no hook, so there is nothing for the frame passes to call on it.
class Plain : public Behaviour {};
class UpdateOnly : public Behaviour {
public:
    void Update() override { ++updates; }
    int updates = 0;
};
// Overrides nothing itself; a check that looked at the class alone, without its base, would
// wrongly skip its hooks.
class Inherited : public Probe {};  // its hooks come from the class above it
}  // namespace hooks

// The world skips the hooks a class does not override; every override still runs each frame,
// after behaviours around it were destroyed and the list closed up, after a disable and enable,
// and on clones.
TEST_F(ObjectTest, OverriddenFrameHooksRunEveryFrameWhileEmptyOnesAreSkipped) {
    ComponentTypes::Register<hooks::Inherited>("HooksInherited");
    std::vector<GameObject*> gone;
    std::vector<hooks::UpdateOnly*> updateOnly;
    std::vector<hooks::Inherited*> inherited;
    // Objects 3, 7 and 11 survive and the nine others are destroyed later, leaving gaps in front
    // of and between the survivors.
    for (int i = 0; i < 12; ++i) {
        GameObject* go = GameObject::Create("o" + std::to_string(i));
        go->AddComponent<hooks::Plain>();
        if (i % 4 == 3) {
            updateOnly.push_back(go->AddComponent<hooks::UpdateOnly>());
            inherited.push_back(go->AddComponent<hooks::Inherited>());
        } else {
            go->AddComponent<hooks::UpdateOnly>();
            gone.push_back(go);
        }
    }
    Step(3, 0.02f);
    for (GameObject* go : gone) Destroy(go);
    Step(1, 0.02f);  // the destroyed ones go, the survivors move up
    // The clone takes the counters along with the other fields, so its numbers begin at 4 and not
    // at 0.
    hooks::Inherited* clone = Instantiate(inherited[0]);
    // Misses exactly one frame, which is why this one ends at 6 where its neighbours reach 7: 3 +
    // 1 + 1 + 2.
    updateOnly[1]->SetEnabled(false);
    Step(1, 0.02f);
    updateOnly[1]->SetEnabled(true);
    Step(2, 0.02f);
    EXPECT_EQ(updateOnly[0]->updates, 7);
    EXPECT_EQ(updateOnly[1]->updates, 6);
    EXPECT_EQ(updateOnly[2]->updates, 7);
    for (hooks::Inherited* p : inherited) {
        EXPECT_EQ(p->updates, 7);
        // The late updates are overridden in the base class, yet must be as many as the updates.
        EXPECT_EQ(p->lateUpdates, 7);
        EXPECT_EQ(p->fixedUpdates, 6);  // none in the first frame: it starts after the fixed steps
    }
    // Copied at 4 updates and 3 fixed updates, then three frames of its own.
    EXPECT_EQ(clone->updates, 7);
    // 3 copied plus 2 of its own: like the others, the clone gets no fixed update in the first of
    // its frames.
    EXPECT_EQ(clone->fixedUpdates, 5);
}

namespace hooks {
// Logs its frame hooks; runs a job once in its next update.
class Logger : public Behaviour {
public:
    void Start() override { g_events->push_back(name() + ".Start"); }
    void Update() override {
        g_events->push_back(name() + ".U");
        // The job is moved out of the member before it is called. It thus runs once, and it stays
        // alive even when it destroys this behaviour.
        if (job) std::exchange(job, nullptr)();
    }
    void LateUpdate() override { g_events->push_back(name() + ".L"); }
    std::function<void()> job;
};
}  // namespace hooks

// What a behaviour does to others (or to itself) in the middle of an update pass: a disabled or
// destroyed one runs no more hooks, an enabled one that has started runs in the same pass, an
// added one starts before its first update in the next frame, and the order stays the order of
// creation, also after the list of behaviours closed up.
TEST_F(ObjectTest, BehavioursChangedDuringAnUpdatePassKeepTheHookOrder) {
    struct Case {
        const char* what;
        int actor;  // whose update does it
        // Receives the loggers in the order a, b, c, d, so l[3] is the disabled d.
        std::function<void(std::vector<hooks::Logger*>&)> job;
        // The hooks expected in the frame in which the job runs, and in the one after it. The
        // actor's own update is logged before its job, so it appears even when the actor destroys
        // itself.
        std::vector<std::string> frame1, frame2;
    } cases[] = {
        {"adds one", 0, [](auto&) { GameObject::Create("n")->AddComponent<hooks::Logger>(); },
         {"a.U", "b.U", "c.U", "a.L", "b.L", "c.L"},
         {"n.Start", "a.U", "b.U", "c.U", "n.U", "a.L", "b.L", "c.L", "n.L"}},
        {"disables a later one", 0, [](auto& l) { l[2]->SetEnabled(false); },
         {"a.U", "b.U", "a.L", "b.L"},
         {"a.U", "b.U", "a.L", "b.L"}},
        {"disables itself", 1, [](auto& l) { l[1]->SetEnabled(false); },
         {"a.U", "b.U", "c.U", "a.L", "c.L"},
         {"a.U", "c.U", "a.L", "c.L"}},
        {"deactivates a later one's object", 0, [](auto& l) { l[2]->gameObject()->SetActive(false); },
         {"a.U", "b.U", "a.L", "b.L"},
         {"a.U", "b.U", "a.L", "b.L"}},
        {"enables a later one that has started", 0, [](auto& l) { l[3]->SetEnabled(true); },
         {"a.U", "b.U", "c.U", "d.U", "a.L", "b.L", "c.L", "d.L"},
         {"a.U", "b.U", "c.U", "d.U", "a.L", "b.L", "c.L", "d.L"}},
        {"destroys a later one at once", 0, [](auto& l) { DestroyImmediate(l[1]->gameObject()); },
         {"a.U", "c.U", "a.L", "c.L"},
         {"a.U", "c.U", "a.L", "c.L"}},
        {"destroys a later one at the end of the frame", 0, [](auto& l) { Destroy(l[1]->gameObject()); },
         {"a.U", "b.U", "c.U", "a.L", "b.L", "c.L"},
         {"a.U", "c.U", "a.L", "c.L"}},
        {"destroys an earlier one at once", 1, [](auto& l) { DestroyImmediate(l[0]->gameObject()); },
         {"a.U", "b.U", "c.U", "b.L", "c.L"},
         {"b.U", "c.U", "b.L", "c.L"}},
        {"destroys itself at once", 1, [](auto& l) { DestroyImmediate(l[1]); },
         {"a.U", "b.U", "c.U", "a.L", "c.L"},
         {"a.U", "c.U", "a.L", "c.L"}},
        {"destroys most at once and adds one", 0,
         [](auto& l) {
             // Takes three behaviours out of the list the pass is walking, then adds one; the pass
             // must neither call the removed ones nor reach the new one.
             for (int i = 1; i < 4; ++i) DestroyImmediate(l[size_t(i)]->gameObject());
             GameObject::Create("n")->AddComponent<hooks::Logger>();
         },
         {"a.U", "a.L"},
         {"n.Start", "a.U", "n.U", "a.L", "n.L"}},
        {"adds one and disables it", 2,
         [](auto&) { GameObject::Create("n")->AddComponent<hooks::Logger>()->SetEnabled(false); },
         {"a.U", "b.U", "c.U", "a.L", "b.L", "c.L"},
         {"a.U", "b.U", "c.U", "a.L", "b.L", "c.L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The expected lists hold the hooks of this case alone, so objects from the case before
        // must not be around.
        NextWorld();
        // a, b, c run; d has started and was disabled. Each also carries a behaviour with no
        // frame hooks of its own.
        std::vector<hooks::Logger*> loggers;
        for (const char* name : {"a", "b", "c", "d"}) {
            GameObject* go = GameObject::Create(name);
            go->AddComponent<hooks::Plain>();
            loggers.push_back(go->AddComponent<hooks::Logger>());
        }
        // Lets all four start, so that d counts as started when a job enables it and no Start
        // entry is left over for the frames measured.
        Step();
        loggers[3]->SetEnabled(false);
        // Captures by reference, which holds because the job runs in the Step just below, while
        // loggers and c are still in scope.
        loggers[size_t(c.actor)]->job = [&] { c.job(loggers); };
        // Drops the entries of the starting frame, so the list begins with the frame in which the
        // job runs.
        events.clear();
        Step();
        EXPECT_EQ(events, c.frame1);
        events.clear();
        Step();
        // The second frame shows the lasting effect: what was added has started, and what was
        // destroyed or disabled is missing from both passes.
        EXPECT_EQ(events, c.frame2);
    }
}
