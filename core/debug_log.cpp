/*
 * Sends a formatted log message to three places: a text shown on screen, the engine log and a log
 * file. DebugLog filters by a global switch and a flag per level, then LogOut writes to all three,
 * the file part going through FileLogDebug. FileLogDebug opens one file per log kind on the first
 * write and gives a kind up after a failure. The state is static, so it outlives scenes until the
 * two ResetState functions are called. The file flags must be set before the first message, or
 * that kind stays without a file. The rest are helpers that print bytes as text.
 */
#include "core/debug_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/render/types.h"

namespace fs = std::filesystem;
using engine::text::FormatArg;

namespace {
// ColorName indexes this table with the enumerator's value, so the order has to match ColorEnum
// entry for entry.
constexpr std::string_view kColorNames[] = {"aqua",      "black", "blue",    "brown",  "cyan",   "darkblue",
                                            "fuchsia",   "green", "grey",    "lightblue", "lime", "magenta",
                                            "maroon",    "navy",  "olive",   "orange", "purple", "red",
                                            "silver",    "teal",  "white",   "yellow"};
// Indexed by the LogType value, as are LogColor and CheckShowByLogType; the three have to keep the
// same order.
constexpr std::string_view kLevelNames[] = {"Normal", "Warning", "Error"};
}  // namespace

// A value outside the table gives "white". The cast to size_t makes a negative value huge, so the
// one comparison covers both ends.
std::string_view ColorName(ColorEnum color) {
    auto i = size_t(color);
    return i < std::size(kColorNames) ? kColorNames[i] : "white";
}

// The result is also the base of the file name, so NetLog is written to NetLog.log.
std::string_view FLTName(FLTEnum kind) {
    switch (kind) {
    case FLTEnum::NetLog: return "NetLog";
    case FLTEnum::SysLog: return "SysLog";
    default: return "Num";
    }
}

// For example, the text "hi" with red becomes <color=red>hi</color>.
std::string AddColorRichTextClass::AddColorRichText(std::string_view text, ColorEnum color) {
    return engine::text::Format("<color={0}>{1}</color>", ColorName(color), text);
}

// ---- FileLogDebug ----

bool FileLogDebug::m_bIsEditorLog = false;
bool FileLogDebug::m_bIsBuildLog = false;

namespace {
// A static inside a function is built on first use, so logging works even from another file's
// static initialiser.
std::unique_ptr<FileLogDebug>& FileLogInstance() {
    static std::unique_ptr<FileLogDebug> instance;
    return instance;
}
}  // namespace

FileLogDebug& FileLogDebug::GetInstance() {
    auto& instance = FileLogInstance();
    if (!instance) instance = std::make_unique<FileLogDebug>();
    return *instance;
}

// Destroying the instance closes its open streams and forgets the kinds that were given up, so
// they are tried again. References obtained from GetInstance are invalid afterwards.
void FileLogDebug::ResetState() {
    FileLogInstance().reset();
    m_bIsEditorLog = false;
    m_bIsBuildLog = false;
}

// Has to run before the first write of a kind: with both flags false OpenLogFile returns null, and
// WriteLogFile remembers that.
void FileLogDebug::SetIsEditorState(bool bIsEditor, bool isBuildLog) {
    m_bIsEditorLog = bIsEditor;
    m_bIsBuildLog = isBuildLog;
}

void FileLogDebug::WriteLog(FLTEnum type, std::string_view format, std::span<const FormatArg> args) {
    GetInstance().WriteLogFile(type, engine::text::FormatArgs(format, args));
}

// The build flag wins over the editor flag, and only the editor case keeps a copy of the previous
// file. The returned pointer is owned by fsDic.
std::ofstream* FileLogDebug::OpenLogFile(FLTEnum type) {
    std::string name(FLTName(type));
    fs::path folder;
    if (m_bIsBuildLog)
        folder = fs::path(engine::Application::persistentDataPath()) / "log";
    else if (m_bIsEditorLog)
        folder = fs::path(engine::Application::dataPath()) / ".." / "log";
    else
        return nullptr;
    fs::path file = folder / (name + ".log");
    std::error_code ec;
    if (!m_bIsBuildLog && fs::exists(file, ec)) {
        // Keep the previous run's file under its last write time.
        auto written = fs::last_write_time(file, ec);
        auto sys = std::chrono::file_clock::to_sys(written);
        int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
        // Adding the local offset puts local time in the name: a file written at 22:30:00 UTC with
        // an offset of 7200000 ms gets a stamp ending in -003000, on the next day.
        auto stamp = engine::text::DateTime::FromUnixMillis(ms + engine::Clock::Source().LocalOffsetMillis(),
                                                            engine::text::DateTimeKind::Local);
        // With the error code overload a failed copy does not throw, and logging goes on without
        // the backup.
        fs::copy_file(file, folder / (name + "_" + stamp.ToString("yyyyMMdd-HHmmss").value_or("") + ".log"),
                      fs::copy_options::overwrite_existing, ec);
    } else if (!fs::exists(file, ec)) {
        fs::create_directories(folder, ec);
    }
    // Cleared so that an older error is not reported as the cause; if the stream leaves it at 0,
    // the message falls back to EIO.
    errno = 0;
    auto stream = std::make_unique<std::ofstream>(file, std::ios::binary | std::ios::trunc);
    if (!*stream) {
        engine::Log::Error("[FileLogDebug] cannot open log file " + file.string() + ": " + std::strerror(errno ? errno : EIO));
        return nullptr;
    }
    // Taken before the move; the stream object itself stays at the same address.
    std::ofstream* raw = stream.get();
    fsDic[type] = std::move(stream);
    return raw;
}

