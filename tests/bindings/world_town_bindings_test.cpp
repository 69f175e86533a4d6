// Scripts reach the town controller with its out values as extra results, and its callbacks get
// the scripts' table first.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "tests/bindings/script_host_fixture.h"
#include "world/game_town_scene_control.h"
#include "world/world_types.h"

using namespace engine;

namespace {

// As the town is reached through its bound type, the world types are registered before the scripts
// start.
class TownBindings : public testing_support::ScriptHostFixture {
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

TEST_F(TownBindings, OutValuesComeBackAsResultsAndCallbacksGetTheTableFirst) {
    auto* objs = GameObject::Create("SceneObjs");
    auto* pf = GameObject::Create("PF_root");
    pf->transform()->SetParent(objs->transform(), false);
    auto* born = GameObject::Create("PF_Born");
    born->transform()->SetParent(pf->transform(), false);
    // The world position is set after parenting, so the script should read back exactly x = 1 and
    // z = 2.
    born->transform()->SetPosition({1, 0, 2});
    born->AddComponent<BoxCollider>();
    auto* rig = GameObject::Create("Rig");
    // The rig is inactive until the root of the scene objects is assigned, so the controller first
    // becomes active with a root to look under.
    rig->SetActive(false);
    auto* town = rig->AddComponent<GameTownSceneControl>();
    town->m_SceneObjsRoot = Ref<GameObject>(objs);
    rig->SetActive(true);

    // Begin and End are declared with a colon and so expect the table as a hidden first argument,
    // but they are passed as bare functions beside it. The controller has to put Taps first, or
    // self.got would not be found.
    Run(R"(
        local town = GameTownSceneControl.GetInst()
        local ok, p = town:GetSceneObjPos(SceneObjEnum.PF_Born)
        found = tostring(ok) .. " " .. p.x .. " " .. p.z
        local known, value = town:ChangeGameObjectNameToSceneObjEnum("PF_Home")
        named = tostring(known) .. " " .. value
        Taps = { got = {} }
        function Taps:Begin(kind, point, go, id) table.insert(self.got, kind .. ":" .. go.name .. ":" .. id) end
        function Taps:End() table.insert(self.got, "end") end
        town:SetClickObjCallbackLuaFunc(Taps, Taps.Begin, Taps.End, nil, nil, nil)
        town.PlayerMoveSpeed = 5
    )");
    EXPECT_EQ(Eval("found"), "true 1 2");
    EXPECT_EQ(Eval("named"), "true 3");
    EXPECT_EQ(town->PlayerMoveSpeed, 5.0f);
    // The hit is built by hand with only a collider, so no ray is cast. The one hit gives one
    // Begin entry followed by one End.
    RaycastHit hit;
    hit.collider = born->GetComponent<Collider>();
    town->ReportHits({hit});
    EXPECT_EQ(Eval("table.concat(Taps.got, ' ')"), "1:PF_Born:-3 end");
}

}  // namespace
