/*
 * Keeps named sets of engine scenes and moves the game from one set to another inside a single
 * coroutine, Switch. The static calls of SceneSchedulerNative work on the SceneSchedulerImpl of
 * the instance held in g_instance. Sets hold shared SceneLoader objects, one per scene name, so a
 * scene's loaded flag and progress are common to the sets that contain it. A set has to be filled
 * with AddScene before its main scene, its preload flag or a Goto can take effect. ClearScene
 * without an alias cancels a running switch and forgets the sets.
 */
#include "world/scene_scheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/lua_manager.h"
#include "core/util.h"
#include "device/device_tool.h"
#include "engine/assets/resources.h"
#include "engine/log.h"
#include "engine/lua/class.h"
#include "engine/path.h"
#include "engine/text/format.h"
#include "engine/text/utf16.h"
#include "engine/world.h"
#include "resources/asset_bundle_module.h"
#include "world/world_hooks.h"

using engine::text::Format;

namespace {

engine::Ref<SceneSchedulerNative> g_instance;

// Without a bundle manager the answer is false, so the waits in Switch end instead of spinning.
bool BundlesLoading() {
    AssetBundleModule* bundles = AssetBundleModule::GetInst();
    return bundles && bundles->IsLoadingAB();
}

// Registered during static initialisation; puts the static state back to the values it has at
// program start.
const bool g_schedulerReset = engine::World::AddProcessReset([] {
    SceneSchedulerNative::GCMode = SceneSchedulerNative::SceneSchedulerGCMode::ALWAYS;
    SceneSchedulerNative::m_fGCTime = 0;
    SceneSchedulerNative::m_bNeedGC = false;
    SceneSchedulerImpl::hasTempSceneForClear = false;
    g_instance.reset();
});

// Runs a held function; a failure is logged and the caller goes on.
template <class F>
bool Guarded(const char* what, F&& call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[SceneLoad] the ") + what + " failed: " + e.what());
    } catch (...) {
        // Covers thrown values that do not derive from std::exception, which would otherwise
        // unwind out of the switch and leave it busy.
        engine::Log::Error(std::string("[SceneLoad] the ") + what + " failed");
    }
    return false;
}

}  // namespace

// ---- SceneLoader ----

engine::Task SceneLoader::Load(std::shared_ptr<SceneLoader> self) {
    // The task holds its own shared pointer, so the loader outlives the suspensions below even if
    // the scheduler drops it.
    self->IsLoaded = false;
    self->LoadProgress = 0;
    if (ClientFramework::AppConst::SceneBundleMode && !engine::SceneManager::CanLoad(self->SceneName)) {
        // Lowered before the request, because the wait below ends on this flag and must not see a
        // value from an earlier load.
        self->isAssetbundleScene = false;
        if (AssetBundleModule* bundles = AssetBundleModule::GetInst()) {
            // The callback holds the loader weakly: if a clear has dropped it, nobody is left to
            // release the bundle, so the callback does. The lower-case name is captured by value
            // for that case and matches the one UnloadScene releases.
            std::weak_ptr<SceneLoader> weak = self;
            bundles->LoadSceneAsync(self->SceneName, [weak, bundle = engine::ToLowerAscii(self->SceneName)] {
                if (auto loader = weak.lock())
                    loader->isAssetbundleScene = true;
                else if (AssetBundleModule* m = AssetBundleModule::GetInst())
                    m->ReleaseResource(bundle, "");  // cleared while its bundle was on the way
            });
            auto arrived = [self] { return self->isAssetbundleScene; };
            // Suspends only if the callback has not already run inside LoadSceneAsync.
            if (!arrived()) co_await engine::WaitUntil(arrived);
        } else {
            engine::Log::Error("[SceneLoad] no bundle manager to load the bundle of scene " + self->SceneName);
        }
    }
    self->m_kLoadAsynOp = engine::SceneManager::LoadSceneAsync(self->SceneName, engine::LoadSceneMode::Additive);
    // IsLoaded stays false here, so the next switch that needs this scene tries to load it again.
    if (!self->m_kLoadAsynOp) {
        engine::Log::Error("[SceneLoad] scene(" + self->SceneName + ") cannot be loaded");
        co_return;
    }
    co_await engine::NextFrame();
    // Sampled once, one frame in; the value then stands until the load ends and it becomes 1.
    self->LoadProgress = self->m_kLoadAsynOp->progress();
    co_await engine::WaitFor(self->m_kLoadAsynOp);
    if (engine::Scene* scene = engine::SceneManager::GetSceneByName(self->SceneName))
        for (engine::GameObject* root : scene->GetRootGameObjects())
            if (root->name() == "UICanvas" || root->name() == "GameManager") engine::Destroy(root);
    self->m_kLoadAsynOp.reset();
    self->LoadProgress = 1;
    // Must come before SetVisible, which returns at once for a loader that is not loaded.
    self->IsLoaded = true;
    self->SetVisible(false);
}

