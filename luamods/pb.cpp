// The Lua module "pb": protocol-buffer schemas loaded from serialized FileDescriptorSet bytes,
// messages encoded from Lua tables and decoded into them. Nested messages are tables, repeated
// fields arrays from 1, maps tables; 64-bit integers follow the host's number rule (a number
// when a double holds them exactly, else a boxed 64-bit integer); enums read as names.
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "engine/lua/binding.h"
#include "engine/lua/stack.h"
#include "engine/path.h"
#include "luamods/module.h"
#include "luamods/schema.h"

namespace luamods {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

namespace {

constexpr const char* kStateKey = "luamods.pb";
// Deeper tables than this are refused (a table that holds itself would never end); decoding
// stops at libprotobuf's own limit, also 100.
constexpr int kMaxDepth = 100;

struct Options {
    bool enumAsName = true;
    bool int64AsString = false;
    bool useDefaults = false;
};

// The module's state in one Lua state.
struct PbState {
    std::unique_ptr<Schema> schema = std::make_unique<Schema>();
    Options options;
};

PbState& State(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kStateKey);
    auto* state = static_cast<PbState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *state;
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

const pb::Descriptor* CheckType(lua_State* L, int idx) {
    std::string_view name = CheckBytes(L, idx);
    const pb::Descriptor* type = State(L).schema->FindMessage(name);
    if (!type) Fail("unknown message type " + std::string(name));
    return type;
}

// ---- Lua to message ----

struct Writer {
    lua_State* L;
    std::string path;  // of the value being written, for errors
    int depth = 0;

    [[noreturn]] void Wrong(int idx, const char* expected) const {
        Fail(path + ": " + expected + " expected, got " + luaL_typename(L, idx));
    }

    template <class T>
    T Integer(int idx) const {
        return CheckInteger<T>(L, idx, path);
    }

    double Real(int idx) const {
        if (lua_type(L, idx) != LUA_TNUMBER) Wrong(idx, "number");
        return lua_tonumber(L, idx);
    }

    int Enum(int idx, const FD* f) const {
        const pb::EnumDescriptor* e = f->enum_type();
        if (lua_type(L, idx) == LUA_TSTRING) {
            const pb::EnumValueDescriptor* v = e->FindValueByName(lua_tostring(L, idx));
            if (!v) Fail(path + ": " + lua_tostring(L, idx) + " is not a value of " + e->full_name());
            return v->number();
        }
        int32_t n = Integer<int32_t>(idx);
        // A closed (proto2) enum keeps no number it does not list.
        if (f->file()->syntax() != pb::FileDescriptor::SYNTAX_PROTO3 && !e->FindValueByNumber(n))
            Fail(path + ": " + std::to_string(n) + " is not a value of " + e->full_name());
        return n;
    }

    std::string Bytes(int idx) const {
        if (lua_type(L, idx) != LUA_TSTRING) Wrong(idx, "string");
        size_t size = 0;
        const char* s = lua_tolstring(L, idx, &size);
        return std::string(s, size);
    }

