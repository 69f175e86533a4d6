/*
 * Runs battle effect commands on a test timeline and checks where their pooled objects appear, how
 * they move and when they go back. Each command gets its prefab first, then Init and PreloadSync,
 * and is played after that. Play makes the object reachable through Effect() or Projectile(), and
 * Stop gives it back, at once or after DelayReleaseTime. The tests hold on to that object after
 * Stop, because its active flag and parent show whether it has been released. Time moves on
 * through Step and Seconds.
 */
#include <gtest/gtest.h>

#include "battle/velt_cmt_effect.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "tests/battle/command_fixture.h"

namespace {

using battle_test::Near;
using engine::GameObject;

class EffectCommandTest : public battle_test::CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        hit = Template("Hit");
        // With playOnAwake off, the particles do not start on their own when a copy becomes
        // active.
        hit->AddComponent<engine::ParticleSystem>()->playOnAwake = false;
        beam = Template("Beam");
        beam->AddComponent<engine::MeshRenderer>();
        beam->AddComponent<engine::ParticleSystem>()->playOnAwake = false;
    }
    // Builds a command that is ready to play. Prefab is set before Init and PreloadSync so that
    // both run with it in place; start and end are the command's times on the timeline, one second
    // long by default.
    template <class C>
    C* Effect(GameObject* prefab, float start = 0, float end = 1) {
        C* command = Add<C>(start, end);
        command->Prefab = prefab;
        command->Init(timeline);
        command->PreloadSync();
        return command;
    }
    // Reads release from the active flag alone, so an effect hidden by Show(false) also counts as
    // released. A test that hides an effect has to allow for that.
    static bool Released(GameBase::PoolCtrl* effect) { return !effect->gameObject()->activeSelf(); }
    GameObject* hit = nullptr;
    GameObject* beam = nullptr;
};

TEST_F(EffectCommandTest, EachCommandHasAPoolOfItsOwnThatGoesWithIt) {
    auto* a = Effect<VeltCmtEffectOnNode>(hit);
    auto* b = Effect<VeltCmtEffectOnNode>(hit);
    EXPECT_EQ(a->GetPrefabName(), "Hit");
    // The pool name is the prefab name followed by the command's instance ID, so two commands that
    // share "Hit" still own separate pools.
    const std::string poolA = "Hit" + std::to_string(a->GetInstanceID());
    ASSERT_TRUE(Pools().CheckPoolExist(poolA));
    EXPECT_TRUE(Pools().CheckPoolExist("Hit" + std::to_string(b->GetInstanceID())));
    engine::Destroy(a->gameObject());
    // The pool is looked up after a step, which gives the destroy time to take effect.
    Step();
    EXPECT_FALSE(Pools().CheckPoolExist(poolA));
    EXPECT_TRUE(Pools().CheckPoolExist("Hit" + std::to_string(b->GetInstanceID())));
}

TEST_F(EffectCommandTest, OnAHiddenActorAFollowingEffectStaysOnTheNodeAFreeOneIsLifted) {
    // A scale other than 1 makes the lossyScale check below meaningful: an effect that ignored the
    // actor's scale would read 1, not 2.
    owner->transform()->SetLocalScale(glm::vec3(2));
    owner->Show(false);
    const glm::vec3 head = owner->GetRoot(RootType::HEAD)->transform()->position();
    for (bool follow : {true, false}) {
        auto* c = Effect<VeltCmtEffectOnNode>(hit);
        c->EffectNode = RootType::HEAD;
        c->IsFollow = follow;
        c->Play();
        ASSERT_NE(c->Effect(), nullptr);
        engine::Transform* t = c->Effect()->transform();
        // Following keeps the effect at the head; a free one is expected 1000 higher, so a head at
        // height 3 gives 1003.
        EXPECT_TRUE(Near(t->position(), follow ? head : head + glm::vec3(0, 1000, 0))) << follow;
        EXPECT_EQ(t->parent() == owner->GetRoot(RootType::HEAD)->transform(), follow);
        EXPECT_TRUE(Near(t->lossyScale(), glm::vec3(2))) << follow;  // the actor's scale, kept when it follows
        c->Stop(true);
    }
}

