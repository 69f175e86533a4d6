/*
 * Checks the actor controller and its animation controller on a small model built in code. Model
 * makes a template with clips and a bone chain and puts it in a pool under its name; Spawn takes
 * an instance from that pool, gives it the way back and initialises it. The tests then step time
 * by hand and read clip states, positions and the pools' active counts. Since a released actor
 * goes back to its pool, state left on it can meet the next Spawn, which several tests use or
 * guard against. The last test reaches the actor through the world's service tables instead.
 */
#include <gtest/gtest.h>

#include <set>

#include "battle/velt_actor_ctrl.h"
#include "battle/world_services.h"
#include "ui/world_reads.h"
#include "world/battle_services.h"
#include "world/doll_control.h"
#include "device/audio_manager.h"
#include "engine/audio/audio.h"
#include "engine/render/renderer.h"
#include "tests/battle/battle_fixture.h"

namespace {

using battle_test::BattleFixture;
using engine::GameObject;
using engine::WrapMode;

class ActorTest : public BattleFixture {
protected:
    // The returned pointer stays good when more clips are added: the vector may move its
    // unique_ptrs, but the clips stay where they are.
    engine::AnimationClip* Clip(const std::string& name, float length) {
        auto clip = std::make_unique<engine::AnimationClip>();
        clip->SetName(name);
        clip->length = length;
        clips.push_back(std::move(clip));
        return clips.back().get();
    }
    // A Brambo model: the clips (the first named first), a body and a head socket deep in a bone chain.
    GameObject* Model(const std::string& name, const std::vector<std::pair<std::string, float>>& clipList) {
        GameObject* go = Template(name);
        auto* anim = go->AddComponent<engine::Animation>();
        // Leaves the starting of clips to the actor's own calls, so what plays is the controller's
        // doing.
        anim->playAutomatically = false;
        for (const auto& [clipName, length] : clipList) anim->AddClip(Clip(clipName, length), clipName);
        engine::Transform* parent = go->transform();
        // Each bone hangs under the one before, which puts Socket_Head five levels down, where a
        // search of the direct children would miss it.
        for (const char* bone : {"Body", "Bip01", "Bip01 Spine", "Bip01 Neck", "Socket_Head"}) {
            GameObject* child = GameObject::Create(bone);
            child->transform()->SetParent(parent, false);
            parent = child->transform();
        }
        // Spawn finds the pool by this name, so a model has to be made before its first Spawn.
        Pools().CreatePool(name, go, 1, false, VeltBattleEngine::GetActorRoot()->transform());
        return go;
    }
    // The hurt and death lengths set the times the tests below count on; a test that needs another
    // death time passes its own.
    GameObject* Brambo(float dieLength = 0.6f) {
        return Model("Brambo", {{"Ani_Brambo_Idle_01", 1.0f},
                                {"Ani_Brambo_Atk_01", 0.8f},
                                {"Ani_Brambo_Hurt_01", 0.5f},
                                {"Ani_Brambo_Death_01", dieLength}});
    }
    // Spawned and initialised as the resource manager does it.
    VeltActorCtrl* Spawn(const std::string& name, glm::vec3 at = glm::vec3(0, 2, 0)) {
        GameBase::GameObjectPool* pool = Pools().GetPool(name);
        GameObject* go = pool->Spawn(at, glm::quat(1, 0, 0, 0));
        // A reused instance still has its controller from an earlier spawn; adding another would
        // leave two on one object.
        auto* actor = go->GetComponent<VeltActorCtrl>();
        if (!actor) actor = go->AddComponent<VeltActorCtrl>();
        // Release and the end of a death finish here, with the object back in the pool it came
        // from.
        actor->SetReleaseFunc([p = engine::Ref<GameBase::GameObjectPool>(pool)](GameObject* o) { p->UnSpawn(o); });
        actor->Initialize(3, 1);
        return actor;
    }
    engine::AnimationState* State(VeltActorCtrl* a, const std::string& clip) { return a->GetComponent<engine::Animation>()->GetState(clip); }
    // Owns the clips for the length of the test; the animation components are given raw pointers.
    std::vector<std::unique_ptr<engine::AnimationClip>> clips;
};

TEST_F(ActorTest, NodesAreFoundDeepAndRememberedMissesIncluded) {
    Brambo();
    VeltActorCtrl* actor = Spawn("Brambo");
    GameObject* head = actor->GetRoot(RootType::HEAD);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->name(), "Socket_Head");
    // A fresh search by name would now fail, so getting the same object again proves that the
    // first result was kept.
    head->SetName("Renamed");
    EXPECT_EQ(actor->GetRoot(RootType::HEAD), head);  // from the cache
    // The miss is remembered as well: two calls leave a single log line, so a missing node does
    // not fill the log when it is asked for often.
    EXPECT_EQ(actor->GetRoot(RootType::NAME_01), nullptr);
    EXPECT_EQ(actor->GetRoot(RootType::NAME_01), nullptr);
    EXPECT_EQ(log.Count("[GetRoot]no this node On Actor:Brambo(Clone),node:Name_01"), 1u);
    // Sockets are named by a three-digit number, the other roots by names of their own; a value
    // with no node on the model simply gives null.
    EXPECT_EQ(RootTypeNodeName(RootType(7)), "Socket_001");
    EXPECT_EQ(RootTypeNodeName(RootType::SOCKET_020), "Socket_020");
    EXPECT_EQ(RootTypeNodeName(RootType::ROOT_BUFF), "RootBuff");
    EXPECT_EQ(RootTypeNodeName(RootType::COLLIDER), "Collider");
    EXPECT_EQ(actor->GetRoot(RootType(30)), nullptr);
}

