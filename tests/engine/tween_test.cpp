/*
 * Drives two tween packages frame by frame and checks the values they write into transforms,
 * colours and plain variables. Step(frames, seconds) advances both; a tween made through Tweens is
 * steered by its handle, while a UI tween is a component whose fields are set and which disables
 * itself when it ends. With a linear ease the expected value is the start plus the distance times
 * elapsed time over duration.
 */
#include <gtest/gtest.h>

#include "engine/render/material.h"
#include "engine/tween/tween.h"
#include "engine/tween/ui_tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/world_fixture.h"

using namespace engine;

namespace {

class TweenTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Expected positions assume straight-line progress. The first test sets this shared
        // default to InQuad, so it is put back before each test.
        Tweens::defaults().defaultEase = Ease::Linear;
        mover = GameObject::Create("mover");
    }
    float X() const { return mover->transform()->localPosition().x; }
    GameObject* mover = nullptr;
};

// Frames last 0.25 s: two pass in the delay at x = 2, then the distance from 2 to 10 is covered in
// four steps of 2. The seventh frame lies past the end and must neither move the object nor
// complete the tween again.
TEST_F(TweenTest, DelayThenLinearProgressThenCompletionOnce) {
    int completed = 0;
    TweenHandle t = Tweens::LocalPosition(mover->transform(), {10, 0, 0}, 1.0f);
    t->SetDelay(0.5f).OnComplete([&] { ++completed; });
    mover->transform()->SetLocalPosition({2, 0, 0});  // the start is taken when the delay ends
    std::vector<float> xs;
    for (int i = 0; i < 7; ++i) {
        Step(1, 0.25f);
        xs.push_back(X());
    }
    EXPECT_EQ(xs, (std::vector<float>{2, 2, 4, 6, 8, 10, 10}));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t->IsActive());
    EXPECT_TRUE(t->IsComplete());
    EXPECT_EQ(Tweens::TotalPlayingTweens(), 0);

    // Without SetEase a tween takes the package's default ease.
    Tweens::defaults().defaultEase = Ease::InQuad;
    mover->transform()->SetLocalPosition({0, 0, 0});
    Tweens::LocalPosition(mover->transform(), {8, 0, 0}, 1.0f);
    Step(2, 0.25f);
    // InQuad at half time is 0.25, so x is 2 of 8; a linear ease would give 4.
    EXPECT_FLOAT_EQ(X(), 2.0f);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    int completed = 0, killed = 0;
    TweenHandle a = Tweens::LocalPosition(mover->transform(), {10, 0, 0}, 1.0f);
    a->OnComplete([&] { ++completed; }).OnKill([&] { ++killed; });
    Step(1, 0.3f);
    a->Kill();
    EXPECT_FLOAT_EQ(X(), 3.0f);
    Step(3, 0.3f);
    EXPECT_FLOAT_EQ(X(), 3.0f);  // stays where it was stopped
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(killed, 1);
    a->Kill();  // a second kill does nothing
    EXPECT_EQ(killed, 1);

    TweenHandle b = Tweens::LocalPosition(mover->transform(), {-4, 0, 0}, 1.0f);
    b->OnComplete([&] { ++completed; });
    Step(1, 0.1f);
    // After 0.1 s on the way from 3 to -4, x is 2.3. Kill(true) jumps to the end value and runs
    // OnComplete, where the plain Kill above did neither.
    b->Kill(true);
    EXPECT_FLOAT_EQ(X(), -4.0f);
    EXPECT_EQ(completed, 1);

    // Killing by target stops every tween bound to it.
    Tweens::LocalScale(mover->transform(), 3.0f, 1.0f);
    Tweens::Rotation(mover->transform(), glm::vec3(0, 90, 0), 1.0f);
    EXPECT_EQ(Tweens::Kill(mover->transform()), 2);
    EXPECT_EQ(Tweens::TotalPlayingTweens(), 0);
}

