#include "engine/world.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>

#include "engine/log.h"
#include "engine/prefetch.h"
#include "engine/text/format.h"

namespace engine {

namespace {
World::Scope* g_innermostScope = nullptr;

std::vector<std::function<void()>>& ProcessResets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

// Weak handles to the object's behaviours, found by their mark: hooks run over them may destroy
// any of them. Into a list the caller keeps for a whole walk (cleared first).
void BehaviourRefs(const GameObject& go, std::vector<Ref<Behaviour>>& out) {
    out.clear();
    for (auto& c : go.components())
        if (c->isBehaviour()) out.emplace_back(static_cast<Behaviour*>(c.get()));
}
}  // namespace

namespace detail {
TaskEntry*& CurrentTaskEntry() {
    static thread_local TaskEntry* entry = nullptr;
    return entry;
}
}  // namespace detail

World::World() : m_project(ProjectSettings::InUse()) {
    if (!s_current) {
        s_current = this;
        m_processWorld = true;
    }
    CreateScene("Untitled");
    m_activeScene = m_scenes.back().get();
}

World::~World() {
    {
        Scope self(*this);
        TearDown();
    }
    // A scope still open that would restore this world restores none.
    for (Scope* s = g_innermostScope; s; s = s->m_outer)
        if (s->m_previous == this) s->m_previous = nullptr;
    if (s_current == this) s_current = nullptr;
    if (m_processWorld)
        for (auto& reset : ProcessResets()) reset();
}

World::Scope::Scope(World& world) : m_previous(s_current), m_outer(g_innermostScope) {
    s_current = &world;
    g_innermostScope = this;
}

World::Scope::~Scope() {
    s_current = m_previous;
    g_innermostScope = m_outer;
}

bool World::AddProcessReset(std::function<void()> reset) {
    ProcessResets().push_back(std::move(reset));
    return true;
}

void World::TearDown() {
    m_quitting = true;
    // Tear down every object with its hooks, roots last-created first.
    for (auto& entry : m_tasks)
        if (entry->root) entry->root.destroy();
    m_tasks.clear();
    std::vector<Ref<GameObject>> roots;
    for (auto& scene : m_scenes)
        for (GameObject* go : scene->m_roots) roots.emplace_back(go);
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        if (GameObject* go = it->get()) DestroyObjectTree(go);
    m_objects.clear();
    m_tasks.clear();
    for (auto& hooks : m_hooks) hooks.clear();
    // Newest first; a service is gone from its slot before its destructor runs.
    while (!m_services.empty()) {
        auto [slot, service] = std::move(m_services.back());
        m_services.pop_back();
        m_serviceSlots[slot] = nullptr;
        service.reset();
    }
}

std::size_t World::NextServiceSlot() {
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void World::AddService(std::size_t slot, std::unique_ptr<WorldService> service) {
    if (slot >= m_serviceSlots.size()) m_serviceSlots.resize(slot + 1, nullptr);
    m_serviceSlots[slot] = service.get();
    m_services.emplace_back(slot, std::move(service));
}

void World::NoCurrentWorld() {
    Log::Error("[World] no engine world is current");
    std::abort();
}

// ---- registration ----

void World::Register(GameObject* go) {
    go->m_worldIndex = m_objects.size();
    m_objects.emplace_back(go);
}

std::vector<GameObject*> World::objects() const {
    std::vector<GameObject*> out;
    out.reserve(m_objects.size());
    for (auto& go : m_objects)
        if (go) out.push_back(go.get());
    return out;
}

void World::RegisterBehaviour(Behaviour* b) {
    const uint32_t place = uint32_t(m_behaviours.size());
    b->m_updateIndex = int(place);
    m_behaviours.push_back(b);
    auto& at = m_hookedAt.emplace_back();
    for (uint8_t hook = 0; hook < Behaviour::kFrameHooks; ++hook) {
        at[hook] = uint32_t(m_hooked[hook].size());
        m_hooked[hook].push_back({b, place, kHooked});  // runs from its Start
    }
}

void World::DropHook(const Behaviour& b, uint8_t hook) {
    // Skipped from now on, and erased after the next pass that meets it.
    if (Hooked* e = FindHooked(hook, b)) e->state &= uint8_t(~kHooked);
}

World::Hooked* World::FindHooked(uint8_t hook, const Behaviour& b) {
    const size_t i = size_t(b.m_updateIndex);
    if (b.m_updateIndex < 0 || i >= m_behaviours.size() || m_behaviours[i] != &b || hook >= Behaviour::kFrameHooks)
        return nullptr;
    const uint32_t at = m_hookedAt[i][hook];
    return at == kUnlisted ? nullptr : &m_hooked[hook][at];
}

// Drops the entries whose kHooked went, and notes where the others now lie.
void World::EraseUnhooked(uint8_t hook) {
    auto& hooked = m_hooked[hook];
    size_t kept = 0;
    for (const Hooked& e : hooked) {
        if (e.state & kHooked) {
            m_hookedAt[e.place][hook] = uint32_t(kept);
            hooked[kept++] = e;
        } else {
            m_hookedAt[e.place][hook] = kUnlisted;
        }
    }
    hooked.resize(kept);
}

// Called wherever a behaviour starts, or is enabled or disabled.
void World::NoteRuns(const Behaviour& b) {
    const bool runs = b.m_started && b.m_enableCalled;
    for (uint8_t hook = 0; hook < Behaviour::kFrameHooks; ++hook)
        if (Hooked* e = FindHooked(hook, b)) e->state = runs ? e->state | kRuns : e->state & ~kRuns;
}

void World::UnregisterBehaviour(Behaviour* b) {
    const size_t i = size_t(b->m_updateIndex);
    if (b->m_updateIndex >= 0 && i < m_behaviours.size() && m_behaviours[i] == b) {
        for (uint8_t hook = 0; hook < Behaviour::kFrameHooks; ++hook)
            if (Hooked* e = FindHooked(hook, *b)) e->state = 0;
        m_behaviours[i] = nullptr;
        ++m_deadBehaviours;
    }
    b->m_updateIndex = -1;
}

void World::CompactBehaviours() {
    if (m_deadBehaviours * 2 < m_behaviours.size() || m_inUpdate || m_passes > 0) return;
    size_t kept = 0;
    for (Behaviour* b : m_behaviours)
        if (b) {
            b->m_updateIndex = int(kept);
            m_behaviours[kept++] = b;
        }
    m_behaviours.resize(kept);
    m_deadBehaviours = 0;
    // A destroyed behaviour's entries lost kHooked, so every entry kept names a live one.
    for (uint8_t hook = 0; hook < Behaviour::kFrameHooks; ++hook) {
        std::erase_if(m_hooked[hook], [](const Hooked& e) { return !(e.state & kHooked); });
        for (Hooked& e : m_hooked[hook]) e.place = uint32_t(e.behaviour->m_updateIndex);
    }
    m_hookedAt.assign(kept, {kUnlisted, kUnlisted, kUnlisted});
    for (uint8_t hook = 0; hook < Behaviour::kFrameHooks; ++hook)
        for (uint32_t k = 0; k < m_hooked[hook].size(); ++k) m_hookedAt[m_hooked[hook][k].place][hook] = k;
}

// ---- activation ----

void World::EnableBehaviour(Behaviour& b) {
    if (b.m_enableCalled) return;
    b.m_enableCalled = true;
    NoteRuns(b);
    if (!b.m_started && !b.m_pendingStart) {
        b.m_pendingStart = true;
        m_pendingStart.emplace_back(&b);
    }
    b.OnEnable();
}

void World::DisableBehaviour(Behaviour& b) {
    if (!b.m_enableCalled) return;
    b.m_enableCalled = false;
    NoteRuns(b);
    b.OnDisable();
}

void World::OnBecameActive(GameObject& root) {
    ++GameObject::s_activationStamp;
    std::vector<Ref<GameObject>> order;
    struct Mark {
        static void Run(GameObject& go, std::vector<Ref<GameObject>>& order) {
            go.m_activeInHierarchy = true;
            order.emplace_back(&go);
            for (Transform* child : go.transform()->children())
                if (child->gameObject()->m_activeSelf) Run(*child->gameObject(), order);
        }
    };
    Mark::Run(root, order);
    std::vector<Ref<Behaviour>> behaviours;
    for (auto& ref : order) {
        GameObject* go = ref.get();
        if (!go || !go->m_activeInHierarchy) continue;
        BehaviourRefs(*go, behaviours);
        for (auto& bref : behaviours) {
            Behaviour* b = bref.get();
            if (b && !b->m_awoken) {
                b->m_awoken = true;
                b->Awake();
            }
            b = bref.get();
            if (b && b->m_enabled && go->m_activeInHierarchy) EnableBehaviour(*b);
        }
    }
}

void World::OnBecameInactive(GameObject& root) {
    ++GameObject::s_activationStamp;
    std::vector<Ref<GameObject>> order;
    struct Mark {
        static void Run(GameObject& go, std::vector<Ref<GameObject>>& order) {
            if (!go.m_activeInHierarchy) return;
            go.m_activeInHierarchy = false;
            order.emplace_back(&go);
            for (Transform* child : go.transform()->children()) Run(*child->gameObject(), order);
        }
    };
    Mark::Run(root, order);
    std::vector<Ref<Behaviour>> behaviours;
    for (auto& ref : order) {
        GameObject* go = ref.get();
        if (!go) continue;
        BehaviourRefs(*go, behaviours);
        for (auto& bref : behaviours)
            if (Behaviour* b = bref.get()) {
                StopTasks(b);
                DisableBehaviour(*b);
            }
    }
}

// ---- destruction ----

void World::QueueDestroy(Object* object) {
    if (object->m_destroyRequested) return;
    object->m_destroyRequested = true;
    object->m_destroying = true;
    GameObject::NoteLookupChange();
    if (auto* go = dynamic_cast<GameObject*>(object))
        go->ForEachInHierarchy([](GameObject& g) { g.m_destroying = true; }, false);
    m_destroyQueue.emplace_back(object);
}

// A game object moved to another parent carries the destroying mark of its new place; what
// was asked for by name stays marked.
void World::RemarkDestroying(GameObject& moved) {
    Transform* parent = moved.transform()->parent();
    if (!moved.m_destroying && !(parent && parent->gameObject()->m_destroying)) return;
    GameObject::NoteLookupChange();
    moved.ForEachInHierarchy([](GameObject& g) {
        Transform* p = g.transform()->parent();
        g.m_destroying = g.m_destroyRequested || g.m_tearingDown || (p && p->gameObject()->m_destroying);
    });
}

void World::QueueDelayedDestroy(Object* object, float delaySeconds) {
    m_delayedDestroys.emplace_back(m_time.time + delaySeconds, Ref<Object>(object));
}

void World::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object))
        DestroyObjectTree(go);
    else if (auto* c = dynamic_cast<Component*>(object))
        DestroyComponent(c);
    else
        for (auto& [type, service] : m_services)
            if (service->DestroyOwned(object)) break;
}