const std::vector<engine::Ref<engine::GameObject>>& SceneLoader::RootObjects() {
    // An empty optional means not looked up yet, while an empty list means looked up and nothing
    // found. The result is kept until UnloadScene resets it.
    if (!m_kAllGameObjects) {
        m_kAllGameObjects.emplace();
        if (engine::Scene* scene = engine::SceneManager::GetSceneByName(SceneName)) {
            m_kAllGameObjects->reserve(scene->GetRootGameObjects().size());
            // Roots that Load has just destroyed may still be listed by the scene, so those being
            // destroyed are left out.
            for (engine::GameObject* root : scene->GetRootGameObjects())
                if (!root->IsDestroying()) m_kAllGameObjects->emplace_back(root);
        }
    }
    return *m_kAllGameObjects;
}

void SceneLoader::SetVisible(bool visible) {
    // Also protects the cache: RootObjects called before the scene exists would store an empty
    // list, and later calls would then change nothing.
    if (!IsLoaded) return;
    for (const auto& ref : RootObjects())
        if (engine::GameObject* go = ref.get(); go && go->activeSelf() != visible) go->SetActive(visible);
}

void SceneLoader::UnloadScene() {
    IsLoaded = false;
    LoadProgress = 0;
    // The cached roots belong to the scene that is going; a reload has to look them up afresh.
    m_kAllGameObjects.reset();
    // A load cannot be called back: the scene it brings goes as soon as it is there.
    if (auto op = std::exchange(m_kLoadAsynOp, nullptr); op && !op->isDone())
        op->OnCompleted([name = SceneName] { engine::SceneManager::UnloadScene(name); });
    if (ClientFramework::AppConst::SceneBundleMode && isAssetbundleScene) {
        if (AssetBundleModule* bundles = AssetBundleModule::GetInst())
            bundles->ReleaseResource(engine::ToLowerAscii(SceneName), "");
        // Marks the bundle as given back, so a second unload does not release it twice.
        isAssetbundleScene = false;
    }
    if (engine::SceneManager::GetSceneByName(SceneName)) engine::SceneManager::UnloadScene(SceneName);
}

// ---- SceneBundle ----

const SceneBundle SceneBundle::EMPTY;

// Compares addresses, not names. That is enough because the scheduler makes one loader per scene
// name.
bool SceneBundle::Contains(const SceneLoader* loader) const {
    return std::any_of(m_kLoaders.begin(), m_kLoaders.end(), [&](const auto& l) { return l.get() == loader; });
}

bool SceneBundle::Add(const std::shared_ptr<SceneLoader>& loader) {
    if (!loader || Contains(loader.get())) return false;
    m_kLoaders.push_back(loader);
    return true;
}

SceneBundle SceneBundle::Intersection(const SceneBundle& other) const {
    SceneBundle out;
    // Appends without a duplicate check, since this list has none to begin with.
    for (const auto& l : m_kLoaders)
        if (other.Contains(l.get())) out.m_kLoaders.push_back(l);
    return out;
}

