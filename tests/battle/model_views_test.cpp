// Models in panels (direct and through render textures) with their side lights and animations,
// the character screen's one model, turning a model by touch, and the small template components.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "battle/show_character_model.h"
#include "battle/show_ui_model.h"
#include "battle/velt_actor_ctrl.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/assets/object_store.h"
#include "engine/render/lighting.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/world/doll_fixture.h"
#include "ui/ui_manager.h"
#include "world/rt_camera.h"

namespace {

using engine::GameObject;
using testing_support::Layer;

// A model with an idle loop, a 0.8 s attack and a special idle loop.
std::string Mage() {
    // Builds the JSON of one clip, with std::to_string writing 0.8f as 0.800000. The curves stay
    // empty, so a clip differs from the others only in name, length and wrap mode, which is what
    // the animation test reads.
    auto clip = [](const char* name, float length, const char* wrap) {
        return std::string(R"({"name": ")") + name + R"(", "length": )" + std::to_string(length) + R"(, "wrapMode": ")" + wrap +
               R"(", "curves": []})";
    };
    return R"({"name": "Mage", "components": [{"type": "Animation", "fields": {"playAutomatically": false, "clips": [)" +
           clip("Ani_Mage_Idle_01", 1.0f, "Loop") + "," + clip("Ani_Mage_Atk_01", 0.8f, "Once") + "," +
           clip("Ani_Mage_Idle_Spe_01", 0.5f, "Loop") + R"(]}}], "children": [{"name": "Shadow"}]})";
}

// Base for the model tests: it starts the client with four small bundles, makes a panel under the
// UI canvas and hands out the shared ShowUIModel as views. Tests make a model with Direct, which
// waits for its load, and then look at it by id.
class ModelViewTest : public doll_test::DollFixture {
protected:
    void SetUp() override {
        DollFixture::SetUp();
        std::ifstream robot(std::string(CLIENT_SOURCE_DIR) + "/content/bundles/townrobot/TownRobot.prefab");
        // Each entry is a bundle name with its prefab files and their text. TownRobot is read from
        // the source tree and the other three are built in code, so only the robot depends on a
        // content file.
        Start({{"mage", {{"Mage.prefab", Mage()}}},
               {"hero", {{"Hero.prefab", Model("Hero")}}},
               {"orc", {{"Orc.prefab", Model("Orc")}}},
               {"townrobot", {{"TownRobot.prefab", std::string(std::istreambuf_iterator<char>(robot), {})}}}});
        // The resource manager calls this hook to get the controller of a loaded object. An object
        // that already has a VeltActorCtrl keeps it, so asking again for the same object adds no
        // second one. The release function is handed over before Initialize runs.
        ClientFramework::ResourceManager::ActorMaker() = [](GameObject* go, GameBase::ReleaseFunc release, int32_t f, int32_t force) {
            auto* actor = go->GetComponent<VeltActorCtrl>();
            if (!actor) actor = go->AddComponent<VeltActorCtrl>();
            actor->SetReleaseFunc(std::move(release));
            actor->Initialize(f, force);
            return static_cast<GameBase::PoolCtrl*>(actor);
        };
        ASSERT_NE(UIManager::GetInst(), nullptr);
        Step();
        panel = GameObject::CreateWith<engine::RectTransform>("Panel");
        panel->transform()->SetParent(UIManager::UICanvasObj()->transform(), false);
        views = ShowUIModel::GetInst();
        // The views come from GetInst and are not built per test, so models left by an earlier
        // test would upset the use counts and ModelCount checks. They are cleared here and again
        // in TearDown.
        views->ClearAllModeDoll();
    }
    // The models and the character screen's model go first, while the canvas and panel they hang
    // from still exist; the base fixture is taken down last.
    void TearDown() override {
        views->ClearAllModeDoll();
        ShowCharacterModel::GetInst()->HidePlayerModel();
        DollFixture::TearDown();
    }
    // Returns the new model's id only after its load has finished, so callers may use GetModelObj
    // and Actor straight away. The position 10, 20 is what the anchored position check further
    // down relies on.
    int32_t Direct(int32_t side, const char* model = "Hero") {
        int32_t id = views->CreateUIModel(side, model, 100, 10, 20, panel->transform());
        StepUntilLoaded(views->Doll(id));
        return id;
    }
    // Finds the light's object by name under the canvas, or gives null when there is none.
    // Light(side) on the views reads their own record instead, so a test can check that the object
    // and the record both go.
    GameObject* UILight(int side) {
        engine::Transform* t = UIManager::UICanvasObj()->transform()->Find("UILight_" + std::to_string(side));
        return t ? t->gameObject() : nullptr;
    }
    // Doll(id) must be held, as its result is used unchecked. The cast gives null when the
    // controller is of another type, which the animation test asserts against before going on.
    VeltActorCtrl* Actor(int32_t id) { return dynamic_cast<VeltActorCtrl*>(views->Doll(id)->ActorCtrl()); }
    GameObject* panel = nullptr;
    ShowUIModel* views = nullptr;
};

