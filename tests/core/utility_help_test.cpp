/*
 * Pins down the exact results of the formatting, parsing, file-reading and tree-walking helpers.
 * One duration table feeds six formatter calls per row, so the differences between the formats can
 * be read across a line. Bad input is handled in two ways, by exceptions or by a logged error with
 * a fallback result, and the tests check which one applies. Dates that fall back to the present
 * are tested under a virtual clock, and the tree walk uses the world fixture and its log.
 */
#include <filesystem>
#include <fstream>

#include "core/utility_help.h"
#include "tests/support/world_fixture.h"

namespace {

// One input with its expected text from each formatter; the fields are in the order of the calls
// in the loop below.
struct DurationCase {
    int32_t seconds;
    // Hours appear only from 3600 s on and days only from 86400 s on. The day is not padded: 90061
    // s gives 1:01:01:01.
    const char* colon;
    const char* colonWords;
    const char* letters;
    // Zero units at the end are left out, so 3600 is just "1h" and 0 gives an empty string.
    const char* noEmptyTail;
    // Keeps the two largest units. Without the flag the hour has no letter, so 3725 s reads "12m",
    // meaning 1 hour and 2 minutes; with the flag it is "1h2m".
    const char* twoUnits;
    const char* twoUnitsWords;
};

TEST(UtilityHelpTexts, DurationTable) {
    const DurationCase cases[] = {
        {3725, "01:02:05", "01h02m05s", "1h2m5s", "1h2m5s", "12m", "1h2m"},
        {59, "00:59", "00m59s", "0m59s", "59s", "59", "59s"},
        {90061, "1:01:01:01", "1d01h01m01s", "1d1h1m1s", "1d1h1m1s", "11", "1d1h"},
        {3600, "01:00:00", "01h00m00s", "1h0m0s", "1h", "10m", "1h0m"},
        {60, "01:00", "01m00s", "1m0s", "1m", "1m0", "1m0s"},
        {125, "02:05", "02m05s", "2m5s", "2m5s", "2m5", "2m5s"},
        {5, "00:05", "00m05s", "0m5s", "5s", "5", "5s"},
        {0, "00:00", "00m00s", "0m0s", "", "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithDHMS_colon(c.seconds, false), c.colon) << c.seconds;
        EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithDHMS_colon(c.seconds, true), c.colonWords) << c.seconds;
        EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithDHMS(c.seconds), c.letters) << c.seconds;
        EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithChineseDHMS(c.seconds), c.noEmptyTail) << c.seconds;
        EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithHMS(c.seconds, false), c.twoUnits) << c.seconds;
        EXPECT_EQ(UtilityHelp::GetDetailTimeSringWithHMS(c.seconds, true), c.twoUnitsWords) << c.seconds;
    }
}