void SceneBundle::Union(const SceneBundle& other, SceneBundle& target) const {
    // Copied first: other or this may be the target itself.
    auto theirs = other.m_kLoaders, mine = m_kLoaders;
    // The other set comes first: {A, B}.Union({B, C}) gives B, C, A.
    for (const auto& l : theirs) target.Add(l);
    for (const auto& l : mine) target.Add(l);
}

SceneBundle SceneBundle::Union(const SceneBundle& other) const {
    SceneBundle out;
    Union(other, out);
    return out;
}

SceneBundle SceneBundle::Difference(const SceneBundle& other) const {
    SceneBundle out;
    // {A, B} against {B, C} gives A, C. The two loops can't pick the same loader, so no duplicate
    // check is needed.
    for (const auto& l : m_kLoaders)
        if (!other.Contains(l.get())) out.m_kLoaders.push_back(l);
    for (const auto& l : other.m_kLoaders)
        if (!Contains(l.get())) out.m_kLoaders.push_back(l);
    return out;
}

// True for an empty set, in line with LoadProgress, which reports 1 for it.
bool SceneBundle::IsLoaded() const {
    return std::all_of(m_kLoaders.begin(), m_kLoaders.end(), [](const auto& l) { return l->IsLoaded; });
}

float SceneBundle::LoadProgress() const {
    if (m_kLoaders.empty()) return 1.0f;
    // A plain mean in which each scene weighs the same: progresses of 1, 1 and 0.4 give 0.8.
    float sum = 0;
    for (const auto& l : m_kLoaders) sum += l->LoadProgress;
    return sum / float(m_kLoaders.size());
}

void SceneBundle::SetVisible(bool visible) const {
    for (const auto& l : m_kLoaders) l->SetVisible(visible);
}

void SceneBundle::UnloadScene() const {
    for (const auto& l : m_kLoaders) l->UnloadScene();
}

// ---- SceneSchedulerImpl ----

bool SceneSchedulerImpl::hasTempSceneForClear = false;

// The pointer stays valid while more sets are added, because the vector holds unique_ptrs and only
// those move when it grows. A full ClearScene destroys the sets and ends its validity.
SceneBundle* SceneSchedulerImpl::Bundle(int alias) {
    for (auto& [a, b] : m_kSceneBundles)
        if (a == alias) return b.get();
    return nullptr;
}

const SceneBundle* SceneSchedulerImpl::FindBundle(int alias) const {
    return const_cast<SceneSchedulerImpl*>(this)->Bundle(alias);
}

std::shared_ptr<SceneLoader> SceneSchedulerImpl::FindLoader(std::string_view sceneName) const {
    auto it = m_kSceneLoaders.find(std::string(sceneName));
    return it == m_kSceneLoaders.end() ? nullptr : it->second;
}

float SceneSchedulerImpl::GetLoadProgress() const {
    // Blends scene loading with the contributor's share. With a ratio of 0.2, scenes at 1 and a
    // contributor value of 0.5, the result is 0.8 + 0.1 = 0.9.
    float r = m_fProgressContributorRatio;
    return m_kLoadingScene.LoadProgress() * (1 - r) + r * m_fProgressContributorValue;
}

void SceneSchedulerImpl::AddScene(int alias, const std::string& sceneName) {
    // The name becomes a bundle name and a cache path: only names the checked join takes.
    if (alias == 0 || sceneName.empty() || !engine::IsSafeRelativeName(sceneName)) {
        // Alias 0 is refused because m_sCurrSceneAlias uses 0 for "no current set".
        engine::Log::Error(
            Format("[SceneLoad] Invalid argument to add scene. alias={0}, sceneName={1}", alias, sceneName));
        return;
    }
    SceneBundle* bundle = Bundle(alias);
    if (!bundle) {
        if (m_kSceneBundles.empty()) m_kSceneBundles.reserve(6);
        bundle = m_kSceneBundles.emplace_back(alias, std::make_unique<SceneBundle>()).second.get();
    }
    // A name already known under another alias reuses its loader, so loading or unloading it
    // through one set shows in the other.
    std::shared_ptr<SceneLoader> loader = FindLoader(sceneName);
    if (!loader) {
        loader = std::make_shared<SceneLoader>(sceneName);
        m_kSceneLoaders.emplace(sceneName, loader);
        m_kLoaderOrder.push_back(loader);
    }
    bundle->Add(loader);
}

