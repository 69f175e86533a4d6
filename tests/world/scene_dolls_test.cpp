/*
 * Checks how a scene controller owns its dolls: adding them by node name while their models load,
 * removing them at different stages, and showing chat bubbles that timers hide. Add() puts each
 * doll under one turned root, keyed by the node's name plus "_doll". A doll removed while loading
 * waits on the removal list until its model arrives, so the tests step frames before they look at
 * its node.
 */
#include <gtest/gtest.h>

#include "tests/world/doll_fixture.h"
#include "ui/bubble_info.h"
#include "world/scene_doll_base.h"

namespace doll_test {
namespace {

class HubCtrl : public SceneCharCtrl {};

class SceneDollsTest : public DollFixture {
protected:
    void SetUp() override {
        DollFixture::SetUp();
        root = engine::GameObject::Create("Root")->transform();
        root->SetLocalEulerAngles({0, 30, 0});
        ctrl = engine::GameObject::Create("Hub")->AddComponent<HubCtrl>();
    }
    DollControl* Add(const std::string& node, const std::string& model = "Hero", DollControl::LoadAction onLoaded = nullptr) {
        return ctrl->AddModelDollAsync(model, 100, node, root, {1, 0, 2}, DollTypeEnum::Npc, false, false, false, std::move(onLoaded));
    }
    // Within this class the name stands for a transform and hides the folder path called root that
    // PlayerMoveTest uses.
    engine::Transform* root = nullptr;
    HubCtrl* ctrl = nullptr;
};

TEST_F(SceneDollsTest, OneDollPerNodeNameAndOnlyTheFirstCallback) {
    int first = 0, second = 0;
    DollControl* a = Add("Npc_1", "Hero", [&](DollControl*) { ++first; });
    // The node name is taken, so the first doll comes back: the Slime model gets no use and this
    // callback is dropped.
    DollControl* b = Add("Npc_1", "Slime", [&](DollControl*) { ++second; });
    EXPECT_EQ(a, b);
    ASSERT_EQ(ctrl->Dolls().size(), 1u);
    EXPECT_EQ(ctrl->Dolls().begin()->first, "Npc_1_doll");
    EXPECT_EQ(a->DollObj()->name(), "Npc_1_doll");
    EXPECT_EQ(a->DollObj()->transform()->parent(), root);
    EXPECT_EQ(a->DollObj()->transform()->localPosition(), glm::vec3(1, 0, 2));
    // The doll takes the root's 30 degrees as its own local angle too, besides being its child.
    EXPECT_NEAR(a->DollObj()->transform()->localEulerAngles().y, 30.0f, 1e-3f);
    Step(30);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(Uses("Slime"), 0);
    EXPECT_EQ(ctrl->_GetDoll("Npc_1"), a);
}

TEST_F(SceneDollsTest, RemovedDollsAreReleasedOnceTheirModelIsThere) {
    struct Case {
        const char* name;  // also the model's
        bool loadedFirst;
        bool release;
        bool nodeGone;  // after the model has arrived
    };
    // A doll that is still loading goes to the removal list and loses its node once the model has
    // come, whatever release says. One that has loaded skips the list, and its node goes only with
    // release set.
    for (const Case& c : {Case{"Hero", false, false, true}, Case{"Slime", false, true, true}, Case{"Ghost", true, false, false},
                          Case{"Imp", true, true, true}}) {
        DollControl* doll = Add("Npc_2", c.name);
        ASSERT_TRUE(doll->IsLoading()) << c.name;
        engine::Ref<engine::GameObject> node(doll->DollObj());
        if (c.loadedFirst) StepUntilLoaded(doll);
        // With false the name is the full key; the call with true in the next test passes the bare
        // node name.
        ctrl->RemoveModelDoll("Npc_2_doll", false, c.release);
        EXPECT_TRUE(ctrl->Dolls().empty()) << c.name;
        EXPECT_EQ(ctrl->RemoveListSize(), c.loadedFirst ? 0u : 1u) << c.name;
        Step(30);
        EXPECT_EQ(!node, c.nodeGone) << c.name;
        EXPECT_EQ(ctrl->RemoveListSize(), 0u) << c.name;
        if (node) engine::DestroyImmediate(node.get());
    }
    ctrl->RemoveModelDoll("Npc_9", true, true);  // not there: nothing
}

TEST_F(SceneDollsTest, ReleaseAllAndDestructionReleaseTheDolls) {
    DollControl* arrived = Add("Npc_1");
    StepUntilLoaded(arrived);
    engine::Ref<engine::GameObject> arrivedNode(arrived->DollObj());
    DollControl* loading = Add("Npc_2", "Slime");
    ctrl->ReleaseAll();
    EXPECT_TRUE(ctrl->Dolls().empty());
    // A doll in mid-load is marked for deletion here, while the arrived one's node is gone a frame
    // later.
    EXPECT_TRUE(loading->NeedDelete());
    Step();
    EXPECT_FALSE(arrivedNode);

    // The controller's end also cancels what waits on the removal list.
    DollControl* waiting = Add("Npc_3", "Ghost");
    ctrl->RemoveModelDoll("Npc_3", true, false);
    ASSERT_EQ(ctrl->RemoveListSize(), 1u);
    engine::DestroyImmediate(ctrl->gameObject());
    EXPECT_FALSE(waiting->IsLoading());
    Step(30);
    EXPECT_EQ(waiting->ActorCtrl(), nullptr);
}

TEST_F(SceneDollsTest, QuickChatIsHiddenByItsLastTimer) {
    EXPECT_EQ(ctrl->GetBubbleInfo("Npc_1"), nullptr);
    ctrl->ShowPlayerQuickChat("Npc_1", "hello", 3);  // no doll: nothing
    Add("Npc_1");
    BubbleInfo* bubble = ctrl->GetBubbleInfo("Npc_1");
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->UIOffset, glm::vec3(0, 2, 0));
    EXPECT_TRUE(bubble->RotateSameCamera);
    EXPECT_EQ(ctrl->GetBubbleInfo("Npc_1"), bubble);
    engine::Ref<BubbleInfo> ref(bubble);

