#include "core/player_prefs.h"
#include "engine/settings.h"
#include "tests/support/world_fixture.h"

namespace {

using engine::text::DateTime;
using Json = PlayerPrefsX::Json;

class PlayerPrefsTest : public testing_support::WorldFixture {
protected:
    // Puts the virtual clock at a local time.
    void SetLocal(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
        clock.SetUtc(DateTime::Make(y, mo, d, h, mi, s, ms)->ToUnixMillis() - clock.LocalOffsetMillis());
    }
    engine::Settings& store = engine::Settings::Instance();
};

TEST_F(PlayerPrefsTest, ValuesAreStoredAsJsonText) {
    const std::string setting = R"({"GraphicLevel":2,"LanguageType":"Korean"})";
    PlayerPrefsX::Set("GameSetting", setting);
    // A text is a JSON string, so JSON turned into text first is stored doubly encoded.
    EXPECT_EQ(store.GetString("GameSetting"), R"("{\"GraphicLevel\":2,\"LanguageType\":\"Korean\"}")");
    auto back = PlayerPrefsX::Get("GameSetting");
    ASSERT_TRUE(back && back->is_string());
    EXPECT_EQ(back->get<std::string>(), setting);

    Json records = Json::array({{{"zone", 3}, {"level", 40}}, {{"zone", 7}, {"level", 1}}});
    PlayerPrefsX::Set("LoginRecord", records);
    EXPECT_EQ(store.GetString("LoginRecord"), R"([{"zone":3,"level":40},{"zone":7,"level":1}])");
    auto list = PlayerPrefsX::Get("LoginRecord");
    ASSERT_TRUE(list && list->is_array());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_TRUE((*list)[1]["zone"].is_number_integer() && !(*list)[1]["zone"].is_number_unsigned());
    EXPECT_EQ((*list)[1]["zone"].get<int64_t>(), 7);

    PlayerPrefsX::Set("n", 1.5);
    EXPECT_TRUE(PlayerPrefsX::Get("n")->is_number_float());
    PlayerPrefsX::Set("flag", true);
    EXPECT_EQ(store.GetString("flag"), "true");

    EXPECT_FALSE(PlayerPrefsX::Get("absent"));
    store.SetString("nul", "null");
    EXPECT_FALSE(PlayerPrefsX::Get("nul"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Json.Deserialize"));
    store.SetString("bad", "{oops");
    EXPECT_THROW(PlayerPrefsX::Get("bad"), nlohmann::json::parse_error);

    EXPECT_TRUE(PlayerPrefsX::HasKey("flag"));
    PlayerPrefsX::DeleteKey("flag");
    EXPECT_FALSE(PlayerPrefsX::HasKey("flag"));
}

TEST_F(PlayerPrefsTest, NewDayBeginsJustAfterMidnight) {
    EXPECT_TRUE(PlayerPrefsX::ChecIsNewDayByKey("tick"));

    SetLocal(2026, 3, 10, 23, 59, 0);
    PlayerPrefsX::SaveNowTickByKey("tick");
    EXPECT_EQ(store.GetString("tick"), std::to_string(DateTime::Make(2026, 3, 10, 23, 59, 0)->Ticks()));
    EXPECT_FALSE(PlayerPrefsX::ChecIsNewDayByKey("tick"));
    SetLocal(2026, 3, 10, 23, 59, 59, 999);
    EXPECT_FALSE(PlayerPrefsX::ChecIsNewDayByKey("tick"));
    SetLocal(2026, 3, 11, 0, 0, 0);
    EXPECT_FALSE(PlayerPrefsX::ChecIsNewDayByKey("tick"));  // exactly midnight is not later
    clock.Advance(1);
    EXPECT_TRUE(PlayerPrefsX::ChecIsNewDayByKey("tick"));

    SetLocal(2026, 3, 11, 0, 1, 0);
    PlayerPrefsX::SaveNowTickByKey("tick");
    SetLocal(2026, 3, 11, 23, 59, 59, 999);
    EXPECT_FALSE(PlayerPrefsX::ChecIsNewDayByKey("tick"));
    SetLocal(2026, 3, 12, 0, 0, 0, 1);
    EXPECT_TRUE(PlayerPrefsX::ChecIsNewDayByKey("tick"));

    store.SetString("tick", "abc");
    EXPECT_FALSE(PlayerPrefsX::ChecIsNewDayByKey("tick"));
    store.SetString("tick", "99999999999999999999");
    EXPECT_FALSE(PlayerPrefsX::ChecIsNewDayByKey("tick"));
    store.SetString("tick", "-5");
    EXPECT_THROW(PlayerPrefsX::ChecIsNewDayByKey("tick"), std::out_of_range);
}

TEST_F(PlayerPrefsTest, DailyFlagComparesTheWholeDate) {
    SetLocal(2026, 5, 20, 8, 0, 0);
    EXPECT_FALSE(DailyFlag::HasFlag("sign"));
    DailyFlag::SetFlag("sign");
    EXPECT_EQ(store.GetString("sign"), "2026-05-20");
    EXPECT_TRUE(DailyFlag::HasFlag("sign"));
    SetLocal(2026, 5, 21, 0, 0, 0);
    EXPECT_FALSE(DailyFlag::HasFlag("sign"));

    // Day 60 of 2019 and day 60 of 2020 are different days.
    store.SetString("old", "2019-03-01");
    SetLocal(2020, 2, 29, 12, 0, 0);
    EXPECT_FALSE(DailyFlag::HasFlag("old"));
    SetLocal(2020, 3, 1, 12, 0, 0);
    EXPECT_FALSE(DailyFlag::HasFlag("old"));
    SetLocal(2019, 3, 1, 23, 59, 59);
    EXPECT_TRUE(DailyFlag::HasFlag("old"));
    store.SetString("old", "not a date");
    EXPECT_FALSE(DailyFlag::HasFlag("old"));
}

TEST_F(PlayerPrefsTest, SecondsToMidnight) {
    SetLocal(2026, 5, 20, 23, 59, 59, 500);
    EXPECT_EQ(DailyFlag::ZeroClickRemained(), 0);
    SetLocal(2026, 5, 20, 0, 0, 0);
    EXPECT_EQ(DailyFlag::ZeroClickRemained(), 86400);
    SetLocal(2026, 5, 20, 12, 0, 0, 1);
    EXPECT_EQ(DailyFlag::ZeroClickRemained(), 43199);
    EXPECT_EQ(DailyFlag::BeginTime.ToString("yyyy-MM-dd HH:mm").value(), "1970-01-01 00:00");
}

}  // namespace
