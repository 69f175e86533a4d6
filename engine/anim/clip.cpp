/*
 * Reads clips and controllers from JSON and evaluates curves at a given time. The readers turn
 * names into enum values and state indices and leave out malformed entries with a warning or
 * silently, so that later code can index without checking again. Evaluation relies on what they
 * establish: curve times ascend and match the values one for one, and events stay sorted by time.
 * Both readers append to the lists of the object they fill, so they expect a fresh one.
 */
#include "engine/anim/clip.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/json_read.h"
#include "engine/log.h"

namespace engine {

// "Clamp" and "Once" are one mode. Unknown names fall back to Default without a warning.
WrapMode ParseWrapMode(std::string_view name) {
    if (name == "Once" || name == "Clamp") return WrapMode::Once;
    if (name == "Loop") return WrapMode::Loop;
    if (name == "PingPong") return WrapMode::PingPong;
    if (name == "ClampForever") return WrapMode::ClampForever;
    return WrapMode::Default;
}

// Finds the pair of keys around t by binary search, which needs ascending times. An empty curve
// gives zeros.
glm::vec4 AnimationCurve::Evaluate(float t) const {
    if (times.empty()) return glm::vec4(0.0f);
    if (t <= times.front()) return values.front();
    if (t >= times.back()) return values.back();
    // The two returns above leave t strictly inside the range, so i is at least 1 and within
    // bounds. For times 0, 1, 3 and t = 2, i is 2 and f is 0.5. Where two inner keys share a time,
    // the later one applies from that time on, which makes a jump.
    size_t i = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    float t0 = times[i - 1], t1 = times[i];
    // An on/off value has no halfway, so the earlier key holds until the next one is reached.
    if (property == Property::Active) return values[i - 1];
    float f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0f;
    return values[i - 1] + (values[i] - values[i - 1]) * f;
}

// Inserts after events of the same time, so the list stays sorted and simultaneous events keep the
// order they were added in.
void AnimationClip::AddEvent(AnimationEvent e) {
    auto at = std::upper_bound(events.begin(), events.end(), e.time, [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(at, std::move(e));
}

// Poses the object directly at full weight, without an animator and with no bind pose passed to
// the mixer. The time is in seconds and is wrapped by the clip's own mode.
void AnimationClip::SampleAnimation(GameObject* go, float time) const {
    if (!go) return;
    PoseMixer mixer;
    mixer.Add(*this, WrappedTime(wrapMode, time, length), 1.0f, go->transform());
    mixer.Apply(nullptr);
}

// The first match wins, so a later state of the same name cannot be reached by name.
int AnimatorControllerLayer::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

namespace {

// The value returned for an unknown name is a mere filler; callers must look at ok first.
AnimationCurve::Property ParseProperty(std::string_view name, bool& ok) {
    ok = true;
    if (name == "localPosition") return AnimationCurve::Property::LocalPosition;
    if (name == "localRotation") return AnimationCurve::Property::LocalRotation;
    if (name == "localEulerAngles") return AnimationCurve::Property::LocalEulerAngles;
    if (name == "localScale") return AnimationCurve::Property::LocalScale;
    if (name == "active") return AnimationCurve::Property::Active;
    if (name == "canvasGroupAlpha") return AnimationCurve::Property::CanvasGroupAlpha;
    ok = false;
    return AnimationCurve::Property::LocalPosition;
}

}  // namespace

void ReadAnimationClip(const nlohmann::json& j, AnimationClip& clip) {
    clip.length = NumberOr(j, "length", 0.0f);
    clip.frameRate = NumberOr(j, "frameRate", 30.0f);
    clip.wrapMode = ParseWrapMode(j.value("wrapMode", std::string("Default")));
    clip.legacy = j.value("legacy", true);
    for (const auto& e : j.value("events", nlohmann::json::array())) {
        AnimationEvent ev;
        ev.time = NumberOr(e, "time", 0.0f);
        ev.functionName = e.value("function", std::string());
        ev.stringParameter = e.value("parameter", std::string());
        ev.floatParameter = NumberOr(e, "floatParameter", 0.0f);
        ev.intParameter = NumberOr(e, "intParameter", 0);
        clip.AddEvent(std::move(ev));
    }
    for (const auto& c : j.value("curves", nlohmann::json::array())) {
        AnimationCurve curve;
        curve.path = c.value("path", std::string());
        bool ok = false;
        curve.property = ParseProperty(c.value("property", std::string()), ok);
        if (!ok) {
            Log::Warning("[AnimationClip] " + clip.name() + ": unknown animated property " + c.value("property", std::string()));
            continue;
        }
        for (const auto& k : c.value("keys", nlohmann::json::array())) {
            // k[0] is read as the time below, so anything but a non-empty array is skipped.
            if (!k.is_array() || k.empty()) continue;
            // Components a key leaves out keep these defaults: [0.5, 1] becomes time 0.5 with the
            // value (1, 0, 0, 1). Numbers beyond the fourth are ignored.
            glm::vec4 v(0.0f, 0.0f, 0.0f, 1.0f);
            for (size_t i = 1; i < k.size() && i <= 4; ++i) v[int(i - 1)] = NumberAs<float>(k[i], "key");
            curve.times.push_back(NumberAs<float>(k[0], "key time"));
            curve.values.push_back(v);
        }
        // Evaluate searches these times by bisection, so an unsorted curve would give wrong
        // values. Equal neighbouring times count as sorted.
        if (!std::is_sorted(curve.times.begin(), curve.times.end())) {
            Log::Warning("[AnimationClip] " + clip.name() + ": keys out of order on " + curve.path + "; the curve is left out");
            continue;
        }
        // A curve whose keys were all missing or skipped is dropped here.
        if (!curve.times.empty()) clip.curves.push_back(std::move(curve));
    }
}

void ReadAnimatorController(const nlohmann::json& j, AnimatorController& controller,
                            const std::function<AnimationClip*(std::string_view)>& resolveClip) {
    for (const auto& p : j.value("parameters", nlohmann::json::array())) {
        AnimatorControllerParameter param;
        param.name = p.value("name", std::string());
        std::string type = p.value("type", std::string("Bool"));
        param.type = type == "Float"     ? AnimatorControllerParameterType::Float
                     : type == "Int"     ? AnimatorControllerParameterType::Int
                     : type == "Trigger" ? AnimatorControllerParameterType::Trigger
                                         : AnimatorControllerParameterType::Bool;
        // A boolean sets the bool default alone. A number sets both the float and the int, which
        // is cut towards zero: 2.7 gives 2.
        if (auto d = p.find("default"); d != p.end()) {
            if (d->is_boolean()) param.defaultBool = d->get<bool>();
            if (d->is_number()) {
                param.defaultFloat = d->get<float>();
                param.defaultInt = int(d->get<double>());
            }
        }
        controller.parameters.push_back(std::move(param));
    }
    for (const auto& l : j.value("layers", nlohmann::json::array())) {
        AnimatorControllerLayer layer;
        layer.name = l.value("name", std::string("Base Layer"));
        for (const auto& s : l.value("states", nlohmann::json::array())) {
            AnimatorStateDef state;
            state.name = s.value("name", std::string());
            state.length = s.value("length", 1.0f);
            state.speed = s.value("speed", 1.0f);
            state.loop = s.value("loop", false);
            std::string clipName = s.value("clip", std::string());
            if (!clipName.empty()) {
                // Calling an empty std::function would throw, hence the test. A state whose clip
                // is not found is kept and runs on its own length.
                state.clip = resolveClip ? resolveClip(clipName) : nullptr;
                if (!state.clip) Log::Warning("[AnimatorController] " + controller.name() + ": no clip " + clipName);
            }
            layer.states.push_back(std::move(state));
        }
        // States must be read before this point and before the transitions, since both look up
        // names in layer.states. A missing or unknown default gives -1, raised to 0, the first
        // state.
        layer.defaultState = std::max(0, layer.FindState(l.value("defaultState", std::string())));
        for (const auto& t : l.value("transitions", nlohmann::json::array())) {
            AnimatorStateTransition tr;
            std::string from = t.value("from", std::string("Any"));
            tr.from = from == "Any" ? -1 : layer.FindState(from);
            tr.to = layer.FindState(t.value("to", std::string()));
            // -1 stands both for "Any" and for a failed lookup, so the name itself tells them
            // apart. Dropping such transitions matters because the animator uses tr.to as an index
            // unchecked.
            if ((tr.from < 0 && from != "Any") || tr.to < 0) {
                Log::Warning("[AnimatorController] " + controller.name() + ": a transition names a missing state");
                continue;
            }
            tr.hasExitTime = t.value("hasExitTime", false);
            tr.exitTime = t.value("exitTime", 1.0f);
            tr.duration = t.value("duration", 0.0f);
            for (const auto& c : t.value("conditions", nlohmann::json::array())) {
                AnimatorCondition cond;
                cond.parameter = c.value("parameter", std::string());
                std::string mode = c.value("mode", std::string("If"));
                // An unrecognised mode is read as If.
                cond.mode = mode == "IfNot"      ? AnimatorConditionMode::IfNot
                            : mode == "Greater"  ? AnimatorConditionMode::Greater
                            : mode == "Less"     ? AnimatorConditionMode::Less
                            : mode == "Equals"   ? AnimatorConditionMode::Equals
                            : mode == "NotEqual" ? AnimatorConditionMode::NotEqual
                                                 : AnimatorConditionMode::If;
                cond.threshold = c.value("threshold", 0.0f);
                tr.conditions.push_back(std::move(cond));
            }
            // File order is kept and is also the priority: within a pass, the animator takes the
            // first transition that qualifies.
            layer.transitions.push_back(std::move(tr));
        }
        controller.layers.push_back(std::move(layer));
    }
}

}  // namespace engine
