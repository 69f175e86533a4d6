#pragma once
// Particle systems and trails with their play state, advanced on the frame clock after the late
// update (scaled time times the simulation speed, or unscaled time when asked), and drawn as
// camera-facing quads and ribbons by their renderers.
//   Play: from the start when stopped, on from where it was when paused. A system emits for its
//   duration, again and again when looping; a non-looping one stops emitting then and stops
//   playing once its last particle has died. Stop with StopEmitting lets the particles die out;
//   StopEmittingAndClear removes them at once. Operations apply to the systems below as well
//   unless told otherwise.
//   Particles leave from the system's place in a cone around its forward direction (a sphere
//   from 90 degrees up) at the start speed, fall with gravity times its modifier and take their
//   colour and size from the start values times the over-lifetime ones. Every play from the
//   stopped state draws the same random numbers again from the system's seed.
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"
#include "engine/render/renderer.h"
#include "engine/world.h"

namespace engine {

enum class ParticleSystemStopBehavior { StopEmittingAndClear = 0, StopEmitting = 1 };
enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };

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
    // Emission per second of simulated time, and bursts at times of each cycle.
    float rateOverTime = 10.0f;
    struct Burst {
        float time;
        int count;
    };
    std::vector<Burst> bursts;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    Color startColor = Color::white();
    float gravityModifier = 0.0f;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    float shapeAngle = 25.0f;  // degrees
    float shapeRadius = 1.0f;
    // Over a particle's life, from the first value to the second, times the start values.
    Color colorOverLifetime[2] = {Color::white(), Color::white()};
    float sizeOverLifetime[2] = {1.0f, 1.0f};
    uint32_t randomSeed = 0;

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
    int particleCount() const { return int(m_particles.size()); }

    struct Particle {
        glm::vec3 position, velocity;  // in the simulation space
        float age, lifetime, size;
        Color color;
    };
    const std::vector<Particle>& particles() const { return m_particles; }
    // Grows whenever the particles change.
    uint64_t version() const { return m_version; }

    void OnEnable() override;
    // One step of the frame clock.
    void Advance(float dt);

private:
    enum class State { Stopped, Playing, Paused, Stopping };
    template <class Fn>
    void ForSystems(bool withChildren, Fn&& fn);
    void Age(float dt);
    float Random();  // 0..1
    void Restart();
    State m_state = State::Stopped;
    bool m_emitting = false;
    float m_time = 0;
    float m_delayLeft = 0;
    float m_emitCarry = 0;
    uint32_t m_random = 0;
    uint64_t m_version = 0;
    std::vector<Particle> m_particles;
};

// Draws the particle system on its object: a quad per particle facing the camera, coloured
// by the particle, through the renderer's material (sorting layer and order as any renderer).
class ParticleSystemRenderer : public Renderer {
public:
    ParticleSystemRenderer() = default;
    ParticleSystemRenderer(const ParticleSystemRenderer& other) = default;
    bool facesCamera() const override { return true; }
    void BuildFacing(const Camera& camera, Mesh& out) const override;
    uint64_t facingVersion() const override;
    Bounds bounds() const override;

private:
    const ParticleSystem* system() const;
    glm::mat4 toWorld() const;  // from the simulation space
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
    // From the newest point to the oldest.
    Color startColor = Color::white();
    Color endColor = Color::white();
    int positionCount() const { return int(m_points.size()); }
    glm::vec3 GetPosition(int index) const;
    void Clear() {
        m_points.clear();
        ++m_version;
    }
    void Advance(float dt);
    // A ribbon through the points facing the camera, its width and colour by the points' age.
    bool facesCamera() const override { return true; }
    void BuildFacing(const Camera& camera, Mesh& out) const override;
    uint64_t facingVersion() const override { return m_version; }
    Bounds bounds() const override;

private:
    struct Point {
        glm::vec3 position;
        float age;
    };
    std::vector<Point> m_points;
    uint64_t m_version = 0;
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
