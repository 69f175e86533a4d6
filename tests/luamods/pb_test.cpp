// The Lua module "pb" on a client Lua state: schemas from protoc's descriptor sets, messages
// round-tripped through tables and checked against protoc itself, the wrong values and bad bytes,
// the options and what scripts can ask about the loaded types.
#include "tests/luamods/lua_fixture.h"

namespace {

class PbTest : public testing_support::LuaModulesFixture {
protected:
    void SetUp() override {
        LuaModulesFixture::SetUp();
        // pb stays a global because every Run is its own chunk and a local would end with it. A
        // failed load returns its reason as second value, which assert raises and Run hands back
        // as text.
        ASSERT_EQ(Run("pb = require 'pb'; assert(pb.load(schema))"), "");
    }
};

// The id is -(2^53 + 1), which a double cannot hold, and gold is 2^64 - 1, the largest uint64. The
// avatar has a zero byte to catch C-string handling. The fractions 1.75 and 2.5 are exact in
// binary, so they print unchanged. home leaves out floor to show how an absent field reads.
constexpr const char* kHero = R"(hero = {
    name = "Ada", id = -9007199254740993LL, gold = 18446744073709551615ULL, class = "MAGE",
    skills = { { name = "fire", level = 3 }, { name = "ice", level = 1 } },
    stats = { str = 10, dex = -4 }, marks = { -1, 0, 7 }, avatar = "\0\1\255", height = 1.75,
    online = true, home = { city = "Oslo" }, titles = { [5] = "five" }, speed = 2.5 })";

