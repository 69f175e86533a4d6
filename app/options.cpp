/*
 * Turns the argument list into a ClientOptions, or into one error line. A table pairs each option
 * name with a handler that checks the value and writes it into the options being built; the loop
 * splits the arguments, finds the handler and stops at the first error. Only after the whole line
 * has parsed are the folders checked and the profile's paths derived from them. The options reach
 * the result in the last step, so a caller that sees them set knows every check has passed.
 */
#include "app/options.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <functional>

#include "resources/asset_bundle_module.h"

namespace {

// Accepts the text only when the number uses all of it: "30" parses, while "30s", " 30", "+30" and
// an empty text are refused. from_chars ignores the locale, so a decimal point is a point
// everywhere.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// A finite number in [low, high]: "nan", "inf" and absurd magnitudes are refused.
template <class T>
bool ParseInRange(const std::string& text, T& out, T low, T high) {
    // The value is parsed into a local first, so a refused text leaves the caller's default in
    // place.
    T value{};
    if (!ParseNumber(text, value) || !std::isfinite(double(value)) || value < low || value > high) return false;
    out = value;
    return true;
}

// The platforms the client has a bundle folder for, by that folder's name.
constexpr engine::RuntimePlatform kPlatforms[] = {
    engine::RuntimePlatform::Android,     engine::RuntimePlatform::IPhonePlayer, engine::RuntimePlatform::WindowsPlayer,
    engine::RuntimePlatform::OSXPlayer,   engine::RuntimePlatform::WebGLPlayer,  engine::RuntimePlatform::LinuxPlayer,
    engine::RuntimePlatform::WindowsEditor, engine::RuntimePlatform::OSXEditor};

// Builds the list for the usage and error texts from the same table ParsePlatform searches, so a
// platform added there shows up in both. Platforms without a bundle folder name are skipped.
std::string PlatformNames() {
    std::string names;
    for (auto p : kPlatforms)
        if (std::string folder = AssetBundles::Utility::GetPlatformForAssetBundles(p); !folder.empty())
            names += (names.empty() ? "" : ", ") + folder;
    return names;
}

// Matches the exact, case-sensitive folder name, and the first platform in table order wins. The
// empty name is refused outright, as it would otherwise match a platform that has no folder name.
bool ParsePlatform(const std::string& name, engine::RuntimePlatform& out) {
    for (auto p : kPlatforms)
        if (!name.empty() && AssetBundles::Utility::GetPlatformForAssetBundles(p) == name) {
            out = p;
            return true;
        }
    return false;
}

// The usage text and the --screen error spell this limit out as digits, so a change here has to be
// made there too.
constexpr int kMaxScreenSide = 16384;

}  // namespace

std::string ClientUsage() {
    return "usage: client --device DIR --package DIR [options]   (--opt VALUE or --opt=VALUE)\n"
           "  --device DIR        the phone's persistent storage (created when missing)\n"
           "  --package DIR       the application package (StreamingAssets/, Resources/)\n"
           "  --scripts DIR       run scripts from loose files in DIR (development)\n"
           "  --start FROM        launcher (default: the launcher scene and its update check against\n"
           "                      the file server) or package (the packaged content at once)\n"
           "  --platform NAME     " + PlatformNames() + " (default Android)\n"
           "  --screen WxH        screen size in pixels, each side 1 to 16384 (default 1334x750)\n"
           "  --dpi N             screen density, 1 to 10000 (default 326)\n"
           "  --memory-mb N       system memory, 1 to 1048576 (default 4096; up to 1024 is the Low tier,\n"
           "                      up to 2048 Medium, above High)\n"
           "  --language NAME     system language, e.g. ChineseSimplified (default), English, Korean\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S seconds of frame time (0 to 31536000)\n"
           "  --dt S              fixed virtual frame time in seconds, above 0 and at most 1\n"
           "  --log-level L       info (default), warning or error\n"
           "  --capture DIR       write the screen as PNG files into DIR whenever it changed (at most\n"
           "                      every 0.25 s, and at the end), named NNNN-<topmost panel>.png\n"
           "  --capture-every N   capture every Nth frame instead (frame number in the name)\n"
           "  --version-code N    the installed build's version code (default 1)\n"
           "  --setting KEY=VAL   store a setting before the start (repeatable)\n"
           "Without --frames or --seconds the client runs until it is stopped (Ctrl-C).\n"
           "Exit codes: 0 normal end, 2 bad command line, 3 device storage not writable,\n"
           "            4 content unreadable, 5 scripts did not start.\n";
}

