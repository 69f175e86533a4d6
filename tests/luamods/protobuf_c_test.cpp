// The Lua module "protobuf.c" on a client Lua state: an environment of protoc's descriptor sets,
// a message written field by field and read back, its bytes checked with protoc, the per-field
// decode calls, and the errors for wrong values and bad bytes.
#include "tests/luamods/lua_fixture.h"

namespace {

class ProtobufCTest : public testing_support::LuaModulesFixture {
protected:
    void SetUp() override {
        LuaModulesFixture::SetUp();
        // c and env are globals so that later chunks can reach them. Writers, readers and _decode
        // look their message types up in env, so the schema has to be registered first.
        ASSERT_EQ(Run("c = require 'protobuf.c'; env = c._env_new(); assert(c._env_register(env, schema))"), "");
    }
};

TEST_F(ProtobufCTest, AMessageWrittenFieldByFieldReadsBack) {
    // A write to a repeated field appends, so marks ends as -3, 4. _wmessage_message adds a nested
    // message and returns a writer for it; what is written there lands in the parent with no
    // closing call, so the buffer is taken last. A map entry is written as a message with key and
    // value, a boolean as the integer 1 and an enum by its name.
    ASSERT_EQ(Run(R"(
        local w = c._wmessage_new(env, 'game.Hero')
        c._wmessage_string(w, 'name', 'Ada')
        c._wmessage_integer(w, 'id', -9007199254740993LL)
        c._wmessage_integer(w, 'gold', 18446744073709551615ULL)
        c._wmessage_string(w, 'class', 'ROGUE')
        c._wmessage_real(w, 'height', 1.5)
        c._wmessage_integer(w, 'online', 1)
        c._wmessage_integer(w, 'marks', -3)
        c._wmessage_integer(w, 'marks', 4)
        for i, name in ipairs({ 'fire', 'ice' }) do
            local s = c._wmessage_message(w, 'skills')
            c._wmessage_string(s, 'name', name)
            c._wmessage_integer(s, 'level', i)
        end
        local entry = c._wmessage_message(w, 'stats')
        c._wmessage_string(entry, 'key', 'str')
        c._wmessage_integer(entry, 'value', 10)
        c._wmessage_string(c._wmessage_message(w, 'home'), 'city', 'Oslo')
        bytes = c._wmessage_buffer(w)
        r = c._rmessage_new(env, 'game.Hero', bytes))"),
              "");
    // Repeated values are read by an index from 1, and an index past the end gives nil: marks has
    // size 2 and values -3 and 4, hence "2-34". For a single message the size tells presence, 1
    // for home and 0 for mentor, hence "10". An enum can be read as name or number, "ROGUE2".
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"c._rmessage_string(r, 'name')", "Ada"},
        {"c._rmessage_integer(r, 'id') == -9007199254740993LL", "true"},
        {"c._rmessage_integer(r, 'gold')", "18446744073709551615ULL"},
        {"c._rmessage_string(r, 'class') .. c._rmessage_integer(r, 'class')", "ROGUE2"},
        {"c._rmessage_real(r, 'height')", "1.5"},
        {"c._rmessage_integer(r, 'online')", "1"},
        {"c._rmessage_size(r, 'marks') .. c._rmessage_integer(r, 'marks', 1) .. c._rmessage_integer(r, 'marks', 2)", "2-34"},
        {"c._rmessage_integer(r, 'marks', 3)", "nil"},
        {"c._rmessage_string(c._rmessage_message(r, 'skills', 2), 'name')", "ice"},
        {"c._rmessage_string(c._rmessage_message(r, 'stats', 1), 'key')", "str"},
        {"c._rmessage_string(c._rmessage_message(r, 'home'), 'city')", "Oslo"},
        {"c._rmessage_integer(c._rmessage_message(r, 'home'), 'floor')", "3"},  // absent: its default
        {"c._rmessage_message(r, 'mentor')", "nil"},
        {"c._rmessage_size(r, 'home') .. c._rmessage_size(r, 'mentor')", "10"},
        {"c._env_type(env, 'game.Hero') .. c._env_type(env, 'common.Realm') .. tostring(c._env_type(env, 'x'))", "messageenumnil"},
        {"table.concat({c._env_type(env, 'game.Hero', 'skills')}, ' ')", "5 game.Hero.Skill repeated"},
        {"table.concat({c._env_type(env, 'common.Place', 2)}, ' ')", "2 int32 optional"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;

    // protoc reads it; a nested reader outlives its whole message's reader.
    std::string text = Protoc("decode", Bytes("bytes"));
    for (const char* line : {"name: \"Ada\"", "gold: 18446744073709551615", "class: ROGUE", "name: \"ice\"", "city: \"Oslo\""})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // Dropping r leaves home as the only reader in use. Lua frees a userdata with a finalizer only
    // in the cycle after the one that finalizes it, hence two collections.
    ASSERT_EQ(Run("home = c._rmessage_message(r, 'home'); r = nil; collectgarbage(); collectgarbage()"), "");
    EXPECT_EQ(Eval("c._rmessage_string(home, 'city')"), "Oslo");

    // _decode: one call per value in field order, messages as readers.
    ASSERT_EQ(Run("seen = {}; assert(c._decode(env, 'game.Hero', bytes, function(name, v) "
                  "seen[#seen + 1] = name .. '=' .. (type(v) == 'userdata' and 'msg' or tostring(v)) end))"),
              "");
    // The order is that of the field numbers, not of the writes: height, online and marks were
    // written before skills yet come after it. A repeated field calls once per element, and the
    // absent mentor makes no call.
    EXPECT_EQ(Eval("table.concat(seen, ' ')"),
              "name=Ada id=-9007199254740993LL gold=18446744073709551615ULL class=ROGUE skills=msg skills=msg stats=msg "
              "marks=-3 marks=4 height=1.5 online=1 home=msg");
}

TEST_F(ProtobufCTest, WrongValuesAndBadBytes) {
    ASSERT_EQ(Run("w = c._wmessage_new(env, 'game.Hero')"), "");
    // In the last row the byte 'x' is 120 = 15 * 8 + 0, a tag for a varint that never follows. The
    // expected error is about the callback, so that argument is checked before the bytes are
    // parsed.
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"c._wmessage_integer(w, 'name', 1)", "protobuf.c._wmessage_integer: game.Hero.name is not an integer field"},
        {"c._wmessage_string(w, 'name', 1)", "game.Hero.name: string expected, got number"},
        {"c._wmessage_integer(w, 'id', 'x')", "game.Hero.id: \"x\" is not an integer of int64"},
        {"c._wmessage_integer(w, 'gold', -1)", "game.Hero.gold: -1.000000 is out of range of uint64"},
        {"c._wmessage_string(w, 'class', 'BARD')", "BARD is not a value of game.Hero.Class"},
        {"c._wmessage_integer(c._wmessage_message(w, 'home'), 'realm', 9)", "9 is not a value of common.Realm"},
        {"c._wmessage_real(w, 'nothing', 1)", "game.Hero has no field nothing"},
        {"c._wmessage_new(env, 'game.Nobody')", "unknown message type game.Nobody"},
        {"c._decode(env, 'game.Hero', 'x', 5)", "function expected"},
    };
    for (const Case& c : cases) {
        // The row is wrapped in a function so that its inner calls, such as the one that opens
        // home, also run under pcall.
        std::string got = Eval(std::string("select(2, pcall(function() return ") + c.call + " end))");
        EXPECT_NE(got.find(c.error), std::string::npos) << c.call << ": " << got;
    }
    // Bad bytes are reported by a second return value, not raised, so no pcall is needed here. The
    // count is the length of the whole input, not the place where parsing stopped.
    EXPECT_EQ(Eval("select(2, c._rmessage_new(env, 'game.Hero', '\\255\\255'))"), "2 bytes are not a game.Hero");
    // The length byte promises 5 bytes and 2 follow. print only serves as a valid callback, so
    // that the bytes are what fails.
    EXPECT_EQ(Eval("select(2, c._decode(env, 'game.Hero', '\\10\\5ab', print))"), "4 bytes are not a game.Hero");
    EXPECT_EQ(Eval("select(2, c._env_register(env, 'junk'))"), "not a serialized FileDescriptorSet");
}

}  // namespace
