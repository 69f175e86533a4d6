// The Lua module "sproto.core" on a client Lua state. The schema bytes come from a small encoder
// of the meta types written here, apart from the module's own code; a packed message is checked
// byte for byte against a hand-worked example.
#include <optional>
#include <variant>
#include <vector>

#include "tests/luamods/lua_fixture.h"

namespace {

// A sproto message by hand: (tag, an inline value or data bytes), tags rising.
using Value = std::variant<uint32_t, std::string>;
std::string Message(const std::vector<std::pair<int, Value>>& fields) {
    std::string header, data;
    int count = 0, last = -1;
    auto put16 = [](std::string& out, uint32_t v) { out += char(v & 0xff), out += char(v >> 8); };
    for (const auto& [tag, value] : fields) {
        if (tag > last + 1) put16(header, uint32_t(2 * (tag - last - 1) - 1)), ++count;
        last = tag;
        ++count;
        if (const uint32_t* v = std::get_if<uint32_t>(&value)) {
            put16(header, (*v + 1) * 2);
        } else {
            const std::string& bytes = std::get<std::string>(value);
            put16(header, 0);
            put16(data, uint32_t(bytes.size() & 0xffff)), put16(data, uint32_t(bytes.size() >> 16));
            data += bytes;
        }
    }
    std::string out;
    put16(out, uint32_t(count));
    return out + header + data;
}
// An array of strings or messages: each with its 32-bit length.
std::string Items(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        uint32_t n = uint32_t(item.size());
        out += std::string{char(n & 0xff), char(n >> 8 & 0xff), char(n >> 16 & 0xff), char(n >> 24)} + item;
    }
    return out;
}

// The meta types: field { name 0; buildin 1; type 2; tag 3; array 4; key 5 }.
struct F {
    std::string name;
    int tag;
    std::optional<uint32_t> buildin, type;
    bool array;
    std::optional<uint32_t> key;
};
// A field of a built-in type (type 1 of a string: binary), and one of a type by index.
F Builtin(std::string name, int tag, uint32_t buildin, bool array = false, std::optional<uint32_t> type = {}) {
    return {std::move(name), tag, buildin, type, array, {}};
}
F OfType(std::string name, int tag, uint32_t type, bool array = false, std::optional<uint32_t> key = {}) {
    return {std::move(name), tag, {}, type, array, key};
}
std::string Field(const F& f) {
    std::vector<std::pair<int, Value>> fields{{0, f.name}};
    if (f.buildin) fields.emplace_back(1, *f.buildin);
    if (f.type) fields.emplace_back(2, *f.type);
    fields.emplace_back(3, uint32_t(f.tag));
    if (f.array) fields.emplace_back(4, 1u);
    if (f.key) fields.emplace_back(5, *f.key);
    return Message(fields);
}
std::string Type(const std::string& name, const std::vector<F>& fields) {
    std::vector<std::string> encoded;
    for (const F& f : fields) encoded.push_back(Field(f));
    return Message({{0, name}, {1, Items(encoded)}});
}

constexpr uint32_t kInteger = 0, kBoolean = 1, kString = 2, kDouble = 3;

// Types: 0 Data (the hand-worked one), 1 Person, 2 Phone, 3 Book (people by id); protocol
// "login" (tag 7) from Person to Book.
std::string Schema() {
    std::vector<std::string> types{
        Type("Data", {Builtin("a", 0, kInteger), Builtin("b", 1, kBoolean), Builtin("c", 2, kInteger), Builtin("d", 3, kString)}),
        Type("Person", {Builtin("name", 0, kString), Builtin("id", 1, kInteger), OfType("phones", 2, 2, true),
                        Builtin("tags", 3, kString, true), Builtin("scores", 4, kInteger, true), Builtin("flags", 5, kBoolean, true),
                        Builtin("ratios", 6, kDouble, true), Builtin("avatar", 7, kString, false, 1), Builtin("weight", 8, kDouble),
                        OfType("boss", 10, 1)}),
        Type("Phone", {Builtin("number", 0, kString), Builtin("kind", 1, kInteger)}),
        Type("Book", {OfType("people", 0, 1, true, 1)}),
    };
    std::string login = Message({{0, std::string("login")}, {1, 7u}, {2, 1u}, {3, 3u}});
    return Message({{0, Items(types)}, {1, Items({login})}});
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4], out += digits[c & 15];
    }
    return out;
}

class SprotoTest : public testing_support::LuaModulesFixture {
protected:
    void SetUp() override {
        LuaModulesFixture::SetUp();
        SetBytes("sp", Schema());
        ASSERT_EQ(Run("core = require 'sproto.core'; proto = core.newproto(sp)"), "");
    }
};

TEST_F(SprotoTest, AHandWorkedMessagePacksByteForByte) {
    ASSERT_EQ(Run("data = core.encode(core.querytype(proto, 'Data'), { a = 1, c = 100000, d = 'hi' })"), "");
    // a inline (1 + 1) * 2 = 4; b absent, skipped by 1; c and d in the data part.
    EXPECT_EQ(Hex(Bytes("data")), "04 00 04 00 01 00 00 00 00 00 04 00 00 00 A0 86 01 00 02 00 00 00 68 69");
    ASSERT_EQ(Run("packed = core.pack(data)"), "");
    // Groups of 8: 04 00 04 00 01 00 00 00 marks bytes 0, 2, 4 (0x15); the next two 0xC4, 0xC5.
    EXPECT_EQ(Hex(Bytes("packed")), "15 04 04 01 C4 04 A0 86 C5 01 02 68 69");
    EXPECT_EQ(Eval("core.unpack(packed) == data"), "true");
    // Full groups go raw: 0xFF, one more group, 16 bytes.
    EXPECT_EQ(Hex(Eval("core.pack('ABCDEFGHIJKLMNOP')")), "FF 01 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50");
    EXPECT_EQ(Eval("core.unpack(core.pack('ABCDEFGHIJKLMNOP'))"), "ABCDEFGHIJKLMNOP");
    // Padded to whole groups: decode says how much of it is the message.
    EXPECT_EQ(Eval("select(2, core.decode(core.querytype(proto, 'Data'), core.unpack(core.pack(data .. 'x'))))"), "24");
}

