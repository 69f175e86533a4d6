#include "app/client_app.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <filesystem>
#include <thread>
#include <utility>

#include "app/stop_requests.h"
#include "app/wiring.h"
#include "core/debug_log.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/lua_loader.h"
#include "engine/path.h"
#include "engine/settings.h"
#include "engine/render/capture.h"
#include "engine/world.h"
#include "launch/resource_update_module.h"
#include "resources/asset_bundle_module.h"
#include "resources/resource_manager.h"

namespace {

// The longest frame time a measured frame gives the engine. A stall of the whole process (it was
// stopped, the machine slept, a debugger held it) is not replayed as one giant frame: the
// clocks, the waits on them and the game modules move on by this much instead.
constexpr float kLongestFrameSeconds = 1.0f;

}  // namespace

int RunClient(const ClientOptions& options, ClientRunSummary* summary) {
    engine::Log::SetMinLevel(options.logLevel);
    engine::Application::SetProfile(options.profile);
    engine::Settings::Instance().Open(engine::JoinPath(options.profile.persistentDataPath, "prefs.sqlite"));
    for (const auto& [key, value] : options.settings) engine::Settings::Instance().SetString(key, value);

    engine::World world;
    ClientWiring::Install();
    ClientFramework::LuaLoader::SetLooseScriptsFolder(options.scripts);

    // Until the launch flow exists the client does what its update screen would: load the
    // resources through the bundle start-up, then create the host object "GameManager".
    bool hostMade = false;
    std::function<void()> loadAfterStep;
    auto makeHost = [&] {
        hostMade = true;
        auto* holder = engine::GameObject::Create("_ResourceManager");
        engine::DontDestroyOnLoad(holder);
        auto* resources = holder->AddComponent<ClientFramework::ResourceManager>();
        auto createHost = [] { engine::GameObject::Create("GameManager")->AddComponent<Main>(); };
        std::string platform = AssetBundles::Utility::GetPlatformName();
        bool packaged = std::filesystem::exists(
            engine::JoinPath(options.profile.streamingAssetsPath, platform + "/" + platform));
        if (!options.scripts.empty()) {
            // Loose scripts: nothing to download or unpack, the resources count as loaded.
            resources->m_bIsResourceLoadOk = true;
            createHost();
        } else if (!packaged) {
            // A package without bundles: the core starts without downloadable content.
            engine::Log::Warning("[Client] the package holds no bundles (" + platform +
                                 " manifest); starting without content");
            createHost();
        } else {
            // The update component that the launch flow would have made: once it has read the
            // identity and the bundle mode (its start, next frame) the bundles are loaded.
            // the login scene the update component opens its screen in (an empty one until the
            // login flow brings its own)
            if (!engine::SceneManager::IsRegistered("Scenes_Login")) engine::SceneManager::Register("Scenes_Login", [](engine::Scene&) {});
            engine::GameObject::Create("ResourceUpdate")->AddComponent<ResourceUpdateModule>();
            loadAfterStep = [resources, createHost] { resources->LoadResource(createHost); };
        }
    };

    // The headless window: the composed screen as PNG files.
    std::optional<engine::ScreenCapture> capture;
    if (!options.capture.empty()) capture.emplace(options.capture, options.captureEvery);

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    int frames = 0;
    double elapsed = 0;
    StopRequests stop(options.frames >= 0 || options.seconds >= 0 ? options.stallSeconds : 0);
    while (!stop.requested() && !world.quitRequested()) {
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
        stop.FrameEnded();
        if (loadAfterStep) std::exchange(loadAfterStep, nullptr)();
        ++frames;
        elapsed += dt;
    }
    world.Quit();

    if (summary) {
        summary->frames = frames;
        summary->captures = capture ? capture->written() : 0;
        summary->seconds = elapsed;
        auto& facade = AppFacade::Instance();
        for (const auto& name : Facade::RegisteredNames())
            summary->managers += (summary->managers.empty() ? "" : " ") + name;
        if (auto* gm = facade.GetManager<ClientFramework::GameManager>(ManagerName::Game)) {
            summary->unscaledSteps = gm->CurUnscaledFrame;
            summary->scaledSteps = gm->CurScaledFrame;
        }
    }
    return 0;
}
