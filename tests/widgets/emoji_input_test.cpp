// Emoji-aware input: the caret kept out of tags, Backspace over tags and lone brackets, tags
// inserted at the recorded caret, the character limit at edit end, the font glyph test.
#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"
#include "widgets/emoji_input.h"

namespace {

using engine::KeyCode;

class EmojiInputTest : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        system = MakeEventSystem();
        engine::Canvas* canvas = MakeCanvas();
        go = MakeRect("Field", canvas->transform());
        RT(go)->SetSizeDelta({300, 40});
        go->AddComponent<engine::Image>();
        field = go->AddComponent<ReInputField>();
        engine::GameObject* label = MakeRect("Text", go->transform());
        RT(label)->SetAnchorMin({0, 0});
        RT(label)->SetAnchorMax({1, 1});
        RT(label)->SetSizeDelta({0, 0});
        field->SetTextComponent(label->AddComponent<engine::Text>());
        field->onValueChanged.AddListener([this](const std::string& v) { changes.push_back(v); });
        CaretPosRecorder::CleanerSource() = [this](const std::string& s) -> std::optional<std::string> {
            cleaned.push_back(s);
            return cleanerAnswer ? cleanerAnswer(s) : std::optional<std::string>();
        };
        Step();
    }
    void TearDown() override {
        CaretPosRecorder::CleanerSource() = nullptr;
        UIFixture::TearDown();
    }
    void Focus() {
        system->SetSelectedGameObject(field->gameObject());
        field->ActivateInputField();
        Step();
        ASSERT_TRUE(field->isFocused());
    }
    void Tap(KeyCode key) {
        input().TapKey(key);
        Step(2);
    }
    void Edit(const std::string& text, int caret) {
        field->SetTextWithoutNotify(text);
        field->SetCaretPosition(caret);
    }

    engine::EventSystem* system = nullptr;
    engine::GameObject* go = nullptr;
    ReInputField* field = nullptr;
    std::vector<std::string> changes, cleaned;
    std::function<std::optional<std::string>(const std::string&)> cleanerAnswer;
};

TEST(NearestEmojiLastIndex, FindsShortTagsAroundTheCaret) {
    struct Case {
        const char16_t* text;
        int caret;
        bool inside;
        int open, close;
    } cases[] = {
        {u"ab[12]cd", 4, true, 2, 5}, {u"[12]", 1, true, 0, 3}, {u"[abc]", 2, true, 0, 4}, {u"[abcd]", 3, false, 0, 0},
        {u"ab]", 1, false, 0, 0},     {u"[ab", 2, false, 0, 0},  {u"[12]", 4, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.caret);
        auto tag = Widgets::NearestEmojiLastIndex(c.caret, c.text);
        ASSERT_EQ(tag.has_value(), c.inside);
        if (!tag) continue;
        EXPECT_EQ(tag->open(c.caret), c.open);
        EXPECT_EQ(tag->close(c.caret), c.close);
    }
}

TEST_F(EmojiInputTest, RecorderSnapsTheCaretOutOfATag) {
    auto* rec = go->AddComponent<CaretPosRecorder>();
    Focus();
    Edit("ab[12]cd", 4);
    Step();
    EXPECT_EQ(field->caretPosition(), 6);
    EXPECT_EQ(rec->caretPosition, 6);
    // The nearer edge of "[12]" from 1 is 0, which counts as no move.
    Edit("[12]", 1);
    Step();
    EXPECT_EQ(field->caretPosition(), 1);
    EXPECT_EQ(rec->caretPosition, 1);
}

TEST_F(EmojiInputTest, BackspaceRemovesTagsWholeAndOtherBracketsAsOneCharacter) {
    struct Case {
        const char* text;
        int caret;
        const char* after;
        int caretAfter;
    } cases[] = {
        {"x[abc]", 6, "x", 1},                        // a whole tag
        {"[12]", 1, "", 0},                           // from inside a tag
        {"a[abcd]", 4, "a[acd]", 3},                  // four letters is no tag: one character
        {"I said [hi] ok :]", 17, "I said [hi] ok :", 16},  // not the span back to "[hi"
        {"oops]", 5, "oops", 4},                      // a lone "]" can go
        {"a[b c]", 6, "a[b c", 5},                    // brackets round a space are no tag
        {"\xF0\x9F\x98\x80", 2, "", 0},               // a pair outside the basic plane
    };
    Focus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Edit(c.text, c.caret);
        changes.clear();
        Tap(KeyCode::Backspace);
        EXPECT_EQ(field->text(), c.after);
        EXPECT_EQ(field->caretPosition(), c.caretAfter);
        EXPECT_EQ(changes, std::vector<std::string>{c.after});
    }
    // At the start nothing goes and nothing is raised.
    Edit("[ab]", 0);
    changes.clear();
    Tap(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "[ab]");
    EXPECT_TRUE(changes.empty());
}