// Every hit starts the wait for idle anew. The hurt clip lasts 0.5 s and the second hit comes at
// 0.3 s, so the return moves from 0.5 s to about 0.8 s.
TEST_F(ActorTest, ASecondHurtPushesTheReturnToIdleBack) {
    Brambo();
    VeltActorCtrl* actor = Spawn("Brambo");
    EXPECT_TRUE(actor->IsPlayingAnim(AnimType::IDLE));
    actor->Hurt();
    EXPECT_TRUE(actor->IsPlayingAnim(AnimType::HURT));
    Step(3, 0.1f);
    actor->Hurt();
    // 0.7 s after the first hit: a return still timed from that hit would have shown idle by now.
    Step(4, 0.1f);  // 0.4 s after the second hit: still hurt
    EXPECT_FALSE(actor->IsPlayingAnim(AnimType::IDLE));
    Step(3, 0.1f);
    EXPECT_TRUE(actor->IsPlayingAnim(AnimType::IDLE));
}

// IsDie turns true when the death clip has run out, not when Die is called. With a clip of 0.6 s
// the actor is still there after 0.5 s, and at 0.7 s it is back in its pool with the effect out.
TEST_F(ActorTest, DeathPlaysItsEffectAndGoesBackAtTheClipsEndHeldByThePause) {
    Brambo(0.6f);
    // Die without an argument takes its effect from the pool of this name, so the pool has to
    // exist first.
    GameObject* dieEffect = Template("BCommon_Die_01");
    Pools().CreatePool("BCommon_Die_01", dieEffect, 1, false, VeltBattleEngine::GetPSRoot()->transform());
    for (bool paused : {false, true}) {
        VeltActorCtrl* actor = Spawn("Brambo");
        actor->Die();
        EXPECT_TRUE(actor->IsPlayingAnim(AnimType::DIE));
        if (paused) {
            actor->Pause(true);
            // Two seconds, over three times the clip: if the pause did not hold the death, the
            // actor would be gone.
            Step(20, 0.1f);
            EXPECT_TRUE(actor->gameObject()->activeSelf());
            EXPECT_EQ(Pools().GetPool("BCommon_Die_01")->GetActiveCount(), 0);
            actor->Pause(false);
        }
        Step(5, 0.1f);
        EXPECT_FALSE(actor->IsDie()) << paused;
        EXPECT_EQ(Pools().GetPool("BCommon_Die_01")->GetActiveCount(), 0) << paused;
        Step(2, 0.1f);
        EXPECT_TRUE(actor->IsDie()) << paused;
        EXPECT_FALSE(actor->gameObject()->activeSelf()) << paused;
        EXPECT_EQ(Pools().GetPool("BCommon_Die_01")->GetActiveCount(), 1) << paused;
        // Brings the effect count back to 0 for the next round.
        Pools().GetPool("BCommon_Die_01")->UnSpawnAll();
    }
    // The death does not depend on an effect: this actor dies and goes back while the effect pool
    // stays at 0.
    VeltActorCtrl* quiet = Spawn("Brambo");
    quiet->Die("");
    Step(10, 0.1f);
    EXPECT_TRUE(quiet->IsDie());
    EXPECT_EQ(Pools().GetPool("BCommon_Die_01")->GetActiveCount(), 0);
}

