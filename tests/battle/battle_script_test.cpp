// The scripts' side of the battle: the grid, a pooled timeline with a script completion, actors,
// their voices with music ducking and their clip controllers.
#include <gtest/gtest.h>

#include "battle/velt_actor_ctrl.h"
#include "engine/anim/animation.h"
#include "tests/battle/battle_lua_fixture.h"
#include "tests/device/device_fixture.h"

namespace {

using BattleScriptTest = battle_test::BattleLuaFixture;

TEST_F(BattleScriptTest, ScriptsSetUpTheGridPlayATimelineAndDriveActors) {
    engine::GameObject::Create("Owner")->AddComponent<VeltActorCtrl>();
    // 15 frames at 30 per second give the PersistTime of 0.5 s read back below. The single command
    // ends earlier, at 0.1 s, so completion follows the length and not the last command.
    TimelineTemplate("T", 15, {{0, 0.1f}});
    // Only group 1 gets slots, so GetRowCenter for group 2 throws; pcall turns that into false,
    // which shows the exception reaches the script as an ordinary Lua error. The completion
    // function is set after PlayTimeLine has returned and is still called, as the end comes in
    // later steps.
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
    // One action more than the 15 frames, to get past the end; the count of 1 shows that
    // completion is not repeated.
    Action(16);
    EXPECT_EQ(Eval("completions"), "1");
    EXPECT_EQ(Eval("timeline:IsPlaying()"), "false");
    // The actor has no child nodes, and a root that is not found reaches the script as nil.
    EXPECT_EQ(Eval("actor:GetRoot(RootType.NAME_01) == nil"), "true");
    EXPECT_EQ(Eval("RootType.SOCKET_007 .. ' ' .. AnimType.NONE"), "13 38");
}

// Actors driven from the scripts over the device layer's sound table: row 6 is music at 0.8.
class ActorScriptTest : public testing_support::DeviceFixture {
protected:
    static constexpr float kDt = 0.01f;
    // Adding a half rounds to the nearest step; a quotient landing just under 120 would otherwise
    // be cut to 119.
    void StepSeconds(float seconds) { Step(int(seconds / kDt + 0.5f), kDt); }
    // An actor with a skill voice and an attack clip, named in Lua by its object's name.
    VeltActorCtrl* Actor(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        auto* anim = go->AddComponent<engine::Animation>();
        anim->playAutomatically = false;
        for (const char* suffix : {"_Idle_01", "_Atk_01"}) {
            // The fixture owns the clips and the animation gets bare pointers. Holding each
            // through a unique_ptr keeps its address fixed while the vector grows.
            clips.push_back(std::make_unique<engine::AnimationClip>());
            clips.back()->SetName("Ani_" + name + suffix);
            clips.back()->length = 1;
            anim->AddClip(clips.back().get(), clips.back()->name());
        }
        go->AddComponent<AudioCtrl>()->Clips = {engine::AudioClip::Create("vo_" + name + "_skill_01", 44100, 1, 44100)};
        auto* actor = go->AddComponent<VeltActorCtrl>();
        // Comes last, once the clips and voices the actor works with are on the object.
        actor->Initialize(1, 1);
        return actor;
    }
    std::vector<std::unique_ptr<engine::AnimationClip>> clips;
};

TEST_F(ActorScriptTest, ScriptsDuckTheMusicWithAVoiceAndHandOneActorsClipControllerToAnother) {
    AudioManager* audio = AddAudio();
    VeltActorCtrl* a = Actor("Brambo");
    VeltActorCtrl* b = Actor("Mossback");
    StartScripts(R"(
        a = GameObject.Find("Brambo"):GetComponent("VeltActorCtrl")
        b = GameObject.Find("Mossback"):GetComponent("VeltActorCtrl"))");
    audio->Play(SoundType::BGM, 6);
    // Lets the music reach its full 0.8, the level every case below starts from and returns to.
    StepSeconds(1.2f);
    engine::AudioSource* music = audio->CurrentBGM();
    ASSERT_NE(music, nullptr);
    ASSERT_FLOAT_EQ(music->volume, 0.8f);
    struct Case {
        const char* call;
        float ducked;  // the music's volume 0.4 s later
    } cases[] = {
        {"a:PlayVoice(VoiceType.Skill1, Vector3.New(0, 0, 0), false, nil)", 0.8f},
        {"a:PlayVoice(VoiceType.Skill1, Vector3.New(0, 0, 0), false, { VolumeRate = 0.25, CtrlTime = 1 })", 0.2f},
        {"a:RandomPlayVoice(VoiceType.Idle1, VoiceType.Skill1, Vector3.New(0, 0, 0), false, { CtrlTime = 1 })", 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        lua->DoString("source = " + std::string(c.call));
        // The actor carries a single voice clip, so the random call between two voice types has to
        // end up with it as well.
        EXPECT_EQ(Eval("source.clip.name"), "vo_Brambo_skill_01");
        StepSeconds(0.4f);  // the music's fade-out takes 0.3 s
        EXPECT_FLOAT_EQ(music->volume, c.ducked);
        // Together with the 0.4 s above this makes 2 s, more than fade-out, ducking time and
        // fade-in added up, so each case starts at full volume.
        StepSeconds(1.6f);  // back after the ducking time and the 0.5 s fade-in
        EXPECT_FLOAT_EQ(music->volume, 0.8f);
    }

    // The assignment shares one controller between both actors, so an order given to the first is
    // carried out on the second's model.
    lua->DoString("a.m_kAnimCtrl = b.m_kAnimCtrl a:PlayAnim(AnimType.ATTACK)");
    EXPECT_EQ(a->GetAnimCtrl(), b->GetAnimCtrl());
    EXPECT_TRUE(b->GetComponent<engine::Animation>()->IsPlaying("Ani_Mossback_Atk_01"));  // the controller drives its own model
    EXPECT_FALSE(a->GetComponent<engine::Animation>()->IsPlaying("Ani_Brambo_Atk_01"));
    // Without one, the next initialisation makes the actor its own again.
    lua->DoString("a.m_kAnimCtrl = nil cleared = a.m_kAnimCtrl == nil a:Initialize(1, 1) a:PlayAnim(AnimType.ATTACK)");
    EXPECT_EQ(Eval("cleared"), "true");
    // Initialising built a new controller for the first actor and left the second with its own, so
    // the sharing has ended.
    EXPECT_NE(a->GetAnimCtrl(), b->GetAnimCtrl());
    EXPECT_TRUE(a->GetComponent<engine::Animation>()->IsPlaying("Ani_Brambo_Atk_01"));
}

}  // namespace
