#pragma once
// The world: every object, scene, clock and pending task of one engine instance, and the frame
// loop; tests make a fresh one per case.
//
// The current world (the one objects, clocks and lookups use): the first world made while none
// is current stays current until it ends; it is the process's world. Another world made in the
// meantime is current only inside a World::Scope. A world's teardown runs with that world
// current and leaves every other world as it was.
//
// Frame (Loop::Step), in this order:
//  1. clocks: unscaled dt as given; scaled dt = min(dt, maximumDeltaTime) * timeScale;
//  2. queued input is delivered (input processors);
//  3. fixed updates while the fixed step fits into the accumulated scaled time, then triggers;
//  4. pending Start calls, then Update of every enabled behaviour in creation order;
//  5. tasks resume (next frame, seconds, conditions, async operations, nested tasks); timed
//     calls that are due; work posted from other threads; async operations complete; then
//     tweens, navigation agents, and animation (clips and state machines), in that order;
//  6. LateUpdate; then layout (canvas rebuild hooks); then rendering hooks;
//  7. end-of-frame waits; deferred destruction.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/object.h"
#include "engine/project_settings.h"
#include "engine/task.h"

namespace engine {

class Scene {
public:
    const std::string& name() const { return m_name; }
    int handle() const { return m_handle; }
    bool isLoaded() const { return m_loaded; }
    int buildIndex() const { return m_buildIndex; }
    const std::vector<GameObject*>& GetRootGameObjects() const { return m_roots; }
    int rootCount() const { return int(m_roots.size()); }

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    friend class SceneManager;
    std::string m_name;
    int m_handle = 0;
    int m_buildIndex = -1;
    bool m_loaded = true;
    std::vector<GameObject*> m_roots;
};

enum class LoadSceneMode { Single = 0, Additive = 1 };

// Frame phases open to engine subsystems; see the frame order at the top of this file.
enum class FramePhase {
    Input,           // 2: queued input is delivered
    AfterFixedStep,  // 3: after each fixed update (trigger checks)
    Tasks,           // 5: after the tasks: stepwise work owned by no single task (script coroutines)
    Tweens,          // 5: after tasks and timed calls: tweens and delayed calls advance
    Navigation,      // 5: then navigation agents move
    Animation,       // 5: then clips and state machines advance and pose their objects
    Layout,          // 6: after late update (canvas rebuild)
    Render,          // 6: after layout: cameras and canvases draw, before end-of-frame waits
};

// Base of the world-owned engine subsystems (World::Service).
class WorldService {
public:
    virtual ~WorldService() = default;
    // Destroys an object (neither game object nor component) that this service owns; false
    // when it owns none. Destroy and DestroyImmediate reach owned assets this way.
    virtual bool DestroyOwned(Object* object) { return false; }
};

// A timed call that does not depend on any behaviour being active.
struct TimedCall {
    double due = 0;
    bool realtime = false;
    std::function<void()> fn;
    Ref<Object> owner;  // when set, dropped once the owner is destroyed
    bool hasOwner = false;
    bool cancelled = false;
};

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double time = 0;          // scaled game time since start
    double unscaledTime = 0;  // unscaled time since start
    double realtimeSinceStartup = 0;
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    float fixedDeltaTime = 0.02f;
    double fixedTime = 0;
    double fixedAccumulator = 0;
    unsigned frameCount = 0;
    bool inFixedStep = false;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Inline: services and frame values are found through it per object and per call.
    static World& Current() {
        if (!s_current) NoCurrentWorld();
        return *s_current;
    }
    static World* TryCurrent() { return s_current; }

    // Makes a world current until the scope ends, then restores the one current before.
    class Scope {
    public:
        explicit Scope(World& world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class World;
        World* m_previous;
        Scope* m_outer;
    };

    // Process-wide state that lives as long as a run of the engine (class-level values the
    // scripts reach by name, registries of world objects) registers how to reset it, usually
    // from a static initializer; every reset runs when the process's world ends, so the next
    // world starts as a fresh process would. Returns true.
    static bool AddProcessReset(std::function<void()> reset);
    bool isProcessWorld() const { return m_processWorld; }

