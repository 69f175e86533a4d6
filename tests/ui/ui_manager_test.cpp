/*
 * Starts UIManager from different scenes and screens and checks the root it builds or adopts, the
 * messages it logs and the values it publishes. The first GetInst does the main work: without a
 * "UICanvas" it builds the whole tree, and with one it looks for the parts it needs. Screen size,
 * density and supplied objects are therefore put in place before that call, and a Step follows
 * where the manager's start has to run. The later fixtures build on the first one to vary the
 * density and to load the configuration tables.
 */
#include "ui/ui_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/debug_log.h"
#include "core/service_hooks.h"
#include "engine/application.h"
#include "engine/render/camera.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/shader.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "resources/asset_bundle_module.h"
#include "tests/resources/resource_fixture.h"
#include "ui/ui_hooks.h"

namespace {

using engine::GameObject;

// Switches the debug log on, since several tests read the manager's errors from it, and resets
// that shared state before the resource fixture is torn down.
class UIRootTest : public testing_support::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        DebugLog::SetEnableState(true, false);
        DebugLog::SetShowType(2, true);
    }
    void TearDown() override {
        DebugLog::ResetState();
        ResourceFixture::TearDown();
    }
};

TEST_F(UIRootTest, BuildsTheRootOnFirstUse) {
    // The density has to be set before the first GetInst, because the event system gets its drag
    // threshold while the root is built.
    engine::Application::SetProfile([] {
        engine::DeviceProfile p = engine::Application::profile();
        p.dpi = 320;
        return p;
    }());
    UIManager* ui = UIManager::GetInst();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(UIManager::GetInst(), ui);

    GameObject* canvasObj = UIManager::UICanvasObj();
    ASSERT_NE(canvasObj, nullptr);
    EXPECT_EQ(canvasObj->name(), "UICanvas");
    EXPECT_EQ(canvasObj->layer(), 5);
    auto* canvas = canvasObj->GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->renderMode(), engine::RenderMode::ScreenSpaceCamera);
    // The canvas is drawn by its own camera at this distance, which is also a child of the canvas;
    // the test of the root's position further down deals with that loop.
    EXPECT_EQ(canvas->planeDistance(), 10.0f);
    auto* scaler = canvasObj->GetComponent<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->uiScaleMode, engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution, glm::vec2(1334, 750));
    EXPECT_EQ(scaler->referencePixelsPerUnit, 100.0f);
    EXPECT_NE(canvasObj->GetComponent<engine::GraphicRaycaster>(), nullptr);

    engine::Camera* cam = UIManager::UICamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->gameObject()->name(), "UICamera");
    EXPECT_EQ(cam->transform()->parent(), canvasObj->transform());
    EXPECT_EQ(cam->transform()->localPosition(), glm::vec3(0, 0, -1000));
    EXPECT_EQ(cam->gameObject()->tag(), "GuiCamera");
    EXPECT_EQ(cam->gameObject()->layer(), 5);
    EXPECT_EQ(cam->clearFlags(), engine::CameraClearFlags::Depth);
    // Bits 5 and 8 are set, so the camera sees the UI layer 5 that the canvas and the camera
    // object are on.
    EXPECT_EQ(cam->cullingMask(), 0x120);
    EXPECT_TRUE(cam->orthographic());
    // Half the reference height in world units: 750 / 2 / 100 pixels per unit = 3.75.
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 3.75f);
    EXPECT_EQ(cam->depth(), 10.0f);
    EXPECT_EQ(canvas->worldCamera(), cam);

    engine::Transform* safe = canvasObj->transform()->Find("SafeCamera");
    ASSERT_NE(safe, nullptr);
    auto* safeCam = safe->gameObject()->GetComponent<engine::Camera>();
    // With the lowest depth this camera comes first, and with an empty mask it draws no objects:
    // it only clears the screen to black. The UI camera at depth 10 clears depth alone and so
    // keeps what was drawn before it.
    EXPECT_EQ(safeCam->depth(), -50.0f);
    EXPECT_EQ(safeCam->cullingMask(), 0);
    EXPECT_EQ(safeCam->clearFlags(), engine::CameraClearFlags::SolidColor);
    EXPECT_EQ(safeCam->backgroundColor(), engine::Color(0, 0, 0, 1));

    GameObject* guiRoot = UIManager::GUIRoot();
    ASSERT_NE(guiRoot, nullptr);
    EXPECT_EQ(guiRoot->name(), "GUIRoot");
    EXPECT_EQ(guiRoot->tag(), "GUIRoot");
    EXPECT_EQ(guiRoot->transform()->parent(), canvasObj->transform());
    EXPECT_EQ(guiRoot->GetComponent<UIManager>(), ui);
    auto* rect = dynamic_cast<engine::RectTransform*>(guiRoot->transform());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->anchorMin(), glm::vec2(0, 0));
    EXPECT_EQ(rect->anchorMax(), glm::vec2(1, 1));
    EXPECT_EQ(rect->sizeDelta(), glm::vec2(0, 0));

    engine::EventSystem* events = UIManager::UIEventSystem();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->transform()->parent(), canvasObj->transform());
    EXPECT_NE(events->GetComponent<engine::StandaloneInputModule>(), nullptr);
    // 320 / 42 is 7.6, and the fraction is dropped.
    EXPECT_EQ(events->pixelDragThreshold(), 7);

    // Kept across scene loads.
    engine::SceneManager::Register("Other", [](engine::Scene&) {});
    engine::SceneManager::LoadScene("Other");
    Step();
    // The same pointers after the load show that the root was kept, not built a second time under
    // the same names.
    EXPECT_EQ(UIManager::GetInst(), ui);
    EXPECT_EQ(GameObject::Find("UICanvas"), canvasObj);
}

