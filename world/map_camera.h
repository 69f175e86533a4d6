#pragma once
// The map camera of a generic map scene: taps are cast into the scene and reported to the
// scripts, one-finger pans slide the follow camera's look point over the map within the
// rectangle of the scene's two corners.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>
#include <vector>

#include "engine/gesture/gesture.h"
#include "engine/object.h"
#include "engine/render/camera.h"

class HeadLookCamera;
class HeadLookCameraConfig;
class HeadLookCameraConfigObj;

// An engine object owned by the world, so the scripts can make one and scene controllers hold it.
class MapCameraCtrl : public engine::Object {
public:
    MapCameraCtrl();
    MapCameraCtrl(const MapCameraCtrl& other);
    ~MapCameraCtrl() override;
    static MapCameraCtrl* New();

    int EventLayer = 0;  // layers taps can hit
    float DragSpeed = 0.008f;  // world units per screen pixel
    glm::vec3 _playerLookPoint{0, 1, 0};
    std::function<void(engine::GameObject*)> OnTapAction;
    std::function<void(float, float)> OnPanAction;
    glm::vec3 BoundsOffset{0.0f};
    engine::Ref<engine::Transform> Target;

    void Begin();
    void End();
    void CameraFollowTarget(engine::Transform* target);
    // Moves the preset's look offset by offset over seconds, then calls the completion.
    void MoveCameraOffset(const glm::vec3& offset, float seconds, std::function<void()> completion);
    // Bounds from flat (x, z) pairs in any order; an odd last value is dropped.
    void InitSceneBound(const std::vector<float>& points);
    engine::Camera* SceneCamera();
    HeadLookCameraConfig* HeadLook() const;
    static glm::vec3 Clamp(const glm::vec3& value, const glm::vec3& min, const glm::vec3& max);

    void _OnGestureTap(engine::TapRecognizer& tap);
    void OnGesturePan(engine::PanRecognizer& pan);

    const glm::vec3& minCorner() const { return _minCorner; }
    const glm::vec3& maxCorner() const { return _maxCorner; }
    bool running() const { return m_running; }
    void SetFollow(HeadLookCameraConfigObj* carrier, HeadLookCamera* follow);
    void Deserialize(const nlohmann::json& fields);
    void RemapReferences(const engine::ReferenceMap& map);

private:
    void MakeRecognizers();

    float _pathDistance = 0;
    std::shared_ptr<engine::TapRecognizer> m_tap;
    std::shared_ptr<engine::PanRecognizer> m_pan;
    engine::Ref<engine::Camera> _sceneCam;
    engine::Ref<HeadLookCameraConfigObj> _headLookObj;
    engine::Ref<HeadLookCamera> _camFollow;
    glm::quat _dragRot{1, 0, 0, 0};
    glm::vec3 _minCorner{0.0f}, _maxCorner{0.0f};
    bool m_running = false;
};

class GenericMapSceneCtrl : public engine::Behaviour {
public:
    GenericMapSceneCtrl();
    GenericMapSceneCtrl(const GenericMapSceneCtrl& other);

    MapCameraCtrl* CameraCtrl() const { return m_CameraCtrl.get(); }
    void SetCameraCtrl(MapCameraCtrl* ctrl) { m_CameraCtrl = ctrl; }
    engine::Ref<engine::Transform> ModelRoot;
    engine::Ref<engine::Transform> _PointLB, _PointRT;

    void SetRayActions(std::function<void(engine::GameObject*)> tap, std::function<void(float, float)> pan);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override;

private:
    engine::Ref<MapCameraCtrl> m_CameraCtrl;
};
