// The core's script-facing classes: facade and component bases, the game manager and its
// modules, the logging helper, the Lua host and Util.CallMethod.
#include <deque>
#include <type_traits>
#include <vector>

#include "bindings/bindings.h"
#include "bindings/core_services.h"
#include "core/base.h"
#include "core/debug_log.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/game_module.h"
#include "core/lua_manager.h"
#include "core/util.h"
#include "core/util_call.h"
#include "engine/lua/binding.h"

namespace Bindings {

namespace lua = engine::lua;
using ClientFramework::GameManager;
using ClientFramework::GameModule;
using ClientFramework::LuaManager;

namespace {

// The Lua values from idx on as format arguments; texts are viewed while they sit on the stack.
struct LuaFormatArgs {
    // Owns the texts made for values that are not Lua strings. It has to be a deque: push_back
    // there leaves existing elements in place, while a growing vector would move its strings, and
    // the views already stored in args could then point at dead memory.
    std::deque<std::string> texts;
    // One entry per Lua value, in call order. Text entries are views, so they hold only while this
    // object lives and the Lua values stay on the stack.
    std::vector<engine::text::FormatArg> args;
    // Reads from index from up to the top of the stack. If the caller passed nothing beyond the
    // format, from is greater than top, the loop does not run and the span is empty.
    LuaFormatArgs(lua_State* L, int from) {
        int top = lua_gettop(L);
        for (int i = from; i <= top; ++i) {
            // Numbers are tried first and skip the switch, which is why it has no case for them.
            if (std::optional<engine::text::FormatArg> number = lua::NumberFormatArg(L, i)) {
                args.push_back(*number);
                continue;
            }
            switch (lua_type(L, i)) {
                case LUA_TBOOLEAN: args.emplace_back(lua_toboolean(L, i) != 0); break;
                case LUA_TSTRING: {
                    size_t len = 0;
                    // The value is already a string, so lua_tolstring returns its own bytes
                    // without converting anything. Taking the length keeps texts with embedded
                    // zero bytes whole.
                    const char* s = lua_tolstring(L, i, &len);
                    args.emplace_back(std::string_view(s, len));
                    break;
                }
                // A nil still adds an entry, as empty text; skipping it would shift each later
                // argument one position forward.
                case LUA_TNIL: args.emplace_back(std::string_view()); break;
                default:
                    // Tables, functions and userdata have no text of their own to view, so
                    // ValueText makes one. It must be stored before the view is taken, as a view
                    // of the temporary would dangle.
                    texts.push_back(lua::ValueText(L, i));
                    args.emplace_back(std::string_view(texts.back()));
            }
        }
    }
    // Hands out a view of args, not a copy, so the result must be used before this object goes
    // away; the log thunks pass it straight into the call.
    DebugLog::Args span() const { return DebugLog::Args(args.data(), args.size()); }
};

using Level = void (*)(std::string_view, DebugLog::Args);
using ColorLevel = void (*)(ColorEnum, std::string_view, DebugLog::Args);

// (format, args...) or, with a colour first, (clr, format, args...). Colored is a ColorLevel or
// nullptr; told apart by type, since comparing a function address is no constant expression
// under the sanitizers.
template <Level Plain, auto Colored>
int LogThunk(lua_State* L) {
    return lua::Guard(L, [L] {
        // With nullptr for Colored this branch is discarded at compile time, which it must be,
        // because calling a null pointer constant would not compile.
        if constexpr (!std::is_null_pointer_v<decltype(Colored)>) {
            // lua_type is used because lua_isnumber would also accept a text such as "12" and
            // mistake a format for a colour. LogFormat(3, "hp", 5) is taken as colour 3, format
            // "hp" and arguments from index 3. LogFormat("hp", 5) starts with a string, so it
            // falls through to the plain form with arguments from index 2.
            if (lua_type(L, 1) == LUA_TNUMBER && lua_type(L, 2) == LUA_TSTRING) {
                ColorEnum clr = lua::Stack<ColorEnum>::Get(L, 1);
                std::string_view format = lua::Stack<std::string_view>::Get(L, 2);
                LuaFormatArgs args(L, 3);
                Colored(clr, format, args.span());
                return 0;
            }
        }
        // The format is a view of the string at index 1, which stays on the stack until the thunk
        // returns.
        std::string_view format = lua::Stack<std::string_view>::Get(L, 1);
        LuaFormatArgs args(L, 2);
        Plain(format, args.span());
        return 0;
    });
}

// The log type is mandatory here, so there is no probing of argument types: type at 1, format at
// 2, arguments from 3. The 0 it returns is the count of Lua results.
int FileLogThunk(lua_State* L) {
    return lua::Guard(L, [L] {
        FLTEnum type = lua::Stack<FLTEnum>::Get(L, 1);
        std::string_view format = lua::Stack<std::string_view>::Get(L, 2);
        LuaFormatArgs args(L, 3);
        DebugLog::FileLog(type, format, args.span());
        return 0;
    });
}

// Adds the loggers that take a variable number of arguments, which is why they are raw thunks. The
// three short names pass nullptr and so treat index 1 as the format. The three Format names
// recognise a leading colour and otherwise fall back to the plain logger of the same level, for
// example LogWarningFormat to LogW. The ColorLevel conversion gives the template's auto parameter
// one definite function type.
void Plain(lua_State* L, lua::Class<DebugLog, engine::Behaviour>& cls) {
    cls.RawStatic("Log", &LogThunk<&DebugLog::Log, nullptr>)
        .RawStatic("LogW", &LogThunk<&DebugLog::LogW, nullptr>)
        .RawStatic("LogE", &LogThunk<&DebugLog::LogE, nullptr>)
        .RawStatic("LogFormat", &LogThunk<&DebugLog::Log, ColorLevel(&DebugLog::LogFormat)>)
        .RawStatic("LogWarningFormat", &LogThunk<&DebugLog::LogW, ColorLevel(&DebugLog::LogWarningFormat)>)
        .RawStatic("LogErrorFormat", &LogThunk<&DebugLog::LogE, ColorLevel(&DebugLog::LogErrorFormat)>)
        .RawStatic("FileLog", &FileLogThunk);
}

}  // namespace

// Order matters here: Base comes before Manager and View, and Manager before the classes derived
// from it, including ThreadManager, which RegisterCoreServices adds at the end.
void RegisterCore(lua_State* L) {
    // Facade and component bases: equality and text form only for the bases.
    lua::Class<AppFacade>(L, "AppFacade")
        .StaticProperty("Instance", [] { return &AppFacade::Instance(); })
        .Method("GetManager", [](AppFacade& f, std::string name) { return f.GetManagerObject(name); })
        .Method("HasCommand", [](AppFacade& f, std::string name) { return f.HasCommand(name); })
        .Method("IsRegistered", [](const AppFacade& f, std::string name) { return f.IsRegistered(name); })
        .Property("AppGameManager", [](AppFacade& f) { return f.AppGameManager(); });
    lua::Class<Base, engine::Behaviour>(L, "Base");
    lua::Class<Manager, Base>(L, "Manager");
    lua::Class<View, Base>(L, "View");

    // Registered without members, which gives the type a script-side class but nothing to call on
    // it.
    lua::Class<GameModule>(L, "ClientFramework.GameModule");
    // The StaticVar entries bind variables of the class, not of one object, so a script that
    // assigns one changes it for the whole program. The script names repeat the C++ spelling,
    // LoicFrameTime included, and scripts have to use them as they stand.
    lua::Class<GameManager, Manager>(L, "ClientFramework.GameManager")
        .Method<&GameManager::Init>("Init")
        .Method("GetGameModule", [](const GameManager& g, std::string name) { return g.GetGameModule(name); })
        .Method<&GameManager::GetLogicFrame>("GetLogicFrame")
        .Method<&GameManager::GetBattleLogicFrame>("GetBattleLogicFrame")
        .Method<&GameManager::SetTimeScale>("SetTimeScale")
        .Method<&GameManager::GetTimeScale>("GetTimeScale")
        .Method("CheckIAPConn", [](GameManager& g, std::function<void()> callback) { g.CheckIAPConn(std::move(callback)); })
        .StaticVar<&GameManager::LoicFrameTime>("LoicFrameTime")
        .StaticVar<&GameManager::ExecuteFrameTime>("ExecuteFrameTime")
        .StaticVar<&GameManager::IsPrivacyOk>("IsPrivacyOk");

    // The Format loggers accept these as their first argument and recognise them by being Lua
    // numbers.
    lua::Enum<ColorEnum>(L, "ColorEnum",
                         {{"aqua", ColorEnum::aqua},         {"black", ColorEnum::black},
                          {"blue", ColorEnum::blue},         {"brown", ColorEnum::brown},
                          {"cyan", ColorEnum::cyan},         {"darkblue", ColorEnum::darkblue},
                          {"fuchsia", ColorEnum::fuchsia},   {"green", ColorEnum::green},
                          {"grey", ColorEnum::grey},         {"lightblue", ColorEnum::lightblue},
                          {"lime", ColorEnum::lime},         {"magenta", ColorEnum::magenta},
                          {"maroon", ColorEnum::maroon},     {"navy", ColorEnum::navy},
                          {"olive", ColorEnum::olive},       {"orange", ColorEnum::orange},
                          {"purple", ColorEnum::purple},     {"red", ColorEnum::red},
                          {"silver", ColorEnum::silver},     {"teal", ColorEnum::teal},
                          {"white", ColorEnum::white},       {"yellow", ColorEnum::yellow}});
    // These are the values FileLog expects as its first argument.
    lua::Enum<FLTEnum>(L, "FLTEnum", {{"NetLog", FLTEnum::NetLog}, {"SysLog", FLTEnum::SysLog}, {"Num", FLTEnum::Num}});
    lua::Class<AddColorRichTextClass>(L, "AddColorRichTextClass")
        .Static("AddColorRichText", [](std::string_view text, ColorEnum clr) { return AddColorRichTextClass::AddColorRichText(text, clr); });
    lua::Class<FileLogDebug>(L, "FileLogDebug")
        .Static<&FileLogDebug::SetIsEditorState>("SetIsEditorState")
        .StaticVar<&FileLogDebug::m_bIsEditorLog>("m_bIsEditorLog")
        .StaticVar<&FileLogDebug::m_bIsBuildLog>("m_bIsBuildLog");

    // Held in a named variable because the class is filled in two steps: the chain below, then the
    // raw loggers that Plain adds to the same object.
    lua::Class<DebugLog, engine::Behaviour> debugLog(L, "DebugLog");
    debugLog.Static<&DebugLog::SetEnableState>("SetEnableState")
        .Static<&DebugLog::SetLogTypeColor>("SetLogTypeColor")
        .Static<&DebugLog::SetShowType>("SetShowType")
        .Static<&DebugLog::Init>("Init")
        .Static<&DebugLog::GetNowTimeFromStart>("GetNowTimeFromStart")
        .StaticProperty<&DebugLog::OutStr>("OutStr")
        .StaticProperty<&DebugLog::MaxLineCount>("MaxLineCount")
        .Static<&DebugLog::SetMaxLineCount>("SetMaxLineCount")
        .Static<&DebugLog::Assert>("Assert")
        .Static<&DebugLog::Bytes2Hex>("Bytes2Hex")
        .Static<&DebugLog::Bytes2HexStr>("Bytes2HexStr")
        .Static<&DebugLog::Bytes2DecStr>("Bytes2DecStr")
        .Static<&DebugLog::String2HexStr>("String2HexStr")
        .Method<&DebugLog::SetShowMsgOnScreen>("SetShowMsgOnScreen");
    Plain(L, debugLog);
    // Must stay after the DebugLog class, whose registration would otherwise replace the table
    // that holds this enumeration.
    lua::Enum<DebugLog::LogType>(L, "DebugLog.LogType",
                                 {{"Normal", DebugLog::LogType::Normal},
                                  {"Warning", DebugLog::LogType::Warning},
                                  {"Error", DebugLog::LogType::Error},
                                  {"Num", DebugLog::LogType::Num}});

    // CallFunction is bound raw: it gets the lua_State itself and reads its arguments from the
    // stack, where the Method entries have theirs converted first.
    lua::Class<LuaManager, Manager>(L, "ClientFramework.LuaManager")
        .Method<&LuaManager::InitStart>("InitStart")
        .Method<&LuaManager::DoFile>("DoFile")
        .Method<&LuaManager::Require>("Require")
        .Raw("CallFunction", &LuaManager::CallFunctionFromLua)
        .Method<&LuaManager::DoString>("DoString")
        .Method<&LuaManager::LuaGC>("LuaGC")
        .Method<&LuaManager::Close>("Close")
        .Method<&LuaManager::AttachProfiler>("AttachProfiler")
        .Method<&LuaManager::DetachProfiler>("DetachProfiler");

    // One class object serves both this function and RegisterUtilMembers, so that all of Util's
    // members land in the same script class. It is passed by reference; registering Util a second
    // time is not needed.
    lua::Class<ClientFramework::Util> util(L, "ClientFramework.Util");
    util.RawStatic("CallMethod", &ClientFramework::CallMethodFromLua)
        .StaticProperty<&ClientFramework::Util::DataPath>("DataPath")
        .Static<&ClientFramework::Util::GetTime>("GetTime");
    RegisterUtilMembers(util);
    // Stays after the Manager registration above, because ThreadManager names Manager as its base.
    RegisterCoreServices(L);
}

}  // namespace Bindings
