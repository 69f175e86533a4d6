// The Lua module "sproto.core": the compact schema-and-pack format of many Lua game servers.
//
// A message is a header and a data part. The header is a 16-bit count n and n 16-bit values, one
// per present field in tag order: an even v > 0 is the field's value v / 2 - 1 (an integer or
// boolean from 0 to 0x7ffe), 0 means the value is in the data part, an odd v skips (v + 1) / 2
// tags. The data part holds, for each 0 in order, a 32-bit length and the bytes: an integer in 4
// bytes (when it fits 32 bits) or 8, a double in 8, a string as itself, a message as its
// encoding, an array as its elements (integers after one byte giving their size, booleans one
// byte each, doubles 8 bytes each, strings and messages each with a 32-bit length). Every number
// is little-endian. The schema is itself a message of the meta types "group", "type", "field"
// and "protocol" (Load below).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/binding.h"
#include "engine/lua/stack.h"
#include "luamods/module.h"
#include "luamods/sproto.h"

namespace luamods::sproto {

namespace {

// Turns Lua tables into compact binary messages and back, driven by a schema that is itself stored
// in the same format. Proto::Load reads the schema with the wire helpers, sorts and checks it, and
// Encoder and Decoder then walk Lua values by it, relying on those checks. Encoder writes through
// MessageWriter and Decoder reads through ReadMessage, while Pack and Unpack are a separate step
// that squeezes zero bytes out of finished messages. Lua holds schemas through reference-counted
// handles, and a mutex-guarded array of slots passes them between Lua states. Fail reports errors
// by exception, and the functions registered with Lua run their bodies inside engine::lua::Guard.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Building the number from single bytes makes it independent of the host's byte order and
// alignment. The cast to uint8_t has to come first, since a signed char of 0xff would widen to
// 0xffffffff. Nothing is bounds-checked here: callers first make sure that enough bytes remain.
uint32_t Read16(const char* p) { return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8; }
uint32_t Read32(const char* p) { return Read16(p) | Read16(p + 2) << 16; }
uint64_t Read64(const char* p) { return uint64_t(Read32(p)) | uint64_t(Read32(p + 4)) << 32; }
// Bits above the low 16 are dropped silently, so callers keep v within 0xffff.
void Write16(std::string& out, uint32_t v) { out += char(v & 0xff), out += char(v >> 8 & 0xff); }
void Write32(std::string& out, uint32_t v) { Write16(out, v & 0xffff), Write16(out, v >> 16); }
void Write64(std::string& out, uint64_t v) { Write32(out, uint32_t(v)), Write32(out, uint32_t(v >> 32)); }

// Shared by Encoder and Decoder: 100 nested levels pass and the 101st fails. It bounds the C++
// recursion, and it also stops the encoding of a table that contains itself.
constexpr int kMaxDepth = 100;

}  // namespace

// ---- wire ----

bool ReadMessage(std::string_view bytes, std::vector<WireField>& out, size_t& used, std::string& error) {
    // After a false result out still holds the fields read before the error and used is untouched,
    // so neither may be relied on. Bytes after the message are no error; used tells the caller
    // where it ended.
    out.clear();
    if (bytes.size() < 2) {
        error = "the header is cut short";
        return false;
    }
    const size_t n = Read16(bytes.data());
    // The data part starts right behind the header entries. From here on data never passes
    // bytes.size(), which keeps the unsigned subtractions below from wrapping.
    size_t data = 2 + 2 * n;
    if (data > bytes.size()) {
        error = "the header is cut short";
        return false;
    }
    // Starts one before the first tag, because each value entry increments it before use. 65535
    // entries of at most 0x8000 tags each stay far inside 64 bits.
    int64_t tag = -1;
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = Read16(bytes.data() + 2 + 2 * i);
        if (v & 1) {
            // With tag at 1, an entry of 5 adds 3 and gives 4; the next value entry then belongs
            // to tag 5. Tags therefore come out strictly ascending, which Decoder::Message depends
            // on.
            tag += (v + 1) / 2;
            continue;
        }
        ++tag;
        WireField field{tag, v != 0, v ? v / 2 - 1 : 0, {}};
        if (v == 0) {
            if (bytes.size() - data < 4) {
                error = "the data of tag " + std::to_string(tag) + " is cut short";
                return false;
            }
            uint32_t size = Read32(bytes.data() + data);
            // The length is compared with what remains after its own 4 bytes, rather than added to
            // data first, so a huge length cannot overflow the test.
            if (bytes.size() - data - 4 < size) {
                error = "the data of tag " + std::to_string(tag) + " is cut short";
                return false;
            }
            field.data = bytes.substr(data + 4, size);
            data += 4 + size;
        }
        out.push_back(field);
    }
    used = data;
    return true;
}

