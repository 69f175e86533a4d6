#include <gtest/gtest.h>

#include "engine/render/particles.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class ParticlesTest : public testing_support::WorldFixture {};

TEST_F(ParticlesTest, PlayStateFollowsTheFrameClockDurationLoopAndSpeed) {
    auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();  // plays on awake
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    ps->loop = false;
    ps->duration = 1.0f;
    ps->startLifetime = 0.5f;
    ps->rateOverTime = 20;
    ps->simulationSpeed = 2.0f;
    ps->Play();
    Step(10, 0.025f);  // 0.25 s at speed 2: half the duration
    EXPECT_TRUE(ps->isEmitting());
    EXPECT_NEAR(ps->time(), 0.5f, 1e-4f);
    EXPECT_EQ(ps->particleCount(), 10);
    Step(10, 0.025f);  // the duration is over: no more emission, particles still alive
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_GT(ps->particleCount(), 0);
    Step(10, 0.025f);  // the last ones have died: stopped
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
    EXPECT_EQ(ps->particleCount(), 0);
    // Looping goes on; the time wraps.
    ps->loop = true;
    ps->Play();
    Step(30, 0.025f);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_NEAR(ps->time(), 0.5f, 1e-3f);
    // A time scale of 0 holds scaled systems; unscaled ones go on.
    Time::SetTimeScale(0);
    float before = ps->time();
    Step(4, 0.025f);
    EXPECT_EQ(ps->time(), before);
    ps->useUnscaledTime = true;
    Step(4, 0.025f);
    EXPECT_NEAR(ps->time(), before + 0.2f, 1e-3f);
}

TEST_F(ParticlesTest, StopPauseAndClearApplyToTheChildrenUnlessTold) {
    auto* root = GameObject::Create("fx")->AddComponent<ParticleSystem>();
    GameObject* child = GameObject::Create("spark");
    child->transform()->SetParent(root->transform());
    auto* spark = child->AddComponent<ParticleSystem>();
    Step(30);
    ASSERT_GT(spark->particleCount(), 0);
    root->Pause();
    EXPECT_TRUE(spark->isPaused());
    float t = spark->time();
    Step(5);
    EXPECT_EQ(spark->time(), t);
    root->Play();
    EXPECT_TRUE(spark->isPlaying());
    root->Stop();  // stop emitting: the particles die out
    EXPECT_FALSE(spark->isEmitting());
    EXPECT_TRUE(spark->IsAlive());
    EXPECT_GT(spark->particleCount(), 0);
    root->Play(false);
    root->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(root->particleCount(), 0);
    EXPECT_GT(spark->particleCount(), 0);  // not applied below
    root->Clear();
    EXPECT_EQ(spark->particleCount(), 0);
    EXPECT_FALSE(root->IsAlive());
}

TEST_F(ParticlesTest, TrailsKeepPointsForTheirTime) {
    GameObject* go = GameObject::Create("trail");
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->time = 0.1f;
    for (int i = 0; i < 4; ++i) {
        go->transform()->SetPosition({float(i), 0, 0});
        Step(1, 0.04f);
    }
    EXPECT_EQ(trail->positionCount(), 3);  // the first point is older than 0.1 s
    EXPECT_EQ(trail->GetPosition(2), glm::vec3(3, 0, 0));
    trail->emitting = false;
    Step(3, 0.04f);
    EXPECT_EQ(trail->positionCount(), 0);
}

}  // namespace
