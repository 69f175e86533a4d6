#include "ui/bubble_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/ui/tools_fixture.h"

namespace {

using engine::GameObject;
using Kind = BubbleInfo::BubbbleTypeEnum;

class BubbleTest : public testing_support::ToolsFixture {
protected:
    BubbleInfo* MakeBubble(const std::string& name, Kind kind, glm::vec3 at = {0, 0, 10}) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* b = go->AddComponent<BubbleInfo>();
        b->EBubbleType = kind;
        return b;
    }
    // Steps until the bubble has its object (the template arrived).
    void StepUntilMade(BubbleInfo* b) {
        for (int i = 0; i < 30 && !b->UIRootObj(); ++i) Step();
        ASSERT_NE(b->UIRootObj(), nullptr);
    }
    static engine::Text* TextAt(GameObject* root, const char* path) {
        engine::Transform* t = root->transform()->Find(path);
        return t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
    }
};

TEST_F(BubbleTest, ViewTestByDistanceEdgeAndSide) {
    BubbleInfo* b = MakeBubble("Hero", Kind::BUBBLE_PLAYERNAME);
    // Just outside the left edge at 10 units: the left test point is out, the right one in.
    float edge = mainCamera->ViewportToWorldPoint({0, 0.5f, 10}).x;
    struct Case {
        const char* what;
        float length;
        glm::vec3 at;
        bool inView;
    };
    const Case cases[] = {
        {"no view test", 0, {0, 0, -50}, true},
        {"no view test, negative", -1, {0, 0, -50}, true},
        {"31 units at 30", 30, {0, 0, 31}, false},
        {"30 units at 30", 30, {0, 0, 30}, true},
        {"29 units at 30", 30, {0, 0, 29}, true},
        {"right point inside the left edge", 30, {edge - 0.05f, 0, 10}, true},
        {"both points beyond the left edge", 30, {edge - 0.15f, 0, 10}, false},
        {"behind the camera", 30, {0, 0, -10}, false},
    };
    for (const Case& c : cases) {
        b->CheckCameraCanViewLength = c.length;
        b->transform()->SetPosition(c.at);
        b->CameraCanView = !c.inView;
        b->CheckMainCameraCanView();
        EXPECT_EQ(b->CameraCanView, c.inView) << c.what;
    }
    // A target behind the camera whose points project inside (through the mirrored frustum) is out.
    b->transform()->SetPosition({0.01f, 0, -5});
    b->CheckMainCameraCanView();
    EXPECT_FALSE(b->CameraCanView);
}

TEST_F(BubbleTest, AutoSizeScalesWithTheDistanceFromTheCameraPlane) {
    BubbleInfo* b = MakeBubble("Npc", Kind::BUBBLE_WORD, {3, 0, 20});
    StepUntilMade(b);
    EXPECT_TRUE(b->IsAutoSize);
    b->RotateSameCamera = true;
    Step();
    EXPECT_NEAR(b->UIRootObj()->transform()->localScale().x, 1.0f, 1e-4f);
    b->transform()->SetPosition({-2, 1, 10});
    Step();
    EXPECT_NEAR(b->UIRootObj()->transform()->localScale().y, 0.5f, 1e-4f);
    EXPECT_EQ(b->UIRootObj()->transform()->rotation(), mainCamera->transform()->rotation());
    EXPECT_EQ(b->UIRootObj()->name(), "Npc_BubbleWord");
    EXPECT_EQ(b->UIRootObj()->transform()->parent()->gameObject()->name(), "3DGUIRoot");
}