// Records the tags between the last one written and this one. Tags must be passed in strictly
// ascending order: a repeated or lower tag gives no positive gap, so no entry is written and the
// reader would count the value under a wrong tag. Encoder gets this order from the sorting in
// Proto::Load.
void MessageWriter::Skip(int64_t tag) {
    // One entry skips up to 0x8000 tags.
    for (int64_t gap = tag - m_last - 1; gap > 0; gap -= std::min<int64_t>(gap, 0x8000)) {
        // After tag 1, tag 5 leaves a gap of 3 and the entry 3 * 2 - 1 = 5. The largest step,
        // 0x8000, gives 0xffff, the highest odd value that fits an entry.
        Write16(m_header, uint32_t(std::min<int64_t>(gap, 0x8000) * 2 - 1));
        ++m_count;
    }
    m_last = tag;
}

// The caller keeps value at or below 0x7ffe: that one becomes 0xfffe, while 0x7fff would become
// 0x10000 and lose its top bit. Adding 1 before doubling keeps a value of 0 (entry 2) distinct
// from the 0 that points to the data part.
void MessageWriter::Inline(int64_t tag, uint32_t value) {
    Skip(tag);
    Write16(m_header, (value + 1) * 2);
    ++m_count;
}

// The zero entry and the block in m_data are matched by order alone, so both are appended in the
// same call.
void MessageWriter::Data(int64_t tag, std::string_view bytes) {
    Skip(tag);
    Write16(m_header, 0);
    ++m_count;
    Write32(m_data, uint32_t(bytes.size()));
    m_data.append(bytes);
}

std::string MessageWriter::Finish() const {
    // Skip entries count as well as fields, and the count has to fit the 16 bits written below.
    if (m_count > 0xffff) Fail("more than 65535 header entries");
    std::string out;
    out.reserve(2 + m_header.size() + m_data.size());
    Write16(out, uint32_t(m_count));
    out += m_header;
    out += m_data;
    return out;
}

// Squeezes zeros out in groups of 8 bytes: a mask byte with one bit per non-zero byte, then only
// those bytes. The group 02 00 0c 00 00 00 05 00 has bits 0, 2 and 6 set, so it becomes 45 02 0c
// 05. A group of eight zeros shrinks to the single byte 00, and empty input gives empty output.
std::string Pack(std::string_view in) {
    std::string out;
    out.reserve(in.size() + in.size() / 8 + 2);
    const size_t groups = (in.size() + 7) / 8;
    auto group = [&](size_t g) {
        // The array starts zeroed, so a short last group is padded with zeros. Unpack gives the
        // padding back: 5 bytes return as 8. Decoding tolerates that because ReadMessage stops
        // where the message ends.
        std::array<char, 8> bytes{};
        size_t at = g * 8;
        std::memcpy(bytes.data(), in.data() + at, std::min<size_t>(8, in.size() - at));
        return bytes;
    };
    auto nonZero = [](const std::array<char, 8>& b) { return int(std::count_if(b.begin(), b.end(), [](char c) { return c != 0; })); };
    for (size_t g = 0; g < groups;) {
        std::array<char, 8> b = group(g);
        // A full group has to take the raw form, because its mask would be 0xff, the byte that
        // marks a run for Unpack. The masked path below sees at most seven non-zero bytes and so
        // cannot produce that marker.
        if (nonZero(b) == 8) {
            // A run of raw groups: this full one and the next ones with at most two zeros, where
            // the raw bytes cost no more than their masks would save.
            size_t run = 1;
            while (g + run < groups && run < 256 && nonZero(group(g + run)) >= 6) ++run;
            out += char(0xff);
            // The count is stored less one, so that one byte covers runs of 1 to 256 groups; this
            // is why the loop above stops at 256.
            out += char(run - 1);
            for (size_t i = 0; i < run; ++i) {
                std::array<char, 8> r = group(g + i);
                out.append(r.data(), 8);
            }
            g += run;
            continue;
        }
        uint8_t mask = 0;
        std::string kept;
        for (int i = 0; i < 8; ++i) {
            if (b[size_t(i)] != 0) {
                mask |= uint8_t(1u << i);
                kept += b[size_t(i)];
            }
        }
        out += char(mask);
        out += kept;
        ++g;
    }
    return out;
}

