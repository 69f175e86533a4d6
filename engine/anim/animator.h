#pragma once
// The animation state machine: runs a controller's layers of states and transitions on its
// parameters, advanced in the animation phase (see animation.h).
//
// Per step and layer: the current state's time advances; then, outside a transition, the first
// transition whose conditions hold (those from any state first, then the current state's; an
// exit time must have been passed in this step) starts, consuming the triggers it tested. A
// transition of duration 0 changes the state at once; a longer one blends into the next state,
// which becomes current when it ends. Transitions from any state never lead back into the
// current state.
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/animation.h"
#include "engine/anim/clip.h"
#include "engine/object.h"

namespace engine {

enum class AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

struct AnimatorStateInfo {
    int shortNameHash = 0;
    int fullPathHash = 0;  // hash of "Layer.State"
    float normalizedTime = 0;  // grows past 1 (a looping state counts its loops)
    float length = 0;
    float speed = 1;
    bool loop = false;
    int nameHash() const { return fullPathHash; }
    // True for the state's own name or its "Layer.State" path.
    bool IsName(std::string_view name) const;
};

class Animator : public Behaviour {
public:
    Animator() = default;
    Animator(const Animator& other);
    ~Animator() override;

    AnimatorController* runtimeAnimatorController() const { return m_controller.get(); }
    // Replacing the controller resets the parameters and enters each layer's default state.
    void SetRuntimeAnimatorController(AnimatorController* controller);
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    static int StringToHash(std::string_view name);

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    int parameterCount() const { return m_controller ? int(m_controller->parameters.size()) : 0; }

    int layerCount() const { return m_controller ? int(m_controller->layers.size()) : 0; }
    std::string GetLayerName(int layer) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    bool HasState(int layer, int stateHash) const;
    // Enters the state at once (layer -1: the first layer that has it), at normalizedTime when
    // given, else from its start.
    void Play(std::string_view state, int layer = -1, float normalizedTime = -std::numeric_limits<float>::infinity());
    // Blends into the state over duration seconds.
    void CrossFadeInFixedTime(std::string_view state, float duration, int layer = -1);
    // Every layer back in its default state, parameters at their defaults.
    void Rebind();

    void Step(float dt);

    void OnEnable() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;

private:
    struct Param {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct Layer {
        int current = 0;
        float time = 0;  // normalised
        int next = -1;
        float nextTime = 0;
        float elapsed = 0;
        float duration = 0;
    };
    Param* FindParam(std::string_view name, AnimatorControllerParameterType type, const char* what);
    const Param* FindParam(std::string_view name, AnimatorControllerParameterType type, const char* what) const;
    bool Holds(const AnimatorCondition& c) const;
    AnimatorStateInfo Info(int layer, int state, float time) const;
    void Begin(Layer& l, int to, float duration);
    int LayerOf(std::string_view state, int layer, int& stateIndex) const;

    Ref<AnimatorController> m_controller;
    std::shared_ptr<AnimatorController> m_owned;  // a controller described inline in a template
    std::vector<Param> m_params;
    std::vector<Layer> m_layers;
    BindPose m_bind;
};

}  // namespace engine
