#include "app/client_app.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <filesystem>
#include <thread>
#include <utility>

#include "app/stop_requests.h"
#include "app/wiring.h"
#include "device/desktop_host.h"
#include "engine/host/host_bridge.h"
#include "core/client_hooks.h"
#include "core/debug_log.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/lua_loader.h"
#include "engine/path.h"
#include "engine/project_settings.h"
#include "engine/settings.h"
#include "engine/render/capture.h"
#include "engine/ui/canvas.h"
#include "engine/world.h"
#include "launch/launch_hooks.h"
#include "launch/resource_update_module.h"
#include "resources/asset_bundle_module.h"
#include "resources/resource_manager.h"
#include "ui/ui_manager.h"

namespace {

// The longest frame time a measured frame gives the engine. A stall of the whole process (it was
// stopped, the machine slept, a debugger held it) is not replayed as one giant frame: the
// clocks, the waits on them and the game modules move on by this much instead.
constexpr float kLongestFrameSeconds = 1.0f;

// Pictures of a changing screen are at least this much frame time apart.
constexpr float kCaptureInterval = 0.25f;

// The panel drawn on top: the active child of "GUIRoot" with the highest sorting order, the
// later sibling on a tie; "none" without one.
std::string TopmostPanel() {
    engine::GameObject* root = UIManager::GUIRoot();
    std::string name = "none";
    int best = INT_MIN;
    for (engine::Transform* child : root ? root->transform()->children() : std::vector<engine::Transform*>{}) {
        engine::GameObject* go = child->gameObject();
        if (!go->activeInHierarchy() || go->IsDestroying()) continue;
        auto* canvas = go->GetComponent<engine::Canvas>();
        int order = canvas && canvas->overrideSorting() ? canvas->sortingOrder() : 0;
        if (order >= best) {
            best = order;
            name = go->name();
        }
    }
    return name;
}

// Why a run could not start: its exit code and one line. A script that cannot be found often
// sits in a bundle that did not open, so the first such failure the log showed goes with the
// line (lines reach the log as ever; the capture is emptied every frame).
// Empty when a file can be written into the folder, else the system's reason (read-only, full).
std::string WriteProblem(const std::string& folder) {
    std::string probe = engine::JoinPath(folder, ".client-write-probe");
    errno = 0;
    FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) return std::strerror(errno);
    bool ok = std::fputc('1', f) != EOF;
    ok = std::fclose(f) == 0 && ok;  // a full disk shows here, when the byte is flushed
    int error = errno;
    std::remove(probe.c_str());
    return ok ? std::string() : std::strerror(error ? error : EIO);
}

// The first error line a capture holds (from those starting with `prefix`), without what
// follows its first line break.
std::string FirstError(const engine::LogCapture& log, std::string_view prefix = {}) {
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Error && line.text.starts_with(prefix)) return line.text.substr(0, line.text.find('\n'));
    return {};
}

// Empty when the packaged manifest reads, else the first error its reading logged.
std::string ManifestProblem(const std::string& path) {
    engine::LogCapture log;
    log.SetPassThrough(true);
    if (ResourceUpdateModule::LoadLocalBundleManifestFile(path)) return {};
    std::string why = FirstError(log);
    return why.empty() ? "unreadable " + path : why;
}

class StartFailure {
public:
    StartFailure() { m_log.SetPassThrough(true); }
    // "what: reason", cut to its first line (a script error brings its traceback along).
    void Fail(int code, const std::string& what, std::string reason) {
        if (m_code != kExitNormal) return;
        TakeFirstError();
        reason.resize(std::min(reason.find('\n'), reason.size()));
        m_code = code;
        m_why = what + ": " + reason;
        if (!m_bundleError.empty() && m_bundleError.find(reason) == std::string::npos)
            m_why += " (first bundle error: " + m_bundleError + ")";
    }
    void TakeFirstError() {
        if (m_bundleError.empty()) m_bundleError = FirstError(m_log, "[AssetBundle] ");
        m_log.Clear();
    }
    bool failed() const { return m_code != kExitNormal; }
    int code() const { return m_code; }
    const std::string& why() const { return m_why; }

private:
    engine::LogCapture m_log;
    std::string m_bundleError;
    int m_code = kExitNormal;
    std::string m_why;
};

}  // namespace