TEST_F(ModelViewTest, SidesShareLightsAndTheLastUserDestroysOne) {
    // The declarators run from left to right, so the ids are made in the order a, b, c, d. The
    // expected id list of light 1 depends on that order.
    int32_t a = Direct(1), b = Direct(1), c = Direct(3), d = Direct(2);
    const ShowUIModel::LightInfoClass* one = views->Light(1);
    ASSERT_NE(one, nullptr);
    // Sides 1 and 3 use the same light: a and b on side 1 and c on side 3 make three users. The
    // model d on side 2 has a light of its own.
    EXPECT_EQ(one->m_UseCount, 3);
    EXPECT_EQ(one->m_IDList, (std::vector<int32_t>{a, b, c}));
    EXPECT_EQ(one->m_Light->cullingMask, 1 << 5);
    ASSERT_NE(views->Light(2), nullptr);
    EXPECT_EQ(views->Light(2)->m_Light->cullingMask, 1 << Layer("UI2"));
    EXPECT_EQ(views->GetModelObj(c)->layer(), 5);  // side 3 stays on "UI"
    EXPECT_EQ(views->GetModelObj(d)->layer(), Layer("UI2"));
    EXPECT_EQ(views->GetModelObj(d)->transform()->Find("Shadow")->gameObject()->layer(), Layer("UI2"));

    // Removing a and c takes the use count from 3 to 1, so the light has to outlive both. Only the
    // removal of b, the last user, ends it.
    views->RemoveModelDoll(a);
    views->RemoveModelDoll(c);
    Step();
    EXPECT_NE(UILight(1), nullptr);
    views->RemoveModelDoll(b);
    Step();
    EXPECT_EQ(UILight(1), nullptr);
    EXPECT_EQ(views->Light(1), nullptr);
    EXPECT_EQ(views->GetModelObj(a), nullptr);
    views->RemoveModelDoll(a);  // not held: nothing
    // The second removal of a must not count against anything else: d is still held, so one model
    // is left.
    EXPECT_EQ(views->ModelCount(), 1u);
}

TEST_F(ModelViewTest, AReferenceScreenScalesByTheUICameraAndLaysTheNodeInItsPanel) {
    int32_t id = Direct(1);
    const float ortho = UIManager::UICamera()->orthographicSize();
    GameObject* node = views->Doll(id)->gameObject();
    // On the reference screen no extra ratio applies, so the scale is the UI camera's orthographic
    // size alone. The taller screen's test multiplies the same size by a ratio below one.
    EXPECT_NEAR(node->transform()->localScale().x, ortho, 1e-4);
    auto* rect = dynamic_cast<engine::RectTransform*>(node->transform());
    ASSERT_NE(rect, nullptr);
    // Direct passes 10 and 20, and the node ends up at 10, -20: the second number is measured
    // downwards, so its sign flips.
    EXPECT_EQ(rect->anchoredPosition3D(), glm::vec3(10, -20, 0));
    EXPECT_EQ(views->CreateUIModel(1, "Hero", 100, 10, 20, panel->transform(), glm::vec3(0, 133, 0)) != 0, true);
}

class TallScreenModelViewTest : public ModelViewTest {
protected:
    // The base settings are applied first and the height is changed after them, so that this value
    // is the one that stays.
    void Customize(engine::DeviceProfile& p) override {
        ModelViewTest::Customize(p);
        p.screenHeight = 1000;  // 1334 x 1000: taller than the reference
    }
};

TEST_F(TallScreenModelViewTest, ATallerScreenShrinksTheModelByTheScaleRatio) {
    int32_t id = Direct(1);
    const float ratio = UIManager::ScreenWidthScale() / UIManager::ScreenHeightScale();
    // Guards the test itself: with a ratio of 1 the next check would be the same as on the
    // reference screen and would prove nothing about shrinking.
    ASSERT_LT(ratio, 1.0f);
    EXPECT_NEAR(views->Doll(id)->transform()->localScale().x, UIManager::UICamera()->orthographicSize() * ratio, 1e-4);
}

