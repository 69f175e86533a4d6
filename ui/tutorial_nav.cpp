/*
 * Keeps a trail of pooled cells between the town player's agent and a target. SetTarget stores the
 * target and starts Display, which loads the pool on first need, waits for it, computes the path
 * and hands its corners to LayCells. Update repeats this when the agent's transform has changed,
 * and OnDisable takes the cells back and drops the agent, which stops Update's work until the next
 * SetTarget.
 */
#include "ui/tutorial_nav.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/maths.h"
#include "resources/resource_manager.h"
#include "ui/tutorial.h"
#include "ui/world_reads.h"

namespace {
engine::Ref<TutorialNav>& Single() {
    static engine::Ref<TutorialNav> instance;
    return instance;
}
}  // namespace

TutorialNav* TutorialNav::Instance() {
    if (!Single()) Single() = engine::GameObject::Create("__TutorialNav")->AddComponent<TutorialNav>();
    return Single().get();
}

void TutorialNav::SetTarget(const std::string& prefabName, engine::Transform* target) {
    if (!target) return;
    m_prefabName = prefabName;
    // Activation comes first because Hide leaves the object inactive, and the coroutine below is
    // started on this object.
    gameObject()->SetActive(true);
    engine::NavMeshAgent* agent = UIWorldReads::TownPlayerAgent();
    if (!agent) return;
    _agent = agent;
    _target = target;
    StartCoroutine(Display(prefabName));
}

void TutorialNav::SetTarget(const std::string& prefabName, const std::string& path) {
    engine::GameObject* go = engine::GameObject::Find(path);
    if (!go) {
        engine::Log::Error("target is null.");
        return;
    }
    SetTarget(prefabName, go->transform());
}

void TutorialNav::Hide() { gameObject()->SetActive(false); }

engine::Task TutorialNav::Display(std::string prefabName) {
    // Several Display runs can wait at once while the character moves; the flag lets just one of
    // them request the pool. Once a pool exists, a different prefab name does not replace it.
    if (!_pool && !m_poolRequested) {
        m_poolRequested = true;
        engine::Ref<TutorialNav> self(this);
        ClientFramework::ResourceManager::LoadPrefabAsyncAndCreatePool(
            prefabName,
            [self](engine::Object* pool) {
                // The object may be destroyed before the load finishes, so the reference is tested
                // before its members are touched.
                if (!self) return;
                self->_pool = dynamic_cast<GameBase::GameObjectPool*>(pool);
                self->m_poolRequested = false;
            },
            PoolRootType::OTHER, false);
    }
    auto poolReady = [this] { return bool(_pool); };
    if (!poolReady()) co_await engine::WaitUntil(poolReady);
    // Checked after the wait, since the agent or the target can have gone in the meantime.
    if (!_agent || !_target) co_return;
    if (!_agent->CalculatePath(_target->position(), _navPath)) engine::Log::Warning("找不到寻路路径。");
    int n = _navPath.GetCornersNonAlloc(_corners.data(), kMaxCorners);
    LayCells(_corners.data(), n);
}

void TutorialNav::LayCells(const glm::vec3* corners, int count) {
    if (!_pool) return;
    _pool->UnSpawnAll();
    for (int k = 0; k + 1 < count; ++k) {
        glm::vec3 from = corners[k], to = corners[k + 1];
        if (ArrowHeight >= 0) from.y = to.y = ArrowHeight;
        glm::vec3 along = to - from;
        float length = glm::length(along);
        // The cell count is rounded down and the cells are spread evenly, so gaps can exceed
        // Distance: a length of 4 with Distance 1.5 gives 2 cells, at 0 and 2. A segment shorter
        // than Distance still gets one cell at its start, and the last corner gets none.
        int cells = std::max(1, int(length / Distance));
        // A zero direction has no facing: such a cell keeps no rotation.
        glm::quat facing = length > 0 ? engine::Quaternions::LookRotation(along / length, {0, 1, 0}) : glm::quat(1, 0, 0, 0);
        for (int j = 0; j < cells; ++j) _pool->Spawn(from + along * (float(j) / float(cells)), facing);
    }
}

void TutorialNav::Update() {
    if (!_agent || m_prefabName.empty() || !_agent->transform()->hasChanged()) return;
    // Cleared before laying the trail; left set, it would restart the path search every frame.
    _agent->transform()->SetHasChanged(false);
    SetTarget(m_prefabName, _target.get());
}

void TutorialNav::OnDisable() {
    if (!_pool) return;
    _pool->UnSpawnAll();
    _agent = nullptr;
}

void TutorialNav::OnDestroy() {
    if (Single().get() == this) Single() = nullptr;
    if (_pool) _pool->ClearAll(true);
}