void World::DestroyComponent(Component* c) {
    // Hooks that destroy it again (or its object, already on its way) change nothing.
    if (c->m_tearingDown || c->gameObject()->m_tearingDown) return;
    c->m_tearingDown = true;
    Ref<Component> alive(c);
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        StopTasks(b);
        if (c->gameObject()->m_activeInHierarchy) DisableBehaviour(*b);
        if (alive && b->m_awoken) b->OnDestroy();
    }
    if (!alive) return;
    GameObject* go = c->gameObject();
    auto it = std::find_if(go->m_components.begin(), go->m_components.end(), [c](auto& p) { return p.get() == c; });
    if (it != go->m_components.end()) go->m_components.erase(it);
}

void World::DestroyObjectTree(GameObject* root) {
    if (root->m_tearingDown) return;  // a hook below destroyed it again
    root->m_tearingDown = true;
    Ref<GameObject> alive(root);
    root->m_destroying = true;
    GameObject::NoteLookupChange();
    // Children first.
    std::vector<Ref<GameObject>> children;
    for (Transform* child : root->transform()->children()) children.emplace_back(child->gameObject());
    for (auto& child : children)
        if (GameObject* go = child.get()) DestroyObjectTree(go);
    if (!alive) return;
    std::vector<Ref<Behaviour>> behaviours;
    BehaviourRefs(*root, behaviours);
    for (auto& bref : behaviours)
        if (Behaviour* b = bref.get()) {
            StopTasks(b);
            if (root->m_activeInHierarchy) DisableBehaviour(*b);
        }
    for (auto& bref : behaviours)
        if (Behaviour* b = bref.get(); b && b->m_awoken) b->OnDestroy();
    if (!alive) return;
    // Detach and delete. A child still here is one whose own destruction (further up the
    // stack) destroyed this object: it finishes as a root.
    Transform* t = root->transform();
    for (Transform* child : t->m_children) child->m_parent = nullptr;
    t->m_children.clear();
    if (Transform* parent = t->parent())
        std::erase(parent->m_children, t);
    else if (root->m_scene)
        std::erase(root->m_scene->m_roots, root);
    size_t index = root->m_worldIndex;
    if (index < m_objects.size() && m_objects[index].get() == root) {
        m_objects[index].reset();
        ++m_deadObjects;
    }
}

