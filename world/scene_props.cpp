/*
 * Drives authored scene props from engine callbacks. Area effects are loaded from JSON into a list
 * whose owner forwards per-frame updates and reference remapping to each entry, since the entries
 * are not components themselves. Stopping an effect spans frames: the stop flag is raised at once
 * and lowered by a later update. The background trigger and the spinner work independently, each
 * writing straight to a transform.
 */
#include "world/scene_props.h"

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/world.h"

void AreaEffectConfig::StartEffect() {
    if (auto* a = m_EffectAnimator.get(); a && !m_StartParam.empty()) a->SetBool(m_StartParam, true);
}

void AreaEffectConfig::StopEffect() {
    auto* a = m_EffectAnimator.get();
    if (!a) return;
    if (!m_StartParam.empty()) a->SetBool(m_StartParam, false);
    if (!m_StopParam.empty()) a->SetBool(m_StopParam, true);
}

void AreaEffectConfig::Update() {
    auto* a = m_EffectAnimator.get();
    // An empty parameter name means the effect has no such flag, so the animator is never asked
    // for it.
    if (!a || m_StopParam.empty() || !a->GetBool(m_StopParam)) return;
    if (a->GetCurrentAnimatorStateInfo(0).IsName("Default")) a->SetBool(m_StopParam, false);
}

void AreaEffectConfigObj::Awake() {
    // Loading leaves names empty, so entries must exist before this runs; the second entry of
    // "Fire" becomes "Fire_1".
    for (size_t i = 0; i < m_Configs.size(); ++i) m_Configs[i].m_Name = gameObject()->name() + "_" + std::to_string(i);
}

void AreaEffectConfigObj::Update() {
    for (auto& c : m_Configs) c.Update();
}

void AreaEffectConfigObj::Deserialize(const nlohmann::json& f) {
    auto it = f.find("m_Configs");
    if (it == f.end() || !it->is_array()) return;
    // A valid array replaces the whole list, while a missing or non-array field keeps the current
    // one.
    m_Configs.clear();
    for (const auto& c : *it) {
        AreaEffectConfig config;
        if (c.contains("m_EffectAnimator")) config.m_EffectAnimator = engine::ReferenceField<engine::Animator>(c, "m_EffectAnimator");
        config.m_StartDelayTime = engine::NumberOr(c, "m_StartDelayTime", config.m_StartDelayTime);
        config.m_StartParam = c.value("m_StartParam", config.m_StartParam);
        config.m_StopDelayTime = engine::NumberOr(c, "m_StopDelayTime", config.m_StopDelayTime);
        config.m_StopParam = c.value("m_StopParam", config.m_StopParam);
        m_Configs.push_back(std::move(config));
    }
}

void AreaEffectConfigObj::RemapReferences(const engine::ReferenceMap& map) {
    for (auto& c : m_Configs) map.Remap(c.m_EffectAnimator);
}

void BgTrigger::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->CompareTag("Player")) return;
    engine::Transform* parent = transform()->parent();
    if (!parent) return;
    // The scenes hold one active plane of each tag; without the other one nothing moves.
    bg = engine::GameObject::FindWithTag(parent->gameObject()->CompareTag("Plane_2") ? "Plane_1" : "Plane_2");
    if (!bg) return;
    glm::vec3 p = parent->localPosition();
    // Placement is relative to the entered plane: at local z 200, the other lands at 300.
    bg->transform()->SetLocalPosition({p.x, p.y, p.z + 100});
}

void Rotate::Start() { angle = transform()->eulerAngles(); }

void Rotate::Update() {
    // Accumulating in the field overwrites outside rotation changes; a 0.02 s frame adds 2
    // degrees.
    angle.y += engine::Time::deltaTime() * 100;
    transform()->SetEulerAngles(angle);
}
