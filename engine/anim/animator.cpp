/*
 * Runs an animator controller as a state machine over named parameters and turns its layers into
 * one blended pose per step. Rebind builds m_params and m_layers to match the controller's
 * parameters and layers index for index, and the other methods rely on that pairing. Callers
 * change parameters by name or force a state with Play and CrossFadeInFixedTime; Step then
 * advances time, picks transitions and mixes the clips. Deserialize just sets the controller, so
 * the runtime state appears once OnEnable calls Rebind.
 */
#include "engine/anim/animator.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"
#include "engine/log.h"

namespace engine {

namespace {

AnimationWorld& AnimatorWorld() { return World::Current().Service<AnimationWorld>(); }

const char* ParamTypeName(AnimatorControllerParameterType t) {
    switch (t) {
    case AnimatorControllerParameterType::Float: return "Float";
    case AnimatorControllerParameterType::Int: return "Int";
    case AnimatorControllerParameterType::Bool: return "Bool";
    case AnimatorControllerParameterType::Trigger: return "Trigger";
    }
    return "?";
}

}  // namespace

// Hashes byte by byte in 32-bit unsigned arithmetic, where overflow wraps by definition. The
// unsigned char loop variable matters: a signed one would sign-extend bytes above 127 and change
// the hash. The result may be negative as an int; "a" gives 0xE40C292C, for example.
int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return int(h);
}

// An info returned by a failed lookup keeps both hashes at 0, so ordinary names do not match it.
bool AnimatorStateInfo::IsName(std::string_view name) const {
    int h = Animator::StringToHash(name);
    return h == shortNameHash || h == fullPathHash;
}

// The copy shares an inline controller through m_owned, which therefore lives until its last
// animator drops it. Parameter values, layer progress and m_bind are not copied; the copy gets its
// own when it is enabled.
Animator::Animator(const Animator& o)
    : Behaviour(o), speed(o.speed), updateMode(o.updateMode), m_controller(o.m_controller), m_owned(o.m_owned) {}

// Both lookups can yield null, so an animator destroyed without a current world or animation
// service skips the removal. Otherwise it must go, since OnEnable registered the bare this
// pointer.
Animator::~Animator() {
    if (World* w = World::TryCurrent())
        if (auto* anim = w->FindService<AnimationWorld>()) anim->Remove(this);
}

// Enabling restarts the state machine: parameter values and state times from before a disable are
// replaced by the defaults.
void Animator::OnEnable() {
    AnimatorWorld().Add(this);
    Rebind();
}

void Animator::OnDisable() { AnimatorWorld().Remove(this); }

void Animator::SetRuntimeAnimatorController(AnimatorController* controller) {
    m_controller = controller;
    // The inline controller is released unless it is the very one being set again; dropping it
    // then would free the object m_controller was just given.
    if (!controller || controller != m_owned.get()) m_owned.reset();
    // Step hands m_bind to the mixer, and it starts empty for the new controller. A plain Rebind
    // leaves it as it is.
    m_bind.Clear();
    Rebind();
}

void Animator::Rebind() {
    m_params.clear();
    m_layers.clear();
    AnimatorController* c = m_controller.get();
    if (!c) return;
    // All three slots are filled whatever the parameter's type; the type later decides which one
    // is read. Triggers use the bool slot, so a trigger with a true default starts out set.
    for (const auto& p : c->parameters) m_params.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    for (const auto& l : c->layers) {
        Layer state;
        // A layer without states gets -1, which Step skips and Info answers with a default result.
        state.current = l.states.empty() ? -1 : l.defaultState;
        m_layers.push_back(state);
    }
}

// Finds the value slot by walking the controller's parameters, whose index is also the index into
// m_params. The type must match exactly, so SetBool on a trigger warns and gets null, which
// setters ignore and getters turn into false or zero. With duplicate names the first one decides.
const Animator::Param* Animator::FindParam(std::string_view name, AnimatorControllerParameterType type, const char* what) const {
    AnimatorController* c = m_controller.get();
    if (!c) {
        Log::Warning(std::string("Animator is not playing an AnimatorController (") + what + " " + std::string(name) + ")");
        return nullptr;
    }
    for (size_t i = 0; i < c->parameters.size() && i < m_params.size(); ++i) {
        if (c->parameters[i].name != name) continue;
        if (c->parameters[i].type != type) {
            Log::Warning("Parameter '" + std::string(name) + "' is a " + ParamTypeName(c->parameters[i].type) + ", not a " + ParamTypeName(type) + ".");
            return nullptr;
        }
        return &m_params[i];
    }
    Log::Warning("Parameter '" + std::string(name) + "' does not exist.");
    return nullptr;
}

