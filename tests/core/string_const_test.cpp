#include <filesystem>
#include <fstream>
#include <optional>

#include "core/player_prefs.h"
#include "core/string_const.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "tests/support/world_fixture.h"

namespace {

using engine::SystemLanguage;

class StringConstTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        StringConst::Reset();
        engine::Resources::ClearCache();
    }
    void TearDown() override {
        StringConst::Reset();
        engine::Resources::ClearCache();
        WorldFixture::TearDown();
    }
    void Arrange(const char* saved, SystemLanguage system, std::optional<std::string> list) {
        if (saved) PlayerPrefsX::Set("GameSetting", std::string(R"({"GraphicLevel":2,"LanguageType":")") + saved + "\"}");
        engine::DeviceProfile p = engine::Application::profile();
        p.systemLanguage = system;
        engine::Application::SetProfile(p);
        if (list) {
            auto dir = std::filesystem::path(engine::Application::dataPath()) / "Resources";
            std::filesystem::create_directories(dir);
            std::ofstream(dir / "CSLangType.txt", std::ios::binary) << *list;
        }
    }
};

TEST_F(StringConstTest, LanguageChoiceTable) {
    struct Case {
        const char* saved;
        SystemLanguage system;
        std::optional<std::string> list;
        const char* chosen;
        const char* error;  // a fragment of the one error expected, or none
    };
    const std::string all = "Chinese;English;ChineseTraditional;Korean";
    const Case cases[] = {
        {"Korean", SystemLanguage::English, all, "Korean", nullptr},
        {"Japanese", SystemLanguage::English, all, "Chinese", "m_NowLanguage[Japanese] can't find in m_CSLanguageTypeList,set m_CSLanguageTypeList[0] to NowLanguage->[Chinese]"},
        {nullptr, SystemLanguage::ChineseSimplified, "English;Chinese", "Chinese", nullptr},
        {nullptr, SystemLanguage::ChineseTraditional, " English;ChineseTraditional\n", "ChineseTraditional", nullptr},
        {nullptr, SystemLanguage::French, "English;Chinese", "English", "systemLanguage[French] can't find in m_CSLanguageTypeList,set m_CSLanguageTypeList[0] to NowLanguage->[English]"},
        {"Korean", SystemLanguage::English, std::nullopt, "Korean", "Resources.Load Error : can't find CSLanguageTypeFileName[CSLangType]"},
        {nullptr, SystemLanguage::Korean, std::nullopt, "", "Resources.Load Error : can't find CSLanguageTypeFileName[CSLangType]"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        log.Clear();
        Arrange(c.saved, c.system, c.list);
        EXPECT_FALSE(StringConst::CSLanguageTypeList());
        EXPECT_EQ(StringConst::GetNowLanguage(), c.chosen) << (c.saved ? c.saved : "-");
        size_t errors = 0;
        for (const auto& line : log.Lines()) errors += line.level == engine::LogLevel::Error;
        EXPECT_EQ(errors, c.error ? 1u : 0u) << c.chosen;
        if (c.error) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.error)) << c.error;
        }
    }
}

TEST_F(StringConstTest, TextsInTheChosenLanguage) {
    Arrange("Korean", SystemLanguage::English, "Chinese;English;ChineseTraditional;Korean");
    EXPECT_EQ(StringConst::GetText(106).value(), "확인");
    EXPECT_EQ(StringConst::GetText(301).value(), " {0:0.00}MB 업데이트 파일이 확인되었습니다.\nWIFI환경에서 이용해주세요!");
    EXPECT_EQ(StringConst::GetText(110).value(), "캐시를 삭제하시겠습니까??");
    EXPECT_FALSE(StringConst::GetText(999));
    EXPECT_EQ(StringConst::CSLanguageTypeList()->size(), 4u);

    // Every table holds the same ids.
    const auto& dict = StringConst::LanguageDict();
    ASSERT_EQ(dict.size(), 4u);
    for (const auto& [language, table] : dict) {
        EXPECT_EQ(table.size(), 24u) << language;
        for (const auto& [id, text] : dict.at("English")) EXPECT_TRUE(table.count(id)) << language << id;
    }
    EXPECT_EQ(dict.at("Chinese").at(110), "是否清除本地缓存??");
    EXPECT_EQ(dict.at("ChineseTraditional").at(104), "連接伺服器中...");
    EXPECT_EQ(dict.at("English").at(210), "Other\nDownloads");
    EXPECT_EQ(dict.at("English").at(101),
              "The client version number does not match or the channel number is not found:\n Url[{0}]\nClient.version[{1}],Channel[{2}]");
}

TEST_F(StringConstTest, FallbacksAndReset) {
    // No list and nothing saved: nothing chosen, English texts, and the next call tries again.
    Arrange(nullptr, SystemLanguage::Korean, std::nullopt);
    EXPECT_EQ(StringConst::GetNowLanguage(), "");
    EXPECT_EQ(StringConst::GetText(104).value(), "Connecting...");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "找不到语言配置：,使用默认语言配置:English"));
    EXPECT_EQ(log.Count("Resources.Load Error"), 2u);
    StringConst::GetNowLanguage();
    EXPECT_EQ(log.Count("Resources.Load Error"), 3u);

    // Listed and saved, but without a built-in table.
    StringConst::Reset();
    log.Clear();
    engine::Resources::ClearCache();
    Arrange("Japanese", SystemLanguage::Korean, "Japanese;English");
    EXPECT_EQ(StringConst::GetText(106).value(), "CONFIRM");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "找不到语言配置：Japanese,使用默认语言配置:English"));

    StringConst::Reset();
    EXPECT_FALSE(StringConst::CSLanguageTypeList());
    engine::Resources::ClearCache();
    Arrange("English", SystemLanguage::Korean, "Korean;English");
    EXPECT_EQ(StringConst::GetNowLanguage(), "English");
    EXPECT_EQ(StringConst::CSLanguageTypeList()->front(), "Korean");
}

}  // namespace
