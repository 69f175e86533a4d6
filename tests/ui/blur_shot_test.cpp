// Blurred background shots: the passes, mounting behind a panel, and what happens to earlier shots.
#include "ui/blur_shot.h"

#include <gtest/gtest.h>

#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "tests/ui/tools_fixture.h"

namespace {

using engine::GameObject;
using engine::RectTransform;

class BlurShotTest : public testing_support::ToolsFixture {
protected:
    void SetUp() override {
        ToolsFixture::SetUp();
        WriteLocal("UIPrefab/UI_BlurBackgroundShot.prefab", testing_support::ReadContent("package/Resources/UIPrefab/UI_BlurBackgroundShot.prefab"));
        // The left half of the screen white, the right half black.
        auto* half = GameObject::CreateWith<RectTransform>("Half");
        half->transform()->SetParent(UIManager::GUIRoot()->transform(), false);
        half->SetLayer(5);
        auto* rt = static_cast<RectTransform*>(half->transform());
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0.5f, 1});
        rt->SetSizeDelta({0, 0});
        half->AddComponent<engine::Image>();
        mainCamera->SetClearFlags(engine::CameraClearFlags::SolidColor);
        mainCamera->SetBackgroundColor(engine::Color(0, 0, 0, 1));
        Step();
    }
    GameObject* Panel(const std::string& name) {
        auto* go = GameObject::CreateWith<RectTransform>(name);
        go->transform()->SetParent(UIManager::GUIRoot()->transform(), false);
        auto* rt = static_cast<RectTransform*>(go->transform());
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        rt->SetSizeDelta({0, 0});
        GameObject::CreateWith<RectTransform>("Content")->transform()->SetParent(go->transform(), false);
        return go;
    }
    // Pixels of the shot's middle row that lie between white and black.
    int Blended(engine::RenderTexture* shot) {
        int y = shot->height() / 2, n = 0;
        for (int x = 0; x < shot->width(); ++x) {
            int r = shot->colorBuffer()[y * shot->width() + x].r;
            n += (r > 8 && r < 247) ? 1 : 0;
        }
        return n;
    }
    BlurShotManager& blur() { return *BlurShotManager::Instance(); }
};

TEST_F(BlurShotTest, IterationsWidenTheBlurWhileNoneOnlyPassesOnce) {
    blur().Snapshot({0, 1, 0});
    engine::RenderTexture* once = blur().curTexture();
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->width(), 667);  // no down-sampling: the full screen
    int edge = Blended(once);
    EXPECT_LE(edge, 4);  // pass 0 only: the edge stays narrow
    blur().Snapshot({0, 1, 2});
    EXPECT_GT(Blended(blur().curTexture()), edge + 2);
    blur().Snapshot();
    EXPECT_EQ(blur().curTexture()->width(), 667 >> 2);
    EXPECT_EQ(blur().curTexture()->height(), 375 >> 2);
    EXPECT_EQ(blur().curTexture()->depth(), 16);
    blur().Remove();
}

TEST_F(BlurShotTest, MountsOnceBehindThePanel) {
    GameObject* panel = Panel("Panel_Server");
    blur().Mount(panel, 0);  // no shot yet
    EXPECT_EQ(panel->transform()->childCount(), 1);
    blur().Snapshot();
    blur().Mount(panel, 5);
    ASSERT_EQ(panel->transform()->childCount(), 2);
    GameObject* shot = panel->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(shot->name(), "UI_BlurBackgroundShot(Clone)");
    EXPECT_EQ(shot->transform()->localPosition().z, 5);
    EXPECT_EQ(shot->GetComponent<engine::RawImage>()->texture(), blur().curTexture());
    blur().Mount(panel, 5);
    EXPECT_EQ(panel->transform()->childCount(), 2);
    blur().Remove();
    blur().Remove();  // nothing left: nothing happens
    Step();
    EXPECT_EQ(panel->transform()->childCount(), 1);
    EXPECT_EQ(blur().curTexture(), nullptr);
}

TEST_F(BlurShotTest, AnEarlierShotIsReleasedOrGoesWithItsMountedCopy) {
    blur().Snapshot();
    engine::Ref<engine::RenderTexture> first(blur().curTexture());
    blur().Snapshot();
    EXPECT_FALSE(first);  // nothing showed it

    GameObject* panel = Panel("Panel_A");
    blur().Mount(panel, 0);
    engine::Ref<engine::RenderTexture> shown(blur().curTexture());
    blur().Snapshot();
    EXPECT_TRUE(shown);  // the mounted copy still shows it
    EXPECT_NE(blur().curTexture(), shown.get());
    engine::Destroy(panel);
    Step();
    EXPECT_FALSE(shown);
}

class WideBlurShotTest : public BlurShotTest {
protected:
    void Customize(engine::DeviceProfile& profile) override {
        BlurShotTest::Customize(profile);
        profile.screenWidth = 1000;
        profile.screenHeight = 400;
    }
};

TEST_F(WideBlurShotTest, ReachesTheScreenEdgesPastTwoToOne) {
    GameObject* panel = Panel("Panel_Wide");
    blur().Snapshot();
    blur().Mount(panel, 0);
    auto* rect = static_cast<RectTransform*>(panel->transform()->GetChild(0));
    float widen = (1000.0f - 800.0f) * 0.5f * 750.0f / 400.0f;
    EXPECT_FLOAT_EQ(rect->offsetMin().x, -widen);
    EXPECT_FLOAT_EQ(rect->offsetMax().x, widen);
}

}  // namespace