// The countdown runs only while the actor is not paused: 4 s of pause use up none of the 3 s. The
// checks at 2.9 s and 3.1 s stay clear of the exact end, where the summed steps may be off by a
// rounding error.
TEST_F(ActorTest, ATimedReleaseCountsDownAndWaitsWhilePaused) {
    Brambo();
    VeltActorCtrl* actor = Spawn("Brambo");
    actor->Release(3.0f);
    actor->Pause(true);
    Step(40, 0.1f);
    EXPECT_TRUE(actor->gameObject()->activeSelf());
    actor->Pause(false);
    Step(29, 0.1f);
    EXPECT_TRUE(actor->gameObject()->activeSelf());
    Step(2, 0.1f);
    EXPECT_FALSE(actor->gameObject()->activeSelf());
    actor = Spawn("Brambo");
    // With no time to wait the actor goes back inside the call, with no step needed.
    actor->Release(0.0f);
    EXPECT_FALSE(actor->gameObject()->activeSelf());
}

// Hiding moves the actor down by 1000, from 2 to -998. A second hide must not lower it again, or
// one show could not bring it back.
TEST_F(ActorTest, HidingLowersOnceAndShowingRestoresTheHeightAtTheCurrentPlace) {
    Brambo();
    VeltActorCtrl* actor = Spawn("Brambo", {1, 2, 3});
    actor->Show(false);
    actor->Show(false);
    EXPECT_EQ(actor->transform()->position(), glm::vec3(1, -998, 3));
    EXPECT_FALSE(actor->IsShow());
    // Moved while hidden: showing gives back only the height and keeps the new x and z.
    actor->transform()->SetPosition({5, -998, 7});
    actor->Show(true);
    EXPECT_EQ(actor->transform()->position(), glm::vec3(5, 2, 7));
    actor->Show(false);
    // Released while hidden. The flag has to be cleared on the way, or the next user of the pooled
    // object would get an actor that counts as hidden.
    actor->Release();
    EXPECT_TRUE(actor->IsShow());
}

// Only the Skill2 voice has a clip, so a draw of Idle1 has to fall back to it. PlayVoice, asked
// for Idle1 alone, has no second choice and gives null.
TEST_F(ActorTest, ARandomVoiceFallsBackToTheOtherWhenOneIsMissing) {
    StartAudio();
    Brambo();
    VeltActorCtrl* actor = Spawn("Brambo");
    actor->gameObject()->AddComponent<AudioCtrl>()->Clips = {engine::AudioClip::Create("vo_brambo_skill_02", 44100, 1, 44100)};
    // Sent back and spawned again so that Initialize runs with the component in place; this counts
    // on the pool handing out the same object.
    actor->Release();
    actor = Spawn("Brambo");  // the voice component is taken at the initialisation
    // The choice is random, so one call could pass by luck; eight in a row make it likely that the
    // missing voice is drawn at least once.
    for (int i = 0; i < 8; ++i) {
        engine::AudioSource* source = actor->RandomPlayVoice(VoiceType::Idle1, VoiceType::Skill2);
        ASSERT_NE(source, nullptr) << i;
        EXPECT_EQ(source->clip()->name(), "vo_brambo_skill_02");
    }
    EXPECT_EQ(actor->PlayVoice(VoiceType::Idle1), nullptr);
    // This actor was never initialised and has no voice component; asking it must give null, not
    // fail.
    GameObject* mute = GameObject::Create("Mute");
    EXPECT_EQ(mute->AddComponent<VeltActorCtrl>()->RandomPlayVoice(VoiceType::Idle1, VoiceType::Skill2), nullptr);
}

