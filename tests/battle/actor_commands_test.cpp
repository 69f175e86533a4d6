/*
 * Runs the timeline commands that act on actors one at a time, against one owner and one target,
 * and reads the result from the actor itself: its transform, animation state, sound source or
 * material. A test adds a command with its start and end time, fills its fields, has the fixture
 * start it, steps the frames and then stops it. Fields have to be set before Init, because a
 * move's end point is already fixed when Init returns. Some tests call Init, Play, OnPause or Stop
 * by hand to reach a run that was paused, hidden or never played. The last test builds the same
 * commands from JSON.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "battle/velt_cmt_actor.h"
#include "engine/assets/template.h"
#include "engine/audio/audio.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "tests/battle/command_fixture.h"

namespace {

using battle_test::Near;
using engine::GameObject;
using engine::Quaternions;

class ActorCommandTest : public battle_test::CommandFixture {
protected:
    // Goes through Euler angles, so it suits a rotation about y alone. Off below measures the
    // whole angle between two rotations, so a tilt counts too and yaws of 0 and 360 are the same.
    float Yaw(const engine::Transform* t) { return Quaternions::ToEuler(t->rotation()).y; }
    // Degrees between the rotation and a pure yaw.
    static float Off(const glm::quat& q, float yaw) { return Quaternions::Angle(q, Quaternions::Euler({0, yaw, 0})); }
};

// The hurt is put on the target, not the owner, because PlayForTarget sends the attack there; the
// owner must show no trace of it.
TEST_F(ActorCommandTest, AnimationStopsAHurtFirstAndEndsAShowClipWithTheCommand) {
    target->Hurt();
    ASSERT_TRUE(target->IsPlayingAnim(AnimType::HURT));
    auto* attack = Add<VeltCmtAnimation>(0, 1);
    attack->m_Anim = AnimType::ATTACK;
    attack->PlayForTarget = true;
    Started(attack);
    EXPECT_FALSE(target->IsPlayingAnim(AnimType::HURT));
    EXPECT_TRUE(target->IsPlayingAnim(AnimType::ATTACK));
    EXPECT_FALSE(owner->IsPlayingAnim(AnimType::ATTACK));

    // The lambda sets the clip before Started sees the command, since Started plays it straight
    // away.
    auto* show = Started([&] {
        auto* c = Add<VeltCmtAnimation>(0, 1);
        c->m_Anim = AnimType::SHOW1;
        return c;
    }());
    EXPECT_TRUE(owner->IsPlayingAnim(AnimType::SHOW1));
    // A show clip that is clamped would hold its last pose and not end by itself, so the plain,
    // unforced stop has to take it off the actor.
    show->Stop(false);
    EXPECT_FALSE(owner->IsPlayingAnim(AnimType::SHOW1));
    EXPECT_FALSE(show->IsPlaying());
}

// Of the four combinations of loop and force, the one-shot stopped without force is the only one
// that plays on after its command.
TEST_F(ActorCommandTest, ALoopingSoundEndsWithItsCommandAOneShotOutlivesItUnlessForced) {
    StartAudio();
    // Five seconds of samples at 44100 Hz: half a second into it no clip has run out, so silence
    // after Stop comes from Stop.
    engine::AudioClip* clip = engine::AudioClip::Create("skill_whoosh", 44100 * 5, 1, 44100);
    struct Case {
        bool loop, force, playingAfter;
    } cases[] = {{true, false, false}, {false, false, true}, {false, true, false}, {true, true, false}};
    for (const Case& c : cases) {
        auto* audio = Add<VeltCmtAudio>(0, 1);
        audio->Audio = clip;
        audio->IsLoop = c.loop;
        Started(audio);
        // Kept in a local because the command lets go of its source in Stop, even when the sound
        // goes on.
        engine::AudioSource* source = audio->Source();
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->isPlaying());
        Seconds(0.5f);
        audio->Stop(c.force);
        EXPECT_EQ(source->isPlaying(), c.playingAfter) << c.loop << c.force;
        EXPECT_EQ(audio->Source(), nullptr);
        // Ends the one-shot that outlived its command, so that it does not sound into the next
        // case.
        source->Stop();
    }
    auto* silent = Add<VeltCmtAudio>(0, 1);
    silent->Voice = VoiceType::Skill1;  // a voice alone plays nothing: the clip decides
    Started(silent);
    EXPECT_FALSE(silent->IsPlaying());
}

// The share of the way is t raised to Acceleration, with 0 taken as an exponent of 1. At t = 29/60
// that gives 0.483 for the linear move and 0.234 for exponent 2, both within 0.03 of the round
// figures in the table.
TEST_F(ActorCommandTest, MoveEasesByItsExponentAndStopLandsExactlyOnTheEndPoint) {
    const glm::vec3 from = owner->transform()->position();
    struct Case {
        float acceleration, halfway;  // share of the way at half time
    } cases[] = {{0, 0.5f}, {2, 0.25f}};
    for (const Case& c : cases) {
        // The case before left the owner 4 ahead, and a SELF move measures its end from where the
        // owner stands.
        owner->transform()->SetPosition(from);
        auto* move = Add<VeltCmtMove>(0, 1);
        move->PosType = VeltCmtMove::MovePosType::SELF;
        move->OffsetPos = {0, 0, 4};  // 4 ahead of the owner
        move->Acceleration = c.acceleration;
        Started(move);
        EXPECT_TRUE(Near(move->EndPos(), from + glm::vec3(0, 0, 4)));
        Seconds(0.5f);  // the last step placed the point of t = 29/60
        const float share = (owner->transform()->position().z - from.z) / 4;
        EXPECT_NEAR(share, std::pow(29 / 60.0f, c.acceleration == 0 ? 1.0f : c.acceleration), 1e-3f) << c.acceleration;
        EXPECT_NEAR(share, c.halfway, 0.03f);
        move->Stop(false);
        // Compared exactly: Stop half way writes the end point itself, not an eased value close to
        // it.
        EXPECT_EQ(owner->transform()->position(), move->EndPos());
        move->gameObject()->SetActive(false);
    }
}

// Init alone works out the end point from the owner's force, the target's yaw and the offset, so
// these are set first. TARGET_FRONT at yaw 90: the target's forward is world +x and its right is
// world -z, so (1, 0, 2) becomes (2, 0, -1). Both FORMATION rows measure from the centre of
// formation 2; the owner's force only decides the mirroring.
TEST_F(ActorCommandTest, MoveEndPointsByPositionType) {
    using P = VeltCmtMove::MovePosType;
    const glm::vec3 o = owner->transform()->position(), t = target->transform()->position();
    const glm::vec3 centre2 = VeltBattleFormation::GetFormationCenterPos(2);
    struct Case {
        P type;
        int32_t ownerForce;
        float targetYaw;
        glm::vec3 end;
    } cases[] = {
        // +z lies from the target towards the owner, whichever way the target faces.
        {P::TARGET, 1, 90, t + glm::vec3(-1, 0, -2)},
        {P::TARGET_FRONT, 1, 90, t + glm::vec3(2, 0, -1)},  // in the target's own frame
        {P::FORMATION, 1, 180, centre2 + glm::vec3(1, 0, 2)},
        {P::FORMATION, 2, 180, centre2 + glm::vec3(-1, 0, -2)},  // the other side mirrors x and z
    };
    for (const Case& c : cases) {
        owner->ForceID = c.ownerForce;
        target->transform()->SetEulerAngles({0, c.targetYaw, 0});
        auto* move = Add<VeltCmtMove>(0, 1);
        move->PosType = c.type;
        move->OffsetPos = {1, 0, 2};
        move->Init(timeline);
        EXPECT_TRUE(Near(move->EndPos(), c.end)) << int(c.type) << " " << c.ownerForce << ": " << move->EndPos().x << ","
                                                 << move->EndPos().z;
        // Init must not move the owner; that is left to playing and stopping.
        EXPECT_EQ(owner->transform()->position(), o);
    }
}

TEST_F(ActorCommandTest, ReturnBringsTheOwnerBackAndAPausedMoveHolds) {
    const glm::vec3 home = owner->transform()->position();
    auto* move = Add<VeltCmtMove>(0, 1);
    move->PosType = VeltCmtMove::MovePosType::SELF;
    move->OffsetPos = {0, 0, 6};
    auto* back = Add<VeltCmtReturn>(1, 2);
    // Called before the move starts, because the return goes back to the place its own Init found.
    back->Init(timeline);
    Started(move);
    Seconds(0.5f);
    // Half of the one-second move is still to go here, so a pause that leaked would show as a
    // changed position.
    move->OnPause(true);
    const glm::vec3 held = owner->transform()->position();
    Seconds(0.5f);
    EXPECT_EQ(owner->transform()->position(), held);
    move->OnPause(false);
    // Longer than the rest of the move; Stop then puts the owner exactly 6 ahead, the place the
    // return starts from.
    Seconds(0.6f);
    move->Stop(false);
    back->Play();
    // Half of the return's one second: about 3 of the 6 units are left, hence the band from 2.5 to
    // 3.5.
    Seconds(0.5f);
    EXPECT_GT(owner->transform()->position().z, home.z + 2.5f);
    EXPECT_LT(owner->transform()->position().z, home.z + 3.5f);
    back->Stop(false);
    EXPECT_EQ(owner->transform()->position(), home);
}

// No field is set, so the spin runs on its construction values. At a steady 180 degrees a second a
// quarter second gives 45 at most, so a yaw above 45 shows that the speed grew.
TEST_F(ActorCommandTest, RotateSpinsFasterEverySecondAndSnapsBack) {
    auto* spin = Started(Add<VeltCmtRotate>(0, 2));
    Seconds(0.25f);  // 45 degrees and a little of the acceleration
    const float yaw = Yaw(owner->transform());
    EXPECT_GT(yaw, 45.0f);
    EXPECT_LT(yaw, 50.0f);
    spin->Stop(false);
    EXPECT_LT(Off(owner->transform()->rotation(), 0), 0.01f);
}

// The turn has three phases: in, hold, and back to the starting rotation. A phase of length 0 is
// the risky case, as dividing the time by it at its border would be 0 / 0.
TEST_F(ActorCommandTest, TurnToTurnsInHoldsAndTurnsBackWithoutANaN) {
    // The target stands straight ahead: move it to the owner's right so that the turn is 90 degrees.
    target->transform()->SetPosition(owner->transform()->position() + glm::vec3(4, 0, 0));
    struct Case {
        float first, third;
    } cases[] = {{0, 0}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        owner->transform()->SetRotation(Quaternions::Identity());
        auto* turn = Add<VeltCmtTurnTo>(0, 1);
        turn->FirstTime = c.first;
        turn->ThirdTime = c.third;
        Started(turn);
        EXPECT_LT(Off(owner->transform()->rotation(), 0), 0.01f);  // nothing written before the first step
        Step();
        // The first step places t = 0: without a first phase the turn is already complete,
        // otherwise it has not begun.
        EXPECT_LT(Off(owner->transform()->rotation(), c.first == 0 ? 90.0f : 0.0f), 0.01f);
        for (float t : {0.0f, 0.5f, 1.0f, 1.1f}) {
            glm::quat q = turn->RotationAt(t);
            EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.y)) << t;
        }
        // The end of the hold: 1 without a third phase, 0.75 with one of 0.25. The turn must still
        // be complete there.
        const float c0 = 1 - c.third;
        EXPECT_LT(Off(turn->RotationAt(0.5f), 90), 0.01f);
        EXPECT_LT(Off(turn->RotationAt(c0), 90), 0.01f);  // held at t = c
        EXPECT_LT(Off(turn->RotationAt(1.01f), 0), 0.01f);
        // Runs past the end by ordinary steps, so the owner is back at 0 before Stop has a say.
        Seconds(1.2f);
        EXPECT_LT(Off(owner->transform()->rotation(), 0), 0.01f);
        turn->Stop(false);
        turn->gameObject()->SetActive(false);
    }
}

// The two commands treat a Stop without Play differently: a turn undoes only what its current run
// did, while a return places the owner in any case.
TEST_F(ActorCommandTest, StoppedWithoutPlayingATurnLeavesTheOwnerAloneAReturnStillGoesHome) {
    auto* turn = Add<VeltCmtTurnTo>(0, 1);
    target->transform()->SetPosition(owner->transform()->position() + glm::vec3(4, 0, 0));
    Started(turn);
    turn->Stop(false);
    // The next run's interval is empty: its Stop must not restore the earlier run's rotation.
    owner->transform()->SetEulerAngles({0, 30, 0});
    // The same command is used again, so the rotation of 0 from its first run could still be in
    // it; restoring that would lose the 30 degrees.
    turn->Init(timeline);
    turn->Stop(false);
    EXPECT_LT(Off(owner->transform()->rotation(), 30), 0.01f);

    // A return that never played still brings the owner to where this run's Init found it.
    const glm::vec3 home = owner->transform()->position();
    auto* back = Add<VeltCmtReturn>(1, 1);
    back->Init(timeline);
    owner->transform()->SetPosition(home + glm::vec3(0, 0, 3));
    back->Stop(false);
    EXPECT_EQ(owner->transform()->position(), home);
}

// A frozen actor has a clip speed of 0. Hiding the timeline gives the speed back and showing it
// freezes again, so the command must keep its hold until Stop.
TEST_F(ActorCommandTest, PauseAnimationFreezesTheActorAndAHiddenTimelineLetsItMove) {
    auto* freeze = Started(Add<VeltCmtPauseAnimation>(0, 1));
    engine::AnimationState* idle = owner->GetComponent<engine::Animation>()->GetState("Ani_Brambo_Idle_01");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->speed, 0.0f);
    freeze->Show(false);
    EXPECT_NE(idle->speed, 0.0f);
    freeze->Show(true);
    EXPECT_EQ(idle->speed, 0.0f);
    freeze->Stop(false);
    EXPECT_NE(idle->speed, 0.0f);
}

// The component sits on a child of the owner, so the command has to find it below the owner.
// Materials are compared by pointer, which tells a swap from a copy.
TEST_F(ActorCommandTest, EvolutionMaterialSwapsRampsTheValueAndSwapsBack) {
    GameObject* skin = GameObject::Create("Skin");
    skin->transform()->SetParent(owner->transform(), false);
    auto* renderer = skin->AddComponent<engine::SkinnedMeshRenderer>();
    auto normal = std::make_unique<engine::Material>(nullptr);
    auto evolved = std::make_unique<engine::Material>(nullptr);
    renderer->SetSharedMaterial(normal.get());
    auto* evo = skin->AddComponent<EvolutionMaterial>();
    evo->Normal = normal.get();
    evo->Evolution = evolved.get();
    auto* cmd = Add<VeltCmtEvolutionMaterial>(0, 1);
    cmd->ShaderProperty = "_Glow";
    cmd->StartValue = 0;
    cmd->EndValue = 1;
    cmd->FirstTime = 0.25f;
    cmd->ThirdTime = 0.25f;
    Started(cmd);
    EXPECT_EQ(renderer->sharedMaterial(), evolved.get());
    // The ramp at the last step, t = 29/60, is (0.483 - 0.25) / 0.5 = 0.47, inside the tolerance.
    Seconds(0.5f);  // the window is 0.25..0.75: half way
    EXPECT_NEAR(evolved->GetFloat("_Glow"), 0.5f, 0.05f);
    // Stopped half way, the command still writes the end value to the evolved material before the
    // renderer has its normal one back.
    cmd->Stop(false);
    EXPECT_EQ(evolved->GetFloat("_Glow"), 1.0f);
    EXPECT_EQ(renderer->sharedMaterial(), normal.get());
}

// Enum fields are authored as plain numbers (6 is ATTACK for m_Anim and Skill1 for Voice), so
// reordering an enum would change the meaning of existing content.
TEST_F(ActorCommandTest, CommandsAreMadeByNameWithTheirAuthoredFields) {
    GameObject* go = engine::BuildTemplate(nlohmann::json::parse(R"({
        "name": "Skill",
        "components": [{"type": "VeltCmtTimeLineCtrl", "fields": {"Length": 30}}],
        "children": [
          {"name": "a", "components": [{"type": "VeltCmtAnimation", "fields": {"Start": 0.1, "End": 0.5, "m_Anim": 6, "FadeToNone": true}}]},
          {"name": "m", "components": [{"type": "VeltCmtMove", "fields": {"PosType": 2, "OffsetPos": [1, 2, 3], "Acceleration": 2}}]},
          {"name": "r", "components": [{"type": "VeltCmtRotate", "fields": {"RotateSpeed": 90}}]},
          {"name": "t", "components": [{"type": "VeltCmtTurnTo", "fields": {"FirstTime": 0.2, "ThirdTime": 0.3}}]},
          {"name": "s", "components": [{"type": "VeltCmtAudio", "fields": {"IsLoop": true, "PosType": 1, "Voice": 6}}]}
        ]})"));
    ASSERT_NE(go, nullptr);
    templates.emplace_back(go);
    auto* a = go->transform()->Find("a")->gameObject()->GetComponent<VeltCmtAnimation>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_Anim, AnimType::ATTACK);
    EXPECT_TRUE(a->FadeToNone);
    // 0.1 s at 30 frames a second.
    EXPECT_EQ(a->StartFrame(), 3);
    auto* m = go->transform()->Find("m")->gameObject()->GetComponent<VeltCmtMove>();
    EXPECT_EQ(m->PosType, VeltCmtMove::MovePosType::FORMATION);
    EXPECT_EQ(m->OffsetPos, glm::vec3(1, 2, 3));
    EXPECT_EQ(m->Acceleration, 2);
    auto* r = go->transform()->Find("r")->gameObject()->GetComponent<VeltCmtRotate>();
    EXPECT_EQ(r->RotateSpeed, 90);
    EXPECT_EQ(r->Acceleration, 90);  // its construction value
    auto* t = go->transform()->Find("t")->gameObject()->GetComponent<VeltCmtTurnTo>();
    EXPECT_FLOAT_EQ(t->ThirdTime, 0.3f);
    auto* s = go->transform()->Find("s")->gameObject()->GetComponent<VeltCmtAudio>();
    EXPECT_TRUE(s->IsLoop);
    EXPECT_EQ(s->PosType, VeltCmtAudio::AudioPosType::TARGET);
    EXPECT_EQ(s->Voice, VoiceType::Skill1);
    // Left out of the JSON like the rotation's Acceleration, so it too keeps its construction
    // value.
    EXPECT_EQ(s->TimeScaleState, VeltCmtAudio::AudioTimeScaleState::FALSE);
}

}  // namespace