void SceneSchedulerImpl::SetMainScene(int alias, const std::string& mainScene) {
    SceneBundle* bundle = Bundle(alias);
    if (!bundle) return;
    // Only a scene already added to this set can become its main scene; for another name the
    // previous choice stays, without a message.
    for (const auto& l : bundle->Loaders())
        if (l->SceneName == mainScene) bundle->MainScene = l;
}

void SceneSchedulerImpl::SetPreloadScene(int alias) {
    if (SceneBundle* bundle = Bundle(alias)) bundle->NeedPreload = true;
}

void SceneSchedulerImpl::Goto(int alias, Action start, Action complete, Contributor contributor, float ratio) {
    if (m_bIsBusy) {
        engine::Log::Warning(Format("[SceneLoad] Scene({0}) is loading... you can NOT go to the specified scene({1})",
                                    m_sCurrSceneAlias, alias));
        return;
    }
    // The current alias is 0 before the first switch and after a full clear, so Goto(0) ends here
    // then.
    if (alias == m_sCurrSceneAlias) {
        engine::Log::Warning(Format("[SceneLoad] Scene({0}) is the current scene.", alias));
        return;
    }
    // Runs on the owner, which lets ClearScene end it through StopAllCoroutines.
    m_owner.StartCoroutine(Switch(alias, std::move(start), std::move(complete), std::move(contributor), ratio));
}

void SceneSchedulerImpl::DecideGC() {
    using Mode = SceneSchedulerNative::SceneSchedulerGCMode;
    // Only ever raises or assigns GCFlag for the mode in force; the timed mode leaves it alone
    // when nothing is due, so Switch lowers it first.
    switch (SceneSchedulerNative::GCMode) {
    case Mode::TIME_INTERVAL: {
        float now = engine::Time::realtimeSinceStartup();
        // Needs both a request and more than 600 seconds since the last time mark: with a mark at
        // 100, a switch at 650 collects nothing and one at 701 does.
        if (SceneSchedulerNative::m_bNeedGC && now - SceneSchedulerNative::m_fGCTime > 600.0f) {
            engine::Log::Info(Format("[SceneSchedulerGCMode.TIME_INTERVAL GC]{0},{1}", SceneSchedulerNative::m_fGCTime, now));
            GCFlag = true;
            SceneSchedulerNative::m_fGCTime = now;
        }
        break;
    }
    case Mode::ON_CHANGE_SCENE: GCFlag = SceneSchedulerNative::m_bNeedGC; break;
    // ForceGC counts in this mode alone; the other two ignore it.
    case Mode::ALWAYS: GCFlag = ForceGC || SceneSchedulerNative::m_bNeedGC; break;
    }
}

void SceneSchedulerImpl::CallStart() {
    if (m_luaLoadStartCallback) Guarded("start callback", m_luaLoadStartCallback);
}

void SceneSchedulerImpl::CallComplete() {
    if (m_luaLoadCompleteCallback) Guarded("complete callback", m_luaLoadCompleteCallback);
}

bool SceneSchedulerImpl::CallContributor() {
    if (!m_luaLoadProgressContributor) return true;
    bool ready = true;
    // The assignment happens only if the function returns, so after a throw ready keeps its
    // initial true and the wait loop in Switch can't hang on a broken contributor.
    Guarded("progress contributor", [&] { ready = m_luaLoadProgressContributor(); });
    return ready;
}