int RunClient(const ClientOptions& options, ClientRunSummary* summary) {
    engine::Log::SetMinLevel(options.logLevel);
    engine::Application::SetProfile(options.profile);
    StartFailure start;
    // The project's layers, tags and sorting layers, for the world and its first scene; a package
    // whose file is refused starts nothing and leaves the device as it was.
    std::string projectError;
    if (auto project = engine::ProjectSettings::LoadPackage(projectError)) {
        engine::ProjectSettings::Use(std::move(*project));
    } else {
        start.Fail(kExitContent, "the content cannot start: its project settings are refused", projectError);
        if (summary) summary->failure = start.why();
        return start.code();
    }
    std::string settingsError;
    const std::string& device = options.profile.persistentDataPath;
    std::string settingsPath = engine::JoinPath(device, "prefs.sqlite");
    if (std::string problem = WriteProblem(device); !problem.empty())
        start.Fail(kExitDevice, "the device folder cannot be written: " + device, problem);
    else if (!engine::Settings::Instance().Open(settingsPath, &settingsError))
        start.Fail(kExitDevice, "the device folder cannot be written: " + settingsPath, settingsError);
    if (start.failed()) {
        if (summary) summary->failure = start.why();
        return start.code();
    }
    for (const auto& [key, value] : options.settings) engine::Settings::Instance().SetString(key, value);

    engine::World world;
    ClientWiring::Install();
    engine::HostBridge::SetHost(std::make_shared<DesktopHost>());
    ClientFramework::LuaLoader::SetLooseScriptsFolder(options.scripts);
    auto& clientHooks = ClientHooks::Get();
    clientHooks.luaStartFailed = [&start](const std::string& why) { start.Fail(kExitScripts, "the scripts did not start", why); };

    // A packaged client starts in the launcher scene; the development forms (loose scripts, a
    // package without bundles, --start package) make the host object themselves.
    bool hostMade = false, loginPending = false;
    std::function<void()> loadAfterStep;
    auto makeHost = [&] {
        hostMade = true;
        // The UI root comes first, as the launcher scene asks for it before anything is shown.
        UIManager::GetInst();
        auto* holder = engine::GameObject::Create("_ResourceManager");
        engine::DontDestroyOnLoad(holder);
        auto* resources = holder->AddComponent<ClientFramework::ResourceManager>();
        auto createHost = [] { engine::GameObject::Create("GameManager")->AddComponent<Main>(); };
        std::string platform = AssetBundles::Utility::GetPlatformName();
        // loose bundles with their manifest, or zipped ones that the first run unpacks
        const bool zipped = ResourceUpdateModule::ZippedPackage();
        bool packaged = zipped || std::filesystem::exists(engine::JoinPath(options.profile.streamingAssetsPath, platform + "/" + platform));
        if (!options.scripts.empty()) {
            // Loose scripts: nothing to download or unpack, the resources count as loaded.
            resources->m_bIsResourceLoadOk = true;
            createHost();
        } else if (!packaged) {
            // A package without bundles: the core starts without downloadable content.
            engine::Log::Warning("[Client] the package holds no bundles (" + platform +
                                 " manifest); starting without content");
            createHost();
        } else if (std::string problem =
                       zipped ? std::string() : ManifestProblem(engine::JoinPath(options.profile.streamingAssetsPath, platform + "/" + platform));
                   !problem.empty()) {
            // The content starts from this manifest: unreadable, nothing could ever load.
            start.Fail(kExitContent, "the content cannot start: its manifest cannot be read", problem);
        } else if (options.startFromPackage) {
            // What the update check ends with on its file-check path, without asking the file
            // server: the update component reads the identity and the bundle mode (its start,
            // next frame), then the bundles are loaded and the host object made.
            // No update screen either: the login panel opens once the login manager is there.
            LaunchHooks::Get().openLocalPanel = nullptr;
            auto* update = engine::GameObject::Create("ResourceUpdate")->AddComponent<ResourceUpdateModule>();
            update->withUpdateScreen = false;
            engine::Ref<ResourceUpdateModule> held(update);
            loadAfterStep = [held, resources, createHost] {
                auto load = [resources, createHost] { resources->LoadResource(createHost); };
                // zipped bundles are unpacked first, as the update run would
                if (held && ResourceUpdateModule::DataLoadMode == ResourceUpdateModule::DataLoadModeEnum::ZipMode)
                    held->StartCoroutine(held->PrepareZippedContent(load));
                else
                    load();
            };
            loginPending = true;
        } else {
            // The launcher: logo, update check against the file server, then the host object.
            engine::SceneManager::LoadScene("Scenes_Launcher");
        }
    };

    // The headless window: the composed screen as PNG files, whenever it changed (named after
    // the topmost panel), or every Nth frame when asked.
    std::optional<engine::ScreenCapture> capture;
    std::optional<engine::ChangeCapture> changes;
    if (!options.capture.empty() && options.captureEvery > 0) capture.emplace(options.capture, options.captureEvery);
    if (!options.capture.empty() && options.captureEvery <= 0) changes.emplace(options.capture, kCaptureInterval, &TopmostPanel);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int frames = 0;
    double elapsed = 0;
    StopRequests stop(options.frames >= 0 || options.seconds >= 0 ? options.stallSeconds : 0);
    while (!stop.requested() && !world.quitRequested() && !start.failed()) {
        if (options.frames >= 0 && frames >= options.frames) break;
        if (options.seconds >= 0 && elapsed >= options.seconds - 1e-9) break;
        stop.FrameStarted(frames + 1);
        if (!hostMade) makeHost();
        // Frames are paced to the wall clock either way, so downloads and server answers arrive
        // at a phone's pace; --dt only fixes the frame time the engine sees.
        float dt;
        int fps = engine::Application::targetFrameRate();
        double period = options.dt > 0 ? options.dt : 1.0 / (fps > 0 ? fps : 30);
        std::this_thread::sleep_until(last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(period)));
        auto now = Clock::now();
        dt = options.dt > 0 ? float(options.dt)
                            : std::min(std::chrono::duration<float>(now - last).count(), kLongestFrameSeconds);
        last = now;
        world.Step(dt);
        if (capture) capture->AfterFrame(world.frame());
        if (changes) changes->AfterFrame(dt);
        stop.FrameEnded();
        if (loadAfterStep) std::exchange(loadAfterStep, nullptr)();
        if (auto& launch = LaunchHooks::Get(); loginPending && launch.loginManagerExists && launch.loginManagerExists()) {
            loginPending = false;
            if (launch.showLoginPanel) launch.showLoginPanel();
        }
        ++frames;
        elapsed += dt;
        start.TakeFirstError();
    }
    // The pictures still being written are finished before the run ends.
    if (changes) changes->Finish();
    if (capture) capture->Finish();
    world.Quit();
    clientHooks.luaStartFailed = nullptr;

    if (summary) {
        summary->frames = frames;
        summary->captures = capture ? capture->written() : changes ? changes->written() : 0;
        summary->seconds = elapsed;
        auto& facade = AppFacade::Instance();
        for (const auto& name : Facade::RegisteredNames())
            summary->managers += (summary->managers.empty() ? "" : " ") + name;
        if (auto* gm = facade.GetManager<ClientFramework::GameManager>(ManagerName::Game)) {
            summary->unscaledSteps = gm->CurUnscaledFrame;
            summary->scaledSteps = gm->CurScaledFrame;
        }
        summary->failure = start.why();
    }
    return start.code();
}
