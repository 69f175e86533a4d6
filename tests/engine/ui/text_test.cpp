#include <gtest/gtest.h>

#include "engine/ui/text.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;

namespace {

class TextLayout : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        font = Font::GetDefault();
        ASSERT_NE(font, nullptr);
    }
    // Pixel metrics of the packaged font at 20 px.
    float Advance(char32_t c, int size = 20) {
        CharacterInfo info;
        EXPECT_TRUE(font->GetCharacterInfo(c, info, size));
        return float(info.advance);
    }
    TextGenerationSettings Settings(glm::vec2 extents) {
        TextGenerationSettings s;
        s.font = font;
        s.fontSize = 20;
        s.generationExtents = extents;
        s.pivot = {0, 1};  // the rect runs right and down from (0, 0)
        return s;
    }
    Font* font = nullptr;
    TextGenerator gen;
};

TEST_F(TextLayout, FourVerticesPerCharacterInReadingOrderPlusTheTrailingQuad) {
    ASSERT_TRUE(gen.Populate("ab", Settings({300, 100})));
    ASSERT_EQ(gen.vertexCount(), 12);
    EXPECT_EQ(gen.characterCount(), 3);
    EXPECT_EQ(gen.characterCountVisible(), 2);
    const auto& v = gen.verts();
    CharacterInfo a;
    font->GetCharacterInfo(U'a', a, 20);
    float baseline = -float(font->Ascent(20));
    // top-left, top-right, bottom-right, bottom-left
    EXPECT_FLOAT_EQ(v[0].position.x, float(a.minX));
    EXPECT_FLOAT_EQ(v[0].position.y, baseline + float(a.maxY));
    EXPECT_FLOAT_EQ(v[1].position.x, float(a.maxX));
    EXPECT_FLOAT_EQ(v[1].position.y, v[0].position.y);
    EXPECT_FLOAT_EQ(v[2].position.x, v[1].position.x);
    EXPECT_FLOAT_EQ(v[2].position.y, baseline + float(a.minY));
    EXPECT_FLOAT_EQ(v[3].position.x, v[0].position.x);
    EXPECT_FLOAT_EQ(v[3].position.y, v[2].position.y);
    EXPECT_GT(v[1].uv0.x, v[0].uv0.x);
    EXPECT_GT(v[0].uv0.y, v[3].uv0.y);
    // The extra quad sits, empty, at the pen after the last character.
    float end = Advance(U'a') + Advance(U'b');
    for (int i = 8; i < 12; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(i)].position.x, end);
        EXPECT_FLOAT_EQ(v[size_t(i)].position.y, baseline);
    }
    EXPECT_FLOAT_EQ(gen.characters()[1].cursorPos.x, Advance(U'a'));
    EXPECT_FLOAT_EQ(gen.rectExtents().width, end);
}

TEST_F(TextLayout, RichTextTagsKeepTheirQuadsEmptyAndColourTheText) {
    const std::string text = "<color=#ff0000>R</color><b>G</b>";
    ASSERT_TRUE(gen.Populate(text, Settings({300, 100})));
    EXPECT_EQ(gen.vertexCount(), (int(text.size()) + 1) * 4);
    const auto& v = gen.verts();
    EXPECT_EQ(v[0].position, v[2].position);  // the '<' of the tag draws nothing
    size_t r = 15 * 4, g = 27 * 4;
    EXPECT_EQ(v[r].color, (Color32{255, 0, 0, 255}));
    EXPECT_GT(v[r + 1].position.x, v[r].position.x);
    EXPECT_EQ(v[g].color, (Color32{255, 255, 255, 255}));
    EXPECT_FLOAT_EQ(gen.characters()[27].cursorPos.x, Advance(U'R'));
    CharacterInfo bold;
    font->GetCharacterInfo(U'G', bold, 20, FontStyle::Bold);
    EXPECT_FLOAT_EQ(v[g + 1].position.x - v[g].position.x, float(bold.maxX - bold.minX));

    // Without rich text the tags are text.
    TextGenerationSettings plain = Settings({3000, 100});
    plain.richText = false;
    gen.Populate(text, plain);
    EXPECT_GT(gen.verts()[1].position.x, gen.verts()[0].position.x);
    EXPECT_EQ(gen.verts()[r].color, (Color32{255, 255, 255, 255}));
}