// An entry in fsDic has three states: absent means not tried yet, null means given up, and
// otherwise the stream is open.
void FileLogDebug::WriteLogFile(FLTEnum type, std::string text) {
    std::ofstream* stream;
    auto it = fsDic.find(type);
    if (it == fsDic.end()) {
        stream = OpenLogFile(type);
        if (!stream) fsDic[type] = nullptr;  // stays without a file for the rest of the process
    } else {
        stream = it->second.get();
    }
    if (!stream) return;
    if (text.empty() || text.back() != '\n') text.push_back('\n');
    errno = 0;
    stream->write(text.data(), std::streamsize(text.size()));
    // Flushing after each message keeps the last lines if the process crashes, and lets the check
    // below see a write error at once.
    stream->flush();
    if (!*stream) {
        // A full or failing disk: said once, then the file is given up for the process.
        engine::Log::Error("[FileLogDebug] cannot write log file " + std::string(FLTName(type)) + ".log: " +
                           std::strerror(errno ? errno : EIO) + "; file logging stops");
        // Destroys the stream that the local pointer refers to, so nothing may use it after this.
        // Other kinds keep their files.
        fsDic[type] = nullptr;
    }
}

// ---- DebugLog ----

std::array<bool, 3> DebugLog::CheckShowByLogType = {false, false, false};
std::string DebugLog::outStr;
int32_t DebugLog::lineCount = 0;
bool DebugLog::m_bIsInit = false;
int64_t DebugLog::m_StartTime = engine::Clock::LocalNowMillis();
bool DebugLog::UseColorMode = false;
const std::array<ColorEnum, 3> DebugLog::LogColorOrigin = {ColorEnum::silver, ColorEnum::yellow, ColorEnum::red};
std::array<ColorEnum, 3> DebugLog::LogColor = {ColorEnum::silver, ColorEnum::yellow, ColorEnum::red};
bool DebugLog::m_bIsEnable = false;
int32_t DebugLog::m_maxLineCount = 10;

// Restores the initial values, except that the start time is taken anew, so elapsed times count
// from the reset. The log files have their own ResetState.
void DebugLog::ResetState() {
    CheckShowByLogType = {false, false, false};
    outStr.clear();
    lineCount = 0;
    m_bIsInit = false;
    m_StartTime = engine::Clock::LocalNowMillis();
    UseColorMode = false;
    LogColor = LogColorOrigin;
    m_bIsEnable = false;
    m_maxLineCount = 10;
}

// Scenes place the on-screen log with its flag set.
[[maybe_unused]] static const bool g_types = [] {
    // Runs during static initialisation, so the type is known by name before any scene is loaded.
    engine::ComponentTypes::Register<DebugLog>("DebugLog");
    return true;
}();

void DebugLog::Deserialize(const nlohmann::json& fields) {
    if (auto it = fields.find("isShowMessageOnScreen"); it != fields.end() && it->is_boolean()) isShowMessageOnScreen = it->get<bool>();
}

// The GUI colour is shared, so it is put back to keep later labels from turning green.
void DebugLog::OnGUI() {
    if (!m_bIsEnable || !isShowMessageOnScreen) return;
    const engine::Color before = engine::GUI::color;
    engine::GUI::color = engine::Color::green();
    engine::GUI::Label(engine::Rect(0, 30, 400, 700), outStr);
    engine::GUI::color = before;
}

void DebugLog::SetEnableState(bool isEnable, bool isUseColorMode) {
    m_bIsEnable = isEnable;
    UseColorMode = isUseColorMode;
}

void DebugLog::SetLogTypeColor(int32_t type, ColorEnum clr) {
    if (type >= 0 && type <= 2) LogColor[size_t(type)] = clr;
}

void DebugLog::SetShowType(int32_t type, bool isShow) {
    if (type >= 0 && type <= 2) CheckShowByLogType[size_t(type)] = isShow;
}

// The first message triggers this and turns all three levels on. To hide a level with SetShowType
// from the start, call Init first.
void DebugLog::Init() {
    if (m_bIsInit) return;
    m_bIsInit = true;
    CheckShowByLogType = {true, true, true};
}