TEST_F(TweenTest, DestroyedTargetsEndTheirTweens) {
    GameObject* other = GameObject::Create("other");
    bool called = false;
    Tweens::Position(mover->transform(), {5, 0, 0}, 1.0f)->OnComplete([&] { called = true; });
    // A delayed call moves no object, so SetTarget ties it to one; without that, nothing here
    // would link the call to the destruction of other.
    Tweens::DelayedCall(0.5f, [&] { called = true; })->SetTarget(other);
    Step(1, 0.1f);
    DestroyImmediate(mover);
    Destroy(other);
    Step(10, 0.1f);
    EXPECT_FALSE(called);
    EXPECT_EQ(Tweens::TotalPlayingTweens(), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "the target of a tween was destroyed"));

    // In safe mode the guard kills them without a word.
    log.Clear();
    Tweens::defaults().useSafeMode = true;
    GameObject* third = GameObject::Create("third");
    Tweens::LocalPosition(third->transform(), {1, 0, 0}, 1.0f);
    DestroyImmediate(third);
    Step(1, 0.1f);
    EXPECT_EQ(Tweens::TotalPlayingTweens(), 0);
    EXPECT_FALSE(log.Contains(LogLevel::Error, "target"));
}

TEST_F(TweenTest, PausedTweensHoldAndResumeAndInstantOnesEndOnTheirFirstFrame) {
    int updates = 0;
    TweenHandle t = Tweens::LocalPosition(mover->transform(), {10, 0, 0}, 1.0f);
    t->OnUpdate([&] { ++updates; });
    Step(2, 0.25f);
    t->Pause();
    // Paused frames add nothing: x stays at 5, and the next frame after Play gives 7.5. Of the
    // seven frames up to the count check, three run the callback.
    Step(4, 0.25f);
    EXPECT_FLOAT_EQ(X(), 5.0f);
    EXPECT_FALSE(t->IsPlaying());
    t->Play();
    Step(1, 0.25f);
    EXPECT_FLOAT_EQ(X(), 7.5f);
    EXPECT_EQ(updates, 3);
    t->OnUpdate(nullptr);
    Step(1, 0.25f);
    EXPECT_EQ(updates, 3);

    // Paused before its delay ended, it starts only once played again.
    GameObject* other = GameObject::Create("other");
    TweenHandle late = Tweens::LocalPosition(other->transform(), {4, 0, 0}, 1.0f);
    // The delay does not run down while paused. Of the two frames after Play, the first uses up
    // the delay and the second covers a quarter of the way to 4, giving 1.
    late->SetDelay(0.25f).Pause();
    Step(4, 0.25f);
    late->Play();
    Step(2, 0.25f);
    EXPECT_FLOAT_EQ(other->transform()->localPosition().x, 1.0f);

    // No duration: the end value and the completion on the first frame, also when looping.
    int completed = 0;
    // -1 asks for endless loops; with no duration the tween must still end, or it would never
    // complete. The scale is set back after each pass so that the second cannot succeed on the
    // value left by the first.
    for (int loops : {1, -1}) {
        TweenHandle instant = Tweens::LocalScale(other->transform(), 3.0f, 0.0f);
        instant->SetLoops(loops).OnComplete([&] { ++completed; });
        Step(1, 0.25f);
        EXPECT_FLOAT_EQ(other->transform()->localScale().x, 3.0f);
        EXPECT_FALSE(instant->IsActive());
        other->transform()->SetLocalScale(glm::vec3(1.0f));
    }
    EXPECT_EQ(completed, 2);
}

TEST_F(TweenTest, UnscaledTweensRunAtTimeScaleZero) {
    GameObject* other = GameObject::Create("other");
    Tweens::LocalPosition(mover->transform(), {10, 0, 0}, 1.0f);
    Tweens::LocalPosition(other->transform(), {10, 0, 0}, 1.0f)->SetUpdate(true);
    int calls = 0;
    Tweens::DelayedCall(0.3f, [&] { ++calls; }, true);
    Tweens::DelayedCall(0.3f, [&] { ++calls; });
    // Set after the tweens were created, so the time scale is heeded frame by frame. Five frames
    // of 0.1 s bring the unscaled tween to 5 and fire the unscaled call, while the other two wait.
    Time::SetTimeScale(0);
    Step(5, 0.1f);
    EXPECT_FLOAT_EQ(X(), 0.0f);
    EXPECT_FLOAT_EQ(other->transform()->localPosition().x, 5.0f);
    EXPECT_EQ(calls, 1);
    Time::SetTimeScale(1);
    Step(3, 0.1f);
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(X(), 3.0f);
}