    // One value of the field (an element when repeated) from the Lua value at idx.
    void Put(pb::Message& m, const FD* f, int idx) {
        const pb::Reflection* r = m.GetReflection();
        const bool add = f->is_repeated();
        switch (f->cpp_type()) {
            case FD::CPPTYPE_INT32: { auto v = Integer<int32_t>(idx); add ? r->AddInt32(&m, f, v) : r->SetInt32(&m, f, v); break; }
            case FD::CPPTYPE_INT64: { auto v = Integer<int64_t>(idx); add ? r->AddInt64(&m, f, v) : r->SetInt64(&m, f, v); break; }
            case FD::CPPTYPE_UINT32: { auto v = Integer<uint32_t>(idx); add ? r->AddUInt32(&m, f, v) : r->SetUInt32(&m, f, v); break; }
            case FD::CPPTYPE_UINT64: { auto v = Integer<uint64_t>(idx); add ? r->AddUInt64(&m, f, v) : r->SetUInt64(&m, f, v); break; }
            case FD::CPPTYPE_DOUBLE: { double v = Real(idx); add ? r->AddDouble(&m, f, v) : r->SetDouble(&m, f, v); break; }
            case FD::CPPTYPE_FLOAT: { float v = float(Real(idx)); add ? r->AddFloat(&m, f, v) : r->SetFloat(&m, f, v); break; }
            case FD::CPPTYPE_BOOL: {
                if (lua_type(L, idx) != LUA_TBOOLEAN) Wrong(idx, "boolean");
                bool v = lua_toboolean(L, idx) != 0;
                add ? r->AddBool(&m, f, v) : r->SetBool(&m, f, v);
                break;
            }
            case FD::CPPTYPE_ENUM: { int v = Enum(idx, f); add ? r->AddEnumValue(&m, f, v) : r->SetEnumValue(&m, f, v); break; }
            case FD::CPPTYPE_STRING: { std::string v = Bytes(idx); add ? r->AddString(&m, f, std::move(v)) : r->SetString(&m, f, std::move(v)); break; }
            case FD::CPPTYPE_MESSAGE: Fill(add ? *r->AddMessage(&m, f) : *r->MutableMessage(&m, f), idx); break;
        }
    }

    // The message's fields from the table at idx; keys that name no field are left alone.
    void Fill(pb::Message& m, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) Wrong(idx, "table");
        if (++depth > kMaxDepth) Fail(path + ": nested deeper than " + std::to_string(kMaxDepth) + " tables");
        if (!lua_checkstack(L, 6)) Fail(path + ": out of Lua stack");
        const pb::Descriptor* type = m.GetDescriptor();
        const size_t base = path.size();
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            int value = lua_gettop(L);
            const FD* f = lua_type(L, -2) == LUA_TSTRING ? type->FindFieldByName(lua_tostring(L, -2)) : nullptr;
            if (f) {
                path += (base ? "." : "") + f->name();
                if (f->is_map()) PutMap(m, f, value);
                else if (f->is_repeated()) PutList(m, f, value);
                else Put(m, f, value);
                path.resize(base);
            }
            lua_pop(L, 1);
        }
        --depth;
    }

    void PutList(pb::Message& m, const FD* f, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) Wrong(idx, "table (array)");
        const size_t base = path.size();
        for (int i = 1, n = int(lua_objlen(L, idx)); i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            path += "[" + std::to_string(i) + "]";
            Put(m, f, lua_gettop(L));
            path.resize(base);
            lua_pop(L, 1);
        }
    }

    void PutMap(pb::Message& m, const FD* f, int idx) {
        if (lua_type(L, idx) != LUA_TTABLE) Wrong(idx, "table (map)");
        const FD* key = f->message_type()->map_key();
        const FD* val = f->message_type()->map_value();
        const size_t base = path.size();
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            pb::Message& entry = *m.GetReflection()->AddMessage(&m, f);
            path += "[key]";
            // A number key of a string map reads as its text.
            if (key->cpp_type() == FD::CPPTYPE_STRING && lua_type(L, -2) == LUA_TNUMBER) {
                lua_pushvalue(L, -2);
                Put(entry, key, lua_gettop(L));
                lua_pop(L, 1);
            } else {
                Put(entry, key, lua_gettop(L) - 1);
            }
            path.resize(base);
            path += "[value]";
            Put(entry, val, lua_gettop(L));
            path.resize(base);
            lua_pop(L, 1);
        }
    }
};

// ---- message to Lua ----

struct Reader {
    lua_State* L;
    const Options& options;

    void Integer64(int64_t v) const {
        if (options.int64AsString) lua_pushstring(L, std::to_string(v).c_str());
        else engine::lua::PushInteger(L, v);
    }
    void Integer64(uint64_t v) const {
        if (options.int64AsString) lua_pushstring(L, std::to_string(v).c_str());
        else engine::lua::PushInteger(L, v);
    }

