// The Lua module "protobuf.c": the native half of a script-side protocol-buffer library. An
// environment registers serialized FileDescriptorSet bytes; readers and writers go through a
// message field by field, by type and field name; _decode calls back once per value.
//
//   _env_new() -> env;  _env_register(env, bytes) -> true | false, why
//   _env_type(env, type) -> "message" | "enum" | nil
//   _env_type(env, type, field) -> number, type name, label | nil
//   _rmessage_new(env, type, bytes) -> reader | nil, why
//   _rmessage_integer / _real / _string / _message (reader, field [, index]) -> value
//       (index from 1 for a repeated field; nil past its end, or for an absent message)
//   _rmessage_size(reader, field) -> elements of a repeated field; 1 or 0 for a singular one
//   _wmessage_new(env, type) -> writer
//   _wmessage_integer / _real / _string (writer, field, value): sets the field, or adds an element
//   _wmessage_message(writer, field) -> writer of the field's message (a new element when repeated)
//   _wmessage_buffer(writer) -> bytes
//   _decode(env, type, bytes, fn) -> true | nil, why: fn(field name, value) for each value in
//       field order, a message as a reader
// Integers follow the host's number rule; enums are numbers for _integer and names for _string.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/lua/binding.h"
#include "engine/lua/stack.h"
#include "luamods/module.h"
#include "luamods/schema.h"

namespace luamods::protobuf_c {

namespace pb = google::protobuf;
using FD = pb::FieldDescriptor;

namespace {

constexpr const char* kEnvKey = "luamods.protobuf.env";
constexpr const char* kReaderKey = "luamods.protobuf.reader";
constexpr const char* kWriterKey = "luamods.protobuf.writer";

struct Env {
    std::shared_ptr<Schema> schema = std::make_shared<Schema>();
};
// Both share the ownership of their whole message, which keeps its schema.
struct Reader {
    std::shared_ptr<const pb::Message> message;
};
struct Writer {
    std::shared_ptr<pb::Message> message;
};

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::shared_ptr<pb::Message> NewRoot(const std::shared_ptr<Schema>& schema, const pb::Descriptor* type) {
    // The message goes before the schema whose factory made it.
    return std::shared_ptr<pb::Message>(schema->New(type).release(), [schema](pb::Message* m) { delete m; });
}

const pb::Descriptor* CheckType(const Env& env, lua_State* L, int idx) {
    std::string_view name = CheckBytes(L, idx);
    const pb::Descriptor* type = env.schema->FindMessage(name);
    if (!type) Fail("unknown message type " + std::string(name));
    return type;
}

const FD* CheckField(lua_State* L, const pb::Message& m, int idx) {
    std::string name(CheckBytes(L, idx));
    const FD* f = m.GetDescriptor()->FindFieldByName(name);
    if (!f) Fail(m.GetDescriptor()->full_name() + " has no field " + name);
    return f;
}

// The element index of a reader call: -1 for a singular field, nothing past a repeated one's end.
std::optional<int> Element(lua_State* L, const pb::Message& m, const FD* f, int idx) {
    if (!f->is_repeated()) return -1;
    int64_t i = CheckInteger<int64_t>(L, idx, f->full_name() + " index");
    if (i < 1 || i > m.GetReflection()->FieldSize(m, f)) return std::nullopt;
    return int(i - 1);
}

void PushReader(lua_State* L, std::shared_ptr<const pb::Message> m) { NewUserdata<Reader>(L, kReaderKey, Reader{std::move(m)}); }
void PushWriter(lua_State* L, std::shared_ptr<pb::Message> m) { NewUserdata<Writer>(L, kWriterKey, Writer{std::move(m)}); }

// ---- reading ----

bool IsInteger(const FD* f) {
    switch (f->cpp_type()) {
        case FD::CPPTYPE_INT32: case FD::CPPTYPE_INT64: case FD::CPPTYPE_UINT32: case FD::CPPTYPE_UINT64:
        case FD::CPPTYPE_ENUM: case FD::CPPTYPE_BOOL: return true;
        default: return false;
    }
}

void PushInteger(lua_State* L, const pb::Message& m, const FD* f, int i) {
    const pb::Reflection* r = m.GetReflection();
    const bool rep = i >= 0;
    switch (f->cpp_type()) {
        case FD::CPPTYPE_INT32: lua_pushnumber(L, rep ? r->GetRepeatedInt32(m, f, i) : r->GetInt32(m, f)); break;
        case FD::CPPTYPE_UINT32: lua_pushnumber(L, rep ? r->GetRepeatedUInt32(m, f, i) : r->GetUInt32(m, f)); break;
        case FD::CPPTYPE_INT64: engine::lua::PushInteger(L, rep ? r->GetRepeatedInt64(m, f, i) : r->GetInt64(m, f)); break;
        case FD::CPPTYPE_UINT64: engine::lua::PushInteger(L, rep ? r->GetRepeatedUInt64(m, f, i) : r->GetUInt64(m, f)); break;
        case FD::CPPTYPE_ENUM: lua_pushnumber(L, rep ? r->GetRepeatedEnumValue(m, f, i) : r->GetEnumValue(m, f)); break;
        case FD::CPPTYPE_BOOL: lua_pushnumber(L, (rep ? r->GetRepeatedBool(m, f, i) : r->GetBool(m, f)) ? 1 : 0); break;
        default: Fail(f->full_name() + " is not an integer field");
    }
}

void PushReal(lua_State* L, const pb::Message& m, const FD* f, int i) {
    const pb::Reflection* r = m.GetReflection();
    if (f->cpp_type() == FD::CPPTYPE_DOUBLE) lua_pushnumber(L, i >= 0 ? r->GetRepeatedDouble(m, f, i) : r->GetDouble(m, f));
    else if (f->cpp_type() == FD::CPPTYPE_FLOAT) lua_pushnumber(L, i >= 0 ? r->GetRepeatedFloat(m, f, i) : r->GetFloat(m, f));
    else Fail(f->full_name() + " is not a float or double field");
}

void PushString(lua_State* L, const pb::Message& m, const FD* f, int i) {
    const pb::Reflection* r = m.GetReflection();
    if (f->cpp_type() == FD::CPPTYPE_ENUM) {
        const pb::EnumValueDescriptor* v = i >= 0 ? r->GetRepeatedEnum(m, f, i) : r->GetEnum(m, f);
        lua_pushstring(L, v->name().c_str());
        return;
    }
    if (f->cpp_type() != FD::CPPTYPE_STRING) Fail(f->full_name() + " is not a string, bytes or enum field");
    std::string scratch;
    const std::string& s = i >= 0 ? r->GetRepeatedStringReference(m, f, i, &scratch) : r->GetStringReference(m, f, &scratch);
    lua_pushlstring(L, s.data(), s.size());
}

// The reader of a nested message shares its root.
void PushMessage(lua_State* L, const std::shared_ptr<const pb::Message>& root, const pb::Message& m, const FD* f, int i) {
    if (f->cpp_type() != FD::CPPTYPE_MESSAGE) Fail(f->full_name() + " is not a message field");
    const pb::Reflection* r = m.GetReflection();
    if (i < 0 && !r->HasField(m, f)) {
        lua_pushnil(L);
        return;
    }
    const pb::Message& sub = i >= 0 ? r->GetRepeatedMessage(m, f, i) : r->GetMessage(m, f);
    PushReader(L, std::shared_ptr<const pb::Message>(root, &sub));
}

template <void (*Push)(lua_State*, const pb::Message&, const FD*, int)>
int Read(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const Reader& reader = *CheckUserdata<Reader>(L, 1, kReaderKey);
        const FD* f = CheckField(L, *reader.message, 2);
        std::optional<int> i = Element(L, *reader.message, f, 3);
        if (!i) lua_pushnil(L);
        else Push(L, *reader.message, f, *i);
        return 1;
    });
}