TEST_F(TextLayout, QuadPlaceholdersTakeOneQuadOfTheirSize) {
    struct Case {
        const char* tag;
        float width, height;
    };
    const Case cases[] = {
        {"<quad size=24 width=1 />", 24, 24},
        {"<quad name=icon size=30 width=2 height=1 />", 60, 30},
        {"<quad size=50% width=1 />", 20, 20},  // not a number: the font size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        std::string text = std::string(c.tag) + "x";
        ASSERT_TRUE(gen.Populate(text, Settings({300, 100})));
        const auto& v = gen.verts();
        EXPECT_FLOAT_EQ(v[1].position.x - v[0].position.x, c.width);
        EXPECT_FLOAT_EQ(v[0].position.y - v[3].position.y, c.height);
        EXPECT_EQ(v[4].position, v[6].position);  // the rest of the tag is empty
        size_t x = std::string(c.tag).size();
        EXPECT_FLOAT_EQ(gen.characters()[x].cursorPos.x, c.width);
    }
}

TEST_F(TextLayout, WrapsAtSpacesThenInsideLongWordsAndTruncatesLines) {
    float aaa = 3 * Advance(U'a'), space = Advance(U' '), bb = 2 * Advance(U'b');
    // "bbb" does not fit after "aaa ": the whole word goes to the next line.
    ASSERT_TRUE(gen.Populate("aaa bbb", Settings({aaa + space + bb, 200})));
    ASSERT_EQ(gen.lineCount(), 2);
    EXPECT_EQ(gen.lines()[1].startCharIdx, 4);
    EXPECT_FLOAT_EQ(gen.characters()[4].cursorPos.x, 0);
    EXPECT_FLOAT_EQ(gen.lines()[1].topY, -float(font->LineHeight(20)));
    EXPECT_FLOAT_EQ(gen.rectExtents().width, std::max(aaa, 3 * Advance(U'b')));  // "aaa " counts without its space

    // A word longer than the line breaks inside.
    gen.Populate("bbbbb", Settings({bb + 1, 200}));
    ASSERT_EQ(gen.lineCount(), 3);
    EXPECT_EQ(gen.lines()[1].startCharIdx, 2);

    // A rect one line high keeps only the first line.
    gen.Populate("aaa bbb", Settings({aaa + space + bb, float(font->LineHeight(20)) + 1}));
    EXPECT_EQ(gen.lineCount(), 1);
    EXPECT_EQ(gen.characterCountVisible(), 4);
    EXPECT_EQ(gen.vertexCount(), 5 * 4);

    // Line breaks start lines; overflow never wraps.
    TextGenerationSettings s = Settings({10, 10});
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    gen.Populate("aaa bbb\nc", s);
    ASSERT_EQ(gen.lineCount(), 2);
    EXPECT_EQ(gen.lines()[1].startCharIdx, 8);
}

TEST_F(TextLayout, CharactersAreUtf16UnitsAndAlignmentMovesLines) {
    ASSERT_TRUE(gen.Populate("a\xF0\x9F\x98\x80" "b", Settings({300, 100})));  // a, U+1F600 (two units), b
    EXPECT_EQ(gen.characterCount(), 5);
    EXPECT_EQ(gen.vertexCount(), 20);
    EXPECT_EQ(gen.verts()[8].position, gen.verts()[10].position);  // the pair's second half is empty
    EXPECT_FLOAT_EQ(gen.characters()[3].cursorPos.x, gen.characters()[1].cursorPos.x + gen.characters()[1].charWidth);

    TextGenerationSettings s = Settings({300, 100});
    s.textAnchor = TextAnchor::LowerRight;
    gen.Populate("ab", s);
    float width = Advance(U'a') + Advance(U'b');
    EXPECT_FLOAT_EQ(gen.characters()[0].cursorPos.x, 300 - width);
    EXPECT_FLOAT_EQ(gen.lines()[0].topY, -100 + float(font->LineHeight(20)));
}

