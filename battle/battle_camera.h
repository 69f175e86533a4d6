#pragma once
// The smooth-follow camera of battle scenes. While enabled, its late step moves the camera
// module's pose towards a view of its target (a look node or an actor): the view comes from a
// CamCfg on the target, else from the camera's default (or evolution) record. Camera commands
// switch it off while they own the camera.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/object.h"

class CameraModule;

// Makes the battle camera, its views, the camera commands and the battle display known to
// templates by name (once; start-up calls it).
void RegisterBattleCameraTypes();

// One view: camera offset from the focus (in the view rotation's axes), rotation offset in
// degrees, and the two smoothing values.
struct offset_cfg {
    glm::vec3 vectorOffset{0.0f};
    glm::vec3 rotationOffset{0.0f};
    float vectorSmooth = 0;
    float rotationSmooth = 0;

    static offset_cfg Read(const nlohmann::json& fields, const char* key);
};

// The view of a look node or an actor model.
class CamCfg : public engine::Behaviour {
public:
    glm::vec3 offset_config{0.0f};
    float vectorSmooth = 0.6f;
    float rotationSmooth = 8;

    void Deserialize(const nlohmann::json& fields) override;
};

class BattleCamera : public engine::Behaviour {
public:
    offset_cfg ZorblinDefaultOffset_;
    offset_cfg ZorblinEvolutionOffset_;
    glm::vec3 PlayerTargetOffset{0.0f};
    float cameraPositionSmoothing = 0.6f;
    float cameraRotationSmoothing = 8;
    engine::Ref<engine::Transform> _target;
    glm::vec3 camera_cfg{0.0f};
    glm::vec3 cameraVelocity{0.0f};
    glm::vec3 _rotOffset{0.0f};
    glm::vec3 _posOffset{0.0f};

    // Chooses the target and its view: the evolution record wins over the target's CamCfg,
    // which wins over the default record. Immediate jumps there at once.
    void CameraLook(engine::Transform* target, bool evolution = false, bool immediate = false);
    // Puts the module's pose on the current view and writes the camera in this frame.
    void ImmediateCamera();

    void LateUpdate() override;
    void Deserialize(const nlohmann::json& fields) override;
    void RemapReferences(const engine::ReferenceMap& map) override { map.Remap(_target); }

private:
    struct View {
        glm::quat rotation;
        glm::vec3 focus;
        glm::vec3 point;
    };
    View ViewPose(const engine::Transform& target) const;
    void Apply(const offset_cfg& cfg);
};