void World::FlushDestroys() {
    for (size_t i = 0; i < m_delayedDestroys.size();) {
        if (m_delayedDestroys[i].first <= m_time.time) {
            if (Object* o = m_delayedDestroys[i].second.get()) QueueDestroy(o);
            m_delayedDestroys.erase(m_delayedDestroys.begin() + long(i));
        } else {
            ++i;
        }
    }
    while (!m_destroyQueue.empty()) {
        auto queue = std::move(m_destroyQueue);
        m_destroyQueue.clear();
        for (auto& ref : queue)
            if (Object* o = ref.get()) DestroyNow(o);
    }
    // Compact the object table once it is mostly holes, keeping creation order.
    if (m_deadObjects * 2 > m_objects.size()) {
        std::erase_if(m_objects, [](auto& p) { return !p; });
        for (size_t i = 0; i < m_objects.size(); ++i) m_objects[i]->m_worldIndex = i;
        m_deadObjects = 0;
    }
    CompactBehaviours();
}

// ---- scenes ----

Scene* World::CreateScene(const std::string& name) {
    auto scene = std::make_unique<Scene>();
    scene->m_name = name;
    scene->m_handle = NextSceneHandle();
    m_scenes.push_back(std::move(scene));
    return m_scenes.back().get();
}

Scene* World::keptScene() {
    if (!m_keptScene) {
        m_keptScene = CreateScene("DontDestroyOnLoad");
    }
    return m_keptScene;
}

