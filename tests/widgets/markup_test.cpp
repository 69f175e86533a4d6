// The rich texts' markup scanners: the same matches as the patterns they stand for (checked with
// std::regex on short random texts), and a mebibyte of hostile text through the components.
#include <random>
#include <regex>

#include <gtest/gtest.h>

#include "engine/text/utf16.h"
#include "tests/engine/ui/ui_fixture.h"
#include "widgets/href_markup.h"
#include "widgets/mesh_effects.h"
#include "widgets/text_pic.h"
#include "widgets/widget_types.h"

namespace {

constexpr size_t kMiB = 1 << 20;

// Random texts made of the pieces a pattern cares about, so that near misses are common.
std::vector<std::string> RandomTexts(std::vector<std::string> pieces, int count, int maxPieces) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, maxPieces);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string t;
        for (int n = length(rng); n > 0; --n) t += pieces[pick(rng)];
        texts.push_back(std::move(t));
    }
    return texts;
}

std::string Repeat(std::string_view piece, size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// Texts of quad tags with parts missing or numbers malformed, between bits of noise.
std::vector<std::string> RandomQuadTexts(int count) {
    const std::vector<std::string> numbers = {"24", "1.5", ".5", "50%", "0", "1.", "", "1.2", "1.2.3", "%", "3%%", "a", " 2"};
    const std::vector<std::string> noise = {"a", " ", "\n", "<", "\xC3\xA9", "/>", "size=", " />", "<quad"};
    std::mt19937 rng(7);
    auto chance = [&](int percent) { return int(rng() % 100) < percent; };
    auto any = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string t;
        for (int n = int(rng() % 5); n > 0; --n) {
            if (chance(70)) t += "<quad name=";
            for (int k = int(rng() % 3); k > 0; --k) t += any(noise);
            if (chance(80)) t += " size=" + any(numbers);
            if (chance(80)) t += " width=" + any(numbers);
            if (chance(80)) t += " />";
            for (int k = int(rng() % 3); k > 0; --k) t += any(noise);
        }
        texts.push_back(std::move(t));
    }
    return texts;
}

TEST(Markup, QuadTagsAreThoseOfThePattern) {
    const std::regex pattern(R"(<quad name=([\s\S]+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?) />)");
    for (const std::string& text : RandomQuadTexts(4000)) {
        SCOPED_TRACE(text);
        std::vector<Widgets::QuadTag> tags = Widgets::FindQuadTags(text);
        size_t k = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it, ++k) {
            ASSERT_LT(k, tags.size());
            EXPECT_EQ(tags[k].pos, size_t(it->position(0)));
            EXPECT_EQ(tags[k].len, size_t(it->length(0)));
            EXPECT_EQ(tags[k].name, (*it)[1].str());
            EXPECT_EQ(tags[k].size, (*it)[2].str());
            EXPECT_EQ(tags[k].width, (*it)[3].str());
        }
        EXPECT_EQ(tags.size(), k);
    }
}

TEST(Markup, ColourTagsAreThoseOfThePattern) {
    const std::regex pattern("(color=#[a-f0-9]{6,8})", std::regex::icase);
    for (const std::string& text :
         RandomTexts({"color=#", "CoLoR=#", "color=", "#", "c", "a", "F", "0", "9", "g", " ", "ff00aa", "\xC3\xA9"}, 4000, 12)) {
        SCOPED_TRACE(text);
        std::vector<std::pair<size_t, size_t>> expected;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
            expected.emplace_back(size_t(it->position(0)), size_t(it->length(0)));
        EXPECT_EQ(Widgets::FindColorTags(text), expected);
    }
}

TEST(Markup, LinksReduceAsThePatternDoes) {
    const std::regex pattern(R"(<a href=([^>\n\s]+)>([\s\S]*?)(</a>))");
    for (const std::string& text :
         RandomTexts({"<a href=", "x", "y", ">", "</a>", " ", "\n", "<", "a", "\xC3\xA9", "\xF0\x9F\x98\x80", "</"}, 4000, 14)) {
        SCOPED_TRACE(text);
        std::string expected;
        std::vector<Widgets::HrefInfo> expectedLinks;
        size_t last = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
            expected.append(text, last, size_t(it->position(0)) - last);
            int units = int(engine::text::Utf16Length(expected));
            std::string label = (*it)[2].str();
            expectedLinks.push_back({4 * units, 4 * (units + int(engine::text::Utf16Length(label))) - 1, (*it)[1].str(), {}});
            expected += label;
            last = size_t(it->position(0) + it->length(0));
        }
        expected.append(text, last);
        std::vector<Widgets::HrefInfo> links;
        EXPECT_EQ(Widgets::ReduceHrefs(text, links), expected);
        ASSERT_EQ(links.size(), expectedLinks.size());
        for (size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].startIndex, expectedLinks[i].startIndex);
            EXPECT_EQ(links[i].endIndex, expectedLinks[i].endIndex);
            EXPECT_EQ(links[i].name, expectedLinks[i].name);
        }
    }
}