TEST(UtilityHelpTexts, NumbersAndLimits) {
    // A zero total gives 0 instead of a division, and ratios are clamped to 0..1: 7 of 5 gives 1.
    EXPECT_FLOAT_EQ(UtilityHelp::GetPercent(5, 0), 0.0f);
    EXPECT_FLOAT_EQ(UtilityHelp::GetPercent(7, 5), 1.0f);
    EXPECT_FLOAT_EQ(UtilityHelp::GetPercent(1, 4), 0.25f);
    EXPECT_FLOAT_EQ(UtilityHelp::GetPercent(-1.0f, 4.0f), 0.0f);
    // Channels are written in hex without padding, as FF, 0 and 10, so the length of the text
    // varies.
    EXPECT_EQ(UtilityHelp::RGB16Str(255, 0, 16), "FF010");
    EXPECT_EQ(UtilityHelp::RGBColor(255, 0, 51), glm::vec4(1.0f, 0.0f, 0.2f, 1.0f));
    std::string out;
    // Each of these characters takes 3 bytes in UTF-8: three make 9 and fit into 10, a fourth
    // would make 12. The cut falls between characters, and the out parameter gets the same text.
    EXPECT_EQ(UtilityHelp::GetStringByteLenWithMaxLen("一二三四五", 10, &out), "一二三");
    EXPECT_EQ(out, "一二三");
    EXPECT_EQ(UtilityHelp::GetStringByteLenWithMaxLen("abc", 10), "abc");
    // The result counts characters; in UTF-8 this text has 8 bytes.
    EXPECT_EQ(UtilityHelp::GetStringByteLen("中文ab"), 4);
    std::vector<int32_t> values{3, 9, -2};
    EXPECT_EQ(UtilityHelp::GetMaxValueFromList(&values), 9);
    EXPECT_EQ(UtilityHelp::GetMd5Hash(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(UtilityHelpTexts, PeriodsAndDates) {
    engine::LogCapture log;
    // The unit letter scales to seconds, 2 * 86400 here, and a number without a letter is already
    // seconds. Malformed text gives 0 and does not throw.
    EXPECT_EQ(UtilityHelp::GetPeriodSeconds("2D"), 172800);
    EXPECT_EQ(UtilityHelp::GetPeriodSeconds("12h"), 43200);
    EXPECT_EQ(UtilityHelp::GetPeriodSeconds("30m"), 1800);
    EXPECT_EQ(UtilityHelp::GetPeriodSeconds("90"), 90);
    EXPECT_EQ(UtilityHelp::GetPeriodSeconds("--"), 0);
    EXPECT_EQ(UtilityHelp::GetPeriodSeconds("5x"), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GetPeriodSeconds:Input string was not in a correct format."));

    auto dt = UtilityHelp::ConvertDateTime("2018-5-1", "12:30:15");
    EXPECT_EQ(dt.ToString("yyyy-MM-dd HH:mm:ss").value(), "2018-05-01 12:30:15");
    // This overload keeps the date of its first argument and replaces only the time.
    EXPECT_EQ(UtilityHelp::ConvertDateTime(dt, "08:01:02").ToString("yyyy-MM-dd HH:mm:ss").value(), "2018-05-01 08:01:02");
    // A date that does not exist and a part that is not a number raise different exception types.
    EXPECT_THROW(UtilityHelp::ConvertDateTime("2018-2-30", "1:1:1"), std::out_of_range);
    EXPECT_THROW(UtilityHelp::ConvertDateTime("2018-x-1", "1:1:1"), std::invalid_argument);

    // The call below falls back to the current time, so the clock must be in place first for both
    // readings to agree.
    engine::VirtualClock clock(1546300800000);  // 2019-01-01 00:00 UTC
    engine::ScopedClock scoped(clock);
    // A time without seconds is logged as an error and yields the current UTC time.
    auto now = UtilityHelp::ConvertDateTime("2018-5-1", "12:30");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ConvertDateTime : 2018-5-1  12:30"));
    EXPECT_EQ(now, engine::text::DateTime::UtcNow());
    // The origin on the local clock (UTC+8 by default).
    EXPECT_EQ(UtilityHelp::GetLocalDTBySec(3600).ToString("yyyy-MM-dd HH:mm").value(), "1970-01-01 09:00");
}

TEST(UtilityHelpFiles, ReadsTextAndBytes) {
    auto dir = testing_support::MakeTempDir();
    auto write = [&](const char* name, std::string bytes) {
        // Binary mode keeps the bytes as given, and the stream closes at the end of the statement,
        // before the file is read.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    std::string bom = write("bom.txt", "\xEF\xBB\xBFhi");
    // A UTF-16 little-endian mark followed by U+4E2D; reading converts it to the UTF-8 bytes E4 B8
    // AD.
    std::string utf16 = write("u16.txt", std::string("\xFF\xFE\x2D\x4E", 4));
    EXPECT_EQ(UtilityHelp::ReadAllBytes(bom), (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(UtilityHelp::ReadAllBytes(utf16), (std::vector<uint8_t>{0xE4, 0xB8, 0xAD}));
    // The raw reader keeps the 3-byte mark, so 3 + 2 bytes come back.
    EXPECT_EQ(UtilityHelp::ReadAllBytes2(bom).size(), 5u);
    EXPECT_TRUE(UtilityHelp::CheckFileExists(bom));
    EXPECT_FALSE(UtilityHelp::CheckFileExists((dir / "none").string()));
    EXPECT_FALSE(UtilityHelp::CheckFileExists(dir.string()));
    EXPECT_THROW(UtilityHelp::ReadAllBytes2((dir / "none").string()), std::runtime_error);
    std::filesystem::remove_all(dir);
}

class UtilityHelpWorld : public testing_support::WorldFixture {};

TEST_F(UtilityHelpWorld, WalksTheTree) {
    using engine::GameObject;
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    b->transform()->SetParent(a->transform());
    GameObject* c = GameObject::Create("C");
    c->transform()->SetParent(b->transform());
    GameObject* d = GameObject::Create("D");
    d->transform()->SetParent(a->transform());
    std::vector<std::string> order;
    // The walk starts with the object itself and finishes B's subtree before moving on to D.
    UtilityHelp::ForeachChildDo(a, [&](GameObject* go) { order.push_back(go->name()); });
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D"}));
    UtilityHelp::SetChildrenActive(a, false);
    // C is a grandchild, and activeSelf is its own flag, so the call must have reached it directly
    // rather than only through an inactive parent.
    EXPECT_FALSE(c->activeSelf());
    UtilityHelp::ForeachChildDo(nullptr, nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "ForeachChildDo"));
    EXPECT_THROW(UtilityHelp::Assert(false), std::logic_error);
}

}  // namespace