TEST_F(ModelViewTest, ARenderTextureModelIsHeldOnceItArrives) {
    auto* image = GameObject::CreateWith<engine::RectTransform>("Portrait")->AddComponent<engine::RawImage>();
    int arrived = 0;
    // The model arrives some steps later through the callback, so the id is known before any doll
    // exists. The third argument asks for a light, and the counter shows that the callback runs
    // exactly once.
    int32_t early = views->CreateUIModelRT(2, "Orc", true, 100, glm::vec3(0), glm::vec3(0), nullptr, 128, 128, image, false,
                                           [&](GameObject*) { ++arrived; });
    views->RemoveModelDoll(early);  // before arrival: not held, nothing happens
    EXPECT_EQ(views->Doll(early), nullptr);
    // The light is there before the model is, under 102 for side 2, apart from the light 2 that
    // direct models on that side use.
    ASSERT_NE(views->Light(102), nullptr);
    Step(10);
    // The early removal did not cancel the load: the model still arrives and is held from then on.
    EXPECT_EQ(arrived, 1);
    ASSERT_NE(views->Doll(early), nullptr);
    EXPECT_EQ(views->GetModelObj(early)->layer(), Layer("UI2"));  // side 2 with a callback
    EXPECT_EQ(views->Light(102)->m_Light->gameObject()->name(), "UIModelRTLight");
    // The same call now finds the model, and as it was the only user of light 102 the light goes
    // with it.
    views->RemoveModelDoll(early);
    EXPECT_EQ(views->Doll(early), nullptr);
    EXPECT_EQ(views->Light(102), nullptr);
    // Without a light the removal touches none.
    int32_t plain = views->CreateUIModelRT(1, "Orc", false, 100, glm::vec3(0), glm::vec3(0), nullptr, 128, 128, nullptr, false, nullptr);
    Step(10);
    views->RemoveModelDoll(plain);
    EXPECT_EQ(views->ModelCount(), 0u);
}

// The shipped robot shown through a render texture is drawn into it: the camera sees the model's
// layer, as the shipped project settings name it.
TEST_F(ModelViewTest, ARenderTextureModelIsDrawnIntoItsTexture) {
    auto* image = GameObject::CreateWith<engine::RectTransform>("Portrait")->AddComponent<engine::RawImage>();
    views->CreateUIModelRT(1, "TownRobot", true, 100, glm::vec3(0, -1, 4), glm::vec3(0, 180, 0), nullptr, 64, 64, image, false, nullptr);
    Step(10);
    // The image starts without a texture of its own, so a RenderTexture found here was put there
    // by the call above.
    auto* texture = dynamic_cast<engine::RenderTexture*>(image->texture());
    ASSERT_NE(texture, nullptr);
    const engine::Color32* pixels = texture->drawPixels();
    // Counts the pixels with any alpha at all, whatever their colour, so the check does not depend
    // on lighting or on the robot's textures.
    const auto drawn = std::count_if(pixels, pixels + texture->width() * texture->height(), [](engine::Color32 c) { return c.a > 0; });
    // 64 * 64 / 20 is 204 in whole numbers, so the robot has to cover more than about a twentieth
    // of the 4096 pixels. A few stray pixels would not pass.
    EXPECT_GT(drawn, 64 * 64 / 20);
}