TEST_F(SprotoTest, AMessageRoundTripsThroughPackAndUnpack) {
    ASSERT_EQ(Run(R"(person = core.querytype(proto, 'Person')
        ann = { name = 'Ann', id = -5, phones = { { number = '123', kind = 1 }, { number = '456', kind = 70000 } },
                tags = { 'a', '', 'c' }, scores = { 1, -2, 3 }, flags = { true, false }, ratios = { 0.5, -1.25 },
                avatar = '\0\1\255', weight = 61.5, boss = { name = 'Bea', id = 9007199254740993LL, scores = { 5000000000 } } }
        back = core.decode(person, core.unpack(core.pack(core.encode(person, ann)))))"),
              "");
    struct Case {
        const char* expr;
        const char* value;
    } cases[] = {
        {"back.name .. back.id", "Ann-5"},
        {"#back.phones .. back.phones[2].number .. back.phones[2].kind", "245670000"},
        {"table.concat(back.tags, ',')", "a,,c"},
        {"table.concat(back.scores, ',')", "1,-2,3"},
        {"tostring(back.flags[1]) .. tostring(back.flags[2])", "truefalse"},
        {"back.ratios[1] + back.ratios[2]", "-0.75"},
        {"back.avatar == '\\0\\1\\255'", "true"},
        {"back.weight", "61.5"},
        {"back.boss.id == 9007199254740993LL", "true"},
        {"back.boss.scores[1]", "5000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.value) << c.expr;

    // An array keyed by a field of its messages reads back as a table by that key.
    ASSERT_EQ(Run("book = core.querytype(proto, 'Book'); b = core.decode(book, core.encode(book, { people = { [3] = { name = 'C', id = 3 }, [8] = { name = 'H', id = 8 } } }))"), "");
    EXPECT_EQ(Eval("b.people[3].name .. b.people[8].name"), "CH");

    // The protocol by name and by tag; the defaults; a schema kept for the next state.
    EXPECT_EQ(Eval("(function() local tag, req, resp = core.protocol(proto, 'login') return tag .. tostring(req == nil) .. tostring(resp == nil) end)()"),
              "7falsefalse");
    EXPECT_EQ(Eval("core.protocol(proto, 7)"), "login");
    EXPECT_EQ(Eval("core.protocol(proto, 'logout')"), "nil");
    EXPECT_EQ(Eval("(function() local d = core.default(person) return d.name .. d.id .. tostring(d.boss) .. #d.tags end)()"), "0nil0");
    ASSERT_EQ(Run("core.saveproto(proto, 3)"), "");
    manager->Close();
    manager->InitStart();  // a new state, as a launch cycle makes
    ASSERT_EQ(Run("core = require 'sproto.core'; local p = core.loadproto(3); "
                  "back = core.decode(core.querytype(p, 'Phone'), core.encode(core.querytype(p, 'Phone'), { number = '9' }))"),
              "");
    EXPECT_EQ(Eval("back.number"), "9");
}

TEST_F(SprotoTest, WrongValuesBadBytesAndBadSchemas) {
    ASSERT_EQ(Run("person = core.querytype(proto, 'Person')"), "");
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"core.encode(person, { name = 1 })", "sproto.core.encode: Person.name: string expected, got number"},
        {"core.encode(person, { phones = { { kind = 'x' } } })", "Person.phones[1].kind: \"x\" is not an integer of int64"},
        {"core.encode(person, { flags = { 1 } })", "Person.flags[1]: boolean expected, got number"},
        {"core.encode(person, { boss = 'Bea' })", "Person.boss: table expected, got string"},
        {"core.querytype(proto, 'Nobody')", "unknown type Nobody"},
        {"core.decode(person, '\\1')", "the header is cut short"},
        {"core.decode(person, '\\1\\0\\0\\0\\9\\0\\0\\0ab')", "the data of tag 0 is cut short"},
        {"core.decode(person, '\\1\\0\\2\\0')", "Person.name: a number where a string belongs"},
        {"core.decode(person, '\\2\\0\\7\\0\\0\\0\\3\\0\\0\\0\\7ab')", "Person.scores: an integer array of an unknown element size"},
        {"core.unpack('\\255\\1abc')", "a raw run is cut short"},
        {"core.unpack('\\3a')", "a group is cut short"},
        {"core.newproto('\\1')", "the header is cut short"},
        {"core.newproto('')", "the header is cut short"},
    };
    for (const Case& c : cases) {
        std::string got = Eval(std::string("select(2, pcall(function() return ") + c.call + " end))");
        EXPECT_NE(got.find(c.error), std::string::npos) << c.call << ": " << got;
    }
    // A field whose type index points past the types, and a deleted schema.
    SetBytes("bad", Message({{0, Items({Type("T", {OfType("x", 0, 5)})})}}));
    EXPECT_NE(Eval("select(2, pcall(core.newproto, bad))").find("T.x: type index out of range"), std::string::npos);
    ASSERT_EQ(Run("core.deleteproto(proto)"), "");
    EXPECT_NE(Eval("select(2, pcall(core.querytype, proto, 'Person'))").find("the schema was deleted"), std::string::npos);
}

}  // namespace