// Reverses Pack, always producing whole groups of 8 bytes. On false, out holds what was unpacked
// before the error. As out is cleared first, in must not be a view of it.
bool Unpack(std::string_view in, std::string& out, std::string& error) {
    out.clear();
    size_t at = 0;
    while (at < in.size()) {
        uint8_t mask = uint8_t(in[at++]);
        if (mask == 0xff) {
            if (at >= in.size()) {
                error = "a raw run without its length";
                return false;
            }
            // A count byte of 0 means 8 raw bytes and 255 means 2048.
            size_t bytes = (size_t(uint8_t(in[at++])) + 1) * 8;
            if (in.size() - at < bytes) {
                error = "a raw run is cut short";
                return false;
            }
            out.append(in.substr(at, bytes));
            at += bytes;
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            if (mask & (1u << i)) {
                if (at >= in.size()) {
                    error = "a group is cut short";
                    return false;
                }
                out += in[at++];
            } else {
                out += '\0';
            }
        }
    }
    return true;
}

// ---- schema ----

namespace {

// Accepts the three forms an integer can take. The 4-byte form goes through int32_t to extend its
// sign, so ff ff ff ff is -1 and not 4294967295. Any other size fails, an empty one included.
int64_t WireInteger(const WireField& f, const char* what) {
    if (f.inlined) return f.value;
    if (f.data.size() == 4) return int32_t(Read32(f.data.data()));
    if (f.data.size() == 8) return int64_t(Read64(f.data.data()));
    Fail(std::string(what) + ": an integer of " + std::to_string(f.data.size()) + " bytes");
}

std::string WireString(const WireField& f, const char* what) {
    if (f.inlined) Fail(std::string(what) + ": a number where a string belongs");
    return std::string(f.data);
}

// The elements of an array of strings or messages: each with its 32-bit length.
std::vector<std::string_view> WireItems(const WireField& f, const char* what) {
    if (f.inlined) Fail(std::string(what) + ": a number where an array belongs");
    std::vector<std::string_view> items;
    std::string_view rest = f.data;
    while (!rest.empty()) {
        // The size test comes first so that Read32 is not run on fewer than 4 bytes.
        if (rest.size() < 4 || rest.size() - 4 < Read32(rest.data())) Fail(std::string(what) + ": an element is cut short");
        uint32_t size = Read32(rest.data());
        // The items are views of the bytes behind f.data and must not outlive them. An empty array
        // yields an empty list.
        items.push_back(rest.substr(4, size));
        rest.remove_prefix(4 + size);
    }
    return items;
}

std::vector<WireField> WireMessage(std::string_view bytes, const char* what) {
    std::vector<WireField> fields;
    size_t used = 0;
    std::string error;
    // Turns ReadMessage's false into an exception that names the part being read. The used count
    // is dropped, so extra bytes behind a schema message are ignored.
    if (!ReadMessage(bytes, fields, used, error)) Fail(std::string(what) + ": " + error);
    return fields;
}

}  // namespace

