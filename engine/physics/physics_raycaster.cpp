/*
 * Turns a pointer position into a camera ray, collects the 3D hits along it and appends them to
 * the event system's shared result list. The camera is looked up on the same object at each call,
 * and without an active, enabled one nothing is added.
 */
#include "engine/physics/physics_raycaster.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace engine {

Camera* PhysicsRaycaster::eventCamera() const { return GetComponent<Camera>(); }

// A layer must be in both masks: 0b0110 and 0b0011 leave 0b0010. Without a camera no layer passes.
int PhysicsRaycaster::finalEventMask() const {
    Camera* cam = eventCamera();
    return cam ? cam->cullingMask() & eventMask : 0;
}

void PhysicsRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Camera* cam = eventCamera();
    if (!cam || !cam->isActiveAndEnabled()) return;
    Rect view = cam->pixelRect();
    if (eventData.position.x < view.xMin() || eventData.position.x > view.xMax() || eventData.position.y < view.yMin() ||
        eventData.position.y > view.yMax())
        return;
    Ray ray = cam->ScreenPointToRay(glm::vec3(eventData.position, 0.0f));
    float reach = cam->farClipPlane() - cam->nearClipPlane();
    std::vector<RaycastHit> hits = Physics::RaycastAll(ray, reach, finalEventMask());
    // RaycastAll gives no order, so the sort has to precede the cut below, or nearer hits could be
    // dropped.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    if (maxRayIntersections > 0 && int(hits.size()) > maxRayIntersections) hits.resize(size_t(maxRayIntersections));
    for (const RaycastHit& hit : hits) {
        RaycastResult r;
        r.gameObject = Ref<GameObject>(hit.gameObject());
        r.module = Ref<BaseRaycaster>(this);
        r.distance = hit.distance;
        // Counts on from results already in the list: after three earlier entries, the first hit
        // here gets 3.
        r.index = float(results.size());
        r.worldPosition = hit.point;
        r.worldNormal = hit.normal;
        r.screenPosition = eventData.position;
        results.push_back(r);
    }
}

void PhysicsRaycaster::Deserialize(const nlohmann::json& f) {
    eventMask = f.value("eventMask", eventMask);
    maxRayIntersections = f.value("maxRayIntersections", maxRayIntersections);
}

namespace {
const bool g_raycasterType = [] {
    ComponentTypes::Register<PhysicsRaycaster>("PhysicsRaycaster");
    return true;
}();
}  // namespace

}  // namespace engine