TEST_F(UIRootTest, AnExistingEventSystemIsKept) {
    GameObject* existing = GameObject::Create("SceneEvents");
    existing->AddComponent<engine::EventSystem>();
    ASSERT_NE(UIManager::GetInst(), nullptr);
    // The manager hands out only an event system it made itself. With one already in the scene it
    // adds none, so the accessor stays null and callers have to allow for that.
    EXPECT_EQ(UIManager::UIEventSystem(), nullptr);
    EXPECT_EQ(engine::FindObjectsOfType<engine::EventSystem>().size(), 1u);
}

TEST_F(UIRootTest, ASuppliedRootIsUsedAsItIs) {
    GameObject* canvasObj = GameObject::CreateWith<engine::RectTransform>("UICanvas");
    auto* canvas = canvasObj->AddComponent<engine::Canvas>();
    // The GUI root is called "Panels" on purpose: it is found by its tag, while the canvas and the
    // camera go by their names.
    GameObject* guiRoot = GameObject::CreateWith<engine::RectTransform>("Panels");
    guiRoot->transform()->SetParent(canvasObj->transform(), false);
    guiRoot->SetTag("GUIRoot");
    guiRoot->transform()->SetLocalPosition({5, 5, 0});
    GameObject* camObj = GameObject::Create("UICamera");
    camObj->transform()->SetParent(canvasObj->transform(), false);
    auto* cam = camObj->AddComponent<engine::Camera>();

    UIManager* ui = UIManager::GetInst();
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->gameObject(), guiRoot);
    // The offset of (5, 5) given above is cleared when the manager attaches itself.
    EXPECT_EQ(guiRoot->transform()->localPosition(), glm::vec3(0, 0, 0));
    EXPECT_EQ(camObj->tag(), "GuiCamera");
    EXPECT_EQ(UIManager::UICamera(), cam);
    EXPECT_EQ(UIManager::UICanvas(), canvas);
    // The black clearing camera belongs to a root the manager builds. An adopted root gets none,
    // neither under the canvas nor elsewhere in the scene.
    EXPECT_EQ(canvasObj->transform()->Find("SafeCamera"), nullptr);
    EXPECT_EQ(GameObject::Find("SafeCamera"), nullptr);
    EXPECT_FALSE(log.Contains("Can't find"));
}

TEST_F(UIRootTest, MissingPartsOfASuppliedRootAreLogged) {
    // The canvas object alone is enough to stop the manager from building its own root. The search
    // then misses the tagged node, the camera and the Canvas component, and each gives its own
    // error.
    GameObject* canvasObj = GameObject::Create("UICanvas");
    EXPECT_EQ(UIManager::GetInst(), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't find GUIRoot!!!"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't find UICamera"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UICanvas <Canvas> is not exist!!!"));
    // The find runs again while there is no manager; once a node is tagged, it is attached.
    log.Clear();
    EXPECT_EQ(UIManager::GetInst(), nullptr);
    // The log was cleared before this second call, so a count of one means one new search and one
    // message for it.
    EXPECT_EQ(log.Count("Can't find GUIRoot!!!"), 1u);
    GameObject* guiRoot = GameObject::Create("GUIRoot");
    guiRoot->transform()->SetParent(canvasObj->transform(), false);
    guiRoot->SetTag("GUIRoot");
    // The tagged node is all that an instance needs: the camera and the Canvas component are still
    // absent here, and the manager attaches all the same.
    EXPECT_NE(UIManager::GetInst(), nullptr);
}