// Works in two passes: everything is read first and checked afterwards, because a field may refer
// by index to a type that comes later in the list. Handles are made only from a schema that passed
// both, and Encoder and Decoder index types by these numbers without testing them again. Names are
// copied, so the result does not depend on the bytes passed in.
std::shared_ptr<const Proto> Proto::Load(std::string_view bytes) {
    auto proto = std::make_shared<Proto>();
    std::vector<std::vector<WireField>> typeFields;
    for (const WireField& g : WireMessage(bytes, "schema")) {
        if (g.tag == 0) {
            for (std::string_view t : WireItems(g, "schema types")) {
                Type& type = proto->types.emplace_back();
                for (const WireField& tf : WireMessage(t, "type")) {
                    if (tf.tag == 0) type.name = WireString(tf, "type name");
                    if (tf.tag == 1) {
                        for (std::string_view fb : WireItems(tf, "type fields")) {
                            Field& field = type.fields.emplace_back();
                            // Minus one stands for absent in all three, since the wire leaves out
                            // fields that are not set.
                            int64_t buildin = -1, subtype = -1, key = -1;
                            for (const WireField& ff : WireMessage(fb, "field")) {
                                // Tags not listed here are passed over, so a schema carrying
                                // additional attributes still loads.
                                switch (ff.tag) {
                                    case 0: field.name = WireString(ff, "field name"); break;
                                    case 1: buildin = WireInteger(ff, "field buildin"); break;
                                    case 2: subtype = WireInteger(ff, "field type"); break;
                                    case 3: field.tag = WireInteger(ff, "field tag"); break;
                                    case 4: field.array = WireInteger(ff, "field array") != 0; break;
                                    case 5: key = WireInteger(ff, "field key"); break;
                                }
                            }
                            field.key = key;
                            // Without a built-in type the field holds a message, and subtype is
                            // the index of its type. With one, subtype is only looked at for
                            // strings, where 1 marks them as binary.
                            if (buildin < 0) {
                                field.kind = Kind::Struct;
                                field.subtype = subtype;
                            } else if (buildin <= 3) {
                                // The wire number is cast straight to Kind, so the enumerators
                                // from 0 to 3 are part of the format and must not be renumbered.
                                field.kind = Kind(buildin);
                                field.binary = field.kind == Kind::String && subtype == 1;
                            } else {
                                Fail("field " + field.name + ": unknown built-in type " + std::to_string(buildin));
                            }
                        }
                    }
                }
            }
        } else if (g.tag == 1) {
            for (std::string_view pbytes : WireItems(g, "schema protocols")) {
                Protocol& p = proto->protocols.emplace_back();
                for (const WireField& pf : WireMessage(pbytes, "protocol")) {
                    switch (pf.tag) {
                        case 0: p.name = WireString(pf, "protocol name"); break;
                        case 1: p.tag = WireInteger(pf, "protocol tag"); break;
                        case 2: p.request = WireInteger(pf, "protocol request"); break;
                        case 3: p.response = WireInteger(pf, "protocol response"); break;
                        case 4: p.confirm = WireInteger(pf, "protocol confirm") != 0; break;
                    }
                }
            }
        }
    }
    const int64_t types = int64_t(proto->types.size());
    for (size_t i = 0; i < proto->types.size(); ++i) {
        Type& type = proto->types[i];
        if (type.name.empty()) Fail("a type without a name");
        // FindType returns the first type of that name, so for a second one the address differs.
        if (proto->FindType(type.name) != &type) Fail("type " + type.name + " is defined twice");
        // Encoder needs ascending tags for MessageWriter, and Decoder walks the fields alongside
        // the message's tags. Sorting also brings equal tags together, so comparing neighbours
        // finds every duplicate: 3, 1, 3 becomes 1, 3, 3.
        std::sort(type.fields.begin(), type.fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
        for (size_t f = 0; f < type.fields.size(); ++f) {
            Field& field = type.fields[f];
            std::string where = type.name + "." + field.name;
            if (field.tag < 0 || field.tag > 0x7fffffff) Fail(where + ": tag out of range");
            if (f > 0 && type.fields[f - 1].tag == field.tag) Fail(where + ": tag " + std::to_string(field.tag) + " is used twice");
            if (field.kind == Kind::Struct) {
                if (field.subtype < 0 || field.subtype >= types) Fail(where + ": type index out of range");
                if (field.key >= 0) {
                    if (!field.array) Fail(where + ": a key on a field that is not an array");
                    const Type& sub = proto->types[size_t(field.subtype)];
                    // A linear search, because the element type may come later in the list and not
                    // be sorted yet.
                    auto k = std::find_if(sub.fields.begin(), sub.fields.end(), [&](const Field& s) { return s.tag == field.key; });
                    // The key's value becomes a Lua table key when decoding, so it must be a
                    // single plain value. A double is refused too; NaN, for one, cannot be a table
                    // key.
                    if (k == sub.fields.end() || k->array || k->kind == Kind::Struct || k->kind == Kind::Double)
                        Fail(where + ": the key is not an integer, boolean or string field of " + sub.name);
                }
            }
        }
    }
    for (Protocol& p : proto->protocols) {
        // Only the upper bound is tested. A negative index means the protocol has no such type,
        // and PushType turns it into nil.
        if ((p.request >= types) || (p.response >= types)) Fail("protocol " + p.name + ": type index out of range");
    }
    return proto;
}

// The pointer leads into types, so it is valid only while this Proto lives and its list is
// unchanged. QueryType also relies on this to compute the index by subtraction.
const Type* Proto::FindType(std::string_view name) const {
    for (const Type& t : types)
        if (t.name == name) return &t;
    return nullptr;
}

const Protocol* Proto::FindProtocol(std::string_view name) const {
    for (const Protocol& p : protocols)
        if (p.name == name) return &p;
    return nullptr;
}

// If several protocols share a tag, the first in schema order is returned.
const Protocol* Proto::FindProtocol(int64_t tag) const {
    for (const Protocol& p : protocols)
        if (p.tag == tag) return &p;
    return nullptr;
}

// ---- Lua ----

namespace {

constexpr const char* kProtoKey = "luamods.sproto.proto";
constexpr const char* kTypeKey = "luamods.sproto.type";

// Holds null once deleteproto has run; CheckProto turns later use into an error.
struct ProtoHandle {
    std::shared_ptr<const Proto> proto;
};
// Type points inside the schema, and the shared_ptr beside it keeps that schema alive. A type
// therefore goes on working after its schema handle is deleted or collected.
struct TypeHandle {
    std::shared_ptr<const Proto> proto;
    const Type* type;
};

// The schemas kept for other states of the process.
std::mutex g_savedMutex;
// Every access holds g_savedMutex. A saved schema stays alive until its slot is overwritten.
// States can share one because it is const after loading.
std::array<std::shared_ptr<const Proto>, 16> g_saved;

// The reference points into the userdata, so it is good only while that value stays on the Lua
// stack.
const std::shared_ptr<const Proto>& CheckProto(lua_State* L, int idx) {
    ProtoHandle* h = CheckUserdata<ProtoHandle>(L, idx, kProtoKey);
    if (!h->proto) Fail("the schema was deleted");
    return h->proto;
}

const TypeHandle& CheckType(lua_State* L, int idx) {
    TypeHandle* h = CheckUserdata<TypeHandle>(L, idx, kTypeKey);
    return *h;
}

// Pushes exactly one value, so callers can count their results. A non-negative index must already
// be known to be in range; Load's checks and QueryType's lookup see to that.
void PushType(lua_State* L, const std::shared_ptr<const Proto>& proto, int64_t index) {
    if (index < 0) {
        lua_pushnil(L);
        return;
    }
    NewUserdata<TypeHandle>(L, kTypeKey, TypeHandle{proto, &proto->types[size_t(index)]});
}

// Serves one encode call. On an error, path and depth are left as they were, so an instance is not
// reusable after a throw. Path grows and shrinks with the recursion and gives error messages their
// location. The idx arguments must be absolute stack positions, because the methods push values
// while still using them.
struct Encoder {
    lua_State* L;
    const Proto& proto;
    std::string path;
    int depth = 0;

    [[noreturn]] void Wrong(int idx, const char* expected) const {
        Fail(path + ": " + expected + " expected, got " + luaL_typename(L, idx));
    }

    int64_t Integer(int idx) const { return CheckInteger<int64_t>(L, idx, path); }
    bool Boolean(int idx) const {
        if (lua_type(L, idx) != LUA_TBOOLEAN) Wrong(idx, "boolean");
        return lua_toboolean(L, idx) != 0;
    }
    double Real(int idx) const {
        if (lua_type(L, idx) != LUA_TNUMBER) Wrong(idx, "number");
        return lua_tonumber(L, idx);
    }
    // The view points at Lua's own string and holds while the value is on the stack. Numbers are
    // refused, not converted.
    std::string_view Bytes(int idx) const {
        if (lua_type(L, idx) != LUA_TSTRING) Wrong(idx, "string");
        size_t size = 0;
        const char* s = lua_tolstring(L, idx, &size);
        return {s, size};
    }
    // 2147483647 goes in 4 bytes and 2147483648 needs 8.
    static bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }
    static void PutInteger(std::string& out, int64_t v, bool wide) {
        if (wide) Write64(out, uint64_t(v));
        else Write32(out, uint32_t(int32_t(v)));
    }
    static void PutDouble(std::string& out, double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        Write64(out, bits);
    }

    // One element of an array field, appended to out.
    void Element(const Field& f, int idx, std::string& out) {
        switch (f.kind) {
            case Kind::Boolean: out += char(Boolean(idx) ? 1 : 0); break;
            case Kind::Double: PutDouble(out, Real(idx)); break;
            case Kind::String: {
                std::string_view s = Bytes(idx);
                Write32(out, uint32_t(s.size()));
                out.append(s);
                break;
            }
            case Kind::Struct: {
                std::string m = Message(proto.types[size_t(f.subtype)], idx);
                Write32(out, uint32_t(m.size()));
                out += m;
                break;
            }
            case Kind::Integer: break;  // written whole by Array
        }
    }

    // Builds the data of an array field without its outer length, which MessageWriter::Data adds.
    // An empty table gives empty data, so the field is still present in the message, unlike a nil
    // one.
    std::string Array(const Field& f, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) Wrong(idx, "table (array)");
        std::string out;
        const size_t base = path.size();
        if (f.key >= 0) {
            // Keyed: every value of the table is an element.
            lua_pushnil(L);
            // The table's own keys are not written: each element carries its key in a field, and
            // Decoder rebuilds the table from that. The order of elements is whatever lua_next
            // gives, so equal tables may encode to different bytes.
            while (lua_next(L, idx)) {
                // Shows the key's type and not its text, since lua_tolstring would change a number
                // key into a string in place and confuse lua_next.
                path += "[" + std::string(luaL_typename(L, -2)) + " key]";
                Element(f, lua_gettop(L), out);
                path.resize(base);
                // Pops the value only; lua_next needs the key left on the stack to continue.
                lua_pop(L, 1);
            }
            return out;
        }
        const int n = int(lua_objlen(L, idx));
        if (f.kind == Kind::Integer) {
            // Collected before writing, because one element too large for 32 bits widens the whole
            // array. {1, 2} takes 1 + 2 * 4 = 9 bytes, while {1, 2147483648} takes 1 + 2 * 8 = 17.
            std::vector<int64_t> values;
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, idx, i);
                path += "[" + std::to_string(i) + "]";
                values.push_back(Integer(lua_gettop(L)));
                path.resize(base);
                lua_pop(L, 1);
            }
            if (values.empty()) return out;
            bool wide = !std::all_of(values.begin(), values.end(), Fits32);
            out += char(wide ? 8 : 4);
            for (int64_t v : values) PutInteger(out, v, wide);
            return out;
        }
        // A nil within the length fails Element's type check, so no gap is closed up silently.
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            path += "[" + std::to_string(i) + "]";
            Element(f, lua_gettop(L), out);
            path.resize(base);
            lua_pop(L, 1);
        }
        return out;
    }

    std::string Message(const Type& type, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) Wrong(idx, "table");
        if (++depth > kMaxDepth) Fail(path + ": nested deeper than " + std::to_string(kMaxDepth) + " tables");
        // Lua guarantees only a limited number of free slots to a C function, and the recursion
        // keeps values on the stack at every level: the field, plus a key and an element in a
        // keyed array.
        if (!lua_checkstack(L, 6)) Fail(path + ": out of Lua stack");
        MessageWriter w;
        const size_t base = path.size();
        for (const Field& f : type.fields) {
            // Honours an __index metamethod, so values inherited through a metatable are encoded
            // too, whereas array elements are read raw. Table entries the schema does not name are
            // ignored.
            lua_getfield(L, idx, f.name.c_str());
            int v = lua_gettop(L);
            if (!lua_isnil(L, v)) {
                path += (base ? "." : "") + f.name;
                if (f.array) {
                    w.Data(f.tag, Array(f, v));
                } else {
                    switch (f.kind) {
                        case Kind::Integer: {
                            int64_t i = Integer(v);
                            // The range an entry can hold. Negative numbers and those from 0x7fff
                            // up go to the data part.
                            if (i >= 0 && i <= 0x7ffe) {
                                w.Inline(f.tag, uint32_t(i));
                            } else {
                                std::string d;
                                PutInteger(d, i, !Fits32(i));
                                w.Data(f.tag, d);
                            }
                            break;
                        }
                        // False becomes entry 2 and true entry 4, so false arrives as false while
                        // nil stays absent.
                        case Kind::Boolean: w.Inline(f.tag, Boolean(v) ? 1 : 0); break;
                        case Kind::Double: {
                            std::string d;
                            PutDouble(d, Real(v));
                            w.Data(f.tag, d);
                            break;
                        }
                        case Kind::String: w.Data(f.tag, Bytes(v)); break;
                        case Kind::Struct: w.Data(f.tag, Message(proto.types[size_t(f.subtype)], v)); break;
                    }
                }
                path.resize(base);
            }
            lua_pop(L, 1);
        }
        --depth;
        return w.Finish();
    }
};

