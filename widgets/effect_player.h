#pragma once
// An icon effect in three stages: a holding effect in place, a flight along a quadratic curve
// (fixed when the component is created) from the resting place over a control point to a
// destination, then a highlight there before the object hides and returns to its resting place.
#include <vector>

#include <glm/glm.hpp>

#include "engine/task.h"

class EffectPlayer : public engine::Behaviour {
public:
    EffectPlayer() = default;
    EffectPlayer(const EffectPlayer& o)
        : Behaviour(o), holdEffect(o.holdEffect), moveEffect(o.moveEffect), highlightEffect(o.highlightEffect), intervalTrans(o.intervalTrans),
          toTrans(o.toTrans), highlightTime(o.highlightTime) {}

    static constexpr int kPointCount = 20;

    glm::vec3 originPos{0.0f};
    engine::Ref<engine::GameObject> holdEffect, moveEffect, highlightEffect;
    engine::Ref<engine::Transform> intervalTrans, toTrans;
    std::vector<glm::vec3> points;
    float highlightTime = 0.5f;
    bool isPlayFinish = false;
    bool isHideByOthers = false;

    // x, y and z are not used: the destination is toTrans as it was at creation.
    void PlayEffect(float x, float y, float z, float playTime, float delayTime, float highTime);

    void Awake() override;
    void OnDisable() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    void SampleCurve();
    void EffectsOff();
    engine::Task Hold(float playTime, float delayTime);
    void Fly(size_t segment, float segmentTime);
    void ReturnHome();
};
