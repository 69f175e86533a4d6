// Node ranges, doll types and the scene controllers' chat bubbles reached from scripts.
#include <gtest/gtest.h>

#include "tests/bindings/script_host_fixture.h"
#include "world/node_range.h"
#include "world/player_move_controller.h"
#include "world/scene_doll_base.h"
#include "world/world_types.h"

namespace {

// The world types, enumerations included, are registered before the scripts start, and the scripts
// close before the world goes.
class WorldDollsBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        RegisterWorldTypes();
        StartSampleScripts();
    }
    void TearDown() override {
        CloseScripts();
        ScriptHostFixture::TearDown();
    }
};

TEST_F(WorldDollsBindings, ScriptsSizeRangesAndReadTheEnums) {
    engine::GameObject* parent = engine::GameObject::Create("EventRootNode");
    // The parent is scaled by 2 so that the test can tell world lengths from the collider's local
    // size.
    parent->transform()->SetLocalScale(glm::vec3(2.0f));
    engine::GameObject* node = engine::GameObject::Create("Node");
    node->transform()->SetParent(parent->transform(), false);
    auto* range = node->AddComponent<NodeRange>();
    Run("local r = GameObject.Find('Node'):GetComponent('NodeRange')"
        " r:SetRangeType(eNodeRangeType.Box) r:SetRangeLength(8, 4, 2) r:SetForwardAngle(45)");
    auto* box = dynamic_cast<engine::BoxCollider*>(range->Collider());
    ASSERT_NE(box, nullptr);
    // The lengths 8, 4 and 2 are world sizes, each divided by the parent's scale of 2. The first
    // lands on z (8 / 2 = 4), the second on x (4 / 2 = 2) and the third on y (2 / 2 = 1).
    EXPECT_EQ(box->size(), glm::vec3(2, 1, 4));
    // The range still answers with the length it was given, not with the scaled one on the
    // collider.
    EXPECT_EQ(Eval("GameObject.Find('Node'):GetComponent('NodeRange'):GetRangeLength()"), "8");
    EXPECT_EQ(Eval("GameObject.Find('Node'):GetComponent('NodeRange').m_fForwardAngle"), "45");
    Run("GameObject.Find('Node'):GetComponent('NodeRange'):RemoveCollider()");
    EXPECT_EQ(range->Collider(), nullptr);
    // The range's colour reads and writes as a colour table.
    EXPECT_EQ(Eval("(function(c) return c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a end)"
                   "(GameObject.Find('Node'):GetComponent('NodeRange').m_Color)"),
              "0,1,1,1");
    // 0.5 and 0.25 are exact in binary floating point, so the colour can be compared for equality.
    Run("GameObject.Find('Node'):GetComponent('NodeRange').m_Color = {r = 1, g = 0.5, b = 0, a = 0.25}");
    EXPECT_EQ(range->m_Color, engine::Color(1, 0.5f, 0, 0.25f));
    EXPECT_EQ(Eval("DollTypeEnum.UIShowRt"), "9");
    EXPECT_EQ(Eval("eNodeRangeType.Circle"), "0");

    node->AddComponent<PlayerMoveController>();
    // Nothing is asserted on the result: the call is made on a bare node that was given no model
    // or animation.
    Run("GameObject.Find('Node'):GetComponent('PlayerMoveController'):StopWalkAni()");
    auto* hub = engine::GameObject::Create("Hub")->AddComponent<SceneCharCtrl>();
    (void)hub;
    // Asked before any bubble is shown, so the lookup has nothing to find and gives nil. The quick
    // chat that follows names a character that was never created in this test.
    EXPECT_EQ(Eval("GameObject.Find('Hub'):GetComponent('SceneCharCtrl'):GetBubbleInfo('Npc_1')"), "nil");
    Run("GameObject.Find('Hub'):GetComponent('SceneCharCtrl'):ShowPlayerQuickChat('Npc_1', 'hi', 3)");
}

}  // namespace