    void Enum(const pb::EnumDescriptor* e, int n) const {
        const pb::EnumValueDescriptor* v = options.enumAsName ? e->FindValueByNumber(n) : nullptr;
        if (v) lua_pushstring(L, v->name().c_str());
        else lua_pushnumber(L, n);
    }

    // One value of the field: element i when repeated (-1 for a singular field).
    void Push(const pb::Message& m, const FD* f, int i) const {
        const pb::Reflection* r = m.GetReflection();
        const bool rep = i >= 0;
        switch (f->cpp_type()) {
            case FD::CPPTYPE_INT32: lua_pushnumber(L, rep ? r->GetRepeatedInt32(m, f, i) : r->GetInt32(m, f)); break;
            case FD::CPPTYPE_UINT32: lua_pushnumber(L, rep ? r->GetRepeatedUInt32(m, f, i) : r->GetUInt32(m, f)); break;
            case FD::CPPTYPE_INT64: Integer64(rep ? r->GetRepeatedInt64(m, f, i) : r->GetInt64(m, f)); break;
            case FD::CPPTYPE_UINT64: Integer64(rep ? r->GetRepeatedUInt64(m, f, i) : r->GetUInt64(m, f)); break;
            case FD::CPPTYPE_DOUBLE: lua_pushnumber(L, rep ? r->GetRepeatedDouble(m, f, i) : r->GetDouble(m, f)); break;
            case FD::CPPTYPE_FLOAT: lua_pushnumber(L, rep ? r->GetRepeatedFloat(m, f, i) : r->GetFloat(m, f)); break;
            case FD::CPPTYPE_BOOL: lua_pushboolean(L, rep ? r->GetRepeatedBool(m, f, i) : r->GetBool(m, f)); break;
            case FD::CPPTYPE_ENUM: Enum(f->enum_type(), rep ? r->GetRepeatedEnumValue(m, f, i) : r->GetEnumValue(m, f)); break;
            case FD::CPPTYPE_STRING: {
                std::string scratch;
                const std::string& s = rep ? r->GetRepeatedStringReference(m, f, i, &scratch) : r->GetStringReference(m, f, &scratch);
                lua_pushlstring(L, s.data(), s.size());
                break;
            }
            case FD::CPPTYPE_MESSAGE: Table(rep ? r->GetRepeatedMessage(m, f, i) : r->GetMessage(m, f)); break;
        }
    }

    // A boxed key is a new value each time and would never be found again: a 64-bit key past
    // the exact doubles is its text.
    void MapKey(const pb::Message& entry, const FD* key) const {
        const pb::Reflection* r = entry.GetReflection();
        constexpr uint64_t exact = uint64_t(1) << 53;
        if (key->cpp_type() == FD::CPPTYPE_INT64) {
            int64_t v = r->GetInt64(entry, key);
            if (v >= -int64_t(exact) && v <= int64_t(exact)) lua_pushnumber(L, lua_Number(v));
            else lua_pushstring(L, std::to_string(v).c_str());
        } else if (key->cpp_type() == FD::CPPTYPE_UINT64) {
            uint64_t v = r->GetUInt64(entry, key);
            if (v <= exact) lua_pushnumber(L, lua_Number(v));
            else lua_pushstring(L, std::to_string(v).c_str());
        } else {
            Push(entry, key, -1);
        }
    }

    void Table(const pb::Message& m) const {
        if (!lua_checkstack(L, 6)) Fail("out of Lua stack");
        const pb::Descriptor* type = m.GetDescriptor();
        const pb::Reflection* r = m.GetReflection();
        lua_newtable(L);
        int table = lua_gettop(L);
        std::vector<const FD*> fields;
        if (options.useDefaults) {
            for (int i = 0; i < type->field_count(); ++i) fields.push_back(type->field(i));
        } else {
            r->ListFields(m, &fields);
        }
        for (const FD* f : fields) {
            if (f->is_map()) {
                lua_newtable(L);
                for (int i = 0, n = r->FieldSize(m, f); i < n; ++i) {
                    const pb::Message& entry = r->GetRepeatedMessage(m, f, i);
                    MapKey(entry, f->message_type()->map_key());
                    Push(entry, f->message_type()->map_value(), -1);
                    lua_rawset(L, -3);
                }
            } else if (f->is_repeated()) {
                int n = r->FieldSize(m, f);
                lua_createtable(L, n, 0);
                for (int i = 0; i < n; ++i) {
                    Push(m, f, i);
                    lua_rawseti(L, -2, i + 1);
                }
            } else if (f->cpp_type() == FD::CPPTYPE_MESSAGE && !r->HasField(m, f)) {
                continue;  // defaults or not, an absent message stays absent
            } else if (f->containing_oneof() && !r->HasField(m, f)) {
                continue;
            } else {
                Push(m, f, -1);
            }
            lua_setfield(L, table, f->name().c_str());
        }
    }
};