    // The frame loop (see the top of this file).
    void Step(float dt);
    // Application events, delivered to every behaviour.
    void SetApplicationPaused(bool paused);
    void Quit();
    bool isQuitting() const { return m_quitting; }
    bool quitRequested() const { return m_quitRequested; }
    void RequestQuit() { m_quitRequested = true; }

    TimeState& time() { return m_time; }
    // When set, each Step advances this clock by dt (tests and reproducible runs).
    void DriveClock(VirtualClock* clock) { m_drivenClock = clock; }

    // Hooks run in frame phases by engine subsystems (input, physics triggers, layout,
    // rendering). A hook may add or remove hooks while hooks run: an added one runs from the
    // next pass, a removed one never runs again.
    using Hook = std::function<void()>;
    using HookId = uint64_t;
    HookId AddHook(FramePhase phase, Hook hook);
    void RemoveHook(HookId id);

    // Engine subsystems that live as long as the world (camera lists, physics, canvases):
    // made on first use, destroyed after every object of the world, newest first.
    template <class T>
    T& Service() {
        if (T* found = FindService<T>()) return *found;
        auto owned = std::make_unique<T>();
        T& made = *owned;
        AddService(ServiceSlot<T>(), std::move(owned));
        return made;
    }
    template <class T>
    T* FindService() const {
        std::size_t slot = ServiceSlot<T>();
        return slot < m_serviceSlots.size() ? static_cast<T*>(m_serviceSlots[slot]) : nullptr;
    }

    // Timed calls (survive deactivation). Returns a token to cancel.
    std::shared_ptr<TimedCall> CallLater(double seconds, std::function<void()> fn, bool realtime = false,
                                         Object* owner = nullptr);
    // Work handed from other threads; runs on the main thread in the task phase. Thread-safe.
    void Post(std::function<void()> fn);
    // An operation completed by the engine once `ready` returns true (checked each task phase).
    void Track(std::shared_ptr<AsyncOperation> op, std::function<bool()> ready);

    // Scenes.
    Scene* activeScene() const { return m_activeScene; }
    bool SetActiveScene(Scene* scene);
    Scene* keptScene();  // the scene of objects kept across loads
    Scene* CreateScene(const std::string& name);
    Scene* GetSceneByName(std::string_view name) const;
    std::vector<Scene*> loadedScenes() const;  // without the kept scene
    int sceneCount() const { return int(loadedScenes().size()); }

    // The project's layer names, tags and sorting layers, as they were in use when the world was made.
    const ProjectSettings& project() const { return m_project; }

    // Every live object (not yet destroyed), in creation order.
    std::vector<GameObject*> objects() const;
    size_t objectCount() const { return m_objects.size(); }

    // Internal, used by the object model.
    void Register(GameObject* go);
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    void QueueDestroy(Object* object);
    void QueueDelayedDestroy(Object* object, float delaySeconds);
    void MoveToKeptScene(GameObject* root);
    void DestroyNow(Object* object);
    void RemarkDestroying(GameObject& moved);
    void UnloadSceneObjects(Scene* scene);
    void RemoveScene(Scene* scene);
    TaskEntry* StartTask(Behaviour* owner, Task task);
    void StopTasks(Behaviour* owner);
    void StopTask(TaskEntry* entry);
    void OnBecameActive(GameObject& go);    // activation of a hierarchy: Awake/OnEnable
    void OnBecameInactive(GameObject& go);  // deactivation: OnDisable, stop tasks
    void EnableBehaviour(Behaviour& b);
    void DisableBehaviour(Behaviour& b);
    void DropHook(const Behaviour& b, uint8_t hook);  // its class does not override that frame hook
    int NextInstanceId() { return ++m_nextId; }
    int NextSceneHandle() { return ++m_nextScene; }
    unsigned frame() const { return m_time.frameCount; }

private:
    struct Hooked;
    template <void (Behaviour::*Hook)(), uint8_t List>
    void RunPhase();
    void NoteRuns(const Behaviour& b);
    void RunTasks(bool endOfFrame);
    bool WaitSatisfied(const TaskEntry& e, bool endOfFrame) const;
    void Resume(TaskEntry& e);
    void RunTimedCalls();
    void RunPosted();
    void RunTracked();
    void FlushDestroys();
    void DestroyObjectTree(GameObject* go);
    void DestroyComponent(Component* c);
    void CompactBehaviours();
    void TearDown();

