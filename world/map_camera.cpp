/*
 * Connects scene gestures to the follow camera's preset: a pan rewrites the preset's look offset,
 * and a tap ends in a ray cast whose result goes to a callback. GenericMapSceneCtrl holds one
 * MapCameraCtrl and drives it from its own lifecycle: Start passes in the corner points, OnEnable
 * calls Begin and OnDisable calls End. Begin and End register the recognizers and swap the static
 * HeadLookCamera::Patch_DistancePect, so they have to be paired. Pans move the look point only
 * after CameraFollowTarget has set Target and while a preset can be reached; CameraFollowTarget,
 * the offset tween and the pan handler all work on that one offset.
 */
#include "world/map_camera.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/assets/object_store.h"
#include "engine/assets/template.h"
#include "engine/json_read.h"
#include "engine/maths.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "world/camera_module.h"
#include "world/head_look_camera.h"

// ---- MapCameraCtrl ----

MapCameraCtrl::MapCameraCtrl() { MakeRecognizers(); }

// Copies settings, references and bounds but not the callbacks, Target, the cached camera or the
// running state, so a copy starts stopped. It builds its own recognizers because their handlers
// are bound to the object that made them.
MapCameraCtrl::MapCameraCtrl(const MapCameraCtrl& o)
    : engine::Object(o),
      EventLayer(o.EventLayer),
      DragSpeed(o.DragSpeed),
      _playerLookPoint(o._playerLookPoint),
      BoundsOffset(o.BoundsOffset),
      _headLookObj(o._headLookObj),
      _camFollow(o._camFollow),
      _minCorner(o._minCorner),
      _maxCorner(o._maxCorner) {
    MakeRecognizers();
}

MapCameraCtrl::~MapCameraCtrl() {
    // Only a running controller has recognizers to remove and a static value to put back, and that
    // is done only while a world still exists.
    if (m_running && engine::World::TryCurrent()) End();
}

MapCameraCtrl* MapCameraCtrl::New() { return engine::New<MapCameraCtrl>(); }

void MapCameraCtrl::MakeRecognizers() {
    m_tap = std::make_shared<engine::TapRecognizer>(0.5f, 1.0f);
    m_tap->requiredFingerCount = 1;
    m_tap->requiredTaps = 1;
    m_pan = std::make_shared<engine::PanRecognizer>(0.5f);
    // The handlers capture a Ref instead of this, so a gesture that arrives after the controller
    // is gone finds null and does nothing.
    engine::Ref<MapCameraCtrl> self(this);
    m_tap->OnRecognized.Add([self](engine::TapRecognizer& tap) {
        if (MapCameraCtrl* me = self.get()) me->_OnGestureTap(tap);
    });
    m_pan->OnRecognized.Add([self](engine::PanRecognizer& pan) {
        if (MapCameraCtrl* me = self.get()) me->OnGesturePan(pan);
    });
}

void MapCameraCtrl::SetFollow(HeadLookCameraConfigObj* carrier, HeadLookCamera* follow) {
    _headLookObj = carrier;
    _camFollow = follow;
}

void MapCameraCtrl::Deserialize(const nlohmann::json& f) {
    using engine::NumberOr;
    if (auto it = f.find("EventLayer"); it != f.end()) {
        if (it->is_array()) {
            // A list of names replaces the mask instead of adding to it, so an empty list gives 0.
            // Layers 8 and 10 give 256 + 1024 = 1280; names with a negative index are skipped.
            EventLayer = 0;
            for (const auto& name : *it)
                if (int layer = engine::LayerMask::NameToLayer(name.get<std::string>()); layer >= 0) EventLayer |= 1 << layer;
        } else {
            // Any other value is read as the finished mask.
            EventLayer = engine::NumberAs<int>(*it, "EventLayer");
        }
    }
    DragSpeed = NumberOr(f, "DragSpeed", DragSpeed);
    if (auto it = f.find("_playerLookPoint"); it != f.end()) _playerLookPoint = engine::ReadVec3(*it, _playerLookPoint);
    if (auto it = f.find("BoundsOffset"); it != f.end()) BoundsOffset = engine::ReadVec3(*it, BoundsOffset);
    if (f.contains("_headLookObj")) _headLookObj = engine::ReferenceField<HeadLookCameraConfigObj>(f, "_headLookObj");
    if (f.contains("_camFollow")) _camFollow = engine::ReferenceField<HeadLookCamera>(f, "_camFollow");
}

void MapCameraCtrl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(_headLookObj);
    map.Remap(_camFollow);
}

HeadLookCameraConfig* MapCameraCtrl::HeadLook() const {
    HeadLookCameraConfigObj* carrier = _headLookObj.get();
    return carrier ? carrier->config() : nullptr;
}

