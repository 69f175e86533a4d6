#pragma once
// Particle systems and trails with their play state, advanced on the frame clock after the late
// update (scaled time times the simulation speed, or unscaled time when asked). They keep count
// of their particles and trail points; the software renderer draws neither.
//   Play: from the start when stopped, on from where it was when paused. A system emits for its
//   duration, again and again when looping; a non-looping one stops emitting then and stops
//   playing once its last particle has died. Stop with StopEmitting lets the particles die out;
//   StopEmittingAndClear removes them at once. Operations apply to the systems below as well
//   unless told otherwise.
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"
#include "engine/render/renderer.h"
#include "engine/world.h"

namespace engine {

enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };

class ParticleSystemRenderer;

class ParticleSystem : public Behaviour {
public:
    void Deserialize(const nlohmann::json& fields) override;
    ParticleSystem();
    ParticleSystem(const ParticleSystem& other);
    ~ParticleSystem() override;

    // The main module.
    float duration = 5.0f;
    bool loop = true;
    bool playOnAwake = true;
    float simulationSpeed = 1.0f;
    float startLifetime = 5.0f;
    float startDelay = 0.0f;
    int maxParticles = 1000;
    bool useUnscaledTime = false;
    // Emission per second of simulated time.
    float rateOverTime = 10.0f;

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    void Emit(int count);
    // Advances the system by t seconds at once (restarting first when asked).
    void Simulate(float t, bool withChildren = true, bool restart = true);
    bool IsAlive(bool withChildren = true) const;
    // The renderer on the system's object (its sorting layer and order), added on first need
    // when the object has none.
    ParticleSystemRenderer* renderer();

    bool isPlaying() const { return m_state == State::Playing; }
    bool isPaused() const { return m_state == State::Paused; }
    bool isStopped() const { return m_state == State::Stopped || m_state == State::Stopping; }
    bool isEmitting() const { return m_state == State::Playing && m_emitting; }
    float time() const { return m_time; }
    int particleCount() const { return int(m_ages.size()); }

    void OnEnable() override;
    // One step of the frame clock.
    void Advance(float dt);

private:
    enum class State { Stopped, Playing, Paused, Stopping };
    template <class Fn>
    void ForSystems(bool withChildren, Fn&& fn);
    void Age(float dt);
    State m_state = State::Stopped;
    bool m_emitting = false;
    float m_time = 0;
    float m_delayLeft = 0;
    float m_emitCarry = 0;
    std::vector<float> m_ages;
};

// How a particle system is drawn among the renderers (sorting layer and order).
class ParticleSystemRenderer : public Renderer {
public:
    ParticleSystemRenderer() = default;
    ParticleSystemRenderer(const ParticleSystemRenderer& other) = default;
};

// A trail of points left behind by a moving object; points fade after `time` seconds.
class TrailRenderer : public Renderer {
public:
    void Deserialize(const nlohmann::json& fields) override;
    TrailRenderer();
    TrailRenderer(const TrailRenderer& other);
    ~TrailRenderer() override;
    float time = 5.0f;
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    float minVertexDistance = 0.1f;
    bool emitting = true;
    bool autodestruct = false;
    int positionCount() const { return int(m_points.size()); }
    glm::vec3 GetPosition(int index) const;
    void Clear() { m_points.clear(); }
    void Advance(float dt);

private:
    struct Point {
        glm::vec3 position;
        float age;
    };
    std::vector<Point> m_points;
};

// The world's particle systems and trails, advanced once per frame.
class ParticleWorld : public WorldService {
public:
    ParticleWorld();
    static ParticleWorld& Get() { return World::Current().Service<ParticleWorld>(); }
    void Add(ParticleSystem* p) { m_systems.push_back(p); }
    void Remove(ParticleSystem* p) { std::erase(m_systems, p); }
    void Add(TrailRenderer* t) { m_trails.push_back(t); }
    void Remove(TrailRenderer* t) { std::erase(m_trails, t); }
    void Step();

private:
    std::vector<ParticleSystem*> m_systems;
    std::vector<TrailRenderer*> m_trails;
};

}  // namespace engine