TEST_F(TextLayout, BestFitTakesTheLargestSizeThatFits) {
    TextGenerationSettings s = Settings({200, 30});
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = 8;
    s.resizeTextMaxSize = 40;
    gen.Populate("aaaa aaaa", s);
    int used = gen.fontSizeUsedForBestFit();
    EXPECT_LT(used, 40);
    EXPECT_EQ(gen.characterCountVisible(), 9);
    TextGenerationSettings bigger = s;
    bigger.resizeTextForBestFit = false;
    bigger.fontSize = used + 1;
    TextGenerator other;
    other.Populate("aaaa aaaa", bigger);
    EXPECT_LT(other.characterCountVisible(), 9);
}

TEST_F(TextLayout, TextComponentBuildsQuadsWithoutTheTrailingOneAndReportsPreferredSizes) {
    Canvas* canvas = MakeCanvas();
    GameObject* go = MakeRect("Label", canvas->transform());
    RT(go)->SetSizeDelta({400, 100});
    Text* text = go->AddComponent<Text>();
    text->SetFontSize(20);
    text->SetText("Hello");
    Step();
    EXPECT_EQ(text->mesh().vertices.size(), 20u);
    EXPECT_EQ(text->mesh().indices.size(), 30u);
    float width = 0;
    for (char32_t c : std::u32string(U"Hello")) width += Advance(c);
    EXPECT_FLOAT_EQ(text->preferredWidth(), width);
    EXPECT_FLOAT_EQ(text->preferredHeight(), float(font->LineHeight(20)));
    EXPECT_TRUE(font->HasCharacter(U'\u4e2d'));  // from the CJK fallback face
    EXPECT_FALSE(font->HasCharacter(U'\U000F0000'));

    // A fitter sizes the label to its preferred width.
    auto* fitter = go->AddComponent<ContentSizeFitter>();
    fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    Step();
    EXPECT_FLOAT_EQ(RT(go)->rect().width, width);
}

// A character no outline face has comes from the colour emoji face, scaled to the text's size and
// drawn in its own colours: the text's colour gives it only its alpha.
TEST_F(TextLayout, EmojiComeFromTheColourFaceInTheirOwnColours) {
    CharacterInfo hammer;
    ASSERT_TRUE(font->GetCharacterInfo(U'\U0001F528', hammer, 20));
    EXPECT_TRUE(hammer.colored);
    EXPECT_GE(hammer.maxY - hammer.minY, 16);
    EXPECT_LE(hammer.maxY - hammer.minY, 28);
    EXPECT_NEAR(hammer.advance, 25, 3);
    CharacterInfo a;
    ASSERT_TRUE(font->GetCharacterInfo(U'a', a, 20));
    EXPECT_FALSE(a.colored);

    TextGenerationSettings s = Settings({300, 100});
    s.color = Color(0, 1, 0, 0.5f);
    ASSERT_TRUE(gen.Populate("a\xF0\x9F\x94\xA8", s));  // "a", then the hammer as two UTF-16 units
    ASSERT_EQ(gen.vertexCount(), 16);
    EXPECT_EQ(gen.verts()[0].color, Color32::From(s.color));
    EXPECT_EQ(gen.verts()[4].color, Color32(255, 255, 255, Color32::From(s.color).a));
    EXPECT_FLOAT_EQ(gen.verts()[5].position.x - gen.verts()[4].position.x, float(hammer.maxX - hammer.minX));
}

}  // namespace