// Reuses the const lookup; casting the const away is valid because this overload is called on a
// non-const animator.
Animator::Param* Animator::FindParam(std::string_view name, AnimatorControllerParameterType type, const char* what) {
    return const_cast<Param*>(static_cast<const Animator*>(this)->FindParam(name, type, what));
}

void Animator::SetBool(std::string_view name, bool value) {
    if (Param* p = FindParam(name, AnimatorControllerParameterType::Bool, "SetBool")) p->b = value;
}
bool Animator::GetBool(std::string_view name) const {
    const Param* p = FindParam(name, AnimatorControllerParameterType::Bool, "GetBool");
    return p && p->b;
}
void Animator::SetTrigger(std::string_view name) {
    if (Param* p = FindParam(name, AnimatorControllerParameterType::Trigger, "SetTrigger")) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (Param* p = FindParam(name, AnimatorControllerParameterType::Trigger, "ResetTrigger")) p->b = false;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (Param* p = FindParam(name, AnimatorControllerParameterType::Float, "SetFloat")) p->f = value;
}
float Animator::GetFloat(std::string_view name) const {
    const Param* p = FindParam(name, AnimatorControllerParameterType::Float, "GetFloat");
    return p ? p->f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (Param* p = FindParam(name, AnimatorControllerParameterType::Int, "SetInteger")) p->i = value;
}
int Animator::GetInteger(std::string_view name) const {
    const Param* p = FindParam(name, AnimatorControllerParameterType::Int, "GetInteger");
    return p ? p->i : 0;
}

std::string Animator::GetLayerName(int layer) const {
    if (!m_controller || layer < 0 || layer >= layerCount()) return {};
    return m_controller->layers[size_t(layer)].name;
}

// Every index is checked here, so callers may pass -1 for a state and get a default info. The
// length is the clip's when the state has one, else the state's own.
AnimatorStateInfo Animator::Info(int layer, int state, float time) const {
    AnimatorStateInfo info;
    if (!m_controller || layer < 0 || layer >= int(m_controller->layers.size())) return info;
    const AnimatorControllerLayer& l = m_controller->layers[size_t(layer)];
    if (state < 0 || state >= int(l.states.size())) return info;
    const AnimatorStateDef& s = l.states[size_t(state)];
    info.shortNameHash = StringToHash(s.name);
    info.fullPathHash = StringToHash(l.name + "." + s.name);
    info.normalizedTime = time;
    info.length = s.Length();
    info.speed = s.speed;
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= int(m_layers.size())) return {};
    return Info(layer, m_layers[size_t(layer)].current, m_layers[size_t(layer)].time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= int(m_layers.size()) || m_layers[size_t(layer)].next < 0) return {};
    return Info(layer, m_layers[size_t(layer)].next, m_layers[size_t(layer)].nextTime);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < int(m_layers.size()) && m_layers[size_t(layer)].next >= 0;
}

// Accepts the hash of either the plain state name or "Layer.State", the same two forms IsName
// knows.
bool Animator::HasState(int layer, int stateHash) const {
    if (!m_controller || layer < 0 || layer >= layerCount()) return false;
    const AnimatorControllerLayer& l = m_controller->layers[size_t(layer)];
    for (const auto& s : l.states)
        if (StringToHash(s.name) == stateHash || StringToHash(l.name + "." + s.name) == stateHash) return true;
    return false;
}

