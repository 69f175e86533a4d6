/*
 * Declares two loggers that share one calling style, a format text plus a span of
 * engine::text::FormatArg values. The variadic templates convert their arguments into such a span
 * and forward to the non-template overloads, so the header holds no formatting logic. DebugLog
 * keeps its switch, colours, text and line count in statics shared by all instances; an instance
 * adds just the flag for showing the text on screen. Waking such a component runs the static Init.
 */
#pragma once
// The logging helper: a class-wide switch, three levels, a numbered on-screen text and the
// system log file ("[Level:ms]message" lines under the persistent data folder + "/log").
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/gui.h"
#include "engine/object.h"
#include "engine/text/format.h"

// Values follow the written order, from aqua = 0 to yellow = 21, so a name inserted in the middle
// shifts the number of each later one.
enum class ColorEnum : int32_t {
    aqua, black, blue, brown, cyan, darkblue, fuchsia, green, grey, lightblue, lime,
    magenta, maroon, navy, olive, orange, purple, red, silver, teal, white, yellow
};
std::string_view ColorName(ColorEnum color);

// Num equals the number of kinds before it, so a new kind belongs in front of it.
enum class FLTEnum : int32_t { NetLog = 0, SysLog = 1, Num = 2 };
std::string_view FLTName(FLTEnum kind);

class AddColorRichTextClass {
public:
    static std::string AddColorRichText(std::string_view text, ColorEnum color);
};

class FileLogDebug {
public:
    static FileLogDebug& GetInstance();
    static void SetIsEditorState(bool bIsEditor, bool isBuildLog);
    static void WriteLog(FLTEnum type, std::string_view format, std::span<const engine::text::FormatArg> args);
    template <class... Args>
    static void WriteLog(FLTEnum type, std::string_view format, const Args&... args) {
        // The extra FormatArg(0) keeps the array from having zero length when no arguments are
        // given. The span leaves it out: two arguments make three entries and a span of two.
        const engine::text::FormatArg list[] = {engine::text::FormatArg(args)..., engine::text::FormatArg(0)};
        // A span fits both overloads equally well and C++ then prefers the non-template one, so
        // this call does not recurse. An argument that merely converts to the span would select
        // the template again.
        WriteLog(type, format, std::span<const engine::text::FormatArg>(list, sizeof...(Args)));
    }

    void WriteLogFile(FLTEnum type, std::string text);
    std::ofstream* OpenLogFile(FLTEnum type);

    static bool m_bIsEditorLog;
    static bool m_bIsBuildLog;
    // Closes every file and forgets the kinds opened, as at process start.
    static void ResetState();

private:
    // The map owns the streams, so destroying an entry also closes its file.
    std::map<FLTEnum, std::unique_ptr<std::ofstream>> fsDic;
};

class DebugLog : public engine::GuiBehaviour {
public:
    enum class LogType : int32_t { Normal = 0, Warning = 1, Error = 2, Num = 3 };
    using Args = std::span<const engine::text::FormatArg>;

    static void SetEnableState(bool isEnable, bool isUseColorMode);
    static void SetLogTypeColor(int32_t type, ColorEnum clr);
    static void SetShowType(int32_t type, bool isShow);
    static void Init();

    static void Log(std::string_view format, Args args = {});
    static void LogW(std::string_view format, Args args = {});
    static void LogE(std::string_view format, Args args = {});
    static void LogFormat(ColorEnum clr, std::string_view format, Args args);
    static void LogWarningFormat(ColorEnum clr, std::string_view format, Args args);
    static void LogErrorFormat(ColorEnum clr, std::string_view format, Args args);
    static void FileLog(FLTEnum type, std::string_view format, Args args = {});

    template <class... A>
    static void LogFormat(std::string_view format, const A&... args) { Log(format, Pack(args...)); }
    template <class... A>
    static void LogWarningFormat(std::string_view format, const A&... args) { LogW(format, Pack(args...)); }
    template <class... A>
    static void LogErrorFormat(std::string_view format, const A&... args) { LogE(format, Pack(args...)); }

    static double GetNowTimeFromStart();
    static const std::string& OutStr() { return outStr; }
    static int32_t MaxLineCount() { return m_maxLineCount; }
    static void SetMaxLineCount(int32_t max) { m_maxLineCount = max; }
    void SetShowMsgOnScreen(bool isShow) { isShowMessageOnScreen = isShow; }
    bool ShowMsgOnScreen() const { return isShowMessageOnScreen; }
    // Raises a script-visible error when the condition is false (thrown to the caller).
    static void Assert(bool condition);

    static std::string Bytes2Hex(std::string_view bytes);
    static std::string Bytes2HexStr(std::string_view bytes);
    static std::string Bytes2DecStr(std::string_view bytes);
    static std::string String2HexStr(std::string_view text);

    static bool IsEnabled() { return m_bIsEnable; }
    // The type is the array index, so it must be Normal, Warning or Error; Num is 3, one past the
    // last entry.
    static ColorEnum GetLogColor(LogType type) { return LogColor[size_t(type)]; }
    // Back to the process-start state (switched off, empty text, start time now).
    static void ResetState();

    void Awake() override { Init(); }
    void Deserialize(const nlohmann::json& fields) override;
    // The on-screen text, in green, while logging is on and the component shows it.
    void OnGUI() override;

private:
    // Holds the converted arguments for one logging call. The temporary from Pack lives until the
    // end of the full expression, here the whole Log, LogW or LogE call, so the span taken from it
    // must not be kept longer than that.
    template <class... A>
    struct Packed {
        engine::text::FormatArg list[sizeof...(A) + 1];
        operator Args() const { return Args(list, sizeof...(A)); }
    };
    template <class... A>
    static Packed<A...> Pack(const A&... args) { return Packed<A...>{{engine::text::FormatArg(args)..., engine::text::FormatArg(0)}}; }

    static void LogOut(LogType type, const std::string& message);
    static void ClearStr();

    static std::array<bool, 3> CheckShowByLogType;
    static std::string outStr;
    static int32_t lineCount;
    static bool m_bIsInit;
    static int64_t m_StartTime;
    static bool UseColorMode;
    static const std::array<ColorEnum, 3> LogColorOrigin;
    static std::array<ColorEnum, 3> LogColor;
    static bool m_bIsEnable;
    static int32_t m_maxLineCount;
    bool isShowMessageOnScreen = false;
};
