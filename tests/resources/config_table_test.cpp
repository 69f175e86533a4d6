/*
 * Checks configuration tables parsed from JSON in which each member is a column and cell i of the
 * columns makes up row i. Rows are reached in two ways: the Use methods and iteration refill one
 * row shared by the table, while the Get methods return a row of its own. The tests pin down which
 * duplicate wins, how cells convert, and which cases give an empty result and which raise
 * ConfigError. LogCapture is created before the call whose message it has to record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/log.h"
#include "resources/config_table.h"
#include "resources/json_manager.h"

using namespace ClientFramework;

namespace {

std::unique_ptr<ConfigTable> Table(std::string_view text) {
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void. A
    // failed parse is reported with its text.
    auto table = JsonManager::Parse2Table(text);
    EXPECT_TRUE(table) << text;
    return table;
}

std::vector<int32_t> RowIds(ConfigTable& table) {
    std::vector<int32_t> ids;
    // The id is copied out at once, since the loop hands out the same row object each time with
    // new cells.
    for (ConfigRow& row : table.Iterate()) ids.push_back(row.GetInt("id"));
    return ids;
}

}  // namespace

// IndexOf, and UseRow with it, searches from the last row; GetRow searches from the first. Id 7
// stands at 0 and 2, so UseRow gives "c" and GetRow gives "a". An unknown id gives a null pointer
// from one and an empty optional from the other.
TEST(ConfigTable, DuplicateIdsUseRowTakesLastGetRowTakesFirst) {
    auto table = Table(R"({"id":[7,3,7],"name":["a","b","c"]})");
    ASSERT_EQ(table->Count(), 3);
    EXPECT_EQ(table->IndexOf(7), 2);
    EXPECT_EQ(table->IndexOf(3), 1);
    EXPECT_EQ(table->IndexOf(4), -1);
    EXPECT_EQ(table->UseRow(7)->Get<std::string>("name"), "c");
    auto first = table->GetRow(7);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Get<std::string>("name"), "a");
    EXPECT_FALSE(table->GetRow(5));
    EXPECT_EQ(table->UseRow(5), nullptr);
}

TEST(ConfigTable, SharedRowIsRefilledByEveryAccessButGetRowIsIndependent) {
    auto table = Table(R"({"id":[1,2,3],"v":[10,20,30]})");
    ConfigRow* a = table->UseRow(1);
    ConfigRow* b = table->UseRow(3);
    EXPECT_EQ(a, b);
    // a was fetched for id 1 but reads 30: it is the same object as b, refilled with the row of id
    // 3. Code that needs two rows at once has to take copies.
    EXPECT_EQ(a->GetInt("v"), 30);

    ConfigRow kept = table->GetRowByIndex(1);
    table->UseRowByIndex(0);
    EXPECT_EQ(kept.GetInt("v"), 20);
    // The access by index 0 refilled the shared row behind b, so it reads 10 now, while the copy
    // kept its 20.
    EXPECT_EQ(b->GetInt("v"), 10);
    // GetRow leaves the shared row alone.
    table->GetRow(2);
    EXPECT_EQ(b->GetInt("v"), 10);

    // A handed-out row keeps its cells after the table takes new data.
    std::string_view next = R"({"id":[9],"v":[90]})";
    table->ResetData(JsonManager::DeserializeTable(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(next.data()), next.size())));
    EXPECT_EQ(kept.GetInt("v"), 20);
    EXPECT_EQ(table->UseRow(9)->GetInt("v"), 90);
    EXPECT_EQ(table->IndexOf(1), -1);
}

TEST(ConfigTable, EmptyAndMissingIdColumns) {
    auto empty = Table(R"({"id":[],"x":[]})");
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_TRUE(RowIds(*empty).empty());
    EXPECT_EQ(empty->UseRow(0), nullptr);

    engine::LogCapture log;
    auto noId = Table(R"({"x":[1,2]})");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "数据表中没有id列！！"));
    // The id column alone sets the row count, so the two cells in "x" make no rows.
    EXPECT_EQ(noId->Count(), 0);
    EXPECT_EQ(noId->IndexOf(1), -1);
    EXPECT_FALSE(noId->GetRow(1));
    EXPECT_TRUE(RowIds(*noId).empty());
    EXPECT_EQ(noId->GetId(0), 0);
}

TEST(ConfigTable, GetIdConvertsAndGuardsTheIndex) {
    // The last id is 2 to the power of 32, whose lower 32 bits are all zero.
    auto table = Table(R"({"id":[5,-6,4294967296]})");
    EXPECT_EQ(table->GetId(0), 5);
    EXPECT_EQ(table->GetId(1), -6);
    // An index outside the table gives 0 and does not raise, so 0 alone does not prove that a row
    // exists.
    EXPECT_EQ(table->GetId(-1), 0);
    EXPECT_EQ(table->GetId(table->Count()), 0);
    // An id outside 32 bits matches no 32-bit query and cannot be converted.
    EXPECT_THROW(table->GetId(2), ConfigError);
    // Cutting the large id down to 32 bits would turn it into 0 and find row 2 here; the search
    // has to compare the full value.
    EXPECT_EQ(table->IndexOf(0), -1);
    EXPECT_EQ(table->IndexOf(int32_t(4294967296LL & 0xffffffff)), -1);
}

TEST(ConfigTable, NonIntegerIdCellsRaiseWhenTheSearchMeetsThem) {
    // Mixed id column: the backward search meets the text only when no later row matched.
    auto table = Table(R"({"id":[1,"2",3]})");
    EXPECT_EQ(table->IndexOf(3), 2);
    EXPECT_THROW(table->IndexOf(1), ConfigError);
    // The forward search meets 1 at index 0, before the text. Looking for 3 from the front passes
    // the text first and raises.
    EXPECT_EQ(table->GetRow(1)->GetInt("id"), 1);
    EXPECT_THROW(table->GetRow(3), ConfigError);
    EXPECT_THROW(Table(R"({"id":[1.5]})")->IndexOf(1), ConfigError);
}

TEST(ConfigTable, IterateWalksEveryRowThroughTheSharedRowOnce) {
    auto table = Table(R"({"id":[4,5,6],"n":["x","y","z"]})");
    EXPECT_EQ(RowIds(*table), (std::vector<int32_t>{4, 5, 6}));

    // A range can be walked once only: asking for begin() again raises, even though the table has
    // not changed.
    auto range = table->Iterate();
    std::vector<const ConfigRow*> seen;
    for (ConfigRow& row : range) seen.push_back(&row);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_THROW(range.begin(), ConfigError);
}

// Columns are filled in order, so the failing access to row 1 writes id 2 and a 20, stops at
// "short", which has a single cell, and never reaches "z". The shared row is left half filled
// after the error.
TEST(ConfigTable, RowOutsideAColumnRaisesAfterAPartialRefill) {
    auto table = Table(R"({"id":[1,2],"a":[10,20],"short":[1],"z":[5,6]})");
    EXPECT_NO_THROW(table->UseRowByIndex(0));
    EXPECT_THROW(table->UseRowByIndex(1), ConfigError);
    ConfigRow& row = table->UseRowByIndex(0);
    EXPECT_THROW(table->UseRowByIndex(1), ConfigError);
    EXPECT_TRUE(row.Contains("a"));
    EXPECT_EQ(row.GetInt("a"), 20);
    EXPECT_FALSE(row.Contains("short"));
    EXPECT_FALSE(row.Contains("z"));
    // An independent row fails on the same gap; it is not returned with the cell missing.
    EXPECT_THROW(table->GetRowByIndex(1), ConfigError);
    EXPECT_THROW(table->UseRowByIndex(-1), ConfigError);
    EXPECT_THROW(table->UseRowByIndex(2), ConfigError);
    // Iterating reaches the bad row and raises there.
    std::vector<int32_t> ids;
    EXPECT_THROW(
        for (ConfigRow& r : table->Iterate()) ids.push_back(r.GetInt("id")), ConfigError);
    // Row 0 was delivered before the error, so work done for earlier rows stays done.
    EXPECT_EQ(ids, std::vector<int32_t>{1});
}

TEST(ConfigRow, GetIntConversionTable) {
    auto table = Table(R"({"id":[1],
        "int":[12],"text":["12"],"spaced":[" -7 "],"half":[2.5],"half2":[3.5],"neg":[-2.5],
        "near":[2147483647.4],"t":[true],"f":[false],"nul":[null],
        "big":[2147483648],"small":[-2147483649],"bigReal":[2147483647.5],"word":["12a"],
        "empty":[""],"bigText":["2147483648"],"list":[[1]],"obj":[{"a":1}]})");
    ConfigRow& row = table->UseRowByIndex(0);
    struct Case {
        const char* column;
        int32_t expected;
    };
    // A missing column and a null cell both convert to 0; empty text, tested below, raises
    // instead.
    for (const Case& c : {Case{"missing", 0}, Case{"int", 12}, Case{"text", 12}, Case{"spaced", -7},
                          Case{"half", 2}, Case{"half2", 4}, Case{"neg", -2}, Case{"near", 2147483647},
                          Case{"t", 1}, Case{"f", 0}, Case{"nul", 0}})
        EXPECT_EQ(row.GetInt(c.column), c.expected) << c.column;
    for (const char* column : {"big", "small", "bigReal", "word", "empty", "bigText", "list", "obj"})
        EXPECT_THROW(row.GetInt(column), ConfigError) << column;
}

TEST(ConfigRow, CellKindsAndGet) {
    auto table = Table(R"({"id":[1,2],
        "name":["caf\u00e9 \"q\"", null],
        "mixed":[3, "x"],
        "real":[1.0, 2.25],
        "flag":[true, false],
        "list":[[1,2,3], null],
        "nested":[[1,[2,3],{"k":"v"}], []],
        "obj":[{"a":1,"b":[true],"a":2}, {}]})");
    ConfigRow& row = table->UseRowByIndex(0);
    EXPECT_EQ(row.Get<std::string>("name"), "café \"q\"");
    EXPECT_EQ(row.Get<int64_t>("mixed"), 3);
    // A number written as 1.0 stays a real and is not turned into an integer.
    EXPECT_EQ(row["real"].Kind(), ConfigValueKind::Real);
    EXPECT_EQ(row.Get<double>("real"), 1.0);
    EXPECT_EQ(row.Get<bool>("flag"), true);
    EXPECT_EQ(row["missing"].Kind(), ConfigValueKind::Null);
    // An absent column gives an empty result, whereas a cell of another kind raises, as the next
    // checks show.
    EXPECT_FALSE(row.Get<std::string>("missing"));
    EXPECT_FALSE(row.Get<ConfigValue>("missing"));
    // A cell of another kind raises.
    EXPECT_THROW(row.Get<std::string>("mixed"), ConfigError);
    EXPECT_THROW(row.Get<ConfigList>("name"), ConfigError);
    EXPECT_THROW(row.GetList("name"), ConfigError);

    auto list = row.GetList("list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*list)[i].Kind(), ConfigValueKind::Integer);
        EXPECT_EQ((*list)[i].AsInteger(), int64_t(i + 1));
    }
    auto nested = row.GetList("nested");
    ASSERT_TRUE(nested);
    ASSERT_EQ(nested->size(), 3u);
    EXPECT_EQ((*nested)[1].AsList()[1].AsInteger(), 3);
    EXPECT_EQ((*nested)[2].AsObject().Find("k")->AsText(), "v");
    EXPECT_EQ(row["nested"].ToJson().dump(), R"([1,[2,3],{"k":"v"}])");
    ConfigObject obj = *row.Get<ConfigObject>("obj");
    // Both members named "a" are kept and counted, which makes 3; only the lookup by name settles
    // on the last.
    EXPECT_EQ(obj.size(), 3u);
    EXPECT_EQ(obj.Find("a")->AsInteger(), 2);  // a repeated member: the last one counts

    ConfigRow& second = table->UseRowByIndex(1);
    EXPECT_EQ(second.Get<std::string>("mixed"), "x");
    EXPECT_FALSE(second.Get<std::string>("name"));
    // A null cell still counts as present, so Contains cannot tell whether Get will return a
    // value.
    EXPECT_TRUE(second.Contains("name"));
    // An empty list is a list without elements, unlike null, for which GetList returns nothing.
    EXPECT_TRUE(second.GetList("nested")->empty());
    EXPECT_EQ(second.Get<ConfigObject>("obj")->size(), 0u);
}

TEST(ConfigRow, GetListOnAbsentOrNullLogsAndGivesNothing) {
    auto table = Table(R"({"id":[1],"list":[null]})");
    ConfigRow& row = table->UseRowByIndex(0);
    engine::LogCapture log;
    // Absent and null are logged with the column's name and do not raise; only a cell of another
    // kind does.
    EXPECT_FALSE(row.GetList("nope"));
    EXPECT_FALSE(row.GetList("list"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "nope Can't convert to array."));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "list Can't convert to array."));
}

TEST(ConfigRow, AddClearAndEnumeration) {
    auto table = Table(R"({"id":[1],"a":["x"]})");
    ConfigRow& row = table->UseRowByIndex(0);
    row.Add("extra", ConfigValue::Integer(5));
    EXPECT_EQ(row.GetInt("extra"), 5);
    // A name already in the row is refused, whether it came from the table or from an earlier Add.
    EXPECT_THROW(row.Add("a", ConfigValue()), ConfigError);
    EXPECT_THROW(row.Add("extra", ConfigValue()), ConfigError);
    ASSERT_EQ(row.Count(), 3u);
    // Cells keep their order: the table's columns first, id and a, then the added one at index 2.
    EXPECT_EQ(row.NameAt(2), "extra");
    // Empties only the row object; the table keeps its columns, so the next access brings id and a
    // back.
    row.Clear();
    EXPECT_EQ(row.Count(), 0u);
    EXPECT_FALSE(row.Contains("a"));
    // The next access refills it without the added cell.
    table->UseRowByIndex(0);
    EXPECT_EQ(row.Count(), 2u);
    EXPECT_FALSE(row.Contains("extra"));
}
