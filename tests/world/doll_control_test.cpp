/*
 * Follows a doll from the asynchronous load of its model to its release or death. The doll owns a
 * node in the scene; the model comes from a pool, arrives some frames later and then copies the
 * node's pose in each update. The tests watch shared state from outside: the use count of each
 * model name, the number of live actors and the journal of actor calls. A use must be given back
 * exactly once, whether the doll is released, changed, destroyed while loading or dies. Checks on
 * destroyed nodes need a further frame, as destruction waits for its end.
 */
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "tests/world/doll_fixture.h"
#include "world/rt_camera.h"

namespace doll_test {
namespace {

using ClientFramework::ResourceManager;
using testing_support::Layer;

class DollTest : public DollFixture {};

// The scale is given in percent, so 150 becomes 1.5, and the turn of 90 degrees about y makes the
// model face +x. Both are captured inside the callback, to show that the pose is right on arrival
// and not corrected by a later frame.
TEST_F(DollTest, ModelSpawnsOnTheNodesPoseAndFollowsItsScale) {
    glm::vec3 spawnForward(0.0f), spawnScale(0.0f);
    int calls = 0;
    DollControl* doll = MakeDoll(
        "Hero",
        [&](DollControl* d) {
            ++calls;
            spawnForward = d->ModelObj()->transform()->forward();
            spawnScale = d->ModelObj()->transform()->localScale();
        },
        150, DollTypeEnum::Npc, glm::vec3(0, 90, 0));
    engine::Transform* node = doll->DollObj()->transform();
    EXPECT_EQ(node->localScale(), glm::vec3(1.5f));
    EXPECT_TRUE(doll->IsLoading());
    StepUntilLoaded(doll);
    ASSERT_EQ(calls, 1);
    EXPECT_NEAR(spawnForward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(spawnForward.z, 0.0f, 1e-5f);
    EXPECT_NEAR(spawnScale.x, 1.5f, 1e-6f);
    EXPECT_NE(doll->AniCtrl(), nullptr);
    EXPECT_EQ(Uses("Hero"), 1);

    // Every frame the model takes the node's world position, local rotation and scale.
    node->SetPosition({3, 0, 4});
    node->SetLocalScale(glm::vec3(2.0f));
    Step();
    engine::Transform* model = doll->ModelObj()->transform();
    EXPECT_EQ(model->position(), glm::vec3(3, 0, 4));
    EXPECT_EQ(model->localScale(), glm::vec3(2.0f));
    // A doll standing still leaves its model unmarked; a move of whatever holds the model is
    // made up for, so the model stays on the node.
    model->SetHasChanged(false);
    Step();
    EXPECT_FALSE(model->hasChanged());
    engine::Transform* holder = engine::GameObject::Create("Holder")->transform();
    holder->SetPosition({10, 0, 0});
    // Keeps the model's world position while changing its parent, so only the holder's later moves
    // can carry it off the node.
    model->SetParent(holder, true);
    for (glm::vec3 at : {glm::vec3(10, 0, 0), glm::vec3(-2, 1, 7)}) {
        holder->SetPosition(at);
        Step();
        EXPECT_NEAR(glm::distance(model->position(), glm::vec3(3, 0, 4)), 0.0f, 1e-5f) << at.x;
    }
    // Unless others control the model, or the doll is not updated.
    doll->SetCustomCtrlModel(true, false);
    // The node goes to {5, 0, 5} while the model is expected to stay at {3, 0, 4}.
    node->SetPosition({5, 0, 5});
    Step();
    EXPECT_EQ(model->position(), glm::vec3(3, 0, 4));
    doll->SetCustomCtrlModel(false, false);
    // Set before the next step: with control handed back, a normal update would now bring the
    // model to the node.
    doll->IsUpdate = false;
    Step();
    EXPECT_EQ(model->position(), glm::vec3(3, 0, 4));
}

TEST_F(DollTest, ReleaseAfterArrivalGivesTheModelBackAndDestroysTheNode) {
    DollControl* other = MakeDoll("Hero");  // keeps the pool, so the given-back model can be looked at
    DollControl* doll = MakeDoll("Hero");
    StepUntilLoaded(doll);
    auto* actor = dynamic_cast<ActorStandIn*>(doll->ActorCtrl());
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(Uses("Hero"), 2);
    // The reference doesn't keep the node alive; it reads as empty once the node is destroyed,
    // which is how the tests see the destruction.
    engine::Ref<engine::GameObject> node(doll->DollObj());
    // Fetched before the release, since the doll lets go of its model there. The model lives on in
    // the pool and is examined through this transform.
    engine::Transform* collider = doll->ModelObj()->transform()->Find("Collider");
    doll->ModelObj()->SetLayer(Layer("ShadowCaster"));  // a shadow caster goes back to "Character"
    doll->Release();
    EXPECT_EQ(actor->released, 1);
    EXPECT_EQ(Uses("Hero"), 1);
    EXPECT_TRUE(collider->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_TRUE(collider->parent()->Find("Shadow")->gameObject()->activeSelf());
    EXPECT_EQ(collider->gameObject()->layer(), Layer("Character"));
    EXPECT_EQ(doll->ModelName, "");
    EXPECT_EQ(doll->DollType, DollTypeEnum::None);
    Step();
    EXPECT_FALSE(node);
    other->Release();
    EXPECT_EQ(Uses("Hero"), 0);
}

// A release during loading only marks the doll with NeedDelete. The doll and its node stay, while
// the request is dropped, so no actor is spawned and no callback runs.
TEST_F(DollTest, ReleaseWhileLoadingCancelsTheLoadAndKeepsTheNode) {
    int calls = 0;
    DollControl* doll = MakeDoll("Hero", [&](DollControl*) { ++calls; });
    engine::Ref<DollControl> ref(doll);
    doll->Release();
    EXPECT_FALSE(doll->IsLoading());
    EXPECT_TRUE(doll->NeedDelete());
    // Long enough for a load that had not been cancelled to arrive.
    Step(30);
    ASSERT_TRUE(ref);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(doll->ActorCtrl(), nullptr);
    EXPECT_EQ(LiveActors(), 0);  // nothing spawned

    // A later load on the marked doll ends by releasing it instead of calling back.
    doll->TryReCreateDoll("Slime", 100, [&](DollControl*) { ++calls; });
    StepUntilLoaded(doll);
    Step();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Uses("Slime"), 0);
}

TEST_F(DollTest, DestroyingALoadingDollCancelsItsLoadEvenWhenDisabled) {
    for (bool enabled : {true, false}) {
        int calls = 0;
        DollControl* doll = MakeDoll(enabled ? "Hero" : "Slime", [&](DollControl*) { ++calls; });
        ASSERT_TRUE(doll->IsLoading());
        // Cancelling must depend on the destruction itself and work for a disabled doll as well.
        doll->SetEnabled(enabled);
        engine::DestroyImmediate(doll->DollObj());
        Step(30);
        EXPECT_EQ(calls, 0) << enabled;
        EXPECT_EQ(LiveActors(), 0) << enabled;
    }
}

TEST_F(DollTest, ReCreatingGivesTheOldModelBackBeforeTheNewIsAsked) {
    MakeDoll("Hero");  // keeps the pool, so the given-back actor stays to be looked at
    DollControl* doll = MakeDoll("Hero");
    StepUntilLoaded(doll);
    auto* hero = dynamic_cast<ActorStandIn*>(doll->ActorCtrl());
    ASSERT_NE(hero, nullptr);
    DollControl* arrived = nullptr;
    // A pooled actor may have been released before, so the test compares with the count at this
    // moment and not with 0.
    int released = hero->released;
    doll->TryReCreateDoll("Slime", 100, [&](DollControl* d) { arrived = d; });
    EXPECT_EQ(hero->released, released + 1);
    // Hero drops from two uses to one inside the call, while Slime already counts as used although
    // it is still loading. In between, the doll has no actor.
    EXPECT_EQ(Uses("Hero"), 1);
    EXPECT_EQ(Uses("Slime"), 1);
    EXPECT_EQ(doll->ActorCtrl(), nullptr);
    StepUntilLoaded(doll);
    ASSERT_EQ(arrived, doll);
    // Finding the name at position 0 means the object's name starts with Slime; anything after it
    // is accepted.
    EXPECT_EQ(doll->ModelObj()->name().rfind("Slime", 0), 0u);
    // The node's moves go to the new model only; the given-back one stays where it was left.
    engine::Transform* given = hero->transform();
    const glm::vec3 left = given->position();
    doll->DollObj()->transform()->SetPosition({7, 0, 2});
    Step();
    EXPECT_EQ(doll->ModelObj()->transform()->position(), glm::vec3(7, 0, 2));
    EXPECT_EQ(given->position(), left);

    // A second change while the first is still loading: only the last one arrives.
    doll->TryReCreateDoll("Hero", 100, nullptr);
    int calls = 0;
    // The Hero load just started is overtaken. Its actor must not appear later, or the live count
    // below would be 3.
    doll->TryReCreateDoll("Slime", 100, [&](DollControl*) { ++calls; });
    Step(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(LiveActors(), 2);  // the other Hero and the last Slime
}

// The picture needs both the loaded model and the texture, so the image object stays inactive
// until both exist; otherwise an empty picture would be seen.
TEST_F(DollTest, RenderTextureDollShowsItsImageOnlyOnceModelAndTextureAreThere) {
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* image = engine::GameObject::Create("Image")->AddComponent<engine::RawImage>();
    image->transform()->SetParent(canvas->transform(), false);
    DollControl* doll = DollControl::CreateDollAsync("Hero", 100, "Hero_doll", nullptr, glm::vec3(0.0f), glm::vec3(0.0f),
                                                     DollTypeEnum::UIShowRt, false, false, false, nullptr, true, 256, 128);
    doll->SetImageRT(image, false);
    // The doll's instance id is the key of its render-texture camera, and the doll's node hangs
    // below that camera.
    int key = doll->GetInstanceID();
    ASSERT_NE(RTCameraCtrl::FindRTCamera(key), nullptr);
    EXPECT_EQ(doll->DollObj()->transform()->parent(), RTCameraCtrl::GetRTCamreaObj(key)->transform());
    EXPECT_EQ(doll->DollObj()->layer(), Layer("UIRT"));
    EXPECT_FALSE(image->gameObject()->activeSelf());
    Step();
    EXPECT_FALSE(image->gameObject()->activeSelf());
    StepUntilLoaded(doll);
    // One more frame after the arrival, for the texture to be created and handed to camera and
    // image.
    Step();
    engine::RenderTexture* rt = doll->TextureRT();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->width(), 256);
    EXPECT_EQ(rt->height(), 128);
    EXPECT_TRUE(image->gameObject()->activeSelf());
    EXPECT_EQ(image->texture(), rt);
    EXPECT_EQ(DollControl::SharedMaterial()->GetFloat("_EnableMask"), 0.0f);
    EXPECT_EQ(doll->ModelObj()->layer(), Layer("UIRT"));
    engine::Camera* camera = RTCameraCtrl::FindRTCamera(key);
    EXPECT_EQ(camera->targetTexture(), rt);
    EXPECT_EQ(camera->cullingMask(), 1 << Layer("UIRT"));

    // Like the node references, this one only observes: it must be empty right after the release.
    // The camera is gone and the image cleared in the same call, with no step between.
    engine::Ref<engine::RenderTexture> texture(rt);
    doll->Release();
    EXPECT_EQ(RTCameraCtrl::FindRTCamera(key), nullptr);
    EXPECT_FALSE(texture);
    EXPECT_EQ(image->texture(), nullptr);
}

TEST_F(DollTest, CustomControlHandsThePoseBetweenNodeAndModel) {
    Floor(20);
    DollControl* doll = MakeDoll("Hero", nullptr, 100, DollTypeEnum::Player, glm::vec3(0.0f), true);
    ASSERT_NE(doll->NavAgent(), nullptr);
    EXPECT_NE(doll->DollObj()->GetComponent<engine::CapsuleCollider>(), nullptr);
    StepUntilLoaded(doll);
    Step();
    // From here on the model may be moved freely; the node neither pulls it back nor follows it.
    doll->SetCustomCtrlModel(true, true);
    doll->ModelObj()->transform()->SetPosition({4, 0, -2});
    glm::vec3 before = doll->DollObj()->transform()->position();
    Step(3);
    EXPECT_EQ(doll->DollObj()->transform()->position(), before);
    // Handing control back moves the node to the model at once. Only x and z are compared; the
    // navigation agent takes the new place in the next frame.
    doll->SetCustomCtrlModel(false, true);
    glm::vec3 nodeAt = doll->DollObj()->transform()->position();
    EXPECT_EQ(glm::vec2(nodeAt.x, nodeAt.z), glm::vec2(4, -2));
    Step();
    glm::vec3 agentAt = doll->NavAgent()->nextPosition();
    EXPECT_NEAR(agentAt.x, 4.0f, 1e-4f);
    EXPECT_NEAR(agentAt.z, -2.0f, 1e-4f);
}

TEST_F(DollTest, DeathPlaysOnTheActorAndDestroysTheNode) {
    struct Case {
        bool treasure;
        std::vector<std::string> calls;
    };
    // A treasure dies without a named animation and plays an effect instead; any other doll plays
    // the named death.
    for (const Case& c : {Case{true, {"die ", "effect BCommon_Box_Gold 2"}}, Case{false, {"die BCommon_Die_01"}}}) {
        journal.clear();
        DollControl* doll = MakeDoll("Hero");
        StepUntilLoaded(doll);
        engine::Ref<engine::GameObject> node(doll->DollObj());
        doll->Die(c.treasure);
        EXPECT_EQ(journal, c.calls);
        EXPECT_EQ(doll->ActorCtrl(), nullptr);
        // The doll lets go of its actor without lowering the count.
        EXPECT_EQ(Uses("Hero"), 1) << "the death gives the use back, not the doll";
        Step();
        EXPECT_FALSE(node);
        // The test gives the use back in place of the battle code. Otherwise the second case would
        // start with one use left and count 2.
        ResourceManager::ReleaseResource("Hero");
    }
}

TEST_F(DollTest, WithoutTheBattleADeathStillEndsTheDollAndIsLoggedOnce) {
    BattleServices::Install(nullptr);
    // Two dolls die, so that a message logged for each death would be counted twice.
    for (const char* model : {"Hero", "Slime"}) {
        DollControl* doll = MakeDoll(model);
        StepUntilLoaded(doll);
        engine::Ref<engine::GameObject> node(doll->DollObj());
        doll->Die(false);
        Step();
        EXPECT_FALSE(node) << model;
    }
    EXPECT_EQ(log.Count("[BattleServices]Die not installed"), 1u);
}

TEST_F(DollTest, NothingLoadsWithoutNameOrType) {
    int calls = 0;
    DollControl* a = MakeDoll("", [&](DollControl*) { ++calls; });
    DollControl* b = MakeDoll("Hero", [&](DollControl*) { ++calls; }, 100, DollTypeEnum::None);
    Step(30);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(a->IsLoading());
    EXPECT_FALSE(b->IsLoading());
    // Nothing may even have been requested: an empty name and the type None are both turned away
    // before the resource manager is asked.
    EXPECT_TRUE(ResourceManager::PreloadDict().empty());
}

}  // namespace
}  // namespace doll_test
