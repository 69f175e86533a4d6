#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "app/client_app.h"
#include "app/dev_server_list.h"
#include "app/options.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/settings.h"
#include "engine/render/png.h"
#include "login/login_hooks.h"
#include "net/packet_id.h"
#include "tests/app/script_run.h"
#include "tests/engine/assets/bundle_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/world_fixture.h"
#include "tools/devserver/file_server.h"
#include "tools/devserver/game_server.h"

namespace {

TEST(ClientOptions, BadOptionsAndMissingFoldersAreOneLineErrors) {
    auto dir = testing_support::MakeTempDir();
    std::string pkg = dir.string();
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    } cases[] = {
        {{"--device", pkg + "/d", "--package", pkg}, ""},
        {{"--package", pkg}, "--device DIR is required"},
        {{"--device", pkg + "/d", "--package", pkg + "/missing"}, "package folder not found"},
        {{"--device", pkg + "/d", "--package", pkg, "--screen", "12x"}, "bad screen size"},
        {{"--device", pkg + "/d", "--package", pkg, "--frames", "-3"}, "bad frame count"},
        {{"--device", pkg + "/d", "--package", pkg, "--start", "server"}, "bad start (launcher or package): server"},
        {{"--device", pkg + "/d", "--package", pkg, "--dt", "0"}, "bad frame time"},
        {{"--device", pkg + "/d", "--package", pkg, "--language", "Elvish"}, "unknown language"},
        {{"--device", pkg + "/d", "--package", pkg, "--version-code", "0"}, "bad version code"},
        {{"--device", pkg + "/d", "--package", pkg, "--setting", "=x"}, "a setting is KEY=VALUE"},
        {{"--device", pkg + "/d", "--package", pkg, "--capture-every", "0"}, "bad capture interval"},
        {{"--device", pkg + "/d", "--package", pkg, "--bogus", "1"}, "unknown option: --bogus"},
        {{"--device", pkg + "/d", "--package", pkg, "--bogus"}, "unknown option: --bogus"},
        {{"--device", pkg + "/d", "--package", pkg, "--bogus=1"}, "unknown option: --bogus"},
        {{"--device"}, "needs a value"},
        {{"--device=" + pkg + "/d", "--package=" + pkg, "--frames=10", "--dt=0.5"}, ""},
        {{"--device", pkg + "/d", "--package", pkg, "--frames=x"}, "bad frame count"},
        // Not finite, or absurd.
        {{"--device", pkg + "/d", "--package", pkg, "--dt", "nan"}, "bad frame time"},
        {{"--device", pkg + "/d", "--package", pkg, "--dt", "inf"}, "bad frame time"},
        {{"--device", pkg + "/d", "--package", pkg, "--seconds", "nan"}, "bad seconds"},
        {{"--device", pkg + "/d", "--package", pkg, "--seconds", "inf"}, "bad seconds"},
        {{"--device", pkg + "/d", "--package", pkg, "--seconds", "1e30"}, "bad seconds"},
        {{"--device", pkg + "/d", "--package", pkg, "--dpi", "nan"}, "bad dpi"},
        {{"--device", pkg + "/d", "--package", pkg, "--dpi", "inf"}, "bad dpi"},
        {{"--device", pkg + "/d", "--package", pkg, "--dpi", "1e30"}, "bad dpi"},
        {{"--device", pkg + "/d", "--package", pkg, "--screen", "100000x750"}, "bad screen size"},
        {{"--device", pkg + "/d", "--package", pkg, "--frames", "99999999999"}, "bad frame count"},
        // Only platforms with a bundle folder are offered.
        {{"--device", pkg + "/d", "--package", pkg, "--platform", "Linux"},
         "unknown platform: Linux (one of Android, iOS, Windows, OSX, WebGL)"},
        {{"--device", pkg + "/d", "--package", pkg, "--platform=WebGL"}, ""},
    };
    for (const auto& c : cases) {
        auto r = ParseClientOptions(c.args);
        if (*c.error == 0) {
            ASSERT_TRUE(r.options) << r.error;
        } else {
            EXPECT_FALSE(r.options);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos);
        }
    }
    auto r = ParseClientOptions({"--device", pkg + "/d/", "--package", pkg, "--platform", "iOS", "--memory-mb", "1024",
                                 "--screen", "2400x1080", "--version-code", "12", "--setting", "ContentPublicKey=ab=cd",
                                 "--frames=7"});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->profile.versionCode, 12);
    EXPECT_EQ(r.options->settings, (std::vector<std::pair<std::string, std::string>>{{"ContentPublicKey", "ab=cd"}}));
    EXPECT_EQ(r.options->frames, 7);
    EXPECT_EQ(r.options->profile.platform, engine::RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(r.options->profile.screenWidth, 2400);
    EXPECT_EQ(r.options->profile.persistentDataPath.back(), 'd');
    std::filesystem::remove_all(dir);
}

