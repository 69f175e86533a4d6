/*
 * Exercises the battle display: pooled numbers and texts, the countdown, and the two kinds of
 * health bar. The HUD fixture builds one inactive template per kind, lets the control turn them
 * into pools, and the tests then call its display methods and look at the active instances of each
 * pool. Items time out by stepped frames, so the number of steps is part of each expectation. The
 * countdown tests follow the fixed-step game clock instead, and the bar tests compare positions
 * and scales with values worked out from the cameras.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_hud.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "engine/ui/rect_transform.h"
#include "tests/battle/battle_camera_fixture.h"
#include "ui/panel_manager.h"
#include "ui/ui_tools.h"
#include "widgets/ui_image_text.h"
#include "widgets/widget_types.h"

namespace {

using battle_test::BattleFixture;
using engine::GameObject;

class BattleHudTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        RegisterWidgetTypes();
        RegisterBattleCameraTypes();
        // Answers at once with no sprite, so number items can be filled without loading any asset.
        // The source is static, which is why TearDown puts the saved one back.
        UITools::SpriteSource() = [](int32_t, int32_t, std::function<void(engine::Sprite*)> cb, bool) { cb(nullptr); };
        camera = GameObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        // Neither health bar is handed a camera by its test; this tagged one is what their
        // expected scale and screen point are worked out from.
        camera->AddComponent<engine::Camera>();
        display = GameObject::Create("Node_EffectsParent");
        hud = display->AddComponent<TextHPValueCtrl>();
        hud->m_damageOffset = glm::vec3(0, 30, 0);
        // Numbers and icons draw with sprites, texts with a text component.
        for (auto* slot : {&hud->m_kTextDamage, &hud->m_kTextRecover, &hud->m_kTextCritical, &hud->m_kImgDefense, &hud->m_kImageBuffIcon})
            *slot = Item("Number", false);
        for (auto* slot : {&hud->m_kTextAbsorb, &hud->m_kTextSkillDescribe, &hud->m_kTextBuffBenefit, &hud->m_kTextBuffHarmful})
            *slot = Item("Text", true);
        // Must come after the slots are filled, because the pools are built from the templates
        // held in them at this moment.
        hud->SetPoolItemData();
    }
    void TearDown() override {
        UITools::SpriteSource() = savedSprites;
        BattleFixture::TearDown();
    }
    // Builds an inactive template of one of two shapes: a text component, or a digit image driven
    // by UIImageText. BattleTextPoolCtrl sits on the root in both and points to whichever is
    // present, which is how the display finds what to fill.
    GameObject* Item(const std::string& name, bool text) {
        GameObject* go = GameObject::CreateWith<engine::RectTransform>(name);
        go->SetActive(false);
        templates.emplace_back(go);
        auto* ctrl = go->AddComponent<BattleTextPoolCtrl>();
        if (text) {
            ctrl->textComponent = go->AddComponent<engine::Text>();
        } else {
            GameObject* place = GameObject::CreateWith<engine::RectTransform>("Digit");
            place->transform()->SetParent(go->transform(), false);
            auto* img = go->AddComponent<UIImageText>();
            // Digits ask for this id plus their value, so 2 requests sprite 102.
            img->_zeroSpriteId = 100;
            img->RawImg = place->AddComponent<engine::Image>();
            ctrl->ImgText = img;
        }
        return go;
    }
    GameBase::GameObjectPool& Pool(const char* name) { return *Pools().GetPool(name); }
    // The active instances of a pool.
    std::vector<GameObject*> Shown(const char* name) {
        std::vector<GameObject*> out;
        Pool(name).ForEach([&](GameObject* go) { out.push_back(go); }, true);
        return out;
    }
    GameObject* Anchor(glm::vec3 at) {
        GameObject* go = GameObject::Create("Anchor");
        go->transform()->SetPosition(at);
        return go;
    }

    // Initialised when the fixture is constructed, before SetUp swaps the source, so it holds the
    // one to restore.
    UITools::SpriteLoader savedSprites = UITools::SpriteSource();
    GameObject* camera = nullptr;
    GameObject* display = nullptr;
    TextHPValueCtrl* hud = nullptr;
};

TEST_F(BattleHudTest, DamageNumbersStackPerAnchorUntilResetAndShowTheAbsoluteValue) {
    GameObject* a = Anchor(glm::vec3(100, 200, 0));
    GameObject* b = Anchor(glm::vec3(-50, 0, 0));
    std::vector<glm::vec3> at;
    auto show = [&](int damage, GameObject* anchor) {
        hud->DisplayTextDamage(damage, anchor);
        // Each item stays 1 s: the latest spawned is the one just shown.
        std::vector<GameObject*> shown = Shown("Text_Damage");
        at.push_back(shown.back()->transform()->position());
    };
    // Each further number on the same anchor rises by m_damageOffset: y goes 200, 230, 260. The
    // other anchor starts at its own position, so the stack is kept per anchor, and after the
    // reset the first anchor begins at 200 again.
    show(10, a);
    show(20, a);
    show(30, a);
    show(40, b);
    hud->ResetDamageOffset();
    show(50, a);
    const std::vector<glm::vec3> expected{{100, 200, 0}, {100, 230, 0}, {100, 260, 0}, {-50, 0, 0}, {100, 200, 0}};
    EXPECT_EQ(at, expected);

    std::vector<int32_t> sprites;
    UITools::SpriteSource() = [&](int32_t, int32_t id, std::function<void(engine::Sprite*)> cb, bool) {
        sprites.push_back(id);
        cb(nullptr);
    };
    // The sign is dropped before the digits are drawn: -250 asks for the sprites of 2, 5 and 0 in
    // reading order.
    hud->DisplayTextDamage(-250, a);
    EXPECT_EQ(sprites, (std::vector<int32_t>{102, 105, 100}));  // "250"
    GameObject* item = Shown("Text_Damage").back();
    // An instance must refer to its own UIImageText; if it still pointed at the template's, the
    // digits would be set on an object that is not shown.
    EXPECT_EQ(item->GetComponent<BattleTextPoolCtrl>()->ImgText.get(), item->GetComponent<UIImageText>());  // its own digits
    EXPECT_EQ(item->transform()->localScale(), glm::vec3(1));
}

TEST_F(BattleHudTest, EachKindSpawnsFromItsOwnPoolAndTextsAreFilled) {
    GameObject* a = Anchor(glm::vec3(1, 2, 3));
    hud->DisplayTexAbsorb("Absorb 12", a);
    EXPECT_EQ(Shown("Text_Critical").size(), 0u);
    ASSERT_EQ(Shown("Text_Absorb").size(), 1u);
    EXPECT_EQ(Shown("Text_Absorb")[0]->GetComponent<engine::Text>()->text(), "Absorb 12");

    hud->DisplayTexCritical(99, a);
    EXPECT_EQ(Shown("Text_Critical").size(), 1u);
    EXPECT_EQ(Shown("Text_Absorb").size(), 1u);

    // The skill name follows its anchor.
    hud->DisplayTexSkillDescribe("Bramble Burst", a);
    GameObject* skill = Shown("Text_SkillDescribe")[0];
    EXPECT_EQ(skill->transform()->parent(), a->transform());
    a->transform()->SetPosition(glm::vec3(10, 0, 0));
    EXPECT_EQ(skill->transform()->position(), glm::vec3(10, 0, 0));
}

TEST_F(BattleHudTest, ItemsLeaveAfterTheirDelayEvenWhileTheBattleIsPaused) {
    GameObject* a = Anchor(glm::vec3(0));
    VeltBattleEngine::Pause(true);
    hud->DisplayTextRecover(5, a);
    hud->DisplayTexSkillDescribe("Skill", a);
    // Frames last 1/60 s, so 59 of them make about 0.98 s and the two below bring it to about 1.02
    // s, just either side of the 1 s stay.
    Step(59);
    EXPECT_EQ(Pool("Text_Recover").GetActiveCount(), 1);
    Step(2);
    EXPECT_EQ(Pool("Text_Recover").GetActiveCount(), 0);
    EXPECT_EQ(Pool("Text_SkillDescribe").GetActiveCount(), 0);
    // Given back under the display again, not left on the anchor.
    EXPECT_EQ(Pool("Text_SkillDescribe").GetAllObjects()[0]->transform()->parent(), display->transform());
    VeltBattleEngine::Pause(false);
}

TEST_F(BattleHudTest, WithoutPoolsOrAnItemComponentNothingIsShownAndItIsLogged) {
    GameObject* a = Anchor(glm::vec3(0));
    GameObject* other = GameObject::Create("Other");
    auto* bare = other->AddComponent<TextHPValueCtrl>();
    bare->DisplayTextDamage(1, a);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[TextHPValueCtrl]no pool"));

    // Called directly to let go of the pools while the control stays usable. The next
    // SetPoolItemData can then build Text_Damage from the replaced template.
    hud->OnDestroy();
    EXPECT_EQ(hud->kTextDamagePool.get(), nullptr);
    hud->m_kTextDamage = Template("Plain");  // no BattleTextPoolCtrl
    hud->SetPoolItemData();
    hud->DisplayTextDamage(1, a);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[TextHPValueCtrl]no BattleTextPoolCtrl on Text_Damage"));
    // The instance had already been taken when the component was found missing, so it has to go
    // back and must not remain active.
    EXPECT_EQ(hud->kTextDamagePool->GetActiveCount(), 0);
}

// Steps until the fixed-step game time has passed the mark.
class CountDownTest : public BattleFixture {
protected:
    // Ends only if game time advances, so it cannot be used while the time scale is 0.
    void RunPast(double seconds) {
        while (engine::World::Current().time().fixedTime <= seconds) Step();
    }
    std::string Shown() const { return text->text(); }
    engine::Text* text = nullptr;
};

TEST_F(CountDownTest, CountsWholeSecondsOfGameTimeDownHoldsAtZeroAndStandsStillAtScaleZero) {
    RunPast(5.3);
    GameObject* go = GameObject::Create("CountDown");
    text = go->AddComponent<engine::Text>();
    auto* counter = go->AddComponent<BattleCountDown>();
    counter->SetStartTime(10);
    Step();
    EXPECT_EQ(Shown(), "10");
    // The count drops when the game clock passes a whole second, not a full second after the
    // start. Started just after 5.3 with 10, it still reads 10 near 5.99, turns to 9 once 6 has
    // passed, and reaches 0 after 15.
    RunPast(5.99);
    EXPECT_EQ(Shown(), "10");
    RunPast(6.0);
    Step();
    EXPECT_EQ(Shown(), "9");
    RunPast(15.0);
    Step();
    EXPECT_EQ(Shown(), "0");
    RunPast(20.0);
    EXPECT_EQ(Shown(), "0");

    counter->SetStartTime(5);
    Step();
    const std::string frozen = Shown();
    engine::Time::SetTimeScale(0);
    // Frames keep running here while game time stands, so a counter driven by frames would have
    // moved on by now.
    Step(300);
    EXPECT_EQ(Shown(), frozen);
    EXPECT_EQ(counter->m_countNumber, std::stoi(frozen));
    engine::Time::SetTimeScale(1);
}

TEST_F(BattleHudTest, AWorldBarKeepsItsWorldSizeWhateverTheActorScale) {
    camera->transform()->SetPosition(glm::vec3(0, 0, -20));
    std::vector<float> sizes;
    for (float scale : {1.0f, 2.0f}) {
        GameObject* actor = GameObject::Create("Actor");
        actor->transform()->SetLocalScale(glm::vec3(scale));
        GameObject* bar = GameObject::Create("Bar");
        bar->transform()->SetParent(actor->transform(), false);
        auto* follow = bar->AddComponent<HpBarFollow3DGameObject>();
        follow->SetTransformOffset(glm::vec3(0, 5, 0));
        Step(2);
        EXPECT_EQ(bar->transform()->position(), glm::vec3(0, 5, 0));
        const float d = glm::distance(glm::vec3(0, 0, -20), glm::vec3(0, 5, 0));
        // The world scale depends on camera distance alone: d is sqrt(20 * 20 + 5 * 5), about
        // 20.6, which gives roughly 0.003 * 3.35 = 0.01. Under an actor of scale 2 the bar's local
        // scale must therefore be half as large. The offset is not multiplied by the actor's scale
        // either.
        EXPECT_NEAR(bar->transform()->lossyScale().x, 0.003f * std::pow(d, 0.4f), 1e-6f) << scale;
        sizes.push_back(bar->transform()->lossyScale().x);
        engine::DestroyImmediate(actor);
    }
    EXPECT_NEAR(sizes[0], sizes[1], 1e-6f);
}

TEST_F(BattleHudTest, AScreenBarStandsOverItsObjectThroughTheUICameraThenGoesAfterDelete) {
    GameObject* followed = Anchor(glm::vec3(1, 1, 5));
    GameObject* bar = GameObject::Create("HPBar");
    auto* follow = bar->AddComponent<HPBarFollow>();
    follow->FollowGameObject = followed;
    // The screen point of the object, back in the UI camera's world, flat on its plane.
    auto expected = [&] {
        glm::vec3 screen = camera->GetComponent<engine::Camera>()->WorldToScreenPoint(followed->transform()->position());
        glm::vec3 p = ClientFramework::PanelManager::UICamera()->ScreenToWorldPoint(screen);
        return glm::vec3(p.x, p.y, 0);
    };
    Step();
    // Checked before expected() runs, since that dereferences the UI camera.
    ASSERT_NE(ClientFramework::PanelManager::UICamera(), nullptr);
    battle_test::ExpectNear(bar->transform()->position(), expected());
    engine::Ref<GameObject> handle(bar);
    // Delete only starts a delay. After 60 frames, 1 s, the bar is still there and still tracks
    // the moved object; ten frames later the handle reads empty because the bar has been
    // destroyed.
    follow->Delete();
    followed->transform()->SetPosition(glm::vec3(-1, 0, 5));
    Step(60);
    ASSERT_TRUE(handle);
    battle_test::ExpectNear(bar->transform()->position(), expected());
    Step(10);
    EXPECT_FALSE(handle);
}

}  // namespace