// The counterpart of Encoder, likewise made anew for each call. Scalar, Array and Message each
// leave exactly one value on the Lua stack when they return, which the lua_setfield and
// lua_rawseti calls after them require.
struct Decoder {
    lua_State* L;
    const Proto& proto;
    std::string path;
    int depth = 0;

    [[noreturn]] void Bad(const std::string& what) const { Fail(path + ": " + what); }

    void PushInteger(int64_t v) const { engine::lua::PushInteger(L, v); }

    void Scalar(const Field& f, const WireField& w) {
        switch (f.kind) {
            case Kind::Integer: PushInteger(WireInteger(w, path.c_str())); break;
            case Kind::Boolean:
                if (!w.inlined) Bad("a boolean in the data part");
                lua_pushboolean(L, w.value != 0);
                break;
            case Kind::Double: {
                if (w.inlined || w.data.size() != 8) Bad("a double that is not 8 bytes");
                uint64_t bits = Read64(w.data.data());
                double d;
                std::memcpy(&d, &bits, 8);
                lua_pushnumber(L, d);
                break;
            }
            case Kind::String:
                if (w.inlined) Bad("a number where a string belongs");
                lua_pushlstring(L, w.data.data(), w.data.size());
                break;
            case Kind::Struct:
                if (w.inlined) Bad("a number where a message belongs");
                Message(proto.types[size_t(f.subtype)], w.data);
                break;
        }
    }