// The two materials share one renderer, but only the one with the toon shader may get the keyword.
// The sorting order belongs to the renderer and so applies to both.
TEST_F(ActorTest, ToonShadersSwitchBetweenOrthographicAndPerspective) {
    GameObject* go = GameObject::Create("Toon");
    auto* actor = go->AddComponent<VeltActorCtrl>();
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    auto toon = std::make_unique<engine::Material>(nullptr);
    toon->SetShaderName("VoskGame/Character/Standard_Toon_light");
    auto other = std::make_unique<engine::Material>(nullptr);
    other->SetShaderName("Other");
    renderer->SetSharedMaterials({toon.get(), other.get()});
    actor->OrthoGraphicMode("Top", 7);
    // Taken once, so the checks after PerspectiveMode look at the same material objects.
    auto materials = renderer->materials();
    EXPECT_TRUE(materials[0]->IsKeywordEnabled("_ORTHOGRAPHIC"));
    EXPECT_EQ(materials[0]->renderQueue(), 4000);
    EXPECT_FALSE(materials[1]->IsKeywordEnabled("_ORTHOGRAPHIC"));
    EXPECT_EQ(renderer->sortingOrder(), 7);
    actor->PerspectiveMode();
    EXPECT_FALSE(materials[0]->IsKeywordEnabled("_ORTHOGRAPHIC"));
    EXPECT_EQ(materials[0]->renderQueue(), 2000);
    EXPECT_EQ(renderer->sortingLayerName(), "Default");
}

// ---------------- animation ----------------

