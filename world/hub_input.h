#pragma once
// What the hub scenes' taps share: the camera their rays start from, the rule for taps that
// began over the UI, the hits of a tap nearest first, and the random point near the walkable
// ground that wandering players head for.
#include <glm/glm.hpp>

#include <vector>

#include "engine/gesture/gesture.h"
#include "engine/object.h"
#include "engine/physics/physics.h"

namespace engine {
class Camera;
}

namespace HubInput {

// The camera of the game module "CameraModule", else the engine's main camera; remembered in
// cached while it exists.
engine::Camera* RayCamera(engine::Ref<engine::Camera>& cached);
// A tap that began over the UI counts only left of xFraction of the screen width and below
// yFraction of its height (both strictly), and only when no UI object was reported under it.
bool CountsOverUI(const engine::GestureRecognizer& tap, float xFraction, float yFraction);
// The same rule for a tap at a screen point, whether it began over the UI and whether a UI
// object was reported under it.
bool CountsOverUI(glm::vec2 screen, bool overUI, bool uiObject, float xFraction, float yFraction);
// Every hit up to 1000 units on all layers along the ray through the screen point, nearest first.
std::vector<engine::RaycastHit> HitsAt(engine::Camera* camera, glm::vec2 screen);
// Up to 30 candidates inside the sphere of the radius about centre: the first within 1 unit of
// the navigation mesh gives its nearest mesh point; otherwise the centre.
glm::vec3 RandomPoint(const glm::vec3& centre, float radius);

}  // namespace HubInput