std::string Serialized(const pb::Message& m) {
    std::string out;
    {
        pb::io::StringOutputStream stream(&out);
        pb::io::CodedOutputStream coded(&stream);
        coded.SetSerializationDeterministic(true);  // maps in key order: the same table, the same bytes
        m.SerializePartialToCodedStream(&coded);
    }
    return out;
}

// ---- the functions ----

int LoadBytes(lua_State* L, std::string_view bytes) {
    std::string error;
    if (State(L).schema->Load(bytes, error)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushboolean(L, 0);
    lua_pushstring(L, error.c_str());
    return 2;
}

int Load(lua_State* L) {
    return engine::lua::Guard(L, [&] { return LoadBytes(L, CheckBytes(L, 1)); });
}

int LoadFile(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        std::string_view name = CheckBytes(L, 1);
        std::optional<std::string> path = DataFolder().empty() ? std::nullopt : engine::SafeJoin(DataFolder(), name);
        if (!path) {
            lua_pushboolean(L, 0);
            lua_pushfstring(L, "refused path %s: only files inside the data folder are read", std::string(name).c_str());
            return 2;
        }
        std::ifstream in(*path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (!in) {
            lua_pushboolean(L, 0);
            lua_pushfstring(L, "cannot read %s", path->c_str());
            return 2;
        }
        return LoadBytes(L, bytes.str());
    });
}

int Encode(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const pb::Descriptor* type = CheckType(L, 1);
        std::unique_ptr<pb::Message> m = State(L).schema->New(type);
        Writer writer{L, type->full_name()};
        writer.Fill(*m, 2);
        std::string bytes = Serialized(*m);
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

int Decode(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const pb::Descriptor* type = CheckType(L, 1);
        std::string_view bytes = lua_isnoneornil(L, 2) ? std::string_view() : CheckBytes(L, 2);
        PbState& state = State(L);
        std::unique_ptr<pb::Message> m = state.schema->New(type);
        if (!m->ParsePartialFromArray(bytes.data(), int(bytes.size()))) {
            lua_pushnil(L);
            lua_pushfstring(L, "%d bytes are not a %s", int(bytes.size()), type->full_name().c_str());
            return 2;
        }
        Reader{L, state.options}.Table(*m);
        return 1;
    });
}

int Clear(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        PbState& state = State(L);
        if (lua_isnoneornil(L, 1)) {
            state.schema = std::make_unique<Schema>();
            lua_pushboolean(L, 1);
            return 1;
        }
        std::string error;
        if (state.schema->Remove(CheckBytes(L, 1), error)) {
            lua_pushboolean(L, 1);
            return 1;
        }
        lua_pushboolean(L, 0);
        lua_pushstring(L, error.c_str());
        return 2;
    });
}

// The full name and kind ("message", "enum", "map") of a type, or nil.
int Type(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        std::string_view name = CheckBytes(L, 1);
        Schema& schema = *State(L).schema;
        if (const pb::Descriptor* m = schema.FindMessage(name)) {
            lua_pushstring(L, m->full_name().c_str());
            lua_pushstring(L, m->options().map_entry() ? "map" : "message");
            return 2;
        }
        if (const pb::EnumDescriptor* e = schema.FindEnum(name)) {
            lua_pushstring(L, e->full_name().c_str());
            lua_pushstring(L, "enum");
            return 2;
        }
        lua_pushnil(L);
        return 1;
    });
}

