/*
 * Exercises the JSON layer from raw bytes through decoding and parsing to column tables, typed
 * values and serialized text. Table parsing fills typed columns, and rows are read through one row
 * object that moves from row to row. Failures surface in different ways, which the tests pin down:
 * Parse2Table and DeserializeFile log and return nothing, ParseConfigRows raises on malformed text
 * only once iteration starts, and Deserialize logs for null but throws for malformed or wrongly
 * shaped text. A LogCapture has to exist before the call whose messages it checks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/log.h"
#include "resources/json_manager.h"
#include "resources/json_serialization.h"
#include "resources/text_decode.h"
#include "resources/ui_ab_config.h"

using namespace ClientFramework;
using engine::LogLevel;

namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Writes the byte order mark and then each 16-bit unit in the chosen order: U+4E2D becomes 2D 4E
// after FF FE, or 4E 2D after FE FF. Surrogate pairs pass through as two units.
std::vector<uint8_t> Utf16(std::u16string_view text, bool bigEndian) {
    std::vector<uint8_t> out = bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
    for (char16_t c : text) {
        uint8_t hi = uint8_t(c >> 8), lo = uint8_t(c & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

const char* kNullError = "Json.Deserialize出错，得到null，请检查配置格式！！";

}  // namespace

TEST(Parse2Table, FailuresAreLoggedAndGiveNothing) {
    struct Case {
        const char* text;
        const char* logged;
    };
    // Blank and empty text count as null and share its message, whereas wrong shapes name what is
    // wrong, down to the column. The 30-digit integer is refused as malformed, unlike the 20-digit
    // one further down, which is still read as a real.
    for (const Case& c : {Case{R"({"id":[1,2)", "malformed"}, Case{"null", kNullError}, Case{"  ", kNullError}, Case{"", kNullError},
                          Case{R"([{"id":1}])", "not an array"}, Case{R"({"id":5})", "column \"id\""},
                          Case{R"({"id":[1],"x":null})", "column \"x\""}, Case{R"({"id":[1]} trailing)", "malformed"},
                          Case{R"({"id":[123456789012345678901234567890]})", "malformed"}}) {
        engine::LogCapture log;
        EXPECT_EQ(JsonManager::Parse2Table(std::string_view(c.text)), nullptr) << c.text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "[JsonManager.Parse2Table]")) << c.text;
    }
    // A named table is named in the error.
    engine::LogCapture log;
    // One byte with no terminator, so the length can only come from the span.
    const uint8_t bad[] = {'{'};
    EXPECT_EQ(JsonManager::Parse2Table(std::span<const uint8_t>(bad), "ui/LanguageType"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "[JsonManager.Parse2Table]ui/LanguageType: malformed JSON"));
    // An empty table gives no rows (it never reaches the parser).
    int rows = 0;
    for (auto& row : JsonManager::ParseConfigRows(std::span<const uint8_t>())) {
        (void)row;
        ++rows;
    }
    EXPECT_EQ(rows, 0);
}

TEST(Parse2Table, ByteOrderMarksAndIllFormedUtf8) {
    const std::u16string text = u"{\"id\":[1],\"name\":[\"\u4e2d\u6587\"]}";
    std::vector<std::vector<uint8_t>> inputs = {Utf16(text, false), Utf16(text, true)};
    std::vector<uint8_t> utf8bom = {0xEF, 0xBB, 0xBF};
    for (uint8_t b : Bytes("{\"id\":[1],\"name\":[\"中文\"]}")) utf8bom.push_back(b);
    inputs.push_back(utf8bom);
    // The UTF-32 little-endian mark FF FE 00 00 begins with the UTF-16 one, so a decoder has to
    // test for the longer mark first or it would read this input as UTF-16. The upper two bytes of
    // each unit are zero because every character in the text lies below U+10000.
    std::vector<uint8_t> utf32 = {0xFF, 0xFE, 0, 0};
    for (char16_t c : text) utf32.insert(utf32.end(), {uint8_t(c & 0xFF), uint8_t(c >> 8), 0, 0});
    inputs.push_back(utf32);
    for (auto& bytes : inputs) {
        auto table = JsonManager::Parse2Table(std::span<const uint8_t>(bytes));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->UseRow(1)->Get<std::string>("name"), "中文");
    }

    // A stray byte reads as U+FFFD instead of failing the whole table.
    std::vector<uint8_t> bad = Bytes("{\"id\":[1],\"name\":[\"a\xFF" "b\"]}");
    auto table = JsonManager::Parse2Table(std::span<const uint8_t>(bad));
    ASSERT_TRUE(table);
    // The literal is split before b because the hex escape would otherwise swallow it as another
    // digit.
    EXPECT_EQ(table->UseRow(1)->Get<std::string>("name"), "a\xEF\xBF\xBD" "b");
}

TEST(Parse2Table, RepeatedColumnKeepsTheLastAndHugeIntegersBecomeReals) {
    // The later column replaces the earlier one entirely, even with cells of another kind, so the
    // row counts id, a and b.
    auto table = JsonManager::Parse2Table(std::string_view(R"({"id":[1],"a":[1],"b":[2],"a":["late"]})"));
    ASSERT_TRUE(table);
    ConfigRow& row = table->UseRowByIndex(0);
    EXPECT_EQ(row.Count(), 3u);
    EXPECT_EQ(row.Get<std::string>("a"), "late");

    // This is 2^64 - 1, past the signed 64-bit range but within the unsigned one; such a value is
    // kept as a real, at the cost of exact digits.
    auto big = JsonManager::Parse2Table(std::string_view(R"({"id":[1],"u":[18446744073709551615]})"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->UseRowByIndex(0)["u"].Kind(), ConfigValueKind::Real);
}

TEST(Parse2Table, ColumnStoreSwitchesToMixedCellsWithoutLosingValues) {
    // Each column starts typed from its first cell and turns mixed at the first other kind.
    auto table = JsonManager::Parse2Table(std::string_view(
        R"({"id":[1,2,3,4],"a":[1,2.5,"t",null],"b":[0.5,7,[1],true],"c":["x","y",{"k":1},3]})"));
    ASSERT_TRUE(table);
    std::vector<std::string> dumped;
    for (ConfigRow& row : table->Iterate())
        dumped.push_back(row["a"].ToJson().dump() + "," + row["b"].ToJson().dump() + "," + row["c"].ToJson().dump());
    // Column b begins with a real, yet 7 comes back as 7 and not 7.0, so the switch to mixed cells
    // preserves each cell's kind as well as its value.
    EXPECT_EQ(dumped, (std::vector<std::string>{R"(1,0.5,"x")", R"(2.5,7,"y")", R"("t",[1],{"k":1})", "null,true,3"}));
}

TEST(ParseConfigRows, YieldsEveryRowInTheSharedRow) {
    std::vector<UIABConfigClass> entries;
    const ConfigRow* shared = nullptr;
    for (ConfigRow& row : JsonManager::ParseConfigRows(
             Bytes(R"({"id":[3,1],"ab_name":["ui_a","ui_b"],"asset_name":["A","B"]})"))) {
        if (!shared) shared = &row;
        EXPECT_EQ(&row, shared);
        // Values are copied out here because the next step moves the same row object on to other
        // cells.
        entries.emplace_back(row.GetInt("id"), *row.Get<std::string>("ab_name"), *row.Get<std::string>("asset_name"));
    }
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].ID(), 1);
    EXPECT_EQ(entries[1].ABName(), "ui_b");
    EXPECT_EQ(entries[1].AssetName(), "B");
    EXPECT_EQ(shared, &JsonManager::SharedTable().UseRowByIndex(0));
}

TEST(ParseConfigRows, LazyFailuresAndEmptyResults) {
    engine::LogCapture log;
    int rows = 0;
    // The text holds a name column, so any yielded row would raise the count; zero proves that a
    // missing id column stops iteration before the first row.
    for (ConfigRow& row : JsonManager::ParseConfigRows(Bytes(R"({"name":["a"]})"))) rows += row.Contains("name");
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "数据表中没有id列！！"));

    for (ConfigRow& row : JsonManager::ParseConfigRows(Bytes("null"))) rows += row.Contains("id");
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, kNullError));

    // Malformed text raises at the first step, not at the call.
    auto range = JsonManager::ParseConfigRows(Bytes("{broken"));
    EXPECT_THROW(range.begin(), ConfigFormatError);
    EXPECT_THROW(range.begin(), ConfigError);  // and cannot restart

    // The range owns its bytes: a temporary buffer is safe.
    std::vector<int32_t> ids;
    {
        std::string text = R"({"id":[5,6]})";
        auto lazy = JsonManager::ParseConfigRows(Bytes(text));
        // Overwritten before the first step, so 5 and 6 can only come from the bytes held by the
        // range.
        text.assign(text.size(), 'x');
        for (ConfigRow& row : lazy) ids.push_back(row.GetInt("id"));
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 6}));
}

TEST(JsonManager, SerializeIsCompactOrderedAndUnescaped) {
    // Json keeps insertion order, so zeta precedes alpha, while the std::map below comes out
    // sorted by key.
    Json value = Json::object();
    value["zeta"] = "中文";
    value["alpha"] = nullptr;
    value["n"] = {1, 2.5, true};
    EXPECT_EQ(JsonManager::Serialize(value), R"({"zeta":"中文","alpha":null,"n":[1,2.5,true]})");
    EXPECT_EQ(JsonManager::Serialize(std::map<std::string, int>{{"b", 2}, {"a", 1}}), R"({"a":1,"b":2})");
    // The library's default dump throws on invalid UTF-8; here the stray byte is written as U+FFFD
    // instead.
    EXPECT_EQ(JsonManager::Serialize(std::string("x\xFFy")), "\"x\xEF\xBF\xBDy\"");
    // Round trip keeps the member order.
    EXPECT_EQ(JsonManager::Serialize(*JsonManager::Deserialize<Json>(R"({"b":1,"a":{"d":2,"c":3}})")),
              R"({"b":1,"a":{"d":2,"c":3}})");
}

TEST(JsonManager, DeserializeNullMalformedAndBytes) {
    engine::LogCapture log;
    EXPECT_FALSE(JsonManager::Deserialize<Json>("null"));
    EXPECT_EQ(log.Count(kNullError), 1u);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_FALSE((JsonManager::Deserialize<std::map<std::string, int>>("")));
    EXPECT_EQ(log.Count(kNullError), 2u);
    EXPECT_THROW(JsonManager::Deserialize<Json>("{oops"), nlohmann::json::exception);
    EXPECT_THROW(JsonManager::Deserialize<std::vector<int>>(R"({"a":1})"), nlohmann::json::exception);

    auto map = JsonManager::Deserialize<Json>(R"({"i":9007199254740993,"r":2.0,"s":"t"})");
    ASSERT_TRUE(map);
    // 2^53 + 1 is the first whole number a double cannot hold, so this fails if integers pass
    // through a real on the way.
    EXPECT_EQ((*map)["i"].get<int64_t>(), 9007199254740993);
    EXPECT_TRUE((*map)["r"].is_number_float());

    auto fromUtf16 = JsonManager::Deserialize<std::vector<std::string>>(std::span<const uint8_t>(Utf16(u"[\"\u00e9\"]", true)));
    ASSERT_TRUE(fromUtf16);
    EXPECT_EQ(fromUtf16->at(0), "é");
}

TEST(JsonManager, DeserializeFileLogsThePathThenTheFailure) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("json-manager-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    auto good = dir / "good.json", bad = dir / "bad.json", missing = dir / "missing.json";
    // Each temporary stream closes at the end of its statement, so the content is written out
    // before it is read back. The mark in front must be skipped for the array to parse.
    std::ofstream(good) << "\xEF\xBB\xBF[1,2,3]";
    std::ofstream(bad) << "[1,";

    EXPECT_EQ(JsonManager::DeserializeFile<std::vector<int>>(good), (std::vector<int>{1, 2, 3}));
    for (auto& path : {bad, missing}) {
        engine::LogCapture log;
        EXPECT_FALSE(JsonManager::DeserializeFile<Json>(path));
        // Exactly two lines are expected, the bare path and then the reason, both for a file that
        // cannot be parsed and for one that does not exist.
        auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u) << path;
        EXPECT_EQ(lines[0].level, LogLevel::Error);
        EXPECT_EQ(lines[0].text, path.string());
        EXPECT_EQ(lines[1].level, LogLevel::Error);
    }
    std::filesystem::remove_all(dir);
}

TEST(JsonSerializationHelpers, BitArrayFlagsHighestBitFirst) {
    // Index 0 is written last: bit 0 set among three gives 001, and reading 1100 back gives false,
    // false, true, true.
    JsonSerializationBitArray bits(std::vector<bool>{true, false, false});
    EXPECT_EQ(JsonManager::Serialize(bits), R"({"flags":"001"})");
    auto back = JsonManager::Deserialize<JsonSerializationBitArray>(R"({"flags":"001"})");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToBitArray(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(JsonManager::Deserialize<JsonSerializationBitArray>(R"({"flags":"1100"})")->ToBitArray(),
              (std::vector<bool>{false, false, true, true}));
}

TEST(JsonSerializationHelpers, MapsAndListsAsFields) {
    JsonSerialization<std::string, int> map(std::map<std::string, int>{{"a", 1}, {"b", 2}});
    EXPECT_EQ(JsonManager::Serialize(map), R"({"keys":["a","b"],"values":[1,2]})");
    // Pairs up to the shorter list.
    auto back = JsonManager::Deserialize<JsonSerialization<std::string, int>>(R"({"keys":["x","y","z"],"values":[7,8]})");
    ASSERT_TRUE(back);
    // z has no value to pair with and is dropped without an error, whereas a repeated key raises
    // instead of overwriting the earlier entry.
    EXPECT_EQ(back->ToDictionary(), (std::map<std::string, int>{{"x", 7}, {"y", 8}}));
    using Pairs = JsonSerialization<std::string, int>;
    EXPECT_THROW(JsonManager::Deserialize<Pairs>(R"({"keys":["x","x"],"values":[1,2]})"), std::invalid_argument);

    JsonSerialization<int> list(std::vector<int>{3, 4});
    EXPECT_EQ(JsonManager::Serialize(list), R"({"list":[3,4]})");
    EXPECT_EQ(JsonManager::Deserialize<JsonSerialization<int>>(R"({"list":[5]})")->ToList(), std::vector<int>{5});

    JsonWindowConfigNodeMList windows{{{"n", "t", 2, "s"}}};
    std::string text = JsonManager::Serialize(windows);
    EXPECT_EQ(text, R"({"functionNodeList":[{"Name":"n","Title":"t","Index":2,"ScriptString":"s"}]})");
    EXPECT_EQ(JsonManager::Deserialize<JsonWindowConfigNodeMList>(text)->functionNodeList.at(0).Index, 2);
    // Numbers the fields cannot hold raise like any wrongly shaped value, never cast blindly.
    for (const char* bad : {R"({"functionNodeList":[{"Index":1e41}]})", R"({"functionNodeList":[{"Index":2147483648}]})"})
        EXPECT_THROW(JsonManager::Deserialize<JsonWindowConfigNodeMList>(bad), nlohmann::json::out_of_range) << bad;
    // The range check covers list elements after the first, and dictionary keys too, not just
    // named fields. In the loop above, 2147483648 is one more than a 32-bit signed integer holds.
    EXPECT_THROW(JsonManager::Deserialize<JsonSerialization<int>>(R"({"list":[1, -1e41]})"), nlohmann::json::out_of_range);
    EXPECT_THROW((JsonManager::Deserialize<JsonSerialization<int, int>>(R"({"keys":[1e20],"values":[1]})")),
                 nlohmann::json::out_of_range);
    // A fraction within range is cut toward zero, so 3.9 gives 3, and the absent Name, Title and
    // ScriptString raise nothing.
    EXPECT_EQ(JsonManager::Deserialize<JsonWindowConfigNodeMList>(R"({"functionNodeList":[{"Index":3.9}]})")
                  ->functionNodeList.at(0).Index, 3);
}

TEST(TextDecode, SanitizeReplacesMaximalIllFormedSubparts) {
    struct Case {
        std::string in, out;
    };
    const std::string R = "\xEF\xBF\xBD";
    // E4 B8 is a cut-off start of a valid three-byte sequence and becomes one replacement. In ED
    // A0 80 the second byte cannot follow ED, since that would encode a surrogate, so each byte is
    // replaced on its own: three. F4 90 80 80 would lie past U+10FFFF and gives four the same way.
    for (const Case& c : {Case{"abc", "abc"}, Case{"\xC3\xA9", "\xC3\xA9"}, Case{"\xC3", R}, Case{"\xE4\xB8", R},
                          Case{"\xE4\xB8x", R + "x"}, Case{"\xC0\xAF", R + R}, Case{"\xED\xA0\x80", R + R + R},
                          Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, Case{"\xF4\x90\x80\x80", R + R + R + R}})
        EXPECT_EQ(SanitizeUtf8(c.in), c.out);
}

namespace {

// The table as {"column":[cells...]}, or the failure's message.
std::string TableOutcome(std::string_view text) {
    // Only ConfigError is turned into text; another exception type escapes and fails the test.
    // Ordered JSON keeps the columns in table order, so whole dumps can be compared as strings.
    try {
        auto data = JsonManager::DeserializeTable(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        if (!data) return "null";
        auto out = nlohmann::ordered_json::object();
        for (size_t c = 0; c < data->ColumnCount(); ++c) {
            auto cells = nlohmann::ordered_json::array();
            for (size_t r = 0; r < data->ColumnAt(c).size(); ++r) cells.push_back(data->Cell(c, r).ToJson());
            out[data->ColumnAt(c).name] = std::move(cells);
        }
        return out.dump();
    } catch (const ConfigError& e) {
        return e.what();
    }
}

std::string Nested(int depth, std::string_view inner = "1") {
    return std::string(size_t(depth), '[') + std::string(inner) + std::string(size_t(depth), ']');
}

}  // namespace

TEST(DeserializeTable, ReadsOrRejectsEveryShapeOfText) {
    const std::string kNumber = "malformed JSON: Problem while parsing a number";
    const std::string kString = "malformed JSON: Problem while parsing a string";
    const std::string kStructure =
        "malformed JSON: The JSON document has an improper structure: missing or superfluous commas, braces, missing keys, etc.";
    // The outer object and the column array add two levels to Nested. 2 + 1021 = 1023 open levels
    // are read, while 2 + 1022 = 1024 are refused, and 5000 shows that far deeper text ends in the
    // same error.
    const std::string kDepth = "malformed JSON: The JSON document was too deep (too many nested objects and arrays)";
    struct Case {
        std::string text;
        std::string outcome;
    };
    // The first case fixes where integers turn real: 9223372036854775807 stays whole, one more
    // becomes 9.223372036854776e+18, and one below the lowest signed value is refused. A token
    // that cannot begin a JSON value, such as .5 or +1, is a structure error, while a number that
    // starts well and then breaks, such as 1. or 01, is a number error.
    const std::vector<Case> cases = {
        // numbers: the kind each one keeps, and the checked number grammar
        {R"({"n":[0,-0,1.0,-1.5e3,9223372036854775807,-9223372036854775808,9223372036854775808,1E2]})", R"({"n":[0,0,1.0,-1500.0,9223372036854775807,-9223372036854775808,9.223372036854776e+18,100.0]})"},
        {R"({"n":[-9223372036854775809]})", kNumber},
        {R"({"n":[01]})", kNumber},
        {R"({"n":[1.]})", kNumber},
        {R"({"n":[.5]})", kStructure},
        {R"({"n":[-]})", kNumber},
        {R"({"n":[1e]})", kNumber},
        {R"({"n":[1e400]})", kNumber},
        {R"({"n":[+1]})", kStructure},
        {R"({"n":[12abc]})", kNumber},
        // literals, texts and escapes
        {R"({"l":[true,false,null,"",""]})", R"({"l":[true,false,null,"",""]})"},
        {R"({"l":[tru]})", "malformed JSON: Problem while parsing an atom starting with the letter 't'"},
        {R"({"l":[nul]})", "malformed JSON: Problem while parsing an atom starting with the letter 'n'"},
        {R"({"l":[truex]})", "malformed JSON: Problem while parsing an atom starting with the letter 't'"},
        {R"({"t":["\u00e9\ud83d\ude00\n\"\\\/"]})", "{\"t\":[\"é😀\\n\\\"\\\\/\"]}"},
        {R"({"t":["\ud800"]})", kString},
        {R"({"t":["\x"]})", kString},
        {"{\"t\":[\"a\tb\"]}", "malformed JSON: Within strings, some characters must be escaped, we found unescaped characters"},
        {R"({"i\u0064":[1]})", R"({"id":[1]})"},
        {R"({"i\d":[1]})", kString},
        // structure
        {R"({"id":[1,]})", kStructure},
        {R"({"id":[1],})", kStructure},
        {R"({"id":[1 2]})", kStructure},
        {R"({"id" [1]})", kStructure},
        {R"({id:[1]})", kStructure},
        {R"({"id":[1]}})", kStructure},
        {R"({"id":[1]}{})", kStructure},
        {R"({"id":[1]})" "\n\t ", R"({"id":[1]})"},
        {R"({"id":[1])", kStructure},
        {R"({"id":[1]]})", kStructure},
        {R"({"id":["open]})", "malformed JSON: A string is opened, but never closed."},
        {R"({})", "{}"},
        {R"({"e":[]})", R"({"e":[]})"},
        {R"("text")", "a configuration table is a JSON object of columns, not a text"},
        {R"(12)", "a configuration table is a JSON object of columns, not a number"},
        {R"({"c":[{"k":1,"k":2},[[],{}],[1,[2]]]})", R"({"c":[{"k":2},[[],{}],[1,[2]]]})"},
        {R"({"a":[1],"b":{"x":[1]}})", "column \"b\" is an object, not an array"},
        // nesting around the parser's depth limit
        {"{\"d\":[" + Nested(1021) + "]}", "{\"d\":[" + Nested(1021) + "]}"},
        {"{\"d\":[" + Nested(1022) + "]}", kDepth},
        {"{\"d\":[" + Nested(5000) + "]}", kDepth},
    };
    // Cutting the shown text to 80 characters keeps the deep cases from flooding a failure
    // message.
    for (const Case& c : cases) EXPECT_EQ(TableOutcome(c.text), c.outcome) << c.text.substr(0, 80);
}

TEST(Parse2Table, TablesLoadedOneAfterAnotherKeepTheirOwnCells) {
    // Large enough that each column's buffers outlive their table and serve the next one.
    auto text = [](int seed) {
        // Cells carry their seed, their row or both, so a value read from another table's buffer
        // shows up: at index 1, v is 3, 5 or 7 for the three seeds.
        std::string ids, values, names, lists;
        for (int r = 0; r < 20000; ++r) {
            const char* sep = r ? "," : "";
            ids += sep + std::to_string(r + 1);
            values += sep + std::to_string(r * seed);
            names += std::string(sep) + "\"n" + std::to_string(seed) + "_" + std::to_string(r) + "\"";
            lists += std::string(sep) + "[" + std::to_string(seed) + "," + std::to_string(r) + "]";
        }
        return "{\"id\":[" + ids + "],\"v\":[" + values + "],\"name\":[" + names + "],\"list\":[" + lists + "]}";
    };
    // A failed ASSERT leaves only this lambda, so the test body carries on after it.
    auto check = [](ConfigTable& table, int seed) {
        ASSERT_EQ(table.Count(), 20000);
        for (int r : {0, 1, 9999, 19999}) {
            ConfigRow& row = table.UseRowByIndex(r);
            EXPECT_EQ(row.GetInt("v"), r * seed);
            EXPECT_EQ(row.Get<std::string>("name"), "n" + std::to_string(seed) + "_" + std::to_string(r));
            EXPECT_EQ(row["list"].ToJson().dump(), "[" + std::to_string(seed) + "," + std::to_string(r) + "]");
        }
    };
    // This table is dropped at once, so its buffers are free for reuse when the next is filled.
    // The source texts are temporaries that end with their statement, so the tables must hold
    // their own copies of the cells.
    JsonManager::Parse2Table(std::string_view(text(3))).reset();
    auto second = JsonManager::Parse2Table(std::string_view(text(5)));
    ASSERT_TRUE(second);
    check(*second, 5);
    auto third = JsonManager::Parse2Table(std::string_view(text(7)));
    ASSERT_TRUE(third);
    // Checked again after the third parse, since filling a new table must not disturb one still in
    // use.
    check(*second, 5);
    check(*third, 7);
}
