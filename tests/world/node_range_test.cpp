/*
 * Checks how a NodeRange turns its type, its three lengths and the world scale of its node into
 * one trigger collider. The tests get a node through Range(), drive the setters and read the
 * result back through BoxSize() and Radius(). Whatever the order of calls, at most one collider
 * may be left on the object.
 */
#include <gtest/gtest.h>

#include "tests/support/world_fixture.h"
#include "world/node_range.h"

namespace {

class NodeRangeTest : public testing_support::WorldFixture {
protected:
    NodeRange* Range(float worldScale = 1) {
        engine::GameObject* parent = engine::GameObject::Create("EventRootNode");
        parent->transform()->SetLocalScale(glm::vec3(worldScale));
        engine::GameObject* go = engine::GameObject::Create("Node");
        // With false the node keeps its local scale of 1, so its world scale comes out as
        // worldScale, taken over from the parent.
        go->transform()->SetParent(parent->transform(), false);
        return go->AddComponent<NodeRange>();
    }
    // A null collider and one of the other kind both end as a null cast, and -1 can't be a real
    // size.
    static glm::vec3 BoxSize(NodeRange* r) {
        auto* box = dynamic_cast<engine::BoxCollider*>(r->Collider());
        return box ? box->size() : glm::vec3(-1);
    }
    static float Radius(NodeRange* r) {
        auto* ball = dynamic_cast<engine::SphereCollider*>(r->Collider());
        return ball ? ball->radius() : -1;
    }
};

TEST_F(NodeRangeTest, BuildsTheWantedShapeInWorldUnits) {
    struct Case {
        const char* name;
        float scale;
        eNodeRangeType type;
        glm::vec3 lengths;  // length, Y, Z
        float radius;       // -1: no sphere
        glm::vec3 box;      // -1: no box
    };
    // World lengths are divided by the scale and land on the box as (Y, Z, length): {8, 4, 2} at
    // scale 2 gives (4/2, 2/2, 8/2) = (2, 1, 4). A circle uses half the length: 8 / 2 / 2 = 2.
    const Case cases[] = {
        {"default circle", 1, eNodeRangeType::Circle, {10, 10, 10}, 5, glm::vec3(-1)},
        {"default box", 1, eNodeRangeType::Box, {10, 10, 10}, -1, {10, 10, 10}},
        {"box at scale 2", 2, eNodeRangeType::Box, {8, 4, 2}, -1, {2, 1, 4}},
        {"circle at scale 2", 2, eNodeRangeType::Circle, {8, 4, 2}, 2, glm::vec3(-1)},
    };
    for (const Case& c : cases) {
        NodeRange* r = Range(c.scale);
        if (c.type == eNodeRangeType::Box) r->SetRangeType(eNodeRangeType::Box);
        r->SetRangeLength(c.lengths.x, c.lengths.y, c.lengths.z);
        ASSERT_NE(r->Collider(), nullptr) << c.name;
        EXPECT_TRUE(r->Collider()->isTrigger()) << c.name;
        EXPECT_EQ(Radius(r), c.radius) << c.name;
        EXPECT_EQ(BoxSize(r), c.box) << c.name;
        // In the box cases SetRangeType has already built a collider from the default lengths, so
        // this catches a second one left beside it.
        EXPECT_EQ(r->gameObject()->GetComponents<engine::Collider>().size(), 1u) << c.name;
    }
}

TEST_F(NodeRangeTest, ZeroLengthRemovesAndACircleWithoutLengthIsABox) {
    NodeRange* r = Range();
    EXPECT_EQ(r->Collider(), nullptr);  // nothing until the scripts ask
    r->SetRangeType(eNodeRangeType::Box);
    ASSERT_NE(r->Collider(), nullptr);
    // A length of 0 is enough to remove the box, even with Y and Z at 4.
    r->SetRangeLength(0, 4, 4);
    EXPECT_EQ(r->Collider(), nullptr);
    EXPECT_TRUE(r->gameObject()->GetComponents<engine::Collider>().empty());

    // A circle of length 0 with a Y extent: a box.
    r->SetRangeType(eNodeRangeType::Circle);
    r->CreateCollider();
    EXPECT_EQ(BoxSize(r), glm::vec3(4, 4, 0));
    // Nothing to build: nothing changes.
    r->SetRangeLength(0, 0, 0);
    r->CreateCollider();
    EXPECT_EQ(r->Collider(), nullptr);
}

TEST_F(NodeRangeTest, SwitchingTypeReplacesTheColliderAndKeepsOneOfTheWantedKind) {
    NodeRange* r = Range();
    r->SetRangeLength(6, 2, 2);
    // This handle turns false once the sphere is destroyed, where a plain pointer would dangle.
    engine::Ref<engine::Collider> sphere(r->Collider());
    ASSERT_EQ(Radius(r), 3);
    r->SetRangeType(eNodeRangeType::Box);
    EXPECT_FALSE(sphere);
    EXPECT_EQ(BoxSize(r), glm::vec3(2, 2, 6));
    engine::Collider* box = r->Collider();
    r->SetRangeType(eNodeRangeType::Box);  // same type: nothing
    EXPECT_EQ(r->Collider(), box);
    r->ReCreateCollider();
    EXPECT_EQ(r->gameObject()->GetComponents<engine::Collider>().size(), 1u);

    // An object that carries a collider of the wanted kind keeps it, resized and a trigger.
    engine::GameObject* go = engine::GameObject::Create("Carrier");
    // Added before the NodeRange, which must adopt it rather than add its own; length 4 gives
    // radius 2.
    auto* own = go->AddComponent<engine::SphereCollider>();
    auto* carried = go->AddComponent<NodeRange>();
    carried->SetRangeLength(4, 1, 1);
    EXPECT_EQ(carried->Collider(), own);
    EXPECT_EQ(own->radius(), 2);
    EXPECT_TRUE(own->isTrigger());
}

}  // namespace