// The return to idle is one per model: a later animation or the removal cancels it.
TEST_F(ModelViewTest, ASecondAnimationIsNotCutShortByTheFirstsReturnToIdle) {
    int32_t id = Direct(1, "Mage");
    ASSERT_NE(Actor(id), nullptr);
    // The length comes from the Ani_Mage_Atk_01 clip built in Mage(), and the step counts below
    // are chosen around it at 60 steps a second.
    EXPECT_FLOAT_EQ(views->GetModelAnimationLength(id, AnimType::ATTACK), 0.8f);
    views->ModelPlayAnimation(id, AnimType::ATTACK);
    Step(30);  // 0.5 s
    views->ModelPlayAnimation(id, AnimType::SPE_IDLE);
    Step(30);  // past the attack's 0.8 s
    EXPECT_TRUE(Actor(id)->IsPlayingAnim(AnimType::SPE_IDLE));
    // Two more seconds are four rounds of the 0.5 s special idle, long enough for a wrongly kept
    // return to show.
    Step(120);
    EXPECT_TRUE(Actor(id)->IsPlayingAnim(AnimType::SPE_IDLE));  // never returns by itself
    views->ModelPlayAnimation(id, AnimType::ATTACK);
    // 55 steps are about 0.92 s, just past the 0.8 s attack, so this time the return to idle has
    // happened.
    Step(55);
    EXPECT_TRUE(Actor(id)->IsPlayingAnim(AnimType::IDLE));
    views->ModelPlayAnimation(id, AnimType::ATTACK);
    views->RemoveModelDoll(id);
    Step(60);  // the cancelled return finds nothing to do
    // For an id that is no longer held the length is -1, which cannot be mistaken for a real clip
    // length.
    EXPECT_EQ(views->GetModelAnimationLength(id, AnimType::ATTACK), -1.0f);
}

TEST_F(ModelViewTest, TheCharacterScreenShowsOneModelAtATime) {
    ShowCharacterModel* screen = ShowCharacterModel::GetInst();
    screen->ShowPlayerModel("Hero", 100, "Me", panel->transform());
    DollControl* first = screen->dcModel();
    ASSERT_NE(first, nullptr);
    // Asking for the model already shown keeps the same DollControl, and the panel still has one
    // child. This holds even though the first load has not been waited for yet.
    screen->ShowPlayerModel("Hero", 100, "Me", panel->transform());
    EXPECT_EQ(screen->dcModel(), first);
    EXPECT_EQ(panel->transform()->childCount(), 1);
    auto* rect = dynamic_cast<engine::RectTransform*>(first->transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->anchoredPosition3D(), glm::vec3(0, -230, -200));
    EXPECT_NEAR(first->transform()->localScale().x, 2.6f, 1e-6);
    StepUntilLoaded(first);
    // The Ref turns false once its object is destroyed, which a plain pointer could not show. That
    // is how the check after the switch to Orc can tell that the Hero doll is gone.
    engine::Ref<DollControl> old(first);
    screen->ShowPlayerModel("Orc", 100, "Me", panel->transform());
    Step();
    EXPECT_FALSE(old);  // released before the second was made
    EXPECT_EQ(screen->lastModelName(), "Orc");
    screen->HidePlayerModel();
    // The second call finds no model and must change nothing.
    screen->HidePlayerModel();
    EXPECT_EQ(screen->dcModel(), nullptr);
}

// ---- turning by touch ----

class RotateTest : public ModelViewTest {
protected:
    // Sets up a model 10 units along z from the main camera and a rotator that turns it. The
    // collider is on the child Body while rotateGameObject names the root, so a hit on the child
    // has to count as a hit on the model.
    void SetUp() override {
        ModelViewTest::SetUp();
        model = GameObject::Create("Model");
        // The model's collider sits on a child, as on the templates.
        GameObject* body = GameObject::Create("Body");
        body->transform()->SetParent(model->transform(), false);
        body->AddComponent<engine::BoxCollider>()->SetSize(glm::vec3(4));
        model->transform()->SetPosition({0, 0, 10});
        GameObject* cam = GameObject::Create("Main");
        cam->SetTag("MainCamera");
        mainCamera = cam->AddComponent<engine::Camera>();
        rotator = GameObject::Create("Rotator")->AddComponent<ZorblinRotateController>();
        rotator->rotateGameObject = model;
    }
    // glm takes this angle from an arcsine, so it stays between -90 and 90 degrees. That suits the
    // few degrees turned here but not larger turns.
    float Yaw() { return glm::degrees(glm::eulerAngles(model->transform()->localRotation()).y); }
    // A drag from the screen centre, 100 pixels right (the pan is recognised), then 10 more.
    float PanTenRight(glm::vec2 from) {
        auto& input = engine::InputQueue::Get();
        input.BeginTouch(0, from);
        Step();
        input.MoveTouch(0, from + glm::vec2(100, 0));
        Step();
        // Read after the long first move, so whatever that move did while the pan was being
        // recognised is left out. Only the last 10 pixels are measured.
        float before = Yaw();
        input.MoveTouch(0, from + glm::vec2(110, 0));
        Step();
        float turned = Yaw() - before;
        input.EndTouch(0, from + glm::vec2(110, 0));
        Step();
        return turned;
    }
    glm::vec2 Centre() { return {engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f}; }
    GameObject* model = nullptr;
    engine::Camera* mainCamera = nullptr;
    ZorblinRotateController* rotator = nullptr;
};