    void Array(const Field& f, const WireField& w) {
        if (w.inlined) Bad("a number where an array belongs");
        std::string_view d = w.data;
        lua_newtable(L);
        int table = lua_gettop(L);
        int n = 0;
        switch (f.kind) {
            case Kind::Integer: {
                if (d.empty()) break;
                size_t size = uint8_t(d[0]);
                // The size is tested before it is used as a divisor, since a size byte of 0 would
                // divide by zero. Nine bytes beginning with 4 pass: (9 - 1) % 4 is 0, giving two
                // elements.
                if ((size != 4 && size != 8) || (d.size() - 1) % size != 0) Bad("an integer array of an unknown element size");
                for (size_t at = 1; at < d.size(); at += size) {
                    PushInteger(size == 4 ? int64_t(int32_t(Read32(d.data() + at))) : int64_t(Read64(d.data() + at)));
                    lua_rawseti(L, table, ++n);
                }
                break;
            }
            case Kind::Boolean:
                for (char c : d) {
                    lua_pushboolean(L, c != 0);
                    lua_rawseti(L, table, ++n);
                }
                break;
            case Kind::Double:
                if (d.size() % 8 != 0) Bad("a double array that is not a multiple of 8 bytes");
                for (size_t at = 0; at < d.size(); at += 8) {
                    uint64_t bits = Read64(d.data() + at);
                    double v;
                    std::memcpy(&v, &bits, 8);
                    lua_pushnumber(L, v);
                    lua_rawseti(L, table, ++n);
                }
                break;
            case Kind::String:
            case Kind::Struct: {
                const Type* sub = f.kind == Kind::Struct ? &proto.types[size_t(f.subtype)] : nullptr;
                // Load has verified that a key tag on a message array names a field of the element
                // type, so the loop finds it.
                const Field* key = nullptr;
                if (sub && f.key >= 0)
                    for (const Field& k : sub->fields)
                        if (k.tag == f.key) key = &k;
                for (std::string_view item : WireItems(w, path.c_str())) {
                    if (!sub) {
                        lua_pushlstring(L, item.data(), item.size());
                        lua_rawseti(L, table, ++n);
                        continue;
                    }
                    Message(*sub, item);
                    if (!key) {
                        lua_rawseti(L, table, ++n);
                        continue;
                    }
                    lua_getfield(L, -1, key->name.c_str());
                    // Must be caught here, because lua_rawset raises a Lua error for a nil key.
                    if (lua_isnil(L, -1)) Bad("an element without its key " + key->name);
                    // The stack holds table, element, key; copying the element on top lets
                    // lua_rawset take the key and copy, and the pop then removes the original. If
                    // two elements have the same key, the later one replaces the earlier.
                    lua_pushvalue(L, -2);
                    lua_rawset(L, table);
                    lua_pop(L, 1);
                }
                break;
            }
        }
    }