    TimeState m_time;
    VirtualClock* m_drivenClock = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_objects;
    size_t m_deadObjects = 0;
    std::vector<Behaviour*> m_behaviours;  // creation order; null where destroyed
    // Per frame hook, those that may still need it called, in creation order (so by place), each
    // with what a pass asks before calling it: the pass reads this one array, and the behaviour
    // itself only to call it, and skips the many behaviours without that hook. An entry whose
    // kHooked went (an empty body ran, or the behaviour was destroyed) is dropped after a pass.
    struct Hooked {
        Behaviour* behaviour;
        uint32_t place;  // in m_behaviours
        uint8_t state;   // kRuns | kHooked
    };
    static constexpr uint8_t kRuns = 1;    // started and enabled (OnEnable ran, no OnDisable since)
    static constexpr uint8_t kHooked = 2;  // the hook may still need calling
    static constexpr uint8_t kDue = kRuns | kHooked;
    std::array<std::vector<Hooked>, Behaviour::kFrameHooks> m_hooked;  // by Behaviour::k...Hook
    // Per place, where its entry lies in each list (kUnlisted once erased), so that starting,
    // enabling and disabling find it at once.
    static constexpr uint32_t kUnlisted = UINT32_MAX;
    std::vector<std::array<uint32_t, Behaviour::kFrameHooks>> m_hookedAt;
    Hooked* FindHooked(uint8_t hook, const Behaviour& b);
    void EraseUnhooked(uint8_t hook);
    int m_passes = 0;  // frame hook passes running (one may run a nested frame)
    size_t m_deadBehaviours = 0;
    std::vector<Ref<Behaviour>> m_pendingStart;  // weak: one may be destroyed before its Start
    std::vector<std::unique_ptr<Scene>> m_scenes;
    Scene* m_activeScene = nullptr;
    Scene* m_keptScene = nullptr;
    std::vector<Ref<Object>> m_destroyQueue;
    std::vector<std::pair<double, Ref<Object>>> m_delayedDestroys;
    std::vector<std::unique_ptr<TaskEntry>> m_tasks;
    std::vector<std::shared_ptr<TimedCall>> m_timed;
    std::mutex m_postMutex;
    std::vector<std::function<void()>> m_posted;
    std::atomic<bool> m_anyPosted{false};  // so a frame with nothing posted takes no lock
    std::vector<std::pair<std::shared_ptr<AsyncOperation>, std::function<bool()>>> m_tracked;
    // Per phase, in the order added. A hook's body has a place of its own, so it stays put while
    // the list grows under it; a removed one is marked (id 0) and swept once no hook pass runs.
    struct HookEntry {
        HookId id;
        std::unique_ptr<Hook> hook;
    };
    void RunHooks(FramePhase phase);
    void SweepHooks();
    [[noreturn]] static void NoCurrentWorld();
    inline static World* s_current = nullptr;  // main thread
    static constexpr size_t kPhaseCount = size_t(FramePhase::Render) + 1;
    std::array<std::vector<HookEntry>, kPhaseCount> m_hooks;
    size_t m_removedHooks = 0;
    int m_hookPasses = 0;
    HookId m_nextHook = 0;
    // Each service type gets a process-wide slot on first use, so finding one is an index, not a
    // search by type; m_services keeps them in the order made, for teardown.
    static std::size_t NextServiceSlot();
    template <class T>
    static std::size_t ServiceSlot() {
        static const std::size_t slot = NextServiceSlot();
        return slot;
    }
    void AddService(std::size_t slot, std::unique_ptr<WorldService> service);
    std::vector<std::pair<std::size_t, std::unique_ptr<WorldService>>> m_services;
    std::vector<WorldService*> m_serviceSlots;
    ProjectSettings m_project;
    bool m_processWorld = false;
    int m_nextId = 0;
    int m_nextScene = 0;
    bool m_quitting = false;
    bool m_quitRequested = false;
    bool m_inUpdate = false;
};

// Static views on the current world's clocks, named as the client expects.
struct Time {
    static float deltaTime() { return World::Current().time().deltaTime; }
    static float unscaledDeltaTime() { return World::Current().time().unscaledDeltaTime; }
    static float time() { return float(World::Current().time().time); }
    static double timeAsDouble() { return World::Current().time().time; }
    static float unscaledTime() { return float(World::Current().time().unscaledTime); }
    static float realtimeSinceStartup() { return float(World::Current().time().realtimeSinceStartup); }
    static float timeScale() { return World::Current().time().timeScale; }
    // A scale that is not a finite number is refused (logged); a negative one is 0.
    static void SetTimeScale(float scale);
    static float fixedDeltaTime() { return World::Current().time().fixedDeltaTime; }
    static void SetFixedDeltaTime(float dt) { World::Current().time().fixedDeltaTime = dt; }
    static float maximumDeltaTime() { return World::Current().time().maximumDeltaTime; }
    static void SetMaximumDeltaTime(float dt) { World::Current().time().maximumDeltaTime = dt; }
    static unsigned frameCount() { return World::Current().time().frameCount; }
};

// Scene registry and loads: built-in scenes are code that builds objects; other sources
// (scene assets in bundles) plug in as providers.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    static void Register(const std::string& name, Builder builder);
    static bool IsRegistered(std::string_view name);
    // A provider answers for names with no registered builder (bundled scenes).
    using Provider = std::function<bool(std::string_view name, Builder& out)>;
    static void SetProvider(Provider provider);
    static void ClearRegistry();

