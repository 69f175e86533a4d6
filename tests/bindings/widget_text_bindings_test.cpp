// The text widgets as the scripts drive them: link taps reaching a script function, the chat
// cleaner called by name, chat files written and read with refused names raising script
// errors, sprite numbers from an integer or a text, a mesh handed to the gradient.
#include <gtest/gtest.h>

#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "tests/bindings/script_host_fixture.h"
#include "tests/engine/ui/ui_fixture.h"
#include "ui/ui_tools.h"
#include "widgets/emoji_input.h"
#include "widgets/emoji_text.h"
#include "widgets/mesh_effects.h"
#include "widgets/ui_image_text.h"
#include "widgets/widget_types.h"

namespace {

// The widget types are registered and the canvas made before any script starts, and the scripts
// are closed before the world they refer to is torn down.
class WidgetTextBindings : public testing_support::ScriptHostOn<ui_testing::UIFixture> {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        RegisterWidgetTypes();
        canvas = MakeCanvas();
        // A fatal assertion inside a helper only leaves that helper. The macro carries it up, so
        // that no test body runs with scripts that failed to start.
        ASSERT_NO_FATAL_FAILURE(StartSampleScripts());
    }
    void TearDown() override {
        CloseScripts();
        // The sprite source is shared by all tests, and one test installs a lambda that captures a
        // local vector by reference. Clearing it here keeps a later test from calling into a
        // vector that is gone.
        UITools::SpriteSource() = nullptr;
        UIFixture::TearDown();
    }
    engine::Canvas* canvas = nullptr;
};

TEST_F(WidgetTextBindings, LinkTapsCallTheScriptWithTheTarget) {
    engine::GameObject* go = MakeRect("Chat", canvas->transform());
    RT(go)->SetSizeDelta({400, 100});
    auto* text = go->AddComponent<EmojiText>();
    manager->DoString(R"(
      local t = GameObject.Find('Chat'):GetComponent('EmojiText')
      t.IsHandleHref = true
      t.HrefClickAction = function(target) tapped = target end
      t.text = EmojiText.NeutraliseMarkup('<a href=x>typed</a>') .. ' <a href=guild:7>join</a>'
    )");
    // The layout is rebuilt by hand, so the link boxes exist without running a frame.
    text->Rebuild();
    // The text holds two anchors but only one becomes a link: the typed one went through
    // NeutraliseMarkup first and is left as plain text.
    ASSERT_EQ(text->hrefInfos().size(), 1u);
    engine::PointerEventData e(nullptr);
    // Link boxes are relative to the widget's own position, so that position is added to reach the
    // point of the tap. The centre keeps the tap clear of the box edges.
    e.position = glm::vec2(go->transform()->position()) + text->hrefInfos()[0].boxes[0].center();
    text->OnPointerClick(e);
    EXPECT_EQ(Eval("tapped"), "guild:7");
    EXPECT_EQ(Eval("GameObject.Find('Chat'):GetComponent('EmojiText').IsHandleHref"), "true");
}

TEST_F(WidgetTextBindings, TheRecorderCleansThroughStrDeleteInvalidChar) {
    engine::GameObject* go = MakeRect("Input", canvas->transform());
    auto* field = go->AddComponent<engine::InputField>();
    go->AddComponent<CaretPosRecorder>();
    Step();
    // The control character 0x01 is dropped, while the space, the tab and the square brackets
    // stay.
    field->SetText("hi\x01 there\t[ok]");
    EXPECT_EQ(field->text(), "hi there\t[ok]");
    // rec is a global because the next Eval runs as a separate piece of script. With the caret at
    // 2, 'hiya' splits into 'hi' and 'ya' and the emoji goes between them.
    manager->DoString("rec = GameObject.Find('Input'):GetComponent('CaretPosRecorder'); rec.caretPosition = 2");
    EXPECT_EQ(Eval("rec:GetEmojiString('hiya', '[smile]')"), "hi[smile]ya");
}