int ReadMessage(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const Reader& reader = *CheckUserdata<Reader>(L, 1, kReaderKey);
        const FD* f = CheckField(L, *reader.message, 2);
        std::optional<int> i = Element(L, *reader.message, f, 3);
        if (!i) lua_pushnil(L);
        else PushMessage(L, reader.message, *reader.message, f, *i);
        return 1;
    });
}

int ReadSize(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const Reader& reader = *CheckUserdata<Reader>(L, 1, kReaderKey);
        const pb::Message& m = *reader.message;
        const FD* f = CheckField(L, m, 2);
        const pb::Reflection* r = m.GetReflection();
        lua_pushnumber(L, f->is_repeated() ? r->FieldSize(m, f) : r->HasField(m, f) ? 1 : 0);
        return 1;
    });
}

// ---- writing ----

int WriteInteger(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        pb::Message& m = *CheckUserdata<Writer>(L, 1, kWriterKey)->message;
        const FD* f = CheckField(L, m, 2);
        const pb::Reflection* r = m.GetReflection();
        const std::string& what = f->full_name();
        const bool add = f->is_repeated();
        switch (f->cpp_type()) {
            case FD::CPPTYPE_INT32: { auto v = CheckInteger<int32_t>(L, 3, what); add ? r->AddInt32(&m, f, v) : r->SetInt32(&m, f, v); break; }
            case FD::CPPTYPE_INT64: { auto v = CheckInteger<int64_t>(L, 3, what); add ? r->AddInt64(&m, f, v) : r->SetInt64(&m, f, v); break; }
            case FD::CPPTYPE_UINT32: { auto v = CheckInteger<uint32_t>(L, 3, what); add ? r->AddUInt32(&m, f, v) : r->SetUInt32(&m, f, v); break; }
            case FD::CPPTYPE_UINT64: { auto v = CheckInteger<uint64_t>(L, 3, what); add ? r->AddUInt64(&m, f, v) : r->SetUInt64(&m, f, v); break; }
            case FD::CPPTYPE_BOOL: {
                bool v = lua_type(L, 3) == LUA_TBOOLEAN ? lua_toboolean(L, 3) != 0 : CheckInteger<int64_t>(L, 3, what) != 0;
                add ? r->AddBool(&m, f, v) : r->SetBool(&m, f, v);
                break;
            }
            case FD::CPPTYPE_ENUM: {
                int32_t v = CheckInteger<int32_t>(L, 3, what);
                // A closed (proto2) enum keeps no number it does not list.
                if (f->file()->syntax() != pb::FileDescriptor::SYNTAX_PROTO3 && !f->enum_type()->FindValueByNumber(v))
                    Fail(what + ": " + std::to_string(v) + " is not a value of " + f->enum_type()->full_name());
                add ? r->AddEnumValue(&m, f, v) : r->SetEnumValue(&m, f, v);
                break;
            }
            default: Fail(what + " is not an integer field");
        }
        return 0;
    });
}