    // Pushes the table of the message; the bytes it took.
    size_t Message(const Type& type, std::string_view bytes) {
        if (++depth > kMaxDepth) Bad("nested deeper than " + std::to_string(kMaxDepth) + " messages");
        if (!lua_checkstack(L, 8)) Bad("out of Lua stack");
        std::vector<WireField> fields;
        size_t used = 0;
        std::string error;
        if (!ReadMessage(bytes, fields, used, error)) Bad(error);
        lua_newtable(L);
        const size_t base = path.size();
        // Both lists ascend by tag, so one pass pairs them and f never moves back. With schema
        // tags 1 and 4 and message tags 0, 1 and 4, tag 0 is skipped and the other two match.
        auto f = type.fields.begin();
        for (const WireField& w : fields) {
            while (f != type.fields.end() && f->tag < w.tag) ++f;
            if (f == type.fields.end() || f->tag != w.tag) continue;  // a newer schema's field
            path += "." + f->name;
            if (f->array) Array(*f, w);
            else Scalar(*f, w);
            lua_setfield(L, -2, f->name.c_str());
            path.resize(base);
        }
        --depth;
        return used;
    }
};

int NewProto(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        std::shared_ptr<const Proto> proto = Proto::Load(CheckBytes(L, 1));
        NewUserdata<ProtoHandle>(L, kProtoKey, ProtoHandle{std::move(proto)});
        return 1;
    });
}

int DeleteProto(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        // Drops only this handle's reference. Type handles and saved slots keep the schema alive,
        // and deleting twice does no harm.
        CheckUserdata<ProtoHandle>(L, 1, kProtoKey)->proto.reset();
        return 0;
    });
}

