#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

namespace engine {

ParticleWorld::ParticleWorld() {
    World::Current().AddHook(FramePhase::Layout, [this] { Step(); });
}

void ParticleWorld::Step() {
    const TimeState& t = World::Current().time();
    for (ParticleSystem* p : std::vector<ParticleSystem*>(m_systems))
        if (p->isActiveAndEnabled() && !p->IsDestroying()) p->Advance(p->useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
    for (TrailRenderer* tr : std::vector<TrailRenderer*>(m_trails))
        if (tr->enabled() && tr->gameObject()->activeInHierarchy()) tr->Advance(t.deltaTime);
}

// ---- ParticleSystem ----

ParticleSystem::ParticleSystem() { ParticleWorld::Get().Add(this); }

ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Behaviour(o),
      duration(o.duration),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      simulationSpeed(o.simulationSpeed),
      startLifetime(o.startLifetime),
      startDelay(o.startDelay),
      maxParticles(o.maxParticles),
      useUnscaledTime(o.useUnscaledTime),
      rateOverTime(o.rateOverTime) {
    ParticleWorld::Get().Add(this);
}

ParticleSystemRenderer* ParticleSystem::renderer() {
    auto* r = GetComponent<ParticleSystemRenderer>();
    return r ? r : gameObject()->AddComponent<ParticleSystemRenderer>();
}

ParticleSystem::~ParticleSystem() {
    if (World* w = World::TryCurrent())
        if (auto* list = w->FindService<ParticleWorld>()) list->Remove(this);
}

template <class Fn>
void ParticleSystem::ForSystems(bool withChildren, Fn&& fn) {
    if (!withChildren || !gameObject()) {
        fn(*this);
        return;
    }
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::OnEnable() {
    if (playOnAwake && m_state != State::Playing) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& p) {
        if (p.m_state == State::Paused) {
            p.m_state = State::Playing;
            return;
        }
        if (p.m_state == State::Playing) return;
        if (p.m_state == State::Stopped) {
            p.m_time = 0;
            p.m_emitCarry = 0;
        }
        p.m_delayLeft = p.startDelay;
        p.m_state = State::Playing;
        p.m_emitting = true;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSystems(withChildren, [behavior](ParticleSystem& p) {
        p.m_emitting = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) p.m_ages.clear();
        p.m_state = p.m_ages.empty() ? State::Stopped : State::Stopping;
        if (p.m_state == State::Stopped) p.m_time = 0;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& p) {
        if (p.m_state == State::Playing || p.m_state == State::Stopping) p.m_state = State::Paused;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& p) {
        p.m_ages.clear();
        if (p.m_state == State::Stopping) p.m_state = State::Stopped;
    });
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && int(m_ages.size()) < maxParticles; ++i) m_ages.push_back(0.0f);
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    ForSystems(withChildren, [t, restart](ParticleSystem& p) {
        if (restart) {
            p.m_ages.clear();
            p.m_state = State::Stopped;
        }
        if (p.m_state != State::Playing) p.Play(false);
        p.Advance(t);
        p.Pause(false);  // a simulated system holds still until played
    });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (m_state == State::Playing || !m_ages.empty()) return true;
    if (!withChildren || !gameObject()) return false;
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        if (p != this && p->IsAlive(false)) return true;
    return false;
}

void ParticleSystem::Age(float dt) {
    for (float& a : m_ages) a += dt;
    std::erase_if(m_ages, [this](float a) { return a >= startLifetime; });
}

void ParticleSystem::Advance(float dt) {
    if (m_state == State::Stopped || m_state == State::Paused) return;
    dt *= simulationSpeed;
    if (m_state == State::Stopping) {
        Age(dt);
        if (m_ages.empty()) {
            m_state = State::Stopped;
            m_time = 0;
        }
        return;
    }
    if (m_delayLeft > 0) {
        float used = std::min(m_delayLeft, dt);
        m_delayLeft -= used;
        dt -= used;
        if (dt <= 0) return;
    }
    Age(dt);
    if (m_emitting) {
        float emitTime = dt;
        m_time += dt;
        if (m_time >= duration) {
            if (loop && duration > 0) {
                m_time = std::fmod(m_time, duration);
            } else {
                emitTime -= m_time - duration;
                m_time = duration;
                m_emitting = false;
            }
        }
        m_emitCarry += rateOverTime * std::max(0.0f, emitTime);
        int n = int(m_emitCarry);
        m_emitCarry -= float(n);
        Emit(n);
    }
    if (!m_emitting && m_ages.empty()) {
        m_state = State::Stopped;
        m_time = 0;
    }
}

// ---- TrailRenderer ----

TrailRenderer::TrailRenderer() { ParticleWorld::Get().Add(this); }
TrailRenderer::TrailRenderer(const TrailRenderer& o)
    : Renderer(o),
      time(o.time),
      startWidth(o.startWidth),
      endWidth(o.endWidth),
      minVertexDistance(o.minVertexDistance),
      emitting(o.emitting),
      autodestruct(o.autodestruct) {
    ParticleWorld::Get().Add(this);
}
TrailRenderer::~TrailRenderer() {
    if (World* w = World::TryCurrent())
        if (auto* list = w->FindService<ParticleWorld>()) list->Remove(this);
}

glm::vec3 TrailRenderer::GetPosition(int index) const {
    return index >= 0 && index < int(m_points.size()) ? m_points[size_t(index)].position : glm::vec3(0.0f);
}

void TrailRenderer::Advance(float dt) {
    for (auto& p : m_points) p.age += dt;
    std::erase_if(m_points, [this](const Point& p) { return p.age >= time; });
    if (emitting) {
        glm::vec3 here = transform()->position();
        if (m_points.empty() || glm::distance(m_points.back().position, here) >= minVertexDistance) m_points.push_back({here, 0.0f});
    }
    if (autodestruct && m_points.empty() && !emitting) Destroy(gameObject());
}

}  // namespace engine
