#include <gtest/gtest.h>

#include <optional>

#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/render_pipeline.h"
#include "tests/support/content_bundle.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class ParticlesTest : public testing_support::WorldFixture {};

// The content's effects in front of a camera on a small screen, their assets read from their
// bundle folders (and those they depend on) as the packer would put them.
class EffectPictureTest : public testing_support::WorldFixture {
protected:
    void Customize(DeviceProfile& p) override {
        p.screenWidth = 80;
        p.screenHeight = 60;
    }
    void SetUp() override {
        WorldFixture::SetUp();
        camera = GameObject::Create("cam")->AddComponent<Camera>();
        camera->SetClearFlags(CameraClearFlags::SolidColor);
        camera->SetBackgroundColor(Color::black());
    }
    // The effect of the bundle, 6 in front of the camera.
    GameObject* Place(const std::string& bundle, std::string_view name) {
        const auto* original = dynamic_cast<GameObject*>(content.emplace(bundle).Load(name));
        if (!original) return nullptr;
        GameObject* effect = Instantiate(original);
        effect->transform()->SetPosition({0, 0, 6});
        return effect;
    }
    static ParticleSystem* Sparks(GameObject* effect) {
        return effect->transform()->Find("Sparks")->gameObject()->GetComponent<ParticleSystem>();
    }
    // The screen's pixels, and how many of them are lit.
    static std::vector<Color32> Screen() {
        RenderTexture& screen = RenderPipeline::Get().screen();
        return {screen.readBuffer(), screen.readBuffer() + size_t(screen.width()) * size_t(screen.height())};
    }
    static int Lit(const std::vector<Color32>& pixels) {
        return int(std::count_if(pixels.begin(), pixels.end(), [](Color32 c) { return c.r > 40 || c.g > 40 || c.b > 40; }));
    }
    std::optional<testing_support::ContentBundle> content;
    Camera* camera = nullptr;
};

TEST_F(EffectPictureTest, TheHitDrawsFacingTheCameraTheSameOnEveryPlayAndHoldsWhilePaused) {
    GameObject* effect = Place("bcommon_hit_01", "BCommon_Hit_01");
    ASSERT_NE(effect, nullptr);
    auto* system = effect->GetComponent<ParticleSystem>();
    ParticleSystem* sparks = Sparks(effect);
    Step();
    EXPECT_EQ(Lit(Screen()), 0);  // not played on awake
    system->Play();
    Step(6);  // 0.1 s: the flash and the sparks flying out
    EXPECT_EQ(system->particleCount(), 1);
    EXPECT_EQ(sparks->particleCount(), 24);
    std::vector<Color32> first = Screen();
    int lit = Lit(first);
    EXPECT_GT(lit, 50);
    // The flash is additive over the middle of the screen: warm, brightest in the middle.
    Color32 middle = first[30 * 80 + 40];
    EXPECT_GT(middle.r, 120);
    EXPECT_GT(middle.r, middle.b);
    // Paused, nothing moves; played again, it goes on.
    system->Pause();
    Step(6);
    EXPECT_EQ(Screen(), first);
    system->Play();
    Step(6);
    EXPECT_NE(Screen(), first);
    // Played from the start, the same random numbers draw the same picture.
    system->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    Step();
    EXPECT_EQ(Lit(Screen()), 0);
    system->Play();
    Step(6);
    EXPECT_EQ(Screen(), first);
    // A second later it is over, and the screen is dark again.
    Step(60);
    EXPECT_FALSE(system->IsAlive());
    EXPECT_EQ(Lit(Screen()), 0);
}

TEST_F(EffectPictureTest, TheDeathPuffsVioletSmokeWithTwoBurstsOfSparksAndClearsAway) {
    GameObject* effect = Place("bcommon_die_01", "BCommon_Die_01");
    ASSERT_NE(effect, nullptr);
    auto* smoke = effect->GetComponent<ParticleSystem>();
    ParticleSystem* sparks = Sparks(effect);
    smoke->Play();
    Step(6);  // 0.1 s
    EXPECT_EQ(smoke->particleCount(), 14);
    EXPECT_EQ(sparks->particleCount(), 16);
    Step(12);  // 0.3 s: the second burst of sparks
    EXPECT_EQ(sparks->particleCount(), 28);
    // A violet puff (its green stays under 70), the white sparks added over it.
    std::vector<Color32> pixels = Screen();
    auto count = [&](auto&& which) { return std::count_if(pixels.begin(), pixels.end(), which); };
    EXPECT_GT(count([](Color32 c) { return c.b > c.g + 20 && c.r > c.g + 10; }), 150);
    EXPECT_GT(count([](Color32 c) { return c.g > 100; }), 3);
    Step(60);
    EXPECT_FALSE(smoke->IsAlive());
    EXPECT_EQ(Lit(Screen()), 0);
}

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

TEST_F(EffectPictureTest, ATrailDrawsARibbonAlongItsPathAndFadesWithItsPoints) {
    GameObject* go = GameObject::Create("blade");
    auto* trail = go->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->startWidth = trail->endWidth = 0.4f;
    trail->endColor = Color(1, 1, 1, 0);
    // Across the view from left to right, 6 in front of the camera.
    for (int i = 0; i <= 10; ++i) {
        go->transform()->SetPosition({-2.0f + 0.4f * float(i), 0, 6});
        Step();
    }
    std::vector<Color32> pixels = Screen();
    auto row = [&](int x) { return pixels[30 * 80 + size_t(x)]; };
    // Lit along the path, brighter at the new end (right) than at the old one (left).
    EXPECT_GT(row(55).r, row(25).r);
    EXPECT_GT(row(25).r, 0);
    EXPECT_EQ(pixels[5 * 80 + 40], (Color32{0, 0, 0, 255}));  // nothing above the path
    trail->emitting = false;
    Step(40);
    EXPECT_EQ(Lit(Screen()), 0);
}

}  // namespace