TEST_F(UIRootTest, MatchRuleFollowsTheScreenRatio) {
    struct Case {
        int width, height;
        float widthScale, heightScale, match;
    };
    const Case cases[] = {
        {2436, 1125, 2436.0f / 1334.0f, 1.5f, 1},
        {1334, 750, 1, 1, 1},
        {1024, 768, 1024.0f / 1334.0f, 1.024f, 0},
        {0, 750, 1, 1, 1},  // a zero scale reads as 1
    };
    // Each scale is the screen's side over the reference side, and match is 1 when the width's
    // scale is at least the height's. At 2436 by 1125 that is 1.83 against 1.5, so height decides;
    // at 1024 by 768 it is 0.77 against 1.024, so width does and match is 0.
    for (const Case& c : cases) {
        engine::Screen::SetResolution(c.width, c.height, true);
        UIManager::ScreenScales s = UIManager::ScalesFor(1334, 750);
        EXPECT_FLOAT_EQ(s.width, c.widthScale) << c.width;
        EXPECT_FLOAT_EQ(s.height, c.heightScale) << c.width;
        EXPECT_EQ(s.match, c.match) << c.width;
    }
    // Comes from the case of width 0, whose scale is replaced by 1 after the error is logged. Both
    // scales are then 1, and a tie gives match 1.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "m_ScreenWidthScale = 0!!"));

    // The manager applies it once when it starts; the scales are kept.
    engine::Screen::SetResolution(1024, 768, true);
    ASSERT_NE(UIManager::GetInst(), nullptr);
    auto* scaler = UIManager::UICanvasObj()->GetComponent<engine::CanvasScaler>();
    // The scaler is set by the manager's start, which runs with this frame and not inside GetInst.
    Step();
    EXPECT_EQ(scaler->matchWidthOrHeight, 0.0f);
    EXPECT_FLOAT_EQ(UIManager::ScreenHeightScale(), 1.024f);
    engine::Screen::SetResolution(2436, 1125, true);
    Step();
    // The wide screen would give a match of 1. The value stays 0 because the manager does not look
    // at the size again after its start.
    EXPECT_EQ(scaler->matchWidthOrHeight, 0.0f);

    // A template's own scaler follows the screen every frame.
    GameObject* panel = GameObject::CreateWith<engine::RectTransform>("Panel");
    GameObject* inner = GameObject::CreateWith<engine::RectTransform>("Inner");
    inner->transform()->SetParent(panel->transform(), false);
    inner->AddComponent<engine::Canvas>();
    auto* own = inner->AddComponent<engine::CanvasScaler>();
    own->referenceResolution = {1334, 750};
    // The component sits on the panel and the scaler on its child, so it has to look below its own
    // object. Unlike the manager it works again in the next frame after a change of size.
    panel->AddComponent<UpdateMatchWidthOrHeight>();
    Step();
    EXPECT_EQ(own->matchWidthOrHeight, 1.0f);
    engine::Screen::SetResolution(1024, 768, true);
    Step();
    EXPECT_EQ(own->matchWidthOrHeight, 0.0f);
}

// On a screen of another shape than the reference the root's unit no longer puts its camera (a
// child of the canvas) at the plane's distance: the canvas, placed once, stays, instead of chasing
// the camera a step every frame, and an unchanged screen is not drawn again.
TEST_F(UIRootTest, TheRootStaysWhereItWasPlacedOnAScreenOfAnotherShape) {
    engine::Screen::SetResolution(1024, 768, true);
    engine::RenderPipeline& pipeline = engine::RenderPipeline::Get();
    ASSERT_NE(UIManager::GetInst(), nullptr);
    engine::Transform* camera = UIManager::UICamera()->transform();
    engine::Transform* canvas = UIManager::UICanvasObj()->transform();
    // Two frames let the start run and the canvas take its place before the positions are noted.
    Step();
    Step();
    ASSERT_EQ(UIManager::UICanvasObj()->GetComponent<engine::CanvasScaler>()->matchWidthOrHeight, 0.0f);
    const glm::vec3 cameraAt = camera->position(), canvasAt = canvas->position();
    EXPECT_GT(canvasAt.z, cameraAt.z);
    for (int i = 0; i < 30; ++i) Step();
    // The comparison is exact on purpose: a drift of even a tiny step a frame would show after 30
    // frames, and would also force the unchanged picture to be drawn again.
    EXPECT_EQ(camera->position(), cameraAt);
    EXPECT_EQ(canvas->position(), canvasAt);
    EXPECT_EQ(pipeline.screenPixelsDrawn(), 0);
}