void MapCameraCtrl::Begin() {
    // Keeps the static value for End to restore. A second Begin without an End between them would
    // store the 0 written on the next line and lose the original.
    _pathDistance = HeadLookCamera::Patch_DistancePect;
    HeadLookCamera::Patch_DistancePect = 0;
    engine::Gestures::Add(m_tap);
    engine::Gestures::Add(m_pan);
    HeadLookCameraConfig* preset = HeadLook();
    // The yaw is read once here, so a yaw changed while running affects pans only after the next
    // Begin.
    _dragRot = engine::Quaternions::AngleAxis(preset ? preset->m_YawAngle : 0.0f, glm::vec3(0, 1, 0));
    m_running = true;
}

void MapCameraCtrl::End() {
    engine::Gestures::Remove(m_tap.get());
    engine::Gestures::Remove(m_pan.get());
    HeadLookCamera::Patch_DistancePect = _pathDistance;
    m_running = false;
}

engine::Camera* MapCameraCtrl::SceneCamera() {
    // The lookup runs again whenever the cached Ref yields nothing. The camera module's camera is
    // preferred, the main camera is the fallback, and the result can still be null.
    if (engine::Camera* cam = _sceneCam.get()) return cam;
    CameraModule* module = CameraModule::FromGameManager();
    engine::Camera* cam = module ? module->GetCamera() : nullptr;
    if (!cam) cam = engine::Camera::main();
    _sceneCam = cam;
    return cam;
}

void MapCameraCtrl::CameraFollowTarget(engine::Transform* target) {
    Target = target;
    if (HeadLookCamera* follow = _camFollow.get()) {
        follow->SetTarget(target, nullptr, false);
        follow->CameraAniState(true, false);
        follow->CameraAniState(false, false);
    }
    if (HeadLookCameraConfig* preset = HeadLook()) {
        // Drops whatever offset earlier pans left, so each followed target starts at
        // _playerLookPoint.
        preset->m_CameraLookOffset = _playerLookPoint;
        if (HeadLookCamera* follow = _camFollow.get()) follow->SetTempCameraChangeSpeed(preset->m_CameraSpeed);
    }
}

void MapCameraCtrl::MoveCameraOffset(const glm::vec3& offset, float seconds, std::function<void()> completion) {
    HeadLookCameraConfig* preset = HeadLook();
    if (!preset) {
        // Without a preset nothing can move, but the completion still runs, at once and inside
        // this call, so a waiting caller goes on.
        if (completion) completion();
        return;
    }
    engine::Ref<HeadLookCameraConfig> ref(preset);
    // The tween outlives this call, so both accessors test the Ref. The end value is fixed now:
    // from (0, 1, 0) an offset of (2, 0, 0) ends at (2, 1, 0).
    auto tween = engine::Tweens::To([ref] { return ref ? ref->CameraLookOffset() : glm::vec3(0.0f); },
                                    [ref](glm::vec3 v) {
                                        if (HeadLookCameraConfig* p = ref.get()) p->SetCameraLookOffset(v);
                                    },
                                    preset->CameraLookOffset() + offset, seconds);
    tween->SetTarget(preset);
    if (completion) tween->OnComplete(std::move(completion));
}

void MapCameraCtrl::InitSceneBound(const std::vector<float>& points) {
    size_t pairs = points.size() / 2;
    // Fewer than two numbers leave the old bounds in place.
    if (pairs == 0) return;
    float minX = points[0], maxX = points[0], minZ = points[1], maxZ = points[1];
    for (size_t i = 1; i < pairs; ++i) {
        float x = points[2 * i], z = points[2 * i + 1];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    // Both corners get the same shift, so BoundsOffset moves the rectangle without resizing it.
    // Points {4, 9, 1, 2} with no shift give corners (1, 0, 2) and (4, 0, 9).
    _minCorner = glm::vec3(minX + BoundsOffset.x, 0.0f, minZ + BoundsOffset.z);
    _maxCorner = glm::vec3(maxX + BoundsOffset.x, 0.0f, maxZ + BoundsOffset.z);
}

glm::vec3 MapCameraCtrl::Clamp(const glm::vec3& value, const glm::vec3& min, const glm::vec3& max) {
    // Height passes through unchanged. std::clamp needs min <= max on x and z, which
    // InitSceneBound ensures by sorting.
    return {std::clamp(value.x, min.x, max.x), value.y, std::clamp(value.z, min.z, max.z)};
}

void MapCameraCtrl::_OnGestureTap(engine::TapRecognizer& tap) {
    if (tap.isOnUGUI()) return;
    engine::GameObject* hitObject = nullptr;
    if (engine::Camera* cam = SceneCamera()) {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(cam->ScreenPointToRay(glm::vec3(tap.position(), 0.0f)), &hit, 1000.0f, EventLayer))
            hitObject = hit.gameObject();
    }
    // A miss, or having no camera, is reported as null, so the callback has to accept null.
    if (OnTapAction) OnTapAction(hitObject);
}

