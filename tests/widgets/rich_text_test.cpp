// Emoji text and text with inline images: emoji quads and how the text closes up after them,
// link boxes and taps, pooled quad images and their sprite requests.
#include <gtest/gtest.h>

#include "engine/assets/object_store.h"
#include "engine/render/material.h"
#include "engine/render/render_pipeline.h"
#include "engine/render/texture.h"
#include "engine/text/utf16.h"
#include "engine/ui/image.h"
#include "tests/engine/ui/ui_fixture.h"
#include "ui/ui_tools.h"
#include "widgets/emoji_text.h"
#include "widgets/text_pic.h"
#include "widgets/widget_types.h"

namespace {

using engine::Color;
using engine::UIVertex;

const char* kTable = R"([{"Key": "[smile]", "X": "0.25", "Y": "0.5", "Size": 0.125},
                         {"Key": "[ok]", "X": 0, "Y": 0, "Size": "0.0625"}])";

// Shared base for the emoji and inline image tests. The table cache and the loader hooks are
// static, so they outlive a test object; SetUp and TearDown have to put them back, or one test's
// table and counters would reach into the next.
class RichTextTest : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        RegisterWidgetTypes();
        canvas = MakeCanvas();
        // Drops a table that an earlier test may have left cached. Without this the first lookup
        // could skip the loader and tableLoads would not count it.
        EmojiConfigUtils::Clear();
        // The loader reads tableJson when it is called, not when it is installed, so a test can
        // change the string, call Clear and get the new table. It captures this, which is why
        // TearDown must remove it before the fixture goes away.
        EmojiConfigUtils::Source() = [this](const std::string& path) -> std::optional<std::vector<uint8_t>> {
            ++tableLoads;
            EXPECT_EQ(path, "ui/UIEmojiConfig");
            return std::vector<uint8_t>(tableJson.begin(), tableJson.end());
        };
    }
    // Also resets the icon and sprite hooks, which TextPicTest installs, so the derived fixture
    // needs no TearDown of its own. The hooks go before the base class takes the scene down.
    void TearDown() override {
        EmojiConfigUtils::Clear();
        EmojiConfigUtils::Source() = nullptr;
        TextPic::IconSource() = nullptr;
        UITools::SpriteSource() = nullptr;
        UIFixture::TearDown();
    }

    template <class T>
    T* MakeText(const std::string& text, glm::vec2 size = {600, 200}) {
        engine::GameObject* go = MakeRect("Text", canvas->transform());
        RT(go)->SetSizeDelta(size);
        auto* t = go->AddComponent<T>();
        t->SetFontSize(20);
        t->SetText(text);
        return t;
    }
    // Rebuilds first, then returns a reference into the graphic's own mesh. It is not a snapshot:
    // it follows later rebuilds of that graphic and ends with it.
    static const std::vector<UIVertex>& Mesh(engine::Graphic* g) {
        g->Rebuild();
        return g->mesh().vertices;
    }
    // The quads of a plain text with the same settings, for where the glyphs would be.
    std::vector<UIVertex> PlainMesh(const std::string& text, glm::vec2 size = {600, 200}) {
        auto* t = MakeText<engine::Text>(text, size);
        // A copy is needed here, because the mesh belongs to the text that is destroyed on the
        // next line. Destroying it at once also keeps the reference text from staying on the
        // canvas beside the text under test.
        std::vector<UIVertex> out = Mesh(t);
        engine::DestroyImmediate(t->gameObject());
        return out;
    }
    // Calls the click handler directly, without the event system, so raycast filtering plays no
    // part. Callers pass the same object twice, once as handler and once as graphic. The local
    // point is in the graphic's own space, as link boxes are, and adding the world position turns
    // it into the pointer position.
    void Tap(engine::IPointerClickHandler& h, engine::Graphic& g, glm::vec2 local) {
        engine::PointerEventData e(nullptr);
        e.position = glm::vec2(g.transform()->position()) + local;
        h.OnPointerClick(e);
    }

    engine::Canvas* canvas = nullptr;
    std::string tableJson = kTable;
    int tableLoads = 0;
};

