/*
 * Exercises two ways of animating an object: a component that blends named clips by weight, and
 * one that runs a state machine from a controller. The fixtures build a small world, step it by
 * fixed frame times and read the result off a transform, a canvas group or the current state info.
 * The blending tests mostly use clips of constant x, so an expected position is a weighted sum
 * that can be worked out by hand. Fades and transitions advance as frames are stepped, so each
 * expectation depends on how many frames went before it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/assets/template.h"
#include "engine/maths.h"
#include "engine/ui/canvas.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

// A clip that holds the object's x at a value the whole time (so weights read off x).
std::unique_ptr<AnimationClip> HoldX(const char* name, float x, float length, WrapMode wrap) {
    auto clip = std::make_unique<AnimationClip>();
    clip->SetName(name);
    clip->length = length;
    clip->wrapMode = wrap;
    // Both keys carry the same value, so x comes out the same at every time in the clip and only
    // the weights can change the result.
    AnimationCurve c;
    c.property = AnimationCurve::Property::LocalPosition;
    c.times = {0.0f, length};
    c.values = {glm::vec4(x, 0, 0, 0), glm::vec4(x, 0, 0, 0)};
    clip->curves.push_back(c);
    return clip;
}

// Records events as "function:string" in the order they arrive. It is both a component, so it can
// sit on the animated object, and a handler, so the events reach it there.
class EventLog : public Behaviour, public AnimationEventHandler {
public:
    std::vector<std::string> seen;
    void OnAnimationEvent(const AnimationEvent& e) override { seen.push_back(e.functionName + ":" + e.stringParameter); }
};

// Sets up one actor with four clips whose x values (1, 2, 3 and 100) differ enough that a blended
// x shows which clips took part and by how much. The clips belong to the fixture and the component
// is handed plain pointers, so a clip must outlive its use there.
class AnimTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        idle = HoldX("idle", 1, 1.0f, WrapMode::Loop);
        run = HoldX("run", 2, 1.0f, WrapMode::Loop);
        attack = HoldX("attack", 3, 0.5f, WrapMode::Once);
        death = HoldX("death", 100, 1.0f, WrapMode::ClampForever);
        actor = GameObject::Create("actor");
        anim = actor->AddComponent<Animation>();
        // Each clip is registered under its own name, which is the key for the lookups and Play()
        // calls in the tests. Only "death" is then moved off the layer the others share.
        for (AnimationClip* c : {idle.get(), run.get(), attack.get(), death.get()}) anim->AddClip(c, c->name());
        (*anim)["death"]->layer = 2;
    }
    float X() const { return actor->transform()->localPosition().x; }
    void Frames(int n, float dt = 0.1f) { Step(n, dt); }

    std::unique_ptr<AnimationClip> idle, run, attack, death;
    GameObject* actor = nullptr;
    Animation* anim = nullptr;
};

TEST_F(AnimTest, CrossFadeMovesWeightsOverFramesAndStopsTheFadedState) {
    ASSERT_TRUE(anim->Play("idle"));
    Frames(1);
    EXPECT_FLOAT_EQ(X(), 1.0f);
    anim->CrossFade("run", 0.5f);
    // One frame of 0.1 s is a fifth of the 0.5 s fade, so "run" has risen to 0.2 and "idle" has
    // dropped to 0.8.
    Frames(1);
    EXPECT_NEAR((*anim)["run"]->weight, 0.2f, 1e-5f);
    EXPECT_NEAR((*anim)["idle"]->weight, 0.8f, 1e-5f);
    EXPECT_NEAR(X(), 0.8f * 1 + 0.2f * 2, 1e-4f);
    // Four more frames make 0.5 s in all, the whole fade. "run" has been advancing since the fade
    // began, so its time is 0.5 as well.
    Frames(4);
    EXPECT_FALSE(anim->IsPlaying("idle"));  // faded out: stopped and rewound
    EXPECT_EQ((*anim)["idle"]->time, 0.0f);
    EXPECT_TRUE(anim->IsPlaying("run"));
    EXPECT_NEAR(X(), 2.0f, 1e-5f);
    EXPECT_NEAR((*anim)["run"]->time, 0.5f, 1e-5f);
    EXPECT_NEAR((*anim)["run"]->normalizedTime(), 0.5f, 1e-5f);

    // A higher layer covers the lower ones; at half weight it shares.
    anim->Play("death");
    Frames(1);
    EXPECT_NEAR(X(), 100.0f, 1e-4f);
    EXPECT_TRUE(anim->IsPlaying("run"));  // another layer: not stopped
    // With a fade length of 0 the weight is already 0.5 in the next frame. The lower layer gets
    // the other half, so x is 50 + 1 = 51.
    anim->Blend("death", 0.5f, 0.0f);
    Frames(1);
    EXPECT_NEAR(X(), 0.5f * 100 + 0.5f * 2, 1e-3f);
    // With the two frames before, "death" has run for 3.2 s of its 1 s clip. Its normalized time
    // goes on growing past 1 while the pose stays at the last key.
    Frames(30);
    EXPECT_TRUE(anim->IsPlaying("death"));  // clamp forever keeps playing
    EXPECT_GT((*anim)["death"]->normalizedTime(), 1.0f);
}

TEST_F(AnimTest, OnceClipsEndAndQueuedClipsFollow) {
    actor->transform()->SetLocalPosition({7, 0, 0});  // the pose before any animation
    anim->Play("attack");
    // The returned state is a separate copy with its own name and weight, waiting for what is
    // playing now to end. Lookups by the plain clip name still cover it, as the IsPlaying("idle")
    // checks below show.
    AnimationState* queued = anim->CrossFadeQueued("idle", 0.2f);
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->name(), "idle - Queued Clone");
    Frames(2);
    EXPECT_FLOAT_EQ(X(), 3.0f);
    EXPECT_FALSE(anim->IsPlaying("idle"));
    Frames(3);  // attack reaches its end (0.5 s): stopped; the queued copy starts
    EXPECT_FALSE(anim->IsPlaying("attack"));
    EXPECT_TRUE(anim->IsPlaying("idle"));
    // The copy is 0.1 s into its 0.2 s fade, so its weight is 0.5. "attack" has stopped and adds
    // nothing, and the other half comes from the x of 7 set before any animation, not from the 3
    // that "attack" last showed: 0.5 + 3.5 = 4.
    Frames(1);
    EXPECT_NEAR(queued->weight, 0.5f, 1e-5f);
    EXPECT_NEAR(X(), 0.5f * 1 + 0.5f * 7, 1e-4f);  // the untaken weight keeps the old pose
    Frames(2);
    EXPECT_NEAR(X(), 1.0f, 1e-5f);
    // The queued copy counts as a fifth state but not as a clip, since it shares the clip of
    // "idle".
    EXPECT_EQ(anim->states().size(), 5u);
    EXPECT_EQ(anim->GetClipCount(), 4);
    // Stopping by the clip's name reaches the copy and removes it, so the queued pointer must not
    // be used after this line.
    anim->Stop("idle");
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_EQ(anim->states().size(), 4u);  // the copy goes with the stop

    // PlayNow starts the copy at once; Stop() ends everything.
    anim->Play("run");
    // StopAll ends "run" within the call itself: no frame is stepped between this and the checks.
    anim->CrossFadeQueued("attack", 0.0f, QueueMode::PlayNow, PlayMode::StopAll);
    EXPECT_FALSE(anim->IsPlaying("run"));
    EXPECT_TRUE(anim->IsPlaying("attack"));
    anim->Stop();
    EXPECT_FALSE(anim->isPlaying());
}

TEST_F(AnimTest, EventsFireOnEachPassInEitherDirection) {
    auto walk = HoldX("walk", 0, 1.0f, WrapMode::Loop);
    // The events are added out of time order on purpose of the check below, which expects the one
    // at 0 to fire before the one at 0.5.
    walk->AddEvent({0.5f, "Step", "mid"});
    walk->AddEvent({0.0f, "Step", "start"});
    auto* events = actor->AddComponent<EventLog>();
    anim->AddClip(walk.get(), "walk");
    anim->Play("walk");
    // Steps of 0.25 s are exact in binary, so frames land right on the event times. From 0 to 1.5
    // the clip passes 0, 0.5, 1.0 (the start of the second loop) and 1.5, and the events at both
    // ends of that range fire.
    Frames(6, 0.25f);  // 0 .. 1.5 s
    EXPECT_EQ(events->seen, (std::vector<std::string>{"Step:start", "Step:mid", "Step:start", "Step:mid"}));
    events->seen.clear();
    (*anim)["walk"]->speed = -1;  // back from 1.5 to 0.5
    // Going back, the clip passes 1.0 and then 0.5. The event at 1.5, where the reverse run sets
    // out, has already fired and does not fire again.
    Frames(4, 0.25f);
    EXPECT_EQ(events->seen, (std::vector<std::string>{"Step:start", "Step:mid"}));
    // Time scale 0: nothing moves, nothing fires.
    events->seen.clear();
    Time::SetTimeScale(0);
    float t = (*anim)["walk"]->time;
    Frames(5, 0.25f);
    EXPECT_EQ((*anim)["walk"]->time, t);
    EXPECT_TRUE(events->seen.empty());
}

TEST_F(AnimTest, SamplingPosesWithoutPlaying) {
    auto clip = std::make_unique<AnimationClip>();
    // Each key is a time followed by its values. Paths are child names joined by slashes from the
    // sampled object, and an empty path is that object itself. No child is called "Missing", so
    // sampling has to carry on past a curve without a target.
    nlohmann::json j = nlohmann::json::parse(R"({"length": 2, "wrapMode": "Loop", "curves": [
        {"path": "", "property": "localPosition", "keys": [[0, 0, 0, 0], [2, 4, 0, 8]]},
        {"path": "Body/Head", "property": "localEulerAngles", "keys": [[0, 0, 0, 0], [2, 0, 90, 0]]},
        {"path": "Body", "property": "active", "keys": [[0, 1], [1, 0]]},
        {"path": "Missing", "property": "localScale", "keys": [[0, 2, 2, 2]]}]})");
    ReadAnimationClip(j, *clip);
    GameObject* body = GameObject::Create("Body");
    body->transform()->SetParent(actor->transform());
    GameObject* head = GameObject::Create("Head");
    head->transform()->SetParent(body->transform());
    // A quarter of the way through the 2 s clip: x is 4 / 4 = 1, z is 8 / 4 = 2 and the head has
    // turned 90 / 4 = 22.5 degrees. The key that turns the body off at 1 s is still ahead.
    clip->SampleAnimation(actor, 0.5f);
    EXPECT_NEAR(X(), 1.0f, 1e-5f);
    EXPECT_NEAR(actor->transform()->localPosition().z, 2.0f, 1e-5f);
    EXPECT_NEAR(Quaternions::Angle(head->transform()->localRotation(), Quaternions::Euler({0, 22.5f, 0})), 0.0f, 1e-2f);
    EXPECT_TRUE(body->activeSelf());
    // 3.5 s wraps to 1.5 s in the 2 s loop, so x is 4 * 0.75 = 3 and the body is past its
    // switch-off key.
    clip->SampleAnimation(actor, 3.5f);  // loops: 1.5 s
    EXPECT_NEAR(X(), 3.0f, 1e-5f);
    EXPECT_FALSE(body->activeSelf());
    // Sampling the clip directly leaves the component untouched, so it has nothing playing.
    EXPECT_FALSE(anim->isPlaying());

    // Sample() on the component poses from the states' present times without advancing them.
    anim->AddClip(clip.get(), "move");
    anim->Play("move");
    (*anim)["move"]->SetTime(1.0f);
    // At 1 s, halfway through the clip, x is 2. The state's time must still be exactly 1
    // afterwards.
    anim->Sample();
    EXPECT_NEAR(X(), 2.0f, 1e-5f);
    EXPECT_EQ((*anim)["move"]->time, 1.0f);
    anim->Rewind("move");
    EXPECT_EQ((*anim)["move"]->time, 0.0f);
    // Removing the clip takes its state away too: the lookup gives null, and Play() returns false
    // and logs a warning.
    anim->RemoveClip("move");
    EXPECT_EQ((*anim)["move"], nullptr);
    EXPECT_FALSE(anim->Play("move"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "could not be played because it couldn't be found"));
}

// A clip fades the canvas group of the object its curve names; an object without one is left
// alone, and a state at half weight keeps half of the alpha from before.
TEST_F(AnimTest, ClipsFadeACanvasGroupsAlpha) {
    auto clip = std::make_unique<AnimationClip>();
    ReadAnimationClip(nlohmann::json::parse(R"({"length": 1, "wrapMode": "ClampForever", "curves": [
        {"path": "Label", "property": "canvasGroupAlpha", "keys": [[0, 1], [1, 0]]},
        {"path": "Bare", "property": "canvasGroupAlpha", "keys": [[0, 1], [1, 0]]}]})"),
                      *clip);
    // Both curves are read, although "Bare" has no canvas group: reading a clip does not depend on
    // the objects it will be applied to.
    ASSERT_EQ(clip->curves.size(), 2u);
    GameObject* label = GameObject::Create("Label");
    label->transform()->SetParent(actor->transform());
    auto* group = label->AddComponent<CanvasGroup>();
    GameObject::Create("Bare")->transform()->SetParent(actor->transform());
    clip->SampleAnimation(actor, 0.25f);
    EXPECT_NEAR(group->alpha(), 0.75f, 1e-5f);
    // Sampling must not add the missing component in order to have something to write to.
    EXPECT_EQ(actor->transform()->Find("Bare")->gameObject()->GetComponent<CanvasGroup>(), nullptr);

    // This is the alpha that the half-weight state has to mix with: 0.45 from the clip and 0.1
    // from here give 0.55.
    group->SetAlpha(0.2f);
    anim->AddClip(clip.get(), "fade");
    anim->Blend("fade", 0.5f, 0.0f);
    Frames(1);  // 0.1 s in: 0.9 from the clip
    EXPECT_NEAR(group->alpha(), 0.5f * 0.9f + 0.5f * 0.2f, 1e-4f);
    anim->Play("fade");
    // Two seconds carry the 1 s clip past its end, where it holds alpha 0. Reaching exactly 0 also
    // needs full weight again, as half weight would leave part of the earlier alpha.
    Frames(20);
    EXPECT_EQ(group->alpha(), 0.0f);
}

TEST_F(AnimTest, ClipsAndControllersComeFromTheirAssetForms) {
    AssetStore store;
    // The JSON holds no name, so the clip takes "grow" from the file name. Its curve gives no path
    // and therefore drives the object that carries the component.
    std::string clipJson = R"({"length": 1, "wrapMode": "Loop", "events": [{"time": 0.5, "function": "Hit", "intParameter": 3}],
        "curves": [{"property": "localScale", "keys": [[0, 1, 1, 1], [1, 3, 3, 3]]}]})";
    auto clips = MaterializeAsset("grow.anim", std::span(reinterpret_cast<const uint8_t*>(clipJson.data()), clipJson.size()), store);
    ASSERT_EQ(clips.size(), 1u);
    auto* grow = dynamic_cast<AnimationClip*>(clips[0]);
    ASSERT_TRUE(grow);
    EXPECT_EQ(grow->name(), "grow");
    EXPECT_EQ(grow->wrapMode, WrapMode::Loop);
    EXPECT_EQ(grow->events[0].intParameter, 3);
    // Stands in for the store lookup that turns an asset name in JSON into an object. It ignores
    // the wanted type and gives null for names other than "grow".
    AssetResolver resolver = [&](std::string_view name, const AssetType*) -> Object* { return name == "grow" ? grow : nullptr; };
    // The same clip is named as the default and in the list, yet it is counted once below.
    std::string prefab = R"({"name": "Thing", "components": [{"type": "Animation", "fields": {"clip": "grow", "clips": ["grow"]}}]})";
    auto made = MaterializeAsset("thing.prefab", std::span(reinterpret_cast<const uint8_t*>(prefab.data()), prefab.size()), store, resolver);
    ASSERT_EQ(made.size(), 1u);
    GameObject* copy = Instantiate(static_cast<GameObject*>(made[0]));
    auto* a = copy->GetComponent<Animation>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->clip(), grow);
    EXPECT_EQ(a->GetClipCount(), 1);
    EXPECT_TRUE(a->IsPlaying("grow"));  // plays automatically
    // Halfway through the 1 s clip the scale is 1 + 0.5 * 2 = 2.
    Frames(5);
    EXPECT_NEAR(copy->transform()->localScale().x, 2.0f, 1e-4f);

    // "Idle" has a length of its own and no clip, while "Grow" gets its clip through the resolver.
    // A transition to an unknown state costs only that transition, not the controller.
    std::string ctl = R"({"parameters": [{"name": "Go", "type": "Bool"}], "layers": [{"name": "Base Layer", "defaultState": "Idle",
        "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Grow", "clip": "grow"}],
        "transitions": [{"from": "Idle", "to": "Grow", "conditions": [{"parameter": "Go", "mode": "If"}]},
                        {"from": "Grow", "to": "Missing"}]}]})";
    auto ctls = MaterializeAsset("c.controller", std::span(reinterpret_cast<const uint8_t*>(ctl.data()), ctl.size()), store, resolver);
    auto* controller = dynamic_cast<AnimatorController*>(ctls.at(0));
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->layers.size(), 1u);
    EXPECT_EQ(controller->layers[0].states[1].clip.get(), grow);
    EXPECT_EQ(controller->layers[0].transitions.size(), 1u);  // the one naming a missing state is left out
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "a transition names a missing state"));
}

// ---- state machine ----

class AnimatorTest : public testing_support::WorldFixture {
protected:
    // Builds the machine from JSON. "Running" switches between "Default" and "Run", the "Hit"
    // trigger leads from any state to "Hurt" over a 0.2 s blend, and "Hurt" returns by itself once
    // played through. The resolver is left empty because no state names a clip.
    void SetUp() override {
        WorldFixture::SetUp();
        controller = std::make_unique<AnimatorController>();
        nlohmann::json j = nlohmann::json::parse(R"({
            "parameters": [{"name": "Running", "type": "Bool"}, {"name": "Hit", "type": "Trigger"}],
            "layers": [{"name": "Base Layer", "defaultState": "Default",
              "states": [{"name": "Default", "length": 1, "loop": true}, {"name": "Run", "length": 0.5, "loop": true},
                         {"name": "Hurt", "length": 0.4}],
              "transitions": [
                {"from": "Any", "to": "Hurt", "conditions": [{"parameter": "Hit", "mode": "If"}], "duration": 0.2},
                {"from": "Default", "to": "Run", "conditions": [{"parameter": "Running", "mode": "If"}]},
                {"from": "Run", "to": "Default", "conditions": [{"parameter": "Running", "mode": "IfNot"}]},
                {"from": "Hurt", "to": "Default", "hasExitTime": true, "exitTime": 1.0}]}]})");
        ReadAnimatorController(j, *controller, {});
        animator = GameObject::Create("npc")->AddComponent<Animator>();
        animator->SetRuntimeAnimatorController(controller.get());
    }
    AnimatorStateInfo Now() const { return animator->GetCurrentAnimatorStateInfo(0); }

    std::unique_ptr<AnimatorController> controller;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TransitionsOnBoolsTriggersAndExitTime) {
    EXPECT_TRUE(Now().IsName("Default"));
    EXPECT_TRUE(Now().IsName("Base Layer.Default"));
    EXPECT_FALSE(Now().IsName("Run"));
    Step(5, 0.1f);
    EXPECT_NEAR(Now().normalizedTime, 0.5f, 1e-5f);
    animator->SetBool("Running", true);
    // The frame that takes the transition adds no time to the new state: three more frames give
    // 0.3 / 0.5 = 0.6, not 0.8.
    Step(1, 0.1f);
    EXPECT_TRUE(Now().IsName("Run"));
    EXPECT_NEAR(Now().length, 0.5f, 1e-6f);
    Step(3, 0.1f);
    EXPECT_NEAR(Now().normalizedTime, 0.6f, 1e-5f);
    animator->speed = 2;
    // At double speed one 0.1 s frame counts as 0.2 s, or 0.4 of the 0.5 s state, which takes 0.6
    // to 1.0.
    Step(1, 0.1f);
    EXPECT_NEAR(Now().normalizedTime, 1.0f, 1e-5f);  // looping states count on past 1
    animator->speed = 1;

    animator->SetTrigger("Hit");
    Step(1, 0.1f);
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_TRUE(Now().IsName("Run"));  // current until the blend ends
    EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("Hurt"));
    Step(2, 0.1f);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(Now().IsName("Hurt"));
    Step(1, 0.1f);
    EXPECT_TRUE(Now().IsName("Hurt"));  // the trigger was used up: no second transition
    // "Hurt" has run for 0.3 s by now, counting its blend. Adding 0.11 gives 0.41 s, clearly past
    // the end at 0.4, where a step of 0.1 would leave the outcome to rounding.
    Step(1, 0.11f);  // past exit time 1.0 of the 0.4 s state
    EXPECT_TRUE(Now().IsName("Default"));
    // "Running" was set all along, but a frame takes one transition here: the last one went to
    // "Default" and this one goes on to "Run".
    Step(1, 0.1f);
    EXPECT_TRUE(Now().IsName("Run"));  // Running is still set
    animator->SetBool("Running", false);
    Step(1, 0.1f);
    EXPECT_TRUE(Now().IsName("Default"));
}

TEST_F(AnimatorTest, DisabledScaledAndReplacedControllers) {
    animator->SetEnabled(false);
    animator->SetBool("Running", true);
    Step(3, 0.1f);
    EXPECT_TRUE(Now().IsName("Default"));
    EXPECT_EQ(Now().normalizedTime, 0.0f);
    animator->SetEnabled(true);  // enabling enters the default state again
    Time::SetTimeScale(0);
    Step(3, 0.1f);
    EXPECT_EQ(Now().normalizedTime, 0.0f);
    // In this mode the animator advances by real frame time, so it moves although the time scale
    // is still 0.
    animator->updateMode = AnimatorUpdateMode::UnscaledTime;
    Step(2, 0.1f);
    EXPECT_NEAR(Now().normalizedTime, 0.2f, 1e-5f);
    Time::SetTimeScale(1);

    AnimatorController other;
    AnimatorControllerLayer layer;
    AnimatorStateDef open;
    open.name = "Open";
    layer.states.push_back(open);
    other.layers.push_back(layer);
    // This controller names no default state, so its first state becomes the current one. It is a
    // local object, and the animator lets go of it below before it goes out of scope.
    animator->SetRuntimeAnimatorController(&other);
    EXPECT_TRUE(Now().IsName("Open"));
    // Parameters belong to the controller, so "Running" went away with the old one. Setting an
    // unknown parameter logs a warning.
    animator->SetBool("Running", true);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Parameter 'Running' does not exist."));
    // With no controller at all the warning is a different one, and the state info comes back with
    // a hash of 0.
    animator->SetRuntimeAnimatorController(nullptr);
    animator->SetBool("Running", true);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Animator is not playing an AnimatorController"));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).fullPathHash, 0);
}

}  // namespace
