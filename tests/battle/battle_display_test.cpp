// The battle display as a player sees it: the content's display panel and number templates, the
// content's scripts reporting hits on an actor, and the numbers measured on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/battle_hud.h"
#include "battle/velt_actor_ctrl.h"
#include "engine/application.h"
#include "engine/render/camera.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/battle/content_fixture.h"
#include "ui/ui_manager.h"
#include "widgets/ui_image_text.h"

namespace {

using engine::GameObject;

// A rectangle on the screen, in pixels from the bottom-left corner.
struct ScreenRect {
    float x0, y0, x1, y1;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    float midX() const { return (x0 + x1) / 2; }
};

class BattleDisplayTest : public battle_test::ContentFixture {
protected:
    void SetUp() override {
        bundles = {"ui_battle_effects_panel", "ui_chatsample_panel", "brambo"};
        ContentFixture::SetUp();
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
        cam->transform()->SetPosition(glm::vec3(0, 1.5f, -6));
        AssetBundleModule::GetInst()->LoadAssetBundleAsync("brambo", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        auto* model = dynamic_cast<GameObject*>(AssetBundleModule::GetInst()->LoadAssetBundleSync("brambo", "Brambo", ""));
        ASSERT_NE(model, nullptr);
        GameObject* target = engine::Instantiate(model);
        target->SetName("Target");
        target->transform()->SetPosition(glm::vec3(0, 0, 0));
        target->GetComponent<VeltActorCtrl>()->Initialize(5, 2);
        lua->DoString(R"(
            require("Battle/Battle")
            require("Battle/BattleHud")
            BattleHud.Open(function() opened = true end))");
        for (int i = 0; i < 30 && Eval("opened") != "true"; ++i) Step();
        ASSERT_EQ(Eval("opened"), "true");
        lua->DoString(R"(
            target = GameObject.Find("Target"):GetComponent("VeltActorCtrl")
            Battle.AddBar(target, 1000)
            Battle.StartRound(30))");
        Step();
    }
    // Hits reported by the scripts, all in this frame.
    void Hit(std::initializer_list<int> damages) {
        for (int d : damages) lua->DoString("Battle.OnHit(target, " + std::to_string(d) + ")");
    }
    ScreenRect OnScreen(engine::RectTransform* rect) {
        auto corners = rect->GetWorldCorners();
        engine::Camera* ui = UIManager::UICamera();
        glm::vec3 a = ui->WorldToScreenPoint(corners[0]), b = ui->WorldToScreenPoint(corners[2]);
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    // The sprite images of the pool's items out on the screen, in the pool's order.
    std::vector<UIImageText*> Shown(const char* pool) {
        std::vector<UIImageText*> out;
        Pools().GetPool(pool)->ForEach([&](GameObject* item) { out.push_back(item->GetComponent<BattleTextPoolCtrl>()->ImgText.get()); },
                                       true);
        return out;
    }
    // How opaque an image is drawn: its colour's alpha under its canvas groups'.
    static float DrawnAlpha(const engine::Image* img) { return img->drawState().alpha * img->color().a; }
    // The damage numbers out of their pool, in the pool's order: the screen rectangles of the
    // digits a player can see (drawn, with a sprite, not transparent, not flat).
    std::vector<std::vector<ScreenRect>> Numbers() {
        std::vector<std::vector<ScreenRect>> out;
        for (UIImageText* text : Shown("Text_Damage")) {
            std::vector<ScreenRect> digits;
            for (const auto& place : text->places()) {
                engine::Image* img = place.get();
                if (!img || !img->gameObject()->activeInHierarchy() || !img->sprite() || DrawnAlpha(img) <= 0) continue;
                ScreenRect r = OnScreen(img->rectTransform());
                if (r.width() > 0 && r.height() > 0) digits.push_back(r);
            }
            out.push_back(digits);
        }
        return out;
    }
    // How far the digits' pixels stand out in the last frame's picture: the largest difference in
    // red (the numbers' colour) from the picture just left of the number.
    static int Contrast(const std::vector<ScreenRect>& digits) {
        engine::RenderTexture& screen = engine::RenderPipeline::Get().screen();
        auto red = [&](int x, int y) { return int(screen.colorBuffer()[size_t(y) * size_t(screen.width()) + size_t(x)].r); };
        const int y0 = int(digits[0].y0), y1 = int(digits[0].y1);
        const int background = red(int(digits[0].x0) - 4, (y0 + y1) / 2);
        int most = 0;
        for (const ScreenRect& d : digits)
            for (int y = y0; y < y1; ++y)
                for (int x = int(d.x0); x < int(d.x1); ++x) most = std::max(most, red(x, y) - background);
        return most;
    }
};

// The first hits of a fresh client, two in one frame: each number's digits stand side by side
// as wide as their sprites (they arrive after the hit), centred over the target's bar, the second
// number one stacking offset above the first.
TEST_F(BattleDisplayTest, TwoHitsInOneFrameStandStackedOverTheTargetWithTheirDigitsSideBySide) {
    Hit({-180, -95});
    Step(3);  // the digits' sprites arrive
    const ScreenRect bar = OnScreen(dynamic_cast<engine::RectTransform*>(engine::FindObjectOfType<HPBarFollow>()->transform()));
    std::vector<std::vector<ScreenRect>> numbers = Numbers();
    ASSERT_EQ(numbers.size(), 2u);
    std::sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) { return a.at(0).y0 < b.at(0).y0; });
    ASSERT_EQ(numbers[0].size(), 3u);  // 180
    ASSERT_EQ(numbers[1].size(), 2u);  // 95
    const float spacing = engine::FindObjectOfType<UIImageText>()->_spacing;
    for (const auto& digits : numbers) {
        for (size_t i = 0; i < digits.size(); ++i) {
            EXPECT_NEAR(digits[i].width(), 16, 0.01f);  // the numeral sprites' width, the canvas at its reference size
            if (i) {
                EXPECT_NEAR(digits[i].x0, digits[i - 1].x1 + spacing, 0.01f);
            }
            EXPECT_EQ(digits[i].y0, digits[0].y0);
        }
        EXPECT_NEAR((digits.front().x0 + digits.back().x1) / 2, bar.midX(), 0.01f);
        EXPECT_GE(digits[0].x0, 0);
        EXPECT_LE(digits.back().x1, float(engine::Screen::width()));
        EXPECT_LE(digits[0].y1, float(engine::Screen::height()));
    }
    EXPECT_GE(numbers[0][0].y0, bar.y1);  // over the bar, not on it
    const float offset = engine::FindObjectOfType<TextHPValueCtrl>()->m_damageOffset.y;
    EXPECT_NEAR(numbers[1][0].y0 - numbers[0][0].y0, offset, 0.01f);
    EXPECT_GE(numbers[1][0].y0, numbers[0][0].y1);  // apart, not overlapping
}

// A number rises and fades out before it goes back to its pool: fully drawn first, fainter in
// the picture midway through the fade, transparent by the end of its life; the pooled item does
// the same when it is shown again.
TEST_F(BattleDisplayTest, ANumberRisesAndFadesOutWithinItsLife) {
    const float life = engine::FindObjectOfType<TextHPValueCtrl>()->m_kTextDamage->GetComponent<BattleTextPoolCtrl>()->DelayReleaseTime;
    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown);
        lua->DoString("Battle.StartRound(30)");  // unstacked
        Hit({-250});
        float t = 0, firstY = -1, highest = -1, goneAt = -1, alpha = 1;
        int opaque = -1, faint = -1;
        while (Pools().GetPool("Text_Damage")->GetActiveCount() > 0 && t < 2 * life) {
            Step();
            t += 1.0f / 60.0f;
            std::vector<UIImageText*> shownNow = Shown("Text_Damage");
            if (shownNow.empty()) break;
            engine::Image* first = shownNow[0]->places()[0].get();
            if (first->sprite()) {
                EXPECT_LE(DrawnAlpha(first), alpha + 1e-6f) << "brighter again at " << t;
                alpha = DrawnAlpha(first);
            }
            std::vector<ScreenRect> digits = Numbers()[0];
            if (digits.empty()) {
                if (firstY >= 0 && goneAt < 0) goneAt = t;
                continue;
            }
            EXPECT_LT(goneAt, 0) << "back on the screen at " << t;
            const float y = digits[0].y0;
            if (firstY < 0) firstY = y;
            highest = std::max(highest, y);
            if (opaque < 0 && alpha == 1) opaque = Contrast(digits);
            if (faint < 0 && alpha <= 0.5f) faint = Contrast(digits);
        }
        ASSERT_GE(firstY, 0) << "never seen";
        EXPECT_GE(highest - firstY, 30) << "it did not rise";
        ASSERT_GE(goneAt, 0) << "still on the screen when it went back";
        EXPECT_LT(goneAt, life);
        EXPECT_EQ(alpha, 0);
        EXPECT_GT(opaque, 100);
        EXPECT_GT(faint, 0);
        EXPECT_LT(faint, opaque * 0.75f) << "not drawn fainter midway";
        Step();
    }
}

// The first defence icon of a fresh client: its sprite arrives after the call and the icon takes
// that sprite's size, as wide as the numerals beside it.
TEST_F(BattleDisplayTest, AFreshClientsFirstDefenceIconTakesItsSpritesSize) {
    lua->DoString("BattleHud.texts:DisplayImgDefense(105, BattleHud.bars[target:GetInstanceID()].bar)");
    Step(3);
    std::vector<UIImageText*> icons = Shown("Img_Defense");
    ASSERT_EQ(icons.size(), 1u);
    engine::Image* icon = icons[0]->RawImg.get();
    ASSERT_NE(icon->sprite(), nullptr);
    EXPECT_NEAR(OnScreen(icon->rectTransform()).width(), 16, 0.01f);
    EXPECT_EQ(icon->rectTransform()->sizeDelta(), glm::vec2(icon->sprite()->rect.width, icon->sprite()->rect.height) / icon->pixelsPerUnit());
}

}  // namespace