TEST_F(EffectCommandTest, AHiddenEffectStoppedShowsAgainAndLeavesAfterItsDelayAForcedOneAtOnce) {
    struct Case {
        bool force;
        float delay;
        bool releasedAtOnce;
    } cases[] = {{false, 0.5f, false}, {true, 0.5f, true}, {false, 0, true}};
    // Hiding makes the effect inactive, so for the delayed case Stop has to activate it again
    // before the wait. A forced stop skips the 0.5 s delay, and a delay of 0 releases at once even
    // without force.
    for (const Case& c : cases) {
        auto* cmd = Effect<VeltCmtEffectOnNode>(hit);
        cmd->DelayReleaseTime = c.delay;
        cmd->EffectNode = RootType::BODY;
        cmd->Play();
        GameBase::PoolCtrl* effect = cmd->Effect();
        ASSERT_NE(effect, nullptr);
        cmd->Show(false);
        EXPECT_FALSE(effect->gameObject()->activeSelf());
        cmd->Stop(c.force);
        EXPECT_EQ(Released(effect), c.releasedAtOnce) << c.force << c.delay;
        if (!c.releasedAtOnce) {
            // During the delay the object stays active but emits no new particles, so those
            // already in the air can fade out.
            EXPECT_FALSE(effect->GetComponent<engine::ParticleSystem>()->isEmitting());
            // The two waits bracket the 0.5 s delay: still out at 0.45 s, back at 0.55 s.
            Seconds(0.45f);
            EXPECT_FALSE(Released(effect));
            Seconds(0.1f);
            EXPECT_TRUE(Released(effect));
        }
        cmd->Stop(false);  // a second stop finds no effect
    }
    // Counted over all three cases, so it also covers the extra Stop at the end of each pass.
    EXPECT_EQ(log.Count("Release error!"), 0u);
}

TEST_F(EffectCommandTest, PositionEffectsGoToTheirFormationPoint) {
    using P = VeltCmtEffectOnPos::EffectPosType;
    // The centre is set before the table is built, so the expected points and the played effects
    // are computed from the same centre.
    VeltBattleFormation::SetSceneCenter({0, 0, 1});
    struct Case {
        P type;
        glm::vec3 at;
    } cases[] = {
        {P::SELF_COLUMN, VeltBattleFormation::GetColumnFrontPos(1, 2)},
        {P::TARGET_ROW_CENTER, VeltBattleFormation::GetRowCenter(2, 5)},
        {P::TARGET_FORMATION_CENTER, VeltBattleFormation::GetFormationCenterPos(2)},
        {P::SCENE_CENTER, glm::vec3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        auto* cmd = Effect<VeltCmtEffectOnPos>(hit);
        cmd->PosType = c.type;
        cmd->Play();
        ASSERT_NE(cmd->Effect(), nullptr);
        EXPECT_TRUE(Near(cmd->Effect()->transform()->position(), c.at)) << int(c.type);
        // Forced, so no effect from one case is left in the scene during the next.
        cmd->Stop(true);
    }
}

TEST_F(EffectCommandTest, AUIEffectSitsUnderTheBattlePanelAndAlwaysLeavesAtOnce) {
    auto* cmd = Effect<VeltCmtUIEffect>(hit);
    cmd->Play();
    // Without the panel Play yields no effect and one log entry, and the Stop that follows must
    // cope with having nothing to release.
    EXPECT_EQ(cmd->Effect(), nullptr);
    EXPECT_EQ(log.Count("[VeltCmtUIEffect]no UI node:UICanvas//GUIRoot//UI_Battle_Effects_Panel//Node_EffectsParent"), 1u);
    cmd->Stop(false);

    engine::Transform* parent = GameObject::Create("UICanvas")->transform();
    for (const char* name : {"GUIRoot", "UI_Battle_Effects_Panel", "Node_EffectsParent"}) {
        GameObject* child = GameObject::Create(name);
        child->transform()->SetParent(parent, false);
        parent = child->transform();
    }
    parent->SetPosition({5, 5, 0});
    // Init runs again now that the hierarchy exists, and the same command then finds its parent
    // node.
    cmd->Init(timeline);
    cmd->Play();
    GameBase::PoolCtrl* effect = cmd->Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->transform()->parent(), parent);
    // Exact equality holds because the effect sits at its parent's origin with no offset of its
    // own.
    EXPECT_EQ(effect->transform()->position(), glm::vec3(5, 5, 0));
    cmd->Stop(false);
    EXPECT_TRUE(Released(effect));
    // Release also moves the effect out of the panel, not just out of sight.
    EXPECT_NE(effect->transform()->parent(), parent);
}