void SceneSchedulerImpl::ReleaseFunctions() {
    m_luaLoadStartCallback = nullptr;
    m_luaLoadCompleteCallback = nullptr;
    m_luaLoadProgressContributor = nullptr;
}

engine::Task SceneSchedulerImpl::RunStart(std::shared_ptr<ISceneLoadingScreen> screen) { co_await screen->Start(); }
// The shared pointer lives in the coroutine, which keeps the screen alive after Switch, which
// started this without waiting, has ended.
engine::Task SceneSchedulerImpl::RunComplete(std::shared_ptr<ISceneLoadingScreen> screen) { co_await screen->Complete(); }

engine::Task SceneSchedulerImpl::Switch(int alias, Action start, Action complete, Contributor contributor, float ratio) {
    // ClearScene raises m_iGeneration. A clear made inside a callback returns into this coroutine,
    // so the number is compared after each callback and the switch leaves before touching the
    // reset state.
    const uint64_t generation = m_iGeneration;
    auto stopped = [this, generation] { return m_iGeneration != generation; };
    GCFlag = false;
    DecideGC();

    const SceneBundle* target = Bundle(alias);
    const SceneBundle* current = m_sCurrSceneAlias == 0 ? &SceneBundle::EMPTY : Bundle(m_sCurrSceneAlias);
    if (!target) engine::Log::Error(Format("[SceneLoad] to-scene({0}) is undefined", alias));
    if (!current) engine::Log::Error(Format("[SceneLoad] from-scene({0}) is undefined", m_sCurrSceneAlias));
    // Refused before m_bIsBusy is set, so an undefined alias does not block later calls to Goto.
    if (!target || !current) {
        GCFlag = false;
        co_return;
    }

    m_bIsBusy = true;
    m_luaLoadStartCallback = std::move(start);
    m_luaLoadCompleteCallback = std::move(complete);
    m_luaLoadProgressContributor = std::move(contributor);
    m_fProgressContributorRatio = ratio;
    // A copy: a clear from inside a callback forgets the sets.
    const SceneBundle targetSet = *target;
    // Everything this switch handles: the current set, the target and, through the loop below, the
    // sets marked for preload. Current {A}, target {A, B} and preload {C} give A, B, C.
    SceneBundle loading = target->Union(*current);
    for (const auto& [a, b] : m_kSceneBundles)
        if (a != alias && b->NeedPreload) b->Union(loading, loading);
    m_kLoadingScene = loading;

    const bool cachedScenes = loading.IsLoaded();
    // Asked once up front: a contributor that is ready now needs no wait loop later, and with all
    // scenes loaded too the lighter Fade screen is chosen.
    const bool cachedContributor = CallContributor();
    if (stopped()) co_return;

    std::shared_ptr<ISceneLoadingScreen> screen;
    auto type = cachedScenes && cachedContributor ? ISceneLoadingScreen::Fade : ISceneLoadingScreen::Scene;
    // The hook may be unset, which leaves screen null; the uses below check for that.
    if (auto& make = WorldHooks::Get().makeLoadingScreen) screen = make(type, FadeDuration);
    m_fProgressContributorValue = 0;
    m_iProgressCount = 0;
    InLoading = true;

    // With NeedLoading on, the screen shows if a scene is missing or KeepLoading is set. A switch
    // among loaded scenes with KeepLoading off goes without it.
    bool show = NeedLoading && !(cachedScenes && !KeepLoading);
    // Running bundle loads bring the screen up even with NeedLoading off.
    if (BundlesLoading()) show = true;
    // Remembers that the screen was begun, so it is not begun twice and only a begun one is
    // completed.
    bool started = false;
    if (show) {
        started = true;
        if (screen) co_await RunStart(screen);
    }
    while (BundlesLoading()) co_await engine::NextFrame();

    // Hides the current set as well, once the screen has started; FinalStep shows the target
    // again. Scenes loaded below hide themselves at the end of Load.
    for (const auto& l : loading.Loaders())
        if (l->IsLoaded) l->SetVisible(false);
    if (!(cachedScenes && cachedContributor))
        for (const auto& l : loading.Loaders())
            if (!l->IsLoaded) co_await SceneLoader::Load(l);
    if (stopped()) co_return;

    // Runs after the scenes are loaded but still hidden, not when the switch begins.
    CallStart();
    if (stopped()) co_return;
    if (GCFlag)
        if (AssetBundleModule* bundles = AssetBundleModule::GetInst()) {
            bundles->ReleaseDependenceOnChangeScene();
            bundles->CheckDelayRemoveAB();
        }

    if (!cachedContributor) {
        while (true) {
            ++m_iProgressCount;
            // Creeps towards 1 without a known end: count 1 gives about 0.03, 30 gives 0.5 and 270
            // gives 0.9.
            m_fProgressContributorValue = 1.0f - 30.0f / float(m_iProgressCount + 30);
            bool ready = CallContributor();
            if (stopped()) co_return;
            // Leaves before the frame wait, so a contributor that has become ready costs no extra
            // frame.
            if (ready) break;
            co_await engine::NextFrame();
        }
    }
    if (SceneSchedulerNative::m_bNeedGC) {
        co_await engine::NextFrame();
        // GCFlag already carries the decision for this switch, so dropping the request does not
        // cancel the collection below.
        SceneSchedulerNative::m_bNeedGC = false;
    }
    if (GCFlag) {
        if (auto* lua = AppFacade::Instance().GetManager<ClientFramework::LuaManager>(ManagerName::Lua)) {
            lua->LuaGC();
            // The sweep works on the raw Lua state and so runs only while that is open.
            if (lua->IsOpen()) engine::lua::SweepDeadObjects(lua->lua()->L());
        }
        // Native memory has no collector to run and the stand-in keeps no cache of downloaded
        // bundles: the asset unload is what is left to wait for.
        co_await engine::WaitFor(engine::Resources::UnloadUnusedAssets());
    }
    // Loads begun meanwhile, for example by a callback, get the screen even if the switch started
    // without one.
    if (BundlesLoading() && !started) {
        started = true;
        if (screen) co_await RunStart(screen);
    }
    while (BundlesLoading()) {
        // Counts on from the contributor loop, so the reported progress does not fall back.
        ++m_iProgressCount;
        m_fProgressContributorValue = 1.0f - 30.0f / float(m_iProgressCount + 30);
        co_await engine::NextFrame();
    }

    FinalStep(targetSet);
    // Not awaited: the screen finishes by itself while the switch completes.
    if (started && screen) m_owner.StartCoroutine(RunComplete(screen));
    GCFlag = false;
    InLoading = false;
    // InLoading is already false here, but the switch is still busy and the old alias still
    // current, so a Goto made from this callback is refused with a warning.
    CallComplete();
    // After a clear in the callback the sets are gone, and recording the alias would name one that
    // no longer exists.
    if (stopped()) co_return;
    m_sCurrSceneAlias = alias;
    m_bIsBusy = false;
    ReleaseFunctions();
}

