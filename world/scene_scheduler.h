#pragma once
// The scene-set scheduler (manager "SceneScheduler"): the scripts name engine scenes under
// integer aliases (sets, each with a main scene) and switch between sets behind the loading
// presentation. Missing scenes load additively, hidden, one at a time; a switch hides what the
// target does not need, shows the target and makes its main scene active. Loaded scenes stay
// loaded and hidden until a clear, so a switch back to a loaded set loads nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base.h"
#include "engine/object.h"
#include "engine/task.h"

class ISceneLoadingScreen;
class SceneSchedulerNative;

// One engine scene, shared by every set that names it.
class SceneLoader {
public:
    explicit SceneLoader(std::string name) : SceneName(std::move(name)) {}

    const std::string SceneName;
    bool isAssetbundleScene = false;
    bool IsLoaded = false;
    float LoadProgress = 0;

    // Loads the scene additively (its bundle first when bundle scenes are in use and nothing
    // answers for the name yet), drops its "UICanvas" and "GameManager" roots and hides it.
    static engine::Task Load(std::shared_ptr<SceneLoader> self);
    // Activates or deactivates the root objects whose own flag differs; only when loaded.
    void SetVisible(bool visible);
    // Synchronous; releases the scene's bundle when it came from one.
    void UnloadScene();
    // The scene's root objects, looked up once after loading.
    const std::vector<engine::Ref<engine::GameObject>>& RootObjects();

private:
    std::shared_ptr<engine::AsyncOperation> m_kLoadAsynOp;
    std::optional<std::vector<engine::Ref<engine::GameObject>>> m_kAllGameObjects;
};

// A set of scenes without duplicates, in insertion order, with its main scene.
class SceneBundle {
public:
    static const SceneBundle EMPTY;

    bool Add(const std::shared_ptr<SceneLoader>& loader);
    bool Contains(const SceneLoader* loader) const;
    const std::vector<std::shared_ptr<SceneLoader>>& Loaders() const { return m_kLoaders; }

    // This set's scenes that are also in the other, in this set's order.
    SceneBundle Intersection(const SceneBundle& other) const;
    // Into target: every scene of the other set, then this set's scenes not yet there.
    void Union(const SceneBundle& other, SceneBundle& target) const;
    SceneBundle Union(const SceneBundle& other) const;
    // The symmetric difference: this set's scenes not in the other, then the other's not here.
    SceneBundle Difference(const SceneBundle& other) const;
    bool IsLoaded() const;
    float LoadProgress() const;
    void SetVisible(bool visible) const;
    void UnloadScene() const;

    std::shared_ptr<SceneLoader> MainScene;
    bool NeedPreload = false;

private:
    std::vector<std::shared_ptr<SceneLoader>> m_kLoaders;
};

class SceneSchedulerImpl {
public:
    static constexpr const char* TEMP_SCENENAME = "_TEMPSCENE_";
    static bool hasTempSceneForClear;

    using Action = std::function<void()>;
    // Called with nothing; true once the scripts' own preparation for the target is done.
    using Contributor = std::function<bool()>;

    explicit SceneSchedulerImpl(SceneSchedulerNative& owner) : m_owner(owner) {}

    bool IsBusy() const { return m_bIsBusy; }
    int CurrentAlias() const { return m_sCurrSceneAlias; }
    float GetLoadProgress() const;
    void AddScene(int alias, const std::string& sceneName);
    void SetMainScene(int alias, const std::string& mainScene);
    void SetPreloadScene(int alias);
    // Starts a switch unless one runs or the alias is current; the functions are kept only
    // by a switch that starts (refused ones are dropped uncalled).
    void Goto(int alias, Action start, Action complete, Contributor contributor, float ratio);
    void ClearScene();
    void ClearScene(int alias);
    engine::GameObject* Find(std::string_view path);
    const SceneBundle* FindBundle(int alias) const;
    const SceneBundle& LoadingScene() const { return m_kLoadingScene; }
    std::shared_ptr<SceneLoader> FindLoader(std::string_view sceneName) const;

    float FadeDuration = 0.5f;
    bool NeedLoading = true;
    bool KeepLoading = false;
    bool ForceGC = false;
    bool InLoading = false;
    bool GCFlag = false;

private:
    engine::Task Switch(int alias, Action start, Action complete, Contributor contributor, float ratio);
    void DecideGC();
    // The held functions, each guarded: a failure is logged and the switch goes on (a failed
    // contributor counts as ready).
    void CallStart();
    void CallComplete();
    bool CallContributor();
    void ReleaseFunctions();
    void FinalStep(const SceneBundle& target);
    static engine::Task RunComplete(std::shared_ptr<ISceneLoadingScreen> screen);
    static engine::Task RunStart(std::shared_ptr<ISceneLoadingScreen> screen);
    SceneBundle* Bundle(int alias);

    SceneSchedulerNative& m_owner;
    // Sets in the order their aliases were first defined.
    std::vector<std::pair<int, std::unique_ptr<SceneBundle>>> m_kSceneBundles;
    // Loaders in the order their names were first added, and by name.
    std::vector<std::shared_ptr<SceneLoader>> m_kLoaderOrder;
    std::unordered_map<std::string, std::shared_ptr<SceneLoader>> m_kSceneLoaders;
    int m_sCurrSceneAlias = 0;
    bool m_bIsBusy = false;
    SceneBundle m_kLoadingScene;
    Action m_luaLoadStartCallback, m_luaLoadCompleteCallback;
    Contributor m_luaLoadProgressContributor;
    float m_fProgressContributorValue = 0;
    float m_fProgressContributorRatio = 0;
    int m_iProgressCount = 0;
    // Moves on with every clear, so a switch stopped from inside one of its callbacks ends
    // before it touches anything.
    uint64_t m_iGeneration = 0;
};

class SceneSchedulerNative : public Manager {
public:
    enum class SceneSchedulerGCMode : int32_t { ALWAYS = 0, ON_CHANGE_SCENE = 1, TIME_INTERVAL = 2 };

    SceneSchedulerNative();
    ~SceneSchedulerNative() override;

    static SceneSchedulerGCMode GCMode;
    static float m_fGCTime;
    static bool m_bNeedGC;

    // The whole interface acts on the one scheduler; without one each call logs an error and
    // does nothing (the two queries answer false).
    static SceneSchedulerNative* Instance();
    static bool IsBusy();
    static void SetFadeDuration(float duration);
    static void SetNeedLoading(bool need, bool keep);
    static void SetForceGC(bool forceGC);
    static float GetLoadProgress();
    static void AddScene(int alias, const std::string& sceneName);
    static void SetMainScene(int alias, const std::string& mainScene);
    static void SetPreloadScene(int alias);
    static void NextGotoGC() { m_bNeedGC = true; }
    static void Goto(int alias, SceneSchedulerImpl::Action startCallback, SceneSchedulerImpl::Action completeCallback,
                     SceneSchedulerImpl::Contributor progressContributor, float ratio);
    static void ClearScene();
    static void ClearScene(int alias);
    static engine::GameObject* Find(std::string_view path);
    static bool IsInLoading();
    static bool IsGCInThisLoading();

    SceneSchedulerImpl& scheduler() { return *m_kScheduler; }

    void Awake() override;
    void OnDestroy() override;

private:
    static SceneSchedulerImpl* Impl(const char* operation);
    std::unique_ptr<SceneSchedulerImpl> m_kScheduler;
};