// Runs the threshold test with a density of its own for each pair; the second value is the
// threshold expected from it.
class DragThresholdTest : public UIRootTest, public testing::WithParamInterface<std::pair<float, int>> {
protected:
    void Customize(engine::DeviceProfile& profile) override { profile.dpi = GetParam().first; }
};

TEST_P(DragThresholdTest, IsTheDensityOver42) {
    ASSERT_NE(UIManager::GetInst(), nullptr);
    EXPECT_EQ(UIManager::UIEventSystem()->pixelDragThreshold(), GetParam().second);
}

// The quotient is cut, not rounded: 441.5 / 42 = 10.5 gives 10 and 320 / 42 = 7.6 gives 7. Below
// 42 the threshold is 0.
INSTANTIATE_TEST_SUITE_P(Densities, DragThresholdTest,
                         testing::Values(std::make_pair(320.0f, 7), std::make_pair(441.5f, 10), std::make_pair(41.0f, 0)));

TEST_F(UIRootTest, ResetPublishesTheShaderValues) {
    UIManager* ui = UIManager::GetInst();
    // A size other than the built 3.75 is set first, so that the test can see both that Reset
    // restores it and which of the two sizes the published matrix used.
    UIManager::SetUICameraOrthographicSize(5);
    EXPECT_EQ(UIManager::UICamera()->orthographicSize(), 5.0f);
    Step();  // the manager's start finds the scaler
    ui->Reset();
    EXPECT_EQ(UIManager::GetInst(), ui);
    EXPECT_FLOAT_EQ(UIManager::UICamera()->orthographicSize(), 3.75f);
    std::vector<float> light = engine::Shader::GetGlobalFloatArray("_GlobalCharLight");
    ASSERT_EQ(light.size(), 3u);
    // The published light is a direction, the forward axis turned by these angles, not the angles
    // themselves.
    glm::vec3 expected = engine::Quaternions::Euler({-147.02f, 13.7f, 0}) * glm::vec3(0, 0, 1);
    EXPECT_FLOAT_EQ(light[0], expected.x);
    EXPECT_FLOAT_EQ(light[2], expected.z);
    // The view of the size before the reset from the camera's distance: the perspective's y
    // scale is that distance over the size.
    float distance = std::fabs(UIManager::UICamera()->transform()->position().z);
    glm::mat4 proj = engine::Shader::GetGlobalMatrix("_PerspCamProj");
    // Half the view's height over its distance is the tangent of the half angle, and the matrix
    // holds its inverse. Had the restored 3.75 been used, the value would be a third larger, far
    // outside the tolerance.
    EXPECT_NEAR(proj[1][1], distance / 5.0f, 0.01f);
}

// ---- UI bundle tables ----