void SceneSchedulerImpl::FinalStep(const SceneBundle& target) {
    // The loading set contains the whole target, so the symmetric difference leaves just the
    // extras: target {A, B} and loading {A, B, C} hide C.
    target.Difference(m_kLoadingScene).SetVisible(false);
    target.SetVisible(true);
    engine::Scene* main = target.MainScene ? engine::SceneManager::GetSceneByName(target.MainScene->SceneName) : nullptr;
    if (!main || !engine::SceneManager::SetActiveScene(main))
        engine::Log::Error("[SceneLoad] the target set has no loaded main scene; the active scene stays");
    // The temporary scene only stands in after a clear, and goes once the target has been shown.
    if (hasTempSceneForClear) {
        if (engine::SceneManager::GetSceneByName(TEMP_SCENENAME)) engine::SceneManager::UnloadScene(TEMP_SCENENAME);
        hasTempSceneForClear = false;
    }
}

void SceneSchedulerImpl::ClearScene() {
    hasTempSceneForClear = true;
    // Reuses the scene left by an earlier clear with no switch in between.
    engine::Scene* temp = engine::SceneManager::GetSceneByName(TEMP_SCENENAME);
    if (!temp) temp = engine::SceneManager::CreateScene(TEMP_SCENENAME);
    // Made active before the unloads, so the active scene is not one of those about to go.
    if (engine::SceneManager::GetActiveScene() != temp && !engine::SceneManager::SetActiveScene(temp))
        engine::Log::Error("Fail to create temp scene");
    for (const auto& l : m_kLoaderOrder) l->UnloadScene();
    ++m_iGeneration;
    m_owner.StopAllCoroutines();
    // Stopping the coroutines also cuts off a screen that was starting or completing, so it is
    // told to abort.
    if (auto& abort = WorldHooks::Get().abortLoadingScreen) abort();
    // Pointers handed out by FindBundle end here.
    m_kSceneBundles.clear();
    m_kSceneLoaders.clear();
    m_kLoaderOrder.clear();
    m_kLoadingScene = SceneBundle();
    m_sCurrSceneAlias = 0;
    m_bIsBusy = false;
    // A switch stopped here never reaches its end: nothing may still count as loading.
    InLoading = false;
    GCFlag = false;
    ReleaseFunctions();
}