TEST_F(PbTest, MessagesRoundTripThroughTablesAndProtoc) {
    ASSERT_EQ(Run(kHero), "");
    ASSERT_EQ(Run("bytes = pb.encode('game.Hero', hero); back = pb.decode('game.Hero', bytes)"), "");
    // Several rows join values to check them at once: two skills, the first name and the second
    // level make "2fire1", and 10 + -4 makes 6.
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"back.name", "Ada"},
        {"back.id == hero.id", "true"},  // past the exact doubles: a boxed 64-bit integer
        {"back.gold", "18446744073709551615ULL"},
        {"back.class", "MAGE"},
        {"#back.skills .. back.skills[1].name .. back.skills[2].level", "2fire1"},
        {"back.stats.str + back.stats.dex", "6"},
        {"table.concat(back.marks, ',')", "-1,0,7"},
        {"back.avatar == '\\0\\1\\255'", "true"},
        {"back.height .. ' ' .. back.speed", "1.75 2.5"},
        {"back.online", "true"},
        {"back.home.city .. (back.home.floor == nil and ' no floor' or '')", "Oslo no floor"},
        {"back.titles[5]", "five"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;

    // What pb writes, protoc reads; what protoc writes, pb reads.
    std::string text = Protoc("decode", Bytes("bytes"));
    // Searching for fragments keeps the check free of protoc's field order and indentation.
    for (const char* line : {"name: \"Ada\"", "id: -9007199254740993", "gold: 18446744073709551615", "class: MAGE",
                             "name: \"fire\"", "key: \"str\"", "city: \"Oslo\"", "marks: -1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // In protoc's text a map is a repeated entry with key and value. The titles key is 2^53 + 1,
    // too large for an exact Lua number, so the decoded table has it as a string, whereas the key
    // 5 above came back as a number.
    SetBytes("fromProtoc", Protoc("encode", "name: \"Bo\" id: 12 class: ROGUE skills { name: \"dash\" } stats { key: \"hp\" value: 30 } "
                                            "home { city: \"Rome\" realm: NORTH } titles { key: 9007199254740993 value: \"big\" }"));
    for (const Case& c : std::initializer_list<Case>{{"t.name .. t.id .. t.class", "Bo12ROGUE"},
                                                     {"t.skills[1].name .. t.stats.hp", "dash30"},
                                                     {"t.home.city .. t.home.realm", "RomeNORTH"},
                                                     {"t.titles['9007199254740993']", "big"}}) {
        EXPECT_EQ(Eval("(function() local t = pb.decode('game.Hero', fromProtoc) return " + std::string(c.expr) + " end)()"), c.value)
            << c.expr;
    }
}

TEST_F(PbTest, WrongValuesAndBadBytes) {
    // The error names the path to the bad value, with array places counted from 1 as in Lua:
    // skills[1].level. That field fails in two ways, 'x' for not being an integer and -1 for lying
    // outside uint32.
    struct Case {
        const char* table;
        const char* error;
    } cases[] = {
        {"{ name = 5 }", "pb.encode: game.Hero.name: string expected, got number"},
        {"{ skills = { { level = 'x' } } }", "pb.encode: game.Hero.skills[1].level: \"x\" is not an integer of uint32"},
        {"{ skills = { { level = -1 } } }", "game.Hero.skills[1].level: -1.000000 is out of range of uint32"},
        {"{ class = 'BARD' }", "game.Hero.class: BARD is not a value of game.Hero.Class"},
        {"{ home = { city = 'x', realm = 7 } }", "game.Hero.home.realm: 7 is not a value of common.Realm"},
        {"{ online = 1 }", "game.Hero.online: boolean expected, got number"},
        {"{ stats = { str = 'high' } }", "game.Hero.stats[value]"},
        {"{ skills = 'many' }", "game.Hero.skills: table (array) expected, got string"},
    };
    for (const Case& c : cases) {
        // pcall gives false and then the error, so select(2, ...) picks the text. Had encode
        // accepted the table, its bytes would stand here and the search would fail.
        std::string got = Eval(std::string("select(2, pcall(pb.encode, 'game.Hero', ") + c.table + "))");
        EXPECT_NE(got.find(c.error), std::string::npos) << c.table << ": " << got;
    }
    // A table that holds itself is refused, not followed down the stack.
    EXPECT_NE(Eval("(function() local h = {} h.mentor = h; return select(2, pcall(pb.encode, 'game.Hero', h)) end)()")
                  .find("nested deeper than 100 tables"), std::string::npos);
    EXPECT_EQ(Eval("select(2, pcall(pb.encode, 'game.Nobody', {}))"), "pb.encode: unknown message type game.Nobody");
    // Bytes that do not parse give nil and why.
    for (const char* bytes : {"'\\255\\255\\255'", "'\\10\\5ab'", "'\\15'"}) {
        EXPECT_EQ(Eval(std::string("select('#', pb.decode('game.Hero', ") + bytes + "))"), "2") << bytes;
        EXPECT_EQ(Eval(std::string("pb.decode('game.Hero', ") + bytes + ")"), "nil") << bytes;
    }
    EXPECT_EQ(Eval("select(2, pb.decode('game.Hero', '\\255'))"), "1 bytes are not a game.Hero");
    EXPECT_EQ(Eval("select(2, pb.load('not a descriptor set'))"), "not a serialized FileDescriptorSet");
}

// The steps share one set of loaded types and options, so their order matters: the options are
// switched back before the clearing, and loadfile is tried once nothing is loaded.
TEST_F(PbTest, TypesFieldsEnumsDefaultsAndOptions) {
    EXPECT_EQ(Eval("pb.load(schema)"), "true");  // again: harmless
    // pb.type returns the name and the kind, so the call is wrapped in a table to see both. The
    // leading dot of a full name is accepted and dropped.
    EXPECT_EQ(Eval("table.concat({pb.type('.game.Hero')}, ' ')"), "game.Hero message");
    EXPECT_EQ(Eval("table.concat({pb.type('common.Realm')}, ' ')"), "common.Realm enum");
    EXPECT_EQ(Eval("pb.type('game.None')"), "nil");
    // The list is sorted and includes nested types, among them the two Entry messages protoc makes
    // for the map fields stats and titles.
    EXPECT_EQ(Eval("table.concat(pb.types(), ',')"),
              "common.Place,common.Realm,game.Hero,game.Hero.Class,game.Hero.Skill,game.Hero.StatsEntry,game.Hero.TitlesEntry");
    EXPECT_EQ(Eval("table.concat({pb.field('game.Hero', 'skills')}, ' ')"), "skills 5 game.Hero.Skill repeated");
    EXPECT_EQ(Eval("table.concat({pb.field('game.Hero', 2)}, ' ')"), "id 2 int64 optional");
    EXPECT_EQ(Eval("table.concat(pb.fields('common.Place'), ',')"), "city,floor,realm,post");
    // The lookup works both ways: SOUTH gives 2 and 1 gives NORTH, joined as "2NORTH".
    EXPECT_EQ(Eval("pb.enum('common.Realm', 'SOUTH') .. pb.enum('common.Realm', 1)"), "2NORTH");
    EXPECT_EQ(Eval("(function() local d = pb.defaults('common.Place') return d.city .. d.floor .. d.realm .. d.post end)()"), "3SOUTH0");

    // floor and realm are left out on purpose, so the decodes below show what an absent field
    // gives under different options.
    ASSERT_EQ(Run("place = pb.encode('common.Place', { city = 'Oslo', post = 9007199254740993LL })"), "");
    EXPECT_EQ(Eval("pb.decode('common.Place', place).floor"), "nil");
    Run("pb.option('use_default_values'); pb.option('enum_as_value'); pb.option('int64_as_string')");
    // The absent floor now reads as its default 3, the absent realm as its default SOUTH in number
    // form, 2, and post as the string 9007199254740993, joined without separators.
    EXPECT_EQ(Eval("(function() local p = pb.decode('common.Place', place) return p.floor .. p.realm .. p.post end)()"), "329007199254740993");
    EXPECT_EQ(Eval("type(pb.decode('common.Place', place).post)"), "string");
    Run("pb.option('no_default_values'); pb.option('enum_as_name'); pb.option('int64_as_number')");
    EXPECT_EQ(Eval("pb.decode('common.Place', place).post == 9007199254740993LL"), "true");
    EXPECT_NE(Eval("select(2, pcall(pb.option, 'fast'))").find("unknown option fast"), std::string::npos);

    // Clearing: a type others use stays; one nobody uses goes; all of them.
    EXPECT_NE(Eval("select(2, pb.clear('common.Place'))").find("is used by another type"), std::string::npos);
    // Skill is still used by the skills field of game.Hero. Hero itself can go, and common.Place
    // must survive that, as checked below.
    EXPECT_EQ(Eval("pb.clear('game.Hero.Skill')"), "false");
    EXPECT_EQ(Eval("pb.clear('game.Hero')"), "true");
    EXPECT_EQ(Eval("pb.type('game.Hero')"), "nil");
    EXPECT_EQ(Eval("pb.type('common.Place')"), "common.Place");
    EXPECT_EQ(Eval("pb.clear()"), "true");
    EXPECT_EQ(Eval("pb.type('common.Place')"), "nil");

    // Files from the data folder only.
    EXPECT_EQ(Eval("pb.loadfile('game.pb')"), "true");
    // The clear above removed this type, so finding it again proves that loadfile read the copy
    // SetUp put in the data folder.
    EXPECT_EQ(Eval("pb.type('game.Hero')"), "game.Hero");
    // The last path passes through two levels of escaping, C++ and then Lua, and reaches pb as a\b
    // with one backslash.
    for (const char* path : {"../game.pb", "/etc/passwd", "a\\\\b"})
        EXPECT_NE(Eval(std::string("select(2, pb.loadfile('") + path + "'))").find("refused path"), std::string::npos) << path;
    // An acceptable path with no file behind it fails at reading, with a different reason from a
    // refused one.
    EXPECT_NE(Eval("select(2, pb.loadfile('missing.pb'))").find("cannot read"), std::string::npos);
}

// The sample content's remote call (its demo encodes it with pb) ships protoc's output for the
// source beside it, and reads back what it wrote.
TEST_F(PbTest, TheSampleCallSchemaIsProtocsOutputOfItsSource) {
    const std::filesystem::path login = std::filesystem::path(CLIENT_SOURCE_DIR) / "content/lua/Login";
    std::string command = std::string(PROTOC) + " -I " + login.string() + " -o " + (root / "rpc.pb").string() + " Rpc.proto";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The file is Lua source whose chunk returns the descriptor bytes, so it is run to get them
    // rather than compared as text.
    SetBytes("script", testing_support::ReadFile(login / "RpcSchema.lua"));
    ASSERT_EQ(Run("sample = loadstring(script)()"), "");
    // The match is byte for byte, so a change to Rpc.proto that alters its descriptor needs
    // RpcSchema.lua made anew.
    EXPECT_EQ(Bytes("sample"), testing_support::ReadFile(root / "rpc.pb"));
    ASSERT_EQ(Run("assert(pb.load(sample)); call = pb.decode('rpc.ScriptCall', pb.encode('rpc.ScriptCall', { name = 'hello', serial = 1 }))"), "");
    EXPECT_EQ(Eval("call.name .. call.serial"), "hello1");
}

}  // namespace
