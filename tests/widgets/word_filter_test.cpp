/*
 * Runs the word filter against word tables packed into a test bundle: matching, masking, the
 * non-text check, failed loads and a fresh start. A case installs its table with LoadWords and
 * then calls Initialize, which builds the matcher; before that call, and again after Release, no
 * word matches. The filter is one shared instance, so the fixture releases it on both sides of a
 * case to keep words from leaking into the next.
 */
#include "widgets/word_filter.h"

#include <gtest/gtest.h>

#include "tests/resources/resource_fixture.h"

namespace {

class WordFilterTest : public testing_support::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        WordFilter::Instance().Release();
    }
    void TearDown() override {
        WordFilter::Instance().Release();
        ResourceFixture::TearDown();
    }
    // A launch cycle's configuration bundle holding the word table.
    void LoadWords(const std::string& table) {
        auto& m = Start({{"lua_config_normal", {{"BadWords.json.bytes", table}}}});
        m.LoadAssetBundleAsync("lua_config_normal", "", LoadedABType::RESIDENT, nullptr);
        // The bundle loads asynchronously, so frames run until nothing is pending; only then can
        // Initialize find the table.
        StepUntilIdle();
    }
};

TEST_F(WordFilterTest, FiltersTheWordsOfTheTable) {
    // "bad" is a prefix of "badword", and the last entry is empty; neither keeps the start from
    // succeeding.
    LoadWords(R"({"id": [1, 2, 3, 4, 5], "string": ["bad", "badword", "cheater", "坏蛋", ""]})");
    WordFilter& filter = WordFilter::Instance();
    EXPECT_FALSE(filter.HasFilterWord("bad"));  // no matcher before the start
    EXPECT_EQ(filter.Filter("bad"), "bad");
    ASSERT_TRUE(filter.Initialize());
    EXPECT_TRUE(filter.HasFilterWord("a BADWORD here"));
    EXPECT_FALSE(filter.HasFilterWord("good"));
    // The longer word wins: "badword" becomes seven stars, not "***word". The mask counts
    // characters, not UTF-8 bytes, so the two Chinese characters give two stars.
    EXPECT_EQ(filter.Filter("Cheater, badword, 坏蛋!"), "*******, *******, **!");
    EXPECT_EQ(filter.Filter("so bad", char32_t(35)), "so ###");
    EXPECT_EQ(filter.Filter("so bad", U'\u2605'), "so \u2605\u2605\u2605");
    EXPECT_TRUE(filter.HasNontext("bad boy"));
    // A listed word that is pure text is not reported, so this check does not depend on the table.
    EXPECT_FALSE(filter.HasNontext("坏蛋"));
    filter.Release();
    EXPECT_FALSE(filter.HasFilterWord("bad"));
    EXPECT_TRUE(filter.HasNontext("?"));  // the non-text rule needs no words
}

TEST_F(WordFilterTest, UnreadableTablesAreLoggedAndKeepTheWordsBefore) {
    struct Case {
        std::string table;
        bool bundled;
        std::string found;  // a word added before any failure
    };
    // In order: no bundle at all, JSON that does not parse, and a number among the strings.
    const Case cases[] = {
        {"", false, ""},
        {"{broken", true, ""},
        {R"({"id": [1, 2, 3], "string": ["early", 7, "late"]})", true, "early"},
    };
    for (const Case& c : cases) {
        if (c.bundled)
            LoadWords(c.table);
        else
            Start({});
        // Cleared after loading, so that the error found below comes from Initialize itself.
        log.Clear();
        EXPECT_FALSE(WordFilter::Instance().Initialize()) << c.table;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[WordFilter]")) << c.table;
        if (!c.found.empty()) {
            // Words go in one by one, so "early" stays although the call fails at 7, and "late" is
            // not reached.
            EXPECT_TRUE(WordFilter::Instance().HasFilterWord(c.found));
        }
        EXPECT_FALSE(WordFilter::Instance().HasFilterWord("late"));
        AssetBundleModule::GetInst()->AssetBundleModuleReset();
    }
}

TEST_F(WordFilterTest, ANewStartReadsTheTableAfresh) {
    LoadWords(R"({"id": [1], "string": ["old"]})");
    ASSERT_TRUE(WordFilter::Instance().Initialize());
    EXPECT_TRUE(WordFilter::Instance().HasFilterWord("old"));
    // The reset: the filter released, the bundles dropped; then a content update and a new start.
    WordFilter::Instance().Release();
    AssetBundleModule::GetInst()->AssetBundleModuleReset();
    LoadWords(R"({"id": [1], "string": ["new"]})");
    ASSERT_TRUE(WordFilter::Instance().Initialize());
    EXPECT_TRUE(WordFilter::Instance().HasFilterWord("new"));
    // The second start replaces the words; it does not add to them.
    EXPECT_FALSE(WordFilter::Instance().HasFilterWord("old"));
}

}  // namespace