bool World::SetActiveScene(Scene* scene) {
    if (!scene || !scene->m_loaded || scene == m_keptScene) return false;
    m_activeScene = scene;
    return true;
}

Scene* World::GetSceneByName(std::string_view name) const {
    for (auto& s : m_scenes)
        if (s->m_loaded && s.get() != m_keptScene && s->m_name == name) return s.get();
    return nullptr;
}

std::vector<Scene*> World::loadedScenes() const {
    std::vector<Scene*> out;
    for (auto& s : m_scenes)
        if (s->m_loaded && s.get() != m_keptScene) out.push_back(s.get());
    return out;
}

void World::MoveToKeptScene(GameObject* root) {
    Scene* kept = keptScene();
    if (root->m_scene == kept) return;
    if (root->m_scene) std::erase(root->m_scene->m_roots, root);
    root->m_scene = kept;
    kept->m_roots.push_back(root);
}

void World::UnloadSceneObjects(Scene* scene) {
    for (GameObject* go : std::vector<GameObject*>(scene->m_roots)) QueueDestroy(go);
}

void World::RemoveScene(Scene* scene) {
    UnloadSceneObjects(scene);
    scene->m_loaded = false;
    if (m_activeScene == scene) {
        m_activeScene = nullptr;
        for (auto& s : m_scenes)
            if (s->m_loaded && s.get() != m_keptScene) m_activeScene = s.get();
        if (!m_activeScene) {
            // The engine always has an active scene.
            m_activeScene = CreateScene("Untitled");
        }
    }
}

// ---- tasks ----

void Task::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("[Task] uncaught exception: ") + e.what());
    } catch (...) {
        Log::Error("[Task] uncaught exception");
    }
}

void detail::WaitAwaiter::await_suspend(std::coroutine_handle<> h) {
    TaskEntry* entry = detail::CurrentTaskEntry();
    if (!entry) {
        Log::Error("[Task] a wait outside a started task never resumes");
        return;
    }
    entry->leaf = h;
    entry->wait = std::move(state);
    entry->wait.frame = World::Current().frame();
}

namespace {
detail::WaitAwaiter MakeWait(WaitKind kind) {
    detail::WaitAwaiter w;
    w.state.kind = kind;
    return w;
}
}  // namespace

detail::WaitAwaiter NextFrame() { return MakeWait(WaitKind::NextFrame); }

detail::WaitAwaiter WaitForSeconds(double seconds) {
    auto w = MakeWait(WaitKind::Seconds);
    w.state.until = World::Current().time().time + seconds;
    return w;
}