TEST_F(WidgetTextBindings, ChatFilesFromScriptsAndRefusedNamesRaiseErrors) {
    // The results are left in globals for the checks below. The name '../..' is refused by a
    // raised error, which pcall turns into false plus the message, so the lines after it still
    // run. Deleting 'all' then leaves no folder, and the listing gives nil rather than an empty
    // table.
    manager->DoString(R"(
      local path = FriendChatTools.GetChatFileName('1.txt', 'c', 'p')
      FriendChatTools.WriteChatHistory(path, 'a\nb')
      back = FriendChatTools.ReadChatHistory(path)
      folders = FriendChatTools.GetAllChatFolder()
      ok, err = pcall(FriendChatTools.DeleteFolderByName, '../..')
      FriendChatTools.DeleteFolderByName('all')
      gone = FriendChatTools.GetAllChatFolder() == nil
    )");
    EXPECT_EQ(Eval("back"), "a\nb");
    // The third argument of GetChatFileName, 'p', comes back as the folder's name.
    EXPECT_EQ(Eval("folders[1]"), "p");
    EXPECT_EQ(Eval("ok"), "false");
    EXPECT_NE(Eval("err").find("refused"), std::string::npos);
    EXPECT_EQ(Eval("gone"), "true");
}

TEST_F(WidgetTextBindings, SpriteNumbersFromAnIntegerOrAText) {
    std::vector<int32_t> ids;
    // Nothing is loaded: the hook only notes which sprite numbers are asked for, and in what
    // order.
    UITools::SpriteSource() = [&](int32_t, int32_t id, std::function<void(engine::Sprite*)>, bool) { ids.push_back(id); };
    engine::GameObject* go = MakeRect("Num", canvas->transform());
    // The object stays inactive until the image and the zero sprite are set, so the component
    // first becomes active with both in place.
    go->SetActive(false);
    auto* raw = MakeRect("Raw", go->transform())->AddComponent<engine::Image>();
    auto* numbers = go->AddComponent<UIImageText>();
    numbers->RawImg = engine::Ref<engine::Image>(raw);
    numbers->_zeroSpriteId = 10;
    go->SetActive(true);
    manager->DoString("local n = GameObject.Find('Num'):GetComponent('UIImageText'); n:SetValue(42); n:SetValue('7')");
    // Each digit is added to the sprite number of zero, 10: 42 asks for 14 then 12, and the text
    // '7' for 17.
    EXPECT_EQ(ids, (std::vector<int32_t>{14, 12, 17}));
}

// Enumerations that sit under a class registered after them.
TEST_F(WidgetTextBindings, NestedEnumsRegisteredBeforeTheirClassesReadFromScripts) {
    EXPECT_EQ(Eval("Image.Type.Filled"), "3");
    // In Lua, "a and b" gives b when a holds, so one result checks both: the direction must be 1
    // for the mode's value to appear at all.
    EXPECT_EQ(Eval("Gradient.GradientDir.Horizontal == 1 and Gradient.GradientMode.Local"), "1");
}

TEST_F(WidgetTextBindings, AScriptHandsTheGradientAMeshItBuilt) {
    engine::GameObject* go = MakeRect("Title", canvas->transform());
    go->AddComponent<engine::Text>();
    go->AddComponent<Gradient>()->overwriteAllColor = true;
    Step();
    // The three vertices sit at heights 10, 5 and 0, so the blend from white to blue gives red
    // values of 1, 0.5 and 0 while blue stays 1. Indices count from 0, so with three vertices
    // index 3 is already past the end and reads as nil.
    manager->DoString(R"(
      local vh = VertexHelper.New()
      local white = { r = 1, g = 1, b = 1, a = 1 }
      vh:AddVert(Vector3.New(0, 10, 0), white, Vector2.New(0, 0))
      vh:AddVert(Vector3.New(0, 5, 0), white, Vector2.New(0, 0))
      vh:AddVert(Vector3.New(10, 0, 0), white, Vector2.New(1, 0))
      vh:AddTriangle(0, 1, 2)
      local gradient = GameObject.Find('Title'):GetComponent('Gradient')
      gradient.vertex2 = { r = 0, g = 0, b = 1, a = 1 }  -- white at the top, blue at the bottom
      gradient:ModifyMesh(vh)
      count = vh.currentVertCount
      top, middle, bottom = vh:PopulateUIVertex(0).color, vh:PopulateUIVertex(1).color, vh:PopulateUIVertex(2).color
      beyond = vh:PopulateUIVertex(3) == nil
    )");
    EXPECT_EQ(Eval("count"), "3");
    EXPECT_EQ(Eval("top.r .. ' ' .. top.b"), "1 1");
    // The half-way value is compared with a tolerance, since a blended colour may be rounded.
    EXPECT_NEAR(std::stod(Eval("middle.r")), 0.5, 0.01);
    EXPECT_EQ(Eval("bottom.r .. ' ' .. bottom.b"), "0 1");
    EXPECT_EQ(Eval("beyond"), "true");
}

}  // namespace