// A bubble turned to the camera turns again whatever turned since: the camera, the shared root
// above it, or the bubble itself from outside; and stays put when nothing did.
TEST_F(BubbleTest, ATurnedBubbleFollowsEveryTurnSince) {
    BubbleInfo* b = MakeBubble("Npc", Kind::BUBBLE_WORD, {3, 0, 20});
    b->RotateSameCamera = true;
    StepUntilMade(b);
    engine::Transform* bubble = b->UIRootObj()->transform();
    const glm::quat turned = glm::angleAxis(0.5f, glm::normalize(glm::vec3(1, 2, 0)));
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"the camera", [&] { mainCamera->transform()->SetRotation(turned); }},
        {"the shared root", [&] { bubble->parent()->SetLocalRotation(glm::angleAxis(0.3f, glm::vec3(0, 0, 1))); }},
        {"the bubble itself", [&] { bubble->SetRotation(turned * turned); }},
        {"the camera back", [&] { mainCamera->transform()->SetRotation(glm::quat(1, 0, 0, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Step();
        EXPECT_NEAR(std::abs(glm::dot(bubble->rotation(), mainCamera->transform()->rotation())), 1.0f, 1e-5f);
    }
}

TEST_F(BubbleTest, TwoBubblesOfAKindShareOnePreload) {
    BubbleInfo* a = MakeBubble("A", Kind::BUBBLE_PLAYERNAME);
    BubbleInfo* b = MakeBubble("B", Kind::BUBBLE_PLAYERNAME);
    Step();
    ASSERT_EQ(BubbleInfo::PrefabDic().size(), 5u);
    EXPECT_EQ(ClientFramework::ResourceManager::PreloadDict().at("UI_BubblePlayerName_Item").count, 1);
    StepUntilMade(a);
    StepUntilMade(b);
    EXPECT_EQ(BubbleInfo::LiveCount(), 2u);
    Step();
    EXPECT_TRUE(a->UIRootObj()->activeSelf());  // in view (no view test) and shown
    EXPECT_EQ(BubbleInfo::UICanvas_3D_Obj()->GetComponent<engine::Canvas>()->worldCamera(), mainCamera);
}

TEST_F(BubbleTest, GrayTitleForBothForms) {
    BubbleInfo* tavrin = MakeBubble("Gate", Kind::BUBBLE_TAVRINTITLE);
    BubbleInfo* info = MakeBubble("Sign", Kind::BUBBLE_INFO);
    StepUntilMade(tavrin);
    StepUntilMade(info);
    GameObject* t = tavrin->UIRootObj();
    GameObject* normal = t->transform()->Find("Node_Bubble/Node_BubbleBG")->gameObject();
    GameObject* grayGroup = t->transform()->Find("Node_Bubble/Node_BubbleBGGray")->gameObject();
    EXPECT_TRUE(normal->activeSelf());
    EXPECT_FALSE(grayGroup->activeSelf());
    tavrin->SetText("Area", "Locked");
    tavrin->SetTitleGray(true);
    EXPECT_FALSE(normal->activeSelf());
    EXPECT_TRUE(grayGroup->activeSelf());
    EXPECT_EQ(TextAt(t, "Node_Bubble/Node_BubbleBGGray/Text_Title")->text(), "Area");
    EXPECT_EQ(TextAt(t, "Node_Bubble/Node_BubbleBGGray/Image_BubbleBGGray/Text_Unlock_Level")->text(), "Locked");

    // Without a grey background: the grey material, and the title's outline and shadow off.
    info->SetTitleGray(true);
    GameObject* i = info->UIRootObj();
    auto* bg = i->transform()->Find("Node_Bubble/Image_BubbleBG")->gameObject()->GetComponent<engine::Image>();
    EXPECT_EQ(bg->material()->shaderName(), "UI/DefaultGray");
    GameObject* title = i->transform()->Find("Node_Bubble/Image_BubbleBG/Text_Title")->gameObject();
    EXPECT_FALSE(title->GetComponent<engine::Outline>()->enabled());
    for (auto* s : title->GetComponents<engine::Shadow>()) EXPECT_FALSE(s->enabled());
    info->SetTitleGray(false);
    EXPECT_TRUE(title->GetComponent<engine::Outline>()->enabled());
    EXPECT_EQ(bg->material(), bg->defaultMaterial());
}

TEST_F(BubbleTest, TextsByIdAndEmptyTitles) {
    BubbleInfo* name = MakeBubble("Hero", Kind::BUBBLE_PLAYERNAME);
    BubbleInfo* word = MakeBubble("Npc", Kind::BUBBLE_WORD);
    StepUntilMade(name);
    StepUntilMade(word);
    name->TitleType = TextType::NAME;
    name->SetTextID(12, 0);
    EXPECT_EQ(TextAt(name->UIRootObj(), "Node_Bubble/Text_UserName")->text(), "Twelve");
    EXPECT_EQ(name->Title(), "Twelve");
    word->SetText("", "");
    EXPECT_FALSE(TextAt(word->UIRootObj(), "Node_Bubble/Image_BG/Text_Word")->gameObject()->activeSelf());
    word->SetText("Hi", "");
    EXPECT_TRUE(TextAt(word->UIRootObj(), "Node_Bubble/Image_BG/Text_Word")->gameObject()->activeSelf());
}

TEST_F(BubbleTest, ReleasesUnregisterAtOnce) {
    BubbleInfo* b = MakeBubble("Hero", Kind::BUBBLE_PLAYERNAME);
    StepUntilMade(b);
    engine::Ref<GameObject> obj = b->UIRootObj();
    b->Release3DUI(true);
    EXPECT_EQ(BubbleInfo::LiveCount(), 0u);
    StepSeconds(0.9f);
    EXPECT_TRUE(obj);
    StepSeconds(0.2f);
    EXPECT_FALSE(obj);
    EXPECT_EQ(b->UIRootObj(), nullptr);
    EXPECT_TRUE(b->IsLoadOk());  // stays empty until disabled and enabled again
    b->SetEnabled(false);
    b->SetEnabled(true);
    StepUntilMade(b);

    ClearEvents();
    BubbleInfo::ReleaseAllSubNode();
    EXPECT_EQ(Events(), "OnReleaseAll3DUINode=nil");
    EXPECT_EQ(BubbleInfo::LiveCount(), 0u);
    EXPECT_TRUE(BubbleInfo::PrefabDic().empty());
}

TEST_F(BubbleTest, CustomBubbleCallsBackWithItsObject) {
    BubbleInfo* b = MakeBubble("Chest", Kind::BUBBLE_INFO);
    GameObject* made = nullptr;
    b->Create3DUIByCustomPrefab("Chest_Mark", "UI_BubbleWord_Item", true, [&](GameObject* go) { made = go; });
    for (int i = 0; i < 30 && !made; ++i) Step();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "Chest_Mark");
    EXPECT_EQ(b->EBubbleType, Kind::BUBBLE_CUSTOM);
    EXPECT_NE(made->GetComponent<AddGUIOverlayShader>(), nullptr);
    Step();
    auto* text = TextAt(made, "Node_Bubble/Image_BG/Text_Word");
    EXPECT_EQ(text->material(), AddGUIOverlayShader::OverlayMaterial());
    b->Release3DUI(false);
    EXPECT_FALSE(ClientFramework::ResourceManager::PreloadDict().contains("UI_BubbleWord_Item"));
}

class BubbleNoRootTest : public testing_support::ToolsFixture {};

TEST_F(BubbleNoRootTest, ReleaseAllWithoutRootRaisesNothingButClearsTheCache) {
    BubbleInfo::PreLoadPrefab();
    ClearEvents();
    BubbleInfo::ReleaseAllSubNode();
    EXPECT_EQ(Events(), "");
    EXPECT_TRUE(BubbleInfo::PrefabDic().empty());
}

}  // namespace