// 10 pixels give -4 degrees, which is -0.4 degrees per pixel, and the sign is opposite to the
// drag.
TEST_F(RotateTest, APanRightOverTheModelTurnsItBackAboutItsUpAxis) {
    EXPECT_NEAR(PanTenRight(Centre()), -4.0f, 1e-3);
    EXPECT_FALSE(rotator->isOnGameObject);  // the touch ended
}

TEST_F(RotateTest, APanBegunOverTheUITurnsNothing) {
    auto* cover = GameObject::CreateWith<engine::RectTransform>("Cover");
    cover->transform()->SetParent(UIManager::UICanvasObj()->transform(), false);
    auto* rect = static_cast<engine::RectTransform*>(cover->transform());
    // Anchors at 0 and 1 with no size delta stretch the cover over the whole canvas, so the touch
    // at the screen centre begins on it and not on the model.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    cover->AddComponent<engine::Image>();
    Step();
    EXPECT_EQ(PanTenRight(Centre()), 0.0f);
}

TEST_F(RotateTest, AMainCameraHitElsewhereSkipsTheUICamera) {
    rotator->CanUICamera = true;
    // Something else in front of the model for the main camera; the UI camera would see the model.
    GameObject* wall = GameObject::Create("WallRoot");
    GameObject* wallBody = GameObject::Create("Body");
    wallBody->transform()->SetParent(wall->transform(), false);
    wallBody->AddComponent<engine::BoxCollider>()->SetSize(glm::vec3(4));
    wall->transform()->SetPosition({0, 0, 5});
    // Puts the model 5 units straight ahead of the UI camera, where a ray through the screen
    // centre meets it. Without this the zero turn below could simply mean that neither camera saw
    // the model.
    model->transform()->SetPosition(UIManager::UICamera()->transform()->position() + UIManager::UICamera()->transform()->forward() * 5.0f);
    EXPECT_EQ(PanTenRight(Centre()), 0.0f);
    EXPECT_FALSE(rotator->isOnGameObject);
    // With the main camera looking away, the UI camera's ray finds the model.
    engine::DestroyImmediate(wall);
    // Turned by 90 degrees about x, the main camera no longer faces anything set up here, so the
    // search goes on to the UI camera and the usual -4 degrees come back.
    mainCamera->transform()->SetEulerAngles({-90, 0, 0});
    EXPECT_NEAR(PanTenRight(Centre()), -4.0f, 1e-3);
}

// ---- template components ----

TEST_F(ModelViewTest, ExpressionsSwitchTheFaceTexturesAndListedObjectsHideAtStart) {
    GameObject* face = GameObject::Create("Face");
    auto* r = face->AddComponent<engine::MeshRenderer>();
    // The renderer needs a material before an expression can put textures on it.
    r->SetSharedMaterial(engine::New<engine::Material>());
    auto* smileMain = engine::New<engine::Texture2D>(2, 2);
    auto* smileBump = engine::New<engine::Texture2D>(2, 2);
    auto* ctrl = GameObject::Create("Expressions")->AddComponent<RoleExpressionCtrl>();
    ctrl->faceRoot = face;
    RoleExpressionCtrl::ExpressionData smile;
    smile.expType = RoleExpressionCtrl::RoleExpressionType::Smile;
    smile.mainTex = smileMain;
    smile.normalTex = smileBump;
    ctrl->expressions = {smile};
    GameObject* hidden = GameObject::Create("Hidden");
    auto* disable = GameObject::Create("Disable")->AddComponent<DisableGo>();
    disable->GameObjectList = {engine::Ref<GameObject>(hidden)};
    // The objects in the DisableGo list are switched off when the component starts, which takes a
    // step; creating it is not enough.
    Step();
    EXPECT_FALSE(hidden->activeSelf());
    ctrl->SetExpression(RoleExpressionCtrl::RoleExpressionType::Smile);
    EXPECT_EQ(r->material()->GetTexture("_MainTex"), smileMain);
    EXPECT_EQ(r->material()->GetTexture("_BumpMap"), smileBump);
    ctrl->SetExpression(RoleExpressionCtrl::RoleExpressionType::Normal);  // no entry: unchanged
    EXPECT_EQ(r->material()->GetTexture("_MainTex"), smileMain);
}

}  // namespace