TEST(ClientRun, BootsTheCoreRegistersManagersInOrderAndWritesTheLogFile) {
    // An empty package starts the core without content; loose scripts add the Lua start.
    for (bool scripts : {false, true}) {
        auto dir = testing_support::MakeTempDir();
        std::vector<std::string> args = {"--device", (dir / "device").string(), "--package", dir.string(), "--frames",
                                         "120", "--dt", "0.016666668"};
        if (scripts) args.insert(args.end(), {"--scripts", std::string(CLIENT_SOURCE_DIR) + "/content/lua"});
        auto r = ParseClientOptions(args);
        ASSERT_TRUE(r.options);
        engine::LogCapture log;
        ClientRunSummary summary;
        EXPECT_EQ(RunClient(*r.options, &summary), 0);
        EXPECT_EQ(summary.frames, 120);
        // The host object appears on frame 1, the game manager starts ticking on frame 2.
        EXPECT_EQ(summary.unscaledSteps, 119u);
        EXPECT_EQ(summary.scaledSteps, 119u);
        EXPECT_EQ(summary.managers,
                  "LoginManager LuaManager SceneScheduler BundleManager PanelManager TimeManager ResourceManager "
                  "ThreadManager GameManager UserInput AudioMgr PushMgr VoskShareManager DownloadManager");
        EXPECT_EQ(log.Contains("Main: scripts started"), scripts);
        // The log file is opened once per process: its first run writes it.
        std::ifstream in(dir / "device" / "log" / "SysLog.log");
        std::string first;
        std::getline(in, first);
        if (!scripts) {
            EXPECT_TRUE(std::regex_match(first, std::regex(R"(\[Normal:[0-9.E+-]+\]===========> GameManager Awake)")))
                << first;
        }
        std::filesystem::remove_all(dir);
    }
}

}  // namespace

namespace {

TEST(ClientRun, BootsFromPackedBundlesAndRunsMainFromTheScriptBundles) {
    auto dir = testing_support::MakeTempDir();
    auto package = dir / "package";
    std::filesystem::create_directories(package / "Resources");
    std::filesystem::copy(std::string(CLIENT_SOURCE_DIR) + "/content/package", package,
                          std::filesystem::copy_options::recursive);
    std::string pack = std::string(CLIENT_BINARY_DIR) + "/bin/bundlepack " + CLIENT_SOURCE_DIR + "/content " +
                       (package / "StreamingAssets").string() + " > /dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    auto r = ParseClientOptions({"--device", (dir / "device").string(), "--package", package.string(), "--start", "package",
                                 "--frames", "60", "--dt", "0.016666668"});
    ASSERT_TRUE(r.options);
    engine::LogCapture log;
    EXPECT_EQ(RunClient(*r.options), 0);
    EXPECT_TRUE(log.Contains("Main: scripts started"));
    EXPECT_TRUE(log.Contains("EventManager: ready"));
    // The sample content is complete: every text table, template and script member it names is
    // there, so its start logs no error at all.
    std::vector<std::string> errors;
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Error) errors.push_back(line.text);
    EXPECT_EQ(errors, std::vector<std::string>{});
    // A start from the package has no update screen and does not ask for one.
    EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "[ShowUpdate]"));
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Packs the sample content into a fresh package under dir.
std::filesystem::path PackedPackage(const std::filesystem::path& dir) {
    auto package = dir / "package";
    std::filesystem::create_directories(package / "Resources");
    std::filesystem::copy(std::string(CLIENT_SOURCE_DIR) + "/content/package", package,
                          std::filesystem::copy_options::recursive);
    std::string pack = std::string(CLIENT_BINARY_DIR) + "/bin/bundlepack " + CLIENT_SOURCE_DIR + "/content " +
                       (package / "StreamingAssets").string() + " > /dev/null";
    EXPECT_EQ(std::system(pack.c_str()), 0);
    return package;
}