    ctrl->ShowPlayerQuickChat("Npc_1", "hello", 3);
    EXPECT_EQ(bubble->EBubbleType, BubbleInfo::BubbbleTypeEnum::BUBBLE_WORD);
    EXPECT_EQ(bubble->Title(), "hello");
    Step(60);
    // This restarts the 3 s. At 2.5 s after it the first timer's time has passed and the bubble
    // stands; at 3.5 s it is gone.
    ctrl->ShowPlayerQuickChat("Npc_1", "again", 3);
    Step(60 * 2 + 30);  // 3.5 s after the first: the first timer would have fired
    EXPECT_TRUE(ref);
    Step(60);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ctrl->timers().size(), 0u);

    ctrl->Clear();
    EXPECT_TRUE(ctrl->Dolls().empty());
}

TEST_F(SceneDollsTest, QuickChatWithoutAHideTimeKeepsItsBubble) {
    struct Case {
        float hideTime;
        bool stays;
    };
    // Only a hide time above 0 starts a timer; 0.25 s is long past after the 60 frames.
    for (const Case& c : {Case{0, true}, Case{-1, true}, Case{0.25f, false}}) {
        SCOPED_TRACE(c.hideTime);
        Add("Npc_1");
        engine::Ref<BubbleInfo> bubble(ctrl->GetBubbleInfo("Npc_1"));
        ctrl->ShowPlayerQuickChat("Npc_1", "stay", c.hideTime);
        EXPECT_EQ(ctrl->timers().size(), c.stays ? 0u : 1u);
        Step(60);
        ASSERT_EQ(bool(bubble), c.stays);
        if (c.stays) {
            EXPECT_EQ(ctrl->GetBubbleInfo("Npc_1"), bubble.get());
            EXPECT_EQ(bubble->Title(), "stay");
        }
        ctrl->Clear();
    }

    // A word without a hide time leaves the earlier timer running.
    Add("Npc_1");
    ctrl->ShowPlayerQuickChat("Npc_1", "hello", 2);
    engine::Ref<BubbleInfo> bubble(ctrl->GetBubbleInfo("Npc_1"));
    Step(60);
    ctrl->ShowPlayerQuickChat("Npc_1", "stay", 0);
    EXPECT_EQ(bubble->Title(), "stay");
    // 121 frames are just over the first word's 2 s, so the bubble goes although it now shows the
    // second.
    Step(61);
    EXPECT_FALSE(bubble);
}

}  // namespace
}  // namespace doll_test
