/*
 * Runs the registered game modules and the launch cycle of the Lua side. Awake builds the modules
 * from their makers, and Update then gives them fixed steps on two separate clocks before the
 * per-frame call, in registration order. Everything outside the engine is reached through
 * ClientHooks, where a hook may be unset and is tested before it is called. The static initialize
 * flag ties the cycle together: OnInitialize sets it after a complete start, and Reset clears it
 * so that the next start can run.
 */
#include "core/game_manager.h"

#include "core/client_hooks.h"
#include "core/debug_log.h"
#include "core/script_timer.h"
#include "engine/application.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/world.h"

ClientHooks& ClientHooks::Get() {
    static ClientHooks hooks;
    return hooks;
}

namespace ClientFramework {

namespace {
constexpr float kExecuteFrameTime = 0.016666668f;
constexpr float kLoicFrameTime = 0.05f;
}  // namespace

float GameManager::ExecuteFrameTime = kExecuteFrameTime;
float GameManager::LoicFrameTime = kLoicFrameTime;
float GameManager::m_fTimeScale = 1.0f;
bool GameManager::initialize = false;
bool GameManager::isAppPaused = false;
bool GameManager::IsPrivacyOk = false;

// The class-level values belong to one run of the engine.
[[maybe_unused]] static const bool g_classValuesReset = engine::World::AddProcessReset([] {
    // These lines mirror the initial values above; a class-level value added there needs a line
    // here too, or it carries over into the next run.
    GameManager::ExecuteFrameTime = kExecuteFrameTime;
    GameManager::LoicFrameTime = kLoicFrameTime;
    GameManager::m_fTimeScale = 1.0f;
    GameManager::initialize = false;
    GameManager::isAppPaused = false;
    GameManager::IsPrivacyOk = false;
});

std::vector<GameManager::ModuleMaker>& GameManager::ModuleMakers() {
    static std::vector<ModuleMaker> makers;
    return makers;
}

void GameManager::RegisterGameModule(const std::string& sName, std::shared_ptr<GameModule> kModule) {
    for (auto& [name, module] : m_modules)
        if (name == sName) {
            // Replacing in place keeps the module's position, and with it the order in which
            // modules are ticked. Entries are called without a null check, so a null module must
            // not be registered.
            module = std::move(kModule);
            return;
        }
    m_modules.emplace_back(sName, std::move(kModule));
}

GameModule* GameManager::GetGameModule(const std::string& sName) const {
    for (auto& [name, module] : m_modules)
        if (name == sName) return module.get();
    engine::Log::Error("[GameManager] no game module named " + sName);
    return nullptr;
}

int32_t GameManager::GetLogicFrame() const {
    // A missing module, or one of another type, gives null here and so frame 0; a missing one is
    // also logged on every call.
    auto* timer = GetGameModule<NormalScriptTimer>("NormalScriptTimer");
    return timer ? timer->GetLogicFrame() : 0;
}

int32_t GameManager::GetBattleLogicFrame() const {
    auto* timer = GetGameModule<ScalableScriptTimer>("ScalableScriptTimer");
    return timer ? timer->GetBattleLogicFrame() : 0;
}

void GameManager::SetTimeScale(float scale) {
    m_fTimeScale = scale;
    engine::Time::SetTimeScale(scale);
}

void GameManager::Awake() {
    DebugLog::LogFormat("===========> GameManager Awake");
    for (auto& [name, make] : ModuleMakers()) RegisterGameModule(name, make());
}

void GameManager::Start() {
    auto& hooks = ClientHooks::Get();
    // If the resources are already there, Lua starts before the modules' OnStart; otherwise the
    // callback given in Init starts it later. Both may fire, as OnInitialize returns at once after
    // a completed start.
    if (hooks.resourcesLoaded && hooks.resourcesLoaded()) OnInitialize();
    for (auto& entry : m_modules) entry.second->OnStart();
}

namespace {

// The catch-up is bounded by the number of steps one frame takes on each clock: ten seconds'
// worth at the default step. A longer frame (the process was suspended or held in a debugger)
// is not made up in full: the time beyond is dropped. Made up in full, an hour would run
// 216,000 steps in one frame; past about 5e5 s the float accumulator no longer changes when a
// step is taken off, and a step length a script set to 0 never shrinks it: bounding the steps,
// rather than the time fed in, ends the loop in all three.
constexpr int kMaxStepsPerFrame = 600;

// Takes whole steps out of the accumulated time and leaves the rest for the next frame: at the
// default step, 0.04 s gives two steps and keeps about 0.0067 s. The counter goes up before the
// call, so the first step is number 1.
template <class Step>
void RunSteps(float& elapsed, uint64_t& counter, Step&& step) {
    for (int taken = 0; elapsed >= GameManager::ExecuteFrameTime; ++taken) {
        // Reached only when a further step is still due after 600: a 12 s frame at the default
        // step runs about 10 s of steps and loses the other 2 s, and the counter advances by 600.
        if (taken == kMaxStepsPerFrame) {
            elapsed = 0;
            return;
        }
        ++counter;
        elapsed -= GameManager::ExecuteFrameTime;
        step(counter);
    }
}

}  // namespace

void GameManager::Update() {
    UnscaledElsp += engine::Time::unscaledDeltaTime();
    RunSteps(UnscaledElsp, CurUnscaledFrame, [this](uint64_t frame) {
        for (auto& entry : m_modules) entry.second->OnUnscaledFixedUpdate(frame);
    });
    ScaledElsp += engine::Time::deltaTime();
    RunSteps(ScaledElsp, CurScaledFrame, [this](uint64_t frame) {
        for (auto& entry : m_modules) entry.second->OnScaledFixedUpdate(frame);
    });
    for (auto& entry : m_modules) entry.second->OnUpdate();

    auto& hooks = ClientHooks::Get();
    // While the application is paused neither SDK flag is polled, so a logout or account switch is
    // picked up by the first Update after the resume. The SDK is set up again in any case, but the
    // game's own logout runs only in game.
    if (!isAppPaused && hooks.sdkLogoutSucc && hooks.sdkLogoutSucc()) {
        if (hooks.sdkInitialize) hooks.sdkInitialize();
        if (hooks.isInGame && hooks.isInGame() && hooks.logout) hooks.logout();
    }
    if (!isAppPaused && hooks.sdkSwitchAcc && hooks.sdkSwitchAcc()) {
        if (hooks.sdkClearSwitchAcc) hooks.sdkClearSwitchAcc();
        if (hooks.isInGame && hooks.isInGame() && hooks.logout) hooks.logout();
    }
}

void GameManager::LateUpdate() {
    for (auto& entry : m_modules) entry.second->OnLateUpdate();
}

void GameManager::OnApplicationPause(bool paused) {
    engine::Log::Info(std::string("==========> OnApplicationPause ") + (paused ? "True" : "False"));
    isAppPaused = paused;
    if (paused) {
        pauseTime = engine::Clock::LocalNowMillis();
        return;
    }
    auto& hooks = ClientHooks::Get();
    if (hooks.keepResolution) hooks.keepResolution();
    // pauseTime starts as the creation time, so a resume with no pause before it measures from
    // there. A pause of 600,000 ms gives exactly 600.0 and counts as long enough; 599,999 ms does
    // not.
    double elapsed = double(engine::Clock::LocalNowMillis() - pauseTime) / 1000.0;
    engine::Scene* active = engine::SceneManager::GetActiveScene();
    // With no active scene the name is empty, which counts as being outside the launcher, so a
    // long pause still leads to the update check.
    std::string sceneName = active ? active->name() : std::string();
    if (sceneName != "Scenes_Launcher" && elapsed >= 600.0) {
        if (hooks.jumpToCheckUpdate) hooks.jumpToCheckUpdate();
        engine::Log::Info("==========> LoginManager.Instance.JumpToCheckUpdate()");
    }
    engine::Log::Info("==========> delta " + engine::text::ToString(elapsed) + ", scene.name " + sceneName);
}

void GameManager::OnApplicationQuit() {
    for (auto& entry : m_modules) entry.second->Close();
}

void GameManager::OnDestroy() {
    auto& hooks = ClientHooks::Get();
    if (hooks.luaAlive && hooks.luaAlive() && hooks.luaClose) hooks.luaClose();
    engine::Log::Info("~GameManager was destroyed");
}

void GameManager::Init() {
    engine::DontDestroyOnLoad(gameObject());
    auto& hooks = ClientHooks::Get();
    if (hooks.setTweenDefaults) hooks.setTweenDefaults();
    if (hooks.loadResources) {
        // Loading may finish after this object is gone, so the callback holds a Ref and tests it
        // before use instead of relying on a raw this.
        engine::Ref<GameManager> self(this);
        hooks.loadResources([self] {
            if (self && self->gameObject()->activeInHierarchy()) self->StartCoroutine(self->RunLuaStartNextFrame());
        });
    }
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    engine::Application::SetTargetFrameRate(60);
}

engine::Task GameManager::RunLuaStartNextFrame() {
    co_await engine::NextFrame();
    OnInitialize();
}

void GameManager::CheckIAPConn(std::function<void()> callback) {
    if (!callback) return;
    StartCoroutine(RunOnlineCheck(std::move(callback)));
}

engine::Task GameManager::RunOnlineCheck(std::function<void()> callback) {
    auto& hooks = ClientHooks::Get();
    if (!hooks.checkAppState) {
        engine::Log::Error("[CheckIAPConn] no online check is installed");
        co_return;
    }
    // An invalid address ends the check without an answer: the callback is not called.
    bool answered = false;
    // The lambda refers to a local in this coroutine's frame, so the hook may call it only until
    // its own task has finished. However often it answers, the callback runs once, after the
    // await.
    auto onAnswer = [&answered] { answered = true; };
    co_await hooks.checkAppState(onAnswer);
    if (answered) callback();
}

void GameManager::OnInitialize() {
    if (initialize) return;
    auto& hooks = ClientHooks::Get();
    if (hooks.createWaitingOverlay) hooks.createWaitingOverlay();
    if (hooks.isIOSSPMode && hooks.isIOSSPMode() && hooks.setWaitingOverlayForceSilent)
        hooks.setWaitingOverlayForceSilent(true);
    // The scripts build on one another, so their order is fixed. An exception skips the remaining
    // steps and leaves initialize false; the next trigger then repeats the whole sequence,
    // including the overlay hooks above.
    try {
        if (hooks.luaInitStart) hooks.luaInitStart();
        if (hooks.initWordFilter) hooks.initWordFilter();
        if (hooks.luaDoFile) hooks.luaDoFile("PreLoad");
        if (hooks.luaDoFile) hooks.luaDoFile("Base/Game_C");
        if (hooks.callMethod) hooks.callMethod("Game", "OnInitOK");
        if (hooks.luaDoFile) hooks.luaDoFile("Base/EventManager");
    } catch (const std::exception& e) {
        // A start-up script failed: the start stays armed and runs again on its next trigger.
        DebugLog::LogErrorFormat("[GameManager] Lua start stopped: {0}", e.what());
        if (hooks.luaStartFailed) hooks.luaStartFailed(e.what());
        return;
    }
    initialize = true;
}

// Spread over several frames, so other code runs between the steps. The registered modules and
// both step counters are kept; only the two script timers are reset.
engine::Task GameManager::Reset() {
    auto& hooks = ClientHooks::Get();
    if (hooks.resetCameraModule) hooks.resetCameraModule();
    if (hooks.releaseSwitchScreen) hooks.releaseSwitchScreen();
    auto loading = [&hooks] { return hooks.isLoadingAB && hooks.isLoadingAB(); };
    while (loading()) co_await engine::NextFrame();
    if (hooks.callMethod) hooks.callMethod("Game", "Clear");
    if (hooks.clearTextTables) hooks.clearTextTables();
    if (hooks.closeFadeIfExists) hooks.closeFadeIfExists();
    while (loading()) co_await engine::NextFrame();
    if (hooks.clearPanels) hooks.clearPanels();
    co_await engine::NextFrame();
    if (hooks.resetBundleModule) hooks.resetBundleModule();
    if (auto* scalable = GetGameModule<ScriptTimer>("ScalableScriptTimer")) scalable->Reset();
    if (auto* normal = GetGameModule<ScriptTimer>("NormalScriptTimer")) normal->Reset();
    if (hooks.resetResourceManager) hooks.resetResourceManager();
    co_await engine::NextFrame();
    // Lua is closed only after the panels, bundles, timers and resource manager have been reset,
    // so those steps still run with the Lua state open.
    if (hooks.luaAlive && hooks.luaAlive() && hooks.luaClose) hooks.luaClose();
    co_await engine::NextFrame();
    if (hooks.releaseWordFilter) hooks.releaseWordFilter();
    // Arms OnInitialize again; without this the next launch cycle would return at its first line
    // and never start Lua.
    initialize = false;
    if (hooks.forgetLauncherLanguage) hooks.forgetLauncherLanguage();
}

}  // namespace ClientFramework
