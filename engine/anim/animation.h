#pragma once
// Legacy clip animation: an Animation component holds clip states (in clip order) and plays,
// cross-fades and queues them; a state machine (Animator) runs a controller of states and
// transitions. Both advance in the animation phase of every frame (after navigation, before the
// late update) on the scaled frame time, and pose their objects from the clips' curves.
//
// Weights: each state has a weight and a layer. Higher layers take their share first (their
// weights, scaled down to 1 when they sum above it); lower layers share what is left, so a
// higher layer at full weight covers every lower one. Whatever weight no state takes keeps the
// pose the object had before it was animated.
//
// Events: a state passing an event's time (each loop, in either direction) sends it to every
// AnimationEventHandler on the animated object.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/clip.h"
#include "engine/object.h"
#include "engine/world.h"

namespace engine {

class Animation;
class Animator;

enum class PlayMode { StopSameLayer = 0, StopAll = 4 };
enum class QueueMode { CompleteOthers = 0, PlayNow = 2 };
enum class AnimationBlendMode { Blend = 0, Additive = 1 };

class AnimationEventHandler {
public:
    virtual ~AnimationEventHandler() = default;
    virtual void OnAnimationEvent(const AnimationEvent& event) = 0;
};

// Where an object's animated values stood before animation took them over.
class BindPose {
public:
    glm::vec4 Get(Transform* target, AnimationCurve::Property property);
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        Ref<Transform> target;
        AnimationCurve::Property property;
        glm::vec4 value;
    };
    std::vector<Entry> m_entries;
};

// Weighted clip samples of one frame, written to their targets at once.
class PoseMixer {
public:
    void Add(const AnimationClip& clip, float localTime, float weight, Transform* root);
    // Writes the blended values; the weight missing to 1 comes from bind (when given).
    void Apply(BindPose* bind);

private:
    struct Slot {
        Transform* target;
        AnimationCurve::Property property;  // rotation curves of both forms share one slot
        glm::vec4 sum{0.0f};
        glm::quat rotation{0.0f, 0.0f, 0.0f, 0.0f};
        float weight = 0;
    };
    std::vector<Slot> m_slots;
};

// The clip time a state's time maps to under its wrap mode.
float WrappedTime(WrapMode mode, float time, float length);

class AnimationState : public Object {
public:
    AnimationClip* clip() const { return m_clip.get(); }
    float time = 0;  // seconds, not wrapped: a looping state's time keeps growing
    float speed = 1;
    float weight = 0;
    int layer = 0;
    WrapMode wrapMode = WrapMode::Default;
    AnimationBlendMode blendMode = AnimationBlendMode::Blend;
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    float length() const { return m_clip ? m_clip->length : 0.0f; }
    float normalizedTime() const { return length() > 0 ? time / length() : 0.0f; }
    void SetNormalizedTime(float t) { SetTime(t * length()); }
    void SetTime(float t);
    float normalizedSpeed() const { return length() > 0 ? speed / length() : 0.0f; }
    // The clip's own wrap mode when the state says Default.
    WrapMode EffectiveWrapMode() const;
    // Queued copies answer to the name of the state they copy.
    const std::string& baseName() const { return m_baseName; }

private:
    friend class Animation;
    Ref<AnimationClip> m_clip;
    std::string m_baseName;
    bool m_enabled = false;
    float m_targetWeight = 0;
    float m_fadeRate = 0;   // weight per second towards the target; 0: no fade running
    bool m_stopAtZero = false;
    bool m_fresh = true;    // events at the state's start time still fire
    // Queued copies: waiting for the others to complete, and what to do when it starts.
    bool m_queued = false;
    bool m_waiting = false;
    float m_queuedFade = 0;
    PlayMode m_queuedMode = PlayMode::StopSameLayer;
};

class Animation : public Behaviour {
public:
    Animation() = default;
    Animation(const Animation& other);  // the clips and settings; states start stopped
    ~Animation() override;

    AnimationClip* clip() const { return m_clip.get(); }
    void SetClip(AnimationClip* clip) { m_clip = clip; }
    bool playAutomatically = true;
    WrapMode wrapMode = WrapMode::Default;  // given to states added from now on

    bool isPlaying() const;
    bool IsPlaying(std::string_view name) const;
    bool Play(PlayMode mode = PlayMode::StopSameLayer);  // the default clip
    bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
    void CrossFade(std::string_view name, float fadeLength = 0.3f, PlayMode mode = PlayMode::StopSameLayer);
    void Blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = 0.3f);
    // A copy of the state that starts (cross-fading in) once every other state has stopped, or
    // at once with PlayNow; it goes away when it stops.
    AnimationState* CrossFadeQueued(std::string_view name, float fadeLength = 0.3f, QueueMode queue = QueueMode::CompleteOthers,
                                    PlayMode mode = PlayMode::StopSameLayer);
    AnimationState* PlayQueued(std::string_view name, QueueMode queue = QueueMode::CompleteOthers,
                               PlayMode mode = PlayMode::StopSameLayer);
    // Stops playing states (rewinding them); states that are not playing keep their time.
    void Stop();
    void Stop(std::string_view name);
    void Rewind();
    void Rewind(std::string_view name);
    // Poses the object from the playing states now, without advancing them.
    void Sample();

    void AddClip(AnimationClip* clip, const std::string& name);
    void RemoveClip(std::string_view name);
    void RemoveClip(AnimationClip* clip);
    int GetClipCount() const;
    AnimationState* GetState(std::string_view name) const;
    AnimationState* operator[](std::string_view name) const { return GetState(name); }
    // Every state, in clip order, queued copies last.
    std::vector<AnimationState*> states() const;

    // One animation step (the world's animation phase runs it).
    void Step(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    AnimationState* Find(std::string_view name) const;
    void StopState(AnimationState& s);
    void StopOthers(const AnimationState& keep, PlayMode mode, float fadeLength);
    void StartQueued(AnimationState& s);
    void FireEvents(AnimationState& s, float from, float to);
    void Pose();

    Ref<AnimationClip> m_clip;
    std::vector<std::shared_ptr<AnimationClip>> m_ownedClips;  // clips described inline in a template
    std::vector<std::unique_ptr<AnimationState>> m_states;
    BindPose m_bind;
};

// Runs the animation phase over the world's enabled Animation and Animator components.
class AnimationWorld : public WorldService {
public:
    AnimationWorld();
    void Add(Animation* a);
    void Remove(Animation* a);
    void Add(Animator* a);
    void Remove(Animator* a);
    void Step();

private:
    std::vector<Animation*> m_animations;
    std::vector<Animator*> m_animators;
    World::HookId m_hook = 0;
};

}  // namespace engine