detail::WaitAwaiter WaitForSecondsRealtime(double seconds) {
    auto w = MakeWait(WaitKind::RealSeconds);
    w.state.until = World::Current().time().realtimeSinceStartup + seconds;
    return w;
}

detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    auto w = MakeWait(WaitKind::Until);
    w.state.condition = std::move(condition);
    return w;
}

detail::WaitAwaiter WaitWhile(std::function<bool()> condition) {
    return WaitUntil([c = std::move(condition)] { return !c(); });
}

detail::WaitAwaiter WaitForEndOfFrame() { return MakeWait(WaitKind::EndOfFrame); }

detail::WaitAwaiter WaitFor(std::shared_ptr<AsyncOperation> operation) {
    auto w = MakeWait(WaitKind::Async);
    w.state.operation = std::move(operation);
    return w;
}

void AsyncOperation::Complete() {
    if (m_done) return;
    m_done = true;
    m_progress = 1;
    auto continuations = std::move(m_continuations);
    m_continuations.clear();
    for (auto& fn : continuations) fn();
}

void AsyncOperation::OnCompleted(std::function<void()> fn) {
    if (m_done)
        fn();
    else
        m_continuations.push_back(std::move(fn));
}

TaskEntry* World::StartTask(Behaviour* owner, Task task) {
    if (!task.valid()) return nullptr;
    if (!owner || !owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
        Log::Error("[Task] a task cannot start on an inactive or missing object");
        return nullptr;
    }
    auto entry = std::make_unique<TaskEntry>();
    entry->owner = owner;
    entry->root = task.Release();
    entry->leaf = entry->root;
    TaskEntry* e = entry.get();
    m_tasks.push_back(std::move(entry));
    Resume(*e);
    return e->finished ? nullptr : e;
}

void World::Resume(TaskEntry& e) {
    TaskEntry*& current = detail::CurrentTaskEntry();
    TaskEntry* previous = current;
    current = &e;
    e.running = true;
    e.wait = WaitState{};
    e.leaf.resume();
    e.running = false;
    current = previous;
    if (e.root.done() || e.finished) {
        e.root.destroy();
        e.root = {};
        e.finished = true;
    }
}

void World::StopTask(TaskEntry* entry) {
    for (auto& e : m_tasks)
        if (e.get() == entry && !e->finished) {
            e->finished = true;
            if (!e->running) {
                e->root.destroy();
                e->root = {};
            }
        }
}

void World::StopTasks(Behaviour* owner) {
    for (auto& e : m_tasks)
        if (!e->finished && e->owner.get() == owner) StopTask(e.get());
}

bool World::WaitSatisfied(const TaskEntry& e, bool endOfFrame) const {
    const WaitState& w = e.wait;
    if ((w.kind == WaitKind::EndOfFrame) != endOfFrame) return false;
    switch (w.kind) {
    case WaitKind::None:
    case WaitKind::NextFrame: return m_time.frameCount > w.frame;
    case WaitKind::Seconds: return m_time.frameCount > w.frame && m_time.time >= w.until;
    case WaitKind::RealSeconds: return m_time.frameCount > w.frame && m_time.realtimeSinceStartup >= w.until;
    case WaitKind::Until: return m_time.frameCount > w.frame && w.condition && w.condition();
    case WaitKind::EndOfFrame: return true;
    case WaitKind::Async: return !w.operation || w.operation->isDone();
    }
    return false;
}

void World::RunTasks(bool endOfFrame) {
    size_t count = m_tasks.size();  // tasks started during this pass wait for the next one
    for (size_t i = 0; i < count; ++i) {
        TaskEntry& e = *m_tasks[i];
        if (e.finished) continue;
        Behaviour* owner = e.owner.get();
        if (!owner || !owner->gameObject()->activeInHierarchy()) {
            StopTask(&e);
            continue;
        }
        if (WaitSatisfied(e, endOfFrame)) Resume(e);
    }
    std::erase_if(m_tasks, [](auto& e) { return e->finished && !e->running; });
}

// ---- timed calls, posts, tracked operations ----

std::shared_ptr<TimedCall> World::CallLater(double seconds, std::function<void()> fn, bool realtime, Object* owner) {
    auto call = std::make_shared<TimedCall>();
    call->due = (realtime ? m_time.realtimeSinceStartup : m_time.time) + seconds;
    call->realtime = realtime;
    call->fn = std::move(fn);
    call->owner = owner;
    call->hasOwner = owner != nullptr;
    m_timed.push_back(call);
    return call;
}