TEST_F(EffectCommandTest, AProjectileFliesAtConstantSpeedAndLandsOnTheEndNodeAtD) {
    auto* track = Effect<VeltCmtTrack>(hit, 0, 0.5f);
    track->SelfNode = RootType::BODY;
    track->TargetNode = RootType::BODY;
    track->Play();
    GameObject* projectile = track->Projectile();
    ASSERT_NE(projectile, nullptr);
    const glm::vec3 from = owner->GetRoot(RootType::BODY)->transform()->position();
    const glm::vec3 to = target->GetRoot(RootType::BODY)->transform()->position();
    EXPECT_EQ(projectile->transform()->position(), from);
    EXPECT_TRUE(Near(projectile->transform()->forward(), glm::normalize(to - from)));
    std::vector<float> zs;
    // The flight's first step takes the end point; D = 0.5 s later it lands.
    for (int i = 0; i < 31; ++i) {
        Step();
        zs.push_back(projectile->transform()->position().z);
    }
    // The first step leaves the projectile at its start, so 31 samples span 30 moves, which fill
    // the 0.5 s flight at 1/60 s each.
    EXPECT_EQ(zs[0], from.z);
    // Compares each move with the next one, so a speed that eases in or out fails even if the
    // landing is right.
    for (size_t i = 1; i + 1 < zs.size(); ++i) EXPECT_NEAR(zs[i] - zs[i - 1], zs[i + 1] - zs[i], 1e-3f) << i;
    // One step before the end it must still be more than 0.1 short, which rules out an early
    // landing.
    EXPECT_LT(zs[29], to.z - 0.1f);
    EXPECT_TRUE(Near(projectile->transform()->position(), to));
    track->Stop(false);
    // The null test lets a projectile without a mesh renderer pass; one that has it must have it
    // switched off.
    EXPECT_FALSE(projectile->GetComponent<engine::MeshRenderer>() && projectile->GetComponent<engine::MeshRenderer>()->enabled());
    EXPECT_FALSE(projectile->activeSelf());  // no delay: back at once
}

TEST_F(EffectCommandTest, ABeamStretchesToItsEndAndCoincidingNodesKeepTheSpawnRotation) {
    target->transform()->SetPosition(owner->transform()->position() + glm::vec3(0, 0, 25));
    auto* track = Effect<VeltCmtTrack>(beam);
    track->Mode = VeltCmtTrack::TrackMode::POINT_TO_POINT;
    track->SelfNode = track->TargetNode = RootType::BODY;
    track->DelayReleaseTime = 1;
    track->Play();
    GameObject* b = track->Projectile();
    ASSERT_NE(b, nullptr);
    // The beam's z scale is a tenth of the distance: 25 apart gives 2.5, while x keeps its 1.
    EXPECT_FLOAT_EQ(b->transform()->localScale().z, 2.5f);
    EXPECT_EQ(b->transform()->localScale().x, 1.0f);
    EXPECT_TRUE(b->GetComponent<engine::MeshRenderer>()->enabled());
    track->Stop(false);
    EXPECT_FALSE(b->GetComponent<engine::MeshRenderer>()->enabled());  // gone from view at once
    EXPECT_TRUE(b->activeSelf());                                       // back after its delay
    Seconds(1.1f);
    EXPECT_FALSE(b->activeSelf());

    target->transform()->SetPosition(owner->transform()->position());
    // Rotation is copied as well, since a body node set off from the actor's origin would
    // otherwise land somewhere else.
    target->transform()->SetRotation(owner->transform()->rotation());
    track->Init(timeline);
    track->Play();
    // Coinciding nodes give no direction to turn towards, so the rotation stays the identity (w
    // comes first in glm::quat) and the length is 0.
    EXPECT_EQ(track->Projectile()->transform()->rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(track->Projectile()->transform()->localScale().z, 0.0f);
    track->Stop(true);
}

}  // namespace
