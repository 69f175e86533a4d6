/*
 * Keeps each light and projector in its world's list for as long as it lives, and works out where
 * they point.
 */
#include "engine/render/lighting.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

int QualitySettings::antiAliasing = 0;
int QualitySettings::masterTextureLimit = 0;
int QualitySettings::pixelLightCount = 4;
int QualitySettings::vSyncCount = 0;

Light::Light() { LightList::Get().Add(this); }
// The copy must register itself, since the list holds object addresses and not values.
Light::Light(const Light& o)
    : Behaviour(o),
      type(o.type),
      color(o.color),
      intensity(o.intensity),
      bounceIntensity(o.bounceIntensity),
      range(o.range),
      spotAngle(o.spotAngle),
      cullingMask(o.cullingMask),
      shadows(o.shadows) {
    LightList::Get().Add(this);
}
Light::~Light() {
    // Either lookup can come back null, and then there is no list to leave.
    if (World* w = World::TryCurrent())
        if (auto* list = w->FindService<LightList>()) list->Remove(this);
}

Projector::Projector() { ProjectorList::Get().Add(this); }
Projector::Projector(const Projector& o)
    : Behaviour(o),
      nearClipPlane(o.nearClipPlane),
      farClipPlane(o.farClipPlane),
      fieldOfView(o.fieldOfView),
      aspectRatio(o.aspectRatio),
      orthographic(o.orthographic),
      orthographicSize(o.orthographicSize),
      ignoreLayers(o.ignoreLayers),
      m_material(o.m_material) {
    ProjectorList::Get().Add(this);
}
Projector::~Projector() {
    if (World* w = World::TryCurrent())
        if (auto* list = w->FindService<ProjectorList>()) list->Remove(this);
}

glm::mat4 Projector::viewProjection() const {
    const Transform* t = transform();
    // A rotation's inverse is its transpose; the transform's scale plays no part.
    glm::mat3 inv = glm::transpose(glm::mat3_cast(t->rotation()));
    glm::mat4 view(inv);
    view[3] = glm::vec4(-(inv * t->position()), 1.0f);
    // Flips the depth row: a point 5 units ahead goes from z = 5 to z = -5, the side glm's
    // projections look at.
    for (int col = 0; col < 4; ++col) view[col][2] = -view[col][2];  // looks down -z, as a camera does
    float a = aspectRatio > 0 ? aspectRatio : 1.0f;
    glm::mat4 proj = orthographic ? glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, nearClipPlane, farClipPlane)
                                  : glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, std::max(farClipPlane, nearClipPlane + 1e-4f));
    return proj * view;
}

// Without a transform the light shines along +z.
glm::vec3 Light::direction() const { return transform() ? transform()->forward() : glm::vec3(0, 0, 1); }

}  // namespace engine