// Bytes of a label can join its neighbours' into one character once the tags are gone; the
// link's indices count the shown text's characters, never past its end.
TEST(Markup, LinksCountTheShownTextWhereLabelBytesJoinTheirNeighbours) {
    struct Case {
        const char* text;
        const char* shown;
        int start, end;
    } cases[] = {
        {"\xE2<a href=x>\x82\xAC" "b</a>", "\xE2\x82\xAC" "b", 4, 7},  // a stray lead byte before the label
        {"<a href=x>a\xE2</a>\x82\xAC", "a\xE2\x82\xAC", 0, 7},       // the label ends in a lead byte
        {"\xF0<a href=x>\x9F\x98\x80</a>!", "\xF0\x9F\x98\x80!", 8, 7},  // the whole label joins the character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Widgets::HrefInfo> links;
        std::string shown = Widgets::ReduceHrefs(c.text, links);
        EXPECT_EQ(shown, c.shown);
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].startIndex, c.start);
        EXPECT_EQ(links[0].endIndex, c.end);
        EXPECT_LE(links[0].endIndex + 1, int(4 * engine::text::Utf16Length(shown)));
    }
}

class HostileMarkup : public ui_testing::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        RegisterWidgetTypes();
        canvas = MakeCanvas();
        TextPic::IconSource() = [](const std::string&) { return std::optional<int32_t>(); };
    }
    void TearDown() override {
        TextPic::IconSource() = nullptr;
        UIFixture::TearDown();
    }
    TextPic* MakeTextPic() {
        engine::GameObject* go = MakeRect("Notice", canvas->transform());
        return go->AddComponent<TextPic>();
    }
    size_t EnabledImages(TextPic* t) {
        size_t n = 0;
        for (const auto& img : t->imagesPool()) n += img && img->enabled();
        return n;
    }
    engine::Canvas* canvas = nullptr;
};

TEST_F(HostileMarkup, AMebibyteOfUnfinishedTagsAndLinks) {
    TextPic* t = MakeTextPic();
    // One tag left open before a mebibyte of text.
    t->SetText("<quad name=" + Repeat("x", kMiB));
    EXPECT_EQ(EnabledImages(t), 0u);
    // The first tag lacks its width; a whole tag a mebibyte later closes one long tag.
    const std::string filler = Repeat("text ", kMiB);
    t->SetText("<quad name=a size=24 />" + filler + "<quad name=b size=12 width=12 />");
    ASSERT_EQ(EnabledImages(t), 1u);
    EXPECT_EQ(t->imagesPool()[0]->rectTransform()->sizeDelta(), glm::vec2(12, 12));
    // Every tag's rest comes before the openings.
    t->SetText(Repeat(" size=1 width=1 />", kMiB / 2) + Repeat("<quad name=", kMiB / 2));
    EXPECT_EQ(EnabledImages(t), 0u);
    // Links that never close stay as written.
    const std::string links = Repeat("<a href=x>", kMiB);
    t->SetText(links);
    EXPECT_EQ(t->outputText(), links);
    EXPECT_TRUE(t->hrefInfos().empty());
    // Two of them closed at the very end: the first takes everything up to the close.
    t->SetText(links + "</a>");
    ASSERT_EQ(t->hrefInfos().size(), 1u);
    EXPECT_EQ(t->outputText().size(), links.size() - 10);
}

TEST_F(HostileMarkup, AMebibyteOfNearColourTags) {
    // Outside the canvas: only the tags are rewritten, no mebibyte is laid out.
    engine::GameObject* go = MakeRect("Line");
    auto* text = go->AddComponent<engine::Text>();
    text->SetSupportRichText(true);
    text->SetColor({1, 1, 1, 0.5f});
    const std::string near = Repeat("color=#abcde ", kMiB);
    text->SetText(near + "color=#FF0000");
    go->AddComponent<TextAlphaAdapter>();
    Step();
    EXPECT_EQ(text->text(), near + "color=#FF00007f");
}

}  // namespace