int QueryType(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const std::shared_ptr<const Proto>& proto = CheckProto(L, 1);
        std::string name(CheckBytes(L, 2));
        const Type* type = proto->FindType(name);
        if (!type) Fail("unknown type " + name);
        PushType(L, proto, type - proto->types.data());
        return 1;
    });
}

int Encode(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const TypeHandle& t = CheckType(L, 1);
        Encoder e{L, *t.proto, t.type->name};
        std::string bytes = e.Message(*t.type, 2);
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

int Decode(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const TypeHandle& t = CheckType(L, 1);
        std::string_view bytes = CheckBytes(L, 2);
        Decoder d{L, *t.proto, t.type->name};
        size_t used = d.Message(*t.type, bytes);
        // The second result is the number of bytes consumed, which lets a script tell the message
        // from padding added by pack or from data that follows it.
        lua_pushnumber(L, lua_Number(used));
        return 2;
    });
}

int PackBytes(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        std::string out = Pack(CheckBytes(L, 1));
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

int UnpackBytes(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        std::string out, error;
        if (!Unpack(CheckBytes(L, 1), out, error)) Fail(error);
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

// By name: its tag, request type and response type (nil when it has none); by tag: its name
// and the two types. Nil for a protocol the schema does not have.
int ProtocolOf(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const std::shared_ptr<const Proto>& proto = CheckProto(L, 1);
        // Tests the actual type, so a string of digits is looked up as a name.
        const bool byTag = lua_type(L, 2) == LUA_TNUMBER;
        const Protocol* p = byTag ? proto->FindProtocol(int64_t(lua_tonumber(L, 2))) : proto->FindProtocol(CheckBytes(L, 2));
        if (!p) {
            lua_pushnil(L);
            return 1;
        }
        if (byTag) lua_pushlstring(L, p->name.data(), p->name.size());
        else engine::lua::PushInteger(L, p->tag);
        PushType(L, proto, p->request);
        PushType(L, proto, p->response);
        return 3;
    });
}

// Each field at its default: 0, false, "", 0.0, an empty array; a message field stays absent.
int Default(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const TypeHandle& t = CheckType(L, 1);
        lua_createtable(L, 0, int(t.type->fields.size()));
        for (const Field& f : t.type->fields) {
            if (f.array) lua_newtable(L);
            else if (f.kind == Kind::Integer || f.kind == Kind::Double) lua_pushnumber(L, 0);
            else if (f.kind == Kind::Boolean) lua_pushboolean(L, 0);
            else if (f.kind == Kind::String) lua_pushliteral(L, "");
            else continue;
            lua_setfield(L, -2, f.name.c_str());
        }
        return 1;
    });
}

size_t CheckSlot(lua_State* L, int idx) {
    int64_t slot = engine::lua::CheckInteger<int64_t>(L, idx);
    // Checked while still signed, before a negative slot could become a large size_t. The text's
    // limit of 15 follows the size of g_saved, so the two change together.
    if (slot < 0 || slot >= int64_t(g_saved.size())) Fail("slot " + std::to_string(slot) + " is not from 0 to 15");
    return size_t(slot);
}

int SaveProto(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const std::shared_ptr<const Proto>& proto = CheckProto(L, 1);
        size_t slot = CheckSlot(L, 2);
        // Taken after both arguments are checked, so an error in them does not arise under the
        // lock.
        std::lock_guard lock(g_savedMutex);
        g_saved[slot] = proto;
        return 0;
    });
}

int LoadProto(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        size_t slot = CheckSlot(L, 1);
        std::shared_ptr<const Proto> proto;
        {
            std::lock_guard lock(g_savedMutex);
            // Copied out so that the lock is released before any further Lua call. The copy keeps
            // the schema alive even if another state overwrites the slot meanwhile.
            proto = g_saved[slot];
        }
        if (!proto) Fail("no schema saved in slot " + std::to_string(slot));
        NewUserdata<ProtoHandle>(L, kProtoKey, ProtoHandle{std::move(proto)});
        return 1;
    });
}

}  // namespace

}  // namespace luamods::sproto

extern "C" int luaopen_sproto_core(lua_State* L) {
    using namespace luamods::sproto;
    luamods::OpenModule(L, "sproto.core",
                        {{"newproto", NewProto}, {"deleteproto", DeleteProto}, {"querytype", QueryType},
                         {"encode", Encode}, {"decode", Decode}, {"pack", PackBytes}, {"unpack", UnpackBytes},
                         {"protocol", ProtocolOf}, {"default", Default}, {"saveproto", SaveProto}, {"loadproto", LoadProto}});
    return 1;
}