int Types(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        std::vector<std::string> names = State(L).schema->TypeNames();
        lua_createtable(L, int(names.size()), 0);
        for (size_t i = 0; i < names.size(); ++i) {
            lua_pushstring(L, names[i].c_str());
            lua_rawseti(L, -2, int(i + 1));
        }
        return 1;
    });
}

// name, number, type and label of a field given by name or number, or nil.
int Field(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const pb::Descriptor* type = CheckType(L, 1);
        const FD* f = lua_type(L, 2) == LUA_TNUMBER ? type->FindFieldByNumber(int(lua_tonumber(L, 2)))
                                                    : type->FindFieldByName(std::string(CheckBytes(L, 2)));
        if (!f) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushstring(L, f->name().c_str());
        lua_pushnumber(L, f->number());
        lua_pushstring(L, TypeNameOf(f).c_str());
        lua_pushstring(L, LabelOf(f));
        return 4;
    });
}

// The field names in declaration order.
int Fields(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const pb::Descriptor* type = CheckType(L, 1);
        lua_createtable(L, type->field_count(), 0);
        for (int i = 0; i < type->field_count(); ++i) {
            lua_pushstring(L, type->field(i)->name().c_str());
            lua_rawseti(L, -2, i + 1);
        }
        return 1;
    });
}

// The number of a value name, or the name of a number; nil when the enum has none.
int Enum(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        std::string_view name = CheckBytes(L, 1);
        const pb::EnumDescriptor* e = State(L).schema->FindEnum(name);
        if (!e) Fail("unknown enum type " + std::string(name));
        if (lua_type(L, 2) == LUA_TNUMBER) {
            const pb::EnumValueDescriptor* v = e->FindValueByNumber(int(lua_tonumber(L, 2)));
            if (v) lua_pushstring(L, v->name().c_str());
            else lua_pushnil(L);
        } else {
            const pb::EnumValueDescriptor* v = e->FindValueByName(std::string(CheckBytes(L, 2)));
            if (v) lua_pushnumber(L, v->number());
            else lua_pushnil(L);
        }
        return 1;
    });
}

// Every singular field but messages and oneof members, at its default.
int Defaults(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const pb::Descriptor* type = CheckType(L, 1);
        PbState& state = State(L);
        std::unique_ptr<pb::Message> m = state.schema->New(type);
        Options options = state.options;
        Reader reader{L, options};
        lua_newtable(L);
        for (int i = 0; i < type->field_count(); ++i) {
            const FD* f = type->field(i);
            if (f->is_repeated() || f->cpp_type() == FD::CPPTYPE_MESSAGE || f->containing_oneof()) continue;
            reader.Push(*m, f, -1);
            lua_setfield(L, -2, f->name().c_str());
        }
        return 1;
    });
}

int Option(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        std::string_view name = CheckBytes(L, 1);
        Options& o = State(L).options;
        if (name == "enum_as_name") o.enumAsName = true;
        else if (name == "enum_as_value") o.enumAsName = false;
        else if (name == "int64_as_number") o.int64AsString = false;
        else if (name == "int64_as_string") o.int64AsString = true;
        else if (name == "use_default_values") o.useDefaults = true;
        else if (name == "no_default_values") o.useDefaults = false;
        else Fail("unknown option " + std::string(name));
        return 0;
    });
}

}  // namespace

}  // namespace luamods

extern "C" int luaopen_pb(lua_State* L) {
    using namespace luamods;
    NewUserdata<PbState>(L, kStateKey);
    lua_setfield(L, LUA_REGISTRYINDEX, kStateKey);
    OpenModule(L, "pb", {{"load", Load}, {"loadfile", LoadFile}, {"encode", Encode}, {"decode", Decode},
                         {"clear", Clear}, {"type", Type}, {"types", Types}, {"field", Field}, {"fields", Fields},
                         {"enum", Enum}, {"defaults", Defaults}, {"option", Option}});
    return 1;
}
