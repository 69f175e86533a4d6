#pragma once
// Animation clips and state machine controllers, and their asset forms:
//   *.anim  {length, frameRate, wrapMode: "Default" | "Once" | "Loop" | "PingPong" | "ClampForever",
//            legacy, events: [{time, function, parameter, floatParameter, intParameter}],
//            curves: [{path, property, keys: [[time, v0, v1, ...], ...]}]}
//           property: "localPosition" (x y z), "localRotation" (x y z w), "localEulerAngles"
//           (degrees), "localScale" (x y z), "active" (0 or 1) or "canvasGroupAlpha" (the alpha
//           of the target's CanvasGroup); path: a child path from the animated object ("" for
//           the object itself). Keys are interpolated linearly.
//   *.controller {parameters: [{name, type: "Bool" | "Trigger" | "Float" | "Int", default}],
//            layers: [{name, defaultState, states: [{name, clip, length, speed, loop}],
//                      transitions: [{from (a state or "Any"), to, conditions:
//                          [{parameter, mode: "If" | "IfNot" | "Greater" | "Less" | "Equals" | "NotEqual",
//                            threshold}], hasExitTime, exitTime, duration (seconds)}]}]}
//           A state's clip names a clip of the same source; without one the state has "length".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/object.h"

namespace engine {

enum class WrapMode { Default = 0, Once = 1, Clamp = 1, Loop = 2, PingPong = 4, ClampForever = 8 };
WrapMode ParseWrapMode(std::string_view name);

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

struct AnimationCurve {
    enum class Property { LocalPosition, LocalRotation, LocalEulerAngles, LocalScale, Active, CanvasGroupAlpha };
    std::string path;
    Property property = Property::LocalPosition;
    std::vector<float> times;  // ascending
    std::vector<glm::vec4> values;
    // Linear between keys, held before the first and after the last ("active" steps).
    glm::vec4 Evaluate(float time) const;
};

class AnimationClip : public Object {
public:
    float length = 0;
    float frameRate = 30;
    WrapMode wrapMode = WrapMode::Default;
    bool legacy = true;
    std::vector<AnimationEvent> events;  // by time
    std::vector<AnimationCurve> curves;
    void AddEvent(AnimationEvent e);
    // Poses the object (and its children named by the curves) as the clip does at time.
    void SampleAnimation(GameObject* go, float time) const;
};

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Bool;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

struct AnimatorStateTransition {
    int from = -1;  // a state index; -1 for any state
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalised time of the source state
    float duration = 0.0f;  // seconds
};

struct AnimatorStateDef {
    std::string name;
    Ref<AnimationClip> clip;
    float length = 1.0f;  // used without a clip
    float speed = 1.0f;
    bool loop = false;
    float Length() const { return clip ? clip->length : length; }
};

struct AnimatorControllerLayer {
    std::string name = "Base Layer";
    int defaultState = 0;
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorStateTransition> transitions;
    int FindState(std::string_view name) const;
};

class AnimatorController : public Object {
public:
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;
};

// Reading the asset forms; resolveClip finds a clip of the same source by name (may be empty).
void ReadAnimationClip(const nlohmann::json& j, AnimationClip& clip);
void ReadAnimatorController(const nlohmann::json& j, AnimatorController& controller,
                            const std::function<AnimationClip*(std::string_view)>& resolveClip);

}  // namespace engine