TEST_F(TweenTest, LoopsAndEaseCurves) {
    TweenHandle yoyo = Tweens::LocalPosition(mover->transform(), {10, 0, 0}, 1.0f);
    yoyo->SetLoops(2, LoopType::Yoyo);
    Step(6, 0.25f);  // up, at the top, half way back
    EXPECT_FLOAT_EQ(X(), 5.0f);
    Step(2, 0.25f);
    EXPECT_FLOAT_EQ(X(), 0.0f);  // an even number of yoyo loops ends at the start
    EXPECT_FALSE(yoyo->IsActive());

    float value = 0;
    // The getter and setter hold value by reference, and an endless tween does not stop by itself,
    // so it is killed below before value goes out of scope.
    TweenHandle forever = Tweens::To([&] { return value; }, [&](float v) { value = v; }, 4.0f, 1.0f);
    forever->SetLoops(-1, LoopType::Incremental);
    Step(10, 0.25f);
    EXPECT_FLOAT_EQ(value, 10.0f);  // 2.5 loops, each adding 4
    EXPECT_TRUE(forever->IsPlaying());
    EXPECT_EQ(forever->CompletedLoops(), 2);
    forever->Kill();

    struct Case {
        Ease ease;
        float half;
    } cases[] = {{Ease::Linear, 0.5f}, {Ease::InQuad, 0.25f}, {Ease::OutQuad, 0.75f}, {Ease::InOutQuad, 0.5f},
                 {Ease::InCubic, 0.125f}, {Ease::OutCubic, 0.875f}, {Ease::InOutSine, 0.5f}, {Ease::OutBounce, 0.765625f}};
    // Quadratic at half time is 0.5 squared, 0.25, and its Out form mirrors that as 1 - 0.25 =
    // 0.75; the cubic pair works the same way with 0.125.
    for (const auto& c : cases) EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.half, 1e-5f) << int(c.ease);
    // Walks the enumerators by number, so they must be consecutive; an ease placed outside Linear
    // to InOutBounce would go unchecked.
    for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e) {
        EXPECT_NEAR(EaseValue(Ease(e), 0.0f), 0.0f, 1e-5f) << e;
        EXPECT_NEAR(EaseValue(Ease(e), 1.0f), 1.0f, 1e-5f) << e;
    }
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.0f);  // backs up first
}

TEST_F(TweenTest, RotationAnchoredPositionAndMaterialColour) {
    Tweens::Rotation(mover->transform(), glm::vec3(0, 90, 0), 1.0f);
    Step(2, 0.25f);
    // The angle between the two rotations is compared, not their components, because q and -q
    // stand for the same rotation.
    EXPECT_NEAR(Quaternions::Angle(mover->transform()->rotation(), Quaternions::Euler({0, 45, 0})), 0.0f, 1e-3f);

    GameObject* panel = GameObject::CreateWith<RectTransform>("panel");
    auto* rt = static_cast<RectTransform*>(panel->transform());
    rt->SetAnchoredPosition({100, 0});
    Tweens::AnchoredPosition(rt, {200, 50}, 1.0f);
    Step(2, 0.25f);
    EXPECT_NEAR(rt->anchoredPosition().x, 150.0f, 1e-3f);
    EXPECT_NEAR(rt->anchoredPosition().y, 25.0f, 1e-3f);

    Material mat;
    mat.SetColor("_EmissionColor", Color(0, 0, 0, 1));
    Tweens::MaterialColor(&mat, Color(1, 0.5f, 0, 1), 1.0f, "_EmissionColor");
    Step(2, 0.25f);
    EXPECT_NEAR(mat.GetColor("_EmissionColor").r, 0.5f, 1e-3f);
    EXPECT_NEAR(mat.GetColor("_EmissionColor").g, 0.25f, 1e-3f);
    // A null material yields a null handle, so a caller has to check it before chaining a setting.
    EXPECT_EQ(Tweens::MaterialColor(static_cast<Material*>(nullptr), Color::white(), 1.0f), nullptr);
}