TEST_F(ActorTest, EveryTypePlaysWithItsOwnWrapLayerRestartFadeAndSpeedRule) {
    // One clip of 1 s for each name. Several types share a clip, such as WALK and RUN1 or IDLE and
    // STUN, and the set keeps a name from being added twice.
    std::vector<std::pair<std::string, float>> all{{"Ani_Brambo_Idle_01", 1.0f}};
    std::set<std::string> seen{"Ani_Brambo_Idle_01"};
    for (const char* suffix : {"_Idle_Spe_01", "_Born_01",  "_Run_01",    "_Dash_01",   "_DashBack_01", "_Atk_01", "_Prepare_01",
                               "_Skill_01",    "_Skill_02", "_Skill_03",  "_Skill_04",  "_Skill_05",    "_Skill_06", "_Skill_07",
                               "_Skill_08",    "_Skill_09", "_Skill_10",  "_Hurt_01",   "_Won_01",      "_Death_01", "_Atk_Spe_01",
                               "_Wave_01",     "_Evo_01",   "_DrawCard_Jump_01", "_Atk_02", "_Show_01", "_Show_02",  "_Show_03",
                               "_Idle_02",     "_Collect_01", "_Run_02",  "_Run_03",    "_Fall_01",     "_Slide_01"})
        if (seen.insert(std::string("Ani_Brambo") + suffix).second) all.emplace_back(std::string("Ani_Brambo") + suffix, 1.0f);
    Model("Brambo", all);
    using W = WrapMode;
    const float C = 0.5f;  // the caller's fade
    struct Case {
        AnimType type;
        const char* clip;
        // PingPong is the wrap the call below hands in, so a row with another value is a type that
        // overrides its caller.
        W wrap;
        int layer;
        // Whether the clip goes back to time 0 or plays on from where it stood.
        bool restart;
        // 0 means a cut to full weight; C means the caller's fade is used. FALLDOWN1 brings a fade
        // of its own.
        float fade;
        // Whether the caller's speed reaches the clip; otherwise the speed is left as it was,
        // except that BORN sets it to 1.
        bool callerSpeed;
    } cases[] = {
        {AnimType::IDLE, "_Idle_01", W::Loop, 0, false, C, false},
        {AnimType::SPE_IDLE, "_Idle_Spe_01", W::Loop, 1, true, 0, false},
        {AnimType::BORN, "_Born_01", W::Once, 1, true, 0, false},
        {AnimType::WALK, "_Run_01", W::Loop, 1, false, C, false},
        {AnimType::DASH, "_Dash_01", W::Once, 1, false, C, false},
        {AnimType::DASH_BACK, "_DashBack_01", W::Once, 1, false, C, false},
        {AnimType::ATTACK, "_Atk_01", W::PingPong, 1, false, C, true},
        {AnimType::PREPARE, "_Prepare_01", W::ClampForever, 1, false, C, true},
        {AnimType::SKILL1, "_Skill_01", W::PingPong, 1, false, C, true},
        {AnimType::SKILL2, "_Skill_02", W::PingPong, 1, false, C, true},
        {AnimType::SKILL3, "_Skill_03", W::PingPong, 1, false, C, true},
        {AnimType::SKILL4, "_Skill_04", W::PingPong, 1, false, C, true},
        {AnimType::SKILL5, "_Skill_05", W::PingPong, 1, false, C, true},
        {AnimType::SKILL6, "_Skill_06", W::PingPong, 1, false, C, true},
        {AnimType::SKILL7, "_Skill_07", W::PingPong, 1, false, C, true},
        {AnimType::SKILL8, "_Skill_08", W::PingPong, 1, false, C, true},
        {AnimType::SKILL9, "_Skill_09", W::PingPong, 1, false, C, true},
        {AnimType::SKILL10, "_Skill_10", W::PingPong, 1, false, C, true},
        {AnimType::STUN, "_Idle_01", W::Loop, 1, false, C, false},
        {AnimType::HURT, "_Hurt_01", W::Once, 0, false, C, false},
        {AnimType::WIN1, "_Won_01", W::ClampForever, 1, false, C, false},
        {AnimType::DIE, "_Death_01", W::ClampForever, 2, false, 0, false},
        {AnimType::ATTACK_SPE, "_Atk_Spe_01", W::PingPong, 1, false, C, false},
        {AnimType::WAVE, "_Wave_01", W::Loop, 1, false, C, false},
        {AnimType::EVOL, "_Evo_01", W::ClampForever, 1, false, 0, false},
        {AnimType::DRAWCARD_JUMP1, "_DrawCard_Jump_01", W::ClampForever, 1, false, 0, false},
        {AnimType::ATTACK2, "_Atk_02", W::PingPong, 1, false, C, true},
        {AnimType::SHOW1, "_Show_01", W::ClampForever, 1, true, 0, false},
        {AnimType::SHOW2, "_Show_02", W::ClampForever, 1, true, 0, false},
        {AnimType::SHOW3, "_Show_03", W::Loop, 1, true, 0, false},
        {AnimType::WIN2, "_Won_01", W::Once, 1, false, C, false},
        {AnimType::IDLE2, "_Idle_02", W::Once, 1, true, C, false},
        {AnimType::COLLECT_1, "_Collect_01", W::Loop, 1, true, C, false},
        {AnimType::RUN1, "_Run_01", W::Loop, 1, true, 0, false},
        {AnimType::RUN2, "_Run_02", W::Loop, 1, true, 0, false},
        {AnimType::RUN3, "_Run_03", W::Loop, 1, true, 0, false},
        {AnimType::FALLDOWN1, "_Fall_01", W::Once, 1, true, 0.24f, false},
        {AnimType::SLIDE1, "_Slide_01", W::Once, 1, true, 0, false},
        {AnimType::NONE, "_Idle_01", W::Loop, 1, true, C, false},
    };
    // A type added to the enum stops the build here until it has a row.
    static_assert(std::size(cases) == kAnimTypeCount);
    for (const Case& c : cases) {
        VeltActorCtrl* actor = Spawn("Brambo");
        AnimationCtrl* anim = actor->GetAnimCtrl();
        std::string clip = std::string("Ani_Brambo") + c.clip;
        engine::AnimationState* state = State(actor, clip);
        ASSERT_NE(state, nullptr) << clip;
        // Ends what the spawn started, so that the values set next are the ones the call finds.
        actor->StopAnim();
        // Starting values that differ from what a rule would write: a time still at 0.25 means no
        // restart, and a speed still at 0.5 means it was not touched, as against 2 from the caller
        // or 1 for BORN.
        state->SetTime(0.25f);
        state->speed = 0.5f;
        state->weight = 0;
        anim->CallAnim(c.type, C, W::PingPong, 2.0f, false);
        std::string label = AnimTypeName(c.type);
        EXPECT_EQ(anim->CurAnimName(), clip) << label;
        EXPECT_EQ(state->wrapMode, c.wrap) << label;
        EXPECT_EQ(state->layer, c.layer) << label;
        EXPECT_FLOAT_EQ(state->time, c.restart || c.type == AnimType::BORN ? 0.0f : 0.25f) << label;
        float speed = c.callerSpeed ? 2.0f : (c.type == AnimType::BORN ? 1.0f : 0.5f);
        EXPECT_FLOAT_EQ(state->speed, speed) << label;
        Step(1, 0.1f);
        // One step of 0.1 s into a fade of 0.5 s gives a weight of 0.2, into 0.24 s about 0.42;
        // without a fade the weight is 1 at once.
        EXPECT_NEAR(state->weight, c.fade > 0 ? std::min(1.0f, 0.1f / c.fade) : 1.0f, 1e-4f) << label;
        actor->Release();
    }
    VeltActorCtrl* actor = Spawn("Brambo");
    actor->GetAnimCtrl()->CallAnim(AnimType::ATTACK);  // the caller's default wrap is once
    EXPECT_EQ(State(actor, "Ani_Brambo_Atk_01")->wrapMode, W::Once);
    // The types run from 0 to 38, so 39 is the first value outside: it is logged and answered with
    // 0.
    EXPECT_EQ(actor->GetAnimCtrl()->CallAnim(AnimType(39)), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Out of range!39"));
}

TEST_F(ActorTest, ClipNamesFallBackToIdleAndTheBornTypeToTheFirstSkill) {
    // Has no wave, born or death clip, so each of those types has to find a substitute.
    Model("Brambo", {{"Ani_Brambo_Extra", 1.0f}, {"Ani_Brambo_Idle_01", 1.0f}, {"Ani_Brambo_Skill_01", 2.0f}, {"Ani_Brambo_Atk_01", 1.0f}});
    VeltActorCtrl* actor = Spawn("Brambo");
    AnimationCtrl* anim = actor->GetAnimCtrl();
    EXPECT_EQ(anim->ActorName(), "Brambo");
    anim->CallAnim(AnimType::WAVE);
    EXPECT_EQ(anim->CurAnimName(), "Ani_Brambo_Idle_01");
    // The idle clip stands in, but on the layer of the type that was asked for: 1 for WAVE, where
    // IDLE itself uses 0.
    EXPECT_EQ(State(actor, "Ani_Brambo_Idle_01")->layer, 1);
    Step(2, 0.1f);
    actor->StopAnim(AnimType::WAVE);
    EXPECT_TRUE(actor->IsPlayingAnim(AnimType::IDLE));

    // Set to an odd value so that the reset to 1 below can be seen.
    State(actor, "Ani_Brambo_Skill_01")->speed = 3;
    // The substitute clip keeps the born rules: the caller's Loop and speed of 2 are ignored for a
    // single run at speed 1 from the start.
    anim->CallAnim(AnimType::BORN, 0.5f, WrapMode::Loop, 2.0f, true);
    engine::AnimationState* skill = State(actor, "Ani_Brambo_Skill_01");
    EXPECT_EQ(anim->CurAnimName(), "Ani_Brambo_Skill_01");
    EXPECT_EQ(skill->wrapMode, WrapMode::Once);
    EXPECT_FLOAT_EQ(skill->speed, 1.0f);
    EXPECT_FLOAT_EQ(skill->time, 0.0f);

    // 4.5 s into a clip of 2 s is two full rounds and 0.5 s of the third, so 1.5 s remain.
    skill->SetTime(4.5f);
    EXPECT_FLOAT_EQ(anim->GetRemainLength(AnimType::SKILL1), 1.5f);
    EXPECT_FLOAT_EQ(anim->GetAnimLength(AnimType::SKILL1), 2.0f);
    EXPECT_FLOAT_EQ(anim->GetAnimLength(AnimType::DIE), 1.0f);  // the idle clip stands for it
}

// A pause saves each clip's speed and sets it to 0, and resuming writes the saved values back. The
// two clips get different speeds, so a reset to 1 or a mix-up between them would show.
TEST_F(ActorTest, ResumingGivesBackOnlyTheSpeedsThePauseFroze) {
    Brambo();
    VeltActorCtrl* actor = Spawn("Brambo");
    AnimationCtrl* anim = actor->GetAnimCtrl();
    State(actor, "Ani_Brambo_Idle_01")->speed = 0.7f;
    State(actor, "Ani_Brambo_Hurt_01")->speed = 1.3f;
    actor->Pause(true);
    actor->Pause(true);  // saved once
    EXPECT_FLOAT_EQ(State(actor, "Ani_Brambo_Idle_01")->speed, 0.0f);
    EXPECT_FLOAT_EQ(State(actor, "Ani_Brambo_Hurt_01")->speed, 0.0f);
    actor->Pause(false);
    EXPECT_FLOAT_EQ(State(actor, "Ani_Brambo_Idle_01")->speed, 0.7f);
    EXPECT_FLOAT_EQ(State(actor, "Ani_Brambo_Hurt_01")->speed, 1.3f);
    actor->Pause(true);
    actor->Hurt();  // plays frozen, and keeps its own speed on resume
    EXPECT_TRUE(actor->IsPlayingAnim(AnimType::HURT));
    actor->Pause(false);
    EXPECT_FLOAT_EQ(State(actor, "Ani_Brambo_Idle_01")->speed, 0.7f);
    EXPECT_FLOAT_EQ(State(actor, "Ani_Brambo_Hurt_01")->speed, 1.3f);
    // Changed after the resume: a second resume that wrote the old saved speed again would bring
    // back 0.7.
    State(actor, "Ani_Brambo_Idle_01")->speed = 0.9f;
    anim->Pause(false);  // a second resume changes nothing
    EXPECT_FLOAT_EQ(State(actor, "Ani_Brambo_Idle_01")->speed, 0.9f);

    // Held apart, the animation stays frozen through the actor's own pause and resume.
    actor->PauseAnime(true);
    actor->Pause(true);
    actor->Pause(false);
    EXPECT_FLOAT_EQ(State(actor, "Ani_Brambo_Idle_01")->speed, 0.0f);
    actor->PauseAnime(false);
    EXPECT_FLOAT_EQ(State(actor, "Ani_Brambo_Idle_01")->speed, 0.9f);
}

}  // namespace

