/*
 * Feeds a buffer of arbitrary bytes to one reader per function and answers whether the reader made
 * something of it. Find turns a target's name into such a function, and the functions keep no
 * reference to the buffer once they return. Those that need the engine call Engine() first, which
 * builds the one world shared by later inputs. The three Lua targets all go through CallWithBytes,
 * which loads the schemas from TheSchemas into a fresh Lua state for each input. A refused input
 * is an ordinary false, while a broken promise in Join aborts, so that the fuzzer reports it.
 */
#include "fuzz/targets.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.pb.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/lua/state.h"
#include "engine/path.h"
#include "engine/text/format.h"
#include "engine/world.h"
#include "fuzz/harness.h"
#include "luamods/module.h"
#include "luamods/sproto.h"
#include "net/frame_codec.h"
#include "net/message_manager.h"
#include "net/packet.h"
#include "resources/json_manager.h"
#include "resources/json_serialization.h"

namespace fuzz {

// The sink is set before the world is constructed, so what the constructor logs is dropped too.
// The world is never deleted: the static pointer keeps it reachable for the leak check, and no
// destructor runs at exit.
engine::World& Engine() {
    // The log goes nowhere: kept lines would outlive their input, and libFuzzer runs its leak
    // check after every input that leaves memory behind, a tenth of the speed.
    static bool quiet = (engine::Log::SetSink([](engine::LogLevel, std::string_view) {}), true);
    (void)quiet;
    static engine::World* world = new engine::World();
    return *world;
}

namespace {

namespace sproto = luamods::sproto;

// A view without a copy, so it is valid only as long as the caller's buffer.
std::span<const uint8_t> Bytes(const uint8_t* data, size_t size) { return {data, size}; }

// Takes the same steps as a received frame: length word, cut, unpack, split into head and body,
// dispatch. The answer is true once the packet splits, whatever its handler then makes of the
// body.
bool Frame(const uint8_t* data, size_t size) {
    using namespace VoskGame::Network;
    Engine();
    // OnStart runs once per process, before the first packet is dispatched to the handler factory.
    static bool handlers = (MessageManager::Instance()->OnStart(), true);
    (void)handlers;
    // Without a whole header there is no length word to read. An input of exactly PH_LEN bytes
    // goes on with an empty payload.
    if (size < Frame::PH_LEN) return false;
    uint32_t lengthWord = ReadLE32(data);
    std::vector<uint8_t> payload(data + Frame::PH_LEN, data + size);
    // Bytes beyond the stated length are dropped, but a payload shorter than stated is kept as it
    // is. With ten bytes after the header, a stated length of 3 keeps three, and a stated length
    // of 50 keeps all ten.
    if (payload.size() > (lengthWord & Frame::PACKET_MASK)) payload.resize(lengthWord & Frame::PACKET_MASK);
    // Constructed once and reused by later inputs, which spares a set-up per frame.
    static ZlibInflater inflater;
    std::string error;
    if (!UnpackPayload(lengthWord, payload, inflater, error)) return false;
    auto packet = PacketData::FromPayload(payload);
    if (!packet) return false;
    PacketHandlerFactory::Process(packet->_head._id, packet->_body);
    return true;
}

// Runs two readers over the same bytes, first by rows and then as a table. Either one is enough
// for a taken input, and a throw from the row reader does not keep the table reader from running.
bool Config(const uint8_t* data, size_t size) {
    using namespace ClientFramework;
    Engine();
    bool taken = false;
    try {
        for (ConfigRow& row : JsonManager::ParseConfigRows(Bytes(data, size))) {
            taken = true;
            for (size_t i = 0; i < row.Count(); ++i) {
                ConfigValue v = row.ValueAt(i);
                // A value that is no 32-bit integer may throw. Catching it per value lets the
                // remaining columns of the row still be read.
                try {
                    (void)v.ToInt32();
                } catch (const std::exception&) {
                }
            }
        }
    } catch (const std::exception&) {
    }
    // This reader stands outside the try, so an exception from it leaves the target and ends the
    // fuzzer's run.
    if (auto table = JsonManager::Parse2Table(Bytes(data, size))) {
        taken = true;
        // Goes from index to id and from the id back to its row, so the lookup by id is exercised
        // as well.
        for (int32_t i = 0; i < table->Count(); ++i) (void)table->GetRow(table->GetId(i));
    }
    return taken;
}

bool Typed(const uint8_t* data, size_t size) {
    using namespace ClientFramework;
    Engine();
    try {
        // An empty result and an exception both count as a refusal.
        return JsonManager::Deserialize<JsonWindowConfigNodeMList>(Bytes(data, size)).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

bool Asset(const uint8_t* data, size_t size) {
    static const char* const kForms[] = {".prefab", ".scene", ".png", ".tex",      ".sprite", ".atlas",
                                         ".audio",  ".anim",  ".mat", ".manifest", ".txt"};
    Engine();
    if (size == 0) return false;
    // The modulus keeps any byte within the list: 13 % 11 = 2 picks .png. The file name matters
    // only for its extension, and the content starts at the second byte, so a one-byte input is an
    // empty file.
    std::string file = std::string("fuzz") + kForms[data[0] % std::size(kForms)];
    engine::AssetStore store;
    bool taken = !engine::MaterializeAsset(file, Bytes(data + 1, size - 1), store).empty();
    // The world outlives the input, so the objects made from it are destroyed here. The answer is
    // worked out before that.
    store.DestroyAll();
    return taken;
}

bool Bundle(const uint8_t* data, size_t size) {
    Engine();
    auto bundle = engine::AssetBundle::LoadFromMemory(Bytes(data, size));
    if (!bundle) return false;
    bool all = true;
    // LoadAsset stands left of the && so that it is called for the remaining names after one has
    // failed. A bundle without assets answers true.
    for (const std::string& name : bundle->GetAllAssetNames()) all = bundle->LoadAsset(name) && all;
    bundle->Unload(true);
    return all;
}

bool Format(const uint8_t* data, size_t size) {
    using engine::text::FormatArg;
    std::string_view format(reinterpret_cast<const char*>(data), size);
    // Twelve arguments, indexes 0 to 11, so {12} in the text names none. The extremes, NaN and
    // infinity are there for the number formats, and the largest date and smallest time span for
    // theirs.
    const FormatArg args[] = {
        FormatArg(std::numeric_limits<int64_t>::min()),
        FormatArg(std::numeric_limits<uint64_t>::max()),
        FormatArg(int32_t(-7)),
        FormatArg(1.5f),
        FormatArg(-2.675),
        FormatArg(std::numeric_limits<double>::quiet_NaN()),
        FormatArg(std::numeric_limits<double>::infinity()),
        FormatArg(1e308),
        FormatArg(true),
        FormatArg(std::string_view("text")),
        FormatArg(*engine::text::DateTime::FromTicks(engine::text::kMaxDateTimeTicks)),
        FormatArg(engine::text::TimeSpan(std::numeric_limits<int64_t>::min())),
    };
    return engine::text::TryFormatArgs(format, args).has_value();
}

bool Join(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first zero byte divides the two. Further zero bytes stay in the name and give the check
    // below something to find.
    size_t zero = text.find('\0');
    if (zero == std::string_view::npos) return false;
    std::string_view base = text.substr(0, zero), name = text.substr(zero + 1);
    auto joined = engine::SafeJoin(base, name);
    if (!joined) return false;
    // What the join promises: the base (without trailing separators), then a path below it
    // without a ".." component, a backslash or a zero byte.
    while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
    // A lone "/" keeps its one character in the loop above, so the root still serves as a prefix
    // here.
    if (!joined->starts_with(base)) std::abort();
    std::string_view rest = std::string_view(*joined).substr(base.size());
    if (rest.find('\\') != std::string_view::npos || rest.find('\0') != std::string_view::npos) std::abort();
    // Compares whole components, so "..x" passes and ".." does not. For the rest "/b/c" the
    // components are "", "b" and "c". The <= also visits the empty component after a trailing
    // slash, and then start becomes size + 1 and ends the loop.
    for (size_t start = 0; start <= rest.size();) {
        size_t end = std::min(rest.find('/', start), rest.size());
        if (rest.substr(start, end - start) == "..") std::abort();
        start = end + 1;
    }
    return true;
}

// ---- the Lua protocol modules ----

// The schemas, built once: "pb" and "protobuf.c" read a message with every kind of field
// (nested, repeated, map, enum, 64-bit, bytes), "sproto.core" a type with every kind of field
// and a keyed array.
struct Schemas {
    // Both are binary and may hold zero bytes, so they are passed on with their length. pb is a
    // serialized FileDescriptorSet, sproto a type group in sproto's own encoding.
    std::string pb, sproto;
};
const Schemas& TheSchemas() {
    static const Schemas made = [] {
        google::protobuf::FileDescriptorSet set;
        google::protobuf::FileDescriptorProto* file = set.add_file();
        file->set_name("fuzz.proto");
        file->set_package("fuzz");
        file->set_syntax("proto3");
        google::protobuf::DescriptorProto* m = file->add_message_type();
        m->set_name("M");
        google::protobuf::EnumDescriptorProto* e = file->add_enum_type();
        e->set_name("E");
        // The number is left at its default 0, which proto3 requires of the first enum value.
        e->add_value()->set_name("ZERO");
        // A protobuf map is described as a repeated message field whose nested entry type is
        // marked map_entry, with the key as field 1 and the value as field 2. The field "map"
        // below refers to this type.
        google::protobuf::DescriptorProto* entry = m->add_nested_type();
        entry->set_name("MapEntry");
        entry->mutable_options()->set_map_entry(true);
        using FDP = google::protobuf::FieldDescriptorProto;
        // typeName is needed for enum and message fields only. The leading dot makes it a fully
        // qualified name.
        auto field = [](google::protobuf::DescriptorProto* in, const char* name, int number, FDP::Type type, FDP::Label label,
                        const char* typeName = nullptr) {
            FDP* f = in->add_field();
            f->set_name(name);
            f->set_number(number);
            f->set_type(type);
            f->set_label(label);
            if (typeName) f->set_type_name(typeName);
        };
        field(entry, "key", 1, FDP::TYPE_INT64, FDP::LABEL_OPTIONAL);
        field(entry, "value", 2, FDP::TYPE_STRING, FDP::LABEL_OPTIONAL);
        field(m, "s", 1, FDP::TYPE_STRING, FDP::LABEL_OPTIONAL);
        field(m, "b", 2, FDP::TYPE_BYTES, FDP::LABEL_OPTIONAL);
        field(m, "i", 3, FDP::TYPE_SINT64, FDP::LABEL_REPEATED);
        field(m, "u", 4, FDP::TYPE_UINT64, FDP::LABEL_OPTIONAL);
        field(m, "d", 5, FDP::TYPE_DOUBLE, FDP::LABEL_REPEATED);
        field(m, "f", 6, FDP::TYPE_FIXED32, FDP::LABEL_OPTIONAL);
        field(m, "e", 7, FDP::TYPE_ENUM, FDP::LABEL_REPEATED, ".fuzz.E");
        field(m, "map", 8, FDP::TYPE_MESSAGE, FDP::LABEL_REPEATED, ".fuzz.M.MapEntry");
        // M refers to itself here and in "children", so an input can nest messages to any depth.
        field(m, "child", 9, FDP::TYPE_MESSAGE, FDP::LABEL_OPTIONAL, ".fuzz.M");
        field(m, "children", 10, FDP::TYPE_MESSAGE, FDP::LABEL_REPEATED, ".fuzz.M");
        field(m, "ok", 11, FDP::TYPE_BOOL, FDP::LABEL_OPTIONAL);
        Schemas schemas;
        schemas.pb = set.SerializeAsString();
        sproto::MessageWriter unit, person;
        // -1 leaves an attribute out, because 0 is a meaningful value for buildin, type and key.
        // The tag is always written.
        auto addField = [](std::vector<std::string>& out, const char* name, int64_t buildin, int64_t type, int64_t tag, bool array,
                           int64_t key) {
            sproto::MessageWriter w;
            w.Data(0, name);
            if (buildin >= 0) w.Inline(1, uint32_t(buildin));
            if (type >= 0) w.Inline(2, uint32_t(type));
            w.Inline(3, uint32_t(tag));
            if (array) w.Inline(4, 1);
            if (key >= 0) w.Inline(5, uint32_t(key));
            out.push_back(w.Finish());
        };
        // Puts a four-byte little-endian length before each item: a size of 300, 0x12C, becomes 2C
        // 01 00 00. The braces build the string from single characters, so zero bytes in the
        // length are kept.
        auto items = [](const std::vector<std::string>& list) {
            std::string out;
            for (const std::string& item : list) {
                uint32_t n = uint32_t(item.size());
                out += std::string{char(n & 0xff), char(n >> 8 & 0xff), char(n >> 16 & 0xff), char(n >> 24)} + item;
            }
            return out;
        };
        std::vector<std::string> fields;
        addField(fields, "n", 0, -1, 0, false, -1);
        addField(fields, "ok", 1, -1, 1, false, -1);
        addField(fields, "s", 2, -1, 2, false, -1);
        addField(fields, "d", 3, -1, 3, false, -1);
        addField(fields, "ns", 0, -1, 4, true, -1);
        addField(fields, "oks", 1, -1, 5, true, -1);
        addField(fields, "ss", 2, -1, 6, true, -1);
        addField(fields, "ds", 3, -1, 7, true, -1);
        // Type 0 is the first type in the group, which is T itself, so this field and byN are
        // recursive. The key 0 of byN is the tag of "n".
        addField(fields, "child", -1, 0, 8, false, -1);
        addField(fields, "byN", -1, 0, 9, true, 0);
        sproto::MessageWriter type, group;
        type.Data(0, "T");
        type.Data(1, items(fields));
        group.Data(0, items({type.Finish()}));
        schemas.sproto = group.Finish();
        return schemas;
    }();
    return made;
}

// What each state runs before its input: the modules over the schemas, and the three readers.
constexpr const char* kModuleScript = R"(
    pb = package.loaded["pb"]; assert(pb.load(schema))
    sp = package.loaded["sproto.core"]; T = sp.querytype(sp.newproto(spschema), "T")
    c = package.loaded["protobuf.c"]; env = c._env_new(); assert(c._env_register(env, schema))
    -- Every field of a reader, nested ones too, through the reader functions; at most a few
    -- thousand reads, as repeated children nested eight deep would otherwise take minutes.
    local fields = { s = "string", b = "string", i = "integer", u = "integer", d = "real", f = "integer",
                     e = "string", map = "message", child = "message", children = "message", ok = "integer" }
    local reads = 0
    function walk(r, depth)
        if r == nil or depth > 8 then return end
        for name, kind in pairs(fields) do
            local n = c._rmessage_size(r, name)
            for i = 1, math.max(n, 1) do
                reads = reads + 1
                if reads > 4000 then return end
                local v = c["_rmessage_" .. kind](r, name, i)
                if kind == "message" and name ~= "map" then walk(v, depth + 1) end
            end
        end
    end
    function pb_decode(b) return pb.decode('fuzz.M', b) ~= nil end
    function sproto_decode(b)
        local ok, u = pcall(sp.unpack, b)
        if ok then pcall(sp.decode, T, u) end
        return (pcall(sp.decode, T, b))
    end
    function protobuf_read(b) local r = c._rmessage_new(env, 'fuzz.M', b) walk(r, 0) return r ~= nil end
)";

// Calls the global function of that name with the input as its one argument, in a state of its
// own with the three protocol modules; whether it ran without a Lua error (a refused input
// raises one or answers nil). The state goes with the input: the leak check does not see the
// VM's memory, so a native object that only a longer-lived state held would read as leaked.
bool CallWithBytes(const char* function, const uint8_t* data, size_t size) {
    // The schemas have to be globals before the script runs, since its first lines load them, and
    // the script has to run before the function it defines can be fetched.
    Engine();
    engine::lua::LuaState state;
    lua_State* L = state.L();
    luaopen_pb(L);
    luaopen_sproto_core(L);
    luaopen_protobuf_c(L);
    // Drops whatever the three openers left on the stack. The script finds the modules through
    // package.loaded.
    state.EmptyStack();
    const Schemas& schemas = TheSchemas();
    lua_pushlstring(L, schemas.pb.data(), schemas.pb.size());
    lua_setglobal(L, "schema");
    lua_pushlstring(L, schemas.sproto.data(), schemas.sproto.size());
    lua_setglobal(L, "spschema");
    state.DoString(kModuleScript, "fuzz");
    lua_getglobal(L, function);
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    // On an error the && stops before the message on the stack could pass for a true result. One
    // result is requested, so a function that returns nothing yields nil and counts as refused.
    bool ran = lua_pcall(L, 1, 1, 0) == 0 && lua_toboolean(L, -1);
    state.EmptyStack();
    return ran;
}

bool PbDecode(const uint8_t* data, size_t size) { return CallWithBytes("pb_decode", data, size); }
// The answer reflects the decode of the input as it stands. The decode after unpacking runs too,
// but its outcome is not counted.
bool SprotoDecode(const uint8_t* data, size_t size) { return CallWithBytes("sproto_decode", data, size); }
// True when a reader was made and the walk over its fields raised no error. Reaching the read
// limit is no failure.
bool ProtobufRead(const uint8_t* data, size_t size) { return CallWithBytes("protobuf_read", data, size); }

}  // namespace

// Compares the whole name, case included. An unknown name gives nullptr, on which the fuzzer's
// entry point aborts instead of running without a target.
Target Find(std::string_view name) {
    static const std::pair<std::string_view, Target> targets[] = {
        {"frame", Frame}, {"config", Config}, {"typed", Typed},  {"asset", Asset},
        {"bundle", Bundle}, {"format", Format}, {"join", Join},
        {"pb", PbDecode}, {"sproto", SprotoDecode}, {"protobuf", ProtobufRead},
        {"launch", LaunchFile}, {"client", ClientConfig}, {"files", FileList}, {"chat", ChatHistory}, {"markup", Markup},
        {"words", BadWords}, {"login", LoginMessage}};
    for (const auto& [n, t] : targets)
        if (n == name) return t;
    return nullptr;
}

}  // namespace fuzz