void World::RunTimedCalls() {
    std::vector<std::shared_ptr<TimedCall>> due;
    std::erase_if(m_timed, [&](const std::shared_ptr<TimedCall>& c) {
        if (c->cancelled || (c->hasOwner && !c->owner)) return true;
        double now = c->realtime ? m_time.realtimeSinceStartup : m_time.time;
        if (now < c->due) return false;
        due.push_back(c);
        return true;
    });
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a->due < b->due; });
    // An earlier call of the batch may have cancelled a later one or destroyed its owner.
    for (auto& c : due)
        if (!c->cancelled && !(c->hasOwner && !c->owner)) c->fn();
}

void World::Post(std::function<void()> fn) {
    std::lock_guard lock(m_postMutex);
    m_posted.push_back(std::move(fn));
    m_anyPosted.store(true, std::memory_order_release);
}

void World::RunPosted() {
    if (!m_anyPosted.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(m_postMutex);
        work.swap(m_posted);
        m_anyPosted.store(false, std::memory_order_relaxed);
    }
    for (auto& fn : work) fn();
}

void World::Track(std::shared_ptr<AsyncOperation> op, std::function<bool()> ready) {
    m_tracked.emplace_back(std::move(op), std::move(ready));
}

void World::RunTracked() {
    auto tracked = std::move(m_tracked);
    m_tracked.clear();
    for (auto& [op, ready] : tracked) {
        if (ready())
            op->Complete();
        else
            m_tracked.emplace_back(std::move(op), std::move(ready));
    }
}

// ---- the frame ----

// By place: behaviours added during the pass join it. A hook whose class does not override it
// runs Behaviour's own body once, which drops its entry (see DropHook). Out of line and on a line
// of its own: where the linker put this loop moved a frame's cost by a tenth from build to build.
template <void (Behaviour::*Hook)(), uint8_t List>
[[gnu::noinline, gnu::aligned(64)]] void World::RunPhase() {
    std::vector<Hooked>& hooked = m_hooked[List];
    ++m_passes;
    bool dropped = false;
    const Hooked* list = hooked.data();
    size_t n = hooked.size();
    for (size_t k = 0; k < n; ++k) {
        // The behaviour eight ahead (where its class's table and own first fields lie) is fetched
        // while this one runs: a large world's behaviours lie among their objects' other parts,
        // over more memory than the core's cache holds.
        if (k + 8 < n) {
            Prefetch(list[k + 8].behaviour);
            Prefetch(list[k + 8].behaviour, sizeof(Behaviour));
        }
        const Hooked entry = list[k];
        if (entry.state != kDue) [[unlikely]] {
            dropped |= !(entry.state & kHooked);
            continue;
        }
        (entry.behaviour->*Hook)();
        // The hook may have added behaviours, which join the pass.
        list = hooked.data();
        n = hooked.size();
    }
    // A pass running below this one still walks the list by place.
    if (--m_passes == 0 && dropped) EraseUnhooked(List);
}

