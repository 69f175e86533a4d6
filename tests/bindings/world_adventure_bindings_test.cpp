// The adventure level driven from scripts: event nodes by index, their wandering reported through
// "EventManager", the out values of the walking and sampling calls, delayed calls and fields.
#include <gtest/gtest.h>

#include "engine/nav/navigation.h"
#include "tests/bindings/script_host_fixture.h"
#include "world/adventure_level.h"
#include "world/world_types.h"

namespace {

// Each test gets a level on a walkable floor, plus script globals for the level, a position and a
// list of reported calls.
class WorldAdventureBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        ScriptHostFixture::SetUp();
        RegisterWorldTypes();
        StartSampleScripts();
        auto* floor = engine::GameObject::Create("floor")->AddComponent<engine::NavMeshSurface>();
        // One square polygon from -20 to 20 on both axes. The mesh is rebuilt after its data is
        // filled in, before any node asks for a path or a point.
        floor->vertices = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}};
        floor->polygons = {{0, 1, 2, 3}};
        floor->Rebuild();
        level = engine::GameObject::Create("Level")->AddComponent<AdventureLevelCtrl>();
        level->EventRoot = engine::GameObject::Create("EventRoot");
        engine::GameObject::Create("NodePos")->transform()->SetPosition({3, 0, 3});
        Run("calls = {} EventManager = { OnGlobalEvent = function(name, index, target)"
            " calls[#calls + 1] = name .. ' ' .. index .. ' ' .. tostring(target ~= nil) end }"
            " level = GameObject.Find('Level'):GetComponent('AdventureLevelCtrl')"
            " pos = GameObject.Find('NodePos').transform");
    }
    void TearDown() override {
        CloseScripts();
        ScriptHostFixture::TearDown();
    }
    AdventureLevelCtrl* level = nullptr;
};

TEST_F(WorldAdventureBindings, WanderingNodesAreReportedOnlyWhenTheyCanRun) {
    // Nodes without a model: nothing to load, the node and its agent are there at once.
    Run("level:LoadNode('', 100, pos, 1, true, true, nil) level:LoadNode('', 100, pos, 2, true, false, nil)"
        " level:LetNpcRandomWalk(1, pos.position, 6) level:LetNpcRandomWalk(2, pos.position, 6)");
    // The two nodes differ only in their index and the sixth argument of LoadNode. Node 2 has
    // false there, so its walk is not reported.
    EXPECT_EQ(Taken(), std::vector<std::string>{"AdventureNpcRandomWalkTargetPos 1 true"});
    // The node object exists under its own name even though there is no model below it, which is
    // why the next check reads nil.
    EXPECT_EQ(Eval("level:GetNodeObj(1).name"), "Node_1_doll");
    EXPECT_EQ(Eval("level:GetNodeModelObj(1)"), "nil");
    // select('#') counts results even when they are nil or false, so this proves that the out
    // value is returned as well.
    EXPECT_EQ(Eval("select('#', level:NodeMonsterMoveToPlayer(2))"), "2");
    EXPECT_EQ(Eval("level:GetNodeActorCtrl(7)"), "nil");
}

TEST_F(WorldAdventureBindings, OutValuesComeBackAsSecondResults) {
    // The floor ends at 20 and a reach of 4 around 30 comes no nearer than 26, so no floor is in
    // range. The call still reports true.
    Run("local ok, p = level:RandomPoint(Vector3.New(30, 0, 30), 4) calls[1] = tostring(ok) .. ' ' .. tostring(p.x)");
    EXPECT_EQ(Taken(), std::vector<std::string>{"true 30"});  // off the mesh: the centre
    // No node 5 was loaded, and both results are still there, as false.
    Run("local ok, near = level:NodeMonsterMoveToPlayer(5) calls[1] = tostring(ok) .. ' ' .. tostring(near)");
    EXPECT_EQ(Taken(), std::vector<std::string>{"false false"});
}

TEST_F(WorldAdventureBindings, DelayedCallsAndFieldsReachTheScripts) {
    Run("level:DelayCallLuaFunction(0.1, function() calls[#calls + 1] = 'later' end)");
    // The delayed call needs frames to pass before it fires, so ten are run to outlast the delay
    // of 0.1.
    Step(10);
    EXPECT_EQ(Taken(), std::vector<std::string>{"later"});
    EXPECT_EQ(Eval("level.CanClick"), "true");
    Run("level.CanClick = false level.NodeMoveSpeed = 5");
    // The fields are read on the C++ side, which shows that the script's assignment reached the
    // component itself.
    EXPECT_FALSE(level->CanClick);
    EXPECT_EQ(level->NodeMoveSpeed, 5.0f);
}

}  // namespace