void MapCameraCtrl::OnGesturePan(engine::PanRecognizer& pan) {
    if (pan.isOnUGUI()) return;
    glm::vec2 d = pan.deltaMove();
    // The sign is reversed so the map follows the finger: at yaw 0 and a DragSpeed of 0.008, a
    // drag of 100 pixels to the right moves the look point by -0.8 on x.
    glm::vec3 movement = _dragRot * (glm::vec3(-d.x, 0.0f, -d.y) * DragSpeed);
    engine::Transform* target = Target.get();
    HeadLookCameraConfig* preset = HeadLook();
    if (target && preset) {
        glm::vec3 at = target->position();
        // The bounds are in world space, so the look point is clamped there and then turned back
        // into an offset. With the target at x 10, offset 0, movement 5 and a right edge of 12,
        // the new offset is 2.
        glm::vec3 wanted = Clamp(at + preset->m_CameraLookOffset + movement, _minCorner, _maxCorner);
        preset->m_CameraLookOffset = wanted - at;
    }
    // Reports the movement before clamping, and also when there is no target or preset.
    if (OnPanAction) OnPanAction(movement.x, movement.z);
}

// ---- GenericMapSceneCtrl ----

GenericMapSceneCtrl::GenericMapSceneCtrl() : m_CameraCtrl(MapCameraCtrl::New()) {}

GenericMapSceneCtrl::GenericMapSceneCtrl(const GenericMapSceneCtrl& o)
    : engine::Behaviour(o), ModelRoot(o.ModelRoot), _PointLB(o._PointLB), _PointRT(o._PointRT) {
    // Clones the camera controller so that two scenes don't drive the same recognizers and bounds.
    if (MapCameraCtrl* ctrl = o.m_CameraCtrl.get()) m_CameraCtrl = engine::New<MapCameraCtrl>(*ctrl);
}

void GenericMapSceneCtrl::Deserialize(const nlohmann::json& f) {
    if (auto it = f.find("CameraCtrl"); it != f.end() && it->is_object() && m_CameraCtrl) m_CameraCtrl->Deserialize(*it);
    if (f.contains("ModelRoot")) ModelRoot = engine::ReferenceField<engine::Transform>(f, "ModelRoot");
    if (f.contains("_PointLB")) _PointLB = engine::ReferenceField<engine::Transform>(f, "_PointLB");
    if (f.contains("_PointRT")) _PointRT = engine::ReferenceField<engine::Transform>(f, "_PointRT");
}

void GenericMapSceneCtrl::RemapReferences(const engine::ReferenceMap& map) {
    map.Remap(ModelRoot);
    map.Remap(_PointLB);
    map.Remap(_PointRT);
    // The camera controller has references of its own, which are remapped only through this call.
    if (MapCameraCtrl* ctrl = m_CameraCtrl.get()) ctrl->RemapReferences(map);
}

void GenericMapSceneCtrl::SetRayActions(std::function<void(engine::GameObject*)> tap, std::function<void(float, float)> pan) {
    if (MapCameraCtrl* ctrl = m_CameraCtrl.get()) {
        ctrl->OnTapAction = std::move(tap);
        ctrl->OnPanAction = std::move(pan);
    }
}

void GenericMapSceneCtrl::Start() {
    MapCameraCtrl* ctrl = m_CameraCtrl.get();
    engine::Transform *lb = _PointLB.get(), *rt = _PointRT.get();
    if (!ctrl || !lb || !rt) return;
    glm::vec3 a = lb->position(), b = rt->position();
    // The two points may be any opposite corners, since InitSceneBound sorts each axis.
    ctrl->InitSceneBound({a.x, a.z, b.x, b.z});
}

void GenericMapSceneCtrl::OnEnable() {
    if (MapCameraCtrl* ctrl = m_CameraCtrl.get()) ctrl->Begin();
}

void GenericMapSceneCtrl::OnDisable() {
    if (MapCameraCtrl* ctrl = m_CameraCtrl.get()) ctrl->End();
}

void GenericMapSceneCtrl::OnDestroy() {
    // Destroys whichever controller is held now, including one passed to SetCameraCtrl.
    if (MapCameraCtrl* ctrl = m_CameraCtrl.get()) engine::Destroy(ctrl);
}