namespace {

// What the world asks of the battle reaches the real actor.
TEST_F(ActorTest, WorldServicesDriveTheActor) {
    // Fills the tables through which the world's code reaches the battle; without it the calls
    // below would not arrive at the actor.
    VeltWorldServices::Install();
    Brambo();
    VeltActorCtrl* actor = Spawn("Brambo");
    // The head mark is looked up by node name, and this is the one that belongs to ROOT_BUFF.
    GameObject* mark = GameObject::Create("RootBuff");
    mark->transform()->SetParent(actor->transform(), false);
    auto* doll = GameObject::Create("Brambo_doll")->AddComponent<DollControl>();
    doll->SetActorCtrl(actor);
    // The doll can be given as a component or as its game object; both lead through its actor to
    // the same node.
    EXPECT_EQ(UIWorldReads::DollHeadMark(doll, nullptr), mark);
    EXPECT_EQ(UIWorldReads::DollHeadMark(nullptr, doll->gameObject()), mark);

    BattleServices& battle = BattleServices::Get();
    // The world has its own animation enum, so this also checks that its IDLE arrives as the
    // actor's idle clip.
    battle.PlayAnim(actor, DollAnim::IDLE, 0.12f);
    Step();
    EXPECT_TRUE(battle.IsPlayingAnim(actor, DollAnim::IDLE));
    EXPECT_TRUE(State(actor, "Ani_Brambo_Idle_01")->enabled());
    battle.Die(actor, "");
    Step();
    EXPECT_TRUE(State(actor, "Ani_Brambo_Death_01")->enabled());
    // Enough frames for the death clip of 0.6 s to run out.
    Step(60);
    EXPECT_FALSE(actor->gameObject()->activeSelf());  // back in its pool once the death ended
    // An unknown timeline name gives null and no object.
    EXPECT_EQ(battle.PlayWalkTimeLine("SSS_Missing", nullptr), nullptr);
    // These tables are global and outlive the fixture, so they are emptied here to keep later
    // tests from calling into this one's services.
    BattleServices::Install(nullptr);
    UIWorldReads::Get().dollHeadMark = nullptr;
}

}  // namespace
