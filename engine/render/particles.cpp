/*
 * Simulates particle systems and trails and turns them into camera-facing geometry. Both kinds
 * register with ParticleWorld when constructed, and its Step advances them in the Layout phase of
 * the frame. A system ages its particles and then emits new ones, while a trail ages its points
 * and then records the object's position. Version counters are raised along the way and reported
 * by facingVersion, beside the BuildFacing methods that write the quads and ribbons. Play state is
 * a small state machine, and m_emitting is tracked apart from it.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"

namespace engine {

ParticleWorld::ParticleWorld() {
    World::Current().AddHook(FramePhase::Layout, [this] { Step(); });
}

void ParticleWorld::Step() {
    const TimeState& t = World::Current().time();
    // Loops over a copy, since constructors and destructors edit the member list and would
    // invalidate its iterators. A system created while the systems are stepping first advances in
    // the next Step.
    for (ParticleSystem* p : std::vector<ParticleSystem*>(m_systems))
        if (p->isActiveAndEnabled() && !p->IsDestroying()) p->Advance(p->useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
    for (TrailRenderer* tr : std::vector<TrailRenderer*>(m_trails))
        if (tr->enabled() && tr->gameObject()->activeInHierarchy()) tr->Advance(t.deltaTime);
}

// ---- ParticleSystem ----

ParticleSystem::ParticleSystem() { ParticleWorld::Get().Add(this); }

// Copies settings only. Particles, play state and clocks start fresh, and the copy has to register
// itself or it would never advance. A new setting must be added to this list by hand.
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
      rateOverTime(o.rateOverTime),
      bursts(o.bursts),
      startSpeed(o.startSpeed),
      startSize(o.startSize),
      startColor(o.startColor),
      gravityModifier(o.gravityModifier),
      simulationSpace(o.simulationSpace),
      shapeAngle(o.shapeAngle),
      shapeRadius(o.shapeRadius),
      colorOverLifetime{o.colorOverLifetime[0], o.colorOverLifetime[1]},
      sizeOverLifetime{o.sizeOverLifetime[0], o.sizeOverLifetime[1]},
      randomSeed(o.randomSeed) {
    ParticleWorld::Get().Add(this);
}

ParticleSystemRenderer* ParticleSystem::renderer() {
    auto* r = GetComponent<ParticleSystemRenderer>();
    return r ? r : gameObject()->AddComponent<ParticleSystemRenderer>();
}

ParticleSystem::~ParticleSystem() {
    // Looks the world and the service up without assuming that either exists, as a system may be
    // destroyed while they are going away.
    if (World* w = World::TryCurrent())
        if (auto* list = w->FindService<ParticleWorld>()) list->Remove(this);
}

template <class Fn>
void ParticleSystem::ForSystems(bool withChildren, Fn&& fn) {
    // Without a game object there is no hierarchy to search, so the call falls back to this system
    // alone. In the other case this system is reached only as part of the list.
    if (!withChildren || !gameObject()) {
        fn(*this);
        return;
    }
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::OnEnable() {
    // Passes false because each system below has its own OnEnable and playOnAwake. A paused system
    // resumes here when it is enabled again.
    if (playOnAwake && m_state != State::Playing) Play(false);
}

void ParticleSystem::Play(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& p) {
        // Resuming leaves m_emitting and the remaining delay alone, so a system paused while dying
        // out goes on dying out and does not emit again.
        if (p.m_state == State::Paused) {
            p.m_state = State::Playing;
            return;
        }
        if (p.m_state == State::Playing) return;
        // Only a full stop rewinds the clock and the random numbers. A system still in Stopping
        // keeps both and its living particles, but waits out startDelay again before it emits.
        if (p.m_state == State::Stopped) p.Restart();
        p.m_delayLeft = p.startDelay;
        p.m_state = State::Playing;
        p.m_emitting = true;
    });
}

// Ends emission at once. With particles left the system enters Stopping, and Advance finishes the
// job when the last one dies; with none left it is Stopped straight away and its clock returns to
// 0.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForSystems(withChildren, [behavior](ParticleSystem& p) {
        p.m_emitting = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear && !p.m_particles.empty()) {
            p.m_particles.clear();
            ++p.m_version;
        }
        p.m_state = p.m_particles.empty() ? State::Stopped : State::Stopping;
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
        p.m_particles.clear();
        ++p.m_version;
        // Nothing is left to wait for, so Stopping ends here. A playing system stays in its state
        // and goes on emitting.
        if (p.m_state == State::Stopping) p.m_state = State::Stopped;
    });
}

// Reseeding makes each run from the stopped state repeat the same sequence. Particles are not
// touched; removing them is up to the caller.
void ParticleSystem::Restart() {
    m_time = 0;
    m_emitCarry = 0;
    m_random = randomSeed;
}

// splitmix32: the same numbers on every machine.
float ParticleSystem::Random() {
    uint32_t z = (m_random += 0x9e3779b9u);
    z = (z ^ (z >> 16)) * 0x85ebca6bu;
    z = (z ^ (z >> 13)) * 0xc2b2ae35u;
    z ^= z >> 16;
    // Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and below 1.
    // Converting all 32 bits could round up to 1.
    return float(z >> 8) * (1.0f / 16777216.0f);
}

// Adds up to `count` particles and drops the rest once maxParticles is reached: with 990 alive and
// a limit of 1000, Emit(50) adds 10. It does not look at the play state.
void ParticleSystem::Emit(int count) {
    const bool world = simulationSpace == ParticleSystemSimulationSpace::World && transform();
    // In World space the matrix is applied once, at birth, so later movement of the object leaves
    // existing particles where they are.
    const glm::mat4 toWorld = world ? transform()->localToWorldMatrix() : glm::mat4(1.0f);
    const float spread = std::clamp(shapeAngle, 0.0f, 90.0f) * 0.017453292f;
    for (int i = 0; i < count && int(m_particles.size()) < maxParticles; ++i) {
        // A direction within the cone around +z (the whole sphere from 90 degrees).
        float around = Random() * 6.2831853f;
        // Choosing z evenly spreads directions evenly over the sphere's surface; an evenly chosen
        // angle would crowd them around the axis. At 60 degrees the cosine is 0.5, so z lies
        // between 0.5 and 1.
        float z = shapeAngle >= 90.0f ? 1.0f - 2.0f * Random() : 1.0f - Random() * (1.0f - std::cos(spread));
        float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        glm::vec3 dir(r * std::cos(around), r * std::sin(around), z);
        // Cone particles all start at the system's origin, so shapeRadius matters only for the
        // sphere. There the start point lies along the direction of flight, and particles move
        // away from the centre.
        glm::vec3 from = shapeAngle >= 90.0f ? dir * shapeRadius * Random() : glm::vec3(0.0f);
        Particle p{from, dir * startSpeed, 0.0f, startLifetime, startSize, startColor};
        if (world) {
            p.position = glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
            // w = 0 applies rotation and scale but not translation, as a velocity has no place.
            p.velocity = glm::vec3(toWorld * glm::vec4(p.velocity, 0.0f));
        }
        m_particles.push_back(p);
    }
    if (count > 0) ++m_version;
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    ForSystems(withChildren, [t, restart](ParticleSystem& p) {
        if (restart) {
            // Clearing and setting Stopped by hand makes the Play below go through Restart, so the
            // result depends on the seed and not on what ran before.
            p.m_particles.clear();
            p.m_state = State::Stopped;
        }
        if (p.m_state != State::Playing) p.Play(false);
        // The whole of t is one step, and startDelay and simulationSpeed count as in normal play.
        p.Advance(t);
        p.Pause(false);  // a simulated system holds still until played
    });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    // Playing counts as alive even with no particles yet, for example during the start delay. A
    // paused or stopping system counts only while it has particles.
    if (m_state == State::Playing || !m_particles.empty()) return true;
    if (!withChildren || !gameObject()) return false;
    // Children are asked with false because this list already covers the hierarchy; recursing
    // would visit them repeatedly.
    for (ParticleSystem* p : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
        if (p != this && p->IsAlive(false)) return true;
    return false;
}

void ParticleSystem::Age(float dt) {
    if (m_particles.empty() || dt <= 0) return;
    glm::vec3 gravity = glm::vec3(0.0f, -9.81f, 0.0f) * gravityModifier;
    // Gravity is turned into the system's own space, so that particles of a rotated or scaled
    // object still fall straight down in the world.
    if (simulationSpace == ParticleSystemSimulationSpace::Local && transform())
        gravity = glm::vec3(glm::inverse(transform()->localToWorldMatrix()) * glm::vec4(gravity, 0.0f));
    for (Particle& p : m_particles) {
        p.age += dt;
        // Velocity changes before position, so a step already includes its own gravity: from rest
        // with modifier 1 and dt 0.1, velocity becomes -0.981 and the particle drops 0.0981.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(m_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    ++m_version;
}

// The order matters: the delay is used up first, then old particles age, then new ones are
// emitted. Particles born in this step therefore start at age 0 and first move in the next one.
void ParticleSystem::Advance(float dt) {
    if (m_state == State::Stopped || m_state == State::Paused) return;
    dt *= simulationSpeed;
    if (m_state == State::Stopping) {
        Age(dt);
        if (m_particles.empty()) {
            m_state = State::Stopped;
            m_time = 0;
        }
        return;
    }
    if (m_delayLeft > 0) {
        // Only the time beyond the delay is simulated: with 0.05 left and a step of 0.08, the
        // system runs for 0.03.
        float used = std::min(m_delayLeft, dt);
        m_delayLeft -= used;
        dt -= used;
        if (dt <= 0) return;
    }
    Age(dt);
    if (m_emitting) {
        float emitTime = dt, before = m_time;
        bool wrapped = false;
        m_time += dt;
        if (m_time >= duration) {
            // At duration 5, a step of 0.3 from 4.9 wraps to 0.2. A duration of 0 takes the other
            // branch, as fmod by zero gives no number.
            if (loop && duration > 0) {
                m_time = std::fmod(m_time, duration);
                wrapped = true;
            } else {
                // Cuts the step back to the part inside the duration: 0.3 from 4.9 with duration 5
                // leaves 0.1 of emission.
                emitTime -= m_time - duration;
                m_time = duration;
                m_emitting = false;
            }
        }
        // Fractions of a particle carry over, so the rate holds at any frame length. At 10 per
        // second, a step of 0.25 gives 2.5: two now and 0.5 kept, and the next such step gives
        // three. The max guards against a duration lowered below the current time during play.
        m_emitCarry += rateOverTime * std::max(0.0f, emitTime);
        int n = int(m_emitCarry);
        m_emitCarry -= float(n);
        // The bursts of the cycle's stretch this step went through.
        for (const Burst& b : bursts)
            if (wrapped ? b.time >= before || b.time < m_time : b.time >= before && b.time < m_time) n += b.count;
        Emit(n);
    }
    // A non-looping system stays in Playing after its emission ends, until the last particle is
    // gone.
    if (!m_emitting && m_particles.empty()) {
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
    // The copy begins with no points, so it does not draw the ribbon of the trail it came from.
    ParticleWorld::Get().Add(this);
}
TrailRenderer::~TrailRenderer() {
    if (World* w = World::TryCurrent())
        if (auto* list = w->FindService<ParticleWorld>()) list->Remove(this);
}

// Index 0 is the oldest point, as new ones are appended. An index out of range gives the origin.
glm::vec3 TrailRenderer::GetPosition(int index) const {
    return index >= 0 && index < int(m_points.size()) ? m_points[size_t(index)].position : glm::vec3(0.0f);
}

void TrailRenderer::Advance(float dt) {
    // Width and colour follow age, so the ribbon changes on every step that has points, even when
    // the object stands still.
    if (!m_points.empty()) ++m_version;
    for (auto& p : m_points) p.age += dt;
    std::erase_if(m_points, [this](const Point& p) { return p.age >= time; });
    if (emitting) {
        glm::vec3 here = transform()->position();
        // Measured from the last recorded point, so slow movement adds up until it reaches the
        // minimum distance. When all points have expired, a resting trail records its place anew.
        if (m_points.empty() || glm::distance(m_points.back().position, here) >= minVertexDistance) {
            m_points.push_back({here, 0.0f});
            ++m_version;
        }
    }
    // An emitting trail is never removed here, however long it rests; emission must be off and the
    // last point expired.
    if (autodestruct && m_points.empty() && !emitting) Destroy(gameObject());
}

// ---- drawing ----

namespace {

// Appends a quad of corners a b c d (clockwise as seen) in one colour.
void AddQuad(Mesh& out, const glm::vec3 (&corners)[4], const Color& color) {
    static constexpr glm::vec2 kUv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    int base = out.vertexCount();
    for (int i = 0; i < 4; ++i) {
        out.vertices.push_back(corners[i]);
        out.uv.push_back(kUv[i]);
        out.colors.push_back(color);
    }
    // Offset by the vertices already present, so many quads can share one mesh. The two triangles
    // meet along the diagonal from corner 0 to corner 2.
    for (int i : {0, 1, 2, 2, 3, 0}) out.triangles.push_back(base + i);
}

// A lifetime of 0 or less counts as fully aged, which avoids dividing by zero.
float LifeFraction(float age, float life) { return life > 0 ? std::clamp(age / life, 0.0f, 1.0f) : 1.0f; }

}  // namespace

const ParticleSystem* ParticleSystemRenderer::system() const { return gameObject() ? gameObject()->GetComponent<ParticleSystem>() : nullptr; }

glm::mat4 ParticleSystemRenderer::toWorld() const {
    const ParticleSystem* ps = system();
    bool local = ps && ps->simulationSpace == ParticleSystemSimulationSpace::Local;
    // World-space particles were placed when emitted; applying the matrix again would move them
    // twice.
    return local && transform() ? transform()->localToWorldMatrix() : glm::mat4(1.0f);
}

uint64_t ParticleSystemRenderer::facingVersion() const {
    const ParticleSystem* ps = system();
    return ps ? ps->version() : 0;
}

void ParticleSystemRenderer::BuildFacing(const Camera& camera, Mesh& out) const {
    const ParticleSystem* ps = system();
    if (!ps) return;
    const glm::mat4 place = toWorld();
    const Transform* eye = camera.transform();
    const glm::vec3 right = eye->right(), up = eye->up();
    for (const ParticleSystem::Particle& p : ps->particles()) {
        float t = LifeFraction(p.age, p.lifetime);
        // With size 1, sizes over lifetime from 1 to 0 and an age of 2.5 out of 5, t is 0.5 and
        // half becomes 0.25. It is applied after the move to world space, so the object's scale
        // shifts the centres but does not enlarge the quads.
        float half = 0.5f * p.size * glm::mix(ps->sizeOverLifetime[0], ps->sizeOverLifetime[1], t);
        Color color = p.color * Color::Lerp(ps->colorOverLifetime[0], ps->colorOverLifetime[1], t);
        glm::vec3 c = glm::vec3(place * glm::vec4(p.position, 1.0f));
        glm::vec3 r = right * half, u = up * half;
        AddQuad(out, {c - r - u, c - r + u, c + r + u, c + r - u}, color);
    }
}

Bounds ParticleSystemRenderer::bounds() const {
    const ParticleSystem* ps = system();
    glm::vec3 at = transform() ? transform()->position() : glm::vec3(0.0f);
    // With nothing to measure, lo and hi below would stay infinite, so an empty box at the
    // object's position is returned.
    if (!ps || ps->particles().empty()) return Bounds(at, glm::vec3(0.0f));
    const glm::mat4 place = toWorld();
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (const ParticleSystem::Particle& p : ps->particles()) {
        glm::vec3 c = glm::vec3(place * glm::vec4(p.position, 1.0f));
        // Takes the larger end of the size range whatever the particle's age.
        float half = 0.5f * p.size * std::max(ps->sizeOverLifetime[0], ps->sizeOverLifetime[1]);
        lo = glm::min(lo, c - half);
        hi = glm::max(hi, c + half);
    }
    return Bounds((lo + hi) * 0.5f, hi - lo);
}

void TrailRenderer::BuildFacing(const Camera& camera, Mesh& out) const {
    // A ribbon needs two points; this also keeps the division by size() - 1 below from being one
    // by zero.
    if (m_points.size() < 2) return;
    const glm::vec3 eye = camera.transform()->position();
    // Two vertices a point, across the trail as the camera sees it.
    for (size_t i = 0; i < m_points.size(); ++i) {
        const Point& p = m_points[i];
        // The direction runs from the previous point to the next, so neighbouring segments share
        // an edge at the bend. At either end the point itself stands in for the missing neighbour.
        glm::vec3 along = m_points[std::min(i + 1, m_points.size() - 1)].position - m_points[i > 0 ? i - 1 : 0].position;
        glm::vec3 across = glm::cross(along, eye - p.position);
        float len = glm::length(across);
        // Where the trail runs straight at the camera the cross product vanishes, and the ribbon
        // narrows to nothing there.
        across = len > 1e-6f ? across / len : glm::vec3(0.0f);
        float t = LifeFraction(p.age, time);
        float half = 0.5f * glm::mix(startWidth, endWidth, t);
        Color color = Color::Lerp(startColor, endColor, t);
        out.vertices.push_back(p.position - across * half);
        out.vertices.push_back(p.position + across * half);
        float v = float(i) / float(m_points.size() - 1);
        out.uv.push_back({v, 0});
        out.uv.push_back({v, 1});
        out.colors.push_back(color);
        out.colors.push_back(color);
        if (i > 0) {
            // Indices count from 0 with no base offset, so `out` must arrive without vertices. For
            // i = 1, b is 2 and the triangles are 0, 1, 3 and 3, 2, 0.
            int b = int(2 * i);
            for (int k : {b - 2, b - 1, b + 1, b + 1, b, b - 2}) out.triangles.push_back(k);
        }
    }
}

Bounds TrailRenderer::bounds() const {
    glm::vec3 at = transform() ? transform()->position() : glm::vec3(0.0f);
    if (m_points.empty()) return Bounds(at, glm::vec3(0.0f));
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (const Point& p : m_points) {
        lo = glm::min(lo, p.position);
        hi = glm::max(hi, p.position);
    }
    float half = 0.5f * std::max(startWidth, endWidth);
    // Grows the box by the wider half-width on each side: points spanning 3 along x at width 1
    // give a size of 4 in x and 1 in y.
    return Bounds((lo + hi) * 0.5f, hi - lo + 2.0f * half);
}

}  // namespace engine
