// Which world is current while several exist, what each one's teardown touches, and the
// process-wide state that starts again with each process world.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

// Worlds by address, kept as numbers: the worlds compared end before the comparison.
uintptr_t Id(const World* w) { return reinterpret_cast<uintptr_t>(w); }
using Seen = std::vector<std::pair<std::string, uintptr_t>>;

// Records, when destroyed, which world was current.
class TeardownProbe : public Behaviour {
public:
    Seen* seen = nullptr;
    void OnDestroy() override {
        seen->emplace_back(name(), Id(World::TryCurrent()));
        (void)GameObject::Find("a lookup from a teardown");
    }
};

class WorldTest : public testing_support::WorldFixture {
protected:
    Seen seen;  // outlives the fixture's world
};

TEST_F(WorldTest, ASecondWorldIsCurrentOnlyInsideAScopeAndEndsWithoutTouchingTheFirst) {
    GameObject::Create("first")->AddComponent<TeardownProbe>()->seen = &seen;
    auto second = std::make_unique<World>();
    EXPECT_EQ(&World::Current(), world.get());
    EXPECT_FALSE(second->isProcessWorld());
    GameObject::Create("still first");
    {
        World::Scope in(*second);
        EXPECT_EQ(&World::Current(), second.get());
        for (const char* name : {"b1", "b2", "b3"}) GameObject::Create(name)->AddComponent<TeardownProbe>()->seen = &seen;
        second->Step(0.5f);
        EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.5f);
        EXPECT_EQ(GameObject::Find("first"), nullptr);
    }
    EXPECT_EQ(&World::Current(), world.get());
    EXPECT_EQ(world->objectCount(), 2u);
    EXPECT_EQ(Time::frameCount(), 0u);

    uintptr_t secondWorld = Id(second.get());
    second.reset();  // its objects end with it, each seeing its own world
    EXPECT_EQ(seen, (Seen{{"b3", secondWorld}, {"b2", secondWorld}, {"b1", secondWorld}}));
    EXPECT_EQ(&World::Current(), world.get());
    EXPECT_NE(GameObject::Find("first"), nullptr);
    EXPECT_EQ(world->objectCount(), 2u);
}

TEST_F(WorldTest, TheProcessWorldEndingLeavesAnotherWorldAndAnOpenScopeIntact) {
    auto second = std::make_unique<World>();
    uintptr_t processWorld = Id(world.get());
    {
        World::Scope in(*second);
        GameObject::Create("kept")->AddComponent<TeardownProbe>()->seen = &seen;
        GameObject::Create("first")->AddComponent<TeardownProbe>()->seen = &seen;
        {
            World::Scope back(*world);
            GameObject::Create("p")->AddComponent<TeardownProbe>()->seen = &seen;
            world.reset();  // ends inside a scope of itself, with the other world waiting outside
            EXPECT_EQ(World::TryCurrent(), nullptr);
        }
        EXPECT_EQ(&World::Current(), second.get());
        EXPECT_NE(GameObject::Find("kept"), nullptr);
        EXPECT_EQ(second->objectCount(), 2u);
    }
    EXPECT_EQ(seen, (Seen{{"p", processWorld}}));
    EXPECT_EQ(World::TryCurrent(), nullptr);  // the other world never became the process's world
    uintptr_t secondWorld = Id(second.get());
    second.reset();
    EXPECT_EQ(seen, (Seen{{"p", processWorld}, {"first", secondWorld}, {"kept", secondWorld}}));
}

int g_resets = 0;
[[maybe_unused]] const bool g_registered = World::AddProcessReset([] { ++g_resets; });

TEST_F(WorldTest, ProcessStateStartsAgainWithEachProcessWorld) {
    int before = g_resets;
    {
        World other;
        World::Scope in(other);
    }
    EXPECT_EQ(g_resets, before);  // a world that was only scoped resets nothing
    NextWorld();
    EXPECT_EQ(g_resets, before + 1);
    EXPECT_TRUE(world->isProcessWorld());
}

}  // namespace
