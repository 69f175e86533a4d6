#pragma once
// The event system's ray into the 3D world: on a camera's object, it casts the pointer's screen
// ray through the physics world (the camera's culling mask and the event mask, near to far
// plane), so pointer events reach objects with colliders. Hits come nearest first.
#include <nlohmann/json_fwd.hpp>

#include "engine/ui/event_system.h"

namespace engine {

class PhysicsRaycaster : public BaseRaycaster {
public:
    PhysicsRaycaster() = default;
    PhysicsRaycaster(const PhysicsRaycaster&) = default;
    int eventMask = ~0;
    int maxRayIntersections = 0;  // 0: every hit
    int finalEventMask() const;

    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    Camera* eventCamera() const override;
    void Deserialize(const nlohmann::json& fields) override;
};

}  // namespace engine