// Content that cannot start ends the run at once with its exit code and one line saying why.
TEST(ClientRun, ContentThatCannotStartEndsTheRunWithItsCodeAndReason) {
    namespace fs = std::filesystem;
    auto overwrite = [](const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; };
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const fs::path& dir)> prepare;  // gives the extra options
        int code;
        std::vector<std::string> why;  // fragments of the line, in order
        bool deviceUntouched = false;   // refused before the device folder is written
    } cases[] = {
        {"manifest that is no zip",
         [&](const fs::path& dir) {
             overwrite(PackedPackage(dir) / "StreamingAssets/Android/Android", "garbage");
             return std::vector<std::string>{};
         },
         kExitContent,
         {"the content cannot start: its manifest cannot be read: [AssetBundle] cannot open ", "/Android/Android: Not a zip archive"}},
        {"manifest whose dependencies loop",
         [&](const fs::path& dir) {
             testing_support::WriteBundle((PackedPackage(dir) / "StreamingAssets/Android/Android").string(), "Android",
                                          {{"AssetBundleManifest.manifest",
                                            R"({"bundles": [{"name": "a", "dependencies": ["b"]}, {"name": "b", "dependencies": ["a"]}]})"}});
             return std::vector<std::string>{};
         },
         kExitContent,
         {"the content cannot start: its manifest cannot be read: [AssetBundleManifest] refused: a dependency loop a -> b -> a"}},
        {"project settings that are no JSON",
         [&](const fs::path& dir) {
             overwrite(PackedPackage(dir) / "Resources/ProjectSettings.json", "{\"layers\": {");
             return std::vector<std::string>{};
         },
         kExitContent,
         {"the content cannot start: its project settings are refused: ", "/Resources/ProjectSettings.json: not JSON: "},
         true},
        {"project settings that name a layer twice",
         [&](const fs::path& dir) {
             overwrite(PackedPackage(dir) / "Resources/ProjectSettings.json", R"({"layers": {"9": "UIRT", "13": "UIRT"}})");
             return std::vector<std::string>{};
         },
         kExitContent,
         {"the content cannot start: its project settings are refused: ",
          "/Resources/ProjectSettings.json: the layer name \"UIRT\" is given twice (layers 9 and 13)"},
         true},
        {"script bundle that is no zip",
         [&](const fs::path& dir) {
             overwrite(PackedPackage(dir) / "StreamingAssets/Android/lua", "junk");
             return std::vector<std::string>{};
         },
         kExitScripts,
         {"the scripts did not start: cannot open Main.lua: No such file or directory (first bundle error: [AssetBundle] cannot open ",
          "/Android/lua: Not a zip archive)"}},
        {"Main.lua that raises",
         [&](const fs::path& dir) {
             fs::create_directories(dir / "scripts");
             overwrite(dir / "scripts" / "Main.lua", "error('boom')");
             fs::create_directories(dir / "package");
             return std::vector<std::string>{"--scripts", (dir / "scripts").string()};
         },
         kExitScripts,
         {"the scripts did not start: Main.lua:1: boom"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = testing_support::MakeTempDir();
        std::vector<std::string> args = c.prepare(dir);
        args.insert(args.end(), {"--device", (dir / "device").string(), "--package", (dir / "package").string(), "--start",
                                 "package", "--frames", "60", "--dt", "0.016666668"});
        auto r = ParseClientOptions(args);
        ASSERT_TRUE(r.options) << r.error;
        engine::LogCapture log;
        ClientFramework::GameManager::initialize = false;
        ClientRunSummary summary;
        EXPECT_EQ(RunClient(*r.options, &summary), c.code);
        EXPECT_LT(summary.frames, 60);
        size_t at = 0;
        for (const auto& fragment : c.why) {
            at = summary.failure.find(fragment, at);
            EXPECT_NE(at, std::string::npos) << fragment << "\n in: " << summary.failure;
        }
        EXPECT_EQ(summary.failure.find('\n'), std::string::npos) << summary.failure;
        if (c.deviceUntouched) {
            EXPECT_TRUE(fs::is_empty(dir / "device"));
        }
        AppFacade::Shutdown();
        fs::remove_all(dir);
    }
}

// The scripts of the shipped client find the project's layers by name, from the package's file.
TEST(ClientRun, TheScriptsFindTheProjectLayersOfThePackage) {
    namespace fs = std::filesystem;
    auto dir = testing_support::MakeTempDir();
    fs::copy(std::string(CLIENT_SOURCE_DIR) + "/content/package", dir / "package", fs::copy_options::recursive);
    fs::copy(std::string(CLIENT_SOURCE_DIR) + "/content/lua", dir / "lua", fs::copy_options::recursive);
    std::ofstream(dir / "lua" / "Main.lua", std::ios::app)
        << "\nlocal probe = {}\n"
           "for _, name in ipairs({'Character', 'UIRT', 'SceneObstacle', 'EffectSkill', 'Bubble3DUI'}) do\n"
           "    probe[#probe + 1] = name .. '=' .. LayerMask.NameToLayer(name)\n"
           "end\n"
           "Debug.Log('probe: ' .. table.concat(probe, ' '))\n";
    auto r = ParseClientOptions({"--device", (dir / "device").string(), "--package", (dir / "package").string(), "--scripts",
                                 (dir / "lua").string(), "--frames", "3", "--dt", "0.016666668"});
    ASSERT_TRUE(r.options);
    engine::LogCapture log;
    EXPECT_EQ(RunClient(*r.options), 0);
    EXPECT_TRUE(log.Contains("probe: Character=9 UIRT=13 SceneObstacle=14 EffectSkill=15 Bubble3DUI=8"));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, "[ProjectSettings]"));
    AppFacade::Shutdown();
    fs::remove_all(dir);
}