// Returns the layer and stores the state's index in stateIndex; both are -1 on failure. A negative
// layer searches all of them in order and takes the first match. Only plain state names are
// compared, not "Layer.State" paths.
int Animator::LayerOf(std::string_view state, int layer, int& stateIndex) const {
    stateIndex = -1;
    if (!m_controller) return -1;
    for (int i = 0; i < int(m_controller->layers.size()); ++i) {
        if (layer >= 0 && i != layer) continue;
        stateIndex = m_controller->layers[size_t(i)].FindState(state);
        if (stateIndex >= 0) return i;
    }
    Log::Warning("Animator.Play: state " + std::string(state) + " could not be found");
    return -1;
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
    int index = -1;
    int l = LayerOf(state, layer, index);
    // m_layers is checked apart from the controller because it stays empty until Rebind has run,
    // even if the name was found.
    if (l < 0 || l >= int(m_layers.size())) return;
    Layer& ls = m_layers[size_t(l)];
    ls.current = index;
    // The default argument is minus infinity, meaning no time was given, so it becomes the start
    // of the state.
    ls.time = std::isinf(normalizedTime) ? 0.0f : normalizedTime;
    // Drops a blend in progress; otherwise Step would carry on with it and replace the state just
    // entered.
    ls.next = -1;
}

void Animator::CrossFadeInFixedTime(std::string_view state, float duration, int layer) {
    int index = -1;
    int l = LayerOf(state, layer, index);
    if (l < 0 || l >= int(m_layers.size())) return;
    Begin(m_layers[size_t(l)], index, duration);
}

// A duration of zero or less switches at once, which keeps the blend weight in Step from dividing
// by zero. Otherwise current stays in place while next fades in, and a blend already under way has
// its target replaced and its clock restarted.
void Animator::Begin(Layer& l, int to, float duration) {
    if (duration <= 0) {
        l.current = to;
        l.time = 0;
        l.next = -1;
        return;
    }
    l.next = to;
    l.nextTime = 0;
    l.elapsed = 0;
    l.duration = duration;
}

// Tests one condition against the live value. Ints are compared as floats, and bools and triggers
// count as 1 or 0. A condition naming an unknown parameter is false, which blocks its transition.
// The controller must not be null; Step has checked that.
bool Animator::Holds(const AnimatorCondition& c) const {
    const AnimatorController* ctl = m_controller.get();
    for (size_t i = 0; i < ctl->parameters.size() && i < m_params.size(); ++i) {
        if (ctl->parameters[i].name != c.parameter) continue;
        const Param& p = m_params[i];
        float v = ctl->parameters[i].type == AnimatorControllerParameterType::Float ? p.f
                  : ctl->parameters[i].type == AnimatorControllerParameterType::Int ? float(p.i)
                                                                                     : (p.b ? 1.0f : 0.0f);
        switch (c.mode) {
        case AnimatorConditionMode::If: return p.b;
        case AnimatorConditionMode::IfNot: return !p.b;
        case AnimatorConditionMode::Greater: return v > c.threshold;
        case AnimatorConditionMode::Less: return v < c.threshold;
        case AnimatorConditionMode::Equals: return v == c.threshold;
        case AnimatorConditionMode::NotEqual: return v != c.threshold;
        }
    }
    return false;
}