// Quad q's corners: a text quad is top-left, top-right, bottom-right, bottom-left.
float Left(const std::vector<UIVertex>& m, int q) { return m[size_t(4 * q)].position.x; }
// Works for emoji quads too, although these start at the bottom-left: in both corner orders index
// 0 lies on the left edge and index 1 on the right, and just x is read.
float Right(const std::vector<UIVertex>& m, int q) { return m[size_t(4 * q + 1)].position.x; }

TEST_F(RichTextTest, KnownTagBecomesOneSquareQuadAndTheTextClosesUp) {
    auto* t = MakeText<EmojiText>("ab[smile]cd");
    const auto& m = Mesh(t);
    std::vector<UIVertex> plain = PlainMesh("ab[smile]cd");
    // The 11 characters would give 11 quads; the 7 of the tag become one, so 11 - 7 + 1 = 5.
    ASSERT_EQ(m.size(), 4u * 5);  // a b emoji c d
    // Vertices 0 to 7 are the quads of "a" and "b", which stand before the tag and must not move.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(m[size_t(k)].position, plain[size_t(k)].position);
    // The emoji quad (bottom-left, bottom-right, top-right, top-left) sits at the "[" glyph.
    const UIVertex* e = &m[8];
    // Quad 2 of the plain text is "[", vertices 8 to 11. Its top-right minus its bottom-right
    // gives the glyph height, which the emoji takes as its height and also as its width.
    float h = plain[9].position.y - plain[10].position.y;
    EXPECT_FLOAT_EQ(e[0].position.x, plain[8].position.x);
    EXPECT_FLOAT_EQ(e[3].position.y, plain[8].position.y);
    EXPECT_FLOAT_EQ(e[0].position.y, plain[11].position.y);
    EXPECT_FLOAT_EQ(e[1].position.x - e[0].position.x, h);
    EXPECT_FLOAT_EQ(e[2].position.x - e[3].position.x, h);
    // uv1 is the cell inset by size / 64 on every edge.
    const float p = 0.125f / 64;
    // With p = 0.125 / 64, about 0.00195, uv1.x runs from about 0.25195 to 0.37305. The inset
    // keeps sampling off the border with the neighbouring cells.
    EXPECT_FLOAT_EQ(e[0].uv1.x, 0.25f + p);
    EXPECT_FLOAT_EQ(e[0].uv1.y, 0.5f + p);
    EXPECT_FLOAT_EQ(e[2].uv1.x, 0.25f + 0.125f - p);
    EXPECT_FLOAT_EQ(e[2].uv1.y, 0.5f + 0.125f - p);
    // "c" keeps its gap to the tag's last glyph, now measured from the quad's right edge.
    float gap = Left(plain, 9) - Right(plain, 8);  // "c" after "]"
    EXPECT_NEAR(Left(m, 3), e[2].position.x + gap, 1e-3f);
    // "c" and "d" shift by the same amount, so the distance between them equals that in the plain
    // text. The tolerance covers float rounding in the added shifts.
    EXPECT_NEAR(Left(m, 4) - Left(m, 3), Left(plain, 10) - Left(plain, 9), 1e-3f);
}