// A device folder that takes no file ends the run before anything starts, with the system's reason.
TEST(ClientRun, AReadOnlyDeviceEndsTheRunWithItsReason) {
    auto dir = testing_support::MakeTempDir();
    auto device = dir / "device";
    std::filesystem::create_directories(device);
    if (std::system(("mount -t tmpfs -o ro,size=16k tmpfs " + device.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a read-only file system here";
    auto r = ParseClientOptions({"--device", device.string(), "--package", dir.string(), "--frames", "5"});
    ClientRunSummary summary;
    int code = r.options ? RunClient(*r.options, &summary) : -1;
    std::system(("umount " + device.string()).c_str());
    EXPECT_EQ(code, kExitDevice);
    EXPECT_EQ(summary.failure, "the device folder cannot be written: " + device.string() + ": Read-only file system");
    EXPECT_EQ(summary.frames, 0);
    std::filesystem::remove_all(dir);
}

using testing_support::ScriptRun;

// A loop calling a native function reaches the interrupt hook; a bare loop the JIT compiled
// does not, and only the second stop ends it.
constexpr const char* kStuckMain = "function Main() while true do local _ = os.time() end end";
constexpr const char* kCompiledMain = "function Main() local n = 0 while true do n = n + 1 end end";

TEST(ClientStop, AStalledFrameStopsARunWithALimitByInterruptingTheScript) {
    ScriptRun run(kStuckMain);
    ClientOptions options = run.Options({"--frames", "30", "--dt", "0.016666668"});
    options.stallSeconds = 0.3;
    auto body = [&] {
        engine::LogCapture log;
        ClientRunSummary summary;
        RunClient(options, &summary);
        EXPECT_EQ(summary.frames, 2);  // the Lua start's frame ends, and with it the run
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[Client] frame 2 has run for 0.3 s of wall time; stopping the run"));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "LuaState: stop requested, interrupting the running script"));
        EXPECT_TRUE(log.Contains("interrupted: stop requested"));
    };
    EXPECT_IN_CHILD(body(), 30);
}

TEST(ClientStop, ASecondStopEndsTheProcess) {
    ScriptRun run(kCompiledMain);
    ClientOptions options = run.Options({"--frames", "30", "--dt", "0.016666668"});
    options.stallSeconds = 0.3;
    EXPECT_EXIT(
        {
            ::alarm(30);
            RunClient(options);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(ClientStop, AStallOfTheProcessCountsAsOneLongFrameAtMost) {
    // One frame's beat holds the process for two seconds; the next frame's measured time is cut.
    ScriptRun run(R"(
        function Main()
            UpdateBeat:Add(function()
                if held then return end
                held = true
                local t = os.clock()
                while os.clock() - t < 2.0 do end
            end)
        end
    )");
    engine::LogCapture log;
    ClientRunSummary summary;
    RunClient(run.Options({"--frames", "6"}), &summary);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "LuaException"));
    EXPECT_EQ(summary.frames, 6);
    EXPECT_LT(summary.seconds, 1.9);
}

}  // namespace

namespace {

TEST(ClientRun, CaptureWritesTheScreenAsPngFilesNamedByFrame) {
    auto dir = testing_support::MakeTempDir();
    auto r = ParseClientOptions({"--device", (dir / "device").string(), "--package", dir.string(), "--frames", "5", "--dt",
                                 "0.016666668", "--screen", "320x180", "--capture", (dir / "shots").string(),
                                 "--capture-every", "2"});
    ASSERT_TRUE(r.options);
    ClientRunSummary summary;
    EXPECT_EQ(RunClient(*r.options, &summary), 0);
    EXPECT_EQ(summary.captures, 2);
    for (const char* name : {"frame-000002.png", "frame-000004.png"}) {
        std::ifstream in(dir / "shots" / name, std::ios::binary);
        std::string head(24, '\0');
        ASSERT_TRUE(in.read(head.data(), 24)) << name;
        EXPECT_EQ(head.substr(1, 3), "PNG");
        auto be32 = [&](size_t at) { return uint32_t(uint8_t(head[at])) << 24 | uint32_t(uint8_t(head[at + 1])) << 16 |
                                             uint32_t(uint8_t(head[at + 2])) << 8 | uint32_t(uint8_t(head[at + 3])); };
        EXPECT_EQ(be32(16), 320u);
        EXPECT_EQ(be32(20), 180u);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "frame-000003.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(ClientRun, CaptureWithoutAnIntervalWritesEachChangeNamedByTheTopmostPanel) {
    auto dir = testing_support::MakeTempDir();
    auto r = ParseClientOptions({"--device", (dir / "device").string(), "--package", dir.string(), "--frames", "40", "--dt",
                                 "0.016666668", "--screen", "160x90", "--capture", (dir / "shots").string()});
    ASSERT_TRUE(r.options);
    ClientRunSummary summary;
    EXPECT_EQ(RunClient(*r.options, &summary), 0);
    // The UI root's black screen stays as it is: one picture, with no panel open.
    EXPECT_EQ(summary.captures, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "shots" / "0001-none.png"));
    std::filesystem::remove_all(dir);
}

// The world sample's route: the town from its bundle behind the loading screen (its bar filling
// with the progress) while the scripts' preparation contributes to the progress, the follow
// camera takes the player, the map, the town again with nothing loaded and no screen, then the
// tactics view.
TEST(ClientRun, TheWorldSampleLoadsEachPlaceOnceBehindTheLoadingScreenAndTheFollowCameraTakesOver) {
    auto dir = testing_support::MakeTempDir();
    auto package = PackedPackage(dir);
    auto r = ParseClientOptions({"--device", (dir / "device").string(), "--package", package.string(), "--start", "package",
                                 "--frames", "220", "--dt", "0.016666668", "--setting", "WorldSample=1", "--capture",
                                 (dir / "shots").string()});
    ASSERT_TRUE(r.options);
    engine::LogCapture log;
    EXPECT_EQ(RunClient(*r.options), 0);
    // The loading screen's bar (760 x 24 units, 40 below the centre of the 1334 x 750 screen)
    // fills from its left end with the progress, which stays below 0.82 while the screen is up.
    int shown = 0, filledOnce = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir / "shots")) {
        if (!file.path().filename().string().ends_with("-UI_Loading_Panel.png")) continue;
        std::ifstream in(file.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        engine::PngImage picture;
        ASSERT_TRUE(engine::DecodePng(bytes, picture)) << file.path();
        ASSERT_EQ(picture.width, 1334);
        const engine::Color32* row = picture.pixels.data() + size_t(750 / 2 - 40) * size_t(picture.width);  // bottom row first
        int filled = 0;
        while (filled < 760 && row[287 + filled].b > 200 && row[287 + filled].g > 150) ++filled;  // the fill's light blue
        EXPECT_LT(filled, 0.82 * 760) << file.path();
        ++shown;
        if (filled > 0) ++filledOnce;
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(filledOnce, 0);
    std::string route;
    for (const auto& line : log.Lines())
        if (line.text.starts_with("WorldSample:") || line.text.starts_with("UI_Loading_Panel:")) route += line.text + "\n";
    // A first visit: the contributor's 20 frames behind the screen, progress 0.7 + 0.3 × (1 − 30/50).
    const std::string loaded = R"(after [0-9]+ frames, progress 0\.816\d*, fell 0 times\nUI_Loading_Panel: shown for [0-9]+ frames, progress 0\.816\d*\n)";
    const std::string followed = R"(WorldSample: the follow camera moved the camera (0\.[1-9]|[1-9][0-9]*\.[0-9]) units in 30 frames\n)";
    std::regex expected("WorldSample: in the town " + loaded + followed + "WorldSample: in the map " + loaded + followed +
                        R"(WorldSample: in the town after 0 frames, progress 0\.69\d*, fell 0 times\n)" + followed +
                        "WorldSample: in the tactics " + loaded);
    EXPECT_TRUE(std::regex_match(route, expected)) << route;
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[Template]"));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[SceneLoad]"));
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The sample content's login screen against the dev server, driven by the demo's player: the
// dev account typed in and remembered (then out to the launcher), the remembered fields in a new
// run on the same device,
// then the desktop host's channel login through the enter button, each time into the game.
TEST(ClientLogin, TheSampleScreenLogsInTypedRememberedAndThroughTheChannel) {
    auto dir = testing_support::MakeTempDir();
    auto package = PackedPackage(dir);
    devserver::ServerOptions serverOptions;
    serverOptions.scenario.password = "dev-password";
    devserver::GameServer server(serverOptions);
    devserver::FileServer files((dir / "http").string());
    std::filesystem::create_directories(dir / "http");
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    ASSERT_TRUE(files.Start("127.0.0.1", 0, error)) << error;
    const std::string login = "127.0.0.1:" + std::to_string(server.LoginPort());
    const std::string game = "127.0.0.1:" + std::to_string(server.GamePort());
    const std::string servers = R"(DevServerList=[{"id":1,"name":"dev","state":1,"login":[")" + login + R"("],"game":[")" + game + R"("]}])";
    size_t logins = 0;
    for (const char* mode : {"account", "remembered", "channel"}) {
        SCOPED_TRACE(mode);
        const std::string demo = std::string(R"(LoginDemo={"mode":")") + mode + R"(","login":")" + login + R"(","game":")" + game +
                                 R"(","account":"dev","password":"dev-password"})";
        auto r = ParseClientOptions({"--device", (dir / "device").string(), "--package", package.string(), "--start", "package", "--frames", "150",
                                     "--dt", "0.016666668", "--setting", servers, "--setting", demo, "--setting", "DesktopHost.ThirdPayUrl=http://127.0.0.1:" + std::to_string(files.Port()) + "/thirdpay"});
        ASSERT_TRUE(r.options) << r.error;
        engine::LogCapture log;
        EXPECT_EQ(RunClient(*r.options), 0);
        EXPECT_TRUE(log.Contains(mode == std::string("account")      ? "LoginDemo: typing the account dev"
                                 : mode == std::string("remembered") ? "LoginDemo: the screen remembered the account dev and its password"
                                                                     : "LoginDemo: the channel login answered; pressing enter on"));
        EXPECT_EQ(log.Contains("SDK login game start"), mode == std::string("channel"));
        EXPECT_TRUE(log.Contains("EnterGame: entered the game"));
        EXPECT_TRUE(log.Contains("LoginDemo: the server answered \"hello\""));
        // The account run logs out to the launcher, which without launch files (a package start)
        // goes no further: one login per run.
        EXPECT_EQ(log.Contains("LoginDemo: logging out to the launcher"), mode == std::string("account"));
        EXPECT_FALSE(log.Contains("dev-password"));
        EXPECT_FALSE(log.Contains("desktop-session")) << "the channel's session token";
        EXPECT_EQ(server.CountReceived(Packet::LOGIN_REQ, false), ++logins);
    }
    EXPECT_EQ(server.CountReceived(Packet::ENTERROLE_REQ), 3u);
    LoginHooks::Get().serverList = nullptr;
    LoginHooks::Get().serverState = nullptr;
    files.Stop();
    server.Stop();
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(ClientLogin, TheDevServerListKeepsTheEntriesItCanRead) {
    engine::LogCapture log;
    auto servers = ClientWiring::ParseDevServerList(
        R"([{"id":1,"name":"dev","state":2,"login":["a:1","b:2"],"game":["c:3"]},
            {"name":"no id"}, {"id":0}, {"id":"3"}, {"id":4294967297}, 7,
            {"id":5,"name":6,"state":"hot","login":"a:1","game":[8,"d:4"]}])");
    ASSERT_EQ(servers->size(), 2u);
    const LoginServer& first = (*servers)[0];
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(first.name, "dev");
    EXPECT_EQ(first.state, 2);
    EXPECT_EQ(first.urls_login, (std::vector<std::string>{"a:1", "b:2"}));
    EXPECT_EQ(first.urls_game, (std::vector<std::string>{"c:3"}));
    // Members of the wrong kind read as absent.
    const LoginServer& odd = (*servers)[1];
    EXPECT_EQ(odd.id, 5);
    EXPECT_EQ(odd.name, "");
    EXPECT_EQ(odd.state, 0);
    EXPECT_TRUE(odd.urls_login.empty());
    EXPECT_EQ(odd.urls_game, (std::vector<std::string>{"d:4"}));
    EXPECT_EQ(log.Lines().size(), 5u) << "one line per entry left out";
    EXPECT_TRUE(ClientWiring::ParseDevServerList("{\"id\":1}")->empty());
    EXPECT_TRUE(ClientWiring::ParseDevServerList("[{")->empty());
}

}  // namespace