void Animator::Step(float dt) {
    AnimatorController* ctl = m_controller.get();
    // Layers are paired by index below, so nothing runs until Rebind has built matching state.
    if (!ctl || m_layers.size() != ctl->layers.size()) return;
    // The animator's speed scales state times and blend time alike: at speed 2 a 1 second
    // transition takes half a second of incoming dt.
    dt *= speed;
    PoseMixer mixer;
    for (size_t li = 0; li < m_layers.size(); ++li) {
        Layer& l = m_layers[li];
        const AnimatorControllerLayer& def = ctl->layers[li];
        if (l.current < 0) continue;
        // Moves a normalised time on and returns its old value for the exit time test. With dt
        // 0.5, state speed 1 and length 2, t grows by 0.25. A state of zero length stays put
        // instead of dividing by zero.
        auto advance = [&](int state, float& t) {
            const AnimatorStateDef& s = def.states[size_t(state)];
            float len = s.Length();
            float before = t;
            if (len > 0) t += dt * s.speed / len;
            return before;
        };
        float before = advance(l.current, l.time);
        if (l.next >= 0) {
            advance(l.next, l.nextTime);
            l.elapsed += dt;
            // The finished blend hands over nextTime, so the new state goes on from where it had
            // got to. No transition is looked for in this step.
            if (l.elapsed >= l.duration) {
                l.current = l.next;
                l.time = l.nextTime;
                l.next = -1;
            }
        } else {
            // Transitions from any state first, then the current state's own.
            for (int pass = 0; pass < 2 && l.next < 0; ++pass) {
                for (const AnimatorStateTransition& tr : def.transitions) {
                    // Pass 0 keeps transitions from any state that do not lead to the current one;
                    // pass 1 keeps those that start in the current state.
                    if (pass == 0 ? tr.from != -1 || tr.to == l.current : tr.from != l.current) continue;
                    if (tr.hasExitTime) {
                        bool loop = def.states[size_t(l.current)].loop;
                        // In a looping state an exit time below 1 is passed once per loop, when
                        // the floor of the shifted time rises: with exit time 0.75, going from 1.7
                        // to 1.8 moves the floor from 0 to 1. The equality covers a step that
                        // starts exactly on it. In the other cases the test stays true once
                        // reached, so conditions may be met later.
                        bool passed = loop && tr.exitTime < 1.0f
                                          ? std::floor(l.time - tr.exitTime) > std::floor(before - tr.exitTime) || before == tr.exitTime
                                          : l.time >= tr.exitTime;
                        if (!passed) continue;
                    }
                    // All conditions must hold; with an empty list the transition starts as soon
                    // as the exit time, if any, allows.
                    bool ok = true;
                    for (const auto& c : tr.conditions) ok = ok && Holds(c);
                    if (!ok) continue;
                    // Triggers are cleared after the whole list has held, so a transition that
                    // fails on another condition leaves them set.
                    for (const auto& c : tr.conditions)
                        for (size_t i = 0; i < ctl->parameters.size() && i < m_params.size(); ++i)
                            if (ctl->parameters[i].name == c.parameter && ctl->parameters[i].type == AnimatorControllerParameterType::Trigger)
                                m_params[i].b = false;
                    Begin(l, tr.to, tr.duration);
                    break;
                }
            }
        }
        // The pose of this layer: the current state, blended towards the next one.
        auto sample = [&](int state, float t, float weight) {
            const AnimatorStateDef& s = def.states[size_t(state)];
            if (!s.clip || weight <= 0) return;
            float len = s.clip->length;
            float local = s.loop ? WrappedTime(WrapMode::Loop, t * len, len) : WrappedTime(WrapMode::ClampForever, t * len, len);
            mixer.Add(*s.clip, local, weight, transform());
        };
        // With 0.1 of 0.4 seconds elapsed the next state weighs 0.25 and the current one 0.75.
        // Outside a blend the current state has full weight.
        float w = l.next >= 0 && l.duration > 0 ? std::min(1.0f, l.elapsed / l.duration) : 0.0f;
        sample(l.current, l.time, 1.0f - w);
        if (l.next >= 0) sample(l.next, l.nextTime, w);
    }
    // One mixer gathers the samples of all layers, so the pose is applied once, after the loop.
    mixer.Apply(&m_bind);
}

void Animator::Deserialize(const nlohmann::json& f) {
    speed = f.value("speed", speed);
    // Out-of-range numbers are clamped into the enum, so 7 becomes 2, UnscaledTime.
    updateMode = AnimatorUpdateMode(std::clamp(f.value("updateMode", int(updateMode)), 0, 2));
    auto it = f.find("controller");
    if (it == f.end()) return;
    if (it->is_string()) {
        m_controller = static_cast<AnimatorController*>(ResolveBuildAsset(it->get<std::string>(), AssetType::Of<AnimatorController>()));
        if (!m_controller) Log::Warning("[Animator] no animator controller " + it->get<std::string>());
    } else if (it->is_object()) {
        // A controller written inline has no other owner here, so m_owned keeps it alive while
        // m_controller points to it.
        m_owned = std::make_shared<AnimatorController>();
        ReadAnimatorController(*it, *m_owned, [](std::string_view name) {
            return static_cast<AnimationClip*>(ResolveBuildAsset(name, AssetType::Of<AnimationClip>()));
        });
        m_controller = m_owned.get();
    }
}

namespace {
// The flag exists for its initialiser, which registers the component type during static
// initialisation.
const bool g_animatorType = [] {
    ComponentTypes::Register<Animator>("Animator");
    return true;
}();
}  // namespace

}  // namespace engine
