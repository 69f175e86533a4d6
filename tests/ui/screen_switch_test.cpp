// The adventure screen switch, the masked switch and the capture to sprite.
#include "ui/screen_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/object_store.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "tests/ui/tools_fixture.h"

namespace {

using engine::GameObject;
using SS = UI_SwitchScreen_Update;

class ScreenSwitchTest : public testing_support::ToolsFixture {
protected:
    void SetUp() override {
        // The list is filled before the base SetUp runs, so that the bundles are known when it
        // sets up the content.
        contentBundles.push_back("cut_screen");
        contentBundles.push_back("door_201");
        ToolsFixture::SetUp();
    }
    // Steps until both the cut screen and the door exist. The limit of 30 steps turns a template
    // that does not arrive into a failed check instead of an endless loop.
    SS* ReadySwitch() {
        SS* sw = SS::Instance();
        for (int i = 0; i < 30 && !(SS::CutScreenInstance() && SS::DoorInstance()); ++i) Step();
        EXPECT_NE(SS::CutScreenInstance(), nullptr);
        return sw;
    }
    // Steps in 1/100 s until the time, noting when each action ran.
    void RunUntil(float t) {
        while (engine::Time::time() - t0 < t - 1e-4f) Step(1, 0.01f);
    }
    float Now() const { return engine::Time::time() - t0; }
    // Origin for RunUntil and Now; a test sets it to the current time just before the play it
    // measures.
    float t0 = 0;
};

TEST_F(ScreenSwitchTest, ThePlayEndsAfterStartClipAndEndDelay) {
    SS* sw = ReadySwitch();
    EXPECT_FLOAT_EQ(sw->m_movieTimeLength, 1.2f);
    EXPECT_EQ(SS::ShowCamera()->cullingMask(), 32);
    EXPECT_FALSE(SS::ShowCamera()->enabled());
    std::vector<float> ended;
    t0 = engine::Time::time();
    sw->DoCaptureAndPlay(0, 0.5f, true, [&] { ended.push_back(Now()); });
    EXPECT_TRUE(SS::ShowCamera()->enabled());
    EXPECT_TRUE(SS::DoorInstance()->activeSelf());
    EXPECT_FALSE(sw->m_ani->isPlaying());
    RunUntil(0.02f);
    EXPECT_TRUE(sw->m_ani->isPlaying());  // started after 0.01 s
    // A second play halfway: a new picture, and each play ends at its own time.
    RunUntil(0.5f);
    engine::RenderTexture* first = SS::CaptureTexture();
    // Tracks the first picture: the Ref turns false when the second play replaces it, after which
    // the raw pointer must not be used.
    engine::Ref<engine::RenderTexture> firstRef(first);
    sw->DoCaptureAndPlay(0, 0.5f, true, [&] { ended.push_back(Now()); });
    EXPECT_FALSE(firstRef);
    RunUntil(2.4f);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_NEAR(ended[0], 1.71f, 0.011f);
    EXPECT_NEAR(ended[1], 2.21f, 0.011f);
    // Once both plays are over the camera is disabled and the two objects are switched off; they
    // are kept, not destroyed.
    EXPECT_FALSE(SS::ShowCamera()->enabled());
    EXPECT_FALSE(SS::DoorInstance()->activeSelf());
    EXPECT_FALSE(SS::CutScreenInstance()->activeSelf());
}

// The UI camera is listed first and the main camera second. Rendering runs from the end of the
// list, so the main camera draws first and the UI lands on top of it.
TEST_F(ScreenSwitchTest, CaptureRendersTheListedCamerasLastFirstIntoASmallTexture) {
    SS* sw = ReadySwitch();
    sw->ClearCamera();
    sw->AddCamera(UIManager::UICamera());
    sw->AddCamera(mainCamera);
    sw->AddCamera(UIManager::UICamera());  // listed already
    EXPECT_EQ(sw->m_CamToRenderList.size(), 2u);
    std::vector<engine::Camera*> order;
    // The hook holds a reference to the local vector, so it has to be cleared before the test
    // returns; that happens right after the play.
    engine::CameraList::Get().onPreRender.push_back([&](engine::Camera& c) { order.push_back(&c); });
    sw->DoCaptureAndPlay(0, 0, true, nullptr);
    engine::CameraList::Get().onPreRender.clear();
    EXPECT_EQ(order, (std::vector<engine::Camera*>{mainCamera, UIManager::UICamera()}));
    engine::RenderTexture* rt = SS::CaptureTexture();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->height(), 320);
    // The height is fixed and the width follows the screen's 667:375 shape: 320 * 1.7787 = 569.17,
    // cut to 569.
    EXPECT_EQ(rt->width(), int(320 * (667.0f / 375.0f)));
    EXPECT_EQ(rt->format(), engine::RenderTextureFormat::ARGB1555);
    EXPECT_EQ(rt->depth(), 24);
    EXPECT_EQ(sw->m_SRender->material()->mainTexture(), rt);
    // The camera's target must be none again after the capture, or it would go on drawing into the
    // texture instead of the screen.
    EXPECT_EQ(mainCamera->targetTexture(), nullptr);
}

