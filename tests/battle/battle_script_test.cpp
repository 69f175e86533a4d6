// The scripts' side of the battle: the grid, a pooled timeline with a script completion, actors.
#include <gtest/gtest.h>

#include "battle/velt_actor_ctrl.h"
#include "tests/battle/battle_lua_fixture.h"

namespace {

using BattleScriptTest = battle_test::BattleLuaFixture;

TEST_F(BattleScriptTest, ScriptsSetUpTheGridPlayATimelineAndDriveActors) {
    engine::GameObject::Create("Owner")->AddComponent<VeltActorCtrl>();
    TimelineTemplate("T", 15, {{0, 0.1f}});
    lua->DoString(R"(
        VeltBattleFormation.SetFormationSize(3, 3, 2)
        local ids = VeltBattleFormation.GetSameColIds(5)
        colIds = table.concat(ids, ",")
        VeltBattleFormation.SetFormationPos(1, 1, 0, 0, 0)
        VeltBattleFormation.SetFormationPos(1, 9, 2, 0, 4)
        centre = VeltBattleFormation.GetFormationCenterPos(1)
        missing = pcall(VeltBattleFormation.GetRowCenter, 2, 1)
        local owner = GameObject.Find("Owner")
        actor = owner:GetComponent("VeltActorCtrl")
        actor.ForceID = 2
        timeline = VeltBattleEngine.PlayTimeLine("T", owner, nil, PlayTimeLineMode.DEFAULT_MODE)
        completions = 0
        timeline.CompleteCallFunc = function() completions = completions + 1 end
    )");
    EXPECT_EQ(Eval("colIds"), "2,5,8");
    EXPECT_EQ(Eval("centre.x .. ',' .. centre.z"), "1,2");
    EXPECT_EQ(Eval("missing"), "false");
    EXPECT_EQ(Eval("timeline.Length .. ' ' .. timeline.PersistTime .. ' ' .. VeltCmtTimeLineCtrl.FRAME_RATE"), "15 0.5 30");
    EXPECT_EQ(Eval("timeline.CameraMode == CameraAnimMode.PLAY"), "true");
    EXPECT_EQ(Eval("actor.ForceID"), "2");
    Action(16);
    EXPECT_EQ(Eval("completions"), "1");
    EXPECT_EQ(Eval("timeline:IsPlaying()"), "false");
    EXPECT_EQ(Eval("actor:GetRoot(RootType.NAME_01) == nil"), "true");
    EXPECT_EQ(Eval("RootType.SOCKET_007 .. ' ' .. AnimType.NONE"), "13 38");
}

}  // namespace
