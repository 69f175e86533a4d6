/*
 * Keeps one trigger collider in step with the stored range type and lengths. The setters store
 * their values and go through CreateCollider, which reuses a collider of the right shape or swaps
 * one of the wrong shape, then sets its size. Deserialize only stores values, so a loaded range
 * shows in the collider after the next CreateCollider.
 */
#include "world/node_range.h"

#include <nlohmann/json.hpp>

#include "engine/assets/template.h"

// The collider is not copied; CreateCollider looks for one on the copy's own object.
NodeRange::NodeRange(const NodeRange& o)
    : engine::Behaviour(o),
      m_Color(o.m_Color),
      m_fForwardAngle(o.m_fForwardAngle),
      m_RangeLength(o.m_RangeLength),
      m_RangeLengthY(o.m_RangeLengthY),
      m_RangeLengthZ(o.m_RangeLengthZ),
      m_RangeType(o.m_RangeType) {}

void NodeRange::SetRangeType(eNodeRangeType type) {
    if (type == m_RangeType) return;
    m_RangeType = type;
    CreateCollider();
}

void NodeRange::SetRangeLength(float length, float lengthY, float lengthZ) {
    m_RangeLength = length;
    m_RangeLengthY = lengthY;
    m_RangeLengthZ = lengthZ;
    if (length > 0)
        CreateCollider();
    else
        RemoveCollider();
}

void NodeRange::RemoveCollider() {
    if (engine::Collider* c = m_Collider.get()) engine::DestroyImmediate(c);
    m_Collider.reset();
}

void NodeRange::ReCreateCollider() {
    RemoveCollider();
    CreateCollider();
}

void NodeRange::CreateCollider() {
    // Adopts a collider already on the object before adding another.
    if (!m_Collider) m_Collider = GetComponent<engine::Collider>();
    bool sphere = m_RangeType == eNodeRangeType::Circle && m_RangeLength > 0;
    if (!sphere && !(m_RangeLengthY > 0)) return;
    engine::Collider* held = m_Collider.get();
    bool fits = sphere ? dynamic_cast<engine::SphereCollider*>(held) != nullptr : dynamic_cast<engine::BoxCollider*>(held) != nullptr;
    // Removed immediately, so the old shape is gone before the new one is added.
    if (held && !fits) engine::DestroyImmediate(held);
    if (!held || !fits) {
        if (sphere)
            m_Collider = gameObject()->AddComponent<engine::SphereCollider>();
        else
            m_Collider = gameObject()->AddComponent<engine::BoxCollider>();
    }
    float s = transform()->lossyScale().x;
    // Turns world size into local size: length 10 at scale 2 gives a radius of 10 * 0.5 / 2 = 2.5,
    // which is 5 in the world. The x scale serves all three axes and must not be 0.
    if (auto* ball = dynamic_cast<engine::SphereCollider*>(m_Collider.get()))
        ball->SetRadius(m_RangeLength * 0.5f / s);
    else if (auto* box = dynamic_cast<engine::BoxCollider*>(m_Collider.get()))
        box->SetSize(glm::vec3(m_RangeLengthY, m_RangeLengthZ, m_RangeLength) / s);
    m_Collider->SetIsTrigger(true);
}

void NodeRange::Deserialize(const nlohmann::json& f) {
    m_RangeLength = f.value("m_RangeLength", m_RangeLength);
    m_RangeLengthY = f.value("m_RangeLengthY", m_RangeLengthY);
    m_RangeLengthZ = f.value("m_RangeLengthZ", m_RangeLengthZ);
    if (auto it = f.find("m_RangeType"); it != f.end()) {
        // Accepts a name or an integer; anything but "Box" or 1 means Circle, and other JSON types
        // keep the current value.
        if (it->is_string())
            m_RangeType = *it == "Box" ? eNodeRangeType::Box : eNodeRangeType::Circle;
        else if (it->is_number_integer())
            m_RangeType = it->get<int>() == 1 ? eNodeRangeType::Box : eNodeRangeType::Circle;
    }
    if (auto it = f.find("m_Color"); it != f.end()) m_Color = engine::Color(engine::ReadVec4(*it, glm::vec4(m_Color.r, m_Color.g, m_Color.b, m_Color.a)));
    m_fForwardAngle = f.value("m_fForwardAngle", m_fForwardAngle);
}
