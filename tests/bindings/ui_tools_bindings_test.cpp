// Scripts reach the UI tools, the bubbles (only their listed members), the delays and the
// tutorial's pieces; native actions set from scripts read back as the script functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/lua/binding.h"
#include "tests/bindings/script_host_fixture.h"
#include "ui/ui_tools.h"
#include "ui/ui_types.h"

using ClientFramework::LuaManager;
using namespace engine;

namespace {

// Each test gets its own script host: the manager is registered under ManagerName::Lua before
// InitStart runs, and TearDown closes the scripts while the world still stands, so script-held
// functions are gone before the objects they were set on.
class UIToolsBindings : public testing_support::ScriptHostFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        RegisterUIFrameworkTypes();
        UseSampleScripts();
        host = GameObject::Create("GameManager");
        manager = host->AddComponent<LuaManager>();
        AppFacade::Instance().AddManager(ManagerName::Lua, manager);
        manager->InitStart();
    }
    void TearDown() override {
        CloseScripts();
        WorldFixture::TearDown();
    }
};

TEST_F(UIToolsBindings, BubblesExposeTheirListedMembersOnly) {
    std::set<std::string> expected = {
        "SetUICanvas3DObjShow", "ReleaseAllSubNode", "Create3DUIByCustomPrefab", "SetCustomTrans", "SetText", "SetTextID",
        "Release3DUI", "Set3DUIShowState", "SetTitleGray", "SetTransToHeadMarkPos", "RunUIObjLoadCompleteCallback",
        "CheckMainCameraCanView", "RotateSameCamera", "IsAutoSize", "UIOffset", "UIRotation", "UIScale", "LoadUIObjCompleteCall",
        "CheckCameraCanViewLength", "CheckCameraCanViewBound", "isShowDebugLine", "TitleType", "TextTitle", "ImageBG",
        "ImageBGGray", "UIRootObj", "IsLoadOk", "BubbbleTypeEnum"};
    // The sets are compared whole, so a member that is added fails the test just as a missing one
    // does; a new script member of BubbleInfo has to be listed here too.
    EXPECT_EQ(OwnMembers("BubbleInfo", "Behaviour"), expected);
    EXPECT_EQ(Eval("BubbleInfo.BubbbleTypeEnum.BUBBLE_DRAWCARD"), "5");
}

TEST_F(UIToolsBindings, ScriptsSetAndReadBackWhatTheComponentsKeep) {
    manager->DoString(R"(
        ran = 0
        function later() ran = ran + 1 end
        local go = GameObject.New("Holder")
        delays = go:AddComponent("DelayTimeRemove")
        delays:SetDelayCallBack(0.05, later)
        helper = go:AddComponent("TutorialHelper")
        helper.EventAction = later
        UITools.IsPassedEvent = true
    )");
    // Ten frames run well past the 0.05 s delay. The count of 1 shows that the delay fired once
    // and that assigning EventAction did not call the function.
    Step(10);
    EXPECT_EQ(Eval("ran"), "1");
    // rawequal ignores metamethods, so a fresh wrapper around the native action would fail. Func
    // still reads back after its delay has fired.
    EXPECT_EQ(Eval("rawequal(delays.Func, later) and rawequal(helper.EventAction, later)"), "true");
    EXPECT_TRUE(UITools::IsPassedEvent);
    // The two enum values are joined as text, 7 and then 2, not added.
    EXPECT_EQ(Eval("ElementSide.LeftTop .. CompleteEventTypeEnum.Destory"), "72");
    EXPECT_EQ(Eval("BlurShotManager.Instance ~= nil and TutorialNav ~= nil and UIScreenAdapter ~= nil"), "true");
}

}  // namespace