// The switch is tested before formatting, so disabled logging does not pay for building the text.
void DebugLog::Log(std::string_view format, Args args) {
    if (m_bIsEnable) LogOut(LogType::Normal, engine::text::FormatArgs(format, args));
}
void DebugLog::LogW(std::string_view format, Args args) {
    if (m_bIsEnable) LogOut(LogType::Warning, engine::text::FormatArgs(format, args));
}
void DebugLog::LogE(std::string_view format, Args args) {
    if (m_bIsEnable) LogOut(LogType::Error, engine::text::FormatArgs(format, args));
}

// Lends the level a colour for one message, then returns to the LogColorOrigin entry. The colour
// shows only in colour mode.
void DebugLog::LogFormat(ColorEnum clr, std::string_view format, Args args) {
    LogColor[0] = clr;
    Log(format, args);
    LogColor[0] = LogColorOrigin[0];
}
void DebugLog::LogWarningFormat(ColorEnum clr, std::string_view format, Args args) {
    LogColor[1] = clr;
    LogW(format, args);
    LogColor[1] = LogColorOrigin[1];
}
void DebugLog::LogErrorFormat(ColorEnum clr, std::string_view format, Args args) {
    LogColor[2] = clr;
    LogE(format, args);
    LogColor[2] = LogColorOrigin[2];
}

// Goes straight to the file, whatever the enable switch and the level flags say.
void DebugLog::FileLog(FLTEnum type, std::string_view format, Args args) { FileLogDebug::WriteLog(type, format, args); }

double DebugLog::GetNowTimeFromStart() { return double(engine::Clock::LocalNowMillis() - m_StartTime); }

// Called before a message is added. With a maximum of 10, entries 0 to 10 pile up, and the twelfth
// message finds a count of 11, clears the text and starts again at 0.
void DebugLog::ClearStr() {
    if (lineCount > m_maxLineCount) {
        outStr.clear();
        lineCount = 0;
    }
}

void DebugLog::LogOut(LogType type, const std::string& message) {
    if (!m_bIsEnable) return;
    // Must come before the level test, since the flags start as false and the first message would
    // be lost.
    Init();
    auto level = size_t(type);
    if (!CheckShowByLogType[level]) return;
    ClearStr();
    outStr += "<=========";
    outStr += std::to_string(lineCount);
    outStr += "=========>\n";
    outStr += message;
    outStr += "\n";
    ++lineCount;
    // Only the engine log gets the colour tags; the screen text and the file keep the plain
    // message.
    std::string platform = UseColorMode ? AddColorRichTextClass::AddColorRichText(message, LogColor[level]) : message;
    switch (type) {
    case LogType::Error: engine::Log::Error(platform); break;
    case LogType::Warning: engine::Log::Warning(platform); break;
    default: engine::Log::Info(platform); break;
    }
    // The message is the second argument but is printed last: an error "disk" after 1500 ms is
    // written as [Error:1500]disk.
    FileLogDebug::WriteLog(FLTEnum::SysLog, "[{0}:{2}]{1}", kLevelNames[level], message, GetNowTimeFromStart());
}

// Unlike the standard assert macro this stays active in release builds, and it throws, so a caller
// can catch it.
void DebugLog::Assert(bool condition) {
    if (!condition) throw std::runtime_error("");
}

namespace {
constexpr char kHex[] = "0123456789ABCDEF";
void AppendHex(std::string& out, unsigned char b) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
}
}  // namespace

// Bytes 01 and AB give "==>01 AB " with a trailing space. A new marker follows every sixteenth
// byte, so exactly 16 bytes end with an empty "==>" line, and empty input gives the marker alone.
std::string DebugLog::Bytes2Hex(std::string_view bytes) {
    std::string out = "==>";
    for (size_t i = 0; i < bytes.size(); ++i) {
        AppendHex(out, static_cast<unsigned char>(bytes[i]));
        out += ' ';
        if ((i + 1) % 16 == 0) out += "\n==>";
    }
    return out;
}

// The same two bytes give "0x01, 0xAB, ", the last separator included; empty input gives an empty
// string.
std::string DebugLog::Bytes2HexStr(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += "0x";
        AppendHex(out, static_cast<unsigned char>(bytes[i]));
        out += ", ";
        if ((i + 1) % 16 == 0) out += '\n';
    }
    return out;
}

std::string DebugLog::Bytes2DecStr(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast matters where char is signed: byte FF would otherwise print as -1, not 255.
        out += std::to_string(static_cast<unsigned char>(bytes[i]));
        out += ", ";
        if ((i + 1) % 16 == 0) out += '\n';
    }
    return out;
}

// Works on bytes, not characters: "A" gives "0x41, ", and a character stored in several bytes
// gives several entries.
std::string DebugLog::String2HexStr(std::string_view text) { return Bytes2HexStr(text); }