namespace {

// The adventure sample on the packed content: level 111 from its bundle, the own player, its pet
// and two nodes; the player walks into the node range at the level's event root (the enter
// callback gets the range's object), the monster comes to the player (its model's collider
// object), then the world map Kestova opens, the first boss is focused, the overlay goes back
// and the map takes a tap again. The map's on-screen log shows the sample's lines in green.
TEST(ClientRun, TheAdventureSampleWalksIntoTheRangeMeetsTheMonsterAndReturnsToTheMap) {
    auto dir = testing_support::MakeTempDir();
    auto package = PackedPackage(dir);
    auto r = ParseClientOptions({"--device", (dir / "device").string(), "--package", package.string(), "--start", "package",
                                 "--frames", "600", "--dt", "0.016666668", "--setting", "AdventureSample=1", "--capture",
                                 (dir / "shots").string(), "--capture-every", "600"});
    ASSERT_TRUE(r.options);
    engine::LogCapture log;
    EXPECT_EQ(RunClient(*r.options), 0);
    std::string route;
    for (const auto& line : log.Lines())
        if (line.text.starts_with("AdventureSample:") || line.text.starts_with("GL_AdventureLevelCtrl:")) route += line.text + "\n";
    const char* steps[] = {"GL_AdventureLevelCtrl: level 111 entered",
                           "AdventureSample: player, pet and nodes are there",
                           "GL_AdventureLevelCtrl: enter Range_1",
                           "AdventureSample: the player walked into Range_1",
                           "GL_AdventureLevelCtrl: enter Body",
                           "AdventureSample: the monster touched the player (Mossback",
                           "GL_AdventureLevelCtrl: map opened",
                           "AdventureSample: focusing boss 1",
                           "GL_AdventureLevelCtrl: map tap Entry_Level_111",
                           "AdventureSample: done after"};
    size_t at = 0;
    for (const char* step : steps) {
        size_t found = route.find(step, at);
        ASSERT_NE(found, std::string::npos) << "missing, in order: " << step << "\n" << route;
        at = found;
    }
    EXPECT_NE(route.find("GL_AdventureLevelCtrl: node 1 wanders"), std::string::npos) << route;
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "[Template]"));
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "LuaException"));
    // The on-screen log's letters: pure green, found only in its rectangle (x 0 to 400 and 30 to
    // 730 from the top of the 1334 x 750 screen), not over the map elsewhere.
    std::ifstream in(dir / "shots" / "frame-000600.png", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::PngImage picture;
    ASSERT_TRUE(engine::DecodePng(bytes, picture));
    int inside = 0, outside = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const engine::Color32 c = picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)];  // bottom row first
            if (c.g < 200 || c.r > 60 || c.b > 60) continue;
            (x < 400 && y >= 20 && y < 720 ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A package packed by scripts/pack-content (with its options) and a file server's tree beside
// it, the server's address in the package's "client.json".
struct ZippedSetup {
    explicit ZippedSetup(const std::string& packOptions) : dir(testing_support::MakeTempDir()), files((dir / "server").string()) {
        namespace fs = std::filesystem;
        fs::create_directories(dir / "server");
        std::string error;
        EXPECT_TRUE(files.Start("127.0.0.1", 0, error)) << error;
        url = files.BaseUrl() + "/";
        package = dir / "package";
        fs::create_directories(package / "StreamingAssets");
        fs::copy(std::string(CLIENT_SOURCE_DIR) + "/content/package", package, fs::copy_options::recursive);
        const std::string pack = std::string("BUILD_DIR=") + CLIENT_BINARY_DIR + " " + CLIENT_SOURCE_DIR + "/scripts/pack-content ";
        EXPECT_EQ(std::system((pack + (package / "StreamingAssets").string() + " --url " + url + " " + packOptions + " > /dev/null").c_str()), 0);
        EXPECT_EQ(std::system((pack + "--server " + (dir / "server").string() + " --url " + url + " > /dev/null").c_str()), 0);
    }
    ~ZippedSetup() {
        files.Stop();
        std::filesystem::remove_all(dir);
    }
    // A launcher run on the device (a small screen: the frames are paced to the wall clock, and
    // the renderer's share of each stays small).
    std::vector<std::string> Run(int frames, const std::string& device = "device", const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--device", (dir / device).string(), "--package", package.string(), "--frames", std::to_string(frames),
                                         "--dt", "0.016666668", "--screen", "160x90"};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = ParseClientOptions(args);
        EXPECT_TRUE(r.options) << r.error;
        engine::LogCapture log;
        EXPECT_EQ(RunClient(*r.options), 0);
        std::vector<std::string> lines;
        for (const auto& line : log.Lines()) lines.push_back(line.text);
        return lines;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    std::filesystem::path dir, package;
    devserver::FileServer files;
    std::string url;
};

// A zipped package started through the launcher: the first start unpacks the archive into the
// device, reads the identity from there and patches to the server's content; the next start
// finds the unpacked content and only checks it; a start from the package unpacks it too. (Runs
// paced to the wall clock: about 6 s.)
TEST(ClientRun, AZippedPackageUnpacksOnItsFirstStartThenPatchesThroughTheLauncher) {
    ZippedSetup s("--zip");
    auto first = s.Run(200);
    EXPECT_TRUE(s.Has(first, "ClientVer(DPathNew)[1.0.0],ServerMinVer[1.0.0],ServerMaxVer[1.0.1],FileServerUrl[" + s.url + "]"));
    EXPECT_TRUE(s.Has(first, "Main: content 1.0.1"));
    EXPECT_TRUE(std::filesystem::exists(s.dir / "device" / "reded" / "assets" / "Android" / "lua_base"));
    EXPECT_FALSE(s.Has(first, "<color=red>SPath lua_config_client.velt3d can't find</color>"));
    auto again = s.Run(120);
    EXPECT_TRUE(s.Has(again, "ClientVer(DPathNew)[1.0.1],ServerMinVer[1.0.0],ServerMaxVer[1.0.1],FileServerUrl[" + s.url + "]"));
    EXPECT_TRUE(s.Has(again, "Main: content 1.0.1"));
    auto fromPackage = s.Run(40, "package-device", {"--start", "package"});
    EXPECT_TRUE(s.Has(fromPackage, "Main: scripts started (MODULE_GAMECLIENT = true)"));
    EXPECT_TRUE(std::filesystem::exists(s.dir / "package-device" / "reded" / "assets" / "Android" / "lua_base"));
}

// A mini package: marked so by its archive, it takes the patch even at the window's top, where
// a full client only checks its files, and is a full client afterwards. (One run paced to the
// wall clock: about 4 s.)
TEST(ClientRun, AMiniPackageFetchesItsContentAtTheWindowsTopAndIsFullAfterwards) {
    ZippedSetup s("--zip --mini");
    // the server holds the package's own content, the top of its window
    const std::string top = std::string("BUILD_DIR=") + CLIENT_BINARY_DIR + " " + CLIENT_BINARY_DIR + "/bin/bundlepack " + CLIENT_SOURCE_DIR +
                            "/content " + (s.dir / "server" / "android_dev" / "assets").string() + " > /dev/null";
    ASSERT_EQ(std::system(top.c_str()), 0);
    auto list = s.dir / "server" / "android_dev" / "server_list.json";
    std::ifstream in(list);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    text.replace(text.find("\"1.0.1\""), 7, "\"1.0.0\"");
    std::ofstream(list) << text;
    auto lines = s.Run(200);
    EXPECT_TRUE(s.Has(lines, "ClientVer(DPathNew)[1.0.0],ServerMinVer[1.0.0],ServerMaxVer[1.0.0],FileServerUrl[" + s.url + "]"));
    EXPECT_EQ(s.files.Count("/android_dev/assets/Android/files.txt"), 1u);
    EXPECT_TRUE(s.Has(lines, "EventManager: ready"));
    EXPECT_FALSE(engine::Settings::Instance().HasKey("ThisisMiniClient"));
}

}  // namespace
