#include "app/options.h"

#include <charconv>
#include <filesystem>

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ParsePlatform(const std::string& name, engine::RuntimePlatform& out) {
    static const std::pair<const char*, engine::RuntimePlatform> names[] = {
        {"Android", engine::RuntimePlatform::Android},       {"iOS", engine::RuntimePlatform::IPhonePlayer},
        {"Windows", engine::RuntimePlatform::WindowsPlayer}, {"OSX", engine::RuntimePlatform::OSXPlayer},
        {"WebGL", engine::RuntimePlatform::WebGLPlayer},     {"Linux", engine::RuntimePlatform::LinuxPlayer}};
    for (auto& [n, p] : names)
        if (name == n) {
            out = p;
            return true;
        }
    return false;
}

}  // namespace

std::string ClientUsage() {
    return "usage: client --device DIR --package DIR [options]\n"
           "  --device DIR        the phone's persistent storage (created when missing)\n"
           "  --package DIR       the application package (StreamingAssets/, Resources/)\n"
           "  --scripts DIR       run scripts from loose files in DIR (development)\n"
           "  --platform NAME     Android (default), iOS, Windows, OSX, WebGL, Linux\n"
           "  --screen WxH        screen size in pixels (default 1334x750)\n"
           "  --dpi N             screen density (default 326)\n"
           "  --memory-mb N       system memory (default 4096)\n"
           "  --language NAME     system language (default ChineseSimplified)\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S seconds of frame time\n"
           "  --dt S              fixed virtual frame time (reproducible runs)\n"
           "  --log-level L       info (default), warning or error\n"
           "  --capture DIR       write the screen as PNG files into DIR (frame number in the name)\n"
           "  --capture-every N   capture every Nth frame (default 1)\n"
           "  --version-code N    the installed build's version code (default 1)\n"
           "  --setting KEY=VAL   store a setting before the start (repeatable)\n";
}

ParseResult ParseClientOptions(const std::vector<std::string>& args) {
    ParseResult result;
    ClientOptions o;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        }
        if (i + 1 >= args.size()) return fail("option " + a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--device") {
            o.device = v;
        } else if (a == "--package") {
            o.package = v;
        } else if (a == "--scripts") {
            o.scripts = v;
        } else if (a == "--platform") {
            if (!ParsePlatform(v, o.profile.platform)) return fail("unknown platform: " + v);
        } else if (a == "--screen") {
            auto x = v.find('x');
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.profile.screenWidth) ||
                !ParseNumber(v.substr(x + 1), o.profile.screenHeight) || o.profile.screenWidth <= 0 ||
                o.profile.screenHeight <= 0)
                return fail("bad screen size (WxH): " + v);
        } else if (a == "--dpi") {
            if (!ParseNumber(v, o.profile.dpi) || o.profile.dpi <= 0) return fail("bad dpi: " + v);
        } else if (a == "--memory-mb") {
            if (!ParseNumber(v, o.profile.systemMemoryMB) || o.profile.systemMemoryMB <= 0)
                return fail("bad memory size: " + v);
        } else if (a == "--language") {
            o.profile.systemLanguage = engine::ParseSystemLanguage(v);
            if (o.profile.systemLanguage == engine::SystemLanguage::Unknown && v != "Unknown")
                return fail("unknown language: " + v);
        } else if (a == "--frames") {
            if (!ParseNumber(v, o.frames) || o.frames < 0) return fail("bad frame count: " + v);
        } else if (a == "--seconds") {
            if (!ParseNumber(v, o.seconds) || o.seconds < 0) return fail("bad seconds: " + v);
        } else if (a == "--version-code") {
            if (!ParseNumber(v, o.profile.versionCode) || o.profile.versionCode <= 0) return fail("bad version code: " + v);
        } else if (a == "--setting") {
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return fail("a setting is KEY=VALUE: " + v);
            o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--dt") {
            if (!ParseNumber(v, o.dt) || o.dt <= 0 || o.dt > 1) return fail("bad frame time: " + v);
        } else if (a == "--capture") {
            o.capture = v;
        } else if (a == "--capture-every") {
            if (!ParseNumber(v, o.captureEvery) || o.captureEvery < 1) return fail("bad capture interval: " + v);
        } else if (a == "--log-level") {
            if (v == "info") o.logLevel = engine::LogLevel::Info;
            else if (v == "warning") o.logLevel = engine::LogLevel::Warning;
            else if (v == "error") o.logLevel = engine::LogLevel::Error;
            else return fail("bad log level: " + v);
        } else {
            return fail("unknown option: " + a);
        }
    }
    if (o.device.empty()) return fail("--device DIR is required");
    if (o.package.empty()) return fail("--package DIR is required");
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(o.package, ec)) return fail("package folder not found: " + o.package);
    if (!o.scripts.empty() && !fs::is_directory(o.scripts, ec)) return fail("script folder not found: " + o.scripts);
    fs::create_directories(o.device, ec);
    if (!fs::is_directory(o.device, ec)) return fail("device folder cannot be created: " + o.device);
    auto clean = [](const std::string& dir) {
        std::string p = fs::absolute(dir).lexically_normal().string();
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    };
    o.profile.persistentDataPath = clean(o.device);
    o.profile.dataPath = clean(o.package);
    o.profile.streamingAssetsPath = o.profile.dataPath + "/StreamingAssets";
    result.options = std::move(o);
    return result;
}
