/*
 * Packs three of the text tables into one bundle and checks what LanguageService returns and logs
 * for known, unknown and unreadable texts. SetUp has the bundle loaded before a test first calls
 * Instance(), because that call reads the tables and logs one error per unreadable one. Lookups go
 * by text type and id, and formatting builds on the same lookup. The language list, the default
 * language and the instance are static, so both SetUp and TearDown clear the instance.
 */
#include <gtest/gtest.h>

#include "core/debug_log.h"
#include "resources/language_service.h"
#include "tests/resources/resource_fixture.h"

namespace {

class LanguageServiceTest : public testing_support::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        LanguageService::ClearIfAny();
        LanguageService::Languages = {"Chinese"};
        LanguageService::Default = "Chinese";
        // Hint holds two placeholders for the formatting test, Interface repeats id 5, and Item is
        // present but has no content, which differs from a table that is absent.
        auto& m = Start({{"lua_config_string",
                          {{"StringConfig_Hint.json.bytes", R"({"id": [1, 2], "string": ["Hello {0} and {1}", "Plain"]})"},
                           {"StringConfig_Interface.json.bytes", R"({"id": [5, 5], "string": ["OK", "Later"]})"},
                           {"StringConfig_Item.json.bytes", ""}}}});
        m.LoadAssetBundleAsync("lua_config_string", "", LoadedABType::RESIDENT, nullptr);
        StepUntilIdle();
        // Drops whatever the loading logged, so that the error counts in the tests start from
        // zero.
        log.Clear();
    }
    void TearDown() override {
        LanguageService::ClearIfAny();
        DebugLog::ResetState();
        ResourceFixture::TearDown();
    }
    // Six tables are missing and one is empty: seven errors per reading of all tables.
    static constexpr size_t kUnreadable = 7;
};

TEST_F(LanguageServiceTest, TextsByTypeAndId) {
    LanguageService& texts = LanguageService::Instance();
    EXPECT_EQ(texts.Language(), "Chinese");
    // The first Instance() call read the tables, hence seven errors already, before a text is
    // asked for.
    EXPECT_EQ(log.Count("Localization Files Not Found :"), kUnreadable);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Localization Files Not Found :string/StringConfig_Dialogue"));
    EXPECT_EQ(texts.GetFromFile(TextType::HINT, 2), "Plain");
    EXPECT_EQ(texts.GetFromFile(TextType::INTERFACE, 5), "OK");  // a repeated id keeps its first text

    struct Case {
        TextType type;
        int32_t id;
        std::string warning;
    };
    const Case cases[] = {
        {TextType::DESC, 1, "Localization Type Not Found : DESC"},
        {TextType::BATTLE, 1, "Localization Type Not Found : BATTLE"},
        {TextType::ARENA, 1, "Localization Type Not Found : ARENA"},
        {TextType::NPC, 1, "Localization Type Not Found : NPC"},
        {TextType::ZORBEGG, 1, "Localization Type Not Found : ZORBEGG"},
        {TextType::ITEM, 1, "Localization Type Not Found : ITEM"},  // empty table file
        {TextType::HINT, 99, "HINT Localization ID Not Found : 99"},
    };
    // An unreadable table and an unknown id both give the same text; the single warning tells them
    // apart.
    for (const Case& c : cases) {
        log.Clear();
        EXPECT_EQ(texts.GetFromFile(c.type, c.id), "ERROR_TEXT") << c.warning;
        EXPECT_EQ(log.Count(c.warning), 1u) << c.warning;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.warning));
    }
    // Passing a third argument does not change the result for a missing id.
    EXPECT_EQ(texts.GetFromFile(TextType::HINT, 99, "fallback"), "ERROR_TEXT");
    // Find reports a miss as nullopt instead of an error text, and leaves the placeholders
    // unfilled.
    EXPECT_EQ(texts.Find(TextType::HINT, 1), std::optional<std::string>("Hello {0} and {1}"));
    EXPECT_EQ(texts.Find(TextType::HINT, 99), std::nullopt);
}

TEST_F(LanguageServiceTest, FormattedTexts) {
    DebugLog::SetEnableState(true, false);
    LanguageService& texts = LanguageService::Instance();
    EXPECT_EQ(texts.GetFromFileWithParam(TextType::HINT, 1, "you", 3), "Hello you and 3");
    log.Clear();
    // Text 1 needs {0} and {1}, so one argument is too few: the caller gets a marked text naming
    // type and id, not an exception.
    EXPECT_EQ(texts.GetFromFileWithParam(TextType::HINT, 1, "you"), "<color=red>GetFromFileWithParam Error:HINT,1</color>");
    EXPECT_EQ(log.Count("GetFromFileWithParam Error:HINT,1 ["), 1u);
    EXPECT_EQ(texts.GetFromFileWithParam(TextType::HINT, 42, "x"), "ERROR_TEXT");
}

TEST_F(LanguageServiceTest, LanguageAndClearRereadTheTables) {
    LanguageService& texts = LanguageService::Instance();
    log.Clear();
    // A language outside Languages is logged but still taken over, into Default as well, and the
    // tables are reread within the call.
    texts.SetLanguage("Klingon");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Invalid Language Klingon"));
    EXPECT_EQ(LanguageService::Default, "Klingon");
    EXPECT_EQ(texts.Language(), "Klingon");
    EXPECT_EQ(log.Count("Localization Files Not Found :"), kUnreadable);

    log.Clear();
    texts.Clear();
    // Clear itself reads nothing; the next Instance() does.
    EXPECT_EQ(log.Count("Localization Files Not Found :"), 0u);
    LanguageService& again = LanguageService::Instance();
    EXPECT_EQ(log.Count("Localization Files Not Found :"), kUnreadable);
    EXPECT_EQ(again.Language(), "Klingon");  // Default survives Clear
    EXPECT_EQ(again.GetFromFile(TextType::HINT, 2), "Plain");
    EXPECT_NE(&again, &texts);
    EXPECT_EQ(texts.GetFromFile(TextType::HINT, 2), "ERROR_TEXT");  // a forgotten instance is an empty shell
}

}  // namespace