int WriteReal(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        pb::Message& m = *CheckUserdata<Writer>(L, 1, kWriterKey)->message;
        const FD* f = CheckField(L, m, 2);
        const pb::Reflection* r = m.GetReflection();
        if (lua_type(L, 3) != LUA_TNUMBER) Fail(f->full_name() + ": number expected, got " + luaL_typename(L, 3));
        double v = lua_tonumber(L, 3);
        const bool add = f->is_repeated();
        if (f->cpp_type() == FD::CPPTYPE_DOUBLE) add ? r->AddDouble(&m, f, v) : r->SetDouble(&m, f, v);
        else if (f->cpp_type() == FD::CPPTYPE_FLOAT) add ? r->AddFloat(&m, f, float(v)) : r->SetFloat(&m, f, float(v));
        else Fail(f->full_name() + " is not a float or double field");
        return 0;
    });
}

int WriteString(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        pb::Message& m = *CheckUserdata<Writer>(L, 1, kWriterKey)->message;
        const FD* f = CheckField(L, m, 2);
        const pb::Reflection* r = m.GetReflection();
        if (lua_type(L, 3) != LUA_TSTRING) Fail(f->full_name() + ": string expected, got " + luaL_typename(L, 3));
        std::string v(CheckBytes(L, 3));
        const bool add = f->is_repeated();
        if (f->cpp_type() == FD::CPPTYPE_ENUM) {
            const pb::EnumValueDescriptor* e = f->enum_type()->FindValueByName(v);
            if (!e) Fail(f->full_name() + ": " + v + " is not a value of " + f->enum_type()->full_name());
            add ? r->AddEnum(&m, f, e) : r->SetEnum(&m, f, e);
        } else if (f->cpp_type() == FD::CPPTYPE_STRING) {
            add ? r->AddString(&m, f, std::move(v)) : r->SetString(&m, f, std::move(v));
        } else {
            Fail(f->full_name() + " is not a string, bytes or enum field");
        }
        return 0;
    });
}

int WriteMessage(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const Writer& writer = *CheckUserdata<Writer>(L, 1, kWriterKey);
        pb::Message& m = *writer.message;
        const FD* f = CheckField(L, m, 2);
        if (f->cpp_type() != FD::CPPTYPE_MESSAGE) Fail(f->full_name() + " is not a message field");
        const pb::Reflection* r = m.GetReflection();
        pb::Message* sub = f->is_repeated() ? r->AddMessage(&m, f) : r->MutableMessage(&m, f);
        PushWriter(L, std::shared_ptr<pb::Message>(writer.message, sub));
        return 1;
    });
}

int WriteBuffer(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        const Writer& writer = *CheckUserdata<Writer>(L, 1, kWriterKey);
        std::string bytes = writer.message->SerializePartialAsString();
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

// ---- the environment ----

int EnvNew(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        NewUserdata<Env>(L, kEnvKey);
        return 1;
    });
}

