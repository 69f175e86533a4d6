// Dialogue stages driven by a recording "GL_DialogueCtrl", the typewriter text and the dialogue
// test scene.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

#include "battle/battle_presenters.h"
#include "battle/dialogue_mgr.h"
#include "battle/dialogue_scene_test.h"
#include "battle/drama_word_play.h"
#include "battle/show_ui_model.h"
#include "battle/velt_actor_ctrl.h"
#include "battle/world_services.h"
#include "core/game_manager.h"
#include "engine/assets/template.h"
#include "engine/input/gui.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"
#include "tests/battle/battle_lua_fixture.h"
#include "tests/battle/content_fixture.h"
#include "widgets/text_pic.h"
#include "world/battle_services.h"
#include "world/doll_control.h"

namespace {

constexpr const char* kStages = R"({"id": [1001, 1002, 1003, 1004, 1005],
    "step_index": [[101, 201, 102, 103], [1, 2], [2], [1, 2, 4], [1, 7, 307]]})";

// Records every callback as one line; onstart[index] runs after the start line of that entry.
constexpr const char* kRecorder = R"(
    ET = DialogueMgr.eEventType
    mgr = DialogueMgr.GetInst()
    journal, acts, onstart = {}, {}, {}
    function note(x) journal[#journal + 1] = tostring(x) end
    function fire(index, ...) acts[index]:DialogueFireEvent(...) end
    GL_DialogueCtrl = {
        OnStartCallBack = function(a)
            local index = a:GetStepInfo().step_index
            acts[index] = a
            note("start " .. index)
            if onstart[index] then onstart[index](a) end
        end,
        OnEndCallBack = function(stage, index) note("end " .. stage .. " " .. index) end,
        OnCloseUICallBack = function() note("close") end,
    }
    function take() local s = table.concat(journal, "|"); journal = {}; return s end
)";