    static Scene* LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Completes over the next frames; progress rises to 0.9 and stops there while
    // allowSceneActivation is false.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene* scene);
    // Unloads the loaded scene of that name at once (its objects go at the end of the frame);
    // false, logged, when none is loaded or it is the last loaded one.
    static bool UnloadScene(std::string_view name);
    // A registered builder or a loaded bundle answers for the name, so a load needs no bundle
    // to be opened first.
    static bool CanLoad(std::string_view name);
    static Scene* GetActiveScene() { return World::Current().activeScene(); }
    static bool SetActiveScene(Scene* scene) { return World::Current().SetActiveScene(scene); }
    static Scene* GetSceneByName(std::string_view name) { return World::Current().GetSceneByName(name); }
    static Scene* CreateScene(const std::string& name) { return World::Current().CreateScene(name); }
    static int sceneCount() { return World::Current().sceneCount(); }
    static Scene* GetSceneAt(int index);

    // Told after every load (single or additive), once the scene's objects are built.
    using LoadedListener = std::function<void(Scene*, LoadSceneMode)>;
    static uint64_t AddSceneLoaded(LoadedListener listener);
    static void RemoveSceneLoaded(uint64_t id);

private:
    static Scene* Build(const std::string& name, LoadSceneMode mode, const Builder& builder, int buildIndex);
};

// Layers by number and name (32 layers; 0 "Default", 5 "UI"); the names are the current world's
// project settings.
class LayerMask {
public:
    static int NameToLayer(std::string_view name);  // -1 for a name the project does not give
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<std::string_view> names);
    // The mask of one layer; none (0) for a number outside 0 to 31, such as a missing name's -1.
    static int Bit(int layer) { return layer >= 0 && layer < 32 ? int(1u << unsigned(layer)) : 0; }
};

// The world's live components of one kind, in the order they came.
template <class T>
class ComponentList : public WorldService {
public:
    static ComponentList& Get() { return World::Current().Service<ComponentList>(); }
    void Add(T* item) { m_items.push_back(item); }
    void Remove(T* item) { std::erase(m_items, item); }
    const std::vector<T*>& all() const { return m_items; }

private:
    std::vector<T*> m_items;
};

}  // namespace engine