// Works through the arguments in order, so an error before --help is reported and one after it is
// never reached. A repeated option overwrites its earlier value, except --setting, which adds
// another pair.
ParseResult ParseClientOptions(const std::vector<std::string>& args) {
    ParseResult result;
    ClientOptions o;
    // Answers a copy of the result with the error set and the options still empty, which is how
    // the caller tells a failure.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    // Each handler reads its value and answers the error text, empty when it is good.
    using Handler = std::function<std::string(const std::string&)>;
    // The handlers hold references to the local options and write straight into them. A handler
    // may leave a half-written value behind on an error, which does no harm because the options
    // are then dropped with the failed parse.
    const std::pair<const char*, Handler> options[] = {
        {"--device", [&](const std::string& v) {
             o.device = v;
             return std::string();
         }},
        {"--package", [&](const std::string& v) {
             o.package = v;
             return std::string();
         }},
        {"--scripts", [&](const std::string& v) {
             o.scripts = v;
             return std::string();
         }},
        {"--start",
         [&](const std::string& v) {
             if (v != "launcher" && v != "package") return "bad start (launcher or package): " + v;
             o.startFromPackage = v == "package";
             return std::string();
         }},
        {"--platform",
         [&](const std::string& v) {
             return ParsePlatform(v, o.profile.platform) ? "" : "unknown platform: " + v + " (one of " + PlatformNames() + ")";
         }},
        {"--screen",
         [&](const std::string& v) {
             // For "1334x750" the x is at index 4, so the width is read from "1334" and the height
             // from "750". A second x, as in "1x2x3", leaves "2x3" as the height, which does not
             // parse as a number.
             auto x = v.find('x');
             bool ok = x != std::string::npos && ParseInRange(v.substr(0, x), o.profile.screenWidth, 1, kMaxScreenSide) &&
                       ParseInRange(v.substr(x + 1), o.profile.screenHeight, 1, kMaxScreenSide);
             return ok ? "" : "bad screen size (WxH, each side 1 to 16384): " + v;
         }},
        {"--dpi",
         [&](const std::string& v) {
             return ParseInRange(v, o.profile.dpi, 1.0f, 10000.0f) ? "" : "bad dpi (1 to 10000): " + v;
         }},
        {"--memory-mb",
         [&](const std::string& v) {
             return ParseInRange(v, o.profile.systemMemoryMB, 1, 1 << 20) ? "" : "bad memory size (1 to 1048576 MB): " + v;
         }},
        {"--language",
         [&](const std::string& v) {
             // Unknown is both the parser's answer for a name it does not know and a language that
             // can be asked for, so only the literal text "Unknown" may produce it.
             o.profile.systemLanguage = engine::ParseSystemLanguage(v);
             bool ok = o.profile.systemLanguage != engine::SystemLanguage::Unknown || v == "Unknown";
             return ok ? "" : "unknown language: " + v;
         }},
        {"--frames",
         [&](const std::string& v) { return ParseInRange(v, o.frames, 0, INT32_MAX) ? "" : "bad frame count: " + v; }},
        {"--seconds",
         [&](const std::string& v) {
             return ParseInRange(v, o.seconds, 0.0, 31536000.0) ? "" : "bad seconds (0 to 31536000): " + v;
         }},
        {"--dt",
         [&](const std::string& v) {
             // The range check includes 0, so the extra test refuses it: in the options a frame
             // time of 0 means real time.
             return ParseInRange(v, o.dt, 0.0, 1.0) && o.dt > 0 ? "" : "bad frame time (above 0, at most 1 s): " + v;
         }},
        {"--version-code",
         [&](const std::string& v) {
             return ParseInRange(v, o.profile.versionCode, 1, INT32_MAX) ? "" : "bad version code: " + v;
         }},
        {"--setting",
         [&](const std::string& v) {
             // Only the first '=' splits, so "key=a=b" stores "a=b" under "key". An empty value is
             // accepted, an empty key is not.
             size_t eq = v.find('=');
             if (eq == std::string::npos || eq == 0) return "a setting is KEY=VALUE: " + v;
             o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
             return std::string();
         }},
        {"--capture",
         [&](const std::string& v) {
             o.capture = v;
             return std::string();
         }},
        {"--capture-every",
         [&](const std::string& v) {
             // The lowest interval is 1, since 0 is the default that stands for capturing on
             // change.
             return ParseInRange(v, o.captureEvery, 1, INT32_MAX) ? "" : "bad capture interval: " + v;
         }},
        {"--log-level",
         [&](const std::string& v) {
             if (v == "info") o.logLevel = engine::LogLevel::Info;
             else if (v == "warning") o.logLevel = engine::LogLevel::Warning;
             else if (v == "error") o.logLevel = engine::LogLevel::Error;
             else return "bad log level (info, warning or error): " + v;
             return std::string();
         }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "--help" || name == "-h") {
            result.help = true;
            return result;
        }
        std::optional<std::string> value;
        // Splits "--opt=VALUE" at the first '=', so "--setting=key=a" becomes the option
        // "--setting" with the value "key=a". An empty value after the '=' still counts as given
        // and does not pull in the next argument.
        if (size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const Handler* handler = nullptr;
        for (const auto& [n, h] : options)
            if (name == n) handler = &h;
        if (!handler) return fail("unknown option: " + name + " (--help lists them)");
        if (!value) {
            if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
            // The next argument is taken as the value whatever it looks like, even when it starts
            // with "--", and the index moves on so that it is not read as an option.
            value = args[++i];
        }
        if (std::string error = (*handler)(*value); !error.empty()) return fail(error);
    }
    if (o.device.empty()) return fail("--device DIR is required");
    if (o.package.empty()) return fail("--package DIR is required");
    namespace fs = std::filesystem;
    // The calls given this error code report through it instead of throwing, so a folder that
    // cannot be reached becomes an error line.
    std::error_code ec;
    if (!fs::is_directory(o.package, ec)) return fail("package folder not found: " + o.package);
    if (!o.scripts.empty() && !fs::is_directory(o.scripts, ec)) return fail("script folder not found: " + o.scripts);
    // The device folder is made only after the package and script folders are found, so a mistyped
    // package path creates nothing on disk.
    fs::create_directories(o.device, ec);
    if (!fs::is_directory(o.device, ec))
        return fail("device folder cannot be created: " + o.device + (ec ? ": " + ec.message() : ""));
    // Makes a path absolute, so that it no longer depends on the working directory, and folds "."
    // and ".." parts. From /work, "./pkg/" becomes "/work/pkg/" and then loses its final slash,
    // ready for "/StreamingAssets" to be appended; the size test keeps the root "/" itself.
    auto clean = [](const std::string& dir) {
        std::string p = fs::absolute(dir).lexically_normal().string();
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    };
    o.profile.persistentDataPath = clean(o.device);
    o.profile.dataPath = clean(o.package);
    o.profile.streamingAssetsPath = o.profile.dataPath + "/StreamingAssets";
    // The handlers still refer to the moved-from options here, so none may run after this line.
    result.options = std::move(o);
    return result;
}
