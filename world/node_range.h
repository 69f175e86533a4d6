#pragma once
// A trigger volume of a scripted size on a scene object: a sphere or a box whose sizes are in
// world units (divided by the object's world scale along x). The own player's movement
// controller reports entering, staying and leaving; this component only builds and sizes it.
#include <cstdint>

#include "engine/object.h"
#include "engine/physics/physics.h"
#include "engine/render/types.h"

enum class eNodeRangeType : int32_t { Circle = 0, Box = 1 };

class NodeRange : public engine::Behaviour {
public:
    NodeRange() = default;
    NodeRange(const NodeRange& other);

    void SetRangeType(eNodeRangeType type);
    // Stores the extents; a length above 0 builds or resizes the collider, else removes it.
    void SetRangeLength(float length, float lengthY, float lengthZ);
    float GetRangeLength() const { return m_RangeLength; }
    void SetForwardAngle(float angle) { m_fForwardAngle = angle; }
    void RemoveCollider();
    void ReCreateCollider();
    // Builds or resizes the collider of the wanted shape and makes it a trigger.
    void CreateCollider();

    engine::Collider* Collider() const { return m_Collider.get(); }
    eNodeRangeType RangeType() const { return m_RangeType; }
    float RangeLengthY() const { return m_RangeLengthY; }
    float RangeLengthZ() const { return m_RangeLengthZ; }

    engine::Color m_Color{0, 1, 1, 1};
    float m_fForwardAngle = 0;

    void Deserialize(const nlohmann::json& fields) override;

private:
    float m_RangeLength = 10;   // sphere diameter; box extent along local z
    float m_RangeLengthY = 10;  // box extent along local x
    float m_RangeLengthZ = 10;  // box extent along local y
    eNodeRangeType m_RangeType = eNodeRangeType::Circle;
    engine::Ref<engine::Collider> m_Collider;
};