class DialogueTest : public battle_test::BattleLuaFixture {
protected:
    void SetUp() override {
        BattleLuaFixture::SetUp();
        DialogueMgr::Clear();
        Start({{"lua_config_normal", {{"DialogueBase.json.bytes", kStages}, {"Unit.json.bytes", R"({"id": [5, 150, 20000]})"},
                                      {"Qaltor.json.bytes", R"({"id": [300, 400]})"}}}});
        AssetBundleModule::GetInst()->LoadAssetBundleAsync("lua_config_normal", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        lua->DoString(kRecorder);
        log.Clear();
    }
    void TearDown() override {
        DialogueMgr::Clear();
        BattleLuaFixture::TearDown();
    }
    std::string Run(const std::string& code) {
        lua->DoString(code);
        return Eval("take()");
    }
};

TEST_F(DialogueTest, EventsGiveTheCallbackOrders) {
    struct Case {
        const char* name;
        int32_t stage;  // played first, its start lines dropped; 0 plays nothing
        const char* code;
        const char* expected;
    };
    const Case cases[] = {
        {"next step", 1001, "fire(101, ET.ET_GO_NEXT_STEP, 0)", "end 1001 101|end 1001 201|start 102"},
        {"next step without a successor", 1002, "fire(1, ET.ET_GO_NEXT_STEP, 0) fire(2, ET.ET_GO_NEXT_STEP, 0)",
         "end 1002 1|start 2|close|end 1002 2"},
        {"jump", 1001, "fire(101, ET.ET_GO_NEXT_STEP, 3)", "end 1001 101|end 1001 201|start 103"},
        {"negative parameter", 1001, "fire(101, ET.ET_GO_NEXT_STEP, -1) note(mgr:GetCurStepActionCount())",
         "end 1001 101|end 1001 201|0"},
        {"destroy each", 1001, "fire(101, ET.ET_DESTROY) fire(201, ET.ET_DESTROY)", "start 102"},
        {"destroy the last step", 1002, "fire(1, ET.ET_GO_NEXT_STEP, 0) fire(2, ET.ET_DESTROY)", "end 1002 1|start 2|close"},
        {"close 0", 1001, "fire(101, ET.ET_CLOSE_STAGE, 0) note(mgr:GetCurStepActionCount())", "end 1001 101|end 1001 201|close|-1"},
        {"close with a stage id", 1001, "fire(101, ET.ET_CLOSE_STAGE, 1002) note(mgr:StageId())",
         "end 1001 101|end 1001 201|close|start 1|1002"},
        {"next stage", 1001, "fire(101, ET.ET_GO_NEXT_STAGE, 1002) note(mgr:StageId())",
         "end 1001 101|end 1001 201|start 102|end 1001 102|close|start 1|1002"},
        {"next stage 0", 1001, "fire(101, ET.ET_GO_NEXT_STAGE, 0)", "end 1001 101|end 1001 201|start 102|end 1001 102|close"},
        {"next stage from the last step", 1002, "fire(1, ET.ET_GO_NEXT_STEP, 0) fire(2, ET.ET_GO_NEXT_STAGE, 0)",
         "end 1002 1|start 2|close|end 1002 2|close"},
        {"play while running", 1001, "mgr:PlayStage(1002)", "end 1001 101|end 1001 201|close|start 1"},
        {"no step 1 closes inside PlayStage", 0, "mgr:PlayStage(1003) note('returned')", "close|returned"},
        {"steps 1, 2, 4 advance", 1004, "fire(1, ET.ET_GO_NEXT_STEP, 0) fire(2, ET.ET_GO_NEXT_STEP, 0)",
         "end 1004 1|start 2|close|end 1004 2"},
        {"steps 1, 2, 4 jump", 1004, "fire(1, ET.ET_GO_NEXT_STEP, 4)", "end 1004 1|start 4"},
        {"7 and 307 share a step", 1005, "fire(1, ET.ET_GO_NEXT_STEP, 7)", "end 1005 1|start 7|start 307"},
        // A start callback that destroys its own action: the next one still starts, and the
        // stage is not yet the manager's during the first starts.
        {"destroy inside a start", 0,
         "onstart[101] = function(a) note(mgr:GetCurStepActionCount()) a:DialogueFireEvent(ET.ET_DESTROY) end "
         "mgr:PlayStage(1001) note(mgr:GetCurStepActionCount()) fire(201, ET.ET_DESTROY)",
         "start 101|-1|start 201|1|start 102"},
        {"stage events", 1001, "mgr:FireEvent(eConditionType.CT_BATTLE_END, 3) note(mgr:GetCurStepActionCount())", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run("mgr:OnReset() onstart = {}");
        if (c.stage) Run("mgr:PlayStage(" + std::to_string(c.stage) + ")");
        EXPECT_EQ(Run(c.code), c.expected);
    }
    EXPECT_FALSE(log.Contains("Remove failed"));
    EXPECT_FALSE(log.Contains("out of range"));
    Run("mgr:FireEvent(eConditionType.CT_COUNT, 0)");
    EXPECT_TRUE(log.Contains("[Dialogue]Stage event out of range!"));
}

TEST_F(DialogueTest, StepsGroupEntriesAndActionsLiveUnderTheKeptRoot) {
    BattlePresenters::Install();
    EXPECT_EQ(Eval("ClientFramework.LuaHelper.GetDialogueMgr() == mgr"), "true");
    EXPECT_EQ(Eval("ClientFramework.LuaHelper.GetShowUIModel() == ShowUIModel.GetInst()"), "true");
    EXPECT_EQ(Eval("ClientFramework.LuaHelper.GetShowCharacterModel() == ShowCharacterModel.GetInst()"), "true");
    EXPECT_EQ(Run("mgr:PlayStage(1001)"), "start 101|start 201");
    engine::GameObject* root = engine::GameObject::Find("DialogueActionRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->transform()->childCount(), 2);
    EXPECT_EQ(Eval("acts[201]:DStepID() .. ' ' .. acts[201]:DStageID()"), "1 1001");
    Run("fire(101, ET.ET_GO_NEXT_STEP, 0)");
    Step();
    EXPECT_EQ(root->transform()->childCount(), 1);  // the released actions' objects went
    engine::GameObject* manager = engine::GameObject::Find("_DialogueMgr");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->scene(), engine::World::Current().keptScene());
    EXPECT_EQ(root->scene(), engine::World::Current().keptScene());
    // A missing row: logged, a stage that never calls the scripts.
    EXPECT_EQ(Run("mgr:PlayStage(4242)"), "end 1001 102|close");
    EXPECT_TRUE(log.Contains("LoadDialogueCofig Error, _iIndex : 4242"));
    EXPECT_EQ(Eval("mgr:GetCurStepActionCount()"), "0");
}

TEST_F(DialogueTest, ADelayedEventFiresOnceUnlessItsActionIsReleasedFirst) {
    Run("mgr:PlayStage(1001) fire(101, 0.5, ET.ET_GO_NEXT_STEP, 0)");
    Step(29);
    EXPECT_EQ(Eval("take()"), "");
    Step(2);
    EXPECT_EQ(Eval("take()"), "end 1001 101|end 1001 201|start 102");
    // Released before its delay: its timers go with it.
    Run("fire(102, 0.5, ET.ET_GO_NEXT_STEP, 0) fire(102, ET.ET_GO_NEXT_STEP, -1)");
    Step(60);
    EXPECT_EQ(Eval("take()"), "");
    EXPECT_EQ(Eval("mgr:StageId() .. ' ' .. mgr:GetCurStepActionCount()"), "1001 0");
}

// ---- typewriter ----

class TypewriterTest : public battle_test::BattleLuaFixture {
protected:
    void SetUp() override {
        BattleLuaFixture::SetUp();
        engine::GameObject* go = engine::GameObject::Create("Line");
        text = go->AddComponent<TextPic>();
        play = go->AddComponent<DramaWordPlay>();
        lua->DoString("finished = 0");
        auto values = lua->CallFunction("load", std::string("finished = finished + 1"));
        ASSERT_FALSE(values.empty());
        play->onPlayFinishedLua = engine::lua::LuaFunction(*values[0].AsRef());
    }
    int Finished() { return std::stoi(Eval("finished")); }
    TextPic* text = nullptr;
    DramaWordPlay* play = nullptr;
};

// The timer acts in the first frame that begins with its time reached: the first character comes
// in the first frame after 0.1 s, the overdue ones of a long frame together after it.
TEST_F(TypewriterTest, TypesOneUnitPerIntervalAfterTheFirstTenth) {
    play->PlayDrama("abcde", 10);
    struct Frame {
        float dt;
        const char* shown;
    };
    const Frame frames[] = {{0.05f, ""}, {0.05f, ""}, {0.05f, "a"}, {0.05f, "a"}, {0.05f, "ab"}, {0.3f, "ab"}, {0.05f, "abcde"}};
    for (const Frame& f : frames) {
        Step(1, f.dt);
        EXPECT_EQ(text->text(), f.shown);
    }
    EXPECT_EQ(play->currentIndex(), 0);
    Step(9, 0.05f);
    EXPECT_EQ(Finished(), 0);
    Step(2, 0.05f);
    EXPECT_EQ(Finished(), 1);

    // A character of two units takes two steps and shows whole on the second.
    text->SetText("");
    play->PlayDrama("a\xF0\x9F\x98\x80" "b", 10);
    const char* shown[] = {"a", "a", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80" "b"};
    Step(1, 0.1f);
    for (const char* s : shown) {
        Step(1, 0.1f);
        EXPECT_EQ(text->text(), s);
    }

    // Speed 0 types nothing.
    text->SetText("");
    play->PlayDrama("xyz", 0);
    Step(20, 0.5f);
    EXPECT_EQ(text->text(), "");
}

TEST_F(TypewriterTest, ShowAllTextFinishesEachLineOnce) {
    play->PlayDrama("hello", 10);
    Step(2, 0.1f);
    EXPECT_EQ(text->text(), "h");
    play->ShowAllText();
    EXPECT_EQ(text->text(), "hello");
    EXPECT_TRUE(play->isShowAll());
    Step(3, 0.1f);
    EXPECT_EQ(text->text(), "hello");  // typing stopped
    EXPECT_EQ(Finished(), 0);
    Step(3, 0.1f);
    EXPECT_EQ(Finished(), 1);
    EXPECT_FALSE(play->isShowAll());

    // A tap within the finish time of a natural finish shows the line and finishes it once.
    text->SetText("");
    play->PlayDrama("ok", 100);
    Step(3, 0.1f);
    EXPECT_EQ(text->text(), "ok");
    play->ShowAllText();
    Step(10, 0.1f);
    EXPECT_EQ(Finished(), 2);

    // After the finish ran, ShowAllText shows the same line and finishes again.
    play->ShowAllText();
    EXPECT_EQ(text->text(), "ok");
    Step(6, 0.1f);
    EXPECT_EQ(Finished(), 3);

    // A new line drops the finish still pending for the last one.
    play->PlayDrama("a", 100);
    Step(3, 0.1f);
    text->SetText("");
    play->PlayDrama("b", 100);
    Step(4, 0.1f);
    EXPECT_EQ(Finished(), 3);
    Step(3, 0.1f);
    EXPECT_EQ(Finished(), 4);
}

TEST_F(TypewriterTest, WithoutAFunctionTheWholeLineSticks) {
    play->onPlayFinishedLua.reset();
    play->PlayDrama("abc", 10);
    play->ShowAllText();
    Step(10, 0.1f);
    EXPECT_TRUE(play->isShowAll());
    text->SetText("cleared");
    play->ShowAllText();
    EXPECT_EQ(text->text(), "cleared");
}

// ---- dialogue test scene ----

class DialogueSceneTestTest : public DialogueTest {
protected:
    void SetUp() override {
        DialogueTest::SetUp();
        lua->DoString("GL_DialogueCtrl.CustomPlayStage = function(...) local t = {} "
                      "for i, v in ipairs({...}) do t[i] = tostring(v) end "
                      "note(table.concat(t, ' ')) end");
        ClientFramework::GameManager::initialize = true;
        RegisterDialogueSceneTestType();
        scene = engine::GameObject::Create("Scene")->AddComponent<DialogueSceneTest>();
    }
    void TearDown() override {
        ClientFramework::GameManager::initialize = false;
        DialogueTest::TearDown();
    }
    DialogueSceneTest* scene = nullptr;
};

TEST_F(DialogueSceneTestTest, PlaysWithTwelveArgumentsAndBoundedSearches) {
    scene->DialogueID = 1001;
    Step();
    EXPECT_TRUE(scene->InitOk());
    // Row 0 (id 5) is below the minimum: the search climbs to 150.
    EXPECT_EQ(Eval("take()"), "1001 150 0 0 100 0 (1200.00, 1200.00) (0.00, 200.00) 1 (0.00, -0.86, 2.65) 160 1");
    EXPECT_EQ(scene->ActorIndex, 1);
    // "Next" past the rows: logged, id 0, no endless climb.
    auto& gui = engine::ImmediateGui::Get();
    gui.Click(DialogueSceneTest::kNext);
    Step();
    EXPECT_EQ(scene->ActorIndex, 1);  // 20000 is past the maximum: back to 150
    EXPECT_EQ(Eval("take()"), "1001 150 0 0 100 0 (1200.00, 1200.00) (0.00, 200.00) 1 (0.00, -0.86, 2.65) 160 1");
    scene->ActorIndex = 3;
    scene->Play();
    EXPECT_EQ(Eval("take()"), "1001 0 0 0 100 0 (1200.00, 1200.00) (0.00, 200.00) 1 (0.00, -0.86, 2.65) 160 1");
    EXPECT_TRUE(log.Contains("[DialogueSceneTest]No creature id"));
}

TEST_F(DialogueSceneTestTest, ATrainerIndexPastTheRowsLogsAndPlaysZero) {
    scene->QaltorMode = true;
    scene->QaltorIndex = 1;
    Step();
    EXPECT_EQ(scene->QaltorID, 400);
    Eval("take()");
    scene->QaltorIndex = 2;
    scene->Play();
    EXPECT_EQ(scene->QaltorID, 0);
    EXPECT_TRUE(log.Contains("LoadQaltorCofig Error:_index 2 out of range(2)!"));
    // "Pre" at 0 plays the same trainer again.
    scene->QaltorIndex = 0;
    engine::ImmediateGui::Get().Click(DialogueSceneTest::kPre);
    Step(2);
    EXPECT_EQ(scene->QaltorIndex, 0);
    EXPECT_EQ(scene->QaltorID, 300);
}

// The content's development scene names the component, its stage and the model's layout; it
// plays once the core is up.
TEST_F(DialogueSceneTestTest, TheContentSceneBuildsAndPlaysItsStage) {
    engine::DestroyImmediate(scene->gameObject());
    std::ifstream file(std::string(CLIENT_SOURCE_DIR) + "/content/bundles/scenes_dialoguetest/Scenes_DialogueTest.scene");
    ASSERT_TRUE(file);
    engine::SceneDescription description;
    description.roots = nlohmann::json::parse(file)["roots"];
    description.BuildInto();
    Step();
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[Template]"));
    auto* built = engine::FindObjectOfType<DialogueSceneTest>();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->DialogueID, 1001);
    EXPECT_TRUE(built->InitOk());
    // The first creature row at or above 101, with every value the scene sets.
    EXPECT_EQ(Eval("take()"), "1001 150 0.25 -0.5 120 0 (640.00, 640.00) (0.00, 60.00) 0.5 (0.00, -0.90, 2.60) 150 4");

    built->Deserialize(nlohmann::json::parse(R"({"antiAliasing": 3})"));
    EXPECT_EQ(built->antiAliasing, AntiAliasingEnum::_4Samples);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[DialogueSceneTest]antiAliasing is 1, 2, 4 or 8 samples, not 3"));
}

// The content's dialogue module as the dialogue test scene drives it: the chosen creature, then
// the chosen trainer, shown in the portrait laid out as the scene asks.
class DialogueContentTest : public battle_test::ContentFixture {
protected:
    void SetUp() override {
        bundles = {"ui_dialogue_panel", "mossback", "pilgrim"};
        configs = {"ui", "normal"};
        ContentFixture::SetUp();
        DialogueMgr::Clear();
        BattlePresenters::Install();
        VeltWorldServices::Install();
        // What the client's start-up makes of a spawned model.
        ClientFramework::ResourceManager::ActorMaker() = [](engine::GameObject* go, GameBase::ReleaseFunc release, int32_t formation,
                                                            int32_t force) -> GameBase::PoolCtrl* {
            auto* actor = go->GetComponent<VeltActorCtrl>();
            actor->SetReleaseFunc(std::move(release));
            actor->Initialize(formation, force);
            return actor;
        };
        lua->DoString(R"(require("PreLoad") require("Battle/GL_DialogueCtrl"))");
    }
    void TearDown() override {
        ShowUIModel::GetInst()->ClearAllModeDoll();
        DialogueMgr::Clear();
        ClientFramework::ResourceManager::ActorMaker() = nullptr;
        BattleServices::Install(nullptr);
        ContentFixture::TearDown();
    }
    // The model shown in the portrait once it has arrived, or none.
    DollControl* Shown() {
        for (int i = 0; i < 60; ++i) {
            Step();
            auto dolls = engine::FindObjectsOfType<DollControl>();
            if (dolls.size() == 1 && dolls[0]->ModelObj() && dolls[0]->TextureRT()) return dolls[0];
        }
        return nullptr;
    }
};

TEST_F(DialogueContentTest, TheChosenCreatureOrTrainerShowsInThePortraitAsTheSceneLaysItOut) {
    struct Case {
        int creature;
        float x, y;
        int scale, trainer;
        const char* model;
    } cases[] = {{102, 0, 0, 120, 0, "Mossback"}, {0, 0.25f, -0.5f, 80, 301, "Pilgrim"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        lua->DoString("GL_DialogueCtrl.CustomPlayStage(1001, " + std::to_string(c.creature) + ", " + std::to_string(c.x) + ", " +
                      std::to_string(c.y) + ", " + std::to_string(c.scale) + ", " + std::to_string(c.trainer) +
                      ", Vector2.New(640, 640), Vector2.New(0, 60), 0.5, Vector3.New(0, -0.9, 2.6), 150, 4)");
        DollControl* doll = Shown();
        ASSERT_NE(doll, nullptr);
        EXPECT_TRUE(doll->ModelObj()->name().starts_with(c.model)) << doll->ModelObj()->name();
        EXPECT_EQ(doll->TextureRT()->width(), 320);  // the image size times the ratio
        EXPECT_EQ(doll->TextureRT()->height(), 320);
        EXPECT_EQ(doll->TextureRT()->antiAliasing(), 4);
        // Placed before its render-texture camera: the scene's position, moved by the actor offset.
        EXPECT_LT(glm::distance(doll->transform()->localPosition(), glm::vec3(c.x, c.y - 0.9f, 2.6f)), 1e-5f);
        EXPECT_NEAR(doll->transform()->localScale().x, c.scale / 100.0f, 1e-6f);
        EXPECT_NEAR(doll->transform()->localEulerAngles().y, 150, 1e-3f);
        auto* portrait = dynamic_cast<engine::RectTransform*>(doll->TextureRTObj()->transform());
        ASSERT_NE(portrait, nullptr);
        EXPECT_EQ(portrait->sizeDelta(), glm::vec2(640, 640));
        EXPECT_EQ(portrait->anchoredPosition(), glm::vec2(0, 60));
    }
    EXPECT_EQ(ShowUIModel::GetInst()->ModelCount(), 1u);  // the trainer took the creature's place
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, ""));
}

// The sample's line with an emoji: the character the text's font lacks comes from the colour
// emoji face, drawn in its own colours where the line shows it.
TEST_F(DialogueContentTest, TheLinesEmojiIsDrawnInItsOwnColours) {
    const std::string hammer = "\xF0\x9F\x94\xA8";  // U+1F528
    lua->DoString("GL_DialogueCtrl.Play(1001)");
    bool reached = false;
    for (int i = 0; i < 60 && !reached; ++i) {
        Step();
        reached = Eval("GL_DialogueCtrl.line ~= nil and GL_DialogueCtrl.line.text:find('" + hammer + "', 1, true) ~= nil") == "true";
        if (!reached && Eval("GL_DialogueCtrl.current ~= nil") == "true") lua->DoString("GL_DialogueCtrl:OnTap()");
    }
    ASSERT_TRUE(reached);
    lua->DoString("GL_DialogueCtrl:OnTap()");  // the whole line
    Step(2);
    auto lines = engine::FindObjectsOfType<TextPic>();
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_NE(lines[0]->text().find(hammer), std::string::npos);
    engine::GameObject* line = lines[0]->gameObject();
    // The line's box is dark blue and its letters nearly white: only the hammer's wooden handle is
    // warm (red well above blue).
    auto* rect = static_cast<engine::RectTransform*>(line->transform());
    const engine::Camera* camera = lines[0]->canvas()->worldCamera();
    const glm::vec2 lo = engine::RectTransformUtility::WorldToScreenPoint(camera, rect->GetWorldCorners()[0]);
    const glm::vec2 hi = engine::RectTransformUtility::WorldToScreenPoint(camera, rect->GetWorldCorners()[2]);
    engine::RenderTexture& screen = engine::RenderPipeline::Get().screen();
    int warm = 0;
    for (int y = std::max(0, int(lo.y)); y < std::min(screen.height(), int(hi.y)); ++y)
        for (int x = std::max(0, int(lo.x)); x < std::min(screen.width(), int(hi.x)); ++x) {
            engine::Color32 c = screen.colorBuffer()[size_t(y) * size_t(screen.width()) + size_t(x)];
            warm += c.r > c.b + 60;
        }
    EXPECT_GT(warm, 40);
}

}  // namespace
