/*
 * Drives an input field through queued text, key taps and clipboard commands, then checks its
 * text, caret and callbacks. The fixture wires the field to a Text label and collects what
 * onValueChanged and onEndEdit report in two vectors. Input takes effect only when frames are
 * stepped, so the helpers push and then step. Tests call Focus before typing, and as that selects
 * the existing text, they place the caret themselves when they mean to insert.
 */
#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

class InputFieldTest : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        system = MakeEventSystem();
        Canvas* canvas = MakeCanvas();
        GameObject* go = MakeRect("Field", canvas->transform());
        RT(go)->SetSizeDelta({300, 40});
        go->AddComponent<Image>();
        field = go->AddComponent<InputField>();
        GameObject* label = MakeRect("Text", go->transform());
        // Anchors at opposite corners with a zero size delta stretch the label over the whole 300
        // x 40 field.
        RT(label)->SetAnchorMin({0, 0});
        RT(label)->SetAnchorMax({1, 1});
        RT(label)->SetSizeDelta({0, 0});
        text = label->AddComponent<Text>();
        field->SetTextComponent(text);
        field->onValueChanged.AddListener([this](const std::string& v) { changes.push_back(v); });
        field->onEndEdit.AddListener([this](const std::string& v) { ended.push_back(v); });
        Step();
    }
    void Focus() {
        system->SetSelectedGameObject(field->gameObject());
        field->ActivateInputField();  // also after an edit ended with the field still selected
        Step();
        ASSERT_TRUE(field->isFocused());
    }
    void Type(const std::string& s) {
        input().PushText(s);
        Step();
    }
    // Control goes down a frame before the key and is let go only after the key's frames have run,
    // so the key is seen with the modifier held.
    void Command(KeyCode key) {
        input().PushKey(KeyCode::LeftControl, true);
        Step();
        input().TapKey(key);
        Step(2);
        input().PushKey(KeyCode::LeftControl, false);
        Step();
    }
    EventSystem* system = nullptr;
    InputField* field = nullptr;
    Text* text = nullptr;
    std::vector<std::string> changes, ended;
};

TEST_F(InputFieldTest, CaretAndSelectionAcrossAPasteCountUtf16Units) {
    Focus();
    Type("h\xC3\xA9llo");  // héllo
    EXPECT_EQ(field->text(), "h\xC3\xA9llo");
    // The accented letter is two bytes in UTF-8 but one UTF-16 unit: 6 bytes, caret 5.
    EXPECT_EQ(field->caretPosition(), 5);
    EXPECT_EQ(text->text(), field->text());

    field->SetSelectionAnchorPosition(2);
    field->SetSelectionFocusPosition(4);  // "ll"
    GUIUtility::SetSystemCopyBuffer("WORLD\xF0\x9F\x98\x80");  // WORLD + U+1F600, 7 units
    changes.clear();
    Command(KeyCode::V);
    EXPECT_EQ(field->text(), "h\xC3\xA9WORLD\xF0\x9F\x98\x80o");
    // The paste replaces units 2 to 4 with 7 units, so the caret lands at 2 + 7 = 9, and the
    // anchor with it: nothing stays selected.
    EXPECT_EQ(field->caretPosition(), 9);
    EXPECT_EQ(field->selectionAnchorPosition(), 9);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), field->text());

    // Backspace takes the whole pair; copy takes the selection.
    input().TapKey(KeyCode::LeftArrow);  // over the pair
    Step(2);
    EXPECT_EQ(field->caretPosition(), 7);
    input().TapKey(KeyCode::RightArrow);
    Step(2);
    input().TapKey(KeyCode::Backspace);
    Step(2);
    EXPECT_EQ(field->text(), "h\xC3\xA9WORLDo");
    EXPECT_EQ(field->caretPosition(), 7);
    Command(KeyCode::A);
    Command(KeyCode::C);
    EXPECT_EQ(GUIUtility::systemCopyBuffer(), "h\xC3\xA9WORLDo");

    // Setting the same text raises nothing.
    changes.clear();
    field->SetText(field->text());
    EXPECT_TRUE(changes.empty());
}

TEST_F(InputFieldTest, CharacterLimitCutsAndRefuses) {
    // The literal is split because a hex escape takes in every hex digit after it, and d, e and f
    // are hex digits.
    field->SetText("abc\xF0\x9F\x98\x80" "def");  // 8 units
    field->SetCharacterLimit(4);
    EXPECT_EQ(field->text(), "abc");  // the pair does not fit whole
    Focus();
    // Drops the selection made on focus; otherwise the typing would replace "abc". With 3 of 4
    // units used, only the x fits.
    field->SetCaretPosition(3);
    Type("xyz");
    EXPECT_EQ(field->text(), "abcx");
    EXPECT_EQ(changes.back(), "abcx");
}

TEST_F(InputFieldTest, CompositionShowsAtTheCaretUntilCommitted) {
    Focus();
    Type("ab");
    field->SetCaretPosition(1);
    input().compositionString = "ni";
    Step();
    // The label shows the unfinished "ni" at caret 1, while the field's own text stays as it was.
    EXPECT_EQ(text->text(), "anib");
    EXPECT_EQ(field->text(), "ab");
    input().compositionString.clear();
    Type("\xE4\xBD\xA0");  // the committed character
    EXPECT_EQ(text->text(), "a\xE4\xBD\xA0" "b");
    EXPECT_EQ(field->caretPosition(), 2);
}

TEST_F(InputFieldTest, ReturnEndsTheEditAndValidationFilters) {
    field->SetContentType(InputField::ContentType::IntegerNumber);
    Focus();
    Type("-1a2.3");
    // The leading minus and the digits pass; the letter and the point are dropped one by one
    // without rejecting the rest.
    EXPECT_EQ(field->text(), "-123");
    input().TapKey(KeyCode::Return);
    Step(2);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, std::vector<std::string>{"-123"});

    // Focusing selects everything, so typing replaces it; Escape restores the text the edit began with.
    Focus();
    Type("9");
    EXPECT_EQ(field->text(), "9");
    input().TapKey(KeyCode::Escape);
    Step(2);
    // Goes back to "-123", the text at the second focus, not to the empty text the field started
    // with.
    EXPECT_EQ(field->text(), "-123");
    EXPECT_TRUE(field->wasCanceled());
}

}  // namespace