void SceneSchedulerImpl::ClearScene(int alias) {
    // Unloads the scenes but keeps the set and its loaders, so a later switch to it can load them
    // again. Scenes shared with other sets are unloaded for those too.
    if (const SceneBundle* bundle = Bundle(alias)) bundle->UnloadScene();
}

engine::GameObject* SceneSchedulerImpl::Find(std::string_view path) {
    std::string_view p = path;
    if (!p.empty() && p.front() == '/') p.remove_prefix(1);
    // "/Root/Panel/Title" splits into root "Root" and rest "Panel/Title"; "Root" alone leaves the
    // rest empty and returns the root itself.
    size_t slash = p.find('/');
    std::string_view rootName = p.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : p.substr(slash + 1);
    if (!path.empty()) {
        // Searches loaded scenes in the order their names were first added. A scene that has the
        // root but not the child logs an error, and the search goes on.
        for (const auto& l : m_kLoaderOrder) {
            if (!l->IsLoaded) continue;
            engine::GameObject* root = nullptr;
            for (const auto& ref : l->RootObjects())
                if (engine::GameObject* go = ref.get(); go && go->name() == rootName) {
                    root = go;
                    break;
                }
            if (!root) continue;
            if (rest.empty()) return root;
            if (engine::Transform* child = root->transform()->Find(rest)) return child->gameObject();
            engine::Log::Error("[SceneSchedulerNative.Find]no this gameObject:" + std::string(path));
        }
    }
    // Falls back to the engine's own search with the path as given, leading slash included.
    return engine::GameObject::Find(path);
}

// ---- SceneSchedulerNative ----

SceneSchedulerNative::SceneSchedulerGCMode SceneSchedulerNative::GCMode = SceneSchedulerGCMode::ALWAYS;
float SceneSchedulerNative::m_fGCTime = 0;
bool SceneSchedulerNative::m_bNeedGC = false;

SceneSchedulerNative::SceneSchedulerNative() : m_kScheduler(std::make_unique<SceneSchedulerImpl>(*this)) {}
SceneSchedulerNative::~SceneSchedulerNative() = default;

void SceneSchedulerNative::Awake() {
    g_instance = this;
    // The less memory the device has, the more readily a switch collects.
    switch (DeviceTool::MemoryLevel()) {
    case DeviceLevel::High: GCMode = SceneSchedulerGCMode::TIME_INTERVAL; break;
    case DeviceLevel::Medium: GCMode = SceneSchedulerGCMode::ON_CHANGE_SCENE; break;
    case DeviceLevel::Low: GCMode = SceneSchedulerGCMode::ALWAYS; break;
    }
    // The 600 second interval counts from here, not from program start.
    m_fGCTime = engine::Time::realtimeSinceStartup();
}

