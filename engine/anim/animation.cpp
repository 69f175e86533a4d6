/*
 * Plays clips on an object by keeping a list of states, each with its own time, weight and layer,
 * and blending their curves into one pose per frame. AnimationWorld hooks the animation phase and
 * steps the components that OnEnable registered. A step moves the fades, advances time, fires the
 * events passed on the way and only then poses the object, stops finished states and starts a
 * waiting queued copy. Posing goes through PoseMixer, which gathers weighted samples per target
 * and property, and BindPose, which remembers the values from before animation to fill any weight
 * the states leave open.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/assets/template.h"
#include "engine/log.h"
#include "engine/maths.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {

AnimationWorld& Anim() { return World::Current().Service<AnimationWorld>(); }

// The vector form holds x, y, z, w, while the glm::quat constructor takes w first, so the two
// conversions must stay a matched pair.
glm::vec4 QuatAsVec(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat VecAsQuat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }

// Euler and quaternion curves drive the same local rotation. Mapping both to one key lets them
// blend in one slot and share one bind entry instead of overwriting each other.
AnimationCurve::Property SlotProperty(AnimationCurve::Property p) {
    return p == AnimationCurve::Property::LocalEulerAngles ? AnimationCurve::Property::LocalRotation : p;
}

// Packs a property the way the mixer sums it: vectors in xyz, single values in x, and active as 1
// or 0. An object without a CanvasGroup reads as alpha 1.
glm::vec4 CurrentValue(Transform* t, AnimationCurve::Property p) {
    switch (p) {
    case AnimationCurve::Property::LocalPosition: return glm::vec4(t->localPosition(), 0.0f);
    case AnimationCurve::Property::LocalRotation:
    case AnimationCurve::Property::LocalEulerAngles: return QuatAsVec(t->localRotation());
    case AnimationCurve::Property::LocalScale: return glm::vec4(t->localScale(), 0.0f);
    case AnimationCurve::Property::Active: return glm::vec4(t->gameObject()->activeSelf() ? 1.0f : 0.0f);
    case AnimationCurve::Property::CanvasGroupAlpha: {
        auto* group = t->gameObject()->GetComponent<CanvasGroup>();
        return glm::vec4(group ? group->alpha() : 1.0f);
    }
    }
    return glm::vec4(0.0f);
}

// The clip a template field names: a clip of the asset source, or an inline clip description.
std::shared_ptr<AnimationClip> ClipFromField(const nlohmann::json& f, Ref<AnimationClip>& named) {
    // A string sets named and returns null, since the asset source provides that clip. An object
    // returns a new clip that the caller must keep alive. Any other JSON type leaves both null.
    named = nullptr;
    if (f.is_string()) {
        named = static_cast<AnimationClip*>(ResolveBuildAsset(f.get<std::string>(), AssetType::Of<AnimationClip>()));
        if (!named) Log::Warning("[Animation] no animation clip " + f.get<std::string>());
        return nullptr;
    }
    if (!f.is_object()) return nullptr;
    auto clip = std::make_shared<AnimationClip>();
    clip->SetName(f.value("name", std::string("clip")));
    ReadAnimationClip(f, *clip);
    return clip;
}

}  // namespace

// ---- poses ----

glm::vec4 BindPose::Get(Transform* target, AnimationCurve::Property property) {
    // The first request for a target and property captures its current value, and later requests
    // return that same value. The first call therefore has to come before animation writes the
    // property, or an animated value would be kept as the rest pose.
    for (auto& e : m_entries)
        if (e.target.get() == target && e.property == property) return e.value;
    glm::vec4 v = CurrentValue(target, property);
    m_entries.push_back({Ref<Transform>(target), property, v});
    return v;
}

float WrappedTime(WrapMode mode, float time, float length) {
    // A clip without length has only time 0, and returning early keeps a zero length out of the
    // wrapping below.
    if (length <= 0) return 0;
    // With length 2 and time 3.5, Loop gives 1.5, PingPong gives 0.5 on its way back, and the
    // other modes hold the end at 2.
    switch (mode) {
    case WrapMode::Loop: return Mathf::Repeat(time, length);
    case WrapMode::PingPong: return Mathf::PingPong(time, length);
    default: return Mathf::Clamp(time, 0.0f, length);
    }
}

// Adds one clip's sample to the slots without touching any object. Weight is counted per slot, so
// a property that only one of several blended clips animates ends below 1, and Apply fills the gap
// from the bind pose.
void PoseMixer::Add(const AnimationClip& clip, float localTime, float weight, Transform* root) {
    if (weight <= 0 || !root) return;
    for (const AnimationCurve& curve : clip.curves) {
        // Curve paths are relative to the animated object, and an empty path means the object
        // itself. A path that finds nothing is skipped and adds no weight.
        Transform* target = curve.path.empty() ? root : root->Find(curve.path);
        if (!target) continue;
        if (curve.property == AnimationCurve::Property::CanvasGroupAlpha && !target->gameObject()->GetComponent<CanvasGroup>()) continue;
        AnimationCurve::Property prop = SlotProperty(curve.property);
        auto it = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot& s) { return s.target == target && s.property == prop; });
        if (it == m_slots.end()) {
            m_slots.push_back(Slot{target, prop});
            it = m_slots.end() - 1;
        }
        glm::vec4 v = curve.Evaluate(localTime);
        if (prop == AnimationCurve::Property::LocalRotation) {
            // Euler angles become a quaternion before they are summed, because averaging raw
            // angles from either side of a full turn would swing the long way round.
            glm::quat q = curve.property == AnimationCurve::Property::LocalEulerAngles ? Quaternions::Euler(glm::vec3(v))
                                                                                       : glm::normalize(VecAsQuat(v));
            // q and -q are the same rotation but cancel when added. Flipping q towards the sum so
            // far keeps the blend on the shorter arc.
            if (it->weight > 0 && glm::dot(it->rotation, q) < 0) q = -q;
            it->rotation = it->rotation + q * weight;
        } else {
            it->sum += v * weight;
        }
        it->weight += weight;
    }
}

// Turns the sums into final values and empties the mixer for reuse. Example: a clip value of 8 at
// weight 0.25 leaves a sum of 2; with a bind value of 4 the missing 0.75 adds 3, so 5 is written.
// Without a bind pose, 2 / 0.25 gives back 8. A slot total above 1 is also evened out by the
// division.
void PoseMixer::Apply(BindPose* bind) {
    for (Slot& s : m_slots) {
        if (s.weight <= 0) continue;
        float rest = 1.0f - s.weight;
        // Read before the first write, so the untaken weight keeps the pose from before.
        glm::vec4 base = bind ? bind->Get(s.target, s.property) : glm::vec4(0.0f);
        // The bind value is read above even when no weight is missing, so it is already captured
        // when a later fade lowers the weight. The small threshold ignores rounding left over from
        // weights that should sum to 1.
        if (bind && rest > 1e-6f) {
            if (s.property == AnimationCurve::Property::LocalRotation) {
                glm::quat q = VecAsQuat(base);
                if (glm::dot(s.rotation, q) < 0) q = -q;
                s.rotation = s.rotation + q * rest;
            } else {
                s.sum += base * rest;
            }
            s.weight = 1.0f;
        }
        Transform* t = s.target;
        switch (s.property) {
        case AnimationCurve::Property::LocalPosition: {
            glm::vec3 p = glm::vec3(s.sum) / s.weight;
            if (p != t->localPosition()) t->SetLocalPosition(p);
            break;
        }
        case AnimationCurve::Property::LocalRotation:
        case AnimationCurve::Property::LocalEulerAngles: {
            // The weighted sum of quaternions is not of unit length. Normalizing replaces the
            // division by weight that the other properties use.
            glm::quat q = glm::normalize(s.rotation);
            if (q != t->localRotation()) t->SetLocalRotation(q);
            break;
        }
        case AnimationCurve::Property::LocalScale: {
            glm::vec3 v = glm::vec3(s.sum) / s.weight;
            if (v != t->localScale()) t->SetLocalScale(v);
            break;
        }
        case AnimationCurve::Property::Active:
            // Active cannot be blended, so the larger share decides: on at 0.6 against off at 0.4
            // gives 0.6 and stays on. An even split also counts as on.
            t->gameObject()->SetActive(s.sum.x / s.weight >= 0.5f);
            break;
        case AnimationCurve::Property::CanvasGroupAlpha: {
            auto* group = t->gameObject()->GetComponent<CanvasGroup>();
            const float a = s.sum.x / s.weight;
            if (group && a != group->alpha()) group->SetAlpha(a);
            break;
        }
        }
    }
    m_slots.clear();
}

// ---- states ----

void AnimationState::SetEnabled(bool enabled) {
    m_enabled = enabled;
    // Marks the coming step as the first, so events lying exactly on the start time fire. This
    // happens even if the state was already enabled, which is why callers check m_enabled first.
    if (enabled) m_fresh = true;
}

void AnimationState::SetTime(float t) {
    time = t;
    m_fresh = true;
}

WrapMode AnimationState::EffectiveWrapMode() const {
    if (wrapMode != WrapMode::Default) return wrapMode;
    // The result can still be Default when the clip does not choose a mode either; Step then ends
    // the state like Once, and WrappedTime clamps.
    return m_clip ? m_clip->wrapMode : WrapMode::Default;
}

// ---- Animation ----

Animation::Animation(const Animation& other)
    : Behaviour(other), playAutomatically(other.playAutomatically), wrapMode(other.wrapMode), m_clip(other.m_clip),
      m_ownedClips(other.m_ownedClips) {
    // Queued copies are left behind, so the new list holds none and AddClip appends at its end.
    // That is what makes back() the state just added. Inline clips are shared through m_ownedClips
    // and outlive either component.
    for (const auto& s : other.m_states) {
        if (s->m_queued || !s->clip()) continue;
        AddClip(s->clip(), s->name());
        AnimationState* copy = m_states.back().get();
        copy->wrapMode = s->wrapMode;
        copy->layer = s->layer;
        copy->speed = s->speed;
        copy->blendMode = s->blendMode;
    }
}

Animation::~Animation() {
    // Uses the lookups that may return null, since a component can be destroyed when no world or
    // animation service is there.
    if (World* w = World::TryCurrent())
        if (auto* anim = w->FindService<AnimationWorld>()) anim->Remove(this);
}

void Animation::Awake() {}

void Animation::OnEnable() {
    Anim().Add(this);
    if (playAutomatically && m_clip) Play();
}

// Only stops the stepping. States keep their enabled flag, time and weight, so they stand still
// while the component is off.
void Animation::OnDisable() { Anim().Remove(this); }

// Skips queued copies, so playing by name acts on the original state; GetState can also return a
// copy by its full name.
AnimationState* Animation::Find(std::string_view name) const {
    for (auto& s : m_states)
        if (!s->m_queued && s->name() == name) return s.get();
    return nullptr;
}

AnimationState* Animation::GetState(std::string_view name) const {
    for (auto& s : m_states)
        if (s->name() == name) return s.get();
    return nullptr;
}

std::vector<AnimationState*> Animation::states() const {
    std::vector<AnimationState*> out;
    for (auto& s : m_states) out.push_back(s.get());
    return out;
}

int Animation::GetClipCount() const {
    return int(std::count_if(m_states.begin(), m_states.end(), [](const auto& s) { return !s->m_queued; }));
}

void Animation::AddClip(AnimationClip* clip, const std::string& name) {
    if (!clip) return;
    if (AnimationState* s = Find(name)) {  // same name: the new clip replaces the old
        // Only the clip is swapped; time, weight, layer and wrap mode carry on, even in the middle
        // of playing.
        s->m_clip = clip;
        return;
    }
    auto s = std::make_unique<AnimationState>();
    s->SetName(name);
    s->m_baseName = name;
    s->m_clip = clip;
    s->wrapMode = wrapMode;
    auto firstQueued = std::find_if(m_states.begin(), m_states.end(), [](const auto& x) { return x->m_queued; });
    m_states.insert(firstQueued, std::move(s));
}

void Animation::RemoveClip(std::string_view name) {
    // Matching the base name removes queued copies together with their original. The default clip
    // in m_clip is untouched, so Play without a name adds it back.
    std::erase_if(m_states, [&](const auto& s) { return s->m_baseName == name; });
}

void Animation::RemoveClip(AnimationClip* clip) {
    std::erase_if(m_states, [&](const auto& s) { return s->clip() == clip; });
}

bool Animation::isPlaying() const {
    return std::any_of(m_states.begin(), m_states.end(), [](const auto& s) { return s->m_enabled; });
}

bool Animation::IsPlaying(std::string_view name) const {
    return std::any_of(m_states.begin(), m_states.end(), [&](const auto& s) { return s->m_enabled && s->m_baseName == name; });
}

// Clears the fade along with the weight; a leftover fade rate would move the weight again once the
// state is next enabled. Time returns to 0, so the next Play starts from the beginning.
void Animation::StopState(AnimationState& s) {
    s.m_enabled = false;
    s.weight = 0;
    s.m_fadeRate = 0;
    s.m_stopAtZero = false;
    s.SetTime(0);
}

void Animation::StopOthers(const AnimationState& keep, PlayMode mode, float fadeLength) {
    for (auto& s : m_states) {
        if (s.get() == &keep || !s->m_enabled) continue;
        if (mode == PlayMode::StopSameLayer && s->layer != keep.layer) continue;
        if (fadeLength <= 0) {
            StopState(*s);
        } else {
            // The state stays enabled while it fades, and Step stops it when its weight reaches 0.
            s->m_targetWeight = 0;
            s->m_fadeRate = 1.0f / fadeLength;
            s->m_stopAtZero = true;
        }
    }
    // An immediate stop leaves played copies with no further use. Waiting copies are also disabled
    // but have yet to run, and keep may be a copy that is about to be enabled, so both are spared.
    if (fadeLength <= 0) std::erase_if(m_states, [&](const auto& s) { return s->m_queued && !s->m_enabled && !s->m_waiting && s.get() != &keep; });
}

bool Animation::Play(PlayMode mode) {
    if (!m_clip) return false;
    // The default clip may have been set without being added, so its state is created on demand
    // under the clip's own name.
    if (!Find(m_clip->name())) AddClip(m_clip.get(), m_clip->name());
    return Play(m_clip->name(), mode);
}

bool Animation::Play(std::string_view name, PlayMode mode) {
    AnimationState* s = Find(name);
    if (!s) {
        Log::Warning("The animation state " + std::string(name) + " could not be played because it couldn't be found!");
        return false;
    }
    StopOthers(*s, mode, 0);
    // A state that is already playing continues from its current time; enabling it again would
    // mark it fresh and could repeat an event on that time.
    if (!s->m_enabled) s->SetEnabled(true);
    s->weight = 1;
    s->m_targetWeight = 1;
    s->m_fadeRate = 0;
    s->m_stopAtZero = false;
    return true;
}

void Animation::CrossFade(std::string_view name, float fadeLength, PlayMode mode) {
    AnimationState* s = Find(name);
    if (!s) {
        Log::Warning("The animation state " + std::string(name) + " could not be played because it couldn't be found!");
        return;
    }
    if (fadeLength <= 0) {
        Play(name, mode);
        return;
    }
    // A stopped state fades in from 0, while a playing one continues from its current weight, so
    // reversing a fade half way causes no jump.
    if (!s->m_enabled) {
        s->SetEnabled(true);
        s->weight = 0;
    }
    s->m_targetWeight = 1;
    // The rate covers a full 0 to 1 change in fadeLength: 0.5 seconds gives 2 per second, so a
    // state already at 0.5 arrives after 0.25 seconds.
    s->m_fadeRate = 1.0f / fadeLength;
    s->m_stopAtZero = false;
    StopOthers(*s, mode, fadeLength);
}

void Animation::Blend(std::string_view name, float targetWeight, float fadeLength) {
    AnimationState* s = Find(name);
    if (!s) return;
    if (!s->m_enabled) {
        s->SetEnabled(true);
        s->weight = 0;
    }
    s->m_targetWeight = targetWeight;
    // Blend leaves the other states alone, and a state blended to 0 stays enabled: its time runs
    // on, but it neither poses nor fires events.
    s->m_stopAtZero = false;
    if (fadeLength <= 0) {
        s->weight = targetWeight;
        s->m_fadeRate = 0;
    } else {
        s->m_fadeRate = 1.0f / fadeLength;
    }
}

AnimationState* Animation::CrossFadeQueued(std::string_view name, float fadeLength, QueueMode queue, PlayMode mode) {
    AnimationState* s = Find(name);
    if (!s) {
        Log::Warning("The animation state " + std::string(name) + " could not be played because it couldn't be found!");
        return nullptr;
    }
    auto copy = std::make_unique<AnimationState>();
    copy->SetName(std::string(name) + " - Queued Clone");
    copy->m_baseName = s->m_baseName;
    copy->m_clip = s->m_clip;
    copy->time = s->time;
    copy->speed = s->speed;
    copy->layer = s->layer;
    copy->wrapMode = s->wrapMode;
    copy->blendMode = s->blendMode;
    copy->m_queued = true;
    copy->m_waiting = true;
    copy->m_queuedFade = fadeLength;
    copy->m_queuedMode = mode;
    AnimationState* raw = copy.get();
    // Copies go to the end, so the first waiting one found by Step is the one queued longest.
    m_states.push_back(std::move(copy));
    if (queue == QueueMode::PlayNow) StartQueued(*raw);
    return raw;
}

AnimationState* Animation::PlayQueued(std::string_view name, QueueMode queue, PlayMode mode) {
    return CrossFadeQueued(name, 0.0f, queue, mode);
}

void Animation::StartQueued(AnimationState& s) {
    // Cleared first, so that Step does not pick this copy again. StopOthers may erase other copies
    // from m_states, so callers must not go on iterating over the list afterwards.
    s.m_waiting = false;
    if (s.m_queuedFade <= 0) {
        StopOthers(s, s.m_queuedMode, 0);
        s.SetEnabled(true);
        s.weight = 1;
        return;
    }
    s.SetEnabled(true);
    s.weight = 0;
    s.m_targetWeight = 1;
    s.m_fadeRate = 1.0f / s.m_queuedFade;
    StopOthers(s, s.m_queuedMode, s.m_queuedFade);
}

void Animation::Stop() {
    for (auto& s : m_states)
        if (s->m_enabled) StopState(*s);
    // Drops waiting copies too, so nothing queued starts after a full stop.
    std::erase_if(m_states, [](const auto& s) { return s->m_queued; });
}

void Animation::Stop(std::string_view name) {
    for (auto& s : m_states)
        if (s->m_baseName == name && s->m_enabled) StopState(*s);
    std::erase_if(m_states, [&](const auto& s) { return s->m_queued && s->m_baseName == name; });
}

void Animation::Rewind() {
    for (auto& s : m_states) s->SetTime(0);
}

void Animation::Rewind(std::string_view name) {
    for (auto& s : m_states)
        if (s->m_baseName == name) s->SetTime(0);
}

void Animation::Sample() { Pose(); }

// Collects the events between two unwrapped times, then sends them in the order they were passed.
// Everything is gathered before the first handler runs, because handlers may change the states,
// the components or the clip.
void Animation::FireEvents(AnimationState& s, float from, float to) {
    AnimationClip* clip = s.clip();
    if (!clip || clip->events.empty() || clip->length <= 0 || s.weight <= 0) return;
    if (from == to && !s.m_fresh) return;
    const bool forward = to >= from;
    const float lo = std::min(from, to), hi = std::max(from, to), len = clip->length;
    // Events on the starting time fire only on a state's first step.
    auto inRange = [&](float t) { return t == from ? s.m_fresh : t >= lo && t <= hi; };
    std::vector<std::pair<float, const AnimationEvent*>> due;
    WrapMode mode = s.EffectiveWrapMode();
    if (mode == WrapMode::Loop || mode == WrapMode::PingPong) {
        // Walks each period the step touches. For Loop with length 2, moving from 1.9 to 4.1
        // covers k = 0 to 2; an event at 0.5 lies at 0.5, 2.5 and 4.5, and only 2.5 is in range.
        float period = mode == WrapMode::Loop ? len : 2 * len;
        for (int k = int(std::floor(lo / period)); k <= int(std::floor(hi / period)); ++k)
            for (const AnimationEvent& e : clip->events) {
                float base = float(k) * period;
                if (inRange(base + e.time)) due.emplace_back(base + e.time, &e);
                // PingPong passes an event again on the way back: with length 2, an event at 0.5
                // also lies at 3.5. At the far end both times coincide, so e.time < len keeps that
                // event from being listed twice.
                if (mode == WrapMode::PingPong && e.time < len && inRange(base + 2 * len - e.time)) due.emplace_back(base + 2 * len - e.time, &e);
            }
    } else {
        for (const AnimationEvent& e : clip->events)
            if (inRange(e.time)) due.emplace_back(e.time, &e);
    }
    if (due.empty()) return;
    // Backward playback passes later events first. The stable sort keeps clip order for events on
    // the same time.
    std::stable_sort(due.begin(), due.end(), [&](const auto& a, const auto& b) { return forward ? a.first < b.first : a.first > b.first; });
    std::vector<Ref<Component>> receivers;
    for (auto& c : gameObject()->components())
        if (dynamic_cast<AnimationEventHandler*>(c.get())) receivers.emplace_back(c.get());
    Ref<AnimationClip> keep(clip);
    for (auto& [t, e] : due) {
        if (!keep) return;  // a handler unloaded the clip
        // The copy stays valid for the remaining receivers even if one of them unloads the clip.
        AnimationEvent copy = *e;
        for (auto& r : receivers)
            if (auto* h = dynamic_cast<AnimationEventHandler*>(r.get())) {
                try {
                    h->OnAnimationEvent(copy);
                } catch (const std::exception& ex) {
                    Log::Error("[Animation] event " + copy.functionName + " failed: " + ex.what());
                }
            }
    }
}

void Animation::Step(float dt) {
    std::vector<AnimationState*> finished;
    // Raw pointers: handlers that add or remove states take effect from the next step.
    std::vector<Ref<AnimationState>> playing;
    for (auto& s : m_states)
        if (s->m_enabled) playing.emplace_back(s.get());
    for (auto& ref : playing) {
        AnimationState* s = ref.get();
        if (!s || !s->m_enabled) continue;
        // Fades move before events fire, so a state starting from weight 0 already has some weight
        // when its first events are checked.
        if (s->m_fadeRate > 0) {
            float step = s->m_fadeRate * dt;
            // The margin absorbs rounding. With a fade of 0.3 and steps of 0.1, about a third is
            // left before the third step; a distance a hair above the step would otherwise cost
            // one more frame.
            if (std::fabs(s->m_targetWeight - s->weight) <= step * 1.0001f) {
                s->weight = s->m_targetWeight;
                s->m_fadeRate = 0;
                if (s->m_stopAtZero && s->weight <= 0) {
                    finished.push_back(s);
                    continue;
                }
            } else {
                s->weight += s->weight < s->m_targetWeight ? step : -step;
            }
        }
        float from = s->time;
        s->time += dt * s->speed;
        FireEvents(*s, from, s->time);
        // A handler may have removed this state, so it must not be touched before this check.
        if (!ref) continue;
        s->m_fresh = false;
        if (s->EffectiveWrapMode() == WrapMode::Once || s->EffectiveWrapMode() == WrapMode::Default) {
            float len = s->length();
            // Reverse playback ends at 0 instead of at the clip's length. Loop, PingPong and the
            // other modes do not end by time.
            if (s->speed >= 0 ? s->time >= len : s->time <= 0) finished.push_back(s);
        }
    }
    // Posing comes before the finished states are stopped, so their last frame is shown; StopState
    // would already have reset their weight and time.
    Pose();
    // Compares addresses without following them, since a handler may have deleted a state after it
    // was listed.
    for (AnimationState* s : finished)
        if (std::any_of(m_states.begin(), m_states.end(), [&](const auto& x) { return x.get() == s; })) StopState(*s);
    std::erase_if(m_states, [](const auto& s) { return s->m_queued && !s->m_enabled && !s->m_waiting; });
    // The first waiting copy starts once nothing else plays.
    for (auto& s : m_states) {
        if (!s->m_waiting) continue;
        bool othersPlaying = std::any_of(m_states.begin(), m_states.end(), [&](const auto& x) { return x.get() != s.get() && x->m_enabled; });
        if (!othersPlaying) StartQueued(*s);
        // Leaving the loop here is required as well as intended: StartQueued can erase entries
        // from the list being iterated.
        break;
    }
}

void Animation::Pose() {
    std::vector<AnimationState*> active;
    for (auto& s : m_states)
        if (s->m_enabled && s->weight > 0 && s->clip()) active.push_back(s.get());
    // With nothing to blend, the object keeps its last written pose; the bind pose is not
    // restored.
    if (active.empty()) return;
    std::stable_sort(active.begin(), active.end(), [](AnimationState* a, AnimationState* b) { return a->layer > b->layer; });
    PoseMixer mixer;
    float remaining = 1.0f;
    // Hands out weight layer by layer. A state of weight 0.25 on layer 1 leaves 0.75; two states
    // of weight 1 on layer 0 are scaled by 0.5 and get 0.375 each, which adds up to 1.
    for (size_t i = 0; i < active.size() && remaining > 0;) {
        size_t j = i;
        float sum = 0;
        while (j < active.size() && active[j]->layer == active[i]->layer) sum += active[j++]->weight;
        float scale = sum > 1.0f ? 1.0f / sum : 1.0f;
        for (size_t k = i; k < j; ++k) {
            AnimationState* s = active[k];
            mixer.Add(*s->clip(), WrappedTime(s->EffectiveWrapMode(), s->time, s->length()), s->weight * scale * remaining, transform());
        }
        remaining -= std::min(sum, 1.0f) * remaining;
        i = j;
    }
    mixer.Apply(&m_bind);
}

void Animation::Deserialize(const nlohmann::json& f) {
    playAutomatically = f.value("playAutomatically", playAutomatically);
    // Read before the clips, because AddClip copies the component's wrap mode into each new state.
    wrapMode = ParseWrapMode(f.value("wrapMode", std::string("Default")));
    auto take = [&](const nlohmann::json& field) -> AnimationClip* {
        Ref<AnimationClip> named;
        std::shared_ptr<AnimationClip> owned = ClipFromField(field, named);
        if (owned) {
            // The list keeps inline clips alive; the states and m_clip refer to them without
            // owning them.
            m_ownedClips.push_back(owned);
            return owned.get();
        }
        return named.get();
    };
    if (auto it = f.find("clips"); it != f.end() && it->is_array())
        for (const auto& c : *it)
            if (AnimationClip* clip = take(c)) AddClip(clip, clip->name());
    if (auto it = f.find("clip"); it != f.end()) {
        AnimationClip* clip = it->is_string() ? nullptr : take(*it);
        // A string is matched against the clips just added before the asset source is asked, so
        // the default can name a clip described inline in the same template.
        if (it->is_string())
            for (auto& s : m_states)
                if (s->clip() && s->clip()->name() == it->get<std::string>()) clip = s->clip();
        if (!clip && it->is_string()) clip = take(*it);
        if (clip) {
            m_clip = clip;
            if (!Find(clip->name())) AddClip(clip, clip->name());
        }
    }
}

// ---- the phase ----

AnimationWorld::AnimationWorld() {
    m_hook = World::Current().AddHook(FramePhase::Animation, [this] { Step(); });
}

void AnimationWorld::Add(Animation* a) {
    // Registering twice would step the component twice per frame and play it at double speed.
    if (std::find(m_animations.begin(), m_animations.end(), a) == m_animations.end()) m_animations.push_back(a);
}
void AnimationWorld::Remove(Animation* a) { std::erase(m_animations, a); }
void AnimationWorld::Add(Animator* a) {
    if (std::find(m_animators.begin(), m_animators.end(), a) == m_animators.end()) m_animators.push_back(a);
}
void AnimationWorld::Remove(Animator* a) { std::erase(m_animators, a); }

void AnimationWorld::Step() {
    const TimeState& t = World::Current().time();
    // Works on a copy of the list, because event handlers can enable, disable or destroy
    // components during the loop. The Ref entries let destroyed ones be skipped.
    std::vector<Ref<Animation>> animations(m_animations.begin(), m_animations.end());
    for (auto& a : animations)
        if (a) a->Step(t.deltaTime);
    std::vector<Ref<Animator>> animators(m_animators.begin(), m_animators.end());
    for (auto& a : animators)
        if (a) a->Step(a->updateMode == AnimatorUpdateMode::UnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

namespace {
// The initializer is there for its side effect: it registers the component under its template name
// during static initialization.
const bool g_animationType = [] {
    ComponentTypes::Register<Animation>("Animation");
    return true;
}();
}  // namespace

}  // namespace engine