void World::Step(float dt) {
    if (!std::isfinite(dt)) {
        // It would poison every clock for good: the frame runs, its time does not advance.
        Log::Error("[World] refused a frame time that is not a finite number (" + text::ToString(dt) + "); the frame takes no time");
        dt = 0;
    }
    if (dt < 0) dt = 0;
    TimeState& t = m_time;
    t.unscaledDeltaTime = dt;
    t.deltaTime = std::min(dt, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    t.unscaledTime += dt;
    t.realtimeSinceStartup += dt;
    ++t.frameCount;
    if (m_drivenClock) m_drivenClock->AdvanceSeconds(dt);

    RunHooks(FramePhase::Input);

    t.fixedAccumulator += t.deltaTime;
    while (t.fixedDeltaTime > 0 && t.fixedAccumulator >= t.fixedDeltaTime) {
        t.fixedAccumulator -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        RunPhase<&Behaviour::FixedUpdate, Behaviour::kFixedUpdateHook>();
        t.inFixedStep = false;
        RunHooks(FramePhase::AfterFixedStep);
    }

    m_inUpdate = true;
    if (!m_pendingStart.empty()) {
        std::vector<Ref<Behaviour>> pending;
        pending.swap(m_pendingStart);
        for (auto& ref : pending) {
            Behaviour* b = ref.get();
            if (!b) continue;
            b->m_pendingStart = false;
            if (b->m_started || !b->m_enableCalled) continue;
            b->m_started = true;
            NoteRuns(*b);
            b->Start();
        }
    }
    RunPhase<&Behaviour::Update, Behaviour::kUpdateHook>();

    RunTracked();
    RunPosted();
    RunTimedCalls();
    RunTasks(false);
    RunHooks(FramePhase::Tasks);
    RunHooks(FramePhase::Tweens);
    RunHooks(FramePhase::Navigation);
    RunHooks(FramePhase::Animation);

    RunPhase<&Behaviour::LateUpdate, Behaviour::kLateUpdateHook>();
    RunHooks(FramePhase::Layout);
    m_inUpdate = false;
    RunHooks(FramePhase::Render);

    RunTasks(true);
    FlushDestroys();
}

void Time::SetTimeScale(float scale) {
    if (!std::isfinite(scale)) {
        Log::Error("[Time] refused a time scale that is not a finite number (" + text::ToString(scale) + ")");
        return;
    }
    World::Current().time().timeScale = scale < 0 ? 0 : scale;
}

World::HookId World::AddHook(FramePhase phase, Hook hook) {
    m_hooks[size_t(phase)].push_back({++m_nextHook, std::make_unique<Hook>(std::move(hook))});
    return m_nextHook;
}

void World::RemoveHook(HookId id) {
    if (id == 0) return;
    for (auto& hooks : m_hooks)
        for (auto& entry : hooks)
            if (entry.id == id) {
                entry.id = 0;
                ++m_removedHooks;
                if (m_hookPasses == 0) SweepHooks();  // none runs: its captures go now
                return;
            }
}

void World::SweepHooks() {
    for (auto& hooks : m_hooks) std::erase_if(hooks, [](const HookEntry& e) { return e.id == 0; });
    m_removedHooks = 0;
}

void World::RunHooks(FramePhase phase) {
    auto& hooks = m_hooks[size_t(phase)];
    ++m_hookPasses;
    // Index loop over a count taken first: hooks added during the pass wait for the next one.
    for (size_t i = 0, n = hooks.size(); i < n; ++i)
        if (hooks[i].id) (*hooks[i].hook)();
    if (--m_hookPasses == 0 && m_removedHooks) SweepHooks();
}

void World::SetApplicationPaused(bool paused) {
    std::vector<Ref<Behaviour>> all;
    for (Behaviour* b : m_behaviours)
        if (b && b->m_awoken) all.emplace_back(b);
    for (auto& ref : all)
        if (Behaviour* b = ref.get(); b && b->m_enableCalled) b->OnApplicationPause(paused);
}

void World::Quit() {
    if (m_quitting) return;
    m_quitting = true;
    std::vector<Ref<Behaviour>> all;
    for (Behaviour* b : m_behaviours)
        if (b && b->m_awoken) all.emplace_back(b);
    for (auto& ref : all)
        if (Behaviour* b = ref.get()) b->OnApplicationQuit();
}

// ---- scene manager ----

namespace {
struct SceneRegistry {
    std::vector<std::pair<std::string, SceneManager::Builder>> builders;
    SceneManager::Provider provider;
};
SceneRegistry& Registry() {
    static SceneRegistry r;
    return r;
}

bool FindBuilder(std::string_view name, SceneManager::Builder& out, int& buildIndex) {
    auto& r = Registry();
    for (size_t i = 0; i < r.builders.size(); ++i)
        if (r.builders[i].first == name) {
            out = r.builders[i].second;
            buildIndex = int(i);
            return true;
        }
    buildIndex = -1;
    return r.provider && r.provider(name, out);
}

struct SceneLoadedListeners : WorldService {
    std::vector<std::pair<uint64_t, SceneManager::LoadedListener>> listeners;
    uint64_t next = 0;
};

bool FindLoadableBuilder(const std::string& name, SceneManager::Builder& out, int& buildIndex) {
    if (FindBuilder(name, out, buildIndex)) return true;
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings");
    return false;
}

}  // namespace

Scene* SceneManager::Build(const std::string& name, LoadSceneMode mode, const Builder& builder, int buildIndex) {
    World& w = World::Current();
    if (mode == LoadSceneMode::Single)
        for (Scene* s : w.loadedScenes()) w.RemoveScene(s);
    Scene* scene = w.CreateScene(name);
    scene->m_buildIndex = buildIndex;
    Scene* previousActive = w.activeScene();
    // Objects the builder creates land in the new scene.
    w.SetActiveScene(scene);
    if (builder) builder(*scene);
    if (mode == LoadSceneMode::Additive && previousActive && previousActive->isLoaded()) w.SetActiveScene(previousActive);
    // The placeholder scene made when nothing else was loaded goes with the first real load.
    for (Scene* s : w.loadedScenes())
        if (s != scene && s->name() == "Untitled" && s->rootCount() == 0 && s->buildIndex() < 0) w.RemoveScene(s);
    if (mode == LoadSceneMode::Single) w.SetActiveScene(scene);
    auto listeners = w.Service<SceneLoadedListeners>().listeners;
    for (auto& [id, listener] : listeners) listener(scene, mode);
    return scene;
}

uint64_t SceneManager::AddSceneLoaded(LoadedListener listener) {
    auto& s = World::Current().Service<SceneLoadedListeners>();
    s.listeners.emplace_back(++s.next, std::move(listener));
    return s.next;
}

void SceneManager::RemoveSceneLoaded(uint64_t id) {
    if (World* w = World::TryCurrent())
        if (auto* s = w->FindService<SceneLoadedListeners>()) std::erase_if(s->listeners, [id](const auto& e) { return e.first == id; });
}

void SceneManager::Register(const std::string& name, Builder builder) {
    auto& r = Registry();
    for (auto& [n, b] : r.builders)
        if (n == name) {
            b = std::move(builder);
            return;
        }
    r.builders.emplace_back(name, std::move(builder));
}

bool SceneManager::IsRegistered(std::string_view name) {
    Builder b;
    int index = 0;
    return FindBuilder(name, b, index);
}

void SceneManager::SetProvider(Provider provider) { Registry().provider = std::move(provider); }

void SceneManager::ClearRegistry() {
    Registry().builders.clear();
    Registry().provider = nullptr;
}

Scene* SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    Builder builder;
    int index = -1;
    if (!FindLoadableBuilder(name, builder, index)) return nullptr;
    return Build(name, mode, builder, index);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    Builder builder;
    int index = -1;
    if (!FindLoadableBuilder(name, builder, index)) return nullptr;
    auto op = std::make_shared<AsyncOperation>();
    World& w = World::Current();
    unsigned startFrame = w.frame();
    AsyncOperation* raw = op.get();
    w.Track(op, [raw, startFrame, name, mode, builder, index]() {
        unsigned frames = World::Current().frame() - startFrame;
        if (frames < 2) {
            raw->SetProgress(0.45f * float(frames));
            return false;
        }
        raw->SetProgress(0.9f);
        if (!raw->allowSceneActivation) return false;
        Build(name, mode, builder, index);
        return true;
    });
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene* scene) {
    World& w = World::Current();
    if (!scene || !scene->isLoaded() || w.loadedScenes().size() <= 1) {
        Log::Error("[SceneManager] cannot unload the scene (missing, unloaded or the last loaded one)");
        return nullptr;
    }
    w.RemoveScene(scene);
    auto op = std::make_shared<AsyncOperation>();
    unsigned startFrame = w.frame();
    w.Track(op, [startFrame] { return World::Current().frame() > startFrame; });
    return op;
}

bool SceneManager::UnloadScene(std::string_view name) {
    World& w = World::Current();
    Scene* scene = w.GetSceneByName(name);
    if (!scene || w.loadedScenes().size() <= 1) {
        Log::Error("[SceneManager] cannot unload the scene " + std::string(name) + " (not loaded, or the last loaded one)");
        return false;
    }
    w.RemoveScene(scene);
    return true;
}

bool SceneManager::CanLoad(std::string_view name) {
    Builder builder;
    int index = -1;
    return FindBuilder(name, builder, index);
}

Scene* SceneManager::GetSceneAt(int index) {
    auto scenes = World::Current().loadedScenes();
    return index >= 0 && index < int(scenes.size()) ? scenes[size_t(index)] : nullptr;
}

// ---- layers ----

int LayerMask::NameToLayer(std::string_view name) {
    auto& names = World::Current().project().layers;
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty() && names[i] == name) return int(i);
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    return layer >= 0 && layer < 32 ? World::Current().project().layers[size_t(layer)] : std::string();
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names)
        mask |= Bit(NameToLayer(n));
    return mask;
}

}  // namespace engine