void SceneSchedulerNative::OnDestroy() {
    // Only the registered instance clears the reference, so destroying an older one leaves its
    // successor in place.
    if (g_instance.get() == this) g_instance.reset();
}

SceneSchedulerNative* SceneSchedulerNative::Instance() { return g_instance.get(); }

SceneSchedulerImpl* SceneSchedulerNative::Impl(const char* operation) {
    if (SceneSchedulerNative* s = g_instance.get()) return s->m_kScheduler.get();
    engine::Log::Error(std::string("[SceneLoad] ") + operation + ": there is no scene scheduler");
    return nullptr;
}

bool SceneSchedulerNative::IsBusy() {
    SceneSchedulerImpl* s = Impl("IsBusy");
    return s && s->IsBusy();
}
void SceneSchedulerNative::SetFadeDuration(float duration) {
    if (SceneSchedulerImpl* s = Impl("SetFadeDuration")) s->FadeDuration = duration;
}
void SceneSchedulerNative::SetNeedLoading(bool need, bool keep) {
    if (SceneSchedulerImpl* s = Impl("SetNeedLoading")) {
        // Switch reads both values once, when it decides on the screen; a later change affects the
        // next switch.
        s->NeedLoading = need;
        s->KeepLoading = keep;
    }
}
void SceneSchedulerNative::SetForceGC(bool forceGC) {
    if (SceneSchedulerImpl* s = Impl("SetForceGC")) s->ForceGC = forceGC;
}
float SceneSchedulerNative::GetLoadProgress() {
    SceneSchedulerImpl* s = Impl("GetLoadProgress");
    return s ? s->GetLoadProgress() : 0.0f;
}
void SceneSchedulerNative::AddScene(int alias, const std::string& sceneName) {
    if (SceneSchedulerImpl* s = Impl("AddScene")) s->AddScene(alias, sceneName);
}
void SceneSchedulerNative::SetMainScene(int alias, const std::string& mainScene) {
    if (SceneSchedulerImpl* s = Impl("SetMainScene")) s->SetMainScene(alias, mainScene);
}
void SceneSchedulerNative::SetPreloadScene(int alias) {
    if (SceneSchedulerImpl* s = Impl("SetPreloadScene")) s->SetPreloadScene(alias);
}
void SceneSchedulerNative::Goto(int alias, SceneSchedulerImpl::Action startCallback, SceneSchedulerImpl::Action completeCallback,
                                SceneSchedulerImpl::Contributor progressContributor, float ratio) {
    if (SceneSchedulerImpl* s = Impl("Goto"))
        s->Goto(alias, std::move(startCallback), std::move(completeCallback), std::move(progressContributor), ratio);
}
void SceneSchedulerNative::ClearScene() {
    if (SceneSchedulerImpl* s = Impl("ClearScene")) s->ClearScene();
}
void SceneSchedulerNative::ClearScene(int alias) {
    if (SceneSchedulerImpl* s = Impl("ClearScene")) s->ClearScene(alias);
}
engine::GameObject* SceneSchedulerNative::Find(std::string_view path) {
    SceneSchedulerImpl* s = Impl("Find");
    return s ? s->Find(path) : nullptr;
}
bool SceneSchedulerNative::IsInLoading() {
    // Goes past Impl, so asking without a scheduler gives false and logs nothing.
    SceneSchedulerNative* s = g_instance.get();
    return s && s->m_kScheduler->InLoading;
}
bool SceneSchedulerNative::IsGCInThisLoading() {
    SceneSchedulerNative* s = g_instance.get();
    // True from the decision at the start of a switch until just before its complete callback.
    return s && s->m_kScheduler->GCFlag;
}