TEST_F(RichTextTest, TagsDrawnAsTextWhenUnknownOpenRichTextOffOrRounded) {
    // Four reasons for a tag to stay text: a key that differs in case, a missing closing bracket,
    // rich text switched off, and a pixel-perfect canvas with the text off whole pixels.
    struct Case {
        const char* text;
        bool richText;
        bool rounding;
    } cases[] = {{"ab[Smile]cd", true, false}, {"ab[smile cd", true, false}, {"ab[smile]cd", false, false}, {"ab[smile]cd", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        canvas->SetPixelPerfect(c.rounding);
        auto* t = MakeText<EmojiText>(c.text);
        t->SetSupportRichText(c.richText);
        // A quarter-unit offset puts the text between pixels, so that pixel-perfect rounding has
        // something to round.
        if (c.rounding) RT(t->gameObject())->SetAnchoredPosition({0.25f, 0.25f});
        std::vector<UIVertex> plain = PlainMesh(c.text);
        if (c.rounding) plain = Mesh(t);  // same rounding for the reference
        const auto& m = Mesh(t);
        // Four vertices for each UTF-16 unit, the space included: 11 characters give 44. A
        // replaced tag would leave fewer.
        EXPECT_EQ(m.size(), 4 * (engine::text::Utf16Length(c.text)));
        // A zero uv1 marks an ordinary glyph; the corners of an emoji quad hold a position in the
        // emoji sheet instead.
        for (const UIVertex& v : m) EXPECT_EQ(v.uv1, glm::vec2(0.0f));
        engine::DestroyImmediate(t->gameObject());
    }
}

TEST_F(RichTextTest, TwoTagsAddTheirShifts) {
    auto* t = MakeText<EmojiText>("a[ok][smile]b");
    const auto& m = Mesh(t);
    std::vector<UIVertex> plain = PlainMesh("a[ok][smile]b");
    // Of 13 characters, 4 belong to "[ok]" and 7 to "[smile]", so 13 - 11 + 2 = 4 quads remain:
    // "a", two emoji and "b".
    ASSERT_EQ(m.size(), 4u * 4);
    // Second quad starts where the first ends plus the gap "[" had after "]".
    EXPECT_NEAR(m[8].position.x, m[4 + 2].position.x + (Left(plain, 5) - Right(plain, 4)), 1e-3f);
    // In the plain text "]" is quad 11 and "b" quad 12. m[10] is the top-right corner of the
    // second emoji, so "b" must carry the shifts of both tags.
    EXPECT_NEAR(Left(m, 3), m[8 + 2].position.x + (Left(plain, 12) - Right(plain, 11)), 1e-3f);
}

TEST_F(RichTextTest, TagWrappedOverTwoLinesDrawsOnlyOnTheFirst) {
    // A line too narrow for the whole tag: the generator breaks the word inside it.
    const std::string text = "[smile]xy";
    std::vector<UIVertex> plain = PlainMesh(text, {40, 200});
    int wrappedChar = -1;
    // Looks for the first tag character whose top lies below the bottom of the first glyph
    // (plain[3]), which means it is on a later line. The search depends on the font's real widths,
    // so the assert below stops the test if the tag did not wrap.
    for (int c = 1; c < 7 && wrappedChar < 0; ++c)
        if (plain[size_t(4 * c)].position.y < plain[3].position.y) wrappedChar = c;
    ASSERT_GT(wrappedChar, 0) << "the tag should wrap in a 40-unit line";
    auto* t = MakeText<EmojiText>(text, {40, 200});
    const auto& m = Mesh(t);
    // One quad for the whole tag plus "x" and "y"; the wrapped part of the tag gets no second
    // emoji.
    ASSERT_EQ(m.size(), 4u * 3);
    EXPECT_FLOAT_EQ(m[0].position.x, plain[0].position.x);
    EXPECT_FLOAT_EQ(m[3].position.y, plain[0].position.y);
    // "x" on the second line starts where the tag's wrapped part began.
    EXPECT_FLOAT_EQ(Left(m, 1), plain[size_t(4 * wrappedChar)].position.x);
    // "x" is character 7, so its plain quad starts at vertex 28. Closing up moves text sideways
    // and leaves the height of its line alone.
    EXPECT_FLOAT_EQ(m[4].position.y, plain[28].position.y);
}

TEST_F(RichTextTest, LinkBoxesFollowTheGlyphsAfterAnEmoji) {
    auto* t = MakeText<EmojiText>("");
    // Set before the text with the link is assigned, so that this text is processed with link
    // handling on.
    t->IsHandleHref = true;
    t->SetText("[smile]go <a=x><a href=shop>buy</a> now");
    // The link's opening and closing tags are taken out, while "<a=x>" is not a link and stays in
    // the output as written.
    EXPECT_EQ(t->outputText(), "[smile]go <a=x>buy now");
    const auto& m = Mesh(t);
    ASSERT_EQ(t->hrefInfos().size(), 1u);
    const auto& link = t->hrefInfos()[0];
    // Character 15 is "b": 7 for the tag, 3 for "go " and 5 for "<a=x>". The index counts vertices
    // of the output text, four to a character, so it is 60 and does not take the emoji's collapse
    // into account.
    EXPECT_EQ(link.startIndex, 4 * 15);
    ASSERT_EQ(link.boxes.size(), 1u);
    // "b" is character 15 of the output text and quad 15 - 6 of the mesh.
    EXPECT_FLOAT_EQ(link.boxes[0].xMin(), Left(m, 9));
    // "y" is character 17, and the tag's 7 glyphs shrank to one quad, so it is quad 17 - 6 = 11.
    EXPECT_NEAR(link.boxes[0].xMax(), Right(m, 11), 1e-3f);
}

TEST_F(RichTextTest, LinkOverTwoLinesGivesTwoBoxesAndTapsCallTheTarget) {
    auto* t = MakeText<EmojiText>("");
    t->IsHandleHref = true;
    std::vector<std::string> taps;
    t->HrefClickAction = [&](const std::string& target) { taps.push_back(target); };
    t->SetText("see <a=x><a href=\"gift\">first\nsecond</a>");
    Mesh(t);
    const auto& link = t->hrefInfos()[0];
    // The quotes belong to the stored target, and the callback gets them too; a handler has to
    // expect them.
    EXPECT_EQ(link.name, "\"gift\"");
    ASSERT_EQ(link.boxes.size(), 2u);
    Tap(*t, *t, link.boxes[0].center());
    Tap(*t, *t, link.boxes[1].center());
    // 80 units below the second box is outside both boxes, so this tap must add nothing to the
    // list.
    Tap(*t, *t, link.boxes[1].center() + glm::vec2(0, -80));
    EXPECT_EQ(taps, (std::vector<std::string>{"\"gift\"", "\"gift\""}));
}

TEST_F(RichTextTest, LinkHandlingOffDrawsMarkupAndLetsTapsThrough) {
    auto* t = MakeText<EmojiText>("<a href=x>go</a>");
    bool called = false;
    t->HrefClickAction = [&](const std::string&) { called = true; };
    Mesh(t);
    EXPECT_EQ(t->outputText(), "<a href=x>go</a>");
    // With link handling off the text refuses raycasts, so a pointer event can reach what lies
    // behind it.
    EXPECT_FALSE(t->IsRaycastLocationValid({0, 0}, nullptr));
    // Calls the handler directly at 10 units in from the top-left corner, past the raycast check,
    // to show that the handler itself also ignores the tap.
    Tap(*t, *t, {-290, 90});
    EXPECT_FALSE(called);
    t->IsHandleHref = true;
    // The trailing space makes this a different string from the one already set, so the check does
    // not rest on what assigning an equal text does.
    t->SetText("<a href=x>go</a> ");
    EXPECT_TRUE(t->IsRaycastLocationValid({0, 0}, nullptr));
    EXPECT_EQ(t->outputText(), "go ");
}

TEST_F(RichTextTest, EmojiTableLoadsOnceAndReadsNumbersAsTexts) {
    const auto& index = EmojiConfigUtils::EmojiIndex();
    EmojiConfigUtils::EmojiIndex();
    MakeText<EmojiText>("[ok]")->Rebuild();
    // Two direct lookups and one rebuilt text share a single load.
    EXPECT_EQ(tableLoads, 1);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_FLOAT_EQ(index.at("[smile]").x, 0.25f);
    EXPECT_FLOAT_EQ(index.at("[ok]").size, 0.0625f);
    // An empty table also stays loaded.
    EmojiConfigUtils::Clear();
    // The loader now returns an empty byte vector, not nullopt. The count of 2 below shows that an
    // empty result is cached like a full one and is not loaded again at the next lookup.
    tableJson.clear();
    EXPECT_TRUE(EmojiConfigUtils::EmojiIndex().empty());
    EmojiConfigUtils::EmojiIndex();
    EXPECT_EQ(tableLoads, 2);
}

TEST_F(RichTextTest, NeutralisedChatShowsMarkupAsTypedAndKeepsEmoji) {
    auto* t = MakeText<EmojiText>("");
    t->IsHandleHref = true;
    std::string typed = "[smile]<a href=evil>x</a><color=red>y</color>";
    t->SetText(Widgets::NeutraliseMarkup(typed));
    const auto& m = Mesh(t);
    EXPECT_TRUE(t->hrefInfos().empty());
    // Equal strings mean that no markup was taken out of the neutralised text.
    EXPECT_EQ(t->outputText(), t->text());
    // The font must know the zero-width space, or it could show up as a missing glyph in the chat
    // line.
    EXPECT_TRUE(t->font()->HasCharacter(U'\u200B'));
    EXPECT_NE(m[2].uv1, glm::vec2(0.0f));  // the emoji is still drawn
}

TEST_F(RichTextTest, EmojiQuadsDrawFromTheMaterialsEmojiSheet) {
    auto* sheet = engine::New<engine::Texture2D>(2, 2);
    // The whole sheet is red, so the check does not depend on which texel is sampled.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) sheet->SetPixel(x, y, Color(1, 0, 0, 1));
    sheet->Apply();
    auto* material = engine::New<engine::Material>();
    material->SetTexture("_EmojiTex", sheet);
    auto* t = MakeText<EmojiText>("[ok]", {200, 60});
    t->SetFontSize(40);
    t->SetMaterial(material);
    Step();
    const auto& m = t->mesh().vertices;
    ASSERT_EQ(m.size(), 4u);
    // The quad's centre in screen pixels (the canvas is an overlay of the screen's size).
    glm::vec2 centre = glm::vec2(t->transform()->position()) + glm::vec2(m[0].position + m[2].position) * 0.5f;
    engine::RenderTexture& screen = engine::RenderPipeline::Get().screen();
    // Indexes the buffer by row times width plus column, with the quad's centre cut to whole
    // pixels. The limits below leave room for blending and filtering.
    engine::Color32 px = screen.colorBuffer()[size_t(centre.y) * size_t(screen.width()) + size_t(centre.x)];
    EXPECT_GT(px.r, 200);
    EXPECT_LT(px.g, 40);
}

// ---- TextPic ----

class TextPicTest : public RichTextTest {
protected:
    void SetUp() override {
        RichTextTest::SetUp();
        // An unknown name gives nullopt instead of a number; the test of the destroyed image uses
        // this to get an image without a sprite.
        TextPic::IconSource() = [](const std::string& name) -> std::optional<int32_t> {
            if (name == "coin") return 7;
            if (name == "gem") return 8;
            return std::nullopt;
        };
        // Answers within the call, so a test can read the sprite right after SetText. The requests
        // list shows which icons were asked for and in what order.
        UITools::SpriteSource() = [this](int32_t type, int32_t id, std::function<void(engine::Sprite*)> cb, bool unload) {
            requests.push_back({type, id});
            EXPECT_TRUE(unload);
            auto* s = engine::Sprite::Create(nullptr, {0, 0, 32, 32}, {0.5f, 0.5f});
            s->SetName(id == 7 ? "coin" : "gem");
            cb(s);
        };
    }
    std::vector<std::pair<int32_t, int32_t>> requests;
};

TEST_F(TextPicTest, QuadsTakePooledImagesAndATextWithoutQuadsDisablesThem) {
    engine::GameObject* go = MakeRect("Notice", canvas->transform());
    RT(go)->SetSizeDelta({600, 200});
    // Made before TextPic is added, so that the text finds an image among its children and takes
    // it as the first of its pool instead of making one.
    engine::GameObject* child = MakeRect("Pic", go->transform());
    auto* first = child->AddComponent<engine::Image>();
    auto* t = go->AddComponent<TextPic>();
    t->SetFontSize(20);
    t->SetText("a<quad name=coin size=24 width=1 /> b <quad name=gem size=50% width=1 />");
    ASSERT_EQ(t->imagesPool().size(), 2u);
    EXPECT_EQ(t->imagesPool()[0].get(), first);
    auto* second = t->imagesPool()[1].get();
    EXPECT_EQ(second->transform()->parent(), go->transform());
    EXPECT_EQ(RT(child)->sizeDelta(), glm::vec2(24, 24));
    EXPECT_EQ(second->rectTransform()->sizeDelta(), glm::vec2(20, 20));
    EXPECT_EQ(first->sprite()->name(), "coin");
    EXPECT_EQ(second->sprite()->name(), "gem");
    EXPECT_EQ(requests, (std::vector<std::pair<int32_t, int32_t>>{{1, 7}, {1, 8}}));
    // The placeholder collapses to a point under the image, placed from its bottom-left.
    std::vector<UIVertex> plain = PlainMesh("a<quad name=coin size=24 width=1 /> b <quad name=gem size=50% width=1 />");
    const auto& m = Mesh(t);
    // Quad 0 is "a" and quad 1 the start of the placeholder, vertices 4 to 7. Its corners share
    // one point, so it has no area and draws nothing.
    EXPECT_EQ(m[4].position, m[7].position);
    EXPECT_EQ(m[5].position, m[4].position);
    // plain[7] is the bottom-left corner of the placeholder's first glyph. For a size of 24 the
    // image sits 0.625 * 24 = 15 to its right and 10 above it.
    EXPECT_EQ(first->rectTransform()->anchoredPosition(), glm::vec2(plain[7].position.x + 0.625f * 24, plain[7].position.y + 10));
    // The same text again asks no new sprite; a text without quads disables both images.
    t->SetVerticesDirty();
    EXPECT_EQ(requests.size(), 2u);
    t->SetText("plain");
    // Images no longer needed are disabled but stay in the pool, so a later text with quads can
    // use them again.
    EXPECT_FALSE(first->enabled());
    EXPECT_FALSE(second->enabled());
}

TEST_F(TextPicTest, ADestroyedPoolImageIsReplaced) {
    auto* t = MakeText<TextPic>("<quad name=coin size=24 width=1 />");
    ASSERT_EQ(t->imagesPool().size(), 1u);
    // Destroys the image behind the text's back, leaving a dead reference in the pool. The next
    // SetText must replace that entry; the size of 1 below shows that it does not add a second one
    // beside it.
    engine::DestroyImmediate(t->imagesPool()[0]->gameObject());
    t->SetText("x<quad name=nothing size=10 width=1 />");
    ASSERT_EQ(t->imagesPool().size(), 1u);
    ASSERT_TRUE(t->imagesPool()[0]);
    EXPECT_EQ(t->imagesPool()[0]->sprite(), nullptr);  // unknown name: no sprite, still shown
    EXPECT_TRUE(t->imagesPool()[0]->enabled());
    EXPECT_EQ(t->imagesPool()[0]->rectTransform()->sizeDelta(), glm::vec2(10, 10));
}

TEST_F(TextPicTest, LinkOverTwoLinesRaisesTheEventAndTheFunctionOnce) {
    auto* t = MakeText<TextPic>("read <a href=https://example.org/n>the\nnotice</a>");
    std::vector<std::string> events;
    int calls = 0;
    t->onHrefClick().AddListener([&](const std::string& s) { events.push_back(s); });
    t->luaFunction = [&](const std::string& name, glm::vec2 centre, glm::vec3, glm::vec2 rectCentre) {
        ++calls;
        EXPECT_EQ(name, "https://example.org/n");
        EXPECT_EQ(rectCentre, glm::vec2(0, 0));
        // The function gets the centre of the box that was tapped, here the one on the second
        // line, not the centre of the whole link.
        EXPECT_EQ(centre, t->hrefInfos()[0].boxes[1].center());
    };
    // The link boxes come from building the mesh, so this has to run before they are read.
    Mesh(t);
    ASSERT_EQ(t->hrefInfos()[0].boxes.size(), 2u);
    Tap(*t, *t, t->hrefInfos()[0].boxes[1].center());
    EXPECT_EQ(events, std::vector<std::string>{"https://example.org/n"});
    EXPECT_EQ(calls, 1);
}

}  // namespace