// ---- the UI tween package ----

class CountTween : public UITweenFloat {
public:
    std::vector<std::pair<float, bool>> seen;

protected:
    void OnUpdate(float factor, bool finished) override {
        UITweenFloat::OnUpdate(factor, finished);
        seen.emplace_back(factor, finished);
    }
};

TEST_F(TweenTest, UITweensRunOnTheUnscaledClockAndFinishOnce) {
    GameObject* label = GameObject::CreateWith<RectTransform>("label");
    auto* t = UITweener::Begin<CountTween>(label, 1.0f);
    t->from = 0;
    t->to = 5;
    t->delay = 0.2f;
    t->ResetToBeginning();
    int finished = 0;
    t->onFinished.push_back([&] { ++finished; });
    Time::SetTimeScale(0);  // UI tweens ignore the time scale by default
    Step(1, 0.1f);          // its first update, inside the delay
    Step(1, 0.2f);          // 0.1 s past the delay
    EXPECT_NEAR(t->tweenFactor(), 0.1f, 1e-5f);
    EXPECT_NEAR(t->value, 0.5f, 1e-5f);
    // Nine more frames bring the time past the delay from 0.1 to 1.0 s. The last sample must be
    // exactly 1 with the finished flag, and onFinished runs once.
    Step(9, 0.1f);
    EXPECT_FALSE(t->enabled());
    EXPECT_EQ(finished, 1);
    ASSERT_FALSE(t->seen.empty());
    EXPECT_EQ(t->seen.back(), std::make_pair(1.0f, true));
    EXPECT_FLOAT_EQ(t->value, 5.0f);
    size_t count = t->seen.size();
    Step(3, 0.1f);
    EXPECT_EQ(t->seen.size(), count);  // disabled: no more updates

    // A zero duration samples the end state at once and stays disabled.
    auto* now = UITweenFloat::Begin(label, 0.0f, 2.0f, 9.0f);
    EXPECT_FLOAT_EQ(now->value, 9.0f);
    EXPECT_FALSE(now->enabled());
}

TEST_F(TweenTest, UIPositionAlphaAndColourTweens) {
    GameObject* box = GameObject::CreateWith<RectTransform>("box");
    box->transform()->SetLocalPosition({0, 0, 0});
    // Only the end is given; the start is the current position, hence the explicit zero before it.
    UITweenPosition::Begin(box, 1.0f, {0, 100, 0});
    auto* group = box->AddComponent<CanvasGroup>();
    UITweenAlpha::Begin(box, 0.5f, 0.0f);
    GameObject* pic = GameObject::CreateWith<RectTransform>("pic");
    auto* image = pic->AddComponent<Image>();
    image->SetColor(Color(0, 0, 0, 1));
    auto* fade = UITweenColor::Begin(pic, 1.0f, Color(1, 1, 1, 0));
    fade->style = UITweenStyle::PingPong;
    Step(1, 0.0f);  // the tweens' first update
    Step(1, 0.25f);
    EXPECT_NEAR(box->transform()->localPosition().y, 25.0f, 1e-3f);
    EXPECT_NEAR(group->alpha(), 0.5f, 1e-3f);
    EXPECT_NEAR(image->color().r, 0.25f, 1e-3f);
    Step(4, 0.25f);  // 1.25 s: the ping-pong colour turns back
    EXPECT_NEAR(box->transform()->localPosition().y, 100.0f, 1e-3f);
    EXPECT_NEAR(group->alpha(), 0.0f, 1e-3f);
    // Position and alpha have ended and hold their last values, while the colour is 0.25 s into
    // its way back: 1 - 0.25 = 0.75. Ping-pong does not finish, so the component stays enabled.
    EXPECT_NEAR(image->color().r, 0.75f, 1e-3f);
    EXPECT_TRUE(fade->enabled());
}

}  // namespace
