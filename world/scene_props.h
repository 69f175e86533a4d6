#pragma once
// Small components of authored scenes that act on their own: area effects switched by animator
// flags as the player enters or leaves a town area, an endless background of two leapfrogging
// planes, and a spinning object.
#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/physics/physics.h"

namespace engine {
class Animator;
}

// One effect of an area: started and stopped through boolean animator parameters.
class AreaEffectConfig {
public:
    std::string m_Name;
    engine::Ref<engine::Animator> m_EffectAnimator;
    float m_StartDelayTime = 0;
    std::string m_StartParam = "Start";
    float m_StopDelayTime = 0;
    std::string m_StopParam = "Stop";

    void StartEffect();
    void StopEffect();
    // A stopped effect clears its stop flag once its animator is back in "Default".
    void Update();
};

// The effects of an area trigger, named after their object.
class AreaEffectConfigObj : public engine::Behaviour {
public:
    std::vector<AreaEffectConfig> m_Configs;
    void Awake() override;
    void Update() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;
};

// On the trigger of one background plane: the player entering it moves the other plane 100
// units on along z.
class BgTrigger : public engine::Behaviour, public engine::TriggerHandler {
public:
    engine::Ref<engine::GameObject> bg;
    void OnTriggerEnter(engine::Collider* other) override;
};

// Spins its object about the vertical axis at 100 degrees per second.
class Rotate : public engine::Behaviour {
public:
    glm::vec3 angle{0.0f};
    void Start() override;
    void Update() override;
};
