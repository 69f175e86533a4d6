// Scripts reach the guild, the home and the conquest isle through exactly their listed members,
// the isle screen's pointer pool and scroll action, and the map value.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/lua/binding.h"
#include "tests/bindings/script_host_fixture.h"
#include "world/world_types.h"

using ClientFramework::LuaManager;
using namespace engine;

namespace {

// Types are registered before the scripts start and the scripts close before the world is torn
// down, so no script outlives the objects it holds.
class WorldHubsBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        RegisterWorldTypes();
        StartSampleScripts();
    }
    void TearDown() override {
        CloseScripts();
        WorldFixture::TearDown();
    }
};

TEST_F(WorldHubsBindings, TheIsleOffersItsListedMembersAndItsStaticsActOnTheInstance) {
    // The sets are compared for equality, so a member missing from the binding and one added to it
    // both fail. Whoever binds a new member has to list it here as well.
    std::set<std::string> expected = {"Instance", "UpdateFun", "UiCamera", "Clear", "CreatePlayer", "MovePlayer",
                                      "PlayPlayerAnime", "IsInFrustum", "SetPointerRot", "Lua_InitSceneBound",
                                      "Lua_GetRandomHeight", "Lua_CameraFollowTarget", "Lua_RegisterGestureEventHandlers",
                                      "Lua_ClearGestureEventHandlers"};
    std::set<std::string> own = OwnMembers("IsleOfConquestSceneControl", "SceneCharCtrl");
    // Clear is taken out of both sets, so the comparison does not depend on which class it is
    // counted under.
    own.erase("Clear");  // the base's too
    expected.erase("Clear");
    EXPECT_EQ(own, expected);
    // Asked before any isle exists: the instance is nil and the static height call answers 0
    // instead of raising an error. The "and" passes that 0 on only if the first half holds.
    EXPECT_EQ(Eval("IsleOfConquestSceneControl.Instance == nil and IsleOfConquestSceneControl.Lua_GetRandomHeight()"), "0");

    // isle and tick are globals so that the check below can compare them. The static
    // Lua_InitSceneBound is called only once the component exists, since it acts on the instance.
    Run(R"(
        local go = GameObject.New("Isle")
        isle = go:AddComponent("IsleOfConquestSceneControl")
        function tick() end
        isle.UpdateFun = tick
        IsleOfConquestSceneControl.Lua_InitSceneBound({-10, -10, 10, 10})
    )");
    // rawequal skips any __eq metamethod, so the scripts must get back the very same object and
    // the very same function, not an equal copy or a new wrapper.
    EXPECT_EQ(Eval("rawequal(IsleOfConquestSceneControl.Instance, isle) and rawequal(isle.UpdateFun, tick)"), "true");
}

TEST_F(WorldHubsBindings, TheIsleScreenHandsOutPointersAndTheMapItsValue) {
    // The screen is inactive while its components are added and the scroll action is set, so it
    // first becomes active with the action in place.
    Run(R"(
        local screen = GameObject.New("UIIsle")
        screen:SetActive(false)
        local prefab = GameObject.New("Arrow")
        ctrl = screen:AddComponent("UIIsleCtrl")
        map = screen:AddComponent("DungeonMapPect")
        function scrolled() end
        ctrl.CellScrolledAction = scrolled
        screen:SetActive(true)
        first = ctrl:GetPointer()
    )");
    EXPECT_EQ(Eval("rawequal(ctrl.CellScrolledAction, scrolled)"), "true");
    EXPECT_EQ(Eval("first == nil"), "true");  // no arrow template on this screen
    // No value has been given to the map yet, and -1 is what it reads until then.
    EXPECT_EQ(Eval("map.AreaPect"), "-1");
}

TEST_F(WorldHubsBindings, TheGuildAndTheHomeOfferTheirListedMembers) {
    std::set<std::string> guild = {"GetInst", "CreateOtherPlayer", "RemoveOnePlayer", "RemoveAllPlayer", "Release",
                                   "OnePlayerGoto", "SetSceneObjPos", "GetSceneObjPos", "RandomPoint", "ModifyPlayerNickName",
                                   "SetOnePlayerHeadWord", "OnClickObjFunc", "AddExcludeOnUGUIModuleList", "SetJoyStickUIPenetrateArea",
                                   "SetPanLeftCallbackFunc", "GetClickObjFun", "ClickObjParam", "PlayerMoveSpeed",
                                   "PlayerMoveAcceleration", "PlayerMoveAniSpeed", "IsCanJoyStickUntilAutoGoto"};
    // The guild and the home are held to exact lists too. They share several names, such as
    // GetInst and ClickObjParam, but each list stands alone.
    EXPECT_EQ(OwnMembers("GameGuildSceneControl", "SceneDollBase"), guild);
    std::set<std::string> home = {"GetInst", "CreateHomePlayer", "ReleaseObj", "ResetModelShadowCaster", "SetCanHideObjShowState",
                                  "OnClickObjFunc", "AddExcludeOnUGUIModuleList", "GetClickObjFun", "ClickObjParam"};
    EXPECT_EQ(OwnMembers("GameHomeSceneControl", "SceneDollBase"), home);

    // Position 3 is set and 4 is not. GetSceneObjPos returns a success flag and then the position,
    // and missing takes only the flag.
    Run(R"(
        guild = GameObject.New("Guild"):AddComponent("GameGuildSceneControl")
        function clicked(name) end
        guild.GetClickObjFun = clicked
        guild:SetSceneObjPos(3, GameObject.New("Well"))
        ok, pos = guild:GetSceneObjPos(3)
        missing = guild:GetSceneObjPos(4)
    )");
    EXPECT_EQ(Eval("rawequal(GameGuildSceneControl.GetInst(), guild) and rawequal(guild.GetClickObjFun, clicked)"), "true");
    EXPECT_EQ(Eval("ok and pos ~= nil and missing == false"), "true");
    // The guild is already there at this point, so this also shows that the two controllers keep
    // separate instances. The home is created further down.
    EXPECT_EQ(Eval("GameHomeSceneControl.GetInst() == nil"), "true");

    // A tap report for hits the scripts cast themselves: the guild names the last hit, the home
    // the first.
    Run(R"(
        for i, name in ipairs({"Gate", "Well"}) do
            local go = GameObject.New(name)
            go.transform.position = Vector3.New(0, 0, 4 * i)
            go:AddComponent("BoxCollider")
        end
        hits = Physics.RaycastAll({origin = Vector3.zero(), direction = Vector3.forward()})
        table.sort(hits, function(a, b) return a.distance < b.distance end)
        heard = {}
        guild.GetClickObjFun = function(name) heard[#heard + 1] = "guild " .. name end
        guild:OnClickObjFunc(hits)
        home = GameObject.New("Home"):AddComponent("GameHomeSceneControl")
        home.GetClickObjFun = function(name) heard[#heard + 1] = "home " .. name end
        home:OnClickObjFunc(hits)
    )");
    // The boxes stand at z = 4 and z = 8, and sorting by distance puts Gate first and Well last
    // whatever order the cast gave. The earlier Well has no collider and is never hit. Both
    // handlers write into one list, so it shows the order of the reports as well.
    EXPECT_EQ(Eval("table.concat(heard, ', ')"), "guild Well, home Gate");
    // The reported name is also kept on each controller, where scripts can read it after the
    // callback.
    EXPECT_EQ(Eval("guild.ClickObjParam .. ' ' .. home.ClickObjParam"), "Well Gate");
}

}  // namespace
