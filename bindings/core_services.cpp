// The core's services for the scripts: framework constants and Util's members, settings values
// and daily flags, launcher texts, the script file cache, FTP upload, the worker thread and the
// frame-rate sampler.
#include <any>
#include <cmath>
#include <limits>

#include "bindings/bindings.h"
#include "bindings/script_callback.h"
#include "core/file_cache_manager.h"
#include "core/ftp_tool.h"
#include "core/player_prefs.h"
#include "core/profiler.h"
#include "core/string_const.h"
#include "core/thread_manager.h"
#include "core/util.h"
#include "engine/log.h"
#include "engine/lua/binding.h"
#include "engine/lua/script_files.h"

namespace Bindings {

namespace lua = engine::lua;
using ClientFramework::AppConst;
using ClientFramework::Util;
using Json = PlayerPrefsX::Json;

namespace {

// Narrows a Lua value to the kinds Util's conversions take. Numbers go over as doubles, so any
// rounding is left to Util::Int and its siblings; nil, tables and functions become the empty
// alternative and raise no error here.
Util::Value ToValue(const lua::LuaValue& v) {
    if (v.isBool()) return v.AsBool();
    if (v.isNumber()) return v.AsNumber();
    if (v.isString()) return v.AsString();
    return std::monostate{};
}

// Date-times cross as text, "yyyy-MM-dd HH:mm:ss.fff", which reads back to the millisecond and
// compares in time order.
std::string MomentText(const engine::text::DateTime& moment) { return moment.ToString("yyyy-MM-dd HH:mm:ss.fff").value_or(""); }
// Throws on text that does not parse. The BeginTime setter assigns only after this returns, so a
// bad text leaves the old moment in place.
engine::text::DateTime MomentOf(std::string_view text) {
    std::optional<engine::text::DateTime> moment = engine::text::DateTime::Parse(text);
    if (!moment) throw lua::BindingError("not a date-time: \"" + std::string(text) + "\"");
    return *moment;
}

// The bound is 2 to the power 53, beyond which a double can no longer hold each whole number. It
// also keeps the casts to int64_t in range. So 3.0 passes, while 3.5, NaN, the infinities and the
// bound itself do not.
bool IsIntegral(double d) { return std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0; }

// A Lua value as JSON: sequences (keys 1..n) as arrays, other tables as objects.
Json ToJson(lua_State* L, int idx, int depth = 0) {
    // Turns a relative index into an absolute one, because the pushes below would make -1 mean
    // another slot. With five values on the stack, -1 becomes 5 + -1 + 1 = 5. The recursive calls
    // rely on this, as they pass -1.
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    switch (lua_type(L, idx)) {
        case LUA_TBOOLEAN: return lua_toboolean(L, idx) != 0;
        case LUA_TNUMBER: {
            double d = lua_tonumber(L, idx);
            // Lua numbers are doubles here, so whole ones are stored as JSON integers: 3 stays 3
            // and does not turn into 3.0, while 3.5 stays a float.
            return IsIntegral(d) ? Json(int64_t(d)) : Json(d);
        }
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        case LUA_TTABLE: {
            // Stops a table that contains itself from recursing without end. The outermost table
            // has depth 0, so 65 nested tables are accepted and the next one throws.
            if (depth > 64) throw std::runtime_error("PlayerPrefsX.Set: value nested too deeply");
            const size_t length = lua_objlen(L, idx);
            // Counts the pairs of every key type, since lua_objlen looks only at the integer keys.
            size_t count = 0;
            lua_pushnil(L);
            while (lua_next(L, idx)) {
                ++count;
                // Drops the value but leaves the key, which lua_next needs on top to find the next
                // pair.
                lua_pop(L, 1);
            }
            // {10, 20} has length 2 and 2 pairs, so it becomes an array. {10, 20, name = "x"} has
            // length 2 but 3 pairs, so it becomes an object with the keys "1", "2" and "name". An
            // empty table has length 0 and becomes an empty object.
            if (length > 0 && count == length) {
                Json array = Json::array();
                for (size_t i = 1; i <= length; ++i) {
                    lua_rawgeti(L, idx, int(i));
                    array.push_back(ToJson(L, -1, depth + 1));
                    lua_pop(L, 1);
                }
                return array;
            }
            Json object = Json::object();
            lua_pushnil(L);
            while (lua_next(L, idx)) {
                // Works on a copy of the key, because lua_tostring changes a number into a string
                // in place, and a changed key would confuse lua_next.
                lua_pushvalue(L, -2);
                // JSON keys are text, so the number key 1 is stored as "1" and comes back from
                // PushJson as the string "1". A key that is neither string nor number gets the
                // empty name; of several such keys the last one visited stays.
                std::string key = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
                lua_pop(L, 1);
                object[key] = ToJson(L, -1, depth + 1);
                lua_pop(L, 1);
            }
            return object;
        }
        default:
            // Boxed 64-bit integers keep their full value and their signedness, where a trip
            // through a double could lose low digits. Whatever is left, such as nil or a function,
            // becomes JSON null.
            if (std::optional<lua::Boxed64> b = lua::ToBoxed64(L, idx))
                return b->isUnsigned ? Json(b->bits) : Json(b->AsSigned());
            return nullptr;
    }
}

// The reverse of ToJson. Each branch leaves exactly one value on the stack, and the recursive
// branches depend on that, since the set calls that follow pop one value and expect the table
// right below it.
void PushJson(lua_State* L, const Json& j) {
    switch (j.type()) {
        case Json::value_t::boolean: lua_pushboolean(L, j.get<bool>()); break;
        case Json::value_t::number_integer: lua::Stack<int64_t>::Push(L, j.get<int64_t>()); break;
        case Json::value_t::number_unsigned: lua::Stack<uint64_t>::Push(L, j.get<uint64_t>()); break;
        case Json::value_t::number_float: lua_pushnumber(L, j.get<double>()); break;
        case Json::value_t::string: {
            const auto& s = j.get_ref<const std::string&>();
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case Json::value_t::array: {
            lua_createtable(L, int(j.size()), 0);
            // Lua sequences start at 1. A null item is pushed as nil, so it leaves a hole at its
            // position and the later items keep theirs.
            int i = 1;
            for (const auto& item : j) {
                PushJson(L, item);
                lua_rawseti(L, -2, i++);
            }
            break;
        }
        case Json::value_t::object: {
            lua_createtable(L, 0, int(j.size()));
            for (auto it = j.begin(); it != j.end(); ++it) {
                PushJson(L, it.value());
                // Pops the value that was just pushed. For a JSON null that value is nil, so the
                // key is simply absent from the resulting table.
                lua_setfield(L, -2, it.key().c_str());
            }
            break;
        }
        default: lua_pushnil(L);
    }
}

// Bound raw because the value may be of any Lua type, which ToJson then sorts out. An error thrown
// during the conversion comes before the call to Set, so nothing is stored for a table that is
// nested too deeply.
int PrefsSet(lua_State* L) {
    return lua::Guard(L, [L] {
        std::string key = lua::Stack<std::string>::Get(L, 1);
        PlayerPrefsX::Set(key, ToJson(L, 2));
        return 0;
    });
}

int PrefsGet(lua_State* L) {
    return lua::Guard(L, [L] {
        // The result may be empty, which gives nil. A stored JSON null is also pushed as nil, so a
        // script cannot tell the two apart through Get; HasKey asks about the key itself.
        auto value = PlayerPrefsX::Get(lua::Stack<std::string>::Get(L, 1));
        if (value)
            PushJson(L, *value);
        else
            lua_pushnil(L);
        return 1;
    });
}

// Wraps one event parameter for ThreadEvent. Only booleans, numbers and strings carry over; a
// table, function or nil becomes an empty any, which still takes up its place in evParams.
std::any ToAny(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TBOOLEAN: return lua_toboolean(L, idx) != 0;
        case LUA_TNUMBER: {
            double d = lua_tonumber(L, idx);
            // Two separate returns are needed: a conditional expression over int64_t and double
            // would have the common type double, and the integer would be lost. So 5 is held as
            // int64_t and 2.5 as double, and code that unpacks the any must ask for the matching
            // type.
            if (IsIntegral(d)) return int64_t(d);
            return d;
        }
        case LUA_TSTRING: return std::string(lua_tostring(L, idx));
        default: return {};
    }
}

// Strings are pushed byte for byte. Any other held value goes through AnyToString, so a number
// reaches the script as text. An empty any gives nil. The pointer form of any_cast returns null on
// another type where the reference form would throw.
void PushAny(lua_State* L, const std::any& v) {
    if (auto* s = std::any_cast<std::string>(&v))
        lua_pushlstring(L, s->data(), s->size());
    else if (v.has_value())
        lua::Stack<std::string>::Push(L, AnyToString(v));
    else
        lua_pushnil(L);
}

// AddEvent(self, { Key = name, evParams = { ... } }, function(data) ... end); the receiver gets
// a table { evName = ..., evParam = ... }.
int AddEvent(lua_State* L) {
    return lua::Guard(L, [L] {
        // The thunk is raw, so it has to fetch the object from index 1 itself and test it before
        // use.
        ThreadManager* self = lua::Stack<ThreadManager*>::Get(L, 1);
        if (!self) throw std::invalid_argument(ClientFramework::kNullReference);
        // A Lua error raised by a long jump would skip C++ destructors, so this check stands
        // before ev, which owns strings, is built.
        luaL_checktype(L, 2, LUA_TTABLE);
        ThreadEvent ev;
        lua_getfield(L, 2, "Key");
        // lua_isstring also accepts numbers, so Key = 12 becomes "12". It is the pushed copy that
        // is converted, not the field in the script's table. With no usable Key the default of
        // ThreadEvent remains.
        if (lua_isstring(L, -1)) ev.Key = lua_tostring(L, -1);
        lua_pop(L, 1);
        lua_getfield(L, 2, "evParams");
        if (lua_istable(L, -1)) {
            // Fixes the table's absolute index, because each lua_rawgeti in the loop pushes a
            // value and would shift a relative one.
            int params = lua_gettop(L);
            // Parameters are copied in order from 1, so Lua's evParams[1] ends up at index 0 of
            // the C++ list. A missing evParams leaves the list empty.
            for (size_t i = 1; i <= lua_objlen(L, params); ++i) {
                lua_rawgeti(L, params, int(i));
                ev.evParams.push_back(ToAny(L, -1));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        lua::LuaFunction f = lua::LuaFunction::FromStack(L, 3);
        ThreadManager::Receiver receiver;
        // Without a valid function the receiver stays empty, and the event is still handed to
        // AddEvent.
        if (f.valid()) {
            // The lambda captures the function by value, so it keeps its own handle for as long as
            // the receiver exists, well after this call has returned and the Lua arguments are
            // gone.
            receiver = [f](const NotiData& data) {
                lua_State* S = f.state();
                lua::LuaState* state = S ? lua::LuaState::From(S) : nullptr;
                // If the function has no state any more, or the state has no LuaState behind it,
                // the notification is dropped before the stack is touched.
                if (!state) return;
                // The function goes on the stack first and its argument table above it, the layout
                // a Lua call expects.
                f.Push(S);
                lua_createtable(S, 0, 2);
                lua_pushlstring(S, data.evName.data(), data.evName.size());
                lua_setfield(S, -2, "evName");
                PushAny(S, data.evParam);
                lua_setfield(S, -2, "evParam");
                // One argument, the table, and no results. If evParam was pushed as nil, the table
                // holds evName alone.
                state->PCall(1, 0);
            };
        }
        self->AddEvent(ev, std::move(receiver));
        return 0;
    });
}

// Three kinds of binding meet here. Value entries are passed once, at registration, and suit
// constants; the texts are turned into std::string for that. StaticProperty entries go through the
// C++ accessor, and StaticVar entries bind the variable itself, so these two follow later changes.
void RegisterAppConst(lua_State* L) {
    lua::Class<AppConst>(L, "ClientFramework.AppConst")
        .Value("DebugMode", AppConst::DebugMode)
        .Value("LuaByteMode", AppConst::LuaByteMode)
        .Value("LuaBundleMode", AppConst::LuaBundleMode)
        .Value("TimerInterval", AppConst::TimerInterval)
        .Value("GameFrameRate", AppConst::GameFrameRate)
        .Value("AppName", std::string(AppConst::AppName))
        .Value("LuaTempDir", std::string(AppConst::LuaTempDir))
        .Value("AppPrefix", std::string(AppConst::AppPrefix))
        .Value("ExtName", std::string(AppConst::ExtName))
        .Value("AssetDir", std::string(AppConst::AssetDir))
        .Value("ABZipFileName", std::string(AppConst::ABZipFileName))
        .Value("ClientVersionName", std::string(AppConst::ClientVersionName))
        .Value("FilesSizeName", std::string(AppConst::FilesSizeName))
        .Value("FilesTextVerifyName", std::string(AppConst::FilesTextVerifyName))
        .Value("FilesMD5Name", std::string(AppConst::FilesMD5Name))
        .Value("VersionCodeOrBuildNumber", std::string(AppConst::VersionCodeOrBuildNumber))
        .Value("ZipInfoFileName", std::string(AppConst::ZipInfoFileName))
        .Value("IsMiniClient", std::string(AppConst::IsMiniClient))
        .Value("DecryptKey", std::string(AppConst::DecryptKey))
        .Value("Online", AppConst::Online)
        .Value("Offline", AppConst::Offline)
        .StaticProperty<&AppConst::WebUrl>("WebUrl")
        .StaticProperty<&AppConst::FrameworkRoot>("FrameworkRoot")
        .StaticVar<&AppConst::SceneBundleMode>("SceneBundleMode")
        .StaticVar<&AppConst::UserId>("UserId")
        .StaticVar<&AppConst::SocketPort>("SocketPort")
        .StaticVar<&AppConst::SocketAddress>("SocketAddress");
}

}  // namespace

// Extends the class object that RegisterCore created, which has already received CallMethod,
// DataPath and GetTime; it registers no class of its own.
void RegisterUtilMembers(lua::Class<ClientFramework::Util>& util) {
    using engine::GameObject;
    using engine::Transform;
    // Int, Float and Long take any Lua value and pass it through ToValue, so a number, a text or a
    // boolean are all accepted as input. Long returns a double so that scripts get an ordinary
    // number, which is exact for whole values up to 2 to the power 53.
    util.Static("Int", [](lua::LuaValue v) { return Util::Int(ToValue(v)); })
        .Static("Float", [](lua::LuaValue v) { return Util::Float(ToValue(v)); })
        .Static("Long", [](lua::LuaValue v) { return double(Util::Long(ToValue(v))); })
        .Static("Random", [](double min, double max) {
            // Whole numbers pick the integer form ([min, max)), others the float form.
            if (IsIntegral(min) && IsIntegral(max)) return double(Util::Random(Util::Int(min), Util::Int(max)));
            // Reached when at least one bound is not whole: Random(1, 10) takes the integer form
            // above, Random(1, 2.5) this one. Since Lua writes 1.0 and 1 as the same number, 1.0
            // counts as whole.
            return double(Util::Random(float(min), float(max)));
        })
        .Static("Uid", [](std::string_view text) { return Util::Uid(text); })
        .StaticOverload("Child", [](GameObject* go, std::string_view path) { return Util::Child(go, path); },
                        [](Transform* node, std::string_view path) { return Util::Child(node, path); })
        .StaticOverload("Peer", [](GameObject* go, std::string_view path) { return Util::Peer(go, path); },
                        [](Transform* node, std::string_view path) { return Util::Peer(node, path); })
        .Static("FindInChildren", [](Transform* node, std::string_view name) { return Util::FindInChildren(node, name); })
        .Static("FindObjectInChildren", [](Transform* node, std::string_view name) { return Util::FindObjectInChildren(node, name); })
        .Static("ClearChild", [](Transform* node) { Util::ClearChild(node); })
        .Static("SetLayer", [](GameObject* go, int32_t layer) { Util::SetLayer(go, layer); })
        .Static("SetAllSubNodeComponentsState", [](GameObject* root, bool enabled, std::string_view type) {
            Util::SetAllSubNodeComponentsState(root, enabled, type);
        })
        .Static("GetGameObjectNodePath", [](GameObject* go) { return Util::GetGameObjectNodePath(go); })
        .Static("GetOrCreateObjByPath", [](std::string_view path) { return Util::GetOrCreateObjByPath(path); })
        .StaticOverload("GetOrAddComponent",
                        [](GameObject* go, std::string_view type) { return Util::GetOrAddComponent(go, type); },
                        [](std::string_view path, std::string_view type) { return Util::GetOrAddComponent(path, type); })
        .Static("TouchObjectbyName", [](float x, float y, std::string name) { return Util::TouchObjectbyName(x, y, name); })
        .Static("GetUICamera", [] { return Util::GetUICamera(); })
        .Static("md5", [](std::string_view text) { return Util::md5(text); })
        .RawStatic("md5file", [](lua_State* L) {
            // Raw because it returns two values, the hash and the file size.
            return lua::Guard(L, [L] {
                int64_t size = 0;
                // Text from a script goes through lua::ScriptPath together with the access it
                // needs, and only the result reaches the file call. GetFileText does the same with
                // Read and CheckAndDeleteAllFilesInDir with Write; a new member that takes a path
                // should follow them.
                std::string path = lua::ScriptPath(lua::Stack<std::string_view>::Get(L, 1), lua::FileAccess::Read);
                // Fills size through its reference parameter, so it has to run before the size is
                // pushed below.
                std::string hash = Util::md5file(path, size);
                lua::Stack<std::string>::Push(L, hash);
                lua_pushnumber(L, double(size));
                return 2;
            });
        })
        .Static("GetRelativePath", [] { return Util::GetRelativePath(); })
        .Static("AppContentPath", [] { return Util::AppContentPath(); })
        .Static("GetFileText", [](std::string_view path) { return Util::GetFileText(lua::ScriptPath(path, lua::FileAccess::Read)); })
        .Static("CheckAndDeleteAllFilesInDir",
                [](std::string_view folder) { Util::CheckAndDeleteAllFilesInDir(lua::ScriptPath(folder, lua::FileAccess::Write)); })
        .Static("GetFileExtName", [](std::string_view name) { return Util::GetFileExtName(name); })
        .Static("CheckRuntimeFile", [] { return Util::CheckRuntimeFile(); })
        .StaticProperty("NetAvailable", [] { return Util::NetAvailable(); })
        .StaticProperty("IsWifi", [] { return Util::IsWifi(); })
        .Static("CheckEnvironment", [] { return Util::CheckEnvironment(); })
        .Static("VersionCompare", [](std::string_view a, std::string_view b, int32_t count) { return Util::VersionCompare(a, b, count); })
        .Static("ConvertSecondToString", [](int32_t seconds, bool inLanguage) { return Util::ConvertSecondToString(seconds, inLanguage); })
        .Static("ConvertSecondToFormatString", [](std::string_view format, int32_t seconds) {
            return Util::ConvertSecondToFormatString(format, seconds);
        })
        .Static("ClearMemory", [] { Util::ClearMemory(); })
        .Static("EncryptBuff", [](std::vector<uint8_t> bytes, int32_t code) { return Util::EncryptBuff(bytes, code); });
}

// Needs Manager to be registered already, because ThreadManager derives from it; RegisterCore
// therefore calls this last.
void RegisterCoreServices(lua_State* L) {
    RegisterAppConst(L);

    // Set and Get are raw as their value can have any type, while the other entries need just a
    // text key.
    lua::Class<PlayerPrefsX>(L, "PlayerPrefsX")
        .Static("HasKey", [](std::string key) { return PlayerPrefsX::HasKey(key); })
        .Static("DeleteKey", [](std::string key) { PlayerPrefsX::DeleteKey(key); })
        .RawStatic("Set", &PrefsSet)
        .RawStatic("Get", &PrefsGet)
        .Static("SaveNowTickByKey", [](std::string key) { PlayerPrefsX::SaveNowTickByKey(key); })
        .Static("ChecIsNewDayByKey", [](std::string key) { return PlayerPrefsX::ChecIsNewDayByKey(key); });
    // BeginTime crosses as text both ways, through MomentText and MomentOf. ZeroClickRemained is
    // converted to a double so that it arrives as an ordinary Lua number.
    lua::Class<DailyFlag>(L, "DailyFlag")
        .Static("SetFlag", [](std::string key) { DailyFlag::SetFlag(key); })
        .Static("HasFlag", [](std::string key) { return DailyFlag::HasFlag(key); })
        .StaticProperty("ZeroClickRemained", [] { return double(DailyFlag::ZeroClickRemained()); })
        .StaticProperty("BeginTime", [] { return MomentText(DailyFlag::BeginTime); },
                        [](std::string_view text) { DailyFlag::BeginTime = MomentOf(text); });

    // Default is a copy taken at registration. GetText and CSLanguageTypeList call into
    // StringConst on each use, so they can reflect a later ReadCSLanguageType or Reset.
    lua::Class<StringConst>(L, "StringConst")
        .Value("Default", std::string(StringConst::Default))
        .Static("GetText", [](int32_t id) { return StringConst::GetText(id); })
        .Static("GetNowLanguage", [] { return StringConst::GetNowLanguage(); })
        .StaticProperty("CSLanguageTypeList", [] { return StringConst::CSLanguageTypeList(); })
        .Static("ReadCSLanguageType", [] { StringConst::ReadCSLanguageType(); })
        .Static("Reset", [] { StringConst::Reset(); });

    // Instance returns the address of one C++ object, so all scripts work on the same cache
    // manager and none of them owns it.
    lua::Class<FileCacheManager>(L, "FileCacheManager")
        .StaticProperty("Instance", [] { return &FileCacheManager::Instance(); })
        .Method("GetFilePath", [](FileCacheManager& m, std::string_view folder, std::string_view file) { return m.GetFilePath(folder, file); })
        .Method("DeleteFile", [](FileCacheManager& m, std::string_view folder, std::string_view file) { m.DeleteFile(folder, file); })
        .Method("DeleteFolder", [](FileCacheManager& m, std::string_view folder) { m.DeleteFolder(folder); })
        .Method("GetChildFolders", [](FileCacheManager& m, std::string_view folder) { return m.GetChildFolders(folder); })
        .Method("GetContent", [](FileCacheManager& m, std::string_view path) { return m.GetContent(path); })
        .Method("WriteContent", [](FileCacheManager& m, std::string_view path, std::string_view text) { m.WriteContent(path, text); });

    // UploadStr and Download take no login of their own; SetUsrPwd is the separate call that
    // supplies one. None of the three returns a value, so a script cannot read success or failure
    // from the call.
    lua::Class<FTPTool>(L, "FTPTool")
        .Static("SetUsrPwd", [](std::string_view user, std::string_view password) { FTPTool::SetUsrPwd(user, password); })
        .Static("UploadStr", [](std::string_view address, std::string_view content) { FTPTool::UploadStr(address, content); })
        .Static("Download", [](std::string_view address) { FTPTool::Download(address); });

    // Raw, because AddEvent above reads its tables and the function straight from the stack.
    lua::Class<ThreadManager, Manager>(L, "ThreadManager").Raw("AddEvent", &AddEvent);

    // RefreshAction is held as a C++ callable, so it is converted in both directions: ToScript on
    // reading, FromScript on assignment. An assignment replaces the earlier callback. FPS belongs
    // to one profiler object, while the memory figures are read on the class.
    lua::Class<ZQProfiler, engine::Behaviour>(L, "ZQProfiler")
        .Field<&ZQProfiler::RefreshInterval>("RefreshInterval")
        .Property("RefreshAction", [](ZQProfiler& p) { return ToScript(p.RefreshAction); },
                  [](ZQProfiler& p, lua::LuaFunction fn) { p.RefreshAction = FromScript<>(std::move(fn)); })
        .Property<&ZQProfiler::FPS>("FPS")
        .StaticProperty<&ZQProfiler::TotalAllocMemory>("TotalAllocMemory")
        .StaticProperty<&ZQProfiler::TotalUsedMemory>("TotalUsedMemory")
        .StaticProperty<&ZQProfiler::MonoAllocMemory>("MonoAllocMemory")
        .StaticProperty<&ZQProfiler::MonoUsedMemory>("MonoUsedMemory");
    // BeginSample takes a number, which GetID supplies for a name. EndSample takes no argument and
    // cannot say which sample it closes, so scripts must pair the calls, also on paths that return
    // early.
    lua::Class<LuaProfiler>(L, "LuaProfiler")
        .Static("GetID", [](std::string name) { return LuaProfiler::GetID(name); })
        .Static("Clear", [] { LuaProfiler::Clear(); })
        .Static("BeginSample", [](int32_t id) { LuaProfiler::BeginSample(id); })
        .Static("EndSample", [] { LuaProfiler::EndSample(); });
}

}  // namespace Bindings
