/*
 * Helpers that turn a screen tap into world hits and pick walkable points. RayCamera supplies the
 * camera that HitsAt casts from, and CountsOverUI decides whether a tap over the interface still
 * counts.
 */
#include "world/hub_input.h"

#include <algorithm>

#include "engine/application.h"
#include "engine/nav/navigation.h"
#include "engine/render/camera.h"
#include "widgets/ray_hit_comparer.h"
#include "world/camera_module.h"

namespace HubInput {

engine::Camera* RayCamera(engine::Ref<engine::Camera>& cached) {
    if (engine::Camera* cam = cached.get()) return cam;
    CameraModule* module = CameraModule::FromGameManager();
    engine::Camera* cam = module ? module->GetCamera() : nullptr;
    if (!cam) cam = engine::Camera::main();
    cached = cam;
    return cam;
}

bool CountsOverUI(const engine::GestureRecognizer& tap, float xFraction, float yFraction) {
    return CountsOverUI(tap.position(), tap.isOnUGUI(), tap.isOnUGUI_Obj() != nullptr, xFraction, yFraction);
}

// Over the interface, a tap counts only with no UI object and both coordinates under their limits:
// width 1000 and xFraction 0.3 need x below 300.
bool CountsOverUI(glm::vec2 p, bool overUI, bool uiObject, float xFraction, float yFraction) {
    if (!overUI) return true;
    return p.x < xFraction * float(engine::Screen::width()) && p.y < yFraction * float(engine::Screen::height()) && !uiObject;
}

std::vector<engine::RaycastHit> HitsAt(engine::Camera* camera, glm::vec2 screen) {
    if (!camera) return {};
    std::vector<engine::RaycastHit> hits = engine::Physics::RaycastAll(camera->ScreenPointToRay(glm::vec3(screen, 0)), 1000.0f, -1);
    std::sort(hits.begin(), hits.end(), RayHitComparer::Comparer);
    return hits;
}

// Makes up to 30 random tries, each snapped to the navigation mesh within 1 unit. If all fail,
// centre comes back unchecked.
glm::vec3 RandomPoint(const glm::vec3& centre, float radius) {
    for (int i = 0; i < 30; ++i) {
        engine::NavMeshHit hit;
        if (engine::NavMesh::SamplePosition(centre + engine::Random::insideUnitSphere() * radius, hit, 1.0f, engine::NavMesh::AllAreas))
            return hit.position;
    }
    return centre;
}

}  // namespace HubInput