TEST_F(EmojiInputTest, EmojiInsertedAtTheRecordedCaretMovesItPastTheTag) {
    auto* rec = go->AddComponent<CaretPosRecorder>();
    Focus();
    input().PushText("hi");
    Step(2);
    EXPECT_EQ(rec->caretPosition, 2);
    field->DeactivateInputField();
    Step();
    EXPECT_EQ(rec->GetEmojiString("hi", "[smile]"), "hi[smile]");
    rec->caretPosition = 1;
    EXPECT_EQ(rec->GetEmojiString("h\xC3\xA9", "[ok]"), "h[ok]\xC3\xA9");
    rec->caretPosition = 9;  // recorded for a longer text: appended, nothing lost
    EXPECT_EQ(rec->GetEmojiString("hi", "[ok]"), "hi[ok]");
    rec->caretPosition = 2;
    field->SetText("hi[smile]");
    Step(2);
    EXPECT_EQ(rec->caretPosition, 9);
    EXPECT_EQ(rec->savedLen(), 9);
    // Every change went through the cleaner; its answer replaces the text.
    EXPECT_EQ(cleaned.back(), "hi[smile]");
    cleanerAnswer = [](const std::string& s) { return s == "bad\x01" ? std::optional<std::string>("bad") : std::optional<std::string>(s); };
    field->SetText("bad\x01");
    EXPECT_EQ(field->text(), "bad");
    field->SetText("");
    Step();
    EXPECT_EQ(rec->caretPosition, 0);
}

TEST_F(EmojiInputTest, CharLimitRaisesTheFieldLimitAndCutsAtEditEnd) {
    field->SetCharacterLimit(10);
    auto* limit = go->AddComponent<UICharLimit>();
    limit->SetCharLimit(20);
    EXPECT_EQ(field->characterLimit(), 20);
    field->SetCharacterLimit(30);
    limit->SetCharLimit(20);
    EXPECT_EQ(field->characterLimit(), 30);
    Focus();
    field->SetText("0123456789012345678\xC3\xA9" "abcde");  // 25 units
    field->DeactivateInputField();
    EXPECT_EQ(field->text(), "0123456789012345678\xC3\xA9");
    // Enabling again adds no second listener.
    limit->SetEnabled(false);
    limit->SetEnabled(true);
    int ends = 0;
    field->onEndEdit.AddListener([&](const std::string&) { ++ends; });
    Focus();
    field->DeactivateInputField();
    EXPECT_EQ(ends, 1);
}

TEST_F(EmojiInputTest, UpAndDownMoveBetweenLinesOfAMultiLineField) {
    field->SetLineType(engine::InputField::LineType::MultiLineNewline);
    Focus();
    struct Case {
        int from;
        KeyCode key;
        int to;
    } cases[] = {
        {6, KeyCode::UpArrow, 2},    // "aaa\naa|a" to "aa|a"
        {1, KeyCode::DownArrow, 5},  // "a|aa" to "\na|aa"
        {1, KeyCode::UpArrow, 0},    // on the first line: the start
        {5, KeyCode::DownArrow, 7},  // on the last line: the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Edit("aaa\naaa", c.from);
        Step();  // the label lays the text out
        Tap(c.key);
        EXPECT_EQ(field->caretPosition(), c.to);
    }
}

TEST_F(EmojiInputTest, TypedCharactersTheFontLacksAreDropped) {
    Focus();
    input().PushText("a\xEE\x80\x80" "b");  // U+E000: no glyph in the packaged fonts
    Step(2);
    EXPECT_EQ(field->text(), "ab");
    field->SetLineType(engine::InputField::LineType::MultiLineNewline);
    input().PushText("\t");
    Step(2);
    EXPECT_EQ(field->text(), "ab\t");
}

}  // namespace