class UITablesTest : public UIRootTest {
protected:
    void SetUp() override {
        UIRootTest::SetUp();
        auto& m = Start({{"lua_config_ui",
                          {{"ABFileConfigHead.json.bytes",
                            R"({"id": [1, 2], "ab_name": ["heads", "heads"], "asset_name": ["hero", "villain"]})"},
                           {"ABFileConfigSkill.json.bytes", R"({"id": [7], "ab_name": ["skills"], "asset_name": ["fire"]})"},
                           {"ABFileConfigUI.json.bytes",
                            R"({"id": [1, 3], "ab_name": ["ui_common", "ui_common"], "asset_name": ["hero", "btn_ok"]})"}}}});
        m.LoadAssetBundleAsync("lua_config_ui", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        UIFramework::InstallHooks();
        ui = UIManager::GetInst();
        log.Clear();
    }
    UIManager* ui = nullptr;
};

TEST_F(UITablesTest, LookupsAndTheirMessages) {
    // Before the tables are read.
    EXPECT_EQ(ui->GetUIConfig(3, 1), nullptr);
    // Type 3 is a valid type, yet it fails here because the list is still empty; the message names
    // the count it found.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GetUIConfig error: type [3] < configDicList.Count[0]"));

    // The first call returns the loader and the second pair of parentheses runs it.
    ClientFramework::ResourceManager::LoadUIConfig()();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "LoadUIConfigByName error,[UI/ABFileConfigIcon] Can't find !"));
    // The missing table still takes a slot, so the count is four. Dropping it would move Skill and
    // UI down by one and break lookups by type.
    EXPECT_EQ(ui->TableCount(), 4u);

    struct Case {
        int32_t type, id;
        std::string asset;  // empty: none, with the message
        std::string message;
    };
    // The types are Head 0, Icon 1, Skill 2 and UI 3. The failing rows cover an empty slot, a type
    // past the end, a negative type and an unknown id, each with its own message.
    const Case cases[] = {
        {0, 1, "hero", ""},
        {3, 1, "hero", ""},
        {3, 3, "btn_ok", ""},
        {2, 7, "fire", ""},  // the missing Icon table keeps Skill at its index
        {1, 1, "", "configDicList[(int)type[1]] == null"},
        {4, 1, "", "GetUIConfig error: type [4] < UIConfigTypeEnum.Num[4]"},
        {-1, 1, "", "GetUIConfig error: type [-1] < UIConfigTypeEnum.Num[4]"},
        {0, 9, "", "dic not ContainsKey type[0],id[9]"},
    };
    for (const Case& c : cases) {
        log.Clear();
        UIManager::Row row = ui->GetUIConfig(c.type, c.id);
        EXPECT_EQ(row ? row->AssetName() : "", c.asset) << c.type << "," << c.id;
        if (!c.message.empty()) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.message)) << c.message;
        }
        // The lookup of the name alone agrees with the row in every case and gives an empty string
        // where there is no row.
        EXPECT_EQ(ui->GetUIConfigName(UIConfigTypeEnum(c.type), c.id), c.asset);
    }
    // By asset name the first table wins.
    ASSERT_NE(ui->GetUIConfig("hero"), nullptr);
    // "hero" is in both Head and UI. The search goes through the tables in order, so Head's bundle
    // is returned, while asking for type 3 and id 1 still reaches UI's.
    EXPECT_EQ(ui->GetUIConfig("hero")->ABName(), "heads");
    EXPECT_EQ(ui->GetUIConfig(3, 1)->ABName(), "ui_common");
    log.Clear();
    EXPECT_EQ(ui->GetUIConfig("nothing"), nullptr);
    // A name that is not found is no error: the result is null and nothing is logged, unlike a
    // failed lookup by type and id.
    EXPECT_TRUE(log.Lines().empty());

    // The bundle manager's sprite lookup goes through the same rows.
    auto entry = AssetBundleModule::Hooks().getUIConfig(3, 3);
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, std::make_pair(std::string("ui_common"), std::string("btn_ok")));
    // The hook passes a missing row on as an empty result, so its caller has to test it before
    // reading the pair.
    EXPECT_FALSE(AssetBundleModule::Hooks().getUIConfig(1, 1));

    // A reload starts from empty tables.
    ui->Clear();
    EXPECT_EQ(ui->TableCount(), 0u);
    EXPECT_EQ(ui->GetUIConfig("hero"), nullptr);
    ui->LoadUIConfig();
    // Four again and not eight: loading after Clear fills the list anew.
    EXPECT_EQ(ui->TableCount(), 4u);
}

TEST_F(UITablesTest, TheUICameraHookBuildsTheRoot) {
    EXPECT_EQ(CoreServiceHooks::Get().getUICamera(), UIManager::UICamera());
    // Without this check the comparison above would also hold for two null cameras.
    EXPECT_NE(UIManager::UICamera(), nullptr);
}

// ---- fixed aspect ----

TEST_F(UIRootTest, RectFixedScaleKeepsTheAspect) {
    struct Case {
        bool baseOnWidth;
        glm::vec2 size, expected;
    };
    // The standard size of 200 by 100 has a ratio of 2. Based on width, 300 gives a height of 150
    // and the old 40 is dropped; based on height, 300 gives a width of 600.
    const Case cases[] = {
        {true, {300, 40}, {300, 150}},
        {false, {40, 300}, {600, 300}},
    };
    for (const Case& c : cases) {
        GameObject* go = GameObject::CreateWith<engine::RectTransform>("Fixed");
        // The object stays inactive while the component gets its fields, so that its first
        // activation works with them and not with the defaults.
        go->SetActive(false);
        auto* rect = static_cast<engine::RectTransform*>(go->transform());
        rect->SetSizeDelta(c.size);
        auto* fixed = go->AddComponent<RectFixedScale>();
        fixed->StandSize = {200, 100};
        fixed->BaseOnWidth = c.baseOnWidth;
        go->SetActive(true);
        // Read without a Step in between: the size is already right when SetActive returns.
        EXPECT_EQ(rect->rect().width, c.expected.x);
        EXPECT_EQ(rect->rect().height, c.expected.y);
    }
}

}  // namespace