int EnvRegister(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        Env& env = *CheckUserdata<Env>(L, 1, kEnvKey);
        std::string error;
        if (env.schema->Load(CheckBytes(L, 2), error)) {
            lua_pushboolean(L, 1);
            return 1;
        }
        lua_pushboolean(L, 0);
        lua_pushstring(L, error.c_str());
        return 2;
    });
}

int EnvType(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        Env& env = *CheckUserdata<Env>(L, 1, kEnvKey);
        std::string_view name = CheckBytes(L, 2);
        const pb::Descriptor* type = env.schema->FindMessage(name);
        if (lua_isnoneornil(L, 3)) {
            if (type) lua_pushliteral(L, "message");
            else if (env.schema->FindEnum(name)) lua_pushliteral(L, "enum");
            else lua_pushnil(L);
            return 1;
        }
        const FD* f = !type ? nullptr
                      : lua_type(L, 3) == LUA_TNUMBER ? type->FindFieldByNumber(int(lua_tonumber(L, 3)))
                                                      : type->FindFieldByName(std::string(CheckBytes(L, 3)));
        if (!f) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushnumber(L, f->number());
        lua_pushstring(L, TypeNameOf(f).c_str());
        lua_pushstring(L, LabelOf(f));
        return 3;
    });
}

int ReaderNew(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        Env& env = *CheckUserdata<Env>(L, 1, kEnvKey);
        const pb::Descriptor* type = CheckType(env, L, 2);
        std::string_view bytes = CheckBytes(L, 3);
        std::shared_ptr<pb::Message> m = NewRoot(env.schema, type);
        if (!m->ParsePartialFromArray(bytes.data(), int(bytes.size()))) {
            lua_pushnil(L);
            lua_pushfstring(L, "%d bytes are not a %s", int(bytes.size()), type->full_name().c_str());
            return 2;
        }
        PushReader(L, std::move(m));
        return 1;
    });
}

int WriterNew(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        Env& env = *CheckUserdata<Env>(L, 1, kEnvKey);
        PushWriter(L, NewRoot(env.schema, CheckType(env, L, 2)));
        return 1;
    });
}

int Decode(lua_State* L) {
    return engine::lua::Guard(L, [&] {
        Env& env = *CheckUserdata<Env>(L, 1, kEnvKey);
        const pb::Descriptor* type = CheckType(env, L, 2);
        std::string_view bytes = CheckBytes(L, 3);
        luaL_checktype(L, 4, LUA_TFUNCTION);
        std::shared_ptr<pb::Message> root = NewRoot(env.schema, type);
        if (!root->ParsePartialFromArray(bytes.data(), int(bytes.size()))) {
            lua_pushnil(L);
            lua_pushfstring(L, "%d bytes are not a %s", int(bytes.size()), type->full_name().c_str());
            return 2;
        }
        std::shared_ptr<const pb::Message> m = root;
        std::vector<const FD*> fields;
        m->GetReflection()->ListFields(*m, &fields);
        for (const FD* f : fields) {
            int n = f->is_repeated() ? m->GetReflection()->FieldSize(*m, f) : 1;
            for (int i = 0; i < n; ++i) {
                int at = f->is_repeated() ? i : -1;
                lua_pushvalue(L, 4);
                lua_pushstring(L, f->name().c_str());
                if (f->cpp_type() == FD::CPPTYPE_MESSAGE) PushMessage(L, m, *m, f, at);
                else if (f->cpp_type() == FD::CPPTYPE_ENUM || f->cpp_type() == FD::CPPTYPE_STRING) PushString(L, *m, f, at);
                else if (IsInteger(f)) PushInteger(L, *m, f, at);
                else PushReal(L, *m, f, at);
                lua_call(L, 2, 0);
            }
        }
        lua_pushboolean(L, 1);
        return 1;
    });
}

}  // namespace

}  // namespace luamods::protobuf_c

extern "C" int luaopen_protobuf_c(lua_State* L) {
    using namespace luamods::protobuf_c;
    luamods::OpenModule(L, "protobuf.c",
                        {{"_env_new", EnvNew}, {"_env_register", EnvRegister}, {"_env_type", EnvType},
                         {"_rmessage_new", ReaderNew}, {"_rmessage_integer", Read<PushInteger>}, {"_rmessage_real", Read<PushReal>},
                         {"_rmessage_string", Read<PushString>}, {"_rmessage_message", ReadMessage}, {"_rmessage_size", ReadSize},
                         {"_wmessage_new", WriterNew}, {"_wmessage_integer", WriteInteger}, {"_wmessage_real", WriteReal},
                         {"_wmessage_string", WriteString}, {"_wmessage_message", WriteMessage}, {"_wmessage_buffer", WriteBuffer},
                         {"_decode", Decode}});
    return 1;
}