// Uses Instance directly, without waiting as ReadySwitch does. The end action still runs, inside
// the call itself, so a caller that waits for it is not left hanging.
TEST_F(ScreenSwitchTest, APlayWithoutCutScreenEndsAtOnce) {
    SS* sw = SS::Instance();  // the templates have not arrived yet
    bool ended = false;
    sw->DoCaptureAndPlay(0, 0.5f, true, [&] { ended = true; });
    EXPECT_TRUE(ended);
    EXPECT_FALSE(SS::ShowCamera()->enabled());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no cut-screen to play"));
    // Released before the templates arrived: the switch object stays.
    SS::ReleaseAll();
    EXPECT_NE(GameObject::Find("UI_SwitchScreen_Update"), nullptr);
    // With the templates in place the same release also removes the switch object, which shows
    // after a step.
    ReadySwitch();
    SS::ReleaseAll();
    Step();
    EXPECT_EQ(GameObject::Find("UI_SwitchScreen_Update"), nullptr);
}

TEST_F(ScreenSwitchTest, MaskFreezesTheScreenAndCanTurnTransparent) {
    GameObject* panel = GameObject::CreateWith<engine::RectTransform>("Panel");
    GameObject* maskObj = GameObject::CreateWith<engine::RectTransform>("Mask");
    maskObj->transform()->SetParent(panel->transform(), false);
    auto* image = maskObj->AddComponent<engine::Image>();
    image->SetMaterial(engine::New<engine::Material>(engine::Shader::Find("Hidden/AlphaMask")));
    auto* mask = panel->AddComponent<UI_MaskScreenSwitch_Update>();
    mask->m_ImageMask = image;
    bool played = false;
    mask->TryPlay([&] { played = true; });
    // The mask is off for the rest of this frame; the next step brings it back with the captured
    // texture and runs the callback.
    EXPECT_FALSE(maskObj->activeSelf());
    Step();
    EXPECT_TRUE(played);
    EXPECT_TRUE(maskObj->activeSelf());
    ASSERT_NE(mask->texture(), nullptr);
    EXPECT_EQ(mask->texture()->width(), 667);
    EXPECT_EQ(image->material()->mainTexture(), mask->texture());
    mask->SetStep(0.7f);
    EXPECT_FLOAT_EQ(mask->Step(), 0.7f);
    // Swaps the capture for a single pixel of alpha 0 and puts the step, 0.7 until now, back to 0.
    mask->MakeTextureTransparent();
    EXPECT_EQ(mask->texture()->width(), 1);
    EXPECT_EQ(mask->texture()->GetPixel(0, 0).a, 0.0f);
    EXPECT_EQ(mask->Step(), 0.0f);
}

TEST_F(ScreenSwitchTest, CaptureToSpriteInFrontOfTheWatchCamera) {
    auto* module = GameObject::Create("Scene")->AddComponent<ScreenSwitchModule>();
    Step();
    ScreenSwitchBase* s = module->Switch();
    EXPECT_GT(s->spriteScale(), 0.0f);
    GameObject* sprite = s->CreateSprite(engine::Rect(0, 0, 32, 16), 64, 32);
    EXPECT_EQ(sprite->name(), "Sprite_");
    // As a child of the UI camera the sprite moves with the view, and its position is measured
    // from that camera.
    EXPECT_EQ(sprite->transform()->parent(), UIManager::UICamera()->transform());
    EXPECT_EQ(sprite->transform()->localPosition(), glm::vec3(0, 0, 100));
    auto* r = sprite->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(r->sortingOrder(), 100);
    // The texture takes the width of the rectangle, 32, not the 64 passed after it.
    EXPECT_EQ(r->sprite()->texture->width(), 32);
}

}  // namespace
